#pragma once
// The editor's table commands: insert a table, edit the table and cell at the
// caret through the table dialog, change rows, columns and cells, and show
// gridlines.
class QAction;
class TableDialog;
class EditorWindow;
class HtmlEditor;

namespace TableCommands {

// Copies the dialog into the component's table attributes, and into its cell
// attributes when withCell; answers withCell.
bool copyTableDialog(HtmlEditor &edit, const TableDialog &dialog, bool withCell);
// Copies the dialog into the component's table and cell attributes; applies
// them to the table (and cell) at the caret unless a table is being inserted.
void applyTableDialog(HtmlEditor &edit, const TableDialog &dialog, bool isInsert);
// Fills the dialog from the table (and cell) at the caret; false when the
// caret is in no table.
bool fillTableDialog(HtmlEditor &edit, TableDialog &dialog);

void insertTable(EditorWindow &w);
void tableProperties(EditorWindow &w);
// Runs the row, column or cell command that belongs to the sending action.
void tableModify(EditorWindow &w, QAction *sender);
void showGridlines(EditorWindow &w);

// Connects the table actions of the window to the handlers above.
void bindTableCommands(EditorWindow &w);

} // namespace TableCommands
