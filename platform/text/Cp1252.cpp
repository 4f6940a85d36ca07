/*
 * Converts between the program's Windows-1252 byte strings and Unicode, as QString or as UTF-8.
 * Bytes 0x80 to 0x9F go through a 32-entry table, and every other byte is its own code point. A
 * character the code page lacks travels inside the bytes as a decimal reference. fromUnicode and
 * fromUtf8Html write such references through appendReference, and toUnicode and toUtf8 turn them
 * back through carriedReferenceAt. utf8SequenceAt is the one UTF-8 decoder, shared by fromUtf8Html
 * and isValidUtf8.
 */
#include "platform/text/Cp1252.h"

#include <array>

namespace cp1252 {
namespace {

// Indexed by byte minus 0x80: toCodePoint reads it forwards, and fromCodePoint searches it for the
// reverse mapping.
constexpr std::array<char16_t, 32> kHigh = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                            0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                            0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                            0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// std::to_string writes no leading zero, which is exactly the form carriedReferenceAt accepts; for
// example, 0x4E2D becomes "&#20013;".
void appendReference(std::string &out, char32_t cp)
{
    out += "&#";
    out += std::to_string(static_cast<unsigned long>(cp));
    out += ';';
}

// Missing decides what becomes of a code point with no byte; fromUnicode passes appendReference. A
// lone surrogate is not joined, fails fromCodePoint and goes to Missing.
template<typename Missing>
std::string encode(QStringView text, Missing missing)
{
    std::string out;
    // One byte per UTF-16 unit is enough whenever every character is in the code page.
    out.reserve(static_cast<size_t>(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t cp = text[i].unicode();
        // Two units are joined only when a low surrogate really follows; the ++i then passes over
        // it.
        if (QChar::isHighSurrogate(cp) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        const int b = fromCodePoint(cp);
        if (b >= 0)
            out += static_cast<char>(b);
        else
            missing(out, cp);
    }
    return out;
}

} // namespace

char32_t toCodePoint(unsigned char byte)
{
    if (byte >= 0x80 && byte < 0xA0)
        return kHigh[byte - 0x80];
    return byte;
}

int fromCodePoint(char32_t cp)
{
    // ASCII and 0xA0 to 0xFF map to themselves. Only the 32 code points in kHigh need the search,
    // which gives byte 0x80 plus the index.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return static_cast<int>(cp);
    for (size_t i = 0; i < kHigh.size(); ++i)
        if (kHigh[i] == cp)
            return static_cast<int>(0x80 + i);
    return -1;
}

size_t carriedReferenceAt(std::string_view s, size_t p, char32_t &cp)
{
    // Only the form this codec writes: decimal without a leading zero.
    if (p + 3 >= s.size() || s[p] != '&' || s[p + 1] != '#' || s[p + 2] == '0')
        return 0;
    size_t q = p + 2;
    char32_t value = 0;
    // At most eight digits are read (q runs from p+2 to p+9), so the value stays below 10^8 and
    // cannot overflow. A ninth digit leaves q on a digit rather than ';', and the text is
    // rejected.
    while (q < s.size() && s[q] >= '0' && s[q] <= '9' && q - p < 10) {
        value = value * 10 + static_cast<char32_t>(s[q] - '0');
        ++q;
    }
    if (q == p + 2 || q >= s.size() || s[q] != ';')
        return 0;
    // Values below 0x100 and any character the code page can hold are rejected, so such references
    // stay as literal text. This keeps carriedReferenceAt the inverse of appendReference.
    if (value < 0x100 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF) || fromCodePoint(value) >= 0)
        return 0;
    cp = value;
    // The length counts from '&' through ';': "&#20013;" gives 8.
    return q + 1 - p;
}

QString toUnicodeRaw(std::string_view bytes)
{
    // Each byte yields exactly one QChar, and every code point from toCodePoint fits in 16 bits,
    // so each uninitialized slot is written.
    QString out(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    QChar *d = out.data();
    for (size_t i = 0; i < bytes.size(); ++i)
        d[i] = QChar(static_cast<char16_t>(toCodePoint(static_cast<unsigned char>(bytes[i]))));
    return out;
}

QString toUnicode(std::string_view bytes)
{
    // With no "&#" no reference can start, so the faster byte-for-byte path gives the same result.
    if (bytes.find("&#") == std::string_view::npos)
        return toUnicodeRaw(bytes);
    QString out;
    out.reserve(static_cast<qsizetype>(bytes.size()));
    for (size_t i = 0; i < bytes.size();) {
        char32_t cp = 0;
        if (const size_t n = carriedReferenceAt(bytes, i, cp)) {
            // fromUcs4 writes a surrogate pair for code points above 0xFFFF.
            out += QString::fromUcs4(&cp, 1);
            i += n;
        } else {
            out += QChar(static_cast<char16_t>(toCodePoint(static_cast<unsigned char>(bytes[i]))));
            ++i;
        }
    }
    return out;
}

std::string fromUnicode(QStringView text)
{
    return encode(text, appendReference);
}

namespace {
// Code points reach here only from toCodePoint or from a checked reference, so they are at most
// 0x10FFFF. For example, 0xE9 takes the two-byte branch and gives C3 A9.
void appendUtf8(std::string &out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}
} // namespace

std::string toUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8);
    for (size_t i = 0; i < bytes.size();) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        char32_t cp = 0;
        if (b == '&') {
            if (const size_t n = carriedReferenceAt(bytes, i, cp)) {
                appendUtf8(out, cp);
                i += n;
                continue;
            }
        }
        appendUtf8(out, toCodePoint(b));
        ++i;
    }
    return out;
}

size_t utf8SequenceAt(std::string_view s, size_t p, char32_t &cp)
{
    // The caller must keep p below s.size(), because s[p] is read unchecked.
    const auto c = static_cast<unsigned char>(s[p]);
    if (c < 0x80) {
        cp = c;
        return 1;
    }
    size_t n;
    char32_t min;
    if ((c & 0xE0) == 0xC0) {
        n = 2;
        cp = c & 0x1F;
        min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        n = 3;
        cp = c & 0x0F;
        min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        n = 4;
        cp = c & 0x07;
        min = 0x10000;
    } else
        return 0;
    if (p + n > s.size())
        return 0;
    for (size_t k = 1; k < n; ++k) {
        const auto t = static_cast<unsigned char>(s[p + k]);
        if ((t & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (t & 0x3F);
    }
    // min rejects over-long forms; for example, C0 80 decodes to 0, which is below 0x80.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

std::string fromUtf8Html(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    size_t p = 0;
    while (p < utf8.size()) {
        char32_t cp = 0;
        const size_t n = utf8SequenceAt(utf8, p, cp);
        if (n == 0) {
            // A byte that starts no valid sequence is copied as is, so it is read as a
            // Windows-1252 character.
            out += utf8[p];
            ++p;
            continue;
        }
        p += n;
        const int b = fromCodePoint(cp);
        if (b >= 0)
            out += static_cast<char>(b);
        else
            appendReference(out, cp);
    }
    return out;
}

bool isValidUtf8(std::string_view bytes)
{
    size_t p = 0;
    while (p < bytes.size()) {
        char32_t cp = 0;
        const size_t n = utf8SequenceAt(bytes, p, cp);
        if (n == 0)
            return false;
        p += n;
    }
    return true;
}

} // namespace cp1252
