#pragma once
// Stored-password scrambling: the Publishers PWD column holds the password in
// a scrambled form, so the database file does not show it as plain text. It
// is a fixed, keyless obfuscation, not encryption.
//
// Both operations work in place on Windows-1252 bytes and keep the length.
// Only the characters 32 to 127 change, and they stay within 32 to 127;
// everything else passes through, but still counts in the rolling key.
#include <array>
#include <cstdint>
#include <string>

// Entry i is the substitute of character 32 + i. Every password ever stored
// depends on this permutation: never change it.
extern const std::array<uint8_t, 96> scrambleTable;
// The inverse permutation: unscrambleTable[scrambleTable[i]] == i.
extern const std::array<uint8_t, 96> unscrambleTable;

void scramblePassword(std::string &text);
void unscramblePassword(std::string &text);
