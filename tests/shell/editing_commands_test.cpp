// The editing commands of the editor window on a real window with its real
// editing component, off-screen: action states for caret positions, each
// command's effect on the body, the font controls, view modes and pages.
#include "editor_window_support.h"

#include "platform/editing/ProfDHTMLEdit.h"
#include "shell/EditorEditing.h"
#include "shell/EditorFiles.h"
#include "support/TestMessages.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinterInfo>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

class EditingCommands : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_window = makeEditorWindow();
        ASSERT_TRUE(m_window);
        // Tests run side by side, each with an engine: loads get more time.
        edit().Timeout = 60;
        showEditorWindow(w());
        QGuiApplication::clipboard()->clear();
    }
    void TearDown() override
    {
        setEditingDialogs({});
        m_window.reset();
    }

    Tdlg_PLRHTMLEditor &w() { return *m_window; }
    TProfDHTMLEdit &edit() { return *m_window->DHTMLEdit; }
    QAction *act(const char *name) { return m_window->action(name); }

    void load(const std::string &html)
    {
        ASSERT_TRUE(edit().setDocumentHtml(html));
        edit().setModified(false);
    }

    bool waitFor(const std::function<bool()> &pred) { return waitForDisplay(w(), pred); }

    // The window's actions show the component's last pushed state. States
    // reach the component during its waits, the window only from the event
    // loop: a command pressed in between would see an old check.
    bool windowFollows()
    {
        const TProfDHTMLEdit &e = edit();
        const char *const aligns[] = {"act_Paragraph_Align_None", "act_Paragraph_Align_Left",
                                      "act_Paragraph_Align_Center", "act_Paragraph_Align_Right",
                                      "act_Paragraph_Align_Justify"};
        for (int j = 0; j < 5; ++j)
            if (act(aligns[j])->isChecked() != (e.justify() == j))
                return false;
        return act("act_Copy")->isEnabled() == e.canCopy() && act("act_Paste")->isEnabled() == e.canPaste()
            && act("act_EditUndo")->isEnabled() == e.canUndo() && act("act_Bold")->isEnabled() == e.canBold()
            && act("act_Bold")->isChecked() == e.isBold() && act("act_Italic")->isChecked() == e.isItalic()
            && act("act_Underline")->isChecked() == e.isUnderline()
            && act("act_Paragraph_Bullets_Bullets")->isChecked() == e.isBulleted()
            && act("act_Paragraph_Bullets_Numbers")->isChecked() == e.isNumbered()
            && act("act_Table_Insert_Row")->isEnabled() == e.canInsertRow();
    }

    // Puts the caret at the start and waits until the window shows it, so
    // that no state of an earlier selection is taken for the next one.
    void caretAtStart()
    {
        edit().placeCaret(CaretPlace::DocumentStart);
        // A read runs after the caret has moved, and the state that the move
        // pushed has arrived by its answer. Waiting only for the window to
        // follow the component could take the state of the caret before (the
        // focused document has a caret of its own from the start).
        (void)edit().isModified();
        // Underline is on wherever the caret is in the document.
        ASSERT_TRUE(waitFor([&] {
            return act("act_Underline")->isEnabled() && !act("act_Copy")->isEnabled() && windowFollows();
        })) << "caret not reported";
    }

    // Selects a word and waits until the window shows the selection.
    void select(const std::string &word)
    {
        caretAtStart();
        ASSERT_TRUE(edit().findText(word)) << word;
        ASSERT_TRUE(waitFor([&] { return act("act_Copy")->isEnabled() && windowFollows(); }))
            << word << ": selection not reported";
    }

    TestMessages m_messages;
    EditorWindowFolder m_folder;
    std::unique_ptr<Tdlg_PLRHTMLEditor> m_window;
};

// ---------------------------------------------------------------------------
// Action states from the caret's place.

const char *const kDocument = "<h1>Heading</h1>"
                              "<p>plain <b>boldword</b> <i>italword</i> <u>underword</u></p>"
                              "<p style=\"text-align: center;\">centred</p>"
                              "<p align=\"right\">righted</p>"
                              "<ul><li>bulletitem</li></ul>"
                              "<ol><li>numberitem</li></ol>"
                              "<table><tbody><tr><td>cellone</td><td>celltwo</td></tr>"
                              "<tr><td>cellthree</td><td>cellfour</td></tr></tbody></table>";

TEST_F(EditingCommands, ActionStatesFollowTheCaret)
{
    struct Row
    {
        const char *name;
        const char *word; // selected; nullptr: the caret at the document's start
        bool selection = true;
        bool boldEnabled = true;
        bool bold = false;
        bool italic = false;
        bool underline = false;
        bool bulleted = false;
        bool numbered = false;
        const char *align = "act_Paragraph_Align_None";
        bool inCell = false;
    };
    const Row rows[] = {
        // A heading's text is bold, yet bold and italic are off there.
        {"caret in the heading", nullptr, false, false, true},
        {"heading selected", "Heading", true, false, true},
        {"plain text", "plain"},
        {"bold text", "boldword", true, true, true},
        {"italic text", "italword", true, true, false, true},
        {"underlined text", "underword", true, true, false, false, true},
        {"centred paragraph", "centred", true, true, false, false, false, false, false, "act_Paragraph_Align_Center"},
        {"right-aligned paragraph", "righted", true, true, false, false, false, false, false,
         "act_Paragraph_Align_Right"},
        {"bulleted item", "bulletitem", true, true, false, false, false, true},
        {"numbered item", "numberitem", true, true, false, false, false, false, true},
        {"table cell", "cellone", true, true, false, false, false, false, false, "act_Paragraph_Align_None", true},
    };
    const char *const aligns[] = {"act_Paragraph_Align_None", "act_Paragraph_Align_Left", "act_Paragraph_Align_Right",
                                  "act_Paragraph_Align_Center", "act_Paragraph_Align_Justify"};
    const char *const cellActions[] = {"act_Table_Insert_Column", "act_Table_Insert_Row", "act_Table_Insert_Cell",
                                       "act_Table_Delete_Column", "act_Table_Delete_Row", "act_Table_Delete_Cells",
                                       "act_Table_SplitCells", "act_Table_Properties"};
    load(kDocument);
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        if (r.word)
            select(r.word);
        else
            caretAtStart();

        EXPECT_EQ(act("act_Cut")->isEnabled(), r.selection);
        EXPECT_EQ(act("act_Copy")->isEnabled(), r.selection);
        EXPECT_FALSE(act("act_Paste")->isEnabled()) << "nothing on the clipboard";
        EXPECT_FALSE(act("act_EditUndo")->isEnabled());
        EXPECT_FALSE(act("act_EditRedo")->isEnabled());
        EXPECT_EQ(act("act_Bold")->isEnabled(), r.boldEnabled);
        EXPECT_EQ(act("act_Italic")->isEnabled(), r.boldEnabled) << "bold and italic go together";
        EXPECT_TRUE(act("act_Underline")->isEnabled()) << "underline even in a heading";
        EXPECT_EQ(act("act_Bold")->isChecked(), r.bold);
        EXPECT_EQ(act("act_Italic")->isChecked(), r.italic);
        EXPECT_EQ(act("act_Underline")->isChecked(), r.underline);
        EXPECT_EQ(act("act_Paragraph_Bullets_Bullets")->isChecked(), r.bulleted);
        EXPECT_EQ(act("act_Paragraph_Bullets_Numbers")->isChecked(), r.numbered);
        EXPECT_EQ(act("act_Paragraph_Bullets_None")->isChecked(), !r.bulleted && !r.numbered);
        EXPECT_TRUE(act("act_Paragraph_Bullets_Bullets")->isEnabled());
        EXPECT_TRUE(act("act_Paragraph_Bullets_Numbers")->isEnabled());
        EXPECT_TRUE(act("act_Paragraph_Indent_Increase")->isEnabled());
        for (const char *a : aligns) {
            EXPECT_EQ(act(a)->isChecked(), std::string(a) == r.align) << a;
            EXPECT_TRUE(act(a)->isEnabled()) << a;
        }
        for (const char *a : cellActions)
            EXPECT_EQ(act(a)->isEnabled(), r.inCell) << a;
        EXPECT_TRUE(act("act_Table_Insert_Table")->isEnabled());
        EXPECT_FALSE(act("act_Table_MergeCells")->isEnabled()) << "one cell is no row of cells";
        EXPECT_TRUE(act("act_HTMLAddHyperlink")->isEnabled());
        EXPECT_TRUE(act("act_HTMLAddImage")->isEnabled());
        EXPECT_TRUE(act("act_HTMLAddHR")->isEnabled());
        for (const char *a : {"act_InsertHTML", "act_Technorati", "act_Advert_Banner", "act_Kelvora", "act_Find",
                              "act_FontSelect", "act_Table_ShowGridlines"})
            EXPECT_TRUE(act(a)->isEnabled()) << a;
        EXPECT_FALSE(act("act_Table_ShowGridlines")->isChecked());
        EXPECT_TRUE(w().fontNameBox->isEnabled());
        EXPECT_TRUE(w().fontSizeBox->isEnabled());
        EXPECT_TRUE(w().fontColorBox->isEnabled());
        // Without printers there is nothing to print or preview.
        const bool printers = !QPrinterInfo::availablePrinterNames().isEmpty();
        EXPECT_EQ(act("act_FilePrint")->isEnabled(), printers);
        EXPECT_EQ(act("act_FilePreview")->isEnabled(), printers);
        EXPECT_FALSE(act("act_ViewSource")->isEnabled()) << "the view commands follow the allowed modes only";
        EXPECT_FALSE(act("act_ViewEditor")->isEnabled());
    }

    // Gridlines shown are checked at the next report.
    edit().setShowBorders(true);
    ASSERT_TRUE(edit().findText("plain"));
    EXPECT_TRUE(waitFor([&] { return act("act_Table_ShowGridlines")->isChecked(); }));
}

TEST_F(EditingCommands, UndoAndRedoFollowTheHistory)
{
    load("<p>one two three</p>");
    select("two");
    act("act_Bold")->trigger();
    ASSERT_TRUE(waitFor([&] { return act("act_EditUndo")->isEnabled(); }));
    EXPECT_FALSE(act("act_EditRedo")->isEnabled());
    act("act_EditUndo")->trigger();
    EXPECT_EQ(edit().bodyHtml(), "<p>one two three</p>");
    ASSERT_TRUE(waitFor([&] { return act("act_EditRedo")->isEnabled(); }));
    act("act_EditRedo")->trigger();
    EXPECT_EQ(edit().bodyHtml(), "<p>one <b>two</b> three</p>");
}

TEST_F(EditingCommands, ClipboardCommands)
{
    load("<p>one two three</p>");
    select("two");
    QSignalSpy copied(QGuiApplication::clipboard(), &QClipboard::dataChanged);
    act("act_Cut")->trigger();
    ASSERT_TRUE(copied.wait(30000));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("two"));
    EXPECT_EQ(edit().bodyHtml(), "<p>one&nbsp; three</p>");
    ASSERT_TRUE(waitFor([&] { return act("act_Paste")->isEnabled(); }));

    select("one");
    act("act_Paste")->trigger();
    EXPECT_EQ(edit().bodyHtml(), "<p>two&nbsp; three</p>");

    select("three");
    act("act_Copy")->trigger();
    ASSERT_TRUE(copied.wait(30000));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("three"));
}

// ---------------------------------------------------------------------------
// Each command's effect on the body.

TEST_F(EditingCommands, CommandsChangeTheBody)
{
    struct Row
    {
        const char *name;
        std::string doc;
        const char *word;
        const char *action;
        std::vector<std::optional<std::string>> inputs; // answers of the input boxes
        std::string body;
    };
    const std::string doc = "<p>one two three</p>";
    const Row rows[] = {
        {"bold", doc, "two", "act_Bold", {}, "<p>one <b>two</b> three</p>"},
        {"bold again takes it away", "<p>one <b>two</b> three</p>", "two", "act_Bold", {}, doc},
        {"italic", doc, "two", "act_Italic", {}, "<p>one <i>two</i> three</p>"},
        {"underline", doc, "two", "act_Underline", {}, "<p>one <u>two</u> three</p>"},
        {"hyperlink", doc, "two", "act_HTMLAddHyperlink", {"http://e.example/a?b=\"c\"&d"},
         "<p>one <a href=\"http://e.example/a?b=&quot;c&quot;&amp;d\">two</a> three</p>"},
        {"hyperlink cancelled", doc, "two", "act_HTMLAddHyperlink", {std::nullopt}, doc},
        {"hyperlink left at its prefix", doc, "two", "act_HTMLAddHyperlink", {"http://"}, doc},
        {"image", doc, "two", "act_HTMLAddImage", {"pic.png"}, "<p>one&nbsp;<img src=\"pic.png\">&nbsp;three</p>"},
        {"image cancelled", doc, "two", "act_HTMLAddImage", {std::nullopt}, doc},
        {"horizontal line", doc, "two", "act_HTMLAddHR", {}, "<p>one&nbsp;</p><hr><p>&nbsp;three</p>"},
        {"centre", doc, "two", "act_Paragraph_Align_Center", {}, "<p style=\"text-align: center; \">one two three</p>"},
        {"centre on a centred paragraph removes it", "<p style=\"text-align: center;\">one two three</p>", "two",
         "act_Paragraph_Align_Center", {}, doc},
        {"left on a centred paragraph", "<p style=\"text-align: center;\">one two three</p>", "two",
         "act_Paragraph_Align_Left", {}, "<p style=\"text-align: left;\">one two three</p>"},
        {"none on a right-aligned paragraph", "<p align=\"right\">one two three</p>", "two",
         "act_Paragraph_Align_None", {}, doc},
        {"justify", doc, "two", "act_Paragraph_Align_Justify", {},
         "<p style=\"text-align: justify; \">one two three</p>"},
        {"indent", doc, "two", "act_Paragraph_Indent_Increase", {},
         "<blockquote style=\"margin: 0 0 0 40px; border: none; padding: 0px;\"><p>one two three</p></blockquote>"},
        {"outdent", "<blockquote><p>one two three</p></blockquote>", "two", "act_Paragraph_Indent_Decrease", {}, doc},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        load(r.doc);
        select(r.word);
        m_messages.inputs.assign(r.inputs.begin(), r.inputs.end());
        m_messages.queries.clear();
        act(r.action)->trigger();
        EXPECT_EQ(edit().bodyHtml(), r.body);
        EXPECT_EQ(m_messages.queries.size(), r.inputs.size()) << "input boxes asked";
        EXPECT_TRUE(m_messages.shown.empty());
        EXPECT_EQ(edit().isModified(), r.body != r.doc);
    }
}

TEST_F(EditingCommands, BulletsAndNumbers)
{
    // How the engine builds lists around a paragraph is its own; what counts
    // is the kind of list, the text kept and the checks that follow.
    struct Row
    {
        const char *name;
        std::string doc;
        const char *action;
        std::string present;
        std::string absent;
        bool bulleted;
        bool numbered;
    };
    const std::string plain = "<p>one two three</p>";
    const Row rows[] = {
        {"bullets", plain, "act_Paragraph_Bullets_Bullets", "<ul><li>one two three</li></ul>", "<ol", true, false},
        {"numbers", plain, "act_Paragraph_Bullets_Numbers", "<ol><li>one two three</li></ol>", "<ul", false, true},
        {"bullets on a numbered item", "<ol><li>one two three</li></ol>", "act_Paragraph_Bullets_Bullets",
         "<ul><li>one two three</li></ul>", "<ol", true, false},
        {"bullets on a bulleted item take them away", "<ul><li>one two three</li></ul>",
         "act_Paragraph_Bullets_Bullets", "one two three", "<li", false, false},
        {"none on a numbered item", "<ol><li>one two three</li></ol>", "act_Paragraph_Bullets_None", "one two three",
         "<li", false, false},
        {"none on a bulleted item", "<ul><li>one two three</li></ul>", "act_Paragraph_Bullets_None", "one two three",
         "<li", false, false},
        {"none on a plain paragraph", plain, "act_Paragraph_Bullets_None", plain, "<li", false, false},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        load(r.doc);
        select("two");
        act(r.action)->trigger();
        const std::string body = edit().bodyHtml();
        EXPECT_NE(body.find(r.present), std::string::npos) << body;
        EXPECT_EQ(body.find(r.absent), std::string::npos) << body;
        EXPECT_EQ(edit().isModified(), r.doc != plain || r.present != plain);
        EXPECT_TRUE(waitFor([&] {
            return act("act_Paragraph_Bullets_Bullets")->isChecked() == r.bulleted
                && act("act_Paragraph_Bullets_Numbers")->isChecked() == r.numbered
                && act("act_Paragraph_Bullets_None")->isChecked() == (!r.bulleted && !r.numbered);
        })) << "checks after the command";
    }
}

TEST_F(EditingCommands, CommandsThatAreNotEnabledDoNothing)
{
    // The caret in a heading with nothing selected or done and an empty
    // clipboard: the clipboard and history commands are off and do nothing.
    load("<h1>Heading</h1>");
    caretAtStart();
    EXPECT_FALSE(act("act_Bold")->isEnabled());
    act_CutExecute(w());
    act_CopyExecute(w());
    act_PasteExecute(w());
    act_EditUndoExecute(w());
    act_EditRedoExecute(w());
    EXPECT_EQ(edit().bodyHtml(), "<h1>Heading</h1>");
    EXPECT_FALSE(edit().isModified());
    EXPECT_TRUE(m_messages.shown.empty()) << "no message for a command that is off";
}

TEST_F(EditingCommands, FindSelectsAndWrapsAround)
{
    load("<p>alpha beta alpha</p>");
    edit().placeCaret(CaretPlace::DocumentEnd);
    m_messages.inputs = {"alpha"};
    act("act_Find")->trigger();
    ASSERT_TRUE(waitFor([&] { return act("act_Copy")->isEnabled(); })) << "found from the top again";
    act("act_Bold")->trigger();
    EXPECT_EQ(edit().bodyHtml(), "<p><b>alpha</b> beta alpha</p>");

    // The last text is offered again; a text that is not there is told.
    m_messages.inputs = {"gamma"};
    act("act_Find")->trigger();
    EXPECT_EQ(m_messages.queries, (std::vector<std::string>{"Find|Find what:|", "Find|Find what:|alpha"}));
    EXPECT_EQ(m_messages.texts(), (std::vector<std::string>{"Cannot find \"gamma\"."}));
}

TEST_F(EditingCommands, SelectFontAppliesTheChoice)
{
    load("<p>one two three</p>");
    select("two");
    std::optional<EditorFontChoice> offered;
    setEditingDialogs({[&](QWidget *, EditorFontChoice &f) {
                           offered = f;
                           f.name = "Courier New";
                           f.points = 24;
                           f.bold = true;
                           return true;
                       },
                       {}});
    act("act_FontSelect")->trigger();
    ASSERT_TRUE(offered);
    EXPECT_EQ(offered->name, edit().fontName()) << "the dialog starts from the selection's font";
    EXPECT_FALSE(offered->bold);
    EXPECT_EQ(edit().bodyHtml(), "<p>one <font face=\"Courier New\" size=\"6\"><b>two</b></font> three</p>");

    // Cancelled, nothing changes.
    load("<p>one two three</p>");
    select("two");
    setEditingDialogs({[](QWidget *, EditorFontChoice &) { return false; }, {}});
    act("act_FontSelect")->trigger();
    EXPECT_EQ(edit().bodyHtml(), "<p>one two three</p>");
    EXPECT_FALSE(edit().isModified());
}

// ---------------------------------------------------------------------------
// Font controls.

TEST_F(EditingCommands, FontControlsFollowTheCaret)
{
    load("<p><font face=\"Courier New\" size=\"5\" color=\"#ff0000\">big</font> small</p>");
    select("big");
    ASSERT_TRUE(waitFor([&] { return w().fontSizeBox->currentText() == QStringLiteral("18"); }));
    EXPECT_EQ(w().fontNameBox->currentText(), QStringLiteral("Courier New"));
    EXPECT_EQ(fontColorBoxColor(w()), QColor(Qt::red));

    select("small");
    ASSERT_TRUE(waitFor([&] { return w().fontSizeBox->currentText() != QStringLiteral("18"); }));
    EXPECT_EQ(w().fontSizeBox->currentText(), QString::number(edit().fontSize()));
    EXPECT_EQ(w().fontNameBox->currentText().toStdString(), edit().fontName());
    EXPECT_EQ(fontColorBoxColor(w()), edit().foreColor());

    // Filling the controls applied nothing back to the document.
    EXPECT_EQ(edit().bodyHtml(), "<p><font face=\"Courier New\" size=\"5\" color=\"#ff0000\">big</font> small</p>");
    EXPECT_FALSE(edit().isModified());
    EXPECT_FALSE(isFontUpdating(w()));
}

// Types into a font box as the user does, over its text, and presses Enter.
void typeAndConfirm(QComboBox *box, const char *text)
{
    box->lineEdit()->selectAll();
    QTest::keyClicks(box->lineEdit(), QString::fromLatin1(text));
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
}

TEST_F(EditingCommands, FontControlsApplyToTheSelection)
{
    struct Row
    {
        const char *name;
        std::function<void(Tdlg_PLRHTMLEditor &)> change;
        std::string body;
        QString sizeBox; // what the size box shows afterwards; empty: not checked
    };
    const Row rows[] = {
        {"size typed and confirmed", [](Tdlg_PLRHTMLEditor &w) { typeAndConfirm(w.fontSizeBox, "24"); },
         "<p>one <font size=\"6\">two</font> three</p>", QStringLiteral("24")},
        {"size that is no number applies 8", [](Tdlg_PLRHTMLEditor &w) { typeAndConfirm(w.fontSizeBox, "abc"); },
         "<p>one <font size=\"1\">two</font> three</p>", QStringLiteral("8")},
        {"size picked from the list",
         [](Tdlg_PLRHTMLEditor &w) {
             const int i = w.fontSizeBox->findText(QStringLiteral("14"));
             w.fontSizeBox->setCurrentIndex(i);
             emit w.fontSizeBox->activated(i);
         },
         "<p>one <font size=\"4\">two</font> three</p>", QStringLiteral("14")},
        {"name typed and confirmed", [](Tdlg_PLRHTMLEditor &w) { typeAndConfirm(w.fontNameBox, "Courier New"); },
         "<p>one <font face=\"Courier New\">two</font> three</p>", {}},
        {"colour chosen",
         [](Tdlg_PLRHTMLEditor &w) { QTest::mouseClick(w.fontColorBox, Qt::LeftButton); },
         "<p>one <font color=\"#008000\">two</font> three</p>", {}},
    };
    setEditingDialogs({{}, [](QWidget *, QColor &c) {
                           c = QColor(0, 0x80, 0);
                           return true;
                       }});
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        load("<p>one two three</p>");
        select("two");
        r.change(w());
        EXPECT_EQ(edit().bodyHtml(), r.body);
        EXPECT_FALSE(isFontUpdating(w()));
        if (!r.sizeBox.isEmpty()) {
            EXPECT_TRUE(waitFor([&] { return w().fontSizeBox->currentText() == r.sizeBox; }))
                << w().fontSizeBox->currentText().toStdString();
        }
        // One change is one step of the history: one Undo takes it back.
        ASSERT_TRUE(waitFor([&] { return act("act_EditUndo")->isEnabled(); }));
        act("act_EditUndo")->trigger();
        EXPECT_EQ(edit().bodyHtml(), "<p>one two three</p>");
    }
    EXPECT_EQ(fontColorBoxColor(w()), QColor(0, 0x80, 0));
    // Typed texts are not added to the lists.
    EXPECT_EQ(w().fontSizeBox->count(), 7);
    EXPECT_EQ(w().fontSizeBox->findText(QStringLiteral("abc")), -1);
}

TEST_F(EditingCommands, ColourChooserCancelledChangesNothing)
{
    load("<p>one two three</p>");
    select("two");
    const QColor before = fontColorBoxColor(w());
    setEditingDialogs({{}, [](QWidget *, QColor &) { return false; }});
    QTest::mouseClick(w().fontColorBox, Qt::LeftButton);
    EXPECT_EQ(edit().bodyHtml(), "<p>one two three</p>");
    EXPECT_EQ(fontColorBoxColor(w()), before);
}

// ---------------------------------------------------------------------------
// View modes and pages.

TEST_F(EditingCommands, ViewModes)
{
    const std::string refused = "Unable to switch to that display mode with current document.";
    // Nothing allowed at creation: both commands off, a switch refused.
    EXPECT_EQ(w().AllowedViewModes, 0);
    SetViewMode(w(), 1);
    EXPECT_EQ(w().ViewMode, 0);
    EXPECT_TRUE(act("act_ViewEditor")->isChecked());
    EXPECT_EQ(m_messages.texts(), std::vector<std::string>{refused});
    EXPECT_EQ(m_messages.shown.at(0).kind, MsgKind::Plain);

    SetAllowedViewModes(w(), 1);
    EXPECT_TRUE(act("act_ViewEditor")->isEnabled());
    EXPECT_FALSE(act("act_ViewSource")->isEnabled());

    SetAllowedViewModes(w(), 3);
    EXPECT_TRUE(act("act_ViewSource")->isEnabled());
    act("act_ViewSource")->trigger();
    EXPECT_EQ(w().ViewMode, 1);
    EXPECT_TRUE(act("act_ViewSource")->isChecked());
    EXPECT_FALSE(act("act_ViewEditor")->isChecked());
    act("act_ViewEditor")->trigger();
    EXPECT_EQ(w().ViewMode, 0);
    EXPECT_TRUE(act("act_ViewEditor")->isChecked());

    // Source no longer allowed: the pressed command falls back to the mode kept.
    SetAllowedViewModes(w(), 1);
    act("act_ViewSource")->setEnabled(true);
    act("act_ViewSource")->trigger();
    EXPECT_EQ(w().ViewMode, 0);
    EXPECT_TRUE(act("act_ViewEditor")->isChecked());
    EXPECT_FALSE(act("act_ViewSource")->isChecked());
    EXPECT_EQ(m_messages.texts(), (std::vector<std::string>{refused, refused}));
}

TEST_F(EditingCommands, SourcePageShowsTheDocumentAndDisablesEditing)
{
    // With a printer, so that Print going off is the page's doing.
    const FakePrinters printers;
    load("<ul><li>item \xE9 \x80</li></ul>");
    select("item");
    ASSERT_TRUE(waitFor([&] {
        return act("act_Paragraph_Bullets_Bullets")->isChecked() && act("act_FilePrint")->isEnabled();
    }));

    ShowEditorPage(w(), w().cxts_SourceCode);
    EXPECT_EQ(w().cxPageControl1->currentWidget(), w().cxts_SourceCode);
    EXPECT_EQ(w().cxMemo_HTMLSource->toPlainText(), QString::fromUtf8("<html><head></head><body><ul><li>item \xC3\xA9 "
                                                                      "\xE2\x82\xAC</li></ul></body></html>"));
    for (const char *a : {"act_Cut", "act_Copy", "act_Paste", "act_EditUndo", "act_EditRedo", "act_Bold",
                          "act_Italic", "act_Underline", "act_HTMLAddHyperlink", "act_HTMLAddImage", "act_HTMLAddHR",
                          "act_FilePrint", "act_FilePreview", "act_Table_Insert_Table", "act_Table_Properties",
                          "act_Paragraph_Indent_Increase", "act_Paragraph_Indent_Decrease",
                          "act_Paragraph_Bullets_Bullets", "act_Paragraph_Bullets_Numbers",
                          "act_Paragraph_Align_None", "act_Paragraph_Align_Left", "act_Paragraph_Align_Justify",
                          "act_InsertHTML", "act_Technorati", "act_Advert_Banner", "act_Kelvora", "act_FontSelect"})
        EXPECT_FALSE(act(a)->isEnabled()) << a;
    EXPECT_FALSE(act("act_Paragraph_Bullets_Bullets")->isChecked());
    EXPECT_TRUE(act("act_Paragraph_Bullets_None")->isChecked());
    EXPECT_TRUE(act("act_Paragraph_Bullets_None")->isEnabled());
    EXPECT_TRUE(act("act_Table_ShowGridlines")->isEnabled());
    EXPECT_FALSE(act("act_Table_ShowGridlines")->isChecked());
    EXPECT_TRUE(act("act_Find")->isEnabled());
    EXPECT_FALSE(w().fontNameBox->isEnabled());
    EXPECT_FALSE(w().fontSizeBox->isEnabled());
    EXPECT_FALSE(w().fontColorBox->isEnabled());

    // Back on the editing page the states follow the component again.
    ShowEditorPage(w(), w().cxts_ProfHTML);
    EXPECT_TRUE(act("act_Paragraph_Bullets_Bullets")->isChecked());
    EXPECT_FALSE(act("act_Paragraph_Bullets_None")->isChecked());
    EXPECT_TRUE(act("act_Copy")->isEnabled());
    EXPECT_TRUE(act("act_InsertHTML")->isEnabled());
    EXPECT_TRUE(act("act_FilePrint")->isEnabled());
    EXPECT_TRUE(act("act_FilePreview")->isEnabled());
    EXPECT_TRUE(w().fontSizeBox->isEnabled());
    EXPECT_EQ(edit().bodyHtml(), "<ul><li>item \xE9 \x80</li></ul>");
}

TEST_F(EditingCommands, BindingTwiceRunsCommandsOnce)
{
    // The window bound them at its creation.
    bindEditingCommands(w());
    load("<p>one two three</p>");
    select("two");
    act("act_Bold")->trigger();
    EXPECT_EQ(edit().bodyHtml(), "<p>one <b>two</b> three</p>");
}

TEST_F(EditingCommands, CloseHidesTheWindow)
{
    EXPECT_TRUE(w().close());
    EXPECT_FALSE(w().isVisible());
}

} // namespace
