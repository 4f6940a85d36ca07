// The RTF writer: HTML or plain text to RTF.
#include "foundation/Rtf.h"

#include "foundation/HtmlText.h"
#include "foundation/RtfChars.h"
#include "foundation/TagParser.h"
#include "platform/Cp1252.h"
#include "platform/Rtl.h"

#include <algorithm>
#include <cstdint>
#include <vector>

using namespace rtfchars;

namespace {

const char hexDigits[] = "0123456789abcdef";

// Decodes one character reference at text[i] ("&amp;", "&#233;", "&#x20AC;").
// Returns the code point and advances i, or returns 0 and leaves i alone when
// the text there is not a reference. Numeric references 128-159 name the
// Windows-1252 characters of those bytes, as browsers read them (and as
// encodeEntities writes them).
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
        cp = htmlEntityCodePoint(body);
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

    // Plain text: every line a paragraph. A carried reference is the
    // character it stands for.
    void plain(const std::string &text)
    {
        for (const std::string &line : rtl::splitLines(text)) {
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
                href = HtmlTagParser::unquote(item.substr(eq + 1), quote);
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
            if (cp < 0x20)
                continue;  // browsers drop TABs and line breaks from URLs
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

} // namespace

std::string htmlToRtf(const std::string &html)
{
    RtfWriter writer;
    // The parser works on the document joined with CR LF line ends; the text
    // between its tags is read from the same joined text.
    HtmlTagParser parser;
    parser.lines = rtl::splitLines(html);
    const std::string joined = rtl::joinLines(parser.lines);
    size_t done = 0;
    auto textUpTo = [&](size_t startPos, size_t length) {
        const size_t from = startPos - 1;
        if (from > done)
            writer.htmlText(joined, done, from);
        done = std::max(done, from + length);
    };
    parser.onTag = [&](HtmlTagParser &, const std::string &tagType, std::vector<std::string> &params,
                       std::string &, size_t startPos, size_t length, ModifyType &) {
        textUpTo(startPos, length);
        writer.tag(tagType, params);
    };
    parser.onComment = [&](HtmlTagParser &, std::string &, size_t startPos, size_t length, bool &) {
        textUpTo(startPos, length);
    };
    parser.execute();
    if (done < joined.size())
        writer.htmlText(joined, done, joined.size());
    return writer.finish();
}

std::string plainToRtf(const std::string &text)
{
    RtfWriter writer;
    writer.plain(text);
    return writer.finish();
}
