#pragma once
// Spelling and thesaurus engines: Hunspell dictionaries and MyThes thesauri
// behind a small layer that takes and gives Windows-1252 words, like every
// text of the program. The engines' own encodings (UTF-8 for Debian's
// dictionaries) are dealt with here and nowhere else.
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class Hunspell;
class MyThes;

// A dictionary or thesaurus that could not be opened.
class SpellingError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The two files of a Hunspell dictionary.
struct DictionaryFiles
{
    std::string aff;
    std::string dic;
};

// The two files of a MyThes thesaurus.
struct ThesaurusFiles
{
    std::string idx;
    std::string dat;
};

// The main dictionary: "American.aff"/"American.dic" in dir when both are
// there (a dictionary shipped beside the program wins), else the system's
// en_US dictionary.
DictionaryFiles findMainDictionary(const std::string &dir);
// The thesaurus: "Roget.idx"/"Roget.dat" in dir, else the system's en_US one.
ThesaurusFiles findThesaurus(const std::string &dir);

class SpellDictionary
{
public:
    // Throws SpellingError when a file is missing.
    explicit SpellDictionary(const DictionaryFiles &files);
    ~SpellDictionary();
    SpellDictionary(const SpellDictionary &) = delete;
    SpellDictionary &operator=(const SpellDictionary &) = delete;

    bool check(const std::string &word) const;
    // Suggestions that the code page can hold, best first.
    std::vector<std::string> suggest(const std::string &word) const;
    // Words known for the life of this object (custom dictionaries, Ignore All).
    void addWord(const std::string &word);
    void removeWord(const std::string &word);

private:
    std::string toEngine(const std::string &word) const;
    // False when the engine's word has a character the code page lacks.
    bool fromEngine(const std::string &text, std::string &word) const;

    std::unique_ptr<Hunspell> m_engine;
    bool m_utf8 = true;
};

struct ThesaurusMeaning
{
    std::string definition;  // e.g. "(adj)", or a short gloss
    std::vector<std::string> synonyms;
};

class Thesaurus
{
public:
    // Throws SpellingError when a file is missing.
    explicit Thesaurus(const ThesaurusFiles &files);
    ~Thesaurus();
    Thesaurus(const Thesaurus &) = delete;
    Thesaurus &operator=(const Thesaurus &) = delete;

    // The meanings of the word; the lower-case form is tried when the word
    // itself is not listed. Empty when the thesaurus does not know it.
    std::vector<ThesaurusMeaning> lookup(const std::string &word) const;

private:
    std::vector<ThesaurusMeaning> lookupExact(const std::string &word) const;

    std::unique_ptr<MyThes> m_engine;
    bool m_utf8 = true;
};

// --- Words in Windows-1252 text ---------------------------------------------

// A letter of the code page (ASCII letters, the accented letters and the
// letters among 0x80-0x9F such as S-caron).
bool isWordLetter(unsigned char c);

struct TextWord
{
    size_t start = 0;
    size_t length = 0;
};

// The words of the text: runs of letters and digits, with apostrophes (' and
// the typographic one, 0x92) and hyphens kept inside a word.
std::vector<TextWord> splitWords(std::string_view text);

// Case of a word in the code page (ASCII and the accented letters).
std::string lowerWord(std::string_view word);
std::string upperWord(std::string_view word);
