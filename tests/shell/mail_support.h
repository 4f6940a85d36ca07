#pragma once
// The SMTP peer of the mail tests (tests/shell/peers/mail_smtpd.py): a real
// SMTP server (Debian's aiosmtpd) on a free loopback port that stores every
// message it accepts, or a port that accepts connections and never answers.
// Also an independent reader of messages: Python's email package.
#include <QByteArray>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

class MailPeer
{
public:
    enum class Mode { Smtp, Silent };
    explicit MailPeer(Mode mode = Mode::Smtp);
    ~MailPeer();
    MailPeer(const MailPeer &) = delete;
    MailPeer &operator=(const MailPeer &) = delete;

    int port() const { return m_port; }
    // Messages accepted so far.
    int count() const;
    // The n-th message (1-based): its bytes as they arrived, and its
    // envelope {mail_from, rcpt_tos, ehlo}.
    QByteArray message(int n) const;
    QJsonObject envelope(int n) const;

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    int m_port = 0;
};

// Python's email package on the message: decoded headers and parts (see
// peers/mail_read.py).
QJsonObject readMail(const QByteArray &message);

// The decoded bytes of the n-th part that readMail reported.
QByteArray partBytes(const QJsonObject &mail, int n);
