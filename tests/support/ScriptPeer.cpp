/*
 * Runs a Python script from the tests folder, learns its port from the first output line, and when
 * destroyed closes the script's input so it ends, killing it if it does not.
 */
#include "support/ScriptPeer.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

ScriptPeer::ScriptPeer(const QString &script, const QStringList &args)
{
    m_process.setProgram(QStringLiteral("python3"));
    m_process.setArguments(QStringList{QStringLiteral(PELORA_TESTS_DIR "/") + script} + args);
    m_process.start();
    QByteArray line;
    // Stops at the first newline or after 20 s with no new output.
    while (!line.contains('\n') && m_process.waitForReadyRead(20000))
        line += m_process.readAllStandardOutput();
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("PORT=(\\d+)")).match(QString::fromLatin1(line));
    if (!m.hasMatch())
        ADD_FAILURE() << script.toStdString() << " did not start: " << m_process.readAllStandardError().toStdString();
    // Without a match the captured text is empty and the port becomes 0.
    m_port = m.captured(1).toInt();
}

ScriptPeer::~ScriptPeer()
{
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(5000))
        m_process.kill();
    m_process.waitForFinished(5000);
}
