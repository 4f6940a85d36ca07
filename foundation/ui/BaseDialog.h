#pragma once
// The base of every modal settings and publishing dialog: a client area over a
// bottom panel with OK and Cancel buttons, each driven by an action of the
// dialog's action list.
//
// Creation: a dialog's constructor ends by running its creation handler,
// FormCreate. A derived dialog with a handler of its own declares
// `void FormCreate()`, runs Tfrm_PLR_X_BaseDialog::FormCreate() in it first
// (unless it wants no hints), and then does its own part; a derived dialog
// without one calls the base's. The base handler gives every captioned action
// of the list that has no hint its caption as hint, so actions added before
// it runs get hints too.
//
// Neither button is the default or the escape button: Enter and Escape
// trigger them only in a dialog that marks them (setOkIsDefault,
// setCancelOnEscape). Closing the window ends the dialog with a result other
// than OK.
#include <QDialog>
#include <QList>

#include <functional>

class QAction;
class QHBoxLayout;
class QPushButton;
class QAbstractButton;

class Tfrm_PLR_X_BaseDialog : public QDialog
{
    Q_OBJECT
public:
    // The modal results of the dialogs.
    enum ModalResult { mrNone = 0, mrOk = 1, mrCancel = 2 };

    explicit Tfrm_PLR_X_BaseDialog(QWidget *parent = nullptr);

    // The dialog's action list, in the order the actions were added.
    const QList<QAction *> &ActionList1() const { return m_actions; }

    // Where a derived dialog puts its content (above the bottom panel).
    QWidget *ClientArea() const { return m_client; }

    void setOkIsDefault(bool on);
    void setCancelOnEscape(bool on) { m_cancelOnEscape = on; }

    QWidget *pnl_Bottom = nullptr;
    QPushButton *bb_Ok = nullptr;
    QPushButton *bb_Cancel = nullptr;
    QAction *act_OK = nullptr;
    QAction *act_Cancel = nullptr;

    // A button that shows an action: its caption, hint and enabled state
    // follow the action, and a click triggers it.
    static void BindButtonToAction(QAbstractButton *button, QAction *action);

protected:
    void FormCreate();
    void act_OKExecute();
    void act_CancelExecute();

    // Appends an action to the action list; `execute` runs through the error
    // guard.
    QAction *AddDialogAction(const char *name, const char *caption, std::function<void()> execute);

    // A push button of the bottom panel that never becomes the default.
    QPushButton *NewPanelButton(const char *name);
    QHBoxLayout *BottomLayout() const { return m_bottomLayout; }

    void keyPressEvent(QKeyEvent *event) override;

private:
    QList<QAction *> m_actions;
    QWidget *m_client = nullptr;
    QHBoxLayout *m_bottomLayout = nullptr;
    bool m_cancelOnEscape = false;
};

// Adds New and Delete at the left of the bottom panel; a derived dialog binds
// their clicks.
class Tfrm_PLR_X_BaseNewDeleteDialog : public Tfrm_PLR_X_BaseDialog
{
    Q_OBJECT
public:
    explicit Tfrm_PLR_X_BaseNewDeleteDialog(QWidget *parent = nullptr);

    QPushButton *bbNew = nullptr;
    QPushButton *bbDelete = nullptr;
};
