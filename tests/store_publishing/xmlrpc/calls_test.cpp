// The limits of one XML-RPC call, against a scripted peer that drips, never
// ends, or takes a large upload: Cancel, the deadline, the window that keeps
// painting meanwhile, the answer cap, the memory of a streamed upload, a
// fault inside a 500 answer, and how a failed call reaches the user.
#include "LoopbackCaller.h"
#include "platform/call_probe.h"

#include "platform/text/Cp1252.h"
#include "platform/widgets/ErrorHandling.h"
#include "platform/network/Http.h"
#include "store_publishing/xmlrpc/XmlRpcClient.h"
#include "support/ScriptPeer.h"
#include "support/TempDir.h"
#include "support/TestMessages.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <random>
#include <thread>

namespace {

const QString kPeer = QStringLiteral("store_publishing/xmlrpc/peers/slow_peer.py");
constexpr long long kMB = 1024 * 1024;

RpcFunctionPtr newPostCall()
{
    auto call = std::make_shared<RpcFunction>();
    call->setMethodName("metaWeblog.newPost");
    call->addString("1");
    call->addString("text");
    return call;
}

// Runs the call and answers the HttpError it raised; fails when none came.
http::HttpError failureOf(RpcCaller &caller, CallProbe &probe)
{
    probe.start();
    try {
        caller.execute(newPostCall());
    } catch (const http::HttpError &e) {
        probe.stop();
        return e;
    }
    probe.stop();
    ADD_FAILURE() << "the call ended without an error";
    return http::HttpError("none");
}

TEST(CallLimits, CancelEndsADripFeedAtOnceWhileTheWindowPaints)
{
    ScriptPeer peer(kPeer);
    ASSERT_NE(peer.port(), 0);
    auto caller = callerFor(peer.port(), "/drip");
    CallProbe probe(/*cancelAfterShownMs=*/300);
    const http::HttpError e = failureOf(*caller, probe);

    EXPECT_EQ(e.cause(), http::HttpError::Cause::Cancelled) << e.what();
    EXPECT_STREQ(e.what(), ("The call to 127.0.0.1:" + std::to_string(peer.port()) + " was cancelled.").c_str());
    // The box waits about half a second, so that quick calls show none.
    EXPECT_GE(probe.shownAt, callprogress::kShowDelayMs - 100);
    ASSERT_GE(probe.cancelledAt, 0) << "the progress box never showed";
    EXPECT_EQ(probe.boxText, "Publishing the post (127.0.0.1)...");
    // The drip lasts about a minute; Cancel ends it long before.
    EXPECT_LT(probe.endedAt - probe.cancelledAt, 5000);
    EXPECT_GT(probe.paintsDuringCall(), 5) << "the window did not paint while the call ran";
    EXPECT_TRUE(probe.clickedOther);
    EXPECT_EQ(probe.otherCommands, 0) << "a click went through while the call ran";
    EXPECT_EQ(CallProbe::visibleBox(), nullptr);
}

TEST(CallLimits, TheDeadlineEndsADripFeedWithoutCancel)
{
    ScriptPeer peer(kPeer);
    ASSERT_NE(peer.port(), 0);
    auto caller = callerFor(peer.port(), "/drip");
    caller->deadlineMs = 2500;
    CallProbe probe;
    const http::HttpError e = failureOf(*caller, probe);

    EXPECT_EQ(e.cause(), http::HttpError::Cause::Deadline) << e.what();
    EXPECT_STREQ(e.what(), ("The call to 127.0.0.1:" + std::to_string(peer.port())
                            + " did not end within 2.5 seconds and was stopped.")
                               .c_str());
    EXPECT_GE(probe.shownAt, 0) << "the progress box never showed";
    EXPECT_GT(probe.paintsDuringCall(), 5);
    EXPECT_EQ(probe.otherCommands, 0);
    // Bytes kept coming the whole time, so the low-speed limit never fired.
    EXPECT_GE(probe.endedAt, 2400);
}

// Off the GUI thread (a worker of the program's own) a call simply runs
// there: no box, and the limits still hold.
TEST(CallLimits, OffTheGuiThreadACallRunsWithoutABox)
{
    ScriptPeer peer(kPeer);
    ASSERT_NE(peer.port(), 0);
    std::atomic<bool> done{false};
    std::optional<http::HttpError::Cause> cause;
    std::thread worker([&] {
        auto caller = callerFor(peer.port(), "/drip");
        caller->deadlineMs = 1500;
        try {
            caller->execute(newPostCall());
        } catch (const http::HttpError &e) {
            cause = e.cause();
        }
        done = true;
    });
    bool sawBox = false;
    while (!done) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        sawBox = sawBox || CallProbe::visibleBox() != nullptr;
    }
    worker.join();
    EXPECT_FALSE(sawBox);
    ASSERT_TRUE(cause.has_value()) << "the call ended without an error";
    EXPECT_EQ(*cause, http::HttpError::Cause::Deadline);
}

TEST(CallLimits, DeadlinesAndCaps)
{
    EXPECT_EQ(http::deadlineFor(0), http::kCallDeadlineMs);
    EXPECT_EQ(http::deadlineFor(64 * 1024), http::kCallDeadlineMs + 1000);
    // A 100 MB upload gets its sending time at the slow rate on top.
    EXPECT_EQ(http::deadlineFor(100 * kMB), http::kCallDeadlineMs + 1600 * 1000);
    EXPECT_EQ(callprogress::durationText(http::kCallDeadlineMs), "3 minutes");
    EXPECT_EQ(callprogress::durationText(1000), "1 second");
    EXPECT_EQ(callprogress::durationText(90000), "90 seconds");
    EXPECT_GE(http::kMaxAnswerBytes, size_t(10 * kMB));
    EXPECT_LT(http::kMaxPageBytes, http::kMaxAnswerBytes);
}

// An answer over the cap ends the call with a clear error: one that never
// ends (no length, as WordPress under PHP answers) and one that declares more.
TEST(CallLimits, AnAnswerOverTheCapIsAClearErrorInBoundedMemory)
{
    ScriptPeer peer(kPeer);
    ASSERT_NE(peer.port(), 0);
    for (const char *path : {"/endless", "/huge"}) {
        ASSERT_TRUE(resetPeakMemory()) << "cannot reset the peak of resident memory";
        auto caller = callerFor(peer.port(), path);
        CallProbe probe;
        const http::HttpError e = failureOf(*caller, probe);
        const long long peak = procStatusBytes("VmHWM");

        EXPECT_EQ(e.cause(), http::HttpError::Cause::TooLarge) << path << ": " << e.what();
        EXPECT_STREQ(e.what(), ("The answer of 127.0.0.1:" + std::to_string(peer.port())
                                + " is larger than 32 MB; the call was stopped.")
                                   .c_str())
            << path;
        ASSERT_GT(peak, 0);
        ::testing::Test::RecordProperty(std::string("peak_rss_mb") + path, std::to_string(peak / kMB));
        if (kMemoryIsMeasurable) {
            EXPECT_LT(peak, 256 * kMB) << path << ": peak resident memory " << peak / kMB << " MB";
        }
    }
}

TEST(CallLimits, AFaultInsideA500AnswerIsTheFault)
{
    ScriptPeer peer(kPeer);
    ASSERT_NE(peer.port(), 0);
    auto caller = callerFor(peer.port(), "/fault500");
    const RpcResultPtr r = caller->execute(newPostCall());
    ASSERT_TRUE(r->isError());
    EXPECT_EQ(r->getErrorCode(), 4);
    EXPECT_EQ(r->getErrorMessage(), "Too many posts");
    EXPECT_NE(caller->lastResponse.find("faultString"), std::string::npos);
}

// A dead port and a missing endpoint are failures a user meets: an error box
// that names the server and the cause, never the crash report.
TEST(CallLimits, NetworkFailuresAreErrorBoxesNotCrashReports)
{
    ScriptPeer peer(kPeer);
    ASSERT_NE(peer.port(), 0);
    int deadPort = 0;
    {
        QTcpServer s;
        ASSERT_TRUE(s.listen(QHostAddress::LocalHost, 0));
        deadPort = s.serverPort();
    }
    struct Row
    {
        int port;
        const char *endPoint;
        std::string text;
    };
    const Row rows[] = {
        {deadPort, "/xmlrpc.php", "The call to 127.0.0.1:" + std::to_string(deadPort) + " failed: "},
        {peer.port(), "/xmlrpc.php",
         "HTTP/1.0 404 Not Found from http://127.0.0.1:" + std::to_string(peer.port()) + "/xmlrpc.php"},
    };
    std::vector<std::string> crashes;
    setCrashReporter([&](const std::string &message, const std::string &) { crashes.push_back(message); });
    for (const Row &r : rows) {
        TestMessages messages;
        guarded([&] { callerFor(r.port, r.endPoint)->execute(newPostCall()); });
        ASSERT_EQ(messages.shown.size(), 1u) << r.text;
        EXPECT_EQ(messages.shown[0].kind, MessageKind::Error);
        EXPECT_EQ(messages.shown[0].text.rfind(r.text, 0), 0u) << messages.shown[0].text;
    }
    setCrashReporter({});
    EXPECT_TRUE(crashes.empty()) << crashes.front();
}

// What a body source throws on curl's thread comes out of perform() as it
// was thrown, and the transfer ends.
TEST(CallLimits, AnExceptionOfTheBodySourceLeavesPerformUnchanged)
{
    ScriptPeer peer(kPeer);
    ASSERT_NE(peer.port(), 0);
    struct SourceBroke : std::runtime_error
    {
        using std::runtime_error::runtime_error;
    };
    http::Request request;
    request.method = http::Request::Method::Post;
    request.url = "http://127.0.0.1:" + std::to_string(peer.port()) + "/upload";
    request.headers = {{"Content-Type", "text/xml"}};
    size_t served = 0;
    request.bodySource.size = 10 * kMB;
    request.bodySource.read = [&served](char *buffer, size_t capacity) -> size_t {
        if (served > 1 * kMB)
            throw SourceBroke("disk went away");
        std::fill(buffer, buffer + capacity, 'A');
        served += capacity;
        return capacity;
    };
    try {
        http::perform(request);
        FAIL() << "no exception";
    } catch (const SourceBroke &e) {
        EXPECT_STREQ(e.what(), "disk went away");
    }
}

// 100 MB go up without the file ever being in memory: the peer decodes what
// arrives piece by piece and answers the size and hash of the bytes.
TEST(CallLimits, AHundredMegabyteUploadStreamsFromTheFile)
{
    ScriptPeer peer(kPeer);
    ASSERT_NE(peer.port(), 0);
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/big \xc3\xa9.bin");
    constexpr qint64 size = 100 * kMB + 7; // not a whole number of Base64 lines
    QCryptographicHash hash(QCryptographicHash::Sha256);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        std::mt19937_64 random(12345);
        QByteArray piece(1 << 20, Qt::Uninitialized);
        for (qint64 left = size; left > 0;) {
            const qint64 n = std::min<qint64>(left, piece.size());
            for (qint64 i = 0; i + 8 <= n; i += 8) {
                const uint64_t v = random();
                std::memcpy(piece.data() + i, &v, 8);
            }
            const QByteArrayView bytes(piece.constData(), n);
            hash.addData(bytes);
            ASSERT_EQ(f.write(bytes.data(), n), n);
            left -= n;
        }
    }

    auto caller = callerFor(peer.port(), "/upload");
    auto call = std::make_shared<RpcFunction>();
    call->setMethodName("metaWeblog.newMediaObject");
    call->addString("1");
    auto media = std::make_shared<RpcStruct>();
    media->addString("name", "big.bin");
    media->addBase64Text("bits", caller->streamFileAsBase64(cp1252::fromUnicode(path)));
    call->addStruct(media);

    ASSERT_TRUE(resetPeakMemory()) << "cannot reset the peak of resident memory";
    const long long before = procStatusBytes("VmRSS");
    const RpcResultPtr r = caller->execute(call);
    const long long peak = procStatusBytes("VmHWM");

    ASSERT_TRUE(r->isStruct()) << caller->lastResponse;
    const RpcStructPtr got = r->getStruct();
    EXPECT_EQ(got->getItemByName("size").getInteger(), size);
    EXPECT_EQ(got->getItemByName("sha256").getString(), hash.result().toHex().toStdString());
    EXPECT_TRUE(got->getItemByName("complete").getBoolean());
    ASSERT_GT(before, 0);
    ::testing::Test::RecordProperty("rss_before_mb", std::to_string(before / kMB));
    ::testing::Test::RecordProperty("peak_rss_mb", std::to_string(peak / kMB));
    if (kMemoryIsMeasurable) {
        EXPECT_LT(peak - before, 64 * kMB) << "the upload raised resident memory by " << (peak - before) / kMB << " MB";
    }
    // The diagnosis text names the file instead of holding it.
    EXPECT_NE(caller->lastRequest.find("[Base64 of \""), std::string::npos);
    EXPECT_LT(caller->lastRequest.size(), 4096u);
}

} // namespace
