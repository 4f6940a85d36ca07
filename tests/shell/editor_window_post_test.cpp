// Post, the road of publishing, from the real window through the blog manager
// to the scripted blog server of tests/store_publishing/peers, which records
// every request; Python's xmlrpc.client reads the recorded requests back.
#include "editor_window_support.h"

#include "platform/widgets/CheckComboBox.h"
#include "platform/widgets/ErrorHandling.h"
#include "platform/editing/HtmlEditor.h"
#include "store_publishing/blog/BlogManager.h"
#include "store_publishing/blog_support.h"
#include "support/TestMessages.h"

#include <QAction>
#include <QComboBox>
#include <QJsonArray>
#include <QLineEdit>
#include <QAbstractItemView>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

#include <signal.h>

namespace {

const std::string kEmptyText = "Content is Empty.  Nothing to Publish.";

std::string str(const std::string &s)
{
    return "<value><string>" + s + "</string></value>";
}

class EditorPostTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_peer.reset();
        m_window = makeEditorWindow();
    }
    void TearDown() override { m_window.reset(); }

    EditorWindow &window() { return *m_window; }

    // The scripted server as a MetaWeblog publisher, shown in the Server box.
    void addScriptedPublisher()
    {
        TestPublisher pub;
        pub.displayName = "Scripted";
        pub.api = SupportedApi::MetaWebLog;
        pub.port = m_peer.port();
        m_folder.addPublisher(pub);
    }

    void load(std::string title, std::string html) { ASSERT_TRUE(window().editPost(title, html)); }

    void post() { window().action("publishPost")->trigger(); }

    // The n-th request since the last reset, decoded by xmlrpc.client.
    QJsonObject request(int n) { return xmlrpcTool({QStringLiteral("decode")}, m_peer.body(n)); }
    // The post struct of a metaWeblog.newPost or metaWeblog.editPost request.
    static QJsonObject postStruct(const QJsonObject &request)
    {
        return request.value(QStringLiteral("params")).toArray().at(3).toObject();
    }

    TestMessages m_messages;
    EditorWindowFolder m_folder;
    BlogPeer &m_peer = BlogPeer::instance();
    std::unique_ptr<EditorWindow> m_window;
};

struct EmptyRow
{
    const char *name;
    const char *html;
};

TEST_F(EditorPostTest, EmptyContentSendsNothing)
{
    addScriptedPublisher();
    showEditorWindow(window());
    const EmptyRow rows[] = {
        {"nothing", ""},
        {"a picture only", "<p><img src=\"picture.png\" alt=\"\"></p>"},
        {"empty markup", "<p></p><div>  </div><br>"},
        // Its head has text, its body (with attributes) has none.
        {"a document with a head", "<html><head><title>Only a head</title></head><body class=\"post\" "
                                   "bgcolor=\"#ffffff\"><p> </p></body></html>"},
    };
    for (const EmptyRow &row : rows) {
        SCOPED_TRACE(row.name);
        m_messages.shown.clear();
        load("A title", row.html);
        post();
        ASSERT_EQ(m_messages.texts(), std::vector<std::string>{kEmptyText});
        EXPECT_EQ(m_messages.shown[0].kind, MessageKind::Plain);
        EXPECT_TRUE(m_messages.queries.empty()) << "no title prompt before the content check";
        EXPECT_EQ(m_peer.requestCount(), 0);
    }
}

struct TitleRow
{
    const char *name;
    const char *boxTitle;
    std::optional<std::string> answer; // nullopt: Cancel (or no prompt expected)
    bool asks;
    std::optional<std::string> sentTitle; // nullopt: nothing sent
    const char *boxAfter;
};

TEST_F(EditorPostTest, TitlePrompt)
{
    addScriptedPublisher();
    showEditorWindow(window());
    const TitleRow rows[] = {
        {"empty title, cancelled", "", std::nullopt, true, std::nullopt, ""},
        {"default title in another case, cancelled", "new html item", std::nullopt, true, std::nullopt, "new html item"},
        {"default title, answered", "New HTML Item", "Typed", true, "Typed", "Typed"},
        {"answered with the default title itself", "", "New HTML Item", true, "New HTML Item", "New HTML Item"},
        // An empty title goes out as no title member at all.
        {"answered with nothing", "", "", true, "", ""},
        {"a title of its own", "Mine", std::nullopt, false, "Mine", "Mine"},
    };
    for (const TitleRow &row : rows) {
        SCOPED_TRACE(row.name);
        m_peer.reset();
        m_messages.shown.clear();
        m_messages.queries.clear();
        m_messages.inputs = {row.answer};
        if (row.sentTitle)
            m_peer.answer("metaWeblog.newPost", rpcResponse(str("77")));
        load(row.boxTitle, "<p>Body</p>");
        post();

        const std::vector<std::string> asked{std::string("Post Title|Please provide a title for this post :|")
                                             + row.boxTitle};
        EXPECT_EQ(m_messages.queries, row.asks ? asked : std::vector<std::string>{});
        EXPECT_EQ(window().titleEdit()->text().toStdString(), row.boxAfter);
        if (!row.sentTitle) {
            EXPECT_EQ(m_peer.requestCount(), 0);
            EXPECT_TRUE(m_messages.shown.empty());
            continue;
        }
        ASSERT_EQ(m_peer.requestCount(), 1);
        const QJsonObject r = request(1);
        EXPECT_EQ(r.value(QStringLiteral("method")).toString().toStdString(), "metaWeblog.newPost");
        EXPECT_EQ(postStruct(r).value(QStringLiteral("title")).toString().toStdString(), *row.sentTitle);
        EXPECT_EQ(m_messages.texts(), std::vector<std::string>{"Content Published to PostID 77"});
        EXPECT_EQ(window().currentPostId(), "77") << "the published post is the current one: Post again updates it";
    }
}

TEST_F(EditorPostTest, SendsTheBodyAsTheEngineHasItWithPlaceholdersFilled)
{
    addScriptedPublisher();
    showEditorWindow(window());
    window().setClock([] { return QDateTime(QDate(2007, 6, 4), QTime(13, 5, 9)); });
    load("Doc", "<html><head><title>Head text</title></head><body class=\"post\" bgcolor=\"#ffffff\">"
                "<p>Caf\xe9 &#20013; <!-- note --></p><p>*__KelvoraKeywords__*|*__kelvoraguid__*</p></body></html>");
    window().tagsEdit()->setText(QStringLiteral("one, two"));
    // A title typed with a character the code page lacks.
    window().titleEdit()->setText(QStringLiteral("Doc \u4e2d"));
    m_peer.answer("metaWeblog.newPost", rpcResponse(str("78")));
    post();

    ASSERT_EQ(m_peer.requestCount(), 1);
    const QJsonObject sent = postStruct(request(1));
    // A character the code page lacks leaves as itself.
    EXPECT_EQ(sent.value(QStringLiteral("title")).toString(), QStringLiteral("Doc \u4e2d"));
    EXPECT_EQ(window().titleEdit()->text(), QStringLiteral("Doc \u4e2d")) << "the title box keeps what was typed";
    const std::string description = sent.value(QStringLiteral("description")).toString().toStdString();
    // Only the body's content: neither the head nor the body tag.
    EXPECT_EQ(description.find("Head text"), std::string::npos) << description;
    EXPECT_EQ(description.find("<body"), std::string::npos) << description;
    // é and 中 as themselves (the wire is UTF-8); 中 would be "?" had the
    // engine's text been cut to the code page.
    EXPECT_NE(description.find("<p>Caf\u00e9 \u4e2d <!-- note --></p>"), std::string::npos) << description;
    EXPECT_NE(description.find("<p>one%20two|Doc+%26%2320013%3B+%2806%2F04%2F07+13%3A05%3A09%29</p>"), std::string::npos)
        << description;
    EXPECT_EQ(m_messages.texts(), std::vector<std::string>{"Content Published to PostID 78"});
    // The document keeps its placeholders; only the text sent was filled.
    const std::string body = window().htmlEditor()->bodyHtml();
    EXPECT_NE(body.find("*__KelvoraKeywords__*|*__kelvoraguid__*"), std::string::npos) << body;
}

TEST_F(EditorPostTest, CheckedCategoriesThenUpdateThenUpdateAfterTheSameServerAgain)
{
    addScriptedPublisher();
    showEditorWindow(window());
    CheckComboBox *box = window().categoriesBox();
    ASSERT_TRUE(box->isEnabled());

    // Dropping the box down loads the categories once: sorted ignoring case,
    // "Main Page" first, empty names left out, no ids in this family.
    auto category = [](const std::string &name) {
        return "<value><struct><member><name>description</name>" + str(name)
               + "</member>"
                 "<member><name>htmlUrl</name>"
               + str("http://127.0.0.1/c")
               + "</member>"
                 "<member><name>rssUrl</name>"
               + str("http://127.0.0.1/c/feed") + "</member></struct></value>";
    };
    m_peer.answer("metaWeblog.getCategories",
                  rpcResponse("<value><array><data>" + category("Zeta") + category("") + category("alpha")
                              + category("main page") + category("Beta") + "</data></array></value>"));
    box->showPopup();
    box->hidePopup();
    box->showPopup();
    box->hidePopup();
    EXPECT_EQ(m_peer.methods(), std::vector<std::string>{"metaWeblog.getCategories"});
    ASSERT_EQ(box->itemCount(), 4);
    const char *order[] = {"main page", "alpha", "Beta", "Zeta"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(box->itemCaption(i).toStdString(), order[i]);
        EXPECT_EQ(box->itemTag(i), -1);
    }

    // Two checked items go out in the box's order.
    box->setChecked(3, true);
    box->setChecked(1, true);
    load("Cats", "<p>Body</p>");
    // The Tags box goes out as the post's keywords.
    window().tagsEdit()->setText(QString::fromUtf8("alpha, Caf\u00e9"));
    m_peer.answer("metaWeblog.newPost", rpcResponse(str("80")));
    QAction *postAction = window().action("publishPost");
    post();
    ASSERT_EQ(m_peer.requestCount(), 2);
    EXPECT_EQ(postStruct(request(2)).value(QStringLiteral("categories")).toArray(),
              (QJsonArray{QStringLiteral("alpha"), QStringLiteral("Zeta")}));
    EXPECT_EQ(postStruct(request(2)).value(QStringLiteral("mt_keywords")).toString(),
              QString::fromUtf8("alpha, Caf\u00e9"));
    // The published post is now the window's post.
    EXPECT_EQ(window().currentPostId(), "80");
    EXPECT_EQ(postAction->text(), QStringLiteral("Edit Post"));

    // Post again updates it, with the categories still checked and the tags kept.
    m_peer.answer("metaWeblog.editPost", rpcResponse("<value><boolean>1</boolean></value>"));
    post();
    ASSERT_EQ(m_peer.requestCount(), 3);
    const QJsonObject edit = request(3);
    EXPECT_EQ(edit.value(QStringLiteral("method")).toString().toStdString(), "metaWeblog.editPost");
    EXPECT_EQ(edit.value(QStringLiteral("params")).toArray().at(0).toString().toStdString(), "80");
    EXPECT_EQ(postStruct(edit).value(QStringLiteral("categories")).toArray().size(), 2);
    EXPECT_EQ(postStruct(edit).value(QStringLiteral("mt_keywords")).toString(), QString::fromUtf8("alpha, Caf\u00e9"));

    // Picking the same publisher again (as a dialog that refills the Server
    // box does) keeps the post: Post updates it once more, categories and all.
    ASSERT_TRUE(pickServer(window(), "Scripted"));
    EXPECT_EQ(box->itemCount(), 4);
    EXPECT_EQ(window().currentPostId(), "80");
    m_peer.answer("metaWeblog.editPost", rpcResponse("<value><boolean>1</boolean></value>"));
    post();
    ASSERT_EQ(m_peer.requestCount(), 4);
    const QJsonObject again = request(4);
    EXPECT_EQ(again.value(QStringLiteral("method")).toString().toStdString(), "metaWeblog.editPost");
    EXPECT_EQ(again.value(QStringLiteral("params")).toArray().at(0).toString().toStdString(), "80");
    EXPECT_EQ(postStruct(again).value(QStringLiteral("categories")).toArray(),
              (QJsonArray{QStringLiteral("alpha"), QStringLiteral("Zeta")}));
    EXPECT_EQ(m_messages.texts(),
              (std::vector<std::string>{"Content Published to PostID 80", "Content updated on server.",
                                        "Content updated on server."}));
}

// The categories are checked with the mouse, as a user does: the click that
// opens the list checks nothing; a click on an item's text or on its tick box
// toggles that item only; the list stays open until the user leaves it.
TEST_F(EditorPostTest, CategoriesAreCheckedWithTheMouse)
{
    addScriptedPublisher();
    showEditorWindow(window());
    CheckComboBox *box = window().categoriesBox();
    ASSERT_TRUE(box->isEnabled());
    auto category = [](const std::string &name) {
        return "<value><struct><member><name>description</name>" + str(name)
               + "</member>"
                 "<member><name>htmlUrl</name>"
               + str("http://127.0.0.1/c")
               + "</member>"
                 "<member><name>rssUrl</name>"
               + str("http://127.0.0.1/c/feed") + "</member></struct></value>";
    };
    m_peer.answer("metaWeblog.getCategories",
                  rpcResponse("<value><array><data>" + category("gamma") + category("beta") + category("alpha")
                              + category("delta") + "</data></array></value>"));
    QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
    QWidget *list = box->view()->viewport();
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->isVisible(); }, 10000));
    ASSERT_EQ(box->itemCount(), 4);
    auto checked = [&] {
        std::string marks;
        for (int i = 0; i < box->itemCount(); ++i)
            marks += box->isChecked(i) ? 'x' : '.';
        return marks;
    };
    EXPECT_EQ(checked(), "....");
    ASSERT_EQ(box->itemCaption(2).toStdString(), "delta");

    auto row = [&](int i) { return box->view()->visualRect(box->view()->model()->index(i, 0)); };
    struct Click
    {
        const char *name;
        int item;
        bool onTickBox;
        const char *after;
    };
    const Click clicks[] = {
        {"text of gamma", 3, false, "...x"},    {"tick box of beta", 1, true, ".x.x"},
        {"text of delta", 2, false, ".xxx"},    {"text of delta again", 2, false, ".x.x"},
        {"tick box of gamma", 3, true, ".x.."}, {"tick box of gamma again", 3, true, ".x.x"},
    };
    for (const Click &c : clicks) {
        SCOPED_TRACE(c.name);
        const QRect r = row(c.item);
        const QPoint at = c.onTickBox ? QPoint(r.left() + r.height() / 2, r.center().y()) : r.center() + QPoint(20, 0);
        QTest::mouseClick(list, Qt::LeftButton, {}, at);
        EXPECT_EQ(checked(), c.after);
        EXPECT_TRUE(list->isVisible());
    }
    QTest::keyClick(box->view(), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !list->isVisible(); }, 10000));
    EXPECT_EQ(box->checkedText().toStdString(), "beta, gamma");

    load("Mouse", "<p>Body</p>");
    m_peer.answer("metaWeblog.newPost", rpcResponse(str("90")));
    post();
    ASSERT_EQ(m_peer.requestCount(), 2);
    EXPECT_EQ(postStruct(request(2)).value(QStringLiteral("categories")).toArray(),
              (QJsonArray{QStringLiteral("beta"), QStringLiteral("gamma")}));
}

TEST_F(EditorPostTest, NoPublisherAsksForOneAndRefillsTheServerBox)
{
    showEditorWindow(window());
    ASSERT_EQ(window().serverBox()->count(), 0);
    // The Publishers dialog, where the user adds a publisher and closes with OK.
    int dialogs = 0;
    setBlogDialogs({[&](PublisherStore *) {
                        ++dialogs;
                        addScriptedPublisher();
                        return true;
                    },
                    {}});
    QSignalSpy changes(&window(), &EditorWindow::serverChanged);
    load("T", "<p>Body</p>");
    post();
    setBlogDialogs({});

    EXPECT_EQ(m_messages.texts(), std::vector<std::string>{"Please configure a publisher."});
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(m_peer.requestCount(), 0);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(window().serverBox()->currentText().toStdString(), "Scripted");
    EXPECT_TRUE(window().categoriesBox()->isEnabled());
}

// A page process that does not answer (stopped here, as a busy or dying one
// would be) makes Post an ordinary error that says what happened and what
// was kept: never the crash report, and nothing goes to the server.
TEST_F(EditorPostTest, APageThatDoesNotAnswerIsAnOrdinaryError)
{
    addScriptedPublisher();
    showEditorWindow(window());
    load("Doc", "<p>kept</p>");
    ASSERT_EQ(window().htmlEditor()->bodyHtml(), "<p>kept</p>");
    std::vector<std::string> crashes;
    setCrashReporter([&](const std::string &message, const std::string &) { crashes.push_back(message); });
    window().htmlEditor()->timeout = 2;
    const pid_t pid = pid_t(window().htmlEditor()->pageProcessId());
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, SIGSTOP), 0);
    post();
    ::kill(pid, SIGCONT);
    setCrashReporter({});

    EXPECT_TRUE(crashes.empty()) << crashes.front();
    ASSERT_EQ(m_messages.shown.size(), 1u) << ::testing::PrintToString(m_messages.texts());
    EXPECT_EQ(m_messages.shown[0].kind, MessageKind::Error);
    const std::string &text = m_messages.shown[0].text;
    EXPECT_EQ(text.rfind("The editor did not answer in time: ", 0), 0u) << text;
    EXPECT_NE(text.find("the post is kept in the editor as it is"), std::string::npos) << text;
    EXPECT_EQ(m_peer.requestCount(), 0);
    // The page answers again once it runs: the post is still there.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            try {
                return window().htmlEditor()->bodyHtml() == "<p>kept</p>";
            } catch (const EditingError &) {
                return false;
            }
        },
        15000));
}

} // namespace
