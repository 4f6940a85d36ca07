/*
 * Wraps a Hunspell dictionary and a MyThes thesaurus so the rest of the program passes and
 * receives Windows-1252 words. The find functions pick the file paths, the constructors check that
 * both files exist and open the engine, and each object reads the engine's declared encoding once
 * into m_utf8. That flag then chooses between the UTF-8 and the Latin-1 conversion on every later
 * call. Words from the engine that the code page cannot hold are dropped or emptied rather than
 * mangled. The word splitter and the case helpers work on code page bytes directly, with no engine
 * involved.
 */
#include "platform/Spelling.h"

#include "platform/Cp1252.h"

#include <QFile>
#include <QFileInfo>

#include <hunspell/hunspell.hxx>
#include <mythes.hxx>

#include <cctype>

namespace {

// These are the fallback folders used when the given folder lacks a pair. Their files are not
// checked here, so a missing one only surfaces as a SpellingError from the constructor.
const char kSystemHunspellDir[] = "/usr/share/hunspell/";
const char kSystemMythesDir[] = "/usr/share/mythes/";

// Paths are the program's text; the engines open the file's real name.
std::string systemPath(const std::string &path) { return QFile::encodeName(cp1252::toUnicode(path)).toStdString(); }

// Uses the same code page to Unicode conversion as systemPath, so a name with accented bytes is
// looked up under the name the engine will later open.
bool fileExists(const std::string &path) { return QFileInfo(cp1252::toUnicode(path)).isFile(); }

// Runs before the engine is built, so a missing file is reported with its path in the program's
// own text.
void requireFile(const std::string &path, const char *what)
{
    if (!fileExists(path))
        throw SpellingError(std::string("The ") + what + " \"" + path + "\" was not found.");
}

// The name is normalized before comparing: "utf-8", "UTF_8" and "utf8" all become "UTF8". A null
// or empty name counts as UTF-8.
bool isUtf8Name(const char *encoding)
{
    if (!encoding)
        return true;
    std::string e;
    for (const char *p = encoding; *p; ++p)
        if (*p != '-' && *p != '_')
            e += static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    return e == "UTF8" || e.empty();
}

// Latin-1 engines (older dictionaries) take the bytes of the code page except
// for the 0x80-0x9F block, which Latin-1 fills with controls.
std::string toLatin1(const std::string &word)
{
    // Each byte goes through its Unicode code point, and only code points below 0x100 have a
    // Latin-1 byte; the rest become '?'. The typographic apostrophe is one of them, which is why
    // check() retries with a plain one.
    std::string out;
    for (const unsigned char c : word) {
        const char32_t cp = cp1252::toCodePoint(c);
        out += cp < 0x100 ? static_cast<char>(cp) : '?';
    }
    return out;
}

// Reads each engine byte as a code point and maps it back into the code page. A single byte the
// code page cannot hold fails the whole word, and callers then discard it.
bool fromLatin1(const std::string &text, std::string &word)
{
    word.clear();
    for (const unsigned char c : text) {
        const int b = cp1252::fromCodePoint(c);
        if (b < 0)
            return false;
        word += static_cast<char>(b);
    }
    return true;
}

// Decodes one UTF-8 sequence at a time. A malformed sequence (length 0) or a character outside the
// code page fails the whole word.
bool fromUtf8(const std::string &text, std::string &word)
{
    word.clear();
    for (size_t p = 0; p < text.size();) {
        char32_t cp = 0;
        const size_t n = cp1252::utf8SequenceAt(text, p, cp);
        if (n == 0)
            return false;
        // The dictionaries write the apostrophe as U+2019; the code page has it.
        const int b = cp1252::fromCodePoint(cp);
        if (b < 0)
            return false;
        word += static_cast<char>(b);
        p += n;
    }
    return true;
}

} // namespace

DictionaryFiles findMainDictionary(const std::string &dir)
{
    // dir is joined to the file names as is, so it must end with a separator: "/opt/app/" gives
    // "/opt/app/American.aff". The local pair wins only when both files are present; one file
    // alone falls back to the system pair.
    DictionaryFiles local{dir + "American.aff", dir + "American.dic"};
    if (fileExists(local.aff) && fileExists(local.dic))
        return local;
    return {std::string(kSystemHunspellDir) + "en_US.aff", std::string(kSystemHunspellDir) + "en_US.dic"};
}

ThesaurusFiles findThesaurus(const std::string &dir)
{
    // As for the dictionary, dir must end with a separator, and both files must be present.
    ThesaurusFiles local{dir + "Roget.idx", dir + "Roget.dat"};
    if (fileExists(local.idx) && fileExists(local.dat))
        return local;
    return {std::string(kSystemMythesDir) + "th_en_US_v2.idx", std::string(kSystemMythesDir) + "th_en_US_v2.dat"};
}

// --- SpellDictionary ----------------------------------------------------------

SpellDictionary::SpellDictionary(const DictionaryFiles &files)
{
    // Both files are required before Hunspell is constructed. m_utf8 can only be set afterwards,
    // since the encoding comes from the loaded dictionary.
    requireFile(files.aff, "dictionary file");
    requireFile(files.dic, "dictionary file");
    m_engine = std::make_unique<Hunspell>(systemPath(files.aff).c_str(), systemPath(files.dic).c_str());
    m_utf8 = isUtf8Name(m_engine->get_dic_encoding());
}

SpellDictionary::~SpellDictionary() = default;

std::string SpellDictionary::toEngine(const std::string &word) const
{
    // Every word sent to the engine goes through here; the thesaurus builds its keys by the same
    // rule.
    return m_utf8 ? cp1252::toUtf8(word) : toLatin1(word);
}

bool SpellDictionary::fromEngine(const std::string &text, std::string &word) const
{
    return m_utf8 ? fromUtf8(text, word) : fromLatin1(text, word);
}

bool SpellDictionary::check(const std::string &word) const
{
    // An empty word counts as correct, so callers can check every split without filtering.
    if (word.empty())
        return true;
    if (m_engine->spell(toEngine(word)))
        return true;
    // The typographic apostrophe is a different word to the engine.
    if (word.find('\x92') != std::string::npos) {
        // Only the typographic apostrophes are swapped, so "don\x92t" is checked again as "don't",
        // and the second answer is final.
        std::string plain = word;
        for (char &c : plain)
            if (c == '\x92')
                c = '\'';
        return m_engine->spell(toEngine(plain));
    }
    return false;
}

std::vector<std::string> SpellDictionary::suggest(const std::string &word) const
{
    std::vector<std::string> out;
    for (const std::string &s : m_engine->suggest(toEngine(word))) {
        std::string w;
        // A suggestion that does not decode into the code page, or decodes empty, is dropped, so
        // the list can be shorter than the engine's.
        if (fromEngine(s, w) && !w.empty())
            out.push_back(std::move(w));
    }
    return out;
}

void SpellDictionary::addWord(const std::string &word)
{
    // An empty word is ignored rather than passed to the engine.
    if (!word.empty())
        m_engine->add(toEngine(word));
}

void SpellDictionary::removeWord(const std::string &word)
{
    if (!word.empty())
        m_engine->remove(toEngine(word));
}

// --- Thesaurus ----------------------------------------------------------------

Thesaurus::Thesaurus(const ThesaurusFiles &files)
{
    requireFile(files.idx, "thesaurus file");
    requireFile(files.dat, "thesaurus file");
    m_engine = std::make_unique<MyThes>(systemPath(files.idx).c_str(), systemPath(files.dat).c_str());
    m_utf8 = isUtf8Name(m_engine->get_th_encoding());
}

Thesaurus::~Thesaurus() = default;

std::vector<ThesaurusMeaning> Thesaurus::lookupExact(const std::string &word) const
{
    // The key uses the same encoding rule as SpellDictionary::toEngine, chosen by the thesaurus
    // file's own encoding.
    const std::string key = m_utf8 ? cp1252::toUtf8(word) : toLatin1(word);
    mentry *entries = nullptr;
    const int count = m_engine->Lookup(key.c_str(), static_cast<int>(key.size()), &entries);
    std::vector<ThesaurusMeaning> out;
    // A null pointer or undecodable text becomes "". A meaning can therefore keep an empty
    // definition while its synonyms survive.
    auto decode = [this](const char *text) {
        std::string w;
        const std::string t = text ? text : "";
        if (!(m_utf8 ? fromUtf8(t, w) : fromLatin1(t, w)))
            w.clear();
        return w;
    };
    // A count of zero or below leaves the loop empty and the result empty.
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
    // The engine's entries are freed only when it returned any; by this point the vector holds its
    // own copies.
    if (entries)
        m_engine->CleanUpAfterLookup(&entries, count);
    return out;
}

std::vector<ThesaurusMeaning> Thesaurus::lookup(const std::string &word) const
{
    if (word.empty())
        return {};
    std::vector<ThesaurusMeaning> out = lookupExact(word);
    // The lower-case form is tried only when the exact word found nothing and lowering changes it.
    // "Happy" falls back to "happy", while "happy" makes a single lookup.
    if (out.empty()) {
        const std::string lower = lowerWord(word);
        if (lower != word)
            out = lookupExact(lower);
    }
    return out;
}

// --- Words --------------------------------------------------------------------

bool isWordLetter(unsigned char c)
{
    // ASCII letters are tested first. After them, the letters are the listed bytes of 0x80-0x9F
    // and the bytes from 0xC0 up, minus two exceptions.
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
        return true;
    switch (c) {
    case 0x83: case 0x8A: case 0x8C: case 0x8E: case 0x9A: case 0x9C: case 0x9E: case 0x9F:
        return true;
    default:
        return c >= 0xC0 && c != 0xD7 && c != 0xF7;
    }
}

namespace {

bool isWordChar(unsigned char c) { return isWordLetter(c) || (c >= '0' && c <= '9'); }
bool isInnerChar(unsigned char c) { return c == '\'' || c == 0x92 || c == '-'; }

} // namespace

std::vector<TextWord> splitWords(std::string_view text)
{
    std::vector<TextWord> words;
    size_t i = 0;
    // Bytes that cannot start a word are skipped, so a leading apostrophe or hyphen is never part
    // of one.
    while (i < text.size()) {
        if (!isWordChar(static_cast<unsigned char>(text[i]))) {
            ++i;
            continue;
        }
        const size_t start = i;
        // An apostrophe or hyphen is kept only when a word character follows it, and then both are
        // consumed. For example, "don't-stop!" gives one word of length 10, "dogs'" stops after
        // "dogs", and "a--b" splits into "a" and "b".
        while (i < text.size()) {
            const auto c = static_cast<unsigned char>(text[i]);
            if (isWordChar(c))
                ++i;
            else if (isInnerChar(c) && i + 1 < text.size() && isWordChar(static_cast<unsigned char>(text[i + 1])))
                i += 2;
            else
                break;
        }
        // Offsets are byte positions into text and are valid only for that same string.
        words.push_back({start, i - start});
    }
    return words;
}

std::string lowerWord(std::string_view word)
{
    std::string out(word);
    for (char &ch : out) {
        const auto c = static_cast<unsigned char>(ch);
        // Upper-case ASCII and 0xC0-0xDE except 0xD7 move up by 0x20 (0x41 becomes 0x61). Three
        // listed bytes move up by 0x10, and 0x9F maps to 0xFF. All other bytes, 0xDF included, are
        // kept.
        if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
            ch = static_cast<char>(c + 0x20);
        else if (c == 0x8A || c == 0x8C || c == 0x8E)
            ch = static_cast<char>(c + 0x10);
        else if (c == 0x9F)
            ch = static_cast<char>(0xFF);
    }
    return out;
}

std::string upperWord(std::string_view word)
{
    std::string out(word);
    for (char &ch : out) {
        const auto c = static_cast<unsigned char>(ch);
        // Reverses lowerWord on the bytes it changes: 0xE0-0xFE except 0xF7 move down by 0x20,
        // three bytes move down by 0x10, and 0xFF becomes 0x9F.
        if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7))
            ch = static_cast<char>(c - 0x20);
        else if (c == 0x9A || c == 0x9C || c == 0x9E)
            ch = static_cast<char>(c - 0x10);
        else if (c == 0xFF)
            ch = static_cast<char>(0x9F);
    }
    return out;
}
