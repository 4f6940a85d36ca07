#pragma once
// The editor window's command table: one row per action, in the order of the
// window's action list. Handlers are bound by the window by action name.
#include <QKeySequence>

struct EditorActionSpec
{
    const char *name;
    const char *caption;
    const char *hint;        // empty: the caption becomes the hint
    const char *shortcut;    // portable text of QKeySequence ("; " between several), empty for none
    bool checkable = false;
    const char *group = "";  // actions of one group are mutually exclusive
    bool enabled = true;
};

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
