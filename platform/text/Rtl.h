#pragma once
// String routines with the semantics of the run-time library the program was
// designed against: 1-based positions that clamp instead of throwing, trimming
// of every character from 0 to 32, and case folding of the ASCII letters only.
// All texts are Windows-1252 byte strings.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rtl {

inline constexpr const char *CRLF = "\r\n";

std::string trim(std::string_view s);
std::string trimLeft(std::string_view s);
std::string trimRight(std::string_view s);

char upCase(char c);
char loCase(char c);
std::string upperCase(std::string_view s);
std::string lowerCase(std::string_view s);
bool sameText(std::string_view a, std::string_view b);
// <0, 0, >0 comparing the ASCII-upper-cased bytes.
int compareText(std::string_view a, std::string_view b);
bool startsText(std::string_view prefix, std::string_view s);
bool endsText(std::string_view suffix, std::string_view s);

// Copy(s, index, count): index counts from 1; an index below 1 starts at 1,
// an index past the end or a count below 1 gives an empty text.
std::string copy(std::string_view s, long long index, long long count);
// Pos(sub, s): 1-based position of the first occurrence, 0 when absent or
// when sub is empty. posEx starts the search at `offset` (1-based).
size_t pos(std::string_view sub, std::string_view s);
size_t posEx(std::string_view sub, std::string_view s, size_t offset);
// Case-insensitive (ASCII) variants.
size_t posText(std::string_view sub, std::string_view s, size_t offset = 1);

// The lines of a text whose lines end with CR LF, LF or CR. A final line
// break does not start another line; an empty text has no lines.
std::vector<std::string> splitLines(std::string_view text);
// The lines each followed by CR LF.
std::string joinLines(const std::vector<std::string> &lines);

std::string replaceAll(std::string_view s, std::string_view from, std::string_view to,
                       bool ignoreCase = false);

// Integer parsing as the run-time library's StrToInt: optional blanks before,
// an optional sign, then decimal digits, "$" + hex digits or "0x" + hex
// digits; nothing may follow. Out of the 32-bit range is an error.
std::optional<int32_t> tryStrToInt(std::string_view s);
int32_t strToIntDef(std::string_view s, int32_t def);
std::optional<int64_t> tryStrToInt64(std::string_view s);
std::string intToStr(long long v);

} // namespace rtl
