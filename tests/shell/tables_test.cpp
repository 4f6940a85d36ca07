// The table dialog on its own, and the editor's table commands against a real
// table in the editing component: the dialog's values go into the table and
// come back from it.
#include "editor_window_support.h"

#include "foundation/dialogs_driver.h"
#include "platform/text/StringUtils.h"
#include "platform/editing/HtmlEditor.h"
#include "shell/editor/EditorTables.h"
#include "shell/editor/dialogs/TableDialog.h"
#include "support/TestMessages.h"
#include "support/NamedChild.h"

#include <QAction>
#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QApplication>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The dialog's controls, found by their object names.
struct TableDialogParts
{
    explicit TableDialogParts(const TableDialog &d)
        : dialog(d)
    {}

    const TableDialog &dialog;
    QGroupBox *tableGroup = namedChild<QGroupBox>(dialog, "tableGroup");
    QLineEdit *columnsEdit = namedChild<QLineEdit>(dialog, "columnsEdit");
    QLineEdit *rowsEdit = namedChild<QLineEdit>(dialog, "rowsEdit");
    QLineEdit *widthEdit = namedChild<QLineEdit>(dialog, "widthEdit");
    QCheckBox *percentCheckBox = namedChild<QCheckBox>(dialog, "percentCheckBox");
    QLineEdit *captionEdit = namedChild<QLineEdit>(dialog, "captionEdit");
    QLineEdit *cellSpacingEdit = namedChild<QLineEdit>(dialog, "cellSpacingEdit");
    QLineEdit *cellPaddingEdit = namedChild<QLineEdit>(dialog, "cellPaddingEdit");
    RadioGroup *tableAlignmentGroup = namedChild<RadioGroup>(dialog, "tableAlignmentGroup");
    QLineEdit *borderWidthEdit = namedChild<QLineEdit>(dialog, "borderWidthEdit");
    ColorComboBox *tableBorderColorBox = namedChild<ColorComboBox>(dialog, "tableBorderColorBox");
    ColorComboBox *tableBackgroundColorBox = namedChild<ColorComboBox>(dialog, "tableBackgroundColorBox");
    QLineEdit *tableBackgroundEdit = namedChild<QLineEdit>(dialog, "tableBackgroundEdit");
    QGroupBox *cellGroup = namedChild<QGroupBox>(dialog, "cellGroup");
    RadioGroup *cellAlignmentGroup = namedChild<RadioGroup>(dialog, "cellAlignmentGroup");
    RadioGroup *cellVerticalAlignmentGroup = namedChild<RadioGroup>(dialog, "cellVerticalAlignmentGroup");
    QCheckBox *cellNoWrapCheckBox = namedChild<QCheckBox>(dialog, "cellNoWrapCheckBox");
    QGroupBox *effectsGroup = namedChild<QGroupBox>(dialog, "effectsGroup");
    ColorComboBox *cellBorderColorBox = namedChild<ColorComboBox>(dialog, "cellBorderColorBox");
    ColorComboBox *cellBackgroundColorBox = namedChild<ColorComboBox>(dialog, "cellBackgroundColorBox");
    QLineEdit *cellBackgroundEdit = namedChild<QLineEdit>(dialog, "cellBackgroundEdit");
    QFileDialog *backgroundDialog = namedChild<QFileDialog>(dialog, "backgroundDialog");
};

// The visual grid of the first table of some HTML, as browsers lay it out
// (rowspan and colspan honoured; a span stops at the end of its row group,
// and a rowspan of 0 runs to it): one string a row, the text of the cell in
// each slot joined by "|", "_" for an empty cell. Read from the HTML on its
// own, apart from the editor's script. The row groups are taken to stand in
// the order they are laid out.
std::vector<std::string> visualGrid(const std::string &html)
{
    static const QRegularExpression rowRe(QStringLiteral("<(thead|tbody|tfoot)\\b[^>]*>|<tr[^>]*>(.*?)</tr>"),
                                          QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression cellRe(QStringLiteral("<t[dh]([^>]*)>(.*?)</t[dh]>"),
                                           QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression tagRe(QStringLiteral("<[^>]*>"));
    const auto span = [](const QString &attrs, const char *name) {
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("%1=\"(\\d+)\"").arg(QLatin1String(name)))
                                              .match(attrs);
        return m.hasMatch() ? m.captured(1).toInt() : 1;
    };
    // The rows, each with the number of its row group.
    std::vector<std::pair<QString, int>> rows;
    int group = 0;
    for (auto it = rowRe.globalMatch(QString::fromStdString(html)); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.capturedLength(1))
            ++group;
        else
            rows.emplace_back(m.captured(2), group);
    }
    std::vector<int> groupEnd(rows.size());
    for (size_t r = rows.size(); r-- > 0;)
        groupEnd[r] = r + 1 < rows.size() && rows[r + 1].second == rows[r].second ? groupEnd[r + 1] : int(r) + 1;

    std::vector<std::vector<std::string>> grid(rows.size());
    for (int r = 0; r < int(rows.size()); ++r) {
        size_t c = 0;
        for (auto cells = cellRe.globalMatch(rows[size_t(r)].first); cells.hasNext();) {
            const QRegularExpressionMatch cell = cells.next();
            QString content = cell.captured(2);
            content.remove(tagRe);
            const std::string name = content.isEmpty() ? "_" : content.toStdString();
            while (c < grid[size_t(r)].size() && !grid[size_t(r)][c].empty())
                ++c;
            const int rowSpan = span(cell.captured(1), "rowspan"), cs = std::max(1, span(cell.captured(1), "colspan"));
            const int end = rowSpan > 0 ? std::min(groupEnd[size_t(r)], r + rowSpan) : groupEnd[size_t(r)];
            for (int i = r; i < end; ++i) {
                auto &line = grid[size_t(i)];
                if (line.size() < c + size_t(cs))
                    line.resize(c + size_t(cs));
                for (size_t j = c; j < c + size_t(cs); ++j)
                    line[j] = name;
            }
            c += size_t(cs);
        }
    }
    std::vector<std::string> out;
    for (const auto &line : grid) {
        std::string joined;
        for (size_t j = 0; j < line.size(); ++j)
            joined += (j ? "|" : "") + (line[j].empty() ? std::string("?") : line[j]);
        out.push_back(joined);
    }
    return out;
}

// ---------------------------------------------------------------------------
// The dialog on its own.

TEST(TableDialog, DesignValues)
{
    TableDialog d;
    const TableDialogParts ui(d);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Table Properties"));
    EXPECT_EQ(d.okAction()->text(), QStringLiteral("&OK"));
    const std::pair<QLineEdit *, const char *> texts[] = {
        {ui.columnsEdit, "2"},     {ui.rowsEdit, "3"},           {ui.widthEdit, "100"},
        {ui.captionEdit, ""},      {ui.cellSpacingEdit, "1"},    {ui.cellPaddingEdit, "1"},
        {ui.borderWidthEdit, "1"}, {ui.tableBackgroundEdit, ""}, {ui.cellBackgroundEdit, ""},
    };
    for (const auto &[edit, text] : texts)
        EXPECT_EQ(edit->text().toStdString(), text) << edit->objectName().toStdString();
    EXPECT_TRUE(ui.percentCheckBox->isChecked());
    EXPECT_FALSE(ui.cellNoWrapCheckBox->isChecked());
    EXPECT_EQ(ui.tableAlignmentGroup->itemIndex(), 0);
    EXPECT_EQ(ui.cellAlignmentGroup->itemIndex(), 0);
    EXPECT_EQ(ui.cellVerticalAlignmentGroup->itemIndex(), 0);
    EXPECT_EQ(ui.cellVerticalAlignmentGroup->count(), 5);
    for (ColorComboBox *c :
         {ui.tableBorderColorBox, ui.tableBackgroundColorBox, ui.cellBorderColorBox, ui.cellBackgroundColorBox}) {
        EXPECT_FALSE(c->colorValue().isValid()) << "no colour";
        EXPECT_EQ(c->lineEdit()->placeholderText(), QStringLiteral("Color not selected"));
    }
    // X11 names in X11 order.
    EXPECT_EQ(ui.cellBackgroundColorBox->itemText(0), QStringLiteral("snow"));
    EXPECT_EQ(ui.cellBackgroundColorBox->itemText(1), QStringLiteral("GhostWhite"));

    // The masks take digits only, up to their length; blank is fine.
    QTest::keyClicks(ui.columnsEdit, QStringLiteral("a12345"));
    EXPECT_EQ(ui.columnsEdit->text(), QStringLiteral("212"));
    ui.rowsEdit->clear();
    EXPECT_TRUE(ui.rowsEdit->hasAcceptableInput());
}

TEST(TableDialog, ColourCombos)
{
    TableDialog d;
    const TableDialogParts ui(d);
    ColorComboBox *c = ui.tableBorderColorBox;
    c->setColorValue(QColor(Qt::red));
    EXPECT_EQ(c->currentText(), QStringLiteral("red"));

    // Cleared by the user: no colour, never black.
    c->lineEdit()->selectAll();
    QTest::keyClick(c->lineEdit(), Qt::Key_Delete);
    EXPECT_FALSE(c->colorValue().isValid());
    EXPECT_FALSE(c->isNull());

    // Any colour, typed in hexadecimal, and shown so.
    QTest::keyClicks(c->lineEdit(), QStringLiteral("#123456"));
    EXPECT_EQ(c->colorValue(), QColor(0x12, 0x34, 0x56));
    c->setColorValue(QColor(0xAB, 0xCD, 0xEF));
    EXPECT_EQ(c->currentText(), QStringLiteral("#ABCDEF"));
    // A picked name.
    const int navy = c->findText(QStringLiteral("navy"));
    ASSERT_GE(navy, 0);
    c->setCurrentIndex(navy);
    emit c->activated(navy);
    EXPECT_EQ(c->colorValue(), QColor(0, 0, 0x80));
}

TEST(TableDialog, EnableCellGroupLeavesInnerGroupBoxAlone)
{
    TableDialog d;
    const TableDialogParts ui(d);
    d.enableCellGroup(false);
    EXPECT_TRUE(ui.cellGroup->isEnabled());
    EXPECT_TRUE(ui.effectsGroup->isEnabled()) << "the inner group box keeps its state";
    for (QWidget *w :
         std::initializer_list<QWidget *>{ui.cellAlignmentGroup, ui.cellVerticalAlignmentGroup, ui.cellNoWrapCheckBox,
                                          ui.cellBorderColorBox, ui.cellBackgroundColorBox, ui.cellBackgroundEdit})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_TRUE(ui.tableGroup->isEnabled());
    EXPECT_TRUE(ui.columnsEdit->isEnabled());
    d.enableCellGroup(true);
    EXPECT_TRUE(ui.cellBackgroundEdit->isEnabled());
    EXPECT_TRUE(ui.cellAlignmentGroup->isEnabled());
}

TEST(TableDialog, PictureButtonFillsTheClickedEdit)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString picture = dir.filePath(QStringLiteral("bg.png"));
    QImage(4, 4, QImage::Format_RGB32).save(picture);

    TableDialog d;
    const TableDialogParts ui(d);
    whenDialogShows<QFileDialog>([&](QFileDialog &f) {
        EXPECT_EQ(&f, ui.backgroundDialog);
        f.selectFile(picture);
        static_cast<QDialog &>(f).accept(); // as its Open button does
    });
    d.findChild<QAction *>(QStringLiteral("cellBackgroundButton"))->trigger();
    EXPECT_EQ(ui.cellBackgroundEdit->text(), picture);
    EXPECT_TRUE(ui.tableBackgroundEdit->text().isEmpty());

    whenDialogShows<QFileDialog>([](QFileDialog &f) { f.reject(); });
    d.findChild<QAction *>(QStringLiteral("tableBackgroundButton"))->trigger();
    EXPECT_TRUE(ui.tableBackgroundEdit->text().isEmpty()) << "cancelled";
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
        edit().timeout = 60;
        TableCommands::bindTableCommands(*m_window);
        TableCommands::bindTableCommands(*m_window); // a second binding must not run commands twice
        ASSERT_TRUE(edit().setDocumentHtml("<p>before</p>"));
    }

    HtmlEditor &edit() { return *m_window->htmlEditor(); }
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
    bool runDialog(const char *action, std::function<void(TableDialog &)> drive, bool ok = true)
    {
        if (!enabledByWindow(action)) {
            ADD_FAILURE() << action << " is not enabled";
            return false;
        }
        bool shown = false;
        whenDialogShows<TableDialog>([&, drive, ok](TableDialog &d) {
            shown = true;
            EXPECT_EQ(currentTableDialog(), &d);
            EXPECT_EQ(d.parent(), m_window.get());
            drive(d);
            (ok ? d.okAction() : d.cancelAction())->trigger();
        });
        trigger(action);
        EXPECT_EQ(currentTableDialog(), nullptr) << "released when the command ends";
        return shown;
    }

    void tableInfo(int &rows, int &columns, std::string &caption)
    {
        ASSERT_TRUE(edit().getTableInfo(rows, columns, caption));
    }

    EditorWindowFolder m_folder;
    std::unique_ptr<EditorWindow> m_window;
    TestMessages m_messages;
};

TEST_F(Tables, InsertTableWithTheDefaults)
{
    ASSERT_TRUE(edit().findText("before"));
    ASSERT_TRUE(runDialog("insertTable", [](TableDialog &d) {
        const TableDialogParts ui(d);
        EXPECT_EQ(d.okAction()->text(), QStringLiteral("Insert Table"));
        EXPECT_EQ(namedChild<QPushButton>(d, "okButton")->text(), QStringLiteral("Insert Table"));
        EXPECT_TRUE(ui.cellAlignmentGroup->isEnabled());
    }));
    EXPECT_EQ(edit().bodyHtml(),
              "<table width=\"100%\" border=\"1\" cellspacing=\"1\" cellpadding=\"1\"><tbody>"
              "<tr><td><br></td><td><br></td></tr><tr><td><br></td><td><br></td></tr><tr><td><br></td><td><br></td></tr>"
              "</tbody></table><p>before</p>");
    const HtmlTableAttrs &t = edit().tableAttrs;
    EXPECT_FALSE(t.bgColor.isValid());
    EXPECT_FALSE(t.borderColor.isValid());
    EXPECT_EQ(t.align, 0);
}

TEST_F(Tables, InsertTableCarriesTheCellSettingsAndCancelDoesNothing)
{
    ASSERT_TRUE(edit().findText("before"));
    EXPECT_TRUE(runDialog(
        "insertTable", [](TableDialog &d) { TableDialogParts(d).rowsEdit->setText("9"); }, false));
    EXPECT_EQ(edit().bodyHtml(), "<p>before</p>");

    ASSERT_TRUE(edit().findText("before"));
    ASSERT_TRUE(runDialog("insertTable", [](TableDialog &d) {
        const TableDialogParts ui(d);
        ui.rowsEdit->setText("1");
        ui.columnsEdit->clear(); // empty counts as 0 ...
        ui.columnsEdit->setText("1");
        ui.widthEdit->setText("300");
        ui.percentCheckBox->setChecked(false);
        ui.captionEdit->setText(QStringLiteral("Prices & <taxes>"));
        ui.borderWidthEdit->setText("300"); // clamped to the field's range, never wrapped
        ui.tableAlignmentGroup->setItemIndex(3);
        ui.tableBackgroundColorBox->setColorValue(QColor(Qt::yellow));
        ui.cellAlignmentGroup->setItemIndex(2);
        ui.cellVerticalAlignmentGroup->setItemIndex(1);
        ui.cellNoWrapCheckBox->setChecked(true);
        ui.cellBackgroundColorBox->setColorValue(QColor(0x12, 0x34, 0x56));
        ui.cellBackgroundEdit->setText(QStringLiteral("pics/bg.gif"));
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

    ASSERT_TRUE(runDialog("tableProperties", [](TableDialog &d) {
        const TableDialogParts ui(d);
        EXPECT_EQ(d.okAction()->text(), QStringLiteral("&OK"));
        EXPECT_EQ(ui.columnsEdit->text(), QStringLiteral("2"));
        EXPECT_EQ(ui.rowsEdit->text(), QStringLiteral("2"));
        EXPECT_EQ(ui.captionEdit->text(), QStringLiteral("Cap"));
        EXPECT_EQ(ui.widthEdit->text(), QStringLiteral("80"));
        EXPECT_TRUE(ui.percentCheckBox->isChecked());
        EXPECT_EQ(ui.borderWidthEdit->text(), QStringLiteral("2"));
        EXPECT_EQ(ui.cellSpacingEdit->text(), QStringLiteral("3"));
        EXPECT_EQ(ui.cellPaddingEdit->text(), QStringLiteral("4"));
        EXPECT_EQ(ui.tableAlignmentGroup->itemIndex(), 1);
        EXPECT_EQ(ui.tableBorderColorBox->colorValue(), QColor(Qt::red));
        EXPECT_FALSE(ui.tableBackgroundColorBox->colorValue().isValid());
        EXPECT_TRUE(ui.cellAlignmentGroup->isEnabled());
        EXPECT_EQ(ui.cellBackgroundColorBox->colorValue(), QColor(Qt::green));
        EXPECT_EQ(ui.cellVerticalAlignmentGroup->itemIndex(), 3);

        ui.rowsEdit->setText("3");
        ui.columnsEdit->setText("3");
        ui.captionEdit->clear();
        ui.widthEdit->setText("500");
        ui.percentCheckBox->setChecked(false);
        ui.tableBorderColorBox->lineEdit()->selectAll();
        QTest::keyClick(ui.tableBorderColorBox->lineEdit(), Qt::Key_Delete); // cleared: no colour
        ui.cellNoWrapCheckBox->setChecked(true);
        ui.cellBackgroundColorBox->setColorValue(QColor());
    }));

    int rows = 0, columns = 0;
    std::string caption = "x";
    tableInfo(rows, columns, caption);
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(columns, 3);
    EXPECT_EQ(caption, "");
    EXPECT_EQ(edit().tableAttrs.width, 500);
    EXPECT_FALSE(edit().tableAttrs.widthInPercent);
    EXPECT_FALSE(edit().tableAttrs.borderColor.isValid()) << "cleared means no colour, not black";
    EXPECT_EQ(edit().tableAttrs.align, 1);
    ASSERT_TRUE(edit().getCellAttrs());
    EXPECT_TRUE(edit().tableCellAttrs.noWrap);
    EXPECT_FALSE(edit().tableCellAttrs.bgColor.isValid());
    EXPECT_EQ(edit().tableCellAttrs.vAlign, 3);

    // And back into the dialog again.
    ASSERT_TRUE(runDialog(
        "tableProperties",
        [](TableDialog &d) {
            const TableDialogParts ui(d);
            EXPECT_EQ(ui.rowsEdit->text(), QStringLiteral("3"));
            EXPECT_EQ(ui.widthEdit->text(), QStringLiteral("500"));
            EXPECT_FALSE(ui.percentCheckBox->isChecked());
            EXPECT_TRUE(ui.cellNoWrapCheckBox->isChecked());
        },
        false));
}

TEST_F(Tables, PropertiesOutsideACellLeaveTheCellsAlone)
{
    ASSERT_TRUE(edit().setDocumentHtml("<table border=\"1\"><caption>Cap</caption><tbody>"
                                       "<tr><td bgcolor=\"#00ff00\">a1</td></tr></tbody></table>"));
    // The caret in the caption: in the table, in no cell.
    ASSERT_TRUE(edit().findText("Cap"));
    ASSERT_TRUE(waitForDisplay([&] { return edit().canTableProperties() && !edit().isInTableCell(); }));
    edit().tableCellAttrs = HtmlTableCellAttrs{};
    edit().tableCellAttrs.align = 2;
    ASSERT_TRUE(runDialog("tableProperties", [](TableDialog &d) {
        const TableDialogParts ui(d);
        EXPECT_FALSE(ui.cellAlignmentGroup->isEnabled());
        EXPECT_EQ(ui.cellAlignmentGroup->itemIndex(), 0) << "design value";
        ui.cellPaddingEdit->setText("7");
        ui.cellAlignmentGroup->setItemIndex(3);
    }));
    EXPECT_EQ(edit().tableCellAttrs.align, 2) << "cell attributes as they were";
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
        {"insertRow", "a1", 3, 2}, {"insertColumn", "a1", 3, 3}, {"deleteColumn", "b1", 3, 2},
        {"deleteRow", "a2", 2, 2}, {"insertCell", "a1", 2, 3},   {"deleteCells", "a1", 2, 2},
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
        return m_window->action("insertTable")->isEnabled() && !m_window->action("insertRow")->isEnabled()
               && !m_window->action("mergeCells")->isEnabled();
    }));
    TableCommands::tableModify(*m_window, m_window->action("insertRow"));
    TableCommands::tableModify(*m_window, m_window->action("mergeCells"));
    EXPECT_EQ(edit().bodyHtml(), "<p>plain</p>");
}

TEST_F(Tables, GridlinesToggleAndStayOutOfTheHtml)
{
    ASSERT_TRUE(edit().setDocumentHtml("<table><tbody><tr><td>a</td></tr></tbody></table>"));
    const std::string html = edit().documentHtml();
    const bool first = edit().showBorders();
    QAction *a = m_window->action("showGridlines");
    trigger("showGridlines");
    EXPECT_EQ(edit().showBorders(), !first);
    EXPECT_EQ(a->isChecked(), !first);
    EXPECT_EQ(edit().documentHtml(), html);
    trigger("showGridlines");
    EXPECT_EQ(edit().showBorders(), first);
    EXPECT_EQ(a->isChecked(), first);
    EXPECT_EQ(edit().documentHtml(), html);
}

} // namespace

namespace {

// Layouts with spans: A covers two rows; A covers two columns; A covers two
// rows and two columns.
const char kRowSpan[] = "<table border=\"1\"><tbody><tr><td rowspan=\"2\">A</td><td>b1</td></tr>"
                        "<tr><td>b2</td></tr></tbody></table>";
const char kColSpan[] = "<table border=\"1\"><tbody><tr><td colspan=\"2\">A</td></tr>"
                        "<tr><td>b</td><td>c</td></tr></tbody></table>";
const char kBoth[] = "<table border=\"1\"><tbody><tr><td rowspan=\"2\" colspan=\"2\">A</td><td>x1</td></tr>"
                     "<tr><td>x2</td></tr><tr><td>y</td><td>z</td><td>x3</td></tr></tbody></table>";
// P covers two rows; t ends the first row and u starts the second below it
// (so Shift+Down from t reaches u), and v stands beside u: a merge of t and
// u leaves v in the merged rows.
const char kBeside[] = "<table border=\"1\"><tbody><tr><td rowspan=\"2\">P</td><td>t</td></tr>"
                       "<tr><td>u</td><td>v</td></tr></tbody></table>";
// A covers its row group to the end (rowspan 0), which is not the end of the
// table: the second group's row stands on its own.
const char kRowSpanZero[] = "<table border=\"1\"><tbody><tr><td rowspan=\"0\">A</td><td>b1</td></tr>"
                            "<tr><td>b2</td></tr><tr><td>b3</td></tr></tbody>"
                            "<tbody><tr><td>c</td><td>d</td></tr></tbody></table>";

struct SpanCase
{
    const char *name;
    const char *html;
    const char *action;
    const char *caretIn; // the cell the caret is put in
    const char *keys;    // arrows pressed with Shift to extend the selection: "D"own, "R"ight
    std::vector<std::string> grid;
};

} // namespace

// Selects text and extends the selection with the keyboard, as the user does.
class TableGrid : public Tables
{
protected:
    bool hasFocus()
    {
        const QWidget *f = QApplication::focusWidget();
        return f && (f == &edit() || edit().isAncestorOf(f));
    }

    // Keys go where the focus is: the engine's view inside the component
    // (a new one with each document). Under load the new view may not exist
    // yet when the focus is given, and the focus then stays with the old
    // one: give it again.
    bool giveFocus()
    {
        for (int tries = 0; tries < 10; ++tries) {
            m_window->activateWindow();
            edit().setFocus();
            if (::waitForDisplay(
                    *m_window, [&] { return hasFocus() && edit().documentHasFocus(); }, 3000))
                return true;
        }
        return false;
    }

    void putCaret(const char *text)
    {
        edit().placeCaret(CaretPlace::DocumentStart);
        ASSERT_TRUE(edit().findText(text)) << text;
        ASSERT_TRUE(waitForDisplay([&] { return edit().isInTableCell(); })) << text;
    }
};

TEST_F(TableGrid, CommandsFollowTheVisualGrid)
{
    const SpanCase cases[] = {
        {"rowspan: delete the column of b2 keeps A", kRowSpan, "deleteColumn", "b2", nullptr, {"A"}},
        {"rowspan: delete the column of A keeps b", kRowSpan, "deleteColumn", "A", nullptr, {"b1", "b2"}},
        {"rowspan: insert a column at b2", kRowSpan, "insertColumn", "b2", nullptr, {"A|_|b1", "A|_|b2"}},
        {"rowspan: insert a column at A", kRowSpan, "insertColumn", "A", nullptr, {"_|A|b1", "_|A|b2"}},
        {"rowspan: insert a row at b2 widens A", kRowSpan, "insertRow", "b2", nullptr, {"A|b1", "A|_", "A|b2"}},
        {"rowspan: delete the row of b2", kRowSpan, "deleteRow", "b2", nullptr, {"A|b1"}},
        {"rowspan: delete the row of b1 moves A down", kRowSpan, "deleteRow", "b1", nullptr, {"A|b2"}},
        {"rowspan: split A gives back its second row", kRowSpan, "splitCells", "A", nullptr, {"A|b1", "_|b2"}},
        {"rowspan: merge b1 and b2", kRowSpan, "mergeCells", "b1", "D", {"A|b1b2"}},

        {"colspan: insert a column at c widens A", kColSpan, "insertColumn", "c", nullptr, {"A|A|A", "b|_|c"}},
        {"colspan: delete the column of c narrows A", kColSpan, "deleteColumn", "c", nullptr, {"A", "b"}},
        {"colspan: split A", kColSpan, "splitCells", "A", nullptr, {"A|_", "b|c"}},
        {"colspan: merge b and c", kColSpan, "mergeCells", "b", "RR", {"A|A", "bc|bc"}},
        {"colspan: insert a row at b", kColSpan, "insertRow", "b", nullptr, {"A|A", "_|_", "b|c"}},
        {"colspan: delete the row of A", kColSpan, "deleteRow", "A", nullptr, {"b|c"}},

        {"both: delete the column of z narrows A", kBoth, "deleteColumn", "z", nullptr, {"A|x1", "A|x2", "y|x3"}},
        {"both: insert a column at x2", kBoth, "insertColumn", "x2", nullptr, {"A|A|_|x1", "A|A|_|x2", "y|z|_|x3"}},
        {"both: insert a row at x2 widens A", kBoth, "insertRow", "x2", nullptr, {"A|A|x1", "A|A|_", "A|A|x2", "y|z|x3"}},
        {"both: insert a row at y", kBoth, "insertRow", "y", nullptr, {"A|A|x1", "A|A|x2", "_|_|_", "y|z|x3"}},
        {"both: delete the row of x2 shortens A", kBoth, "deleteRow", "x2", nullptr, {"A|A|x1", "y|z|x3"}},
        {"both: delete the rows of A", kBoth, "deleteRow", "A", nullptr, {"y|z|x3"}},
        {"both: split A gives back a column", kBoth, "splitCells", "A", nullptr, {"A|_|x1", "A|_|x2", "y|z|x3"}},
        {"both: merge z and x3", kBoth, "mergeCells", "z", "RR", {"A|A|x1", "A|A|x2", "y|zx3|zx3"}},
        // Down from A reaches only the start of x1; Right then takes in its
        // first letter. A and x1 span two rows: the rectangle that cuts no
        // cell holds x2 too.
        {"both: a selection from A into x1 grows to hold x2",
         kBoth,
         "mergeCells",
         "A",
         "DR",
         {"Ax1x2|Ax1x2|Ax1x2", "y|z|x3"}},

        {"beside: merge t and u keeps v in its row", kBeside, "mergeCells", "t", "D", {"P|tu", "P|tu|v"}},

        {"rowspan 0: the grid ends A with its row group",
         kRowSpanZero,
         "insertColumn",
         "b2",
         nullptr,
         {"A|_|b1", "A|_|b2", "A|_|b3", "c|_|d"}},
        {"rowspan 0: a row inserted in the group is covered",
         kRowSpanZero,
         "insertRow",
         "b2",
         nullptr,
         {"A|b1", "A|_", "A|b2", "A|b3", "c|d"}},
        {"rowspan 0: delete the row of b3", kRowSpanZero, "deleteRow", "b3", nullptr, {"A|b1", "A|b2", "c|d"}},
        {"rowspan 0: split A gives back its last row",
         kRowSpanZero,
         "splitCells",
         "A",
         nullptr,
         {"A|b1", "A|b2", "_|b3", "c|d"}},
        {"rowspan 0: delete the column of d leaves A and c", kRowSpanZero, "deleteColumn", "d", nullptr, {"A", "c"}},
    };
    showEditorWindow(*m_window);
    m_window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
    for (const SpanCase &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(edit().setDocumentHtml(c.html));
        // Keys go where the focus is: the engine's view inside the component
        // (a new one with each document). It gets the focus before the
        // selection is made, so that its arrival never moves it. Under load
        // the new view may not exist yet when the focus is given, and the
        // focus then stays with the old one: give it again.
        if (c.keys) {
            bool focused = false;
            for (int tries = 0; tries < 10 && !focused; ++tries) {
                m_window->activateWindow();
                edit().setFocus();
                focused = ::waitForDisplay(
                    *m_window, [&] { return hasFocus() && edit().documentHasFocus(); }, 3000);
            }
            ASSERT_TRUE(focused);
        }
        putCaret(c.caretIn);
        if (c.keys) {
            // Shift+arrows from the caret's cell, as a user selects cells.
            // The command is off for the one cell first: a state of the
            // document before (a merge's own selection) may not have left
            // the window yet, and the command would then run before the
            // page has read the keys.
            ASSERT_TRUE(waitForDisplay([&] { return !m_window->action(c.action)->isEnabled(); }));
            ASSERT_TRUE(hasFocus());
            QWidget *view = QApplication::focusWidget();
            for (const char *k = c.keys; *k; ++k)
                QTest::keyClick(view, *k == 'D' ? Qt::Key_Down : Qt::Key_Right, Qt::ShiftModifier);
            ASSERT_TRUE(waitForDisplay([&] { return m_window->action(c.action)->isEnabled(); }));
        }
        ASSERT_TRUE(enabledByWindow(c.action));
        trigger(c.action);
        const std::string html = edit().bodyHtml();
        EXPECT_EQ(visualGrid(html), c.grid) << html;
        // A span of one is no span: no attribute says so.
        EXPECT_EQ(html.find("span=\"1\""), std::string::npos) << html;
    }
}

namespace {

// A table inside a cell of another: the outer table's second cell holds it.
const char kNested[] = "<table border=\"1\"><tbody><tr><td>out1</td><td><table border=\"1\"><tbody>"
                       "<tr><td>in1</td><td>in2</td></tr><tr><td>in3</td><td>in4</td></tr>"
                       "</tbody></table></td></tr><tr><td>out3</td><td>out4</td></tr></tbody></table>";

// The grids of the outer table (the cell holding the inner one named "T")
// and of the inner table (empty when it is gone).
std::pair<std::vector<std::string>, std::vector<std::string>> nestedGrids(const std::string &html)
{
    const size_t inner = html.find("<table", 1);
    if (inner == std::string::npos)
        return {visualGrid(html), {}};
    const size_t end = html.find("</table>", inner) + 8;
    std::string outer = html;
    outer.replace(inner, end - inner, "T");
    return {visualGrid(outer), visualGrid(html.substr(inner, end - inner))};
}

} // namespace

// Every table command works on the table of the caret's cell: the inner one
// for a cell of the inner table, the outer one for a cell beside it, and the
// other table keeps its shape.
TEST_F(TableGrid, CommandsWorkOnTheCaretsTableOfNestedTables)
{
    const std::vector<std::string> outer{"out1|T", "out3|out4"}, inner{"in1|in2", "in3|in4"};
    const struct
    {
        const char *name, *action, *caretIn, *keys;
        std::vector<std::string> outer, inner;
    } cases[] = {
        {"inner: insert a row", "insertRow", "in3", nullptr, outer, {"in1|in2", "_|_", "in3|in4"}},
        {"inner: insert a column", "insertColumn", "in2", nullptr, outer, {"in1|_|in2", "in3|_|in4"}},
        {"inner: insert a cell", "insertCell", "in2", nullptr, outer, {"in1|_|in2", "in3|in4"}},
        {"inner: delete a row", "deleteRow", "in1", nullptr, outer, {"in3|in4"}},
        {"inner: delete a column", "deleteColumn", "in1", nullptr, outer, {"in2", "in4"}},
        {"inner: delete a cell", "deleteCells", "in1", nullptr, outer, {"in2", "in3|in4"}},
        {"inner: merge two cells", "mergeCells", "in1", "RR", outer, {"in1in2|in1in2", "in3|in4"}},
        {"outer: insert a row", "insertRow", "out3", nullptr, {"out1|T", "_|_", "out3|out4"}, inner},
        {"outer: insert a column", "insertColumn", "out4", nullptr, {"out1|_|T", "out3|_|out4"}, inner},
        {"outer: insert a cell", "insertCell", "out4", nullptr, {"out1|T", "out3|_|out4"}, inner},
        {"outer: delete a row", "deleteRow", "out3", nullptr, {"out1|T"}, inner},
        {"outer: delete a column", "deleteColumn", "out1", nullptr, {"T", "out4"}, inner},
        {"outer: delete a cell", "deleteCells", "out3", nullptr, {"out1|T", "out4"}, inner},
        {"outer: merge two cells", "mergeCells", "out3", "RR", {"out1|T", "out3out4|out3out4"}, inner},
    };
    showEditorWindow(*m_window);
    m_window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(edit().setDocumentHtml(kNested));
        if (c.keys) {
            bool focused = false;
            for (int tries = 0; tries < 10 && !focused; ++tries) {
                m_window->activateWindow();
                edit().setFocus();
                focused = ::waitForDisplay(
                    *m_window, [&] { return hasFocus() && edit().documentHasFocus(); }, 3000);
            }
            ASSERT_TRUE(focused);
        }
        putCaret(c.caretIn);
        if (c.keys) {
            ASSERT_TRUE(waitForDisplay([&] { return !m_window->action(c.action)->isEnabled(); }));
            ASSERT_TRUE(hasFocus());
            QWidget *view = QApplication::focusWidget();
            for (const char *k = c.keys; *k; ++k)
                QTest::keyClick(view, *k == 'D' ? Qt::Key_Down : Qt::Key_Right, Qt::ShiftModifier);
            ASSERT_TRUE(waitForDisplay([&] { return m_window->action(c.action)->isEnabled(); }));
        }
        ASSERT_TRUE(enabledByWindow(c.action));
        trigger(c.action);
        const std::string html = edit().bodyHtml();
        const auto [outerGrid, innerGrid] = nestedGrids(html);
        EXPECT_EQ(outerGrid, c.outer) << html;
        EXPECT_EQ(innerGrid, c.inner) << html;
    }
}

// Split gives back what a merge took: a cell that was never merged has
// nothing to give, and the command is off for it (splitting it would make
// its row one cell longer than the others). In a selection of several
// cells it splits the merged one.
TEST_F(TableGrid, SplitIsOffForACellNeverMerged)
{
    const struct
    {
        const char *name, *html, *caretIn, *keys;
        bool enabled;
        std::vector<std::string> grid; // after Split, when it is on
    } cases[] = {
        {"beside a cell spanning rows", kRowSpan, "b1", nullptr, false, {}},
        {"below a cell spanning columns", kColSpan, "c", nullptr, false, {}},
        {"a cell of an inner table", kNested, "in1", nullptr, false, {}},
        {"an outer cell beside an inner table", kNested, "out3", nullptr, false, {}},
        {"plain cells beside a merged one", kBeside, "t", "D", false, {}},
        {"a selection holding a merged cell", kRowSpan, "A", "RR", true, {"A|b1", "_|b2"}},
    };
    showEditorWindow(*m_window);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(edit().setDocumentHtml(c.html));
        if (c.keys) {
            ASSERT_TRUE(giveFocus());
        }
        putCaret(c.caretIn);
        if (c.keys) {
            ASSERT_TRUE(waitForDisplay([&] { return !m_window->action("mergeCells")->isEnabled(); }));
            for (const char *k = c.keys; *k; ++k)
                QTest::keyClick(QApplication::focusWidget(), *k == 'D' ? Qt::Key_Down : Qt::Key_Right,
                                Qt::ShiftModifier);
            ASSERT_TRUE(waitForDisplay([&] { return m_window->action("mergeCells")->isEnabled(); }));
        }
        ASSERT_TRUE(enabledByWindow("insertRow"));
        const std::string before = edit().bodyHtml();
        EXPECT_EQ(m_window->action("splitCells")->isEnabled(), c.enabled);
        trigger("splitCells");
        EXPECT_EQ(visualGrid(edit().bodyHtml()), c.enabled ? c.grid : visualGrid(before)) << edit().bodyHtml();
        if (!c.enabled) {
            EXPECT_EQ(edit().bodyHtml(), before);
        }
    }
}

// Tab and Shift+Tab in a cell put the caret in the next and the previous
// cell of the caret's own table, row by row; at the table's ends it stays.
// No tab is ever typed.
TEST_F(TableGrid, TabGoesFromCellToCell)
{
    const struct
    {
        const char *name, *html, *caretIn;
        bool back;
        const char *typed; // the cell's markup after typing "x" there
    } cases[] = {
        {"Tab at the end of a row goes to the next row", kRowSpan, "b1", false, "<td>xb2</td>"},
        {"Tab passes a cell spanning rows once", kRowSpan, "A", false, "<td>xb1</td>"},
        {"Shift+Tab goes back", kRowSpan, "b2", true, "<td>xb1</td>"},
        {"Tab in the last cell stays", kRowSpan, "b2", false, "<td>b2x</td>"},
        {"Shift+Tab in the first cell stays", kColSpan, "A", true, "<td colspan=\"2\">Ax</td>"},
        {"Tab in an inner table stays in it", kNested, "in2", false, "<td>xin3</td>"},
        {"Tab at the inner table's end stays", kNested, "in4", false, "<td>in4x</td>"},
        {"Tab in an outer cell goes to the outer cell beside", kNested, "out1", false, "<td>x<table"},
    };
    showEditorWindow(*m_window);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(edit().setDocumentHtml(c.html));
        ASSERT_TRUE(giveFocus());
        putCaret(c.caretIn);
        QWidget *view = QApplication::focusWidget();
        QTest::keyClick(view, Qt::Key_End); // the found text, no longer selected
        QTest::keyClick(view, Qt::Key_Tab, c.back ? Qt::ShiftModifier : Qt::NoModifier);
        QTest::keyClick(view, Qt::Key_X);
        ASSERT_TRUE(waitForDisplay([&] { return edit().bodyHtml().find('x') != std::string::npos; }));
        const std::string html = edit().bodyHtml();
        EXPECT_NE(html.find(c.typed), std::string::npos) << html;
        EXPECT_EQ(html.find('\t'), std::string::npos) << html;
        EXPECT_EQ(html.find("&nbsp;"), std::string::npos) << html;
    }
}

// A selection extended to the start of the next cell highlights nothing of
// it: it still covers only its own cell.
TEST_F(TableGrid, ABoundaryAtTheNextCellCoversNothingOfIt)
{
    ASSERT_TRUE(edit().setDocumentHtml(kColSpan));
    showEditorWindow(*m_window);
    bool focused = false;
    for (int tries = 0; tries < 10 && !focused; ++tries) {
        m_window->activateWindow();
        edit().setFocus();
        focused = ::waitForDisplay(
            *m_window, [&] { return hasFocus() && edit().documentHasFocus(); }, 3000);
    }
    ASSERT_TRUE(focused);
    putCaret("b");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right, Qt::ShiftModifier);
    ASSERT_TRUE(waitForDisplay([&] { return !m_window->action("mergeCells")->isEnabled(); }));
    ASSERT_TRUE(enabledByWindow("deleteColumn"));
    trigger("deleteColumn");
    EXPECT_EQ(visualGrid(edit().bodyHtml()), (std::vector<std::string>{"A", "c"})) << edit().bodyHtml();
}

TEST_F(TableGrid, EveryTableCommandIsOneUndoStep)
{
    struct Step
    {
        const char *action;
        const char *caretIn;
    };
    const Step steps[] = {
        {"insertRow", "b2"}, {"insertColumn", "b2"}, {"insertCell", "b1"}, {"deleteColumn", "b2"},
        {"deleteRow", "b2"}, {"deleteCells", "b1"},  {"splitCells", "A"},
    };
    // Markup inside the cells that the engine's own insertion might clean
    // away: a script, a handler, a comment, a line break.
    const std::string table
        = strings::replaceAll(kRowSpan, ">A<", "><b onclick=\"f()\">A</b><script>var a = 1;</script><!-- c -->x<br>y<");
    ASSERT_TRUE(edit().setDocumentHtml("<p>first</p>" + table + "<!-- note --><p>last</p>"));
    for (const Step &s : steps) {
        SCOPED_TRACE(s.action);
        const std::string before = edit().bodyHtml();
        putCaret(s.caretIn);
        ASSERT_TRUE(enabledByWindow(s.action));
        trigger(s.action);
        const std::string after = edit().bodyHtml();
        ASSERT_NE(after, before);
        EXPECT_NE(after.find("</table><!-- note --><p>last</p>"), std::string::npos) << "the comment beside it stays";
        EXPECT_NE(after.find("<b onclick=\"f()\">A</b><script>var a = 1;</script><!-- c -->x<br>y"), std::string::npos)
            << after;
        ASSERT_TRUE(enabledByWindow("undo"));
        trigger("undo");
        EXPECT_EQ(edit().bodyHtml(), before);
        ASSERT_TRUE(enabledByWindow("redo"));
        trigger("redo");
        EXPECT_EQ(edit().bodyHtml(), after);
        ASSERT_TRUE(enabledByWindow("undo"));
        trigger("undo");
        ASSERT_EQ(edit().bodyHtml(), before);
    }

    // Insert Table and Table Properties: one step each.
    const std::string before = edit().bodyHtml();
    ASSERT_TRUE(edit().findText("last"));
    ASSERT_TRUE(runDialog("insertTable", [](TableDialog &) {}));
    ASSERT_NE(edit().bodyHtml(), before);
    ASSERT_TRUE(enabledByWindow("undo"));
    trigger("undo");
    EXPECT_EQ(edit().bodyHtml(), before);

    putCaret("b1");
    ASSERT_TRUE(runDialog("tableProperties", [](TableDialog &d) {
        const TableDialogParts ui(d);
        ui.rowsEdit->setText("3");
        ui.captionEdit->setText(QStringLiteral("Cap"));
        ui.cellAlignmentGroup->setItemIndex(3);
        ui.cellPaddingEdit->setText("5");
    }));
    const std::string changed = edit().bodyHtml();
    EXPECT_NE(changed.find("<caption>Cap</caption>"), std::string::npos) << changed;
    EXPECT_NE(changed.find("cellpadding=\"5\""), std::string::npos) << changed;
    EXPECT_NE(changed.find("<td align=\"center\">b1</td>"), std::string::npos) << changed;
    ASSERT_TRUE(enabledByWindow("undo"));
    trigger("undo");
    EXPECT_EQ(edit().bodyHtml(), before) << "size, caption, table and cell: one step";
}

// OK in Table Properties without a change leaves a table as it was: no
// border, spacing, padding or width appears that the table never had.
TEST_F(Tables, PropertiesWithoutChangesChangeNothing)
{
    const char *tables[] = {
        "<table><tbody><tr><td>a</td><td>b</td></tr></tbody></table>",
        "<table border=\"0\" cellspacing=\"0\"><tbody><tr><td rowspan=\"2\">a</td><td>b</td></tr>"
        "<tr><td>c</td></tr></tbody></table>",
    };
    for (const char *html : tables) {
        ASSERT_TRUE(edit().setDocumentHtml(html));
        ASSERT_TRUE(edit().findText("a"));
        ASSERT_TRUE(waitForDisplay([&] { return edit().isInTableCell(); }));
        ASSERT_TRUE(runDialog("tableProperties", [](TableDialog &) {}));
        EXPECT_EQ(edit().bodyHtml(), html);
    }
}

// Numbers of a table beyond the dialog's fields show and go back clamped as
// the dialog clamps what is typed, never wrapped (300 once showed as 44, and
// 70000 as 4464).
TEST_F(Tables, PropertiesClampNumbersBeyondTheDialogsRange)
{
    ASSERT_TRUE(edit().setDocumentHtml("<table width=\"70000\" border=\"300\" cellspacing=\"-5\" cellpadding=\"999\">"
                                       "<tbody><tr><td>a</td></tr></tbody></table>"));
    ASSERT_TRUE(edit().findText("a"));
    ASSERT_TRUE(waitForDisplay([&] { return edit().isInTableCell(); }));
    ASSERT_TRUE(runDialog("tableProperties", [](TableDialog &d) {
        const TableDialogParts ui(d);
        EXPECT_EQ(ui.widthEdit->text(), QStringLiteral("65535"));
        EXPECT_EQ(ui.borderWidthEdit->text(), QStringLiteral("255"));
        EXPECT_EQ(ui.cellSpacingEdit->text(), QStringLiteral("0"));
        EXPECT_EQ(ui.cellPaddingEdit->text(), QStringLiteral("255"));
    }));
    EXPECT_EQ(edit().bodyHtml(), "<table width=\"65535\" border=\"255\" cellspacing=\"0\" cellpadding=\"255\">"
                                 "<tbody><tr><td>a</td></tr></tbody></table>");
}

TEST_F(Tables, SizesTheEditorCannotHoldAreRefused)
{
    ASSERT_TRUE(edit().findText("before"));
    struct Row
    {
        const char *rows;
        const char *columns;
        const char *message;
    };
    const Row rows[] = {
        {"999", "999", TableDialog::kTooManyCells},
        {"101", "100", TableDialog::kTooManyCells},
        {"0", "3", TableDialog::kNoRowsOrColumns},
        {"3", "", TableDialog::kNoRowsOrColumns},
    };
    // OK with such a size shows why and keeps the dialog open; the user then
    // gives a size that fits, and that table goes in.
    ASSERT_TRUE(runDialog("insertTable", [&](TableDialog &d) {
        const TableDialogParts ui(d);
        for (const Row &r : rows) {
            m_messages.shown.clear();
            ui.rowsEdit->setText(QString::fromLatin1(r.rows));
            ui.columnsEdit->setText(QString::fromLatin1(r.columns));
            QTest::mouseClick(namedChild<QPushButton>(d, "okButton"), Qt::LeftButton);
            EXPECT_TRUE(d.isVisible()) << r.rows << "x" << r.columns;
            ASSERT_EQ(m_messages.shown.size(), 1u) << r.rows << "x" << r.columns;
            EXPECT_EQ(m_messages.shown[0].text, r.message);
        }
        m_messages.shown.clear();
        ui.rowsEdit->setText("100");
        ui.columnsEdit->setText("100");
        ui.borderWidthEdit->setText("256");
        ui.cellSpacingEdit->setText("999");
    }));
    EXPECT_TRUE(m_messages.shown.empty());
    int rowCount = 0, columnCount = 0;
    std::string caption;
    tableInfo(rowCount, columnCount, caption);
    EXPECT_EQ(rowCount, 100);
    EXPECT_EQ(columnCount, 100);
    EXPECT_EQ(edit().tableAttrs.borderSize, 255) << "clamped, not wrapped to 0";
    EXPECT_EQ(edit().tableAttrs.cellSpacing, 255);

    // The component refuses them too, whoever asks.
    const std::string html = edit().bodyHtml();
    edit().insertTable(999, 999, "");
    edit().insertTable(0, 2, "");
    edit().setTableInfo(2, 0, "");
    EXPECT_EQ(edit().bodyHtml(), html);
}
