#include "shell/editor/dialogs/AdvertiserConfigDialog.h"

#include "foundation/AppPaths.h"
#include "platform/text/Cp1252.h"
#include "platform/system/IniFile.h"
#include "shell/editor/EditorInsertions.h"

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

template <typename W>
W *withName(W *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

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

std::string advertisersIniFileName() { return appPath() + kAdvertisersIniName; }

std::string readKelvoraClientName(const IniFile *ini)
{
    if (!ini) {
        const IniFile own(toQtPath(advertisersIniFileName()));
        return own.readString(kKelvoraSection, "ClientName", "");
    }
    return ini->readString(kKelvoraSection, "ClientName", "");
}

AdvertiserConfigDialog::AdvertiserConfigDialog(QWidget *parent) : BaseDialog(parent)
{
    setObjectName(QStringLiteral("AdvertiserConfigDialog"));
    setWindowTitle(QStringLiteral("Configure Advertisers"));
    resize(505, 301);
    setOkIsDefault(true);
    setCancelOnEscape(true);

    auto *client = new QVBoxLayout(clientArea());
    client->setContentsMargins(0, 0, 0, 0);
    client->setSpacing(0);

    topPanel = withName(new QWidget, "topPanel");
    topPanel->setFixedHeight(49);
    topPanel->setAutoFillBackground(true);
    QPalette white = topPanel->palette();
    white.setColor(QPalette::Window, Qt::white);
    topPanel->setPalette(white);
    auto *top = new QHBoxLayout(topPanel);
    auto *picture = withName(new QLabel, "logoImage");
    picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    top->addWidget(picture);
    top->addWidget(wrappedLabel("Welcome to our banner advertising tool, please sign up first.  It's free to join!"), 1);
    client->addWidget(topPanel);

    advertisingTabs = withName(new QTabWidget, "advertisingTabs");
    setupPage = withName(new QWidget, "setupPage");
    insertPage = withName(new QWidget, "insertPage");
    advertisingTabs->addTab(setupPage, QStringLiteral("Account Setup"));
    advertisingTabs->addTab(insertPage, QStringLiteral("Insert Advertising"));
    client->addWidget(advertisingTabs, 1);
    buildSetupPage();
    buildInsertPage();

    fillMissingHints();
    const IniFile ini(toQtPath(advertisersIniFileName()));
    partnerNameEdit->setText(cp1252::toUnicode(readKelvoraClientName(&ini)));
    if (partnerNameEdit->text().isEmpty()) {
        advertisingTabs->setCurrentWidget(setupPage);
        partnerNameEdit->setFocus();
    } else {
        advertisingTabs->setCurrentWidget(insertPage);
        tagsEdit->setFocus();
    }
    // An exclusive radio button cannot be unchecked on its own: the other
    // one is checked instead.
    if (ini.readBool(kKelvoraSection, "QuickPlacement", true))
        quickPlacementButton->setChecked(true);
    else
        bannerDesignerButton->setChecked(true);
}

void AdvertiserConfigDialog::buildSetupPage()
{
    auto *page = new QGridLayout(setupPage);
    page->addWidget(boldLabel("Kelvora Client Name"), 0, 0, 1, 2);
    page->addWidget(wrappedLabel("If you are already signed up with Kelvora, enter your client name here."), 1, 0, 1, 2);
    partnerNameEdit = withName(new QLineEdit, "partnerNameEdit");
    administrateButton = withName(new QPushButton(QStringLiteral("Admin")), "administrateButton");
    administrateButton->setAutoDefault(false);
    page->addWidget(partnerNameEdit, 2, 0);
    page->addWidget(administrateButton, 2, 1);
    page->addWidget(boldLabel("New Account"), 3, 0, 1, 2);
    page->addWidget(wrappedLabel("If you do not have an Kelvora account, please sign up now."), 4, 0, 1, 2);
    createAccountButton = withName(new QPushButton(QStringLiteral("Create Account")), "createAccountButton");
    createAccountButton->setAutoDefault(false);
    page->addWidget(createAccountButton, 5, 0, Qt::AlignLeft);
    advertisingLink = withName(new QLabel(QString::fromLatin1(InsertionCommands::kKelvoraWebURL)), "advertisingLink");
    QFont link = advertisingLink->font();
    link.setUnderline(true);
    advertisingLink->setFont(link);
    QPalette blue = advertisingLink->palette();
    blue.setColor(QPalette::WindowText, Qt::blue);
    advertisingLink->setPalette(blue);
    advertisingLink->setCursor(Qt::PointingHandCursor);
    advertisingLink->installEventFilter(this);
    page->addWidget(advertisingLink, 6, 0, 1, 2);
    page->setRowStretch(7, 1);

    connect(createAccountButton, &QPushButton::clicked, this, [this] { createAdvertisingAccount(); });
    connect(administrateButton, &QPushButton::clicked, this, [this] { administrateAdvertising(); });
}

void AdvertiserConfigDialog::buildInsertPage()
{
    auto *page = new QGridLayout(insertPage);
    page->addWidget(boldLabel("Step 1"), 0, 0, 1, 3);
    page->addWidget(wrappedLabel("Enter a single keyword or keyphrase to match your post with the best banner ad."), 1,
                    0, 1, 3);
    page->addWidget(new QLabel(QStringLiteral("Keyword(s)")), 2, 0);
    tagsEdit = withName(new QLineEdit, "tagsEdit");
    page->addWidget(tagsEdit, 2, 1);
    bannerImage = withName(new QLabel, "bannerImage");
    bannerImage->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(16, 16));
    bannerImage->setCursor(Qt::WhatsThisCursor);
    bannerImage->installEventFilter(this);
    page->addWidget(bannerImage, 2, 2);
    page->addWidget(boldLabel("Step 2"), 3, 0, 1, 3);
    page->addWidget(new QLabel(QStringLiteral("Select the banner advertising option for your post:")), 4, 0, 1, 3);
    quickPlacementButton = withName(new QRadioButton(QStringLiteral("&Quick ad banner placement - using default settings")),
                                   "quickPlacementButton");
    bannerDesignerButton = withName(new QRadioButton(QStringLiteral("C&ustom ad banner design - using banner designer")),
                                   "bannerDesignerButton");
    quickPlacementButton->setChecked(true);
    page->addWidget(quickPlacementButton, 5, 0, 1, 3);
    page->addWidget(bannerDesignerButton, 6, 0, 1, 3);
    page->setRowStretch(7, 1);
}

void AdvertiserConfigDialog::saveSettings()
{
    IniFile ini(toQtPath(advertisersIniFileName()));
    ini.writeString(kKelvoraSection, "ClientName", cp1252::fromUnicode(partnerNameEdit->text()));
    ini.writeBool(kKelvoraSection, "QuickPlacement", quickPlacementButton->isChecked());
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

bool AdvertiserConfigDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == advertisingLink) {
            createAdvertisingAccount();
            return true;
        }
        if (watched == bannerImage) {
            bannerImageClicked();
            return true;
        }
    }
    return BaseDialog::eventFilter(watched, event);
}

void AdvertiserConfigDialog::createAdvertisingAccount()
{
    InsertionCommands::openInBrowser(std::string(InsertionCommands::kKelvoraWebURL) + "/ua/ua.dll/Signup?partner=Pelora");
}

void AdvertiserConfigDialog::administrateAdvertising()
{
    InsertionCommands::openInBrowser(std::string(InsertionCommands::kKelvoraWebURL) + "/ua/ua.dll/Login");
}

void AdvertiserConfigDialog::bannerImageClicked()
{
    InsertionCommands::openInBrowser(std::string(InsertionCommands::kKelvoraHelpURL) + "/advertising/help/addesigner.shtml#addesigner4");
}
