/*
 * Finds the dictionary and thesaurus files for a language, opens them with Hunspell and MyThes,
 * and splits text into words. Words and paths move through the program as cp1252 bytes. Each call
 * turns them into Unicode, composes them and encodes them in the engine's own encoding through
 * EngineCodec, then decodes the engine's answers back the same way. A word the engine's encoding
 * cannot hold is kept in a set of SpellDictionary's own, so that addWord, check and removeWord
 * agree about it. File searches try a language's system files first, then the folder's English
 * files, then the system English ones.
 */
#include "platform/spelling/Spelling.h"

#include "platform/text/Cp1252.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTextBoundaryFinder>

#include <hunspell/hunspell.hxx>
#include <mythes.hxx>

#include <algorithm>
#include <cctype>

namespace {

const char kSystemHunspellDir[] = "/usr/share/hunspell/";
const char kSystemMythesDir[] = "/usr/share/mythes/";

// Paths are the program's text; the engines open the file's real name.
std::string systemPath(const std::string &path)
{
    // The cp1252 path becomes Unicode and then the bytes the file system uses for names, which the
    // engines' constructors take as C strings.
    return QFile::encodeName(cp1252::toUnicode(path)).toStdString();
}

bool fileExists(const std::string &path)
{
    // False both for a missing path and for a directory.
    return QFileInfo(cp1252::toUnicode(path)).isFile();
}

void requireFile(const std::string &path, const char *what)
{
    // The constructors call this before opening an engine, so a missing file fails with a message
    // naming it.
    if (!fileExists(path))
        throw SpellingError(std::string("The ") + what + " \"" + path + "\" was not found.");
}

// The name an engine's file gives its encoding, as Qt's converters know it.
// MyThes reads the first line of its data file, byte-order mark and all.
QByteArray codecName(std::string_view name)
{
    // Example: " microsoft-cp1251 " is trimmed and loses its 10-character prefix, giving "cp1251".
    // A null or empty name from the engine gives ISO-8859-1.
    QByteArray n = QByteArray(name.data(), qsizetype(name.size())).trimmed();
    if (n.startsWith("\xEF\xBB\xBF"))
        n = n.mid(3).trimmed();
    if (n.isEmpty())
        return "ISO-8859-1";
    if (n.toLower().startsWith("microsoft-"))
        n = n.mid(10);
    return n;
}

QString composed(const QString &word)
{
    // NFC makes a letter plus combining accent and the precomposed letter one string, so both
    // encode and compare alike.
    return word.normalized(QString::NormalizationForm_C);
}

} // namespace

DictionaryFiles findMainDictionary(const std::string &dir)
{
    // dir is joined without a separator, so it must end with one. Both files must exist, or the
    // system en_US pair is returned unchecked.
    DictionaryFiles local{dir + "American.aff", dir + "American.dic"};
    if (fileExists(local.aff) && fileExists(local.dic))
        return local;
    return {std::string(kSystemHunspellDir) + "en_US.aff", std::string(kSystemHunspellDir) + "en_US.dic"};
}

ThesaurusFiles findThesaurus(const std::string &dir)
{
    ThesaurusFiles local{dir + "Roget.idx", dir + "Roget.dat"};
    if (fileExists(local.idx) && fileExists(local.dat))
        return local;
    return {std::string(kSystemMythesDir) + "th_en_US_v2.idx", std::string(kSystemMythesDir) + "th_en_US_v2.dat"};
}

namespace {

// The language part of a dictionary or locale name: "pl" of "pl_PL".
std::string languageOf(std::string_view name)
{
    // find gives npos when a separator is absent, so "pt-BR" gives "pt" and "de" stays "de".
    return std::string(name.substr(0, std::min(name.find('_'), name.find('-'))));
}

bool isEnglishDefault(const std::string &language)
{
    return language.empty() || language == kDefaultDictionary;
}

// A name that stays inside its folder: the configuration file may hold
// anything.
bool isPlainName(const std::string &name)
{
    // Because it has no '/', NUL, "." or "..", a name joined to a system folder cannot point
    // outside it.
    return !name.empty() && name.find('/') == std::string::npos && name.find('\0') == std::string::npos && name != "."
           && name != "..";
}

} // namespace

DictionaryFiles findMainDictionary(const std::string &dir, const std::string &language)
{
    // Only a non-default plain name is tried in the system Hunspell folder. Anything else, or a
    // half-installed pair, falls back to the English search.
    if (!isEnglishDefault(language) && isPlainName(language)) {
        DictionaryFiles system{std::string(kSystemHunspellDir) + language + ".aff",
                               std::string(kSystemHunspellDir) + language + ".dic"};
        if (fileExists(system.aff) && fileExists(system.dic))
            return system;
    }
    return findMainDictionary(dir);
}

ThesaurusFiles findThesaurus(const std::string &dir, const std::string &language)
{
    if (isEnglishDefault(language) || !isPlainName(language))
        return findThesaurus(dir);
    auto pair = [](const QString &base) {
        return ThesaurusFiles{cp1252::fromUnicode(base + QStringLiteral(".idx")),
                              cp1252::fromUnicode(base + QStringLiteral(".dat"))};
    };
    const QString system = QString::fromLatin1(kSystemMythesDir);
    const QString name = cp1252::toUnicode(language);
    // For "de_DE" this tries th_de_DE_v2, then th_de_DE, each needing both its .idx and .dat.
    for (const QString &base : {QStringLiteral("th_%1_v2").arg(name), QStringLiteral("th_%1").arg(name)}) {
        const ThesaurusFiles files = pair(system + base);
        if (fileExists(files.idx) && fileExists(files.dat))
            return files;
    }
    // A thesaurus of the same language for another country ("th_de_CH"
    // for de_DE) is better than the English one.
    const QString prefix = QStringLiteral("th_%1_").arg(cp1252::toUnicode(languageOf(language)));
    // Readable .idx files sorted by name. The first whose .dat exists wins, and chopped(4) strips
    // ".idx" to get the base.
    const QStringList others = QDir(system).entryList({prefix + QStringLiteral("*.idx")}, QDir::Files | QDir::Readable,
                                                      QDir::Name);
    for (const QString &idx : others) {
        const ThesaurusFiles files = pair(system + idx.chopped(4));
        if (fileExists(files.dat))
            return files;
    }
    return findThesaurus(dir);
}

std::vector<std::string> installedDictionaries(const std::string &folder)
{
    // An empty folder means the system Hunspell folder. A name counts only when its .aff has a
    // .dic beside it.
    const QString dir = folder.empty() ? QString::fromLatin1(kSystemHunspellDir) : cp1252::toUnicode(folder);
    std::vector<std::string> names;
    // completeBaseName drops only the last suffix: "en_US.aff" gives "en_US".
    for (const QFileInfo &aff : QDir(dir).entryInfoList({QStringLiteral("*.aff")}, QDir::Files, QDir::Name)) {
        if (QFileInfo(aff.dir().filePath(aff.completeBaseName() + QStringLiteral(".dic"))).isFile())
            names.push_back(cp1252::fromUnicode(aff.completeBaseName()));
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string userLocaleName()
{
    // The first non-empty variable wins, LC_ALL before LC_MESSAGES before LANG. An empty string is
    // returned when none is set.
    for (const char *variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = qEnvironmentVariable(variable);
        if (!value.isEmpty())
            return cp1252::fromUnicode(value);
    }
    return {};
}

std::string dictionaryForLocale(std::string_view locale, const std::vector<std::string> &installed)
{
    // "pl_PL.UTF-8@euro": the encoding and the modifier name no language.
    locale = locale.substr(0, std::min(locale.find('.'), locale.find('@')));
    std::string wanted(locale);
    // "pt-BR" becomes "pt_BR", the form installed names use.
    std::replace(wanted.begin(), wanted.end(), '-', '_');
    // Empty, "C" and "POSIX" name no language, so the English default is used.
    if (wanted.empty() || wanted == "C" || wanted == "POSIX")
        return kDefaultDictionary;
    if (std::find(installed.begin(), installed.end(), wanted) != installed.end())
        return wanted;
    const std::string language = languageOf(wanted);
    // The dictionary of the language's own country first: "de_DE" for "de"
    // or "de_AT" when no "de_AT" is installed.
    std::string own = language + '_';
    // Example: "de_AT.UTF-8" with installed {"de_CH", "de_DE"} strips to "de_AT". That is not
    // installed, so "de" builds "de_DE", which is returned.
    for (char c : language)
        own += char(std::toupper(static_cast<unsigned char>(c)));
    if (std::find(installed.begin(), installed.end(), own) != installed.end())
        return own;
    // Otherwise the first installed name of the same language, in the list's order, or a bare
    // language name.
    for (const std::string &name : installed)
        if (name == language || languageOf(name) == language)
            return name;
    return kDefaultDictionary;
}

QString dictionaryLanguageName(const std::string &name)
{
    const QString code = cp1252::toUnicode(name);
    // An unknown code gives the C locale. A code Qt maps to another language fails the comparison.
    // Either way the raw name is shown.
    const QLocale locale(code);
    if (locale.language() == QLocale::C
        || QLocale::languageToCode(locale.language()) != cp1252::toUnicode(languageOf(name)))
        return code;
    QString text = QLocale::languageToString(locale.language());
    // The country is added only when the name has one, so "de" shows just the language.
    if (name.find('_') != std::string::npos && locale.territory() != QLocale::AnyTerritory)
        text += QStringLiteral(" (") + QLocale::territoryToString(locale.territory()) + QLatin1Char(')');
    return text;
}

// --- EngineCodec ---------------------------------------------------------------

EngineCodec::EngineCodec(std::string_view name)
    : m_name(codecName(name))
{
    // Both directions are needed: words go to the engine and suggestions come back.
    if (!QStringEncoder(m_name.constData()).isValid() || !QStringDecoder(m_name.constData()).isValid())
        throw SpellingError("The encoding \"" + m_name.toStdString() + "\" is not supported.");
}

// A converter of Qt's that draws on ICU keeps its error through
// resetState(): each conversion has converters of its own.
std::optional<std::string> EngineCodec::encode(QStringView text) const
{
    // A stateless converter made for each call. hasError reports characters the encoding lacks,
    // and callers read nullopt as "cannot be given to the engine".
    QStringEncoder encoder(m_name.constData(), QStringConverter::Flag::Stateless);
    const QByteArray bytes = encoder.encode(text);
    if (encoder.hasError())
        return std::nullopt;
    return bytes.toStdString();
}

std::optional<QString> EngineCodec::decode(std::string_view bytes) const
{
    QStringDecoder decoder(m_name.constData(), QStringConverter::Flag::Stateless);
    QString text = decoder.decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// --- SpellDictionary ----------------------------------------------------------

SpellDictionary::SpellDictionary(const DictionaryFiles &files)
{
    requireFile(files.aff, "dictionary file");
    requireFile(files.dic, "dictionary file");
    m_engine = std::make_unique<Hunspell>(systemPath(files.aff).c_str(), systemPath(files.dic).c_str());
    const char *encoding = m_engine->get_dic_encoding();
    // A null encoding becomes "", which codecName turns into ISO-8859-1.
    m_codec = std::make_unique<EngineCodec>(encoding ? encoding : "");
}

SpellDictionary::~SpellDictionary() = default;

std::optional<std::string> SpellDictionary::toEngine(const QString &word) const
{
    return m_codec->encode(composed(word));
}

bool SpellDictionary::check(const std::string &word) const
{
    // An empty word is never reported.
    if (word.empty())
        return true;
    const QString w = composed(cp1252::toUnicode(word));
    // Words added while unencodable are found here, since the engine cannot hold them.
    if (m_foreignWords.count(w))
        return true;
    if (const auto e = toEngine(w); e && m_engine->spell(*e))
        return true;
    // The typographic apostrophe is a different word to some engines.
    if (w.contains(QChar(0x2019))) {
        // Example: "don’t" is retried as "don't", and that answer is final.
        QString plain = w;
        plain.replace(QChar(0x2019), QLatin1Char('\''));
        if (const auto e = toEngine(plain))
            return m_engine->spell(*e);
    }
    return false;
}

std::vector<std::string> SpellDictionary::suggest(const std::string &word) const
{
    std::vector<std::string> out;
    // A word the encoding cannot hold gets no suggestions. Undecodable or empty suggestions are
    // dropped below.
    const auto e = toEngine(cp1252::toUnicode(word));
    if (!e)
        return out;
    for (const std::string &s : m_engine->suggest(*e)) {
        const auto w = m_codec->decode(s);
        if (w && !w->isEmpty())
            out.push_back(cp1252::fromUnicode(*w));
    }
    return out;
}

void SpellDictionary::addWord(const std::string &word)
{
    if (word.empty())
        return;
    const QString w = composed(cp1252::toUnicode(word));
    // Encodable words join the engine's run-time list. Others go to m_foreignWords, which check
    // consults first.
    if (const auto e = toEngine(w))
        m_engine->add(*e);
    else
        m_foreignWords.insert(w);
}

void SpellDictionary::removeWord(const std::string &word)
{
    if (word.empty())
        return;
    const QString w = composed(cp1252::toUnicode(word));
    // The word is erased from both places, so it is removed whichever way it was added.
    if (const auto e = toEngine(w))
        m_engine->remove(*e);
    m_foreignWords.erase(w);
}

// --- Thesaurus ----------------------------------------------------------------

Thesaurus::Thesaurus(const ThesaurusFiles &files)
{
    requireFile(files.idx, "thesaurus file");
    requireFile(files.dat, "thesaurus file");
    m_engine = std::make_unique<MyThes>(systemPath(files.idx).c_str(), systemPath(files.dat).c_str());
    const char *encoding = m_engine->get_th_encoding();
    m_codec = std::make_unique<EngineCodec>(encoding ? encoding : "");
}

Thesaurus::~Thesaurus() = default;

std::vector<ThesaurusMeaning> Thesaurus::lookupExact(const QString &word) const
{
    const auto key = m_codec->encode(composed(word));
    if (!key)
        return {};
    mentry *entries = nullptr;
    // Lookup fills entries with count meanings. They are freed by CleanUpAfterLookup below, after
    // every string has been decoded.
    const int count = m_engine->Lookup(key->c_str(), static_cast<int>(key->size()), &entries);
    std::vector<ThesaurusMeaning> out;
    auto decode = [this](const char *text) {
        // A null or undecodable text gives an empty string: an empty definition is kept, an empty
        // synonym is skipped.
        const auto w = m_codec->decode(text ? text : "");
        return w ? cp1252::fromUnicode(*w) : std::string();
    };
    for (int i = 0; i < count; ++i) {
        ThesaurusMeaning m;
        m.definition = decode(entries[i].defn);
        for (int j = 0; j < entries[i].count; ++j) {
            std::string s = decode(entries[i].psyns[j]);
            if (!s.empty())
                m.synonyms.push_back(std::move(s));
        }
        out.push_back(std::move(m));
    }
    if (entries)
        m_engine->CleanUpAfterLookup(&entries, count);
    return out;
}

std::vector<ThesaurusMeaning> Thesaurus::lookup(const std::string &word) const
{
    if (word.empty())
        return {};
    const QString w = cp1252::toUnicode(word);
    std::vector<ThesaurusMeaning> out = lookupExact(w);
    // The exact form is tried first, then the lower-case form if it differs: "Happy" falls back to
    // "happy".
    if (out.empty()) {
        const QString lower = w.toLower();
        if (lower != w)
            out = lookupExact(lower);
    }
    return out;
}

// --- Words --------------------------------------------------------------------

namespace {

// Whether the stretch holds a letter or a digit of any script.
bool holdsWordCharacter(QStringView s)
{
    for (qsizetype i = 0; i < s.size(); ++i) {
        char32_t cp = s[i].unicode();
        // A surrogate pair is read as one code point, so letters beyond U+FFFF count. A lone
        // surrogate is tested as it is.
        if (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(s[i], s[i + 1]);
            ++i;
        }
        if (QChar::isLetterOrNumber(cp))
            return true;
    }
    return false;
}

} // namespace

std::vector<TextWord> splitWords(QStringView text)
{
    std::vector<TextWord> words;
    if (text.isEmpty())
        return words;
    // The finder splits the text into pieces at word boundaries. Pieces without a letter or digit,
    // such as spaces and punctuation, are dropped.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text.data(), text.size());
    qsizetype from = 0;
    for (qsizetype to = finder.toNextBoundary(); to != -1; to = finder.toNextBoundary()) {
        const QStringView piece = text.mid(from, to - from);
        if (holdsWordCharacter(piece)) {
            // A hyphen right between two words joins them.
            if (!words.empty() && words.back().start + words.back().length + 1 == from
                && text[from - 1] == QLatin1Char('-'))
                words.back().length = to - words.back().start;
            else
                words.push_back({from, to - from});
        }
        from = to;
    }
    return words;
}

TextWord wordAt(QStringView text, qsizetype at)
{
    const std::vector<TextWord> words = splitWords(text);
    // A word that holds the position or ends at it; else one that starts there.
    for (const TextWord &w : words)
        if (w.start <= at && at <= w.start + w.length)
            return w;
    return {at, 0};
}
