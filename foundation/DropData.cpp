#include "foundation/DropData.h"
#include "foundation/AppPaths.h"
#include "foundation/ContentPackager.h"

#include "foundation/HtmlText.h"
#include "foundation/Rtf.h"
#include "foundation/TagParser.h"
#include "foundation/UrlHelpers.h"
#include "platform/text/Cp1252.h"
#include "platform/text/StringUtils.h"

#include <QFile>

#include <cerrno>
#include <sys/xattr.h>

namespace {

constexpr const char *kHtmlOpen = "<HTML><HEAD></HEAD><BODY>";
constexpr const char *kHtmlClose = "</BODY></HTML>";

// The test the drop handler makes before it treats the ANSI text as HTML
// clipboard data: both offset keys somewhere in it.
bool holdsHtmlHeader(const std::string &ansiText)
{
    return ansiText.find("StartFragment:") != std::string::npos && ansiText.find("EndFragment:") != std::string::npos;
}

bool startsWith(const std::string &line, std::string_view key)
{
    return line.compare(0, key.size(), key) == 0;
}

// The value after a header key, read as the run-time library reads integers.
int headerOffset(const std::string &line, size_t keyLength)
{
    const std::string value = line.substr(keyLength);
    if (const auto v = strings::toInt32(value))
        return *v;
    throw DropDataError("'" + value + "' is not a valid integer value");
}

// The text from offset `start` (the text's start when negative) for
// `end - start` characters, cut at the text's end; empty when that count is
// not positive.
std::string headerPiece(const std::string &text, int start, int end)
{
    const long long count = static_cast<long long>(end) - start;
    const size_t from = start < 0 ? 0 : static_cast<size_t>(start);
    if (count < 1 || from >= text.size())
        return {};
    return text.substr(from, static_cast<size_t>(count));
}

// The position of `marker`, else of `markerWithBlank`, with the length of the
// one found; npos when neither is there.
size_t firstOf(const std::string &text, const char *marker, const char *markerWithBlank, size_t &length)
{
    size_t p = text.find(marker);
    length = std::char_traits<char>::length(marker);
    if (p == std::string::npos) {
        p = text.find(markerWithBlank);
        length = std::char_traits<char>::length(markerWithBlank);
    }
    return p;
}

// The text between the "<!--StartFragment-->" and "<!--EndFragment-->"
// markers (either with a blank before "-->") when both are there in this
// order; `found` tells whether they are.
std::string markedFragment(const std::string &text, bool &found)
{
    size_t startLength = 0, endLength = 0;
    const size_t m1 = firstOf(text, "<!--StartFragment-->", "<!--StartFragment -->", startLength);
    const size_t m2 = firstOf(text, "<!--EndFragment-->", "<!--EndFragment -->", endLength);
    found = m1 != std::string::npos && m2 != std::string::npos && m1 < m2;
    if (!found)
        return {};
    const size_t from = m1 + startLength;
    return from < m2 ? text.substr(from, m2 - from) : std::string();
}

// The markup of dropped Unicode text without tags: one DIV per line, as for
// any plain text, but a character the code page lacks becomes its numeric
// reference instead of a "?", so nothing the user dropped is lost.
std::string plainUnicodeToHTML(const std::string &utf8)
{
    std::string encoded;
    encoded.reserve(utf8.size());
    for (size_t p = 0; p < utf8.size();) {
        char32_t cp = 0;
        size_t n = cp1252::utf8SequenceAt(utf8, p, cp);
        if (n == 0) {
            // Not UTF-8 after all: the byte stands for itself.
            cp = cp1252::toCodePoint(static_cast<unsigned char>(utf8[p]));
            n = 1;
        }
        const int b = cp1252::fromCodePoint(cp);
        // Angle brackets as "&lt;" and "&gt;", as textToHtml writes them, so
        // that a title or preview made from the HTML shows them again.
        if (cp == '<')
            encoded += "&lt;";
        else if (cp == '>')
            encoded += "&gt;";
        else
            encoded += b < 0 ? numericEntity(static_cast<int>(cp)) : charToEntity(static_cast<char>(b));
        p += n;
    }
    std::string out;
    for (const std::string &raw : strings::splitLines(encoded)) {
        const std::string line = strings::trimmed(raw);
        out += line.empty() ? std::string("<DIV>&nbsp;</DIV>") : "<DIV>" + line + "</DIV>";
        out += strings::kCrLf;
    }
    return out;
}

// The last steps every fragment goes through.
std::string finishFragment(const std::string &fragment)
{
    return strings::trimmed(strings::replaceAll(fragment, "\xA0", "&nbsp;"));
}

// The Unicode text of the text format as a fragment.
std::string unicodeFragment(const std::string &utf8)
{
    const std::string ansi = cp1252::fromUtf8Html(utf8);
    if (hasHtmlTag(ansi) || holdsHtmlHeader(ansi))
        return htmlFragmentOf(ansi);
    return finishFragment(replaceUtf8Chars(plainUnicodeToHTML(utf8)));
}

class Extraction
{
public:
    Extraction(const DroppedFormats &formats, const UrlCacheLookup &lookup)
        : m_f(formats)
        , m_lookup(lookup)
    {}

    DroppedItem run()
    {
        const bool text = m_f.hasText();
        if (text && holdsHtmlHeader(m_f.ansiText))
            htmlItem();
        else if (m_f.hasBitmap)
            image(text);
        else if (m_f.hasURL() && !(isMailProgramAddress(m_f.url) && m_f.hasFiles()))
            link(text);
        else if (m_f.hasFiles())
            files();
        else if (text) {
            m_item.sourceURL.clear();
            htmlItem();
        }
        m_item.title = stripLineBreaks(m_item.title, true);
        return std::move(m_item);
    }

private:
    void htmlItem()
    {
        std::string fragment;
        if (holdsHtmlHeader(m_f.ansiText))
            fragment = parseHtmlFragment(m_f.ansiText, m_item.sourceURL);
        else if (m_f.richText.empty())
            fragment = unicodeFragment(m_f.unicodeText);
        else
            fragment = convertToHtml(m_f.richText);
        m_item.content = kHtmlOpen + fragment + kHtmlClose;
        makePreview(m_item.content, m_item.title, m_item.previewText);
        m_item.itemType = itHTML;
    }

    void image(bool text)
    {
        m_item.sourceURL.clear();
        std::string imageURL;
        if (text) {
            const std::string fragment = parseHtmlFragment(m_f.ansiText, m_item.sourceURL);
            // A linked image: the link is what the user meant to keep.
            if (strings::startsWithIgnoringCase(fragment, "<A")) {
                htmlItem();
                return;
            }
            const std::string tag = textBetween(fragment, "<IMG", ">");
            if (!tag.empty()) {
                m_item.previewText = attributeValue(tag, "<IMG", ">", "ALT=");
                imageURL = attributeValue(tag, "<IMG", ">", "SRC=");
            }
        }
        // An image inside a message of a mail program has an address only
        // that program can open, naming the user's mail account.
        if (isMailProgramAddress(imageURL))
            imageURL.clear();
        if (imageURL.empty() && m_f.hasFiles())
            imageURL = m_lookup ? m_lookup(m_f.files.front()) : sourceUrlOfCacheFile(m_f.files.front());
        if (isMailProgramAddress(imageURL))
            imageURL.clear();
        if (imageURL.empty())
            throw DropDataError(embeddedBitmapsMessage);
        if (m_item.previewText.empty())
            m_item.previewText = imageURL;
        m_item.title = fileNameOf(imageURL);
        if (m_item.title.empty())
            m_item.title = "Dropped Image";
        m_item.itemURL = imageURL;
        m_item.itemType = itImageLink;
    }

    void link(bool text)
    {
        m_item.sourceURL.clear();
        if (text && !m_f.richText.empty()) {
            htmlItem();
            return;
        }
        // A message or attachment dragged out of a mail program: its address
        // names the user's mail account and opens nowhere else. A file the
        // drag offers as well was taken before.
        if (isMailProgramAddress(m_f.url))
            throw DropDataError(mailProgramAddressMessage);
        m_item.title = m_f.urlTitle;
        m_item.previewText = m_f.url;
        m_item.itemURL = m_f.url;
        if (m_item.title.empty())
            m_item.title = fileNameOf(m_f.url);
        if (m_item.title.empty())
            m_item.title = m_f.url;
        m_item.itemType = itHyperlink;
    }

    void files()
    {
        for (const std::string &path : m_f.files)
            m_item.content += path + strings::kCrLf;
        m_item.title = "Dropped File";
        m_item.itemType = itEmbeddedFile;
    }

    const DroppedFormats &m_f;
    const UrlCacheLookup &m_lookup;
    DroppedItem m_item;
};

} // namespace

bool DroppedFormats::hasText() const
{
    return !ansiText.empty() || !unicodeText.empty() || !richText.empty() || !oemText.empty() || !csvText.empty();
}

DroppedItem extractDroppedData(const DroppedFormats &formats, const UrlCacheLookup &lookup)
{
    // Refused before anything is made of it: the extraction holds several
    // copies of the text on the way to a package.
    size_t bytes = 0;
    for (const std::string *text :
         {&formats.ansiText, &formats.unicodeText, &formats.richText, &formats.oemText, &formats.csvText, &formats.url})
        bytes += text->size();
    if (bytes > kMaxPackageBytes)
        throw DropDataError(packageTooLargeMessage(bytes));
    return Extraction(formats, lookup).run();
}

std::string parseHtmlFragment(const std::string &text, std::string &sourceURL)
{
    sourceURL.clear();
    const std::vector<std::string> lines = strings::splitLines(text);
    std::string fragment;
    if (lines.size() > 5 && startsWith(lines[3], "StartFragment:") && startsWith(lines[4], "EndFragment:")) {
        const int start = headerOffset(lines[3], 14);
        const int end = headerOffset(lines[4], 12);
        if (lines.size() > 7 && startsWith(lines[7], "SourceURL:"))
            sourceURL = strings::trimmed(lines[7].substr(10));
        fragment = headerPiece(text, start, end);
        // Browsers mark the selection with comments; where both are there in
        // order they are more precise than the offsets.
        bool marked = false;
        if (std::string selection = markedFragment(text, marked); marked)
            fragment = std::move(selection);
        // Offsets around a whole document (as some programs hand over their
        // HTML) take in its head and style sheets: only what it shows is the
        // item.
        fragment = RelativeUrlFixer::fixRelativeUrLs(sourceURL, documentContent(fragment));
        // The clipboard format is UTF-8 by definition: the common Western
        // characters become named entities, and every other character its
        // Windows-1252 byte or numeric reference, so none turns into
        // mojibake.
        return finishFragment(cp1252::fromUtf8Html(replaceUtf8Chars(fragment)));
    }
    if (hasHtmlTag(text)) {
        bool marked = false;
        fragment = markedFragment(text, marked);
        fragment = documentContent(marked ? fragment : text);
    } else {
        fragment = textToHtml(text);
    }
    return finishFragment(replaceUtf8Chars(fragment));
}

bool isMailProgramAddress(std::string_view url)
{
    // The schemes under which mail and news programs address their messages,
    // folders, parts and accounts.
    static constexpr std::string_view schemes[]
        = {"imap",    "imaps",        "imap-message", "mailbox", "mailbox-message",
           "news",    "news-message", "nntp",         "snews",   "mid",
           "cid",     "pop",          "pop3",         "pops",    "message",
           "outlook", "ms-outlook"};
    const std::string trimmed = strings::trimmed(url);
    const size_t colon = trimmed.find(':');
    if (colon == std::string::npos || colon == 0)
        return false;
    const std::string_view scheme = std::string_view(trimmed).substr(0, colon);
    for (const std::string_view known : schemes)
        if (strings::equalsIgnoringCase(scheme, known))
            return true;
    return false;
}

std::string htmlFragmentOf(const std::string &text)
{
    std::string sourceURL;
    return parseHtmlFragment(text, sourceURL);
}

std::string sourceUrlOfCacheFile(const std::string &localFile)
{
    if (localFile.empty())
        return {};
    const QByteArray path = QFile::encodeName(toQtPath(localFile));
    std::vector<char> value(4096);
    ssize_t length = getxattr(path.constData(), originUrlAttribute, value.data(), value.size());
    if (length < 0 && errno == ERANGE) {
        // Longer than a page: ask for the size and read again.
        const ssize_t needed = getxattr(path.constData(), originUrlAttribute, nullptr, 0);
        if (needed > 0 && needed <= 1 << 20) {
            value.resize(static_cast<size_t>(needed));
            length = getxattr(path.constData(), originUrlAttribute, value.data(), value.size());
        }
    }
    // No attribute, no support for attributes on this file system, no file:
    // the source is unknown.
    if (length <= 0)
        return {};
    QByteArray url(value.data(), static_cast<qsizetype>(length));
    while (url.endsWith('\0'))
        url.chop(1);
    return strings::trimmed(cp1252::fromUnicode(QString::fromUtf8(url)));
}
