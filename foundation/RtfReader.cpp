// The RTF reader: RTF to body HTML.
#include "foundation/Rtf.h"

#include "foundation/HtmlText.h"
#include "foundation/RtfChars.h"
#include "platform/Cp1252.h"
#include "platform/Rtl.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

using namespace rtfchars;

namespace {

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
        else m_html += numericEntity(static_cast<int>(cp));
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

} // namespace

std::string rtfToHtml(const std::string &rtf) { return RtfReader(rtf).read(); }
