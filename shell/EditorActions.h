/*
 * Two constant tables describe the editor window's commands, both keyed by action name:
 * kEditorActions gives each action its caption, hint, shortcut text, check behaviour, exclusive
 * group and starting enabled state, and kEditorActionIcons gives its icon names. The two tables
 * list the same names in the same order, but only the name string links a row in one to its row in
 * the other. The editing commands also look actions up by these names and later drive their
 * enabled and checked states, so renaming an action means changing both tables and every lookup of
 * that name.
 */
#pragma once
// The editor window's command table: one row per action, in the order of the
// window's action list. Handlers are bound by the window by action name.
#include <QKeySequence>

// Rows are aggregate-initialised, so a row that gives only four strings gets the defaults below.
// {"act_Bold", "Bold", "", "Ctrl+B", true} is checkable with no group and starts enabled. The view
// rows give all seven values: checkable, in group "view", and disabled at the start.
struct EditorActionSpec
{
    // The key that ties a row to its window action, to its icon row and to lookups such as
    // w.action("act_Cut"). It must match exactly and be unique.
    const char *name;
    // Text only, and not unique: "None" is the caption of both act_Paragraph_Align_None and
    // act_Paragraph_Bullets_None, so code must go by name, never by caption.
    const char *caption;
    const char *hint;        // empty: the caption becomes the hint
    const char *shortcut;    // portable text of QKeySequence ("; " between several), empty for none
    // Set on bold, italic, underline, gridlines, the banner, the list and alignment actions, and
    // the two view modes; their checks are then set from the component's state when the display
    // changes.
    bool checkable = false;
    // An empty string means no group; "view" is the only group used, pairing act_ViewEditor and
    // act_ViewSource.
    const char *group = "";  // actions of one group are mutually exclusive
    // Only the starting state; most editing actions are switched on and off afterwards as the
    // display changes.
    bool enabled = true;
};

// Hints differ from captions only in two rows: "Post" for act_BlogPost and "Save" for
// act_FileSaveAndClose.
inline constexpr EditorActionSpec kEditorActions[] = {
    // Ctrl with either Enter key, the main one or the keypad's.
    {"act_BlogPost", "Post Blog", "Post", "Ctrl+Return; Ctrl+Enter"},
    {"act_BlogConfigure", "Configure Publishers...", "", ""},
    {"act_ConfigurePelora", "Configure Pelora...", "", ""},
    {"act_ConfigureEmail", "Configure EMail...", "", ""},
    {"act_ConfigureProxy", "Configure Proxy Server...", "", ""},
    {"act_Help", "Pelora User Guide...", "", ""},
    {"act_FAQ", "Pelora FAQ...", "", ""},
    {"act_HelpAbout", "About Pelora...", "", ""},
    {"act_UploadFile", "Upload File...", "", ""},
    {"act_RefreshPosts", "Refresh Posts", "", ""},
    {"act_GetPost", "Get Post", "", ""},
    {"act_DeletePost", "Delete Post", "", ""},
    {"act_AdminBlog", "Publisher Administration...", "", ""},
    {"act_PostToEmail", "Post Email", "", ""},
    {"act_InsertHTML", "Insert HTML", "", ""},
    {"act_Kelvora", "Advertising", "", ""},
    {"act_Technorati", "Technorati", "", ""},
    {"act_Advert_Banner", "P Banner", "", "", true},
    {"act_KelvoraBannerDesigner", "Advertising Banner Designer", "", ""},
    {"act_FileSaveToFile", "Save To File...", "", "Ctrl+S"},
    {"act_FileLoadFromFile", "Load From File...", "", ""},
    {"act_FileSaveRTF", "Save as RTF...", "", ""},
    {"act_FilePrint", "Print", "", "Ctrl+P"},
    {"act_FilePreview", "Preview...", "", ""},
    {"act_FileClose", "Close", "", "Ctrl+F4"},
    {"act_FileSaveAndClose", "Save and Close", "Save", ""},
    {"act_SpellCheck", "Spell Check", "", "Ctrl+K"},
    {"act_Thesaurus", "Thesaurus", "", ""},
    {"act_SpellSetup", "Spell Setup...", "", ""},
    {"act_Cut", "Cut", "", "Ctrl+X"},
    {"act_Copy", "Copy", "", "Ctrl+C"},
    {"act_Paste", "Paste", "", "Ctrl+V"},
    {"act_Find", "Find...", "", "Ctrl+F"},
    {"act_EditUndo", "Undo", "", "Ctrl+Z"},
    {"act_EditRedo", "Redo", "", "Shift+Ctrl+Z"},
    {"act_Bold", "Bold", "", "Ctrl+B", true},
    {"act_Italic", "Italic", "", "Ctrl+I", true},
    {"act_Underline", "Underline", "", "Ctrl+U", true},
    {"act_FontSelect", "Select Font...", "", ""},
    {"act_HTMLAddHyperlink", "Add Hyperlink...", "", ""},
    {"act_HTMLAddImage", "Add Image...", "", "Shift+Ctrl+I"},
    {"act_HTMLAddHR", "Add HR", "", ""},
    {"act_Paragraph_Align_None", "None", "", "Ctrl+Q", true},
    {"act_Paragraph_Align_Left", "Left", "", "Ctrl+L", true},
    {"act_Paragraph_Align_Right", "Right", "", "Ctrl+R", true},
    {"act_Paragraph_Align_Center", "Center", "", "Ctrl+E", true},
    {"act_Paragraph_Align_Justify", "Justify", "", "Ctrl+J", true},
    {"act_Paragraph_Bullets_None", "None", "", "", true},
    {"act_Paragraph_Bullets_Bullets", "Bullets", "", "", true},
    {"act_Paragraph_Bullets_Numbers", "Numbers", "", "", true},
    {"act_Paragraph_Indent_Increase", "Increase Indent", "", "Ctrl+M"},
    {"act_Paragraph_Indent_Decrease", "Decrease Indent", "", "Shift+Ctrl+M"},
    {"act_ViewEditor", "WYSIWYG Editor", "", "", true, "view", false},
    {"act_ViewSource", "Source Code", "", "", true, "view", false},
    {"act_Table_Insert_Table", "Insert Table", "", ""},
    {"act_Table_Properties", "Properties", "", ""},
    {"act_Table_ShowGridlines", "Show Gridlines", "", "", true},
    {"act_Table_Insert_Row", "Insert Row", "", ""},
    {"act_Table_Insert_Column", "Insert Column", "", ""},
    {"act_Table_Insert_Cell", "Insert Cell", "", ""},
    {"act_Table_Delete_Row", "Delete Row", "", ""},
    {"act_Table_Delete_Column", "Delete Column", "", ""},
    {"act_Table_Delete_Cells", "Delete Cell(s)", "", ""},
    {"act_Table_MergeCells", "Merge Cells", "", ""},
    {"act_Table_SplitCells", "Split Cells", "", ""},
};

// The picture of each action: names of the freedesktop icon naming scheme,
// looked up in the system's icon theme (with a packaged theme as the
// fallback). The first name the theme holds is taken.
struct EditorActionIcon
{
    // Must equal a name in kEditorActions for the icon to reach that action.
    const char *name;
    // Tried left to right: for "cloud-upload; go-up", a theme that lacks cloud-upload gives
    // act_UploadFile the go-up picture.
    const char *icons; // "; " between alternatives
};

// One row for each row of kEditorActions, in the same order, so a new action needs a row added in
// both tables.
inline constexpr EditorActionIcon kEditorActionIcons[] = {
    {"act_BlogPost", "document-send"},
    {"act_BlogConfigure", "configure"},
    {"act_ConfigurePelora", "preferences-system"},
    {"act_ConfigureEmail", "mail-message"},
    {"act_ConfigureProxy", "preferences-system-network; network-server"},
    {"act_Help", "help-contents"},
    {"act_FAQ", "help-hint; help-contents"},
    {"act_HelpAbout", "help-about"},
    {"act_UploadFile", "cloud-upload; go-up"},
    {"act_RefreshPosts", "view-refresh"},
    {"act_GetPost", "document-open-remote; document-open"},
    {"act_DeletePost", "edit-delete"},
    {"act_AdminBlog", "applications-internet; internet-web-browser"},
    {"act_PostToEmail", "mail-send"},
    {"act_InsertHTML", "text-html; insert-text"},
    {"act_Kelvora", "view-pim-news; emblem-favorite"},
    {"act_Technorati", "tag; bookmark-new"},
    {"act_Advert_Banner", "insert-text-frame; insert-image"},
    {"act_KelvoraBannerDesigner", "draw-brush; applications-graphics"},
    {"act_FileSaveToFile", "document-save"},
    {"act_FileLoadFromFile", "document-open"},
    {"act_FileSaveRTF", "document-save-as"},
    {"act_FilePrint", "document-print"},
    {"act_FilePreview", "document-print-preview"},
    {"act_FileClose", "window-close"},
    {"act_FileSaveAndClose", "document-save-all; document-save"},
    {"act_SpellCheck", "tools-check-spelling"},
    {"act_Thesaurus", "accessories-dictionary; accessories-dictionary-symbolic; documentinfo"},
    {"act_SpellSetup", "configure; preferences-system"},
    {"act_Cut", "edit-cut"},
    {"act_Copy", "edit-copy"},
    {"act_Paste", "edit-paste"},
    {"act_Find", "edit-find"},
    {"act_EditUndo", "edit-undo"},
    {"act_EditRedo", "edit-redo"},
    {"act_Bold", "format-text-bold"},
    {"act_Italic", "format-text-italic"},
    {"act_Underline", "format-text-underline"},
    {"act_FontSelect", "preferences-desktop-font; format-text-color"},
    {"act_HTMLAddHyperlink", "insert-link"},
    {"act_HTMLAddImage", "insert-image"},
    {"act_HTMLAddHR", "insert-horizontal-rule"},
    {"act_Paragraph_Align_None", "edit-clear-all; edit-clear"},
    {"act_Paragraph_Align_Left", "format-justify-left"},
    {"act_Paragraph_Align_Right", "format-justify-right"},
    {"act_Paragraph_Align_Center", "format-justify-center"},
    {"act_Paragraph_Align_Justify", "format-justify-fill"},
    {"act_Paragraph_Bullets_None", "edit-clear-list; edit-clear"},
    {"act_Paragraph_Bullets_Bullets", "format-list-unordered"},
    {"act_Paragraph_Bullets_Numbers", "format-list-ordered"},
    {"act_Paragraph_Indent_Increase", "format-indent-more"},
    {"act_Paragraph_Indent_Decrease", "format-indent-less"},
    {"act_ViewEditor", "document-edit"},
    {"act_ViewSource", "text-x-html; code-context"},
    {"act_Table_Insert_Table", "insert-table"},
    {"act_Table_Properties", "document-properties"},
    {"act_Table_ShowGridlines", "view-grid"},
    {"act_Table_Insert_Row", "edit-table-insert-row-below"},
    {"act_Table_Insert_Column", "edit-table-insert-column-right"},
    {"act_Table_Insert_Cell", "insertcell; edit-table-cell-split"},
    {"act_Table_Delete_Row", "edit-table-delete-row"},
    {"act_Table_Delete_Column", "edit-table-delete-column"},
    {"act_Table_Delete_Cells", "deletecell; edit-table-delete-row"},
    {"act_Table_MergeCells", "edit-table-cell-merge"},
    {"act_Table_SplitCells", "edit-table-cell-split"},
};

// The window's own picture and the big buttons that carry no action.
inline constexpr const char *kEditorWindowIcon = "accessories-text-editor; text-editor";
// The same fallback syntax as the table rows: "configure" first, then "preferences-system", the
// same pair act_SpellSetup uses.
inline constexpr const char *kSettingsButtonIcon = "configure; preferences-system";
