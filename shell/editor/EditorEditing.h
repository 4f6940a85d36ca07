#pragma once
// The editing side of the editor window: clipboard, undo, find, formatting,
// links, pictures, lines, alignment, lists, indentation, the font controls,
// the view modes and page changes, and the one routine that enables and
// checks the commands from the state of the editing component.
//
// Everything works on the window's editing component; the window's own files
// only call bindEditingCommands() once its actions and component exist.
#include <QColor>

#include <functional>
#include <string>

class QAction;
class QObject;
class QWidget;
class EditorWindow;

namespace EditingCommands {

// Connects the editing actions, the font controls, the component's display
// changes and the page control's page changes of the window to the handlers
// below, each through guarded().
void bindEditingCommands(EditorWindow &w);

// --- Dialogs -------------------------------------------------------------
// The font and colour choosers block in their own modal loop; tests replace
// them. A member left empty uses the standard Qt dialog.
struct EditorFontChoice
{
    std::string name; // Windows-1252
    int points = 0;   // 0: leave the size alone
    bool bold = false;
    bool italic = false;
    bool underline = false;
};

struct EditingDialogs
{
    // Shows `font` as the selection has it; true with the user's choice in it.
    std::function<bool(QWidget *parent, EditorFontChoice &font)> chooseFont;
    // Shows `colour`; true with the chosen colour in it.
    std::function<bool(QWidget *parent, QColor &colour)> chooseColour;
};
void setEditingDialogs(EditingDialogs dialogs);

// --- Action handlers -----------------------------------------------------
void undo(EditorWindow &w);
void redo(EditorWindow &w);
void cut(EditorWindow &w);
void copy(EditorWindow &w);
void paste(EditorWindow &w);
void find(EditorWindow &w);
void bold(EditorWindow &w);
void italic(EditorWindow &w);
void underline(EditorWindow &w);
void selectFont(EditorWindow &w);
void addHyperlink(EditorWindow &w);
void addImage(EditorWindow &w);
void addHorizontalRule(EditorWindow &w);
void increaseIndent(EditorWindow &w);
void decreaseIndent(EditorWindow &w);
// Sender is one of the three bullet actions.
void changeBullets(EditorWindow &w, QAction *sender);
// Sender is one of the five alignment actions; its checked state says
// whether its paragraph already has that alignment.
void changeAlign(EditorWindow &w, QAction *sender);
// Sender is one of the two view actions: setViewMode (EditorFiles.h) with
// 1 for "Source Code", else 0.
void changeViewMode(EditorWindow &w, QAction *sender);

// --- Font controls -------------------------------------------------------
// Applies the change of one font control (fontNameBox, fontSizeBox or
// fontColorBox) to the selection, unless the controls are being filled.
void updateFont(EditorWindow &w, QObject *sender);
// The colour the font colour box shows (invalid: none), and setting it
// without applying it.
QColor fontColorBoxColor(const EditorWindow &w);
void setFontColorBoxColor(EditorWindow &w, const QColor &colour);

// --- View modes and pages ------------------------------------------------
// Runs before the page control shows newPage: the source page gets the
// document's HTML.
void pageChanging(EditorWindow &w, QWidget *newPage);
// Shows one page of the page control, with its changing handler first.
void showEditorPage(EditorWindow &w, QWidget *page);

// --- Action states -------------------------------------------------------
// Enables and checks every editing action and font control from the
// component's state on the WYSIWYG page; disables them on the others.
void editorDisplayChanged(EditorWindow &w);
// True while the font controls are being filled or one's change is applied.
bool isFontUpdating(const EditorWindow &w);

} // namespace EditingCommands
