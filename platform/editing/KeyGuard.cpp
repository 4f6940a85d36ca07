#include "platform/editing/KeyGuard.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <algorithm>

namespace editing {

KeyGuard::KeyGuard(QWidget *view)
    : QObject(view)
    , m_view(view)
{
    view->installEventFilter(this);
}

bool KeyGuard::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ChildAdded:
        if (watched == m_view) {
            QObject *child = static_cast<QChildEvent *>(event)->child();
            if (child->isWidgetType())
                child->installEventFilter(this);
        }
        return false;
    case QEvent::ShortcutOverride:
        if (isWindowKey(static_cast<QKeyEvent *>(event))) {
            event->ignore();
            return true;
        }
        return false;
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        const auto *key = static_cast<QKeyEvent *>(event);
        // A key of a disabled command does nothing, as in the menus.
        if (watched != m_view && isWindowKey(key))
            return true;
        if (watched != m_view && event->type() == QEvent::KeyPress && changesText(key))
            ++editingKeys;
        if (watched != m_view && mayChangeDocument(event))
            ++engineInputs;
        if (watched != m_view && typesOutsideTheBmp(key)) {
            // The engine makes one UTF-16 unit of a key's character, and
            // cuts a character beyond U+FFFF to its low 16 bits (U+1F600
            // arrives as U+F600). The input method's path carries whole
            // strings: the text goes that way, the key itself goes nowhere.
            if (event->type() == QEvent::KeyPress) {
                QInputMethodEvent commit;
                commit.setCommitString(key->text());
                QCoreApplication::sendEvent(watched, &commit);
            }
            return true;
        }
        return false;
    }
    case QEvent::InputMethod:
    case QEvent::Drop:
    case QEvent::MouseButtonPress:
        // The view itself takes drops; its input widget the rest.
        if (mayChangeDocument(event))
            ++engineInputs;
        return false;
    default:
        return false;
    }
}

bool KeyGuard::mayChangeDocument(QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (changesText(key))
            return true;
        const int k = key->key();
        if (k == Qt::Key_Control || k == Qt::Key_Shift || k == Qt::Key_Alt || k == Qt::Key_Meta)
            return false;
        return key->modifiers().testAnyFlags(Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    }
    case QEvent::InputMethod:
        return !static_cast<QInputMethodEvent *>(event)->commitString().isEmpty();
    case QEvent::Drop:
        return true;
    case QEvent::MouseButtonPress:
        return static_cast<QMouseEvent *>(event)->button() == Qt::MiddleButton;
    default:
        return false;
    }
}

bool KeyGuard::changesText(const QKeyEvent *e)
{
    switch (e->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
        return true;
    default:
        break;
    }
    // A character typed; keys with Ctrl or Alt are commands.
    const QString text = e->text();
    // The character is judged whole: one beyond U+FFFF is two UTF-16 units.
    return !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) && !text.isEmpty()
           && QChar::isPrint(text.toUcs4().constFirst());
}

bool KeyGuard::typesOutsideTheBmp(const QKeyEvent *e)
{
    if (!changesText(e))
        return false;
    const QString text = e->text();
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isSurrogate(); });
}

bool KeyGuard::isWindowKey(const QKeyEvent *e) const
{
    const int key = e->key();
    if (key == 0 || key == Qt::Key_unknown || key == Qt::Key_Control || key == Qt::Key_Shift || key == Qt::Key_Alt
        || key == Qt::Key_Meta)
        return false;
    // The keypad's Enter is the same key for the window's shortcuts.
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    const QKeySequence pressed(QKeyCombination(mods, Qt::Key(key)));
    return std::any_of(keys.cbegin(), keys.cend(),
                       [&](const QKeySequence &k) { return k.matches(pressed) == QKeySequence::ExactMatch; });
}

} // namespace editing
