/*
 * Runs the editor window's table commands: Insert Table, Table Properties, the row, column and
 * cell edits, and Show Gridlines. Each dialog command holds its TableDialog in a TableDialogScope,
 * which registers it as the current table dialog for as long as the command runs. fillTableDialog
 * reads the component's table and cell attributes into the dialog. copyTableDialog writes the
 * dialog's values back into the component's tableAttrs and tableCellAttrs. applyTableDialog then
 * applies them to an existing table, while an insertion leaves them for insertTable to use.
 */
#include "shell/editor/EditorTables.h"

#include "platform/text/Cp1252.h"
#include "platform/widgets/MessageService.h"
#include "platform/editing/HtmlEditor.h"
#include "shell/editor/EditorCommandBinding.h"
#include "shell/editor/EditorWindow.h"
#include "shell/editor/dialogs/TableDialog.h"

#include <QAction>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

namespace TableCommands {

namespace {

// A number of the dialog in the range of its field: too large a border,
// spacing or padding becomes the largest the field holds.
template<typename Field>
Field clampedNumber(int number)
{
    // The clamp runs in long long, so the upper bound of any unsigned field fits beside an int.
    // For example, 300 becomes 255 for a uint8_t field and -5 becomes 0.
    return static_cast<Field>(std::clamp<long long>(number, 0, std::numeric_limits<Field>::max()));
}

// The dialog of a table command: created with the window as owner, known
// process-wide while the command runs, released however the command ends.
class TableDialogScope
{
public:
    explicit TableDialogScope(EditorWindow &w)
        : m_dialog(std::make_unique<TableDialog>(&w))
    {
        setCurrentTableDialog(m_dialog.get());
    }
    // The destructor body runs before the member is destroyed, so the process-wide pointer is
    // cleared while the dialog still exists.
    ~TableDialogScope() { setCurrentTableDialog(nullptr); }
    TableDialogScope(const TableDialogScope &) = delete;
    TableDialogScope &operator=(const TableDialogScope &) = delete;
    TableDialog &operator*() const { return *m_dialog; }
    TableDialog *operator->() const { return m_dialog.get(); }

private:
    std::unique_ptr<TableDialog> m_dialog;
};

// One entry per table edit action: the action's object name and the component command it runs.
struct ModifyCommand
{
    const char *action;
    EditCommand command;
};

// bindTableCommands binds each name in this table and tableModify looks the sender up in it, so a
// new entry gets both its binding and its dispatch.
const ModifyCommand kModifyCommands[] = {
    {"insertColumn", EditCommand::InsertColumn}, {"insertRow", EditCommand::InsertRow},
    {"insertCell", EditCommand::InsertCell},     {"deleteColumn", EditCommand::DeleteColumns},
    {"deleteRow", EditCommand::DeleteRows},      {"deleteCells", EditCommand::DeleteCells},
    {"mergeCells", EditCommand::MergeCells},     {"splitCells", EditCommand::SplitCell},
};

} // namespace

// Rows, columns and caption are not copied here. The table values are always copied; the cell
// values only when withCell is true, and the return value says whether they were.
bool copyTableDialog(HtmlEditor &edit, const TableDialog &dialog, bool withCell)
{
    const TableDialog::TableValues table = dialog.tableValues();
    HtmlTableAttrs &t = edit.tableAttrs;
    // Clamped to the ranges of the component's fields, never wrapped.
    t.width = clampedNumber<uint16_t>(table.width);
    t.widthInPercent = table.widthInPercent;
    t.align = table.alignment;
    t.borderSize = clampedNumber<uint8_t>(table.borderWidth);
    t.borderColor = table.borderColor;
    t.bgColor = table.backgroundColor;
    t.background = cp1252::fromUnicode(table.backgroundPicture);
    t.cellSpacing = clampedNumber<uint8_t>(table.cellSpacing);
    t.cellPadding = clampedNumber<uint8_t>(table.cellPadding);
    if (!withCell)
        return false;
    const TableDialog::CellValues cell = dialog.cellValues();
    HtmlTableCellAttrs &c = edit.tableCellAttrs;
    c.align = cell.alignment;
    c.vAlign = cell.verticalAlignment;
    c.noWrap = cell.noWrap;
    c.borderColor = cell.borderColor;
    c.bgColor = cell.backgroundColor;
    c.background = cp1252::fromUnicode(cell.backgroundPicture);
    return true;
}

// An insertion always copies the cell values and applies nothing, because insertTable takes the
// stored attributes. Table Properties applies the table attributes, and the cell attributes only
// when the caret is in a cell.
void applyTableDialog(HtmlEditor &edit, const TableDialog &dialog, bool isInsert)
{
    const bool withCell = copyTableDialog(edit, dialog, isInsert || edit.isInTableCell());
    if (isInsert)
        return;
    edit.applyTableAttrs();
    if (withCell)
        edit.applyCellAttrs();
}

// Returns false, leaving the dialog untouched, when getTableInfo fails because the caret is not in
// a table.
bool fillTableDialog(HtmlEditor &edit, TableDialog &dialog)
{
    int rows = 0, columns = 0;
    std::string caption;
    if (!edit.getTableInfo(rows, columns, caption))
        return false;
    const HtmlTableAttrs &t = edit.tableAttrs;
    TableDialog::TableValues table;
    table.columns = columns;
    table.rows = rows;
    table.caption = cp1252::toUnicode(caption);
    table.width = t.width;
    table.widthInPercent = t.widthInPercent;
    table.cellSpacing = t.cellSpacing;
    table.cellPadding = t.cellPadding;
    table.alignment = t.align;
    table.borderWidth = t.borderSize;
    table.borderColor = t.borderColor;
    table.backgroundColor = t.bgColor;
    table.backgroundPicture = cp1252::toUnicode(t.background);
    dialog.setTableValues(table);

    const bool inCell = edit.isInTableCell();
    dialog.enableCellGroup(inCell);
    // If getCellAttrs fails, the cell group stays enabled but keeps the dialog's own values.
    if (inCell && edit.getCellAttrs()) {
        const HtmlTableCellAttrs &c = edit.tableCellAttrs;
        TableDialog::CellValues cell;
        cell.alignment = c.align;
        cell.verticalAlignment = c.vAlign;
        cell.noWrap = c.noWrap;
        cell.borderColor = c.borderColor;
        cell.backgroundColor = c.bgColor;
        cell.backgroundPicture = cp1252::toUnicode(c.background);
        dialog.setCellValues(cell);
    }
    return true;
}

void insertTable(EditorWindow &w)
{
    const TableDialogScope dialog(w);
    dialog->okAction()->setText(QStringLiteral("Insert Table"));
    // The new table's cells take the dialog's cell values, so the cell group is always offered
    // here.
    dialog->enableCellGroup(true);
    if (dialog->exec() != BaseDialog::Accepted)
        return;
    HtmlEditor &edit = *w.htmlEditor();
    const TableDialog::TableValues table = dialog->tableValues();
    // The dialog refuses such sizes itself; the command does not rely on it.
    if (const char *problem = TableDialog::sizeProblem(table.rows, table.columns)) {
        showMessageBox(MessageKind::Warning, problem);
        return;
    }
    // The attributes are stored before the insertion so that the new table is built with them.
    applyTableDialog(edit, *dialog, true);
    edit.insertTable(table.rows, table.columns, cp1252::fromUnicode(table.caption));
}

void tableProperties(EditorWindow &w)
{
    const TableDialogScope dialog(w);
    HtmlEditor &edit = *w.htmlEditor();
    // The caret left the table since the command was enabled: there is
    // nothing to edit, and OK would change nothing.
    if (!fillTableDialog(edit, *dialog))
        return;
    if (dialog->exec() != BaseDialog::Accepted)
        return;
    const TableDialog::TableValues table = dialog->tableValues();
    if (const char *problem = TableDialog::sizeProblem(table.rows, table.columns)) {
        showMessageBox(MessageKind::Warning, problem);
        return;
    }
    // Size, caption, table and cell in one change: one Undo takes it back.
    const bool withCell = copyTableDialog(edit, *dialog, edit.isInTableCell());
    edit.setTableProperties(table.rows, table.columns, cp1252::fromUnicode(table.caption), withCell);
}

void tableModify(EditorWindow &w, QAction *sender)
{
    if (!sender)
        return;
    // The object name is compared in Latin-1 against the table. A name that matches no entry does
    // nothing.
    const QByteArray name = sender->objectName().toLatin1();
    for (const ModifyCommand &m : kModifyCommands) {
        if (std::strcmp(name.constData(), m.action) == 0) {
            // The component runs a command only while its status is enabled.
            w.htmlEditor()->execCommand(m.command);
            return;
        }
    }
}

void showGridlines(EditorWindow &w)
{
    HtmlEditor &edit = *w.htmlEditor();
    edit.setShowBorders(!edit.showBorders());
    // The check mark follows the component, not the click.
    if (QAction *a = w.action("showGridlines"))
        a->setChecked(edit.showBorders());
}

void bindTableCommands(EditorWindow &w)
{
    bindEditorAction(w, "insertTable", [&w] { insertTable(w); });
    bindEditorAction(w, "tableProperties", [&w] { tableProperties(w); });
    bindEditorAction(w, "showGridlines", [&w] { showGridlines(w); });
    for (const ModifyCommand &m : kModifyCommands)
        bindEditorAction(w, m.action, [&w, sender = w.action(m.action)] { tableModify(w, sender); });
}

} // namespace TableCommands
