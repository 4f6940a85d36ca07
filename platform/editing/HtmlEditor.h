#pragma once
// The HTML editing component: a WYSIWYG editor of one HTML document over
// Qt WebEngine. It is the only code that talks to the web engine; windows use
// this narrow API and never reach the view or the page behind it.
//
// Text crosses this API as Windows-1252 bytes. HTML read from the engine
// carries characters outside the code page as "&#N;".
//
// Writes (commands, insertions) are queued and run in order once the current
// document is ready. Reads that a caller needs at once (the document's HTML,
// table facts, the modified flag, a find) wait for the engine in one local
// event loop that ignores user input, bounded by `timeout`; they throw
// EditingError when the answer does not come. Command states never wait: they
// are pushed by the page whenever the selection or the content changes, and
// displayChanged() tells about it.
#include "platform/editing/EditCommand.h"
#include "platform/text/HtmlEscape.h"
#include "platform/system/OrdinaryError.h"

#include <QColor>
#include <QKeySequence>
#include <QList>
#include <QPointF>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

class QPageLayout;
class QPrinter;

// Registers the URL scheme the component hands its documents through. Call it
// once before the QApplication is created (the engine fixes its schemes when
// it starts); later calls do nothing.
void registerEditingScheme();

// A read or a file operation of the editing component that could not be done:
// the engine did not answer in time, the component was destroyed while
// waiting, a wait was asked for inside another wait, or a file failed. A page
// process that is slow, stopped or gone is no fault of the program: what
// escapes a command is an ordinary error box.
class EditingError : public OrdinaryError
{
public:
    using OrdinaryError::OrdinaryError;
};

// Font sizes in points that the engine's seven HTML font sizes stand for.
int fontSizeToPoints(int htmlSize);
int pointsToFontSize(int points);

// Alignment values: 0 none, 1 left, 2 center, 3 right, 4 full.
enum Justify { JustifyNone = 0, JustifyLeft = 1, JustifyCenter = 2, JustifyRight = 3, JustifyFull = 4 };

// Attributes of a table, as the table dialog edits them. A colour that is not
// valid means no colour.
struct HtmlTableAttrs
{
    int align = 0;          // 0 default, 1 left, 2 right, 3 center
    std::string background; // picture file name or address; empty for none
    QColor bgColor;
    QColor borderColor;
    uint8_t borderSize = 1;
    uint8_t cellPadding = 1;
    uint8_t cellSpacing = 1;
    uint16_t width = 100;
    bool widthInPercent = true;
};

struct HtmlTableCellAttrs
{
    int align = 0;  // 0 default, 1 left, 2 right, 3 center
    int vAlign = 0; // 0 default, 1 top, 2 middle, 3 bottom, 4 baseline
    bool noWrap = false;
    QColor borderColor;
    QColor bgColor;
    std::string background;
};

enum class CaretPlace { DocumentStart, DocumentEnd };

// The most cells a table may have; the commands refuse more, and a table of
// no rows or no columns.
inline constexpr int kMaxTableCells = 10000;
inline bool tableSizeAllowed(long long rows, long long columns)
{
    return rows >= 1 && columns >= 1 && rows * columns <= kMaxTableCells;
}

class HtmlEditor : public QWidget
{
    Q_OBJECT
public:
    explicit HtmlEditor(QWidget *parent = nullptr);
    ~HtmlEditor() override;

    // Seconds a document load or a read may take.
    int timeout = 5;

    // The records the table commands read and write (insertTable builds from
    // them, getTableInfo and getCellAttrs fill them).
    HtmlTableAttrs tableAttrs;
    HtmlTableCellAttrs tableCellAttrs;

    // --- Document -------------------------------------------------------
    // The document is loaded and takes commands.
    bool isReady() const;
    // A document is still loading (its pictures included).
    bool isBusy() const;
    void stopLoading();

    // Starts an empty document and raises newDocumentStarted() at once; a
    // handler that sets the HTML replaces the empty document. Before the
    // component is created, nothing happens: created() follows later.
    void newDocument();

    // Before the component has its first document ready, makes `html` that
    // first document without waiting (the empty one it starts with is
    // dropped): created() follows once it is ready, so a window that starts
    // with a post loads it once. Answers false, and does nothing, once the
    // component was created.
    bool presetDocumentHtml(const std::string &html);

    // Replaces the document and waits until it is ready. Answers false when
    // `timeout` passed first; the load goes on, and later calls wait for it.
    bool setDocumentHtml(const std::string &html);

    // The whole document: doctype, head and body.
    std::string documentHtml();
    // The body's inner HTML: what is published or mailed.
    std::string bodyHtml();
    // The whole document as the component last copied it from the page in
    // the background (documentCopied()), or as it was last handed to the
    // page: UTF-8 behind a byte-order mark. Never waits for the page, and
    // costs no copy (the bytes are shared), so a large post can be converted
    // and written on another thread.
    QByteArray lastCopiedDocument() const;

    // How a file load ended.
    enum class LoadResult { Loaded, Failed, Cancelled };
    // Loads a file's bytes; the engine reads its encoding (byte-order mark,
    // meta declaration, else Windows-1252). A file that cannot be read throws
    // EditingError before the document is touched. The load has no fixed
    // time limit: after a fifth of a second a progress box with Cancel shows
    // (user input is held back only until then).
    // A load that fails (the page process dies) or is cancelled puts back the
    // document that was there, with its modified flag.
    // Saves the document as UTF-8 with a byte-order mark, so the bytes decode
    // the same whatever it declares.
    LoadResult loadFromFile(const QString &path);
    void saveToFile(const QString &path);

    // The document changed since it was loaded or last marked unmodified.
    // Answered at once when the page has reported a change, or a key that
    // types went to it since; otherwise a read that waits for the page.
    bool isModified();
    void setModified(bool modified);
    // The modified flag as the page last told it, answered at once and never
    // waiting for the page: for showing (the window's mark), not for deciding
    // whether a post may be lost. displayChanged() tells when it changes.
    bool modifiedAsShown() const;

    // Keys that belong to the window around the component: pressed in the
    // document, they reach the window's shortcuts and never the engine (which
    // takes many Ctrl keys as line-editing keys).
    void setWindowShortcuts(const QList<QKeySequence> &keys);
    // Puts the keyboard focus into the document.
    void focusDocument();
    // Where the document is scrolled to, in CSS pixels.
    QPointF scrollPosition() const;
    // The process that renders the document; 0 while there is none.
    qint64 pageProcessId() const;
    // The copy of the document that comes back when the page process dies,
    // as UTF-8 behind a byte-order mark.
    QByteArray keptDocument() const;

    // --- Commands -------------------------------------------------------
    // Every editing command goes through here. `argument` is the font name,
    // the colour ("#rrggbb"), the address of a link or picture, the block
    // format ("p", "h1"...) or the size in points; the others take none. A
    // command that is not enabled does nothing.
    void execCommand(EditCommand command, const std::string &argument = {});

    // Inserts HTML (kept as it is, comments included) or plain text at the
    // caret. A selection is collapsed to its start first, so selected text is
    // not replaced.
    void insertHtmlAtCaret(const std::string &html);
    void insertTextAtCaret(const std::string &text);
    void placeCaret(CaretPlace where);
    // Selects the word at the caret and answers it (a read); with a
    // selection, the selected text. Words are found as the spelling check
    // finds them (splitWords, platform/spelling/Spelling.h). Empty when the caret is
    // in no word.
    std::string selectWordAtCaret();
    // Replaces the selection with plain text, as one step of the undo
    // history.
    void replaceSelection(const std::string &text);
    // Replaces characters of the body's text, as one step of the undo
    // history: `run` counts the stretches of text between two tags of
    // bodyHtml() (the content of scripts, styles, titles and text areas
    // excluded), `start` and `length` count characters of that stretch with
    // its entities read. Nothing happens unless they still hold `expected`;
    // an empty replacement deletes them.
    void replaceText(int run, int start, int length, const std::string &expected, const std::string &replacement);
    // Selects the next occurrence of text; false when there is none.
    bool findText(const std::string &text, bool caseSensitive = false, bool backward = false);

    // --- Pushed state (never waits; all false while not ready) -----------
    CommandStatus status(EditCommand command) const;
    bool canCut() const;
    bool canCopy() const;
    bool canPaste() const;
    bool canUndo() const;
    bool canRedo() const;
    bool isBold() const;
    bool isItalic() const;
    bool isUnderline() const;
    bool canBold() const;   // also false in a heading
    bool canItalic() const; // also false in a heading
    bool canUnderline() const;
    bool canHyperlink() const;
    bool canImage() const;
    bool canHorizontalLine() const;
    bool canIndent() const;
    bool canOutdent() const;
    bool isBulleted() const;
    bool isNumbered() const;
    bool canBullet() const;
    bool canNumber() const;
    void toggleBullets();
    void toggleNumbers();
    void setBulleted(bool on);
    void setNumbered(bool on);
    int justify() const;
    void setJustify(int value);
    bool canJustify(int value) const;
    std::string fontName() const;
    void setFontName(const std::string &name);
    int fontSize() const; // points; 0 when unknown
    void setFontSize(int points);
    QColor foreColor() const; // invalid when indeterminate
    void setForeColor(const QColor &colour);
    bool canSetFontName() const;
    bool canSetFontSize() const;
    bool canSetForeColor() const;
    bool canFontDialog() const;
    std::string blockFormat() const;
    // The document itself has the keyboard focus (the page has taken it, not
    // only the widget).
    bool documentHasFocus() const;

    // --- Tables ----------------------------------------------------------
    bool isInTableCell() const;
    bool canInsertTable() const;
    bool canInsertRow() const;
    bool canInsertColumn() const;
    bool canInsertCell() const;
    bool canDeleteRows() const;
    bool canDeleteColumns() const;
    bool canDeleteCells() const;
    bool canMergeCells() const;
    bool canSplitCell() const;
    bool canTableProperties() const;
    // The table at the caret: counts and caption, its attributes into
    // tableAttrs. False when the caret is in no table.
    bool getTableInfo(int &rows, int &columns, std::string &caption);
    // Each change of a table below is one step of the undo history. A size
    // that tableSizeAllowed() refuses changes nothing.
    void setTableInfo(int rows, int columns, const std::string &caption);
    // Size, caption, tableAttrs and (when withCell) tableCellAttrs on the
    // cell at the caret, all in one step. Attributes are written only where
    // the table had them or their value is not the empty one.
    void setTableProperties(int rows, int columns, const std::string &caption, bool withCell);
    void applyTableAttrs();
    // The cell at the caret into tableCellAttrs; false outside a cell.
    bool getCellAttrs();
    void applyCellAttrs();
    void insertTable(int rows, int columns, const std::string &caption);

    // Gridlines of tables, for display only: never part of the HTML.
    bool showBorders() const;
    void setShowBorders(bool on);

    // --- Printing --------------------------------------------------------
    // Both wait until the engine has laid out every page (up to six times
    // `timeout`); false when it failed or took longer. Gridlines are not
    // printed unless shown.
    bool printToPdf(const QString &path);
    bool printToPdf(const QString &path, const QPageLayout &layout);
    bool print(QPrinter *printer);

signals:
    // The selection, the caret, the format or the content changed.
    void displayChanged();
    // The engine has its first document ready.
    void created();
    // newDocument() started an empty document.
    void newDocumentStarted();
    // The current document finished loading, pictures included.
    void documentComplete();
    // A new document was handed to the engine.
    void documentLoadStarted();
    // The engine has taken the document last handed to it in (its address
    // is committed) and lays it out now.
    void documentCommitted();
    // The user asked for the document's context menu at a point of the screen.
    void contextMenuRequested(const QPoint &globalPos);
    // The page process ended unexpectedly; the document was put back as it
    // was last read from the page.
    void documentRestored();
    // A background copy of the changed document arrived
    // (lastCopiedDocument()).
    void documentCopied();

private:
    struct Private;
    friend struct Private;
    std::unique_ptr<Private> d;
};
