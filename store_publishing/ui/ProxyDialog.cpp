/*
 * Builds the Proxy Server dialog and moves ProxyDialogValues in and out of it. There is an enable
 * check above a group holding four line edits and an authentication check. setValues copies each
 * field into its control and values() reads every control back unchanged. editProxySettings joins
 * the two around a modal exec.
 */
#include "store_publishing/ui/ProxyDialog.h"

#include "store_publishing/blog/BlogManager.h"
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

ProxyDialog::ProxyDialog(QWidget *parent)
    : BaseDialog(parent)
{
    setObjectName(QStringLiteral("ProxyDialog"));
    setWindowTitle(QStringLiteral("Proxy Server"));
    // A fixed dialog border.
    setSizeGripEnabled(false);
    // Together with the disabled size grip, this keeps the dialog at one size.
    setFixedSize(249, 225);

    auto *layout = new QVBoxLayout(clientArea());
    m_enableProxyCheckBox = named(new QCheckBox(QStringLiteral("Enable Proxy Support"), clientArea()),
                                  "enableProxyCheckBox");
    layout->addWidget(m_enableProxyCheckBox);
    auto *proxyGroup = named(new QGroupBox(QStringLiteral("Proxy Server"), clientArea()), "proxyGroup");
    layout->addWidget(proxyGroup);

    auto *form = new QFormLayout(proxyGroup);
    m_serverEdit = named(new QLineEdit(proxyGroup), "serverEdit");
    m_portEdit = named(new QLineEdit(proxyGroup), "portEdit");
    m_userNameEdit = named(new QLineEdit(proxyGroup), "userNameEdit");
    // Shown as typed, not masked.
    m_passwordEdit = named(new QLineEdit(proxyGroup), "passwordEdit");
    m_basicAuthenticationCheckBox = named(new QCheckBox(QStringLiteral("Basic Authentication"), proxyGroup),
                                          "basicAuthenticationCheckBox");
    form->addRow(QStringLiteral("Proxy Server"), m_serverEdit);
    form->addRow(QStringLiteral("Port"), m_portEdit);
    form->addRow(QStringLiteral("UserName"), m_userNameEdit);
    form->addRow(QStringLiteral("Password"), m_passwordEdit);
    form->addRow(m_basicAuthenticationCheckBox);

    // Runs only after every control has been created, so it sees all of them.
    fillMissingHints();
}

void ProxyDialog::setValues(const ProxyDialogValues &values)
{
    m_enableProxyCheckBox->setChecked(values.enableProxy);
    setBoxText(m_serverEdit, values.server);
    setBoxText(m_portEdit, values.port);
    setBoxText(m_userNameEdit, values.userName);
    setBoxText(m_passwordEdit, values.password);
    m_basicAuthenticationCheckBox->setChecked(values.basicAuthentication);
}

ProxyDialogValues ProxyDialog::values() const
{
    ProxyDialogValues values;
    values.enableProxy = m_enableProxyCheckBox->isChecked();
    values.server = boxText(m_serverEdit);
    values.port = boxText(m_portEdit);
    values.userName = boxText(m_userNameEdit);
    values.password = boxText(m_passwordEdit);
    values.basicAuthentication = m_basicAuthenticationCheckBox->isChecked();
    return values;
}

bool editProxySettings(ProxyDialogValues &values)
{
    // The dialog is parented to the window that is active at the time; when no window is active,
    // the dialog has no parent.
    ProxyDialog dialog(QApplication::activeWindow());
    dialog.setValues(values);
    if (dialog.exec() != BaseDialog::Accepted)
        return false;
    // Writes back only after OK. On Cancel the function returns false and the caller's values stay
    // as they were.
    values = dialog.values();
    return true;
}
