// The editor window on its own: the command table as created, the Server box
// and what each API code enables, showing the window again, and the filling of
// the advertising placeholders.
#include "editor_window_support.h"

#include "platform/widgets/CheckComboBox.h"
#include "platform/text/Cp1252.h"
#include "platform/editing/HtmlEditor.h"
#include "shell/editor/EditorCommands.h"
#include "support/TestMessages.h"

#include <QAction>
#include <QActionGroup>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <set>

namespace {

QKeySequence keys(const char *text)
{
    return QKeySequence(QString::fromLatin1(text), QKeySequence::PortableText);
}

struct ActionRow
{
    const char *name;
    const char *caption;
    const char *shortcut = "";
    bool checkable = false;
    bool enabled = true;
    const char *hint = nullptr; // nullptr: the caption
};

// Every action of the window in the order of its action list, as it must be
// right after creation.
const ActionRow kActionRows[] = {
    {"publishPost", "Post Blog", "Ctrl+Return", false, true, "Post"},
    {"configurePublishers", "Configure Publishers..."},
    {"configureProgram", "Configure Pelora..."},
    {"configureEmail", "Configure EMail..."},
    {"configureProxy", "Configure Proxy Server..."},
    {"showHelp", "Pelora User Guide..."},
    {"showFaq", "Pelora FAQ..."},
    {"showAbout", "About Pelora..."},
    {"uploadFile", "Upload File..."},
    {"refreshPosts", "Refresh Posts"},
    {"getPost", "Get Post"},
    {"deletePost", "Delete Post"},
    {"administerBlog", "Publisher Administration..."},
    {"postToEmail", "Post Email"},
    {"insertHtml", "Insert HTML"},
    {"configureAdvertising", "Advertising"},
    {"insertTechnoratiTags", "Technorati"},
    {"toggleAdvertisingBanner", "P Banner", "", true},
    {"openBannerDesigner", "Advertising Banner Designer"},
    {"saveToFile", "Save To File...", "Ctrl+S"},
    {"loadFromFile", "Load From File..."},
    {"saveAsRtf", "Save as RTF..."},
    {"print", "Print", "Ctrl+P"},
    {"printPreview", "Preview..."},
    {"closePost", "Close", "Ctrl+F4"},
    {"saveAndClose", "Save and Close", "", false, true, "Save"},
    {"spellCheck", "Spell Check", "Ctrl+K"},
    {"thesaurus", "Thesaurus"},
    {"spellSetup", "Spell Setup..."},
    {"cut", "Cut", "Ctrl+X"},
    {"copy", "Copy", "Ctrl+C"},
    {"paste", "Paste", "Ctrl+V"},
    {"find", "Find...", "Ctrl+F"},
    {"undo", "Undo", "Ctrl+Z"},
    {"redo", "Redo", "Shift+Ctrl+Z"},
    {"bold", "Bold", "Ctrl+B", true},
    {"italic", "Italic", "Ctrl+I", true},
    {"underline", "Underline", "Ctrl+U", true},
    {"selectFont", "Select Font..."},
    {"addHyperlink", "Add Hyperlink..."},
    {"addImage", "Add Image...", "Shift+Ctrl+I"},
    {"addHorizontalRule", "Add HR"},
    {"alignNone", "None", "Ctrl+Q", true},
    {"alignLeft", "Left", "Ctrl+L", true},
    {"alignRight", "Right", "Ctrl+R", true},
    {"alignCenter", "Center", "Ctrl+E", true},
    {"alignJustify", "Justify", "Ctrl+J", true},
    {"noList", "None", "", true},
    {"bulletList", "Bullets", "", true},
    {"numberedList", "Numbers", "", true},
    {"increaseIndent", "Increase Indent", "Ctrl+M"},
    {"decreaseIndent", "Decrease Indent", "Shift+Ctrl+M"},
    {"viewEditor", "WYSIWYG Editor", "", true, false},
    {"viewSource", "Source Code", "", true, false},
    {"insertTable", "Insert Table"},
    {"tableProperties", "Properties"},
    {"showGridlines", "Show Gridlines", "", true},
    {"insertRow", "Insert Row"},
    {"insertColumn", "Insert Column"},
    {"insertCell", "Insert Cell"},
    {"deleteRow", "Delete Row"},
    {"deleteColumn", "Delete Column"},
    {"deleteCells", "Delete Cell(s)"},
    {"mergeCells", "Merge Cells"},
    {"splitCells", "Split Cells"},
};

class EditorWindowTest : public ::testing::Test
{
protected:
    void SetUp() override { m_window = makeEditorWindow(); }
    void TearDown() override { m_window.reset(); }

    EditorWindow &window() { return *m_window; }

    TestMessages m_messages;
    EditorWindowFolder m_folder;
    std::unique_ptr<EditorWindow> m_window;
};

// The window as its creation leaves it, before its component has reported
// its first document (that comes from the event loop, after the window's
// creation has returned): the states the window is designed with.
TEST_F(EditorWindowTest, ActionTableAfterCreation)
{
    m_window.reset();
    EditorWindow w;
    bindAllCommands(w);
    QSignalSpy created(w.htmlEditor(), &HtmlEditor::created);
    const QList<QAction *> &list = w.editorActions();
    ASSERT_EQ(list.size(), static_cast<qsizetype>(std::size(kActionRows)));
    QList<QKeySequence> seen;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const ActionRow &row = kActionRows[i];
        SCOPED_TRACE(row.name);
        QAction *a = list[i];
        ASSERT_EQ(a->objectName().toStdString(), row.name) << "order of the action list";
        EXPECT_EQ(w.action(row.name), a);
        EXPECT_EQ(a->text().toStdString(), row.caption);
        const std::string hint = row.hint ? row.hint : row.caption;
        EXPECT_EQ(a->toolTip().toStdString(), hint);
        EXPECT_EQ(a->statusTip().toStdString(), hint);
        EXPECT_EQ(a->shortcut(), keys(row.shortcut));
        EXPECT_EQ(a->isCheckable(), row.checkable);
        EXPECT_FALSE(a->isChecked());
        EXPECT_EQ(a->isEnabled(), row.enabled);
        EXPECT_TRUE(a->isVisible());
        // A key given to two actions would trigger neither.
        for (const QKeySequence &k : a->shortcuts()) {
            EXPECT_FALSE(seen.contains(k)) << k.toString().toStdString();
            seen << k;
        }
    }
    // Ctrl with the keypad's Enter posts as well.
    EXPECT_TRUE(w.action("publishPost")->shortcuts().contains(keys("Ctrl+Enter")));
    // The two view modes exclude each other.
    QActionGroup *views = w.action("viewEditor")->actionGroup();
    ASSERT_NE(views, nullptr);
    EXPECT_TRUE(views->isExclusive());
    EXPECT_EQ(w.action("viewSource")->actionGroup(), views);

    // Loading a post hides Save and Close and names the window; it needs the
    // component's first document.
    ASSERT_TRUE(created.wait(60000)) << "the editing component never created its document";
    EXPECT_EQ(w.windowTitle().toStdString(), "HTML Editor");
    std::string title = "T", html = "<p>x</p>";
    EXPECT_TRUE(w.editPost(title, html));
    EXPECT_FALSE(w.action("saveAndClose")->isVisible());
    // The post's title with Qt's mark of unsaved changes.
    EXPECT_EQ(w.windowTitle().toStdString(), "T[*]");
}

// From the first state update on, the commands follow the document: with the
// caret in an empty one, those that need a selection, a history, a table or a
// printer are off, and the lists and alignments show "none".
TEST_F(EditorWindowTest, StatesFollowTheEmptyDocument)
{
    struct StateRow
    {
        const char *name;
        bool enabled;
        bool checked = false;
    };
    const StateRow rows[] = {
        {"cut", false},
        {"copy", false},
        {"paste", false},
        {"undo", false},
        {"redo", false},
        {"find", true},
        {"bold", true},
        {"italic", true},
        {"underline", true},
        {"selectFont", true},
        {"addHyperlink", true},
        {"addImage", true},
        {"addHorizontalRule", true},
        {"insertTable", true},
        {"insertColumn", false},
        {"insertRow", false},
        {"insertCell", false},
        {"deleteColumn", false},
        {"deleteRow", false},
        {"deleteCells", false},
        {"mergeCells", false},
        {"splitCells", false},
        {"tableProperties", false},
        {"showGridlines", true},
        {"noList", true, true},
        {"bulletList", true},
        {"numberedList", true},
        {"alignNone", true, true},
        {"alignLeft", true},
        {"alignRight", true},
        {"alignCenter", true},
        {"alignJustify", true},
        {"insertHtml", true},
        {"insertTechnoratiTags", true},
        {"toggleAdvertisingBanner", true},
        {"configureAdvertising", true},
        {"viewEditor", false},
        {"viewSource", false},
    };
    QGuiApplication::clipboard()->clear();
    window().clearDocument();
    window().htmlEditor()->placeCaret(CaretPlace::DocumentStart);
    // Print and Preview... need no printer queue (a PDF file is always
    // offered): enabled on the editing page whatever the system has.
    auto shown = [&] {
        for (const StateRow &r : rows) {
            const QAction *a = window().action(r.name);
            if (a->isEnabled() != r.enabled || a->isChecked() != r.checked)
                return false;
        }
        return window().action("print")->isEnabled() && window().action("printPreview")->isEnabled();
    };
    EXPECT_TRUE(waitForDisplay(window(), shown));
    for (const StateRow &r : rows) {
        EXPECT_EQ(window().action(r.name)->isEnabled(), r.enabled) << r.name;
        EXPECT_EQ(window().action(r.name)->isChecked(), r.checked) << r.name;
    }
    EXPECT_TRUE(window().action("print")->isEnabled());
    EXPECT_TRUE(window().action("printPreview")->isEnabled());
}

TEST_F(EditorWindowTest, BarButtonsKeepTheirOwnLook)
{
    auto *tag = window().findChild<QToolButton *>(QStringLiteral("tagButton"));
    ASSERT_NE(tag, nullptr);
    EXPECT_EQ(tag->text().toStdString(), "Tag");
    // Any change of the action (its enabled state, its hint) must not bring
    // the action's own caption back onto the button.
    window().action("insertTechnoratiTags")->setEnabled(false);
    window().action("insertTechnoratiTags")->setToolTip(QStringLiteral("Technorati"));
    EXPECT_EQ(tag->text().toStdString(), "Tag");
    EXPECT_FALSE(tag->isEnabled());

    auto *p = window().findChild<QToolButton *>(QStringLiteral("advertisingButton"));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->toolTip().toStdString(), "P");
    EXPECT_EQ(p->toolButtonStyle(), Qt::ToolButtonIconOnly);
    auto *refresh = window().findChild<QToolButton *>(QStringLiteral("refreshPostsButton"));
    ASSERT_NE(refresh, nullptr);
    EXPECT_EQ(refresh->toolButtonStyle(), Qt::ToolButtonIconOnly);
}

// A first start draws the window's start pictures ahead, while the engine
// starts: they must be the pictures of the buttons that show, at their sizes.
TEST_F(EditorWindowTest, TheStartPicturesAreThoseOfTheButtonsThatShow)
{
    window().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window()));
    std::set<std::pair<std::string, int>> shown, ahead;
    for (QToolButton *b : window().findChildren<QToolButton *>()) {
        const std::string name = b->icon().name().toStdString();
        // The program's own picture is drawn from its file, not the theme.
        if (b->isVisible() && !name.empty())
            shown.insert({name, b->iconSize().width()});
    }
    for (const StartPicture &p : EditorWindow::startPictures())
        ahead.insert({themeIcon(p.names).name().toStdString(), p.size});
    EXPECT_EQ(shown, ahead);
    EXPECT_GE(shown.size(), 20u);
}

TEST_F(EditorWindowTest, PostCaptionFollowsTheCurrentPost)
{
    QAction *post = window().action("publishPost");
    auto expectCaption = [&](const char *caption, const char *hint) {
        EXPECT_EQ(post->text().toStdString(), caption);
        EXPECT_EQ(post->toolTip().toStdString(), hint);
    };
    // Clearing an id that is already empty changes nothing.
    window().setCurrentPostId("");
    expectCaption("Post Blog", "Post");
    window().setCurrentPostId("42");
    expectCaption("Edit Post", "Edit Post");
    EXPECT_EQ(window().currentPostId(), "42");
    // Ids compare ignoring case.
    window().setCurrentPostId("a7");
    window().setCurrentPostId("A7");
    EXPECT_EQ(window().currentPostId(), "a7");
    window().setCurrentPostId("");
    expectCaption("Post", "Post");
}

struct ServerRow
{
    const char *name;
    ApiCode api;
    const char *adminUrl;
    bool title;      // title and tags boxes
    bool categories; // categories box and its label
    bool refresh;    // Refresh Posts
    bool admin;      // Publisher Administration
};

const ServerRow kServerRows[] = {
    {"Blogger API", SupportedApi::Blogger, "", true, false, true, false},
    {"MetaWebLog API", SupportedApi::MetaWebLog, "http://127.0.0.1/admin", true, true, true, true},
    {"MovableType API", SupportedApi::MovableType, "", true, true, true, false},
    {"Blogger2 API", SupportedApi::Blogger2, "", true, false, true, false},
    {"WordPress", SupportedApi::WordPress, "", true, true, true, false},
    {"DairyLand with admin", SupportedApi::DairyLand, "http://127.0.0.1/admin", false, false, false, true},
    {"DairyLand", SupportedApi::DairyLand, "", false, false, false, false},
    {"SquareSpace", SupportedApi::SquareSpace, "", true, false, true, false},
};

void expectEnabling(EditorWindow &w, bool title, bool categories, bool refresh, bool admin)
{
    EXPECT_EQ(w.titleEdit()->isEnabled(), title);
    EXPECT_EQ(w.tagsEdit()->isEnabled(), title);
    EXPECT_EQ(w.categoriesBox()->isEnabled(), categories);
    auto *categoriesLabel = w.findChild<QLabel *>(QStringLiteral("categoriesLabel"));
    ASSERT_NE(categoriesLabel, nullptr);
    EXPECT_EQ(categoriesLabel->isEnabled(), categories);
    EXPECT_EQ(w.action("refreshPosts")->isEnabled(), refresh);
    EXPECT_EQ(w.action("administerBlog")->isEnabled(), admin);
}

// Fills the state a Server change must drop: loaded categories, listed posts
// and a fetched post.
void fillPostState(EditorWindow &w)
{
    w.categoriesBox()->addCheckItem(QStringLiteral("News"), 4, true);
    auto *item = new QListWidgetItem(QStringLiteral("Old post"), w.postsList());
    item->setData(Qt::UserRole, QVariant::fromValue(PostRef{"9", "Old post"}));
    w.setCurrentPostId("9");
}

void expectPostStateCleared(EditorWindow &w)
{
    EXPECT_EQ(w.categoriesBox()->itemCount(), 0);
    EXPECT_EQ(w.postsList()->count(), 0);
    EXPECT_EQ(w.currentPostId(), "");
    EXPECT_EQ(w.action("publishPost")->text().toStdString(), "Post");
}

// The post of fillPostState, still there.
void expectPostStateKept(EditorWindow &w)
{
    ASSERT_EQ(w.categoriesBox()->itemCount(), 1);
    EXPECT_TRUE(w.categoriesBox()->isChecked(0));
    EXPECT_EQ(w.postsList()->count(), 1);
    EXPECT_EQ(w.currentPostId(), "9");
    EXPECT_EQ(w.action("publishPost")->text().toStdString(), "Edit Post");
}

TEST_F(EditorWindowTest, ServerBoxEnablesByApiCode)
{
    for (const ServerRow &row : kServerRows) {
        TestPublisher pub;
        pub.displayName = row.name;
        pub.api = row.api;
        pub.adminUrl = row.adminUrl;
        m_folder.addPublisher(pub);
    }
    QSignalSpy changes(&window(), &EditorWindow::serverChanged);
    showEditorWindow(window());
    // The first show fills the box and selects its first entry.
    EXPECT_EQ(changes.count(), 1);
    ASSERT_EQ(window().serverBox()->count(), static_cast<int>(std::size(kServerRows)));
    EXPECT_EQ(window().serverBox()->currentText().toStdString(), kServerRows[0].name);

    for (const ServerRow &row : kServerRows) {
        SCOPED_TRACE(row.name);
        fillPostState(window());
        changes.clear();
        const bool samePublisher = window().serverBox()->currentText().toStdString() == row.name;
        ASSERT_TRUE(pickServer(window(), row.name));
        EXPECT_EQ(changes.count(), 1);
        // The post belongs to its publisher: another one starts without it.
        if (samePublisher)
            expectPostStateKept(window());
        else
            expectPostStateCleared(window());
        expectEnabling(window(), row.title, row.categories, row.refresh, row.admin);
    }
}

TEST_F(EditorWindowTest, ServerBoxRefillRunsTheChangeOnce)
{
    TestPublisher first;
    first.displayName = "First";
    first.api = SupportedApi::Blogger;
    m_folder.addPublisher(first);
    TestPublisher second;
    second.displayName = "Second";
    second.api = SupportedApi::MovableType;
    m_folder.addPublisher(second);
    showEditorWindow(window());
    ASSERT_TRUE(pickServer(window(), "Second"));

    QSignalSpy changes(&window(), &EditorWindow::serverChanged);
    fillPostState(window());
    window().refreshServerCombo();
    EXPECT_EQ(changes.count(), 1) << "one change for the whole refill, not one per entry";
    EXPECT_EQ(window().serverBox()->count(), 2);
    EXPECT_EQ(window().serverBox()->currentText().toStdString(), "Second") << "the selection stays";
    // Refilled after a dialog (Configure Publishers, the wizard), the box
    // shows the same publisher: the post keeps its id and categories.
    expectPostStateKept(window());
    expectEnabling(window(), true, true, true, false);

    // The Server box of the Posting menu shows the same entries and picks
    // like the bar's box.
    auto *inMenu = window().findChild<QComboBox *>(QStringLiteral("serverMenuBox"));
    ASSERT_NE(inMenu, nullptr);
    EXPECT_EQ(inMenu->count(), 2);
    EXPECT_EQ(inMenu->currentText().toStdString(), "Second");
    changes.clear();
    inMenu->setCurrentIndex(0);
    emit inMenu->activated(0);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(window().serverBox()->currentText().toStdString(), "First");
    expectEnabling(window(), true, false, true, false);
}

TEST_F(EditorWindowTest, NoPublisherDisablesEverything)
{
    QSignalSpy changes(&window(), &EditorWindow::serverChanged);
    fillPostState(window());
    showEditorWindow(window());
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(window().serverBox()->count(), 0);
    expectPostStateCleared(window());
    expectEnabling(window(), false, false, false, false);
    EXPECT_TRUE(m_messages.shown.empty());
}

TEST_F(EditorWindowTest, ShowingAgainKeepsTheCurrentPost)
{
    TestPublisher pub;
    pub.displayName = "Blog";
    m_folder.addPublisher(pub);
    QSignalSpy changes(&window(), &EditorWindow::serverChanged);
    showEditorWindow(window());
    ASSERT_EQ(changes.count(), 1);
    window().setCurrentPostId("31");
    window().categoriesBox()->addCheckItem(QStringLiteral("News"), 4, true);

    window().hide();
    showEditorWindow(window());
    window().showMinimized();
    window().showNormal();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window()));

    EXPECT_EQ(changes.count(), 1) << "the Server box is not refilled by a later show";
    EXPECT_EQ(window().currentPostId(), "31");
    EXPECT_EQ(window().action("publishPost")->text().toStdString(), "Edit Post");
    EXPECT_EQ(window().categoriesBox()->itemCount(), 1);
}

struct PlaceholderRow
{
    const char *name;
    std::string tags;
    std::string title;
    std::string html;
    std::string expected;
};

// Filled at 4 June 2007, 13:05:09.
const std::string kStamp = "+%2806%2F04%2F07+13%3A05%3A09%29";

const PlaceholderRow kPlaceholderRows[] = {
    {"comma and blank", "a, b", "T", "*__KelvoraKeywords__*", "a%20b"},
    {"blank", "a b", "T", "*__KelvoraKeywords__*", "a%20b"},
    {"comma", "a,b", "T", "*__KelvoraKeywords__*", "a%20b"},
    {"plus", "a+b", "T", "*__KelvoraKeywords__*", "a%20b"},
    {"three blanks", "a   b", "T", "*__KelvoraKeywords__*", "a%20%20b"},
    {"separators at the ends", " ,a, + ", "T", "*__KelvoraKeywords__*", "a"},
    {"no tags: the title", "", "My Post", "*__KelvoraKeywords__*", "My%20Post"},
    {"code page bytes", "caf\xe9 \x80", "T", "*__KelvoraKeywords__*", "caf%E9%20%80"},
    {"guid", "", "T", "*__KelvoraGUID__*", "T" + kStamp},
    {"guid of a long title", "", std::string(30, 'x') + "0123456789", "*__KelvoraGUID__*",
     std::string(30, 'x') + kStamp},
    {"guid of code page bytes", "", "Caf\xe9 & co", "*__KelvoraGUID__*", "Caf%E9+%26+co" + kStamp},
    {"any letter case, every occurrence", "k", "T",
     "<a href=\"x?k=*__kelvorakeywords__*&amp;g=*__KELVORAguid__*\">*__KelvoraKeywords__*</a>*__KelvoraGUID__*",
     "<a href=\"x?k=k&amp;g=T" + kStamp + "\">k</a>T" + kStamp},
    {"no placeholder", "k", "T", "<p>*__Kelvora__* __KelvoraGUID__</p>", "<p>*__Kelvora__* __KelvoraGUID__</p>"},
};

TEST_F(EditorWindowTest, FillAdPlaceholders)
{
    window().setClock([] { return QDateTime(QDate(2007, 6, 4), QTime(13, 5, 9)); });
    for (const PlaceholderRow &row : kPlaceholderRows) {
        SCOPED_TRACE(row.name);
        window().tagsEdit()->setText(cp1252::toUnicode(row.tags));
        std::string html = row.html;
        window().fillAdPlaceholders(html, row.title);
        EXPECT_EQ(html, row.expected);
    }
}

} // namespace
