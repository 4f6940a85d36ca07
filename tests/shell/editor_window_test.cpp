// The editor window on its own: the command table as created, the Server box
// and what each API code enables, showing the window again, and the filling of
// the advertising placeholders.
#include "editor_window_support.h"

#include "platform/CheckComboBox.h"
#include "platform/Cp1252.h"
#include "platform/editing/ProfDHTMLEdit.h"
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
    {"act_BlogPost", "Post Blog", "Ctrl+Return", false, true, "Post"},
    {"act_BlogConfigure", "Configure Publishers..."},
    {"act_ConfigurePelora", "Configure Pelora..."},
    {"act_ConfigureEmail", "Configure EMail..."},
    {"act_ConfigureProxy", "Configure Proxy Server..."},
    {"act_Help", "Pelora User Guide..."},
    {"act_FAQ", "Pelora FAQ..."},
    {"act_HelpAbout", "About Pelora..."},
    {"act_UploadFile", "Upload File..."},
    {"act_RefreshPosts", "Refresh Posts"},
    {"act_GetPost", "Get Post"},
    {"act_DeletePost", "Delete Post"},
    {"act_AdminBlog", "Publisher Administration..."},
    {"act_PostToEmail", "Post Email"},
    {"act_InsertHTML", "Insert HTML"},
    {"act_Kelvora", "Advertising"},
    {"act_Technorati", "Technorati"},
    {"act_Advert_Banner", "P Banner", "", true},
    {"act_KelvoraBannerDesigner", "Advertising Banner Designer"},
    {"act_FileSaveToFile", "Save To File...", "Ctrl+S"},
    {"act_FileLoadFromFile", "Load From File..."},
    {"act_FileSaveRTF", "Save as RTF..."},
    {"act_FilePrint", "Print", "Ctrl+P"},
    {"act_FilePreview", "Preview..."},
    {"act_FileClose", "Close", "Ctrl+F4"},
    {"act_FileSaveAndClose", "Save and Close", "", false, true, "Save"},
    {"act_SpellCheck", "Spell Check", "Ctrl+K"},
    {"act_Thesaurus", "Thesaurus"},
    {"act_SpellSetup", "Spell Setup..."},
    {"act_Cut", "Cut", "Ctrl+X"},
    {"act_Copy", "Copy", "Ctrl+C"},
    {"act_Paste", "Paste", "Ctrl+V"},
    {"act_Find", "Find...", "Ctrl+F"},
    {"act_EditUndo", "Undo", "Ctrl+Z"},
    {"act_EditRedo", "Redo", "Shift+Ctrl+Z"},
    {"act_Bold", "Bold", "Ctrl+B", true},
    {"act_Italic", "Italic", "Ctrl+I", true},
    {"act_Underline", "Underline", "Ctrl+U", true},
    {"act_FontSelect", "Select Font..."},
    {"act_HTMLAddHyperlink", "Add Hyperlink..."},
    {"act_HTMLAddImage", "Add Image...", "Shift+Ctrl+I"},
    {"act_HTMLAddHR", "Add HR"},
    {"act_Paragraph_Align_None", "None", "Ctrl+Q", true},
    {"act_Paragraph_Align_Left", "Left", "Ctrl+L", true},
    {"act_Paragraph_Align_Right", "Right", "Ctrl+R", true},
    {"act_Paragraph_Align_Center", "Center", "Ctrl+E", true},
    {"act_Paragraph_Align_Justify", "Justify", "Ctrl+J", true},
    {"act_Paragraph_Bullets_None", "None", "", true},
    {"act_Paragraph_Bullets_Bullets", "Bullets", "", true},
    {"act_Paragraph_Bullets_Numbers", "Numbers", "", true},
    {"act_Paragraph_Indent_Increase", "Increase Indent", "Ctrl+M"},
    {"act_Paragraph_Indent_Decrease", "Decrease Indent", "Shift+Ctrl+M"},
    {"act_ViewEditor", "WYSIWYG Editor", "", true, false},
    {"act_ViewSource", "Source Code", "", true, false},
    {"act_Table_Insert_Table", "Insert Table"},
    {"act_Table_Properties", "Properties"},
    {"act_Table_ShowGridlines", "Show Gridlines", "", true},
    {"act_Table_Insert_Row", "Insert Row"},
    {"act_Table_Insert_Column", "Insert Column"},
    {"act_Table_Insert_Cell", "Insert Cell"},
    {"act_Table_Delete_Row", "Delete Row"},
    {"act_Table_Delete_Column", "Delete Column"},
    {"act_Table_Delete_Cells", "Delete Cell(s)"},
    {"act_Table_MergeCells", "Merge Cells"},
    {"act_Table_SplitCells", "Split Cells"},
};

class EditorWindowTest : public ::testing::Test
{
protected:
    void SetUp() override { m_window = makeEditorWindow(); }
    void TearDown() override { m_window.reset(); }

    Tdlg_PLRHTMLEditor &window() { return *m_window; }

    TestMessages m_messages;
    EditorWindowFolder m_folder;
    std::unique_ptr<Tdlg_PLRHTMLEditor> m_window;
};

// The window as its creation leaves it, before its component has reported
// its first document (that comes from the event loop, after the window's
// creation has returned): the states the window is designed with.
TEST_F(EditorWindowTest, ActionTableAfterCreation)
{
    m_window.reset();
    Tdlg_PLRHTMLEditor w;
    QSignalSpy created(w.DHTMLEdit, &TProfDHTMLEdit::created);
    const QList<QAction *> &list = w.ActionList_Editor();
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
    EXPECT_TRUE(w.action("act_BlogPost")->shortcuts().contains(keys("Ctrl+Enter")));
    // The two view modes exclude each other.
    QActionGroup *views = w.action("act_ViewEditor")->actionGroup();
    ASSERT_NE(views, nullptr);
    EXPECT_TRUE(views->isExclusive());
    EXPECT_EQ(w.action("act_ViewSource")->actionGroup(), views);

    // Loading a post hides Save and Close and names the window; it needs the
    // component's first document.
    ASSERT_TRUE(created.wait(60000)) << "the editing component never created its document";
    EXPECT_EQ(w.windowTitle().toStdString(), "HTML Editor");
    std::string title = "T", html = "<p>x</p>";
    EXPECT_TRUE(w.EditPost(title, html));
    EXPECT_FALSE(w.action("act_FileSaveAndClose")->isVisible());
    EXPECT_EQ(w.windowTitle().toStdString(), "Pelora Editor");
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
        {"act_Cut", false},
        {"act_Copy", false},
        {"act_Paste", false},
        {"act_EditUndo", false},
        {"act_EditRedo", false},
        {"act_Find", true},
        {"act_Bold", true},
        {"act_Italic", true},
        {"act_Underline", true},
        {"act_FontSelect", true},
        {"act_HTMLAddHyperlink", true},
        {"act_HTMLAddImage", true},
        {"act_HTMLAddHR", true},
        {"act_Table_Insert_Table", true},
        {"act_Table_Insert_Column", false},
        {"act_Table_Insert_Row", false},
        {"act_Table_Insert_Cell", false},
        {"act_Table_Delete_Column", false},
        {"act_Table_Delete_Row", false},
        {"act_Table_Delete_Cells", false},
        {"act_Table_MergeCells", false},
        {"act_Table_SplitCells", false},
        {"act_Table_Properties", false},
        {"act_Table_ShowGridlines", true},
        {"act_Paragraph_Bullets_None", true, true},
        {"act_Paragraph_Bullets_Bullets", true},
        {"act_Paragraph_Bullets_Numbers", true},
        {"act_Paragraph_Align_None", true, true},
        {"act_Paragraph_Align_Left", true},
        {"act_Paragraph_Align_Right", true},
        {"act_Paragraph_Align_Center", true},
        {"act_Paragraph_Align_Justify", true},
        {"act_InsertHTML", true},
        {"act_Technorati", true},
        {"act_Advert_Banner", true},
        {"act_Kelvora", true},
        {"act_ViewEditor", false},
        {"act_ViewSource", false},
    };
    QGuiApplication::clipboard()->clear();
    for (const bool printer : {false, true}) {
        SCOPED_TRACE(printer ? "a printer" : "no printer");
        const FakePrinters printers(printer);
        window().ClearDocument();
        window().DHTMLEdit->placeCaret(CaretPlace::DocumentStart);
        auto shown = [&] {
            for (const StateRow &r : rows) {
                const QAction *a = window().action(r.name);
                if (a->isEnabled() != r.enabled || a->isChecked() != r.checked)
                    return false;
            }
            return window().action("act_FilePrint")->isEnabled() == printer
                && window().action("act_FilePreview")->isEnabled() == printer;
        };
        EXPECT_TRUE(waitForDisplay(window(), shown));
        for (const StateRow &r : rows) {
            EXPECT_EQ(window().action(r.name)->isEnabled(), r.enabled) << r.name;
            EXPECT_EQ(window().action(r.name)->isChecked(), r.checked) << r.name;
        }
        EXPECT_EQ(window().action("act_FilePrint")->isEnabled(), printer);
        EXPECT_EQ(window().action("act_FilePreview")->isEnabled(), printer);
    }
}

TEST_F(EditorWindowTest, BarButtonsKeepTheirOwnLook)
{
    auto *tag = window().findChild<QToolButton *>(QStringLiteral("dxBarButton_Tag"));
    ASSERT_NE(tag, nullptr);
    EXPECT_EQ(tag->text().toStdString(), "Tag");
    // Any change of the action (its enabled state, its hint) must not bring
    // the action's own caption back onto the button.
    window().action("act_Technorati")->setEnabled(false);
    window().action("act_Technorati")->setToolTip(QStringLiteral("Technorati"));
    EXPECT_EQ(tag->text().toStdString(), "Tag");
    EXPECT_FALSE(tag->isEnabled());

    auto *p = window().findChild<QToolButton *>(QStringLiteral("dxBarLargeButton_P"));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->toolTip().toStdString(), "P");
    EXPECT_EQ(p->toolButtonStyle(), Qt::ToolButtonIconOnly);
    EXPECT_EQ(window().sb_RefreshPosts->toolButtonStyle(), Qt::ToolButtonIconOnly);
}

TEST_F(EditorWindowTest, PostCaptionFollowsTheCurrentPost)
{
    QAction *post = window().action("act_BlogPost");
    auto expectCaption = [&](const char *caption, const char *hint) {
        EXPECT_EQ(post->text().toStdString(), caption);
        EXPECT_EQ(post->toolTip().toStdString(), hint);
    };
    // Clearing an id that is already empty changes nothing.
    window().SetCurrentPostID("");
    expectCaption("Post Blog", "Post");
    window().SetCurrentPostID("42");
    expectCaption("Edit Post", "Edit Post");
    EXPECT_EQ(window().CurrentPostID(), "42");
    // Ids compare ignoring case.
    window().SetCurrentPostID("a7");
    window().SetCurrentPostID("A7");
    EXPECT_EQ(window().CurrentPostID(), "a7");
    window().SetCurrentPostID("");
    expectCaption("Post", "Post");
}

struct ServerRow
{
    const char *name;
    TSupportedAPI api;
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

void expectEnabling(Tdlg_PLRHTMLEditor &w, bool title, bool categories, bool refresh, bool admin)
{
    EXPECT_EQ(w.cxte_ItemTitle->isEnabled(), title);
    EXPECT_EQ(w.cxte_Keywords->isEnabled(), title);
    EXPECT_EQ(w.cxccb_Categories->isEnabled(), categories);
    EXPECT_EQ(w.cxlbl_Categories->isEnabled(), categories);
    EXPECT_EQ(w.action("act_RefreshPosts")->isEnabled(), refresh);
    EXPECT_EQ(w.action("act_AdminBlog")->isEnabled(), admin);
}

// Fills the state a Server change must drop: loaded categories, listed posts
// and a fetched post.
void fillPostState(Tdlg_PLRHTMLEditor &w)
{
    w.cxccb_Categories->addCheckItem(QStringLiteral("News"), 4, true);
    auto *item = new QListWidgetItem(QStringLiteral("Old post"), w.cxlb_Posts);
    item->setData(Qt::UserRole, QVariant::fromValue(TPostRef{"9", "Old post"}));
    w.SetCurrentPostID("9");
}

void expectPostStateCleared(Tdlg_PLRHTMLEditor &w)
{
    EXPECT_EQ(w.cxccb_Categories->itemCount(), 0);
    EXPECT_EQ(w.cxlb_Posts->count(), 0);
    EXPECT_EQ(w.CurrentPostID(), "");
    EXPECT_EQ(w.action("act_BlogPost")->text().toStdString(), "Post");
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
    QSignalSpy changes(&window(), &Tdlg_PLRHTMLEditor::serverChanged);
    showEditorWindow(window());
    // The first show fills the box and selects its first entry.
    EXPECT_EQ(changes.count(), 1);
    ASSERT_EQ(window().dxBarCombo_Server->count(), static_cast<int>(std::size(kServerRows)));
    EXPECT_EQ(window().dxBarCombo_Server->currentText().toStdString(), kServerRows[0].name);

    for (const ServerRow &row : kServerRows) {
        SCOPED_TRACE(row.name);
        fillPostState(window());
        changes.clear();
        ASSERT_TRUE(pickServer(window(), row.name));
        EXPECT_EQ(changes.count(), 1);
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

    QSignalSpy changes(&window(), &Tdlg_PLRHTMLEditor::serverChanged);
    fillPostState(window());
    window().RefreshServerCombo();
    EXPECT_EQ(changes.count(), 1) << "one change for the whole refill, not one per entry";
    EXPECT_EQ(window().dxBarCombo_Server->count(), 2);
    EXPECT_EQ(window().dxBarCombo_Server->currentText().toStdString(), "Second") << "the selection stays";
    expectPostStateCleared(window());
    expectEnabling(window(), true, true, true, false);

    // The Server box of the Posting menu shows the same entries and picks
    // like the bar's box.
    QComboBox *inMenu = window().serverMenuBox;
    EXPECT_EQ(inMenu->count(), 2);
    EXPECT_EQ(inMenu->currentText().toStdString(), "Second");
    changes.clear();
    inMenu->setCurrentIndex(0);
    emit inMenu->activated(0);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(window().dxBarCombo_Server->currentText().toStdString(), "First");
    expectEnabling(window(), true, false, true, false);
}

TEST_F(EditorWindowTest, NoPublisherDisablesEverything)
{
    QSignalSpy changes(&window(), &Tdlg_PLRHTMLEditor::serverChanged);
    fillPostState(window());
    showEditorWindow(window());
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(window().dxBarCombo_Server->count(), 0);
    expectPostStateCleared(window());
    expectEnabling(window(), false, false, false, false);
    EXPECT_TRUE(m_messages.shown.empty());
}

TEST_F(EditorWindowTest, ShowingAgainKeepsTheCurrentPost)
{
    TestPublisher pub;
    pub.displayName = "Blog";
    m_folder.addPublisher(pub);
    QSignalSpy changes(&window(), &Tdlg_PLRHTMLEditor::serverChanged);
    showEditorWindow(window());
    ASSERT_EQ(changes.count(), 1);
    window().SetCurrentPostID("31");
    window().cxccb_Categories->addCheckItem(QStringLiteral("News"), 4, true);

    window().hide();
    showEditorWindow(window());
    window().showMinimized();
    window().showNormal();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window()));

    EXPECT_EQ(changes.count(), 1) << "the Server box is not refilled by a later show";
    EXPECT_EQ(window().CurrentPostID(), "31");
    EXPECT_EQ(window().action("act_BlogPost")->text().toStdString(), "Edit Post");
    EXPECT_EQ(window().cxccb_Categories->itemCount(), 1);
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
    {"guid of a long title", "", std::string(30, 'x') + "0123456789", "*__KelvoraGUID__*", std::string(30, 'x') + kStamp},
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
        window().cxte_Keywords->setText(cp1252::toUnicode(row.tags));
        std::string html = row.html;
        window().FillAdPlaceholders(html, row.title);
        EXPECT_EQ(html, row.expected);
    }
}

} // namespace
