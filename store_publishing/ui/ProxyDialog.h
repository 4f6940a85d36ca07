#pragma once
// The Proxy Server dialog: one control per proxy setting of the blog manager.
// It has no logic of its own; the blog manager fills it and stores what the
// user confirmed (TPLRBlogManager::ConfigureProxy).
#include "foundation/ui/BaseDialog.h"

struct ProxyDialogValues;
class QCheckBox;
class QGroupBox;
class QLineEdit;

class Tdlg_ProxyServer : public Tfrm_PLR_X_BaseDialog
{
    Q_OBJECT
public:
    explicit Tdlg_ProxyServer(QWidget *parent = nullptr);

    void setValues(const ProxyDialogValues &values);
    // The entries as typed; the blog manager trims and converts them.
    void readValues(ProxyDialogValues &values) const;

    QCheckBox *cxcb_EnableProxy = nullptr;
    QGroupBox *cxgb_Proxy = nullptr;
    QLineEdit *cxte_Server = nullptr;
    QLineEdit *cxte_Port = nullptr;
    QLineEdit *cxte_UserName = nullptr;
    QLineEdit *cxte_Password = nullptr;
    QCheckBox *cxcb_BasicAuthentication = nullptr;
};

// Shows the dialog modally on `values`; on OK writes the entries back and
// returns true. The seam the blog manager's ConfigureProxy calls.
bool EditProxySettings(ProxyDialogValues &values);
