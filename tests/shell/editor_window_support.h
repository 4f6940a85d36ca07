#pragma once
// Shared pieces of the editor window tests:
// - a program folder of its own (appPath(), settings, Data folder) with the real
//   data module over it, and Publishers rows added as the Publishers grid adds
//   them;
// - the window as the start-up makes it, with its editing component ready;
// - an independent XML-RPC reader (Python's xmlrpc.client) for what was sent.
#include "support/NamedChild.h"
#include "support/Peers.h"
#include "shell/editor/EditorWindow.h"
#include "store_publishing/DataModule.h"
#include "store_publishing/blog_support.h"

#include <QByteArray>
#include <QJsonObject>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <string>

class EditorWindowFolder
{
public:
    EditorWindowFolder();
    ~EditorWindowFolder();
    EditorWindowFolder(const EditorWindowFolder &) = delete;
    EditorWindowFolder &operator=(const EditorWindowFolder &) = delete;

    // Adds a Publishers row and returns its UniqueID.
    int32_t addPublisher(const TestPublisher &pub);
    DataModule &dataModule() { return *m_dm; }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<DataModule> m_dm;
};

// A new editor window with all its commands bound, whose component has
// created its first document, so that editPost loads the post at once.
std::unique_ptr<EditorWindow> makeEditorWindow();

// Shows the window as the message loop does and waits until it is exposed.
void showEditorWindow(EditorWindow &window);

// The window's commands follow the states its component pushes from the event
// loop (displayChanged). Waits, with a time-out, until pred holds, checking it
// again after each update the window has handled; answers pred at the end.
bool waitForDisplay(EditorWindow &window, const std::function<bool()> &pred, int ms = 30000);

// Picks an entry of the Server box as the user does; false when there is no
// entry with that text.
bool pickServer(EditorWindow &window, const std::string &displayName);

// Runs tests/shell/editor_window_xmlrpc.py with the arguments (and standard
// input) and returns the JSON object it prints.
QJsonObject xmlrpcTool(const QStringList &args, const QByteArray &input = {});

// Deletes the published post whatever the test's outcome.
class PostCleanup
{
public:
    explicit PostCleanup(const WordPressPeer &wp)
        : m_wp(wp)
    {}
    ~PostCleanup()
    {
        if (!postId.empty())
            xmlrpcTool(
                {QStringLiteral("delete"), m_wp.xmlrpc, m_wp.user, m_wp.password, QString::fromStdString(postId)});
    }
    std::string postId;

private:
    WordPressPeer m_wp;
};

// Real input on the test's X server: runs xdotool with the arguments and
// waits until it is done (the event loop keeps running meanwhile). A missing
// xdotool fails the test.
void xdotool(const QStringList &args);
// xdotool's arguments that move the pointer to a point of the screen.
QStringList pointerTo(const QPoint &globalPos);
