#pragma once
// The advertising dialog: the user's account at the advertising service and
// how the next banner is placed. Its settings live in "Advertisers.ini" beside
// the executable; the keywords are asked for every time.
#include "foundation/ui/BaseDialog.h"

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

    QWidget *topPanel = nullptr;
    QTabWidget *advertisingTabs = nullptr;
    QWidget *setupPage = nullptr;
    QWidget *insertPage = nullptr;
    QLineEdit *partnerNameEdit = nullptr;
    QPushButton *administrateButton = nullptr;
    QPushButton *createAccountButton = nullptr;
    QLabel *advertisingLink = nullptr;
    QLineEdit *tagsEdit = nullptr;
    QLabel *bannerImage = nullptr;
    QRadioButton *quickPlacementButton = nullptr;
    QRadioButton *bannerDesignerButton = nullptr;

    void createAdvertisingAccount();
    void administrateAdvertising();
    void bannerImageClicked();

protected:
    // The partner name and the placement into "Advertisers.ini".
    void saveSettings();
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildSetupPage();
    void buildInsertPage();
};
