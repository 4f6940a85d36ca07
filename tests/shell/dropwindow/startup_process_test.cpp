// The real program, run from a folder of its own.
#include "support/TempDir.h"
#include "support/XServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// Each test gets a temporary folder holding the installed program and a runtime folder. Every
// process started is kept in m_processes, so TearDown ends it even when an assertion stops the
// test early.
class ProgramFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("runtime")));
        m_program = installProgramInto(m_dir.path());
    }

    // On the offscreen platform, or on the X server `display` when given.
    QProcess *start(const QStringList &args, const QString &display = {})
    {
        // Ownership passes to m_processes through the emplace_back below; the raw pointer returned
        // stays valid until the fixture is destroyed.
        auto *p = new QProcess;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"),
                   display.isEmpty() ? QStringLiteral("offscreen") : QStringLiteral("xcb"));
        if (!display.isEmpty())
            env.insert(QStringLiteral("DISPLAY"), display);
        // The lock file that lockHeld looks for sits in this folder, so every process started here
        // and the test itself agree on where it is.
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir());
        p->setProcessEnvironment(env);
        p->start(m_program, args);
        EXPECT_TRUE(p->waitForStarted(10000));
        m_processes.emplace_back(p);
        return p;
    }

    QString runtimeDir() const { return m_dir.path() + QStringLiteral("/runtime"); }

    // True while some process holds the drop window's session lock.
    bool lockHeld() const
    {
        // The name carries the user id: for uid 1000 it is Grabbox-1000.lock. A missing file
        // counts as no lock held.
        const QString path = QStringLiteral("%1/Grabbox-%2.lock").arg(runtimeDir()).arg(::getuid());
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        // A shared, non-blocking flock fails while another open file holds an exclusive lock. When
        // it succeeds, the probe's own shared lock is dropped at once so that it never stands in
        // the program's way. Any failure of flock counts as held.
        const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0;
        if (!held)
            ::flock(fd, LOCK_UN);
        ::close(fd);
        return held;
    }

    bool waitForLock(bool held)
    {
        // Polls every 20 ms for up to 30 s; QTest::qWait keeps handling events while it waits.
        QDeadlineTimer deadline(30000);
        while (lockHeld() != held) {
            if (deadline.hasExpired())
                return false;
            QTest::qWait(20);
        }
        return true;
    }

    void TearDown() override
    {
        // Each process is killed and waited for before m_dir is destroyed and its folder removed,
        // so no program is still running in that folder.
        for (auto &p : m_processes) {
            p->kill();
            p->waitForFinished(10000);
        }
    }

    QTemporaryDir m_dir;
    QString m_program;
    std::vector<std::unique_ptr<QProcess>> m_processes;
};

TEST_F(ProgramFolder, OneDropWindowPerSessionUntilItsProcessDies)
{
    QProcess *first = start({QStringLiteral("-a=Grabbox")});
    ASSERT_TRUE(waitForLock(true));

    // The role is given in lower case here, so the session check must treat it the same as the
    // first start's "Grabbox".
    QProcess *second = start({QStringLiteral("-a=grabbox")});
    ASSERT_TRUE(second->waitForFinished(20000)) << "a second drop window must end at once";
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(first->state(), QProcess::Running);

    ::kill(static_cast<pid_t>(first->processId()), SIGKILL);
    ASSERT_TRUE(first->waitForFinished(10000));
    ASSERT_TRUE(waitForLock(false));

    // The "/a=" form of the role switch must open a drop window just as "-a=" does.
    QProcess *third = start({QStringLiteral("/a=Grabbox")});
    ASSERT_TRUE(waitForLock(true)) << "after the first died, a new drop window starts";
    EXPECT_EQ(third->state(), QProcess::Running);
}

// The drop window runs all day: it maps neither the web engine nor the
// network and TIFF libraries, which load only when the editor role or a call
// needs them. Its libraries are read once its window is on the screen, so
// all of its start is behind it.
TEST_F(ProgramFolder, TheDropWindowMapsNoEngineNetworkOrTiffLibrary)
{
    XServer x;
    QProcess *window = start({QStringLiteral("-a=Grabbox")}, x.display());
    const auto shown = [&] {
        const QStringList names = x.windowNames();
        return std::any_of(names.begin(), names.end(),
                           [](const QString &name) { return name.startsWith(QStringLiteral("Drop Content Here")); });
    };
    QDeadlineTimer deadline(30000);
    // The loop also stops if the program ends, so a crash fails at once instead of after the full
    // 30 s.
    while (!shown() && !deadline.hasExpired() && window->state() == QProcess::Running)
        QTest::qWait(50);
    ASSERT_TRUE(shown()) << "the drop window was not shown within 30 s; windows: "
                         << x.windowNames().join(QLatin1Char('|')).toStdString();
    // /proc/<pid>/maps lists every file mapped into the process, its shared libraries among them.
    QFile maps(QStringLiteral("/proc/%1/maps").arg(window->processId()));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    ASSERT_TRUE(mapped.contains("libQt6Widgets")) << "the maps of a running window were read";
    for (const char *library : {"libQt6WebEngine", "libcurl", "libtiff", "libgnutls", "libLLVM"})
        EXPECT_FALSE(mapped.contains(library)) << library;
}

TEST_F(ProgramFolder, EditorRoleRunsBesideTheDropWindow)
{
    start({QStringLiteral("-a=Grabbox")});
    ASSERT_TRUE(waitForLock(true));
    // Editor processes are not limited: two start and keep running.
    QProcess *a = start({QStringLiteral("-a=Editor"), QStringLiteral("-p=\"-2\"")});
    // With no arguments at all, the program still starts a process that keeps running beside the
    // drop window.
    QProcess *b = start({});
    // A false result means the editor had not ended within 1.5 s.
    EXPECT_FALSE(a->waitForFinished(1500));
    EXPECT_EQ(a->state(), QProcess::Running);
    EXPECT_EQ(b->state(), QProcess::Running);
}

TEST_F(ProgramFolder, BothRolesKeepToAFolderNamedOutsideTheCodePage)
{
    // Two CJK characters, a space and a double quote: a name no single-byte code page can spell,
    // and one that needs quoting on a command line.
    const QString folder = m_dir.path() + QStringLiteral("/\u4e2d\u6587 my\"dir");
    ASSERT_TRUE(QDir().mkpath(folder));
    m_program = installProgramInto(folder);

    start({QStringLiteral("-a=Grabbox")});
    ASSERT_TRUE(waitForLock(true)) << "-a=Grabbox opens the drop window";
    QProcess *editor = start({QStringLiteral("-a=Editor")});
    QDeadlineTimer deadline(30000);
    // The database appears only once the editor has worked in the folder, so waiting for it shows
    // the folder's name was used as given.
    while (!QFile::exists(folder + QStringLiteral("/Data/PLRDB.sqlite")) && !deadline.hasExpired())
        QTest::qWait(50);
    EXPECT_EQ(editor->state(), QProcess::Running);
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/Data/PLRDB.sqlite")));
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/DropData")).isDir());
    // Nothing was made beside the folder under a mangled name.
    const QStringList beside = QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    // Only SetUp's entries and the new folder may exist here; any other name would be a copy of
    // the folder made under a converted name.
    EXPECT_EQ(beside, QStringList({QStringLiteral("Pelora"), QStringLiteral("runtime"),
                                   QStringLiteral("\u4e2d\u6587 my\"dir")}));
}

} // namespace
