#pragma once
// Spelling commands of the editor window: Spell Check, Thesaurus and Spell
// Setup, with the user's spelling configuration and the check of an HTML
// document.
//
// The user's configuration lives in "Spell.cfg" beside the executable, in a
// section named after the configuration id (the user name). Beside it, all
// plain Windows-1252 text, one entry a line (CR LF):
// - "<user>.adu", the user's own words (Add writes there);
// - "autocorrect.adu", words that are known, and lines
//   "misspelling<TAB>replacement" that the check replaces without asking;
// - "<user>_sp.adl", the learning dictionary: lines
//   "misspelling<TAB>replacement" of the replacements the user chose, which
//   come first among the suggestions of the next checks.
#include "platform/Spelling.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class Tdlg_PLRHTMLEditor;

// Options of the check. Defaults are those a new user gets.
struct SpellOptions
{
    bool ignoreUpcase = false;    // soUpcase: words in capitals are not checked
    bool ignoreNumbers = false;   // soNumbers: words with digits are not checked
    bool primaryOnly = false;     // soPrimaryOnly: the custom dictionaries are not used
    bool repeated = true;         // soRepeated: a word written twice is reported
    bool dualCaps = true;         // soDUalCaps: "THe" is reported
    bool ignoreInternet = true;   // soInternet: addresses are not checked
    bool abbreviations = true;    // soAbbreviations: "etc." is accepted with its dot
};

struct SpellConfig
{
    std::string configId;   // the user name
    SpellOptions options;
    // Windows-1252 file names of the custom dictionaries, the user's own last.
    std::vector<std::string> customDictionaries;
    std::string userDictionary;  // where Add writes
    std::string autoCorrectList; // "autocorrect.adu"
    std::string learningDictionary; // "<user>_sp.adl"
    // The pack's settings that the program fixes: replacements chosen are
    // learnt and suggested first; the mapped misspellings are replaced.
    bool suggestionsLearning = true;
    bool mappingAutoReplace = true;
};

// The configuration id: the login name (USER, else LOGNAME), "User" when
// neither is set.
std::string SpellConfigID();
// Reads "Spell.cfg" of the program folder; missing keys give the defaults.
SpellConfig LoadSpellConfig();
void SaveSpellConfig(const SpellConfig &config);

// The words of a custom dictionary file (missing file: none).
std::vector<std::string> ReadCustomWords(const std::string &fileName);
// Writes the words, one a line (CR LF), replacing the file atomically.
void WriteCustomWords(const std::string &fileName, const std::vector<std::string> &words);

// The "misspelling<TAB>replacement" lines of a file, in file order (missing
// file: none).
using Replacements = std::vector<std::pair<std::string, std::string>>;
Replacements ReadReplacements(const std::string &fileName);
// Remembers a replacement in the learning dictionary: the pair moves to the
// end (the newest), the file is replaced atomically.
void LearnReplacement(const std::string &fileName, const std::string &misspelling, const std::string &replacement);

// --- The check of an HTML document -----------------------------------------

struct SpellIssue
{
    enum Kind { Misspelt, Repeated };
    Kind kind = Misspelt;
    std::string word;         // as written
    std::string context;      // the text around it (plain text)
    size_t contextPos = 0;    // where the word starts in context
    std::vector<std::string> suggestions;
};

// One change of the document's text that the check made: in the run-th
// stretch of text between two tags (see TProfDHTMLEdit::replaceText), the
// characters [start, start + length), which held `expected`.
struct SpellTextChange
{
    int run = 0;
    int start = 0;
    int length = 0;
    std::string expected;
    std::string replacement;
};

// Walks the text of an HTML document (tags, comments, scripts, styles and the
// head are passed over; entities are read as their characters) and stops at
// every word the dictionary does not know. Decisions change the HTML in
// place; replacements are escaped as text.
class HtmlSpellCheck
{
public:
    HtmlSpellCheck(SpellDictionary &dictionary, SpellOptions options, std::string html);

    // The next issue from the current position, or none at the end. Words
    // chosen for Change All are replaced on the way.
    std::optional<SpellIssue> next();
    const std::optional<SpellIssue> &current() const { return m_current; }

    // Decisions about the current issue; each moves on past it.
    void ignore();
    void ignoreAll();
    // Replaces the word (for a repeated word, an empty text deletes it with
    // the blank before it). The replacement is checked again.
    void change(const std::string &replacement);
    void changeAll(const std::string &replacement);
    // Known from now on (the caller stores it in the custom dictionary).
    void add();

    // Misspellings replaced without asking (the automatic replacement list).
    void setAutoReplacements(const Replacements &replacements);
    // Replacements chosen before: for their misspelling they come first among
    // the suggestions, the newest first.
    void setLearnedReplacements(const Replacements &replacements);
    // Told about every change of the text, so that the document can follow
    // it in place.
    void setChangeHandler(std::function<void(const SpellTextChange &)> handler) { m_onChange = std::move(handler); }

    const std::string &html() const { return m_html; }
    bool changed() const { return m_changed; }
    int changes() const { return m_changes; }

private:
    struct Found
    {
        SpellIssue issue;
        size_t rawStart = 0;
        size_t rawEnd = 0;
        SpellTextChange where; // the same characters, counted in the text
    };
    std::optional<Found> scanFrom(size_t pos);
    bool accepted(const std::string &word, const std::string &run, size_t at, size_t len);
    void replaceCurrent(const std::string &replacement);

    SpellDictionary &m_dictionary;
    SpellOptions m_options;
    std::string m_html;
    size_t m_pos = 0;
    std::optional<SpellIssue> m_current;
    size_t m_rawStart = 0;
    size_t m_rawEnd = 0;
    SpellTextChange m_where;
    std::function<void(const SpellTextChange &)> m_onChange;
    std::map<std::string, std::vector<std::string>> m_learned;
    std::set<std::string> m_ignored;
    std::set<std::string> m_known;
    std::map<std::string, std::string> m_changeAll;
    bool m_changed = false;
    int m_changes = 0;
};

// The message at the end of a check that was not cancelled.
inline constexpr const char *kSpellCheckComplete = "The spelling check is complete.";

// --- Commands ----------------------------------------------------------------

void act_SpellCheckExecute(Tdlg_PLRHTMLEditor &w);
void act_ThesaurusExecute(Tdlg_PLRHTMLEditor &w);
void act_SpellSetupExecute(Tdlg_PLRHTMLEditor &w);
void bindSpellingCommands(Tdlg_PLRHTMLEditor &w);
