// The real program on a real X server: an editor started to compose the
// collected items while another window holds the WorkPad lock shows its
// question within a few seconds instead of staying windowless.
#include "foundation/ContentPackager.h"
#include "support/TempDir.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// An X server of its own, on the display number it chooses itself.
class XServer
{
public:
    XServer()
    {
        m_server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                                QStringLiteral("-screen"), QStringLiteral("0"),
                                                QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                                                QStringLiteral("tcp")});
        EXPECT_TRUE(m_server.waitForStarted(10000)) << "Xvfb (package xvfb) is needed";
        QDeadlineTimer deadline(20000);
        while (!m_server.canReadLine() && !deadline.hasExpired())
            m_server.waitForReadyRead(200);
        m_display = QStringLiteral(":") + QString::fromLatin1(m_server.readLine().trimmed());
        EXPECT_NE(m_display, QStringLiteral(":"));
    }
    ~XServer()
    {
        m_server.terminate();
        m_server.waitForFinished(10000);
    }
    const QString &display() const { return m_display; }

    // The names of the top-level windows that are mapped now.
    QStringList windowNames() const
    {
        QProcess p;
        p.start(QStringLiteral("xwininfo"), {QStringLiteral("-display"), m_display, QStringLiteral("-root"),
                                             QStringLiteral("-children")});
        EXPECT_TRUE(p.waitForStarted(10000)) << "xwininfo (package x11-utils) is needed";
        p.waitForFinished(10000);
        QStringList names;
        for (const QByteArray &line : p.readAllStandardOutput().split('\n')) {
            const int open = line.indexOf('"'), close = line.lastIndexOf('"');
            if (open >= 0 && close > open)
                names << QString::fromUtf8(line.mid(open + 1, close - open - 1));
        }
        return names;
    }

private:
    QProcess m_server;
    QString m_display;
};

TEST(WorkPadLockProcess, TheEditorAsksWithinSecondsWhileTheLockIsHeld)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("runtime")));
    const QString program = installProgramInto(dir.path());
    const QString worker = installProgramInto(dir.path(), QStringLiteral(WORKPAD_WORKER));
    {
        TPLR_ContentPackager packager(dir.path().toStdString() + "/DropData/");
        packager.SavePackage(packager.BuildPackage(3, "waiting", "", "", "", "", "<B>waiting</B>"));
    }
    QProcess holder;
    holder.start(worker, {QStringLiteral("hold")});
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
    while (!asked && started.elapsed() < 10000 && editor.state() == QProcess::Running) {
        for (const QString &name : x.windowNames())
            asked = asked || name.startsWith(QStringLiteral("Warning"));
        QThread::msleep(100);
    }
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
