#pragma once
// A scripted peer: a Python program of the tests that listens on a free
// loopback port, prints "PORT=<n>" once it listens, and ends when its
// standard input closes.
#include <QProcess>
#include <QStringList>

class ScriptPeer
{
public:
    // Starts the script (a path below the tests folder) with its arguments;
    // fails the test when it does not report its port.
    ScriptPeer(const QString &script, const QStringList &args = {});
    ~ScriptPeer();
    ScriptPeer(const ScriptPeer &) = delete;
    ScriptPeer &operator=(const ScriptPeer &) = delete;

    int port() const { return m_port; }

private:
    QProcess m_process;
    int m_port = 0;
};
