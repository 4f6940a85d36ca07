#pragma once
// The base of every modal settings and publishing dialog: a client area over a
// bottom panel with OK and Cancel buttons, each driven by an action of the
// dialog's action list.
//
// Hints: a dialog's constructor ends by running fillMissingHints(), which
// gives every captioned action of the list that has no hint its caption as
// hint, so the actions a derived dialog adds get hints too (a dialog that
// wants no hints does not run it).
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

class BaseDialog : public QDialog
{
    Q_OBJECT
public:
    // The modal results of the dialogs.
    enum ModalResult { NoResult = 0, Accepted = 1, Rejected = 2 };

    explicit BaseDialog(QWidget *parent = nullptr);

    // The dialog's action list, in the order the actions were added.
    const QList<QAction *> &actionList() const { return m_actions; }

    // Where a derived dialog puts its content (above the bottom panel).
    QWidget *clientArea() const { return m_client; }

    void setOkIsDefault(bool on);
    void setCancelOnEscape(bool on) { m_cancelOnEscape = on; }

    // The actions behind OK and Cancel; a caller may change their captions
    // ("Insert Table", "&Finish") and the buttons follow.
    QAction *okAction() const { return m_okAction; }
    QAction *cancelAction() const { return m_cancelAction; }

    // A button that shows an action: its caption, hint and enabled state
    // follow the action, and a click triggers it.
    static void bindButtonToAction(QAbstractButton *button, QAction *action);

protected:
    QWidget *buttonPanel() const { return m_buttonPanel; }
    QPushButton *okButton() const { return m_okButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }

    // Gives every captioned action of the list that has no hint its caption
    // as hint; a dialog runs it at the end of its constructor.
    void fillMissingHints();
    void confirm();
    void cancel();

    // Appends an action to the action list; `execute` runs through the error
    // guard.
    QAction *addDialogAction(const char *name, const char *caption, std::function<void()> execute);

    // A push button of the bottom panel that never becomes the default.
    QPushButton *newPanelButton(const char *name);
    QHBoxLayout *bottomLayout() const { return m_bottomLayout; }

    void keyPressEvent(QKeyEvent *event) override;

private:
    QList<QAction *> m_actions;
    QWidget *m_client = nullptr;
    QWidget *m_buttonPanel = nullptr;
    QPushButton *m_okButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QAction *m_okAction = nullptr;
    QAction *m_cancelAction = nullptr;
    QHBoxLayout *m_bottomLayout = nullptr;
    bool m_cancelOnEscape = false;
};

// Adds New and Delete at the left of the bottom panel; a derived dialog binds
// their clicks.
class NewDeleteDialog : public BaseDialog
{
    Q_OBJECT
public:
    explicit NewDeleteDialog(QWidget *parent = nullptr);

protected:
    QPushButton *newButton() const { return m_newButton; }
    QPushButton *deleteButton() const { return m_deleteButton; }

private:
    QPushButton *m_newButton = nullptr;
    QPushButton *m_deleteButton = nullptr;
};
