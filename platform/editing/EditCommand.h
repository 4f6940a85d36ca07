#pragma once
// The editing commands of the HTML editing component and their states,
// shared by its API and by the web channel that names them to the page's
// script.

// Status of a command, with the numbers of the control the program was
// designed against.
enum class CommandStatus { Disabled = 1, Enabled = 3, Latched = 7, Indeterminate = 11 };

enum class EditCommand {
    Undo,
    Redo,
    Cut,
    Copy,
    Paste,
    SelectAll,
    Bold,
    Italic,
    Underline,
    Indent,
    Outdent,
    UnorderedList,
    OrderedList,
    HorizontalLine,
    Image,
    Hyperlink,
    Unlink,
    FontName,
    FontSize,
    ForeColor,
    FormatBlock,
    JustifyNone,
    JustifyLeft,
    JustifyCenter,
    JustifyRight,
    JustifyFull,
    InsertTable,
    InsertRow,
    InsertColumn,
    InsertCell,
    DeleteRows,
    DeleteColumns,
    DeleteCells,
    MergeCells,
    SplitCell,
};
