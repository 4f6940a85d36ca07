#pragma once
// The user's spelling configuration and the word lists beside it, shared
// by the spelling commands and their dialogs.
//
// The user's configuration lives in "Spell.cfg" beside the executable, in a
// section named after the configuration id (the user name): the options
// ("soUpcase" ...) and "MainDictionary", the language chosen in Spell Setup
// ("pl_PL"; absent until one is chosen). Beside it, all
// plain Windows-1252 text, one entry a line (CR LF), where a character the
// code page lacks is carried as "&#N;" ("&#1082;&#1086;&#1090;" is a word of
// three Cyrillic letters); a list that starts with the UTF-8 byte-order mark
// is read as UTF-8:
// - "<user>.adu", the user's own words (Add writes there);
// - "autocorrect.adu", words that are known, and lines
//   "misspelling<TAB>replacement" that the check replaces without asking;
// - "<user>_sp.adl", the learning dictionary: lines
//   "misspelling<TAB>replacement" of the replacements the user chose, which
//   come first among the suggestions of the next checks.
#include "platform/spelling/HtmlSpellCheck.h"

#include <string>
#include <vector>

struct SpellConfig
{
    std::string configId; // the user name
    SpellOptions options;
    // The language of the main dictionary the user chose in Spell Setup
    // ("pl_PL"), empty when none was chosen: then the user's locale decides.
    std::string dictionary;
    // Windows-1252 file names of the custom dictionaries, the user's own last.
    std::vector<std::string> customDictionaries;
    std::string userDictionary;     // where Add writes
    std::string autoCorrectList;    // "autocorrect.adu"
    std::string learningDictionary; // "<user>_sp.adl"
    // The pack's settings that the program fixes: replacements chosen are
    // learnt and suggested first; the mapped misspellings are replaced.
    bool suggestionsLearning = true;
    bool mappingAutoReplace = true;
};

// The configuration id: the login name (USER, else LOGNAME, else the name of
// the process's account), "User" when none is known.
std::string spellConfigId();
// The language the check and the thesaurus use: the chosen dictionary while
// it is installed, else the one of the user's locale, else en_US.
std::string activeDictionary(const SpellConfig &config);
// Reads "Spell.cfg" of the program folder; missing keys give the defaults.
SpellConfig loadSpellConfig();
void saveSpellConfig(const SpellConfig &config);

// The words of a custom dictionary file (missing file: none).
std::vector<std::string> readCustomWords(const std::string &fileName);
// Writes the words, one a line (CR LF), replacing the file atomically.
void writeCustomWords(const std::string &fileName, const std::vector<std::string> &words);

// The "misspelling<TAB>replacement" lines of a file, in file order (missing
// file: none).
Replacements readReplacements(const std::string &fileName);
// Remembers a replacement in the learning dictionary: the pair moves to the
// end (the newest), the file is replaced atomically.
void learnReplacement(const std::string &fileName, const std::string &misspelling, const std::string &replacement);
