/*
 * Writes and reads the files that each hold one collected item in the drop folder: a binary form
 * the program writes itself, and an XML form it only reads. buildPackage serializes the item's
 * fields within a size limit, savePackage stores the bytes under a fresh GUID name, and
 * packageFiles lists the folder's packages oldest first. loadPackage chooses the reader by the
 * file's extension. Every reader first clears the current item and sets it only after the whole
 * file was read, so a failed read leaves the item empty. The clock and the GUID source are held as
 * callables, so dates and file names come from them alone.
 */
#include "foundation/ContentPackager.h"

#include "foundation/AppPaths.h"
#include "foundation/PackageValues.h"
#include "foundation/Constants.h"
#include "platform/text/Cp1252.h"
#include "platform/system/FileWrite.h"
#include "platform/text/StringUtils.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QUuid>
#include <QXmlStreamReader>

#include <sys/stat.h>

#include <algorithm>
#include <array>

namespace {

// Copies the bytes into a QByteArray, with the length given explicitly.
QByteArray bytesOf(std::string_view s)
{
    return QByteArray(s.data(), qsizetype(s.size()));
}

// ---- XML packages -------------------------------------------------------

// The elements of an XML package that carry the item. CREATE_APP and
// CREATE_APP_VERSION are ignored, and only the presence of CREATE_DATE
// counts, so their content is never read.
enum class XmlField { CreateDate, FileType, Title, PreviewText, ItemURL, SourceURL, KeyWords, Content };
struct XmlFieldName
{
    XmlField field;
    const char *name;
};
// The index into this table also indexes the `seen` and `texts` arrays, and readers take the field
// from the entry, so the order here need not follow the enum.
constexpr std::array<XmlFieldName, 8> kXmlFields{{
    {XmlField::CreateDate, "CREATE_DATE"},
    {XmlField::FileType, "FILE_TYPE"},
    {XmlField::Title, "TITLE"},
    {XmlField::PreviewText, "PREVIEW_TEXT"},
    {XmlField::ItemURL, "ITEM_URL"},
    {XmlField::SourceURL, "SOURCE_URL"},
    {XmlField::KeyWords, "KEYWORDS"},
    {XmlField::Content, "CONTENT"},
}};

// The encoding named by the XML declaration of a document in an 8-bit,
// ASCII-compatible form; empty when there is none.
std::string declaredEncoding(std::string_view data)
{
    // A declaration counts only at the very first byte, so a byte-order mark or leading white
    // space gives an empty result, and the bytes then reach Qt undecoded.
    if (!data.starts_with("<?xml"))
        return {};
    const size_t end = data.find("?>");
    if (end == std::string_view::npos)
        return {};
    const std::string_view decl = data.substr(0, end);
    // Example: `<?xml version="1.0" encoding = 'cp1252'?>`. Spaces are skipped after the word, "="
    // is required, spaces are skipped again, and the text runs from the first quote to the next
    // quote of the same kind, giving "cp1252". A missing "=" or quote gives empty.
    size_t p = decl.find("encoding");
    if (p == std::string_view::npos)
        return {};
    p = decl.find_first_not_of(" \t\r\n", p + 8);
    if (p == std::string_view::npos || decl[p] != '=')
        return {};
    p = decl.find_first_not_of(" \t\r\n", p + 1);
    if (p == std::string_view::npos || (decl[p] != '"' && decl[p] != '\''))
        return {};
    const size_t close = decl.find(decl[p], p + 1);
    if (close == std::string_view::npos)
        return {};
    return std::string(decl.substr(p + 1, close - p - 1));
}

// Packages made on Windows declare its ANSI code page. Qt decodes only the
// Unicode forms reliably, so the 8-bit forms go through the program's own
// codec. ISO-8859-1 is read as windows-1252, as browsers read it: files that
// say Latin-1 are written on that code page in practice.
bool isWindows1252(const std::string &encoding)
{
    // The comparison ignores case, so "ISO-8859-1" and "Latin1" match too. ASCII is listed because
    // it is a subset of windows-1252.
    static const char *const names[] = {"windows-1252", "cp1252", "x-cp1252", "iso-8859-1", "iso8859-1",
                                        "iso_8859-1",   "latin1", "l1",       "us-ascii",   "ascii"};
    return std::any_of(std::begin(names), std::end(names),
                       [&](const char *n) { return strings::equalsIgnoringCase(encoding, n); });
}

// The text of one element in the manner of a DOM: adjacent text merges,
// text of white space only is no node, and the element must hold at most one
// text or CDATA node and nothing else.
class ElementText
{
public:
    void addCharacters(QStringView text, bool cdata)
    {
        // Consecutive plain text chunks merge into one node, while CDATA always starts a node of
        // its own. "a<![CDATA[b]]>c" therefore makes three nodes, and result() rejects it.
        if (!cdata && !m_nodes.empty() && !m_nodes.back().cdata) {
            m_nodes.back().text += text;
            return;
        }
        m_nodes.push_back({text.toString(), cdata});
    }
    // A child element, comment, processing instruction or entity reference inside a field makes
    // its text unusable.
    void addOther() { m_bad = true; }

    // White-space-only plain nodes are skipped, so "  <![CDATA[x]]>\n" gives "x". An empty element
    // gives an empty QString rather than nothing. A CDATA node of white space still counts as
    // text.
    std::optional<QString> result() const
    {
        if (m_bad)
            return std::nullopt;
        const Node *found = nullptr;
        for (const Node &n : m_nodes) {
            if (!n.cdata && isXmlWhiteSpace(n.text))
                continue;
            if (found)
                return std::nullopt;
            found = &n;
        }
        // White space around real text is kept, because only nodes made wholly of white space are
        // dropped.
        return found ? found->text : QString();
    }

private:
    static bool isXmlWhiteSpace(const QString &s)
    {
        return std::all_of(s.begin(), s.end(),
                           [](QChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; });
    }
    struct Node
    {
        QString text;
        bool cdata;
    };
    std::vector<Node> m_nodes;
    bool m_bad = false;
};

struct XmlPackage
{
    bool createDate = false;
    // Empty for fields whose element did not appear. A field that held more than text rejects the
    // whole document instead.
    std::array<std::optional<QString>, kXmlFields.size()> texts;
};

// Parses the whole document; nothing when it is not well-formed, has no
// document element, or an element the item needs holds more than text.
std::optional<XmlPackage> parseXmlPackage(std::string_view data)
{
    QXmlStreamReader reader;
    // Windows-1252 and its aliases are decoded here into a QString, so Qt never has to decode
    // these 8-bit forms. Any other encoding goes to Qt as bytes.
    if (isWindows1252(declaredEncoding(data)))
        reader.addData(cp1252::toUnicode(data));
    else
        reader.addData(bytesOf(data));

    XmlPackage package;
    std::array<bool, kXmlFields.size()> seen{};
    // Depth 1 is the document element and depth 2 holds the field elements. Anything deeper inside
    // a captured field counts as markup in its text.
    int depth = 0;
    int current = -1; // the field whose element is open, when its text is read
    ElementText text;
    bool hasRoot = false;
    bool bad = false;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            ++depth;
            if (depth == 1) {
                hasRoot = true;
            } else if (depth == 2) {
                for (size_t i = 0; i < kXmlFields.size(); ++i) {
                    if (!seen[i] && reader.name() == QLatin1StringView(kXmlFields[i].name)) {
                        // A later element with the same name matches nothing, so `current` stays
                        // -1 and its content is ignored.
                        seen[i] = true; // only the first element of a name counts
                        // CREATE_DATE never opens a capture, so whatever it holds is never judged.
                        if (kXmlFields[i].field == XmlField::CreateDate)
                            package.createDate = true;
                        else
                            current = int(i);
                        // Each captured field starts with an empty text collector.
                        text = ElementText();
                        break;
                    }
                }
            } else if (current >= 0) {
                text.addOther();
            }
            break;
        case QXmlStreamReader::EndElement:
            // Closing a field stores its text. A failure sets `bad`, which rejects the document
            // once reading ends, while `current` goes back to -1.
            if (depth == 2 && current >= 0) {
                package.texts[size_t(current)] = text.result();
                bad = bad || !package.texts[size_t(current)];
                current = -1;
            }
            --depth;
            break;
        case QXmlStreamReader::Characters:
            if (current >= 0)
                text.addCharacters(reader.text(), reader.isCDATA());
            break;
        case QXmlStreamReader::Comment:
        case QXmlStreamReader::ProcessingInstruction:
        case QXmlStreamReader::EntityReference:
            if (current >= 0)
                text.addOther();
            break;
        default:
            break;
        }
    }
    // A reader error also covers a truncated document. hasRoot rejects input that has no element
    // at all.
    if (reader.hasError() || !hasRoot || bad)
        return std::nullopt;
    return package;
}

} // namespace

std::string newGuidText()
{
    // The braced form in upper case, e.g. "{" + 8-4-4-4-12 hexadecimal digits + "}"; savePackage
    // uses it as a file name.
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper().toStdString();
}

// Reads in 64 KiB chunks until read returns 0. A read error discards everything read so far and
// returns nothing.
std::optional<std::string> loadFileToStream(const std::string &fileName)
{
    QFile f(toQtPath(fileName));
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const qint64 n = f.read(buffer, sizeof buffer);
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        bytes.append(buffer, size_t(n));
    }
    return bytes;
}

ContentPackager::ContentPackager()
    : ContentPackager(appPath() + dropDataFolderName)
{}

// Dates default to the current time converted to days, and GUIDs to newGuidText. `folder` is
// joined directly to file names, so it must end with "/".
ContentPackager::ContentPackager(std::string folder)
    : m_folder(std::move(folder))
    , m_now([] { return dateTimeToDays(QDateTime::currentDateTime()); })
    , m_newGuid(newGuidText)
{
    // Creates the folder together with any missing parent folders.
    QDir().mkpath(toQtPath(m_folder));
    // Made 0777 less the umask by mkpath, or by an older version: packages
    // hold what the user collected, as private as the same items in Data/.
    // A folder whose rights cannot be changed (not the user's own) still
    // serves; the packages written into it are 0600 all the same.
    removeOthersRights(toQtPath(m_folder));
    // Packages already in the folder lose the same rights as the folder itself.
    for (const std::string &file : packageFiles())
        removeOthersRights(toQtPath(file));
    clear();
}

void ContentPackager::clear()
{
    m_item = PackageItem();
}

std::string ContentPackager::buildPackage(int32_t itemType, std::string_view title, std::string_view previewText,
                                          std::string_view sourceURL, std::string_view itemURL,
                                          std::string_view keyWords, std::string_view content,
                                          std::string_view secondBlob) const
{
    // The summed size of all parts is checked before anything is written. Too much throws
    // PackageWriteError with the message built below.
    size_t bytes = 0;
    for (std::string_view part : {title, previewText, sourceURL, itemURL, keyWords, content, secondBlob})
        bytes += part.size();
    if (bytes > kMaxPackageBytes)
        throw PackageWriteError(packageTooLargeMessage(bytes));
    PackageValueWriter w;
    // Layout: magic, version, item type, date, the five texts, then the content and second block,
    // each with an int32 length prefix. readBinaryPackage reads the fields back in exactly this
    // order, so the two must change together.
    w.writeString(packageMagic);
    w.writeInteger(packageVersion);
    w.writeInteger(itemType);
    w.writeDate(m_now());
    for (std::string_view text : {title, previewText, sourceURL, itemURL, keyWords})
        w.writeString(text);
    for (std::string_view block : {content, secondBlob}) {
        // A separate guard for the 32-bit length prefix of each block.
        if (block.size() > size_t(INT32_MAX))
            throw std::length_error("package content too large");
        w.writeInteger(int32_t(block.size()));
        w.writeRaw(block);
    }
    return w.take();
}

std::string packageTooLargeMessage(size_t bytes)
{
    // The size is rounded up to whole MB: 1,048,577 bytes gives (1,048,577 + 1,048,575) >> 20 = 2.
    // The limit is rounded down.
    return "The dropped item is too large to collect (" + std::to_string((bytes + (1 << 20) - 1) >> 20)
           + " MB; at most " + std::to_string(kMaxPackageBytes >> 20) + " MB).";
}

std::string ContentPackager::savePackage(std::string_view package) const
{
    // The GUID keeps names distinct, and binaryPackageExt makes packageFiles and loadPackage see
    // the file as binary.
    const std::string fileName = m_folder + m_newGuid() + binaryPackageExt;
    // The file is written readable by its owner only. An empty reason means success.
    const std::string reason = writeFileWhole(toQtPath(fileName), package, /*ownerOnly=*/true);
    if (!reason.empty())
        throw PackageWriteError("Cannot write " + fileName + ": " + reason);
    return fileName;
}

std::vector<std::string> ContentPackager::packageFiles() const
{
    struct Entry
    {
        timespec modified;
        QString name;
    };
    std::vector<Entry> entries;
    const QDir dir(toQtPath(m_folder));
    // Hidden files are included. Extensions are compared ignoring case. stat follows links, and
    // only regular files are kept.
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot)) {
        const std::string n = fromQtPath(name);
        if (!strings::endsWithIgnoringCase(n, binaryPackageExt) && !strings::endsWithIgnoringCase(n, xmlPackageExt))
            continue;
        struct stat st
        {};
        if (::stat(QFile::encodeName(dir.filePath(name)).constData(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        entries.push_back({st.st_mtim, name});
    }
    // Oldest first, by modification time down to nanoseconds. Equal times fall back to the name,
    // so the order never depends on the directory listing.
    std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        if (a.modified.tv_sec != b.modified.tv_sec)
            return a.modified.tv_sec < b.modified.tv_sec;
        if (a.modified.tv_nsec != b.modified.tv_nsec)
            return a.modified.tv_nsec < b.modified.tv_nsec;
        return a.name < b.name;
    });
    std::vector<std::string> list;
    list.reserve(entries.size());
    for (const Entry &e : entries)
        list.push_back(m_folder + fromQtPath(e.name));
    return list;
}

bool ContentPackager::loadPackage(const std::string &fileName)
{
    clear();
    // Read whole, into the WorkPad and its text index, a file of hundreds of
    // MB would cost gigabytes; no drop makes one.
    struct stat st
    {};
    // The size is checked before any reading; if stat fails, loading goes on and the read decides.
    // Unlike every other failure, this one throws PackageTooLargeError instead of returning false.
    // The rounding to MB is the same as in packageTooLargeMessage.
    if (::stat(QFile::encodeName(toQtPath(fileName)).constData(), &st) == 0 && S_ISREG(st.st_mode)
        && static_cast<uint64_t>(st.st_size) > kMaxPackageFileBytes)
        throw PackageTooLargeError("The collected item file " + fileName + " is too large to read ("
                                   + std::to_string((static_cast<uint64_t>(st.st_size) + (1 << 20) - 1) >> 20)
                                   + " MB; a dropped item is at most " + std::to_string(kMaxPackageBytes >> 20)
                                   + " MB). It was not collected and is left in its folder.");
    // The extension alone chooses the reader, ignoring case. Any other extension returns false
    // with the item cleared.
    if (strings::endsWithIgnoringCase(fileName, binaryPackageExt)) {
        const auto data = loadFileToStream(fileName);
        return data && readBinaryPackage(*data);
    }
    if (strings::endsWithIgnoringCase(fileName, xmlPackageExt))
        return readXmlPackage(fileName);
    return false;
}

bool ContentPackager::readBinaryPackage(std::string_view data)
{
    clear();
    try {
        PackageValueReader r(data);
        // The magic is compared ignoring case, and the version must match exactly.
        if (!strings::equalsIgnoringCase(r.readString(), packageMagic) || r.readInteger() != packageVersion) {
            clear();
            return false;
        }
        // The item is built in a local and moved into m_item only after every read succeeded. A
        // PackageReadError from any read clears the item and gives false.
        PackageItem item;
        item.itemType = r.readInteger();
        item.creationDate = r.readDate();
        for (std::string *text : {&item.title, &item.previewText, &item.sourceUrl, &item.itemUrl, &item.keyWords})
            *text = r.readString();
        // Each block's length is read first, then that many raw bytes, mirroring writeInteger and
        // writeRaw in buildPackage.
        item.content = r.readRaw(r.readInteger());
        item.secondBlob = r.readRaw(r.readInteger());
        m_item = std::move(item);
        return true;
    } catch (const PackageReadError &) {
        clear();
        return false;
    }
}

bool ContentPackager::readXmlPackage(const std::string &fileName)
{
    clear();
    const auto data = loadFileToStream(fileName);
    return data && readXmlPackageData(*data);
}

bool ContentPackager::readXmlPackageData(std::string_view data)
{
    clear();
    const auto package = parseXmlPackage(data);
    if (!package)
        return false;
    PackageItem item;
    // An XML package carries no date value. The presence of CREATE_DATE stamps the item with the
    // time of loading.
    if (package->createDate)
        item.creationDate = m_now();
    for (size_t i = 0; i < kXmlFields.size(); ++i) {
        // Elements that did not appear leave the PackageItem defaults. The second block is never
        // set from XML.
        if (!package->texts[i])
            continue;
        std::string text = cp1252::fromUnicode(*package->texts[i]);
        switch (kXmlFields[i].field) {
        case XmlField::CreateDate:
            break;
        case XmlField::FileType:
            // A FILE_TYPE that is not a valid 32-bit integer gives -1.
            item.itemType = strings::toInt32(text).value_or(-1);
            break;
        case XmlField::Title:
            item.title = std::move(text);
            break;
        case XmlField::PreviewText:
            item.previewText = std::move(text);
            break;
        case XmlField::ItemURL:
            item.itemUrl = std::move(text);
            break;
        case XmlField::SourceURL:
            item.sourceUrl = std::move(text);
            break;
        case XmlField::KeyWords:
            item.keyWords = std::move(text);
            break;
        case XmlField::Content:
            item.content = std::move(text);
            break;
        }
    }
    m_item = std::move(item);
    return true;
}
