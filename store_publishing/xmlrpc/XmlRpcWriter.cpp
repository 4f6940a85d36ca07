// The XML text of method calls, responses, structs and arrays.
//
// The layout is byte-exact on purpose: every text is a list of lines, each
// written with CR LF after it, and several entries already end in CR LF, which
// gives the empty lines. A nested struct or array always starts at the left
// margin. Strings go out in their stored (entity-encoded) form; method and
// member names go out unchanged.
//
// Every text is written as UTF-8, the bytes that go on the wire, in one pass
// over each string: entity encoding, the code page's characters and the
// characters that the program carries as "&#N;" all become UTF-8 as the
// string is copied. Control characters that XML 1.0 forbids are dropped
// there, since a server refuses the whole request for one of them (a form
// feed pasted from a PDF). References to characters the code page holds stay
// as written.
#include "store_publishing/xmlrpc/XmlRpcTypes.h"

#include "platform/text/Cp1252.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr std::string_view kCRLF = "\r\n";

// How a text is copied into the UTF-8 output.
enum class Mode {
    Characters, // a string's characters: entity-encode & < > " '
    Stored,     // a string's stored form: already encoded
    Plain,      // names and other texts written unchanged
};

// Writes the UTF-8 form of a code point; room for four bytes is the caller's.
char *writeUtf8(char *w, char32_t cp)
{
    if (cp < 0x80) {
        *w++ = static_cast<char>(cp);
    } else if (cp < 0x800) {
        *w++ = static_cast<char>(0xC0 | (cp >> 6));
        *w++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *w++ = static_cast<char>(0xE0 | (cp >> 12));
        *w++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *w++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        *w++ = static_cast<char>(0xF0 | (cp >> 18));
        *w++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        *w++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *w++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
    return w;
}

// What each byte becomes when it is not copied as it is: its entity, its
// UTF-8 form (from the code page), nothing (a control that XML 1.0
// forbids), or itself. Every entry is written as eight bytes and counted to
// its length, so that no branch depends on which byte it was. "&" is looked
// at separately, for carried references.
struct ByteForms
{
    std::array<std::array<char, 8>, 256> bytes{};
    std::array<uint8_t, 256> size{};
};

template<Mode M>
const ByteForms &byteForms()
{
    static const ByteForms forms = [] {
        ByteForms f;
        auto set = [&f](int b, std::string_view text) {
            std::copy(text.begin(), text.end(), f.bytes[static_cast<size_t>(b)].begin());
            f.size[static_cast<size_t>(b)] = static_cast<uint8_t>(text.size());
        };
        for (int b = 0; b < 0x80; ++b)
            if (b >= 0x20 || b == '\t' || b == '\n' || b == '\r')
                set(b, std::string(1, static_cast<char>(b)));
        for (int b = 0x80; b < 0x100; ++b) {
            const char32_t cp = cp1252::toCodePoint(static_cast<unsigned char>(b));
            std::string utf8;
            if (cp < 0x800) {
                utf8 += static_cast<char>(0xC0 | (cp >> 6));
            } else {
                utf8 += static_cast<char>(0xE0 | (cp >> 12));
                utf8 += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            }
            utf8 += static_cast<char>(0x80 | (cp & 0x3F));
            set(b, utf8);
        }
        if (M == Mode::Characters) {
            set('<', "&lt;");
            set('>', "&gt;");
            set('"', "&quot;");
            set('\'', "&apos;");
        }
        return f;
    }();
    return forms;
}

// Bytes that are copied as they are: printable ASCII, minus "&" where a
// carried reference may start, minus the five special characters where the
// characters are encoded. Everything below 0x20 and from 0x80 up needs a look.
template<Mode M>
constexpr std::array<bool, 256> plainBytes()
{
    std::array<bool, 256> t{};
    for (int c = 0x20; c < 0x80; ++c)
        t[static_cast<size_t>(c)] = true;
    if (M != Mode::Plain)
        t['&'] = false;
    if (M == Mode::Characters)
        t['<'] = t['>'] = t['"'] = t['\''] = false;
    return t;
}

// XML 1.0 allows TAB, LF and CR of the controls, and no U+FFFE or U+FFFF.
bool isXmlChar(char32_t cp)
{
    if (cp < 0x20)
        return cp == '\t' || cp == '\n' || cp == '\r';
    return cp != 0xFFFE && cp != 0xFFFF;
}

// The length of the carried reference at i ("&#N;", or "&amp;#N;" in a
// stored form), 0 when there is none.
template<Mode M>
size_t carriedAt(std::string_view text, size_t i, char32_t &cp)
{
    if constexpr (M == Mode::Stored) {
        const char *t = text.data() + i;
        if (text.size() - i < 7 || t[1] != 'a' || t[2] != 'm' || t[3] != 'p' || t[4] != ';' || t[5] != '#')
            return 0;
        // "&#" and at most ten more characters, so that the codec reads it.
        char ref[12] = {'&'};
        const std::string_view rest = text.substr(i + 5, 11);
        std::memcpy(ref + 1, rest.data(), rest.size());
        const size_t len = cp1252::carriedReferenceAt(std::string_view(ref, rest.size() + 1), 0, cp);
        return len ? len + 4 : 0;
    } else {
        if (text.size() - i < 4 || text[i + 1] != '#')
            return 0;
        return cp1252::carriedReferenceAt(text, i, cp);
    }
}

// Writes a text into the end of `out` in one pass. The string is sized
// ahead, written through a pointer and cut to what was written.
template<Mode M>
void appendText(std::string &out, std::string_view text)
{
    const auto *p = reinterpret_cast<const unsigned char *>(text.data());
    const size_t n = text.size();
    const ByteForms &forms = byteForms<M>();
    static constexpr std::array<bool, 256> plain = plainBytes<M>();

    size_t used = out.size();
    out.resize(used + n + n / 8 + 64);
    char *w = out.data() + used;
    char *end = out.data() + out.size();
    // Room for k more bytes, and for a whole sixteen-byte block besides.
    auto room = [&](size_t k) {
        if (static_cast<size_t>(end - w) < k + 16) {
            used = static_cast<size_t>(w - out.data());
            out.resize(std::max(out.size() * 2, used + k + 64));
            w = out.data() + used;
            end = out.data() + out.size();
        }
    };
    auto put = [&](const char *s, size_t k) {
        std::memcpy(w, s, k);
        w += k;
    };

    // Writes what the byte at `at` becomes; returns how many bytes it took.
    auto special = [&](size_t at) __attribute__((always_inline))->size_t
    {
        const unsigned char c = p[at];
        if (c == '&' && M != Mode::Plain) {
            // A character the code page lacks, carried as "&#N;": in the
            // stored form its "&" is itself encoded.
            char32_t cp = 0;
            if (const size_t len = carriedAt<M>(text, at, cp)) {
                if (isXmlChar(cp))
                    w = writeUtf8(w, cp);
                return len;
            }
            if (M == Mode::Characters)
                put("&amp;", 5);
            else
                *w++ = '&';
            return 1;
        }
        std::memcpy(w, forms.bytes[c].data(), 8);
        w += forms.size[c];
        return 1;
    };

    size_t i = 0;
#if defined(__SSE2__)
    // Sixteen bytes at a time. A signed compare with 0x20 finds both the
    // controls and every byte from 0x80 up. The plain bytes between two that
    // need a look are stored as a whole block and counted to their length.
    const __m128i space = _mm_set1_epi8(0x20);
    while (i + 32 <= n) {
        room(6 * 16 + 16); // an entity is at most six bytes for one
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        __m128i look = _mm_cmplt_epi8(x, space);
        if constexpr (M != Mode::Plain)
            look = _mm_or_si128(look, _mm_cmpeq_epi8(x, _mm_set1_epi8('&')));
        if constexpr (M == Mode::Characters) {
            look = _mm_or_si128(look, _mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8('<')),
                                                   _mm_cmpeq_epi8(x, _mm_set1_epi8('>'))));
            look = _mm_or_si128(look, _mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8('"')),
                                                   _mm_cmpeq_epi8(x, _mm_set1_epi8('\''))));
        }
        auto mask = static_cast<unsigned>(_mm_movemask_epi8(look));
        if (mask == 0) {
            _mm_storeu_si128(reinterpret_cast<__m128i *>(w), x);
            w += 16;
            i += 16;
            continue;
        }
        size_t start = 0; // the block's next byte not yet written
        for (;;) {
            const auto k = static_cast<size_t>(__builtin_ctz(mask));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(w),
                             _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i + start)));
            w += k - start;
            start = k + special(i + k); // a carried reference may reach past the block
            if (start >= 16)
                break;
            mask &= ~0u << start;
            if (mask == 0) {
                _mm_storeu_si128(reinterpret_cast<__m128i *>(w),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i + start)));
                w += 16 - start;
                start = 16;
                break;
            }
        }
        i += start;
    }
#endif
    while (i < n) {
        room(16);
        if (plain[p[i]])
            *w++ = static_cast<char>(p[i++]);
        else
            i += special(i);
    }
    out.resize(static_cast<size_t>(w - out.data()));
}

void plain(std::string &out, std::string_view text)
{
    appendText<Mode::Plain>(out, text);
}

void stringValue(std::string &out, const RpcItem &item)
{
    if (item.heldTextIsStored())
        appendText<Mode::Stored>(out, item.heldText());
    else
        appendText<Mode::Characters>(out, item.heldText());
}

void line(std::string &out, std::string_view text)
{
    out.append(text);
    out.append(kCRLF);
}

// "<tag>text</tag></value>" after the given opening of the value.
template<typename Text>
void typedValue(std::string &out, std::string_view open, std::string_view tag, Text text,
                std::string_view closeIndent = {})
{
    out.append(open);
    out += '<';
    out.append(tag);
    out += '>';
    text();
    out.append(closeIndent);
    out.append("</");
    out.append(tag);
    out.append("></value>");
}

// A simple value as "<value><type>text</type></value>" with `indent` before
// it; nested structs and arrays as their own text. Returns false for the
// types that write nothing (error, none).
bool appendValue(std::string &out, const RpcItem &item, std::string_view indent, std::string_view base64CloseIndent)
{
    std::string open(indent);
    open += "<value>";
    switch (item.getDataType()) {
    case RpcDataType::Integer:
        typedValue(out, open, "int", [&] { out.append(std::to_string(item.getInteger())); });
        return true;
    case RpcDataType::Float:
        typedValue(out, open, "double", [&] { out.append(floatToText(item.getFloat())); });
        return true;
    case RpcDataType::String:
        typedValue(out, open, "string", [&] { stringValue(out, item); });
        return true;
    case RpcDataType::Boolean:
        typedValue(out, open, "boolean", [&] { out += item.getBoolean() ? '1' : '0'; });
        return true;
    case RpcDataType::DateTime:
        typedValue(out, open, "dateTime.iso8601", [&] { out.append(dateTimeToIso8601(item.getDateTime())); });
        return true;
    case RpcDataType::Base64:
        typedValue(
            out, open, "base64", [&] { plain(out, item.heldText()); }, base64CloseIndent);
        return true;
    case RpcDataType::Struct:
        item.getStruct()->appendXml(out);
        return true;
    case RpcDataType::Array:
        item.getArray()->appendXml(out);
        return true;
    case RpcDataType::Error:
    case RpcDataType::None:
        break;
    }
    return false;
}

} // namespace

void RpcItem::appendValueLine(std::string &out, bool inArray) const
{
    // Only array elements put blanks before the closing base64 tag.
    if (appendValue(out, *this, "      ", inArray ? "      " : ""))
        out.append(kCRLF);
}

void RpcItem::appendParamLine(std::string &out) const
{
    if (!appendValue(out, *this, "", ""))
        return;
    // The value's own line break, then the list's; a nested text already
    // ends in one, so it gets three.
    out.append(kCRLF);
    out.append(kCRLF);
}

void RpcStruct::appendXml(std::string &out) const
{
    line(out, "<value>");
    line(out, "  <struct>");
    for (size_t i = 0; i < m_items.size(); ++i) {
        const RpcItem &item = *m_items[i];
        line(out, "    <member>");
        if (item.getDataType() != RpcDataType::Error && item.getDataType() != RpcDataType::None) {
            out.append("      <name>");
            plain(out, m_names[i]);
            line(out, "</name>");
            item.appendValueLine(out, false);
        }
        line(out, "    </member>");
    }
    line(out, "  </struct>");
    line(out, "</value>");
}

std::string RpcStruct::getXml() const
{
    std::string out;
    appendXml(out);
    return out;
}

void RpcArray::appendXml(std::string &out) const
{
    line(out, "<value>");
    line(out, "  <array>");
    line(out, "    <data>");
    for (const auto &item : items())
        item->appendValueLine(out, true);
    line(out, "  </data>");
    line(out, "</array>");
    line(out, "</value>");
}

std::string RpcArray::getXml() const
{
    std::string out;
    appendXml(out);
    return out;
}

void RpcFunction::appendParams(std::string &out) const
{
    out.append("   <params>\r\n\r\n");
    for (const auto &item : items()) {
        out.append("   <param>\r\n\r\n");
        item->appendParamLine(out);
        out.append("   </param>\r\n\r\n");
    }
    out.append("   </params>\r\n\r\n");
}

std::string RpcFunction::buildRequest() const
{
    std::string out;
    out.reserve(256 + static_cast<size_t>(count()) * 64);
    out.append("<?xml version=\"1.0\"?>\r\n\r\n");
    out.append("<methodCall>\r\n\r\n");
    out.append("   <methodName>");
    plain(out, m_methodName);
    out.append("</methodName>\r\n\r\n");
    appendParams(out);
    out.append("</methodCall>\r\n\r\n");
    return out;
}

std::string RpcFunction::buildResponse() const
{
    if (m_faultCode > 0)
        return buildFaultResponse();
    std::string out;
    out.append("<?xml version=\"1.0\"?>\r\n\r\n");
    out.append("<methodResponse>\r\n\r\n");
    appendParams(out);
    out.append("</methodResponse>\r\n\r\n");
    return out;
}

std::string RpcFunction::buildFaultResponse() const
{
    std::string out;
    auto twice = [&out](std::string_view text) {
        out.append(text);
        out.append("\r\n\r\n");
    };
    twice("<?xml version=\"1.0\"?>");
    twice("<methodResponse>");
    twice("   <fault>");
    twice("      <value>");
    twice("        <struct>");
    twice("            <member>");
    twice("               <name>faultCode</name>");
    twice("               <value><int>" + std::to_string(m_faultCode) + "</int></value>");
    twice("               </member>");
    twice("            <member>");
    twice("               <name>faultString</name>");
    out.append("               <value><string>");
    plain(out, m_faultText);
    twice("</string></value>");
    twice("               </member>");
    twice("            </struct>");
    twice("         </value>");
    twice("      </fault>");
    twice("   </methodResponse>");
    return out;
}
