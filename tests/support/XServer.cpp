/*
 * Starts a private Xvfb server and inspects its top-level windows through xwininfo. The
 * constructor learns the display number from the line Xvfb writes to standard output, because of
 * "-displayfd 1". windowNames and windowPosition both parse the lines that windowLines returns.
 * The destructor terminates the server.
 */
#include "support/XServer.h"

#include <QDeadlineTimer>

#include <gtest/gtest.h>

XServer::XServer()
{
    m_server.start(QStringLiteral("Xvfb"),
                   {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                    QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    EXPECT_TRUE(m_server.waitForStarted(10000)) << "Xvfb (package xvfb) is needed";
    QDeadlineTimer deadline(20000);
    // Polls in 200 ms steps until a full line is ready or 20 seconds have passed.
    while (!m_server.canReadLine() && !deadline.hasExpired())
        m_server.waitForReadyRead(200);
    m_display = QStringLiteral(":") + QString::fromLatin1(m_server.readLine().trimmed());
    // If nothing was read, the display is only ":", and this check reports it as a failure.
    EXPECT_NE(m_display, QStringLiteral(":"));
}

XServer::~XServer()
{
    m_server.terminate();
    m_server.waitForFinished(10000);
}

QList<QByteArray> XServer::windowLines() const
{
    QProcess p;
    p.start(QStringLiteral("xwininfo"),
            {QStringLiteral("-display"), m_display, QStringLiteral("-root"), QStringLiteral("-children")});
    EXPECT_TRUE(p.waitForStarted(10000)) << "xwininfo (package x11-utils) is needed";
    p.waitForFinished(10000);
    return p.readAllStandardOutput().split('\n');
}

QStringList XServer::windowNames() const
{
    QStringList names;
    for (const QByteArray &line : windowLines()) {
        // The name runs from the first quote to the last, so quotes inside a name are kept.
        const int open = line.indexOf('"'), close = line.lastIndexOf('"');
        if (open >= 0 && close > open)
            names << QString::fromUtf8(line.mid(open + 1, close - open - 1));
    }
    return names;
}

QPoint XServer::windowPosition(const QString &prefix) const
{
    for (const QByteArray &line : windowLines()) {
        const int open = line.indexOf('"');
        if (open < 0 || !QString::fromUtf8(line.mid(open + 1)).startsWith(prefix))
            continue;
        // The geometry follows the last ")". For example, "160x64+10+20" splits into "160x64",
        // "10" and "20", which gives (10, 20).
        const QList<QByteArray> words = line.mid(line.lastIndexOf(')') + 1).simplified().split(' ');
        if (words.isEmpty())
            continue;
        const QList<QByteArray> parts = words.first().split('+'); // "160x64", "X", "Y"
        if (parts.size() == 3)
            return {parts[1].toInt(), parts[2].toInt()};
    }
    return {-1, -1};
}
