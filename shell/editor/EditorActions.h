#pragma once
// The editor window's command table: one row per action, in the order of the
// window's action list. Handlers are bound by the window by action name.
#include <QKeySequence>

struct EditorActionSpec
{
    const char *name;
    const char *caption;
    const char *hint;     // empty: the caption becomes the hint
    const char *shortcut; // portable text of QKeySequence ("; " between several), empty for none
    bool checkable = false;
    const char *group = ""; // actions of one group are mutually exclusive
    bool enabled = true;
};

inline constexpr EditorActionSpec kEditorActions[] = {
    // Ctrl with either Enter key, the main one or the keypad's.
    {"publishPost", "Post Blog", "Post", "Ctrl+Return; Ctrl+Enter"},
    {"configurePublishers", "Configure Publishers...", "", ""},
    {"configureProgram", "Configure Pelora...", "", ""},
    {"configureEmail", "Configure EMail...", "", ""},
    {"configureProxy", "Configure Proxy Server...", "", ""},
    {"showHelp", "Pelora User Guide...", "", ""},
    {"showFaq", "Pelora FAQ...", "", ""},
    {"showAbout", "About Pelora...", "", ""},
    {"uploadFile", "Upload File...", "", ""},
    {"refreshPosts", "Refresh Posts", "", ""},
    {"getPost", "Get Post", "", ""},
    {"deletePost", "Delete Post", "", ""},
    {"administerBlog", "Publisher Administration...", "", ""},
    {"postToEmail", "Post Email", "", ""},
    {"insertHtml", "Insert HTML", "", ""},
    {"configureAdvertising", "Advertising", "", ""},
    {"insertTechnoratiTags", "Technorati", "", ""},
    {"toggleAdvertisingBanner", "P Banner", "", "", true},
    {"openBannerDesigner", "Advertising Banner Designer", "", ""},
    {"saveToFile", "Save To File...", "", "Ctrl+S"},
    {"loadFromFile", "Load From File...", "", ""},
    {"saveAsRtf", "Save as RTF...", "", ""},
    {"print", "Print", "", "Ctrl+P"},
    {"printPreview", "Preview...", "", ""},
    {"closePost", "Close", "", "Ctrl+F4"},
    {"saveAndClose", "Save and Close", "Save", ""},
    {"spellCheck", "Spell Check", "", "Ctrl+K"},
    {"thesaurus", "Thesaurus", "", ""},
    {"spellSetup", "Spell Setup...", "", ""},
    {"cut", "Cut", "", "Ctrl+X"},
    {"copy", "Copy", "", "Ctrl+C"},
    {"paste", "Paste", "", "Ctrl+V"},
    {"find", "Find...", "", "Ctrl+F"},
    {"undo", "Undo", "", "Ctrl+Z"},
    {"redo", "Redo", "", "Shift+Ctrl+Z"},
    {"bold", "Bold", "", "Ctrl+B", true},
    {"italic", "Italic", "", "Ctrl+I", true},
    {"underline", "Underline", "", "Ctrl+U", true},
    {"selectFont", "Select Font...", "", ""},
    {"addHyperlink", "Add Hyperlink...", "", ""},
    {"addImage", "Add Image...", "", "Shift+Ctrl+I"},
    {"addHorizontalRule", "Add HR", "", ""},
    {"alignNone", "None", "", "Ctrl+Q", true},
    {"alignLeft", "Left", "", "Ctrl+L", true},
    {"alignRight", "Right", "", "Ctrl+R", true},
    {"alignCenter", "Center", "", "Ctrl+E", true},
    {"alignJustify", "Justify", "", "Ctrl+J", true},
    {"noList", "None", "", "", true},
    {"bulletList", "Bullets", "", "", true},
    {"numberedList", "Numbers", "", "", true},
    {"increaseIndent", "Increase Indent", "", "Ctrl+M"},
    {"decreaseIndent", "Decrease Indent", "", "Shift+Ctrl+M"},
    {"viewEditor", "WYSIWYG Editor", "", "", true, "view", false},
    {"viewSource", "Source Code", "", "", true, "view", false},
    {"insertTable", "Insert Table", "", ""},
    {"tableProperties", "Properties", "", ""},
    {"showGridlines", "Show Gridlines", "", "", true},
    {"insertRow", "Insert Row", "", ""},
    {"insertColumn", "Insert Column", "", ""},
    {"insertCell", "Insert Cell", "", ""},
    {"deleteRow", "Delete Row", "", ""},
    {"deleteColumn", "Delete Column", "", ""},
    {"deleteCells", "Delete Cell(s)", "", ""},
    {"mergeCells", "Merge Cells", "", ""},
    {"splitCells", "Split Cells", "", ""},
};

// The picture of each action: names of the freedesktop icon naming scheme,
// all of them monochrome action pictures of Breeze (the theme the program
// installs), so that every command is drawn in one style at one weight. The
// big buttons' names have pictures drawn for 32 pixels, the others for 16.
struct EditorActionIcon
{
    const char *name;
    const char *icons; // "; " between alternatives
};

inline constexpr EditorActionIcon kEditorActionIcons[] = {
    {"publishPost", "document-share"},
    {"configurePublishers", "configure"},
    {"configureProgram", "settings-configure"},
    {"configureEmail", "mail-message"},
    {"configureProxy", "network-connect"},
    {"showHelp", "help-contents"},
    {"showFaq", "help-hint"},
    {"showAbout", "help-about"},
    {"uploadFile", "cloud-upload"},
    {"refreshPosts", "view-refresh"},
    {"getPost", "document-open-remote"},
    {"deletePost", "edit-delete"},
    {"administerBlog", "globe"},
    {"postToEmail", "mail-send"},
    {"insertHtml", "document-import"},
    {"configureAdvertising", "dialog-messages"},
    {"insertTechnoratiTags", "mail-tagged"},
    {"toggleAdvertisingBanner", "insert-text-frame"},
    {"openBannerDesigner", "draw-brush"},
    {"saveToFile", "document-save"},
    {"loadFromFile", "document-open"},
    {"saveAsRtf", "document-save-as"},
    {"print", "document-print"},
    {"printPreview", "document-print-preview"},
    {"closePost", "window-close"},
    {"saveAndClose", "document-save-all"},
    {"spellCheck", "tools-check-spelling"},
    {"thesaurus", "accessories-dictionary-symbolic"},
    {"spellSetup", "configure"},
    {"cut", "edit-cut"},
    {"copy", "edit-copy"},
    {"paste", "edit-paste"},
    {"find", "edit-find"},
    {"undo", "edit-undo"},
    {"redo", "edit-redo"},
    {"bold", "format-text-bold"},
    {"italic", "format-text-italic"},
    {"underline", "format-text-underline"},
    {"selectFont", "font"},
    {"addHyperlink", "insert-link"},
    {"addImage", "insert-image"},
    {"addHorizontalRule", "insert-horizontal-rule"},
    {"alignNone", "edit-clear-all"},
    {"alignLeft", "format-justify-left"},
    {"alignRight", "format-justify-right"},
    {"alignCenter", "format-justify-center"},
    {"alignJustify", "format-justify-fill"},
    {"noList", "edit-clear-list"},
    {"bulletList", "format-list-unordered"},
    {"numberedList", "format-list-ordered"},
    {"increaseIndent", "format-indent-more"},
    {"decreaseIndent", "format-indent-less"},
    {"viewEditor", "document-edit"},
    {"viewSource", "code-context"},
    {"insertTable", "insert-table"},
    {"tableProperties", "document-properties"},
    {"showGridlines", "view-grid"},
    {"insertRow", "edit-table-insert-row-below"},
    {"insertColumn", "edit-table-insert-column-right"},
    {"insertCell", "insertcell"},
    {"deleteRow", "edit-table-delete-row"},
    {"deleteColumn", "edit-table-delete-column"},
    {"deleteCells", "deletecell"},
    {"mergeCells", "edit-table-cell-merge"},
    {"splitCells", "edit-table-cell-split"},
};

// The big button that carries no action, and the font colour entry of
// Edit > Font. (The window's own picture is the program's: applicationIcon().)
inline constexpr const char *kSettingsButtonIcon = "configure";
inline constexpr const char *kFontColorIcon = "format-text-color";
