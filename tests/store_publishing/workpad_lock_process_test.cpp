// The real program on a real X server: an editor started to compose the
// collected items while another window holds the WorkPad lock shows its
// question within a few seconds instead of staying windowless.
#include "foundation/ContentPackager.h"
#include "support/TempDir.h"
#include "support/XServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// A worker in hold mode takes the WorkPad lock and reports "held", and only then is the real
// editor started on a private X server with one package waiting in DropData. The test polls that
// server's window titles every 100 ms, for up to 10 s, for one starting with "Warning". It then
// checks that the question came no sooner than 2 s after start and that the package file is
// untouched. Finally it kills the editor, closes the holder's input and waits for the holder to
// exit.
TEST(WorkPadLockProcess, TheEditorAsksWithinSecondsWhileTheLockIsHeld)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("runtime")));
    const QString program = installProgramInto(dir.path());
    const QString worker = installProgramInto(dir.path(), QStringLiteral(WORKPAD_WORKER));
    {
        ContentPackager packager(dir.path().toStdString() + "/DropData/");
        packager.savePackage(packager.buildPackage(3, "waiting", "", "", "", "", "<B>waiting</B>"));
    }
    QProcess holder;
    holder.start(worker, {QStringLiteral("hold")});
    // Waiting for "held" keeps the editor from starting before the lock is taken, when it could
    // import the package and never ask.
    ASSERT_TRUE(holder.waitForReadyRead(30000));
    ASSERT_EQ(holder.readLine().trimmed(), "held");

    XServer x;
    QProcess editor;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), x.display());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path() + QStringLiteral("/runtime"));
    editor.setProcessEnvironment(env);
    QElapsedTimer started;
    started.start();
    editor.start(program, {QStringLiteral("-a=Editor"), QStringLiteral("-p=\"-1\"")});
    ASSERT_TRUE(editor.waitForStarted(10000));

    bool asked = false;
    // Leaving the loop when the editor exits makes a crash fail as a missing question instead of
    // costing the full 10 s.
    while (!asked && started.elapsed() < 10000 && editor.state() == QProcess::Running) {
        for (const QString &name : x.windowNames())
            asked = asked || name.startsWith(QStringLiteral("Warning"));
        QThread::msleep(100);
    }
    // The timer started before the editor's launch, so this span includes its start-up.
    const qint64 after = started.elapsed();
    EXPECT_TRUE(asked) << "no question within 10 s; windows: " << x.windowNames().join(QLatin1Char('|')).toStdString()
                       << "; " << editor.readAllStandardError().toStdString();
    EXPECT_GE(after, 2000) << "it waits a few seconds first";
    EXPECT_EQ(QDir(dir.path() + QStringLiteral("/DropData")).entryList(QDir::Files).size(), 1)
        << "nothing is imported while the lock is held";

    editor.kill();
    editor.waitForFinished(10000);
    holder.closeWriteChannel();
    EXPECT_TRUE(holder.waitForFinished(30000));
}

} // namespace
