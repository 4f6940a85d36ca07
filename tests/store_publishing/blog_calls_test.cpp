// Answers through the scripted peer: what each reader makes of real and
// unusual answers (saved WordPress answers among them), faults, and the
// operations' boxes and call sequences, Blogger 2 included (WordPress has
// no Blogger 2 API).
#include "blog_support.h"

#include "platform/widgets/ErrorHandling.h"
#include "support/TestMessages.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Wraps text as an XML-RPC string value without escaping it, so callers pass markup already
// escaped, as in "&lt;title&gt;", and the reader under test must unescape it.
std::string str(const std::string &s)
{
    return "<value><string>" + s + "</string></value>";
}
// Builds an XML-RPC int value; the tests use it where a server may send a number in place of text,
// such as post, blog and user ids.
std::string integer(int i)
{
    return "<value><int>" + std::to_string(i) + "</int></value>";
}
// Together with structOf and arrayOf, this composes answers by plain concatenation: member pairs a
// name with an already wrapped value, and arrayOf("") gives an array with no items, which the
// tests use for empty lists.
std::string member(const std::string &name, const std::string &value)
{
    return "<member><name>" + name + "</name>" + value + "</member>";
}
std::string structOf(const std::string &members)
{
    return "<value><struct>" + members + "</struct></value>";
}
std::string arrayOf(const std::string &values)
{
    return "<value><array><data>" + values + "</data></array></value>";
}
// kDate and kDateValue name the same moment, once as wire text and once as the parsed struct, so
// EXPECT_EQ against kDateValue checks the date parser field by field.
const std::string kDate = "<value><dateTime.iso8601>20050102T10:20:30</dateTime.iso8601></value>";

const RpcDateTime kDateValue{2005, 1, 2, 10, 20, 30};

// Fixture shared by every test: one scripted peer for the whole process, a fresh folder holding
// the publisher store, and the manager built over that store.
class BlogCallTest : public ::testing::Test
{
protected:
    // The peer is a process-wide singleton, so queued answers, recorded requests and the request
    // count would leak from one test into the next without this reset.
    void SetUp() override { m_peer.reset(); }

    // A manager with a publisher of that API loaded.
    BlogManager &manager(ApiCode api)
    {
        // Each call adds one more publisher to the store and replaces m_manager, which destroys
        // the previous manager; a reference returned by an earlier call must not be used after a
        // later one.
        TestPublisher pub;
        pub.port = m_peer.port();
        pub.api = api;
        // The new publisher's id is kept because the operations such as publishContent and
        // getCategoryNames take it as their last argument.
        m_id = m_folder.addPublisher(pub);
        m_manager = std::make_unique<BlogManager>(&m_folder.store());
        // EXPECT rather than ASSERT because gtest's ASSERT macros return from the enclosing
        // function, which only compiles in functions that return void.
        EXPECT_TRUE(m_manager->selectPublisher(m_id));
        return *m_manager;
    }

    // Wraps a bare value in a full method response. m_peer.answer itself takes raw bytes, so
    // faults, fixtures and broken payloads go to it directly. Answers queued for one method are
    // handed out in order, as PublishingTwiceCreatesTwoPosts relies on, and "*" serves any method.
    void answer(const std::string &method, const std::string &valueXml)
    {
        m_peer.answer(method, rpcResponse(valueXml));
    }

    // Owns the temporary folder and the store the managers read their publishers from.
    BlogTestFolder m_folder;
    BlogPeer &m_peer = BlogPeer::instance();
    std::unique_ptr<BlogManager> m_manager;
    // Id of the publisher added by the latest manager() call.
    int32_t m_id = 0;
};

// --- Readers ---------------------------------------------------------------------

TEST_F(BlogCallTest, RecentPostsKeepThePlaceOfItemsThatAreNoStruct)
{
    // Three items: a complete post, a bare string and a struct whose dateCreated is an empty
    // string. The reader must keep one entry per item, so indices still match the answer.
    answer("blogger.getRecentPosts",
           arrayOf(structOf(member("dateCreated", kDate) + member("userid", str("u1"))
                            + member("postId", integer(12)) // WordPress-style numeric id
                            + member("content", str("&lt;title&gt;Hi&lt;/title&gt;Body")))
                   + str("not a post")
                   // An empty dateCreated is no date: the entry keeps its own.
                   + structOf(member("dateCreated", str("")) + member("content", str("Plain")))));
    // The result converts to bool for success, and * gives the value; the same Result shape is
    // used by every call below.
    const Result<BloggerPosts> read = manager(1).bloggerGetRecentPosts("7", 3);
    ASSERT_TRUE(read);
    const BloggerPosts &posts = *read;
    ASSERT_EQ(posts.size(), 3u);
    EXPECT_EQ(posts[0].dateCreated, kDateValue);
    EXPECT_EQ(posts[0].userid, "u1");
    // The member is spelled postId and sent as an int, yet it lands in postid as the text "12".
    EXPECT_EQ(posts[0].postid, "12");
    // The escaped <title> pair is taken off the content: the text inside becomes the title and
    // only the rest stays as content.
    EXPECT_EQ(posts[0].title, "Hi");
    EXPECT_EQ(posts[0].content, "Body");
    // The bare string item yields a default, empty post in its slot rather than an error or a
    // skipped entry.
    EXPECT_EQ(posts[1].postid, "");
    EXPECT_EQ(posts[1].content, "");
    // An empty dateCreated string leaves the date at its default value instead of failing the
    // whole list.
    EXPECT_EQ(posts[2].dateCreated, RpcDateTime{});
    EXPECT_EQ(posts[2].title, "");
    EXPECT_EQ(posts[2].content, "Plain");
}

TEST_F(BlogCallTest, UsersBlogsNeedAllThreeMembers)
{
    // A saved server answer, served for any method, checks the reader against real output.
    m_peer.answer("*", fixture(QStringLiteral("answers/wordpress-getUsersBlogs.xml")));
    BlogManager &m = manager(1);
    const Result<UserBlogs> blogs = m.bloggerGetUsersBlogs();
    ASSERT_TRUE(blogs);
    ASSERT_EQ(blogs->size(), 1u);
    EXPECT_EQ((*blogs)[0].url, "http://127.0.0.1:8089/");
    EXPECT_EQ((*blogs)[0].blogid, "1");
    EXPECT_EQ((*blogs)[0].blogName, "Peer Test Blog");

    // blogid as an int is acceptable, but a missing blogName makes the whole call fail as
    // unreadable, with the key in the message and the method name in concerns.
    answer("*", arrayOf(structOf(member("url", str("u")) + member("blogid", integer(1)))));
    const Result<UserBlogs> incomplete = m.bloggerGetUsersBlogs();
    ASSERT_FALSE(incomplete);
    EXPECT_EQ(incomplete.error().kind, BlogErrorKind::UnreadableAnswer);
    EXPECT_EQ(incomplete.error().message, "Key [blogName] not found");
    EXPECT_EQ(incomplete.error().concerns, "blogger.getUsersBlogs");

    // An array with no items is well formed yet holds no blog, so it is reported as an unexpected
    // answer, not an unreadable one.
    answer("*", arrayOf(""));
    const Result<UserBlogs> none = m.bloggerGetUsersBlogs();
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().kind, BlogErrorKind::UnexpectedAnswer);
}

TEST_F(BlogCallTest, NewPostIdsComeAsStringOrInteger)
{
    // Each case feeds the same answer to the three new-post calls, which must agree: only a
    // non-empty string or an int gives an id, and every other shape fails as an unexpected answer.
    struct Case
    {
        const char *name;
        std::string answer;
        bool ok;
        const char *id;
    };
    const Case cases[] = {
        {"string", str("55"), true, "55"},
        {"integer", integer(56), true, "56"},
        {"empty string", str(""), false, ""},
        {"boolean", "<value><boolean>1</boolean></value>", false, ""},
        {"struct", structOf(member("postid", str("57"))), false, ""},
    };
    BlogManager &m = manager(2);
    for (const Case &c : cases) {
        // One answer is queued per method so that each of the three calls below takes its own.
        for (const char *method : {"metaWeblog.newPost", "blogger.newPost", "blogger2.newPost"})
            answer(method, c.answer);
        // A braced list evaluates its elements left to right, so the three calls run in the order
        // the answers were queued; each Result is copied into the list.
        for (const Result<std::string> &id : {m.metaWeblogNewPostEx("7", "T", "B", nullptr, true, ""),
                                              m.bloggerNewPost("7", {}, true), m.blogger2NewPost("7", {}, true)}) {
            EXPECT_EQ(id.hasValue(), c.ok) << c.name;
            if (id) {
                EXPECT_EQ(*id, c.id) << c.name;
            } else {
                EXPECT_EQ(id.error().kind, BlogErrorKind::UnexpectedAnswer) << c.name;
            }
        }
    }
}

TEST_F(BlogCallTest, CategoriesComeAsAStructOrAnArray)
{
    // Categories are read in member order. description may be missing and then becomes empty,
    // while htmlUrl and rssUrl are required, as the failure case below shows.
    BlogManager &m = manager(2);
    // The older form: a struct of structs whose member names are not used.
    answer("*", structOf(member("One", structOf(member("description", str("Main Page")) + member("htmlUrl", str("h1"))
                                                + member("rssUrl", str("r1"))))
                         + member("Two", structOf(member("htmlUrl", str("h2")) + member("rssUrl", str("r2"))))));
    Result<MetaWeblogCategories> items = m.metaWeblogGetCategories("7");
    ASSERT_TRUE(items);
    ASSERT_EQ(items->size(), 2u);
    EXPECT_EQ((*items)[0].description, "Main Page");
    EXPECT_EQ((*items)[0].htmlUrl, "h1");
    EXPECT_EQ((*items)[1].description, "");
    EXPECT_EQ((*items)[1].rssUrl, "r2");

    // WordPress's form: an array of structs.
    m_peer.answer("*", fixture(QStringLiteral("answers/wordpress-getCategories.xml")));
    items = m.metaWeblogGetCategories("7");
    ASSERT_TRUE(items);
    ASSERT_EQ(items->size(), 2u);
    EXPECT_EQ((*items)[0].description, "Peer News");
    EXPECT_EQ((*items)[1].htmlUrl, "http://127.0.0.1:8089/category/uncategorized/");

    // An item missing rssUrl fails the whole call, naming the first missing key.
    answer("*", structOf(member("One", structOf(member("htmlUrl", str("h1"))))));
    items = m.metaWeblogGetCategories("7");
    ASSERT_FALSE(items);
    EXPECT_EQ(items.error().kind, BlogErrorKind::UnreadableAnswer);
    EXPECT_EQ(items.error().message, "Key [rssUrl] not found");

    // A string where a struct or array should be is an unexpected answer.
    answer("*", str("none"));
    items = m.metaWeblogGetCategories("7");
    ASSERT_FALSE(items);
    EXPECT_EQ(items.error().kind, BlogErrorKind::UnexpectedAnswer);
}

TEST_F(BlogCallTest, PostTitlesNeedTheirIds)
{
    // In the title list, title may be missing and becomes empty, and a userid sent as an int
    // becomes "1"; postid is required.
    BlogManager &m = manager(3);
    answer("*",
           arrayOf(structOf(member("dateCreated", kDate) + member("userid", integer(1)) + member("postid", str("9")))));
    Result<PostTitles> titles = m.mtGetRecentPostTitles("7", 3);
    ASSERT_TRUE(titles);
    ASSERT_EQ(titles->size(), 1u);
    EXPECT_EQ((*titles)[0].title, "");
    EXPECT_EQ((*titles)[0].userid, "1");
    EXPECT_EQ((*titles)[0].dateCreated, kDateValue);

    answer("*",
           arrayOf(structOf(member("dateCreated", kDate) + member("userid", str("1")) + member("title", str("T")))));
    titles = m.mtGetRecentPostTitles("7", 3);
    ASSERT_FALSE(titles);
    EXPECT_EQ(titles.error().kind, BlogErrorKind::UnreadableAnswer);
    EXPECT_EQ(titles.error().message, "Key [postid] not found");
}

TEST_F(BlogCallTest, MetaWeblogPostsReadCategoriesByFamily)
{
    // Family 2: the names inside the post, without ids.
    m_peer.answer("*", fixture(QStringLiteral("answers/wordpress-getPost.xml")));
    // Family 2 takes categories from inside the post. A category with no id gets "-1", and the
    // whole read is one request.
    Result<MetaWeblogPost> fetched = manager(2).metaWeblogGetPost("1");
    ASSERT_TRUE(fetched);
    const MetaWeblogPost *post = &*fetched;
    EXPECT_EQ(post->title, "Hello world!");
    EXPECT_EQ(post->postid, "1");
    EXPECT_EQ(post->userid, "1");
    EXPECT_EQ(post->link, "http://127.0.0.1:8089/2026/12/12/hello-world/");
    EXPECT_EQ(post->description.substr(0, 22), "<!-- wp:paragraph -->\n");
    ASSERT_EQ(post->categories.size(), 1u);
    EXPECT_EQ(post->categories[0].categoryName, "Uncategorized");
    EXPECT_EQ(post->categories[0].categoryId, "-1");
    EXPECT_EQ(post->extension.mt_allow_comments, 1);
    EXPECT_TRUE(post->extension.hasExtension);
    EXPECT_EQ(m_peer.requestCount(), 1);

    // Family 3: one more call per post for the categories with their ids.
    m_peer.reset();
    m_peer.answer("metaWeblog.getPost", fixture(QStringLiteral("answers/wordpress-getPost.xml")));
    answer("mt.getPostCategories",
           arrayOf(structOf(member("categoryName", str("Peer News")) + member("categoryId", str("2"))
                            + member("isPrimary", "<value><boolean>1</boolean></value>"))));
    // Family 3 makes a second request, mt.getPostCategories, and the categories with ids come from
    // it rather than from the post.
    fetched = manager(SupportedApi::WordPress).metaWeblogGetPost("1");
    ASSERT_TRUE(fetched);
    post = &*fetched;
    EXPECT_EQ(m_peer.methods(), (std::vector<std::string>{"metaWeblog.getPost", "mt.getPostCategories"}));
    ASSERT_EQ(post->categories.size(), 1u);
    EXPECT_EQ(post->categories[0].categoryId, "2");
    EXPECT_EQ(post->categories[0].categoryName, "Peer News");

    // Without any mt_ member and without categories.
    answer("*", structOf(member("postid", str("3")) + member("title", str("x")) + member("mt_excerpt", str(""))));
    const Result<MetaWeblogPost> plain = manager(2).metaWeblogGetPost("3");
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->extension.hasExtension);
    EXPECT_TRUE(plain->categories.empty());
}

TEST_F(BlogCallTest, MediaAddressComesAsStringOrStructUrl)
{
    // The address may come as a string or as a struct's url member. A struct without url or an int
    // fails, which the cases mark with an empty expected address.
    BlogManager &m = manager(3);
    const std::pair<std::string, std::string> cases[] = {
        {str("http://blog/a.png"), "http://blog/a.png"},
        {structOf(member("file", str("a.png")) + member("url", str("http://blog/u/a.png"))), "http://blog/u/a.png"},
        {structOf(member("file", str("a.png"))), ""},
        {integer(5), ""},
    };
    for (const auto &[answerXml, address] : cases) {
        answer("*", answerXml);
        // Each round needs a fresh stream, because the upload reads the bytes out of it.
        std::istringstream bytes("png");
        const Result<std::string> got = m.metaWeblogNewMediaObject("7", "a.png", bytes);
        EXPECT_EQ(got.hasValue(), !address.empty()) << answerXml;
        if (got) {
            EXPECT_EQ(*got, address);
        }
    }
}

TEST_F(BlogCallTest, UploadTakesTheLocalFilesNameAndBytes)
{
    const QString file = m_folder.path(QStringLiteral("a.png"));
    writeFileBytes(file, QByteArray("\x89PNG\r\n\x1a\n", 8));
    answer("*", str("http://blog/a.png"));
    // An empty name lets the local file's own name be sent, as the body check below shows.
    const Result<std::string> address = manager(3).uploadLocalFile("7", "", fromQtPath(file));
    ASSERT_TRUE(address);
    EXPECT_EQ(*address, "http://blog/a.png");
    // Bodies are numbered from 1 in request order.
    const QByteArray body = m_peer.body(1);
    // The match includes the line break and indentation between name and value, so it also fixes
    // the request's layout.
    EXPECT_NE(body.indexOf("<name>name</name>\r\n      <value><string>a.png</string>"), -1);
    // The file's eight bytes must arrive base64 encoded in the request.
    EXPECT_NE(body.indexOf("<value><base64>iVBORw0KGgo=</base64></value>"), -1) << body.toStdString();
}

// --- Faults and transport errors -------------------------------------------------------

TEST_F(BlogCallTest, FaultsAndLibraryErrorsRaiseWithTheirCode)
{
    // Codes below 600 come from the server's own fault and are shown as sent. 600 and 601 are the
    // codes for an empty answer and for one that is not XML; those are unreadable answers that may
    // have taken effect.
    struct Case
    {
        const char *name;
        QByteArray answer;
        int status;
        int code;
        const char *message;
    };
    const Case cases[] = {
        {"WordPress fault", fixture(QStringLiteral("answers/wordpress-fault.xml")), 200, 404, "Invalid post ID."},
        {"empty answer", "", 200, 600, "The xml-rpc server returned a empty response"},
        {"no XML", "<html>Service unavailable</html>", 200, 601, "Invalid payload received from xml-rpc server"},
    };
    BlogManager &m = manager(2);
    for (const Case &c : cases) {
        // Every case answers with status 200, so only the payload differs between them.
        m_peer.answer("*", c.answer, c.status);
        const Result<MetaWeblogPost> post = m.metaWeblogGetPost("99999");
        if (post) {
            ADD_FAILURE() << c.name << ": no error";
        } else {
            const BlogError &e = post.error();
            EXPECT_EQ(e.kind, c.code < 600 ? BlogErrorKind::ServerFault : BlogErrorKind::UnreadableAnswer) << c.name;
            EXPECT_EQ(e.faultCode, c.code) << c.name;
            // An answer that came but cannot be read followed a request the
            // server took whole.
            EXPECT_EQ(e.mayHaveTakenEffect, c.code >= 600) << c.name;
            const std::string what = e.message;
            if (c.code < 600) {
                EXPECT_EQ(what, c.message) << c.name;
                continue;
            }
            // An unreadable answer keeps the caller's words, names the
            // server and warns that the call may have taken effect.
            EXPECT_EQ(what.rfind(std::string(c.message) + " (http://127.0.0.1:" + std::to_string(m_peer.port()), 0), 0u)
                << what;
            EXPECT_NE(what.find("the operation may have taken effect on the server: check the blog before trying "
                                "again."),
                      std::string::npos)
                << what;
        }
    }
    // A 500 status is a transport error rather than a fault: the HTTP client's exception is kept
    // in the error, and its what() text is the message.
    m_peer.answer("*", "<html>broken</html>", 500);
    const Result<UserInfo> info = m.bloggerGetUserInfo();
    ASSERT_FALSE(info);
    EXPECT_EQ(info.error().kind, BlogErrorKind::Transport);
    ASSERT_TRUE(info.error().exception);
    // Rethrowing is the only way to find out the stored exception's type.
    try {
        std::rethrow_exception(info.error().exception);
    } catch (const http::HttpError &e) {
        EXPECT_EQ(e.statusCode(), 500);
        EXPECT_EQ(info.error().message, e.what());
    } catch (...) {
        ADD_FAILURE() << "not the HTTP client's error";
    }
}

TEST_F(BlogCallTest, UncaughtFaultsReachTheHookWithTheirCode)
{
    // Collects the messages the code shows, so their kinds and texts can be checked.
    TestMessages messages;
    setExceptionHook(blogExceptionHandler);
    m_peer.answer("*", fixture(QStringLiteral("answers/wordpress-fault.xml")));
    BlogManager &m = manager(1);
    // The editor's Get Post calls the API directly and lets the error's
    // exception travel.
    guarded([&] {
        const Result<BloggerPost> post = m.bloggerGetPost("99999");
        ASSERT_FALSE(post);
        std::rethrow_exception(post.error().exception);
    });
    setExceptionHook({});
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].kind, MessageKind::Information);
    // The hook shows a server fault as information, with its code and the server's text.
    EXPECT_EQ(messages.shown[0].text, "Blog Server returned error #404 :\r\n\r\nInvalid post ID.");
}

// --- Operations ------------------------------------------------------------------------

TEST_F(BlogCallTest, PublishingTwiceCreatesTwoPosts)
{
    TestMessages messages;
    answer("metaWeblog.newPost", str("101"));
    answer("metaWeblog.newPost", str("102"));
    // Called only for its effect of loading the publisher; the test then goes through m_manager
    // and m_id.
    manager(2);
    // The manager itself keeps no post: it hands the new id to its caller,
    // which decides whether the next Post updates that post.
    const Result<std::string> id1 = m_manager->publishContent("T", "B", nullptr, "", m_id);
    // Two identical publishes take the two queued answers in order and create two posts; no update
    // is made between them.
    const Result<std::string> id2 = m_manager->publishContent("T", "B", nullptr, "", m_id);
    ASSERT_TRUE(id1);
    ASSERT_TRUE(id2);
    EXPECT_EQ(*id1, "101");
    EXPECT_EQ(*id2, "102");
    EXPECT_EQ(m_peer.requestCount(), 2);
    EXPECT_EQ(messages.texts(),
              (std::vector<std::string>{"Content Published to PostID 101", "Content Published to PostID 102"}));
    EXPECT_EQ(messages.shown[0].kind, MessageKind::Information);
}

TEST_F(BlogCallTest, OperationsShowFaultsByTheirMessage)
{
    struct Case
    {
        const char *name;
        ApiCode api;
        std::function<bool(BlogManager &, int32_t)> run;
    };
    // Every case meets fault code 4 with an escaped ampersand, and each operation must fail and
    // show exactly one error whose text is the unescaped fault string.
    const Case cases[] = {
        {"publish", 1,
         [](BlogManager &m, int32_t id) { return m.publishContent("T", "B", nullptr, "", id).hasValue(); }},
        {"update", 2,
         [](BlogManager &m, int32_t id) { return m.updateContent("5", "T", "B", nullptr, "", id).hasValue(); }},
        {"delete", 13, [](BlogManager &m, int32_t id) { return m.deleteContent("5", id).hasValue(); }},
        {"categories", 13, [](BlogManager &m, int32_t id) { return m.getCategoryNames(id).hasValue(); }},
        {"titles", 3, [](BlogManager &m, int32_t id) { return m.getRecentPostTitles("7", 5, id).hasValue(); }},
        {"login", 2, [](BlogManager &m, int32_t) { return m.testLogin().hasValue(); }},
    };
    for (const Case &c : cases) {
        // Each case resets the peer and builds its own manager and message collector, so one
        // case's leftovers cannot satisfy the next.
        m_peer.reset();
        m_peer.answer("*", rpcFault(4, "denied &amp; logged"));
        TestMessages messages;
        manager(c.api);
        EXPECT_FALSE(c.run(*m_manager, m_id)) << c.name;
        ASSERT_EQ(messages.shown.size(), 1u) << c.name;
        EXPECT_EQ(messages.shown[0].kind, MessageKind::Error) << c.name;
        EXPECT_EQ(messages.shown[0].text, "denied & logged") << c.name;
    }
}

TEST_F(BlogCallTest, FamilyThreeSetsCategoriesAfterThePost)
{
    TestMessages messages;
    answer("metaWeblog.newPost", str("77"));
    answer("mt.setPostCategories", "<value><boolean>1</boolean></value>");
    manager(SupportedApi::WordPress);
    // A category with id 0 is passed too; the checks below look only at the sequence of calls and
    // at the post id sent.
    const CategoryList categories{{"Peer News", 2}, {"Unknown", 0}};
    ASSERT_TRUE(m_manager->publishContent("T", "B", &categories, "", m_id));
    EXPECT_EQ(m_peer.methods(), (std::vector<std::string>{"metaWeblog.newPost", "mt.setPostCategories"}));
    // The second request must carry the id the first returned, which proves the categories are set
    // after the post exists.
    EXPECT_NE(m_peer.body(2).indexOf("<value><string>77</string></value>"), -1);

    // The post stands although the categories could not be set: the user
    // sees the error and the operation reports failure.
    m_peer.reset();
    answer("metaWeblog.newPost", str("78"));
    m_peer.answer("mt.setPostCategories", rpcFault(401, "Sorry, you are not allowed to edit this post."));
    // The post was created, yet the operation still reports failure and shows the fault text.
    EXPECT_FALSE(m_manager->publishContent("T", "B", &categories, "", m_id));
    EXPECT_EQ(messages.texts().back(), "Sorry, you are not allowed to edit this post.");

    // Without categories no second call is made.
    m_peer.reset();
    answer("metaWeblog.newPost", str("79"));
    EXPECT_TRUE(m_manager->publishContent("T", "B", nullptr, "", m_id));
    // With a null category list, only the post request is made.
    EXPECT_EQ(m_peer.requestCount(), 1);
}

TEST_F(BlogCallTest, UpdateAndDeleteReportTheServersAnswer)
{
    TestMessages messages;
    manager(1);
    answer("blogger.editPost", "<value><boolean>1</boolean></value>");
    EXPECT_TRUE(m_manager->updateContent("5", "T", "B", nullptr, "", m_id));
    // A string answer to editPost is not success: the update fails and shows a generic error.
    answer("blogger.editPost", str("no"));
    EXPECT_FALSE(m_manager->updateContent("5", "T", "B", nullptr, "", m_id));
    EXPECT_EQ(messages.texts(),
              (std::vector<std::string>{"Content updated on server.", "Unknown error Editing content."}));
    EXPECT_EQ(messages.shown[1].kind, MessageKind::Error);

    // Deleting shows nothing of its own; every family deletes the Blogger way.
    messages.shown.clear();
    m_peer.reset();
    manager(SupportedApi::WordPress);
    // deletePost accepts the string "TRUE" as success and a false boolean as failure, without
    // showing any message either way.
    answer("blogger.deletePost", str("TRUE"));
    EXPECT_TRUE(m_manager->deleteContent("5", m_id));
    answer("blogger.deletePost", "<value><boolean>0</boolean></value>");
    EXPECT_FALSE(m_manager->deleteContent("5", m_id));
    EXPECT_TRUE(messages.shown.empty());
    // WordPress also deletes through blogger.deletePost.
    EXPECT_EQ(m_peer.methods(), (std::vector<std::string>{"blogger.deletePost", "blogger.deletePost"}));
}

TEST_F(BlogCallTest, CategoryNamesByFamily)
{
    // Family 3 (WordPress uses it although it lists posts the MetaWeblog
    // way): ids that are no number or negative leave their category out.
    m_peer.answer("mt.getCategoryList", fixture(QStringLiteral("answers/wordpress-getCategoryList.xml")));
    manager(SupportedApi::WordPress);
    // The fixture's list reduced to names with numeric ids, in the order expected below.
    Result<CategoryList> list = m_manager->getCategoryNames(m_id);
    ASSERT_TRUE(list);
    EXPECT_EQ(*list, (CategoryList{{"Peer News", 2}, {"Uncategorized", 1}}));

    answer("mt.getCategoryList",
           arrayOf(structOf(member("categoryId", str("x")) + member("categoryName", str("NaN")))
                   + structOf(member("categoryId", integer(-3)) + member("categoryName", str("Neg")))
                   + structOf(member("categoryId", str("0")) + member("categoryName", str("Zero")))));
    // Non-numeric and negative ids are dropped, and 0 is kept. Passing -1 as the id still reads
    // through the selected publisher here.
    list = m_manager->getCategoryNames(-1);
    ASSERT_TRUE(list);
    EXPECT_EQ(*list, (CategoryList{{"Zero", 0}}));

    // Family 2: the descriptions, without ids.
    m_peer.answer("metaWeblog.getCategories", fixture(QStringLiteral("answers/wordpress-getCategories.xml")));
    manager(SupportedApi::MetaWebLog);
    // Family 2 lists the descriptions with id 0 for each.
    list = m_manager->getCategoryNames(m_id);
    ASSERT_TRUE(list);
    EXPECT_EQ(*list, (CategoryList{{"Peer News", 0}, {"Uncategorized", 0}}));

    // No categories to show is told, whichever way the answer came short.
    TestMessages messages;
    struct Failure
    {
        const char *name;
        ApiCode api;
        const char *method;
        std::string value;
    };
    const Failure failures[] = {
        {"family 2, no list at all", SupportedApi::MetaWebLog, "metaWeblog.getCategories", str("none")},
        {"family 2, an empty list", SupportedApi::MetaWebLog, "metaWeblog.getCategories", arrayOf("")},
        {"family 3, only unusable ids", SupportedApi::MovableType, "mt.getCategoryList",
         arrayOf(structOf(member("categoryId", str("-1")) + member("categoryName", str("Neg"))))},
    };
    // Each shape of short answer, a non-list, an empty list or a list left empty after filtering,
    // must fail and show the same error text.
    for (const Failure &f : failures) {
        messages.shown.clear();
        // Queuing the answer before building the manager is fine: the peer does not depend on the
        // manager.
        answer(f.method, f.value);
        manager(f.api);
        EXPECT_FALSE(m_manager->getCategoryNames(m_id)) << f.name;
        EXPECT_EQ(messages.texts(), std::vector<std::string>{"The server listed no categories."}) << f.name;
        EXPECT_EQ(messages.shown.front().kind, MessageKind::Error) << f.name;
    }
}

TEST_F(BlogCallTest, ListingAThousandPostsIsOneRequest)
{
    // WordPress lists recent posts the MetaWeblog way but posts with family
    // 3; the list shows titles only, so no post's categories are asked for.
    std::string items;
    // Each item carries a categories array, but the listing must not ask the server about any of
    // them.
    for (int i = 1; i <= 1000; ++i)
        items += structOf(member("postid", str(std::to_string(i))) + member("title", str("Post " + std::to_string(i)))
                          + member("categories", arrayOf(str("Peer News"))));
    answer("metaWeblog.getRecentPosts", arrayOf(items));
    manager(SupportedApi::WordPress);
    Result<PostTitles> listed = m_manager->getRecentPostTitles("7", 1000, m_id);
    ASSERT_TRUE(listed);
    const PostTitles &titles = *listed;
    ASSERT_EQ(titles.size(), 1000u);
    EXPECT_EQ(titles[999].postid, "1000");
    EXPECT_EQ(titles[999].title, "Post 1000");
    // A thousand titles from one request: a call per post would show here.
    EXPECT_EQ(m_peer.requestCount(), 1);
    EXPECT_EQ(m_peer.methods(), std::vector<std::string>{"metaWeblog.getRecentPosts"});

    // A single post read keeps reading its categories by id.
    answer("metaWeblog.getPost", structOf(member("postid", str("5")) + member("title", str("Five"))));
    answer("mt.getPostCategories",
           arrayOf(structOf(member("categoryId", str("2")) + member("categoryName", str("Peer News")))));
    const Result<MetaWeblogPost> post = m_manager->metaWeblogGetPost("5");
    ASSERT_TRUE(post);
    ASSERT_EQ(post->categories.size(), 1u);
    EXPECT_EQ(post->categories[0].categoryId, "2");
}

TEST_F(BlogCallTest, RecentTitlesByFamily)
{
    const std::string wpPosts = arrayOf(structOf(member("postid", str("3")) + member("title", str("Three")))
                                        + structOf(member("postid", str("2")) + member("title", str("Two"))));
    struct Case
    {
        const char *name;
        ApiCode api;
        std::vector<std::string> methods;
    };
    const Case cases[] = {
        {"WordPress lists the MetaWeblog way", SupportedApi::WordPress, {"metaWeblog.getRecentPosts"}},
        {"MovableType", SupportedApi::MovableType, {"mt.getRecentPostTitles"}},
    };
    for (const Case &c : cases) {
        m_peer.reset();
        answer("metaWeblog.getRecentPosts", wpPosts);
        // These answers are queued only to expose a listing that fetched categories per post; if
        // it did, they would appear in methods().
        answer("mt.getPostCategories", arrayOf(""));
        answer("mt.getPostCategories", arrayOf(""));
        answer("mt.getRecentPostTitles",
               arrayOf(structOf(member("dateCreated", kDate) + member("userid", str("1")) + member("postid", str("3"))
                                + member("title", str("Three")))));
        manager(c.api);
        Result<PostTitles> listed = m_manager->getRecentPostTitles("7", 2, m_id);
        ASSERT_TRUE(listed) << c.name;
        const PostTitles &titles = *listed;
        // Only the one listing method may be called for each API, whatever else is queued.
        EXPECT_EQ(m_peer.methods(), c.methods) << c.name;
        ASSERT_FALSE(titles.empty());
        EXPECT_EQ(titles[0].postid, "3");
        EXPECT_EQ(titles[0].title, "Three");
    }
}

// Blogger 2 is the API WordPress lacks: the scripted peer plays the server.
TEST_F(BlogCallTest, BloggerTwoFetchesEachTitle)
{
    TestMessages messages;
    // Blogger 2 lists the posts first, then fetches each post once to get its title.
    answer("blogger.getRecentPosts", arrayOf(structOf(member("postid", str("31")) + member("content", str("a")))
                                             + structOf(member("postid", str("32")) + member("content", str("b")))));
    // This post has both a title member and a <title> pair in its body; the expected "B" shows the
    // title member wins.
    answer("blogger2.getPost",
           structOf(member("postid", str("31")) + member("body", str("&lt;title&gt;A&lt;/title&gt;First body"))
                    + member("title", str("B"))));
    // The uppercase TITLE tags are still taken as a title pair.
    answer("blogger2.getPost",
           structOf(member("postid", str("32")) + member("body", str("&lt;TITLE&gt;Second&lt;/TITLE&gt;text"))));
    manager(SupportedApi::BloggerCom);
    Result<PostTitles> titles = m_manager->getRecentPostTitles("7", 2, m_id);
    ASSERT_TRUE(titles);
    EXPECT_EQ(m_peer.methods(),
              (std::vector<std::string>{"blogger.getRecentPosts", "blogger2.getPost", "blogger2.getPost"}));
    ASSERT_EQ(titles->size(), 2u);
    EXPECT_EQ((*titles)[0].title, "B");
    EXPECT_EQ((*titles)[1].title, "Second");

    // A fetch that fails by fault ends the listing; the titles read so far stay.
    m_peer.reset();
    answer("blogger.getRecentPosts",
           arrayOf(structOf(member("postid", str("31"))) + structOf(member("postid", str("32")))));
    // The second fetch meets a fault: the listing still succeeds, the first title is kept, the
    // failed entry's title stays empty, and the fault is shown once.
    answer("blogger2.getPost", structOf(member("postid", str("31")) + member("title", str("First"))));
    m_peer.answer("blogger2.getPost", rpcFault(7, "gone"));
    titles = m_manager->getRecentPostTitles("7", 2, m_id);
    ASSERT_TRUE(titles);
    EXPECT_EQ((*titles)[0].title, "First");
    EXPECT_EQ((*titles)[1].title, "");
    EXPECT_EQ(messages.texts(), std::vector<std::string>{"gone"});

    // Publishing and fetching one post.
    m_peer.reset();
    // Publishing and updating use the Blogger 2 methods for this API.
    answer("blogger2.newPost", str("33"));
    EXPECT_TRUE(m_manager->publishContent("Title", "Body", nullptr, "", m_id));
    EXPECT_EQ(messages.texts().back(), "Content Published to PostID 33");
    answer("blogger2.editPost", "<value><boolean>1</boolean></value>");
    EXPECT_TRUE(m_manager->updateContent("33", "Title", "Body", nullptr, "", m_id));
    EXPECT_EQ(m_peer.methods(), (std::vector<std::string>{"blogger2.newPost", "blogger2.editPost"}));

    answer("blogger2.getPost", structOf(member("postid", str("33")) + member("dateCreated", kDate)
                                        + member("userid", str("u")) + member("body", str("Body"))));
    // Reads the date and body, but not the userid, and finds a title only in a <title> pair.
    const Result<BloggerPost> post = m_manager->blogger2GetPost("7", "33");
    ASSERT_TRUE(post);
    EXPECT_EQ(post->dateCreated, kDateValue);
    EXPECT_EQ(post->userid, "") << "blogger2.getPost's userid is not read";
    EXPECT_EQ(post->title, "") << "a body without <title> gives no title";
    EXPECT_EQ(post->content, "Body");
}

TEST_F(BlogCallTest, BloggerPostReadersTakeTheTitleOnlyFromATitlePair)
{
    struct Case
    {
        const char *name;
        std::string content;
        const char *title;
        const char *rest;
    };
    // The title is taken only from a complete pair. A lone opening tag stays in the content,
    // unescaped like the rest.
    const Case cases[] = {
        {"no pair", "Just text", "", "Just text"},
        {"a pair", "&lt;title&gt;Own&lt;/title&gt;Text", "Own", "Text"},
        {"an open tag only", "&lt;title&gt;Text", "", "<title>Text"},
    };
    manager(SupportedApi::Blogger);
    for (const Case &c : cases) {
        answer("blogger.getPost", structOf(member("postid", str("9")) + member("content", str(c.content))));
        const Result<BloggerPost> post = m_manager->bloggerGetPost("9");
        ASSERT_TRUE(post) << c.name;
        EXPECT_EQ(post->title, c.title) << c.name;
        EXPECT_EQ(post->content, c.rest) << c.name;
    }
}

// WordPress lists a Blogger 1 post as "<title>T</title><category>1,3</category>"
// and the content. The category markup is no part of what the user edits,
// and an update gives it back, so the server keeps the post's categories.
TEST_F(BlogCallTest, BloggerCategoryMarkupIsTakenOffAndGivenBackOnUpdate)
{
    struct Case
    {
        const char *name;
        std::string content;
        const char *title, *category, *rest;
    };
    // The category markup is taken off only at the start of the content, after the title or alone,
    // and in any case. Later in the text, or without a closing tag, it stays in the content.
    const Case cases[] = {
        {"title and category", "&lt;title&gt;T&lt;/title&gt;&lt;category&gt;1,3&lt;/category&gt;Text", "T", "1,3",
         "Text"},
        {"category alone", "&lt;CATEGORY&gt;2&lt;/CATEGORY&gt;&lt;p&gt;Text&lt;/p&gt;", "", "2", "<p>Text</p>"},
        {"category later in the text", "Text &lt;category&gt;2&lt;/category&gt;", "", "", "Text <category>2</category>"},
        {"an open tag only", "&lt;category&gt;Text", "", "", "<category>Text"},
    };
    manager(SupportedApi::Blogger);
    for (const Case &c : cases) {
        answer("blogger.getPost", structOf(member("postid", str("9")) + member("content", str(c.content))));
        const Result<BloggerPost> post = m_manager->bloggerGetPost("9");
        ASSERT_TRUE(post) << c.name;
        EXPECT_EQ(post->title, c.title) << c.name;
        EXPECT_EQ(post->category, c.category) << c.name;
        EXPECT_EQ(post->content, c.rest) << c.name;
    }

    // Post 9 is read again with the category markup, because the loop's last read of it carried
    // none.
    answer("blogger.getPost", structOf(member("postid", str("9")) + member("content", str(cases[0].content))));
    ASSERT_TRUE(m_manager->bloggerGetPost("9"));
    // Request count before the edit, so that before + 1 names the edit's body.
    const int before = m_peer.requestCount();
    BloggerPost edited; // as the window sends it: title and body only
    edited.title = "T";
    edited.content = "New Text";
    answer("blogger.editPost", "<value><boolean>1</boolean></value>");
    ASSERT_TRUE(m_manager->bloggerEditPost("9", edited, true));
    // The update sends the title and category markup again, in front of the new text.
    EXPECT_NE(m_peer.body(before + 1).indexOf("&lt;title&gt;T&lt;/title&gt;&lt;category&gt;1,3&lt;/category&gt;New Text"),
              -1)
        << m_peer.body(before + 1).toStdString();
    // Another post's update carries none.
    answer("blogger.editPost", "<value><boolean>1</boolean></value>");
    // Editing another post id sends no category markup.
    ASSERT_TRUE(m_manager->bloggerEditPost("10", edited, true));
    EXPECT_EQ(m_peer.body(before + 2).indexOf("category"), -1);
}

TEST_F(BlogCallTest, LoginTestAnswersWhetherTheServerKnewTheUser)
{
    TestMessages messages;
    m_peer.answer("blogger.getUserInfo", fixture(QStringLiteral("answers/wordpress-getUserInfo.xml")));
    BlogManager &m = manager(2);
    // A successful login shows no message.
    EXPECT_TRUE(m.testLogin());
    m_peer.answer("blogger.getUserInfo", fixture(QStringLiteral("answers/wordpress-getUserInfo.xml")));
    const Result<UserInfo> info = m.bloggerGetUserInfo();
    ASSERT_TRUE(info);
    // The userid is read as text even though it arrives as an int.
    EXPECT_EQ(info->userid, "1"); // sent as an integer
    EXPECT_EQ(info->nickname, "admin");
    EXPECT_EQ(info->email, "");
    EXPECT_TRUE(messages.shown.empty());

    // The wizard tests a login on fields it set itself.
    BlogManager wizard(&m_folder.store());
    Publisher typed = wizard.publisher();
    typed.host = "127.0.0.1";
    typed.port = m_peer.port();
    typed.endPoint = "/RPC2";
    wizard.setPublisher(typed);
    m_peer.answer("blogger.getUserInfo", rpcFault(403, "Incorrect username or password."));
    // A fault fails the login and shows the server's own text.
    EXPECT_FALSE(wizard.testLogin());
    EXPECT_EQ(messages.texts(), std::vector<std::string>{"Incorrect username or password."});

    // An answer that holds no user, empty or of another type, is told too:
    // "Unable to Login." alone gives the user nothing to go on.
    for (const std::string &value : {std::string("<value></value>"), str(""), arrayOf("")}) {
        messages.shown.clear();
        answer("blogger.getUserInfo", value);
        EXPECT_FALSE(wizard.testLogin()) << value;
        ASSERT_EQ(messages.shown.size(), 1u) << value;
        EXPECT_EQ(messages.shown[0].kind, MessageKind::Error);
        EXPECT_EQ(messages.shown[0].text, "The server did not answer the login with the user's details; "
                                          "check the server type and the EndPoint.");
    }
}

} // namespace
