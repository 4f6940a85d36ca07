// The editor's post on disk and the post that may already be on the blog:
// the real window with its engine, the scripted blog server of
// tests/store_publishing/peers and the draft file in the program's Data
// folder.
#include "editor_window_support.h"

#include "platform/editing/HtmlEditor.h"
#include "platform/widgets/CheckComboBox.h"
#include "shell/dropwindow/Startup.h"
#include "shell/editor/draft/EditorStart.h"
#include "store_publishing/DataModule.h"
#include "platform/system/OrdinaryError.h"
#include "store_publishing/PostDraft.h"
#include "store_publishing/WorkPad.h"
#include "store_publishing/blog_support.h"
#include "support/TestMessages.h"

#include <QAction>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

std::string str(const std::string &s)
{
    return "<value><string>" + s + "</string></value>";
}

std::string recentPost(const std::string &id, const std::string &title)
{
    return "<value><struct><member><name>postid</name>" + str(id) + "</member><member><name>title</name>" + str(title)
           + "</member><member><name>description</name>" + str("<p>x</p>") + "</member></struct></value>";
}

// An answer that is no XML-RPC at all: the server had the whole request, so
// the post may be on the blog.
const QByteArray kNotXmlRpc = "<html><body>Service busy</body></html>";
// An answer cut short inside its methodResponse.
const QByteArray kCutShort = "<?xml version=\"1.0\"?><methodResponse><params><param><value><string>8";

class EditorDraftTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_runtime.isValid());
        m_oldRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", m_runtime.path().toLocal8Bit());
        m_peer.reset();
        m_window = makeEditorWindow();
        TestPublisher pub;
        pub.displayName = "Scripted";
        pub.api = SupportedApi::MetaWebLog;
        pub.port = m_peer.port();
        m_folder.addPublisher(pub);
    }
    void TearDown() override
    {
        m_window.reset();
        qputenv("XDG_RUNTIME_DIR", m_oldRuntime);
    }

    EditorWindow &window() { return *m_window; }
    std::string dataFolder() { return m_folder.dataModule().dataFolder(); }

    void keepDraft() { window().keepDraftIn(DraftFile::createOwn(dataFolder())); }
    std::optional<PostDraft> draft() const { return m_window->draftFile()->read(); }
    int draftFiles()
    {
        return int(
            QDir(QString::fromStdString(draftFolder(dataFolder()))).entryList({QStringLiteral("*.draft")}).size());
    }

    void load(std::string title, std::string html) { ASSERT_TRUE(window().editPost(title, html)); }
    void post() { window().action("publishPost")->trigger(); }

    QTemporaryDir m_runtime;
    QByteArray m_oldRuntime;
    TestMessages m_messages;
    EditorWindowFolder m_folder;
    BlogPeer &m_peer = BlogPeer::instance();
    std::unique_ptr<EditorWindow> m_window;
};

bool waitUntil(const std::function<bool()> &pred, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!pred() && !deadline.hasExpired())
        QTest::qWait(20);
    return pred();
}

// A change reaches the draft within the promised time, without a read that
// waits for the page; Post removes the draft, a later change writes it again,
// and closing with the user's "discard" removes it.
TEST_F(EditorDraftTest, ChangesReachTheDraftAndPostRemovesIt)
{
    showEditorWindow(window());
    keepDraft();
    load("First title", "<p>Body</p>");
    ASSERT_TRUE(waitForDisplay(window(), [&] { return window().htmlEditor()->isReady(); }));
    QElapsedTimer sinceTyped;
    sinceTyped.start();
    QTest::keyClicks(window().titleEdit(), " typed");
    window().htmlEditor()->insertTextAtCaret("more words");
    // At most the component's copy (2 s) and the draft's delay (3 s), with
    // room for a slow machine.
    ASSERT_TRUE(waitUntil(
        [&] {
            const std::optional<PostDraft> d = draft();
            return d && d->title == "First title typed" && d->html.find("more words") != std::string::npos;
        },
        15000));
    std::printf("a change reached the draft after %lld ms\n", static_cast<long long>(sinceTyped.elapsed()));
    EXPECT_EQ(draft()->publisherId, window().serverBox()->currentData().toInt());

    m_peer.answer("metaWeblog.newPost", rpcResponse(str("80")));
    post();
    ASSERT_EQ(m_peer.methods(), std::vector<std::string>{"metaWeblog.newPost"});
    EXPECT_EQ(draftFiles(), 0) << "posted, the post is on the blog";
    // Posted, the post is unchanged: closing does not ask.
    EXPECT_TRUE(window().mayReplacePost("test"));
    EXPECT_TRUE(m_messages.queries.empty());

    QTest::keyClicks(window().titleEdit(), " again");
    ASSERT_TRUE(waitUntil([&] { return draft() && draft()->title == "First title typed again"; }, 15000));
    EXPECT_EQ(draft()->postId, "80");
    // A category checked alone reaches the draft too.
    window().categoriesBox()->addCheckItem(QStringLiteral("News"), 4, false);
    window().categoriesBox()->setChecked(0, true);
    ASSERT_TRUE(waitUntil(
        [&] {
            return draft() && draft()->categories == std::vector<DraftCategory>{{4, "News"}};
        },
        15000));

    m_messages.answers = {QMessageBox::Yes};
    EXPECT_TRUE(window().close());
    EXPECT_EQ(draftFiles(), 0) << "the user threw it away";
}

struct MayExistRow
{
    const char *name;
    QByteArray ending; // how the first Post ends
    std::vector<QMessageBox::StandardButton> answers;
    bool listsTheTitle;
    std::vector<std::string> methods; // sent by the second Post
    std::string postIdAfter;
};

// A Post whose answer never came whole leaves the post marked; the next Post
// asks first, and looks the post up by its title when the user wants.
TEST_F(EditorDraftTest, APostThatMayHaveArrivedIsNeverSentAgainWithoutTheUser)
{
    showEditorWindow(window());
    keepDraft();
    const MayExistRow rows[] = {
        {"found and updated",
         kNotXmlRpc,
         {QMessageBox::Yes},
         true,
         {"metaWeblog.getRecentPosts", "metaWeblog.editPost"},
         "77"},
        {"cut short, found and updated",
         kCutShort,
         {QMessageBox::Yes},
         true,
         {"metaWeblog.getRecentPosts", "metaWeblog.editPost"},
         "77"},
        {"not found, posted anew",
         kNotXmlRpc,
         {QMessageBox::Yes, QMessageBox::Yes},
         false,
         {"metaWeblog.getRecentPosts", "metaWeblog.newPost"},
         "90"},
        {"not found, kept back", kCutShort, {QMessageBox::Yes, QMessageBox::No}, false, {"metaWeblog.getRecentPosts"}, ""},
        {"posted anew without looking", kNotXmlRpc, {QMessageBox::No}, false, {"metaWeblog.newPost"}, "90"},
        {"cancelled", kCutShort, {QMessageBox::Cancel}, false, {}, ""},
    };
    for (const MayExistRow &row : rows) {
        SCOPED_TRACE(row.name);
        m_peer.reset();
        m_messages.shown.clear();
        load("Kept title", "<p>Body</p>");
        ASSERT_TRUE(waitForDisplay(window(), [&] { return window().htmlEditor()->isReady(); }));

        m_peer.answer("metaWeblog.newPost", row.ending);
        post();
        ASSERT_EQ(m_peer.methods(), std::vector<std::string>{"metaWeblog.newPost"});
        EXPECT_TRUE(window().mayExistOnBlog());
        ASSERT_TRUE(draft());
        EXPECT_TRUE(draft()->mayExist) << "the mark is on disk too";
        EXPECT_EQ(window().currentPostId(), "");

        m_peer.reset();
        m_messages.shown.clear();
        m_messages.answers.assign(row.answers.begin(), row.answers.end());
        m_peer.answer("metaWeblog.getRecentPosts",
                      rpcResponse("<value><array><data>" + recentPost("76", "Other")
                                  + (row.listsTheTitle ? recentPost("77", "Kept title") : std::string())
                                  + "</data></array></value>"));
        m_peer.answer("metaWeblog.editPost", rpcResponse("<value><boolean>1</boolean></value>"));
        m_peer.answer("metaWeblog.newPost", rpcResponse(str("90")));
        post();
        ASSERT_FALSE(m_messages.shown.empty());
        EXPECT_EQ(m_messages.shown[0].kind, MessageKind::Confirmation);
        EXPECT_EQ(m_messages.shown[0].buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        EXPECT_EQ(m_peer.methods(), row.methods);
        if (row.methods.size() == 2 && row.methods[1] == "metaWeblog.editPost") {
            const QJsonObject edit = xmlrpcTool({QStringLiteral("decode")}, m_peer.body(2));
            EXPECT_EQ(edit.value(QStringLiteral("params")).toArray().at(0).toString().toStdString(), "77");
        }
        EXPECT_EQ(window().currentPostId(), row.postIdAfter);
        EXPECT_EQ(window().mayExistOnBlog(), row.postIdAfter.empty());
        EXPECT_EQ(draftFiles(), row.postIdAfter.empty() ? 1 : 0);
    }
}

// A post whose items the WorkPad still holds (emptying it failed) takes them
// out of the WorkPad before its draft goes: removing the draft never brings
// them back; while they cannot be dropped, the draft stays.
TEST_F(EditorDraftTest, RemovingTheDraftNeverBringsItsItemsBack)
{
    DataModule &dm = m_folder.dataModule();
    ASSERT_TRUE(addWorkPadItem(dm.database(), -1, -1, 3, "Held", "", "", "", QDateTime(), "<B>held</B>", "", "", ""));
    const std::vector<int64_t> rows = composeCollectedPost(dm).rows;
    ASSERT_EQ(rows.size(), 1u);
    window().keepDraftIn(DraftFile::createOwn(dataFolder()), rows);
    ASSERT_TRUE(window().writeDraft("<P>held</P>"));

    window().setWorkPadRowsDropper([](const std::vector<int64_t> &) { throw OrdinaryError("database is locked"); });
    window().removeDraft();
    EXPECT_EQ(draftFiles(), 1) << "the draft still holds items the WorkPad holds too";
    EXPECT_EQ(composeCollectedPost(dm).rows, rows);

    window().setWorkPadRowsDropper([&](const std::vector<int64_t> &r) {
        const WorkPadLock lock(dm);
        dropWorkPadRows(dm.database(), {r.begin(), r.end()});
    });
    window().removeDraft();
    EXPECT_EQ(draftFiles(), 0);
    EXPECT_TRUE(composeCollectedPost(dm).rows.empty());
}

// Closing a post composed of collected items that the user neither changed,
// posted nor saved loses nothing: the items are nowhere else, so the draft
// stays for the next start. A post that holds no collected items goes.
TEST_F(EditorDraftTest, ClosingAnUnchangedComposedPostKeepsItsDraft)
{
    DataModule &dm = m_folder.dataModule();
    ASSERT_TRUE(addWorkPadItem(dm.database(), -1, -1, 3, "Kept", "", "", "", QDateTime(), "<B>kept</B>", "", "", ""));
    const std::vector<int64_t> rows = composeCollectedPost(dm).rows;
    ASSERT_EQ(rows.size(), 1u);
    window().keepDraftIn(DraftFile::createOwn(dataFolder()), rows);
    window().setWorkPadRowsDropper([&](const std::vector<int64_t> &r) {
        const WorkPadLock lock(dm);
        dropWorkPadRows(dm.database(), {r.begin(), r.end()});
    });
    ASSERT_TRUE(window().writeDraft("<P>kept</P>"));
    EXPECT_TRUE(window().close());
    EXPECT_TRUE(m_messages.queries.empty()) << "nothing was changed: closing does not ask";
    ASSERT_EQ(draftFiles(), 1);

    m_window = makeEditorWindow();
    keepDraft();
    ASSERT_TRUE(window().writeDraft("<P>empty</P>"));
    EXPECT_TRUE(window().close());
    EXPECT_EQ(draftFiles(), 1) << "only the composed post's draft is left";
}

// An update renames the post's line in the posts list, and Delete Post with
// nothing selected says what to do.
TEST_F(EditorDraftTest, UpdateRenamesTheListedPostAndDeleteWithoutSelectionSaysSo)
{
    showEditorWindow(window());
    load("New title", "<p>Body</p>");
    window().setCurrentPostId("5");
    auto *line = new QListWidgetItem(QStringLiteral("Old title"), window().postsList());
    line->setData(Qt::UserRole, QVariant::fromValue(PostRef{"5", "Old title"}));
    new QListWidgetItem(QStringLiteral("Another"), window().postsList());
    m_peer.answer("metaWeblog.editPost", rpcResponse("<value><boolean>1</boolean></value>"));
    post();
    ASSERT_EQ(m_peer.methods(), std::vector<std::string>{"metaWeblog.editPost"});
    EXPECT_EQ(line->text(), QStringLiteral("New title"));
    EXPECT_EQ(line->data(Qt::UserRole).value<PostRef>().title, "New title");
    EXPECT_EQ(window().postsList()->item(1)->text(), QStringLiteral("Another"));

    m_messages.shown.clear();
    m_peer.reset();
    window().postsList()->clearSelection();
    window().action("deletePost")->trigger();
    ASSERT_EQ(m_messages.texts().size(), 1u);
    EXPECT_NE(m_messages.texts()[0].find("No post is selected"), std::string::npos);
    EXPECT_EQ(m_peer.requestCount(), 0);
}

// The next start offers a post an editor left behind; opened, it is the post
// it was (title, tags, categories, publisher, id, mark), and its file is this
// editor's draft from then on.
TEST_F(EditorDraftTest, TheNextStartOffersALeftOverDraftBack)
{
    PostDraft left;
    left.title = "Left behind";
    left.tags = "kept, tags";
    left.html = "<HTML><BODY><P>typed before the kill</P></BODY></HTML>";
    left.categories = {{-1, "News"}};
    // The one publisher's id.
    window().refreshServerCombo();
    left.publisherId = window().serverBox()->itemData(0).toInt();
    left.postId = "44";
    left.mayExist = false;
    const QString folder = QString::fromStdString(draftFolder(dataFolder()));
    QDir().mkpath(folder);
    {
        QFile f(folder + QStringLiteral("gone-editor.draft"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        const std::string bytes = draftBytes(left);
        f.write(bytes.data(), qint64(bytes.size()));
    }

    struct OfferRow
    {
        const char *name;
        QMessageBox::StandardButton answer;
        bool opened;
    };
    const OfferRow rows[] = {{"declined, kept for later", QMessageBox::No, false}, {"opened", QMessageBox::Yes, true}};
    for (const OfferRow &row : rows) {
        SCOPED_TRACE(row.name);
        m_messages.shown.clear();
        m_messages.answers = {row.answer};
        // Each start is another editor: a claim of its own.
        QTemporaryDir runtime;
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
        EditorStartPost start = prepareStartPost(m_folder.dataModule(), kStartBlank);
        ASSERT_FALSE(m_messages.shown.empty());
        EXPECT_EQ(m_messages.shown[0].text, kLeftOverDraftQuestion);
        EXPECT_EQ(m_messages.shown[0].buttons, QMessageBox::Yes | QMessageBox::No);
        ASSERT_EQ(start.leftOver.has_value(), row.opened);
        if (!row.opened) {
            EXPECT_EQ(draftFiles(), 1) << "a draft not opened stays";
            continue;
        }
        auto w = makeEditorWindow();
        startWithPost(*w, start, false);
        showEditorWindow(*w);
        EXPECT_EQ(w->titleEdit()->text(), QStringLiteral("Left behind"));
        EXPECT_EQ(w->tagsEdit()->text(), QStringLiteral("kept, tags"));
        EXPECT_EQ(w->currentPostId(), "44");
        EXPECT_EQ(w->action("publishPost")->text(), QStringLiteral("Edit Post"));
        ASSERT_EQ(w->categoriesBox()->itemCount(), 1);
        EXPECT_TRUE(w->categoriesBox()->isChecked(0));
        ASSERT_TRUE(waitForDisplay(*w, [&] {
            return w->htmlEditor()->isReady()
                   && w->htmlEditor()->bodyHtml().find("typed before the kill") != std::string::npos;
        }));
        ASSERT_NE(w->draftFile(), nullptr);
        EXPECT_NE(w->draftFile()->path().find("gone-editor"), std::string::npos);
        // Closing asks: the draft goes only with the user's answer.
        m_messages.shown.clear();
        m_messages.answers = {QMessageBox::No};
        EXPECT_FALSE(w->close());
        EXPECT_EQ(m_messages.shown.size(), 1u);
        EXPECT_EQ(draftFiles(), 1);
        w->removeDraft();
    }
    qputenv("XDG_RUNTIME_DIR", m_runtime.path().toLocal8Bit());
}

} // namespace
