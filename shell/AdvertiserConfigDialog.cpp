/*
 * Builds the advertiser settings dialog in code: a white header with a welcome line, and a tab
 * widget with an account page (client name, sign-up and admin links) and a placement page
 * (keywords, plus a choice between quick placement and the banner designer). The settings are kept
 * in an INI file under the application path. FormCreate loads them once the widgets exist and
 * picks the starting page. done writes them back through FormClose, but only when the dialog ends
 * with OK. A link-styled label and a help icon act as buttons through the dialog's event filter,
 * and every link opens a web page in the browser.
 */
#include "shell/AdvertiserConfigDialog.h"

#include "foundation/AppPaths.h"
#include "platform/Cp1252.h"
#include "platform/IniFile.h"
#include "shell/EditorInsertions.h"

#include <QEvent>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Sets the object name and hands back the same pointer, so creating, naming and assigning a widget
// fit into one expression.
template <typename W>
W *withName(W *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Created without a parent; the layout that receives the label reparents it to the page.
QLabel *boldLabel(const char *text)
{
    auto *label = new QLabel(QString::fromLatin1(text));
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    return label;
}

QLabel *wrappedLabel(const char *text)
{
    auto *label = new QLabel(QString::fromLatin1(text));
    label->setWordWrap(true);
    return label;
}

} // namespace

// The file name is appended directly, with no separator inserted after AppPath.
std::string AdvertisersIniFileName() { return AppPath + kAdvertisersIniName; }

// With no reader passed, it opens its own reader on the settings file. Either way a missing key
// yields an empty name.
std::string ReadKelvoraClientName(const IniFile *ini)
{
    if (!ini) {
        const IniFile own(toQtPath(AdvertisersIniFileName()));
        return own.readString(kKelvoraSection, "ClientName", "");
    }
    return ini->readString(kKelvoraSection, "ClientName", "");
}

Tdlg_AdvertiserConfig::Tdlg_AdvertiserConfig(QWidget *parent) : Tfrm_PLR_X_BaseDialog(parent)
{
    setObjectName(QStringLiteral("dlg_AdvertiserConfig"));
    setWindowTitle(QStringLiteral("Configure Advertisers"));
    resize(505, 301);
    setOkIsDefault(true);
    setCancelOnEscape(true);

    // Zero margins and spacing let the white header run edge to edge and sit flush on the tabs.
    auto *client = new QVBoxLayout(ClientArea());
    client->setContentsMargins(0, 0, 0, 0);
    client->setSpacing(0);

    pnl_Top = withName(new QWidget, "pnl_Top");
    pnl_Top->setFixedHeight(49);
    pnl_Top->setAutoFillBackground(true);
    QPalette white = pnl_Top->palette();
    white.setColor(QPalette::Window, Qt::white);
    pnl_Top->setPalette(white);
    auto *top = new QHBoxLayout(pnl_Top);
    auto *picture = withName(new QLabel, "Image1");
    picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    top->addWidget(picture);
    top->addWidget(wrappedLabel("Welcome to our banner advertising tool, please sign up first.  It's free to join!"), 1);
    client->addWidget(pnl_Top);

    cxpc_Advertising = withName(new QTabWidget, "cxpc_Advertising");
    cxts_Setup = withName(new QWidget, "cxts_Setup");
    cxts_Insert = withName(new QWidget, "cxts_Insert");
    cxpc_Advertising->addTab(cxts_Setup, QStringLiteral("Account Setup"));
    cxpc_Advertising->addTab(cxts_Insert, QStringLiteral("Insert Advertising"));
    client->addWidget(cxpc_Advertising, 1);
    // Both pages must exist before FormCreate, which fills their fields and moves focus into them.
    buildSetupPage();
    buildInsertPage();

    FormCreate();
}

void Tdlg_AdvertiserConfig::buildSetupPage()
{
    auto *page = new QGridLayout(cxts_Setup);
    page->addWidget(boldLabel("Kelvora Client Name"), 0, 0, 1, 2);
    page->addWidget(wrappedLabel("If you are already signed up with Kelvora, enter your client name here."), 1, 0, 1, 2);
    cxte_KelvoraPartnerName = withName(new QLineEdit, "cxte_KelvoraPartnerName");
    btn_AdministrateKelvora = withName(new QPushButton(QStringLiteral("Admin")), "btn_AdministrateKelvora");
    // Not an auto-default button, so Enter in the name box still reaches OK, which the dialog
    // makes the default.
    btn_AdministrateKelvora->setAutoDefault(false);
    page->addWidget(cxte_KelvoraPartnerName, 2, 0);
    page->addWidget(btn_AdministrateKelvora, 2, 1);
    page->addWidget(boldLabel("New Account"), 3, 0, 1, 2);
    page->addWidget(wrappedLabel("If you do not have an Kelvora account, please sign up now."), 4, 0, 1, 2);
    btn_CreateKelvoraAccount = withName(new QPushButton(QStringLiteral("Create Account")), "btn_CreateKelvoraAccount");
    btn_CreateKelvoraAccount->setAutoDefault(false);
    page->addWidget(btn_CreateKelvoraAccount, 5, 0, Qt::AlignLeft);
    // Shows the service's base address, but clicking it opens the sign-up page through
    // eventFilter, not the address shown.
    lbl_KelvoraLink = withName(new QLabel(QString::fromLatin1(kKelvoraWebURL)), "lbl_KelvoraLink");
    QFont link = lbl_KelvoraLink->font();
    link.setUnderline(true);
    lbl_KelvoraLink->setFont(link);
    QPalette blue = lbl_KelvoraLink->palette();
    blue.setColor(QPalette::WindowText, Qt::blue);
    lbl_KelvoraLink->setPalette(blue);
    lbl_KelvoraLink->setCursor(Qt::PointingHandCursor);
    // The dialog's eventFilter turns a release on this label into a click.
    lbl_KelvoraLink->installEventFilter(this);
    page->addWidget(lbl_KelvoraLink, 6, 0, 1, 2);
    page->setRowStretch(7, 1);

    connect(btn_CreateKelvoraAccount, &QPushButton::clicked, this, [this] { btn_CreateKelvoraAccountClick(); });
    connect(btn_AdministrateKelvora, &QPushButton::clicked, this, [this] { btn_AdministrateKelvoraClick(); });
}

void Tdlg_AdvertiserConfig::buildInsertPage()
{
    auto *page = new QGridLayout(cxts_Insert);
    page->addWidget(boldLabel("Step 1"), 0, 0, 1, 3);
    page->addWidget(wrappedLabel("Enter a single keyword or keyphrase to match your post with the best banner ad."), 1,
                    0, 1, 3);
    page->addWidget(new QLabel(QStringLiteral("Keyword(s)")), 2, 0);
    cxte_Keywords = withName(new QLineEdit, "cxte_Keywords");
    page->addWidget(cxte_Keywords, 2, 1);
    Image2 = withName(new QLabel, "Image2");
    Image2->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(16, 16));
    Image2->setCursor(Qt::WhatsThisCursor);
    Image2->installEventFilter(this);
    page->addWidget(Image2, 2, 2);
    page->addWidget(boldLabel("Step 2"), 3, 0, 1, 3);
    page->addWidget(new QLabel(QStringLiteral("Select the banner advertising option for your post:")), 4, 0, 1, 3);
    cxrb_QuickPlacement = withName(new QRadioButton(QStringLiteral("&Quick ad banner placement - using default settings")),
                                   "cxrb_QuickPlacement");
    cxrb_Bannerdesigner = withName(new QRadioButton(QStringLiteral("C&ustom ad banner design - using banner designer")),
                                   "cxrb_Bannerdesigner");
    // A starting state only: FormCreate sets the choice again from the settings.
    cxrb_QuickPlacement->setChecked(true);
    page->addWidget(cxrb_QuickPlacement, 5, 0, 1, 3);
    page->addWidget(cxrb_Bannerdesigner, 6, 0, 1, 3);
    page->setRowStretch(7, 1);
}

// The base class's FormCreate runs first. An empty stored name opens the account page with focus
// on the name box; a stored name such as "acme" opens the placement page with focus on the
// keywords. A missing QuickPlacement key counts as true.
void Tdlg_AdvertiserConfig::FormCreate()
{
    Tfrm_PLR_X_BaseDialog::FormCreate();
    const IniFile ini(toQtPath(AdvertisersIniFileName()));
    cxte_KelvoraPartnerName->setText(cp1252::toUnicode(ReadKelvoraClientName(&ini)));
    if (cxte_KelvoraPartnerName->text().isEmpty()) {
        cxpc_Advertising->setCurrentWidget(cxts_Setup);
        cxte_KelvoraPartnerName->setFocus();
    } else {
        cxpc_Advertising->setCurrentWidget(cxts_Insert);
        cxte_Keywords->setFocus();
    }
    // An exclusive radio button cannot be unchecked on its own: the other
    // one is checked instead.
    if (ini.readBool(kKelvoraSection, "QuickPlacement", true))
        cxrb_QuickPlacement->setChecked(true);
    else
        cxrb_Bannerdesigner->setChecked(true);
}

// Any result other than OK writes nothing. Only the name and the quick-placement flag are stored;
// the banner-designer choice is implied by that flag being false.
void Tdlg_AdvertiserConfig::FormClose(int result)
{
    if (result != mrOk)
        return;
    IniFile ini(toQtPath(AdvertisersIniFileName()));
    ini.writeString(kKelvoraSection, "ClientName", cp1252::fromUnicode(cxte_KelvoraPartnerName->text()));
    ini.writeBool(kKelvoraSection, "QuickPlacement", cxrb_QuickPlacement->isChecked());
}

void Tdlg_AdvertiserConfig::done(int result)
{
    // A settings file that cannot be written leaves the dialog open (the
    // error is reported by the action's guard) rather than losing the
    // user's entry silently.
    FormClose(result);
    // Reached only when FormClose returned, so a failed write skips closing.
    Tfrm_PLR_X_BaseDialog::done(result);
}

// Acts on the release only, and consumes it so the label and icon do nothing else with it. Presses
// and every other event go to the base class.
bool Tdlg_AdvertiserConfig::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == lbl_KelvoraLink) {
            btn_CreateKelvoraAccountClick();
            return true;
        }
        if (watched == Image2) {
            Image2Click();
            return true;
        }
    }
    return Tfrm_PLR_X_BaseDialog::eventFilter(watched, event);
}

// Opens the sign-up page on the service's site, with a fixed partner parameter in the query.
void Tdlg_AdvertiserConfig::btn_CreateKelvoraAccountClick()
{
    openInBrowser(std::string(kKelvoraWebURL) + "/ua/ua.dll/Signup?partner=Pelora");
}

void Tdlg_AdvertiserConfig::btn_AdministrateKelvoraClick()
{
    // Opens the login page of the same site.
    openInBrowser(std::string(kKelvoraWebURL) + "/ua/ua.dll/Login");
}

void Tdlg_AdvertiserConfig::Image2Click()
{
    // Opens the help page at the anchor for the banner designer, which is what the question icon
    // beside the keywords leads to.
    openInBrowser(std::string(kKelvoraHelpURL) + "/advertising/help/addesigner.shtml#addesigner4");
}
