// The RTF reader: RTF to body HTML.
#include "foundation/Rtf.h"

#include "foundation/HtmlText.h"
#include "foundation/RtfChars.h"
#include "platform/text/Cp1252.h"
#include "platform/text/StringUtils.h"

#include <QList>
#include <QStringDecoder>

#include <iconv.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

using namespace rtfchars;

namespace {

// An attribute value in the program's text: Windows-1252 bytes, with a
// reference for each character the code page lacks.
std::string escapeHtmlAttribute(const std::u32string &s)
{
    std::string out;
    // Walks the decoded code points of an attribute value and maps each one back to the program's
    // Windows-1252 text.
    for (const char32_t c : s) {
        const int b = cp1252::fromCodePoint(c);
        if (c < 0x20)
            continue; // browsers drop TABs and line breaks from URLs
        else if (c == '&')
            out += "&amp;";
        else if (c == '"')
            out += "&quot;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (b >= 0)
            out += static_cast<char>(b);
        else
            out += numericEntity(static_cast<int>(c));
    }
    return out;
}

// Bytes of a Windows code page ("CP<n>") as glibc's iconv decodes them; none
// when iconv does not know the page or the bytes do not decode.
std::optional<std::u32string> iconvDecoded(int codePage, const std::string &bytes)
{
    // The converter emits UTF-32LE, which is read back as char32_t values.
    const iconv_t cd = iconv_open("UTF-32LE", ("CP" + std::to_string(codePage)).c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    // iconv takes non-const input pointers, so the bytes are copied first.
    std::string in = bytes;
    // Output room is one char32_t per input byte plus one. If that is not enough, iconv fails and
    // the whole decode returns none.
    std::u32string out(bytes.size() + 1, U'\0');
    char *inp = in.data();
    char *outp = reinterpret_cast<char *>(out.data());
    size_t inLeft = in.size(), outLeft = out.size() * sizeof(char32_t);
    size_t done = iconv(cd, &inp, &inLeft, &outp, &outLeft);
    // The second call, with null input, writes any pending shift state; it runs only when the
    // first call succeeded.
    if (done != static_cast<size_t>(-1))
        done = iconv(cd, nullptr, nullptr, &outp, &outLeft);
    iconv_close(cd);
    if (done == static_cast<size_t>(-1))
        return std::nullopt;
    // outLeft counts unused bytes, so the decoded length is the buffer size minus outLeft / 4.
    out.resize(out.size() - outLeft / sizeof(char32_t));
    return out;
}

// Windows' code page numbers; 42 is its number for the Symbol font's bytes.
constexpr int kCodePage1252 = 1252;
constexpr int kCodePageSymbol = 42;

// The code page of a font character set (\fcharsetN); 0 when the set names
// none of its own (the document's code page applies).
int charsetCodePage(int charset)
{
    // For example, \fcharset204 gives 1251, and a set without an entry, such as 1, gives 0.
    switch (charset) {
    case 0:
        return 1252; // ANSI
    case 2:
        return kCodePageSymbol;
    case 77:
        return 10000; // Mac Roman
    case 128:
        return 932; // Shift JIS
    case 129:
        return 949; // Hangul
    case 130:
        return 1361; // Johab
    case 134:
        return 936; // GB 2312
    case 136:
        return 950; // Big5
    case 161:
        return 1253; // Greek
    case 162:
        return 1254; // Turkish
    case 163:
        return 1258; // Vietnamese
    case 177:
        return 1255; // Hebrew
    case 178:
        return 1256; // Arabic
    case 186:
        return 1257; // Baltic
    case 204:
        return 1251; // Cyrillic
    case 222:
        return 874; // Thai
    case 238:
        return 1250; // Eastern European
    case 254:
        return 437; // PC 437
    case 255:
        return 850; // OEM
    default:
        return 0;
    }
}

// The Symbol font's Greek letters, by byte 0x41 ('A') to 0x7A ('z'); the
// other bytes of the font stand for themselves.
char32_t symbolCodePoint(unsigned char b)
{
    // Each table holds 26 letters, indexed by the byte minus 'A' or minus 'a'.
    static const char16_t greek[] = u"\u0391\u0392\u03a7\u0394\u0395\u03a6\u0393\u0397\u0399\u03d1\u039a\u039b"
                                    u"\u039c\u039d\u039f\u03a0\u0398\u03a1\u03a3\u03a4\u03a5\u03c2\u03a9\u039e"
                                    u"\u03a8\u0396";
    static const char16_t small[] = u"\u03b1\u03b2\u03c7\u03b4\u03b5\u03c6\u03b3\u03b7\u03b9\u03d5\u03ba\u03bb"
                                    u"\u03bc\u03bd\u03bf\u03c0\u03b8\u03c1\u03c3\u03c4\u03c5\u03d6\u03c9\u03be"
                                    u"\u03c8\u03b6";
    if (b >= 'A' && b <= 'Z')
        return greek[b - 'A'];
    if (b >= 'a' && b <= 'z')
        return small[b - 'a'];
    return cp1252::toCodePoint(b);
}

// Where a group's characters go: into the HTML, nowhere, into the field instruction, or nowhere
// while its control words fill the font table.
enum class Destination { Text, Skip, FieldInstruction, FontTable };

// The properties an RTF group inherits: '{' pushes a copy and '}' restores it, so a change made
// inside a group ends with that group.
struct GroupState
{
    bool bold = false, italic = false, underline = false, hidden = false;
    int uc = 1;
    int font = -1; // -1: the document's default font
    Destination destination = Destination::Text;
    // Target of the field result this group belongs to, as an index into the
    // reader's link list (0: none), so that deep nesting copies no strings.
    size_t link = 0;
    // \upr holds the same text twice: its first group for ANSI readers, its
    // \*\ud group in Unicode. The second is read.
    bool upr = false, uprBranch = false;
};

struct Link
{
    std::u32string href, title, target;
};

// The formatting as already written to the HTML, compared with the wanted state to decide when
// tags must change.
struct InlineState
{
    bool bold = false, italic = false, underline = false;
    size_t link = 0;
    bool operator==(const InlineState &) const = default;
};

class RtfReader
{
public:
    // Keeps only a reference to rtf, so the string must outlive the reader; rtfToHtml's temporary
    // lives until read() returns.
    explicit RtfReader(const std::string &rtf)
        : m_in(rtf)
    {}

    std::string read()
    {
        size_t i = 0;
        const size_t n = m_in.size();
        while (i < n) {
            const char c = m_in[i];
            if (c == '{') {
                flushBytes();
                m_stack.push_back(m_group);
                if (m_group.upr) {
                    m_group.upr = false;
                    m_group.uprBranch = true;
                    m_group.destination = Destination::Skip;
                } else {
                    m_group.uprBranch = false;
                }
                m_skipFallback = 0;
                m_starPending = false;
                ++i;
            } else if (c == '}') {
                flushBytes();
                // When the outermost fldinst group closes, its instruction is kept for the
                // \fldrslt that follows; closing a nested instruction group does not copy it.
                if (m_group.destination == Destination::FieldInstruction
                    && (m_stack.empty() || m_stack.back().destination != Destination::FieldInstruction))
                    m_lastFieldInstruction = m_fieldInstruction;
                // An unmatched '}' keeps the current state instead of popping an empty stack.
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
                // Bare line breaks in RTF source carry no meaning; paragraphs come from \par.
                ++i;
            } else {
                byte(static_cast<unsigned char>(c));
                ++i;
            }
        }
        flushBytes();
        // The last inline tags and paragraph are closed even when the RTF ends without \par or
        // with groups still open.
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
        // \'hh does not flush, so consecutive hex bytes of a double-byte code page collect
        // together in m_pendingBytes.
        if (c != '\'')
            flushBytes();
        if (!isLetter(c))
            return controlSymbol(i);
        const size_t wordStart = i;
        // Control words end after 32 letters; any letters after the 32nd are read as text.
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
            // Only the first ten digits accumulate, which always fits a long long; later digits
            // are still consumed.
            if (i - digitsStart < 10)
                param = param * 10 + (m_in[i] - '0');
            ++i;
        }
        hasParam = i > digitsStart;
        if (negative)
            param = -param;
        // One space after the word is its delimiter and belongs to it.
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
            // \' needs two hex digits: \'e9 gives byte 0xE9 (14 × 16 + 9 = 233). With a bad digit
            // only the quote is consumed, and what follows is read as text.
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
            // \~ becomes the no-break space byte 0xA0, and \_ becomes a plain '-'.
            byte(0xA0);
            return i + 1;
        case '_':
            byte('-');
            return i + 1;
        case '\r':
        case '\n':
            // A backslash before a line break acts as a paragraph mark.
            paragraph();
            return i + 1;
        default: // \- optional hyphen, \| \: index marks
            return i + 1;
        }
    }

    void controlWord(const std::string &word, bool hasParam, int param)
    {
        if (m_starPending) {
            m_starPending = false;
            if (word == "fldinst")
                startFieldInstruction();
            else if (word == "ud" && m_group.uprBranch && !m_stack.empty())
                m_group.destination = m_stack.back().destination;
            else
                m_group.destination = Destination::Skip;
            return;
        }
        if (word == "fonttbl") {
            // \fonttbl inside a skipped group stays skipped.
            if (m_group.destination != Destination::Skip)
                m_group.destination = Destination::FontTable;
            return;
        }
        // Inside the font table only \f, \fcharset and \cpg matter. They fill m_fonts for the font
        // most recently numbered by \f and invalidate the cached code page.
        if (m_group.destination == Destination::FontTable) {
            if (word == "f" && hasParam) {
                m_tableFont = param;
            } else if (word == "fcharset" && hasParam) {
                m_fonts[m_tableFont].charset = param;
                m_fontCacheValid = false;
            } else if (word == "cpg" && hasParam) {
                m_fonts[m_tableFont].codePage = param;
                m_fontCacheValid = false;
            }
            return;
        }
        static const std::unordered_set<std::string_view> skipped = {"colortbl",     "stylesheet",
                                                                     "info",         "pict",
                                                                     "object",       "header",
                                                                     "headerl",      "headerr",
                                                                     "headerf",      "footer",
                                                                     "footerl",      "footerr",
                                                                     "footerf",      "footnote",
                                                                     "listtable",    "listoverridetable",
                                                                     "revtbl",       "rsidtbl",
                                                                     "generator",    "xmlnstbl",
                                                                     "themedata",    "colorschememapping",
                                                                     "latentstyles", "datastore",
                                                                     "filetbl",      "nonshppict",
                                                                     "pgdsctbl",     "annotation",
                                                                     "atnid",        "atnauthor",
                                                                     "xe",           "tc",
                                                                     "txe"};
        if (skipped.count(word)) {
            m_group.destination = Destination::Skip;
            return;
        }
        // \fldinst without \* starts an instruction just as the starred form does.
        if (word == "fldinst")
            return startFieldInstruction();
        if (m_group.destination == Destination::Skip)
            return;
        if (word == "fldrslt") {
            // \fldrslt uses the instruction of the field closed last. A HYPERLINK becomes a new
            // m_links entry and the group's link index, while any other field leaves this result
            // group without a link.
            Link link = hyperlink(m_lastFieldInstruction);
            m_group.link = 0;
            if (!link.href.empty()) {
                m_links.push_back(std::move(link));
                m_group.link = m_links.size() - 1;
            }
            return;
        }
        if (word == "upr") {
            m_group.upr = true;
            return;
        }
        // A word with no parameter or a non-zero one switches on: \b and \b1 set bold, and \b0
        // clears it.
        const bool on = !hasParam || param != 0;
        if (word == "ansicpg" && hasParam) {
            // \ansicpg0 or a negative number falls back to 1252.
            m_documentCodePage = param > 0 ? param : kCodePage1252;
            m_fontCacheValid = false;
        } else if (word == "mac" || word == "pc" || word == "pca") {
            m_documentCodePage = word == "mac" ? 10000 : word == "pc" ? 437 : 850;
            m_fontCacheValid = false;
        } else if (word == "deff" && hasParam) {
            m_defaultFont = param;
            m_fontCacheValid = false;
        } else if (word == "f" && hasParam) {
            m_group.font = param;
        } else if (word == "v") {
            m_group.hidden = on;
        } else if (word == "uc") {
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
            m_group.bold = m_group.italic = m_group.underline = m_group.hidden = false;
            m_group.font = -1;
        } else if (word == "par" || word == "sect" || word == "page") {
            paragraph();
        } else if (word == "row") {
            // \row closes only a paragraph that is open, so a table row never adds an empty one.
            if (m_paraOpen)
                paragraph();
        } else if (word == "line") {
            if (m_group.destination == Destination::Text && !m_group.hidden && fallbackDone()) {
                openParagraph();
                m_html += "<br>";
            }
        } else if (word == "tab" || word == "cell") {
            // \cell and \tab both become a TAB, which is how table cells are separated.
            byte('\t');
        } else if (word == "emdash") {
            // These words are fed through byte() as Windows-1252 bytes, so they are decoded with
            // the current font's code page like any other byte.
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

    // The link of a HYPERLINK field instruction: HYPERLINK "address" with the
    // switches \l "place in the document", \o "tooltip", \t "target frame";
    // \m and \n take no argument. Empty for other fields.
    static Link hyperlink(const std::u32string &instruction)
    {
        std::vector<std::pair<bool, std::u32string>> tokens; // (switch, text)
        const size_t n = instruction.size();
        for (size_t i = 0; i < n;) {
            const char32_t c = instruction[i];
            if (c <= ' ') {
                ++i;
            } else if (c == '"') {
                std::u32string text;
                for (++i; i < n && instruction[i] != '"'; ++i) {
                    if (instruction[i] == '\\' && i + 1 < n && (instruction[i + 1] == '\\' || instruction[i + 1] == '"'))
                        ++i;
                    text += instruction[i];
                }
                tokens.emplace_back(false, std::move(text));
                ++i;
            } else {
                const size_t start = i;
                while (i < n && instruction[i] > ' ' && instruction[i] != '"')
                    ++i;
                std::u32string text = instruction.substr(start, i - start);
                const bool isSwitch = text.size() >= 2 && text[0] == '\\';
                tokens.emplace_back(isSwitch, std::move(text));
            }
        }
        Link link;
        // The first token must be the bare word HYPERLINK in any letter case. For example,
        // HYPERLINK \l "top" has no address and gives href "#top".
        if (tokens.empty() || tokens[0].first || tokens[0].second.size() != 9)
            return link;
        for (size_t k = 0; k < 9; ++k) {
            const char32_t c = tokens[0].second[k];
            if ((c | 0x20) != static_cast<char32_t>("hyperlink"[k]))
                return link;
        }
        std::u32string address, anchor;
        bool haveAddress = false;
        // Only the first plain token is the address, and later ones are ignored. A switch without
        // a plain argument after it is passed over.
        for (size_t k = 1; k < tokens.size(); ++k) {
            const auto &[isSwitch, text] = tokens[k];
            if (!isSwitch) {
                if (!haveAddress)
                    address = text;
                haveAddress = true;
                continue;
            }
            // text[1] exists because a switch always has at least two characters.
            const char32_t name = text[1] | 0x20;
            const bool takesArgument = name == 'l' || name == 'o' || name == 't';
            if (!takesArgument || k + 1 >= tokens.size() || tokens[k + 1].first)
                continue;
            const std::u32string &argument = tokens[++k].second;
            if (name == 'l')
                anchor = argument;
            else if (name == 'o')
                link.title = argument;
            else
                link.target = argument;
        }
        link.href = address;
        if (!anchor.empty())
            link.href += U"#" + anchor;
        return link;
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
        const auto unit = static_cast<uint16_t>(param); // negative N stands for N + 65536
        char32_t cp = unit;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            m_highSurrogate = unit;
            m_skipFallback = static_cast<size_t>(m_group.uc);
            return;
        }
        if (unit >= 0xDC00 && unit <= 0xDFFF) {
            // A low half without a high half before it is dropped, but its fallback is still
            // skipped.
            if (m_highSurrogate == 0) {
                m_skipFallback = static_cast<size_t>(m_group.uc);
                return;
            }
            cp = 0x10000 + ((static_cast<char32_t>(m_highSurrogate) - 0xD800) << 10) + (unit - 0xDC00);
        }
        // Any other unit clears a pending high surrogate, which then produces nothing.
        m_highSurrogate = 0;
        codePoint(cp);
        m_skipFallback = static_cast<size_t>(m_group.uc);
    }

    void byte(unsigned char b)
    {
        // The fallback count is checked first, so a fallback byte is consumed even inside skipped
        // text.
        if (!fallbackDone() || m_group.destination == Destination::Skip || m_group.destination == Destination::FontTable)
            return;
        const int codePage = currentCodePage();
        // Windows-1252 and Symbol bytes map one to one and are emitted at once, after any pending
        // bytes of another page so the text keeps its order.
        if (codePage == kCodePage1252) {
            flushBytes();
            codePoint(cp1252::toCodePoint(b));
        } else if (codePage == kCodePageSymbol) {
            flushBytes();
            codePoint(symbolCodePoint(b));
        } else {
            // Bytes of other code pages are decoded together: a character of
            // a double-byte code page comes as two \'hh.
            if (!m_pendingBytes.empty() && m_pendingCodePage != codePage)
                flushBytes();
            m_pendingBytes += static_cast<char>(b);
            m_pendingCodePage = codePage;
        }
    }

    // The code page of the current font: its \cpg, else its character set,
    // else the document's \ansicpg.
    int currentCodePage()
    {
        // A group without \f uses \deff. For example, font 3 with \fcharset204 and no \cpg gives
        // 1251, and a font missing from the table gives the document's page.
        const int font = m_group.font >= 0 ? m_group.font : m_defaultFont;
        // The cache holds one font's result and is invalidated by every font-table, \deff or
        // document code-page word, so it only saves the map lookup.
        if (m_fontCacheValid && font == m_cachedFont)
            return m_cachedCodePage;
        int codePage = 0;
        if (const auto it = m_fonts.find(font); it != m_fonts.end()) {
            codePage = it->second.codePage > 0 ? it->second.codePage : charsetCodePage(it->second.charset);
        }
        if (codePage <= 0)
            codePage = m_documentCodePage;
        m_cachedFont = font;
        m_cachedCodePage = codePage;
        m_fontCacheValid = true;
        return codePage;
    }

    // Qt's decoder of a Windows code page, made once per document.
    QStringDecoder &decoderFor(int codePage)
    {
        if (const auto it = m_decoders.find(codePage); it != m_decoders.end())
            return it->second;
        QStringDecoder found;
        // 10000 is the Mac Roman page, named "macintosh" for Qt. Other pages are tried under three
        // naming forms until Qt accepts one.
        if (codePage == 10000) {
            // A stateless decoder keeps no partial sequence between calls, so each flush decodes
            // on its own.
            found = QStringDecoder("macintosh", QStringConverter::Flag::Stateless);
        } else {
            for (const char *prefix : {"windows-", "cp", "ibm-"}) {
                QStringDecoder decoder((prefix + std::to_string(codePage)).c_str(), QStringConverter::Flag::Stateless);
                if (decoder.isValid()) {
                    found = std::move(decoder);
                    break;
                }
            }
        }
        // An invalid decoder is cached as well, so a page Qt lacks is looked up only once per
        // document.
        return m_decoders.emplace(codePage, std::move(found)).first->second;
    }

    void flushBytes()
    {
        if (!m_pendingBytes.empty())
            decodePendingBytes();
    }

    void decodePendingBytes()
    {
        const std::string bytes = std::move(m_pendingBytes);
        // A moved-from string is only valid, not guaranteed empty, so it is cleared explicitly.
        m_pendingBytes.clear();
        QStringDecoder &decoder = decoderFor(m_pendingCodePage);
        if (!decoder.isValid()) {
            // Qt has no decoder of this code page (Johab, 1361): iconv's,
            // else Windows-1252.
            if (const auto text = iconvDecoded(m_pendingCodePage, bytes)) {
                for (const char32_t cp : *text)
                    codePoint(cp);
                return;
            }
            // The last resort reads each byte as Windows-1252, so no byte is lost.
            for (const char b : bytes)
                codePoint(cp1252::toCodePoint(static_cast<unsigned char>(b)));
            return;
        }
        const QString text = decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
        for (const char32_t cp : text.toUcs4())
            codePoint(cp);
    }

    void codePoint(char32_t cp)
    {
        // Instruction groups collect the character, while the font table and skipped groups drop
        // it.
        switch (m_group.destination) {
        case Destination::Skip:
        case Destination::FontTable:
            return;
        case Destination::FieldInstruction:
            m_fieldInstruction += cp;
            return;
        case Destination::Text:
            break;
        }
        // Control characters other than TAB are dropped, and so is hidden (\v) text.
        if ((cp < 0x20 && cp != '\t') || m_group.hidden)
            return;
        // Paragraph and inline tags open only just before a visible character, so formatting
        // changes without any text leave no empty tags.
        openParagraph();
        syncInline();
        const int b = cp1252::fromCodePoint(cp);
        if (cp == '&')
            m_html += "&amp;";
        else if (cp == '<')
            m_html += "&lt;";
        else if (cp == '>')
            m_html += "&gt;";
        else if (b >= 0)
            m_html += static_cast<char>(b);
        else
            m_html += numericEntity(static_cast<int>(cp));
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
        // A paragraph mark outside body text, for example inside a field instruction, is ignored.
        if (m_group.destination != Destination::Text)
            return;
        closeInline();
        // \par with no text before it gives "<p>&nbsp;</p>", so empty lines are kept.
        if (!m_paraOpen)
            m_html += "<p>&nbsp;";
        m_html += "</p>\r\n";
        m_paraOpen = false;
    }

    void closeInline()
    {
        // Tags close in the reverse of the order syncInline opens them: u, i, b, then a.
        if (m_emitted.underline)
            m_html += "</u>";
        if (m_emitted.italic)
            m_html += "</i>";
        if (m_emitted.bold)
            m_html += "</b>";
        if (m_emitted.link)
            m_html += "</a>";
        m_emitted = InlineState();
    }

    // Inline tags are closed and opened again on every change, so they
    // always nest properly whatever the RTF groups did.
    void syncInline()
    {
        // Link text is underlined because it is a link; that is no markup of its own.
        const InlineState want{m_group.bold, m_group.italic, m_group.underline && !m_group.link, m_group.link};
        // Any change closes everything first. Bold text followed by bold italic gives </b><b><i>,
        // so tags never overlap.
        if (want == m_emitted)
            return;
        closeInline();
        if (want.link) {
            // want.link is non-zero here and so indexes a real entry; entry 0 is the empty
            // placeholder that means no link.
            const Link &link = m_links[want.link];
            m_html += "<a href=\"" + escapeHtmlAttribute(link.href) + "\"";
            if (!link.title.empty())
                m_html += " title=\"" + escapeHtmlAttribute(link.title) + "\"";
            if (!link.target.empty())
                m_html += " target=\"" + escapeHtmlAttribute(link.target) + "\"";
            m_html += ">";
        }
        if (want.bold)
            m_html += "<b>";
        if (want.italic)
            m_html += "<i>";
        if (want.underline)
            m_html += "<u>";
        m_emitted = want;
    }

    const std::string &m_in;
    std::string m_html;
    GroupState m_group;
    std::vector<GroupState> m_stack;
    InlineState m_emitted;
    std::u32string m_fieldInstruction, m_lastFieldInstruction;
    // Starts with one empty Link so that index 0 can mean no link.
    std::vector<Link> m_links{Link()};
    struct Font
    {
        // charset -1 means no \fcharset was seen; codePage 0 means no \cpg was seen.
        int charset = -1, codePage = 0;
    };
    std::map<int, Font> m_fonts;
    // m_tableFont is the font being described in the font table, and m_defaultFont comes from
    // \deff (-1 without it).
    int m_tableFont = 0, m_defaultFont = -1, m_documentCodePage = kCodePage1252;
    int m_cachedFont = -1, m_cachedCodePage = kCodePage1252;
    bool m_fontCacheValid = false;
    std::map<int, QStringDecoder> m_decoders;
    std::string m_pendingBytes;
    int m_pendingCodePage = kCodePage1252;
    size_t m_skipFallback = 0;
    // The high half of a surrogate pair awaiting its low half; 0 when there is none.
    uint16_t m_highSurrogate = 0;
    // Set by \*, and used up by the next control word or cleared at a group border.
    bool m_starPending = false;
    bool m_paraOpen = false;
};

} // namespace

std::string rtfToHtml(const std::string &rtf)
{
    // A fresh reader for each call, so no state carries from one conversion to the next.
    return RtfReader(rtf).read();
}
