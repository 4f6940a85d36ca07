#include "store_publishing/ui/ProxyDialog.h"

#include "store_publishing/BlogManager.h"
#include "store_publishing/ui/DialogWidgets.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QVBoxLayout>

using publishing_ui::boxText;
using publishing_ui::named;
using publishing_ui::setBoxText;

Tdlg_ProxyServer::Tdlg_ProxyServer(QWidget *parent) : Tfrm_PLR_X_BaseDialog(parent)
{
    setObjectName(QStringLiteral("dlg_ProxyServer"));
    setWindowTitle(QStringLiteral("Proxy Server"));
    // A fixed dialog border.
    setSizeGripEnabled(false);
    setFixedSize(249, 225);

    auto *layout = new QVBoxLayout(ClientArea());
    cxcb_EnableProxy = named(new QCheckBox(QStringLiteral("Enable Proxy Support"), ClientArea()), "cxcb_EnableProxy");
    layout->addWidget(cxcb_EnableProxy);
    cxgb_Proxy = named(new QGroupBox(QStringLiteral("Proxy Server"), ClientArea()), "cxgb_Proxy");
    layout->addWidget(cxgb_Proxy);

    auto *form = new QFormLayout(cxgb_Proxy);
    cxte_Server = named(new QLineEdit(cxgb_Proxy), "cxte_Server");
    cxte_Port = named(new QLineEdit(cxgb_Proxy), "cxte_Port");
    cxte_UserName = named(new QLineEdit(cxgb_Proxy), "cxte_UserName");
    // Shown as typed, not masked.
    cxte_Password = named(new QLineEdit(cxgb_Proxy), "cxte_Password");
    cxcb_BasicAuthentication = named(new QCheckBox(QStringLiteral("Basic Authentication"), cxgb_Proxy),
                                     "cxcb_BasicAuthentication");
    form->addRow(QStringLiteral("Proxy Server"), cxte_Server);
    form->addRow(QStringLiteral("Port"), cxte_Port);
    form->addRow(QStringLiteral("UserName"), cxte_UserName);
    form->addRow(QStringLiteral("Password"), cxte_Password);
    form->addRow(cxcb_BasicAuthentication);

    FormCreate();
}

void Tdlg_ProxyServer::setValues(const ProxyDialogValues &values)
{
    cxcb_EnableProxy->setChecked(values.enableProxy);
    setBoxText(cxte_Server, values.server);
    setBoxText(cxte_Port, values.port);
    setBoxText(cxte_UserName, values.userName);
    setBoxText(cxte_Password, values.password);
    cxcb_BasicAuthentication->setChecked(values.basicAuthentication);
}

void Tdlg_ProxyServer::readValues(ProxyDialogValues &values) const
{
    values.enableProxy = cxcb_EnableProxy->isChecked();
    values.server = boxText(cxte_Server);
    values.port = boxText(cxte_Port);
    values.userName = boxText(cxte_UserName);
    values.password = boxText(cxte_Password);
    values.basicAuthentication = cxcb_BasicAuthentication->isChecked();
}

bool EditProxySettings(ProxyDialogValues &values)
{
    Tdlg_ProxyServer dialog(QApplication::activeWindow());
    dialog.setValues(values);
    if (dialog.exec() != Tfrm_PLR_X_BaseDialog::mrOk)
        return false;
    dialog.readValues(values);
    return true;
}
