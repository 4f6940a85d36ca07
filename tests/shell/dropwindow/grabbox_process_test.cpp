// The real program in the drop-window role on an X server of its own: a lock
// it cannot use, made by another user in the temporary folder, is an error
// box, never a silent end as if a drop window were running already.
#include "support/TempDir.h"
#include "support/XServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPoint>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>
#include <unistd.h>

namespace {

TEST(GrabboxProcess, ALockFolderOfAnotherUserIsAnErrorBoxNotASilentEnd)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString program = installProgramInto(dir.path());
    const QString tmp = dir.path() + QStringLiteral("/tmp");
    ASSERT_TRUE(QDir().mkpath(tmp));
    // Made before the drop window ever ran: for root a folder of another
    // user, otherwise a file where the folder belongs.
    const QString lockFolder = tmp + QStringLiteral("/pelora-%1").arg(::getuid());
    if (::geteuid() == 0) {
        ASSERT_TRUE(QDir().mkpath(lockFolder));
        ASSERT_EQ(::chown(QFile::encodeName(lockFolder).constData(), 65534, 65534), 0);
    } else {
        writeFileBytes(lockFolder, "");
    }

    XServer x;
    QProcess grabbox;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), x.display());
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    env.insert(QStringLiteral("TMPDIR"), tmp);
    grabbox.setProcessEnvironment(env);
    grabbox.start(program, {QStringLiteral("-a=Grabbox")});
    ASSERT_TRUE(grabbox.waitForStarted(10000));

    QElapsedTimer waited;
    waited.start();
    bool shown = false;
    while (!shown && waited.elapsed() < 10000 && grabbox.state() == QProcess::Running) {
        for (const QString &name : x.windowNames())
            shown = shown || name.startsWith(QStringLiteral("Error"));
        QThread::msleep(100);
    }
    EXPECT_TRUE(shown) << "windows: " << x.windowNames().join(QLatin1Char('|')).toStdString() << "; state "
                       << grabbox.state() << ", status " << grabbox.exitCode();
    for (const QString &name : x.windowNames())
        EXPECT_FALSE(name.startsWith(QStringLiteral("Drop Content Here"))) << "no drop window without its lock";
    grabbox.kill();
    grabbox.waitForFinished(10000);
}

// Copied into a folder named outside the code page, with a quote in its
// name, the drop window starts on "-a=Grabbox", reads the settings file
// beside it (its saved place) and keeps its data in that folder.
TEST(GrabboxProcess, AFolderNamedOutsideTheCodePageHoldsItsSettingsAndData)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path() + QStringLiteral("/\u4e2d\u6587 my\"dir");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString program = installProgramInto(folder);
    writeFileBytes(folder + QStringLiteral("/Pelora.ini"), "[Main]\r\nLeft=123\r\nTop=77\r\n");
    const QString runtime = dir.path() + QStringLiteral("/runtime");
    ASSERT_TRUE(QDir().mkpath(runtime));
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    XServer x;
    QProcess grabbox;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), x.display());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    grabbox.setProcessEnvironment(env);
    grabbox.start(program, {QStringLiteral("-a=Grabbox")});
    ASSERT_TRUE(grabbox.waitForStarted(10000));

    QDeadlineTimer deadline(20000);
    QPoint at(-1, -1);
    while (at == QPoint(-1, -1) && !deadline.hasExpired() && grabbox.state() == QProcess::Running) {
        at = x.windowPosition(QStringLiteral("Drop Content Here"));
        QThread::msleep(50);
    }
    EXPECT_EQ(at, QPoint(123, 77)) << "windows: " << x.windowNames().join(QLatin1Char('|')).toStdString();
    // The database and the drop folder are made after the window's first
    // paint.
    QDeadlineTimer made(10000);
    while (!(QFile::exists(folder + QStringLiteral("/Data/PLRDB.sqlite"))
             && QFileInfo(folder + QStringLiteral("/DropData")).isDir())
           && !made.hasExpired())
        QThread::msleep(50);
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/Data/PLRDB.sqlite")));
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/DropData")).isDir());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList({QStringLiteral("runtime"), QStringLiteral("\u4e2d\u6587 my\"dir")}))
        << "nothing made beside the folder under a mangled name";
    grabbox.kill();
    grabbox.waitForFinished(10000);
}

} // namespace
