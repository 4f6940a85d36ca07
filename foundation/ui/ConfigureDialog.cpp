#include "foundation/ui/ConfigureDialog.h"

#include "foundation/ProgramSettings.h"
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

namespace {

template <typename W>
W *named(W *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

} // namespace

ConfigureDialog::ConfigureDialog(QWidget *parent) : BaseDialog(parent)
{
    setWindowTitle(QStringLiteral("Configure"));
    resize(572, 370);

    pages = named(new QTabWidget(clientArea()), "pages");
    // Tabs on the left, their captions turned on their side.
    pages->setTabPosition(QTabWidget::West);
    generalPage = named(new QWidget, "generalPage");
    emailPage = named(new QWidget, "emailPage");
    pages->addTab(generalPage, QStringLiteral("General"));
    pages->addTab(emailPage, QStringLiteral("EMail"));
    buildGeneralPage();
    buildEMailPage();

    fillMissingHints();
    auto *fill = new QVBoxLayout(clientArea());
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(pages);
}

void ConfigureDialog::buildGeneralPage()
{
    auto *page = new QVBoxLayout(generalPage);

    dragDropGroup = named(new QGroupBox(QStringLiteral("Drag / Drop"), generalPage), "dragDropGroup");
    auto *dragDrop = new QVBoxLayout(dragDropGroup);
    imageDropLabel = named(new QLabel(QStringLiteral("When an Image is dropped on Pelora:")), "imageDropLabel");
    dropImageAsImageButton = named(new QRadioButton(QStringLiteral("Display linked image (<IMG...)")), "dropImageAsImageButton");
    dropImageAsLinkButton = named(new QRadioButton(QStringLiteral("Link to the image (<A...)")), "dropImageAsLinkButton");
    dropImageAsImageButton->setChecked(true);
    dragDrop->addWidget(imageDropLabel);
    dragDrop->addWidget(dropImageAsImageButton);
    dragDrop->addWidget(dropImageAsLinkButton);
    page->addWidget(dragDropGroup);

    editorGroup = named(new QGroupBox(QStringLiteral("Editor"), generalPage), "editorGroup");
    auto *editor = new QVBoxLayout(editorGroup);
    showPoweredByCheckBox = named(new QCheckBox(QStringLiteral("Include \"Powered By Pelora\" in posts.")),
                                "showPoweredByCheckBox");
    editor->addWidget(showPoweredByCheckBox);
    page->addWidget(editorGroup);
    page->addStretch(1);
}

void ConfigureDialog::buildEMailPage()
{
    auto *page = new QVBoxLayout(emailPage);

    smtpGroup = named(new QGroupBox(QStringLiteral("SMTP"), emailPage), "smtpGroup");
    auto *smtp = new QVBoxLayout(smtpGroup);
    smtpHintLabel = named(new QLabel(QStringLiteral("SMTP Server to send mail through (ie: mail.example.com)")),
                     "smtpHintLabel");
    smtpEdit = named(new QLineEdit, "smtpEdit");
    smtpServerLabel = named(new QLabel(QStringLiteral("Note: Currently does not support servers that require authentication.")),
                     "smtpServerLabel");
    smtp->addWidget(smtpHintLabel);
    smtp->addWidget(smtpEdit);
    smtp->addWidget(smtpServerLabel);
    page->addWidget(smtpGroup);

    senderGroup = named(new QGroupBox(QStringLiteral("Sender"), emailPage), "senderGroup");
    auto *sender = new QVBoxLayout(senderGroup);
    fromNameLabel = named(new QLabel(QStringLiteral("Your Name (ie: Jane Example).")), "fromNameLabel");
    fromNameEdit = named(new QLineEdit, "fromNameEdit");
    fromEmailLabel = named(new QLabel(QStringLiteral("From Address for outgoing Mail (ie: jane@example.com).")),
                     "fromEmailLabel");
    fromEmailEdit = named(new QLineEdit, "fromEmailEdit");
    sender->addWidget(fromNameLabel);
    sender->addWidget(fromNameEdit);
    sender->addWidget(fromEmailLabel);
    sender->addWidget(fromEmailEdit);
    page->addWidget(senderGroup);
    page->addStretch(1);

    setTabOrder(smtpEdit, fromNameEdit);
    setTabOrder(fromNameEdit, fromEmailEdit);
}

bool ProgramSettings::configure(int page)
{
    ConfigureDialog dialog;
    if (imgDropResponse == 0)
        dialog.dropImageAsImageButton->setChecked(true);
    else if (imgDropResponse == 1)
        dialog.dropImageAsLinkButton->setChecked(true);
    dialog.showPoweredByCheckBox->setChecked(includePoweredBy);
    dialog.smtpEdit->setText(cp1252::toUnicode(smtpServer));
    dialog.fromNameEdit->setText(cp1252::toUnicode(fromName));
    dialog.fromEmailEdit->setText(cp1252::toUnicode(fromEmail));
    if (page >= 0 && page < dialog.pages->count())
        dialog.pages->setCurrentIndex(page);

    if (dialog.exec() != BaseDialog::Accepted)
        return false;

    imgDropResponse = dialog.dropImageAsImageButton->isChecked() ? 0 : 1;
    includePoweredBy = dialog.showPoweredByCheckBox->isChecked();
    smtpServer = cp1252::fromUnicode(dialog.smtpEdit->text());
    fromName = cp1252::fromUnicode(dialog.fromNameEdit->text());
    fromEmail = cp1252::fromUnicode(dialog.fromEmailEdit->text());
    try {
        save(false);
    } catch (const IniWriteError &e) {
        messageDlg(MsgKind::Error, std::string("The settings could not be saved.") + "\r\n\r\n" + e.what());
    }
    return true;
}
