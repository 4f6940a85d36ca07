// The table dialog on its own, and the editor's table commands against a real
// table in the editing component: the dialog's values go into the table and
// come back from it.
#include "editor_window_support.h"

#include "foundation/dialogs_driver.h"
#include "platform/editing/ProfDHTMLEdit.h"
#include "shell/EditorTables.h"
#include "shell/HTMLTableDialog.h"
#include "support/TestMessages.h"

#include <QAction>
#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// ---------------------------------------------------------------------------
// The dialog on its own.

TEST(TableDialog, DesignValues)
{
    Tdlg_HTMLTable d;
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Table Properties"));
    EXPECT_EQ(d.act_OK->text(), QStringLiteral("&OK"));
    const std::pair<QLineEdit *, const char *> texts[] = {
        {d.EditCols, "2"},        {d.EditRows, "3"},          {d.EditWidth, "100"},       {d.EditCaption, ""},
        {d.EditCellSpacing, "1"}, {d.EditCellPadding, "1"},   {d.cxme_BorderWidth, "1"},  {d.cxbe_TableBackground, ""},
        {d.cxbe_CellBackground, ""},
    };
    for (const auto &[edit, text] : texts)
        EXPECT_EQ(edit->text().toStdString(), text) << edit->objectName().toStdString();
    EXPECT_TRUE(d.CheckBoxPercent->isChecked());
    EXPECT_FALSE(d.cxcb_CellNoWrap->isChecked());
    EXPECT_EQ(d.cxrg_TableAlignment->ItemIndex(), 0);
    EXPECT_EQ(d.cxrg_CellAlignment->ItemIndex(), 0);
    EXPECT_EQ(d.cxrg_CellVertAlign->ItemIndex(), 0);
    EXPECT_EQ(d.cxrg_CellVertAlign->count(), 5);
    for (TColorComboBox *c : {d.cxColor_TableBorder, d.cxColor_TableBackground, d.cxColor_CellBorder, d.cxColor_CellBG}) {
        EXPECT_FALSE(c->ColorValue().isValid()) << "no colour";
        EXPECT_EQ(c->lineEdit()->placeholderText(), QStringLiteral("Color not selected"));
    }
    // X11 names in X11 order.
    EXPECT_EQ(d.cxColor_CellBG->itemText(0), QStringLiteral("snow"));
    EXPECT_EQ(d.cxColor_CellBG->itemText(1), QStringLiteral("GhostWhite"));

    // The masks take digits only, up to their length; blank is fine.
    QTest::keyClicks(d.EditCols, QStringLiteral("a12345"));
    EXPECT_EQ(d.EditCols->text(), QStringLiteral("212"));
    d.EditRows->clear();
    EXPECT_TRUE(d.EditRows->hasAcceptableInput());
}

TEST(TableDialog, ColourCombos)
{
    Tdlg_HTMLTable d;
    TColorComboBox *c = d.cxColor_TableBorder;
    c->setColorValue(QColor(Qt::red));
    EXPECT_EQ(c->currentText(), QStringLiteral("red"));

    // Cleared by the user: no colour, never black.
    c->lineEdit()->selectAll();
    QTest::keyClick(c->lineEdit(), Qt::Key_Delete);
    EXPECT_FALSE(c->ColorValue().isValid());
    EXPECT_FALSE(c->isNull());

    // Any colour, typed in hexadecimal, and shown so.
    QTest::keyClicks(c->lineEdit(), QStringLiteral("#123456"));
    EXPECT_EQ(c->ColorValue(), QColor(0x12, 0x34, 0x56));
    c->setColorValue(QColor(0xAB, 0xCD, 0xEF));
    EXPECT_EQ(c->currentText(), QStringLiteral("#ABCDEF"));
    // A picked name.
    const int navy = c->findText(QStringLiteral("navy"));
    ASSERT_GE(navy, 0);
    c->setCurrentIndex(navy);
    emit c->activated(navy);
    EXPECT_EQ(c->ColorValue(), QColor(0, 0, 0x80));
}

TEST(TableDialog, EnableCellGroupLeavesInnerGroupBoxAlone)
{
    Tdlg_HTMLTable d;
    d.EnableCellGroup(false);
    EXPECT_TRUE(d.cxgb_Cell->isEnabled());
    EXPECT_TRUE(d.cxGroupBox3->isEnabled()) << "the inner group box keeps its state";
    for (QWidget *w : std::initializer_list<QWidget *>{d.cxrg_CellAlignment, d.cxrg_CellVertAlign, d.cxcb_CellNoWrap,
                                                       d.cxColor_CellBorder, d.cxColor_CellBG, d.cxbe_CellBackground})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_TRUE(d.cxgb_Table->isEnabled());
    EXPECT_TRUE(d.EditCols->isEnabled());
    d.EnableCellGroup(true);
    EXPECT_TRUE(d.cxbe_CellBackground->isEnabled());
    EXPECT_TRUE(d.cxrg_CellAlignment->isEnabled());
}

TEST(TableDialog, PictureButtonFillsTheClickedEdit)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString picture = dir.filePath(QStringLiteral("bg.png"));
    QImage(4, 4, QImage::Format_RGB32).save(picture);

    Tdlg_HTMLTable d;
    whenDialogShows<QFileDialog>([&](QFileDialog &f) {
        EXPECT_EQ(&f, d.OpenDialogBackground);
        f.selectFile(picture);
        static_cast<QDialog &>(f).accept(); // as its Open button does
    });
    d.findChild<QAction *>(QStringLiteral("cxbe_CellBackgroundButton"))->trigger();
    EXPECT_EQ(d.cxbe_CellBackground->text(), picture);
    EXPECT_TRUE(d.cxbe_TableBackground->text().isEmpty());

    whenDialogShows<QFileDialog>([](QFileDialog &f) { f.reject(); });
    d.findChild<QAction *>(QStringLiteral("cxbe_TableBackgroundButton"))->trigger();
    EXPECT_TRUE(d.cxbe_TableBackground->text().isEmpty()) << "cancelled";
}

// ---------------------------------------------------------------------------
// The commands on a real window.

class Tables : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_window = makeEditorWindow();
        ASSERT_TRUE(m_window);
        edit().Timeout = 60;
        bindTableCommands(*m_window);
        bindTableCommands(*m_window); // a second binding must not run commands twice
        ASSERT_TRUE(edit().setDocumentHtml("<p>before</p>"));
    }

    TProfDHTMLEdit &edit() { return *m_window->DHTMLEdit; }
    void trigger(const char *action) { m_window->action(action)->trigger(); }
    // The window enables a command from the component's states, which reach
    // it from the event loop: a press before that finds it still off.
    bool enabledByWindow(const char *action)
    {
        return waitForDisplay([&] { return m_window->action(action)->isEnabled(); });
    }

    bool waitForDisplay(const std::function<bool()> &pred) { return ::waitForDisplay(*m_window, pred); }

    // Runs a table command; `drive` fills the dialog, which closes with OK
    // (or Cancel). Answers whether the dialog was shown.
    bool runDialog(const char *action, std::function<void(Tdlg_HTMLTable &)> drive, bool ok = true)
    {
        if (!enabledByWindow(action)) {
            ADD_FAILURE() << action << " is not enabled";
            return false;
        }
        bool shown = false;
        whenDialogShows<Tdlg_HTMLTable>([&, drive, ok](Tdlg_HTMLTable &d) {
            shown = true;
            EXPECT_EQ(dlg_HTMLTable, &d);
            EXPECT_EQ(d.parent(), m_window.get());
            drive(d);
            (ok ? d.act_OK : d.act_Cancel)->trigger();
        });
        trigger(action);
        EXPECT_EQ(dlg_HTMLTable, nullptr) << "released when the command ends";
        return shown;
    }

    void tableInfo(int &rows, int &columns, std::string &caption)
    {
        ASSERT_TRUE(edit().getTableInfo(rows, columns, caption));
    }

    EditorWindowFolder m_folder;
    std::unique_ptr<Tdlg_PLRHTMLEditor> m_window;
    TestMessages m_messages;
};

TEST_F(Tables, InsertTableWithTheDefaults)
{
    ASSERT_TRUE(edit().findText("before"));
    ASSERT_TRUE(runDialog("act_Table_Insert_Table", [](Tdlg_HTMLTable &d) {
        EXPECT_EQ(d.act_OK->text(), QStringLiteral("Insert Table"));
        EXPECT_EQ(d.bb_Ok->text(), QStringLiteral("Insert Table"));
        EXPECT_TRUE(d.cxrg_CellAlignment->isEnabled());
    }));
    EXPECT_EQ(edit().bodyHtml(),
              "<table width=\"100%\" border=\"1\" cellspacing=\"1\" cellpadding=\"1\"><tbody>"
              "<tr><td><br></td><td><br></td></tr><tr><td><br></td><td><br></td></tr><tr><td><br></td><td><br></td></tr>"
              "</tbody></table><p>before</p>");
    const HtmlTableAttrs &t = edit().TableAttrs;
    EXPECT_FALSE(t.BgColor.isValid());
    EXPECT_FALSE(t.BorderColor.isValid());
    EXPECT_EQ(t.Align, 0);
}

TEST_F(Tables, InsertTableCarriesTheCellSettingsAndCancelDoesNothing)
{
    ASSERT_TRUE(edit().findText("before"));
    EXPECT_TRUE(runDialog("act_Table_Insert_Table", [](Tdlg_HTMLTable &d) { d.EditRows->setText("9"); }, false));
    EXPECT_EQ(edit().bodyHtml(), "<p>before</p>");

    ASSERT_TRUE(edit().findText("before"));
    ASSERT_TRUE(runDialog("act_Table_Insert_Table", [](Tdlg_HTMLTable &d) {
        d.EditRows->setText("1");
        d.EditCols->clear(); // empty counts as 0 ...
        d.EditCols->setText("1");
        d.EditWidth->setText("300");
        d.CheckBoxPercent->setChecked(false);
        d.EditCaption->setText(QStringLiteral("Prices & <taxes>"));
        d.cxme_BorderWidth->setText("300"); // clamped to the field's range, never wrapped
        d.cxrg_TableAlignment->setItemIndex(3);
        d.cxColor_TableBackground->setColorValue(QColor(Qt::yellow));
        d.cxrg_CellAlignment->setItemIndex(2);
        d.cxrg_CellVertAlign->setItemIndex(1);
        d.cxcb_CellNoWrap->setChecked(true);
        d.cxColor_CellBG->setColorValue(QColor(0x12, 0x34, 0x56));
        d.cxbe_CellBackground->setText(QStringLiteral("pics/bg.gif"));
    }));
    EXPECT_EQ(edit().bodyHtml(),
              "<table width=\"300\" align=\"center\" border=\"255\" bgcolor=\"#ffff00\" cellspacing=\"1\" cellpadding=\"1\">"
              "<caption>Prices &amp; &lt;taxes&gt;</caption><tbody><tr><td align=\"right\" valign=\"top\" "
              "nowrap=\"nowrap\" bgcolor=\"#123456\" background=\"pics/bg.gif\"><br></td></tr></tbody></table>"
              "<p>before</p>");
}

TEST_F(Tables, PropertiesRoundTripThroughTheTable)
{
    ASSERT_TRUE(edit().setDocumentHtml(
        "<table width=\"80%\" border=\"2\" cellspacing=\"3\" cellpadding=\"4\" align=\"left\" bordercolor=\"#ff0000\">"
        "<caption>Cap</caption><tbody><tr><td bgcolor=\"#00ff00\" valign=\"bottom\">a1</td><td>b1</td></tr>"
        "<tr><td>a2</td><td>b2</td></tr></tbody></table>"));
    ASSERT_TRUE(edit().findText("a1"));
    ASSERT_TRUE(waitForDisplay([&] { return edit().isInTableCell(); }));

    ASSERT_TRUE(runDialog("act_Table_Properties", [](Tdlg_HTMLTable &d) {
        EXPECT_EQ(d.act_OK->text(), QStringLiteral("&OK"));
        EXPECT_EQ(d.EditCols->text(), QStringLiteral("2"));
        EXPECT_EQ(d.EditRows->text(), QStringLiteral("2"));
        EXPECT_EQ(d.EditCaption->text(), QStringLiteral("Cap"));
        EXPECT_EQ(d.EditWidth->text(), QStringLiteral("80"));
        EXPECT_TRUE(d.CheckBoxPercent->isChecked());
        EXPECT_EQ(d.cxme_BorderWidth->text(), QStringLiteral("2"));
        EXPECT_EQ(d.EditCellSpacing->text(), QStringLiteral("3"));
        EXPECT_EQ(d.EditCellPadding->text(), QStringLiteral("4"));
        EXPECT_EQ(d.cxrg_TableAlignment->ItemIndex(), 1);
        EXPECT_EQ(d.cxColor_TableBorder->ColorValue(), QColor(Qt::red));
        EXPECT_FALSE(d.cxColor_TableBackground->ColorValue().isValid());
        EXPECT_TRUE(d.cxrg_CellAlignment->isEnabled());
        EXPECT_EQ(d.cxColor_CellBG->ColorValue(), QColor(Qt::green));
        EXPECT_EQ(d.cxrg_CellVertAlign->ItemIndex(), 3);

        d.EditRows->setText("3");
        d.EditCols->setText("3");
        d.EditCaption->clear();
        d.EditWidth->setText("500");
        d.CheckBoxPercent->setChecked(false);
        d.cxColor_TableBorder->lineEdit()->selectAll();
        QTest::keyClick(d.cxColor_TableBorder->lineEdit(), Qt::Key_Delete); // cleared: no colour
        d.cxcb_CellNoWrap->setChecked(true);
        d.cxColor_CellBG->setColorValue(QColor());
    }));

    int rows = 0, columns = 0;
    std::string caption = "x";
    tableInfo(rows, columns, caption);
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(columns, 3);
    EXPECT_EQ(caption, "");
    EXPECT_EQ(edit().TableAttrs.Width, 500);
    EXPECT_FALSE(edit().TableAttrs.WidthInPercent);
    EXPECT_FALSE(edit().TableAttrs.BorderColor.isValid()) << "cleared means no colour, not black";
    EXPECT_EQ(edit().TableAttrs.Align, 1);
    ASSERT_TRUE(edit().getCellAttrs());
    EXPECT_TRUE(edit().TableCellAttrs.NoWrap);
    EXPECT_FALSE(edit().TableCellAttrs.BgColor.isValid());
    EXPECT_EQ(edit().TableCellAttrs.VAlign, 3);

    // And back into the dialog again.
    ASSERT_TRUE(runDialog("act_Table_Properties", [](Tdlg_HTMLTable &d) {
        EXPECT_EQ(d.EditRows->text(), QStringLiteral("3"));
        EXPECT_EQ(d.EditWidth->text(), QStringLiteral("500"));
        EXPECT_FALSE(d.CheckBoxPercent->isChecked());
        EXPECT_TRUE(d.cxcb_CellNoWrap->isChecked());
    }, false));
}

TEST_F(Tables, PropertiesOutsideACellLeaveTheCellsAlone)
{
    ASSERT_TRUE(edit().setDocumentHtml("<table border=\"1\"><caption>Cap</caption><tbody>"
                                       "<tr><td bgcolor=\"#00ff00\">a1</td></tr></tbody></table>"));
    // The caret in the caption: in the table, in no cell.
    ASSERT_TRUE(edit().findText("Cap"));
    ASSERT_TRUE(waitForDisplay([&] { return edit().canTableProperties() && !edit().isInTableCell(); }));
    edit().TableCellAttrs = HtmlTableCellAttrs{};
    edit().TableCellAttrs.Align = 2;
    ASSERT_TRUE(runDialog("act_Table_Properties", [](Tdlg_HTMLTable &d) {
        EXPECT_FALSE(d.cxrg_CellAlignment->isEnabled());
        EXPECT_EQ(d.cxrg_CellAlignment->ItemIndex(), 0) << "design value";
        d.EditCellPadding->setText("7");
        d.cxrg_CellAlignment->setItemIndex(3);
    }));
    EXPECT_EQ(edit().TableCellAttrs.Align, 2) << "cell attributes as they were";
    // Only what the table had or the user changed is written: no width or
    // cellspacing="0" appears for the values the table never had.
    EXPECT_EQ(edit().bodyHtml(), "<table border=\"1\" cellpadding=\"7\"><caption>Cap</caption>"
                                 "<tbody><tr><td bgcolor=\"#00ff00\">a1</td></tr></tbody></table>");
}

TEST_F(Tables, RowsColumnsAndCells)
{
    ASSERT_TRUE(edit().setDocumentHtml(
        "<table><tbody><tr><td>a1</td><td>b1</td></tr><tr><td>a2</td><td>b2</td></tr></tbody></table>"));
    struct Step
    {
        const char *action;
        const char *caretIn; // the cell the caret is put in first
        int rows;
        int columns;
    };
    const Step steps[] = {
        {"act_Table_Insert_Row", "a1", 3, 2},    {"act_Table_Insert_Column", "a1", 3, 3},
        {"act_Table_Delete_Column", "b1", 3, 2}, {"act_Table_Delete_Row", "a2", 2, 2},
        {"act_Table_Insert_Cell", "a1", 2, 3},   {"act_Table_Delete_Cells", "a1", 2, 2},
    };
    for (const Step &s : steps) {
        edit().placeCaret(CaretPlace::DocumentEnd);
        ASSERT_TRUE(edit().findText(s.caretIn, false, true)) << s.action;
        ASSERT_TRUE(waitForDisplay([&] { return edit().isInTableCell(); })) << s.action;
        ASSERT_TRUE(enabledByWindow(s.action)) << s.action;
        trigger(s.action);
        int rows = 0, columns = 0;
        std::string caption;
        tableInfo(rows, columns, caption);
        EXPECT_EQ(rows, s.rows) << s.action;
        EXPECT_EQ(columns, s.columns) << s.action;
    }

    // Outside any table the window shows the commands off, and run anyway
    // (a key pressed before the window caught up) they do nothing.
    ASSERT_TRUE(edit().setDocumentHtml("<p>plain</p>"));
    ASSERT_TRUE(edit().findText("plain"));
    EXPECT_TRUE(waitForDisplay([&] {
        return m_window->action("act_Table_Insert_Table")->isEnabled()
            && !m_window->action("act_Table_Insert_Row")->isEnabled()
            && !m_window->action("act_Table_MergeCells")->isEnabled();
    }));
    TableModify(*m_window, m_window->action("act_Table_Insert_Row"));
    TableModify(*m_window, m_window->action("act_Table_MergeCells"));
    EXPECT_EQ(edit().bodyHtml(), "<p>plain</p>");
}

TEST_F(Tables, GridlinesToggleAndStayOutOfTheHtml)
{
    ASSERT_TRUE(edit().setDocumentHtml("<table><tbody><tr><td>a</td></tr></tbody></table>"));
    const std::string html = edit().documentHtml();
    const bool first = edit().showBorders();
    QAction *a = m_window->action("act_Table_ShowGridlines");
    trigger("act_Table_ShowGridlines");
    EXPECT_EQ(edit().showBorders(), !first);
    EXPECT_EQ(a->isChecked(), !first);
    EXPECT_EQ(edit().documentHtml(), html);
    trigger("act_Table_ShowGridlines");
    EXPECT_EQ(edit().showBorders(), first);
    EXPECT_EQ(a->isChecked(), first);
    EXPECT_EQ(edit().documentHtml(), html);
}

} // namespace
