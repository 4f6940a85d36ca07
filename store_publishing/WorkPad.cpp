#include "store_publishing/WorkPad.h"

#include "foundation/AppPaths.h"
#include "foundation/IdGenerator.h"
#include "foundation/ContentPackager.h"
#include "foundation/DropData.h"
#include "foundation/HtmlText.h"
#include "foundation/PackageValues.h"
#include "foundation/Schema.h"
#include "foundation/UrlHelpers.h"
#include "platform/text/Cp1252.h"
#include "platform/text/HtmlTagScanner.h"
#include "platform/text/StringUtils.h"
#include "platform/database/SqliteDatabase.h"
#include "platform/database/SqliteTextIndex.h"
#include "platform/system/FileWrite.h"
#include "platform/system/OrdinaryError.h"
#include "store_publishing/PostText.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QLoggingCategory>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <stdexcept>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcWorkPad, "pelora.store.workpad")

namespace {

UploadFilesFn &uploader()
{
    static UploadFilesFn fn;
    return fn;
}

std::function<void()> &commitHook()
{
    static std::function<void()> fn;
    return fn;
}

WorkPadUi &installedUi()
{
    static WorkPadUi ui;
    return ui;
}

// The user's wait for an import, for the life of a scope.
class ImportWait
{
public:
    ImportWait()
    {
        if (installedUi().beginWait)
            installedUi().beginWait();
    }
    ~ImportWait()
    {
        if (installedUi().endWait)
            installedUi().endWait();
    }
    ImportWait(const ImportWait &) = delete;
    ImportWait &operator=(const ImportWait &) = delete;
};

// --- The lock ----------------------------------------------------------------

struct HeldLock
{
    std::unique_ptr<QLockFile> file;
    int nesting = 0;
};

std::map<std::string, HeldLock> &heldLocks()
{
    static std::map<std::string, HeldLock> locks;
    return locks;
}

// --- Rows --------------------------------------------------------------------

struct ItemValues
{
    int libraryID = -1;
    int itemType = -1;
    std::string title, previewText, itemURL, sourceURL;
    QDateTime creationDate;
    std::string content, keyWords, categories, comments;
};

DataRow workPadRow(const ItemValues &v, int64_t id, int position)
{
    DataRow row = doNewRecord(dbTable::WorkPad, id);
    row.set(dbField::ItemType, int64_t{v.itemType});
    row.set(dbField::Title, v.title);
    row.set(dbField::ItemURL, v.itemURL);
    row.set(dbField::SourceURL, v.sourceURL);
    row.set(dbField::PreviewText, v.previewText);
    if (v.creationDate.isValid())
        row.set(dbField::CreationDate, v.creationDate);
    if (!v.content.empty())
        row.set(dbField::HTMLContent, v.content);
    row.set(dbField::KeyWords, v.keyWords);
    row.set(dbField::Categories, v.categories);
    row.set(dbField::Comments, v.comments);
    row.set(dbField::RecordOrder, int64_t{position});
    row.set(dbField::LibraryID, int64_t{v.libraryID});
    return row;
}

struct PlacedRow
{
    int position = 0; // the position the row took
    bool written = false;
};

// Places one row at position p (see addWorkPadItem). Ordering failures
// travel to the caller; a row that cannot be written is left out, and its
// position is still the one it would have taken.
PlacedRow placeRow(SqliteDatabase &db, const ItemValues &v, int p)
{
    const int n = lastRecordOrder(db) + 1;
    if (p <= 0 || p > n)
        p = n;
    else
        moveWorkPadItem(db, -1, p);
    try {
        postNewRow(db, workPadRow(v, nextAutoNumber(), p));
        return {p, true};
    } catch (const std::exception &e) {
        qCWarning(lcWorkPad) << "WorkPad row not written:" << e.what();
        return {p, false};
    }
}

// The rows one loaded package becomes: one row, or one per uploaded file of
// a package of dropped files. nullopt when the package must wait (no
// uploader).
std::optional<std::vector<ItemValues>> rowsOfPackage(const ItemValues &v)
{
    if (v.itemType != itEmbeddedFile)
        return std::vector<ItemValues>{v};
    if (!uploader())
        return std::nullopt;
    std::vector<ItemValues> rows;
    const std::vector<std::string> files = strings::splitLines(v.content);
    std::vector<std::string> urls = files;
    uploader()(urls);
    for (size_t i = 0; i < files.size() && i < urls.size(); ++i) {
        if (urls[i].empty())
            continue;
        ItemValues file = v;
        file.itemType = itemTypeForFile(files[i]);
        file.title = fileNameOf(urls[i]);
        file.previewText.clear();
        file.itemURL = urls[i];
        file.sourceURL = files[i];
        file.content.clear();
        rows.push_back(std::move(file));
    }
    return rows;
}

bool addItem(SqliteDatabase &db, int position, const ItemValues &v)
{
    const std::optional<std::vector<ItemValues>> rows = rowsOfPackage(v);
    if (!rows)
        return false;
    bool all = true;
    for (const ItemValues &row : *rows) {
        const PlacedRow placed = placeRow(db, row, position);
        all = placed.written && all;
        position = placed.position + 1;
    }
    return all;
}

// --- Templates ---------------------------------------------------------------

bool isOneOf(const std::string &column, std::initializer_list<const char *> names)
{
    for (const char *name : names)
        if (strings::equalsIgnoringCase(column, name))
            return true;
    return false;
}

// The display text of a column inside a template. Plain texts have "<", ">"
// and '"' written as references, and URLs have them percent-encoded: a title
// such as "if (a<b)" or an address with a quote would otherwise end an
// element or attribute early and take the rest of the post with it. "&"
// stays, because titles of dropped pages already carry entities.
std::string displayText(const std::string &column, const FieldValue &value)
{
    if (const auto *i = std::get_if<int64_t>(&value))
        return std::to_string(*i);
    if (const auto *d = std::get_if<QDateTime>(&value))
        return dateTimeText(*d);
    const auto *s = std::get_if<std::string>(&value);
    if (!s)
        return {}; // NULL, and binary columns, which have no text
    if (isOneOf(column, {dbField::ItemURL, dbField::SourceURL}))
        return strings::replaceAll(strings::replaceAll(strings::replaceAll(*s, "\"", "%22"), "<", "%3C"), ">", "%3E");
    if (isOneOf(column, {dbField::HTMLContent, dbField::HTMLHeader, dbField::HTMLFooter}))
        return *s;
    return strings::replaceAll(strings::replaceAll(strings::replaceAll(*s, "<", "&lt;"), ">", "&gt;"), "\"", "&quot;");
}

// The display text of the column of that name (in any case); nullopt when
// the row has no such column.
std::optional<std::string> columnDisplayText(const DataRow &row, const std::string &name)
{
    for (const auto &[column, value] : row.fields())
        if (strings::equalsIgnoringCase(column, name))
            return displayText(column, value);
    return std::nullopt;
}

bool isBlank(char c)
{
    return static_cast<unsigned char>(c) <= 32;
}

struct Tag
{
    std::string name;
    std::vector<std::string> params;
};

// The name and parameters of the tag text between "<#" and ">".
Tag splitTag(const std::string &inner)
{
    Tag tag;
    std::vector<std::string> &params = tag.params;
    size_t i = 0;
    while (i < inner.size() && !isBlank(inner[i]))
        ++i;
    tag.name = inner.substr(0, i);
    while (i < inner.size()) {
        while (i < inner.size() && isBlank(inner[i]))
            ++i;
        std::string param;
        bool quoted = false;
        for (; i < inner.size() && (quoted || !isBlank(inner[i])); ++i) {
            if (inner[i] == '"')
                quoted = !quoted;
            else
                param += inner[i];
        }
        if (!param.empty())
            params.push_back(param);
    }
    return tag;
}

} // namespace

void setWorkPadUploader(UploadFilesFn fn)
{
    uploader() = std::move(fn);
}

void setWorkPadCommitHook(std::function<void()> hook)
{
    commitHook() = std::move(hook);
}

void setWorkPadUi(WorkPadUi ui)
{
    installedUi() = std::move(ui);
}

// --- Lock --------------------------------------------------------------------

namespace {

// A process writes its number into the lock file a moment after making it.
constexpr qint64 kLockFileWriteGraceMs = 5000;

// Whether the lock file names no owner and has been so for longer than its
// maker could take to write one: the maker died in between. Removing it
// still takes the file's own lock, which a living holder keeps.
bool isOwnerlessLeftover(const std::string &path)
{
    QFile file(toQtPath(path));
    if (!file.open(QIODevice::ReadOnly) || !file.readAll().trimmed().isEmpty())
        return false;
    const QDateTime written = QFileInfo(file).lastModified();
    return written.isValid() && written.msecsTo(QDateTime::currentDateTime()) > kLockFileWriteGraceMs;
}

} // namespace

WorkPadLock::WorkPadLock(const DataStore &store, int waitMs)
    : m_path(store.dataFolder() + kFileName)
{
    HeldLock &held = heldLocks()[m_path];
    if (held.nesting > 0) {
        ++held.nesting;
        return;
    }
    // Something else under the lock's name (a folder, a device, a link)
    // would read as a lock whose owner is "process 0", for ever.
    struct stat st
    {};
    if (::lstat(QFile::encodeName(toQtPath(m_path)).constData(), &st) == 0 && !S_ISREG(st.st_mode)) {
        heldLocks().erase(m_path);
        throw OrdinaryError("The lock file " + m_path + " is not a file but a "
                            + (S_ISDIR(st.st_mode) ? "folder" : "special file")
                            + ", so the collected items cannot be used. Remove it, then try again; nothing collected "
                              "is lost meanwhile.");
    }
    auto file = std::make_unique<QLockFile>(toQtPath(m_path));
    // An import may wait on upload dialogs for minutes; only a lock whose
    // process has died is stale.
    file->setStaleLockTime(0);
    bool locked = file->tryLock(std::max(0, waitMs));
    if (!locked && file->error() == QLockFile::LockFailedError && isOwnerlessLeftover(m_path)) {
        // A process killed between making the file and writing its number
        // into it: without an owner the file would never count as stale,
        // and nothing collected could be composed again.
        file->removeStaleLockFile();
        locked = file->tryLock(0);
    }
    if (!locked) {
        const QLockFile::LockError error = file->error();
        qint64 pid = 0;
        QString host, app;
        file->getLockInfo(&pid, &host, &app);
        heldLocks().erase(m_path);
        if (error == QLockFile::LockFailedError)
            throw WorkPadBusy("Another Pelora window is composing the collected items (process " + std::to_string(pid)
                              + " holds the lock file " + m_path + ").");
        // QLockFile says "no permission" for every refusal of the file
        // system; the system's own reason tells a read-only disk, a full
        // one and a folder without rights apart.
        std::string reason = whyFileCannotBeMade(toQtPath(m_path));
        if (reason.empty())
            reason = error == QLockFile::PermissionError ? "no permission to create it in its folder" : "unknown error";
        throw OrdinaryError("Unable to use the lock file " + m_path + ": " + reason
                            + ". The collected items stay where they are.");
    }
    held.file = std::move(file);
    held.nesting = 1;
}

WorkPadLock::~WorkPadLock()
{
    const auto it = heldLocks().find(m_path);
    if (it != heldLocks().end() && --it->second.nesting <= 0)
        heldLocks().erase(it);
}

std::unique_ptr<WorkPadLock> WorkPadLock::tryAcquire(const DataStore &store)
{
    try {
        return std::make_unique<WorkPadLock>(store, 0);
    } catch (const WorkPadBusy &) {
        return nullptr;
    }
}

void createImportedPackagesTable(SqliteDatabase &db)
{
    // Checked first, so that opening a read-only database writes nothing.
    SqliteStatement exists(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?");
    SqliteStatement::ResetGuard guard(exists);
    exists.bindText(1, kImportedPackagesTable);
    if (!exists.step())
        db.executeScript(std::string("CREATE TABLE IF NOT EXISTS ") + kImportedPackagesTable
                         + " (Name text PRIMARY KEY, Reported integer NOT NULL DEFAULT 0)");
}

// --- Import ------------------------------------------------------------------

namespace {

// The recorded package names, each with whether its failed deletion was
// reported already.
std::map<std::string, bool> recordedPackages(SqliteDatabase &db)
{
    std::map<std::string, bool> names;
    SqliteStatement s(db, std::string("SELECT Name, Reported FROM ") + kImportedPackagesTable);
    SqliteStatement::ResetGuard guard(s);
    while (s.step())
        names.emplace(s.columnText(0), s.columnInt(1) != 0);
    return names;
}

void recordPackages(SqliteDatabase &db, const std::vector<std::string> &files)
{
    SqliteStatement s(db, std::string("INSERT OR IGNORE INTO ") + kImportedPackagesTable + " (Name) VALUES (?)");
    for (const std::string &file : files) {
        s.bindText(1, pathFileName(file));
        s.execute();
    }
}

// Deleting package files whose rows are committed (or which were
// discarded). The deleting itself touches only files, so it may run on a
// thread of its own; settling its outcome writes the database and may show
// a box, so it runs on the main thread. Listing, deleting and settling all
// happen under one hold of the WorkPad lock, so the names recorded when the
// files were listed are all the names there are until it is settled.
// The folder inside the package folder where used packages wait to be
// deleted. Not a package file, so no listing sees it.
const char *const kUsedPackagesFolder = ".used";

// Empties the folders of used packages on a thread of its own. Freeing a
// file's blocks is the slow part of deleting it (a millisecond and more per
// package that was synced to disk), and nobody needs to wait for it: the
// packages left their folder when they were moved here. What a process
// leaves behind is deleted by the next sweep.
class UsedPackageSweep
{
public:
    ~UsedPackageSweep()
    {
        m_stop = true;
        std::thread thread;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            thread = std::move(m_thread);
        }
        if (thread.joinable())
            thread.join();
    }

    void request(const std::string &folder)
    {
        // The thread uses no Qt: it may still run while the process ends.
        const QByteArray path = QFile::encodeName(toQtPath(folder));
        std::lock_guard<std::mutex> guard(m_lock);
        m_folders.insert(path.toStdString());
        if (m_running)
            return;
        if (m_thread.joinable())
            m_thread.join(); // it has ended
        m_running = true;
        m_thread = std::thread([this] { run(); });
    }

    void wait()
    {
        std::unique_lock<std::mutex> guard(m_lock);
        m_idle.wait(guard, [this] { return !m_running; });
    }

private:
    void run()
    {
        for (;;) {
            std::set<std::string> folders;
            {
                std::lock_guard<std::mutex> guard(m_lock);
                folders.swap(m_folders);
                if (folders.empty() || m_stop) {
                    m_running = false;
                    m_idle.notify_all();
                    return;
                }
            }
            for (const std::string &folder : folders) {
                DIR *dir = ::opendir(folder.c_str());
                if (!dir)
                    continue;
                std::vector<std::string> names;
                while (const dirent *entry = ::readdir(dir)) {
                    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                        names.emplace_back(entry->d_name);
                }
                ::closedir(dir);
                for (const std::string &name : names) {
                    if (m_stop)
                        break;
                    ::unlink((folder + "/" + name).c_str());
                }
            }
        }
    }

    std::mutex m_lock;
    std::condition_variable m_idle;
    std::set<std::string> m_folders; // in the file system's encoding
    bool m_running = false;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

UsedPackageSweep &usedPackageSweep()
{
    static UsedPackageSweep sweep;
    return sweep;
}

struct PackageDeletion
{
    std::vector<std::string> files;       // to delete
    std::set<std::string> listed;         // names of the package files when listed
    std::map<std::string, bool> recorded; // the recorded names then, and whether reported
    std::vector<std::string> gone;
    std::vector<std::pair<std::string, std::string>> failed; // file, reason
    std::set<std::string> usedFolders;                       // where files were moved to

    // Each file leaves the package folder by a rename into its folder of
    // used packages, which costs next to nothing; where that cannot be
    // done, it is deleted in place.
    void run()
    {
        std::map<std::string, bool> asideReady; // package folder -> its used folder exists
        for (const std::string &file : files) {
            const std::string name = pathFileName(file);
            const std::string folder = file.substr(0, file.size() - name.size());
            const std::string used = folder + kUsedPackagesFolder;
            auto ready = asideReady.find(folder);
            if (ready == asideReady.end()) {
                const QByteArray path = QFile::encodeName(toQtPath(used));
                struct stat st
                {};
                const bool made = ::mkdir(path.constData(), 0700) == 0 || errno == EEXIST;
                ready = asideReady.emplace(folder, made && ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode))
                            .first;
            }
            if (ready->second
                && ::rename(QFile::encodeName(toQtPath(file)).constData(),
                            QFile::encodeName(toQtPath(used + "/" + name)).constData())
                       == 0) {
                gone.push_back(name);
                usedFolders.insert(used);
                continue;
            }
            QFile f(toQtPath(file));
            if (f.remove() || !f.exists())
                gone.push_back(name);
            else
                failed.emplace_back(file, cp1252::fromUnicode(f.errorString()));
        }
    }

    void sweep() const
    {
        for (const std::string &folder : usedFolders)
            usedPackageSweep().request(folder);
    }
};

// Forgets the names of the files this deletion handled that are gone: the
// ones it deleted, and recorded ones that were gone already when the files
// were listed (a process died after deleting them). It never touches a
// name it did not see. A file that stays is reported once, and its name
// stays recorded so it is never imported. Returns the report, empty when
// there is nothing to tell; the caller shows it once the lock is let go.
std::string settle(SqliteDatabase &db, const PackageDeletion &d)
{
    std::vector<std::string> gone = d.gone, failed;
    for (const auto &[name, reported] : d.recorded)
        if (!d.listed.count(name))
            gone.push_back(name);
    std::string failures;
    for (const auto &[file, reason] : d.failed) {
        const std::string name = pathFileName(file);
        const auto it = d.recorded.find(name);
        if (it != d.recorded.end() && it->second)
            continue; // told before
        failed.push_back(name);
        failures += "\r\n" + file + ": " + reason;
    }
    if (!gone.empty() || !failed.empty())
        withTransaction(db, [&] {
            SqliteStatement forget(db, std::string("DELETE FROM ") + kImportedPackagesTable + " WHERE Name = ?");
            for (const std::string &name : gone) {
                forget.bindText(1, name);
                forget.execute();
            }
            SqliteStatement told(db,
                                 std::string("UPDATE ") + kImportedPackagesTable + " SET Reported = 1 WHERE Name = ?");
            for (const std::string &name : failed) {
                told.bindText(1, name);
                told.execute();
            }
        });
    if (failed.empty())
        return {};
    return "Unable to delete these collected item files:" + failures
           + "\r\n\r\nTheir items are used and will not be collected again.";
}

void report(const std::string &failures)
{
    if (failures.empty())
        return;
    if (installedUi().reportUndeletedFiles)
        installedUi().reportUndeletedFiles(failures);
    else
        qCWarning(lcWorkPad) << failures.c_str();
}

void reportRefusedPackages(const std::string &messages)
{
    if (messages.empty())
        return;
    const std::string text = "These collected item files were not read:" + messages
                             + "\r\n\r\nMove them away or delete them; the other items were collected.";
    if (installedUi().reportRefusedPackages)
        installedUi().reportRefusedPackages(text);
    else
        qCWarning(lcWorkPad) << text.c_str();
}

// A deletion left running behind a composition.
struct PendingDeletion
{
    DataStore *store = nullptr;
    // Held until the deletion is settled: another process lists the files
    // only after that, and nobody records a name meanwhile.
    std::unique_ptr<WorkPadLock> lock;
    PackageDeletion deletion;
    std::thread thread;
};

std::unique_ptr<PendingDeletion> &pendingDeletion()
{
    // A process that ends without closing its data module still lets the
    // deleting finish (a joinable thread must not be destroyed); what is left
    // unsettled is settled by the next import.
    static struct Holder
    {
        std::unique_ptr<PendingDeletion> pending;
        ~Holder()
        {
            if (pending && pending->thread.joinable())
                pending->thread.join();
        }
    } holder;
    return holder.pending;
}

void finishPendingDeletion()
{
    std::unique_ptr<PendingDeletion> pending = std::move(pendingDeletion());
    if (!pending)
        return;
    pending->thread.join();
    std::string failures;
    {
        // A failure to settle lets the lock go too; the names stay recorded
        // and the next import settles them.
        const std::unique_ptr<WorkPadLock> lock = std::move(pending->lock);
        failures = settle(pending->store->database(), pending->deletion);
    }
    pending->deletion.sweep();
    report(failures);
}

// finishPendingDeletion run from the event loop: what escapes it goes to the
// user interface.
void finishPendingDeletionFromEventLoop()
{
    try {
        finishPendingDeletion();
    } catch (...) {
        if (installedUi().handleFailure)
            installedUi().handleFailure(std::current_exception());
        else
            qCWarning(lcWorkPad) << "Used packages not settled";
    }
}

// Deletes the consumed files and settles. The caller holds the WorkPad lock
// and listed the files and read the recorded names under it.
void removePackageFiles(DataStore &store, const std::vector<std::string> &listed, std::map<std::string, bool> recorded,
                        const std::vector<std::string> &consumed, bool inBackground)
{
    PackageDeletion d;
    d.files = consumed;
    for (const std::string &file : listed)
        d.listed.insert(pathFileName(file));
    d.recorded = std::move(recorded);
    // Also what a process that ended early left there.
    d.usedFolders.insert(store.packager().packageFolder() + kUsedPackagesFolder);
    if (!inBackground || consumed.empty()) {
        d.run();
        const std::string failures = settle(store.database(), d);
        d.sweep();
        report(failures);
        return;
    }
    auto pending = std::make_unique<PendingDeletion>();
    pending->store = &store;
    pending->lock = std::make_unique<WorkPadLock>(store); // nested within the caller's
    pending->deletion = std::move(d);
    PackageDeletion *job = &pending->deletion;
    pending->thread = std::thread([job] {
        job->run();
        // Settled on the main thread as soon as its event loop runs, or by
        // the next import, or when the data module closes.
        if (QCoreApplication *app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, finishPendingDeletionFromEventLoop, Qt::QueuedConnection);
    });
    pendingDeletion() = std::move(pending);
}

void importPackages(DataStore &store, bool deleteInBackground)
{
    WorkPadLock lock(store);
    finishPendingDeletion();
    SqliteDatabase &db = store.database();
    ContentPackager &packager = store.packager();
    std::vector<std::string> files = packager.packageFiles();
    const std::map<std::string, bool> recorded = recordedPackages(db);
    if (files.empty() && recorded.empty())
        return;
    ImportWait wait;

    // Files recorded before were committed by a process that died before it
    // could delete them, or could not be deleted: they only need deleting.
    std::vector<std::string> consumed, imported;
    std::string refused; // the messages of files too large to read
    std::vector<ItemValues> rows;
    for (const std::string &file : files) {
        // (A file reported before is tried again, silently.)
        if (recorded.count(pathFileName(file))) {
            consumed.push_back(file);
            continue;
        }
        try {
            if (!packager.loadPackage(file))
                continue;
        } catch (const PackageTooLargeError &e) {
            refused += std::string("\r\n") + e.what();
            continue;
        } catch (const std::exception &e) {
            qCWarning(lcWorkPad) << "Package not read:" << e.what();
            continue;
        }
        const PackageItem &p = packager.item();
        ItemValues v;
        v.itemType = p.itemType;
        v.title = p.title;
        v.previewText = p.previewText;
        v.itemURL = p.itemUrl;
        v.sourceURL = p.sourceUrl;
        if (p.creationDate != 0)
            v.creationDate = daysToDateTime(p.creationDate);
        v.content = p.content;
        v.keyWords = p.keyWords;
        if (std::optional<std::vector<ItemValues>> packageRows = rowsOfPackage(v)) {
            rows.insert(rows.end(), std::make_move_iterator(packageRows->begin()),
                        std::make_move_iterator(packageRows->end()));
            imported.push_back(file);
        }
    }
    packager.clear();

    if (!imported.empty()) {
        withTransaction(db, [&] {
            const int last = lastRecordOrder(db);
            const std::vector<int64_t> ids = drawAutoNumbers(db, rows.size());
            std::vector<DataRow> dataRows;
            dataRows.reserve(rows.size());
            for (size_t i = 0; i < rows.size(); ++i)
                dataRows.push_back(workPadRow(rows[i], ids[i], last + 1 + static_cast<int>(i)));
            addRowsInBulk(db, dbTable::WorkPad, dbField::UniqueID, ids, [&] { postNewRows(db, std::move(dataRows)); });
            recordPackages(db, imported);
        });
        if (commitHook())
            commitHook()();
    }
    consumed.insert(consumed.end(), imported.begin(), imported.end());
    removePackageFiles(store, files, recorded, consumed, deleteInBackground);
    reportRefusedPackages(refused);
}

} // namespace

void importDroppedPackages(DataStore &store)
{
    importPackages(store, false);
}

void finishPackageDeletions()
{
    finishPendingDeletion();
}

void waitForUsedPackageSweep()
{
    usedPackageSweep().wait();
}

ComposedItems composeCollectedItems(DataStore &store, const ComposedPostKeeper &keeper)
{
    std::unique_ptr<WorkPadLock> lock;
    while (!lock) {
        try {
            lock = std::make_unique<WorkPadLock>(store);
        } catch (const WorkPadBusy &e) {
            const WorkPadUi &ui = installedUi();
            if (!ui.retryHeldLock || !ui.retryHeldLock(e.what()))
                return {CollectedPost{std::string(), blankPostHtml(), {}}, false, {}};
        }
    }
    // The files go on a thread of their own while the post is composed: the
    // user waits for the post, not for the file system.
    importPackages(store, true);
    if (keeper.heldRows)
        dropWorkPadRows(store.database(), keeper.heldRows());
    ComposedItems items{composeCollectedPost(store), true, {}};
    if (keeper.keep && !items.post.rows.empty())
        keeper.keep(items.post);
    try {
        clearWorkPad(store);
    } catch (...) {
        items.clearFailure = std::current_exception();
    }
    return items;
}

void discardCollectedItems(DataStore &store)
{
    WorkPadLock lock(store);
    finishPendingDeletion();
    SqliteDatabase &db = store.database();
    std::vector<std::string> files = store.packager().packageFiles();
    const std::vector<std::string> &consumed = files;
    std::map<std::string, bool> recorded = recordedPackages(db);
    withTransaction(db, [&] {
        deleteAllRowsInBulk(db, dbTable::WorkPad);
        recordPackages(db, consumed);
    });
    removePackageFiles(store, files, std::move(recorded), consumed, false);
}

bool addWorkPadItem(SqliteDatabase &db, int libraryID, int position, int itemType, const std::string &title,
                    const std::string &previewText, const std::string &itemURL, const std::string &sourceURL,
                    const QDateTime &creationDate, const std::string &content, const std::string &keyWords,
                    const std::string &categories, const std::string &comments)
{
    return addItem(db, position,
                   ItemValues{libraryID, itemType, title, previewText, itemURL, sourceURL, creationDate, content,
                              keyWords, categories, comments});
}

// --- Ordering ----------------------------------------------------------------

int lastRecordOrder(SqliteDatabase &db)
{
    SqliteStatement s(db, "SELECT max(RecordOrder) FROM WorkPad");
    SqliteStatement::ResetGuard guard(s);
    return s.step() && !s.isNull(0) ? s.columnInt(0) : 0;
}

int recordOrderOf(SqliteDatabase &db, int64_t uniqueId)
{
    SqliteStatement s(db, "SELECT RecordOrder FROM WorkPad WHERE UniqueID = ?");
    SqliteStatement::ResetGuard guard(s);
    s.bindInt(1, uniqueId);
    return s.step() && !s.isNull(0) ? s.columnInt(0) : 0;
}

void moveWorkPadItem(SqliteDatabase &db, int64_t uniqueId, int newPosition)
{
    withTransaction(db, [&] {
        const int cur = recordOrderOf(db, uniqueId);
        const int last = lastRecordOrder(db);
        int p = newPosition;
        if (p < 1 || p > last)
            p = cur > 0 ? last : last + 1;
        // Every renumbered row counts as edited, as if posted one by one.
        const QDateTime now = QDateTime::currentDateTime();
        auto shift = [&](const char *sql, int value) {
            SqliteStatement s(db, sql);
            s.bindDateTime(1, now);
            s.bindInt(2, value);
            s.execute();
        };
        if (cur > 0)
            shift("UPDATE WorkPad SET RecordOrder = RecordOrder - 1, ModifiedDate = ?, IsModified = 1 "
                  "WHERE RecordOrder > ?",
                  cur);
        shift("UPDATE WorkPad SET RecordOrder = RecordOrder + 1, ModifiedDate = ?, IsModified = 1 "
              "WHERE RecordOrder >= ?",
              p);
        if (cur > 0) {
            SqliteStatement s(db, "UPDATE WorkPad SET RecordOrder = ?, ModifiedDate = ?, IsModified = 1 "
                                  "WHERE UniqueID = ?");
            s.bindInt(1, p);
            s.bindDateTime(2, now);
            s.bindInt(3, uniqueId);
            s.execute();
        }
    });
}

// --- Composition -------------------------------------------------------------

void dropWorkPadRows(SqliteDatabase &db, const std::set<int64_t> &ids)
{
    if (ids.empty())
        return;
    withTransaction(db, [&] {
        SqliteStatement s(db, "DELETE FROM WorkPad WHERE UniqueID = ?");
        for (const int64_t id : ids) {
            SqliteStatement::ResetGuard guard(s);
            s.bindInt(1, id);
            s.execute();
        }
    });
}

CollectedPost composeCollectedPost(DataStore &store)
{
    CollectedPost post;
    SqliteDatabase &db = store.database();
    const std::vector<DataRow> rows = readRows(db, dbTable::WorkPad, "RecordOrder, UniqueID");
    if (rows.empty()) {
        post.html = blankPostHtml();
        return post;
    }
    const DataRow style = readRow(db, dbTable::PublishStyles, store.currentPublishStyle())
                              .value_or(DataRow(dbTable::PublishStyles));
    const std::string separator = style.asText(dbField::HTMLItemSep);
    const std::string itemTemplate = style.asText(dbField::HTMLItemTemplate);
    bool first = true;
    for (const DataRow &r : rows) {
        const DataRow *row = &r;
        post.rows.push_back(row->asInt(dbField::UniqueID, 0));
        if (first)
            post.title = row->asText(dbField::Title);
        first = false;
        const int64_t type = row->asInt(dbField::ItemType, 0);
        const std::string item = type >= itHyperlink && type <= itImageLink
                                     ? expandTemplate({ProducerKind::WorkPad, *row, style}, itemTemplate)
                                     : std::string();
        if (!post.html.empty() && !item.empty())
            post.html += separator;
        post.html += item;
    }
    if (htmlToText(post.html).empty() && strings::findIgnoringCase(post.html, "<IMG") == std::string::npos)
        post.html = "<DIV>&nbsp;</DIV>";
    post.html = wrapPostHtml(post.html);
    return post;
}

void clearWorkPad(DataStore &store)
{
    WorkPadLock lock(store);
    deleteAllRowsInBulk(idGenerator()->database(), dbTable::WorkPad);
}

// --- Page producers ----------------------------------------------------------

std::string expandTemplate(const PageProducer &producer, const std::string &htmlTemplate)
{
    const bool hasHandler = producer.kind == ProducerKind::WorkPad || producer.kind == ProducerKind::Library;
    std::string out;
    size_t from = 0;
    while (true) {
        const size_t open = htmlTemplate.find("<#", from);
        const html::TagExtent extent = open == std::string::npos ? html::TagExtent()
                                                                 : html::scanTag(htmlTemplate, open);
        if (!extent.closed) {
            out.append(htmlTemplate, from, std::string::npos);
            return out;
        }
        out.append(htmlTemplate, from, open - from);
        const size_t close = extent.end - 1; // its ">"
        const Tag tag = splitTag(htmlTemplate.substr(open + 2, close - open - 2));
        std::string replacement;
        if (tag.params.empty())
            replacement = columnDisplayText(producer.row, tag.name).value_or(std::string());
        if (hasHandler)
            topProducerHtmlTag(producer, tag.name, tag.params, replacement);
        out += replacement;
        from = close + 1;
    }
}

void topProducerHtmlTag(const PageProducer &sender, const std::string &tagString, const std::vector<std::string> &,
                        std::string &replaceText)
{
    const DataRow &row = sender.row;
    const bool library = sender.kind == ProducerKind::Library || sender.kind == ProducerKind::Library2;
    const ProducerKind second = library ? ProducerKind::Library2 : ProducerKind::WorkPad2;
    if (strings::equalsIgnoringCase(tagString, "HTMLContent")) {
        const std::string title = row.asText(dbField::Title);
        const std::string url = row.asText(dbField::ItemURL);
        switch (row.asInt(dbField::ItemType, 0)) {
        case itHyperlink:
            replaceText = linkHtml(title, url, true);
            break;
        case itEmbeddedFile:
            replaceText = "Embedded File";
            break;
        case itImageLink:
            replaceText = imageHtml(title, url, row.asInt(dbField::ShowIMGAsAnchor, 0) == 1, true);
            break;
        default:
            replaceText = bodyOf(row.asText(dbField::HTMLContent));
            break;
        }
    } else if (strings::equalsIgnoringCase(tagString, dbField::SourceURL)) {
        if (!replaceText.empty())
            replaceText = expandTemplate({second, row, sender.style},
                                         sender.style.asText(library ? dbField::HTMLPrvSourceURL
                                                                     : dbField::HTMLItemTplSrcURL));
    } else if (strings::equalsIgnoringCase(tagString, dbField::ItemURL)) {
        if (!replaceText.empty())
            replaceText = expandTemplate({second, row, sender.style},
                                         sender.style.asText(library ? dbField::HTMLPrvItemURL
                                                                     : dbField::HTMLItemTplItemURL));
    } else if (strings::equalsIgnoringCase(tagString, dbField::Comments)) {
        replaceText = textToHtml(bodyOf(row.asText(dbField::Comments)));
    } else if (strings::equalsIgnoringCase(tagString, dbField::ItemType)) {
        replaceText = itemTypeName(strings::toInt32(replaceText).value_or(itHyperlink));
    } else if (strings::equalsIgnoringCase(tagString, dbField::ThumbNail)) {
        replaceText = "Thumbnail not yet supported.";
    }
}

std::string itemTypeName(int itemType)
{
    switch (itemType) {
    case itFolder:
        return "Folder";
    case itHyperlink:
        return "Hyperlink";
    case itEmbeddedFile:
        return "Embedded File";
    case itHTML:
        return "HTML";
    case itImageLink:
        return "Image Link";
    default:
        return {};
    }
}

int itemTypeForFile(const std::string &fileName)
{
    const std::string ext = extOf(fileName);
    for (const char *image : {".GIF", ".JPG", ".JPEG", ".PNG"})
        if (strings::equalsIgnoringCase(ext, image))
            return itImageLink;
    return itHyperlink;
}
