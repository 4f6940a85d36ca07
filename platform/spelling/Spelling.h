#pragma once
// Spelling and thesaurus engines: Hunspell dictionaries and MyThes thesauri
// behind a small layer that takes and gives words as the program's text
// (Windows-1252, a character the code page lacks carried as "&#N;"). Each
// engine gets its words in its own file's encoding (UTF-8, ISO-8859-x, KOI8-R
// and the like, as its files declare); that is dealt with here and nowhere
// else.
#include "platform/system/OrdinaryError.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class Hunspell;
class MyThes;

// A dictionary or thesaurus that could not be opened.
class SpellingError : public OrdinaryError
{
public:
    using OrdinaryError::OrdinaryError;
};

// Converts between Unicode and an engine's encoding, named as the engine's
// files name it ("UTF-8", "ISO8859-2", "KOI8-R", "microsoft-cp1251").
class EngineCodec
{
public:
    // Throws SpellingError when the encoding is unknown.
    explicit EngineCodec(std::string_view name);
    // None when the encoding cannot hold a character of the text.
    std::optional<std::string> encode(QStringView text) const;
    // None when the bytes are no text of the encoding (a cut sequence).
    std::optional<QString> decode(std::string_view bytes) const;

private:
    QByteArray m_name;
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

// The language of the dictionary the program falls back on.
inline constexpr char kDefaultDictionary[] = "en_US";

// The main dictionary: "American.aff"/"American.dic" in dir when both are
// there (a dictionary shipped beside the program wins), else the system's
// en_US dictionary.
DictionaryFiles findMainDictionary(const std::string &dir);
// The main dictionary of a language named as the system's files name it
// ("pl_PL"): en_US as above, another language's system dictionary when
// both its files are installed, else en_US.
DictionaryFiles findMainDictionary(const std::string &dir, const std::string &language);
// The thesaurus: "Roget.idx"/"Roget.dat" in dir, else the system's en_US one.
ThesaurusFiles findThesaurus(const std::string &dir);
// The thesaurus of a language: the system's MyThes files of the language
// ("th_pl_PL_v2", "th_pl_PL", else one of the same language without its
// country), else the English one as above.
ThesaurusFiles findThesaurus(const std::string &dir, const std::string &language);

// The Hunspell dictionaries installed in a folder ("/usr/share/hunspell/"
// unless told), each named by its files ("pl_PL" for "pl_PL.aff" and
// "pl_PL.dic"), sorted; only those with both files.
std::vector<std::string> installedDictionaries(const std::string &folder = {});
// The user's locale as the environment names it for messages: LC_ALL, else
// LC_MESSAGES, else LANG ("pl_PL.UTF-8"); empty when none is set.
std::string userLocaleName();
// The dictionary among `installed` for a locale name: the one of its language
// and country ("pl_PL.UTF-8@euro" and "pl_PL"), else one of its language
// ("pl"); en_US for the C and POSIX locales and when none fits.
std::string dictionaryForLocale(std::string_view locale, const std::vector<std::string> &installed);
// A dictionary's language in words, for a list to choose from:
// "Polish (Poland)"; the name itself when the language is unknown.
QString dictionaryLanguageName(const std::string &name);

class SpellDictionary
{
public:
    // Throws SpellingError when a file is missing or its encoding unknown.
    explicit SpellDictionary(const DictionaryFiles &files);
    ~SpellDictionary();
    SpellDictionary(const SpellDictionary &) = delete;
    SpellDictionary &operator=(const SpellDictionary &) = delete;

    bool check(const std::string &word) const;
    // Suggestions, best first.
    std::vector<std::string> suggest(const std::string &word) const;
    // Words known for the life of this object (custom dictionaries, Ignore
    // All), also those the dictionary's encoding cannot hold.
    void addWord(const std::string &word);
    void removeWord(const std::string &word);

private:
    // The word in the engine's encoding (composed characters); none when
    // the encoding cannot hold it.
    std::optional<std::string> toEngine(const QString &word) const;

    std::unique_ptr<Hunspell> m_engine;
    std::unique_ptr<EngineCodec> m_codec;
    // Added words the engine cannot take, composed.
    std::set<QString> m_foreignWords;
};

struct ThesaurusMeaning
{
    std::string definition; // e.g. "(adj)", or a short gloss
    std::vector<std::string> synonyms;
};

class Thesaurus
{
public:
    // Throws SpellingError when a file is missing or its encoding unknown.
    explicit Thesaurus(const ThesaurusFiles &files);
    ~Thesaurus();
    Thesaurus(const Thesaurus &) = delete;
    Thesaurus &operator=(const Thesaurus &) = delete;

    // The meanings of the word; the lower-case form is tried when the word
    // itself is not listed. Empty when the thesaurus does not know it.
    std::vector<ThesaurusMeaning> lookup(const std::string &word) const;

private:
    std::vector<ThesaurusMeaning> lookupExact(const QString &word) const;

    std::unique_ptr<MyThes> m_engine;
    std::unique_ptr<EngineCodec> m_codec;
};

// --- Words -------------------------------------------------------------------

// A word of a text, in UTF-16 units of the text.
struct TextWord
{
    qsizetype start = 0;
    qsizetype length = 0;
};

// The words of the text by the Unicode word boundaries: the stretches between
// two boundaries that hold a letter or a digit, in any script. Apostrophes
// inside a word (' and U+2019) are part of it ("don't", "Istanbul'da"), as
// the boundaries say; a hyphen between two words joins them ("well-known").
std::vector<TextWord> splitWords(QStringView text);

// The word that holds position `at` of the text, or that ends or starts
// there; length 0 when there is none.
TextWord wordAt(QStringView text, qsizetype at);
