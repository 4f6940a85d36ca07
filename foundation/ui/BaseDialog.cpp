/*
 * Builds the shared frame of the modal dialogs: a stretching client widget above a fixed-height
 * bottom panel whose buttons mirror actions. addDialogAction creates each action, keeps it in the
 * dialog's list and runs it through the error guard. bindButtonToAction keeps a button's caption,
 * enabled state and hints in step with its action. OK and Cancel end the dialog with the class's
 * Accepted or Rejected. NewDeleteDialog inserts two more buttons at the left of the same panel
 * layout.
 */
#include "foundation/ui/BaseDialog.h"

#include "foundation/ui/UiHelpers.h"
#include "platform/widgets/ErrorHandling.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr QSize kButtonSize(75, 25);
constexpr int kBottomHeight = 35;

struct BaseActionSpec
{
    const char *name;
    const char *caption;
    // The dialog member that receives the created action, so one loop can fill both m_okAction and
    // m_cancelAction.
    QAction *BaseDialog::*member;
    // The dialog's own method that the action runs when triggered.
    void (BaseDialog::*execute)();
};

} // namespace

BaseDialog::BaseDialog(QWidget *parent)
    : QDialog(parent)
{
    setSizeGripEnabled(true);
    resize(594, 400);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_client = new QWidget(this);
    m_client->setObjectName(QStringLiteral("ClientArea"));
    outer->addWidget(m_client, 1);

    m_buttonPanel = new QWidget(this);
    m_buttonPanel->setObjectName(QStringLiteral("buttonPanel"));
    m_buttonPanel->setFixedHeight(kBottomHeight);
    outer->addWidget(m_buttonPanel);
    m_bottomLayout = new QHBoxLayout(m_buttonPanel);
    m_bottomLayout->setContentsMargins(8, 4, 9, 6);
    m_bottomLayout->setSpacing(9);
    // The stretch goes first so that buttons added later sit at the right edge; anything inserted
    // at index 0 or 1 lands left of it.
    m_bottomLayout->addStretch(1);

    static const BaseActionSpec actions[] = {
        {"okAction", "&OK", &BaseDialog::m_okAction, &BaseDialog::confirm},
        {"cancelAction", "&Cancel", &BaseDialog::m_cancelAction, &BaseDialog::cancel},
    };
    for (const BaseActionSpec &a : actions) {
        const auto execute = a.execute;
        // The lambda keeps this and the method pointer, so triggering the action calls confirm or
        // cancel on this dialog; the result is stored through the member pointer.
        this->*a.member = addDialogAction(a.name, a.caption, [this, execute] { (this->*execute)(); });
    }

    // OK stays at the right edge, Cancel left of it; OK comes first in the
    // tab order.
    m_okButton = newPanelButton("okButton");
    m_cancelButton = newPanelButton("cancelButton");
    m_bottomLayout->addWidget(m_cancelButton);
    m_bottomLayout->addSpacing(4);
    m_bottomLayout->addWidget(m_okButton);
    // The buttons were created without captions; binding copies each action's caption and state
    // onto its button at once.
    bindButtonToAction(m_okButton, m_okAction);
    bindButtonToAction(m_cancelButton, m_cancelAction);
    setTabOrder(m_okButton, m_cancelButton);
}

QAction *BaseDialog::addDialogAction(const char *name, const char *caption, std::function<void()> execute)
{
    auto *action = new QAction(QString::fromLatin1(caption), this);
    action->setObjectName(QString::fromLatin1(name));
    // Every run goes through guarded, so an exception from `execute` is handled there and does not
    // leave the Qt signal.
    connect(action, &QAction::triggered, this, [execute = std::move(execute)] { guarded(execute); });
    m_actions.append(action);
    return action;
}

QPushButton *BaseDialog::newPanelButton(const char *name)
{
    auto *button = new QPushButton(m_buttonPanel);
    button->setObjectName(QString::fromLatin1(name));
    button->setFixedSize(kButtonSize);
    // Enter presses a button only where a dialog says so.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

void BaseDialog::bindButtonToAction(QAbstractButton *button, QAction *action)
{
    // The lambda captures both pointers; connecting it with the button as context ends the updates
    // when the button is destroyed.
    const auto sync = [button, action] {
        button->setText(action->text());
        button->setEnabled(action->isEnabled());
        // QAction falls back to its text as tooltip; only a hint that was
        // set (status tip and tooltip together) shows on the button.
        button->setToolTip(action->statusTip().isEmpty() ? QString() : action->toolTip());
        button->setStatusTip(action->statusTip());
    };
    sync();
    connect(action, &QAction::changed, button, sync);
    // A click triggers the action rather than calling its handler directly, so it takes the same
    // guarded path and does nothing while the action is disabled.
    connect(button, &QAbstractButton::clicked, action, [action] { action->trigger(); });
}

void BaseDialog::setOkIsDefault(bool on)
{
    // Only OK can be made the default; with `on` set, Enter presses it through QDialog's
    // default-button handling.
    m_okButton->setDefault(on);
}

void BaseDialog::fillMissingHints()
{
    fillActionHints(m_actions);
}

void BaseDialog::confirm()
{
    done(Accepted);
}

void BaseDialog::cancel()
{
    // Ends with 2, the class's Rejected; closing the window gives QDialog's own rejected result,
    // 0, so callers test only for Accepted.
    done(Rejected);
}

void BaseDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Escape) {
        QDialog::keyPressEvent(event);
        return;
    }
    // Escape is always consumed here, so QDialog's own close-on-Escape never runs; without
    // setCancelOnEscape the key does nothing.
    event->accept();
    // Triggering the action keeps Escape on the guarded path and has no effect while Cancel's
    // action is disabled.
    if (m_cancelOnEscape)
        m_cancelAction->trigger();
}

NewDeleteDialog::NewDeleteDialog(QWidget *parent)
    : BaseDialog(parent)
{
    m_newButton = newPanelButton("newButton");
    m_newButton->setText(QStringLiteral("New"));
    m_deleteButton = newPanelButton("deleteButton");
    m_deleteButton->setText(QStringLiteral("Delete"));
    // Indexes 0 and 1 place New and Delete before the stretch, so they sit at the left while
    // Cancel and OK stay right.
    bottomLayout()->insertWidget(0, m_newButton);
    bottomLayout()->insertWidget(1, m_deleteButton);
}
