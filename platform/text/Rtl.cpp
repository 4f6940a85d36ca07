/*
 * Provides text routines with 1-based positions, where 0 means "not found" or "none". Offsets are
 * clamped instead of raising an error. Trimming removes bytes 0 to 32, and case folding touches
 * only ASCII letters, so bytes above 0x7F compare as raw bytes. posEx and posText supply the
 * search for replaceAll. tryStrToInt64 does the parsing, and tryStrToInt and strToIntDef narrow
 * its result to 32 bits.
 */
#include "platform/text/Rtl.h"

#include <limits>

namespace rtl {

namespace {
// The unsigned cast keeps bytes 0x80 and above from counting as blank, since as signed char they
// would be negative.
bool blank(char c) { return static_cast<unsigned char>(c) <= 32; }
}

std::string trim(std::string_view s)
{
    // A text that is all blanks trims to empty.
    size_t b = 0, e = s.size();
    while (b < e && blank(s[b])) ++b;
    while (e > b && blank(s[e - 1])) --e;
    return std::string(s.substr(b, e - b));
}

std::string trimLeft(std::string_view s)
{
    size_t b = 0;
    while (b < s.size() && blank(s[b])) ++b;
    return std::string(s.substr(b));
}

std::string trimRight(std::string_view s)
{
    size_t e = s.size();
    while (e > 0 && blank(s[e - 1])) --e;
    return std::string(s.substr(0, e));
}

// Only 'a' to 'z' change; accented Windows-1252 letters stay as they are.
char upCase(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
char loCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

std::string upperCase(std::string_view s)
{
    std::string r(s);
    for (char &c : r) c = upCase(c);
    return r;
}

std::string lowerCase(std::string_view s)
{
    std::string r(s);
    for (char &c : r) c = loCase(c);
    return r;
}

// Bytes compare unsigned, so high bytes sort after ASCII. When one text is a prefix of the other,
// the shorter sorts first: "ab" against "ABC" gives -1.
int compareText(std::string_view a, std::string_view b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const auto x = static_cast<unsigned char>(upCase(a[i]));
        const auto y = static_cast<unsigned char>(upCase(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

bool sameText(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && compareText(a, b) == 0;
}

bool startsText(std::string_view prefix, std::string_view s)
{
    // The prefix comes first in the argument list, opposite to the order of
    // strings::startsWithIgnoringCase.
    return s.size() >= prefix.size() && sameText(s.substr(0, prefix.size()), prefix);
}

bool endsText(std::string_view suffix, std::string_view s)
{
    return s.size() >= suffix.size() && sameText(s.substr(s.size() - suffix.size()), suffix);
}

std::string copy(std::string_view s, long long index, long long count)
{
    // copy("hello", 0, 3): index becomes 1, giving "hel". copy("hello", 4, 10): start is 3 and the
    // count is cut to 2, giving "lo".
    if (index < 1) index = 1;
    if (count < 1 || index > static_cast<long long>(s.size())) return {};
    const auto start = static_cast<size_t>(index - 1);
    const auto n = std::min<unsigned long long>(static_cast<unsigned long long>(count), s.size() - start);
    return std::string(s.substr(start, static_cast<size_t>(n)));
}

size_t pos(std::string_view sub, std::string_view s) { return posEx(sub, s, 1); }

size_t posEx(std::string_view sub, std::string_view s, size_t offset)
{
    // An offset past the end gives 0. A match returns the 0-based index plus 1, so posEx("l",
    // "hello", 4) finds index 3 and returns 4.
    if (sub.empty() || offset < 1 || offset > s.size()) return 0;
    const size_t p = s.find(sub, offset - 1);
    return p == std::string_view::npos ? 0 : p + 1;
}

size_t posText(std::string_view sub, std::string_view s, size_t offset)
{
    if (sub.empty() || offset < 1 || offset > s.size() || sub.size() > s.size()) return 0;
    // Rejecting on the first character keeps the inner comparison to likely starts.
    const char first = upCase(sub[0]);
    for (size_t i = offset - 1; i + sub.size() <= s.size(); ++i) {
        if (upCase(s[i]) != first) continue;
        size_t k = 1;
        while (k < sub.size() && upCase(s[i + k]) == upCase(sub[k])) ++k;
        if (k == sub.size()) return i + 1;
    }
    return 0;
}

std::vector<std::string> splitLines(std::string_view text)
{
    std::vector<std::string> lines;
    size_t start = 0, i = 0;
    // For "a\r\n\nb" the CR LF ends "a", the lone LF ends an empty line, and the trailing "b"
    // gives ["a", "", "b"].
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.emplace_back(text.substr(start, i - start));
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            start = ++i;
        } else {
            ++i;
        }
    }
    if (start < text.size()) lines.emplace_back(text.substr(start));
    return lines;
}

std::string joinLines(const std::vector<std::string> &lines)
{
    std::string out;
    // Every line, the last included, gets CR LF, so joining the split lines of a text without a
    // final break adds one.
    for (const auto &l : lines) {
        out += l;
        out += CRLF;
    }
    return out;
}

std::string replaceAll(std::string_view s, std::string_view from, std::string_view to, bool ignoreCase)
{
    if (from.empty()) return std::string(s);
    std::string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        // i is 0-based and these search routines take 1-based offsets, hence i + 1. Because i <
        // s.size(), that offset is always valid.
        const size_t p = ignoreCase ? posText(from, s, i + 1) : posEx(from, s, i + 1);
        if (p == 0) break;
        out.append(s.substr(i, p - 1 - i));
        out.append(to);
        // Matches do not overlap and the inserted text is never searched again: replacing "aa"
        // with "b" in "aaa" gives "ba".
        i = p - 1 + from.size();
    }
    out.append(s.substr(std::min(i, s.size())));
    return out;
}

std::optional<int64_t> tryStrToInt64(std::string_view s)
{
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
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
    // A sign or prefix with no digits, such as "-" or "0x", is no number.
    if (i >= s.size()) return std::nullopt;
    unsigned long long v = 0;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return std::nullopt;
        // Checked before the step, so that a long number never wraps.
        if (v > ((1ULL << 63) - static_cast<unsigned>(d)) / static_cast<unsigned>(base)) return std::nullopt;
        v = v * static_cast<unsigned>(base) + static_cast<unsigned>(d);
    }
    // v may reach 2^63 only so that -2^63 can be written. Negating 2^63 as int64 would overflow,
    // so that case returns the minimum directly.
    if (neg) return v == (1ULL << 63) ? std::numeric_limits<int64_t>::min() : -static_cast<int64_t>(v);
    if (v > static_cast<unsigned long long>(std::numeric_limits<int64_t>::max())) return std::nullopt;
    return static_cast<int64_t>(v);
}

std::optional<int32_t> tryStrToInt(std::string_view s)
{
    const auto v = tryStrToInt64(s);
    if (!v) return std::nullopt;
    // Hex forms cover the unsigned 32-bit range as the run-time library does.
    if (*v < std::numeric_limits<int32_t>::min() || *v > std::numeric_limits<uint32_t>::max())
        return std::nullopt;
    if (*v > std::numeric_limits<int32_t>::max()) {
        // The 64-bit parse already accepted the text, so '$', 'x' or 'X' can only be the hex
        // prefix.
        const bool hex = s.find('$') != std::string_view::npos || s.find('x') != std::string_view::npos
                         || s.find('X') != std::string_view::npos;
        if (!hex) return std::nullopt;
        return static_cast<int32_t>(static_cast<uint32_t>(*v));
    }
    return static_cast<int32_t>(*v);
}

int32_t strToIntDef(std::string_view s, int32_t def)
{
    const auto v = tryStrToInt(s);
    return v ? *v : def;
}

std::string intToStr(long long v) { return std::to_string(v); }

} // namespace rtl
