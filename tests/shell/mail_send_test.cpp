// sendMail against a real SMTP server (aiosmtpd) on loopback: the bytes that
// arrive, the envelope, and every way a send fails.
#include "mail_support.h"

#include "platform/network/MailSender.h"

#include <QJsonArray>
#include <QTcpServer>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

// Each test gets its own SMTP peer; SetUp points the mail transport at that peer's port, and
// TearDown puts back a default transport so one test's port, clock and token do not carry into the
// next.
class MailSendTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MailTransport t;
        t.port = m_peer.port();
        // The clock and token are fixed so the date and token that sendMail uses are known in
        // advance, which lets buildMailMessage rebuild the exact bytes sent; the zone is UTC+2 (2
        // * 3600 seconds).
        t.clock = [] { return QDateTime(QDate(2024, 6, 4), QTime(10, 11, 12), QTimeZone(2 * 3600)); };
        t.token = [] { return std::string("feedc0de"); };
        setMailTransport(t);
    }
    void TearDown() override { setMailTransport(MailTransport()); }

    // Starts from the current transport, keeping the peer's port, clock and token, and changes
    // only the two time-outs.
    void useTimeouts(long connectMs, long responseSeconds)
    {
        MailTransport t = mailTransport();
        t.connectTimeoutMs = connectMs;
        t.responseTimeoutSeconds = responseSeconds;
        setMailTransport(t);
    }

    MailPeer m_peer;
};

// The subject and body are CP1252 bytes with a character reference, and the test expects them to
// arrive as UTF-8. The body mixes CR LF, lone LF and lone CR line ends and has lines made only of
// dots, which SMTP must dot-stuff.
const char *const kSubject = "Caf\xE9 \x80 &#20013;";
const char *const kHtml = "<html><head><title>Caf\xE9</title></head>\r\n"
                          "<body><p>Caf\xE9 \x80 &#20013;</p>\n.\n..dots\r</body></html>\r\n";

TEST_F(MailSendTest, ServerReceivesTheMessageAsBuilt)
{
    std::string reason;
    // Streaming reason into the assertion shows why the send failed if it does.
    ASSERT_TRUE(sendMail("127.0.0.1", "Zo\xEB", "zoe@example.org", "ann@example.com, Bob <bob@example.net>", kSubject,
                         "", kHtml, &reason))
        << reason;
    ASSERT_EQ(m_peer.count(), 1);

    MailMessage m;
    m.fromName = "Zo\xEB";
    m.fromAddress = "zoe@example.org";
    m.recipients = "ann@example.com, Bob <bob@example.net>";
    m.subject = kSubject;
    // Lines end at CR LF, a lone LF or a lone CR; a final break starts no line.
    m.html = {"<html><head><title>Caf\xE9</title></head>", "<body><p>Caf\xE9 \x80 &#20013;</p>", ".", "..dots",
              "</body></html>"};
    m.date = QDateTime(QDate(2024, 6, 4), QTime(10, 11, 12), QTimeZone(2 * 3600));
    m.token = "feedc0de";
    // Byte for byte: the dot lines came through the SMTP dot-stuffing intact.
    EXPECT_EQ(m_peer.message(1).toStdString(), buildMailMessage(m));

    const QJsonObject env = m_peer.envelope(1);
    EXPECT_EQ(env.value(QStringLiteral("mail_from")).toString(), QStringLiteral("zoe@example.org"));
    EXPECT_EQ(env.value(QStringLiteral("rcpt_tos")).toArray(),
              QJsonArray({QStringLiteral("ann@example.com"), QStringLiteral("bob@example.net")}));
    EXPECT_FALSE(env.value(QStringLiteral("ehlo")).toString().isEmpty());

    // The message is also read back with Python's email package, so the decoding check does not
    // rest on buildMailMessage alone.
    const QJsonObject mail = readMail(m_peer.message(1));
    EXPECT_EQ(mail.value(QStringLiteral("subject")).toString(), QStringLiteral(u"Café € 中"));
    // Part 1 is the HTML: é and € come out as UTF-8, the reference as its UTF-8 character, each
    // line break as CR LF, and the final break is gone.
    EXPECT_EQ(partBytes(mail, 1), QByteArray("<html><head><title>Caf\xC3\xA9</title></head>\r\n"
                                             "<body><p>Caf\xC3\xA9 \xE2\x82\xAC \xE4\xB8\xAD</p>\r\n.\r\n..dots\r\n"
                                             "</body></html>"));
}

// One send that must fail; reasonPart need only appear somewhere in the reason text.
struct FailureRow
{
    const char *name;
    const char *host;
    const char *from;
    const char *recipients;
    const char *reasonPart; // a part of the reason given
};

TEST_F(MailSendTest, FailuresAnswerFalseAndSendNothing)
{
    // The rows cover a refusal by the server, CR or LF inside an address, a list of only blanks
    // and commas, and a host name with path characters.
    const FailureRow rows[] = {
        {"a refused recipient", "127.0.0.1", "zoe@example.org", "ann@example.com, refused@example.com", "550"},
        {"a recipient that would inject a command", "127.0.0.1", "zoe@example.org", "ann@example.com\r\nRSET",
         "Invalid e-mail address"},
        {"a sender that would inject a command", "127.0.0.1", "zoe@example.org>\nRSET", "ann@example.com",
         "Invalid e-mail address"},
        {"no recipients", "127.0.0.1", "zoe@example.org", " , ", "No recipients"},
        {"a server name that is no host name", "127.0.0.1/x@y", "zoe@example.org", "ann@example.com",
         "Invalid SMTP server name"},
    };
    for (const FailureRow &row : rows) {
        std::string reason;
        EXPECT_FALSE(sendMail(row.host, "", row.from, row.recipients, "S", "", "<p>x</p>", &reason)) << row.name;
        EXPECT_NE(reason.find(row.reasonPart), std::string::npos) << row.name << ": " << reason;
    }
    // Checked once after every row: even the row where only one of two recipients is refused
    // stores no message.
    EXPECT_EQ(m_peer.count(), 0);
}

TEST_F(MailSendTest, RefusedConnection)
{
    // A port that was just free: nothing listens there.
    QTcpServer probe;
    // Listening without a port takes a free one; closing it right after leaves that port with no
    // listener, so the connect is refused. Only the presence of some reason is checked, not its
    // wording.
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    MailTransport t = mailTransport();
    t.port = probe.serverPort();
    probe.close();
    setMailTransport(t);
    std::string reason;
    EXPECT_FALSE(sendMail("127.0.0.1", "", "zoe@example.org", "ann@example.com", "S", "", "<p>x</p>", &reason));
    EXPECT_FALSE(reason.empty());
}

// A server that accepts the connection and never greets: the connect
// time-out ends the wait.
TEST_F(MailSendTest, SilentServerTimesOut)
{
    // A second peer in Silent mode takes the place of the fixture's peer, and the one-second
    // connect limit keeps the test short.
    MailPeer silent(MailPeer::Mode::Silent);
    MailTransport t = mailTransport();
    t.port = silent.port();
    t.connectTimeoutMs = 1000;
    setMailTransport(t);
    std::string reason;
    EXPECT_FALSE(sendMail("127.0.0.1", "", "zoe@example.org", "ann@example.com", "S", "", "<p>x</p>", &reason));
    EXPECT_NE(reason.find("timed out"), std::string::npos) << reason;
}

// A server that greets and then stops answering: the response time-out ends
// the wait.
TEST_F(MailSendTest, ServerThatStopsAnsweringTimesOut)
{
    // The connect limit is set high so that only the one-second response limit can end the wait;
    // the reason is searched for "timeout", not the connect case's "timed out".
    useTimeouts(30000, 1);
    std::string reason;
    EXPECT_FALSE(sendMail("127.0.0.1", "", "zoe@example.org", "stall@example.com", "S", "", "<p>x</p>", &reason));
    EXPECT_NE(reason.find("timeout"), std::string::npos) << reason;
    EXPECT_EQ(m_peer.count(), 0);
}

} // namespace
