/*
 * Test helpers that read and write whole files, place a program into a folder by hard link or
 * copy, and run a command with optional input and a timeout, reporting write and process trouble
 * as non-fatal test failures.
 */
#include "support/TempDir.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>
#include <unistd.h>

QByteArray readFileBytes(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void writeFileBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        ADD_FAILURE() << "cannot write " << path.toStdString();
        return;
    }
    f.write(bytes);
}

QString installProgramInto(const QString &folder, const QString &program)
{
    const QString target = folder + QLatin1Char('/') + QFileInfo(program).fileName();
    // link fails on an existing target, so any earlier one is removed first.
    QFile::remove(target);
    // When hard-linking fails the program is copied instead, and its permissions are copied either
    // way so the new file keeps the program's permissions.
    if (::link(QFile::encodeName(program).constData(), QFile::encodeName(target).constData()) != 0)
        QFile::copy(program, target);
    QFile::setPermissions(target, QFile::permissions(program));
    return target;
}

QByteArray runCommand(const QString &program, const QStringList &args, int *status, int timeoutMs,
                      const QByteArray &input)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(10000)) {
        ADD_FAILURE() << "cannot start " << program.toStdString();
        if (status)
            *status = -1;
        return {};
    }
    if (!input.isEmpty())
        p.write(input);
    // Closing the input lets a program that reads its standard input to the end finish.
    p.closeWriteChannel();
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        ADD_FAILURE() << program.toStdString() << " did not finish in time";
    }
    if (status)
        *status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return p.readAllStandardOutput();
}
