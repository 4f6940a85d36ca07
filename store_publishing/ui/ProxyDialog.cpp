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

ProxyDialog::ProxyDialog(QWidget *parent) : BaseDialog(parent)
{
    setObjectName(QStringLiteral("ProxyDialog"));
    setWindowTitle(QStringLiteral("Proxy Server"));
    // A fixed dialog border.
    setSizeGripEnabled(false);
    setFixedSize(249, 225);

    auto *layout = new QVBoxLayout(clientArea());
    enableProxyCheckBox = named(new QCheckBox(QStringLiteral("Enable Proxy Support"), clientArea()), "enableProxyCheckBox");
    layout->addWidget(enableProxyCheckBox);
    proxyGroup = named(new QGroupBox(QStringLiteral("Proxy Server"), clientArea()), "proxyGroup");
    layout->addWidget(proxyGroup);

    auto *form = new QFormLayout(proxyGroup);
    serverEdit = named(new QLineEdit(proxyGroup), "serverEdit");
    portEdit = named(new QLineEdit(proxyGroup), "portEdit");
    userNameEdit = named(new QLineEdit(proxyGroup), "userNameEdit");
    // Shown as typed, not masked.
    passwordEdit = named(new QLineEdit(proxyGroup), "passwordEdit");
    basicAuthenticationCheckBox = named(new QCheckBox(QStringLiteral("Basic Authentication"), proxyGroup),
                                     "basicAuthenticationCheckBox");
    form->addRow(QStringLiteral("Proxy Server"), serverEdit);
    form->addRow(QStringLiteral("Port"), portEdit);
    form->addRow(QStringLiteral("UserName"), userNameEdit);
    form->addRow(QStringLiteral("Password"), passwordEdit);
    form->addRow(basicAuthenticationCheckBox);

    fillMissingHints();
}

void ProxyDialog::setValues(const ProxyDialogValues &values)
{
    enableProxyCheckBox->setChecked(values.enableProxy);
    setBoxText(serverEdit, values.server);
    setBoxText(portEdit, values.port);
    setBoxText(userNameEdit, values.userName);
    setBoxText(passwordEdit, values.password);
    basicAuthenticationCheckBox->setChecked(values.basicAuthentication);
}

void ProxyDialog::readValues(ProxyDialogValues &values) const
{
    values.enableProxy = enableProxyCheckBox->isChecked();
    values.server = boxText(serverEdit);
    values.port = boxText(portEdit);
    values.userName = boxText(userNameEdit);
    values.password = boxText(passwordEdit);
    values.basicAuthentication = basicAuthenticationCheckBox->isChecked();
}

bool editProxySettings(ProxyDialogValues &values)
{
    ProxyDialog dialog(QApplication::activeWindow());
    dialog.setValues(values);
    if (dialog.exec() != BaseDialog::Accepted)
        return false;
    dialog.readValues(values);
    return true;
}
