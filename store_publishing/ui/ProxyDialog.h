#pragma once
// The Proxy Server dialog: one control per proxy setting of the blog manager.
// It has no logic of its own; the blog manager fills it and stores what the
// user confirmed (BlogManager::configureProxy).
#include "foundation/ui/BaseDialog.h"

struct ProxyDialogValues;
class QCheckBox;
class QLineEdit;

class ProxyDialog : public BaseDialog
{
    Q_OBJECT
public:
    explicit ProxyDialog(QWidget *parent = nullptr);

    void setValues(const ProxyDialogValues &values);
    // The entries as typed; the blog manager trims and converts them.
    ProxyDialogValues values() const;

private:
    QCheckBox *m_enableProxyCheckBox = nullptr;
    QLineEdit *m_serverEdit = nullptr;
    QLineEdit *m_portEdit = nullptr;
    QLineEdit *m_userNameEdit = nullptr;
    QLineEdit *m_passwordEdit = nullptr;
    QCheckBox *m_basicAuthenticationCheckBox = nullptr;
};

// Shows the dialog modally on `values`; on OK writes the entries back and
// returns true. The seam the blog manager's configureProxy calls.
bool editProxySettings(ProxyDialogValues &values);
