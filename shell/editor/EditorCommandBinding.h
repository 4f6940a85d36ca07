#pragma once
// Connects an action of the editor window to a command handler, once: a
// second binding of the same action is ignored, so a handler never runs
// twice for one click.
#include "platform/widgets/ErrorHandling.h"
#include "shell/editor/EditorWindow.h"

#include <QAction>

#include <functional>
#include <initializer_list>

inline void bindEditorAction(EditorWindow &w, const char *name, std::function<void()> handler)
{
    QAction *action = w.action(name);
    if (!action || action->property("peloraCommandBound").toBool())
        return;
    action->setProperty("peloraCommandBound", true);
    QObject::connect(action, &QAction::triggered, &w, [handler = std::move(handler)] { guarded(handler); });
}

// Connects each named action of the window to its handler, through the
// error guard.
struct EditorHandler
{
    const char *action;
    void (*handler)(EditorWindow &);
};

inline void bindEditorHandlers(EditorWindow &w, std::initializer_list<EditorHandler> handlers)
{
    EditorWindow *window = &w;
    for (const EditorHandler &h : handlers)
        bindEditorAction(w, h.action, [window, handler = h.handler] { handler(*window); });
}
