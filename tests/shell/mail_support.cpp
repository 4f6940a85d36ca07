/*
 * Runs two Python scripts as child processes. mail_smtpd.py is a long-lived SMTP peer, and its
 * stored messages and envelopes are read back as numbered files in a temporary directory.
 * mail_read.py is a one-shot parser that is given the message bytes and prints JSON. The peer's
 * port is taken from its first output line, and the peer is stopped by closing its standard input.
 */
#include "mail_support.h"

#include "support/TempDir.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {
// Debian's interpreter, which has python3-aiosmtpd, whatever python3 the
// PATH finds first.
const QString kPython = QStringLiteral("/usr/bin/python3");
// PELORA_TESTS_DIR is a string literal that is joined to the path at compile time.
const QString kPeers = QStringLiteral(PELORA_TESTS_DIR "/shell/peers/");
} // namespace

MailPeer::MailPeer(Mode mode)
{
    EXPECT_TRUE(m_dir.isValid());
    QStringList args{kPeers + QStringLiteral("mail_smtpd.py")};
    if (mode == Mode::Smtp)
        args << QStringLiteral("smtp") << m_dir.path();
    else
        args << QStringLiteral("silent");
    // The peer's standard error goes to the test's own, so only the port line is read from
    // standard output.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(kPython, args);
    EXPECT_TRUE(m_process.waitForStarted(20000)) << "the SMTP peer did not start";
    // The peer prints its port once it listens.
    QByteArray line;
    // Output can arrive in pieces, so it is gathered until a newline comes or 20 s pass with
    // nothing new. A line without "PORT " leaves m_port at 0, which fails the check below.
    while (!line.contains('\n') && m_process.waitForReadyRead(20000))
        line += m_process.readAllStandardOutput();
    if (line.startsWith("PORT "))
        m_port = line.mid(5).trimmed().toInt();
    EXPECT_GT(m_port, 0) << "the SMTP peer did not announce its port: " << line.toStdString();
}

MailPeer::~MailPeer()
{
    // Closing its standard input ends the peer.
    m_process.closeWriteChannel();
    // A peer that does not exit within 5 s is killed, so teardown waits at most about 10 s.
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

int MailPeer::count() const
{
    return static_cast<int>(QDir(m_dir.path()).entryList({QStringLiteral("*.eml")}, QDir::Files).size());
}

QByteArray MailPeer::message(int n) const
{
    // Files are named by number: message(1) reads 1.eml and envelope(1) reads 1.json.
    return readFileBytes(m_dir.filePath(QString::number(n) + QStringLiteral(".eml")));
}

QJsonObject MailPeer::envelope(int n) const
{
    return QJsonDocument::fromJson(readFileBytes(m_dir.filePath(QString::number(n) + QStringLiteral(".json")))).object();
}

QJsonObject readMail(const QByteArray &message)
{
    int status = -1;
    const QByteArray out = runCommand(kPython, {kPeers + QStringLiteral("mail_read.py")}, &status, 60000, message);
    EXPECT_EQ(status, 0);
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(out, &error);
    EXPECT_TRUE(doc.isObject()) << error.errorString().toStdString() << ": " << out.toStdString();
    return doc.object();
}

QByteArray partBytes(const QJsonObject &mail, int n)
{
    const QJsonArray parts = mail.value(QStringLiteral("parts")).toArray();
    // Each part's bytes come base64-encoded in the JSON, so exact bytes and line ends survive the
    // trip through text.
    return QByteArray::fromBase64(parts.at(n).toObject().value(QStringLiteral("bytes")).toString().toLatin1());
}
