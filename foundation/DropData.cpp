#include "foundation/DropData.h"
#include "foundation/AppPaths.h"
#include "foundation/ContentPackager.h"

#include "foundation/HtmlText.h"
#include "foundation/Rtf.h"
#include "foundation/TagParser.h"
#include "foundation/UrlHelpers.h"
#include "platform/text/Cp1252.h"
#include "platform/text/StringUtils.h"

#include "platform/text/HtmlTagScanner.h"

#include <QFile>

#include <algorithm>
#include <cctype>
#include <optional>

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

// Where attribute `name` (lower case) of one tag stands: its name, and the
// first character of its value (a quote, if it has one) after the "=".
struct AttributeAt
{
    size_t name = 0;
    size_t value = 0;
};

std::optional<AttributeAt> findAttribute(const std::string &tag, std::string_view name)
{
    for (size_t p = strings::findIgnoringCase(tag, name); p != std::string::npos;
         p = strings::findIgnoringCase(tag, name, p + 1)) {
        if (p == 0 || !html::isSpace(tag[p - 1]))
            continue;
        size_t i = p + name.size();
        while (i < tag.size() && html::isSpace(tag[i]))
            ++i;
        if (i >= tag.size() || tag[i] != '=')
            continue;
        ++i;
        while (i < tag.size() && html::isSpace(tag[i]))
            ++i;
        return AttributeAt{p, i};
    }
    return std::nullopt;
}

// The value of attribute `name` (lower case) of one tag, its references
// decoded ("&amp;" in an address); empty when the tag has none.
std::string tagAttribute(const std::string &tag, std::string_view name)
{
    const std::optional<AttributeAt> at = findAttribute(tag, name);
    if (!at)
        return {};
    const size_t i = at->value;
    if (i < tag.size() && (tag[i] == '"' || tag[i] == '\'')) {
        const size_t close = tag.find(tag[i], i + 1);
        return decodeHtmlReferences(
            strings::trimmed(tag.substr(i + 1, close == std::string::npos ? std::string::npos : close - i - 1)));
    }
    const size_t end = tag.find_first_of(" \t\r\n\f>", i);
    return decodeHtmlReferences(tag.substr(i, end == std::string::npos ? std::string::npos : end - i));
}

// What a fragment is when a drag carried one thing of a page: one picture
// (perhaps inside a link and wrappers without text of their own), or one
// link with all the fragment's text inside it. Anything else is a
// selection.
struct LoneElement
{
    enum Kind { None, Picture, Link } kind = None;
    std::string link;    // the link's address
    std::string picture; // the picture's address
    std::string alt;     // the picture's alternative text
    std::string text;    // the link's text
};

LoneElement loneElementOf(const std::string &fragment)
{
    // Elements that wrap a dragged picture or link without making a
    // selection of it.
    static constexpr std::string_view wrappers[] = {"b",     "big",    "br",   "code",   "div", "em",      "figure",
                                                    "font",  "i",      "mark", "meta",   "p",   "picture", "s",
                                                    "small", "source", "span", "strong", "sub", "sup",     "u"};
    LoneElement lone;
    int links = 0, pictures = 0;
    bool inLink = false;
    bool pictureOutsideLink = false;
    size_t innerStart = 0, innerEnd = std::string::npos;
    size_t from = 0;
    for (;;) {
        const size_t lt = fragment.find('<', from);
        const std::string run = fragment.substr(from, lt == std::string::npos ? std::string::npos : lt - from);
        // The run read as markup (references decoded, white space
        // collapsed), even when it holds no tag of its own.
        if (!inLink && !htmlToText("<b>" + run + "</b>").empty())
            return {};
        if (lt == std::string::npos)
            break;
        if (fragment.compare(lt, 4, "<!--") == 0) {
            const size_t close = fragment.find("-->", lt + 4);
            from = close == std::string::npos ? fragment.size() : close + 3;
            continue;
        }
        const size_t end = html::tagEnd(fragment, lt);
        const std::string tag = fragment.substr(lt, end - lt);
        const bool closing = tag.size() > 1 && tag[1] == '/';
        std::string name;
        for (size_t i = closing ? 2 : 1; i < tag.size() && std::isalnum(static_cast<unsigned char>(tag[i])); ++i)
            name += static_cast<char>(std::tolower(static_cast<unsigned char>(tag[i])));
        if (name == "a") {
            if (!closing) {
                if (++links > 1)
                    return {};
                lone.link = tagAttribute(tag, "href");
                innerStart = end;
            } else if (inLink) {
                innerEnd = lt;
            }
            inLink = !closing;
        } else if (name == "img") {
            if (++pictures > 1)
                return {};
            lone.picture = tagAttribute(tag, "src");
            lone.alt = tagAttribute(tag, "alt");
            pictureOutsideLink = !inLink;
        } else if (std::find(std::begin(wrappers), std::end(wrappers), name) == std::end(wrappers)) {
            return {};
        }
        from = end;
    }
    if (links == 1)
        lone.text = htmlToText(
            "<b>"
            + fragment.substr(innerStart, innerEnd == std::string::npos ? std::string::npos : innerEnd - innerStart)
            + "</b>");
    if (pictures == 1 && lone.text.empty() && !lone.picture.empty())
        lone.kind = LoneElement::Picture;
    else if (links == 1 && !lone.link.empty() && !(pictures == 1 && pictureOutsideLink))
        lone.kind = LoneElement::Link;
    return lone;
}

bool isLocalFileAddress(const std::string &address)
{
    return strings::startsWithIgnoringCase(strings::trimmed(address), "file:");
}

// Declarations Chromium writes on every element of a dragged selection
// (its computed style) that only say what the engine shows anyway; with
// them a one-line paragraph is thousands of bytes of style. Anything else
// (bold, italic, a colour, a size, an alignment) shows and stays.
bool restatesDefault(std::string property, std::string value)
{
    static const struct
    {
        const char *property;
        const char *values; // "|" between the values that say nothing
    } defaults[] = {
        {"color", "rgb(0, 0, 0)|#000000|black"},
        {"font-family", "\"times new roman\"|times new roman|-webkit-standard"},
        {"font-size", "medium|16px"},
        {"font-style", "normal"},
        {"font-variant", "normal"},
        {"font-variant-ligatures", "normal"},
        {"font-variant-caps", "normal"},
        {"font-variant-numeric", "normal"},
        {"font-variant-east-asian", "normal"},
        {"font-variant-alternates", "normal"},
        {"font-variant-position", "normal"},
        {"font-weight", "400|normal"},
        {"font-stretch", "normal|100%"},
        {"font-kerning", "auto"},
        {"font-optical-sizing", "auto"},
        {"font-feature-settings", "normal"},
        {"font-variation-settings", "normal"},
        {"font-size-adjust", "none"},
        {"letter-spacing", "normal"},
        {"line-height", "normal"},
        {"orphans", "2"},
        {"widows", "2"},
        {"text-align", "start"},
        {"text-indent", "0px"},
        {"text-transform", "none"},
        {"text-shadow", "none"},
        {"text-decoration", "none"},
        {"text-decoration-line", "none"},
        {"text-decoration-style", "solid"},
        {"text-decoration-color", "currentcolor"},
        {"text-decoration-thickness", "auto"},
        {"text-wrap", "wrap"},
        {"text-wrap-mode", "wrap"},
        {"white-space", "normal"},
        {"white-space-collapse", "collapse"},
        {"word-spacing", "0px"},
        {"vertical-align", "baseline"},
        {"float", "none"},
        {"background-color", "rgba(0, 0, 0, 0)|transparent"},
        {"-webkit-text-stroke-width", "0px"},
        {"-webkit-text-stroke-color", "currentcolor"},
    };
    property = strings::toLowerAscii(strings::trimmed(property));
    value = strings::toLowerAscii(strings::trimmed(value));
    if (value == "initial")
        return true;
    for (const auto &d : defaults) {
        if (property != d.property)
            continue;
        for (std::string_view rest = d.values; !rest.empty();) {
            const size_t bar = rest.find('|');
            if (value == rest.substr(0, bar))
                return true;
            rest = bar == std::string_view::npos ? std::string_view() : rest.substr(bar + 1);
        }
        return false;
    }
    return false;
}

// The declarations of a style attribute (its references decoded) without
// those that restate the defaults; `removed` tells whether any went.
std::string withoutDefaultDeclarations(const std::string &style, bool &removed)
{
    removed = false;
    std::vector<std::string> declarations;
    std::string current;
    char quote = 0;
    int parentheses = 0;
    for (const char c : style + ";") {
        if (quote) {
            quote = c == quote ? 0 : quote;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '(') {
            ++parentheses;
        } else if (c == ')') {
            parentheses = std::max(0, parentheses - 1);
        } else if (c == ';' && parentheses == 0) {
            if (!strings::trimmed(current).empty())
                declarations.push_back(strings::trimmed(current));
            current.clear();
            continue;
        }
        current += c;
    }
    std::string kept;
    for (const std::string &d : declarations) {
        const size_t colon = d.find(':');
        if (colon != std::string::npos && restatesDefault(d.substr(0, colon), d.substr(colon + 1))) {
            removed = true;
            continue;
        }
        kept += (kept.empty() ? "" : " ") + d + ";";
    }
    return kept;
}

// The tag without the declarations of its style attribute that restate the
// defaults; the attribute goes when none is left. A tag that loses nothing
// stays as it was written.
std::string withStyle(const std::string &tag)
{
    const std::optional<AttributeAt> at = findAttribute(tag, "style");
    if (!at)
        return tag;
    const size_t p = at->name;
    const size_t i = at->value;
    if (i >= tag.size() || (tag[i] != '"' && tag[i] != '\''))
        return tag;
    const char quote = tag[i];
    const size_t close = tag.find(quote, i + 1);
    if (close == std::string::npos)
        return tag;
    bool removed = false;
    const std::string kept = withoutDefaultDeclarations(decodeHtmlReferences(tag.substr(i + 1, close - i - 1)), removed);
    if (!removed)
        return tag;
    if (kept.empty()) {
        size_t start = p;
        while (start > 0 && html::isSpace(tag[start - 1]))
            --start;
        return tag.substr(0, start) + tag.substr(close + 1);
    }
    return tag.substr(0, i + 1) + strings::replaceAll(kept, std::string(1, quote), quote == '"' ? "&quot;" : "&#39;")
           + tag.substr(close);
}

// Where the element whose start tag is at html[lt] ends: after its end tag,
// counting nested elements of its name; the text's end when it never ends.
size_t elementEnd(const std::string &html, size_t lt, const std::string &name)
{
    int depth = 0;
    for (size_t p = lt; p < html.size();) {
        const size_t next = html.find('<', p);
        if (next == std::string::npos)
            break;
        const size_t end = html::tagEnd(html, next);
        const bool closing = next + 1 < html.size() && html[next + 1] == '/';
        const size_t nameAt = next + (closing ? 2 : 1);
        if (strings::startsWithIgnoringCase(std::string_view(html).substr(nameAt), name)
            && (nameAt + name.size() >= html.size()
                || !std::isalnum(static_cast<unsigned char>(html[nameAt + name.size()])))) {
            depth += closing ? -1 : 1;
            if (depth == 0)
                return end;
        }
        p = end;
    }
    return html.size();
}

// What other programs add to a drag and nobody wants in a post: the
// declarations that restate the engine's defaults (Chromium's computed
// styles), <meta> tags, and what a mail program shows only when printing
// (Thunderbird's attachment table, class "moz-print-only").
std::string withoutUnwantedMarkup(const std::string &html)
{
    std::string out;
    out.reserve(html.size());
    size_t from = 0;
    for (size_t lt = html.find('<'); lt != std::string::npos; lt = html.find('<', from)) {
        out.append(html, from, lt - from);
        if (html.compare(lt, 4, "<!--") == 0) {
            const size_t close = html.find("-->", lt + 4);
            from = close == std::string::npos ? html.size() : close + 3;
            out.append(html, lt, from - lt);
            continue;
        }
        const size_t end = html::tagEnd(html, lt);
        std::string tag = html.substr(lt, end - lt);
        std::string name;
        for (size_t i = 1; i < tag.size() && std::isalnum(static_cast<unsigned char>(tag[i])); ++i)
            name += static_cast<char>(std::tolower(static_cast<unsigned char>(tag[i])));
        from = end;
        if (name == "meta")
            continue;
        if (!name.empty()) {
            const std::string classes = " " + strings::toLowerAscii(tagAttribute(tag, "class")) + " ";
            if (classes.find(" moz-print-only ") != std::string::npos) {
                from = elementEnd(html, lt, name);
                continue;
            }
            tag = withStyle(tag);
        }
        out += tag;
    }
    out.append(html, from, std::string::npos);
    return out;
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
        if (text && holdsHtmlHeader(m_f.ansiText)) {
            if (!loneElementItem())
                htmlItem();
        } else if (m_f.hasBitmap)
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
    // A picture or a link dragged out of a page comes with its markup: the
    // item is the thing dragged, not that markup. A file the drag names in
    // its URI list (a browser's folder listing) is the file itself.
    bool loneElementItem()
    {
        std::string sourceURL;
        const LoneElement lone = loneElementOf(parseHtmlFragment(m_f.ansiText, sourceURL));
        if (lone.kind == LoneElement::None)
            return false;
        const std::string &address = lone.kind == LoneElement::Picture ? lone.picture : lone.link;
        // A message's picture or link in a mail program opens nowhere else:
        // its markup stays what it was.
        if (isMailProgramAddress(address))
            return false;
        if (m_f.hasFiles() && (isLocalFileAddress(lone.link) || isLocalFileAddress(lone.picture))) {
            files();
            return true;
        }
        m_item.sourceURL.clear();
        if (lone.kind == LoneElement::Picture) {
            pictureItem(lone.picture, lone.alt);
            return true;
        }
        m_item.title = !lone.text.empty() ? lone.text : m_f.urlTitle;
        if (m_item.title.empty())
            m_item.title = fileNameOf(lone.link);
        if (m_item.title.empty())
            m_item.title = lone.link;
        m_item.previewText = lone.link;
        m_item.itemURL = lone.link;
        m_item.itemType = itHyperlink;
        return true;
    }

    void pictureItem(const std::string &imageURL, const std::string &alt)
    {
        m_item.previewText = alt.empty() ? imageURL : alt;
        m_item.title = fileNameOf(imageURL);
        if (m_item.title.empty() || strings::startsWithIgnoringCase(imageURL, "data:"))
            m_item.title = "Dropped Image";
        m_item.itemURL = imageURL;
        m_item.itemType = itImageLink;
    }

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
        std::string alt;
        if (text) {
            const std::string fragment = parseHtmlFragment(m_f.ansiText, m_item.sourceURL);
            // A linked picture is still the picture the user dragged.
            const std::string tag = textBetween(fragment, "<IMG", ">");
            if (!tag.empty()) {
                alt = tagAttribute(tag, "alt");
                imageURL = tagAttribute(tag, "src");
            }
        }
        // An image inside a message of a mail program has an address only
        // that program can open, naming the user's mail account.
        if (isMailProgramAddress(imageURL))
            imageURL.clear();
        // The picture's bytes with its address in the link formats.
        if (imageURL.empty() && m_f.hasURL() && !isMailProgramAddress(m_f.url))
            imageURL = m_f.url;
        if (imageURL.empty() && m_f.hasFiles())
            imageURL = m_lookup ? m_lookup(m_f.files.front()) : sourceUrlOfCacheFile(m_f.files.front());
        if (isMailProgramAddress(imageURL))
            imageURL.clear();
        if (imageURL.empty())
            throw DropDataError(embeddedBitmapsMessage);
        m_item.sourceURL.clear();
        pictureItem(imageURL, alt);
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
        fragment = RelativeUrlFixer::fixRelativeUrLs(sourceURL, withoutUnwantedMarkup(documentContent(fragment)));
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
