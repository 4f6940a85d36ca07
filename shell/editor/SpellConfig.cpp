/*
 * Loads and saves per-user spelling options in Spell.cfg beside the program, under a section named
 * after the user's account, and derives the dictionary file paths from that same name. A table
 * maps ini keys to bool members of SpellOptions, so loading and saving walk one list. Word-list
 * files are read as lines, then split into plain words or tab-separated replacement pairs.
 * learnReplacement reads the whole file, changes the list and writes it back through
 * writeCustomWords.
 */
#include "shell/editor/SpellConfig.h"

#include "foundation/AppPaths.h"
#include "platform/spelling/Spelling.h"
#include "platform/text/Cp1252.h"
#include "platform/system/FileWrite.h"
#include "platform/widgets/ErrorHandling.h"
#include "platform/system/IniFile.h"
#include "platform/text/StringUtils.h"

#include <QFile>

#include <algorithm>

#include <pwd.h>
#include <unistd.h>

// --- Configuration ------------------------------------------------------------

namespace {

const char kSpellCfg[] = "Spell.cfg";
const char kAutoCorrectDictionary[] = "autocorrect.adu";
const char kMainDictionaryKey[] = "MainDictionary";

struct OptionKey
{
    const char *key;
    bool SpellOptions::*member;
};
// Adding an entry here makes both loadSpellConfig and saveSpellConfig handle that option.
const OptionKey kOptionKeys[] = {
    {"soUpcase", &SpellOptions::ignoreUpcase},         {"soNumbers", &SpellOptions::ignoreNumbers},
    {"soPrimaryOnly", &SpellOptions::primaryOnly},     {"soRepeated", &SpellOptions::repeated},
    {"soDUalCaps", &SpellOptions::dualCaps},           {"soInternet", &SpellOptions::ignoreInternet},
    {"soAbbreviations", &SpellOptions::abbreviations},
};

} // namespace

// Environment names come before the account database. When nothing yields a name, "User" is
// returned, so such sessions share one section and one dictionary.
std::string spellConfigId()
{
    for (const char *name : {"USER", "LOGNAME"}) {
        const QString v = qEnvironmentVariable(name);
        if (!v.isEmpty())
            return cp1252::fromUnicode(v);
    }
    // A session started without a login (a service, cron, su -) still has
    // an account.
    if (const passwd *account = getpwuid(geteuid()); account && account->pw_name && *account->pw_name)
        return cp1252::fromUnicode(QString::fromLocal8Bit(account->pw_name));
    return "User";
}

SpellConfig loadSpellConfig()
{
    SpellConfig c;
    c.configId = spellConfigId();
    const IniFile ini(toQtPath(appPath() + kSpellCfg));
    // The member's current value is the fallback, so a missing key keeps the SpellOptions default.
    for (const OptionKey &k : kOptionKeys)
        c.options.*k.member = ini.readBool(c.configId, k.key, c.options.*k.member);
    c.dictionary = ini.readString(c.configId, kMainDictionaryKey, "");
    // The autocorrect list comes first, then the user's own dictionary. For example, id "ann"
    // gives "ann.adu" for the user's words and "ann_sp.adl" for learning, both under appPath().
    c.customDictionaries = {appPath() + kAutoCorrectDictionary};
    c.userDictionary = appPath() + c.configId + ".adu";
    c.customDictionaries.push_back(c.userDictionary);
    c.autoCorrectList = appPath() + kAutoCorrectDictionary;
    c.learningDictionary = appPath() + c.configId + "_sp.adl";
    return c;
}

void saveSpellConfig(const SpellConfig &config)
{
    IniFile ini(toQtPath(appPath() + kSpellCfg));
    for (const OptionKey &k : kOptionKeys)
        ini.writeBool(config.configId, k.key, config.options.*k.member);
    // Written once chosen, so that a file without the key keeps following the
    // locale.
    if (!config.dictionary.empty() || !ini.readString(config.configId, kMainDictionaryKey, "").empty())
        ini.writeString(config.configId, kMainDictionaryKey, config.dictionary);
}

std::string activeDictionary(const SpellConfig &config)
{
    const std::vector<std::string> installed = installedDictionaries();
    // A chosen dictionary is kept only if it is the built-in default or still installed; otherwise
    // the locale picks one among the installed dictionaries.
    if (!config.dictionary.empty()
        && (config.dictionary == kDefaultDictionary
            || std::find(installed.begin(), installed.end(), config.dictionary) != installed.end()))
        return config.dictionary;
    return dictionaryForLocale(userLocaleName(), installed);
}

namespace {

// The lines of a word list: Windows-1252 text, where "&#N;" carries a
// character the code page lacks; a file that starts with the UTF-8
// byte-order mark (as an editor may save it) is read as UTF-8.
// A missing file has none.
std::vector<std::string> readWordListLines(const std::string &fileName)
{
    QFile file(toQtPath(fileName));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return strings::splitLines(cp1252::fromUtf8Html(std::string_view(bytes).substr(3)));
    // Without the mark, the bytes pass through unchanged as Windows-1252.
    return strings::splitLines(bytes.toStdString());
}

} // namespace

std::vector<std::string> readCustomWords(const std::string &fileName)
{
    const std::vector<std::string> lines = readWordListLines(fileName);
    std::vector<std::string> words;
    for (const std::string &line : lines) {
        // The line is trimmed first, so an indented ";" or "#" line still counts as a comment.
        const std::string w = strings::trimmed(line);
        // Comment lines and the headers some dictionary editors write; a
        // replacement line is no word.
        if (!w.empty() && w[0] != ';' && w[0] != '#' && w.find('\t') == std::string::npos)
            words.push_back(w);
    }
    return words;
}

Replacements readReplacements(const std::string &fileName)
{
    const std::vector<std::string> lines = readWordListLines(fileName);
    Replacements pairs;
    for (const std::string &line : lines) {
        const size_t tab = line.find('\t');
        if (tab == std::string::npos || line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        // Only the first tab splits, and both sides are trimmed: "teh \t the" gives the pair
        // ("teh", "the").
        std::string from = strings::trimmed(line.substr(0, tab)), to = strings::trimmed(line.substr(tab + 1));
        if (!from.empty() && !to.empty())
            pairs.emplace_back(std::move(from), std::move(to));
    }
    return pairs;
}

void learnReplacement(const std::string &fileName, const std::string &misspelling, const std::string &replacement)
{
    Replacements pairs = readReplacements(fileName);
    const std::pair<std::string, std::string> pair(misspelling, replacement);
    // An identical pair is removed before it is appended, so relearning moves it to the end
    // instead of duplicating it. Pairs with the same misspelling but another replacement stay.
    pairs.erase(std::remove(pairs.begin(), pairs.end(), pair), pairs.end());
    pairs.push_back(pair);
    std::vector<std::string> lines;
    for (const auto &[from, to] : pairs)
        lines.push_back(from + '\t' + to);
    writeCustomWords(fileName, lines);
}

void writeCustomWords(const std::string &fileName, const std::vector<std::string> &words)
{
    std::string text;
    // Every word ends with CR LF, the last one included; an empty list writes an empty file.
    for (const std::string &w : words)
        text += w + strings::kCrLf;
    const std::string reason = writeFileWhole(toQtPath(fileName), text);
    // A non-empty reason means the write failed; it becomes an OrdinaryError naming the file.
    if (!reason.empty())
        throw OrdinaryError("Cannot write \"" + fileName + "\": " + reason);
}
