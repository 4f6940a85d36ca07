#pragma once
// The WorkPad: the table of collected items that wait to become one post.
// Every drop package of the DropData folder is imported into WorkPad rows;
// the rows keep an explicit order (RecordOrder, 1..n), are composed in that
// order into the HTML of a new post through the templates of the current
// publish style, and the table is emptied again.
//
// The drop window's process and every editor process share the DropData
// folder and the WorkPad table. An import, and the composition and clearing
// that follow it, run under WorkPadLock, a lock file in the Data folder, so
// two processes never import the same package or clear each other's rows.
#include "store_publishing/DataRows.h"
#include "store_publishing/DataStore.h"

#include <QDateTime>

#include <exception>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

class SqliteDatabase;

// What the collected items need of the user interface, installed at start-up
// (setWorkPadUi). Until it is installed, a held lock is given up at once,
// failures are only logged and no wait cursor shows.
struct WorkPadUi
{
    // Another window holds the WorkPad lock; `holder` says who. True waits
    // for it again; false gives up.
    std::function<bool(const std::string &holder)> retryHeldLock;
    // Package files that could not be deleted: the whole report.
    std::function<void(const std::string &text)> reportUndeletedFiles;
    // Package files refused on reading (larger than any drop makes): the
    // whole report. The files stay in their folder.
    std::function<void(const std::string &text)> reportRefusedPackages;
    // An import the user waits for begins and ends.
    std::function<void()> beginWait;
    std::function<void()> endWait;
    // A failure of a deletion settled from the event loop, where no command
    // is there to catch it.
    std::function<void(std::exception_ptr failure)> handleFailure;
};
void setWorkPadUi(WorkPadUi ui);

// The uploader of dropped files: each line (a local file path) is replaced by
// the address of the uploaded file, or by empty text for a blank line, a
// cancelled upload or a failed one (after its own error box). This is the
// blog manager's uploadFiles with its upload dialogs.
using UploadFilesFn = std::function<void(std::vector<std::string> &lines)>;
// The uploader the import uses; the shell installs the blog manager's. While
// none is installed, packages of dropped files stay in the DropData folder.
void setWorkPadUploader(UploadFilesFn uploader);

// Called right after an import's rows and package names are committed and
// before any of its files is deleted. For tests that stop a process there;
// none is installed otherwise.
void setWorkPadCommitHook(std::function<void()> hook);

// How long the WorkPad lock is waited for before the user is asked.
inline constexpr int kWorkPadLockWaitMs = 3000;

// The WorkPad lock is held by another process (or another holder in this
// one) for longer than the caller would wait. The message says so in the
// words the user is shown.
class WorkPadBusy : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Holds the WorkPad lock file of the Data folder. Nests within
// one process. A lock whose process has died is taken over.
class WorkPadLock
{
public:
    // Waits at most waitMs for another holder to let go, then throws
    // WorkPadBusy. A lock file that cannot be used at all (no right to the
    // Data folder) throws std::runtime_error naming the file.
    explicit WorkPadLock(const DataStore &store, int waitMs = kWorkPadLockWaitMs);
    ~WorkPadLock();
    WorkPadLock(const WorkPadLock &) = delete;
    WorkPadLock &operator=(const WorkPadLock &) = delete;

    // The lock when it is free now; nullptr when another holder has it.
    // Never waits, so the drop window can poll it from its event loop.
    static std::unique_ptr<WorkPadLock> tryAcquire(const DataStore &store);

    static constexpr const char *kFileName = "WorkPad.lock";

private:
    std::string m_path;
};

// The table that records the package files whose rows are committed (or
// which were discarded) until the file is gone. Created by the data module.
inline constexpr const char *kImportedPackagesTable = "ImportedPackages";
void createImportedPackagesTable(SqliteDatabase &db);

// Imports every package file of the DropData folder in drop order, each into
// one row at the end of the WorkPad (a package of dropped files into one row
// per uploaded file). The rows of all packages and the names of their files
// are written in one transaction, and the files are deleted after it is
// committed: a process killed at any point leaves every package either
// imported once or still waiting, never both. A file that cannot be deleted
// is reported once and stays recorded, so it is never imported again. A file
// that does not load stays for the next import. Runs under WorkPadLock.
void importDroppedPackages(DataStore &store);

// Waits for package files still being deleted behind a composition and
// settles the outcome (reports files that could not go), then lets go of
// the WorkPad lock that the deletion kept. The event loop, the next import
// and the data module's end do this too.
void finishPackageDeletions();
// Used package files leave the package folder at once and are deleted from
// its ".used" folder on a thread of their own, which nothing waits for. This
// waits until that thread has nothing left to delete (benchmarks, tests).
void waitForUsedPackageSweep();

// A post made of the collected items.
struct CollectedPost
{
    std::string title;
    std::string html;
    // The UniqueIDs of the WorkPad rows the post was made of.
    std::vector<int64_t> rows;
};

// What keeps a composed post before the WorkPad forgets its items (the
// editor's draft file, PostDraft.h). Keeping it is the point from which the
// post, not the WorkPad, holds the items: a process killed after it and
// before the WorkPad is emptied leaves the rows in both places, and the next
// composition drops the rows a kept post holds instead of composing them a
// second time.
struct ComposedPostKeeper
{
    // The rows that posts kept earlier hold already.
    std::function<std::set<int64_t>()> heldRows;
    // Keeps the post durably; throws when it cannot, and then the items stay
    // in the WorkPad.
    std::function<void(const CollectedPost &post)> keep;
};

// The post the editor starts with (composeCollectedItems).
struct ComposedItems
{
    CollectedPost post;
    // False when the user gave up waiting for the WorkPad lock: the post is
    // then the blank post, and the items stay for later.
    bool composed = false;
    // Emptying the WorkPad after composing failed (a busy or read-only
    // database): the post is still the composed one, and the caller shows
    // this failure beside it.
    std::exception_ptr clearFailure;
};

// The editor's start with the collected items: under the WorkPad lock,
// import, compose and clear. The imported package files are deleted on a
// thread of their own meanwhile (after the commit, as always); the lock stays
// held until that deletion is settled. When another window holds the lock for
// longer than kWorkPadLockWaitMs the user is told and may retry or give up;
// giving up opens the blank post and leaves the items for later. With a
// keeper, the rows kept posts hold are dropped first, and the post is kept
// before the WorkPad is emptied; a failure to keep it escapes, and every item
// stays in the WorkPad.
ComposedItems composeCollectedItems(DataStore &store, const ComposedPostKeeper &keeper = {});

// "Clear Collected Items": deletes every WorkPad row and every package file,
// uploading nothing. The caller holds the WorkPad lock. Files that cannot be
// deleted are reported once and are never imported.
void discardCollectedItems(DataStore &store);

// One collected item placed at `position` (0 or less, or past the end: at the
// end). ItemType 2 takes `content` as the list of local files, uploads them
// and places one row per uploaded file. `creationDate` invalid means now.
// Returns false when a row could not be written (it is left out; rows placed
// before it stay).
bool addWorkPadItem(SqliteDatabase &db, int libraryID, int position, int itemType, const std::string &title,
                    const std::string &previewText, const std::string &itemURL, const std::string &sourceURL,
                    const QDateTime &creationDate, const std::string &content, const std::string &keyWords,
                    const std::string &categories, const std::string &comments);

// The highest RecordOrder; 0 for an empty table.
int lastRecordOrder(SqliteDatabase &db);
// The RecordOrder of the row with this UniqueID; 0 when no row has it.
int recordOrderOf(SqliteDatabase &db, int64_t uniqueId);
// Moves the row to position p (p < 1 or past the end: the last position),
// renumbering the others so the positions stay 1..n. With an id that no row
// has it opens a gap at p for a row to come (p < 1 or past the end: nothing
// moves). One write transaction.
void moveWorkPadItem(SqliteDatabase &db, int64_t uniqueId, int newPosition);

// The post made of all WorkPad rows in order: the title of the first row and
// the wrapped HTML; the blank post and an empty title without rows.
CollectedPost composeCollectedPost(DataStore &store);

// Deletes every WorkPad row.
void clearWorkPad(DataStore &store);
// Deletes the WorkPad rows with these UniqueIDs, in one transaction. The
// caller holds the WorkPad lock.
void dropWorkPadRows(SqliteDatabase &db, const std::set<int64_t> &ids);

// The page producers: a template expanded on one row of
// WorkPad (or Library). The first of each pair has topProducerHtmlTag as its
// tag handler; the second has none and expands the URL templates.
enum class ProducerKind { WorkPad, WorkPad2, Library, Library2 };
struct PageProducer
{
    ProducerKind kind;
    const DataRow &row;   // the current row
    const DataRow &style; // the current publish style
};

// Copies the template with each tag "<#name params>" replaced: by the
// column's display text when the tag has no parameters and names a column,
// then as the producer's handler decides. Replacements are not scanned again.
// A "<#" without its ">" stays as text.
std::string expandTemplate(const PageProducer &producer, const std::string &htmlTemplate);

// The tag handler of the WorkPad and Library producers (ProducerKind::WorkPad
// and ProducerKind::Library).
void topProducerHtmlTag(const PageProducer &sender, const std::string &tagString,
                        const std::vector<std::string> &tagParams, std::string &replaceText);

// "Folder", "Hyperlink", "Embedded File", "HTML", "Image Link"; empty for any
// other code.
std::string itemTypeName(int itemType);
// 4 (Image Link) for ".gif", ".jpg", ".jpeg" and ".png" in any case, else 1.
int itemTypeForFile(const std::string &fileName);
