#pragma once
// Test helpers for files and processes.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <string>

// The bytes of a file; empty when it cannot be read.
QByteArray readFileBytes(const QString &path);
void writeFileBytes(const QString &path, const QByteArray &bytes);
inline std::string toStd(const QByteArray &b)
{
    return std::string(b.constData(), static_cast<size_t>(b.size()));
}

// Copies (hard-links when possible) the built program into `folder` and
// returns the new path, so the program runs with that folder as its own.
#ifdef PELORA_BINARY
QString installProgramInto(const QString &folder, const QString &program = QStringLiteral(PELORA_BINARY));
#else
QString installProgramInto(const QString &folder, const QString &program);
#endif

// Runs a command and returns its standard output; fails the test on a
// non-zero status when `mustSucceed`.
QByteArray runCommand(const QString &program, const QStringList &args, int *status = nullptr, int timeoutMs = 60000,
                      const QByteArray &input = {});
