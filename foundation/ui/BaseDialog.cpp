#include "foundation/ui/BaseDialog.h"

#include "foundation/ui/UiHelpers.h"
#include "platform/ErrorHandling.h"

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
    QAction *Tfrm_PLR_X_BaseDialog::*member;
    void (Tfrm_PLR_X_BaseDialog::*execute)();
};

} // namespace

Tfrm_PLR_X_BaseDialog::Tfrm_PLR_X_BaseDialog(QWidget *parent) : QDialog(parent)
{
    setSizeGripEnabled(true);
    resize(594, 400);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_client = new QWidget(this);
    m_client->setObjectName(QStringLiteral("ClientArea"));
    outer->addWidget(m_client, 1);

    pnl_Bottom = new QWidget(this);
    pnl_Bottom->setObjectName(QStringLiteral("pnl_Bottom"));
    pnl_Bottom->setFixedHeight(kBottomHeight);
    outer->addWidget(pnl_Bottom);
    m_bottomLayout = new QHBoxLayout(pnl_Bottom);
    m_bottomLayout->setContentsMargins(8, 4, 9, 6);
    m_bottomLayout->setSpacing(9);
    m_bottomLayout->addStretch(1);

    static const BaseActionSpec actions[] = {
        {"act_OK", "&OK", &Tfrm_PLR_X_BaseDialog::act_OK, &Tfrm_PLR_X_BaseDialog::act_OKExecute},
        {"act_Cancel", "&Cancel", &Tfrm_PLR_X_BaseDialog::act_Cancel, &Tfrm_PLR_X_BaseDialog::act_CancelExecute},
    };
    for (const BaseActionSpec &a : actions) {
        const auto execute = a.execute;
        this->*a.member = AddDialogAction(a.name, a.caption, [this, execute] { (this->*execute)(); });
    }

    // OK stays at the right edge, Cancel left of it; OK comes first in the
    // tab order.
    bb_Ok = NewPanelButton("bb_Ok");
    bb_Cancel = NewPanelButton("bb_Cancel");
    m_bottomLayout->addWidget(bb_Cancel);
    m_bottomLayout->addSpacing(4);
    m_bottomLayout->addWidget(bb_Ok);
    BindButtonToAction(bb_Ok, act_OK);
    BindButtonToAction(bb_Cancel, act_Cancel);
    setTabOrder(bb_Ok, bb_Cancel);
}

QAction *Tfrm_PLR_X_BaseDialog::AddDialogAction(const char *name, const char *caption,
                                                std::function<void()> execute)
{
    auto *action = new QAction(QString::fromLatin1(caption), this);
    action->setObjectName(QString::fromLatin1(name));
    connect(action, &QAction::triggered, this, [execute = std::move(execute)] { guarded(execute); });
    m_actions.append(action);
    return action;
}

QPushButton *Tfrm_PLR_X_BaseDialog::NewPanelButton(const char *name)
{
    auto *button = new QPushButton(pnl_Bottom);
    button->setObjectName(QString::fromLatin1(name));
    button->setFixedSize(kButtonSize);
    // Enter presses a button only where a dialog says so.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

void Tfrm_PLR_X_BaseDialog::BindButtonToAction(QAbstractButton *button, QAction *action)
{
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
    connect(button, &QAbstractButton::clicked, action, [action] { action->trigger(); });
}

void Tfrm_PLR_X_BaseDialog::setOkIsDefault(bool on) { bb_Ok->setDefault(on); }

void Tfrm_PLR_X_BaseDialog::FormCreate() { FillActionHints(m_actions); }

void Tfrm_PLR_X_BaseDialog::act_OKExecute() { done(mrOk); }

void Tfrm_PLR_X_BaseDialog::act_CancelExecute() { done(mrCancel); }

void Tfrm_PLR_X_BaseDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Escape) {
        QDialog::keyPressEvent(event);
        return;
    }
    event->accept();
    if (m_cancelOnEscape)
        act_Cancel->trigger();
}

Tfrm_PLR_X_BaseNewDeleteDialog::Tfrm_PLR_X_BaseNewDeleteDialog(QWidget *parent)
    : Tfrm_PLR_X_BaseDialog(parent)
{
    bbNew = NewPanelButton("bbNew");
    bbNew->setText(QStringLiteral("New"));
    bbDelete = NewPanelButton("bbDelete");
    bbDelete->setText(QStringLiteral("Delete"));
    BottomLayout()->insertWidget(0, bbNew);
    BottomLayout()->insertWidget(1, bbDelete);
}
