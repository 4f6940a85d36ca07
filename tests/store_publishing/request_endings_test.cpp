// How a call ends once its request has gone out, against a scripted server
// (peers/ending_peer.py) that reads every request whole and then cuts the
// answer, closes without one, resets, stalls, declares an answer over the
// cap, or fails with a status. The HTTP client says whether the request had
// gone out whole, for a body sent with the headers and for a streamed one;
// the blog manager turns that into "may have taken effect" for the calls
// that change the blog, and only for them.
#include "blog_support.h"
#include "platform/call_probe.h"

#include "store_publishing/blog/BlogNotices.h"
#include "store_publishing/blog/BlogWire.h"

#include <QTcpServer>

#include <gtest/gtest.h>

#include <map>

namespace {

const QString kPeer = QStringLiteral("store_publishing/peers/ending_peer.py");
const char *const kWarning = "The request had been sent whole, so the operation may have taken effect on the server: "
                             "check the blog before trying again.";

int freePort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

std::string urlOf(int port, const std::string &path)
{
    return "http://127.0.0.1:" + std::to_string(port) + path;
}

// The whole requests the peer has read, by path.
std::map<std::string, int> requestsRead(int port)
{
    http::Request request;
    request.url = urlOf(port, "/__count");
    std::map<std::string, int> counts;
    const http::Response response = http::perform(request);
    for (const QByteArray &line : QByteArray::fromStdString(response.body).split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() == 2)
            counts[parts[0].toStdString()] = parts[1].toInt();
    }
    return counts;
}

http::Request postTo(int port, const std::string &path, bool streamed, size_t bodyBytes = 600)
{
    http::Request request;
    request.method = http::Request::Method::Post;
    request.url = urlOf(port, path);
    request.headers = {{"Content-Type", "text/xml"}};
    const std::string body(bodyBytes, 'x');
    if (streamed) {
        auto sent = std::make_shared<size_t>(0);
        request.bodySource.size = bodyBytes;
        request.bodySource.read = [sent, bodyBytes](char *buffer, size_t capacity) {
            const size_t n = std::min(capacity, bodyBytes - *sent);
            std::fill(buffer, buffer + n, 'x');
            *sent += n;
            return n;
        };
    } else {
        request.body = body;
    }
    return request;
}

// --- The HTTP client ---------------------------------------------------------

struct EndingCase
{
    const char *name;
    std::string path; // "" is a port where nobody listens
    http::HttpError::Cause cause = http::HttpError::Cause::Transport;
    bool sentWhole = true;
    const char *words = ""; // a part of the message
    size_t bodyBytes = 600;
    long lowSpeedSeconds = 0;
    long deadlineMs = 0;
    size_t maxAnswerBytes = 0;
};

const EndingCase kEndings[] = {
    {"answer cut by the transport", "/cut", http::HttpError::Cause::Transport, true,
     "transfer closed with 81 bytes remaining"},
    {"connection closed without answer", "/empty", http::HttpError::Cause::Transport, true, "Empty reply from server"},
    // curl says "Empty reply from server" or "Connection reset by peer",
    // by when the reset comes.
    {"connection reset without answer", "/reset", http::HttpError::Cause::Transport, true, "The call to"},
    {"answer over the size cap", "/huge", http::HttpError::Cause::TooLarge, true, "is larger than 1 MB", 600, 0, 0,
     1u << 20},
    {"low-speed time-out after sending", "/stall", http::HttpError::Cause::Transport, true, "Operation too slow", 600,
     1},
    {"deadline after sending", "/stall", http::HttpError::Cause::Deadline, true, "did not end within", 600, 0, 1500},
    {"server error status", "/error", http::HttpError::Cause::Status, true, "500 Internal Server Error"},
    {"nobody listening", "", http::HttpError::Cause::Transport, false, "onnect"},
    // The server closes as soon as it has the headers: of 64 MB, far more
    // than the socket buffers of both ends hold, most never leave, and the
    // send fails.
    {"closed while the body was sent", "/early", http::HttpError::Cause::Transport, false, "", 64u << 20},
};

TEST(RequestEndings, TheClientSaysWhetherTheRequestHadGoneOutWhole)
{
    ScriptPeer peer(kPeer);
    ASSERT_NE(peer.port(), 0);
    for (const EndingCase &c : kEndings) {
        for (const bool streamed : {false, true}) {
            const std::string row = std::string(c.name) + (streamed ? " (streamed body)" : " (body with the headers)");
            http::Request request = postTo(c.path.empty() ? freePort() : peer.port(), c.path, streamed, c.bodyBytes);
            if (c.lowSpeedSeconds)
                request.lowSpeedSeconds = c.lowSpeedSeconds;
            if (c.deadlineMs)
                request.deadlineMs = c.deadlineMs;
            if (c.maxAnswerBytes)
                request.maxAnswerBytes = c.maxAnswerBytes;
            try {
                http::raiseForStatus(http::perform(request));
                ADD_FAILURE() << row << ": no error";
            } catch (const http::HttpError &e) {
                EXPECT_EQ(e.cause(), c.cause) << row << ": " << e.what();
                EXPECT_EQ(e.requestSentWhole(), c.sentWhole) << row << ": " << e.what();
                EXPECT_NE(std::string(e.what()).find(c.words), std::string::npos) << row << ": " << e.what();
            }
        }
    }
}

TEST(RequestEndings, ACancelAfterSendingSaysTheRequestHadGoneOutWhole)
{
    ScriptPeer peer(kPeer);
    ASSERT_NE(peer.port(), 0);
    for (const bool streamed : {false, true}) {
        CallProbe probe(/*cancelAfterShownMs=*/100);
        probe.start();
        try {
            http::perform(postTo(peer.port(), "/stall", streamed));
            ADD_FAILURE() << "no error";
        } catch (const http::HttpError &e) {
            EXPECT_EQ(e.cause(), http::HttpError::Cause::Cancelled) << e.what();
            EXPECT_TRUE(e.requestSentWhole()) << (streamed ? "streamed" : "with the headers");
        }
        probe.stop();
        EXPECT_GE(probe.cancelledAt, 0) << "the progress box never showed";
    }
}

// --- The blog manager ---------------------------------------------------------

TEST(RequestEndings, CallsThatChangeTheBlogAreKnownByTheirWireMethod)
{
    for (const char *method :
         {"blogger.newPost", "blogger.editPost", "blogger.deletePost", "metaWeblog.newPost", "metaWeblog.editPost",
          "mt.setPostCategories", "metaWeblog.newMediaObject", "blogger2.newPost", "blogger2.editPost"})
        EXPECT_TRUE(blogwire::changesTheBlog(method)) << method;
    for (const char *method : {"metaWeblog.getPost", "metaWeblog.getRecentPosts", "blogger.getUsersBlogs",
                               "mt.getCategoryList", "blogger.getUserInfo", "", "metaWeblog.newPostX"})
        EXPECT_FALSE(blogwire::changesTheBlog(method)) << method;
}

TEST(RequestEndings, ACancelThatMayHaveTakenEffectIsAnErrorBoxNotANote)
{
    BlogError plain = blogError(BlogErrorKind::Cancelled, "The call to b was cancelled.");
    EXPECT_EQ(operationFailureNotice(BlogOperation::Publish, plain)->kind, BlogNoticeKind::Information);
    plain.mayHaveTakenEffect = true;
    EXPECT_EQ(operationFailureNotice(BlogOperation::Publish, plain)->kind, BlogNoticeKind::Error);
}

class PublishEndingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(m_peer.port(), 0);
        setBlogNotices({[this](const BlogNotice &n) { m_notices.push_back(n); },
                        [](const std::string &) {
                            ADD_FAILURE() << "asked";
                            return false;
                        }});
    }
    void TearDown() override { setBlogNotices({}); }

    BlogManager &managerFor(const std::string &path, int port = 0)
    {
        TestPublisher pub;
        pub.port = port ? port : m_peer.port();
        pub.endPoint = path;
        m_id = m_folder.addPublisher(pub);
        m_manager = std::make_unique<BlogManager>(&m_folder.store());
        EXPECT_TRUE(m_manager->selectPublisher(m_id));
        return *m_manager;
    }

    ScriptPeer m_peer{kPeer};
    BlogTestFolder m_folder;
    std::unique_ptr<BlogManager> m_manager;
    int32_t m_id = 0;
    std::vector<BlogNotice> m_notices;
};

// Publish Post against each ending: the user is warned in an error box, the
// error carries the flag, and the post went to the server exactly once.
TEST_F(PublishEndingTest, EveryEndingAfterSendingWarnsAndIsMarked)
{
    struct Case
    {
        const char *name;
        const char *path;
        BlogErrorKind kind;
    };
    const Case cases[] = {
        {"answer cut by the transport", "/cut", BlogErrorKind::Transport},
        {"connection closed without answer", "/empty", BlogErrorKind::Transport},
        {"connection reset", "/reset", BlogErrorKind::Transport},
        {"server error status", "/error", BlogErrorKind::Transport},
    };
    for (const Case &c : cases) {
        m_notices.clear();
        const Result<std::string> posted = managerFor(c.path).publishContent("Title", "<p>Body</p>", nullptr, "", m_id);
        ASSERT_FALSE(posted) << c.name;
        EXPECT_EQ(posted.error().kind, c.kind) << c.name;
        EXPECT_TRUE(posted.error().mayHaveTakenEffect) << c.name;
        ASSERT_EQ(m_notices.size(), 1u) << c.name;
        EXPECT_EQ(m_notices[0].kind, BlogNoticeKind::Error) << c.name;
        EXPECT_NE(m_notices[0].text.find(kWarning), std::string::npos) << c.name << ": " << m_notices[0].text;
        EXPECT_EQ(requestsRead(m_peer.port())[c.path], 1) << c.name << ": sent more than once";
    }
}

TEST_F(PublishEndingTest, ACancelAfterSendingWarnsAsAFailure)
{
    BlogManager &m = managerFor("/stall");
    CallProbe probe(/*cancelAfterShownMs=*/100);
    probe.start();
    const Result<std::string> posted = m.publishContent("Title", "<p>Body</p>", nullptr, "", m_id);
    probe.stop();
    ASSERT_FALSE(posted);
    EXPECT_EQ(posted.error().kind, BlogErrorKind::Cancelled);
    EXPECT_TRUE(posted.error().mayHaveTakenEffect);
    ASSERT_EQ(m_notices.size(), 1u);
    EXPECT_EQ(m_notices[0].kind, BlogNoticeKind::Error);
    EXPECT_NE(m_notices[0].text.find("was cancelled."), std::string::npos) << m_notices[0].text;
    EXPECT_NE(m_notices[0].text.find(kWarning), std::string::npos) << m_notices[0].text;
    EXPECT_EQ(requestsRead(m_peer.port())["/stall"], 1);
}

// Endings that leave nothing open stay plain failures: the request never
// went out, the server refused it, or the call only reads.
TEST_F(PublishEndingTest, EndingsThatLeaveNothingOpenAreNotMarked)
{
    const Result<std::string> refusedConnection = managerFor("/RPC2", freePort())
                                                      .publishContent("Title", "<p>Body</p>", nullptr, "", m_id);
    ASSERT_FALSE(refusedConnection);
    EXPECT_FALSE(refusedConnection.error().mayHaveTakenEffect) << refusedConnection.error().message;
    EXPECT_EQ(refusedConnection.error().message.find("may have taken effect"), std::string::npos);

    const Result<std::string> forbidden = managerFor("/refuse").publishContent("Title", "<p>Body</p>", nullptr, "",
                                                                               m_id);
    ASSERT_FALSE(forbidden);
    EXPECT_FALSE(forbidden.error().mayHaveTakenEffect) << forbidden.error().message;

    const Result<MetaWeblogPost> read = managerFor("/empty").metaWeblogGetPost("12");
    ASSERT_FALSE(read);
    EXPECT_FALSE(read.error().mayHaveTakenEffect) << read.error().message;
    EXPECT_EQ(read.error().message.find("may have taken effect"), std::string::npos) << read.error().message;
}

// An upload streams its file: cut after the file went out whole, it is
// marked; cut while the file was still going out, it is not.
TEST_F(PublishEndingTest, AStreamedUploadIsMarkedOnlyWhenTheFileWentOutWhole)
{
    const QString file = m_folder.path(QStringLiteral("picture.png"));
    writeFileBytes(file, QByteArray(1 << 20, 'p'));
    const Result<std::string> whole = managerFor("/empty").uploadLocalFile("7", "", fromQtPath(file));
    ASSERT_FALSE(whole);
    EXPECT_TRUE(whole.error().mayHaveTakenEffect) << whole.error().message;
    EXPECT_NE(whole.error().message.find(kWarning), std::string::npos) << whole.error().message;

    // Far more than the socket buffers of both ends hold.
    writeFileBytes(file, QByteArray(64 << 20, 'p'));
    const Result<std::string> cut = managerFor("/early").uploadLocalFile("7", "", fromQtPath(file));
    ASSERT_FALSE(cut);
    EXPECT_FALSE(cut.error().mayHaveTakenEffect) << cut.error().message;
}

} // namespace
