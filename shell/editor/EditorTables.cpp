#include "shell/editor/EditorTables.h"

#include "platform/text/Cp1252.h"
#include "platform/widgets/MessageService.h"
#include "platform/text/Rtl.h"
#include "platform/editing/HtmlEditor.h"
#include "shell/editor/EditorCommandBinding.h"
#include "shell/editor/EditorWindow.h"
#include "shell/editor/dialogs/TableDialog.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

namespace TableCommands {

namespace {

int numberOf(const QLineEdit *edit) { return rtl::strToIntDef(cp1252::fromUnicode(edit->text()), 0); }

// A number of the dialog in the range of its field: too large a border,
// spacing or padding becomes the largest the field holds.
template <typename Field> Field clampedNumber(const QLineEdit *edit)
{
    return static_cast<Field>(std::clamp<long long>(numberOf(edit), 0, std::numeric_limits<Field>::max()));
}

QString numberText(int n) { return QString::number(n); }

// The dialog of a table command: created with the window as owner, known
// process-wide while the command runs, released however the command ends.
class TableDialogScope
{
public:
    explicit TableDialogScope(EditorWindow &w) : m_dialog(std::make_unique<TableDialog>(&w))
    {
        setCurrentTableDialog(m_dialog.get());
    }
    ~TableDialogScope() { setCurrentTableDialog(nullptr); }
    TableDialogScope(const TableDialogScope &) = delete;
    TableDialogScope &operator=(const TableDialogScope &) = delete;
    TableDialog &operator*() const { return *m_dialog; }
    TableDialog *operator->() const { return m_dialog.get(); }

private:
    std::unique_ptr<TableDialog> m_dialog;
};

struct ModifyCommand
{
    const char *action;
    EditCommand command;
};

const ModifyCommand kModifyCommands[] = {
    {"insertColumn", EditCommand::InsertColumn}, {"insertRow", EditCommand::InsertRow},
    {"insertCell", EditCommand::InsertCell},     {"deleteColumn", EditCommand::DeleteColumns},
    {"deleteRow", EditCommand::DeleteRows},      {"deleteCells", EditCommand::DeleteCells},
    {"mergeCells", EditCommand::MergeCells},      {"splitCells", EditCommand::SplitCell},
};

} // namespace

bool copyTableDialog(HtmlEditor &edit, const TableDialog &dialog, bool withCell)
{
    HtmlTableAttrs &t = edit.tableAttrs;
    // Clamped to the ranges of the component's fields, never wrapped.
    t.width = clampedNumber<uint16_t>(dialog.widthEdit);
    t.widthInPercent = dialog.percentCheckBox->isChecked();
    t.align = dialog.tableAlignmentGroup->itemIndex();
    t.borderSize = clampedNumber<uint8_t>(dialog.borderWidthEdit);
    t.borderColor = dialog.tableBorderColorBox->colorValue();
    t.bgColor = dialog.tableBackgroundColorBox->colorValue();
    t.background = cp1252::fromUnicode(dialog.tableBackgroundEdit->text());
    t.cellSpacing = clampedNumber<uint8_t>(dialog.cellSpacingEdit);
    t.cellPadding = clampedNumber<uint8_t>(dialog.cellPaddingEdit);
    if (!withCell)
        return false;
    HtmlTableCellAttrs &c = edit.tableCellAttrs;
    c.align = dialog.cellAlignmentGroup->itemIndex();
    c.vAlign = dialog.cellVerticalAlignmentGroup->itemIndex();
    c.noWrap = dialog.cellNoWrapCheckBox->isChecked();
    c.borderColor = dialog.cellBorderColorBox->colorValue();
    c.bgColor = dialog.cellBackgroundColorBox->colorValue();
    c.background = cp1252::fromUnicode(dialog.cellBackgroundEdit->text());
    return true;
}

void applyTableDialog(HtmlEditor &edit, const TableDialog &dialog, bool isInsert)
{
    const bool withCell = copyTableDialog(edit, dialog, isInsert || edit.isInTableCell());
    if (isInsert)
        return;
    edit.applyTableAttrs();
    if (withCell)
        edit.applyCellAttrs();
}

bool fillTableDialog(HtmlEditor &edit, TableDialog &dialog)
{
    int rows = 0, columns = 0;
    std::string caption;
    if (!edit.getTableInfo(rows, columns, caption))
        return false;
    const HtmlTableAttrs &t = edit.tableAttrs;
    dialog.columnsEdit->setText(numberText(columns));
    dialog.rowsEdit->setText(numberText(rows));
    dialog.captionEdit->setText(cp1252::toUnicode(caption));
    dialog.widthEdit->setText(numberText(t.width));
    dialog.percentCheckBox->setChecked(t.widthInPercent);
    dialog.cellSpacingEdit->setText(numberText(t.cellSpacing));
    dialog.cellPaddingEdit->setText(numberText(t.cellPadding));
    dialog.tableAlignmentGroup->setItemIndex(t.align);
    dialog.borderWidthEdit->setText(numberText(t.borderSize));
    dialog.tableBorderColorBox->setColorValue(t.borderColor);
    dialog.tableBackgroundColorBox->setColorValue(t.bgColor);
    dialog.tableBackgroundEdit->setText(cp1252::toUnicode(t.background));

    const bool inCell = edit.isInTableCell();
    dialog.enableCellGroup(inCell);
    if (inCell && edit.getCellAttrs()) {
        const HtmlTableCellAttrs &c = edit.tableCellAttrs;
        dialog.cellAlignmentGroup->setItemIndex(c.align);
        dialog.cellVerticalAlignmentGroup->setItemIndex(c.vAlign);
        dialog.cellNoWrapCheckBox->setChecked(c.noWrap);
        dialog.cellBorderColorBox->setColorValue(c.borderColor);
        dialog.cellBackgroundColorBox->setColorValue(c.bgColor);
        dialog.cellBackgroundEdit->setText(cp1252::toUnicode(c.background));
    }
    return true;
}

void insertTable(EditorWindow &w)
{
    const TableDialogScope dialog(w);
    dialog->okAction->setText(QStringLiteral("Insert Table"));
    dialog->enableCellGroup(true);
    if (dialog->exec() != BaseDialog::Accepted)
        return;
    HtmlEditor &edit = *w.htmlEditor();
    const int rows = numberOf(dialog->rowsEdit), columns = numberOf(dialog->columnsEdit);
    // The dialog refuses such sizes itself; the command does not rely on it.
    if (const char *problem = TableDialog::sizeProblem(rows, columns)) {
        messageDlg(MsgKind::Warning, problem);
        return;
    }
    applyTableDialog(edit, *dialog, true);
    edit.insertTable(rows, columns, cp1252::fromUnicode(dialog->captionEdit->text()));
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
    const int rows = numberOf(dialog->rowsEdit), columns = numberOf(dialog->columnsEdit);
    if (const char *problem = TableDialog::sizeProblem(rows, columns)) {
        messageDlg(MsgKind::Warning, problem);
        return;
    }
    // Size, caption, table and cell in one change: one Undo takes it back.
    const bool withCell = copyTableDialog(edit, *dialog, edit.isInTableCell());
    edit.setTableProperties(rows, columns, cp1252::fromUnicode(dialog->captionEdit->text()), withCell);
}

void tableModify(EditorWindow &w, QAction *sender)
{
    if (!sender)
        return;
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
