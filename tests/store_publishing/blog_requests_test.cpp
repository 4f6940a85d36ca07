// The exact request bytes of every blog API call, as the recording peer
// received them, against fixtures written from the request rules: member
// order, the application key's place, entity encoding and line-break removal.
//
// The fixture files hold LF line ends for readability; every line of a
// request ends with CR LF, so each LF of a fixture stands for CR LF (an LF
// alone in a request would not match).
#include "blog_support.h"

#include "platform/text/Cp1252.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

namespace {

// The post every publishing case sends: a title with a line break and
// characters the XML writer escapes, a body with characters that become
// numeric references, Windows-1252 bytes that go out as UTF-8 (€ Œ) and a
// reference the editor made for a character outside the code page.
const std::string kTitle = "Tom & Jerry's\r\nCaf\xe9";
const std::string kBody = "<p>Caf\xe9 \x80 \x8c &#20013;</p>\r\n<p>two</p>";

BloggerPost bloggerPost(std::string title = kTitle)
{
    BloggerPost post;
    post.title = std::move(title);
    post.content = kBody;
    return post;
}

struct RequestCase
{
    const char *name; // fixture name; a second request is "<name>.2"
    ApiCode api;
    QByteArray answer; // for every request of the case
    std::function<void(BlogManager &)> run;
    int requests = 1;
};

const QByteArray kTrue = rpcResponse("<value><boolean>1</boolean></value>");
const QByteArray kPostId = rpcResponse("<value><string>55</string></value>");
const QByteArray kEmptyArray = rpcResponse("<value><array><data></data></array></value>");
const QByteArray kEmptyStruct = rpcResponse("<value><struct></struct></value>");

std::vector<RequestCase> requestCases()
{
    std::string id;
    return {
        {"blogger.getUsersBlogs", 1, kEmptyArray, [](BlogManager &m) { m.bloggerGetUsersBlogs(); }},
        {"blogger.getRecentPosts", 1, kEmptyArray, [](BlogManager &m) { m.bloggerGetRecentPosts("7", 10); }},
        {"blogger.getPost", 1, kEmptyStruct, [](BlogManager &m) { m.bloggerGetPost("42"); }},
        {"blogger.newPost", 1, kPostId, [](BlogManager &m) { m.bloggerNewPost("7", bloggerPost(), true); }},
        {"blogger.newPost-untitled", 1, kPostId, [](BlogManager &m) { m.bloggerNewPost("7", bloggerPost(""), true); }},
        {"blogger.editPost", 1, kTrue, [](BlogManager &m) { m.bloggerEditPost("42", bloggerPost(), true); }},
        {"blogger.deletePost", 1, kTrue, [](BlogManager &m) { m.bloggerDeletePost("42"); }},
        {"blogger.getUserInfo", 1, kEmptyStruct, [](BlogManager &m) { m.bloggerGetUserInfo(); }},
        {"blogger2.newPost", 5, kPostId, [](BlogManager &m) { m.blogger2NewPost("7", bloggerPost(), true); }},
        {"blogger2.editPost", 5, kTrue, [](BlogManager &m) { m.blogger2EditPost("7", "42", bloggerPost(), true); }},
        {"blogger2.getPost", 5, kEmptyStruct, [](BlogManager &m) { m.blogger2GetPost("7", "42"); }},
        {"metaWeblog.newPost-family2", 2, kPostId,
         [](BlogManager &m) {
             const CategoryList categories{{"main page", 0}, {"Music & Film", 0}, {"My Photos!", 5}};
             m.metaWeblogNewPostEx("7", kTitle, kBody, &categories, true, "k1 & k2");
         }},
        {"metaWeblog.newPost-family3", 3, kPostId,
         [](BlogManager &m) {
             // Ids 0 and -1 mean "no id" and are left out of the second call.
             const CategoryList categories{{"Peer News", 2}, {"No id", 0}, {"Minus", -1}, {"Other", 9}};
             m.metaWeblogNewPostEx("7", kTitle, kBody, &categories, true, "");
         },
         2},
        {"metaWeblog.editPost-empty", 3, kTrue,
         [](BlogManager &m) { m.metaWeblogEditPostEx("42", "", "", nullptr, true, ""); }},
        {"metaWeblog.newPost-extension", 2, kPostId,
         [](BlogManager &m) {
             MetaWeblogPost post;
             post.title = "T";
             post.description = "D";
             post.extension.hasExtension = true;
             post.extension.mt_excerpt = "ex\xe9";
             post.extension.mt_text_more = "more";
             post.extension.mt_allow_comments = 1;
             post.extension.mt_convert_breaks = "markdown";
             post.extension.mt_keywords = "kw";
             post.extension.mt_tb_ping_urls = {{"http://a.example/tb"}, {"http://b.example/tb?x=1&y=2"}};
             m.metaWeblogNewPost("7", post, false);
         }},
        {"metaWeblog.getPost", 2, kEmptyStruct, [](BlogManager &m) { m.metaWeblogGetPost("42"); }},
        {"metaWeblog.getRecentPosts", 2, kEmptyArray, [](BlogManager &m) { m.metaWeblogGetRecentPosts("7", 5); }},
        {"metaWeblog.getCategories", 2, kEmptyStruct, [](BlogManager &m) { m.metaWeblogGetCategories("7"); }},
        {"metaWeblog.newMediaObject", 3, kPostId,
         [](BlogManager &m) {
             std::string bytes;
             for (int i = 0; i < 60; ++i)
                 bytes += static_cast<char>(i);
             std::istringstream stream(bytes);
             m.metaWeblogNewMediaObject("7", "a.png", stream);
         }},
        {"mt.getCategoryList", 3, kEmptyArray, [](BlogManager &m) { m.mtGetCategoryList("7"); }},
        {"mt.getRecentPostTitles", 3, kEmptyArray, [](BlogManager &m) { m.mtGetRecentPostTitles("7", 3); }},
        {"mt.getPostCategories", 3, kEmptyArray, [](BlogManager &m) { m.mtGetPostCategories("42"); }},
    };
}

QByteArray expectedRequest(const QString &name)
{
    QByteArray text = fixture(QStringLiteral("requests/") + name + QStringLiteral(".xml"));
    text.replace("\n", "\r\n");
    return text;
}

class BlogRequestTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_peer.reset();
        TestPublisher pub;
        pub.port = m_peer.port();
        m_publisher = pub;
    }

    // A manager with one publisher of the given API, loaded.
    std::unique_ptr<BlogManager> managerFor(ApiCode api)
    {
        m_publisher.api = api;
        auto m = std::make_unique<BlogManager>(&m_folder.store());
        EXPECT_TRUE(m->selectPublisher(m_folder.addPublisher(m_publisher)));
        return m;
    }

    BlogTestFolder m_folder;
    BlogPeer &m_peer = BlogPeer::instance();
    TestPublisher m_publisher;
};

TEST_F(BlogRequestTest, EveryCallSendsItsExactRequest)
{
    for (const RequestCase &c : requestCases()) {
        SCOPED_TRACE(c.name);
        m_peer.reset();
        for (int i = 0; i < c.requests; ++i)
            m_peer.answer("*", c.answer);
        auto manager = managerFor(c.api);
        c.run(*manager);
        ASSERT_EQ(m_peer.requestCount(), c.requests);
        for (int i = 1; i <= c.requests; ++i) {
            const QString name = QString::fromLatin1(c.name) + (i > 1 ? QStringLiteral(".%1").arg(i) : QString());
            EXPECT_EQ(m_peer.body(i).toStdString(), expectedRequest(name).toStdString()) << name.toStdString();
        }
        // What the manager keeps of the exchange is the request as sent.
        EXPECT_EQ(manager->lastRequestXml(), m_peer.body(c.requests).toStdString());
        EXPECT_EQ(manager->lastResponseXml(), c.answer.toStdString());
    }
}

TEST_F(BlogRequestTest, HeadersNameTheProgramAndCountTheBytesSent)
{
    m_peer.answer("*", kPostId);
    auto manager = managerFor(SupportedApi::MetaWebLog);
    ASSERT_TRUE(manager->metaWeblogNewPostEx("7", kTitle, kBody, nullptr, true, ""));
    const std::string head = m_peer.head(1).toStdString();
    EXPECT_EQ(head.substr(0, head.find("\r\n")), "POST /RPC2 HTTP/1.0");
    EXPECT_NE(head.find("User-Agent: Pelora\n"), std::string::npos) << head;
    EXPECT_NE(head.find("Content-Type: text/xml\n"), std::string::npos) << head;
    EXPECT_NE(head.find("Accept: */*\n"), std::string::npos) << head;
    EXPECT_NE(head.find("Content-Length: " + std::to_string(m_peer.body(1).size()) + "\n"), std::string::npos) << head;
}

} // namespace
