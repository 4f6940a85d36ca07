#include "foundation/HtmlText.h"

#include "foundation/RtfChars.h"
#include "platform/text/Cp1252.h"
#include "platform/text/HtmlTagScanner.h"
#include "platform/text/StringUtils.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace {

// HTML 4 entity names of the bytes 160 to 255, which are the Latin-1
// characters U+00A0 to U+00FF.
const std::array<const char *, 96> latin1Names
    = {"nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",    "copy",   "ordf",
       "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn", "sup2",   "sup3",   "acute",  "micro",
       "para",   "middot", "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12", "frac34", "iquest", "Agrave",
       "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil", "Egrave", "Eacute", "Ecirc",  "Euml",
       "Igrave", "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",
       "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",  "szlig",  "agrave", "aacute",
       "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil", "egrave", "eacute", "ecirc",  "euml",   "igrave",
       "iacute", "icirc",  "iuml",   "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide",
       "oslash", "ugrave", "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml"};

const char *latin1EntityName(unsigned char b)
{
    return latin1Names[b - 160];
}

struct NamedReference
{
    std::string_view name;
    char32_t first;
    char32_t second; // 0 for a reference to one character
};

// Every named character reference of HTML, sorted by name.
constexpr NamedReference namedReferences[] = {
#include "foundation/HtmlEntityNames.inc"
};

const NamedReference *namedReference(std::string_view name)
{
    const auto it = std::lower_bound(std::begin(namedReferences), std::end(namedReferences), name,
                                     [](const NamedReference &r, std::string_view n) { return r.name < n; });
    return it != std::end(namedReferences) && it->name == name ? it : nullptr;
}

bool inEncodeSet(unsigned char b)
{
    return b == 131 || b == 133 || b == 137 || (b >= 145 && b <= 153) || b >= 160;
}

std::vector<Utf8Replacement> buildUtf8Table()
{
    std::vector<Utf8Replacement> rows = {
        {"\xE2\x80\xB0", "&permil;"}, {"\xE2\x80\x98", "&lsquo;"}, {"\xE2\x80\x99", "&rsquo;"},
        {"\xE2\x80\x9C", "&ldquo;"},  {"\xE2\x80\x9D", "&rdquo;"}, {"\xE2\x84\xA2", "&trade;"},
        {"\xE2\x80\xA2", "&bull;"},   {"\xE2\x80\xA6", "&#133;"},
    };
    // U+00C1 to U+00DF, then U+00E1 to U+00FF: two bytes C3 xx each.
    for (int cp : {0xC1, 0xE1}) {
        for (int c = cp; c < cp + 31; ++c) {
            const std::string utf8 = {'\xC3', static_cast<char>(0x80 + (c - 0xC0))};
            rows.push_back({utf8, std::string("&") + latin1EntityName(static_cast<unsigned char>(c)) + ";"});
        }
    }
    rows.insert(rows.end(), {
                                {"\xCB\x9C", "&tilde;"},
                                {"\xC6\x92", "&#131;"},
                                {"\xC3\x80", "&Agrave;"},
                                {"\xC2\xA0", "&nbsp;"},
                                {"\xC3\xA0", "&agrave;"},
                                {"\xE2\x80\x93", "&ndash;"},
                                {"\xE2\x80\x94", "&mdash;"},
                            });
    return rows;
}

// "&lt;" and "&gt;" for the text of an element; "&" stays, because titles of
// dropped pages already carry entities.
std::string escapeText(const std::string &s)
{
    std::string out;
    out.reserve(s.size());
    for (const char c : s) {
        if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c;
    }
    return out;
}

// A double quote ends an attribute value: "&quot;" in attribute text, "%22"
// in a URL (where it would be percent-encoded anyway).
std::string escapeAttribute(const std::string &s, const char *quote)
{
    return strings::replaceAll(s, "\"", quote);
}

bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The elements of HTML, old and current, in ASCII order.
constexpr std::string_view htmlElements[]
    = {"a",        "abbr",    "acronym",  "address",  "applet",    "area",     "article",    "aside",    "audio",
       "b",        "base",    "basefont", "bdi",      "bdo",       "bgsound",  "big",        "blink",    "blockquote",
       "body",     "br",      "button",   "canvas",   "caption",   "center",   "cite",       "code",     "col",
       "colgroup", "data",    "datalist", "dd",       "del",       "details",  "dfn",        "dialog",   "dir",
       "div",      "dl",      "dt",       "em",       "embed",     "fieldset", "figcaption", "figure",   "font",
       "footer",   "form",    "frame",    "frameset", "h1",        "h2",       "h3",         "h4",       "h5",
       "h6",       "head",    "header",   "hgroup",   "hr",        "html",     "i",          "iframe",   "img",
       "input",    "ins",     "isindex",  "kbd",      "keygen",    "label",    "legend",     "li",       "link",
       "listing",  "main",    "map",      "mark",     "marquee",   "math",     "menu",       "meta",     "meter",
       "nav",      "nobr",    "noembed",  "noframes", "noscript",  "object",   "ol",         "optgroup", "option",
       "output",   "p",       "param",    "picture",  "plaintext", "pre",      "progress",   "q",        "rb",
       "rp",       "rt",      "rtc",      "ruby",     "s",         "samp",     "script",     "search",   "section",
       "select",   "slot",    "small",    "source",   "spacer",    "span",     "strike",     "strong",   "style",
       "sub",      "summary", "sup",      "svg",      "table",     "tbody",    "td",         "template", "textarea",
       "tfoot",    "th",      "thead",    "time",     "title",     "tr",       "track",      "tt",       "u",
       "ul",       "var",     "video",    "wbr",      "xmp"};

// When text[lt] opens a start or end tag of an HTML element ("<" or "</",
// the element's name ignoring case, then white space, "/" or ">"): the
// position just after the name; npos otherwise.
size_t htmlElementNameEnd(const std::string &text, size_t lt)
{
    size_t i = lt + 1;
    if (i < text.size() && text[i] == '/')
        ++i;
    const size_t nameStart = i;
    char name[12];
    size_t length = 0;
    while (i < text.size() && (isAsciiLetter(text[i]) || (text[i] >= '0' && text[i] <= '9'))) {
        if (length == sizeof name)
            return std::string::npos;
        name[length++] = static_cast<char>(text[i] | 0x20);
        ++i;
    }
    if (i == nameStart || !isAsciiLetter(text[nameStart]) || i >= text.size())
        return std::string::npos;
    const char next = text[i];
    if (next != '>' && next != '/' && next != ' ' && next != '\t' && next != '\r' && next != '\n' && next != '\f')
        return std::string::npos;
    if (!std::binary_search(std::begin(htmlElements), std::end(htmlElements), std::string_view(name, length)))
        return std::string::npos;
    return i;
}

} // namespace

const std::vector<Utf8Replacement> &utf8ReplacementTable()
{
    static const std::vector<Utf8Replacement> table = buildUtf8Table();
    return table;
}

char32_t htmlEntityCodePoint(std::string_view name)
{
    const NamedReference *r = namedReference(name);
    return r ? r->first : 0;
}

std::string stripLineBreaks(const std::string &text, bool lfToBlank)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c == '\r')
            continue;
        if (c == '\n') {
            if (lfToBlank)
                out += ' ';
            continue;
        }
        out += c;
    }
    return out;
}

namespace {

bool isHtmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

// The lower-case element name of the tag at text[lt] ("<pre", "</PRE"),
// empty when there is none.
std::string tagNameAt(const std::string &text, size_t lt)
{
    size_t i = lt + 1;
    if (i < text.size() && text[i] == '/')
        ++i;
    std::string name;
    while (i < text.size() && name.size() < 16
           && (isAsciiLetter(text[i]) || (!name.empty() && text[i] >= '0' && text[i] <= '9')))
        name += static_cast<char>(text[i++] | 0x20);
    return name;
}

// Elements whose line breaks are part of their content: preformatted text,
// the text of a form box, and scripts and style sheets (where a line ends a
// "//" comment).
bool keepsLineBreaks(const std::string &name)
{
    return name == "pre" || name == "textarea" || name == "script" || name == "style" || name == "listing"
           || name == "xmp";
}

// Elements whose content holds no tags.
bool isRawTextElement(const std::string &name)
{
    return name == "textarea" || name == "script" || name == "style" || name == "xmp";
}

// The characters a scan stops at, as a table.
class StopSet
{
public:
    explicit constexpr StopSet(std::string_view chars)
        : m_stop{}
    {
        for (const char c : chars)
            m_stop[static_cast<unsigned char>(c)] = true;
    }

    // The position of the first stop at or after `from`; the size when none.
    size_t find(const std::string &s, size_t from) const
    {
        while (from < s.size() && !m_stop[static_cast<unsigned char>(s[from])])
            ++from;
        return from;
    }

private:
    bool m_stop[256];
};

constexpr StopSet textStops("<\r\n");
constexpr StopSet commentStops(">\r\n");
constexpr StopSet lineBreakStops("\r\n");

} // namespace

std::string stripBodyLineBreaks(const std::string &html)
{
    std::string out;
    out.reserve(html.size());
    const size_t n = html.size();
    int keep = 0;             // open elements that keep their line breaks
    bool afterMarkup = false; // the last thing written was a tag or comment
    size_t i = 0;

    // A run of line breaks outside kept content: one blank where it parts
    // two characters, nothing between two tags, at either end of the text,
    // or beside white space that already parts the words.
    auto lineBreaks = [&](bool nextIsMarkup) {
        const size_t from = i;
        while (i < n && (html[i] == '\r' || html[i] == '\n'))
            ++i;
        if (keep > 0) {
            out.append(html, from, i - from);
            return;
        }
        if (out.empty() || i >= n || isHtmlSpace(out.back()) || isHtmlSpace(html[i]))
            return;
        if (afterMarkup && nextIsMarkup)
            return;
        out += ' ';
    };
    auto opensMarkup = [&](size_t at) {
        if (at + 1 >= n || html[at] != '<')
            return false;
        const char next = html[at + 1];
        return isAsciiLetter(next) || next == '/' || next == '!' || next == '?';
    };

    while (i < n) {
        const char c = html[i];
        if (c == '\r' || c == '\n') {
            size_t j = i;
            while (j < n && (html[j] == '\r' || html[j] == '\n'))
                ++j;
            lineBreaks(opensMarkup(j));
            continue;
        }
        if (!opensMarkup(i)) {
            // Text runs to the next "<" or line break.
            const size_t end = textStops.find(html, i + 1);
            out.append(html, i, end - i);
            afterMarkup = false;
            i = end;
            continue;
        }
        // Markup: a comment, or a tag read as browsers read it (a quoted
        // value may hold ">" and line breaks). Line breaks inside it part
        // attributes, so they follow the same rule as in text.
        const bool comment = html.compare(i, 4, "<!--") == 0;
        const std::string name = comment ? std::string() : tagNameAt(html, i);
        const bool closing = html[i + 1] == '/';
        out += html[i++];
        afterMarkup = false;
        // A tag ends where the tag scanner says; a comment at the first ">"
        // that follows "--" as copied.
        const size_t end = comment ? n : html::tagEnd(html, i - 1);
        while (i < end) {
            // Copy up to the next character that matters here.
            const size_t stop = std::min((comment ? commentStops : lineBreakStops).find(html, i), end);
            out.append(html, i, stop - i);
            i = stop;
            if (i >= end)
                break;
            const char m = html[i];
            if (m == '\r' || m == '\n') {
                lineBreaks(false);
                continue;
            }
            out += m;
            ++i;
            if (out.size() >= 3 && out.compare(out.size() - 3, 3, "-->") == 0)
                break;
        }
        afterMarkup = true;
        if (name.empty() || !keepsLineBreaks(name))
            continue;
        if (closing) {
            if (!isRawTextElement(name))
                keep = std::max(0, keep - 1);
            continue;
        }
        if (out.size() >= 2 && out[out.size() - 2] == '/')
            continue; // "<pre/>" opens nothing
        if (isRawTextElement(name)) {
            // Its content runs to its end tag and is copied as it stands.
            size_t end = i;
            while ((end = html.find("</", end)) != std::string::npos && tagNameAt(html, end) != name)
                end += 2;
            if (end == std::string::npos)
                end = n;
            out.append(html, i, end - i);
            afterMarkup = false;
            i = end;
        } else {
            ++keep;
        }
    }
    return out;
}

namespace {

bool startsWithText(const std::string &text, size_t at, std::string_view word)
{
    if (at + word.size() > text.size())
        return false;
    for (size_t k = 0; k < word.size(); ++k)
        if ((text[at + k] | 0x20) != word[k])
            return false;
    return true;
}

// Replaces, inside text[from, to), the value that follows each `key` (and
// optional blanks, "=", optional blanks and an optional quote) by `value`;
// `to` moves with the text. Returns the new end.
size_t replaceKeyValues(std::string &text, size_t from, size_t to, std::string_view key, std::string_view value)
{
    for (size_t k = from; k + key.size() <= to; ++k) {
        if (!startsWithText(text, k, key))
            continue;
        size_t v = k + key.size();
        while (v < to && isHtmlSpace(text[v]))
            ++v;
        if (v >= to || text[v] != '=')
            continue;
        ++v;
        while (v < to && isHtmlSpace(text[v]))
            ++v;
        if (v < to && (text[v] == '"' || text[v] == '\''))
            ++v;
        size_t end = v;
        while (end < to && !isHtmlSpace(text[end]) && text[end] != '"' && text[end] != '\'' && text[end] != ';'
               && text[end] != '>' && text[end] != '?')
            ++end;
        text.replace(v, end - v, value);
        to = to - (end - v) + value.size();
        k = v + value.size() - 1;
    }
    return to;
}

} // namespace

std::string declareUtf8Charset(const std::string &html)
{
    std::string out = html;
    // An XML declaration opening the document names its encoding.
    size_t start = out.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    while (start < out.size() && isHtmlSpace(out[start]))
        ++start;
    if (out.compare(start, 5, "<?xml") == 0) {
        const size_t end = out.find("?>", start);
        if (end != std::string::npos)
            replaceKeyValues(out, start, end, "encoding", "utf-8");
    }
    // Every META tag: charset="..." and content="text/html; charset=...".
    for (size_t lt = out.find('<'); lt != std::string::npos; lt = out.find('<', lt + 1)) {
        if (!startsWithText(out, lt + 1, "meta") || lt + 5 >= out.size()
            || !(isHtmlSpace(out[lt + 5]) || out[lt + 5] == '/' || out[lt + 5] == '>'))
            continue;
        const html::TagExtent tag = html::scanTag(out, lt);
        const size_t end = tag.closed ? tag.end - 1 : out.size(); // its ">"
        lt = replaceKeyValues(out, lt + 5, end, "charset", "utf-8");
    }
    return out;
}

bool hasHtmlTag(const std::string &text)
{
    // Only the first ">" after a "<" matters for telling a tag, so it is
    // looked up once per stretch and not once per "<".
    size_t gt = 0;
    for (size_t lt = text.find('<'); lt != std::string::npos; lt = text.find('<', lt + 1)) {
        if (gt != std::string::npos && gt <= lt)
            gt = text.find('>', lt);
        if (gt == std::string::npos)
            return false;
        const size_t nameEnd = htmlElementNameEnd(text, lt);
        if (nameEnd != std::string::npos && nameEnd <= gt)
            return true;
    }
    return false;
}

std::string numericEntity(int code)
{
    return "&#" + std::to_string(code) + ";";
}

std::string charToEntity(char c)
{
    const auto b = static_cast<unsigned char>(c);
    if (c == '&' || c == '<' || c == '>' || inEncodeSet(b))
        return numericEntity(b);
    return std::string(1, c);
}

std::string encodeEntities(const std::string &text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (inEncodeSet(b))
            out += numericEntity(b);
        else
            out += c;
    }
    return out;
}

std::string replaceUtf8Chars(const std::string &text)
{
    // The rows never overlap one another (no row's tail is another row's
    // head), so one pass that tries the rows in table order at each byte
    // gives the result of applying them one after another.
    const auto &table = utf8ReplacementTable();
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        const Utf8Replacement *hit = nullptr;
        if (b == 0xC2 || b == 0xC3 || b == 0xC6 || b == 0xCB || b == 0xE2) {
            for (const auto &row : table) {
                if (text.compare(i, row.utf8.size(), row.utf8) == 0) {
                    hit = &row;
                    break;
                }
            }
        }
        if (hit) {
            out += hit->replacement;
            i += hit->utf8.size();
        } else {
            out += text[i++];
        }
    }
    return out;
}

std::string linkHtml(const std::string &title, const std::string &url, bool markup)
{
    const std::string shown = title.empty() ? url : title;
    if (shown.empty())
        return {};
    if (url.empty())
        return markup ? "<STRONG>" + escapeText(shown) + "</STRONG>" : shown;
    if (markup)
        return "<A HREF=\"" + escapeAttribute(url, "%22") + "\" TARGET=\"_blank\">" + escapeText(shown) + "</A>";
    return strings::equalsIgnoringCase(shown, url) ? url : shown + " - " + url;
}

std::string imageHtml(const std::string &title, const std::string &url, bool asLink, bool markup)
{
    if (asLink)
        return linkHtml(title, url, markup);
    if (markup)
        return "<IMG SRC=\"" + escapeAttribute(url, "%22") + "\" ALT=\"" + escapeAttribute(title, "&quot;") + "\">";
    return url;
}

namespace {

// The number of bytes of the character at text[p]. A character reference
// ("&#937;", "&#x3A9;", "&eacute;") is one character, as it is to a reader:
// that is how the program carries a character its code page lacks.
size_t characterLength(const std::string &text, size_t p)
{
    size_t end = p;
    return text[p] == '&' && htmlReferenceAt(text, end) != 0 ? end - p : 1;
}

// The first `count` characters of the text (a reference is never cut);
// `more` tells whether the text goes on after them.
std::string firstCharacters(const std::string &text, size_t count, bool &more)
{
    size_t end = 0;
    for (size_t n = 0; n < count && end < text.size(); ++n)
        end += characterLength(text, end);
    more = end < text.size();
    return text.substr(0, end);
}

} // namespace

void makePreview(const std::string &html, std::string &title, std::string &preview)
{
    const std::string plain = htmlToText(html);
    bool more = false;
    preview = strings::trimmed(firstCharacters(plain, 252, more));
    if (more)
        preview += "...";
    title = strings::trimmed(firstCharacters(preview, 46, more));
    if (more)
        title += "...";
}

std::string bodyOf(const std::string &html)
{
    const size_t open = strings::findIgnoringCase(html, "<BODY>");
    if (open == std::string::npos)
        return html;
    std::string rest = html.substr(open + 6);
    if (const size_t close = strings::findIgnoringCase(rest, "</BODY>"); close != std::string::npos)
        rest.erase(close);
    return rest;
}

namespace {

// The first occurrence of `word` (lower case) at or after `from`, ignoring
// the case of ASCII letters; npos when there is none.
size_t findText(const std::string &text, std::string_view word, size_t from)
{
    for (size_t at = text.find('<', from); at != std::string::npos; at = text.find('<', at + 1))
        if (startsWithText(text, at, word))
            return at;
    return std::string::npos;
}

// A start tag of an HTML element at text[lt]: its lower-case name, else "".
std::string startTagAt(const std::string &text, size_t lt)
{
    if (lt + 1 >= text.size() || text[lt] != '<' || text[lt + 1] == '/'
        || htmlElementNameEnd(text, lt) == std::string::npos)
        return {};
    return tagNameAt(text, lt);
}

// The start tag of a body element: its position, with `end` just after it;
// npos when there is none. Comments, scripts, style sheets and titles are
// passed over, as their text holds no tags.
size_t findBodyTag(const std::string &text, size_t &end)
{
    for (size_t lt = text.find('<'); lt != std::string::npos; lt = text.find('<', lt)) {
        if (text.compare(lt, 4, "<!--") == 0) {
            const size_t close = text.find("-->", lt + 4);
            if (close == std::string::npos)
                return std::string::npos;
            lt = close + 3;
            continue;
        }
        const std::string name = startTagAt(text, lt);
        if (name.empty()) {
            ++lt;
            continue;
        }
        const size_t after = html::tagEnd(text, lt);
        if (name == "body") {
            end = after;
            return lt;
        }
        if (isRawTextElement(name) || name == "title") {
            const size_t close = findText(text, "</" + name, after);
            if (close == std::string::npos)
                return std::string::npos;
            lt = close + 2;
            continue;
        }
        lt = after;
    }
    return std::string::npos;
}

} // namespace

std::string documentContent(const std::string &html)
{
    size_t bodyEnd = 0;
    if (findBodyTag(html, bodyEnd) != std::string::npos) {
        const size_t close = findText(html, "</body", bodyEnd);
        return html.substr(bodyEnd, close == std::string::npos ? std::string::npos : close - bodyEnd);
    }
    // No body: what declares the document and shows nothing goes from the
    // front (the "<meta charset>" browsers put before a selection), and the
    // closing tags of the document from the end.
    size_t p = 0;
    for (;;) {
        while (p < html.size() && isHtmlSpace(html[p]))
            ++p;
        if (startsWithText(html, p, "<!doctype")) {
            p = html::tagEnd(html, p);
            continue;
        }
        const std::string name = startTagAt(html, p);
        if (name == "html" || name == "meta" || name == "link" || name == "base") {
            p = html::tagEnd(html, p);
        } else if (name == "head" || name == "title" || name == "style" || name == "script") {
            const size_t after = html::tagEnd(html, p);
            const size_t close = findText(html, "</" + name, after);
            // A head that is never closed ends where the content begins; a
            // style sheet or script that is never closed runs to the end.
            p = close != std::string::npos ? html::tagEnd(html, close) : name == "head" ? after : html.size();
        } else {
            break;
        }
    }
    size_t end = html.size();
    for (;;) {
        while (end > p && isHtmlSpace(html[end - 1]))
            --end;
        if (end == p || html[end - 1] != '>')
            break;
        const size_t lt = html.rfind('<', end - 1);
        if (lt == std::string::npos || lt < p
            || !(startsWithText(html, lt, "</html") || startsWithText(html, lt, "</body")))
            break;
        end = lt;
    }
    return html.substr(p, end - p);
}

namespace {

// How an element parts the text before it from the text after it.
enum class Gap { None, Blank, Line, Paragraph };

const std::string &gapText(Gap gap)
{
    static const std::string texts[] = {"", " ", "\r\n", "\r\n \r\n"};
    return texts[static_cast<int>(gap)];
}

// Blocks that open with an empty-looking line and close with a line break.
bool isParagraphBlock(const std::string &name)
{
    static constexpr std::string_view blocks[] = {"address", "article", "aside",  "blockquote", "center",     "details",
                                                  "dir",     "div",     "dl",     "fieldset",   "figcaption", "figure",
                                                  "footer",  "form",    "h1",     "h2",         "h3",         "h4",
                                                  "h5",      "h6",      "header", "hgroup",     "listing",    "main",
                                                  "menu",    "nav",     "ol",     "p",          "pre",        "search",
                                                  "section", "summary", "table",  "ul",         "xmp"};
    return std::find(std::begin(blocks), std::end(blocks), name) != std::end(blocks);
}

// Lines of their own: list items, table rows, captions, rules.
bool isLineBlock(const std::string &name)
{
    static constexpr std::string_view lines[] = {"caption", "dd",    "dt",    "hr",    "legend", "li",
                                                 "option",  "tbody", "tfoot", "thead", "tr"};
    return std::find(std::begin(lines), std::end(lines), name) != std::end(lines);
}

// Elements whose content is never shown as text.
bool isHiddenContent(const std::string &name)
{
    return name == "head" || name == "script" || name == "style" || name == "template" || name == "title";
}

// The character a reference stands for, as the program's text: its byte,
// or "&#N;" for a character the code page lacks.
void appendCharacter(std::string &out, char32_t cp)
{
    const int byte = cp1252::fromCodePoint(cp);
    out += byte >= 0 ? std::string(1, static_cast<char>(byte)) : numericEntity(static_cast<int>(cp));
}

// The text of markup, built piece by piece: a gap or white space is written
// only when visible text follows, so none leads, trails or doubles.
class PlainTextWriter
{
public:
    void gap(Gap gap)
    {
        m_gap = std::max(m_gap, gap);
        m_space = false;
    }
    // A line break adds to the ones before it, but not to the break a
    // block has already asked for.
    void lineBreak()
    {
        if (m_gap >= Gap::Line && !m_breaks.empty())
            m_breaks += "\r\n";
        else if (m_gap < Gap::Line)
            m_gap = Gap::Line;
        if (m_breaks.empty())
            m_breaks = "\r\n";
        m_space = false;
    }
    // The gap before the next text is this one, whatever was asked before:
    // a new cell of a row, after the closing blocks of the cell before.
    void setGap(Gap gap)
    {
        m_gap = gap;
        m_breaks.clear();
        m_space = false;
    }
    void space()
    {
        if (m_gap == Gap::None)
            m_space = true;
    }
    size_t length() const { return m_out.size(); }
    void text(std::string_view visible)
    {
        if (!m_out.empty()) {
            if (!m_breaks.empty() && m_gap == Gap::Line)
                m_out += m_breaks;
            else if (m_gap != Gap::None)
                m_out += gapText(m_gap);
            else if (m_space)
                m_out += ' ';
        }
        m_gap = Gap::None;
        m_breaks.clear();
        m_space = false;
        m_out += visible;
    }
    std::string take() { return std::move(m_out); }

private:
    std::string m_out;
    Gap m_gap = Gap::None;
    std::string m_breaks; // the line breaks of <br> tags in a row
    bool m_space = false;
};

// The text between tags: white space collapsed, references decoded.
void writeTextRun(PlainTextWriter &writer, std::string_view run, bool preformatted)
{
    std::string word;
    for (size_t i = 0; i < run.size();) {
        const char c = run[i];
        if (html::isSpace(c) && !preformatted) {
            if (!word.empty())
                writer.text(word);
            word.clear();
            writer.space();
            ++i;
            continue;
        }
        if (c == '&') {
            char32_t second = 0;
            if (const char32_t cp = htmlReferenceAt(run, i, &second)) {
                if (cp == 0xA0)
                    word += ' ';
                else
                    appendCharacter(word, cp);
                if (second)
                    appendCharacter(word, second);
                continue;
            }
        }
        word += c;
        ++i;
    }
    if (!word.empty())
        writer.text(word);
}

// Where a comment, declaration or processing instruction at text[lt] ends.
size_t markupDeclarationEnd(const std::string &text, size_t lt)
{
    if (text.compare(lt, 4, "<!--") == 0) {
        const size_t close = text.find("-->", lt + 4);
        return close == std::string::npos ? text.size() : close + 3;
    }
    const size_t gt = text.find('>', lt);
    return gt == std::string::npos ? text.size() : gt + 1;
}

std::string decodeReferencesOnly(const std::string &text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        char32_t second = 0;
        const char32_t cp = text[i] == '&' ? htmlReferenceAt(text, i, &second) : 0;
        if (cp == 0) {
            out += text[i++];
            continue;
        }
        if (cp == 0xA0)
            out += ' ';
        else
            appendCharacter(out, cp);
        if (second)
            appendCharacter(out, second);
    }
    return out;
}

} // namespace

std::string htmlToText(const std::string &html)
{
    // Angle brackets of a text without any HTML tag are words of the text
    // ("<john@example.com>"), not tags to remove.
    if (!hasHtmlTag(html))
        return strings::trimmed(decodeReferencesOnly(html));

    // A "<" opens a tag as in a browser: before a letter, "/" and a letter,
    // "!" or "?"; any other "<", and every ">" outside a tag, is text.
    PlainTextWriter writer;
    int preformatted = 0;
    bool rowStarted = false;
    size_t cellTextFrom = std::string::npos; // the text's length when the current cell opened
    size_t from = 0;
    while (from < html.size()) {
        size_t lt = html.find('<', from);
        while (lt != std::string::npos) {
            const char next = lt + 1 < html.size() ? html[lt + 1] : '\0';
            const char afterSlash = lt + 2 < html.size() ? html[lt + 2] : '\0';
            if (isAsciiLetter(next) || next == '!' || next == '?' || (next == '/' && isAsciiLetter(afterSlash)))
                break;
            lt = html.find('<', lt + 1);
        }
        writeTextRun(writer, std::string_view(html).substr(from, (lt == std::string::npos ? html.size() : lt) - from),
                     preformatted > 0);
        if (lt == std::string::npos)
            break;
        if (html[lt + 1] == '!' || html[lt + 1] == '?') {
            from = markupDeclarationEnd(html, lt);
            continue;
        }
        const bool closing = html[lt + 1] == '/';
        const std::string name = tagNameAt(html, lt);
        from = html::tagEnd(html, lt);
        if (!closing && isHiddenContent(name)) {
            // Skipped to its end tag; a head that is never closed ends where
            // the content begins, a script or style sheet runs to the end.
            const size_t close = findText(html, "</" + name, from);
            if (close != std::string::npos)
                from = html::tagEnd(html, close);
            else if (name != "head")
                from = html.size();
            continue;
        }
        if (name == "pre" || name == "listing" || name == "xmp" || name == "textarea")
            preformatted = std::max(0, preformatted + (closing ? -1 : 1));
        // The cells of a row stand side by side, whatever blocks they hold
        // (word processors put a paragraph into every cell): a cell's own
        // blocks part nothing before its first text.
        const bool freshCell = cellTextFrom != std::string::npos && writer.length() == cellTextFrom;
        if (name == "tr") {
            writer.gap(Gap::Line);
            rowStarted = true;
            cellTextFrom = std::string::npos;
        } else if ((name == "td" || name == "th") && !closing) {
            if (rowStarted)
                writer.gap(Gap::Line);
            else
                writer.setGap(Gap::Blank);
            rowStarted = false;
            cellTextFrom = writer.length();
        } else if (name == "td" || name == "th") {
            writer.gap(Gap::Blank);
        } else if (name == "br") {
            writer.lineBreak();
        } else if (freshCell && (isParagraphBlock(name) || isLineBlock(name))) {
            continue;
        } else if (isParagraphBlock(name)) {
            writer.gap(closing ? Gap::Line : Gap::Paragraph);
        } else if (isLineBlock(name)) {
            writer.gap(Gap::Line);
        }
    }
    return strings::trimmed(writer.take());
}

std::string textToHtml(const std::string &text)
{
    if (hasHtmlTag(text))
        return encodeEntities(text);
    std::string encoded;
    encoded.reserve(text.size());
    // "&lt;" and "&gt;" rather than numeric references, so that the text read
    // back (htmlToText, previews) shows the brackets again.
    for (const char c : text) {
        if (c == '<')
            encoded += "&lt;";
        else if (c == '>')
            encoded += "&gt;";
        else
            encoded += charToEntity(c);
    }
    std::string out;
    for (const std::string &raw : strings::splitLines(encoded)) {
        const std::string line = strings::trimmed(raw);
        out += line.empty() ? std::string("<DIV>&nbsp;</DIV>") : "<DIV>" + line + "</DIV>";
        out += strings::kCrLf;
    }
    return out;
}

char32_t htmlReferenceAt(std::string_view text, size_t &i, char32_t *second)
{
    if (second)
        *second = 0;
    // References are short (the longest name has 32 letters); looking
    // further would make a text full of "&" without ";" quadratic.
    const size_t limit = std::min(text.size(), i + 35);
    size_t semi = i + 1;
    while (semi < limit && text[semi] != ';')
        ++semi;
    if (semi >= limit)
        return 0;
    const std::string_view body = text.substr(i + 1, semi - i - 1);
    char32_t cp = 0;
    if (body.size() >= 2 && body[0] == '#') {
        const bool hex = body[1] == 'x' || body[1] == 'X';
        const std::string_view digits = body.substr(hex ? 2 : 1);
        if (digits.empty())
            return 0;
        uint32_t v = 0;
        for (const char c : digits) {
            const int d = hex ? rtfchars::hexValue(c) : (rtfchars::isDigit(c) ? c - '0' : -1);
            if (d < 0)
                return 0;
            v = v * (hex ? 16 : 10) + static_cast<uint32_t>(d);
            if (v > 0x10FFFF)
                return 0;
        }
        cp = v;
        if (cp >= 0x80 && cp <= 0x9F)
            cp = cp1252::toCodePoint(static_cast<unsigned char>(cp));
    } else if (const NamedReference *named = namedReference(body)) {
        cp = named->first;
        if (second)
            *second = named->second;
    } else {
        // Pages written for old browsers spell the common ones in capitals
        // ("&NBSP;"), which those browsers took.
        std::string lower(body);
        for (char &c : lower)
            c = static_cast<char>(c >= 'A' && c <= 'Z' ? c | 0x20 : c);
        if (lower == "nbsp" || lower == "quot" || lower == "lt" || lower == "gt" || lower == "amp")
            cp = htmlEntityCodePoint(lower);
    }
    if (cp == 0)
        return 0;
    i = semi + 1;
    return cp;
}

std::string decodeHtmlReferences(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        if (text[i] != '&') {
            out += text[i++];
            continue;
        }
        char32_t second = 0;
        const char32_t cp = htmlReferenceAt(text, i, &second);
        if (cp == 0) {
            out += text[i++];
            continue;
        }
        for (const char32_t c : {cp, second}) {
            if (c == 0)
                continue;
            const int byte = cp1252::fromCodePoint(c);
            out += byte >= 0 ? std::string(1, static_cast<char>(byte)) : numericEntity(static_cast<int>(c));
        }
    }
    return out;
}

namespace {

// Elements that make a block of their own: a post holding any of them is laid
// out by its markup, not by its line breaks.
bool isBlockElementName(const std::string &name)
{
    static constexpr std::array<std::string_view, 46>
        kBlocks{"address", "article", "aside",   "blockquote", "caption",  "col",        "colgroup", "dd",
                "details", "div",     "dl",      "dt",         "fieldset", "figcaption", "figure",   "footer",
                "form",    "h1",      "h2",      "h3",         "h4",       "h5",         "h6",       "header",
                "hgroup",  "hr",      "li",      "map",        "math",     "menu",       "nav",      "ol",
                "p",       "pre",     "section", "style",      "summary",  "table",      "tbody",    "td",
                "tfoot",   "th",      "thead",   "tr",         "ul",       "legend"};
    return std::find(kBlocks.begin(), kBlocks.end(), name) != kBlocks.end();
}

bool hasBlockElement(const std::string &html)
{
    for (size_t lt = html.find('<'); lt != std::string::npos; lt = html.find('<', lt + 1)) {
        if (isBlockElementName(tagNameAt(html, lt)))
            return true;
        // A comment may hold markup of its own ("<!-- wp:paragraph -->" marks a
        // post of the block editor, whose paragraphs are in its markup).
        if (html.compare(lt, 8, "<!-- wp:") == 0)
            return true;
    }
    return false;
}

} // namespace

std::string paragraphsFromLineBreaks(const std::string &html)
{
    std::string text = strings::replaceAll(html, "\r\n", "\n");
    text = strings::replaceAll(text, "\r", "\n");
    if (text.find('\n') == std::string::npos || hasBlockElement(text))
        return html;

    // Line breaks inside a tag or a comment are no part of the layout.
    std::vector<std::string> paragraphs;
    std::string current;
    bool pendingBreak = false;
    const auto flush = [&] {
        const std::string t = strings::trimmed(current);
        if (!t.empty())
            paragraphs.push_back(t);
        current.clear();
        pendingBreak = false;
    };
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '<') {
            const bool comment = text.compare(i, 4, "<!--") == 0;
            const size_t end = comment ? text.find("-->", i + 4) : std::string::npos;
            const size_t stop = !comment ? html::tagEnd(text, i) : end == std::string::npos ? text.size() : end + 3;
            if (pendingBreak)
                current += "<br />\n";
            pendingBreak = false;
            current.append(text, i, stop - i);
            i = stop;
            continue;
        }
        if (c == '\n') {
            // A run of white space holding two or more line breaks ends a
            // paragraph; one line break is a break inside it.
            size_t j = i;
            int breaks = 0;
            // White space as WordPress's own formatting counts it (PCRE's
            // \s): a line of tabs, form feeds or vertical tabs is blank.
            while (j < text.size()
                   && (text[j] == '\n' || text[j] == ' ' || text[j] == '\t' || text[j] == '\f' || text[j] == '\v')) {
                breaks += text[j] == '\n';
                ++j;
            }
            if (breaks >= 2)
                flush();
            else if (!strings::trimmed(current).empty())
                pendingBreak = true;
            i = j;
            continue;
        }
        if (pendingBreak) {
            current += "<br />\n";
            pendingBreak = false;
        }
        current += c;
        ++i;
    }
    flush();
    std::string out;
    for (const std::string &p : paragraphs) {
        // A paragraph that is only a comment ("<!--more-->") stays one.
        const bool onlyComment = p.compare(0, 4, "<!--") == 0 && p.size() >= 7 && p.compare(p.size() - 3, 3, "-->") == 0
                                 && p.find("-->") == p.size() - 3;
        out += onlyComment ? p + "\n" : "<p>" + p + "</p>\n";
    }
    return out;
}
