/*
 * Sets up what the editor window tests share: a temporary program folder with its settings and
 * data module, Publishers rows written the way new records are added, and a window whose editing
 * component has reported its first document. The folder object is built before the window and
 * releases its data module and settings in the reverse order. The waiting helpers never sleep:
 * they spin the event loop through signal spies or qWaitFor, each with a time-out, so queued
 * signals and external python3 or xdotool processes keep running.
 */
#include "editor_window_support.h"

#include "foundation/AppPaths.h"
#include "foundation/ProgramSettings.h"
#include "foundation/Schema.h"
#include "platform/editing/HtmlEditor.h"
#include "shell/editor/EditorCommands.h"
#include "shell/editor/EditorEditing.h"
#include "store_publishing/DataRows.h"
#include "support/TempDir.h"

#include <QComboBox>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QPoint>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

#include <gtest/gtest.h>

EditorWindowFolder::EditorWindowFolder()
{
    // A temporary directory that could not be made is only recorded as a failure; construction
    // goes on.
    EXPECT_TRUE(m_dir.isValid());
    // The program lives in "<tmp>/Pelora/": its settings and Data folder are there.
    const std::string exe = m_dir.path().toStdString() + "/Pelora/Pelora";
    // Only the directory is created; the executable path is used as a path alone, no file is
    // written there.
    QDir().mkpath(m_dir.path() + QStringLiteral("/Pelora"));
    initAppPathsFrom(exe, {exe});
    createProgramSettings();
    m_dm = std::make_unique<DataModule>();
}

EditorWindowFolder::~EditorWindowFolder()
{
    // Released before the settings are freed, the reverse of the constructor's order.
    m_dm.reset();
    freeProgramSettings();
}

int32_t EditorWindowFolder::addPublisher(const TestPublisher &pub)
{
    DataRow row = doNewRecord(dbTable::Publishers);
    // The id is read from the new row before it is posted, so the caller gets the UniqueID
    // doNewRecord gave it.
    const auto id = static_cast<int32_t>(row.asInt(dbField::UniqueID));
    row.set(dbField::DisplayName, pub.displayName);
    row.set(dbField::Host, pub.host);
    row.set(dbField::Port, int64_t{pub.port});
    row.set(dbField::EndPoint, pub.endPoint);
    row.set(dbField::BlogID, pub.blogId);
    row.set(dbField::UName, pub.user);
    row.set(dbField::PWD, setPasswordText(pub.password));
    row.set(dbField::URL, pub.url);
    row.set(dbField::SupportedAPI, int64_t{pub.api});
    row.set(dbField::BlogAdminURL, pub.adminUrl);
    postNewRow(m_dm->database(), row);
    return id;
}

std::unique_ptr<EditorWindow> makeEditorWindow()
{
    auto window = std::make_unique<EditorWindow>();
    bindAllCommands(*window);
    // The component reports its first document from the event loop, after
    // the window's creation has returned.
    QSignalSpy created(window->htmlEditor(), &HtmlEditor::created);
    // On a time-out the failure is recorded, but the window is still returned.
    EXPECT_TRUE(created.wait(60000)) << "the editing component never created its document";
    return window;
}

void showEditorWindow(EditorWindow &window)
{
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
}

bool waitForDisplay(EditorWindow &window, const std::function<bool()> &pred, int ms)
{
    // The window's own connection was made first, so it has handled an
    // update before the spy's wait returns.
    QSignalSpy spy(window.htmlEditor(), &HtmlEditor::displayChanged);
    QDeadlineTimer deadline(ms);
    while (!pred()) {
        // A deadline that has passed, or no update within the time left, ends the loop. pred is
        // then asked once more, so a state reached just before the time-out still counts.
        if (deadline.hasExpired() || !spy.wait(int(std::max<qint64>(1, deadline.remainingTime()))))
            return pred();
    }
    return true;
}

bool pickServer(EditorWindow &window, const std::string &displayName)
{
    QComboBox *box = window.serverBox();
    const int index = box->findText(QString::fromStdString(displayName));
    if (index < 0)
        return false;
    box->setCurrentIndex(index);
    // Qt emits activated only for a user's pick, and setCurrentIndex emits nothing when the index
    // is already current; emitting it here runs the window's handler even when the same entry is
    // picked again.
    emit box->activated(index);
    return true;
}

QJsonObject xmlrpcTool(const QStringList &args, const QByteArray &input)
{
    int status = -1;
    const QByteArray out = runCommand(QStringLiteral("python3"),
                                      QStringList{QStringLiteral(PELORA_TESTS_DIR "/shell/editor_window_xmlrpc.py")}
                                          + args,
                                      &status, 60000, input);
    EXPECT_EQ(status, 0) << args.join(QLatin1Char(' ')).toStdString();
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(out, &error);
    // If the output is not a JSON object, the parse error and raw output go into the failure and
    // an empty object is returned.
    EXPECT_TRUE(doc.isObject()) << error.errorString().toStdString() << ": " << out.toStdString();
    return doc.object();
}

void xdotool(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    // These assertions leave only this function on failure; the test goes on, with the fatal
    // failure recorded.
    ASSERT_TRUE(p.waitForStarted()) << "xdotool is not installed";
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, 20000));
    ASSERT_EQ(p.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

QStringList pointerTo(const QPoint &globalPos)
{
    return {QStringLiteral("mousemove"), QString::number(globalPos.x()), QString::number(globalPos.y())};
}
