/*
 * Table commands of the editor window. Insert Table and Table Properties run the table dialog:
 * FillTableDialog reads the table at the caret into it, and CopyTableDialog writes its fields back
 * into the component's table and cell attributes, which the component then applies. The row,
 * column, cell, merge and split commands find their component command by the action's object name.
 * Show Gridlines switches the component's border display. Each dialog lives only as long as the
 * command, inside a TableDialogScope.
 */
#include "shell/EditorTables.h"

#include "platform/Cp1252.h"
#include "platform/MessageService.h"
#include "platform/Rtl.h"
#include "platform/editing/ProfDHTMLEdit.h"
#include "shell/EditorCommandBinding.h"
#include "shell/EditorWindow.h"
#include "shell/HTMLTableDialog.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

namespace {

// Goes through the Windows-1252 text of the field; a blank field is passed to strToIntDef with 0
// as its default.
int numberOf(const QLineEdit *edit) { return rtl::strToIntDef(cp1252::fromUnicode(edit->text()), 0); }

// A number of the dialog in the range of its field: too large a border,
// spacing or padding becomes the largest the field holds.
template <typename Field> Field clampedNumber(const QLineEdit *edit)
{
    // The clamp is done in long long, so neither end wraps: for a uint8_t field, 300 becomes 255
    // and -5 becomes 0.
    return static_cast<Field>(std::clamp<long long>(numberOf(edit), 0, std::numeric_limits<Field>::max()));
}

QString numberText(int n) { return QString::number(n); }

// The dialog of a table command: created with the window as owner, known
// process-wide while the command runs, released however the command ends.
class TableDialogScope
{
public:
    explicit TableDialogScope(Tdlg_PLRHTMLEditor &w) : m_dialog(std::make_unique<Tdlg_HTMLTable>(&w))
    {
        // Other code reaches the open dialog through dlg_HTMLTable; the destructor clears it
        // again, so an early return cannot leave a pointer to a deleted dialog.
        dlg_HTMLTable = m_dialog.get();
    }
    ~TableDialogScope() { dlg_HTMLTable = nullptr; }
    // A copy would clear dlg_HTMLTable a second time and would fight over the one dialog, so
    // copying is refused.
    TableDialogScope(const TableDialogScope &) = delete;
    TableDialogScope &operator=(const TableDialogScope &) = delete;
    Tdlg_HTMLTable &operator*() const { return *m_dialog; }
    Tdlg_HTMLTable *operator->() const { return m_dialog.get(); }

private:
    std::unique_ptr<Tdlg_HTMLTable> m_dialog;
};

// Pairs an action's object name with the component command it runs.
struct ModifyCommand
{
    const char *action;
    EditCommand command;
};

// One table serves both bindTableCommands and TableModify, so a row added here is bound and
// dispatched with no other change.
const ModifyCommand kModifyCommands[] = {
    {"act_Table_Insert_Column", EditCommand::InsertColumn}, {"act_Table_Insert_Row", EditCommand::InsertRow},
    {"act_Table_Insert_Cell", EditCommand::InsertCell},     {"act_Table_Delete_Column", EditCommand::DeleteColumns},
    {"act_Table_Delete_Row", EditCommand::DeleteRows},      {"act_Table_Delete_Cells", EditCommand::DeleteCells},
    {"act_Table_MergeCells", EditCommand::MergeCells},      {"act_Table_SplitCells", EditCommand::SplitCell},
};

} // namespace

// Applies nothing: it only fills edit.TableAttrs and, when withCell is set, edit.TableCellAttrs.
// The result is withCell, so the caller knows whether the cell attributes now hold the dialog's
// values.
bool CopyTableDialog(TProfDHTMLEdit &edit, const Tdlg_HTMLTable &dialog, bool withCell)
{
    HtmlTableAttrs &t = edit.TableAttrs;
    // Clamped to the ranges of the component's fields, never wrapped.
    t.Width = clampedNumber<uint16_t>(dialog.EditWidth);
    t.WidthInPercent = dialog.CheckBoxPercent->isChecked();
    t.Align = dialog.cxrg_TableAlignment->ItemIndex();
    t.BorderSize = clampedNumber<uint8_t>(dialog.cxme_BorderWidth);
    t.BorderColor = dialog.cxColor_TableBorder->ColorValue();
    t.BgColor = dialog.cxColor_TableBackground->ColorValue();
    t.Background = cp1252::fromUnicode(dialog.cxbe_TableBackground->text());
    t.CellSpacing = clampedNumber<uint8_t>(dialog.EditCellSpacing);
    t.CellPadding = clampedNumber<uint8_t>(dialog.EditCellPadding);
    if (!withCell)
        return false;
    HtmlTableCellAttrs &c = edit.TableCellAttrs;
    c.Align = dialog.cxrg_CellAlignment->ItemIndex();
    c.VAlign = dialog.cxrg_CellVertAlign->ItemIndex();
    c.NoWrap = dialog.cxcb_CellNoWrap->isChecked();
    c.BorderColor = dialog.cxColor_CellBorder->ColorValue();
    c.BgColor = dialog.cxColor_CellBG->ColorValue();
    c.Background = cp1252::fromUnicode(dialog.cxbe_CellBackground->text());
    return true;
}

// On insert the attributes are only stored, for the insertion that follows. Otherwise the table
// attributes are applied, and the cell attributes too while the caret is in a cell.
void ApplyTableDialog(TProfDHTMLEdit &edit, const Tdlg_HTMLTable &dialog, bool isInsert)
{
    const bool withCell = CopyTableDialog(edit, dialog, isInsert || edit.isInTableCell());
    if (isInsert)
        return;
    edit.applyTableAttrs();
    if (withCell)
        edit.applyCellAttrs();
}

// False, with the dialog left untouched, when the component reports no table at the caret.
bool FillTableDialog(TProfDHTMLEdit &edit, Tdlg_HTMLTable &dialog)
{
    int rows = 0, columns = 0;
    std::string caption;
    if (!edit.getTableInfo(rows, columns, caption))
        return false;
    const HtmlTableAttrs &t = edit.TableAttrs;
    dialog.EditCols->setText(numberText(columns));
    dialog.EditRows->setText(numberText(rows));
    dialog.EditCaption->setText(cp1252::toUnicode(caption));
    dialog.EditWidth->setText(numberText(t.Width));
    dialog.CheckBoxPercent->setChecked(t.WidthInPercent);
    dialog.EditCellSpacing->setText(numberText(t.CellSpacing));
    dialog.EditCellPadding->setText(numberText(t.CellPadding));
    dialog.cxrg_TableAlignment->setItemIndex(t.Align);
    dialog.cxme_BorderWidth->setText(numberText(t.BorderSize));
    dialog.cxColor_TableBorder->setColorValue(t.BorderColor);
    dialog.cxColor_TableBackground->setColorValue(t.BgColor);
    dialog.cxbe_TableBackground->setText(cp1252::toUnicode(t.Background));

    // Outside a cell the cell group is disabled. When getCellAttrs fails, its fields keep what the
    // dialog already held.
    const bool inCell = edit.isInTableCell();
    dialog.EnableCellGroup(inCell);
    if (inCell && edit.getCellAttrs()) {
        const HtmlTableCellAttrs &c = edit.TableCellAttrs;
        dialog.cxrg_CellAlignment->setItemIndex(c.Align);
        dialog.cxrg_CellVertAlign->setItemIndex(c.VAlign);
        dialog.cxcb_CellNoWrap->setChecked(c.NoWrap);
        dialog.cxColor_CellBorder->setColorValue(c.BorderColor);
        dialog.cxColor_CellBG->setColorValue(c.BgColor);
        dialog.cxbe_CellBackground->setText(cp1252::toUnicode(c.Background));
    }
    return true;
}

void act_Table_Insert_TableExecute(Tdlg_PLRHTMLEditor &w)
{
    // Insert shows the cell group even though the caret need not be in a table, because the new
    // table's cells take these values.
    const TableDialogScope dialog(w);
    dialog->act_OK->setText(QStringLiteral("Insert Table"));
    dialog->EnableCellGroup(true);
    if (dialog->exec() != Tfrm_PLR_X_BaseDialog::mrOk)
        return;
    TProfDHTMLEdit &edit = *w.DHTMLEdit;
    // The sizes are checked before anything is copied, so a refused size leaves the component's
    // attributes as they were.
    const int rows = numberOf(dialog->EditRows), columns = numberOf(dialog->EditCols);
    // The dialog refuses such sizes itself; the command does not rely on it.
    if (const char *problem = Tdlg_HTMLTable::sizeProblem(rows, columns)) {
        messageDlg(MsgKind::Warning, problem);
        return;
    }
    ApplyTableDialog(edit, *dialog, true);
    edit.insertTable(rows, columns, cp1252::fromUnicode(dialog->EditCaption->text()));
}

void act_Table_PropertiesExecute(Tdlg_PLRHTMLEditor &w)
{
    const TableDialogScope dialog(w);
    TProfDHTMLEdit &edit = *w.DHTMLEdit;
    // The caret left the table since the command was enabled: there is
    // nothing to edit, and OK would change nothing.
    if (!FillTableDialog(edit, *dialog))
        return;
    if (dialog->exec() != Tfrm_PLR_X_BaseDialog::mrOk)
        return;
    // A rows or columns field left blank reads as 0, and sizeProblem then refuses it.
    const int rows = numberOf(dialog->EditRows), columns = numberOf(dialog->EditCols);
    if (const char *problem = Tdlg_HTMLTable::sizeProblem(rows, columns)) {
        messageDlg(MsgKind::Warning, problem);
        return;
    }
    // Size, caption, table and cell in one change: one Undo takes it back.
    const bool withCell = CopyTableDialog(edit, *dialog, edit.isInTableCell());
    edit.setTableProperties(rows, columns, cp1252::fromUnicode(dialog->EditCaption->text()), withCell);
}

// Does nothing for a null sender or for an object name that is not in kModifyCommands.
void TableModify(Tdlg_PLRHTMLEditor &w, QAction *sender)
{
    if (!sender)
        return;
    // The action names in the table are plain ASCII C strings, so the Latin-1 bytes of the object
    // name compare directly with strcmp.
    const QByteArray name = sender->objectName().toLatin1();
    for (const ModifyCommand &m : kModifyCommands) {
        if (std::strcmp(name.constData(), m.action) == 0) {
            // The component runs a command only while its status is enabled.
            w.DHTMLEdit->execCommand(m.command);
            return;
        }
    }
}

void act_Table_ShowGridlinesExecute(Tdlg_PLRHTMLEditor &w)
{
    TProfDHTMLEdit &edit = *w.DHTMLEdit;
    // Flips the state the component reports, not the action's own checked flag.
    edit.setShowBorders(!edit.showBorders());
    // The check mark follows the component, not the click.
    if (QAction *a = w.action("act_Table_ShowGridlines"))
        a->setChecked(edit.showBorders());
}

// The lambdas hold the window by reference, so the window must outlive its actions.
void bindTableCommands(Tdlg_PLRHTMLEditor &w)
{
    bindEditorAction(w, "act_Table_Insert_Table", [&w] { act_Table_Insert_TableExecute(w); });
    bindEditorAction(w, "act_Table_Properties", [&w] { act_Table_PropertiesExecute(w); });
    bindEditorAction(w, "act_Table_ShowGridlines", [&w] { act_Table_ShowGridlinesExecute(w); });
    // Each modify action is looked up once, here, and passed to TableModify as its sender.
    for (const ModifyCommand &m : kModifyCommands)
        bindEditorAction(w, m.action, [&w, sender = w.action(m.action)] { TableModify(w, sender); });
}
