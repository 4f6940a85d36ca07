/*
 * Keeps a post being composed on disk as a draft file in a Drafts folder under the data folder.
 * draftBytes and parseDraft turn a PostDraft into a line format and back: a header line, key=value
 * lines with escaped text, then an Html line giving the byte length of the raw HTML that follows,
 * closed by an End line. DraftFile names one such file: createOwn picks a new name under a session
 * lock, claimLeftOver takes a draft no running session holds, and write makes the folder, writes
 * the file whole and syncs the folder. draftKeeper and takeOverWorkPadRows tie drafts to WorkPad
 * rows: rows a draft lists count as held, and taking a draft over drops them from the store and
 * rewrites the draft without them.
 */
#include "store_publishing/PostDraft.h"

#include "foundation/AppPaths.h"
#include "platform/system/FileWrite.h"
#include "platform/system/OrdinaryError.h"
#include "platform/system/SessionLock.h"
#include "platform/text/StringUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcDraft, "pelora.store.draft")

namespace {

constexpr std::string_view kFirstLine = "Pelora Draft 1";
constexpr std::string_view kEnd = "End";
constexpr const char *kSuffix = ".draft";
constexpr const char *kLockPrefix = "pelora-draft-";

// Escapes backslash, CR and LF, so any value fits on its one key=value line: "a\b" followed by a
// line break becomes `a\\b\n`.
std::string escaped(std::string_view value)
{
    std::string out;
    out.reserve(value.size());
    for (char c : value) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

// Reverses escaped: `\r` and `\n` give CR and LF, and any other escaped character stands for
// itself, so `\\` gives one backslash. A single backslash at the very end is kept as it is.
std::string unescaped(std::string_view value)
{
    std::string out;
    out.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        const char next = value[++i];
        out += next == 'r' ? '\r' : next == 'n' ? '\n' : next;
    }
    return out;
}

void addLine(std::string &out, std::string_view key, std::string_view value)
{
    out.append(key).append("=").append(value).append(strings::kCrLf);
}

// The next line of bytes from `at` (without its CR LF); false at the end.
bool nextLine(std::string_view bytes, size_t &at, std::string_view &line)
{
    if (at >= bytes.size())
        return false;
    const size_t end = bytes.find("\r\n", at);
    if (end == std::string_view::npos)
        return false;
    line = bytes.substr(at, end - at);
    at = end + 2;
    return true;
}

// The draft's token: its file name without the suffix.
std::string tokenOf(const QString &fileName)
{
    // completeBaseName drops only the last suffix: "0f3a.draft" gives "0f3a", the token the lock
    // name is built from.
    return QFileInfo(fileName).completeBaseName().toStdString();
}

std::string systemError(int error)
{
    return std::strerror(error);
}

// The drafts folder, made private to the user as the Data folder is: a post
// is nobody else's to read.
std::string makeFolder(const std::string &folder)
{
    // Returns a failure text, empty on success; the owner-only permissions are set on every call,
    // not only when the folder is new.
    const QString path = toQtPath(folder);
    if (!QDir().mkpath(path)) {
        // The system's reason, as for any other file that cannot be made.
        const std::string why = whyFileCannotBeMade(path);
        return "the folder " + folder + " cannot be created" + (why.empty() ? std::string() : ": " + why);
    }
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return {};
}

// The rename of a new file is durable only once the folder that names it is
// synced too.
std::string syncFolder(const std::string &folder)
{
    const QByteArray name = QFile::encodeName(toQtPath(folder));
    // A directory has to be opened read-only to be synced. fsync's EINVAL, given where a directory
    // cannot be synced, counts as success, as does a result of 0.
    const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return systemError(errno);
    const int result = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    return result == 0 || error == EINVAL ? std::string() : systemError(error);
}

// nullopt only when the file cannot be opened; an empty file gives an empty string.
std::optional<std::string> readBytes(const std::string &path)
{
    QFile file(toQtPath(path));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    return bytes.toStdString();
}

} // namespace

// The HTML is written raw, not escaped, after an Html line giving its byte count, so it may hold
// line breaks. For html "<p>x</p>" the tail is "Html=8", CR LF, "<p>x</p>", CR LF, "End", CR LF.
// Categories take one line each ("Category=12,News"), and rows are joined with commas ("3,7,9").
std::string draftBytes(const PostDraft &draft)
{
    std::string out;
    out.reserve(draft.html.size() + 512);
    out.append(kFirstLine).append(strings::kCrLf);
    addLine(out, "Title", escaped(draft.title));
    addLine(out, "Tags", escaped(draft.tags));
    for (const DraftCategory &c : draft.categories)
        addLine(out, "Category", std::to_string(c.id) + "," + escaped(c.name));
    addLine(out, "PublisherID", std::to_string(draft.publisherId));
    addLine(out, "PostID", escaped(draft.postId));
    addLine(out, "MayExist", draft.mayExist ? "1" : "0");
    std::string rows;
    for (const int64_t row : draft.workPadRows)
        rows += (rows.empty() ? "" : ",") + std::to_string(row);
    addLine(out, "WorkPadRows", rows);
    addLine(out, "Html", std::to_string(draft.html.size()));
    out.append(draft.html).append(strings::kCrLf).append(kEnd).append(strings::kCrLf);
    return out;
}

std::optional<PostDraft> parseDraft(std::string_view bytes)
{
    size_t at = 0;
    std::string_view line;
    // Anything but the exact first line, including a file with no CR LF at all, is not a draft.
    if (!nextLine(bytes, at, line) || line != kFirstLine)
        return std::nullopt;
    PostDraft draft;
    while (nextLine(bytes, at, line)) {
        // Lines without '=' and unknown keys are skipped, so keys parseDraft does not know do not
        // reject a file.
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            continue;
        const std::string_view key = line.substr(0, eq);
        const std::string_view value = line.substr(eq + 1);
        if (key == "Title") {
            draft.title = unescaped(value);
        } else if (key == "Tags") {
            draft.tags = unescaped(value);
        } else if (key == "Category") {
            // A Category line without a comma rejects the whole draft, while an id that is not a
            // number is kept as -1.
            const size_t comma = value.find(',');
            if (comma == std::string_view::npos)
                return std::nullopt;
            draft.categories.push_back(
                {strings::toInt32(value.substr(0, comma)).value_or(-1), unescaped(value.substr(comma + 1))});
        } else if (key == "PublisherID") {
            draft.publisherId = strings::toInt32(value).value_or(-1);
        } else if (key == "PostID") {
            draft.postId = unescaped(value);
        } else if (key == "MayExist") {
            draft.mayExist = value == "1";
        } else if (key == "WorkPadRows") {
            // Splits on commas and drops pieces that are not numbers: "3,x,9" gives {3, 9}, and an
            // empty value gives no rows.
            for (size_t from = 0; from < value.size();) {
                // find returns npos for the last piece, and min turns that into the value's end.
                const size_t comma = std::min(value.find(',', from), value.size());
                if (const std::optional<int64_t> id = strings::toInt64(value.substr(from, comma - from)))
                    draft.workPadRows.push_back(*id);
                from = comma + 1;
            }
        } else if (key == "Html") {
            const std::optional<int64_t> size = strings::toInt64(value);
            // The count must fit in the bytes left after the Html line. After the HTML, exactly CR
            // LF, End, CR LF must close the file; a shorter or longer tail rejects the draft.
            if (!size || *size < 0 || static_cast<uint64_t>(*size) > bytes.size() - at)
                return std::nullopt;
            draft.html = std::string(bytes.substr(at, static_cast<size_t>(*size)));
            at += static_cast<size_t>(*size);
            const std::string tail = std::string(strings::kCrLf) + std::string(kEnd) + strings::kCrLf;
            if (bytes.substr(at) != tail)
                return std::nullopt;
            // Html ends the parse, so keys placed after the HTML are never read.
            return draft;
        }
    }
    // Reached when the bytes run out before an Html line: a draft cut short is not a whole draft.
    return std::nullopt;
}

std::string draftFolder(const std::string &dataFolder)
{
    return dataFolder + "Drafts/";
}

// Only picks the name and takes its lock; the file itself appears with the first write. A lock
// that cannot be acquired throws instead of returning a file.
DraftFile DraftFile::createOwn(const std::string &dataFolder)
{
    const std::string token = QUuid::createUuid().toString(QUuid::Id128).toStdString();
    const SessionLockResult lock = acquireSessionLock(kLockPrefix + token);
    if (lock.state != SessionLockResult::Acquired)
        throw OrdinaryError("The post cannot be kept on disk: the lock " + lock.path
                            + " cannot be used: " + lock.reason);
    return DraftFile(draftFolder(dataFolder) + token + kSuffix);
}

std::optional<DraftFile> DraftFile::claimLeftOver(const std::string &dataFolder)
{
    QDir dir(toQtPath(draftFolder(dataFolder)));
    // QDir::Time lists the newest files first. A draft whose lock cannot be acquired belongs to
    // another session and is passed over.
    const QFileInfoList files = dir.entryInfoList({QStringLiteral("*.draft")}, QDir::Files, QDir::Time);
    for (const QFileInfo &info : files) {
        const SessionLockResult lock = acquireSessionLock(kLockPrefix + tokenOf(info.fileName()));
        if (lock.state == SessionLockResult::Unusable)
            qCWarning(lcDraft) << "draft lock unusable:" << lock.path.c_str() << lock.reason.c_str();
        if (lock.state != SessionLockResult::Acquired)
            continue;
        DraftFile draft(fromQtPath(info.filePath()));
        // Returns the first draft that is both unlocked and whole; a broken file is logged and
        // left on disk.
        if (draft.read())
            return draft;
        // Held by nobody and not a whole draft: no post is in it to offer.
        qCWarning(lcDraft) << "not a whole draft, left as it is:" << info.filePath();
    }
    return std::nullopt;
}

// nullopt both when the file cannot be opened and when it is not a whole draft.
std::optional<PostDraft> DraftFile::read() const
{
    const std::optional<std::string> bytes = readBytes(m_path);
    return bytes ? parseDraft(*bytes) : std::nullopt;
}

// The order matters: the folder must exist before the file is written, and the folder is synced
// only after the file is in place, so the new name lasts once this returns empty.
std::string DraftFile::write(const PostDraft &draft) const
{
    const std::string folder = pathFolder(m_path);
    if (std::string failure = makeFolder(folder); !failure.empty())
        return failure;
    if (std::string failure = writeFileWhole(toQtPath(m_path), draftBytes(draft), true); !failure.empty())
        return failure;
    return syncFolder(folder);
}

std::string DraftFile::remove() const
{
    // A file that is already gone counts as removed.
    if (::unlink(QFile::encodeName(toQtPath(m_path)).constData()) != 0 && errno != ENOENT)
        return systemError(errno);
    return {};
}

// Collects rows from every whole draft in the folder, whether or not another session holds its
// lock; unreadable or partial files add nothing.
std::set<int64_t> workPadRowsHeldByDrafts(const std::string &dataFolder)
{
    std::set<int64_t> rows;
    QDir dir(toQtPath(draftFolder(dataFolder)));
    for (const QFileInfo &info : dir.entryInfoList({QStringLiteral("*.draft")}, QDir::Files)) {
        const std::optional<std::string> bytes = readBytes(fromQtPath(info.filePath()));
        if (!bytes)
            continue;
        if (const std::optional<PostDraft> draft = parseDraft(*bytes))
            rows.insert(draft->workPadRows.begin(), draft->workPadRows.end());
    }
    return rows;
}

// heldRows is always set; keep only when a file is given. The lambda keeps the pointer, not a
// copy, so `file` must outlive the keeper.
ComposedPostKeeper draftKeeper(const DraftFile *file, const std::string &dataFolder)
{
    ComposedPostKeeper keeper;
    keeper.heldRows = [dataFolder] { return workPadRowsHeldByDrafts(dataFolder); };
    if (!file)
        return keeper;
    keeper.keep = [file](const CollectedPost &post) {
        // Only title, HTML and rows are kept. Tags, categories and the post fields stay at their
        // defaults, so each keep replaces whatever the file held before.
        PostDraft draft;
        draft.title = post.title;
        draft.html = post.html;
        draft.workPadRows = post.rows;
        if (const std::string failure = file->write(draft); !failure.empty())
            throw OrdinaryError("The composed post could not be written to \"" + file->path() + "\": " + failure
                                + ". The collected items stay in the WorkPad; free some room or make the folder "
                                  "writable, then open the editor again.");
    };
    return keeper;
}

void takeOverWorkPadRows(DataStore &store, const DraftFile &file, PostDraft &draft)
{
    // With no rows listed there is nothing to drop, and the file is not rewritten.
    if (draft.workPadRows.empty())
        return;
    {
        // The rows are dropped while the WorkPad lock is held; it is released before the file is
        // written.
        const WorkPadLock lock(store);
        dropWorkPadRows(store.database(), {draft.workPadRows.begin(), draft.workPadRows.end()});
    }
    // Rewritten without the rows, so the draft no longer counts them in workPadRowsHeldByDrafts.
    draft.workPadRows.clear();
    if (const std::string failure = file.write(draft); !failure.empty())
        throw OrdinaryError("The post could not be written to \"" + file.path() + "\": " + failure);
}
