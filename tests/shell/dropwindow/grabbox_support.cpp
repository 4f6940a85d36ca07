/*
 * Gives each drop-window test a fresh program folder inside a temporary directory and points the
 * program paths and settings at it. It also installs the store UI and a desktop whose answers come
 * from the fixture's fields. TearDown undoes this in reverse order. open builds the window and by
 * default waits until it reports started. drop replays one drag-enter, move and drop on the native
 * window. packages and removePackages read or delete what the drop data folder holds. waitFor
 * polls a predicate while the event loop keeps running.
 */
#include "grabbox_support.h"

#include "foundation/AppPaths.h"
#include "foundation/ProgramSettings.h"
#include "foundation/Constants.h"
#include "store_publishing/ui/StoreUi.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QTest>
#include <QWindow>

void GrabboxTest::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    m_folder = m_dir.path() + QStringLiteral("/Pelora");
    ASSERT_TRUE(QDir().mkpath(m_folder));
    const std::string exe = m_folder.toStdString() + "/Pelora";
    // The program path is set before the settings are created, so the settings file and appPath()
    // both resolve inside m_folder.
    initAppPathsFrom(exe, {exe});
    createProgramSettings();
    installStoreUi();
    DropWindowDesktop desktop;
    // The lambdas capture this and read the fields when they are called, so a test can change
    // m_tray, m_appActive or m_taskbar after SetUp, even between two commands.
    desktop.trayAvailable = [this] { return m_tray; };
    desktop.applicationActive = [this] { return m_appActive; };
    desktop.taskbar = [this] { return m_taskbar; };
    desktop.beep = [this] { ++m_beeps; };
    setDropWindowDesktop(desktop);
}

void GrabboxTest::TearDown()
{
    // The window is destroyed first, while the desktop hooks, store UI and settings are still in
    // place; the rest follows in the reverse of SetUp's order.
    m_window.reset();
    setDropWindowDesktop({});
    removeStoreUi();
    freeProgramSettings();
}

DropWindow &GrabboxTest::open(bool waitForStart)
{
    // The new window is constructed before the assignment destroys any previous one, so for a
    // moment two windows exist.
    m_window = std::make_unique<DropWindow>();
    // The data module and the tray icon come after the first paint.
    if (waitForStart) {
        // On a timeout only this expectation fails; the caller still gets the window back.
        EXPECT_TRUE(QTest::qWaitFor([this] { return m_window->isStarted(); }, 10000));
    }
    return *m_window;
}

bool GrabboxTest::drop(const QMimeData &mime, Qt::DropActions actions)
{
    // The window system hands drags to the window, which finds the widget
    // under the pointer that takes drops.
    QWindow *target = m_window->windowHandle();
    EXPECT_NE(target, nullptr);
    if (!target)
        return false;
    const QPoint at(20, 20);
    QDragEnterEvent enter(at, actions, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    // A refused enter is followed by a leave, as a real drag ends, and no move or drop is sent.
    if (!enter.isAccepted()) {
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(target, &leave);
        return false;
    }
    QDragMoveEvent move(at, actions, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &move);
    QDropEvent dropped(at, actions, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &dropped);
    // Only the drop event's own acceptance counts; an accepted enter alone returns false if the
    // drop is then refused.
    return dropped.isAccepted();
}

std::vector<PackageItem> GrabboxTest::packages() const
{
    ContentPackager reader(appPath() + dropDataFolderName);
    std::vector<PackageItem> items;
    for (const std::string &file : reader.packageFiles()) {
        // A package that fails to load still adds reader.item() to the list; only the expectation
        // records the failure.
        EXPECT_TRUE(reader.loadPackage(file)) << file;
        items.push_back(reader.item());
    }
    return items;
}

void GrabboxTest::removePackages() const
{
    ContentPackager reader(appPath() + dropDataFolderName);
    for (const std::string &file : reader.packageFiles())
        EXPECT_TRUE(QFile::remove(toQtPath(file))) << file;
}

bool waitFor(const std::function<bool()> &pred, int ms)
{
    QDeadlineTimer deadline(ms);
    // The predicate is tested before the deadline, so one that already holds returns true even
    // with ms of 0. Between tests the event loop runs for about 10 ms, so timers and queued events
    // can fire.
    while (!pred()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(10);
    }
    return true;
}
