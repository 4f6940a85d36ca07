#pragma once
// File commands of the editor window: Load From File..., Save To File...,
// Save as RTF..., Print, Preview..., Close and Save and Close, with the two
// file routines behind them.
#include <QString>

#include <functional>
#include <string>

class QPrinter;
class QPrintPreviewDialog;
class QWidget;
class EditorWindow;

namespace FileCommands {

// What a file dialog is asked for.
struct FileDialogRequest
{
    bool save = false;
    QString filter;        // Qt form, e.g. "HTML Files (*.htm *.html)"
    QString defaultSuffix; // without the dot
    QString fileName;      // the name the dialog starts at
    bool confirmOverwrite = true;
};

// Shows a file dialog and answers the chosen name, empty when cancelled.
using FileDialogFunction = std::function<QString(QWidget *parent, const FileDialogRequest &request)>;
// Replaces the file dialogs (tests answer with a name); nullptr restores
// the standard ones.
void setEditorFileDialog(FileDialogFunction dialog);

// Shows the print dialog for the printer; true when the user chose to print.
using PrintDialogFunction = std::function<bool(QWidget *parent, QPrinter &printer)>;
void setEditorPrintDialog(PrintDialogFunction dialog);
// Runs the print preview dialog; the default shows it modally.
using PreviewFunction = std::function<void(QPrintPreviewDialog &dialog)>;
void setEditorPreview(PreviewFunction preview);

inline constexpr const char *kFileNotFound = "File Not found.";
inline constexpr const char *kOnlyHtmlDocuments = "Only supporting HTML documents currently.";

// Loads an .htm/.html file into the editor (see the messages above). A file
// that cannot be read or a load that fails is reported in an error box; a
// load that fails or is cancelled keeps the document and its file name.
bool loadFromHtmlFile(EditorWindow &w, const std::string &fileName);
// Saves the document as HTML; an empty name asks for one (Save To File...)
// and answers false. A file that cannot be written is reported in an error
// box and answers false.
bool saveToHtmlFile(EditorWindow &w, const std::string &fileName);

// The name the Open and Save dialogs start at: the file last loaded or saved.
std::string editorDialogFileName(const EditorWindow &w);
// The window's modal result as Close (2, Cancel) and Save and Close (1, OK)
// set it; 0 before either.
int editorModalResult(const EditorWindow &w);

// The display modes the document allows (bit 0 WYSIWYG, bit 1 source), with
// the view commands enabled to match.
void allowViewModes(EditorWindow &w, unsigned char modes);
// Shows the document in a mode it allows (0 WYSIWYG, 1 source), or says it
// cannot; the view commands show the mode in force either way.
void switchViewMode(EditorWindow &w, unsigned char mode);

void loadFromFile(EditorWindow &w);
void saveToFile(EditorWindow &w);
void saveAsRtf(EditorWindow &w);
void print(EditorWindow &w);
void printPreview(EditorWindow &w);
void closePost(EditorWindow &w);
void saveAndClose(EditorWindow &w);
void bindFileCommands(EditorWindow &w);

} // namespace FileCommands
