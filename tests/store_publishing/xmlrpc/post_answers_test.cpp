// Answers as large as what a user can publish: a 20 MB post comes back
// through getPost, 10,000 recent posts with real bodies are listed by their
// titles alone, and an answer that never ends is still cut with a clear
// error. The same from Python's xmlrpc.server, whose answers name no
// encoding, costs no more.
#include "../blog_support.h"
#include "platform/call_probe.h"

#include "support/PostAnswerText.h"
#include "support/Sanitizers.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <malloc.h>

namespace {

constexpr long long kMB = 1024 * 1024;

std::string str(const std::string &s)
{
    return "<value><string>" + s + "</string></value>";
}
std::string member(const std::string &name, const std::string &value)
{
    return "<member><name>" + name + "</name>" + value + "</member>";
}

struct Blog
{
    BlogTestFolder folder;
    std::unique_ptr<BlogManager> manager;
    int32_t id = 0;

    Blog(int port, const std::string &endPoint = "/RPC2")
    {
        TestPublisher pub;
        pub.port = port;
        pub.endPoint = endPoint;
        pub.api = SupportedApi::MetaWebLog;
        id = folder.addPublisher(pub);
        manager = std::make_unique<BlogManager>(&folder.store());
        EXPECT_TRUE(manager->selectPublisher(id));
    }
};

TEST(PostAnswers, ATwentyMegabytePostIsFetched)
{
    BlogPeer &peer = BlogPeer::instance();
    peer.reset();
    const std::string body = escapedBody(20 * kMB, 1);
    const QByteArray answer = rpcResponse("<value><struct>" + member("postid", str("20")) + member("title", str("Long"))
                                          + member("description", str(body)) + "</struct></value>");
    ASSERT_GT(answer.size(), qsizetype(http::kMaxAnswerBytes)) << "the answer must be over the general cap";
    peer.answer("metaWeblog.getPost", answer);
    peer.answer("mt.getPostCategories", rpcResponse("<value><array><data></data></array></value>"));
    Blog blog(peer.port());
    ASSERT_TRUE(resetPeakMemory()) << "cannot reset the peak of resident memory";
    const long long before = procStatusBytes("VmRSS");
    const Result<MetaWeblogPost> fetched = blog.manager->metaWeblogGetPost("20");
    ASSERT_TRUE(fetched);
    const MetaWeblogPost &post = *fetched;
    const long long growth = procStatusBytes("VmHWM") - before;
    ::testing::Test::RecordProperty("peak_growth_mb", std::to_string(growth / kMB));
    // The answer is read while it arrives: the post's text is held as it is
    // read and once more as the post, never as the answer's 35 MB besides.
    if (kMemoryIsMeasurable) {
        EXPECT_LT(growth, static_cast<long long>(post.description.size()) * 5 / 2)
            << "peak growth " << growth / kMB << " MB";
    }
    EXPECT_EQ(post.title, "Long");
    // The wire's escapes read back, "é" as its one Windows-1252 byte.
    const std::string paragraph = plainParagraph(1);
    ASSERT_GE(post.description.size(), size_t(20 * kMB));
    ASSERT_EQ(post.description.size() % paragraph.size(), 0u);
    EXPECT_EQ(post.description.substr(0, paragraph.size()), paragraph);
    EXPECT_EQ(post.description.substr(post.description.size() - paragraph.size()), paragraph);
}

// Every call whose answer carries whole posts, of every family, takes an
// answer over the general cap: one post (getPost) or a list of them, and the
// lists read for their titles alone.
TEST(PostAnswers, EveryCallThatCarriesPostsTakesAnAnswerOverTheGeneralCap)
{
    BlogPeer &peer = BlogPeer::instance();
    const std::string body = escapedBody(http::kMaxAnswerBytes + kMB, 2);
    // A post of each family, its text in the member that family reads.
    const auto post = [&](const char *textMember) {
        const std::string text = std::string(textMember) == "content" ? "&lt;title&gt;Big&lt;/title&gt;" + body : body;
        return "<value><struct>"
               + member("dateCreated", "<value><dateTime.iso8601>20050102T10:20:30</dateTime.iso8601></value>")
               + member("userid", str("1")) + member("postid", str("5")) + member("title", str("Big"))
               + member(textMember, str(text)) + "</struct></value>";
    };
    const size_t large = http::kMaxAnswerBytes;
    struct Case
    {
        const char *name;
        const char *textMember;
        bool isList;
        // The size of the text the call read, or its error.
        std::function<Result<size_t>(BlogManager &)> call;
    };
    const auto size = [](const auto &r, auto text) -> Result<size_t> {
        if (!r)
            return r.error();
        return text(*r);
    };
    const auto titles = [&](const Result<PostTitles> &r) {
        return size(r, [&](const PostTitles &t) { return t.size() == 1 && t[0].postid == "5" ? large : 0; });
    };
    const Case cases[] = {
        {"Blogger 1 getPost", "content", false,
         [&](BlogManager &m) {
             return size(m.bloggerGetPost("5"), [](const BloggerPost &p) { return p.content.size(); });
         }},
        {"Blogger 1 getRecentPosts", "content", true,
         [&](BlogManager &m) {
             return size(m.bloggerGetRecentPosts("7", 1),
                         [](const BloggerPosts &p) { return p.empty() ? 0 : p[0].content.size(); });
         }},
        {"Blogger 1 titles", "content", true,
         [&](BlogManager &m) { return titles(m.bloggerGetRecentPostTitles("7", 1)); }},
        {"Blogger 2 getPost", "body", false,
         [&](BlogManager &m) {
             return size(m.blogger2GetPost("7", "5"), [](const BloggerPost &p) { return p.content.size(); });
         }},
        {"MetaWeblog getPost", "description", false,
         [&](BlogManager &m) {
             return size(m.metaWeblogGetPost("5"), [](const MetaWeblogPost &p) { return p.description.size(); });
         }},
        {"MetaWeblog getRecentPosts", "description", true,
         [&](BlogManager &m) {
             return size(m.metaWeblogGetRecentPosts("7", 1, false),
                         [](const MetaWeblogPosts &p) { return p.empty() ? 0 : p[0].description.size(); });
         }},
        {"MetaWeblog titles", "description", true,
         [&](BlogManager &m) { return titles(m.metaWeblogGetRecentPostTitles("7", 1)); }},
        {"Movable Type titles", "description", true,
         [&](BlogManager &m) { return titles(m.mtGetRecentPostTitles("7", 1)); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string one = post(c.textMember);
        const QByteArray answer = rpcResponse(c.isList ? "<value><array><data>" + one + "</data></array></value>" : one);
        ASSERT_GT(answer.size(), qsizetype(http::kMaxAnswerBytes));
        peer.reset();
        peer.answer("*", answer);
        Blog blog(peer.port());
        const Result<size_t> read = c.call(*blog.manager);
        if (!read)
            ADD_FAILURE() << read.error().message;
        else
            EXPECT_GE(*read, large);
    }
}

// A server that streams without end, for a post and for a list: the raised
// cap still ends the call, with the error that says so, in bounded memory.
TEST(PostAnswers, AnEndlessAnswerIsStillCut)
{
    ScriptPeer peer(QStringLiteral("store_publishing/xmlrpc/peers/slow_peer.py"));
    ASSERT_NE(peer.port(), 0);
    Blog blog(peer.port(), "/endless");
    const std::string expected = "The answer of 127.0.0.1:" + std::to_string(peer.port()) + " is larger than "
                                 + std::to_string(rpcMaxPostAnswerBytes / kMB) + " MB; the call was stopped.";
    struct Case
    {
        const char *name;
        // The call's error, nullopt when it succeeded.
        std::function<std::optional<BlogError>(BlogManager &)> call;
    };
    const Case cases[] = {
        {"getPost",
         [](BlogManager &m) -> std::optional<BlogError> {
             const Result<MetaWeblogPost> post = m.metaWeblogGetPost("1");
             return post ? std::nullopt : std::optional(post.error());
         }},
        {"titles",
         [](BlogManager &m) -> std::optional<BlogError> {
             const Result<PostTitles> titles = m.metaWeblogGetRecentPostTitles("7", 10);
             return titles ? std::nullopt : std::optional(titles.error());
         }},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(resetPeakMemory()) << "cannot reset the peak of resident memory";
        const std::optional<BlogError> error = c.call(*blog.manager);
        if (!error) {
            ADD_FAILURE() << c.name << ": no error";
        } else {
            EXPECT_EQ(error->kind, BlogErrorKind::Transport) << c.name;
            EXPECT_EQ(error->message, expected) << c.name;
            try {
                std::rethrow_exception(error->exception);
            } catch (const http::HttpError &e) {
                EXPECT_EQ(e.cause(), http::HttpError::Cause::TooLarge) << c.name << ": " << e.what();
            } catch (...) {
                ADD_FAILURE() << c.name << ": not the HTTP client's error";
            }
        }
        const long long peak = procStatusBytes("VmHWM");
        ::testing::Test::RecordProperty(std::string("peak_rss_mb_") + c.name, std::to_string(peak / kMB));
        if (kMemoryIsMeasurable) {
            EXPECT_LT(peak, static_cast<long long>(rpcMaxPostAnswerBytes) * 3)
                << c.name << ": peak " << peak / kMB << " MB";
        }
    }
}

TEST(PostAnswers, TenThousandPostsAreListedByTheirTitles)
{
    BlogPeer &peer = BlogPeer::instance();
    peer.reset();
    constexpr int kPosts = 10000;
    std::string items;
    items.reserve(size_t{kPosts} * 9200);
    for (int i = 1; i <= kPosts; ++i) {
        const std::string n = std::to_string(i);
        items += "<value><struct>"
                 + member("dateCreated", "<value><dateTime.iso8601>20050102T10:20:30</dateTime.iso8601></value>")
                 + member("userid", "<value><int>1</int></value>")
                 + member("postid", "<value><int>" + n + "</int></value>")
                 + member("description", str(escapedBody(8800, i)))
                 + member("categories", "<value><array><data>" + str("News") + "</data></array></value>")
                 + member("Title", str("Post " + n + " &amp; more")) + member("link", str("http://example.com/" + n))
                 + "</struct></value>";
    }
    const QByteArray answer = rpcResponse("<value><array><data>" + items + "</data></array></value>");
    items = {};
    ASSERT_GT(answer.size(), 100 * kMB) << "the harness's answer was 106 MB";
    peer.answer("metaWeblog.getRecentPosts", answer);
    Blog blog(peer.port());
    ASSERT_TRUE(resetPeakMemory()) << "cannot reset the peak of resident memory";
    const long long before = procStatusBytes("VmRSS");
    const Result<PostTitles> titles = blog.manager->getRecentPostTitles("7", kPosts, blog.id);
    ASSERT_TRUE(titles);
    const long long growth = procStatusBytes("VmHWM") - before;
    ::testing::Test::RecordProperty("peak_growth_mb", std::to_string(growth / kMB));
    // Read while it arrives: the list costs its titles, not the answer's
    // 106 MB.
    if (kMemoryIsMeasurable) {
        EXPECT_LT(growth, 16 * kMB) << "peak growth " << growth / kMB << " MB";
    }
    ASSERT_EQ(titles->size(), size_t{kPosts});
    for (int i : {0, 1, 4999, kPosts - 1}) {
        EXPECT_EQ((*titles)[i].postid, std::to_string(i + 1));
        EXPECT_EQ((*titles)[i].title, "Post " + std::to_string(i + 1) + " & more");
        EXPECT_EQ((*titles)[i].userid, "1");
        EXPECT_EQ((*titles)[i].dateCreated.year, 2005);
    }
    // Only the first pages of the answer are kept for diagnosis.
    EXPECT_LT(blog.manager->lastResponseXml().size(), size_t{100 * 1024});
    EXPECT_EQ(blog.manager->lastResponseXml().rfind(" bytes in all]"), blog.manager->lastResponseXml().size() - 14);
    EXPECT_EQ(peer.methods(), std::vector<std::string>{"metaWeblog.getRecentPosts"});
}

// Python's xmlrpc.server declares no encoding ("<?xml version='1.0'?>"),
// which XML makes UTF-8: such an answer is read as it arrives, in the
// memory of one that names UTF-8, and every character comes out right.
TEST(PostAnswers, AnswersWithoutANamedEncodingAreReadAsTheyArrive)
{
    struct Row
    {
        const char *name;
        QStringList peerArgs; // the encoding the declaration names
    };
    const Row rows[] = {
        {"UTF-8 named", {QStringLiteral("UTF-8")}},
        {"no encoding named", {}},
    };
    // The server's texts (python_blog_peer.py) in Windows-1252: the euro
    // sign is 0x80, the characters outside it are references.
    const auto title = [](int n) { return "Post " + std::to_string(n) + " & <more> caf\xe9 \x80 &#20013; &#128512;"; };
    const auto paragraph = [](int n) {
        return "<P>" + std::to_string(n) + " caf\xe9 &amp; \x80 &#20013; &#128512; <B>bold</B></P>\r\n";
    };
    constexpr int kPosts = 10000;
    for (const Row &row : rows) {
        ScriptPeer peer(QStringLiteral("store_publishing/xmlrpc/peers/python_blog_peer.py"), row.peerArgs);
        ASSERT_NE(peer.port(), 0) << row.name;
        Blog blog(peer.port());
        // The first call of the process sets up what every later call uses
        // (the HTTP client, its threads): not what an answer costs.
        ASSERT_TRUE(blog.manager->getRecentPostTitles("7", 1, blog.id)) << row.name;

        // Memory the row before freed is given back, so each row's peak
        // starts from the same place.
        ::malloc_trim(0);
        ASSERT_TRUE(resetPeakMemory()) << "cannot reset the peak of resident memory";
        long long before = procStatusBytes("VmRSS");
        const Result<PostTitles> titles = blog.manager->getRecentPostTitles("7", kPosts, blog.id);
        ASSERT_TRUE(titles) << row.name << ": " << titles.error().message;
        long long growth = procStatusBytes("VmHWM") - before;
        ::testing::Test::RecordProperty(std::string("list_peak_growth_mb_") + row.name, std::to_string(growth / kMB));
        // The answer is over 100 MB; the list keeps its titles.
        if (kMemoryIsMeasurable) {
            EXPECT_LT(growth, 16 * kMB) << row.name << ": peak growth " << growth / kMB << " MB";
        }
        ASSERT_EQ(titles->size(), size_t{kPosts}) << row.name;
        int wrong = 0;
        for (int i = 0; i < kPosts; ++i) {
            const PostTitle &t = (*titles)[size_t(i)];
            if (t.title != title(i + 1) || t.postid != std::to_string(i + 1) || t.userid != "1") {
                if (wrong++ == 0) {
                    ADD_FAILURE() << row.name << ": post " << i + 1 << " read as \"" << t.title << "\", id "
                                  << t.postid;
                }
            }
        }
        EXPECT_EQ(wrong, 0) << row.name;

        ::malloc_trim(0);
        ASSERT_TRUE(resetPeakMemory()) << "cannot reset the peak of resident memory";
        before = procStatusBytes("VmRSS");
        const Result<MetaWeblogPost> fetched = blog.manager->metaWeblogGetPost("1");
        ASSERT_TRUE(fetched) << row.name << ": " << fetched.error().message;
        const MetaWeblogPost &post = *fetched;
        growth = procStatusBytes("VmHWM") - before;
        ::testing::Test::RecordProperty(std::string("post_peak_growth_mb_") + row.name, std::to_string(growth / kMB));
        // The post's text as it is read and once more as the post, never
        // the answer's 32 MB besides.
        if (kMemoryIsMeasurable) {
            EXPECT_LT(growth, static_cast<long long>(post.description.size()) * 5 / 2)
                << row.name << ": peak growth " << growth / kMB << " MB";
        }
        EXPECT_EQ(post.title, title(0)) << row.name;
        std::string expected;
        for (int n = 1; expected.size() < post.description.size(); ++n)
            expected += paragraph(n);
        ASSERT_GE(post.description.size(), size_t(20 * kMB)) << row.name;
        const auto differ = std::mismatch(expected.begin(), expected.end(), post.description.begin(),
                                          post.description.end());
        EXPECT_TRUE(differ.first == expected.end() && differ.second == post.description.end())
            << row.name << ": the post differs at byte " << (differ.second - post.description.begin()) << ": \""
            << post.description.substr(size_t(differ.second - post.description.begin()), 60) << "\"";
    }
}

} // namespace
