#include "store_publishing/xmlrpc/XmlScanner.h"

#include "platform/Cp1252.h"
#include "platform/Rtl.h"

#include <QByteArray>
#include <QString>
#include <QStringDecoder>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

namespace xmlscan {

namespace {

bool isBlank(char c)
{
    return static_cast<unsigned char>(c) <= ' ';
}

bool isNameStart(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_' || u == ':' || u >= 0x80;
}

bool startsWith(std::string_view s, size_t pos, std::string_view prefix)
{
    return s.size() - pos >= prefix.size() && s.compare(pos, prefix.size(), prefix) == 0;
}

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// The position of the quote that closes the one at i, or the document's size.
size_t closingQuote(std::string_view d, size_t i)
{
    const size_t close = d.find(d[i], i + 1);
    return close == std::string_view::npos ? d.size() : close;
}

// Where "<?xml" starts a real declaration (not "<?xml-stylesheet").
size_t findDeclaration(std::string_view raw)
{
    size_t p = raw.find("<?xml");
    while (p != std::string_view::npos) {
        if (p + 5 < raw.size() && (isBlank(raw[p + 5]) || raw[p + 5] == '?'))
            return p;
        p = raw.find("<?xml", p + 5);
    }
    return std::string_view::npos;
}

// Servers that declare ISO-8859-1 or ASCII mostly send Windows-1252, as web
// browsers assume too, so these bytes are taken as they are.
bool isSingleByteWindows1252(std::string_view encoding)
{
    static constexpr std::string_view names[] = {
        "windows-1252", "cp1252", "x-cp1252", "iso-8859-1", "iso8859-1", "iso_8859-1",
        "latin1", "latin-1", "l1", "us-ascii", "ascii"};
    for (std::string_view n : names)
        if (encoding == n)
            return true;
    return false;
}

// A reference after "&": one of the five named entities or a character
// reference. `length` counts the characters after the "&" up to the ";".
struct Reference
{
    size_t length = 0; // 0: no reference, the "&" stands for itself
    char32_t cp = 0;
    bool named = false;
};

Reference readReference(std::string_view rest)
{
    const size_t n = rest.size();
    if (n == 0)
        return {};
    if (rest[0] != '#') {
        const char *r = rest.data();
        if (n >= 3 && r[2] == ';' && r[1] == 't' && (r[0] == 'l' || r[0] == 'g'))
            return {3, r[0] == 'l' ? U'<' : U'>', true};
        if (n >= 4 && r[0] == 'a' && r[1] == 'm' && r[2] == 'p' && r[3] == ';')
            return {4, U'&', true};
        if (n >= 5 && r[4] == ';' && rest.starts_with("quot"))
            return {5, U'"', true};
        if (n >= 5 && r[4] == ';' && rest.starts_with("apos"))
            return {5, U'\'', true};
        return {};
    }
    const bool hex = n > 1 && (rest[1] == 'x' || rest[1] == 'X');
    size_t i = hex ? 2 : 1;
    const size_t digitsStart = i;
    char32_t cp = 0;
    // Eight digits reach past U+10FFFF; more are no character.
    while (i < n && i - digitsStart < 8) {
        const char c = rest[i];
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else break;
        cp = cp * (hex ? 16 : 10) + static_cast<char32_t>(d);
        ++i;
    }
    if (i == digitsStart || i >= n || rest[i] != ';' || cp == 0 || cp > 0x10FFFF
        || (cp >= 0xD800 && cp <= 0xDFFF))
        return {};
    return {i + 1, cp};
}

// The code page's byte for a character, or -1: the codec's answer, kept in
// a table for every character up to U+2122, the last one it holds.
int codePageByte(char32_t cp)
{
    constexpr char32_t last = 0x2122;
    static const std::array<uint8_t, last + 1> bytes = [] {
        std::array<uint8_t, last + 1> t{};
        for (int b = 0x80; b < 0x100; ++b) {
            const char32_t c = cp1252::toCodePoint(static_cast<unsigned char>(b));
            if (c <= last)
                t[c] = static_cast<uint8_t>(b);
        }
        return t;
    }();
    if (cp > last)
        return -1;
    if (cp < 0x80)
        return static_cast<int>(cp);
    return bytes[cp] ? bytes[cp] : -1;
}

// Writes a piece of content through a pointer into a string sized ahead;
// `room` makes space for what comes next.
class ContentSink
{
public:
    ContentSink(std::string &out, size_t expected) : m_out(out)
    {
        const size_t used = out.size();
        out.resize(used + expected + 32);
        m_w = out.data() + used;
        m_end = out.data() + out.size();
    }
    ~ContentSink() { m_out.resize(static_cast<size_t>(m_w - m_out.data())); }
    ContentSink(const ContentSink &) = delete;
    ContentSink &operator=(const ContentSink &) = delete;

    // Space for k more bytes and a sixteen-byte block besides.
    char *room(size_t k)
    {
        if (static_cast<size_t>(m_end - m_w) < k + 16) [[unlikely]]
            grow(k);
        return m_w;
    }
    char *at() const { return m_w; }
    void advance(size_t k) { m_w += k; }
    void put(char c) { *m_w++ = c; }

    // A character of the content: its Windows-1252 byte, or "&#N;" as text.
    void codePoint(char32_t cp)
    {
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
            *m_w++ = static_cast<char>(cp);
            return;
        }
        const int b = codePageByte(cp);
        if (b >= 0) {
            *m_w++ = static_cast<char>(b);
            return;
        }
        *m_w++ = '&';
        *m_w++ = '#';
        m_w = std::to_chars(m_w, m_w + 10, static_cast<uint32_t>(cp)).ptr;
        *m_w++ = ';';
    }

private:
    [[gnu::noinline]] void grow(size_t k)
    {
        const size_t used = static_cast<size_t>(m_w - m_out.data());
        m_out.resize(std::max(m_out.size() * 2, used + k + 64));
        m_w = m_out.data() + used;
        m_end = m_out.data() + m_out.size();
    }

    std::string &m_out;
    char *m_w;
    char *m_end;
};

// Up to four characters as one word, the first in the lowest byte.
constexpr uint32_t asWord(std::string_view s)
{
    uint32_t w = 0;
    for (size_t i = s.size(); i-- > 0;)
        w = (w << 8) | static_cast<unsigned char>(s[i]);
    return w;
}

// Bytes that the conversion copies as they are, for each way of reading.
template <bool Utf8, bool Literal>
constexpr std::array<bool, 256> plainBytes()
{
    std::array<bool, 256> t{};
    for (int c = 0; c < 256; ++c)
        t[static_cast<size_t>(c)] = !(Utf8 && c >= 0x80) && !(!Literal && c == '&');
    return t;
}

template <bool Utf8, bool Literal>
void convert(std::string &out, std::string_view text)
{
    if constexpr (!Utf8 && Literal) {
        out.append(text);
        return;
    }
    const auto *p = reinterpret_cast<const unsigned char *>(text.data());
    const size_t n = text.size();
    ContentSink sink(out, n);

    // Writes what the text at `at` stands for; returns how many bytes it took.
    auto special = [&](size_t at) __attribute__((always_inline)) -> size_t {
        const unsigned char c = p[at];
        if (c == '&' && !Literal) {
            if (at + 5 <= n) {
                // The entities of escaped markup, four bytes at a time.
                const uint32_t word = uint32_t(p[at + 1]) | uint32_t(p[at + 2]) << 8 | uint32_t(p[at + 3]) << 16
                                      | uint32_t(p[at + 4]) << 24;
                const uint32_t three = word & 0xFFFFFFu;
                if (three == asWord("lt;")) {
                    sink.put('<');
                    return 4;
                }
                if (three == asWord("gt;")) {
                    sink.put('>');
                    return 4;
                }
                if (word == asWord("amp;")) {
                    sink.put('&');
                    return 5;
                }
                if (word == asWord("quot") && at + 6 <= n && p[at + 5] == ';') {
                    sink.put('"');
                    return 6;
                }
            }
            const Reference ref = readReference(text.substr(at + 1));
            if (ref.length == 0) {
                sink.put('&');
                return 1;
            }
            sink.codePoint(ref.cp);
            return 1 + ref.length;
        }
        if (c >= 0xC2 && c <= 0xDF && at + 1 < n && (p[at + 1] & 0xC0) == 0x80) {
            // Two bytes, the most common sequence in European text.
            sink.codePoint((char32_t(c & 0x1F) << 6) | char32_t(p[at + 1] & 0x3F));
            return 2;
        }
        if (c >= 0xE0 && c <= 0xEF && at + 2 < n && (p[at + 1] & 0xC0) == 0x80 && (p[at + 2] & 0xC0) == 0x80
            && (c != 0xE0 || p[at + 1] >= 0xA0) && (c != 0xED || p[at + 1] < 0xA0)) {
            // Three bytes, not over-long and no surrogate: CJK, dashes, the euro.
            sink.codePoint((char32_t(c & 0x0F) << 12) | (char32_t(p[at + 1] & 0x3F) << 6) | char32_t(p[at + 2] & 0x3F));
            return 3;
        }
        char32_t cp = 0;
        if (const size_t len = cp1252::utf8SequenceAt(text, at, cp)) {
            sink.codePoint(cp);
            return len;
        }
        // A byte that starts no sequence stays, as a Windows-1252 byte.
        sink.put(static_cast<char>(c));
        return 1;
    };

    size_t i = 0;
#if defined(__SSE2__)
    // Sixteen bytes at a time; the bytes between two that need a look are
    // stored as a whole block and counted to their length.
    const __m128i amp = _mm_set1_epi8('&');
    while (i + 32 <= n) {
        // A reference or a sequence gives at most as many bytes as it took,
        // plus a few for "&#N;": twelve for each byte is ample.
        sink.room(12 * 16 + 16);
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        unsigned mask = 0;
        if constexpr (Utf8)
            mask = static_cast<unsigned>(_mm_movemask_epi8(x)); // every byte from 0x80 up
        if constexpr (!Literal)
            mask |= static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, amp)));
        if (mask == 0) {
            _mm_storeu_si128(reinterpret_cast<__m128i *>(sink.at()), x);
            sink.advance(16);
            i += 16;
            continue;
        }
        size_t start = 0; // the block's next byte not yet written
        for (;;) {
            const auto k = static_cast<size_t>(__builtin_ctz(mask));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(sink.at()),
                             _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i + start)));
            sink.advance(k - start);
            start = k + special(i + k); // a reference may reach past the block
            if (start >= 16)
                break;
            mask &= ~0u << start;
            if (mask == 0) {
                _mm_storeu_si128(reinterpret_cast<__m128i *>(sink.at()),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i + start)));
                sink.advance(16 - start);
                start = 16;
                break;
            }
        }
        i += start;
    }
#endif
    static constexpr std::array<bool, 256> plain = plainBytes<Utf8, Literal>();
    while (i < n) {
        sink.room(16);
        if (plain[p[i]])
            sink.put(static_cast<char>(p[i++]));
        else
            i += special(i);
    }
}

void convertPiece(std::string &out, std::string_view text, bool utf8, bool literal)
{
    if (utf8)
        literal ? convert<true, true>(out, text) : convert<true, false>(out, text);
    else
        literal ? convert<false, true>(out, text) : convert<false, false>(out, text);
}

} // namespace

std::string declaredEncoding(std::string_view doc)
{
    if (!startsWith(doc, 0, "<?xml"))
        return {};
    const std::string_view decl = doc.substr(0, doc.find("?>"));
    const size_t at = decl.find("encoding");
    if (at == std::string_view::npos)
        return {};
    size_t i = at + 8;
    while (i < decl.size() && isBlank(decl[i]))
        ++i;
    if (i >= decl.size() || decl[i] != '=')
        return {};
    ++i;
    while (i < decl.size() && isBlank(decl[i]))
        ++i;
    if (i >= decl.size() || (decl[i] != '"' && decl[i] != '\''))
        return {};
    const size_t close = decl.find(decl[i], i + 1);
    if (close == std::string_view::npos)
        return {};
    return rtl::lowerCase(trimmed(decl.substr(i + 1, close - i - 1)));
}

bool isUtf16(std::string_view raw)
{
    return startsWith(raw, 0, "\xFF\xFE") || startsWith(raw, 0, "\xFE\xFF")
           || startsWith(raw, 0, std::string_view("<\0?\0", 4)) || startsWith(raw, 0, std::string_view("\0<\0?", 4));
}

namespace {

std::string decodedAsUtf8(std::string_view raw, QStringDecoder &decoder)
{
    const QString text = decoder.decode(QByteArrayView(raw.data(), static_cast<qsizetype>(raw.size())));
    const QByteArray utf8 = text.toUtf8();
    return std::string(utf8.constData(), static_cast<size_t>(utf8.size()));
}

} // namespace

XmlScanner::XmlScanner(std::string_view raw)
{
    if (isUtf16(raw)) {
        // Without a byte-order mark the first bytes tell the order.
        const bool bigEndian = raw[0] == '\xFE' || raw[0] == '\0';
        QStringDecoder decoder(bigEndian ? QStringConverter::Utf16BE : QStringConverter::Utf16LE);
        m_converted = decodedAsUtf8(raw, decoder);
        raw = m_converted;
    }
    bool bom = false;
    if (startsWith(raw, 0, "\xEF\xBB\xBF")) {
        raw.remove_prefix(3);
        bom = true;
    }
    const size_t decl = findDeclaration(raw);
    if (decl != std::string_view::npos)
        raw.remove_prefix(decl);
    m_doc = raw;
    if (!m_converted.empty()) {
        m_utf8 = true;
        return;
    }
    const std::string encoding = declaredEncoding(raw);
    if (encoding.empty() || encoding == "utf-8" || encoding == "utf8") {
        // UTF-8 as XML says, unless it is not.
        m_utf8 = bom || !encoding.empty() || cp1252::isValidUtf8(raw);
        return;
    }
    if (isSingleByteWindows1252(encoding)) {
        m_utf8 = false;
        return;
    }
    QStringDecoder decoder(encoding.c_str());
    if (decoder.isValid() && encoding.find("16") == std::string::npos && encoding.find("32") == std::string::npos) {
        m_converted = decodedAsUtf8(raw, decoder);
        m_doc = m_converted;
        m_utf8 = true;
        return;
    }
    // An encoding nobody knows, or UTF-16 named over bytes that are not:
    // UTF-8 if the bytes are that.
    m_utf8 = bom || cp1252::isValidUtf8(raw);
}

bool XmlScanner::contentIsBlank() const
{
    for (const Piece &piece : m_pieces) {
        const std::string_view t = piece.text;
        for (size_t i = 0; i < t.size(); ++i) {
            if (isBlank(t[i]))
                continue;
            if (t[i] != '&' || piece.literal)
                return false;
            // A reference may stand for a blank ("&#32;", "&#13;"): that one
            // reference, decoded, decides.
            const size_t end = t.find(';', i);
            if (end == std::string_view::npos)
                return false;
            std::string decoded;
            convertPiece(decoded, t.substr(i, end + 1 - i), m_utf8, false);
            for (char d : decoded)
                if (!isBlank(d))
                    return false;
            i = end;
        }
    }
    return true;
}

void XmlScanner::appendContent(std::string &out) const
{
    for (const Piece &piece : m_pieces)
        convertPiece(out, piece.text, m_utf8, piece.literal);
}

// At a "<": reads one piece of markup. Returns true when it is a tag (stored in
// m_tagPart/m_tagName); false when it was passed over or taken as content.
// At the end of the document m_pos is the document's size.
bool XmlScanner::scanMarkup()
{
    const std::string_view d = m_doc;
    const size_t p = m_pos;
    auto skipTo = [&](std::string_view terminator, size_t from) {
        const size_t end = d.find(terminator, from);
        m_pos = end == std::string_view::npos ? d.size() : end + terminator.size();
    };
    // Tags first: they are nearly all the markup of an answer.
    const char next = p + 1 < d.size() ? d[p + 1] : '\0';
    if (next != '!' && next != '?')
        return scanTag();
    if (startsWith(d, p, "<!--")) {
        skipTo("-->", p + 4);
        return false;
    }
    if (startsWith(d, p, "<![CDATA[")) {
        const size_t end = d.find("]]>", p + 9);
        const size_t stop = end == std::string_view::npos ? d.size() : end;
        m_pieces.push_back({d.substr(p + 9, stop - p - 9), true});
        m_pos = end == std::string_view::npos ? d.size() : end + 3;
        return false;
    }
    if (startsWith(d, p, "<?")) {
        skipTo("?>", p + 2);
        return false;
    }
    // "<!": a document type declaration, which may hold an internal subset
    // in brackets, whose declarations contain ">" themselves.
    int depth = 0;
    size_t i = p + 2;
    for (; i < d.size(); ++i) {
        const char c = d[i];
        if (c == '"' || c == '\'') {
            i = closingQuote(d, i);
            if (i == d.size())
                break;
        } else if (c == '[') {
            ++depth;
        } else if (c == ']') {
            if (depth > 0)
                --depth;
        } else if (c == '>' && depth == 0) {
            break;
        }
    }
    if (rtl::posText("<!ENTITY", d.substr(p, i - p)) != 0)
        m_refused = true;
    m_pos = i < d.size() ? i + 1 : d.size();
    return false;
}

// At a "<" that is not followed by "!" or "?": an end tag, a start tag, or a
// "<" that starts no markup (some servers leave it unescaped in text).
bool XmlScanner::scanTag()
{
    const std::string_view d = m_doc;
    const size_t p = m_pos;
    if (p + 1 < d.size() && d[p + 1] == '/') {
        const size_t end = d.find('>', p + 2);
        if (end == std::string_view::npos) {
            m_pos = d.size();
            return false;
        }
        const std::string_view name = trimmed(d.substr(p + 2, end - p - 2));
        size_t n = 0;
        while (n < name.size() && !isBlank(name[n]))
            ++n;
        m_tagName = name.substr(0, n);
        m_tagPart = Part::EndTag;
        m_tagEmpty = false;
        m_pos = end + 1;
        return true;
    }
    if (p + 1 < d.size() && isNameStart(d[p + 1])) {
        size_t i = p + 1;
        while (i < d.size() && !isBlank(d[i]) && d[i] != '/' && d[i] != '>')
            ++i;
        m_tagName = d.substr(p + 1, i - p - 1);
        char last = 0;
        for (; i < d.size(); ++i) {
            const char c = d[i];
            if (c == '>')
                break;
            if (c == '"' || c == '\'') {
                i = closingQuote(d, i);
                if (i == d.size())
                    break;
                last = c;
            } else if (!isBlank(c)) {
                last = c;
            }
        }
        if (i >= d.size()) {
            m_pos = d.size();
            return false;
        }
        m_tagPart = Part::StartTag;
        m_tagEmpty = last == '/';
        m_pos = i + 1;
        return true;
    }
    // A "<" that starts no markup: some servers leave it unescaped in text.
    m_pieces.push_back({d.substr(p, 1), true});
    m_pos = p + 1;
    return false;
}

XmlScanner::Part XmlScanner::next()
{
    if (m_pendingEnd) {
        m_pendingEnd = false;
        m_name = m_tagName;
        return Part::EndTag;
    }
    if (m_pendingTag) {
        m_pendingTag = false;
        m_name = m_tagName;
        m_pendingEnd = m_tagEmpty;
        return m_tagPart;
    }
    m_pieces.clear();
    while (m_pos < m_doc.size()) {
        const void *hit = std::memchr(m_doc.data() + m_pos, '<', m_doc.size() - m_pos);
        const size_t lt = hit ? static_cast<size_t>(static_cast<const char *>(hit) - m_doc.data())
                              : m_doc.size();
        if (lt > m_pos)
            m_pieces.push_back({m_doc.substr(m_pos, lt - m_pos), false});
        m_pos = lt;
        if (lt == m_doc.size())
            break;
        if (!scanMarkup()) {
            if (m_refused)
                return Part::Refused;
            continue;
        }
        if (!m_pieces.empty()) {
            m_pendingTag = true;
            return Part::Content;
        }
        m_name = m_tagName;
        m_pendingEnd = m_tagEmpty;
        return m_tagPart;
    }
    if (!m_pieces.empty()) {
        // The content before the end; the next call finds nothing more.
        return Part::Content;
    }
    return Part::End;
}

} // namespace xmlscan
