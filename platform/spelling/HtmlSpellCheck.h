#pragma once
// The spelling check of an HTML document, without any window: it walks the
// text (tags, comments, scripts, styles and the head are passed over;
// entities are read as their characters), stops at every word the dictionary
// does not know or that is written twice, and carries the user's decisions
// into the HTML in place.
#include "platform/spelling/Spelling.h"

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Options of the check. Defaults are those a new user gets.
struct SpellOptions
{
    bool ignoreUpcase = false;  // soUpcase: words in capitals are not checked
    bool ignoreNumbers = false; // soNumbers: words with digits are not checked
    bool primaryOnly = false;   // soPrimaryOnly: the custom dictionaries are not used
    bool repeated = true;       // soRepeated: a word written twice is reported
    bool dualCaps = true;       // soDUalCaps: "THe" is reported
    bool ignoreInternet = true; // soInternet: addresses are not checked
    bool abbreviations = true;  // soAbbreviations: "etc." is accepted with its dot
};

// Pairs of a misspelling and its replacement.
using Replacements = std::vector<std::pair<std::string, std::string>>;

// The character of a named entity ("eacute" gives U+00E9), 0 when unknown.
// Numeric references are read without it.
using EntityLookup = std::function<char32_t(std::string_view)>;

// --- The check of an HTML document -----------------------------------------

struct SpellIssue
{
    enum Kind { Misspelt, Repeated };
    Kind kind = Misspelt;
    std::string word;      // as written (the program's text)
    std::string context;   // the text around it (plain text)
    size_t contextPos = 0; // where the word starts in context
    std::vector<std::string> suggestions;
};

// One change of the document's text that the check made: in the run-th
// stretch of text between two tags (see HtmlEditor::replaceText), the
// characters (code points) [start, start + length), which held `expected`.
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
    HtmlSpellCheck(SpellDictionary &dictionary, SpellOptions options, std::string html, EntityLookup entities);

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
    bool accepted(const QString &word, const QString &run, qsizetype at, qsizetype len);
    // The key under which Ignore All keeps a repeated word.
    static std::string repeatKey(const QString &word);
    void replaceCurrent(const std::string &replacement);

    SpellDictionary &m_dictionary;
    EntityLookup m_entities;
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
