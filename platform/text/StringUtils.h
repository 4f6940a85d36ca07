#pragma once
// String routines over the program's Windows-1252 byte strings. Positions
// count from 0, as std::string_view's do, and std::string_view::npos means
// "not found". Trimming removes every character from 0 to 32; comparisons
// that ignore case fold the ASCII letters only, so the upper half of the code
// page compares byte for byte.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace strings {

inline constexpr const char *kCrLf = "\r\n";

// Characters 0 to 32: what trimming removes.
constexpr bool isBlank(char c)
{
    return static_cast<unsigned char>(c) <= 32;
}

std::string trimmed(std::string_view s);
std::string trimmedStart(std::string_view s);
std::string trimmedEnd(std::string_view s);

char toUpperAscii(char c);
char toLowerAscii(char c);
std::string toUpperAscii(std::string_view s);
std::string toLowerAscii(std::string_view s);

// <0, 0, >0 comparing the ASCII-upper-cased bytes.
int compareIgnoringCase(std::string_view a, std::string_view b);
bool equalsIgnoringCase(std::string_view a, std::string_view b);
bool startsWithIgnoringCase(std::string_view s, std::string_view prefix);
bool endsWithIgnoringCase(std::string_view s, std::string_view suffix);
// The first position at or after `from` where `needle` stands in `s`,
// ignoring case; npos when it does not, or when `needle` is empty.
size_t findIgnoringCase(std::string_view s, std::string_view needle, size_t from = 0);

enum class Case { Sensitive, Insensitive };
std::string replaceAll(std::string_view s, std::string_view from, std::string_view to, Case matching = Case::Sensitive);

// The lines of a text whose lines end with CR LF, LF or CR. A final line
// break does not start another line; an empty text has no lines.
std::vector<std::string> splitLines(std::string_view text);
// The lines each followed by CR LF.
std::string joinLines(const std::vector<std::string> &lines);

// A whole number as the settings files and the dialogs have always read one:
// optional blanks before, an optional sign, then decimal digits, "$" + hex
// digits or "0x" + hex digits; nothing may follow. A number out of range is
// no number. The 32-bit form takes the hex forms up to FFFFFFFF, as the bit
// pattern of a negative number.
std::optional<int32_t> toInt32(std::string_view s);
std::optional<int64_t> toInt64(std::string_view s);

} // namespace strings
