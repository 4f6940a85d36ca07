#pragma once
// The settings dialog: page General (how a dropped image becomes content,
// the powered-by line) and page EMail (SMTP server and sender), tabs on the
// left. TPlrINI::Configure shows it and takes its values over on OK.
#include "foundation/ui/BaseDialog.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTabWidget;

class Tfrm_PLRConfigure : public Tfrm_PLR_X_BaseDialog
{
    Q_OBJECT
public:
    explicit Tfrm_PLRConfigure(QWidget *parent = nullptr);

    QTabWidget *cxPageControl1 = nullptr;
    QWidget *cxts_General = nullptr;
    QWidget *cxtsEMail = nullptr;

    QGroupBox *cxgb_DragDrop = nullptr;
    QLabel *cxLabel1 = nullptr;
    QRadioButton *cxrb_DropImg_IMG = nullptr;
    QRadioButton *cxrb_DropImg_A = nullptr;
    QGroupBox *cxgb_Editor = nullptr;
    QCheckBox *cxckb_ShowPoweredBy = nullptr;

    QGroupBox *cxGroupBox1 = nullptr;
    QLabel *cxLabel2 = nullptr;
    QLineEdit *cxte_SMTP = nullptr;
    QLabel *cxLabel3 = nullptr;
    QGroupBox *cxGroupBox2 = nullptr;
    QLabel *cxLabel5 = nullptr;
    QLineEdit *cxteFromName = nullptr;
    QLabel *cxLabel4 = nullptr;
    QLineEdit *cxte_FromEmail = nullptr;

protected:
    void FormCreate();

private:
    void buildGeneralPage();
    void buildEMailPage();
};
