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

// AppPath + "Advertisers.ini".
std::string AdvertisersIniFileName();
// The stored client name; with no file given, "Advertisers.ini" is read.
std::string ReadKelvoraClientName(const IniFile *ini = nullptr);

class Tdlg_AdvertiserConfig : public Tfrm_PLR_X_BaseDialog
{
    Q_OBJECT
public:
    explicit Tdlg_AdvertiserConfig(QWidget *parent = nullptr);

    void done(int result) override;

    QWidget *pnl_Top = nullptr;
    QTabWidget *cxpc_Advertising = nullptr;
    QWidget *cxts_Setup = nullptr;
    QWidget *cxts_Insert = nullptr;
    QLineEdit *cxte_KelvoraPartnerName = nullptr;
    QPushButton *btn_AdministrateKelvora = nullptr;
    QPushButton *btn_CreateKelvoraAccount = nullptr;
    QLabel *lbl_KelvoraLink = nullptr;
    QLineEdit *cxte_Keywords = nullptr;
    QLabel *Image2 = nullptr;
    QRadioButton *cxrb_QuickPlacement = nullptr;
    QRadioButton *cxrb_Bannerdesigner = nullptr;

    void btn_CreateKelvoraAccountClick();
    void btn_AdministrateKelvoraClick();
    void Image2Click();

protected:
    void FormCreate();
    void FormClose(int result);
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildSetupPage();
    void buildInsertPage();
};
