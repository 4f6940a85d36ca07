// The RTF writer: HTML or plain text to RTF.
#include "foundation/Rtf.h"

#include "foundation/HtmlText.h"
#include "foundation/RtfChars.h"
#include "foundation/TagParser.h"
#include "platform/text/Cp1252.h"
#include "platform/images/ImageCodecs.h"
#include "platform/text/StringUtils.h"
#include "platform/network/Http.h"
#include "foundation/AppPaths.h"

#include <QByteArray>
#include <QDir>
#include <QRegularExpression>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <vector>

using namespace rtfchars;

namespace {

// Lower-case hex digits, shared by the \'hh escapes of appendByte and the hex dump of picture
// data.
const char hexDigits[] = "0123456789abcdef";

// The text of an attribute value with its references decoded.
std::u32string decodeAttribute(const std::string &value)
{
    // Builds the text one code point at a time. Where a reference is decoded, the loop does not
    // move i itself, so it relies on htmlReferenceAt moving i past the reference.
    std::u32string out;
    for (size_t i = 0; i < value.size();) {
        // A '&' that starts no known reference gives 0 and falls through to the byte case, so it
        // is kept as a literal ampersand.
        char32_t cp = value[i] == '&' ? htmlReferenceAt(value, i) : 0;
        if (cp == 0)
            cp = cp1252::toCodePoint(static_cast<unsigned char>(value[i++]));
        out += cp;
    }
    return out;
}

// The value of attribute `name` of a tag's parameter list (its first item is
// the tag name), or nothing when the tag lacks it. An attribute written
// without a value gives an empty text.
std::optional<std::string> attribute(const std::vector<std::string> &params, std::string_view name)
{
    // Starts at 1 because params[0] is the tag's name. The first matching item wins, so a repeated
    // attribute keeps its first value.
    for (size_t k = 1; k < params.size(); ++k) {
        const std::string &item = params[k];
        const size_t eq = item.find('=');
        // Only the part before '=' is compared, case-insensitively, so "HREF=x" matches the name
        // "href".
        if (!strings::equalsIgnoringCase(std::string_view(item).substr(0, eq == std::string::npos ? item.size() : eq),
                                         name))
            continue;
        if (eq == std::string::npos)
            return std::string();
        // unquote reports the quote character it found through this argument; the value is not
        // used here.
        char quote = ' ';
        return HtmlTagParser::unquote(item.substr(eq + 1), quote);
    }
    return std::nullopt;
}

// Always returns at least one part: an empty text gives {""}, and "a;;b" gives "a", "" and "b".
// Empty parts are left for the caller to skip.
std::vector<std::string> splitAt(const std::string &text, char separator)
{
    std::vector<std::string> parts;
    size_t from = 0;
    while (true) {
        const size_t at = text.find(separator, from);
        parts.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos)
            return parts;
        from = at + 1;
    }
}

// Only A to Z change. Bytes of 0x80 and above stay as they are, so multibyte text survives
// unchanged.
std::string lowerAscii(std::string_view s)
{
    std::string out(s);
    for (char &c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    return out;
}

// The declarations of a style attribute, names in lower case:
// "color: red; font-size: 12px" gives {"color", "red"}, {"font-size", "12px"}.
std::vector<std::pair<std::string, std::string>> styleDeclarations(const std::string &style)
{
    // Parts without a colon, such as an empty part after a trailing ';', are dropped.
    std::vector<std::pair<std::string, std::string>> out;
    for (const std::string &part : splitAt(style, ';')) {
        const size_t colon = part.find(':');
        if (colon == std::string::npos)
            continue;
        // The value keeps its case because colour names and font families are matched later. Only
        // the property name is lowered.
        std::string value = strings::trimmed(part.substr(colon + 1));
        // The search runs on a lowered copy, so "!IMPORTANT" is cut off too. The position found is
        // then applied to the original value, whose length is the same.
        if (const size_t important = lowerAscii(value).find("!important"); important != std::string::npos)
            value = strings::trimmed(value.substr(0, important));
        out.emplace_back(lowerAscii(strings::trimmed(part.substr(0, colon))), value);
    }
    return out;
}

// A leading decimal number ("12", "1.5em", "-3px") with the unit after it.
bool parseLength(const std::string &text, double &value, std::string &unit)
{
    // Accepts one optional sign, then digits and dots. Example: " -3px " gives -3 and "px"; ".5em"
    // gives 0.5 and "em"; "px" or "-" alone gives false.
    const std::string t = strings::trimmed(text);
    size_t i = 0;
    if (i < t.size() && (t[i] == '-' || t[i] == '+'))
        ++i;
    const size_t digits = i;
    while (i < t.size() && (isDigit(t[i]) || t[i] == '.'))
        ++i;
    // No digit or dot after the sign means there is no number, and the outputs are left untouched.
    if (i == digits)
        return false;
    // stod parses only the prefix of digits and dots. It throws on text such as "." that has no
    // digits, and that case is reported as false.
    try {
        value = std::stod(t.substr(0, i));
    } catch (...) {
        return false;
    }
    // A result that overflowed to infinity is rejected, so callers can multiply the value without
    // checking it.
    if (!std::isfinite(value))
        return false;
    // The unit is whatever follows the number, trimmed and lowered ("12 PX" gives "px"). Callers
    // decide which units they accept.
    unit = lowerAscii(strings::trimmed(t.substr(i)));
    return true;
}

// A CSS or HTML colour as 0xRRGGBB, or -1.
int parseColor(const std::string &text)
{
    // Every form is matched in lower case, so "#FFF", "RGB(...)" and "Red" are all accepted.
    const std::string t = lowerAscii(strings::trimmed(text));
    if (t.empty())
        return -1;
    // A leading '#', or exactly six hex digits without one (as in the HTML attribute
    // bgcolor="ff8000"), selects the hex forms.
    if (t[0] == '#' || (t.size() == 6 && std::all_of(t.begin(), t.end(), [](char c) { return hexValue(c) >= 0; }))) {
        const std::string hex = t[0] == '#' ? t.substr(1) : t;
        if (!std::all_of(hex.begin(), hex.end(), [](char c) { return hexValue(c) >= 0; }))
            return -1;
        // Short forms repeat each digit: "#f80" gives 15*17, 8*17 and 0, which is 0xff8800. The
        // fourth (alpha) digit of "#f80c" is ignored.
        if (hex.size() == 3 || hex.size() == 4) {
            int v = 0;
            for (size_t k = 0; k < 3; ++k)
                v = v * 256 + hexValue(hex[k]) * 17;
            return v;
        }
        // For eight digits only the first six count, so the alpha pair is dropped.
        if (hex.size() == 6 || hex.size() == 8) {
            int v = 0;
            for (size_t k = 0; k < 6; ++k)
                v = v * 16 + hexValue(hex[k]);
            return v;
        }
        // Any other number of hex digits, including a lone "#", is not a colour.
        return -1;
    }
    // This also matches "rgba(". Commas and slashes become blanks so that the comma form and the
    // space form parse alike.
    if (t.rfind("rgb", 0) == 0) {
        const size_t open = t.find('(');
        const size_t close = t.find(')', open == std::string::npos ? 0 : open);
        if (open == std::string::npos || close == std::string::npos)
            return -1;
        std::string inner = t.substr(open + 1, close - open - 1);
        std::replace(inner.begin(), inner.end(), ',', ' ');
        std::replace(inner.begin(), inner.end(), '/', ' ');
        int v = 0, count = 0;
        for (const std::string &part : splitAt(inner, ' ')) {
            if (strings::trimmed(part).empty())
                continue;
            double x = 0;
            std::string unit;
            if (!parseLength(part, x, unit))
                return -1;
            // Percentages scale to 0..255 before rounding. Example: "rgb(100%, 50%, 0)" gives 255,
            // 127.5 rounded to 128, and 0, which is 0xff8000.
            if (unit == "%")
                x = x * 255 / 100;
            v = v * 256 + static_cast<int>(std::clamp(std::lround(x), 0L, 255L));
            // The value is complete after three numbers, so a fourth (alpha) number is never read.
            // Fewer than three numbers gives -1.
            if (++count == 3)
                return v;
        }
        return -1;
    }
    static const std::pair<const char *, int> names[]
        = {{"black", 0x000000},     {"silver", 0xc0c0c0},   {"gray", 0x808080},      {"grey", 0x808080},
           {"white", 0xffffff},     {"maroon", 0x800000},   {"red", 0xff0000},       {"purple", 0x800080},
           {"fuchsia", 0xff00ff},   {"magenta", 0xff00ff},  {"green", 0x008000},     {"lime", 0x00ff00},
           {"olive", 0x808000},     {"yellow", 0xffff00},   {"navy", 0x000080},      {"blue", 0x0000ff},
           {"teal", 0x008080},      {"aqua", 0x00ffff},     {"cyan", 0x00ffff},      {"orange", 0xffa500},
           {"brown", 0xa52a2a},     {"pink", 0xffc0cb},     {"gold", 0xffd700},      {"darkred", 0x8b0000},
           {"darkgreen", 0x006400}, {"darkblue", 0x00008b}, {"lightgray", 0xd3d3d3}, {"lightgrey", 0xd3d3d3},
           {"darkgray", 0xa9a9a9},  {"darkgrey", 0xa9a9a9}, {"violet", 0xee82ee},    {"indigo", 0x4b0082}};
    // Names are compared exactly, after the text was lowered and trimmed.
    for (const auto &[name, value] : names)
        if (t == name)
            return value;
    return -1;
}

// Picture dimensions in pixels as HTML gives them ("120", "120px"); 0 for
// anything else (percentages depend on the page).
int pixelLength(const std::string &text)
{
    double v = 0;
    std::string unit;
    // Only plain numbers and pixels count. "120" and "120px" give 120; "50%", "2em" and "0" give
    // 0, and the caller then treats that dimension as not given.
    if (!parseLength(text, v, unit) || v <= 0 || !(unit.empty() || unit == "px"))
        return 0;
    // The fraction is dropped and very large values are capped, so the twips computed from the
    // result stay within int.
    return static_cast<int>(std::min(v, 100000.0));
}

// Font table entry 1 always holds this name, and finish marks it \fmodern.
const char *const kMonospaceFont = "Courier New";
// 8640 twips are six inches at 1440 twips per inch. It is the width that percentages of a table
// refer to when the table gives no width of its own.
constexpr int kTextWidth = 8640; // twips between the default page margins
// Caps colspan, the columns made by COL elements and the grid columns of a table.
constexpr int kMaxColumns = 63;
// 64 MiB, the most picture bytes read from a file or accepted from a fetch.
constexpr size_t kMaxPictureBytes = 64u << 20;

struct CharFormat
{
    // Compared as a whole by syncFormat, so every field that affects the output must take part in
    // operator==.
    bool bold = false, italic = false, underline = false, strike = false;
    int vertical = 0; // 1 superscript, 2 subscript
    // The default of 24 matches the \fs24 the output starts with.
    int size = 24;    // half-points
    int color = 0;    // index into the colour table, 0 the reader's default
    int font = 0;     // index into the font table
    bool operator==(const CharFormat &) const = default;
};

// What one open element changes in the character format.
struct InlineEntry
{
    std::string name;
    // Cumulative, so closing an element restores the format of the element below it on the stack,
    // with nothing to undo.
    CharFormat format; // the format with this element and those around it applied
};

// What one open block element says about its paragraphs.
struct BlockEntry
{
    std::string name;
    // startParagraph takes the innermost nonzero value, so 0 lets the enclosing blocks decide.
    char align = 0; // 'l', 'c', 'r', 'j'; 0 inherits
    // Summed over the open blocks by startParagraph; each level indents both margins by 720 twips.
    int quote = 0;  // 1 for a BLOCKQUOTE
};

struct TableCell
{
    int colspan = 1, rowspan = 1;
    // width is in twips; widthPercent is used instead when the cell's width was given as a
    // percentage.
    int width = 0, widthPercent = 0;
    // An index into the colour table; 0 means no shading.
    int background = 0;
    // 'c' for middle, 'b' for bottom, 0 for the reader's default.
    char valign = 0;
    // The RTF written while the cell was open, placed into the row by closeTable.
    std::string content;
};

struct TableRow
{
    std::vector<TableCell> cells;
};

struct Table
{
    std::vector<TableRow> rows;
    std::vector<int> columnWidths; // from COL elements, twips (negative: percent)
    int border = 0;                // twips, 0 none
    int width = 0;                 // twips
    bool cellOpen = false;
    // Holds the document's output while a cell is open, because m_out collects the cell's content
    // then. endCellContent swaps it back.
    std::string savedOut;
};

class RtfWriter
{
public:
    // Fonts 0 and 1 are fixed because CharFormat uses index 0 for the default face and 1 for the
    // monospace face. Later faces are appended by fontIndex.
    explicit RtfWriter(const RtfPictureSources &sources = {})
        : m_sources(sources)
    {
        m_fonts = {"Arial", kMonospaceFont};
        m_inline.reserve(16);
        // This prefix sets the same font and size as a default CharFormat, which m_emitted starts
        // as, so syncFormat writes only what differs.
        m_out = "\\viewkind4\\pard\\plain\\f0\\fs24\r\n";
    }

    // The header is built last because the font and colour tables grow while the body is written.
    // Open tables, paragraphs and links are closed first so that the groups balance.
    std::string finish()
    {
        if (m_tableDepth > 0)
            closeTable();
        endParagraph();
        while (!m_linkFormats.empty())
            closeLink();
        std::string out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl";
        for (size_t k = 0; k < m_fonts.size(); ++k) {
            // Each font's index in m_fonts becomes its \fN number, which is the number
            // CharFormat::font holds.
            out += "{\\f" + std::to_string(k) + (m_fonts[k] == kMonospaceFont ? "\\fmodern" : "\\fswiss")
                   + "\\fcharset0 ";
            for (size_t i = 0; i < m_fonts[k].size();) {
                char32_t cp = 0;
                if (const size_t length = cp1252::carriedReferenceAt(m_fonts[k], i, cp)) {
                    appendUnicode(out, cp);
                    i += length;
                } else {
                    appendByte(out, static_cast<unsigned char>(m_fonts[k][i++]));
                }
            }
            out += ";}";
        }
        out += "}";
        if (!m_colors.empty()) {
            // The empty entry before the first colour takes index 0, the reader's default.
            // m_colors[k] therefore has index k+1, as colorIndex returns.
            out += "{\\colortbl;";
            for (const int c : m_colors)
                out += "\\red" + std::to_string((c >> 16) & 255) + "\\green" + std::to_string((c >> 8) & 255) + "\\blue"
                       + std::to_string(c & 255) + ";";
            out += "}";
        }
        out += "\r\n";
        out += m_out;
        out += "}";
        return out;
    }

    // Plain text: every line a paragraph. A carried reference is the
    // character it stands for.
    void plain(const std::string &text)
    {
        // An empty line still opens and closes a paragraph, so blank lines survive as empty
        // paragraphs.
        for (const std::string &line : strings::splitLines(text)) {
            startParagraph();
            for (size_t i = 0; i < line.size();) {
                char32_t cp = 0;
                if (const size_t length = cp1252::carriedReferenceAt(line, i, cp)) {
                    writeCodePoint(cp);
                    i += length;
                } else {
                    writeByte(static_cast<unsigned char>(line[i++]));
                }
            }
            endParagraph();
        }
    }

    // Text between tags: whitespace collapses, references are decoded.
    void htmlText(const std::string &text, size_t from, size_t to)
    {
        // Text inside SCRIPT, STYLE, HEAD or TITLE is dropped.
        if (!m_skipUntil.empty())
            return;
        for (size_t i = from; i < to;) {
            const char c = text[i];
            // In PRE each LF becomes \line and each CR is dropped, so CR LF and lone LF both give
            // exactly one break.
            if (m_pre > 0 && (c == '\n' || c == '\r')) {
                if (c == '\n')
                    lineBreak();
                ++i;
                continue;
            }
            if (isHtmlSpace(c) && m_pre == 0) {
                // Only the first blank of a run sets the format, so the blank takes the format it
                // had where the run began.
                if (!m_pendingSpace)
                    m_spaceFormat = wanted();
                // A blank at the start of a paragraph or after a line break is dropped, and a run
                // of blanks becomes one pending space.
                m_pendingSpace = m_paraStarted && !m_atLineStart;
                ++i;
                continue;
            }
            char32_t cp = 0;
            if (c == '&') {
                cp = htmlReferenceAt(text, i);
            }
            // No reference was decoded, either because the character is not '&' or because no
            // known reference follows it. The byte is read as cp1252.
            if (cp == 0) {
                cp = cp1252::toCodePoint(static_cast<unsigned char>(c));
                ++i;
            }
            writeCodePoint(cp);
        }
    }

    void tag(const std::string &type, const std::vector<std::string> &params)
    {
        // Element names are matched in upper case only. A leading '/' marks a closing tag, whose
        // name is compared without it.
        const bool closing = !type.empty() && type[0] == '/';
        const std::string name = closing ? type.substr(1) : type;
        if (!m_skipUntil.empty()) {
            // Only the closing tag of the element that started the skip ends it; every other tag
            // inside is ignored.
            if (closing && name == m_skipUntil)
                m_skipUntil.clear();
            return;
        }
        if (name == "SCRIPT" || name == "STYLE" || name == "HEAD" || name == "TITLE") {
            if (!closing)
                m_skipUntil = name;
            return;
        }
        // A cell's elements are left to endCellContent, which ends them together with the cell.
        if (closing && name != "TD" && name != "TH") // a cell's elements end with the cell
            popInline(name);
        // Runs before the element's own handling, so an open P or LI is popped before the new
        // block is pushed.
        if (!closing)
            closeImplicitly(name);
        // Both <br> and </br> give a line break.
        if (name == "BR")
            return lineBreak();
        if (name == "IMG") {
            if (!closing)
                picture(params);
            return;
        }
        if (name == "HR") {
            if (!closing)
                horizontalRule();
            return;
        }
        // An H1 to H6 element always starts a new paragraph. m_heading is set before
        // startParagraph runs, so the heading's spacing applies to its paragraph.
        if (name.size() == 2 && name[0] == 'H' && name[1] >= '1' && name[1] <= '6') {
            endParagraph();
            m_heading = closing ? 0 : name[1] - '0';
            if (closing)
                return popBlock(name);
            CharFormat f = stacked();
            // In half-points, indexed by level; index 0 is never used. Example: H1 gives 48, which
            // is 24 points.
            static const int headingSizes[] = {24, 48, 36, 28, 24, 20, 18};
            f.bold = true;
            f.size = headingSizes[m_heading];
            pushInline(name, f, params);
            pushBlock(name, params);
            return;
        }
        if (name == "UL" || name == "OL") {
            endParagraph();
            if (!closing) {
                pushInline(name, stacked(), params);
                pushBlock(name, params);
                int start = 1;
                // The counter holds one less than the start, because each LI adds one before its
                // marker: start="5" makes the first item 5.
                if (const auto value = attribute(params, "start"))
                    start = static_cast<int>(
                        std::clamp(strings::toInt32(strings::trimmed(*value)).value_or(1), -1000000, 1000000));
                m_lists.push_back({name == "OL", start - 1});
            } else {
                popBlock(name);
                if (!m_lists.empty())
                    m_lists.pop_back();
            }
            return;
        }
        if (name == "LI") {
            endParagraph();
            if (!closing) {
                // An LI outside any list gets an unordered level of its own.
                if (m_lists.empty())
                    m_lists.push_back({false, 0});
                // value="10" sets the counter to 9, and the increment below makes this item 10.
                // Later items continue from there.
                if (const auto value = attribute(params, "value"))
                    m_lists.back().counter = static_cast<int>(
                                                 std::clamp(strings::toInt32(strings::trimmed(*value)).value_or(1),
                                                            -1000000, 1000000))
                                             - 1;
                ++m_lists.back().counter;
                // The marker is written when the item's first paragraph starts, so it follows any
                // paragraph break and takes the item's format.
                m_pendingMarker = true;
                pushInline(name, stacked(), params);
                pushBlock(name, params);
            } else {
                popBlock(name);
            }
            return;
        }
        if (name == "TABLE")
            return closing ? endTable() : startTable(params);
        if (name == "TR")
            return closing ? endRow() : startRow();
        if (name == "TD" || name == "TH")
            return closing ? endCell(name) : startCell(name, params);
        // Columns are recorded only for the top-level table, the only one laid out as a grid.
        if (name == "COL") {
            if (!closing && m_tableDepth == 1)
                column(params);
            return;
        }
        if (name == "PRE") {
            endParagraph();
            // m_pre counts nesting, so text stays preformatted until the outermost PRE closes. A
            // stray closing tag cannot push it below zero.
            m_pre = closing ? std::max(0, m_pre - 1) : m_pre + 1;
            if (closing)
                return popBlock(name);
            CharFormat f = stacked();
            f.font = 1;
            pushInline(name, f, params);
            pushBlock(name, params);
            return;
        }
        // Links never nest: any A tag ends the open link first. A closing tag without an open link
        // does nothing.
        if (name == "A") {
            if (!m_linkFormats.empty())
                closeLink();
            if (!closing)
                openLink(params);
            return;
        }
        // An opening tag builds on the format of the enclosing elements.
        if (!closing) {
            CharFormat f = stacked();
            if (name == "B" || name == "STRONG")
                f.bold = true;
            else if (name == "I" || name == "EM" || name == "CITE" || name == "DFN" || name == "VAR")
                f.italic = true;
            else if (name == "U" || name == "INS")
                f.underline = true;
            else if (name == "S" || name == "STRIKE" || name == "DEL")
                f.strike = true;
            else if (name == "SUP")
                f.vertical = 1;
            else if (name == "SUB")
                f.vertical = 2;
            else if (name == "CODE" || name == "TT" || name == "KBD" || name == "SAMP")
                f.font = 1;
            else if (name == "FONT")
                fontElement(f, params);
            else if (name != "SPAN" && !isBlock(name) && !attribute(params, "style"))
                return; // no formatting of its own
            // The paragraph ends before the block is pushed, so the new paragraph uses the block's
            // alignment and indent.
            if (isBlock(name))
                endParagraph();
            pushInline(name, f, params);
            if (isBlock(name))
                pushBlock(name, params);
            return;
        }
        // A closing tag of an inline element was already handled by popInline above. Only blocks
        // still need their paragraph ended and their entry popped.
        if (isBlock(name)) {
            endParagraph();
            popBlock(name);
        }
    }

private:
    // counter is the number of the last item written in this list.
    struct ListLevel
    {
        bool ordered;
        int counter;
    };

    // A paragraph ends where a block element starts, and a list item where
    // the next one starts, closing tag or not.
    void closeImplicitly(const std::string &name)
    {
        // Only the innermost open block is examined, so a P or LI buried under another block stays
        // open.
        if (m_blocks.empty())
            return;
        const std::string &open = m_blocks.back().name;
        const bool endsParagraph = isBlock(name) || name == "UL" || name == "OL" || name == "PRE" || name == "TABLE"
                                   || name == "HR"
                                   || (name.size() == 2 && name[0] == 'H' && name[1] >= '1' && name[1] <= '6');
        // BODY and HTML count as blocks for paragraph breaks but do not end an open P.
        if ((open == "P" && endsParagraph && name != "BODY" && name != "HTML") || (open == "LI" && name == "LI")) {
            const std::string ended = open;
            popInline(ended);
            popBlock(ended);
        }
    }

    static bool isBlock(const std::string &name)
    {
        // Lookups with a std::string key go through string_view, so no copy is made per call.
        static const std::unordered_set<std::string_view> blocks = {"P",          "DIV",     "BLOCKQUOTE", "CENTER",
                                                                    "ADDRESS",    "DL",      "DT",         "DD",
                                                                    "FORM",       "SECTION", "ARTICLE",    "HEADER",
                                                                    "FOOTER",     "NAV",     "ASIDE",      "FIGURE",
                                                                    "FIGCAPTION", "MAIN",    "BODY",       "HTML",
                                                                    "CAPTION",    "THEAD",   "TBODY",      "TFOOT"};
        return blocks.count(name) > 0;
    }

    // Returns 1-based indices to match the colour table written by finish. Example: the first
    // colour gives 1, the same colour again gives 1, and a new colour gives 2.
    int colorIndex(int rgb)
    {
        const auto it = std::find(m_colors.begin(), m_colors.end(), rgb);
        if (it != m_colors.end())
            return static_cast<int>(it - m_colors.begin()) + 1;
        m_colors.push_back(rgb);
        return static_cast<int>(m_colors.size());
    }

    int fontIndex(const std::string &family)
    {
        // Only the first family of a list counts, with matching quotes removed: "'Foo Bar', serif"
        // gives Foo Bar.
        std::string first = strings::trimmed(family.substr(0, family.find(',')));
        if (first.size() >= 2 && (first[0] == '"' || first[0] == '\'') && first.back() == first[0])
            first = first.substr(1, first.size() - 2);
        first = strings::trimmed(first);
        const std::string lower = lowerAscii(first);
        // Returns -1 where no face is chosen, and callers then keep the inherited font.
        if (lower.empty())
            return -1;
        if (lower == "monospace" || lower == "courier" || lower == "courier new")
            return 1;
        if (lower == "sans-serif")
            return 0;
        if (lower == "serif")
            first = "Times New Roman";
        // These characters would end or break a font table entry, so such names are refused.
        if (first.find_first_of("{}\\;") != std::string::npos)
            return -1;
        // Matching ignores case, so "arial" reuses entry 0.
        for (size_t k = 0; k < m_fonts.size(); ++k)
            if (strings::equalsIgnoringCase(m_fonts[k], first))
                return static_cast<int>(k);
        // Caps the table at 256 entries; later new faces give -1.
        if (m_fonts.size() >= 256)
            return -1;
        m_fonts.push_back(first);
        return static_cast<int>(m_fonts.size() - 1);
    }

    // <font size color face>: sizes 1 to 7 as browsers show them (a leading
    // sign counts from 3).
    void fontElement(CharFormat &f, const std::vector<std::string> &params)
    {
        if (const auto size = attribute(params, "size")) {
            const std::string t = strings::trimmed(*size);
            if (!t.empty()) {
                // A leading '+' is stripped before parsing, and a leading '-' stays part of the
                // number. Example: "+1" gives 1+3 = 4, and "-1" gives -1+3 = 2.
                int n = strings::toInt32(t[0] == '+' ? t.substr(1) : t).value_or(0);
                if (t[0] == '+' || t[0] == '-')
                    n += 3;
                static const int points[] = {8, 10, 12, 14, 18, 24, 36};
                // Text that is not a number parses to 0 and is ignored, unless it was literally
                // "0". Valid sizes are clamped to 1..7 and then mapped to points and doubled into
                // half-points.
                if (n != 0 || t == "0")
                    f.size = points[std::clamp(n, 1, 7) - 1] * 2;
            }
        }
        if (const auto color = attribute(params, "color"))
            if (const int rgb = parseColor(*color); rgb >= 0)
                f.color = colorIndex(rgb);
        if (const auto face = attribute(params, "face"))
            if (const int k = fontIndex(*face); k >= 0)
                f.font = k;
    }

    // The character formatting of a style attribute.
    void applyStyle(CharFormat &f, const std::string &style, const CharFormat &outer)
    {
        // Later declarations overwrite earlier ones for the same property.
        for (const auto &[prop, value] : styleDeclarations(style)) {
            const std::string v = lowerAscii(value);
            if (prop == "color") {
                if (const int rgb = parseColor(value); rgb >= 0)
                    f.color = colorIndex(rgb);
            } else if (prop == "font-size") {
                // Keyword sizes in half-points; "medium" matches the default of 24.
                static const std::pair<const char *, int> keywords[] = {{"xx-small", 14}, {"x-small", 15},
                                                                        {"small", 20},    {"medium", 24},
                                                                        {"large", 27},    {"x-large", 36},
                                                                        {"xx-large", 48}, {"xxx-large", 72}};
                double x = 0;
                std::string unit;
                int halfPoints = 0;
                for (const auto &[word, size] : keywords)
                    if (v == word)
                        halfPoints = size;
                // Relative to the enclosing format: 24 becomes 20 for "smaller" and 28 for
                // "larger".
                if (v == "smaller")
                    halfPoints = outer.size * 5 / 6;
                if (v == "larger")
                    halfPoints = outer.size * 6 / 5;
                // Units become half-points: a pixel is 0.75 points, so "16px" gives 24; "1.5em"
                // inside 24 gives 36; "150%" inside 24 gives 36. An unknown unit gives 0, and the
                // size is left unchanged.
                if (halfPoints == 0 && parseLength(v, x, unit) && x > 0) {
                    if (unit == "px")
                        x *= 1.5;
                    else if (unit == "pt")
                        x *= 2;
                    else if (unit == "em" || unit == "rem")
                        x *= outer.size;
                    else if (unit == "%")
                        x *= outer.size / 100.0;
                    else
                        x = 0;
                    // The cap keeps \fs within a range readers accept, and lround rounds the
                    // fractional results above.
                    halfPoints = static_cast<int>(std::lround(std::min(x, 3276.0)));
                }
                if (halfPoints > 0)
                    f.size = halfPoints;
            } else if (prop == "font-family") {
                if (const int k = fontIndex(value); k >= 0)
                    f.font = k;
            } else if (prop == "font-weight") {
                // Replaces the inherited value, so "normal" or "400" inside bold text turns bold
                // off. Numbers from 600 upward are bold.
                f.bold = v == "bold" || v == "bolder"
                         || (isDigit(v.empty() ? ' ' : v[0]) && strings::toInt32(v).value_or(400) >= 600);
            } else if (prop == "font-style") {
                // Any other value, "normal" included, turns italic off.
                f.italic = v == "italic" || v == "oblique";
            } else if (prop == "text-decoration" || prop == "text-decoration-line") {
                // "none" clears both lines. Otherwise only the lines named are added, and lines
                // inherited from outside stay.
                if (v.find("none") != std::string::npos) {
                    f.underline = f.strike = false;
                } else {
                    if (v.find("underline") != std::string::npos)
                        f.underline = true;
                    if (v.find("line-through") != std::string::npos)
                        f.strike = true;
                }
            } else if (prop == "vertical-align") {
                // Keywords not listed, such as lengths, keep the inherited position.
                f.vertical = v == "super" ? 1 : v == "sub" ? 2 : v == "baseline" ? 0 : f.vertical;
            }
        }
    }

    void pushInline(const std::string &name, CharFormat f, const std::vector<std::string> &params)
    {
        // stacked() is still the enclosing element's format here, so em, % and smaller/larger
        // refer to the surroundings and not to f.
        if (const auto style = attribute(params, "style"))
            applyStyle(f, *style, stacked());
        m_inline.push_back({name, f});
    }

    // Closing an element ends the elements opened inside it and left open.
    // Only the nearest open elements are searched, so that a document of
    // unmatched closing tags costs no more than its length.
    template<typename Entry>
    static bool popTo(std::vector<Entry> &stack, const std::string &name)
    {
        // Example: with 100 entries, only entries 36 to 99 are searched. A match below them pops
        // nothing and gives false.
        const size_t limit = stack.size() > 64 ? stack.size() - 64 : 0;
        for (size_t k = stack.size(); k > limit; --k) {
            if (stack[k - 1].name == name) {
                // Drops the match and everything opened after it, which ends elements left
                // unclosed inside it.
                stack.resize(k - 1);
                return true;
            }
        }
        return false;
    }

    void popInline(const std::string &name) { popTo(m_inline, name); }

    void pushBlock(const std::string &name, const std::vector<std::string> &params)
    {
        // A BLOCKQUOTE indents; every other block indents nothing.
        BlockEntry b{name, 0, name == "BLOCKQUOTE" ? 1 : 0};
        if (name == "CENTER")
            b.align = 'c';
        // The align attribute replaces CENTER's alignment, and a text-align in the style wins over
        // both. An unknown value gives 0, which inherits.
        if (const auto align = attribute(params, "align"))
            b.align = alignmentOf(*align);
        if (const auto style = attribute(params, "style"))
            for (const auto &[prop, value] : styleDeclarations(*style))
                if (prop == "text-align")
                    b.align = alignmentOf(value);
        m_blocks.push_back(b);
    }

    void popBlock(const std::string &name) { popTo(m_blocks, name); }

    static char alignmentOf(const std::string &value)
    {
        const std::string v = lowerAscii(strings::trimmed(value));
        if (v == "center" || v == "middle")
            return 'c';
        if (v == "right" || v == "end")
            return 'r';
        if (v == "justify")
            return 'j';
        // \pard already resets to left, so 'l' only overrides an enclosing alignment and writes no
        // control word.
        if (v == "left" || v == "start")
            return 'l';
        return 0;
    }

    // The format the open elements give, without the look of a link.
    CharFormat stacked() const { return m_inline.empty() ? CharFormat() : m_inline.back().format; }

    // The format text should be written in, which stacked() would give plus the look of an open
    // link.
    CharFormat wanted() const
    {
        CharFormat f = stacked();
        if (!m_linkFormats.empty()) {
            // Link text looks like a link unless its own markup says otherwise.
            f.underline = true;
            // Text keeps a colour of its own that differs from the colour outside the link. Only
            // the inherited colour is replaced by the link colour.
            if (f.color == m_linkOuterColor)
                f.color = m_linkColor;
        }
        return f;
    }

    void syncFormat() { syncFormat(wanted()); }

    void syncFormat(const CharFormat &f)
    {
        // m_emitted is what the reader has in effect at the end of m_out, so only changed
        // properties are written.
        if (f == m_emitted)
            return;
        if (f.bold != m_emitted.bold)
            m_out += f.bold ? "\\b" : "\\b0";
        if (f.italic != m_emitted.italic)
            m_out += f.italic ? "\\i" : "\\i0";
        if (f.underline != m_emitted.underline)
            m_out += f.underline ? "\\ul" : "\\ulnone";
        if (f.strike != m_emitted.strike)
            m_out += f.strike ? "\\strike" : "\\strike0";
        if (f.vertical != m_emitted.vertical)
            m_out += f.vertical == 1 ? "\\super" : f.vertical == 2 ? "\\sub" : "\\nosupersub";
        if (f.font != m_emitted.font)
            m_out += "\\f" + std::to_string(f.font);
        if (f.size != m_emitted.size)
            m_out += "\\fs" + std::to_string(f.size);
        if (f.color != m_emitted.color)
            m_out += "\\cf" + std::to_string(f.color);
        // Ends the last control word, so a following letter or digit cannot run into it.
        m_out += ' ';
        m_emitted = f;
    }

    void startParagraph()
    {
        // Safe to call before every character: only the first call per paragraph writes anything.
        if (m_paraStarted)
            return;
        m_paraStarted = true;
        m_atLineStart = true;
        m_pendingSpace = false;
        // \pard resets paragraph properties, so each paragraph restates its cell, indent and
        // alignment.
        m_out += "\\pard";
        if (inCell())
            m_out += "\\intbl";
        int quotes = 0;
        char align = 0;
        // Walks from outer to inner, so the innermost block with an alignment wins.
        for (const BlockEntry &b : m_blocks) {
            quotes += b.quote;
            if (b.align)
                align = b.align;
        }
        // Each quote level adds 720 twips and a list adds 360 per level plus 360. Example: one
        // list inside one blockquote gives \li1440 and \ri720.
        const int left = 720 * quotes + (m_lists.empty() ? 0 : static_cast<int>(360 * (m_lists.size() + 1)));
        if (left > 0)
            m_out += "\\li" + std::to_string(left);
        if (quotes > 0)
            m_out += "\\ri" + std::to_string(720 * quotes);
        // The first line hangs back by 360 twips, so the marker sits left of the text and \tab
        // moves to the text's indent.
        if (!m_lists.empty())
            m_out += "\\fi-360";
        if (align == 'c')
            m_out += "\\qc";
        else if (align == 'r')
            m_out += "\\qr";
        else if (align == 'j')
            m_out += "\\qj";
        if (m_heading > 0)
            m_out += "\\sb240\\sa120";
        m_out += ' ';
        if (m_pendingMarker && !m_lists.empty()) {
            m_pendingMarker = false;
            // The marker is written in the item's current format.
            syncFormat();
            if (m_lists.back().ordered)
                m_out += std::to_string(m_lists.back().counter) + ".";
            else
                m_out += "\\'95";
            m_out += "\\tab ";
        }
    }

    void endParagraph()
    {
        // Ending a paragraph that has not started writes nothing, so consecutive block boundaries
        // give no empty paragraphs.
        if (m_paraStarted)
            m_out += "\\par\r\n";
        m_paraStarted = false;
        m_pendingSpace = false;
        m_atLineStart = true;
    }

    void lineBreak()
    {
        // A break at the start of a block first opens its paragraph, so the break shows as a blank
        // line.
        startParagraph();
        m_out += "\\line ";
        m_atLineStart = true;
        m_pendingSpace = false;
    }

    // A paragraph of its own with a line along its bottom.
    void horizontalRule()
    {
        // Writes its own paragraph directly without setting m_paraStarted, so text after the rule
        // starts a new paragraph.
        endParagraph();
        m_out += "\\pard";
        if (inCell())
            m_out += "\\intbl";
        // A single bottom border 15 twips wide, 20 twips below the text, on an empty paragraph.
        m_out += "\\brdrb\\brdrs\\brdrw15\\brsp20 \\par\r\n";
    }

    // A collapsed blank is written with the format it had where it stood
    // ("<b>bold</b> and": not bold). Every control word written ends with its
    // delimiter, so the blank is text.
    void flushSpace()
    {
        if (!m_pendingSpace)
            return;
        m_pendingSpace = false;
        syncFormat(m_spaceFormat);
        m_out += ' ';
    }

    // The order matters: starting the paragraph may write a list marker, then the pending blank
    // goes out in its own format, and only then does the character's format take effect.
    void beforeCharacter()
    {
        startParagraph();
        flushSpace();
        syncFormat();
        m_atLineStart = false;
    }

    void writeByte(unsigned char b)
    {
        // Control bytes other than TAB have no meaning in RTF text and are dropped.
        if (b < 0x20 && b != '\t')
            return;
        beforeCharacter();
        appendByte(m_out, b);
    }

    static void appendByte(std::string &out, unsigned char b)
    {
        // These three characters are RTF syntax and are escaped with a backslash.
        if (b == '\\' || b == '{' || b == '}') {
            out += '\\';
            out += static_cast<char>(b);
        } else if (b == '\t') {
            out += "\\tab ";
        } else if (b >= 0x80) {
            out += "\\'";
            out += hexDigits[b >> 4];
            out += hexDigits[b & 15];
        } else {
            out += static_cast<char>(b);
        }
    }

    // \uN with a "?" for readers without Unicode, written as \'3f: a literal
    // "?" after the number makes some readers lose the next character.
    static void appendUnicode(std::string &out, char32_t cp)
    {
        auto unit = [&out](uint32_t u) {
            out += "\\u" + std::to_string(static_cast<int16_t>(static_cast<uint16_t>(u))) + "\\'3f";
        };
        if (cp > 0xFFFF) {
            cp -= 0x10000;
            unit(0xD800 + (cp >> 10));
            unit(0xDC00 + (cp & 0x3FF));
        } else {
            unit(cp);
        }
    }

    void writeCodePoint(char32_t cp)
    {
        const int b = cp1252::fromCodePoint(cp);
        if (b >= 0)
            return writeByte(static_cast<unsigned char>(b));
        beforeCharacter();
        appendUnicode(m_out, cp);
    }

    void openLink(const std::vector<std::string> &params)
    {
        std::string href;
        if (const auto value = attribute(params, "href"))
            href = *value;
        // Without a target no field is opened, and the text inside the A is written as ordinary
        // text.
        if (href.empty())
            return;
        // The field opens inside the paragraph, after any pending blank, so the blank stays
        // outside the link.
        startParagraph();
        flushSpace();
        // The instruction without a group of its own: unrtf takes a grouped
        // HYPERLINK instruction for the whole field and drops the link text.
        m_out += "{\\field{\\*\\fldinst HYPERLINK \"";
        for (const char32_t cp : decodeAttribute(href)) {
            const int b = cp1252::fromCodePoint(cp);
            if (cp < 0x20)
                continue; // browsers drop TABs and line breaks from URLs
            // A '"' would end the quoted target, so it is percent-encoded.
            if (cp == '"')
                m_out += "%22";
            else if (b >= 0)
                appendByte(m_out, static_cast<unsigned char>(b));
            else
                appendUnicode(m_out, cp);
        }
        // The link text is written into this innermost group, which closeLink ends.
        m_out += "\" }{\\fldrslt{";
        // Taken before any text is written, so wanted() can tell inherited colour from colour set
        // inside the link.
        m_linkOuterColor = stacked().color;
        // The link colour is added to the table once, on the first link, and reused after that.
        if (m_linkColor == 0)
            m_linkColor = colorIndex(0x0000ff);
        // Remembers the format in effect outside the field's groups, to restore when they close.
        m_linkFormats.push_back(m_emitted);
    }

    void closeLink()
    {
        // Closes the inner result group, the \fldrslt group and the \field group that openLink
        // opened.
        m_out += "}}}";
        // Formatting set inside the field's groups ends with them.
        m_emitted = m_linkFormats.back();
        m_linkFormats.pop_back();
    }

    // ------------------------------------------------------------ pictures

    // The bytes of a picture the document names: a data: URL, a file: URL,
    // an absolute path, an address relative to the document's folder, or a
    // web address the sources fetch; empty when it cannot be had.
    QByteArray pictureBytes(const std::u32string &src) const
    {
        // Surrounding blanks are ignored. Scheme prefixes are matched without regard to case.
        const QString url = QString::fromUcs4(src.data(), static_cast<qsizetype>(src.size())).trimmed();
        if (url.startsWith(QLatin1String("data:"), Qt::CaseInsensitive)) {
            const qsizetype comma = url.indexOf(QLatin1Char(','));
            if (comma < 0)
                return {};
            // The part between "data:" and the comma; only its ";base64" ending matters here.
            const QString header = url.mid(5, comma - 5);
            const QByteArray payload = url.mid(comma + 1).toUtf8();
            if (header.endsWith(QLatin1String(";base64"), Qt::CaseInsensitive))
                return QByteArray::fromBase64(QByteArray::fromPercentEncoding(payload));
            return QByteArray::fromPercentEncoding(payload);
        }
        if (url.startsWith(QLatin1String("http:"), Qt::CaseInsensitive)
            || url.startsWith(QLatin1String("https:"), Qt::CaseInsensitive)) {
            // Without a fetch function, web pictures are written as text.
            if (!m_sources.fetch)
                return {};
            try {
                const std::string bytes = m_sources.fetch(url.toUtf8().toStdString());
                // A body over the limit is refused, not cut short, because a truncated picture
                // would not decode.
                if (bytes.size() > kMaxPictureBytes)
                    return {};
                return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
            } catch (const std::exception &) {
                // A picture that cannot be had is written as its text.
                return {};
            }
        }
        QString path;
        if (url.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
            path = QUrl(url).toLocalFile();
        else if (url.startsWith(QLatin1Char('/')))
            path = url;
        else if (!url.isEmpty() && QUrl(url).isRelative() && !m_sources.documentFolder.empty()) {
            // As a browser reads it: percent-escapes decoded, and a query or
            // fragment is no part of the file's name.
            QString relative = url.left(url.indexOf(QRegularExpression(QStringLiteral("[?#]"))));
            relative = QUrl::fromPercentEncoding(relative.toUtf8());
            path = QDir(toQtPath(m_sources.documentFolder)).filePath(relative);
        }
        const QFileInfo info(path);
        // Missing paths, folders and files over the limit give no bytes.
        if (path.isEmpty() || !info.isFile() || info.size() > static_cast<qint64>(kMaxPictureBytes))
            return {};
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // Reads at most the limit, in case the file grew after the size check.
        return file.read(static_cast<qint64>(kMaxPictureBytes));
    }

    // A picture that cannot be had: its alternative text and its address,
    // so the reader knows what was there.
    void missingPicture(const std::vector<std::string> &params)
    {
        // The attribute texts are decoded here, so references show as the characters they stand
        // for.
        const std::u32string alt = decodeAttribute(attribute(params, "alt").value_or(""));
        const std::u32string src = decodeAttribute(attribute(params, "src").value_or(""));
        if (alt.empty() && src.empty())
            return;
        std::u32string text = alt;
        // Example: alt "Logo" and src "a.png" give "Logo [a.png]"; without alt, "[a.png]".
        if (!src.empty())
            text += (alt.empty() ? U"[" : U" [") + src + U"]";
        // Line breaks and tabs of an attribute show as one blank each run.
        bool blank = false;
        for (const char32_t cp : text) {
            const bool space = cp == U' ' || cp == U'\t' || cp == U'\r' || cp == U'\n' || cp == U'\f';
            // Only the first blank of a run is written, as a plain space.
            if (!(space && blank))
                writeCodePoint(space ? U' ' : cp);
            blank = space;
        }
    }

    // Pictures other than PNG and JPEG, as PNG.
    static std::vector<uint8_t> convertToPng(const QByteArray &bytes)
    {
        using namespace imagecodecs;
        const auto *data = reinterpret_cast<const uint8_t *>(bytes.constData());
        const auto size = static_cast<size_t>(bytes.size());
        // TIFF is recognised by its byte-order mark and decoded here, and its orientation is
        // applied before encoding.
        if (bytes.startsWith("II*") || bytes.startsWith("MM\0*")) {
            Image image = decodeTiff(data, size, 0);
            applyOrientation(image);
            return encodePng(image);
        }
        QImage qimage;
        // Pictures Qt cannot read, or whose pixel count passes maxImagePixels, give no data, and
        // the caller writes the alternative text.
        if (!qimage.loadFromData(bytes) || qimage.isNull()
            || static_cast<size_t>(qimage.width()) * static_cast<size_t>(qimage.height()) > maxImagePixels())
            return {};
        // RGBA8888 has four bytes per pixel, matching the four channels of the Image made below,
        // so each row copies directly.
        qimage = qimage.convertToFormat(QImage::Format_RGBA8888);
        Image image = Image::blank(qimage.width(), qimage.height(), 4, PixelFormat::TrueColor);
        for (int y = 0; y < image.height; ++y)
            std::copy_n(qimage.constScanLine(y), image.rowBytes(), image.row(y));
        return encodePng(image);
    }

    void picture(const std::vector<std::string> &params)
    {
        std::string blip;
        std::vector<uint8_t> data;
        imagecodecs::ImageHeader header;
        try {
            const QByteArray bytes = pictureBytes(decodeAttribute(attribute(params, "src").value_or("")));
            const auto *raw = reinterpret_cast<const uint8_t *>(bytes.constData());
            const auto size = static_cast<size_t>(bytes.size());
            // PNG and JPEG are embedded as they are, and only their headers are read for the pixel
            // size.
            if (bytes.startsWith("\x89PNG")) {
                header = imagecodecs::readPngHeader(raw, size);
                blip = "\\pngblip";
                data.assign(raw, raw + size);
            } else if (bytes.startsWith("\xff\xd8\xff")) {
                header = imagecodecs::readJpegHeader(raw, size);
                blip = "\\jpegblip";
                data.assign(raw, raw + size);
            } else if (!bytes.isEmpty()) {
                data = convertToPng(bytes);
                if (!data.empty()) {
                    header = imagecodecs::readPngHeader(data.data(), data.size());
                    blip = "\\pngblip";
                }
            }
        } catch (const imagecodecs::ImageError &) {
            data.clear();
        }
        // A picture without a positive size would divide by zero in the scaling below, so it is
        // treated as missing.
        if (data.empty() || header.width <= 0 || header.height <= 0) {
            missingPicture(params);
            return;
        }
        // The size shown: the width and height the document gives, one of
        // them scaled with the picture when only the other is given.
        int width = pixelLength(attribute(params, "width").value_or(""));
        int height = pixelLength(attribute(params, "height").value_or(""));
        if (const auto style = attribute(params, "style")) {
            for (const auto &[prop, value] : styleDeclarations(*style)) {
                // Style dimensions override the attributes, but only when they are valid pixel
                // lengths.
                if (prop == "width" && pixelLength(value) > 0)
                    width = pixelLength(value);
                if (prop == "height" && pixelLength(value) > 0)
                    height = pixelLength(value);
            }
        }
        if (width == 0 && height == 0) {
            width = header.width;
            height = header.height;
        } else if (width == 0) {
            // Keeps the aspect ratio. Example: a 400x200 picture with height 50 gets width
            // 50*400/200 = 100, and never less than 1.
            width = static_cast<int>(std::max<long long>(1, 1LL * height * header.width / header.height));
        } else if (height == 0) {
            height = static_cast<int>(std::max<long long>(1, 1LL * width * header.height / header.width));
        }
        // The picture is content, so it opens the paragraph and writes any pending blank first.
        beforeCharacter();
        // \picw and \pich give the pixel size. The goal sizes are the shown size in twips at 15
        // per pixel (96 pixels per inch), capped like pixelLength.
        m_out += "{\\pict" + blip + "\\picw" + std::to_string(header.width) + "\\pich" + std::to_string(header.height)
                 + "\\picwgoal" + std::to_string(std::min(width, 100000) * 15) + "\\pichgoal"
                 + std::to_string(std::min(height, 100000) * 15) + "\r\n";
        for (size_t k = 0; k < data.size(); ++k) {
            m_out += hexDigits[data[k] >> 4];
            m_out += hexDigits[data[k] & 15];
            // A line break after every 64 bytes (128 hex digits) keeps lines short.
            if (k % 64 == 63)
                m_out += "\r\n";
        }
        m_out += "}";
    }

    // ------------------------------------------------------------ tables

    bool inCell() const { return m_tableDepth >= 1 && m_table.cellOpen; }

    // Twips. A bare border attribute counts as 1, and numbers are clamped to 0..50. Example:
    // border="2" gives 30 and border="0" gives 0.
    static int borderWidth(const std::vector<std::string> &params)
    {
        int width = 0;
        if (const auto border = attribute(params, "border")) {
            const std::string t = strings::trimmed(*border);
            const int n = t.empty() ? 1 : std::clamp(strings::toInt32(t).value_or(1), 0, 50);
            width = n > 0 ? std::max(10, n * 15) : 0;
        }
        if (const auto style = attribute(params, "style")) {
            for (const auto &[prop, value] : styleDeclarations(*style)) {
                // Properties such as border-collapse, border-spacing and border-radius draw no
                // line and are skipped.
                if (prop.rfind("border", 0) != 0 || prop.find("collapse") != std::string::npos
                    || prop.find("spacing") != std::string::npos || prop.find("radius") != std::string::npos)
                    continue;
                const std::string v = lowerAscii(value);
                const bool none = v.find("none") != std::string::npos || v.find("hidden") != std::string::npos
                                  || strings::trimmed(v) == "0" || v.rfind("0px", 0) == 0;
                // Each later border declaration decides again; a visible one gives at least 10
                // twips.
                width = none ? 0 : std::max(width, 10);
            }
        }
        return width;
    }

    // A width in twips (pixels at 96 per inch), or a percentage as a
    // negative number.
    static int widthOf(const std::vector<std::string> &params)
    {
        // A width in the style replaces the width attribute.
        std::string text = attribute(params, "width").value_or("");
        if (const auto style = attribute(params, "style"))
            for (const auto &[prop, value] : styleDeclarations(*style))
                if (prop == "width")
                    text = value;
        double v = 0;
        std::string unit;
        if (!parseLength(text, v, unit) || v <= 0)
            return 0;
        // Example: "50%" gives -50, "200px" gives 3000 and "12pt" gives 240. Other units such as
        // em give 0, meaning not given.
        if (unit == "%")
            return -static_cast<int>(std::min(v, 100.0));
        if (unit.empty() || unit == "px")
            return static_cast<int>(std::min(v, 10000.0) * 15);
        if (unit == "pt")
            return static_cast<int>(std::min(v, 10000.0) * 20);
        return 0;
    }

    void startTable(const std::vector<std::string> &params)
    {
        // Only the outermost table is laid out. Deeper tables only raise the depth count, and
        // their text stays in the enclosing cell.
        if (m_tableDepth++ > 0) {
            // A table inside a cell: its rows become paragraphs of the cell.
            endParagraph();
            return;
        }
        endParagraph();
        m_table = Table();
        m_table.border = borderWidth(params);
        const int width = widthOf(params);
        // Example: width="50%" gives 8640*50/100 = 4320 twips.
        m_table.width = width < 0 ? kTextWidth * -width / 100 : width;
        pushBlock("TABLE", params);
        // The TABLE entry is pushed so that popBlock and endCellContent can stop at it.
        m_blocks.back().align = 0; // the table's align places the table, not its text
    }

    void endTable()
    {
        // A closing tag without an open table is ignored.
        if (m_tableDepth == 0)
            return;
        if (m_tableDepth > 1) {
            // A nested table only lowers the depth; the outer table stays open.
            --m_tableDepth;
            endParagraph();
            return;
        }
        closeTable();
    }

    void startRow()
    {
        // A row of a nested table, or a TR outside any table, becomes a paragraph break. The
        // nested cell count restarts so that its first cell gets no tab.
        if (m_tableDepth != 1) {
            endParagraph();
            m_nestedCell = 0;
            return;
        }
        // A row ends any cell left open in the previous row.
        endCellContent();
        m_table.rows.emplace_back();
    }

    void endRow()
    {
        if (m_tableDepth != 1)
            return endParagraph();
        endCellContent();
    }

    void column(const std::vector<std::string> &params)
    {
        // Columns are appended in order, one per spanned column, and stop at the column limit.
        const int span
            = std::clamp(strings::toInt32(strings::trimmed(attribute(params, "span").value_or("1"))).value_or(1), 1,
                         kMaxColumns);
        const int width = widthOf(params);
        for (int k = 0; k < span && m_table.columnWidths.size() < kMaxColumns; ++k)
            m_table.columnWidths.push_back(width);
    }

    void startCell(const std::string &name, const std::vector<std::string> &params)
    {
        if (m_tableDepth != 1) {
            // In a nested table, cells after the first in a row are separated by a tab in one
            // paragraph. A cell outside any table is ignored.
            if (m_tableDepth > 1 && m_nestedCell++ > 0) {
                startParagraph();
                m_out += "\\tab ";
                m_atLineStart = true;
                m_pendingSpace = false;
            }
            return;
        }
        // A new cell first ends the open one. A cell before any TR gets a row of its own.
        endCellContent();
        if (m_table.rows.empty())
            m_table.rows.emplace_back();
        TableCell cell;
        cell.colspan
            = std::clamp(strings::toInt32(strings::trimmed(attribute(params, "colspan").value_or("1"))).value_or(1), 1,
                         kMaxColumns);
        // A rowspan of 0 is kept and means the rest of the table, as closeTable reads it.
        cell.rowspan
            = std::clamp(strings::toInt32(strings::trimmed(attribute(params, "rowspan").value_or("1"))).value_or(1), 0,
                         65534);
        const int width = widthOf(params);
        if (width < 0)
            cell.widthPercent = -width;
        else
            cell.width = width;
        std::string background = attribute(params, "bgcolor").value_or("");
        if (const auto style = attribute(params, "style"))
            for (const auto &[prop, value] : styleDeclarations(*style))
                if (prop == "background-color" || prop == "background")
                    background = value;
        // The whole value must be a colour, so a background declaration that also names a picture
        // gives no shading.
        if (const int rgb = parseColor(background); rgb >= 0)
            cell.background = colorIndex(rgb);
        if (const auto valign = attribute(params, "valign")) {
            const std::string v = lowerAscii(strings::trimmed(*valign));
            cell.valign = v == "middle" || v == "center" ? 'c' : v == "bottom" ? 'b' : 0;
        }
        m_table.rows.back().cells.push_back(std::move(cell));
        m_table.cellOpen = true;
        // The cell's content is collected apart, since its place and widths are known only when
        // the table is complete.
        m_table.savedOut = std::move(m_out);
        m_out.clear();
        CharFormat f = stacked();
        if (name == "TH")
            f.bold = true;
        pushInline(name, f, params);
        pushBlock(name, params);
        // A header cell is centred unless its own markup gives an alignment.
        if (name == "TH" && m_blocks.back().align == 0)
            m_blocks.back().align = 'c';
    }

    void endCell(const std::string &name)
    {
        // Nested cells have no entries of their own to end.
        if (m_tableDepth != 1)
            return;
        endCellContent();
        popBlock(name);
    }

    // The open cell's content is complete: it goes into the table.
    void endCellContent()
    {
        // Called for every row, cell and table boundary, so it must do nothing when no cell is
        // open.
        if (!m_table.cellOpen)
            return;
        // Links still open in the cell are closed so that the cell's content holds balanced
        // groups.
        while (!m_linkFormats.empty())
            closeLink();
        // Ends the last paragraph, which gives the \par that cellText replaces.
        endParagraph();
        std::string content = std::move(m_out);
        m_out = std::move(m_table.savedOut);
        m_table.cellOpen = false;
        m_table.rows.back().cells.back().content = std::move(content);
        // Elements left open in the cell end with it.
        if (!popTo(m_inline, "TD"))
            popTo(m_inline, "TH");
        if (!popTo(m_blocks, "TD"))
            popTo(m_blocks, "TH");
    }

    // The cell's paragraphs, the last one ended by \cell instead of \par.
    static std::string cellText(const std::string &content)
    {
        // Example: "\pard\intbl A\par\r\n" becomes "\pard\intbl A\cell ". Content without a
        // paragraph gets an empty cell paragraph.
        static const std::string par = "\\par\r\n";
        if (content.size() >= par.size() && content.compare(content.size() - par.size(), par.size(), par) == 0)
            return content.substr(0, content.size() - par.size()) + "\\cell ";
        return content + "\\pard\\intbl\\cell ";
    }

    void closeTable()
    {
        endCellContent();
        // Also drops any nested tables left open, as happens when finish closes an unfinished
        // document.
        m_tableDepth = 0;
        popBlock("TABLE");
        // m_table is reset before any output, so inCell() is false while the rows are written.
        Table table = std::move(m_table);
        m_table = Table();
        endParagraph();

        // Lay the cells on a grid, as browsers do: a cell takes the first
        // free slot of its row, and its spans cover the slots right of it and
        // below it.
        struct Placed
        {
            size_t row, column;
            int rows, columns;
            TableCell *cell;
        };
        std::vector<Placed> placed;
        std::vector<std::vector<int>> grid(table.rows.size());
        size_t columns = 0;
        for (size_t r = 0; r < table.rows.size(); ++r) {
            size_t c = 0;
            for (TableCell &cell : table.rows[r].cells) {
                // Slots already taken by cells spanning down from rows above are skipped.
                while (c < grid[r].size() && grid[r][c] >= 0)
                    ++c;
                if (c >= kMaxColumns) {
                    // Beyond the columns a row can have: the text joins the
                    // row's last cell.
                    if (!placed.empty() && placed.back().row == r)
                        placed.back().cell->content += cell.content;
                    continue;
                }
                const int cs = std::min<int>(cell.colspan, static_cast<int>(kMaxColumns - c));
                const size_t rowsLeft = table.rows.size() - r;
                // Spans are cut to the table's edges, so the grid never reaches past its last row
                // or column.
                const int rs = cell.rowspan == 0 ? static_cast<int>(rowsLeft)
                                                 : static_cast<int>(std::min<size_t>(cell.rowspan, rowsLeft));
                const int id = static_cast<int>(placed.size());
                placed.push_back({r, c, rs, cs, &cell});
                for (size_t y = r; y < r + static_cast<size_t>(rs); ++y) {
                    if (grid[y].size() < c + cs)
                        grid[y].resize(c + cs, -1);
                    for (size_t x = c; x < c + static_cast<size_t>(cs); ++x)
                        grid[y][x] = id;
                }
                columns = std::max(columns, c + cs);
                c += cs;
            }
        }
        // A table without cells writes nothing more.
        if (columns == 0) {
            for (const Placed &p : placed)
                m_out += p.cell->content;
            return;
        }

        // Column widths: those the cells or COL elements give, the rest of
        // the table's width shared by the others.
        std::vector<int> widths(columns, 0);
        int total = table.width;
        for (const Placed &p : placed) {
            // Cells spanning several columns give no width to any one column.
            if (p.columns != 1)
                continue;
            const int w = p.cell->width > 0 ? p.cell->width
                                            : p.cell->widthPercent * (total > 0 ? total : kTextWidth) / 100;
            widths[p.column] = std::max(widths[p.column], w);
        }
        // COL widths apply only to columns no cell gave a width.
        for (size_t c = 0; c < columns && c < table.columnWidths.size(); ++c) {
            if (widths[c] == 0) {
                const int w = table.columnWidths[c];
                widths[c] = w < 0 ? -w * (total > 0 ? total : kTextWidth) / 100 : w;
            }
        }
        long long given = 0;
        size_t open = 0;
        for (const int w : widths) {
            given += w;
            open += w == 0 ? 1 : 0;
        }
        // Example: widths 2000, 0 and 0 with no table width give a total of max(8640, 3440) =
        // 8640. Each open column then gets (8640-2000)/2 = 3320, and never less than 360.
        if (total <= 0)
            total = open == 0 ? static_cast<int>(given)
                              : std::max<int>(kTextWidth, static_cast<int>(given + 720 * open));
        for (int &w : widths)
            if (w == 0)
                w = std::max<int>(360, static_cast<int>((total - given) / static_cast<long long>(open)));

        std::string border;
        if (table.border > 0) {
            // The same single line on all four edges of every cell.
            const std::string line = "\\brdrs\\brdrw" + std::to_string(table.border);
            border = "\\clbrdrt" + line + "\\clbrdrl" + line + "\\clbrdrb" + line + "\\clbrdrr" + line;
        }
        for (size_t r = 0; r < table.rows.size(); ++r) {
            // Every row restates its cell layout, as RTF reads each row on its own.
            std::string definition = "\\trowd\\trgaph108\\trleft0";
            std::string cells;
            int right = 0;
            for (size_t c = 0; c < columns; ++c) {
                right += widths[c];
                const int id = c < grid[r].size() ? grid[r][c] : -1;
                if (id < 0) {
                    // A slot no cell covers gets a bordered empty cell, so rows stay aligned.
                    definition += border + "\\cellx" + std::to_string(right);
                    cells += "\\pard\\intbl\\cell ";
                    continue;
                }
                const Placed &p = placed[static_cast<size_t>(id)];
                // Slots below the top row of a span continue the vertical merge, and slots right
                // of its first column continue the horizontal merge.
                if (p.rows > 1)
                    definition += p.row == r ? "\\clvmgf" : "\\clvmrg";
                if (p.columns > 1)
                    definition += p.column == c ? "\\clmgf" : "\\clmrg";
                if (p.cell->valign == 'c')
                    definition += "\\clvertalc";
                if (p.cell->valign == 'b')
                    definition += "\\clvertalb";
                definition += border;
                if (p.cell->background > 0)
                    definition += "\\clcbpat" + std::to_string(p.cell->background);
                // \cellx takes the cell's right edge, the running sum of the column widths.
                definition += "\\cellx" + std::to_string(right);
                // The content goes only in the top-left slot of its span; the covered slots are
                // empty.
                cells += p.row == r && p.column == c ? cellText(p.cell->content) : std::string("\\pard\\intbl\\cell ");
            }
            m_out += definition + "\r\n" + cells + "\\row\r\n";
        }
        // A fresh \pard keeps the paragraphs after the table out of it.
        m_out += "\\pard\r\n";
    }

    // The output being written to. While a cell is open it holds that cell's content, and the
    // document's output waits in m_table.savedOut.
    std::string m_out;
    CharFormat m_emitted, m_spaceFormat;
    // One entry per open link, holding the format in effect outside its groups.
    std::vector<CharFormat> m_linkFormats;
    // m_linkColor stays 0 until the first link adds blue to the colour table.
    int m_linkColor = 0, m_linkOuterColor = 0;
    std::vector<InlineEntry> m_inline;
    std::vector<BlockEntry> m_blocks;
    std::vector<ListLevel> m_lists;
    // An entry's position is its index in the font table, and the same holds for m_colors, offset
    // by one.
    std::vector<std::string> m_fonts;
    std::vector<int> m_colors;
    Table m_table;
    // m_tableDepth counts open tables, of which only the first is laid out. m_nestedCell counts
    // the cells in the current row of a nested table.
    int m_tableDepth = 0, m_nestedCell = 0;
    std::string m_skipUntil;
    // m_heading is the level of the open heading, or 0.
    int m_heading = 0, m_pre = 0;
    // m_atLineStart and m_pendingSpace decide whether a blank is written. m_pendingMarker defers a
    // list marker to the item's first paragraph.
    bool m_paraStarted = false, m_atLineStart = true, m_pendingSpace = false, m_pendingMarker = false;
    RtfPictureSources m_sources;
};

} // namespace

std::string htmlToRtf(const std::string &html, const RtfPictureSources &pictures)
{
    // Tags and text are fed to the writer in document order.
    RtfWriter writer(pictures);
    // The parser works on the document joined with CR LF line ends; the text
    // between its tags is read from the same joined text.
    HtmlTagParser parser;
    parser.lines = strings::splitLines(html);
    const std::string joined = strings::joinLines(parser.lines);
    size_t done = 0;
    auto textUpTo = [&](size_t startPos, size_t length) {
        // Parser positions are 1-based, so the tag starts at offset startPos - 1 in the joined
        // text.
        const size_t from = startPos - 1;
        if (from > done)
            writer.htmlText(joined, done, from);
        // std::max keeps text from being written twice if a reported range overlaps text already
        // done.
        done = std::max(done, from + length);
    };
    parser.onTag = [&](HtmlTagParser &, const std::string &tagType, std::vector<std::string> &params, std::string &,
                       size_t startPos, size_t length, ModifyType &) {
        textUpTo(startPos, length);
        writer.tag(tagType, params);
    };
    // A comment's text is skipped but still consumed, so it is never written.
    parser.onComment = [&](HtmlTagParser &, std::string &, size_t startPos, size_t length, bool &) {
        textUpTo(startPos, length);
    };
    parser.execute();
    // Text after the last tag or comment is written too.
    if (done < joined.size())
        writer.htmlText(joined, done, joined.size());
    return writer.finish();
}

std::string fetchWebPicture(const std::string &url)
{
    http::Request request;
    request.url = url;
    // Redirects are followed, the answer is capped at the picture limit, and the wait ends after
    // 60 seconds.
    request.followRedirects = true;
    request.maxAnswerBytes = kMaxPictureBytes;
    request.deadlineMs = 60 * 1000;
    request.operation = "Fetching the picture " + url;
    const http::Response response = http::perform(request);
    // An error status raises instead of returning the error page's body as picture data.
    http::raiseForStatus(response);
    return response.body;
}

std::string plainToRtf(const std::string &text)
{
    // Plain text names no pictures, so the writer gets no picture sources.
    RtfWriter writer;
    writer.plain(text);
    return writer.finish();
}
