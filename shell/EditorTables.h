#pragma once
// The editor's table commands: insert a table, edit the table and cell at the
// caret through the table dialog, change rows, columns and cells, and show
// gridlines.
class QAction;
class Tdlg_HTMLTable;
class Tdlg_PLRHTMLEditor;
class TProfDHTMLEdit;

// Copies the dialog into the component's table attributes, and into its cell
// attributes when withCell; answers withCell.
bool CopyTableDialog(TProfDHTMLEdit &edit, const Tdlg_HTMLTable &dialog, bool withCell);
// Copies the dialog into the component's table and cell attributes; applies
// them to the table (and cell) at the caret unless a table is being inserted.
void ApplyTableDialog(TProfDHTMLEdit &edit, const Tdlg_HTMLTable &dialog, bool isInsert);
// Fills the dialog from the table (and cell) at the caret; false when the
// caret is in no table.
bool FillTableDialog(TProfDHTMLEdit &edit, Tdlg_HTMLTable &dialog);

void act_Table_Insert_TableExecute(Tdlg_PLRHTMLEditor &w);
void act_Table_PropertiesExecute(Tdlg_PLRHTMLEditor &w);
// Runs the row, column or cell command that belongs to the sending action.
void TableModify(Tdlg_PLRHTMLEditor &w, QAction *sender);
void act_Table_ShowGridlinesExecute(Tdlg_PLRHTMLEditor &w);

// Connects the table actions of the window to the handlers above.
void bindTableCommands(Tdlg_PLRHTMLEditor &w);
