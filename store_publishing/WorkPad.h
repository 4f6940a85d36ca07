#pragma once
// The WorkPad: the table of collected items that wait to become one post.
// The data module imports every drop package of the DropData folder into
// WorkPad rows, keeps the rows in an explicit order (RecordOrder, 1..n),
// composes them in that order into the HTML of a new post through the
// templates of the current publish style, and empties the table again.
//
// The drop window's process and every editor process share the DropData
// folder and the WorkPad table. An import, and the composition and clearing
// that follow it, run under WorkPadLock, a lock file in the Data folder, so
// two processes never import the same package or clear each other's rows.
#include "store_publishing/DataRows.h"

#include <QDateTime>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class SqliteDatabase;
class Tdm_Pelora;

// The uploader of dropped files: each line (a local file path) is replaced by
// the address of the uploaded file, or by empty text for a blank line, a
// cancelled upload or a failed one (after its own error box). This is the
// blog manager's UploadFiles with its upload dialogs.
using UploadFilesFn = std::function<void(std::vector<std::string> &lines)>;
// The uploader the import uses; the shell installs the blog manager's. While
// none is installed, packages of dropped files stay in the DropData folder.
void SetWorkPadUploader(UploadFilesFn uploader);

// Holds the WorkPad lock file of the data module's Data folder, waiting for
// another process to release it. Nests within one process.
class WorkPadLock
{
public:
    explicit WorkPadLock(const Tdm_Pelora &dm);
    ~WorkPadLock();
    WorkPadLock(const WorkPadLock &) = delete;
    WorkPadLock &operator=(const WorkPadLock &) = delete;

    static constexpr const char *FileName = "WorkPad.lock";

private:
    std::string m_path;
};

// Imports every package file of the DropData folder in drop order, each into
// one row at the end of the WorkPad (a package of dropped files into one row
// per uploaded file). A package file is deleted only after its rows are
// committed; one that does not load, or whose rows cannot be written, stays
// for the next import. Runs under WorkPadLock.
void ImportDroppedPackages(Tdm_Pelora &dm);

// One collected item placed at `position` (0 or less, or past the end: at the
// end). ItemType 2 takes `content` as the list of local files, uploads them
// and places one row per uploaded file. `creationDate` invalid means now.
// Returns false when a row could not be written (it is left out; rows placed
// before it stay).
bool AddWorkPadItem(SqliteDatabase &db, int libraryID, int position, int itemType, const std::string &title,
                    const std::string &previewText, const std::string &itemURL, const std::string &sourceURL,
                    const QDateTime &creationDate, const std::string &content, const std::string &keyWords,
                    const std::string &categories, const std::string &comments);

// The highest RecordOrder; 0 for an empty table.
int LastRecordOrder(SqliteDatabase &db);
// The RecordOrder of the row with this UniqueID; 0 when no row has it.
int RecordOrderOf(SqliteDatabase &db, int64_t uniqueId);
// Moves the row to position p (p < 1 or past the end: the last position),
// renumbering the others so the positions stay 1..n. With an id that no row
// has it opens a gap at p for a row to come (p < 1 or past the end: nothing
// moves). One write transaction.
void MoveWorkPadItem(SqliteDatabase &db, int64_t uniqueId, int newPosition);

// The post made of all WorkPad rows in order: the title of the first row and
// the wrapped HTML; the blank post and an empty title without rows.
void ComposeCollectedPost(Tdm_Pelora &dm, std::string &title, std::string &html);

// Deletes every WorkPad row.
void ClearWorkPad(Tdm_Pelora &dm);

// The page producers of the data module: a template expanded on one row of
// WorkPad (or Library). The first of each pair has TopProducerHTMLTag as its
// tag handler; the second has none and expands the URL templates.
enum class ProducerKind { WorkPad, WorkPad2, Library, Library2 };
struct PageProducer
{
    ProducerKind kind;
    const DataRow &row;    // the current row
    const DataRow &style;  // the current publish style
};

// Copies the template with each tag "<#name params>" replaced: by the
// column's display text when the tag has no parameters and names a column,
// then as the producer's handler decides. Replacements are not scanned again.
// A "<#" without its ">" stays as text.
std::string ExpandTemplate(const PageProducer &producer, const std::string &htmlTemplate);

// The tag handler of dspp_WorkPad and dspp_Library.
void TopProducerHTMLTag(const PageProducer &sender, const std::string &tagString,
                        const std::vector<std::string> &tagParams, std::string &replaceText);

// "Folder", "Hyperlink", "Embedded File", "HTML", "Image Link"; empty for any
// other code.
std::string ItemTypeName(int itemType);
// 4 (Image Link) for ".gif", ".jpg", ".jpeg" and ".png" in any case, else 1.
int ItemTypeForFile(const std::string &fileName);
