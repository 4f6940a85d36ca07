/*
 * Builds the two-page advertising dialog and keeps its account settings in an ini file beside the
 * executable. The constructor lays out a white header panel and a tab widget, then fills both
 * pages. It then reads the stored client name and placement choice, which decide the opening tab
 * and the checked radio button. Clicks on the link label and the help icon reach eventFilter,
 * which opens the service's pages in the browser. Closing with OK writes the client name and
 * placement back through saveSettings; the keywords are read through the accessors and never
 * stored.
 */
#include "shell/editor/dialogs/AdvertiserConfigDialog.h"

#include "foundation/AppPaths.h"
#include "platform/text/Cp1252.h"
#include "platform/system/IniFile.h"
#include "shell/editor/ServiceLinks.h"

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

// Sets the object name and hands the same pointer back, so a widget can be created, named and
// assigned in one expression.
template<typename W>
W *withName(W *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// A label of the given Latin-1 text with its font made bold, used as the heading of each group of
// rows.
QLabel *boldLabel(const char *text)
{
    auto *label = new QLabel(QString::fromLatin1(text));
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    return label;
}

// A Latin-1 label that wraps, so long explanations fit the width of the page instead of widening
// the dialog.
QLabel *wrappedLabel(const char *text)
{
    auto *label = new QLabel(QString::fromLatin1(text));
    label->setWordWrap(true);
    return label;
}

} // namespace

std::string advertisersIniFileName()
{
    return appPath() + kAdvertisersIniName;
}

// With a null pointer the file is opened here, so a caller that already holds the opened ini can
// pass it and avoid opening it again; either way a missing key gives an empty string.
std::string readKelvoraClientName(const IniFile *ini)
{
    if (!ini) {
        const IniFile own(toQtPath(advertisersIniFileName()));
        return own.readString(kKelvoraSection, "ClientName", "");
    }
    return ini->readString(kKelvoraSection, "ClientName", "");
}

AdvertiserConfigDialog::AdvertiserConfigDialog(QWidget *parent)
    : BaseDialog(parent)
{
    setObjectName(QStringLiteral("AdvertiserConfigDialog"));
    setWindowTitle(QStringLiteral("Configure Advertisers"));
    resize(505, 301);
    setOkIsDefault(true);
    setCancelOnEscape(true);

    auto *client = new QVBoxLayout(clientArea());
    client->setContentsMargins(0, 0, 0, 0);
    client->setSpacing(0);

    m_topPanel = withName(new QWidget, "topPanel");
    m_topPanel->setFixedHeight(49);
    m_topPanel->setAutoFillBackground(true);
    QPalette white = m_topPanel->palette();
    white.setColor(QPalette::Window, Qt::white);
    m_topPanel->setPalette(white);
    auto *top = new QHBoxLayout(m_topPanel);
    auto *picture = withName(new QLabel, "logoImage");
    picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    top->addWidget(picture);
    top->addWidget(wrappedLabel("Welcome to our banner advertising tool, please sign up first.  It's free to join!"), 1);
    client->addWidget(m_topPanel);

    m_advertisingTabs = withName(new QTabWidget, "advertisingTabs");
    m_setupPage = withName(new QWidget, "setupPage");
    m_insertPage = withName(new QWidget, "insertPage");
    m_advertisingTabs->addTab(m_setupPage, QStringLiteral("Account Setup"));
    m_advertisingTabs->addTab(m_insertPage, QStringLiteral("Insert Advertising"));
    client->addWidget(m_advertisingTabs, 1);
    buildSetupPage();
    buildInsertPage();

    fillMissingHints();
    // The same ini object serves both reads below, the client name and the placement choice.
    const IniFile ini(toQtPath(advertisersIniFileName()));
    // The stored name is Windows-1252 and is turned into Unicode for the edit; saveSettings
    // converts it back.
    m_partnerNameEdit->setText(cp1252::toUnicode(readKelvoraClientName(&ini)));
    // With no stored client name the setup page opens with the name field focused; otherwise the
    // insert page opens ready for keywords.
    if (m_partnerNameEdit->text().isEmpty()) {
        m_advertisingTabs->setCurrentWidget(m_setupPage);
        m_partnerNameEdit->setFocus();
    } else {
        m_advertisingTabs->setCurrentWidget(m_insertPage);
        m_tagsEdit->setFocus();
    }
    // An exclusive radio button cannot be unchecked on its own: the other
    // one is checked instead.
    if (ini.readBool(kKelvoraSection, "QuickPlacement", true))
        m_quickPlacementButton->setChecked(true);
    else
        m_bannerDesignerButton->setChecked(true);
}

void AdvertiserConfigDialog::buildSetupPage()
{
    // Column 0 holds the fields and column 1 the Admin button; headings and explanations span both
    // columns.
    auto *page = new QGridLayout(m_setupPage);
    page->addWidget(boldLabel("Kelvora Client Name"), 0, 0, 1, 2);
    page->addWidget(wrappedLabel("If you are already signed up with Kelvora, enter your client name here."), 1, 0, 1, 2);
    m_partnerNameEdit = withName(new QLineEdit, "partnerNameEdit");
    m_administrateButton = withName(new QPushButton(QStringLiteral("Admin")), "administrateButton");
    // Buttons of the pages never become the default on focus, so Return keeps reaching the OK
    // button made default in the constructor.
    m_administrateButton->setAutoDefault(false);
    page->addWidget(m_partnerNameEdit, 2, 0);
    page->addWidget(m_administrateButton, 2, 1);
    page->addWidget(boldLabel("New Account"), 3, 0, 1, 2);
    page->addWidget(wrappedLabel("If you do not have an Kelvora account, please sign up now."), 4, 0, 1, 2);
    m_createAccountButton = withName(new QPushButton(QStringLiteral("Create Account")), "createAccountButton");
    m_createAccountButton->setAutoDefault(false);
    page->addWidget(m_createAccountButton, 5, 0, Qt::AlignLeft);
    // The label shows the service's base address styled as a link by hand: underlined, blue and
    // with a pointing cursor; the click itself is caught in eventFilter.
    m_advertisingLink = withName(new QLabel(QString::fromLatin1(InsertionCommands::kKelvoraWebURL)), "advertisingLink");
    QFont link = m_advertisingLink->font();
    link.setUnderline(true);
    m_advertisingLink->setFont(link);
    QPalette blue = m_advertisingLink->palette();
    blue.setColor(QPalette::WindowText, Qt::blue);
    m_advertisingLink->setPalette(blue);
    m_advertisingLink->setCursor(Qt::PointingHandCursor);
    m_advertisingLink->installEventFilter(this);
    page->addWidget(m_advertisingLink, 6, 0, 1, 2);
    // The empty stretch row below the content keeps the rows at the top of the page when the
    // dialog grows.
    page->setRowStretch(7, 1);

    connect(m_createAccountButton, &QPushButton::clicked, this, [this] { openSignUpPage(); });
    connect(m_administrateButton, &QPushButton::clicked, this, [this] { openAdministrationPage(); });
}

void AdvertiserConfigDialog::buildInsertPage()
{
    // Three columns: the caption, the keyword field and the help icon; headings and the radio
    // buttons span all three.
    auto *page = new QGridLayout(m_insertPage);
    page->addWidget(boldLabel("Step 1"), 0, 0, 1, 3);
    page->addWidget(wrappedLabel("Enter a single keyword or keyphrase to match your post with the best banner ad."), 1,
                    0, 1, 3);
    page->addWidget(new QLabel(QStringLiteral("Keyword(s)")), 2, 0);
    m_tagsEdit = withName(new QLineEdit, "tagsEdit");
    page->addWidget(m_tagsEdit, 2, 1);
    m_bannerImage = withName(new QLabel, "bannerImage");
    // The question icon opens the banner designer help when clicked, also through eventFilter.
    m_bannerImage->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(16, 16));
    m_bannerImage->setCursor(Qt::WhatsThisCursor);
    m_bannerImage->installEventFilter(this);
    page->addWidget(m_bannerImage, 2, 2);
    page->addWidget(boldLabel("Step 2"), 3, 0, 1, 3);
    page->addWidget(new QLabel(QStringLiteral("Select the banner advertising option for your post:")), 4, 0, 1, 3);
    m_quickPlacementButton = withName(new QRadioButton(
                                          QStringLiteral("&Quick ad banner placement - using default settings")),
                                      "quickPlacementButton");
    m_bannerDesignerButton = withName(new QRadioButton(
                                          QStringLiteral("C&ustom ad banner design - using banner designer")),
                                      "bannerDesignerButton");
    // Quick placement starts checked; the constructor then applies the stored choice once both
    // pages exist.
    m_quickPlacementButton->setChecked(true);
    page->addWidget(m_quickPlacementButton, 5, 0, 1, 3);
    page->addWidget(m_bannerDesignerButton, 6, 0, 1, 3);
    page->setRowStretch(7, 1);
}

void AdvertiserConfigDialog::saveSettings()
{
    // Writes to the same section and keys the constructor reads, with the name converted back to
    // Windows-1252.
    IniFile ini(toQtPath(advertisersIniFileName()));
    ini.writeString(kKelvoraSection, "ClientName", cp1252::fromUnicode(m_partnerNameEdit->text()));
    ini.writeBool(kKelvoraSection, "QuickPlacement", m_quickPlacementButton->isChecked());
}

void AdvertiserConfigDialog::done(int result)
{
    // A settings file that cannot be written leaves the dialog open (the
    // error is reported by the action's guard) rather than losing the
    // user's entry silently.
    if (result == Accepted)
        saveSettings();
    BaseDialog::done(result);
}

// Only the release of a mouse button on one of the two watched labels is consumed and opens a
// page; every other event, and releases on other objects, go on to the base filter.
bool AdvertiserConfigDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == m_advertisingLink) {
            openSignUpPage();
            return true;
        }
        if (watched == m_bannerImage) {
            openBannerDesignerHelp();
            return true;
        }
    }
    return BaseDialog::eventFilter(watched, event);
}

// Each of these opens a fixed path under one of the service's base addresses; the sign-up page
// also carries a partner parameter.
void AdvertiserConfigDialog::openSignUpPage()
{
    InsertionCommands::openInBrowser(std::string(InsertionCommands::kKelvoraWebURL)
                                     + "/ua/ua.dll/Signup?partner=Pelora");
}

void AdvertiserConfigDialog::openAdministrationPage()
{
    InsertionCommands::openInBrowser(std::string(InsertionCommands::kKelvoraWebURL) + "/ua/ua.dll/Login");
}

void AdvertiserConfigDialog::openBannerDesignerHelp()
{
    InsertionCommands::openInBrowser(std::string(InsertionCommands::kKelvoraHelpURL)
                                     + "/advertising/help/addesigner.shtml#addesigner4");
}

// The accessors read the widgets directly, so after OK they return what was just saved.
QString AdvertiserConfigDialog::partnerName() const
{
    return m_partnerNameEdit->text();
}

QString AdvertiserConfigDialog::keywords() const
{
    return m_tagsEdit->text();
}

// With the two radio buttons in one parent they are exclusive, so false here means quick
// placement.
bool AdvertiserConfigDialog::usesBannerDesigner() const
{
    return m_bannerDesignerButton->isChecked();
}
