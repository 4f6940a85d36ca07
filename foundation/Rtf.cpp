#include "foundation/Rtf.h"

#include "foundation/HtmlText.h"
#include "foundation/TagParser.h"
#include "platform/Cp1252.h"
#include "platform/Rtl.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHtmlSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

int hexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

const char hexDigits[] = "0123456789abcdef";

std::string escapeHtmlAttribute(const std::string &s)
{
    std::string out;
    for (const char c : s) {
        if (c == '&') out += "&amp;";
        else if (c == '"') out += "&quot;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else out += c;
    }
    return out;
}

// ---------------------------------------------------------------- writer

// Decodes one character reference at text[i] ("&amp;", "&#233;", "&#x20AC;").
// Returns the code point and advances i, or returns 0 and leaves i alone when
// the text there is not a reference. Numeric references 128-159 name the
// Windows-1252 characters of those bytes, as browsers read them (and as
// EncodeEntities writes them).
char32_t decodeReference(const std::string &text, size_t &i)
{
    // References are short; looking further would make a text full of "&"
    // without ";" quadratic.
    const size_t limit = std::min(text.size(), i + 13);
    size_t semi = i + 1;
    while (semi < limit && text[semi] != ';')
        ++semi;
    if (semi >= limit)
        return 0;
    const std::string_view body(text.data() + i + 1, semi - i - 1);
    char32_t cp = 0;
    if (body.size() >= 2 && body[0] == '#') {
        const bool hex = body[1] == 'x' || body[1] == 'X';
        const std::string_view digits = body.substr(hex ? 2 : 1);
        if (digits.empty())
            return 0;
        uint32_t v = 0;
        for (const char c : digits) {
            const int d = hex ? hexValue(c) : (isDigit(c) ? c - '0' : -1);
            if (d < 0)
                return 0;
            v = v * (hex ? 16 : 10) + static_cast<uint32_t>(d);
            if (v > 0x10FFFF)
                return 0;
        }
        cp = v;
        if (cp >= 0x80 && cp <= 0x9F)
            cp = cp1252::toCodePoint(static_cast<unsigned char>(cp));
    } else {
        cp = HtmlEntityCodePoint(body);
    }
    if (cp == 0)
        return 0;
    i = semi + 1;
    return cp;
}

struct CharFormat
{
    bool bold = false, italic = false, underline = false;
    int size = 24;  // half-points
    bool operator==(const CharFormat &) const = default;
};

class RtfWriter
{
public:
    RtfWriter()
    {
        m_out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1"
                "{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\r\n"
                "\\viewkind4\\pard\\plain\\f0\\fs24\r\n";
    }

    std::string finish()
    {
        endParagraph();
        while (!m_linkFormats.empty())
            closeLink();
        m_out += "}";
        return std::move(m_out);
    }

    // Plain text: every line a paragraph.
    void plain(const std::string &text)
    {
        for (const std::string &line : rtl::splitLines(text)) {
            startParagraph();
            for (const char c : line)
                writeByte(static_cast<unsigned char>(c));
            endParagraph();
        }
    }

    // Text between tags: whitespace collapses, references are decoded.
    void htmlText(const std::string &text, size_t from, size_t to)
    {
        if (!m_skipUntil.empty())
            return;
        for (size_t i = from; i < to;) {
            const char c = text[i];
            if (m_pre > 0 && (c == '\n' || c == '\r')) {
                if (c == '\n')
                    lineBreak();
                ++i;
                continue;
            }
            if (isHtmlSpace(c) && m_pre == 0) {
                if (!m_pendingSpace)
                    m_spaceFormat = wanted();
                m_pendingSpace = m_paraStarted && !m_atLineStart;
                ++i;
                continue;
            }
            char32_t cp = 0;
            if (c == '&') {
                cp = decodeReference(text, i);
            }
            if (cp == 0) {
                cp = cp1252::toCodePoint(static_cast<unsigned char>(c));
                ++i;
            }
            writeCodePoint(cp);
        }
    }

    void tag(const std::string &type, const std::vector<std::string> &params)
    {
        const bool closing = !type.empty() && type[0] == '/';
        const std::string name = closing ? type.substr(1) : type;
        if (!m_skipUntil.empty()) {
            if (closing && name == m_skipUntil)
                m_skipUntil.clear();
            return;
        }
        if (name == "SCRIPT" || name == "STYLE" || name == "HEAD" || name == "TITLE") {
            if (!closing)
                m_skipUntil = name;
            return;
        }
        if (name == "B" || name == "STRONG") return count(m_bold, closing);
        if (name == "I" || name == "EM") return count(m_italic, closing);
        if (name == "U" || name == "INS") return count(m_underline, closing);
        if (name == "BR") return lineBreak();
        if (name.size() == 2 && name[0] == 'H' && name[1] >= '1' && name[1] <= '6') {
            endParagraph();
            m_heading = closing ? 0 : name[1] - '0';
            return;
        }
        if (name == "UL" || name == "OL") {
            endParagraph();
            if (!closing)
                m_lists.push_back({name == "OL", 0});
            else if (!m_lists.empty())
                m_lists.pop_back();
            return;
        }
        if (name == "LI") {
            endParagraph();
            if (!closing) {
                if (m_lists.empty())
                    m_lists.push_back({false, 0});
                ++m_lists.back().counter;
                m_pendingMarker = true;
            }
            return;
        }
        if (name == "TR") {
            endParagraph();
            m_cell = 0;
            return;
        }
        if (name == "TD" || name == "TH") {
            if (!closing && m_cell++ > 0) {
                startParagraph();
                m_out += "\\tab ";
                m_atLineStart = true;
                m_pendingSpace = false;
            }
            return;
        }
        if (name == "PRE") {
            endParagraph();
            m_pre = closing ? std::max(0, m_pre - 1) : m_pre + 1;
            return;
        }
        if (name == "A") {
            if (!m_linkFormats.empty())
                closeLink();
            if (!closing)
                openLink(params);
            return;
        }
        static const char *const blocks[] = {"P", "DIV", "BLOCKQUOTE", "TABLE", "HR", "CENTER", "ADDRESS",
                                             "DL", "DT", "DD", "FORM", "SECTION", "ARTICLE", "HEADER",
                                             "FOOTER", "NAV", "ASIDE", "FIGURE", "FIGCAPTION", "MAIN",
                                             "BODY", "HTML", "CAPTION", "THEAD", "TBODY", "TFOOT"};
        for (const char *b : blocks)
            if (name == b)
                return endParagraph();
    }

private:
    struct ListLevel
    {
        bool ordered;
        int counter;
    };

    static void count(int &counter, bool closing)
    {
        if (!closing) ++counter;
        else if (counter > 0) --counter;
    }

    CharFormat wanted() const
    {
        static const int headingSizes[] = {24, 48, 36, 28, 24, 20, 18};
        CharFormat f;
        f.bold = m_bold > 0 || m_heading > 0;
        f.italic = m_italic > 0;
        f.underline = m_underline > 0;
        f.size = headingSizes[m_heading];
        return f;
    }

    void syncFormat() { syncFormat(wanted()); }

    void syncFormat(const CharFormat &f)
    {
        if (f == m_emitted)
            return;
        if (f.bold != m_emitted.bold) m_out += f.bold ? "\\b" : "\\b0";
        if (f.italic != m_emitted.italic) m_out += f.italic ? "\\i" : "\\i0";
        if (f.underline != m_emitted.underline) m_out += f.underline ? "\\ul" : "\\ulnone";
        if (f.size != m_emitted.size) m_out += "\\fs" + std::to_string(f.size);
        m_out += ' ';
        m_emitted = f;
    }

    void startParagraph()
    {
        if (m_paraStarted)
            return;
        m_paraStarted = true;
        m_atLineStart = true;
        m_pendingSpace = false;
        m_out += "\\pard";
        if (!m_lists.empty())
            m_out += "\\li" + std::to_string(360 * (m_lists.size() + 1)) + "\\fi-360";
        if (m_heading > 0)
            m_out += "\\sb240\\sa120";
        m_out += ' ';
        if (m_pendingMarker && !m_lists.empty()) {
            m_pendingMarker = false;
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
        if (m_paraStarted)
            m_out += "\\par\r\n";
        m_paraStarted = false;
        m_pendingSpace = false;
        m_atLineStart = true;
    }

    void lineBreak()
    {
        startParagraph();
        m_out += "\\line ";
        m_atLineStart = true;
        m_pendingSpace = false;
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

    void beforeCharacter()
    {
        startParagraph();
        flushSpace();
        syncFormat();
        m_atLineStart = false;
    }

    void writeByte(unsigned char b)
    {
        if (b < 0x20 && b != '\t')
            return;
        beforeCharacter();
        appendByte(m_out, b);
    }

    static void appendByte(std::string &out, unsigned char b)
    {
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

    static void appendUnicode(std::string &out, char32_t cp)
    {
        auto unit = [&out](uint32_t u) {
            out += "\\u" + std::to_string(static_cast<int16_t>(static_cast<uint16_t>(u))) + "?";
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
        for (const std::string &item : params) {
            const size_t eq = item.find('=');
            if (eq != std::string::npos && rtl::sameText(std::string_view(item).substr(0, eq), "HREF")) {
                char quote = ' ';
                href = TTSPHTMLTagParser::Unquote(item.substr(eq + 1), quote);
                break;
            }
        }
        if (href.empty())
            return;
        startParagraph();
        flushSpace();
        // The instruction without a group of its own: unrtf takes a grouped
        // HYPERLINK instruction for the whole field and drops the link text.
        m_out += "{\\field{\\*\\fldinst HYPERLINK \"";
        for (size_t i = 0; i < href.size();) {
            char32_t cp = href[i] == '&' ? decodeReference(href, i) : 0;
            if (cp == 0)
                cp = cp1252::toCodePoint(static_cast<unsigned char>(href[i++]));
            const int b = cp1252::fromCodePoint(cp);
            if (cp == '"')
                m_out += "%22";
            else if (b >= 0)
                appendByte(m_out, static_cast<unsigned char>(b));
            else
                appendUnicode(m_out, cp);
        }
        m_out += "\" }{\\fldrslt{";
        m_linkFormats.push_back(m_emitted);
    }

    void closeLink()
    {
        m_out += "}}}";
        // Formatting set inside the field's groups ends with them.
        m_emitted = m_linkFormats.back();
        m_linkFormats.pop_back();
    }

    std::string m_out;
    CharFormat m_emitted, m_spaceFormat;
    std::vector<CharFormat> m_linkFormats;
    std::vector<ListLevel> m_lists;
    std::string m_skipUntil;
    int m_bold = 0, m_italic = 0, m_underline = 0, m_heading = 0, m_pre = 0, m_cell = 0;
    bool m_paraStarted = false, m_atLineStart = true, m_pendingSpace = false, m_pendingMarker = false;
};

// ---------------------------------------------------------------- reader

enum class Destination { Text, Skip, FieldInstruction };

struct GroupState
{
    bool bold = false, italic = false, underline = false;
    int uc = 1;
    Destination destination = Destination::Text;
    // Target of the field result this group belongs to, as an index into the
    // reader's link list (0: none), so that deep nesting copies no strings.
    size_t link = 0;
};

struct InlineState
{
    bool bold = false, italic = false, underline = false;
    size_t link = 0;
    bool operator==(const InlineState &) const = default;
};

class RtfReader
{
public:
    explicit RtfReader(const std::string &rtf) : m_in(rtf) {}

    std::string read()
    {
        size_t i = 0;
        const size_t n = m_in.size();
        while (i < n) {
            const char c = m_in[i];
            if (c == '{') {
                m_stack.push_back(m_group);
                m_skipFallback = 0;
                m_starPending = false;
                ++i;
            } else if (c == '}') {
                if (m_group.destination == Destination::FieldInstruction
                    && (m_stack.empty() || m_stack.back().destination != Destination::FieldInstruction))
                    m_lastFieldInstruction = m_fieldInstruction;
                if (!m_stack.empty()) {
                    m_group = std::move(m_stack.back());
                    m_stack.pop_back();
                }
                m_skipFallback = 0;
                m_starPending = false;
                ++i;
            } else if (c == '\\') {
                i = controlSequence(i + 1);
            } else if (c == '\r' || c == '\n') {
                ++i;
            } else {
                byte(static_cast<unsigned char>(c));
                ++i;
            }
        }
        closeInline();
        if (m_paraOpen)
            m_html += "</p>";
        return std::move(m_html);
    }

private:
    // Reads the control word or symbol after a backslash at m_in[i - 1];
    // returns the index after it.
    size_t controlSequence(size_t i)
    {
        const size_t n = m_in.size();
        if (i >= n)
            return i;
        const char c = m_in[i];
        if (!isLetter(c))
            return controlSymbol(i);
        const size_t wordStart = i;
        while (i < n && isLetter(m_in[i]) && i - wordStart < 32)
            ++i;
        const std::string word = m_in.substr(wordStart, i - wordStart);
        bool hasParam = false;
        long long param = 0;
        bool negative = false;
        if (i < n && m_in[i] == '-' && i + 1 < n && isDigit(m_in[i + 1])) {
            negative = true;
            ++i;
        }
        const size_t digitsStart = i;
        while (i < n && isDigit(m_in[i])) {
            if (i - digitsStart < 10)
                param = param * 10 + (m_in[i] - '0');
            ++i;
        }
        hasParam = i > digitsStart;
        if (negative)
            param = -param;
        if (i < n && m_in[i] == ' ')
            ++i;
        if (word == "bin") {
            // Raw bytes follow; they may contain braces and backslashes.
            const size_t skip = hasParam && param > 0 ? static_cast<size_t>(param) : 0;
            return i + std::min(skip, n - i);
        }
        controlWord(word, hasParam, static_cast<int>(std::clamp<long long>(param, INT32_MIN, INT32_MAX)));
        return i;
    }

    size_t controlSymbol(size_t i)
    {
        const char c = m_in[i];
        switch (c) {
        case '\'': {
            const int hi = i + 1 < m_in.size() ? hexValue(m_in[i + 1]) : -1;
            const int lo = i + 2 < m_in.size() ? hexValue(m_in[i + 2]) : -1;
            if (hi < 0 || lo < 0)
                return i + 1;
            byte(static_cast<unsigned char>(hi * 16 + lo));
            return i + 3;
        }
        case '*':
            m_starPending = true;
            return i + 1;
        case '\\':
        case '{':
        case '}':
            byte(static_cast<unsigned char>(c));
            return i + 1;
        case '~':
            byte(0xA0);
            return i + 1;
        case '_':
            byte('-');
            return i + 1;
        case '\r':
        case '\n':
            paragraph();
            return i + 1;
        default:  // \- optional hyphen, \| \: index marks
            return i + 1;
        }
    }

    void controlWord(const std::string &word, bool hasParam, int param)
    {
        if (m_starPending) {
            m_starPending = false;
            if (word == "fldinst")
                startFieldInstruction();
            else
                m_group.destination = Destination::Skip;
            return;
        }
        static const char *const skipped[] = {
            "fonttbl",  "colortbl", "stylesheet",  "info",     "pict",      "object",    "header",
            "headerl",  "headerr",  "headerf",     "footer",   "footerl",   "footerr",   "footerf",
            "footnote", "listtable", "listoverridetable", "revtbl", "rsidtbl", "generator", "xmlnstbl",
            "themedata", "colorschememapping", "latentstyles", "datastore", "filetbl", "nonshppict",
            "pgdsctbl", "annotation", "atnid",     "atnauthor", "xe",        "tc",        "txe"};
        for (const char *s : skipped) {
            if (word == s) {
                m_group.destination = Destination::Skip;
                return;
            }
        }
        if (word == "fldinst")
            return startFieldInstruction();
        if (m_group.destination == Destination::Skip)
            return;
        if (word == "fldrslt") {
            const std::string target = hyperlinkTarget(m_lastFieldInstruction);
            m_group.link = 0;
            if (!target.empty()) {
                m_links.push_back(target);
                m_group.link = m_links.size() - 1;
            }
            return;
        }
        const bool on = !hasParam || param != 0;
        if (word == "uc") {
            m_group.uc = std::clamp(param, 0, 16);
        } else if (word == "u") {
            unicode(param);
        } else if (word == "b") {
            m_group.bold = on;
        } else if (word == "i") {
            m_group.italic = on;
        } else if (word == "ulnone") {
            m_group.underline = false;
        } else if (word.size() >= 2 && word.compare(0, 2, "ul") == 0 && word != "ulc") {
            m_group.underline = on;
        } else if (word == "plain") {
            m_group.bold = m_group.italic = m_group.underline = false;
        } else if (word == "par" || word == "sect" || word == "page") {
            paragraph();
        } else if (word == "row") {
            if (m_paraOpen)
                paragraph();
        } else if (word == "line") {
            if (m_group.destination == Destination::Text && fallbackDone()) {
                openParagraph();
                m_html += "<br>";
            }
        } else if (word == "tab" || word == "cell") {
            byte('\t');
        } else if (word == "emdash") {
            byte(0x97);
        } else if (word == "endash") {
            byte(0x96);
        } else if (word == "lquote") {
            byte(0x91);
        } else if (word == "rquote") {
            byte(0x92);
        } else if (word == "ldblquote") {
            byte(0x93);
        } else if (word == "rdblquote") {
            byte(0x94);
        } else if (word == "bullet") {
            byte(0x95);
        }
    }

    void startFieldInstruction()
    {
        m_group.destination = Destination::FieldInstruction;
        m_fieldInstruction.clear();
    }

    // The target of a HYPERLINK field instruction, or empty.
    static std::string hyperlinkTarget(const std::string &instruction)
    {
        const std::string inst = rtl::trim(instruction);
        if (!rtl::startsText("HYPERLINK", inst))
            return {};
        const std::string rest = rtl::trim(inst.substr(9));
        if (rest.empty())
            return {};
        if (rest[0] == '"') {
            const size_t close = rest.find('"', 1);
            return rest.substr(1, close == std::string::npos ? std::string::npos : close - 1);
        }
        return rest.substr(0, rest.find(' '));
    }

    // \uN takes the place of the next uc fallback characters.
    bool fallbackDone()
    {
        if (m_skipFallback == 0)
            return true;
        --m_skipFallback;
        return false;
    }

    void unicode(int param)
    {
        if (m_group.destination == Destination::Skip)
            return;
        const auto unit = static_cast<uint16_t>(param);  // negative N stands for N + 65536
        char32_t cp = unit;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            m_highSurrogate = unit;
            m_skipFallback = static_cast<size_t>(m_group.uc);
            return;
        }
        if (unit >= 0xDC00 && unit <= 0xDFFF) {
            if (m_highSurrogate == 0) {
                m_skipFallback = static_cast<size_t>(m_group.uc);
                return;
            }
            cp = 0x10000 + ((static_cast<char32_t>(m_highSurrogate) - 0xD800) << 10) + (unit - 0xDC00);
        }
        m_highSurrogate = 0;
        codePoint(cp);
        m_skipFallback = static_cast<size_t>(m_group.uc);
    }

    void byte(unsigned char b)
    {
        if (!fallbackDone())
            return;
        codePoint(cp1252::toCodePoint(b));
    }

    void codePoint(char32_t cp)
    {
        switch (m_group.destination) {
        case Destination::Skip:
            return;
        case Destination::FieldInstruction: {
            const int b = cp1252::fromCodePoint(cp);
            m_fieldInstruction += b >= 0 ? static_cast<char>(b) : '?';
            return;
        }
        case Destination::Text:
            break;
        }
        if (cp < 0x20 && cp != '\t')
            return;
        openParagraph();
        syncInline();
        const int b = cp1252::fromCodePoint(cp);
        if (cp == '&') m_html += "&amp;";
        else if (cp == '<') m_html += "&lt;";
        else if (cp == '>') m_html += "&gt;";
        else if (b >= 0) m_html += static_cast<char>(b);
        else m_html += NumericEntity(static_cast<int>(cp));
    }

    void openParagraph()
    {
        if (!m_paraOpen) {
            m_html += "<p>";
            m_paraOpen = true;
        }
    }

    void paragraph()
    {
        if (m_group.destination != Destination::Text)
            return;
        closeInline();
        if (!m_paraOpen)
            m_html += "<p>&nbsp;";
        m_html += "</p>\r\n";
        m_paraOpen = false;
    }

    void closeInline()
    {
        if (m_emitted.underline) m_html += "</u>";
        if (m_emitted.italic) m_html += "</i>";
        if (m_emitted.bold) m_html += "</b>";
        if (m_emitted.link) m_html += "</a>";
        m_emitted = InlineState();
    }

    // Inline tags are closed and opened again on every change, so they
    // always nest properly whatever the RTF groups did.
    void syncInline()
    {
        const InlineState want{m_group.bold, m_group.italic, m_group.underline, m_group.link};
        if (want == m_emitted)
            return;
        closeInline();
        if (want.link) m_html += "<a href=\"" + escapeHtmlAttribute(m_links[want.link]) + "\">";
        if (want.bold) m_html += "<b>";
        if (want.italic) m_html += "<i>";
        if (want.underline) m_html += "<u>";
        m_emitted = want;
    }

    const std::string &m_in;
    std::string m_html;
    GroupState m_group;
    std::vector<GroupState> m_stack;
    InlineState m_emitted;
    std::string m_fieldInstruction, m_lastFieldInstruction;
    std::vector<std::string> m_links{std::string()};
    size_t m_skipFallback = 0;
    uint16_t m_highSurrogate = 0;
    bool m_starPending = false;
    bool m_paraOpen = false;
};

// The content of the BODY element; without one, the text after the head and
// the document frame's tags.
std::string htmlBody(const std::string &html)
{
    size_t from = 0, to = html.size();
    size_t body = 0;
    while ((body = rtl::posText("<body", html, body + 1)) != 0) {
        const size_t after = body - 1 + 5;
        if (after < html.size() && (html[after] == '>' || isHtmlSpace(html[after])))
            break;
    }
    if (body != 0) {
        const size_t gt = html.find('>', body - 1);
        from = gt == std::string::npos ? html.size() : gt + 1;
    } else if (const size_t head = rtl::posText("</head>", html); head != 0) {
        from = head - 1 + 7;
    }
    if (const size_t close = rtl::posText("</body", html, from + 1); close != 0)
        to = close - 1;
    else if (const size_t end = rtl::posText("</html", html, from + 1); end != 0)
        to = end - 1;
    std::string out = html.substr(from, to - from);
    if (body == 0) {
        // Leading <!DOCTYPE ...> and <html ...> of a document without a body.
        size_t k = 0;
        while (true) {
            const size_t s = out.find_first_not_of(" \t\r\n", k);
            if (s == std::string::npos || out[s] != '<')
                break;
            if (!rtl::startsText("<!doctype", out.substr(s, 9)) && !rtl::startsText("<html", out.substr(s, 5)))
                break;
            const size_t gt = out.find('>', s);
            if (gt == std::string::npos)
                break;
            k = gt + 1;
        }
        out.erase(0, k);
    }
    return out;
}

std::string plainToHtml(const std::string &text)
{
    std::string out;
    for (const std::string &line : rtl::splitLines(text)) {
        std::string escaped;
        for (const char c : line) {
            if (c == '&') escaped += "&amp;";
            else if (c == '<') escaped += "&lt;";
            else if (c == '>') escaped += "&gt;";
            else escaped += c;
        }
        out += "<p>" + (rtl::trim(escaped).empty() ? std::string("&nbsp;") : escaped) + "</p>\r\n";
    }
    return out;
}

} // namespace

TextKind DetectTextKind(const std::string &text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first != std::string::npos && text.compare(first, 5, "{\\rtf") == 0)
        return TextKind::Rtf;
    const size_t lastGt = text.rfind('>');
    if (lastGt == std::string::npos)
        return TextKind::Plain;
    for (size_t lt = text.find('<'); lt != std::string::npos && lt < lastGt; lt = text.find('<', lt + 1)) {
        const char next = text[lt + 1];
        if (isLetter(next) || next == '!' || (next == '/' && lt + 2 < text.size() && isLetter(text[lt + 2])))
            return TextKind::Html;
    }
    return TextKind::Plain;
}

std::string HtmlToRtf(const std::string &html)
{
    RtfWriter writer;
    // The parser works on the document joined with CR LF line ends; the text
    // between its tags is read from the same joined text.
    TTSPHTMLTagParser parser;
    parser.Lines = rtl::splitLines(html);
    const std::string joined = rtl::joinLines(parser.Lines);
    size_t done = 0;
    auto textUpTo = [&](size_t startPos, size_t length) {
        const size_t from = startPos - 1;
        if (from > done)
            writer.htmlText(joined, done, from);
        done = std::max(done, from + length);
    };
    parser.onTag = [&](TTSPHTMLTagParser &, const std::string &tagType, std::vector<std::string> &params,
                       std::string &, size_t startPos, size_t length, TModifyType &) {
        textUpTo(startPos, length);
        writer.tag(tagType, params);
    };
    parser.onComment = [&](TTSPHTMLTagParser &, std::string &, size_t startPos, size_t length, bool &) {
        textUpTo(startPos, length);
    };
    parser.Execute();
    if (done < joined.size())
        writer.htmlText(joined, done, joined.size());
    return writer.finish();
}

std::string PlainToRtf(const std::string &text)
{
    RtfWriter writer;
    writer.plain(text);
    return writer.finish();
}

std::string RtfToHtml(const std::string &rtf) { return RtfReader(rtf).read(); }

std::string ConvertToRTF(const std::string &text)
{
    switch (DetectTextKind(text)) {
    case TextKind::Rtf:
        return text;
    case TextKind::Html:
        return HtmlToRtf(text);
    case TextKind::Plain:
        break;
    }
    return PlainToRtf(text);
}

std::string ConvertToHTML(const std::string &text)
{
    switch (DetectTextKind(text)) {
    case TextKind::Rtf:
        return RtfToHtml(text);
    case TextKind::Html:
        return htmlBody(text);
    case TextKind::Plain:
        break;
    }
    return plainToHtml(text);
}
