// An SMTP server that reads the whole message after DATA and never answers
// it must not freeze the editor: the window keeps painting, Cancel ends the
// session at once, and the deadline ends it without Cancel.
#include "platform/call_probe.h"

#include "platform/widgets/ErrorHandling.h"
#include "platform/network/Smtp.h"
#include "support/ScriptPeer.h"
#include "support/TestMessages.h"

#include <gtest/gtest.h>

namespace {

const QString kPeer = QStringLiteral("platform/peers/smtp_stall.py");

smtp::Request messageTo(int port)
{
    smtp::Request r;
    r.host = "127.0.0.1";
    r.port = port;
    r.mailFrom = "zoe@example.org";
    r.recipients = {"ann@example.com"};
    r.message = "From: zoe@example.org\r\nTo: ann@example.com\r\nSubject: Stall\r\n\r\n" + std::string(20000, 'x')
                + "\r\n";
    return r;
}

smtp::SmtpError failureOf(const smtp::Request &r, CallProbe &probe)
{
    probe.start();
    try {
        smtp::send(r);
    } catch (const smtp::SmtpError &e) {
        probe.stop();
        return e;
    }
    probe.stop();
    ADD_FAILURE() << "the message was taken for sent";
    return smtp::SmtpError("none");
}

TEST(SmtpCall, CancelEndsASessionStalledAfterData)
{
    ScriptPeer peer(kPeer);
    ASSERT_NE(peer.port(), 0);
    CallProbe probe(/*cancelAfterShownMs=*/500);
    const smtp::SmtpError e = failureOf(messageTo(peer.port()), probe);

    EXPECT_STREQ(e.what(), "Sending the message through 127.0.0.1 was cancelled.");
    ASSERT_GE(probe.cancelledAt, 0) << "the progress box never showed";
    EXPECT_EQ(probe.boxText, "Sending the message through 127.0.0.1...");
    // Without Cancel the server's silence would last the response time-out
    // (60 s) or the deadline (3 minutes).
    EXPECT_LT(probe.endedAt - probe.cancelledAt, 5000);
    EXPECT_GT(probe.paintsDuringCall(), 5) << "the window did not paint while the session ran";
    EXPECT_EQ(probe.otherCommands, 0);
}

TEST(SmtpCall, TheDeadlineEndsASessionStalledAfterData)
{
    ScriptPeer peer(kPeer);
    ASSERT_NE(peer.port(), 0);
    smtp::Request r = messageTo(peer.port());
    r.deadlineMs = 2000;
    CallProbe probe;
    const smtp::SmtpError e = failureOf(r, probe);

    EXPECT_STREQ(e.what(), "The SMTP server 127.0.0.1 did not take the message within 2 seconds (timed out).");
    EXPECT_GE(probe.shownAt, 0) << "the progress box never showed";
    EXPECT_GT(probe.paintsDuringCall(), 5);
    EXPECT_GE(probe.endedAt, 1900);
    EXPECT_EQ(smtp::deadlineFor(0), smtp::kSessionDeadlineMs);
}

// A failed send that escapes a command is an error box, not a crash report.
TEST(SmtpCall, AFailedSendIsAnErrorBox)
{
    ScriptPeer peer(kPeer);
    ASSERT_NE(peer.port(), 0);
    smtp::Request r = messageTo(peer.port());
    r.responseTimeoutSeconds = 1;
    TestMessages messages;
    std::vector<std::string> crashes;
    setCrashReporter([&](const std::string &message, const std::string &) { crashes.push_back(message); });
    guarded([&] { smtp::send(r); });
    setCrashReporter({});
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].kind, MessageKind::Error);
    EXPECT_EQ(messages.shown[0].text.rfind("Sending the message through 127.0.0.1 failed: ", 0), 0u)
        << messages.shown[0].text;
    EXPECT_TRUE(crashes.empty());
}

} // namespace
