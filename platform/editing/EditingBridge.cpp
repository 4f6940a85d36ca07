/*
 * Maps each edit command to the name the page's script uses, and turns the JSON object the page
 * pushes into a PushedState. A key that is missing or of the wrong type falls back to a default,
 * so a partial object still yields a whole state.
 */
#include "platform/editing/EditingBridge.h"

namespace editing {

namespace {

// Command names as the page's script knows them.
struct CommandName
{
    EditCommand command;
    const char *name;
};

constexpr CommandName kCommandNames[] = {
    {EditCommand::Undo, "undo"},
    {EditCommand::Redo, "redo"},
    {EditCommand::Cut, "cut"},
    {EditCommand::Copy, "copy"},
    {EditCommand::Paste, "paste"},
    {EditCommand::SelectAll, "selectAll"},
    {EditCommand::Bold, "bold"},
    {EditCommand::Italic, "italic"},
    {EditCommand::Underline, "underline"},
    {EditCommand::Indent, "indent"},
    {EditCommand::Outdent, "outdent"},
    {EditCommand::UnorderedList, "insertUnorderedList"},
    {EditCommand::OrderedList, "insertOrderedList"},
    {EditCommand::HorizontalLine, "insertHorizontalRule"},
    {EditCommand::Image, "insertImage"},
    {EditCommand::Hyperlink, "createLink"},
    {EditCommand::Unlink, "unlink"},
    {EditCommand::FontName, "fontName"},
    {EditCommand::FontSize, "fontSize"},
    {EditCommand::ForeColor, "foreColor"},
    {EditCommand::FormatBlock, "formatBlock"},
    {EditCommand::JustifyNone, "justifyNone"},
    {EditCommand::JustifyLeft, "justifyLeft"},
    {EditCommand::JustifyCenter, "justifyCenter"},
    {EditCommand::JustifyRight, "justifyRight"},
    {EditCommand::JustifyFull, "justifyFull"},
    {EditCommand::InsertTable, "insertTable"},
    {EditCommand::InsertRow, "insertRow"},
    {EditCommand::InsertColumn, "insertColumn"},
    {EditCommand::InsertCell, "insertCell"},
    {EditCommand::DeleteRows, "deleteRows"},
    {EditCommand::DeleteColumns, "deleteColumns"},
    {EditCommand::DeleteCells, "deleteCells"},
    {EditCommand::MergeCells, "mergeCells"},
    {EditCommand::SplitCell, "splitCell"},
};

} // namespace

QString commandName(EditCommand command)
{
    // A linear scan in table order, so if a command appeared twice, its first entry would win.
    for (const CommandName &c : kCommandNames)
        if (c.command == command)
            return QString::fromLatin1(c.name);
    // A command not in the table gets an empty name.
    return {};
}

PushedState parseState(const QJsonObject &o)
{
    PushedState s;
    const QJsonObject status = o.value(QLatin1String("status")).toObject();
    for (auto it = status.begin(); it != status.end(); ++it)
        s.status.insert(it.key(), it.value().toInt(int(CommandStatus::Disabled)));
    // A missing or non-boolean value counts as collapsed, the struct's default, which keeps Cut
    // and Copy disabled.
    s.collapsed = o.value(QLatin1String("collapsed")).toBool(true);
    s.blockFormat = o.value(QLatin1String("blockFormat")).toString();
    // A missing value is 0, which HtmlEditor reports as JustifyNone latched.
    s.justify = o.value(QLatin1String("justify")).toInt();
    s.fontName = o.value(QLatin1String("fontName")).toString();
    // An HTML size from 1 to 7; a missing value is 0, which fontSizeToPoints turns into 0 points.
    s.fontSize = o.value(QLatin1String("fontSize")).toInt();
    s.foreColor = o.value(QLatin1String("foreColor")).toString();
    s.foreColorIndeterminate = o.value(QLatin1String("foreColorIndeterminate")).toBool();
    s.inCell = o.value(QLatin1String("inCell")).toBool();
    s.multiCell = o.value(QLatin1String("multiCell")).toBool();
    s.tableSelected = o.value(QLatin1String("tableSelected")).toBool();
    s.inTableOrCaption = o.value(QLatin1String("inTableOrCaption")).toBool();
    s.tableRows = o.value(QLatin1String("tableRows")).toInt();
    s.tableColumns = o.value(QLatin1String("tableColumns")).toInt();
    s.inputs = o.value(QLatin1String("inputs")).toInt();
    s.focused = o.value(QLatin1String("focused")).toBool();
    s.changes = o.value(QLatin1String("changes")).toInt();
    s.dirty = o.value(QLatin1String("dirty")).toBool();
    // Read as a double because toInt() falls back to 0 outside int range, e.g. 3000000000. The
    // count is compared with the writes sent to decide whether the state is current.
    s.writes = quint64(o.value(QLatin1String("writes")).toDouble());
    s.url = o.value(QLatin1String("url")).toString();
    return s;
}

} // namespace editing
