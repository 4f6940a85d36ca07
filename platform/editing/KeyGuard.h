#pragma once
#include <QKeySequence>
#include <QList>
#include <QObject>

class QKeyEvent;
class QWidget;

namespace editing {

// Keeps the window's shortcut keys away from the engine. The engine's input
// widget (the view's focus proxy) accepts the shortcut-override of many Ctrl
// keys and treats them as line-editing keys (Ctrl+K deletes to the line's
// end, Ctrl+E moves to it); here the override is refused, so the window's
// shortcut runs, and the key press itself never reaches the engine. The
// input widget is made by the engine and may be made again, so every child
// of the view is watched.
class KeyGuard : public QObject
{
public:
    explicit KeyGuard(QWidget *view);
    QList<QKeySequence> keys;
    // Key presses that reached the engine and change the text where the
    // caret is (characters, deletions, line breaks), counted as they go.
    quint64 editingKeys = 0;
    // Input that reached the engine and may change the document: the keys
    // above, keys with Ctrl, Alt or Meta (the engine's own undo, paste and
    // cut), text an input method commits, drops and the middle button (the
    // X selection's paste). While none came since the page last told its
    // state, that state is the document's.
    quint64 engineInputs = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool isWindowKey(const QKeyEvent *e) const;
    static bool changesText(const QKeyEvent *e);
    static bool typesOutsideTheBmp(const QKeyEvent *e);
    static bool mayChangeDocument(QEvent *event);

    QWidget *m_view;
};

} // namespace editing
