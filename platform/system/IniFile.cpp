/*
 * Reads and rewrites INI files one line at a time, keeping every line it does not touch. Each read
 * loads the whole file from disk again, finds the section's range of lines and then the key within
 * it. Each write goes through modify(), which takes a lock on the file's folder, reads the lines,
 * lets a change edit them, and writes the file whole only when the change reports a difference.
 * Section and key names are compared ignoring case, and only the first section or key of a name is
 * ever used.
 */
#include "platform/system/IniFile.h"

#include "platform/text/Cp1252.h"
#include "platform/system/FileWrite.h"
#include "platform/text/StringUtils.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <functional>
#include <optional>

namespace {

using Lines = std::vector<std::string>;

// A file that is missing or cannot be read gives no lines, so reads give their defaults and a
// write starts a new file.
Lines readLines(const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = f.readAll();
    return strings::splitLines(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
}

// The section name of a "[name]" line, or nothing.
std::optional<std::string> sectionOf(const std::string &line)
{
    const std::string t = strings::trimmed(line);
    if (t.size() < 2 || t.front() != '[')
        return std::nullopt;
    const size_t close = t.find(']');
    if (close == std::string::npos)
        return std::nullopt;
    // Text after the ']' is ignored: "[Main] x" names "Main", and "[]" names the empty section.
    return strings::trimmed(std::string_view(t).substr(1, close - 1));
}

// The key of a "key=value" line, or nothing for other lines.
std::optional<std::string> keyOf(const std::string &line)
{
    const std::string t = strings::trimmedStart(line);
    if (t.empty() || t[0] == ';')
        return std::nullopt;
    // The '=' is searched for in the whole line, not the trimmed one; "=x" gives an empty key.
    const size_t eq = line.find('=');
    if (eq == std::string::npos)
        return std::nullopt;
    return strings::trimmed(std::string_view(line).substr(0, eq));
}

std::string valueOf(const std::string &line)
{
    // Only called on lines keyOf() accepted, so an '=' is there. One pair of matching quotes is
    // removed: ` "a b" ` gives `a b`, while `"a'` and a lone `"` stay as they are.
    std::string v = strings::trimmed(std::string_view(line).substr(line.find('=') + 1));
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    return v;
}

struct SectionRange
{
    size_t header; // index of the "[name]" line
    size_t end;    // one past the last line of the section
};

// Only the first header of the name counts; a later section of the same name is never read or
// written.
std::optional<SectionRange> findSection(const Lines &lines, std::string_view section)
{
    for (size_t i = 0; i < lines.size(); ++i) {
        const auto name = sectionOf(lines[i]);
        if (!name || !strings::equalsIgnoringCase(*name, section))
            continue;
        size_t end = i + 1;
        // The section runs to the next header or the end of the file, blank and comment lines
        // included.
        while (end < lines.size() && !sectionOf(lines[end]))
            ++end;
        return SectionRange{i, end};
    }
    return std::nullopt;
}

// Section headers cannot fall inside the range, so every line examined is a key, comment, blank or
// unknown line.
std::optional<size_t> findKey(const Lines &lines, const SectionRange &r, std::string_view key)
{
    for (size_t i = r.header + 1; i < r.end; ++i) {
        const auto k = keyOf(lines[i]);
        if (k && strings::equalsIgnoringCase(*k, key))
            return i;
    }
    return std::nullopt;
}

// Serialises the read-modify-write of every INI file of one folder across
// processes. The lock is on the folder itself, so no lock file is left behind.
class FolderLock
{
public:
    explicit FolderLock(const QString &fileName)
    {
        const QByteArray dir = QFile::encodeName(QFileInfo(fileName).absolutePath());
        // When the folder cannot be opened, or flock fails with anything but EINTR, the change
        // goes ahead without the lock.
        m_fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_fd >= 0)
            while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    ~FolderLock()
    {
        if (m_fd >= 0)
            ::close(m_fd); // closing releases the lock
    }
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

private:
    int m_fd = -1;
};

void modify(const QString &fileName, bool ownerOnly, const std::function<bool(Lines &)> &change)
{
    // The lock covers the read as well as the write, so a key another process writes between them
    // is not lost.
    FolderLock lock(fileName);
    Lines lines = readLines(fileName);
    if (!change(lines)) {
        // Nothing to write, but a file written before with wider rights
        // still gets narrowed.
        if (ownerOnly && QFileInfo::exists(fileName))
            QFile::setPermissions(fileName, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return;
    }
    // Owner-only files get their rights on the temporary file before
    // anything is written, so a secret is never readable by others, not even
    // for a moment; the rename keeps them.
    const std::string reason = writeFileWhole(fileName, strings::joinLines(lines), ownerOnly);
    if (!reason.empty())
        throw IniWriteError("Cannot write " + cp1252::fromUnicode(fileName) + ": " + reason);
}

// Drops CR and LF so a key or value cannot start a line of its own.
std::string singleLine(std::string_view v)
{
    std::string out;
    out.reserve(v.size());
    for (char c : v)
        if (c != '\r' && c != '\n')
            out += c;
    return out;
}

} // namespace

IniFile::IniFile(QString fileName, Access access)
    : m_fileName(std::move(fileName))
    , m_access(access)
{}

std::string IniFile::readString(std::string_view section, std::string_view key, std::string_view def) const
{
    const Lines lines = readLines(m_fileName);
    const auto r = findSection(lines, section);
    if (!r)
        return std::string(def);
    const auto k = findKey(lines, *r, key);
    return k ? valueOf(lines[*k]) : std::string(def);
}

int32_t IniFile::readInteger(std::string_view section, std::string_view key, int32_t def) const
{
    const std::string v = readString(section, key);
    // An empty or missing value and one that does not parse both give def.
    return v.empty() ? def : strings::toInt32(v).value_or(def);
}

bool IniFile::readBool(std::string_view section, std::string_view key, bool def) const
{
    // def passes through as 1 or 0, so a missing key gives def back.
    return readInteger(section, key, def ? 1 : 0) != 0;
}

bool IniFile::sectionExists(std::string_view section) const
{
    return findSection(readLines(m_fileName), section).has_value();
}

std::vector<std::string> IniFile::readSection(std::string_view section) const
{
    const Lines lines = readLines(m_fileName);
    std::vector<std::string> keys;
    // Every key line is listed, repeated names included; comments and lines without '=' are not.
    if (const auto r = findSection(lines, section))
        for (size_t i = r->header + 1; i < r->end; ++i)
            if (const auto k = keyOf(lines[i]))
                keys.push_back(*k);
    return keys;
}

void IniFile::writeString(std::string_view section, std::string_view key, std::string_view value)
{
    // The new line is built before taking the lock; key and value are not trimmed here, so
    // surrounding spaces are written and then trimmed away again on read.
    const std::string line = singleLine(key) + "=" + singleLine(value);
    modify(m_fileName, m_access == Access::OwnerOnly, [&](Lines &lines) {
        const auto r = findSection(lines, section);
        if (!r) {
            lines.push_back("[" + singleLine(section) + "]");
            lines.push_back(line);
            return true;
        }
        if (const auto k = findKey(lines, *r, key)) {
            // Only an exact match skips the write: "Key = 1" is rewritten as "Key=1".
            if (lines[*k] == line)
                return false;
            lines[*k] = line;
            return true;
        }
        // After the section's last non-blank line, before blank lines that
        // separate it from the next section.
        size_t at = r->end;
        // With "[A]", "x=1", "", "[B]", end is 3; the blank line at 2 moves `at` back to 2, so the
        // key lands after "x=1".
        while (at > r->header + 1 && strings::trimmed(lines[at - 1]).empty())
            --at;
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), line);
        return true;
    });
}

void IniFile::writeInteger(std::string_view section, std::string_view key, int32_t value)
{
    writeString(section, key, std::to_string(value));
}

void IniFile::writeBool(std::string_view section, std::string_view key, bool value)
{
    writeString(section, key, value ? "1" : "0");
}

void IniFile::deleteKey(std::string_view section, std::string_view key)
{
    modify(m_fileName, m_access == Access::OwnerOnly, [&](Lines &lines) {
        const auto r = findSection(lines, section);
        if (!r)
            return false;
        const auto k = findKey(lines, *r, key);
        if (!k)
            return false;
        // Only the first key of the name goes; a repeated one stays and is found by the next read.
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(*k));
        return true;
    });
}

void IniFile::eraseSection(std::string_view section)
{
    modify(m_fileName, m_access == Access::OwnerOnly, [&](Lines &lines) {
        const auto r = findSection(lines, section);
        if (!r)
            return false;
        // The header and every line up to the next header go, blank lines and comments included.
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(r->header),
                    lines.begin() + static_cast<std::ptrdiff_t>(r->end));
        return true;
    });
}
