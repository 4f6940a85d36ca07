#pragma once
// The program's text is 8-bit Windows-1252 held in std::string. This codec is
// the one crossing point to Unicode (Qt widgets, UTF-8 files and the network).
#include <QString>
#include <string>
#include <string_view>

namespace cp1252 {

// Unicode code point of a Windows-1252 byte. The five bytes the code page
// leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 control of the
// same value, so every byte value survives a round trip.
char32_t toCodePoint(unsigned char byte);

// The byte for a code point, or -1 when the code page lacks the character.
int fromCodePoint(char32_t cp);

// Inside the program a character that the code page lacks is carried as the
// decimal reference "&#N;". Where text leaves the program (widgets, file
// names, the network) such a reference turns back into the character.
// References to characters the code page holds, and "&#128;" to "&#159;"
// (which browsers read as Windows-1252 characters), stay as written, so
// markup never changes meaning.

// The code point a carried reference at position p of s stands for, with the
// reference's length; 0 when there is no carried reference there.
size_t carriedReferenceAt(std::string_view s, size_t p, char32_t &cp);

// Windows-1252 text to Unicode, carried references turned into characters.
QString toUnicode(std::string_view bytes);
// Byte for byte: every byte its character, references left as written.
QString toUnicodeRaw(std::string_view bytes);

// Unicode into the program: a character the code page lacks becomes "&#N;".
std::string fromUnicode(QStringView text);

// Windows-1252 text to UTF-8, carried references turned into characters.
std::string toUtf8(std::string_view bytes);
// UTF-8 to Windows-1252 with "&#N;" for missing characters. Invalid UTF-8
// sequences are taken as one Windows-1252 byte each.
std::string fromUtf8Html(std::string_view utf8);

// Length of the well-formed UTF-8 sequence at position p of s (1..4) with its
// code point, or 0 when the bytes there are no such sequence (over-long
// forms and surrogates included).
size_t utf8SequenceAt(std::string_view s, size_t p, char32_t &cp);

// True when the bytes are well-formed UTF-8.
bool isValidUtf8(std::string_view bytes);

} // namespace cp1252
