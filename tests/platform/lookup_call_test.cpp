// A name lookup that hangs must not hold the window: Cancel ends the call at
// once while the window keeps painting, and without Cancel the connect limit
// ends it, lookup included. Both for HTTP and for mail.
#include "platform/call_probe.h"

#include "platform/widgets/ErrorHandling.h"
#include "platform/network/Http.h"
#include "platform/network/Smtp.h"
#include "support/TestMessages.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string_view>

#include <dlfcn.h>
#include <netdb.h>

namespace {

std::mutex g_lookupLock;
std::condition_variable g_lookupReleased;
bool g_released = false;
int g_held = 0; // lookups that started holding

// Lets every held lookup go, and waits until they are out of the stub.
void releaseLookups()
{
    std::lock_guard lock(g_lookupLock);
    g_released = true;
    g_lookupReleased.notify_all();
}

int heldLookups()
{
    std::lock_guard lock(g_lookupLock);
    return g_held;
}

} // namespace

// Names under .hang.test wait (for 20 s at most, or until released) and
// then fail as a dead name server would; everything else is looked up.
extern "C" int getaddrinfo(const char *node, const char *service, const struct addrinfo *hints, struct addrinfo **res)
{
    if (node && std::string_view(node).ends_with(".hang.test")) {
        std::unique_lock lock(g_lookupLock);
        ++g_held;
        g_lookupReleased.wait_for(lock, std::chrono::seconds(20), [] { return g_released; });
        return EAI_AGAIN;
    }
    using Fn = int (*)(const char *, const char *, const struct addrinfo *, struct addrinfo **);
    static const auto real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "getaddrinfo"));
    return real ? real(node, service, hints, res) : EAI_SYSTEM;
}

namespace {

struct Protocol
{
    const char *name;
    // Runs one call to a host whose lookup hangs; answers its error message.
    std::function<std::string(long connectTimeoutMs)> call;
    // The same call, letting its error go.
    std::function<void()> raw;
};

http::Request httpRequest(long connectTimeoutMs)
{
    http::Request r;
    r.method = http::Request::Method::Post;
    r.url = "http://blog.hang.test/xmlrpc.php";
    r.body = "<?xml version=\"1.0\"?><methodCall><methodName>x</methodName></methodCall>";
    r.connectTimeoutMs = connectTimeoutMs;
    return r;
}

std::string httpCall(long connectTimeoutMs)
{
    try {
        http::perform(httpRequest(connectTimeoutMs));
    } catch (const http::HttpError &e) {
        return e.what();
    }
    return "no error";
}

smtp::Request smtpRequest(long connectTimeoutMs)
{
    smtp::Request r;
    r.host = "mail.hang.test";
    r.mailFrom = "zoe@example.org";
    r.recipients = {"ann@example.com"};
    r.message = "From: zoe@example.org\r\nTo: ann@example.com\r\nSubject: x\r\n\r\nx\r\n";
    r.connectTimeoutMs = connectTimeoutMs;
    return r;
}

std::string smtpCall(long connectTimeoutMs)
{
    try {
        smtp::send(smtpRequest(connectTimeoutMs));
    } catch (const smtp::SmtpError &e) {
        return e.what();
    }
    return "no error";
}

const Protocol kProtocols[] = {
    {"http", httpCall, [] { http::perform(httpRequest(http::kConnectTimeoutMs)); }},
    {"smtp", smtpCall, [] { smtp::send(smtpRequest(http::kConnectTimeoutMs)); }},
};

class HangingLookup : public ::testing::Test
{
protected:
    static void TearDownTestSuite()
    {
        // The lookups a cancelled call left behind end now; the process
        // must live on without trouble after that.
        releaseLookups();
        QTest::qWait(200);
    }
};

TEST_F(HangingLookup, CancelEndsTheCallAtOnceAndTheWindowKeepsPainting)
{
    for (const Protocol &p : kProtocols) {
        SCOPED_TRACE(p.name);
        const int heldBefore = heldLookups();
        CallProbe probe(/*cancelAfterShownMs=*/300);
        probe.start();
        const std::string message = p.call(http::kConnectTimeoutMs);
        probe.stop();
        EXPECT_GT(heldLookups(), heldBefore) << "the lookup did not reach the test's resolver";
        ASSERT_GE(probe.cancelledAt, 0) << "the progress box never showed";
        EXPECT_LT(probe.endedAt - probe.cancelledAt, 1000) << message;
        EXPECT_NE(message.find("cancelled"), std::string::npos) << message;
        EXPECT_GT(probe.paintsDuringCall(), 5) << "the window did not paint while the lookup hung";
        EXPECT_EQ(probe.otherCommands, 0);
    }
}

TEST_F(HangingLookup, TheConnectLimitCoversTheLookup)
{
    for (const Protocol &p : kProtocols) {
        SCOPED_TRACE(p.name);
        CallProbe probe;
        probe.start();
        const std::string message = p.call(1500);
        probe.stop();
        EXPECT_GE(probe.endedAt, 1400) << message;
        EXPECT_LT(probe.endedAt, 2500) << message;
        EXPECT_NE(message.find("hang.test"), std::string::npos) << message;
        EXPECT_GT(probe.paintsDuringCall(), 5);
    }
}

// The user's own Cancel that reaches the process-wide handler is told in
// an information box, not reported as an error.
TEST_F(HangingLookup, ACancelIsToldNotReportedAsAnError)
{
    const std::string texts[] = {"The call to blog.hang.test was cancelled.",
                                 "Sending the message through mail.hang.test was cancelled."};
    for (size_t i = 0; i < std::size(kProtocols); ++i) {
        SCOPED_TRACE(kProtocols[i].name);
        TestMessages messages;
        CallProbe probe(/*cancelAfterShownMs=*/100);
        probe.start();
        guarded(kProtocols[i].raw);
        probe.stop();
        ASSERT_GE(probe.cancelledAt, 0);
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].kind, MessageKind::Information);
        EXPECT_EQ(messages.shown[0].text, texts[i]);
    }
}

} // namespace
