// The editor window's server post commands (Refresh Posts, Get Post, Delete
// Post, Upload File..., Publisher Administration...) on the real window,
// against the scripted blog server of tests/store_publishing/peers, which
// plays each API family and the faults a real blog cannot be made to give.
#include "editor_window_support.h"

#include "foundation/ui/UiHelpers.h"
#include "platform/widgets/CheckComboBox.h"
#include "platform/text/Cp1252.h"
#include "platform/editing/HtmlEditor.h"
#include "shell/editor/EditorInsertions.h"
#include "shell/editor/EditorServerCommands.h"
#include "store_publishing/blog/BlogManager.h"
#include "store_publishing/blog_support.h"
#include "store_publishing/ui/UploadFileDialog.h"
#include "store_publishing/upload_support.h"
#include "support/TestMessages.h"
#include "support/NamedChild.h"

#include <QAction>
#include <QComboBox>
#include <QJsonArray>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

// Wraps text as an XML-RPC string value without escaping it, so callers pass markup already
// escaped, such as "&lt;p&gt;", when the decoded value must carry tags.
std::string str(const std::string &s)
{
    return "<value><string>" + s + "</string></value>";
}
// The value must already be a wrapped value, such as the result of str or arrayOf; the member is
// not checked.
std::string member(const std::string &name, const std::string &value)
{
    return "<member><name>" + name + "</name>" + value + "</member>";
}
// Takes members already joined, e.g. member("postid", str("11")) + member("title", str("T")), and
// wraps them once as a single struct value.
std::string structOf(const std::string &members)
{
    return "<value><struct>" + members + "</struct></value>";
}
// The values are joined by the caller; an empty string gives an empty array, the shape the refresh
// failure test writes out in full.
std::string arrayOf(const std::string &values)
{
    return "<value><array><data>" + values + "</data></array></value>";
}
// Boolean answers, used as the reply to editPost and deletePost; kFalse is a refusal that is not a
// fault.
const std::string kTrue = "<value><boolean>1</boolean></value>";
const std::string kFalse = "<value><boolean>0</boolean></value>";

// "Café 中" as a server sends it (UTF-8) and as the program holds it.
const std::string kCafeUtf8 = "Caf\xc3\xa9 \xe4\xb8\xad";
// The code-page form keeps the accented letter as one byte, and keeps the character the code page
// lacks as a decimal numeric reference.
const std::string kCafe1252 = "Caf\xe9 &#20013;";
// The same title as the Qt widgets show it, every character as itself.
const QString kCafeBox = QStringLiteral("Caf\u00e9 \u4e2d");

// Records every box, and runs a check at the moment a box is shown.
class WatchingMessages : public TestMessages
{
public:
    // onShow runs before the base class handles the box, so a check sees the window as it stands
    // while the box is up; the button returned is still the base class's.
    QMessageBox::StandardButton show(const MessageRequest &request) override
    {
        if (onShow)
            onShow(request);
        return TestMessages::show(request);
    }
    // Empty unless a test sets it; a test that captures locals resets it to {} before they go out
    // of scope.
    std::function<void(const MessageRequest &)> onShow;
};

// Each test gets a fresh window with the server commands bound, and a shell opener that only
// records addresses, so no browser is started.
class ServerCommandsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // m_peer is the shared BlogPeer instance, so answers and recorded requests left by an
        // earlier test are cleared before this one starts.
        m_peer.reset();
        m_window = makeEditorWindow();
        // Twice, as a second binding must not run a command twice.
        ServerCommands::bindServerCommands(*m_window);
        ServerCommands::bindServerCommands(*m_window);
        // The opener records each address and reports success, so the administration tests can
        // compare exactly what would have been opened.
        InsertionCommands::setShellOpener([this](const std::string &address) {
            m_opened.push_back(address);
            return true;
        });
    }
    void TearDown() override
    {
        // The opener is restored before the window goes, so no later code can reach this lambda
        // and the fixture it captures.
        InsertionCommands::setShellOpener({});
        m_window.reset();
    }

    EditorWindow &window() { return *m_window; }

    // A publisher on the scripted server, picked in the Server box.
    int32_t usePublisher(ApiCode api, const std::string &adminUrl = {}, const std::string &name = "Scripted")
    {
        // The publisher points at the scripted peer's port, so every call a command makes reaches
        // m_peer and is recorded there.
        TestPublisher pub;
        pub.displayName = name;
        pub.api = api;
        pub.port = m_peer.port();
        pub.adminUrl = adminUrl;
        const int32_t id = m_folder.addPublisher(pub);
        // The window is shown on the first call only; later calls in the same test add publishers
        // to the window already shown.
        if (!window().isVisible())
            showEditorWindow(window());
        // The Server box is refilled so the new publisher is listed before pickServer looks it up
        // by display name; tests that add several publishers therefore give each one its own name.
        window().refreshServerCombo();
        EXPECT_TRUE(pickServer(window(), name));
        return id;
    }

    // Fires the window's named action as the menu would, so a test checks the requests and boxes
    // right after this returns.
    void trigger(const char *action) { window().action(action)->trigger(); }
    void answer(const std::string &method, const std::string &valueXml)
    {
        // Wraps the value as a successful method response; faults are scripted through
        // m_peer.answer with rpcFault instead, since this would wrap them as a success.
        m_peer.answer(method, rpcResponse(valueXml));
    }

    // Lines as Refresh Posts makes them, for the families whose listing is
    // not under test.
    void addLines(std::initializer_list<PostRef> refs)
    {
        // Each title is held in code-page form and converted for the line text, while the PostRef
        // stored under kPostRefRole is what the commands read the post id from.
        for (const PostRef &ref : refs) {
            auto *item = new QListWidgetItem(cp1252::toUnicode(ref.title));
            item->setData(ServerCommands::kPostRefRole, QVariant::fromValue(ref));
            window().postsList()->addItem(item);
        }
    }
    void select(int row) { window().postsList()->setCurrentRow(row); }

    // Line texts in list order, as UTF-8, for comparison with expected titles.
    std::vector<std::string> listTexts()
    {
        std::vector<std::string> texts;
        for (int i = 0; i < window().postsList()->count(); ++i)
            texts.push_back(window().postsList()->item(i)->text().toStdString());
        return texts;
    }
    PostRef lineRef(int row)
    {
        // Reads back the PostRef a command stored on that line, including the title in its held
        // form.
        return window().postsList()->item(row)->data(ServerCommands::kPostRefRole).value<PostRef>();
    }

    QJsonArray params(int n)
    {
        // n counts requests from 1 in the order sent: the body of that request is decoded by
        // xmlrpcTool and its params come back as a JSON array.
        return xmlrpcTool({QStringLiteral("decode")}, m_peer.body(n)).value(QStringLiteral("params")).toArray();
    }

    std::vector<std::string> checkedCaptions()
    {
        // Captions of the marked items, in the box's own order.
        std::vector<std::string> out;
        CheckComboBox *box = window().categoriesBox();
        for (int i = 0; i < box->itemCount(); ++i)
            if (box->isChecked(i))
                out.push_back(box->itemCaption(i).toStdString());
        return out;
    }

    // The window's post as it stands: title box, tags box, current id, body.
    struct Shown
    {
        QString title;
        QString tags;
        std::string id;
        std::string body;
        // The defaulted comparison covers all four fields, so any change to title, tags, current
        // id or body fails the checks that nothing moved.
        bool operator==(const Shown &) const = default;
    };
    Shown shown()
    {
        return {window().titleEdit()->text(), window().tagsEdit()->text(), window().currentPostId(),
                window().htmlEditor()->bodyHtml()};
    }
    // Puts a document in the window through editPost; the tests that call it need it to succeed
    // before their checks mean anything.
    void load(std::string title, std::string html) { ASSERT_TRUE(window().editPost(title, html)); }

    // Collects every box the window shows; tests set its answers to the buttons the next boxes
    // return, in order.
    WatchingMessages m_messages;
    EditorWindowFolder m_folder;
    // A reference to the shared scripted server, reset in SetUp and again inside table loops so
    // request numbering restarts at 1.
    BlogPeer &m_peer = BlogPeer::instance();
    std::unique_ptr<EditorWindow> m_window;
    // Addresses the shell opener received, in order.
    std::vector<std::string> m_opened;
};

std::string recentPost(const std::string &id, const std::string &title)
{
    // One entry of a recent-posts answer; the title goes in raw, so an empty title sends an empty
    // title member.
    return structOf(member("postid", str(id)) + member("title", str(title)) + member("description", str("<p>x</p>")));
}

// --- Refresh Posts ----------------------------------------------------------------

TEST_F(ServerCommandsTest, RefreshListsTheTitlesInTheServersOrder)
{
    // The title of an entry with an empty title is replaced by "<unknown>", both in the line text
    // and in the PostRef kept on the line.
    usePublisher(SupportedApi::MetaWebLog);
    // A line left from an earlier listing must be replaced by the refresh, not kept ahead of the
    // new lines.
    addLines({{"1", "left from before"}});
    // Ids come in the order 12, 11, 10 and the list keeps that order rather than sorting by id.
    answer("metaWeblog.getRecentPosts",
           arrayOf(recentPost("12", "First") + recentPost("11", "") + recentPost("10", kCafeUtf8)));
    trigger("refreshPosts");

    EXPECT_EQ(listTexts(), (std::vector<std::string>{"First", "<unknown>", kCafeBox.toStdString()}));
    EXPECT_EQ(lineRef(1).postid, "11");
    EXPECT_EQ(lineRef(1).title, "<unknown>");
    EXPECT_EQ(lineRef(2).title, kCafe1252) << "the line keeps the title as the program holds it";
    EXPECT_TRUE(m_messages.shown.empty());
    // The wait cursor is released once the listing ends.
    EXPECT_EQ(waitNesting(), 0);
    ASSERT_EQ(m_peer.methods(), std::vector<std::string>{"metaWeblog.getRecentPosts"});
    const QJsonArray p = params(1);
    // getRecentPosts takes the blog id, user name, password and post count, so index 0 is the blog
    // id and index 3 is the count, which is 10 when the count box is left as it is.
    EXPECT_EQ(p.at(0).toString().toStdString(), "7") << "the publisher's blog id";
    EXPECT_EQ(p.at(3).toInt(), 10);
}

// One row: the text typed in the count box and the count the request must carry.
struct CountRow
{
    const char *name;
    const char *box;
    int asked;
};

TEST_F(ServerCommandsTest, CountBoxGivesHowManyPostsAreAskedFor)
{
    usePublisher(SupportedApi::MetaWebLog);
    // Only a whole number is taken as the count; anything else falls back to 10, so "5x" asks for
    // 10 posts, not 5.
    const CountRow rows[] = {
        {"a number", "3", 3},
        {"letters", "abc", 10},
        {"empty", "", 10},
        {"a number with letters after it", "5x", 10},
    };
    for (const CountRow &row : rows) {
        SCOPED_TRACE(row.name);
        // Reset for each row so that params(1) is this row's request.
        m_peer.reset();
        answer("metaWeblog.getRecentPosts", arrayOf(recentPost("1", "One")));
        window().postCountEdit()->setText(QString::fromLatin1(row.box));
        trigger("refreshPosts");
        ASSERT_EQ(m_peer.requestCount(), 1);
        EXPECT_EQ(params(1).at(3).toInt(), row.asked);
        EXPECT_EQ(listTexts(), std::vector<std::string>{"One"});
    }
}

TEST_F(ServerCommandsTest, RefreshFailureLeavesTheListEmpty)
{
    usePublisher(SupportedApi::MetaWebLog);
    // A fault: the blog manager shows it.
    addLines({{"1", "old"}});
    // Scripted as a fault rather than through answer, which would wrap the text as a successful
    // value.
    m_peer.answer("metaWeblog.getRecentPosts", rpcFault(4, "Too many"));
    trigger("refreshPosts");
    // The old line is gone even though the refresh failed.
    EXPECT_EQ(window().postsList()->count(), 0);
    ASSERT_EQ(m_messages.shown.size(), 1u);
    EXPECT_NE(m_messages.shown[0].text.find("Too many"), std::string::npos) << m_messages.shown[0].text;
    EXPECT_EQ(waitNesting(), 0);

    // An answer of another shape, or an empty list, is told in a box too.
    for (const std::string &value : {str("no list"), std::string("<value><array><data></data></array></value>")}) {
        m_messages.shown.clear();
        addLines({{"1", "old"}});
        answer("metaWeblog.getRecentPosts", value);
        trigger("refreshPosts");
        EXPECT_EQ(window().postsList()->count(), 0);
        EXPECT_EQ(m_messages.texts(), std::vector<std::string>{"The server listed no recent posts."}) << value;
    }
}

// --- Get Post ---------------------------------------------------------------------

std::string category(const std::string &name)
{
    // One entry of getCategories: its description is the name the box shows; the two addresses are
    // fixed.
    return structOf(member("description", str(name)) + member("htmlUrl", str("http://127.0.0.1/c"))
                    + member("rssUrl", str("http://127.0.0.1/c/feed")));
}

TEST_F(ServerCommandsTest, GetPostFillsTheWindowAndPostUpdatesIt)
{
    usePublisher(SupportedApi::MetaWebLog);
    answer("metaWeblog.getRecentPosts", arrayOf(recentPost("12", "Other") + recentPost("11", kCafeUtf8)));
    trigger("refreshPosts");
    select(1);
    // The same getPost answer is scripted again before the second fetch, so both fetches see an
    // identical post.
    const auto getPost = [&] {
        answer("metaWeblog.getPost",
               structOf(member("postid", str("11")) + member("title", str(kCafeUtf8))
                        + member("description", str("&lt;p&gt;" + kCafeUtf8 + " body&lt;/p&gt;"))
                        + member("categories", arrayOf(str("news") + str("MISC") + str("Not on the blog")))
                        + member("mt_keywords", str("one, " + kCafeUtf8))));
    };
    getPost();
    // Listed as News, Misc, Other; the box sorts its captions, which is why the checked captions
    // read Misc before News.
    answer("metaWeblog.getCategories", arrayOf(category("News") + category("Misc") + category("Other")));
    trigger("getPost");

    EXPECT_TRUE(m_messages.shown.empty()) << m_messages.shown[0].text;
    // The post is fetched before the categories, and the categories come after it in the same
    // command.
    EXPECT_EQ(m_peer.methods(), (std::vector<std::string>{"metaWeblog.getRecentPosts", "metaWeblog.getPost",
                                                          "metaWeblog.getCategories"}));
    // The first parameter of getPost is the id of the selected line.
    EXPECT_EQ(params(2).at(0).toString().toStdString(), "11");
    EXPECT_EQ(window().titleEdit()->text(), kCafeBox);
    EXPECT_EQ(window().tagsEdit()->text(), QStringLiteral("one, ") + kCafeBox);
    EXPECT_EQ(checkedCaptions(), (std::vector<std::string>{"Misc", "News"}));
    EXPECT_EQ(window().currentPostId(), "11");
    // Once a post id is current, the Post action is labelled as an update.
    EXPECT_EQ(window().action("publishPost")->text().toStdString(), "Edit Post");
    // The body is held in code-page form, with the character the code page lacks as a numeric
    // reference.
    EXPECT_EQ(window().htmlEditor()->bodyHtml(), "<p>" + kCafe1252 + " body</p>");
    // Nothing else moves.
    EXPECT_EQ(window().postsList()->currentRow(), 1);
    EXPECT_EQ(window().postsList()->count(), 2);
    EXPECT_EQ(window().serverBox()->currentText().toStdString(), "Scripted");
    EXPECT_EQ(waitNesting(), 0);

    // Fetched again after the user changed the marks: every mark is cleared
    // first, and the categories are not loaded again.
    window().categoriesBox()->setChecked(2, true);
    window().categoriesBox()->setChecked(0, false);
    getPost();
    trigger("getPost");
    // Refresh, getPost, getCategories and a second getPost make four requests; no second
    // getCategories is sent.
    EXPECT_EQ(m_peer.requestCount(), 4);
    EXPECT_EQ(checkedCaptions(), (std::vector<std::string>{"Misc", "News"}));

    // Post updates the fetched post, title and categories as fetched.
    answer("metaWeblog.editPost", kTrue);
    trigger("publishPost");
    ASSERT_EQ(m_peer.requestCount(), 5);
    // The fifth request is editPost: index 0 carries the post id and index 3 the post struct.
    const QJsonArray edit = params(5);
    EXPECT_EQ(edit.at(0).toString().toStdString(), "11");
    const QJsonObject sent = edit.at(3).toObject();
    // Every character leaves as itself: the wire is UTF-8.
    EXPECT_EQ(sent.value(QStringLiteral("title")).toString(), QStringLiteral("Caf\u00e9 \u4E2D"));
    EXPECT_EQ(sent.value(QStringLiteral("description")).toString(), QStringLiteral("<p>Caf\u00e9 \u4E2D body</p>"));
    // The categories are sent by name, in the box's sorted order.
    EXPECT_EQ(sent.value(QStringLiteral("categories")).toArray(),
              (QJsonArray{QStringLiteral("Misc"), QStringLiteral("News")}));
    EXPECT_EQ(m_messages.texts(), std::vector<std::string>{"Content updated on server."});
}

// Servers escape the names they list: "Music &amp; Film" is a category the
// blog shows as "Music & Film". The boxes show it so, and a post names it
// back as the server listed it.
TEST_F(ServerCommandsTest, EscapedNamesAreShownDecodedAndSentBackAsListed)
{
    // Post 21 has a title whose escapes are doubled on the wire.
    usePublisher(SupportedApi::MetaWebLog);
    // On the wire each "&" of the value is escaped once more.
    answer("metaWeblog.getRecentPosts", arrayOf(recentPost("21", "Tom &amp;amp; Jerry &amp;#8211; &amp;lt;b&amp;gt;")));
    trigger("refreshPosts");
    EXPECT_EQ(listTexts(), std::vector<std::string>{"Tom & Jerry \u2013 <b>"});
    select(0);
    answer("metaWeblog.getPost",
           structOf(member("postid", str("21")) + member("title", str("T")) + member("description", str("b"))
                    + member("categories", arrayOf(str("Music &amp;amp; Film")))));
    answer("metaWeblog.getCategories",
           arrayOf(category("Music &amp;amp; Film") + category("Caf&amp;#233;") + category("News")));
    trigger("getPost");
    EXPECT_TRUE(m_messages.shown.empty()) << m_messages.shown[0].text;
    CheckComboBox *box = window().categoriesBox();
    std::vector<std::string> captions;
    for (int i = 0; i < box->itemCount(); ++i)
        captions.push_back(box->itemCaption(i).toStdString());
    // Decoded, and sorted by caption, so the entry the server listed second comes first.
    EXPECT_EQ(captions, (std::vector<std::string>{"Caf\u00e9", "Music & Film", "News"}));
    EXPECT_EQ(checkedCaptions(), std::vector<std::string>{"Music & Film"});
    // checkedText joins the decoded captions, the same text the user sees.
    EXPECT_EQ(box->checkedText(), QStringLiteral("Music & Film"));

    // Index 0 is the first entry after sorting, the one the server listed second.
    box->setChecked(0, true);
    answer("metaWeblog.editPost", kTrue);
    trigger("publishPost");
    // The last request made is the editPost.
    const QJsonObject sent = params(m_peer.requestCount()).at(3).toObject();
    // Names go back exactly as the server listed them after XML decoding, not as the box shows
    // them.
    EXPECT_EQ(sent.value(QStringLiteral("categories")).toArray(),
              (QJsonArray{QStringLiteral("Caf&#233;"), QStringLiteral("Music &amp; Film")}));
}

// A post deleted on the blog since it was fetched: Post asks whether to
// publish it as a new post instead of repeating "Invalid post ID." for ever,
// and the document is no longer that post whatever the answer.
TEST_F(ServerCommandsTest, UpdatingAPostDeletedOnTheBlogOffersToPublishItAsNew)
{
    // One case: the fault the update gets and the button given to the question that follows.
    struct Row
    {
        const char *name;
        QByteArray fault;
        QMessageBox::StandardButton answer;
    };
    // Two rows carry the fault with its code and text, and one is recognised from its text alone
    // under another fault code.
    const Row rows[] = {
        {"WordPress, answered No", rpcFault(404, "Invalid post ID."), QMessageBox::No},
        {"WordPress, answered Yes", rpcFault(404, "Invalid post ID."), QMessageBox::Yes},
        {"said in words", rpcFault(1, "No such entry."), QMessageBox::Yes},
    };
    usePublisher(SupportedApi::MetaWebLog);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        m_messages.shown.clear();
        // Each row starts from a loaded document with current id 31, so Post tries editPost first.
        load("Gone", "<p>gone</p>");
        window().setCurrentPostId("31");
        // The peer is not reset inside this loop, so requests are counted from this point.
        const int before = m_peer.requestCount();
        m_peer.answer("metaWeblog.editPost", row.fault);
        // One answer, for the confirmation box only.
        m_messages.answers = {row.answer};
        // newPost is scripted only for Yes; after No nothing more may reach the server.
        if (row.answer == QMessageBox::Yes)
            answer("metaWeblog.newPost", str("32"));
        trigger("publishPost");
        ASSERT_FALSE(m_messages.shown.empty());
        EXPECT_EQ(m_messages.shown[0].kind, MessageKind::Confirmation);
        EXPECT_NE(m_messages.shown[0].text.find("no longer exists on the blog"), std::string::npos)
            << m_messages.shown[0].text;
        if (row.answer == QMessageBox::No) {
            // Only the failed editPost went out, yet the id is still cleared.
            EXPECT_EQ(m_peer.requestCount(), before + 1) << "nothing more is sent";
            EXPECT_EQ(m_messages.shown.size(), 1u);
            EXPECT_EQ(window().currentPostId(), "") << "the next Post publishes a new post";
        } else {
            // The failed editPost is followed by newPost, and the id the server returns becomes
            // the current one.
            ASSERT_EQ(m_peer.requestCount(), before + 2);
            EXPECT_EQ(m_peer.methods().back(), "metaWeblog.newPost");
            EXPECT_EQ(window().currentPostId(), "32");
            EXPECT_EQ(m_messages.texts().back(), "Content Published to PostID 32");
        }
    }
    // Any other fault is shown as before, and the post keeps its id.
    m_messages.shown.clear();
    window().setCurrentPostId("31");
    m_peer.answer("metaWeblog.editPost", rpcFault(403, "Not allowed"));
    trigger("publishPost");
    ASSERT_EQ(m_messages.shown.size(), 1u);
    EXPECT_NE(m_messages.shown[0].text.find("Not allowed"), std::string::npos);
    EXPECT_EQ(window().currentPostId(), "31");
}

TEST_F(ServerCommandsTest, MovableTypeCategoryMatchesByItsId)
{
    usePublisher(SupportedApi::MovableType);
    // A line for post 5, selected before the fetch.
    addLines({{"5", "Five"}});
    select(0);
    answer("metaWeblog.getPost",
           structOf(member("postid", str("5")) + member("title", str("Five")) + member("description", str("b"))));
    // Builds a category struct with both an id and a name, the form the mt calls answer with.
    const auto mtCategory = [](const char *id, const char *name) {
        return structOf(member("categoryId", str(id)) + member("categoryName", str(name)));
    };
    // The post names its category otherwise than the blog's list does.
    answer("mt.getPostCategories", arrayOf(mtCategory("7", "Renamed") + mtCategory("99", "Gone")));
    // On the blog, "Renamed" is category 3 and category 7 is "Seven".
    answer("mt.getCategoryList", arrayOf(mtCategory("3", "Renamed") + mtCategory("7", "Seven")));
    trigger("getPost");
    EXPECT_TRUE(m_messages.shown.empty()) << m_messages.shown[0].text;
    // The post itself is fetched through metaWeblog.getPost, then its categories, then the blog's
    // list.
    EXPECT_EQ(m_peer.methods(),
              (std::vector<std::string>{"metaWeblog.getPost", "mt.getPostCategories", "mt.getCategoryList"}));
    // Matching by id marks Seven; the name "Renamed" marks nothing, and id 99 is dropped.
    EXPECT_EQ(checkedCaptions(), std::vector<std::string>{"Seven"});
    EXPECT_EQ(window().currentPostId(), "5");
}

// One Blogger case: family, method, scripted answer, the line's id, where the request carries it,
// and the id expected to be current afterwards.
struct BloggerRow
{
    const char *name;
    ApiCode api;
    const char *method;
    std::string answer;
    const char *postId;  // the line's post id
    const char *postKey; // the member of params[1] that carries it; empty: params[1] is the id
    // The post id expected as current once the fetch is done.
    std::string currentId;
};

TEST_F(ServerCommandsTest, BloggerFamiliesFetchTitleAndContent)
{
    const BloggerRow rows[] = {
        {"Blogger 1: the title leads the content", SupportedApi::Blogger, "blogger.getPost",
         structOf(member("postid", str("21"))
                  + member("content", str("&lt;title&gt;T " + kCafeUtf8 + "&lt;/title&gt;&lt;p&gt;B1&lt;/p&gt;"))),
         "21", "", "21"},
        {"Blogger 2: its own title member", SupportedApi::Blogger2, "blogger2.getPost",
         structOf(member("postid", str("22")) + member("title", str("T " + kCafeUtf8))
                  + member("body", str("&lt;p&gt;B1&lt;/p&gt;"))),
         "22", "postID", "22"},
        // Without a post id in the answer, the id asked for is the current
        // one: a later Post updates the post rather than publishing a copy.
        {"an answer without its id", SupportedApi::Blogger, "blogger.getPost",
         structOf(member("content", str("&lt;title&gt;T " + kCafeUtf8 + "&lt;/title&gt;&lt;p&gt;B1&lt;/p&gt;"))), "23",
         "", "23"},
    };
    for (const BloggerRow &row : rows) {
        SCOPED_TRACE(row.name);
        m_peer.reset();
        // Each row adds its own publisher under the row's name, so pickServer finds that row's
        // publisher.
        usePublisher(row.api, {}, row.name);
        // A loaded document and old tags give the fetch something to overwrite.
        load("Before", "<p>before</p>");
        window().tagsEdit()->setText(QStringLiteral("old tags"));
        addLines({{row.postId, "line"}});
        select(0);
        answer(row.method, row.answer);
        trigger("getPost");
        EXPECT_TRUE(m_messages.shown.empty()) << m_messages.shown[0].text;
        ASSERT_EQ(m_peer.methods(), std::vector<std::string>{row.method});
        // Index 1 is the id itself for Blogger 1, and a struct holding postID and blogID for
        // Blogger 2.
        const QJsonValue sent = params(1).at(1);
        if (*row.postKey) {
            EXPECT_EQ(sent.toObject().value(QLatin1String(row.postKey)).toString().toStdString(), row.postId);
            EXPECT_EQ(sent.toObject().value(QStringLiteral("blogID")).toString().toStdString(), "7");
        } else {
            EXPECT_EQ(sent.toString().toStdString(), row.postId);
        }
        // For Blogger 1 the title is taken out of the leading title element of the content, which
        // does not stay in the body.
        EXPECT_EQ(window().titleEdit()->text(), QStringLiteral("T ") + kCafeBox);
        // These families carry no tags, so the old tags are cleared rather than kept.
        EXPECT_EQ(window().tagsEdit()->text(), QString());
        EXPECT_EQ(window().currentPostId(), row.currentId);
        EXPECT_EQ(window().htmlEditor()->bodyHtml(), "<p>B1</p>");
    }
}

// One case in which Get Post must not reach the server.
struct NoFetchRow
{
    const char *name;
    ApiCode api;
    std::optional<PostRef> line; // nullopt: no line at all
    bool selectLine;
};

TEST_F(ServerCommandsTest, GetPostWithoutAPostOrAFamilyDoesNothing)
{
    const NoFetchRow rows[] = {
        {"no line", SupportedApi::MetaWebLog, std::nullopt, false},
        {"a line, none selected", SupportedApi::MetaWebLog, PostRef{"3", "Three"}, false},
        {"a line without post id", SupportedApi::MetaWebLog, PostRef{"", "No id"}, true},
        {"a publisher without a fetching family", SupportedApi::DairyLand, PostRef{"3", "Three"}, true},
        {"the family without calls", 4, PostRef{"3", "Three"}, true},
    };
    for (const NoFetchRow &row : rows) {
        SCOPED_TRACE(row.name);
        m_peer.reset();
        usePublisher(row.api, {}, row.name);
        load("Kept", "<p>kept</p>");
        if (row.line)
            addLines({*row.line});
        if (row.selectLine)
            select(0);
        const Shown before = shown();
        trigger("getPost");
        // No request, no box, and the window's post as it was.
        EXPECT_EQ(m_peer.requestCount(), 0);
        EXPECT_TRUE(m_messages.shown.empty());
        EXPECT_TRUE(shown() == before);
    }
}

TEST_F(ServerCommandsTest, FaultWhileFetchingReachesTheHookAndChangesNothing)
{
    usePublisher(SupportedApi::MetaWebLog);
    load("Kept title", "<p>kept body</p>");
    // The current id differs from the line's 9, so a change of id would show in the comparison.
    window().setCurrentPostId("4");
    addLines({{"9", "Nine"}});
    select(0);
    const Shown before = shown();
    m_peer.answer("metaWeblog.getPost", rpcFault(42, "No such post"));
    trigger("getPost");

    ASSERT_EQ(m_messages.shown.size(), 1u);
    EXPECT_EQ(m_messages.shown[0].kind, MessageKind::Information);
    // The box gives the fault number, then a blank line made of CRLF pairs, then the server's
    // text.
    EXPECT_EQ(m_messages.shown[0].text, "Blog Server returned error #42 :\r\n\r\nNo such post");
    EXPECT_TRUE(shown() == before);
    // The wait cursor is released on the error path too.
    EXPECT_EQ(waitNesting(), 0) << "the wait cursor goes with the error";
}

TEST_F(ServerCommandsTest, DoubleClickOnALineFetchesIt)
{
    usePublisher(SupportedApi::MetaWebLog);
    addLines({{"8", "Eight"}, {"9", "Nine"}});
    answer("metaWeblog.getPost", structOf(member("postid", str("9")) + member("title", str("Nine"))
                                          + member("description", str("&lt;p&gt;nine&lt;/p&gt;"))));
    QListWidget *list = window().postsList();
    // The centre of the second line, the one for post 9.
    const QPoint at = list->visualItemRect(list->item(1)).center();
    // The single click selects the line; only the double click fetches, and it sends exactly one
    // getPost.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    ASSERT_EQ(m_peer.methods(), std::vector<std::string>{"metaWeblog.getPost"});
    EXPECT_EQ(window().titleEdit()->text().toStdString(), "Nine");
    EXPECT_EQ(window().currentPostId(), "9");
}

// A changed post is not replaced by a fetched one without asking, as closing
// asks: No keeps it and fetches nothing, Yes fetches. A changed title counts
// as a changed document does.
TEST_F(ServerCommandsTest, GetPostOnAChangedPostAsksFirst)
{
    // The exact question, compared in full for both ways of asking for the post.
    const std::string question = "The post has been changed. Discard the changes and get the post from the server?";
    usePublisher(SupportedApi::MetaWebLog);
    addLines({{"8", "Eight"}, {"9", "Nine"}});
    QListWidget *list = window().postsList();
    const QPoint at = list->visualItemRect(list->item(1)).center();
    struct Change
    {
        const char *name;
        std::function<void()> make;
    };
    // Two ways to change the post: typing into the document, and typing into the title box.
    const Change changes[] = {
        {"document", [&] { window().htmlEditor()->insertHtmlAtCaret("<i>typed</i>"); }},
        {"title",
         [&] {
             // A key typed into the box sets its modified flag; setText would leave the flag
             // unset.
             window().titleEdit()->setFocus();
             QTest::keyClicks(window().titleEdit(), QStringLiteral("!"));
         }},
    };
    for (const Change &c : changes) {
        SCOPED_TRACE(c.name);
        m_peer.reset();
        m_messages.shown.clear();
        load("Draft", "<p>draft</p>");
        c.make();
        // Polls for up to 10000 ms until either flag reports the change before the fetch is tried.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return window().htmlEditor()->isModified() || window().titleEdit()->isModified(); },
                            10000));
        const Shown before = shown();

        // Chosen in the list with a double click, and by the command.
        m_messages.answers = {QMessageBox::No, QMessageBox::No};
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        trigger("getPost");
        EXPECT_EQ(m_messages.texts(), (std::vector<std::string>{question, question}));
        EXPECT_EQ(m_messages.shown[0].kind, MessageKind::Confirmation);
        // No sends nothing to the server.
        EXPECT_EQ(m_peer.requestCount(), 0);
        EXPECT_TRUE(shown() == before) << "No keeps the post";

        answer("metaWeblog.getPost", structOf(member("postid", str("9")) + member("title", str("Nine"))
                                              + member("description", str("&lt;p&gt;nine&lt;/p&gt;"))));
        // After Yes the post is fetched and replaces the changed one.
        m_messages.answers = {QMessageBox::Yes};
        trigger("getPost");
        EXPECT_EQ(m_peer.methods(), std::vector<std::string>{"metaWeblog.getPost"});
        EXPECT_EQ(window().titleEdit()->text().toStdString(), "Nine");
        EXPECT_EQ(window().htmlEditor()->bodyHtml(), "<p>nine</p>");
        // The title's flag is cleared by hand; otherwise the next row's wait would pass on this
        // row's edit.
        window().titleEdit()->setModified(false);
    }
}

// --- Delete Post ------------------------------------------------------------------

struct DeleteRow
{
    // One answer to the delete question, and whether deletePost must then be sent.
    const char *name;
    QMessageBox::StandardButton answer;
    bool sent;
};

TEST_F(ServerCommandsTest, DeleteAsksThenRemovesTheLine)
{
    usePublisher(SupportedApi::MetaWebLog);
    load("Being edited", "<p>edited</p>");
    // The current id equals the line being deleted, so a successful delete must clear it.
    window().setCurrentPostId("31");
    const DeleteRow rows[] = {
        {"No", QMessageBox::No, false},
        {"Cancel", QMessageBox::Cancel, false},
        {"Yes", QMessageBox::Yes, true},
    };
    for (const DeleteRow &row : rows) {
        SCOPED_TRACE(row.name);
        m_peer.reset();
        m_messages.shown.clear();
        // Rows that answer No or Cancel leave their three lines, so the list is emptied before it
        // is filled again.
        window().clearPostsList();
        addLines({{"30", "Thirty"}, {"31", kCafe1252}, {"32", "Thirty-two"}});
        select(1);
        m_messages.answers = {row.answer};
        // Deletion goes through blogger.deletePost even for a metaWeblog publisher.
        answer("blogger.deletePost", kTrue);
        std::vector<std::string> linesWhenDone;
        // Takes the line texts at the moment the success box appears, to show the line is removed
        // before the box.
        m_messages.onShow = [&](const MessageRequest &r) {
            if (r.text == "Post Deleted")
                linesWhenDone = listTexts();
        };
        trigger("deletePost");
        // Cleared here because the lambda captures linesWhenDone, a local of this loop body.
        m_messages.onShow = {};

        ASSERT_FALSE(m_messages.shown.empty());
        const MessageRequest &ask = m_messages.shown[0];
        EXPECT_EQ(ask.kind, MessageKind::Confirmation);
        // Cancel is offered besides No, and neither sends anything.
        EXPECT_EQ(ask.buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        // The title appears in the form the line holds it, between CRLF pairs.
        EXPECT_EQ(ask.text, "Confirm permanent deletion of \r\n\r\n" + kCafe1252 + "\r\n\r\nfrom Server?");
        if (!row.sent) {
            EXPECT_EQ(m_peer.requestCount(), 0);
            EXPECT_EQ(m_messages.shown.size(), 1u);
            EXPECT_EQ(window().postsList()->count(), 3);
            continue;
        }
        ASSERT_EQ(m_peer.methods(), std::vector<std::string>{"blogger.deletePost"});
        // deletePost carries the post id at index 1.
        EXPECT_EQ(params(1).at(1).toString().toStdString(), "31");
        ASSERT_EQ(m_messages.shown.size(), 2u);
        EXPECT_EQ(m_messages.shown[1].kind, MessageKind::Plain);
        EXPECT_EQ(m_messages.shown[1].text, "Post Deleted");
        const std::vector<std::string> rest{"Thirty", "Thirty-two"};
        EXPECT_EQ(linesWhenDone, rest) << "the line goes before the message";
        EXPECT_EQ(listTexts(), rest);
        // The document stays; it is no longer a post on the blog, so the next
        // Post publishes it anew instead of updating what is gone.
        EXPECT_EQ(window().currentPostId(), "");
        EXPECT_EQ(window().action("publishPost")->text().toStdString(), "Post");
        EXPECT_EQ(window().htmlEditor()->bodyHtml(), "<p>edited</p>");
        EXPECT_EQ(waitNesting(), 0);
    }
}

TEST_F(ServerCommandsTest, DeleteRefusedKeepsTheLine)
{
    usePublisher(SupportedApi::MetaWebLog);
    struct Row
    {
        const char *name;
        QByteArray answer;
        bool box;
    };
    // False is a refusal that needs no box of its own; a fault adds a second box after the
    // question.
    const Row rows[] = {
        {"answered false", rpcResponse(kFalse), false},
        {"a fault", rpcFault(5, "Not allowed"), true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        m_peer.reset();
        m_messages.shown.clear();
        window().clearPostsList();
        addLines({{"40", "Forty"}});
        select(0);
        m_messages.answers = {QMessageBox::Yes};
        m_peer.answer("blogger.deletePost", row.answer);
        trigger("deletePost");
        // The request goes out once the question is answered Yes.
        EXPECT_EQ(m_peer.requestCount(), 1);
        EXPECT_EQ(listTexts(), std::vector<std::string>{"Forty"});
        // Only the question for a false answer; the question and the fault box for a fault.
        EXPECT_EQ(m_messages.shown.size(), row.box ? 2u : 1u);
        for (const MessageRequest &r : m_messages.shown)
            EXPECT_NE(r.text, "Post Deleted");
    }
}

// --- The Server box's publisher -----------------------------------------------------

// The Upload File dialog moves the blog manager to the publisher picked
// there; the post commands still work on the one the Server box shows.
TEST_F(ServerCommandsTest, CommandsUseTheServerBoxPublisherAfterTheManagerMoved)
{
    // A second publisher on the same peer with its own blog id, user and admin address, so any
    // request that used it would show it.
    TestPublisher other;
    other.displayName = "Other";
    other.port = m_peer.port();
    other.blogId = "99";
    other.user = "someone-else";
    other.adminUrl = "http://other.example/admin";
    const int32_t otherId = m_folder.addPublisher(other);
    // This is the publisher the Server box shows, with its own admin address.
    usePublisher(SupportedApi::MetaWebLog, "http://scripted.example/wp-admin/");

    // The manager is moved to the other publisher before each command, so each command starts from
    // the moved state.
    ASSERT_TRUE(blogManager()->selectPublisher(otherId));
    answer("metaWeblog.getRecentPosts", arrayOf(recentPost("3", "Three")));
    trigger("refreshPosts");
    ASSERT_EQ(m_peer.requestCount(), 1);
    // The blog id and user are those of the Server box publisher, not 99 and someone-else.
    EXPECT_EQ(params(1).at(0).toString().toStdString(), "7");
    EXPECT_EQ(params(1).at(1).toString().toStdString(), "joe");

    ASSERT_TRUE(blogManager()->selectPublisher(otherId));
    select(0);
    answer("metaWeblog.getPost", structOf(member("postid", str("3")) + member("title", str("Three"))));
    trigger("getPost");
    ASSERT_EQ(m_peer.requestCount(), 2);
    EXPECT_EQ(params(2).at(1).toString().toStdString(), "joe");
    EXPECT_EQ(window().titleEdit()->text().toStdString(), "Three");

    ASSERT_TRUE(blogManager()->selectPublisher(otherId));
    trigger("administerBlog");
    // Only the Server box publisher's address is opened.
    EXPECT_EQ(m_opened, std::vector<std::string>{"http://scripted.example/wp-admin/"});
}

// --- Publisher Administration and Upload File -----------------------------------------

TEST_F(ServerCommandsTest, AdministrationOpensTheAdminAddressOnlyWhenThereIsOne)
{
    // With an empty admin address the action is disabled, and calling administerBlog directly
    // opens nothing either.
    usePublisher(SupportedApi::MetaWebLog, "", "No admin");
    EXPECT_FALSE(window().action("administerBlog")->isEnabled());
    ServerCommands::administerBlog(window());
    EXPECT_TRUE(m_opened.empty());

    // The address, with its query and ampersand, is passed to the opener unchanged.
    usePublisher(SupportedApi::MetaWebLog, "http://127.0.0.1:1/wp-admin/?a=1&b=2", "Admin");
    ASSERT_TRUE(window().action("administerBlog")->isEnabled());
    trigger("administerBlog");
    EXPECT_EQ(m_opened, std::vector<std::string>{"http://127.0.0.1:1/wp-admin/?a=1&b=2"});
    // Opening the address sends no request and shows no box.
    EXPECT_EQ(m_peer.requestCount(), 0);
    EXPECT_TRUE(m_messages.shown.empty());
}

TEST_F(ServerCommandsTest, UploadFileOpensTheDialogWithoutALocalFileAndInsertsNothing)
{
    usePublisher(SupportedApi::MetaWebLog);
    load("Doc", "<p>unchanged</p>");
    bool opened = false;
    // Handles the next modal window; anything that is not an UploadFileDialog is ignored.
    onNextModal([&](QWidget *w) {
        auto *dialog = asDialog<UploadFileDialog>(w);
        if (!dialog)
            return;
        opened = true;
        EXPECT_EQ(namedChild<QLineEdit>(dialog, "localFileEdit")->text(), QString());
        // The dialog opens with the Server box publisher chosen.
        EXPECT_EQ(namedChild<QComboBox>(dialog, "publishersBox")->currentText().toStdString(), "Scripted");
        // Cancelling the dialog must leave the document as it was.
        dialog->reject();
    });
    trigger("uploadFile");
    EXPECT_TRUE(opened);
    EXPECT_EQ(m_peer.requestCount(), 0);
    EXPECT_EQ(window().htmlEditor()->bodyHtml(), "<p>unchanged</p>");
}

// --- The text of server titles in boxes ------------------------------------------------

struct BoxTextRow
{
    // One case: the text as held in code-page bytes and the text the box must show.
    const char *name;
    std::string held;
    QString box;
};

// Only the decimal references the codec itself writes are turned into characters; every other
// reference stays as typed, so converting the box text back gives the same bytes in every row.
TEST(ServerTextToBox, ShowsOnlyTheCodecsReferencesAsCharactersAndRoundTrips)
{
    const BoxTextRow rows[] = {
        {"plain", "Caf\xe9 \x80", QStringLiteral("Caf\u00e9 \u20ac")},
        {"a character the code page lacks", kCafe1252, kCafeBox},
        {"beyond the basic plane", "a&#128512;b", QStringLiteral("a\U0001F600b")},
        {"two in a row", "&#20013;&#25991;", QStringLiteral("\u4e2d\u6587")},
        // These the codec never writes: they stay as typed.
        {"a character the code page has", "&#233;", QStringLiteral("&#233;")},
        {"hexadecimal", "&#x4e2d;", QStringLiteral("&#x4e2d;")},
        {"a leading zero", "&#020013;", QStringLiteral("&#020013;")},
        {"no semicolon", "&#20013 x", QStringLiteral("&#20013 x")},
        {"a surrogate", "&#55357;", QStringLiteral("&#55357;")},
        {"too large", "&#1114112;", QStringLiteral("&#1114112;")},
        {"far too large", "&#99999999999999999999;", QStringLiteral("&#99999999999999999999;")},
        {"no digits", "&#;&#", QStringLiteral("&#;&#")},
        {"a named entity", "&amp;", QStringLiteral("&amp;")},
    };
    for (const BoxTextRow &row : rows) {
        SCOPED_TRACE(row.name);
        const QString box = ServerCommands::serverTextToBox(row.held);
        EXPECT_EQ(box, row.box);
        // The round trip holds for literal rows too: references kept as text come back as the same
        // bytes.
        EXPECT_EQ(cp1252::fromUnicode(box), row.held) << "typed back, the same bytes";
    }
}

} // namespace
