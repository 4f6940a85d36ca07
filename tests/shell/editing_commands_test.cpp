// The editing commands of the editor window on a real window with its real
// editing component, off-screen: action states for caret positions, each
// command's effect on the body, the font controls, view modes and pages.
#include "editor_window_support.h"

#include "platform/editing/HtmlEditor.h"
#include "shell/editor/EditorEditing.h"
#include "shell/editor/EditorFiles.h"
#include "support/TestMessages.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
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
    // Builds a fresh window before each test and shows it off-screen. An ASSERT here ends the test
    // early if creation fails. The clipboard is cleared so that paste starts off, which
    // ActionStatesFollowTheCaret and CommandsThatAreNotEnabledDoNothing both expect.
    void SetUp() override
    {
        m_window = makeEditorWindow();
        ASSERT_TRUE(m_window);
        // Tests run side by side, each with an engine: loads get more time.
        edit().timeout = 60;
        showEditorWindow(w());
        QGuiApplication::clipboard()->clear();
    }
    // The dialog hooks are reset to empty so that a hook set by one test does not reach the next.
    // This matters because SelectFontAppliesTheChoice captures a local by reference. The window is
    // destroyed here, before m_messages and m_folder, which are destroyed after this in reverse
    // declaration order.
    void TearDown() override
    {
        ::EditingCommands::setEditingDialogs({});
        m_window.reset();
    }

    EditorWindow &w() { return *m_window; }
    // Dereferenced without a check: every helper below assumes the window has an editing
    // component.
    HtmlEditor &edit() { return *m_window->htmlEditor(); }
    QAction *act(const char *name) { return m_window->action(name); }

    // Clears the modified flag after loading, so a test's isModified check sees only what its
    // command changed. An ASSERT failure here returns only from this helper, not from the test, so
    // the caller goes on with whatever document was there before.
    void load(const std::string &html)
    {
        ASSERT_TRUE(edit().setDocumentHtml(html));
        edit().setModified(false);
    }

    // Hands the predicate to waitForDisplay for this window. Callers treat a false result as the
    // expected state never arriving in time.
    bool waitFor(const std::function<bool()> &pred) { return waitForDisplay(w(), pred); }

    // The window's actions show the component's last pushed state. States
    // reach the component during its waits, the window only from the event
    // loop: a command pressed in between would see an old check.
    bool windowFollows()
    {
        const HtmlEditor &e = edit();
        // The index j must equal the component's justify() value, so the order here is the
        // component's numbering. For example, justify() == 2 requires alignCenter checked and the
        // other four unchecked. Unlike the list in ActionStatesFollowTheCaret, this order cannot
        // be changed freely.
        const char *const aligns[] = {"alignNone", "alignLeft", "alignCenter", "alignRight", "alignJustify"};
        for (int j = 0; j < 5; ++j)
            if (act(aligns[j])->isChecked() != (e.justify() == j))
                return false;
        // Each enabled or checked state is compared with the component's matching getter. Any
        // difference means the window has not yet taken the component's last pushed state.
        return act("copy")->isEnabled() == e.canCopy() && act("paste")->isEnabled() == e.canPaste()
               && act("undo")->isEnabled() == e.canUndo() && act("bold")->isEnabled() == e.canBold()
               && act("bold")->isChecked() == e.isBold() && act("italic")->isChecked() == e.isItalic()
               && act("underline")->isChecked() == e.isUnderline() && act("bulletList")->isChecked() == e.isBulleted()
               && act("numberedList")->isChecked() == e.isNumbered()
               && act("insertRow")->isEnabled() == e.canInsertRow();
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
        (void) edit().isModified();
        // Underline is on wherever the caret is in the document.
        ASSERT_TRUE(waitFor([&] {
            // Copy being off means no selection is left, and underline being on means a caret
            // report has arrived. Both must hold together with windowFollows before the next step
            // may read the actions.
            return act("underline")->isEnabled() && !act("copy")->isEnabled() && windowFollows();
        })) << "caret not reported";
    }

    // Selects a word and waits until the window shows the selection.
    void select(const std::string &word)
    {
        // Starting from the document's start makes findText search from the top. It also makes
        // sure the selection state awaited next cannot be mistaken for an earlier one.
        caretAtStart();
        // The word is added to the failure message so a failing row names the text it could not
        // find.
        ASSERT_TRUE(edit().findText(word)) << word;
        // Copy turning on is the sign that a selection has been reported. windowFollows then makes
        // sure the other checks come from that same report.
        ASSERT_TRUE(waitFor([&] { return act("copy")->isEnabled() && windowFollows(); }))
            << word << ": selection not reported";
    }

    // Answers for input boxes are set per test through inputs. The boxes asked and the messages
    // shown are collected in queries and shown, which the tests compare.
    TestMessages m_messages;
    EditorWindowFolder m_folder;
    // Declared last, so it is destroyed first, while m_messages and m_folder still exist.
    std::unique_ptr<EditorWindow> m_window;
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
    // The defaults describe plain selected text in an unaligned paragraph outside any list or
    // table. Each row overrides fields only up to the last one that differs.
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
        const char *align = "alignNone";
        bool inCell = false;
    };
    // Aggregate initialisation fills fields in declaration order. In the first row, the first
    // false is selection, the second false is boldEnabled and true is bold: a checked but disabled
    // bold. In the centred row, "alignCenter" is the tenth value, align.
    const Row rows[] = {
        // A heading's text is bold, yet bold and italic are off there.
        {"caret in the heading", nullptr, false, false, true},
        {"heading selected", "Heading", true, false, true},
        {"plain text", "plain"},
        {"bold text", "boldword", true, true, true},
        {"italic text", "italword", true, true, false, true},
        {"underlined text", "underword", true, true, false, false, true},
        {"centred paragraph", "centred", true, true, false, false, false, false, false, "alignCenter"},
        {"right-aligned paragraph", "righted", true, true, false, false, false, false, false, "alignRight"},
        {"bulleted item", "bulletitem", true, true, false, false, false, true},
        {"numbered item", "numberitem", true, true, false, false, false, false, true},
        {"table cell", "cellone", true, true, false, false, false, false, false, "alignNone", true},
    };
    // These are matched by name, so their order here does not matter, unlike the list in
    // windowFollows.
    const char *const aligns[] = {"alignNone", "alignLeft", "alignRight", "alignCenter", "alignJustify"};
    // All seven table actions are expected on exactly when the caret is inside a cell, so only the
    // "table cell" row enables them.
    const char *const cellActions[] = {"insertColumn", "insertRow",   "insertCell",     "deleteColumn",
                                       "deleteRow",    "deleteCells", "tableProperties"};
    // Loaded once: rows only move the caret or selection, so the document and its history stay the
    // same for every row.
    load(kDocument);
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        // A null word means the caret row: no selection is made, and the caret sits at the start,
        // inside the heading.
        if (r.word)
            select(r.word);
        else
            caretAtStart();

        EXPECT_EQ(act("cut")->isEnabled(), r.selection);
        EXPECT_EQ(act("copy")->isEnabled(), r.selection);
        // The clipboard was cleared in SetUp and nothing in this test copies, so paste must stay
        // off.
        EXPECT_FALSE(act("paste")->isEnabled()) << "nothing on the clipboard";
        // Moving the caret and selecting add nothing to the history, so undo and redo stay off
        // across all rows.
        EXPECT_FALSE(act("undo")->isEnabled());
        EXPECT_FALSE(act("redo")->isEnabled());
        EXPECT_EQ(act("bold")->isEnabled(), r.boldEnabled);
        EXPECT_EQ(act("italic")->isEnabled(), r.boldEnabled) << "bold and italic go together";
        EXPECT_TRUE(act("underline")->isEnabled()) << "underline even in a heading";
        EXPECT_EQ(act("bold")->isChecked(), r.bold);
        EXPECT_EQ(act("italic")->isChecked(), r.italic);
        EXPECT_EQ(act("underline")->isChecked(), r.underline);
        EXPECT_EQ(act("bulletList")->isChecked(), r.bulleted);
        EXPECT_EQ(act("numberedList")->isChecked(), r.numbered);
        EXPECT_EQ(act("noList")->isChecked(), !r.bulleted && !r.numbered);
        EXPECT_TRUE(act("bulletList")->isEnabled());
        EXPECT_TRUE(act("numberedList")->isEnabled());
        EXPECT_TRUE(act("increaseIndent")->isEnabled());
        // Exactly one alignment action is checked, the one named in the row, while all five stay
        // enabled.
        for (const char *a : aligns) {
            EXPECT_EQ(act(a)->isChecked(), std::string(a) == r.align) << a;
            EXPECT_TRUE(act(a)->isEnabled()) << a;
        }
        for (const char *a : cellActions)
            EXPECT_EQ(act(a)->isEnabled(), r.inCell) << a;
        EXPECT_TRUE(act("insertTable")->isEnabled());
        EXPECT_FALSE(act("mergeCells")->isEnabled()) << "one cell is no row of cells";
        EXPECT_FALSE(act("splitCells")->isEnabled()) << "no cell was ever merged";
        EXPECT_TRUE(act("addHyperlink")->isEnabled());
        EXPECT_TRUE(act("addImage")->isEnabled());
        EXPECT_TRUE(act("addHorizontalRule")->isEnabled());
        // These commands are expected on wherever the caret is, including the heading.
        for (const char *a : {"insertHtml", "insertTechnoratiTags", "toggleAdvertisingBanner", "configureAdvertising",
                              "find", "selectFont", "showGridlines"})
            EXPECT_TRUE(act(a)->isEnabled()) << a;
        EXPECT_FALSE(act("showGridlines")->isChecked());
        EXPECT_TRUE(w().fontNameBox()->isEnabled());
        EXPECT_TRUE(w().fontSizeBox()->isEnabled());
        EXPECT_TRUE(w().fontColorBox()->isEnabled());
        // A PDF file is always there to print to, printers or none.
        EXPECT_TRUE(act("print")->isEnabled());
        EXPECT_TRUE(act("printPreview")->isEnabled());
        // The window starts with no view modes allowed, as ViewModes also shows, so both view
        // commands are off.
        EXPECT_FALSE(act("viewSource")->isEnabled()) << "the view commands follow the allowed modes only";
        EXPECT_FALSE(act("viewEditor")->isEnabled());
    }

    // Gridlines shown are checked at the next report.
    edit().setShowBorders(true);
    // Moving the selection makes the component push a new state, which carries the gridlines check
    // to the window.
    ASSERT_TRUE(edit().findText("plain"));
    EXPECT_TRUE(waitFor([&] { return act("showGridlines")->isChecked(); }));
}

// Applies bold, undoes it and redoes it, checking the body after each step.
TEST_F(EditingCommands, UndoAndRedoFollowTheHistory)
{
    load("<p>one two three</p>");
    select("two");
    act("bold")->trigger();
    // Waits until the window shows undo as enabled before pressing it, because states reach the
    // window only through the event loop.
    ASSERT_TRUE(waitFor([&] { return act("undo")->isEnabled(); }));
    EXPECT_FALSE(act("redo")->isEnabled());
    act("undo")->trigger();
    EXPECT_EQ(edit().bodyHtml(), "<p>one two three</p>");
    // After the undo, redo must become enabled before it is pressed.
    ASSERT_TRUE(waitFor([&] { return act("redo")->isEnabled(); }));
    act("redo")->trigger();
    EXPECT_EQ(edit().bodyHtml(), "<p>one <b>two</b> three</p>");
}

TEST_F(EditingCommands, ClipboardCommands)
{
    load("<p>one two three</p>");
    select("two");
    // The spy counts clipboard changes. Each wait below waits up to 30 seconds for a new change to
    // be signalled after it starts.
    QSignalSpy copied(QGuiApplication::clipboard(), &QClipboard::dataChanged);
    act("cut")->trigger();
    ASSERT_TRUE(copied.wait(30000));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("two"));
    // The space left before the removed word is kept as a non-breaking space, which is the
    // expected text.
    EXPECT_EQ(edit().bodyHtml(), "<p>one&nbsp; three</p>");
    // Paste turns on only once the window has seen the clipboard content.
    ASSERT_TRUE(waitFor([&] { return act("paste")->isEnabled(); }));

    // The pasted word replaces the selected "one", giving "two&nbsp; three".
    select("one");
    act("paste")->trigger();
    EXPECT_EQ(edit().bodyHtml(), "<p>two&nbsp; three</p>");

    select("three");
    act("copy")->trigger();
    // The copy must signal a fresh change; the spy already holds the one from the cut.
    ASSERT_TRUE(copied.wait(30000));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("three"));
}

// ---------------------------------------------------------------------------
// Each command's effect on the body.

TEST_F(EditingCommands, CommandsChangeTheBody)
{
    // Each row loads its own document, selects a word and presses one action. It then compares the
    // body, the boxes asked and the modified flag.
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
        {"bold", doc, "two", "bold", {}, "<p>one <b>two</b> three</p>"},
        {"bold again takes it away", "<p>one <b>two</b> three</p>", "two", "bold", {}, doc},
        {"italic", doc, "two", "italic", {}, "<p>one <i>two</i> three</p>"},
        {"underline", doc, "two", "underline", {}, "<p>one <u>two</u> three</p>"},
        {"hyperlink",
         doc,
         "two",
         "addHyperlink",
         {"http://e.example/a?b=\"c\"&d"},
         "<p>one <a href=\"http://e.example/a?b=&quot;c&quot;&amp;d\">two</a> three</p>"},
        {"hyperlink cancelled", doc, "two", "addHyperlink", {std::nullopt}, doc},
        {"hyperlink left at its prefix", doc, "two", "addHyperlink", {"http://"}, doc},
        {"image", doc, "two", "addImage", {"pic.png"}, "<p>one&nbsp;<img src=\"pic.png\">&nbsp;three</p>"},
        {"image cancelled", doc, "two", "addImage", {std::nullopt}, doc},
        {"horizontal line", doc, "two", "addHorizontalRule", {}, "<p>one&nbsp;</p><hr><p>&nbsp;three</p>"},
        {"centre", doc, "two", "alignCenter", {}, "<p style=\"text-align: center; \">one two three</p>"},
        {"centre on a centred paragraph removes it",
         "<p style=\"text-align: center;\">one two three</p>",
         "two",
         "alignCenter",
         {},
         doc},
        {"left on a centred paragraph",
         "<p style=\"text-align: center;\">one two three</p>",
         "two",
         "alignLeft",
         {},
         "<p style=\"text-align: left;\">one two three</p>"},
        {"none on a right-aligned paragraph", "<p align=\"right\">one two three</p>", "two", "alignNone", {}, doc},
        {"justify", doc, "two", "alignJustify", {}, "<p style=\"text-align: justify; \">one two three</p>"},
        {"indent",
         doc,
         "two",
         "increaseIndent",
         {},
         "<blockquote style=\"margin: 0 0 0 40px; border: none; padding: 0px;\"><p>one two three</p></blockquote>"},
        {"outdent", "<blockquote><p>one two three</p></blockquote>", "two", "decreaseIndent", {}, doc},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        load(r.doc);
        select(r.word);
        // Queues this row's answers for the input boxes. Queries are cleared so the count below
        // covers only this command.
        m_messages.inputs.assign(r.inputs.begin(), r.inputs.end());
        m_messages.queries.clear();
        act(r.action)->trigger();
        EXPECT_EQ(edit().bodyHtml(), r.body);
        // One input box must be asked for each answer given. Bold and the alignments give none and
        // must ask none.
        EXPECT_EQ(m_messages.queries.size(), r.inputs.size()) << "input boxes asked";
        EXPECT_TRUE(m_messages.shown.empty());
        // The document is modified exactly when the body changed. Every cancelled row and the
        // prefix-only link row leave doc and expect false.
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
        {"bullets", plain, "bulletList", "<ul><li>one two three</li></ul>", "<ol", true, false},
        {"numbers", plain, "numberedList", "<ol><li>one two three</li></ol>", "<ul", false, true},
        {"bullets on a numbered item", "<ol><li>one two three</li></ol>", "bulletList",
         "<ul><li>one two three</li></ul>", "<ol", true, false},
        {"bullets on a bulleted item take them away", "<ul><li>one two three</li></ul>", "bulletList", "one two three",
         "<li", false, false},
        {"none on a numbered item", "<ol><li>one two three</li></ol>", "noList", "one two three", "<li", false, false},
        {"none on a bulleted item", "<ul><li>one two three</li></ul>", "noList", "one two three", "<li", false, false},
        {"none on a plain paragraph", plain, "noList", plain, "<li", false, false},
    };
    // Each row reloads, so the history and the modified flag start clean.
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        load(r.doc);
        select("two");
        act(r.action)->trigger();
        const std::string body = edit().bodyHtml();
        // Only a substring is checked, and an expected tag must be absent. The exact markup the
        // engine builds around the paragraph is left open.
        EXPECT_NE(body.find(r.present), std::string::npos) << body;
        EXPECT_EQ(body.find(r.absent), std::string::npos) << body;
        // Only the "none on a plain paragraph" row has both doc and present equal to plain, so it
        // alone expects no change. The "bullets" row, for example, has present "<ul>...", giving
        // true.
        EXPECT_EQ(edit().isModified(), r.doc != plain || r.present != plain);
        // The list checks arrive with the component's next report, so they are waited for rather
        // than read at once.
        EXPECT_TRUE(waitFor([&] {
            return act("bulletList")->isChecked() == r.bulleted && act("numberedList")->isChecked() == r.numbered
                   && act("noList")->isChecked() == (!r.bulleted && !r.numbered);
        })) << "checks after the command";
    }
}

TEST_F(EditingCommands, CommandsThatAreNotEnabledDoNothing)
{
    // The caret in a heading with nothing selected or done and an empty
    // clipboard: the clipboard and history commands are off and do nothing.
    load("<h1>Heading</h1>");
    // The caret lands in the heading, where bold is off, as the next line confirms.
    caretAtStart();
    EXPECT_FALSE(act("bold")->isEnabled());
    ::EditingCommands::cut(w());
    ::EditingCommands::copy(w());
    ::EditingCommands::paste(w());
    ::EditingCommands::undo(w());
    ::EditingCommands::redo(w());
    // The command functions are called directly rather than through their disabled actions. This
    // shows that each one leaves the body, the modified flag and the messages untouched on its
    // own.
    EXPECT_EQ(edit().bodyHtml(), "<h1>Heading</h1>");
    EXPECT_FALSE(edit().isModified());
    EXPECT_TRUE(m_messages.shown.empty()) << "no message for a command that is off";
}

TEST_F(EditingCommands, FindSelectsAndWrapsAround)
{
    load("<p>alpha beta alpha</p>");
    // With the caret at the end, the only way to reach a match is to wrap back to the top.
    edit().placeCaret(CaretPlace::DocumentEnd);
    m_messages.inputs = {"alpha"};
    act("find")->trigger();
    ASSERT_TRUE(waitFor([&] { return act("copy")->isEnabled(); })) << "found from the top again";
    // Bolding the selection shows which match was found: the first "alpha" is bold and the second
    // is not.
    act("bold")->trigger();
    EXPECT_EQ(edit().bodyHtml(), "<p><b>alpha</b> beta alpha</p>");

    // The last text is offered again; a text that is not there is told.
    m_messages.inputs = {"gamma"};
    act("find")->trigger();
    // Queries are not cleared between the two finds, so both are listed. The field after the
    // second bar is the box's starting text: empty the first time, and the last searched text the
    // second time.
    EXPECT_EQ(m_messages.queries, (std::vector<std::string>{"Find|Find what:|", "Find|Find what:|alpha"}));
    EXPECT_EQ(m_messages.texts(), (std::vector<std::string>{"Cannot find \"gamma\"."}));
}

TEST_F(EditingCommands, SelectFontAppliesTheChoice)
{
    load("<p>one two three</p>");
    select("two");
    // Records the choice the dialog was given, before the hook changes it.
    std::optional<::EditingCommands::EditorFontChoice> offered;
    ::EditingCommands::setEditingDialogs({[&](QWidget *, ::EditingCommands::EditorFontChoice &f) {
                                              offered = f;
                                              f.name = "Courier New";
                                              f.points = 24;
                                              f.bold = true;
                                              return true;
                                          },
                                          {}});
    act("selectFont")->trigger();
    ASSERT_TRUE(offered);
    EXPECT_EQ(offered->name, edit().fontName()) << "the dialog starts from the selection's font";
    EXPECT_FALSE(offered->bold);
    // 24 points come out as size="6", the same mapping FontControlsApplyToTheSelection expects for
    // a typed 24. Bold is nested inside the font element.
    EXPECT_EQ(edit().bodyHtml(), "<p>one <font face=\"Courier New\" size=\"6\"><b>two</b></font> three</p>");

    // Cancelled, nothing changes.
    load("<p>one two three</p>");
    select("two");
    ::EditingCommands::setEditingDialogs({[](QWidget *, ::EditingCommands::EditorFontChoice &) { return false; }, {}});
    act("selectFont")->trigger();
    EXPECT_EQ(edit().bodyHtml(), "<p>one two three</p>");
    EXPECT_FALSE(edit().isModified());
}

// ---------------------------------------------------------------------------
// Font controls.

TEST_F(EditingCommands, FontControlsFollowTheCaret)
{
    load("<p><font face=\"Courier New\" size=\"5\" color=\"#ff0000\">big</font> small</p>");
    select("big");
    // Size 5 in the document is shown as 18 in the size box, so the wait ends once the report for
    // "big" has arrived.
    ASSERT_TRUE(waitFor([&] { return w().fontSizeBox()->currentText() == QStringLiteral("18"); }));
    EXPECT_EQ(w().fontNameBox()->currentText(), QStringLiteral("Courier New"));
    EXPECT_EQ(::EditingCommands::fontColorBoxColor(w()), QColor(Qt::red));
    // The control shows the colour under a letter drawn in the button's text
    // colour.
    {
        // Counts strongly red pixels and pixels close in grey level to the button text colour.
        // Thresholds of more than 8 and more than 10 demand both a visible swatch and a visible
        // letter, without fixing any pixel layout.
        const QImage shown = w().fontColorBox()->grab().toImage();
        const QColor text = w().fontColorBox()->palette().color(QPalette::ButtonText);
        int red = 0, letter = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                const QColor c = shown.pixelColor(x, y);
                if (c.red() > 200 && c.green() < 60 && c.blue() < 60)
                    ++red;
                if (std::abs(qGray(c.rgb()) - qGray(text.rgb())) < 40)
                    ++letter;
            }
        EXPECT_GT(red, 8);
        EXPECT_GT(letter, 10);
    }

    select("small");
    // Plain text has the component's own default size, so the test waits only for a change away
    // from 18. It then compares each control with the matching getter.
    ASSERT_TRUE(waitFor([&] { return w().fontSizeBox()->currentText() != QStringLiteral("18"); }));
    EXPECT_EQ(w().fontSizeBox()->currentText(), QString::number(edit().fontSize()));
    EXPECT_EQ(w().fontNameBox()->currentText().toStdString(), edit().fontName());
    EXPECT_EQ(::EditingCommands::fontColorBoxColor(w()), edit().foreColor());

    // Filling the controls applied nothing back to the document.
    EXPECT_EQ(edit().bodyHtml(), "<p><font face=\"Courier New\" size=\"5\" color=\"#ff0000\">big</font> small</p>");
    EXPECT_FALSE(edit().isModified());
    // No update of the font controls may still be in progress once they have been filled.
    EXPECT_FALSE(::EditingCommands::isFontUpdating(w()));
}

// Types into a font box as the user does, over its text, and presses Enter.
void typeAndConfirm(QComboBox *box, const char *text)
{
    // Selecting the box's text first makes the typed text replace it rather than be added to it.
    box->lineEdit()->selectAll();
    QTest::keyClicks(box->lineEdit(), QString::fromLatin1(text));
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
}

TEST_F(EditingCommands, FontControlsApplyToTheSelection)
{
    // Each row makes one change through a font control on the selected "two". It then checks the
    // body, the size box and that a single undo restores the paragraph.
    struct Row
    {
        const char *name;
        std::function<void(EditorWindow &)> change;
        std::string body;
        QString sizeBox; // what the size box shows afterwards; empty: not checked
    };
    // The size rows map points to HTML sizes: 24 gives 6, 14 gives 4, and text that is no number
    // is taken as 8, giving 1.
    const Row rows[] = {
        {"size typed and confirmed", [](EditorWindow &w) { typeAndConfirm(w.fontSizeBox(), "24"); },
         "<p>one <font size=\"6\">two</font> three</p>", QStringLiteral("24")},
        {"size that is no number applies 8", [](EditorWindow &w) { typeAndConfirm(w.fontSizeBox(), "abc"); },
         "<p>one <font size=\"1\">two</font> three</p>", QStringLiteral("8")},
        {"size picked from the list",
         [](EditorWindow &w) {
             const int i = w.fontSizeBox()->findText(QStringLiteral("14"));
             // setCurrentIndex does not emit activated, which Qt sends only for a user's pick. It
             // is emitted here by hand, as a pick from the list would do.
             w.fontSizeBox()->setCurrentIndex(i);
             emit w.fontSizeBox()->activated(i);
         },
         "<p>one <font size=\"4\">two</font> three</p>", QStringLiteral("14")},
        {"name typed and confirmed",
         [](EditorWindow &w) { typeAndConfirm(w.fontNameBox(), "Courier New"); },
         "<p>one <font face=\"Courier New\">two</font> three</p>",
         {}},
        {"colour chosen",
         [](EditorWindow &w) { QTest::mouseClick(w.fontColorBox(), Qt::LeftButton); },
         "<p>one <font color=\"#008000\">two</font> three</p>",
         {}},
    };
    ::EditingCommands::setEditingDialogs({{}, [](QWidget *, QColor &c) {
                                              // The colour hook always answers dark green, which
                                              // appears in the body as "#008000".
                                              c = QColor(0, 0x80, 0);
                                              return true;
                                          }});
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        load("<p>one two three</p>");
        select("two");
        // The change runs on the window, then the body is read straight after. Only the size box
        // is waited for.
        r.change(w());
        EXPECT_EQ(edit().bodyHtml(), r.body);
        EXPECT_FALSE(::EditingCommands::isFontUpdating(w()));
        if (!r.sizeBox.isEmpty()) {
            EXPECT_TRUE(waitFor([&] { return w().fontSizeBox()->currentText() == r.sizeBox; }))
                << w().fontSizeBox()->currentText().toStdString();
        }
        // One change is one step of the history: one Undo takes it back.
        ASSERT_TRUE(waitFor([&] { return act("undo")->isEnabled(); }));
        act("undo")->trigger();
        EXPECT_EQ(edit().bodyHtml(), "<p>one two three</p>");
    }
    // After the loop, the colour box keeps the last chosen colour even though undo took that
    // colour out of the document.
    EXPECT_EQ(::EditingCommands::fontColorBoxColor(w()), QColor(0, 0x80, 0));
    // Typed texts are not added to the lists.
    EXPECT_EQ(w().fontSizeBox()->count(), 7);
    EXPECT_EQ(w().fontSizeBox()->findText(QStringLiteral("abc")), -1);
}

TEST_F(EditingCommands, ColourChooserCancelledChangesNothing)
{
    load("<p>one two three</p>");
    select("two");
    // The box's colour is taken before the click, so a cancel can be shown to leave both the
    // document and the box as they were.
    const QColor before = ::EditingCommands::fontColorBoxColor(w());
    ::EditingCommands::setEditingDialogs({{}, [](QWidget *, QColor &) { return false; }});
    QTest::mouseClick(w().fontColorBox(), Qt::LeftButton);
    EXPECT_EQ(edit().bodyHtml(), "<p>one two three</p>");
    EXPECT_EQ(::EditingCommands::fontColorBoxColor(w()), before);
}

// ---------------------------------------------------------------------------
// View modes and pages.

TEST_F(EditingCommands, ViewModes)
{
    // The exact text of the message shown each time a switch is refused.
    const std::string refused = "Unable to switch to that display mode with current document.";
    // Nothing allowed at creation: both commands off, a switch refused.
    EXPECT_EQ(w().allowedViewModes(), 0);
    // Mode 1 is refused while no modes are allowed. The window stays in mode 0 and shows one plain
    // message.
    FileCommands::switchViewMode(w(), 1);
    EXPECT_EQ(w().viewMode(), 0);
    EXPECT_TRUE(act("viewEditor")->isChecked());
    EXPECT_EQ(m_messages.texts(), std::vector<std::string>{refused});
    EXPECT_EQ(m_messages.shown.at(0).kind, MessageKind::Plain);

    // Allowing 1 enables only viewEditor, and 3 enables viewSource as well. In these cases bit 1
    // stands for the editor mode and bit 2 for the source mode.
    FileCommands::allowViewModes(w(), 1);
    EXPECT_TRUE(act("viewEditor")->isEnabled());
    EXPECT_FALSE(act("viewSource")->isEnabled());

    FileCommands::allowViewModes(w(), 3);
    EXPECT_TRUE(act("viewSource")->isEnabled());
    act("viewSource")->trigger();
    EXPECT_EQ(w().viewMode(), 1);
    EXPECT_TRUE(act("viewSource")->isChecked());
    EXPECT_FALSE(act("viewEditor")->isChecked());
    act("viewEditor")->trigger();
    EXPECT_EQ(w().viewMode(), 0);
    EXPECT_TRUE(act("viewEditor")->isChecked());

    // Source no longer allowed: the pressed command falls back to the mode kept.
    FileCommands::allowViewModes(w(), 1);
    // The action is switched on by hand so that pressing it reaches the command, which must still
    // refuse the mode that is no longer allowed.
    act("viewSource")->setEnabled(true);
    act("viewSource")->trigger();
    EXPECT_EQ(w().viewMode(), 0);
    EXPECT_TRUE(act("viewEditor")->isChecked());
    EXPECT_FALSE(act("viewSource")->isChecked());
    // The second refusal adds a second copy of the same message.
    EXPECT_EQ(m_messages.texts(), (std::vector<std::string>{refused, refused}));
}

TEST_F(EditingCommands, SourcePageShowsTheDocumentAndDisablesEditing)
{
    // Print is on over the editing page, so its going off is the page's doing.
    load("<ul><li>item \xE9 \x80</li></ul>");
    select("item");
    // Waits until both the bullet check and print are on over the editing page. That way, their
    // going off on the source page can only come from the page switch.
    ASSERT_TRUE(waitFor([&] { return act("bulletList")->isChecked() && act("print")->isEnabled(); }));

    ::EditingCommands::showEditorPage(w(), w().sourcePage());
    EXPECT_EQ(w().pages()->currentWidget(), w().sourcePage());
    // The source page shows the whole document, head and body included. Its two high bytes appear
    // as the UTF-8 characters in the expected string.
    EXPECT_EQ(w().sourceEdit()->toPlainText(), QString::fromUtf8("<html><head></head><body><ul><li>item \xC3\xA9 "
                                                                 "\xE2\x82\xAC</li></ul></body></html>"));
    for (const char *a : {"cut",
                          "copy",
                          "paste",
                          "undo",
                          "redo",
                          "bold",
                          "italic",
                          "underline",
                          "addHyperlink",
                          "addImage",
                          "addHorizontalRule",
                          "print",
                          "printPreview",
                          "insertTable",
                          "tableProperties",
                          "increaseIndent",
                          "decreaseIndent",
                          "bulletList",
                          "numberedList",
                          "alignNone",
                          "alignLeft",
                          "alignJustify",
                          "insertHtml",
                          "insertTechnoratiTags",
                          "toggleAdvertisingBanner",
                          "configureAdvertising",
                          "selectFont"})
        EXPECT_FALSE(act(a)->isEnabled()) << a;
    // Over the source page, the list checks are cleared and noList is shown checked and enabled.
    EXPECT_FALSE(act("bulletList")->isChecked());
    EXPECT_TRUE(act("noList")->isChecked());
    EXPECT_TRUE(act("noList")->isEnabled());
    // Gridlines and find stay enabled even over the source page.
    EXPECT_TRUE(act("showGridlines")->isEnabled());
    EXPECT_FALSE(act("showGridlines")->isChecked());
    EXPECT_TRUE(act("find")->isEnabled());
    EXPECT_FALSE(w().fontNameBox()->isEnabled());
    EXPECT_FALSE(w().fontSizeBox()->isEnabled());
    EXPECT_FALSE(w().fontColorBox()->isEnabled());

    // Back on the editing page the states follow the component again.
    ::EditingCommands::showEditorPage(w(), w().editorPage());
    EXPECT_TRUE(act("bulletList")->isChecked());
    EXPECT_FALSE(act("noList")->isChecked());
    EXPECT_TRUE(act("copy")->isEnabled());
    EXPECT_TRUE(act("insertHtml")->isEnabled());
    EXPECT_TRUE(act("print")->isEnabled());
    EXPECT_TRUE(act("printPreview")->isEnabled());
    EXPECT_TRUE(w().fontSizeBox()->isEnabled());
    // Showing the source page left the body exactly as loaded, high bytes included.
    EXPECT_EQ(edit().bodyHtml(), "<ul><li>item \xE9 \x80</li></ul>");
}

TEST_F(EditingCommands, BindingTwiceRunsCommandsOnce)
{
    // The window bound them at its creation.
    ::EditingCommands::bindEditingCommands(w());
    load("<p>one two three</p>");
    select("two");
    act("bold")->trigger();
    EXPECT_EQ(edit().bodyHtml(), "<p>one <b>two</b> three</p>");
}

TEST_F(EditingCommands, CloseHidesTheWindow)
{
    // Closing is accepted, and the window is left hidden rather than destroyed, since w() is still
    // used on the next line.
    EXPECT_TRUE(w().close());
    EXPECT_FALSE(w().isVisible());
}

} // namespace
