// End to end against a real WordPress blog (../shared/peers/wordpress),
// through the blog manager and a publisher row in a real database, for the
// API codes Blogger (1), MetaWeblog (2), Movable Type (3) and WordPress (13):
// login, blogs, categories, publish, read back, update, list, upload and
// delete, with text the code page lacks.
#include "blog_support.h"

#include "platform/text/Cp1252.h"
#include "platform/text/StringUtils.h"
#include "support/Peers.h"
#include "support/TempDir.h"
#include "support/TestMessages.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <gtest/gtest.h>

#include <chrono>

namespace {

// "Café € Œ 中" in the program's code page: 中 is outside it and arrives
// from the editor as its numeric reference.
const std::string kWord = "Caf\xe9 \x80 \x8c &#20013;";
// WordPress gives it back as it went out: é, € and Œ as themselves in UTF-8,
// 中 as the program's reference again.
const std::string kWordBack = kWord;

class WordPressTest : public ::testing::TestWithParam<ApiCode>
{
protected:
    void SetUp() override
    {
        m_wp = wordPressPeer();
        ASSERT_TRUE(m_wp.ok) << "the WordPress peer did not start";
        TestPublisher pub = wordPressPublisher(m_wp, GetParam());
        pub.displayName = "Peer " + BlogManager::apiToName(GetParam());
        m_id = m_folder.addPublisher(pub);
        m_manager = std::make_unique<BlogManager>(&m_folder.store());
    }

    // A call the program never makes, to look at what WordPress stored.
    RpcResultPtr wpCall(const std::string &method, const std::vector<std::string> &head,
                        const RpcStructPtr &tail = nullptr)
    {
        RpcCaller caller;
        const QUrl endpoint(m_wp.xmlrpc);
        caller.host = endpoint.host().toStdString();
        caller.port = endpoint.port(80);
        caller.endPoint = endpoint.path().toStdString();
        auto call = std::make_shared<RpcFunction>();
        call->setMethodName(method);
        for (const std::string &p : head)
            call->addString(p);
        if (tail)
            call->addStruct(tail);
        RpcResultPtr r = caller.execute(call);
        EXPECT_FALSE(r->isError()) << method << ": " << (r->isError() ? r->getErrorMessage() : "");
        return r;
    }

    std::vector<std::string> credentials() const
    {
        return {m_wp.blogId.toStdString(), m_wp.user.toStdString(), m_wp.password.toStdString()};
    }

    // A one-word category for the MetaWeblog family, which sends category
    // names reduced to letters and digits ("Peer News" would arrive as
    // "PeerNews" and match nothing).
    void ensureCategory(const std::string &name)
    {
        const RpcArrayPtr list = wpCall("mt.getCategoryList", credentials())->getArray();
        for (int i = 0; i < list->count(); ++i) {
            if (BlogManager::getStructString(*list->getItem(i).getStruct(), "categoryName") == name)
                return;
        }
        auto category = std::make_shared<RpcStruct>();
        category->addString("name", name);
        wpCall("wp.newCategory", credentials(), category);
    }

    WordPressPeer m_wp;
    BlogTestFolder m_folder;
    int32_t m_id = 0;
    std::unique_ptr<BlogManager> m_manager;
};

// The id in "Content Published to PostID n".
std::string publishedId(const std::string &box)
{
    const std::string prefix = "Content Published to PostID ";
    EXPECT_EQ(box.substr(0, prefix.size()), prefix);
    return box.substr(std::min(prefix.size(), box.size()));
}

TEST_P(WordPressTest, PublishReadUpdateListUploadDelete)
{
    const ApiCode api = GetParam();
    BlogManager &m = *m_manager;
    TestMessages messages;
    const std::string nonce = std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());

    // Login and blogs.
    ASSERT_TRUE(m.selectPublisher(m_id));
    EXPECT_TRUE(m.testLogin());
    const Result<UserBlogs> blogs = m.bloggerGetUsersBlogs();
    ASSERT_TRUE(blogs);
    EXPECT_EQ((*blogs)[0].blogid, m_wp.blogId.toStdString());
    EXPECT_EQ((*blogs)[0].url, m_wp.url.toStdString());

    // Categories, and the one the post goes into.
    CategoryList categories;
    CategoryList postCategories;
    const bool byId = BlogManager::categoryApi(api) == ApiFamily::MovableType;
    if (byId) {
        Result<CategoryList> listed = m.getCategoryNames(m_id);
        ASSERT_TRUE(listed);
        categories = std::move(*listed);
        const auto news = std::find_if(categories.begin(), categories.end(),
                                       [](const CategoryEntry &c) { return c.name == "Peer News"; });
        ASSERT_NE(news, categories.end());
        EXPECT_GT(news->id, 1);
        postCategories = {*news};
    } else if (BlogManager::categoryApi(api) == ApiFamily::MetaWeblog) {
        ensureCategory("Gazette");
        Result<CategoryList> listed = m.getCategoryNames(m_id);
        ASSERT_TRUE(listed);
        categories = std::move(*listed);
        EXPECT_NE(std::find(categories.begin(), categories.end(), CategoryEntry{"Gazette", 0}), categories.end());
        postCategories = {{"Gazette", 0}};
    } else {
        EXPECT_FALSE(m.getCategoryNames(m_id));
        ASSERT_EQ(messages.texts(), std::vector<std::string>{"Categories not supported by your current API."});
        messages.shown.clear();
    }

    // Publish, then read the post back.
    const std::string title = kWord + " " + nonce;
    const std::string body = "<p>" + kWord + "</p>\r\n<p>" + nonce + "</p>";
    ASSERT_TRUE(m.publishContent(title, body, postCategories.empty() ? nullptr : &postCategories, "", m_id));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].kind, MessageKind::Information);
    const std::string postId = publishedId(messages.shown[0].text);
    const std::string bodyBack = "<p>" + kWordBack + "</p><p>" + nonce + "</p>";

    auto checkPost = [&](const std::string &expectTitle, const std::string &expectBody) {
        if (BlogManager::postApi(api) == ApiFamily::Blogger1) {
            const Result<BloggerPost> fetched = m.bloggerGetPost(postId);
            ASSERT_TRUE(fetched);
            const BloggerPost &post = *fetched;
            EXPECT_EQ(post.postid, postId);
            EXPECT_EQ(post.title, expectTitle);
            // WordPress puts the post's category ids before the content; they
            // are taken off for editing.
            EXPECT_EQ(post.content, expectBody);
        } else {
            const Result<MetaWeblogPost> fetched = m.metaWeblogGetPost(postId);
            ASSERT_TRUE(fetched);
            const MetaWeblogPost &post = *fetched;
            EXPECT_EQ(post.postid, postId);
            EXPECT_EQ(post.title, expectTitle);
            EXPECT_EQ(post.description, expectBody);
            ASSERT_EQ(post.categories.size(), 1u);
            EXPECT_EQ(post.categories[0].categoryName, postCategories[0].name);
            EXPECT_EQ(post.categories[0].categoryId, byId ? std::to_string(postCategories[0].id) : "-1");
        }
    };
    checkPost(kWordBack + " " + nonce, bodyBack);

    // Update it.
    const std::string title2 = "Second " + title;
    const std::string body2 = "<p>Updated</p>\n" + body;
    ASSERT_TRUE(m.updateContent(postId, title2, body2, postCategories.empty() ? nullptr : &postCategories, "", m_id));
    checkPost("Second " + kWordBack + " " + nonce, "<p>Updated</p>" + bodyBack);

    // List recent posts.
    Result<PostTitles> recent = m.getRecentPostTitles(m.publisher().blogId, 10, m_id);
    ASSERT_TRUE(recent);
    const PostTitles &titles = *recent;
    const auto listed = std::find_if(titles.begin(), titles.end(),
                                     [&](const PostTitle &t) { return t.postid == postId; });
    ASSERT_NE(listed, titles.end());
    EXPECT_EQ(listed->title, "Second " + kWordBack + " " + nonce);
    EXPECT_EQ(listed->userid, "1");

    // Upload a PNG: stored as an image, served with the same bytes.
    const QString png = m_folder.path(QStringLiteral("peer-%1.png").arg(QString::fromStdString(nonce)));
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(png, "PNG"));
    const Result<std::string> uploaded = m.uploadLocalFile(m.publisher().blogId, "", fromQtPath(png));
    ASSERT_TRUE(uploaded);
    const std::string &address = *uploaded;
    EXPECT_EQ(address.rfind(m_wp.url.toStdString(), 0), 0u) << address;
    http::Request get;
    get.url = address;
    const http::Response served = http::perform(get);
    EXPECT_EQ(served.statusCode, 200);
    EXPECT_EQ(served.body, readFileBytes(png).toStdString());

    auto filter = std::make_shared<RpcStruct>();
    filter->addInteger("number", 100);
    filter->addString("mime_type", "image/png");
    const RpcArrayPtr media = wpCall("wp.getMediaLibrary", credentials(), filter)->getArray();
    RpcStructPtr stored;
    for (int i = 0; i < media->count(); ++i) {
        const RpcStructPtr item = media->getItem(i).getStruct();
        if (BlogManager::getStructString(*item, "link") == address)
            stored = item;
    }
    ASSERT_TRUE(stored) << "the upload is not in the media library as image/png";
    EXPECT_EQ(BlogManager::getStructString(*stored, "type"), "image/png");
    // Only images get their sizes measured.
    const RpcStructPtr metadata = stored->getItemByName("metadata").getStruct();
    EXPECT_EQ(metadata->getItemByName("width").getInteger(), 4);

    // Delete: WordPress moves the post to the trash.
    EXPECT_TRUE(m.deleteContent(postId, m_id));
    const RpcResultPtr trashed = wpCall("metaWeblog.getPost",
                                        {postId, m_wp.user.toStdString(), m_wp.password.toStdString()});
    EXPECT_EQ(BlogManager::getStructString(*trashed->getStruct(), "post_status"), "trash");

    EXPECT_EQ(messages.texts(),
              (std::vector<std::string>{"Content Published to PostID " + postId, "Content updated on server."}));
}

// Python's reading of the blog (peers/wp_check.py).
QJsonObject wpCheck(const QStringList &args)
{
    int status = -1;
    const QByteArray out = runCommand(QStringLiteral("python3"),
                                      QStringList{QStringLiteral(PELORA_TESTS_DIR "/store_publishing/peers/wp_check.py")}
                                          + args,
                                      &status, 120000);
    EXPECT_EQ(status, 0) << out.toStdString();
    return QJsonDocument::fromJson(out).object();
}

std::vector<std::string> texts(const QJsonValue &array)
{
    std::vector<std::string> out;
    for (const QJsonValue &v : array.toArray())
        out.push_back(v.toString().toStdString());
    return out;
}

// Every character arrives as written: title, body, category and tags with
// characters inside and outside the code page, a line break inside a
// sentence and a two-line <pre>; published, read back, updated and read
// back again. WordPress's own view is taken by Python and by its search page.
TEST_P(WordPressTest, TextArrivesAsWrittenAndSurvivesAnUpdate)
{
    const ApiCode api = GetParam();
    BlogManager &m = *m_manager;
    TestMessages messages;
    const QString word = QString::fromUtf8("Caf\u00e9 \u20ac \u0152 \u0142 \u0416 \u4e2d\u6587 \U0001F600");
    // The program's own form: the code page, and references for the rest.
    const std::string inside = cp1252::fromUnicode(word);
    ASSERT_NE(inside.find("&#20013;"), std::string::npos);
    const QString nonce = QString::number(std::chrono::steady_clock::now().time_since_epoch().count());
    const QString endpoint = m_wp.xmlrpc, user = m_wp.user, password = m_wp.password;

    const bool hasCategories = BlogManager::postApi(api) != ApiFamily::Blogger1;
    CategoryList categories;
    if (hasCategories) {
        const QString categoryId = wpCheck({QStringLiteral("category"), endpoint, user, password, word})
                                       .value(QStringLiteral("id"))
                                       .toString();
        ASSERT_FALSE(categoryId.isEmpty());
        // As the user would pick it: from the program's own list.
        Result<CategoryList> names = m.getCategoryNames(m_id);
        ASSERT_TRUE(names) << messages.texts().front();
        const CategoryList &listed = *names;
        const auto it = std::find_if(listed.begin(), listed.end(),
                                     [&](const CategoryEntry &c) { return c.name == inside; });
        ASSERT_NE(it, listed.end()) << "the category is listed as the server holds it";
        categories = {*it};
        if (BlogManager::categoryApi(api) == ApiFamily::MovableType) {
            EXPECT_EQ(std::to_string(it->id), categoryId.toStdString());
        }
    }
    const std::string title = inside + " " + nonce.toStdString();
    const std::string body = "<p>" + inside + " a line\nbreak inside a sentence</p><pre>line1\nline2</pre>";
    const std::string tags = inside + ", second tag";

    const Result<std::string> published = m.publishContent(title, body, hasCategories ? &categories : nullptr, tags,
                                                           m_id);
    ASSERT_TRUE(published) << messages.texts().back();
    const std::string postId = *published;
    ASSERT_FALSE(postId.empty());

    auto checkOnWordPress = [&](const QString &bodyWord) {
        const QJsonObject back = wpCheck(
            {QStringLiteral("post"), endpoint, user, password, QString::fromStdString(postId)});
        const QString wpTitle = back.value(QStringLiteral("title")).toString();
        const QString wpContent = back.value(QStringLiteral("content")).toString();
        EXPECT_EQ(wpTitle.toStdString(), (word + QLatin1Char(' ') + nonce).toStdString());
        EXPECT_FALSE(wpTitle.contains(QLatin1String("&#"))) << wpTitle.toStdString();
        EXPECT_FALSE(wpContent.contains(QLatin1String("&#"))) << wpContent.toStdString();
        EXPECT_TRUE(wpContent.contains(QStringLiteral("<p>") + word + QStringLiteral(" ") + bodyWord))
            << wpContent.toStdString();
        // The line break between two words keeps them apart; the <pre> keeps its line.
        EXPECT_TRUE(wpContent.contains(QStringLiteral("a line break inside"))
                    || wpContent.contains(QStringLiteral("a line\nbreak inside")))
            << wpContent.toStdString();
        EXPECT_TRUE(wpContent.contains(QStringLiteral("<pre>line1\nline2</pre>"))) << wpContent.toStdString();
        if (hasCategories) {
            EXPECT_EQ(texts(back.value(QStringLiteral("categories"))), std::vector<std::string>{word.toStdString()});
            EXPECT_EQ(texts(back.value(QStringLiteral("tags"))),
                      (std::vector<std::string>{word.toStdString(), "second tag"}));
        }
    };
    checkOnWordPress(QString());
    const std::vector<std::string> found = texts(
        wpCheck({QStringLiteral("search"), m_wp.url, QString::fromUtf8("\u4e2d\u6587")}).value(QStringLiteral("ids")));
    EXPECT_NE(std::find(found.begin(), found.end(), postId), found.end())
        << "WordPress's search finds the post by its Chinese word";

    // Read back by the program, then updated as the editor does: the title,
    // tags and categories it read go out again with a changed body.
    std::string readTitle, readTags;
    CategoryList readCategories;
    if (hasCategories) {
        const Result<MetaWeblogPost> fetched = m.metaWeblogGetPost(postId);
        ASSERT_TRUE(fetched);
        const MetaWeblogPost &post = *fetched;
        readTitle = post.title;
        readTags = post.extension.mt_keywords;
        for (const MtCategory &c : post.categories)
            readCategories.push_back({c.categoryName, std::max(0, strings::toInt32(c.categoryId).value_or(0))});
        EXPECT_EQ(readTags, tags);
        ASSERT_EQ(readCategories.size(), 1u);
        EXPECT_EQ(readCategories[0].name, inside);
    } else {
        const Result<BloggerPost> fetched = m.bloggerGetPost(postId);
        ASSERT_TRUE(fetched);
        const BloggerPost &post = *fetched;
        readTitle = post.title;
    }
    EXPECT_EQ(readTitle, title);
    const std::string body2 = "<p>" + inside + " updated a line\nbreak inside a sentence</p><pre>line1\nline2</pre>";
    ASSERT_TRUE(m.updateContent(postId, readTitle, body2, hasCategories ? &readCategories : nullptr, readTags, m_id))
        << messages.texts().back();
    checkOnWordPress(QStringLiteral("updated"));
    EXPECT_TRUE(m.deleteContent(postId, m_id));
}

INSTANTIATE_TEST_SUITE_P(Blog, WordPressTest,
                         ::testing::Values(SupportedApi::Blogger, SupportedApi::MetaWebLog, SupportedApi::MovableType,
                                           SupportedApi::WordPress),
                         [](const ::testing::TestParamInfo<ApiCode> &info) {
                             switch (info.param) {
                             case SupportedApi::Blogger:
                                 return std::string("Blogger");
                             case SupportedApi::MetaWebLog:
                                 return std::string("MetaWeblog");
                             case SupportedApi::MovableType:
                                 return std::string("MovableType");
                             default:
                                 return std::string("WordPress");
                             }
                         });

} // namespace
