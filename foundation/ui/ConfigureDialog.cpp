#include "foundation/ui/ConfigureDialog.h"

#include "foundation/PlrIni.h"
#include "platform/Cp1252.h"
#include "platform/IniFile.h"
#include "platform/MessageService.h"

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

Tfrm_PLRConfigure::Tfrm_PLRConfigure(QWidget *parent) : Tfrm_PLR_X_BaseDialog(parent)
{
    setWindowTitle(QStringLiteral("Configure"));
    resize(572, 370);

    cxPageControl1 = named(new QTabWidget(ClientArea()), "cxPageControl1");
    // Tabs on the left, their captions turned on their side.
    cxPageControl1->setTabPosition(QTabWidget::West);
    cxts_General = named(new QWidget, "cxts_General");
    cxtsEMail = named(new QWidget, "cxtsEMail");
    cxPageControl1->addTab(cxts_General, QStringLiteral("General"));
    cxPageControl1->addTab(cxtsEMail, QStringLiteral("EMail"));
    buildGeneralPage();
    buildEMailPage();

    FormCreate();
}

void Tfrm_PLRConfigure::buildGeneralPage()
{
    auto *page = new QVBoxLayout(cxts_General);

    cxgb_DragDrop = named(new QGroupBox(QStringLiteral("Drag / Drop"), cxts_General), "cxgb_DragDrop");
    auto *dragDrop = new QVBoxLayout(cxgb_DragDrop);
    cxLabel1 = named(new QLabel(QStringLiteral("When an Image is dropped on Pelora:")), "cxLabel1");
    cxrb_DropImg_IMG = named(new QRadioButton(QStringLiteral("Display linked image (<IMG...)")), "cxrb_DropImg_IMG");
    cxrb_DropImg_A = named(new QRadioButton(QStringLiteral("Link to the image (<A...)")), "cxrb_DropImg_A");
    cxrb_DropImg_IMG->setChecked(true);
    dragDrop->addWidget(cxLabel1);
    dragDrop->addWidget(cxrb_DropImg_IMG);
    dragDrop->addWidget(cxrb_DropImg_A);
    page->addWidget(cxgb_DragDrop);

    cxgb_Editor = named(new QGroupBox(QStringLiteral("Editor"), cxts_General), "cxgb_Editor");
    auto *editor = new QVBoxLayout(cxgb_Editor);
    cxckb_ShowPoweredBy = named(new QCheckBox(QStringLiteral("Include \"Powered By Pelora\" in posts.")),
                                "cxckb_ShowPoweredBy");
    editor->addWidget(cxckb_ShowPoweredBy);
    page->addWidget(cxgb_Editor);
    page->addStretch(1);
}

void Tfrm_PLRConfigure::buildEMailPage()
{
    auto *page = new QVBoxLayout(cxtsEMail);

    cxGroupBox1 = named(new QGroupBox(QStringLiteral("SMTP"), cxtsEMail), "cxGroupBox1");
    auto *smtp = new QVBoxLayout(cxGroupBox1);
    cxLabel2 = named(new QLabel(QStringLiteral("SMTP Server to send mail through (ie: mail.example.com)")),
                     "cxLabel2");
    cxte_SMTP = named(new QLineEdit, "cxte_SMTP");
    cxLabel3 = named(new QLabel(QStringLiteral("Note: Currently does not support servers that require authentication.")),
                     "cxLabel3");
    smtp->addWidget(cxLabel2);
    smtp->addWidget(cxte_SMTP);
    smtp->addWidget(cxLabel3);
    page->addWidget(cxGroupBox1);

    cxGroupBox2 = named(new QGroupBox(QStringLiteral("Sender"), cxtsEMail), "cxGroupBox2");
    auto *sender = new QVBoxLayout(cxGroupBox2);
    cxLabel5 = named(new QLabel(QStringLiteral("Your Name (ie: Jane Example).")), "cxLabel5");
    cxteFromName = named(new QLineEdit, "cxteFromName");
    cxLabel4 = named(new QLabel(QStringLiteral("From Address for outgoing Mail (ie: jane@example.com).")),
                     "cxLabel4");
    cxte_FromEmail = named(new QLineEdit, "cxte_FromEmail");
    sender->addWidget(cxLabel5);
    sender->addWidget(cxteFromName);
    sender->addWidget(cxLabel4);
    sender->addWidget(cxte_FromEmail);
    page->addWidget(cxGroupBox2);
    page->addStretch(1);

    setTabOrder(cxte_SMTP, cxteFromName);
    setTabOrder(cxteFromName, cxte_FromEmail);
}

void Tfrm_PLRConfigure::FormCreate()
{
    Tfrm_PLR_X_BaseDialog::FormCreate();
    auto *fill = new QVBoxLayout(ClientArea());
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(cxPageControl1);
}

bool TPlrINI::Configure(int page)
{
    Tfrm_PLRConfigure dialog;
    if (ImgDropResponse == 0)
        dialog.cxrb_DropImg_IMG->setChecked(true);
    else if (ImgDropResponse == 1)
        dialog.cxrb_DropImg_A->setChecked(true);
    dialog.cxckb_ShowPoweredBy->setChecked(IncludePoweredBy);
    dialog.cxte_SMTP->setText(cp1252::toUnicode(SMTPServer));
    dialog.cxteFromName->setText(cp1252::toUnicode(FromName));
    dialog.cxte_FromEmail->setText(cp1252::toUnicode(FromEmail));
    if (page >= 0 && page < dialog.cxPageControl1->count())
        dialog.cxPageControl1->setCurrentIndex(page);

    if (dialog.exec() != Tfrm_PLR_X_BaseDialog::mrOk)
        return false;

    ImgDropResponse = dialog.cxrb_DropImg_IMG->isChecked() ? 0 : 1;
    IncludePoweredBy = dialog.cxckb_ShowPoweredBy->isChecked();
    SMTPServer = cp1252::fromUnicode(dialog.cxte_SMTP->text());
    FromName = cp1252::fromUnicode(dialog.cxteFromName->text());
    FromEmail = cp1252::fromUnicode(dialog.cxte_FromEmail->text());
    try {
        Save(false);
    } catch (const IniWriteError &e) {
        messageDlg(MsgKind::Error, std::string("The settings could not be saved.") + "\r\n\r\n" + e.what());
    }
    return true;
}
