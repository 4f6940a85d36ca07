// The table commands after selections made with the real mouse on a real X
// server (xdotool): triple-clicks, double-clicks and drags over a 4 × 4
// table. What a selection covers is read from the screen (the cells whose
// pixels the highlight changed), and the table after each command is read
// from the browser's layout of the resulting HTML (cells by their boxes),
// so neither side leans on the component's own idea of the grid.
#include "editor_window_support.h"

#include "platform/editing/HtmlEditor.h"
#include "shell/editor/EditorTables.h"
#include "support/TestMessages.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <algorithm>
#include <map>
#include <memory>
#include <set>

#include <gtest/gtest.h>

namespace {

using Grid = std::vector<std::vector<std::string>>;

const char kTable[] = "<p>before the table</p><table border=\"1\" cellpadding=\"8\"><tbody>"
                      "<tr><td>A1</td><td>B1</td><td>C1</td><td>D1</td></tr>"
                      "<tr><td>A2</td><td>B2</td><td>C2</td><td>D2</td></tr>"
                      "<tr><td>A3</td><td>B3</td><td>C3</td><td>D3</td></tr>"
                      "<tr><td>A4</td><td>B4</td><td>C4</td><td>D4</td></tr>"
                      "</tbody></table><p>after the table</p>";

std::string label(int row, int col)
{
    return std::string(1, char('A' + col)) + char('1' + row);
}

Grid startGrid()
{
    Grid g(4, std::vector<std::string>(4));
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            g[size_t(r)][size_t(c)] = label(r, c);
    return g;
}

// Rows as the test prints them: "A1|B1|…", "" for a slot no cell covers.
std::vector<std::string> rowsOf(Grid g)
{
    g.erase(std::remove_if(g.begin(), g.end(), [](const auto &row) { return row.empty(); }), g.end());
    size_t width = 0;
    for (const auto &row : g)
        width = std::max(width, row.size());
    std::vector<std::string> out;
    for (auto row : g) {
        row.resize(width);
        std::string line;
        for (size_t i = 0; i < row.size(); ++i)
            line += (i ? "|" : "") + row[i];
        out.push_back(line);
    }
    return out;
}

// What a command does to the plain 4 × 4 table when the selection covers
// `lit`, written out slot by slot. Rows and columns go or come in front of
// the first covered cell; a merge takes the rectangle around the cells.
std::vector<std::string> expectedAfter(const std::string &action, const std::set<std::string> &lit)
{
    Grid g = startGrid();
    std::set<int> rows, cols;
    int firstRow = 99, firstCol = 99;
    for (const std::string &l : lit) {
        const int r = l[1] - '1', c = l[0] - 'A';
        rows.insert(r);
        cols.insert(c);
        if (r < firstRow || (r == firstRow && c < firstCol)) {
            firstRow = r;
            firstCol = c;
        }
    }
    const auto fr = size_t(firstRow);
    if (action == "deleteRow") {
        for (auto it = rows.rbegin(); it != rows.rend(); ++it)
            g.erase(g.begin() + *it);
    } else if (action == "deleteColumn") {
        for (auto &row : g)
            for (auto it = cols.rbegin(); it != cols.rend(); ++it)
                row.erase(row.begin() + *it);
    } else if (action == "deleteCells") {
        for (auto &row : g)
            row.erase(std::remove_if(row.begin(), row.end(), [&](const std::string &l) { return lit.count(l) > 0; }),
                      row.end());
    } else if (action == "mergeCells") {
        const int top = *rows.begin(), bottom = *rows.rbegin(), left = *cols.begin(), right = *cols.rbegin();
        std::string merged;
        for (int r = top; r <= bottom; ++r)
            for (int c = left; c <= right; ++c)
                merged += label(r, c);
        for (int r = top; r <= bottom; ++r)
            for (int c = left; c <= right; ++c)
                g[size_t(r)][size_t(c)] = merged;
        // Rows left without a cell of their own collapse into one.
        if (left == 0 && right == 3)
            g.erase(g.begin() + top + 1, g.begin() + bottom + 1);
    } else if (action == "insertRow") {
        g.insert(g.begin() + firstRow, std::vector<std::string>(4, "_"));
    } else if (action == "insertColumn") {
        for (auto &row : g)
            row.insert(row.begin() + firstCol, "_");
    } else if (action == "insertCell") {
        g[fr].insert(g[fr].begin() + firstCol, "_");
    }
    return rowsOf(g);
}

std::string joined(const std::set<std::string> &s)
{
    std::string out;
    for (const std::string &x : s)
        out += (out.empty() ? "" : " ") + x;
    return out;
}

enum class Gesture { TripleClick, DoubleClick, Drag };

struct Case
{
    Gesture gesture;
    const char *from;           // the cell clicked, or where the drag starts
    const char *to;             // where the drag ends
    std::set<std::string> seen; // the cells the user sees highlighted
    std::vector<const char *> actions;
};

class TablesUnderX : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_window = makeEditorWindow();
        ASSERT_TRUE(m_window);
        edit().timeout = 60;
        m_window->resize(1000, 760);
        std::string title = "Tables";
        std::string html = kTable;
        ASSERT_TRUE(m_window->editPost(title, html));
        showEditorWindow(*m_window);
        m_window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
    }

    HtmlEditor &edit() { return *m_window->htmlEditor(); }
    QWebEngineView *view() { return edit().findChild<QWebEngineView *>(); }

    // Runs a script in the component's own world (page scripts are off) and
    // answers its result.
    QVariant pageValue(const QString &script)
    {
        auto answer = std::make_shared<std::pair<bool, QVariant>>();
        view()->page()->runJavaScript(script, QWebEngineScript::ApplicationWorld, [answer](const QVariant &v) {
            *answer = {true, v};
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return answer->first; }, 20000)) << script.toStdString();
        return answer->second;
    }

    // Each cell's text box (the text itself) and cell box, in screen pixels.
    struct Boxes
    {
        QRect text;
        QRect cell;
        bool holdsTable = false;
    };
    std::map<std::string, Boxes> cellBoxes()
    {
        const QVariantMap m = pageValue(QStringLiteral(R"((() => {
            const out = {};
            for (const c of document.querySelectorAll('td')) {
                const r = document.createRange();
                r.selectNodeContents(c);
                const t = r.getBoundingClientRect(), b = c.getBoundingClientRect();
                out[c.textContent.trim()] = [t.left, t.top, t.width, t.height, b.left, b.top, b.width, b.height,
                                             !!c.querySelector('table')];
            }
            return out;
        })())"))
                                  .toMap();
        const QPoint origin = view()->mapToGlobal(QPoint(0, 0));
        std::map<std::string, Boxes> out;
        for (auto it = m.begin(); it != m.end(); ++it) {
            const QVariantList v = it.value().toList();
            const auto rect = [&](int i) {
                return QRect(origin + QPoint(int(v[i].toDouble()), int(v[i + 1].toDouble())),
                             QSize(int(v[i + 2].toDouble()), int(v[i + 3].toDouble())));
            };
            out[it.key().toStdString()] = {rect(0), rect(4), v[8].toBool()};
        }
        return out;
    }

    // The table as the browser lays it out: columns and rows are where cell
    // boxes start; a cell fills every slot its box covers.
    // `table` is a CSS selector; a cell that holds a table shows as "T".
    std::vector<std::string> laidOutGrid(const char *table = "table")
    {
        const QVariantList rows = pageValue(QStringLiteral(R"((() => {
            const t = document.querySelector('%1');
            if (!t)
                return [];
            const cells = Array.from(t.rows).flatMap((r) => Array.from(r.cells)).map((c) => {
                const b = c.getBoundingClientRect();
                return { l: Math.round(b.left), t: Math.round(b.top), r: b.right, b: b.bottom,
                         text: c.querySelector('table') ? 'T' : c.textContent.trim() || '_' };
            });
            const starts = (xs) => Array.from(new Set(xs)).sort((a, b) => a - b);
            const cols = starts(cells.map((x) => x.l)), rows = starts(cells.map((x) => x.t));
            const grid = rows.map(() => cols.map(() => ''));
            for (const x of cells)
                rows.forEach((y, i) => {
                    if (y >= x.t && y < x.b)
                        cols.forEach((z, j) => {
                            if (z >= x.l && z < x.r)
                                grid[i][j] = x.text;
                        });
                });
            return grid.map((r) => r.join('|'));
        })())")
                                                .arg(QString::fromLatin1(table)))
                                      .toList();
        std::vector<std::string> out;
        for (const QVariant &r : rows)
            out.push_back(r.toString().toStdString());
        return out;
    }

    QImage screen(const QRect &area)
    {
        return QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
    }

    // The screen once it has stopped changing.
    QImage settledScreen(const QRect &area)
    {
        QImage last = screen(area);
        for (int i = 0; i < 50; ++i) {
            QTest::qWait(150);
            QImage now = screen(area);
            if (now == last)
                return now;
            last = now;
        }
        ADD_FAILURE() << "the screen never settled";
        return last;
    }

    // The cells the highlight shows in now: pixels of their box changed
    // since `before` (the caret alone is far fewer). Cells that hold a
    // table are left out: their inner cells speak for them.
    std::set<std::string> highlighted(const QImage &before, const std::map<std::string, Boxes> &boxes, const QRect &area)
    {
        const QImage after = settledScreen(area);
        std::set<std::string> seen;
        for (const auto &b : boxes) {
            if (b.second.holdsTable)
                continue;
            const QRect inner = b.second.cell.adjusted(3, 3, -3, -3).translated(-area.topLeft());
            if (changedPixels(before, after, inner) > 40)
                seen.insert(b.first);
        }
        return seen;
    }

    static int changedPixels(const QImage &a, const QImage &b, const QRect &r)
    {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (a.pixel(x, y) != b.pixel(x, y))
                    ++n;
        return n;
    }

    std::unique_ptr<EditorWindow> m_window;
    EditorWindowFolder m_folder;
    TestMessages m_messages;
};

TEST_F(TablesUnderX, CommandsActOnTheCellsASelectionHighlights)
{
    const std::vector<const char *> all = {"deleteColumn", "deleteRow",    "deleteCells", "mergeCells",
                                           "insertRow",    "insertColumn", "insertCell",  "splitCells"};
    const Case cases[] = {
        // The engine reports these as ending at the start of the next cell.
        {Gesture::TripleClick, "D2", nullptr, {"D2"}, all},
        {Gesture::TripleClick, "B2", nullptr, {"B2"}, all},
        {Gesture::TripleClick, "D4", nullptr, {"D4"}, {"deleteRow", "deleteColumn"}},
        {Gesture::DoubleClick, "C3", nullptr, {"C3"}, {"deleteColumn", "deleteRow", "mergeCells", "insertColumn"}},
        // A drag across cells selects the rectangle between its ends.
        {Gesture::Drag, "B2", "C2", {"B2", "C2"}, {"mergeCells", "deleteColumn", "deleteRow", "insertColumn"}},
        {Gesture::Drag, "B2", "B3", {"B2", "B3"}, {"deleteRow", "deleteCells", "mergeCells", "splitCells"}},
        {Gesture::Drag, "A1", "A2", {"A1", "A2"}, {"deleteRow", "mergeCells"}},
        {Gesture::Drag, "A1", "B2", {"A1", "B1", "A2", "B2"}, {"mergeCells", "deleteRow", "deleteColumn", "deleteCells"}},
        {Gesture::Drag, "C3", "B1", {"B1", "C1", "B2", "C2", "B3", "C3"}, {"mergeCells", "deleteColumn", "insertRow"}},
    };
    const std::string start = edit().bodyHtml();
    for (const Case &c : cases) {
        for (const char *action : c.actions) {
            SCOPED_TRACE(std::string(c.gesture == Gesture::TripleClick   ? "triple-click "
                                     : c.gesture == Gesture::DoubleClick ? "double-click "
                                                                         : "drag ")
                         + c.from + (c.to ? std::string(" to ") + c.to : std::string()) + ", " + action);
            ASSERT_TRUE(edit().setDocumentHtml(kTable));
            m_window->activateWindow();
            std::map<std::string, Boxes> boxes = cellBoxes();
            ASSERT_EQ(boxes.size(), 16u);
            QRect area;
            for (const auto &b : boxes)
                area |= b.second.cell;
            // The pointer waits outside the table, where it changes nothing.
            xdotool(pointerTo(area.bottomRight() + QPoint(60, 60)));
            const QImage before = settledScreen(area);

            const Boxes &from = boxes.at(c.from);
            if (c.gesture == Gesture::Drag) {
                const QPoint to = boxes.at(c.to).text.center();
                xdotool(pointerTo(from.text.center()) + QStringList{QStringLiteral("mousedown"), QStringLiteral("1")}
                        + pointerTo(from.text.center() + QPoint(4, 0))
                        + QStringList{QStringLiteral("sleep"), QStringLiteral("0.1")} + pointerTo(to)
                        + QStringList{QStringLiteral("sleep"), QStringLiteral("0.1"), QStringLiteral("mouseup"),
                                      QStringLiteral("1")});
            } else {
                const QString clicks = c.gesture == Gesture::TripleClick ? QStringLiteral("3") : QStringLiteral("2");
                xdotool(pointerTo(from.text.center())
                        + QStringList{QStringLiteral("click"), QStringLiteral("--repeat"), clicks,
                                      QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("1")});
            }
            xdotool(pointerTo(area.bottomRight() + QPoint(60, 60)));
            ASSERT_TRUE(waitForDisplay(*m_window, [&] { return m_window->action("deleteRow")->isEnabled(); }));

            const std::set<std::string> seen = highlighted(before, boxes, area);
            ASSERT_EQ(joined(seen), joined(c.seen)) << "the gesture highlights other cells than this test expects";

            // Split is off: no cell of the table was ever merged.
            QAction *a = m_window->action(action);
            const bool possible = std::string(action) != "splitCells"
                                  && (std::string(action) != "mergeCells" || seen.size() > 1);
            if (!possible) {
                EXPECT_FALSE(a->isEnabled());
                continue;
            }
            ASSERT_TRUE(waitForDisplay(*m_window, [&] { return a->isEnabled(); }));
            a->trigger();
            EXPECT_EQ(laidOutGrid(), expectedAfter(action, seen)) << edit().bodyHtml();
            const std::string html = edit().bodyHtml();
            EXPECT_EQ(html.find("span=\"1\""), std::string::npos) << html;
            EXPECT_EQ(html.find("data-pelora"), std::string::npos) << html;

            // Undo brings back the table and the selection the command had.
            ASSERT_TRUE(waitForDisplay(*m_window, [&] { return m_window->action("undo")->isEnabled(); }));
            m_window->action("undo")->trigger();
            EXPECT_EQ(laidOutGrid(), rowsOf(startGrid())) << edit().bodyHtml();
            EXPECT_EQ(joined(highlighted(before, boxes, area)), joined(c.seen)) << "after Undo";
        }
    }
}

// A table inside a cell of another: a drag from in1 to in4 selects the four
// cells of the inner table, and the commands work on them there; Undo, step
// by step back to the start, brings back the table and the selection.
TEST_F(TablesUnderX, ADragInAnInnerTableSelectsItsCells)
{
    const char nested[] = "<p>before the table</p><table border=\"1\" cellpadding=\"8\"><tbody>"
                          "<tr><td>out1</td><td><table border=\"1\" cellpadding=\"8\"><tbody>"
                          "<tr><td>in1</td><td>in2</td></tr><tr><td>in3</td><td>in4</td></tr>"
                          "</tbody></table></td></tr><tr><td>out3</td><td>out4</td></tr></tbody></table>"
                          "<p>after the table</p>";
    const std::vector<std::string> outer{"out1|T", "out3|out4"}, inner{"in1|in2", "in3|in4"};
    const struct
    {
        const char *name;
        std::vector<const char *> actions;
        std::vector<std::string> outer, inner; // after the actions
    } cases[] = {
        {"merge", {"mergeCells"}, outer, {"in1in2in3in4"}},
        {"merge, then split", {"mergeCells", "splitCells"}, outer, {"in1in2in3in4|_"}},
        {"merge, split, undo", {"mergeCells", "splitCells", "undo"}, outer, {"in1in2in3in4"}},
        {"delete the rows", {"deleteRow"}, {"out1|_", "out3|out4"}, {}},
        {"delete the columns", {"deleteColumn"}, {"out1|_", "out3|out4"}, {}},
        {"insert a row", {"insertRow"}, outer, {"_|_", "in1|in2", "in3|in4"}},
        {"insert a column", {"insertColumn"}, outer, {"_|in1|in2", "_|in3|in4"}},
    };
    const std::set<std::string> four{"in1", "in2", "in3", "in4"};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(edit().setDocumentHtml(nested));
        m_window->activateWindow();
        std::map<std::string, Boxes> boxes = cellBoxes();
        QRect area;
        for (const auto &b : boxes)
            area |= b.second.cell;
        xdotool(pointerTo(area.bottomRight() + QPoint(60, 60)));
        const QImage before = settledScreen(area);
        const QPoint from = boxes.at("in1").text.center(), to = boxes.at("in4").text.center();
        xdotool(pointerTo(from) + QStringList{QStringLiteral("mousedown"), QStringLiteral("1")}
                + pointerTo(from + QPoint(4, 0)) + QStringList{QStringLiteral("sleep"), QStringLiteral("0.1")}
                + pointerTo(to)
                + QStringList{QStringLiteral("sleep"), QStringLiteral("0.1"), QStringLiteral("mouseup"),
                              QStringLiteral("1")});
        xdotool(pointerTo(area.bottomRight() + QPoint(60, 60)));
        ASSERT_TRUE(waitForDisplay(*m_window, [&] { return m_window->action("mergeCells")->isEnabled(); }));
        ASSERT_EQ(joined(highlighted(before, boxes, area)), joined(four));
        EXPECT_FALSE(m_window->action("splitCells")->isEnabled()) << "no cell was ever merged";

        int steps = 0;
        for (const char *action : c.actions) {
            QAction *a = m_window->action(action);
            ASSERT_TRUE(waitForDisplay(*m_window, [&] { return a->isEnabled(); })) << action;
            a->trigger();
            steps += std::string(action) == "undo" ? -1 : 1;
        }
        EXPECT_EQ(laidOutGrid(), c.outer) << edit().bodyHtml();
        EXPECT_EQ(laidOutGrid("table table"), c.inner) << edit().bodyHtml();

        for (; steps > 0; --steps) {
            ASSERT_TRUE(waitForDisplay(*m_window, [&] { return m_window->action("undo")->isEnabled(); }));
            m_window->action("undo")->trigger();
        }
        EXPECT_EQ(laidOutGrid(), outer) << edit().bodyHtml();
        EXPECT_EQ(laidOutGrid("table table"), inner) << edit().bodyHtml();
        EXPECT_EQ(joined(highlighted(before, boxes, area)), joined(four)) << "after Undo";
    }
}

} // namespace
