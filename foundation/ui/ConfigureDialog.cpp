/*
 * Builds the settings dialog as two tab pages in the base dialog's client area, moves a
 * ConfigureValues into and out of its widgets, and runs the whole edit cycle for ProgramSettings.
 * Texts move between the settings' Windows-1252 byte strings and the widgets' Unicode through
 * cp1252, both ways. configureProgram loads the dialog from the settings and shows it modally.
 * Only on Accepted does it write the values back and save. A failed save is reported but still
 * counts as confirmed.
 */
#include "foundation/ui/ConfigureDialog.h"

#include "foundation/ProgramSettings.h"
#include "foundation/ui/NamedWidget.h"
#include "platform/text/Cp1252.h"
#include "platform/system/IniFile.h"
#include "platform/widgets/MessageService.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

using foundation_ui::named;

ConfigureDialog::ConfigureDialog(QWidget *parent)
    : BaseDialog(parent)
{
    setWindowTitle(QStringLiteral("Configure"));
    resize(572, 370);

    // The tab widget is a child of the client area and is placed in that area's layout at the end
    // of the constructor.
    m_pages = named(new QTabWidget(clientArea()), "pages");
    // Tabs on the left, their captions turned on their side.
    m_pages->setTabPosition(QTabWidget::West);
    // The pages start without a parent; addTab makes the tab widget their parent.
    m_generalPage = named(new QWidget, "generalPage");
    m_emailPage = named(new QWidget, "emailPage");
    m_pages->addTab(m_generalPage, QStringLiteral("General"));
    m_pages->addTab(m_emailPage, QStringLiteral("EMail"));
    // The order of addTab fixes the page numbers that setCurrentPage uses: 0 General, 1 EMail.
    buildGeneralPage();
    buildEMailPage();

    // This dialog adds no actions of its own, so only OK and Cancel from the base dialog can
    // receive their captions as hints here.
    fillMissingHints();
    // Zero margins let the tab widget fill the whole client area.
    auto *fill = new QVBoxLayout(clientArea());
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(m_pages);
}

void ConfigureDialog::buildGeneralPage()
{
    auto *page = new QVBoxLayout(m_generalPage);

    auto *dragDropGroup = named(new QGroupBox(QStringLiteral("Drag / Drop"), m_generalPage), "dragDropGroup");
    auto *dragDrop = new QVBoxLayout(dragDropGroup);
    auto *imageDropLabel = named(new QLabel(QStringLiteral("When an Image is dropped on Pelora:")), "imageDropLabel");
    m_dropImageAsImageButton = named(new QRadioButton(QStringLiteral("Display linked image (<IMG...)")),
                                     "dropImageAsImageButton");
    m_dropImageAsLinkButton = named(new QRadioButton(QStringLiteral("Link to the image (<A...)")),
                                    "dropImageAsLinkButton");
    // The two radio buttons share the group box once they are in its layout, so they exclude each
    // other; checking the image option makes 0 the starting choice, as in ConfigureValues.
    m_dropImageAsImageButton->setChecked(true);
    dragDrop->addWidget(imageDropLabel);
    dragDrop->addWidget(m_dropImageAsImageButton);
    dragDrop->addWidget(m_dropImageAsLinkButton);
    page->addWidget(dragDropGroup);

    auto *editorGroup = named(new QGroupBox(QStringLiteral("Editor"), m_generalPage), "editorGroup");
    auto *editor = new QVBoxLayout(editorGroup);
    m_showPoweredByCheckBox = named(new QCheckBox(QStringLiteral("Include \"Powered By Pelora\" in posts.")),
                                    "showPoweredByCheckBox");
    editor->addWidget(m_showPoweredByCheckBox);
    page->addWidget(editorGroup);
    page->addStretch(1);
}

void ConfigureDialog::buildEMailPage()
{
    auto *page = new QVBoxLayout(m_emailPage);

    auto *smtpGroup = named(new QGroupBox(QStringLiteral("SMTP"), m_emailPage), "smtpGroup");
    auto *smtp = new QVBoxLayout(smtpGroup);
    auto *smtpHintLabel = named(new QLabel(QStringLiteral("SMTP Server to send mail through (ie: mail.example.com)")),
                                "smtpHintLabel");
    m_smtpEdit = named(new QLineEdit, "smtpEdit");
    auto *smtpServerLabel = named(new QLabel(QStringLiteral(
                                      "Note: Currently does not support servers that require authentication.")),
                                  "smtpServerLabel");
    smtp->addWidget(smtpHintLabel);
    smtp->addWidget(m_smtpEdit);
    smtp->addWidget(smtpServerLabel);
    page->addWidget(smtpGroup);

    auto *senderGroup = named(new QGroupBox(QStringLiteral("Sender"), m_emailPage), "senderGroup");
    auto *sender = new QVBoxLayout(senderGroup);
    auto *fromNameLabel = named(new QLabel(QStringLiteral("Your Name (ie: Jane Example).")), "fromNameLabel");
    m_fromNameEdit = named(new QLineEdit, "fromNameEdit");
    auto *fromEmailLabel = named(new QLabel(QStringLiteral("From Address for outgoing Mail (ie: jane@example.com).")),
                                 "fromEmailLabel");
    m_fromEmailEdit = named(new QLineEdit, "fromEmailEdit");
    sender->addWidget(fromNameLabel);
    sender->addWidget(m_fromNameEdit);
    sender->addWidget(fromEmailLabel);
    sender->addWidget(m_fromEmailEdit);
    page->addWidget(senderGroup);
    page->addStretch(1);

    // Tab moves from server to name to address, the order the fields appear in.
    setTabOrder(m_smtpEdit, m_fromNameEdit);
    setTabOrder(m_fromNameEdit, m_fromEmailEdit);
}

void ConfigureDialog::setValues(const ConfigureValues &values)
{
    // A stored 2, for example, keeps whichever button was checked; on a fresh dialog that is the
    // image option.
    if (values.imageDrop == 0)
        m_dropImageAsImageButton->setChecked(true);
    else if (values.imageDrop == 1)
        m_dropImageAsLinkButton->setChecked(true);
    m_showPoweredByCheckBox->setChecked(values.includePoweredBy);
    // Stored bytes are read as Windows-1252 so that characters above 127 show correctly in the
    // edits.
    m_smtpEdit->setText(cp1252::toUnicode(values.smtpServer));
    m_fromNameEdit->setText(cp1252::toUnicode(values.fromName));
    m_fromEmailEdit->setText(cp1252::toUnicode(values.fromEmail));
}

ConfigureValues ConfigureDialog::values() const
{
    ConfigureValues values;
    // Any state other than "image" reads as 1, so values() returns only 0 or 1, even after
    // setValues received another number.
    values.imageDrop = m_dropImageAsImageButton->isChecked() ? 0 : 1;
    values.includePoweredBy = m_showPoweredByCheckBox->isChecked();
    // Characters typed in the edits are turned back into Windows-1252 bytes for the settings.
    values.smtpServer = cp1252::fromUnicode(m_smtpEdit->text());
    values.fromName = cp1252::fromUnicode(m_fromNameEdit->text());
    values.fromEmail = cp1252::fromUnicode(m_fromEmailEdit->text());
    return values;
}

void ConfigureDialog::setCurrentPage(int page)
{
    // With two pages only 0 and 1 are used; -1 or 2 leaves the first tab showing.
    if (page >= 0 && page < m_pages->count())
        m_pages->setCurrentIndex(page);
}

bool configureProgram(ProgramSettings &settings, int page)
{
    ConfigureDialog dialog;
    // The braces follow the field order of ConfigureValues: image drop, powered-by flag, server,
    // name, address.
    dialog.setValues({settings.imgDropResponse, settings.includePoweredBy, settings.smtpServer, settings.fromName,
                      settings.fromEmail});
    dialog.setCurrentPage(page);

    // Cancel, a closed window or any other result except Accepted leaves `settings` untouched.
    if (dialog.exec() != BaseDialog::Accepted)
        return false;

    const ConfigureValues values = dialog.values();
    settings.imgDropResponse = values.imageDrop;
    settings.includePoweredBy = values.includePoweredBy;
    settings.smtpServer = values.smtpServer;
    settings.fromName = values.fromName;
    settings.fromEmail = values.fromEmail;
    // The fields above are already changed, so after a failed save the new values stay in memory;
    // only IniWriteError is caught here, and any other exception leaves the function.
    try {
        settings.save(false);
    } catch (const IniWriteError &e) {
        showMessageBox(MessageKind::Error, std::string("The settings could not be saved.") + "\r\n\r\n" + e.what());
    }
    // The result reports the user's OK, not whether saving succeeded.
    return true;
}
