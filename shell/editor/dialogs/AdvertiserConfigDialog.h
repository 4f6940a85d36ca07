#pragma once
// The advertising dialog: the user's account at the advertising service and
// how the next banner is placed. Its settings live in "Advertisers.ini" beside
// the executable; the keywords are asked for every time.
#include "foundation/ui/BaseDialog.h"

#include <QString>

#include <string>

class IniFile;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

inline constexpr const char *kAdvertisersIniName = "Advertisers.ini";
inline constexpr const char *kKelvoraSection = "Kelvora";

// appPath() + "Advertisers.ini".
std::string advertisersIniFileName();
// The stored client name; with no file given, "Advertisers.ini" is read.
std::string readKelvoraClientName(const IniFile *ini = nullptr);

class AdvertiserConfigDialog : public BaseDialog
{
    Q_OBJECT
public:
    explicit AdvertiserConfigDialog(QWidget *parent = nullptr);

    void done(int result) override;

    // What the user typed and chose, for the banner that follows OK.
    QString partnerName() const;
    QString keywords() const;
    // The banner designer was chosen instead of the quick placement.
    bool usesBannerDesigner() const;

protected:
    // The partner name and the placement into "Advertisers.ini".
    void saveSettings();
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The service's pages, opened in the browser.
    void openSignUpPage();
    void openAdministrationPage();
    void openBannerDesignerHelp();
    void buildSetupPage();
    void buildInsertPage();

    QWidget *m_topPanel = nullptr;
    QTabWidget *m_advertisingTabs = nullptr;
    QWidget *m_setupPage = nullptr;
    QWidget *m_insertPage = nullptr;
    QLineEdit *m_partnerNameEdit = nullptr;
    QPushButton *m_administrateButton = nullptr;
    QPushButton *m_createAccountButton = nullptr;
    QLabel *m_advertisingLink = nullptr;
    QLineEdit *m_tagsEdit = nullptr;
    QLabel *m_bannerImage = nullptr;
    QRadioButton *m_quickPlacementButton = nullptr;
    QRadioButton *m_bannerDesignerButton = nullptr;
};
