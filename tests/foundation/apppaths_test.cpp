/*
 * Checks the application path helpers, the wait cursor, delay(), action hints and the lookup of
 * running programs, each as its own gtest case. The path and debug cases call initAppPathsFrom
 * before every check, since the values it sets are process-wide and the last call decides them.
 * Two cases start real processes: the probe program installed into fresh folders, and a copy of
 * /bin/sleep under a name unique to this test run.
 */
#include "foundation/AppPaths.h"
#include "platform/system/Processes.h"
#include "foundation/ui/UiHelpers.h"
#include "support/TempDir.h"

#include <QAction>
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Each row fixes how the other values follow from the executable path: "/opt/a.b.exe" keeps
// "/opt/" with its trailing slash, loses only its last suffix to give "a.b", and gives
// "/opt/a.b.ini"; a dot in a folder name, as in "my.dir", is not taken as a suffix, and a bare
// name gives an empty folder.
TEST(AppPaths, ValuesFromTheExecutable)
{
    struct Row
    {
        std::string exe;
        std::string path, base, ini;
    };
    const Row rows[] = {
        {"/opt/Apps/Pelora", "/opt/Apps/", "Pelora", "/opt/Apps/Pelora.ini"},
        {"/opt/a.b.exe", "/opt/", "a.b", "/opt/a.b.ini"},
        {"/opt/my.dir/Pelora", "/opt/my.dir/", "Pelora", "/opt/my.dir/Pelora.ini"},
        {"Pelora", "", "Pelora", "Pelora.ini"},
    };
    for (const auto &r : rows) {
        // The argument list here holds only the program itself, so no switch can change the values
        // checked.
        initAppPathsFrom(r.exe, {r.exe});
        EXPECT_EQ(appExePath(), r.exe);
        EXPECT_EQ(appPath(), r.path) << r.exe;
        EXPECT_EQ(appExeBaseName(), r.base) << r.exe;
        EXPECT_EQ(appIniFileName(), r.ini) << r.exe;
    }
}

TEST(AppPaths, DebugSwitch)
{
    // The switch matches with either "-" or "/" before it, in any letter case and at any position
    // after argument 0; a word without a prefix, or one with extra letters, does not count.
    const std::pair<std::vector<std::string>, bool> rows[] = {
        {{"/p/Pelora", "-TC_Debug"}, true},
        {{"/p/Pelora", "/tc_debug"}, true},
        {{"/p/Pelora", "-a=Editor", "-tc_debug"}, true},
        {{"/p/Pelora", "tc_debug"}, false},
        {{"/p/Pelora", "-tc_debugx"}, false},
        {{"/p/-tc_debug"}, false}, // argument 0 is the program
    };
    for (const auto &[args, debug] : rows) {
        initAppPathsFrom(args[0], args);
        EXPECT_EQ(debugMode(), debug) << args.back();
    }
}

TEST(AppPaths, TheRealProcessFindsItsOwnFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Folder names outside the code page, with blanks, quotes and switch
    // characters, reach the file calls as they are.
    for (const QString &name :
         {QString(), QStringLiteral("\u4e2d\u6587 my\"dir"), QStringLiteral("-a=x \u0142 \U0001F600")}) {
        // The empty name runs the probe in the temporary folder itself; the other names put it in
        // a subfolder.
        const QString where = name.isEmpty() ? dir.path() : dir.path() + QLatin1Char('/') + name;
        ASSERT_TRUE(QDir().mkpath(where));
        const QString probe = installProgramInto(where, QStringLiteral(APPPATHS_PROBE));
        int status = -1;
        // With -tc_debug passed, the last line the probe prints must be 1.
        const QByteArray out = runCommand(probe, {QStringLiteral("-tc_debug")}, &status);
        ASSERT_EQ(status, 0);
        // The folder is compared in its resolved form, with the trailing slash that appPath keeps,
        // so links in the temporary path cannot make the text differ.
        const QString folder = QFileInfo(where).canonicalFilePath() + QLatin1Char('/');
        // completeBaseName drops only the last suffix, the same rule as the "a.b" row above.
        const QString base = QFileInfo(probe).completeBaseName();
        EXPECT_EQ(QString::fromUtf8(out), QStringLiteral("%1%2\n%1\n%2\n%1%2.ini\n1\n").arg(folder, base));
    }
}

// The override cursor should exist only while the nesting count is above zero: two begins and one
// end still show the hourglass, and the second end removes it.
TEST(WaitCursor, SectionsNest)
{
    resetWait();
    beginWait();
    beginWait();
    endWait();
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    endWait();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    endWait(); // unbalanced: never a negative count
    EXPECT_EQ(waitNesting(), 0);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    // Somebody else's cursor: the hourglass replaces it with a count of 1.
    QGuiApplication::setOverrideCursor(Qt::IBeamCursor);
    // Starting from a count of 0 with another override cursor set, one beginWait gives a count of
    // 1, and one endWait then leaves no override cursor at all, not even the I-beam.
    beginWait();
    EXPECT_EQ(waitNesting(), 1);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    endWait();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(Delay, KeepsTheEventLoopRunning)
{
    bool fired = false;
    // The 10 ms timer can only fire if delay() keeps processing events; the 55 ms lower bound
    // leaves 5 ms of slack for timer precision.
    QTimer::singleShot(10, [&] { fired = true; });
    QElapsedTimer t;
    t.start();
    delay(60);
    EXPECT_TRUE(fired);
    EXPECT_GE(t.elapsed(), 55);
}

TEST(FillActionHints, CaptionsBecomeBothHints)
{
    // "&Save && Close" becomes "Save  Close": each "&" is removed, including both of the pair. An
    // existing status tip is kept, and an empty caption leaves both hints empty.
    QAction plain(QStringLiteral("&Save && Close")), hinted(QStringLiteral("&Open")), empty;
    hinted.setStatusTip(QStringLiteral("Opens a file"));
    fillActionHints({&plain, &hinted, &empty});
    EXPECT_EQ(plain.toolTip(), QStringLiteral("Save  Close"));
    EXPECT_EQ(plain.statusTip(), QStringLiteral("Save  Close"));
    EXPECT_EQ(hinted.statusTip(), QStringLiteral("Opens a file"));
    EXPECT_TRUE(empty.statusTip().isEmpty());
}

TEST(ProcessIdOfExe, FindsARunningProgramByNameOrPath)
{
    // A program of a name nobody else runs, so parallel tests cannot interfere.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString name = QStringLiteral("PeloraSleeper%1").arg(::getpid());
    const QString program = dir.filePath(name);
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), program));
    QFile::setPermissions(program, QFile::permissions(QStringLiteral("/bin/sleep")));
    // Checked before the copy is started, so a false result here shows that the name alone does
    // not match anything.
    EXPECT_FALSE(isProgramRunning(name.toStdString()));
    QProcess sleeper;
    sleeper.start(program, {QStringLiteral("30")});
    ASSERT_TRUE(sleeper.waitForStarted());
    const auto pid = static_cast<uint32_t>(sleeper.processId());
    // The lookup by an upper-cased name finds the lower-cased program, and the full resolved path
    // finds the same process id.
    EXPECT_EQ(processIdOfExe(name.toUpper().toStdString()), pid);
    EXPECT_EQ(processIdOfExe(QFileInfo(program).canonicalFilePath().toStdString()), pid);
    // A path in a folder the program was never in still reports it as running, so only the file
    // name is compared there.
    EXPECT_TRUE(isProgramRunning("/some/where/" + name.toLower().toStdString()));
    sleeper.kill();
    sleeper.waitForFinished();
    EXPECT_FALSE(isProgramRunning("no-such-program-pelora"));
}

} // namespace
