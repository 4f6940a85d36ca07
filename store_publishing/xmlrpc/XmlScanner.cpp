#include "store_publishing/xmlrpc/XmlScanner.h"

#include "platform/text/Cp1252.h"
#include "platform/text/StringUtils.h"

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
#include <new>
#include <optional>
#include <utility>

#include <sys/mman.h>

namespace xmlscan {

namespace {

constexpr size_t kSetAsideBytes = size_t{256} << 10;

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
    static constexpr std::string_view names[] = {"windows-1252", "cp1252",     "x-cp1252", "iso-8859-1",
                                                 "iso8859-1",    "iso_8859-1", "latin1",   "latin-1",
                                                 "l1",           "us-ascii",   "ascii"};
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
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            break;
        cp = cp * (hex ? 16 : 10) + static_cast<char32_t>(d);
        ++i;
    }
    if (i == digitsStart || i >= n || rest[i] != ';' || cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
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
    ContentSink(std::string &out, size_t expected)
        : m_out(out)
        , m_start(out.size())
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
        // Doubles what this piece has written, not the string it is added
        // to: a long value read piece by piece is not doubled for a reference.
        const size_t used = static_cast<size_t>(m_w - m_out.data());
        m_out.resize(std::max(m_out.size() + (m_out.size() - m_start), used + k + 64));
        m_w = m_out.data() + used;
        m_end = m_out.data() + m_out.size();
    }

    std::string &m_out;
    size_t m_start;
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
template<bool Utf8, bool Literal>
constexpr std::array<bool, 256> plainBytes()
{
    std::array<bool, 256> t{};
    for (int c = 0; c < 256; ++c)
        t[static_cast<size_t>(c)] = !(Utf8 && c >= 0x80) && !(!Literal && c == '&');
    return t;
}

// Converts the text, or, when it is not `complete` (more of the same piece
// follows), as much of it as can be read without what follows: reading
// stops sixteen bytes before the end, where no reference or sequence can
// reach past it. Answers how many bytes were read.
template<bool Utf8, bool Literal>
size_t convert(std::string &out, std::string_view text, bool complete)
{
    if constexpr (!Utf8 && Literal) {
        out.append(text);
        return text.size();
    }
    const auto *p = reinterpret_cast<const unsigned char *>(text.data());
    const size_t n = text.size();
    ContentSink sink(out, n);

    // Writes what the text at `at` stands for; returns how many bytes it took.
    auto special = [&](size_t at) __attribute__((always_inline))->size_t
    {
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
    const size_t limit = complete ? n : (n > 16 ? n - 16 : 0);
    while (i < limit) {
        sink.room(16);
        if (plain[p[i]])
            sink.put(static_cast<char>(p[i++]));
        else
            i += special(i);
    }
    return i;
}

size_t convertPiece(std::string &out, std::string_view text, bool utf8, bool literal, bool complete = true)
{
    if (utf8)
        return literal ? convert<true, true>(out, text, complete) : convert<true, false>(out, text, complete);
    return literal ? convert<false, true>(out, text, complete) : convert<false, false>(out, text, complete);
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
    return strings::toLowerAscii(trimmed(decl.substr(i + 1, close - i - 1)));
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

// A piece of a long content, in memory of its own: given back to the
// system as soon as it is freed, which memory from the allocator's heap
// need not be.
struct XmlScanner::SetAside
{
    explicit SetAside(std::string_view text)
        : size(text.size())
    {
        void *p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            throw std::bad_alloc();
        data = static_cast<char *>(p);
        std::memcpy(data, text.data(), size);
    }
    SetAside(SetAside &&other) noexcept
        : data(std::exchange(other.data, nullptr))
        , size(other.size)
    {}
    SetAside &operator=(SetAside &&) = delete;
    ~SetAside()
    {
        if (data)
            ::munmap(data, size);
    }

    char *data = nullptr;
    size_t size;
};

XmlScanner::XmlScanner(std::string_view raw)
{
    if (isUtf16(raw)) {
        // Without a byte-order mark the first bytes tell the order.
        const bool bigEndian = raw[0] == '\xFE' || raw[0] == '\0';
        QStringDecoder decoder(bigEndian ? QStringConverter::Utf16BE : QStringConverter::Utf16LE);
        m_converted = decodedAsUtf8(raw, decoder);
        raw = m_converted;
    }
    if (startsWith(raw, 0, "\xEF\xBB\xBF"))
        raw.remove_prefix(3);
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
        // UTF-8 as XML says; a byte that starts no sequence is read as its
        // Windows-1252 character.
        m_utf8 = true;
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
    // UTF-8, as without a name.
    m_utf8 = true;
}

// ---- A document fed in pieces ----
//
// Before the scan starts, the bytes go through the steps of the constructor
// above, each taken as soon as the bytes at hand decide it: UTF-16 or not
// (the first four bytes), a UTF-8 byte-order mark (three), the declaration
// (the first "<?xml" followed by a blank or "?"), its end ("?>") and the
// encoding it names. Until then every byte is kept, so that a document that
// must be held whole is still whole.

namespace {

// A decoder whose text goes on as UTF-8 piece by piece, with the text it
// makes of the whole. A surrogate pair that the pieces part is kept
// together: converted alone, each half would become "?". A decoder of an
// 8-bit encoding is handed pieces that end with an ASCII byte: Qt's own
// UTF-8 decoder (which names such as "utf_8" reach) does not read an invalid
// sequence cut by the end of a piece as it reads it whole.
class Utf8Decoder
{
public:
    Utf8Decoder(QStringDecoder decoder, bool endsAtAscii)
        : m_decoder(std::move(decoder))
        , m_endsAtAscii(endsAtAscii)
    {}

    void decode(std::string_view bytes, std::string &out)
    {
        if (!m_endsAtAscii)
            return convert(bytes, out);
        size_t end = bytes.size();
        while (end > 0 && static_cast<unsigned char>(bytes[end - 1]) >= 0x80)
            --end;
        if (end == 0) {
            m_tail.append(bytes);
            return;
        }
        if (m_tail.empty()) {
            convert(bytes.substr(0, end), out);
        } else {
            m_tail.append(bytes.substr(0, end));
            convert(m_tail, out);
            m_tail.clear();
        }
        m_tail.assign(bytes.substr(end));
    }
    // What is held at the end of the document.
    void finish(std::string &out)
    {
        if (!m_tail.empty()) {
            convert(m_tail, out);
            m_tail.clear();
        }
        const QByteArray utf8 = m_held.toUtf8();
        m_held.clear();
        out.append(utf8.constData(), static_cast<size_t>(utf8.size()));
    }

private:
    void convert(std::string_view bytes, std::string &out)
    {
        QString text = m_held;
        m_held.clear();
        text += m_decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
        if (!text.isEmpty() && text.back().isHighSurrogate()) {
            m_held = text.back();
            text.chop(1);
        }
        const QByteArray utf8 = text.toUtf8();
        out.append(utf8.constData(), static_cast<size_t>(utf8.size()));
    }

    QStringDecoder m_decoder;
    bool m_endsAtAscii;
    std::string m_tail; // bytes after the last ASCII byte so far
    QString m_held;
};

} // namespace

struct XmlScanner::Feeding
{
    std::string raw;      // every byte so far, until the scan starts
    bool sniffed = false; // UTF-16 or not is decided
    bool utf16 = false;
    std::optional<Utf8Decoder> utf16Decoder;
    std::string prolog; // of UTF-16: the text so far as UTF-8
    bool bomChecked = false;
    bool bom = false;
    size_t declaration = std::string::npos;
    size_t searchFrom = 0;              // where the search for the declaration or its end goes on
    std::optional<Utf8Decoder> decoder; // the declared encoding, read into UTF-8
    bool started = false;               // the document's bytes go to the buffer
};

XmlScanner::XmlScanner()
    : m_feeding(std::make_unique<Feeding>())
    , m_final(false)
{}

XmlScanner::~XmlScanner() = default;

bool XmlScanner::readsWhileFed() const
{
    return m_feeding && m_feeding->started && !m_holdWhole;
}

std::string XmlScanner::takeHeldDocument()
{
    return m_feeding ? std::move(m_feeding->raw) : std::string();
}

void XmlScanner::dropRead()
{
    // What was read goes, once it is half of what is held.
    if (m_pos > 0 && m_pos * 2 >= m_buffer.size()) {
        m_buffer.erase(0, m_pos);
        m_pos = 0;
    }
}

void XmlScanner::appendDocument(std::string_view bytes)
{
    dropRead();
    if (m_feeding->decoder) {
        m_feeding->decoder->decode(bytes, m_buffer);
    } else {
        m_buffer.append(bytes);
    }
    m_doc = m_buffer;
}

void XmlScanner::feed(std::string_view bytes)
{
    if (!m_feeding || m_final)
        return;
    Feeding &f = *m_feeding;
    if (m_holdWhole) {
        f.raw.append(bytes);
        return;
    }
    if (f.started && !f.utf16) {
        appendDocument(bytes);
        return;
    }
    readProlog(bytes, false);
}

void XmlScanner::finish()
{
    if (!m_feeding || m_final)
        return;
    Feeding &f = *m_feeding;
    if (!m_holdWhole && !f.started)
        readProlog({}, true);
    if (!m_holdWhole && f.started) {
        // What a decoder held back ends the document.
        dropRead();
        if (f.utf16Decoder)
            f.utf16Decoder->finish(m_buffer);
        else if (f.decoder)
            f.decoder->finish(m_buffer);
    }
    m_final = true;
    m_doc = m_buffer;
}

// Bytes that arrive before the scan started, or of UTF-16.
void XmlScanner::readProlog(std::string_view bytes, bool ending)
{
    Feeding &f = *m_feeding;
    if (!f.started)
        f.raw.append(bytes);
    if (!f.sniffed) {
        const std::string_view raw = f.raw;
        const bool bom16 = startsWith(raw, 0, "\xFF\xFE") || startsWith(raw, 0, "\xFE\xFF");
        if (raw.size() < 4 && !bom16 && !ending)
            return;
        f.sniffed = true;
        f.utf16 = isUtf16(raw);
        if (f.utf16) {
            const bool bigEndian = raw[0] == '\xFE' || raw[0] == '\0';
            f.utf16Decoder.emplace(QStringDecoder(bigEndian ? QStringConverter::Utf16BE : QStringConverter::Utf16LE),
                                   false);
        }
        bytes = raw; // all of it goes on
    }
    if (f.utf16) {
        std::string converted;
        f.utf16Decoder->decode(bytes, converted);
        if (ending)
            f.utf16Decoder->finish(converted);
        if (f.started) {
            appendDocument(converted);
            return;
        }
        f.prolog.append(converted);
    }
    if (!startScan(ending) && ending)
        m_holdWhole = true;
}

// Decides how the document is read once its start is at hand; true when the
// scan started. At the end of a document that did not decide it, the
// document is held whole.
bool XmlScanner::startScan(bool ending)
{
    Feeding &f = *m_feeding;
    const std::string_view text = f.utf16 ? std::string_view(f.prolog) : std::string_view(f.raw);
    if (!f.bomChecked) {
        if (text.size() < 3 && !ending && std::string_view("\xEF\xBB\xBF").starts_with(text))
            return false;
        f.bom = startsWith(text, 0, "\xEF\xBB\xBF");
        f.bomChecked = true;
        f.searchFrom = f.bom ? 3 : 0;
    }
    if (f.declaration == std::string::npos) {
        size_t p = text.find("<?xml", f.searchFrom);
        while (p != std::string_view::npos) {
            if (p + 5 >= text.size() && !ending) {
                f.searchFrom = p;
                return false;
            }
            if (p + 5 < text.size() && (isBlank(text[p + 5]) || text[p + 5] == '?'))
                break;
            p = text.find("<?xml", p + 5);
        }
        if (p == std::string_view::npos) {
            // No declaration so far; one may begin in the last four bytes.
            f.searchFrom = std::max(f.searchFrom, text.size() > 4 ? text.size() - 4 : size_t{0});
            return false; // and without one at all the document is read whole
        }
        f.declaration = p;
        f.searchFrom = p;
    }
    // The declaration's end, where the encoding is looked for.
    if (text.find("?>", f.searchFrom) == std::string_view::npos && !ending) {
        f.searchFrom = std::max(f.searchFrom, text.size() - 1);
        return false;
    }
    const std::string_view doc = text.substr(f.declaration);
    if (f.utf16) {
        m_utf8 = true;
    } else {
        const std::string encoding = declaredEncoding(doc);
        if (encoding.empty() || encoding == "utf-8" || encoding == "utf8") {
            // A declaration without a name is UTF-8, as XML says: nothing
            // later in the document can change that, so it is read as it
            // arrives (Python's xmlrpc and PHP's write such answers).
            m_utf8 = true;
        } else if (isSingleByteWindows1252(encoding)) {
            m_utf8 = false;
        } else if (QStringDecoder decoder(encoding.c_str()); decoder.isValid()
                                                             && encoding.find("16") == std::string::npos
                                                             && encoding.find("32") == std::string::npos) {
            f.decoder.emplace(std::move(decoder), true);
            m_utf8 = true;
            if (ending) {
                // The whole document is at hand, and read with this decoder.
                std::string converted;
                f.decoder->decode(doc, converted);
                f.decoder->finish(converted);
                f.decoder.reset();
                f.started = true;
                appendDocument(converted);
                f.raw = std::string();
                f.prolog = std::string();
                return true;
            }
        } else {
            // An encoding nobody knows: UTF-8, as without a name.
            m_utf8 = true;
        }
    }
    f.started = true;
    appendDocument(doc);
    f.raw = std::string();
    f.prolog = std::string();
    return true;
}

// next() of a fed document: the same parts as of the whole document, each
// given once the bytes that decide it are at hand.
XmlScanner::Part XmlScanner::nextFed()
{
    if (m_holdWhole)
        return m_final ? Part::End : Part::More;
    if (Part owed; owedPart(owed))
        return owed;
    if (m_contentTaken) {
        dropContent();
        m_hasPieces = false;
        m_contentBlank = true;
        m_contentTaken = false;
    }
    for (;;) {
        const std::string_view d = m_doc;
        if (m_inCdata) {
            const size_t end = d.find("]]>", m_pos);
            if (end != std::string_view::npos || m_final) {
                const size_t stop = end == std::string_view::npos ? d.size() : end;
                takeText(d.substr(m_pos, stop - m_pos), true, true);
                m_pos = end == std::string_view::npos ? d.size() : end + 3;
                m_inCdata = false;
                continue;
            }
            // The last two bytes may begin the "]]>".
            const size_t upTo = d.size() - std::min<size_t>(2, d.size() - m_pos);
            m_pos += takeText(d.substr(m_pos, upTo - m_pos), true, false);
            return Part::More;
        }
        if (m_pos >= d.size())
            break;
        if (d[m_pos] != '<') {
            const void *hit = std::memchr(d.data() + m_pos, '<', d.size() - m_pos);
            if (!hit) {
                const size_t used = takeText(d.substr(m_pos), false, m_final);
                m_hasPieces = m_hasPieces || used > 0;
                m_pos += used;
                if (m_final)
                    break;
                return Part::More;
            }
            const size_t lt = static_cast<size_t>(static_cast<const char *>(hit) - d.data());
            takeText(d.substr(m_pos, lt - m_pos), false, true);
            m_hasPieces = true;
            m_pos = lt;
        }
        // At a "<": markup cut by the end of what is at hand is read again
        // once twice as much is there, so a long one costs no rescans.
        if (!m_final && d.size() - m_pos < m_wantBytes)
            return Part::More;
        const size_t at = m_pos;
        const Markup markup = scanMarkup();
        if (markup == Markup::Incomplete) {
            m_pos = at;
            m_wantBytes = std::max<size_t>(16, 2 * (d.size() - at));
            return Part::More;
        }
        m_wantBytes = 0;
        if (markup == Markup::Passed) {
            if (m_refused)
                return Part::Refused;
            continue;
        }
        if (m_hasPieces) {
            m_pendingTag = true;
            m_contentTaken = true;
            return Part::Content;
        }
        m_name = m_tagName;
        m_pendingEnd = m_tagEmpty;
        return m_tagPart;
    }
    if (!m_final)
        return Part::More;
    if (m_hasPieces) {
        m_contentTaken = true;
        return Part::Content;
    }
    return Part::End;
}

bool XmlScanner::contentIsBlank() const
{
    if (m_feeding)
        return m_contentBlank;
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

void XmlScanner::dropContent()
{
    m_content.clear();
    m_setAside.clear();
    m_setAsideBytes = 0;
}

void XmlScanner::appendContent(std::string &out) const
{
    if (m_feeding) {
        out.reserve(out.size() + m_setAsideBytes + m_content.size());
        for (const SetAside &piece : m_setAside)
            out.append(piece.data, piece.size);
        out.append(m_content);
        return;
    }
    for (const Piece &piece : m_pieces)
        convertPiece(out, piece.text, m_utf8, piece.literal);
}

void XmlScanner::takeContent(std::string &out)
{
    if (!m_feeding || !out.empty()) {
        appendContent(out);
        return;
    }
    if (m_setAside.empty()) {
        out.swap(m_content);
        return;
    }
    // A long content is put together in its string of the right size, each
    // piece given back once copied: it is held about once meanwhile.
    out.reserve(m_setAsideBytes + m_content.size());
    for (SetAside &piece : m_setAside) {
        out.append(piece.data, piece.size);
        SetAside done(std::move(piece));
    }
    out.append(m_content);
    dropContent();
}

void XmlScanner::addPiece(std::string_view text, bool literal)
{
    if (!m_feeding) {
        m_pieces.push_back({text, literal});
        return;
    }
    m_hasPieces = true;
    takeText(text, literal, true);
}

// Converts text of a fed document into the content (see convert()); answers
// how many bytes were read.
size_t XmlScanner::takeText(std::string_view text, bool literal, bool complete)
{
    if (m_discarding)
        return text.size();
    const size_t before = m_content.size();
    const size_t used = convertPiece(m_content, text, m_utf8, literal, complete);
    if (m_contentBlank) {
        for (size_t i = before; i < m_content.size(); ++i) {
            if (!isBlank(m_content[i])) {
                m_contentBlank = false;
                break;
            }
        }
    }
    // A content of megabytes (a post) is not grown in one string, which
    // would be copied whole each time it doubles: its text goes aside a
    // quarter of a megabyte at a time, and into one string of the right size
    // at the end.
    if (m_content.size() >= kSetAsideBytes) {
        m_setAside.emplace_back(m_content);
        m_setAsideBytes += m_content.size();
        m_content.clear();
    }
    return used;
}

// At a "<": reads one piece of markup. Returns true when it is a tag (stored in
// m_tagPart/m_tagName); false when it was passed over or taken as content.
// At the end of the document m_pos is the document's size.
XmlScanner::Markup XmlScanner::scanMarkup()
{
    const std::string_view d = m_doc;
    const size_t p = m_pos;
    // Of a fed document, what tells markup apart ("<![CDATA[" at most) must be
    // at hand; what ends it is looked for up to the end of what is at hand.
    if (!m_final && d.size() - p < 9)
        return Markup::Incomplete;
    auto skipTo = [&](std::string_view terminator, size_t from) {
        const size_t end = d.find(terminator, from);
        if (end == std::string_view::npos && !m_final)
            return Markup::Incomplete;
        m_pos = end == std::string_view::npos ? d.size() : end + terminator.size();
        return Markup::Passed;
    };
    // Tags first: they are nearly all the markup of an answer.
    const char next = p + 1 < d.size() ? d[p + 1] : '\0';
    if (next != '!' && next != '?')
        return scanTag();
    if (startsWith(d, p, "<!--"))
        return skipTo("-->", p + 4);
    if (startsWith(d, p, "<![CDATA[")) {
        if (m_feeding) {
            // Read as it arrives (nextFed), a piece even when empty.
            m_inCdata = true;
            m_hasPieces = true;
            m_pos = p + 9;
            return Markup::Passed;
        }
        const size_t end = d.find("]]>", p + 9);
        const size_t stop = end == std::string_view::npos ? d.size() : end;
        m_pieces.push_back({d.substr(p + 9, stop - p - 9), true});
        m_pos = end == std::string_view::npos ? d.size() : end + 3;
        return Markup::Passed;
    }
    if (startsWith(d, p, "<?"))
        return skipTo("?>", p + 2);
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
    if (i >= d.size() && !m_final)
        return Markup::Incomplete;
    if (strings::findIgnoringCase(d.substr(p, i - p), "<!ENTITY") != std::string_view::npos)
        m_refused = true;
    m_pos = i < d.size() ? i + 1 : d.size();
    return Markup::Passed;
}

// At a "<" that is not followed by "!" or "?": an end tag, a start tag, or a
// "<" that starts no markup (some servers leave it unescaped in text).
XmlScanner::Markup XmlScanner::scanTag()
{
    const std::string_view d = m_doc;
    const size_t p = m_pos;
    if (p + 1 < d.size() && d[p + 1] == '/') {
        const size_t end = d.find('>', p + 2);
        if (end == std::string_view::npos) {
            if (!m_final)
                return Markup::Incomplete;
            m_pos = d.size();
            return Markup::Passed;
        }
        const std::string_view name = trimmed(d.substr(p + 2, end - p - 2));
        size_t n = 0;
        while (n < name.size() && !isBlank(name[n]))
            ++n;
        m_tagName = name.substr(0, n);
        m_tagPart = Part::EndTag;
        m_tagEmpty = false;
        m_pos = end + 1;
        return Markup::Tag;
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
            if (!m_final)
                return Markup::Incomplete;
            m_pos = d.size();
            return Markup::Passed;
        }
        m_tagPart = Part::StartTag;
        m_tagEmpty = last == '/';
        m_pos = i + 1;
        return Markup::Tag;
    }
    // A "<" that starts no markup: some servers leave it unescaped in text.
    addPiece(d.substr(p, 1), true);
    m_pos = p + 1;
    return Markup::Passed;
}

bool XmlScanner::owedPart(Part &part)
{
    if (m_pendingEnd) {
        m_pendingEnd = false;
        m_name = m_tagName;
        part = Part::EndTag;
        return true;
    }
    if (m_pendingTag) {
        m_pendingTag = false;
        m_name = m_tagName;
        m_pendingEnd = m_tagEmpty;
        part = m_tagPart;
        return true;
    }
    return false;
}

XmlScanner::Part XmlScanner::next()
{
    if (m_feeding)
        return nextFed();
    if (Part owed; owedPart(owed))
        return owed;
    m_pieces.clear();
    while (m_pos < m_doc.size()) {
        const void *hit = std::memchr(m_doc.data() + m_pos, '<', m_doc.size() - m_pos);
        const size_t lt = hit ? static_cast<size_t>(static_cast<const char *>(hit) - m_doc.data()) : m_doc.size();
        if (lt > m_pos)
            m_pieces.push_back({m_doc.substr(m_pos, lt - m_pos), false});
        m_pos = lt;
        if (lt == m_doc.size())
            break;
        if (scanMarkup() != Markup::Tag) {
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
