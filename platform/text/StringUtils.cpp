/*
 * Provides the same text routines as rtl, but with 0-based positions and std::string_view::npos
 * for "not found". Trimming and case folding follow the ASCII-only rules in the header.
 * findIgnoringCase is the case-insensitive search for replaceAll. toInt64 does the parsing, and
 * toInt32 narrows its result to 32 bits, letting hex text fill the unsigned range.
 */
#include "platform/text/StringUtils.h"

#include <limits>

namespace strings {

std::string trimmed(std::string_view s)
{
    size_t b = 0, e = s.size();
    // Blank bytes are 0 to 32, read unsigned by isBlank; a text that is all blanks gives an empty
    // result.
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
        --e;
    return std::string(s.substr(b, e - b));
}

std::string trimmedStart(std::string_view s)
{
    size_t b = 0;
    while (b < s.size() && isBlank(s[b]))
        ++b;
    return std::string(s.substr(b));
}

std::string trimmedEnd(std::string_view s)
{
    size_t e = s.size();
    while (e > 0 && isBlank(s[e - 1]))
        --e;
    return std::string(s.substr(0, e));
}

char toUpperAscii(char c)
{
    // Only ASCII letters fold; bytes above 0x7F are returned unchanged.
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}
char toLowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

std::string toUpperAscii(std::string_view s)
{
    std::string r(s);
    for (char &c : r)
        c = toUpperAscii(c);
    return r;
}

std::string toLowerAscii(std::string_view s)
{
    std::string r(s);
    for (char &c : r)
        c = toLowerAscii(c);
    return r;
}

int compareIgnoringCase(std::string_view a, std::string_view b)
{
    // Bytes compare unsigned after folding. With equal leading bytes the shorter text is smaller,
    // so "ab" against "ABC" gives -1.
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const auto x = static_cast<unsigned char>(toUpperAscii(a[i]));
        const auto y = static_cast<unsigned char>(toUpperAscii(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && compareIgnoringCase(a, b) == 0;
}

bool startsWithIgnoringCase(std::string_view s, std::string_view prefix)
{
    // The text comes first and the prefix second.
    return s.size() >= prefix.size() && equalsIgnoringCase(s.substr(0, prefix.size()), prefix);
}

bool endsWithIgnoringCase(std::string_view s, std::string_view suffix)
{
    return s.size() >= suffix.size() && equalsIgnoringCase(s.substr(s.size() - suffix.size()), suffix);
}

size_t findIgnoringCase(std::string_view s, std::string_view needle, size_t from)
{
    // A start at or past the end gives npos even for a match that would be empty there.
    if (needle.empty() || from >= s.size() || needle.size() > s.size())
        return std::string_view::npos;
    const char first = toUpperAscii(needle[0]);
    // The bound i + needle.size() <= s.size() keeps the inner comparison inside s.
    for (size_t i = from; i + needle.size() <= s.size(); ++i) {
        if (toUpperAscii(s[i]) != first)
            continue;
        size_t k = 1;
        while (k < needle.size() && toUpperAscii(s[i + k]) == toUpperAscii(needle[k]))
            ++k;
        if (k == needle.size())
            return i;
    }
    return std::string_view::npos;
}

std::vector<std::string> splitLines(std::string_view text)
{
    std::vector<std::string> lines;
    size_t start = 0, i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            // "a\r\n\nb" gives "a", an empty line, then "b". A CR directly followed by LF counts
            // as one break.
            lines.emplace_back(text.substr(start, i - start));
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            start = ++i;
        } else {
            ++i;
        }
    }
    if (start < text.size())
        lines.emplace_back(text.substr(start));
    return lines;
}

std::string joinLines(const std::vector<std::string> &lines)
{
    std::string out;
    for (const auto &l : lines) {
        // The last line also gets CR LF.
        out += l;
        out += kCrLf;
    }
    return out;
}

std::string replaceAll(std::string_view s, std::string_view from, std::string_view to, Case matching)
{
    if (from.empty())
        return std::string(s);
    std::string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        // i never exceeds s.size() here, so both searches start inside the text.
        const size_t p = matching == Case::Insensitive ? findIgnoringCase(s, from, i) : s.find(from, i);
        if (p == std::string_view::npos)
            break;
        out.append(s.substr(i, p - i));
        out.append(to);
        // The search goes on after the match, so matches never overlap and the replacement text is
        // never searched: "aaa" with "aa" replaced by "b" gives "ba".
        i = p + from.size();
    }
    out.append(s.substr(std::min(i, s.size())));
    return out;
}

std::optional<int64_t> toInt64(std::string_view s)
{
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    bool neg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        neg = s[i] == '-';
        ++i;
    }
    int base = 10;
    if (i < s.size() && s[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // A sign or prefix with nothing after it, such as "+" or "$", is no number.
    if (i >= s.size())
        return std::nullopt;
    unsigned long long v = 0;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return std::nullopt;
        // Checked before the step, so that a long number never wraps.
        if (v > ((1ULL << 63) - static_cast<unsigned>(d)) / static_cast<unsigned>(base))
            return std::nullopt;
        v = v * static_cast<unsigned>(base) + static_cast<unsigned>(d);
    }
    // The limit of 2^63 exists only for -2^63, which is returned directly because negating 2^63 as
    // int64 overflows. A positive 2^63 fails the check below.
    if (neg)
        return v == (1ULL << 63) ? std::numeric_limits<int64_t>::min() : -static_cast<int64_t>(v);
    if (v > static_cast<unsigned long long>(std::numeric_limits<int64_t>::max()))
        return std::nullopt;
    return static_cast<int64_t>(v);
}

std::optional<int32_t> toInt32(std::string_view s)
{
    const auto v = toInt64(s);
    if (!v)
        return std::nullopt;
    // Hex forms cover the unsigned 32-bit range as the run-time library does.
    if (*v < std::numeric_limits<int32_t>::min() || *v > std::numeric_limits<uint32_t>::max())
        return std::nullopt;
    if (*v > std::numeric_limits<int32_t>::max()) {
        // After a successful parse, '$', 'x' or 'X' can stand only in the prefix, so the search
        // tells hex text from decimal. Thus "$80000000" gives INT32_MIN, while "2147483648" fails.
        const bool hex = s.find('$') != std::string_view::npos || s.find('x') != std::string_view::npos
                         || s.find('X') != std::string_view::npos;
        if (!hex)
            return std::nullopt;
        return static_cast<int32_t>(static_cast<uint32_t>(*v));
    }
    return static_cast<int32_t>(*v);
}

} // namespace strings
