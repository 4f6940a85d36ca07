#include "shell/editor/EditorFiles.h"

#include "shell/editor/EditorCommandBinding.h"

#include "foundation/AppPaths.h"
#include "foundation/HtmlText.h"
#include "foundation/Rtf.h"
#include "platform/text/Cp1252.h"
#include "platform/system/FileWrite.h"
#include "platform/widgets/ErrorHandling.h"
#include "platform/widgets/MessageService.h"
#include "platform/text/StringUtils.h"
#include "platform/editing/HtmlEditor.h"
#include "shell/editor/EditorWindow.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QSaveFile>

namespace FileCommands {

namespace {

const QString kHtmlFilter = QStringLiteral("HTML Files (*.htm *.html)");
const QString kRtfFilter = QStringLiteral("RTF Files (*.rtf)");

// What the window keeps for these commands besides its own values: the
// name both file dialogs start at and the modal result. A child of the window,
// so it lives and dies with it.
class FileCommandState : public QObject
{
public:
    using QObject::QObject;
    std::string dialogFileName;
    int modalResult = 0;
};

FileCommandState &state(const EditorWindow &w)
{
    auto *s = w.findChild<FileCommandState *>(QStringLiteral("FileCommandState"), Qt::FindDirectChildrenOnly);
    if (!s) {
        s = new FileCommandState(const_cast<EditorWindow *>(&w));
        s->setObjectName(QStringLiteral("FileCommandState"));
    }
    return *s;
}

QString standardFileDialog(QWidget *parent, const FileDialogRequest &r)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(r.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(r.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilter(r.filter);
    dialog.setDefaultSuffix(r.defaultSuffix);
    if (!r.confirmOverwrite)
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (!r.fileName.isEmpty())
        dialog.selectFile(r.fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

bool standardPrintDialog(QWidget *parent, QPrinter &printer)
{
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

FileDialogFunction &fileDialog()
{
    static FileDialogFunction f = standardFileDialog;
    return f;
}

PrintDialogFunction &printDialog()
{
    static PrintDialogFunction f = standardPrintDialog;
    return f;
}

PreviewFunction &previewRunner()
{
    static PreviewFunction f = [](QPrintPreviewDialog &d) { d.exec(); };
    return f;
}

// The extension from the last dot of the file's name.
std::string extensionOf(const std::string &fileName)
{
    const std::string name = pathFileName(fileName);
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

void fileDone(EditorWindow &w, const std::string &fileName)
{
    w.setCurrentFileName(fileName);
    state(w).dialogFileName = fileName;
}

// Why a file cannot be written there, before anything is tried: a folder
// that does not exist is named as such.
std::string writeProblem(const QString &path)
{
    const QFileInfo info(path);
    if (!info.absoluteDir().exists())
        return "The folder \"" + cp1252::fromUnicode(QDir::toNativeSeparators(info.absolutePath()))
               + "\" does not exist.";
    return {};
}

void reportWriteFailure(const QString &path, const std::string &why)
{
    showMessageBox(MessageKind::Error, "The file \"" + cp1252::fromUnicode(QDir::toNativeSeparators(path))
                                           + "\" could not be saved.\n" + why);
}

} // namespace

void setEditorFileDialog(FileDialogFunction dialog)
{
    fileDialog() = dialog ? std::move(dialog) : FileDialogFunction(standardFileDialog);
}

void setEditorPrintDialog(PrintDialogFunction dialog)
{
    printDialog() = dialog ? std::move(dialog) : PrintDialogFunction(standardPrintDialog);
}

void setEditorPreview(PreviewFunction preview)
{
    previewRunner() = preview ? std::move(preview) : PreviewFunction([](QPrintPreviewDialog &d) { d.exec(); });
}

std::string editorDialogFileName(const EditorWindow &w)
{
    return state(w).dialogFileName;
}

int editorModalResult(const EditorWindow &w)
{
    return state(w).modalResult;
}

void allowViewModes(EditorWindow &w, unsigned char modes)
{
    w.setAllowedViewModes(modes);
    w.action("viewSource")->setEnabled(modes & 2);
    w.action("viewEditor")->setEnabled(modes & 1);
}

void switchViewMode(EditorWindow &w, unsigned char mode)
{
    if (mode > 1 || !(w.allowedViewModes() & (1u << mode)))
        showMessage("Unable to switch to that display mode with current document.");
    else
        w.setViewMode(mode);
    w.action(w.viewMode() == 0 ? "viewEditor" : "viewSource")->setChecked(true);
}

bool loadFromHtmlFile(EditorWindow &w, const std::string &fileName)
{
    const QString path = toQtPath(fileName);
    if (!QFileInfo(path).isFile()) {
        showMessage(kFileNotFound);
        return false;
    }
    const std::string ext = extensionOf(fileName);
    if (!strings::equalsIgnoringCase(ext, ".htm") && !strings::equalsIgnoringCase(ext, ".html")) {
        showMessage(kOnlyHtmlDocuments);
        return false;
    }
    if (!w.mayReplacePost("load the file"))
        return false;
    allowViewModes(w, 3);
    switchViewMode(w, 0);
    // A load that does not end well leaves the document and its file name
    // as they were: the component puts the document back.
    HtmlEditor::LoadResult result;
    try {
        result = w.htmlEditor()->loadFromFile(path);
    } catch (const EditingError &e) {
        showMessageBox(MessageKind::Error, e.what());
        return false;
    }
    switch (result) {
    case HtmlEditor::LoadResult::Loaded:
        fileDone(w, fileName);
        return true;
    case HtmlEditor::LoadResult::Cancelled:
        return false;
    case HtmlEditor::LoadResult::Failed:
        break;
    }
    showMessageBox(MessageKind::Error, "The file \"" + fileName
                                           + "\" could not be loaded: the editor's page stopped while loading it. "
                                             "The document is as it was before.");
    return false;
}

bool saveToHtmlFile(EditorWindow &w, const std::string &fileName)
{
    if (fileName.empty()) {
        saveToFile(w);
        return false;
    }
    const QString path = toQtPath(fileName);
    std::string problem = writeProblem(path);
    if (problem.empty()) {
        try {
            // The file is UTF-8 with a byte-order mark, so the charset the
            // document declares is made to say so: other programs read by it.
            const std::string html = declareUtf8Charset(w.htmlEditor()->documentHtml());
            problem = writeFileWhole(path, "\xEF\xBB\xBF" + cp1252::toUtf8(html));
        } catch (const EditingError &e) {
            problem = e.what();
        }
    }
    if (!problem.empty()) {
        reportWriteFailure(path, problem);
        return false;
    }
    // What is in the file is no longer a change that could be lost.
    w.htmlEditor()->setModified(false);
    w.removeDraft();
    fileDone(w, fileName);
    return true;
}

void loadFromFile(EditorWindow &w)
{
    const QString name = fileDialog()(&w, {false, kHtmlFilter, QStringLiteral("htm"), toQtPath(state(w).dialogFileName),
                                           true});
    if (!name.isEmpty())
        loadFromHtmlFile(w, fromQtPath(name));
}

void saveToFile(EditorWindow &w)
{
    const QString name = fileDialog()(&w, {true, kHtmlFilter, QStringLiteral("htm"), toQtPath(state(w).dialogFileName),
                                           true});
    if (!name.isEmpty())
        saveToHtmlFile(w, fromQtPath(name));
}

void saveAsRtf(EditorWindow &w)
{
    const QString name = fileDialog()(&w, {true, kRtfFilter, QStringLiteral("rtf"), QString(), false});
    if (name.isEmpty())
        return;
    // Relative pictures are read as the document's own file names them,
    // else as they would be beside the RTF file.
    RtfPictureSources pictures;
    pictures.documentFolder = fromQtPath(
        QFileInfo(w.currentFileName().empty() ? name : toQtPath(w.currentFileName())).absolutePath());
    pictures.fetch = fetchWebPicture;
    const std::string rtf = convertToRtf(w.htmlEditor()->documentHtml(), pictures);
    std::string problem = writeProblem(name);
    if (problem.empty())
        problem = writeFileWhole(name, rtf);
    if (!problem.empty())
        reportWriteFailure(name, problem);
}

void print(EditorWindow &w)
{
    if (!w.htmlEditor()->isReady())
        return;
    QPrinter printer(QPrinter::HighResolution);
    if (!printDialog()(&w, printer))
        return;
    // Printed to a PDF file, the engine writes the PDF itself: its text stays
    // text, where the printer path would draw each page as a picture.
    const bool ok = printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()
                        ? w.htmlEditor()->printToPdf(printer.outputFileName(), printer.pageLayout())
                        : w.htmlEditor()->print(&printer);
    if (!ok)
        showMessageBox(MessageKind::Error, "The document could not be printed.");
}

void printPreview(EditorWindow &w)
{
    if (!w.htmlEditor()->isReady())
        return;
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog dialog(&printer, &w);
    HtmlEditor *edit = w.htmlEditor();
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, edit,
                     [edit](QPrinter *p) { guarded([&] { edit->print(p); }); });
    previewRunner()(dialog);
}

void closePost(EditorWindow &w)
{
    state(w).modalResult = 2;
    w.close();
}

void saveAndClose(EditorWindow &w)
{
    // Ends a modal run of the window; shown as the main window it stays open.
    state(w).modalResult = 1;
}

void bindFileCommands(EditorWindow &w)
{
    bindEditorHandlers(w, {
                              {"loadFromFile", loadFromFile},
                              {"saveToFile", saveToFile},
                              {"saveAsRtf", saveAsRtf},
                              {"print", print},
                              {"printPreview", printPreview},
                              {"closePost", closePost},
                              {"saveAndClose", saveAndClose},
                          });
}

} // namespace FileCommands
