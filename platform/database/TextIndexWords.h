#pragma once
// The word rules of text indexes (SqliteTextIndex.h) and the FTS5 tokenizer
// that applies them. SqliteDatabase registers the tokenizer on every
// connection it opens; the rules travel as the tokenizer's arguments in each
// index's definition.
#include <string>
#include <string_view>
#include <vector>

struct fts5_tokenizer;

struct TextIndexRules
{
    std::string separators;             // bytes that end a word
    std::string wordChars;              // bytes that make up words
    std::vector<std::string> stopWords; // compared ignoring ASCII case
};

// The words a Windows-1252 text is indexed under, in order, as they are
// stored: folded to lower case, stop words left out.
std::vector<std::string> textIndexWords(const TextIndexRules &rules, std::string_view text);

// The name the tokenizer is registered under.
inline constexpr const char *kTextIndexTokenizerName = "pelora_words";

// The tokenize option of an index with these rules: the tokenizer's name and
// its arguments, "pelora_words separators '01-20' words '30-39' stopwords 'A AN'"
// (byte sets as hexadecimal ranges, stop words as text).
std::string textIndexTokenizeOption(const TextIndexRules &rules);

// The tokenizer's callbacks, for fts5_api::xCreateTokenizer.
fts5_tokenizer *textIndexTokenizer();

// The pieces of a text between blanks (the characters 0 to 32).
std::vector<std::string> splitAtBlanks(std::string_view text);
