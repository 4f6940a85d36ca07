// The spelling layer against the real Hunspell and MyThes engines with
// Debian's dictionaries and thesauri: en_US, and those of languages whose
// letters the code page lacks, in UTF-8 and in 8-bit encodings.
#include "platform/spelling/Spelling.h"
#include "platform/text/Cp1252.h"

#include <QTemporaryDir>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Plain linear membership test; the tests use it wherever only the presence of a word matters and
// the order of the engine's list is not asserted.
bool contains(const std::vector<std::string> &v, const std::string &s)
{
    return std::find(v.begin(), v.end(), s) != v.end();
}

// The fixture loads one dictionary for the whole suite, so a test that adds a word must remove it
// again before it ends, or later tests see it as known.
class Spelling : public ::testing::Test
{
protected:
    // A folder that does not exist holds no local files, so the finder falls back to the system
    // en_US files, as LocalFilesWinOverTheSystemOnes shows for an empty folder.
    static void SetUpTestSuite() { dict = new SpellDictionary(findMainDictionary("/nonexistent/")); }
    static void TearDownTestSuite()
    {
        delete dict;
        dict = nullptr;
    }
    static SpellDictionary *dict;
};
// The static member needs this out-of-class definition; it stays null until SetUpTestSuite runs.
SpellDictionary *Spelling::dict = nullptr;

TEST_F(Spelling, ChecksWordsInTheCodePage)
{
    struct Row
    {
        const char *name;
        std::string word;
        bool known;
    };
    // Words are given as code-page bytes, so the accented and apostrophe rows carry single 8-bit
    // bytes rather than UTF-8. The empty word counts as known, so callers need not filter it out
    // before checking.
    const Row rows[] = {
        {"plain word", "house", true},
        {"initial capital", "House", true},
        {"capitals", "HOUSE", true},
        {"misspelt", "hosue", false},
        {"accented word the dictionary lacks", "r\xE9sum\xE9", false},
        {"typographic apostrophe", "don\x92t", true},
        {"straight apostrophe", "don't", true},
        {"proper name in lower case", "london", false},
        {"empty", "", true},
    };
    // The row name is streamed into each failure message, which tells the failing case apart
    // inside the single loop.
    for (const Row &r : rows)
        EXPECT_EQ(dict->check(r.word), r.known) << r.name;
}

TEST_F(Spelling, SuggestsAndLearnsWords)
{
    // Only membership is checked, because the engine's ranking of suggestions may differ between
    // dictionary builds.
    EXPECT_TRUE(contains(dict->suggest("recieve"), "receive"));
    EXPECT_TRUE(contains(dict->suggest("teh"), "the"));
    // Words cross to the UTF-8 dictionary and back in the code page.
    EXPECT_FALSE(dict->check("caf\xE9"));
    // This changes the shared dictionary, so the word is removed again two lines further on.
    dict->addWord("caf\xE9");
    EXPECT_TRUE(dict->check("caf\xE9"));
    // The learned word comes back among suggestions in its code-page form, so added words reach
    // the suggestion engine and are decoded back whole.
    EXPECT_TRUE(contains(dict->suggest("cafz\xE9"), "caf\xE9"));
    dict->removeWord("caf\xE9");
    // Learning and forgetting a second word: the last check shows that removeWord undoes addWord
    // within the same session.
    EXPECT_FALSE(dict->check("Pelorra"));
    dict->addWord("Pelorra");
    EXPECT_TRUE(dict->check("Pelorra"));
    dict->removeWord("Pelorra");
    EXPECT_FALSE(dict->check("Pelorra"));
}

TEST(SpellingFiles, MissingFilesAreAnError)
{
    // Both constructors throw SpellingError when their files are missing, so an unreadable
    // dictionary or thesaurus surfaces as an error.
    EXPECT_THROW(SpellDictionary({"/nonexistent/x.aff", "/nonexistent/x.dic"}), SpellingError);
    EXPECT_THROW(Thesaurus({"/nonexistent/x.idx", "/nonexistent/x.dat"}), SpellingError);
}

TEST(SpellingFiles, LocalFilesWinOverTheSystemOnes)
{
    // With the folder still empty the system files are chosen. Once the four local names exist,
    // the finders switch to them.
    QTemporaryDir dir;
    const std::string d = dir.path().toStdString() + "/";
    EXPECT_EQ(findMainDictionary(d).aff, "/usr/share/hunspell/en_US.aff");
    EXPECT_EQ(findThesaurus(d).dat, "/usr/share/mythes/th_en_US_v2.dat");
    // Each QFile is closed when it goes out of scope at the end of the loop body. The files stay
    // empty, because their existence alone decides which files the finders pick.
    for (const char *name : {"American.aff", "American.dic", "Roget.idx", "Roget.dat"}) {
        QFile f(dir.path() + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(findMainDictionary(d).dic, d + "American.dic");
    EXPECT_EQ(findThesaurus(d).idx, d + "Roget.idx");
}

// The language of the check from the user's locale, among the dictionaries
// a system has.
TEST(SpellingLanguages, DictionaryForTheLocale)
{
    // The installed list is sorted, as installedDictionaries returns it. In the de_AT row, de_CH
    // sorts before de_DE, yet de_DE is expected, so the pick is not simply the first entry of the
    // language.
    const std::vector<std::string> installed = {"cs_CZ", "de_CH", "de_DE", "en_GB", "en_US", "pl_PL", "pt_BR"};
    struct Row
    {
        const char *name;
        const char *locale;
        const char *dictionary;
    };
    // The encoding and the @modifier are stripped and a hyphen reads as an underscore. Trace for
    // de_AT.UTF-8: de_AT is not installed, so the language's own country de_DE is taken. pt_PT
    // falls to pt_BR, the only Portuguese entry. A language with no dictionary, the C and POSIX
    // locales, and an empty locale all give en_US.
    const Row rows[] = {
        {"language and country", "pl_PL.UTF-8", "pl_PL"},
        {"8-bit locale with a modifier", "cs_CZ.ISO-8859-2@euro", "cs_CZ"},
        {"no encoding", "en_GB", "en_GB"},
        {"language alone", "cs", "cs_CZ"},
        {"another country: the language's own first", "de_AT.UTF-8", "de_DE"},
        {"another country: any of the language", "pt_PT.UTF-8", "pt_BR"},
        {"written with a hyphen", "pl-PL", "pl_PL"},
        {"a language without a dictionary", "fr_FR.UTF-8", "en_US"},
        {"C", "C", "en_US"},
        {"C.UTF-8", "C.UTF-8", "en_US"},
        {"POSIX", "POSIX", "en_US"},
        {"unset", "", "en_US"},
    };
    for (const Row &r : rows)
        EXPECT_EQ(dictionaryForLocale(r.locale, installed), r.dictionary) << r.name;
    // With nothing installed the answer is still en_US, even though it is absent from the list.
    EXPECT_EQ(dictionaryForLocale("pl_PL.UTF-8", {}), "en_US") << "nothing installed";
}

// The locale for messages names the language: LC_ALL over LC_MESSAGES over
// LANG, as the C library reads them.
TEST(SpellingLanguages, UserLocaleFromTheEnvironment)
{
    struct Row
    {
        const char *name;
        const char *lcAll;
        const char *lcMessages;
        const char *lang;
        const char *locale;
    };
    const Row rows[] = {
        {"LANG alone", "", "", "cs_CZ.UTF-8", "cs_CZ.UTF-8"},
        {"LC_MESSAGES over LANG", "", "pl_PL.UTF-8", "cs_CZ.UTF-8", "pl_PL.UTF-8"},
        {"LC_ALL over both", "ru_RU.UTF-8", "pl_PL.UTF-8", "cs_CZ.UTF-8", "ru_RU.UTF-8"},
        {"none", "", "", "", ""},
    };
    // The three variables are saved first and written back after the loop, so tests that run later
    // in the same process see the original environment. Every row sets all three variables, so no
    // value leaks from the previous row.
    const QByteArray saved[] = {qgetenv("LC_ALL"), qgetenv("LC_MESSAGES"), qgetenv("LANG")};
    for (const Row &r : rows) {
        qputenv("LC_ALL", r.lcAll);
        qputenv("LC_MESSAGES", r.lcMessages);
        qputenv("LANG", r.lang);
        EXPECT_EQ(userLocaleName(), r.locale) << r.name;
    }
    qputenv("LC_ALL", saved[0]);
    qputenv("LC_MESSAGES", saved[1]);
    qputenv("LANG", saved[2]);
}

// A dictionary is listed when both its files are there; Debian's are.
TEST(SpellingLanguages, InstalledDictionaries)
{
    // Of the six names, only pl_PL has both an .aff and a .dic file. de_DE lacks its .dic, xx_XX
    // lacks its .aff, hyph_en.dic has no .aff, and sub.aff is a folder created by mkpath for
    // "sub.aff/x", not a file.
    QTemporaryDir dir;
    for (const char *name : {"pl_PL.aff", "pl_PL.dic", "de_DE.aff", "xx_XX.dic", "hyph_en.dic", "sub.aff/x"}) {
        const QString path = dir.path() + QLatin1Char('/') + QLatin1String(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(installedDictionaries(dir.path().toStdString()), std::vector<std::string>{"pl_PL"});
    // Without an argument, installedDictionaries reads the system folder, so this part needs the
    // four named dictionaries installed on the machine.
    const std::vector<std::string> system = installedDictionaries();
    for (const char *name : {"cs_CZ", "en_US", "pl_PL", "ru_RU"})
        EXPECT_TRUE(contains(system, name)) << name << ": install the dictionaries: scripts/install-deps";
    EXPECT_TRUE(std::is_sorted(system.begin(), system.end()));
}

// Each language finds its own files; a language without a thesaurus, or a
// name that would leave the folder, gets the English one.
TEST(SpellingLanguages, FilesOfALanguage)
{
    // The temporary folder stays empty, so every row below resolves to system paths.
    QTemporaryDir dir;
    const std::string d = dir.path().toStdString() + "/";
    struct Row
    {
        const char *name;
        const char *language;
        const char *aff;
        const char *idx;
    };
    // The dictionary and the thesaurus fall back separately. cs_CZ keeps its own dictionary but
    // gets the English thesaurus. ru_UA has no dictionary of its own and gets en_US, yet it finds
    // the ru_RU thesaurus by its language. A name containing "../" gets English for both files.
    const Row rows[] = {
        {"Polish", "pl_PL", "/usr/share/hunspell/pl_PL.aff", "/usr/share/mythes/th_pl_PL_v2.idx"},
        {"Czech, no thesaurus", "cs_CZ", "/usr/share/hunspell/cs_CZ.aff", "/usr/share/mythes/th_en_US_v2.idx"},
        {"Russian", "ru_RU", "/usr/share/hunspell/ru_RU.aff", "/usr/share/mythes/th_ru_RU_v2.idx"},
        {"another country of the language", "ru_UA", "/usr/share/hunspell/en_US.aff",
         "/usr/share/mythes/th_ru_RU_v2.idx"},
        {"not installed", "xx_XX", "/usr/share/hunspell/en_US.aff", "/usr/share/mythes/th_en_US_v2.idx"},
        {"outside the folder", "../hunspell/pl_PL", "/usr/share/hunspell/en_US.aff",
         "/usr/share/mythes/th_en_US_v2.idx"},
        {"none chosen", "", "/usr/share/hunspell/en_US.aff", "/usr/share/mythes/th_en_US_v2.idx"},
    };
    for (const Row &r : rows) {
        EXPECT_EQ(findMainDictionary(d, r.language).aff, r.aff) << r.name;
        EXPECT_EQ(findThesaurus(d, r.language).idx, r.idx) << r.name;
    }
    // Known names give "Language (Country)", and a name that cannot be read comes back unchanged.
    EXPECT_EQ(dictionaryLanguageName("pl_PL"), QStringLiteral("Polish (Poland)"));
    EXPECT_EQ(dictionaryLanguageName("cs_CZ"), QStringLiteral("Czech (Czechia)"));
    EXPECT_EQ(dictionaryLanguageName("hyph_x"), QStringLiteral("hyph_x"));
}

TEST(SpellingFiles, DictionariesBesideAProgramInAFolderNamedOutsideTheCodePage)
{
    QTemporaryDir dir;
    // The folder name mixes letters outside the code page with a blank.
    const QString folder = dir.path() + QStringLiteral("/\u4e2d\u6587 \u0142");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::copy(QStringLiteral("/usr/share/hunspell/en_US.aff"), folder + QStringLiteral("/American.aff")));
    ASSERT_TRUE(QFile::copy(QStringLiteral("/usr/share/hunspell/en_US.dic"), folder + QStringLiteral("/American.dic")));
    // The code-page form of the path must still lead to the folder: the finder returns it
    // unchanged with the file name appended, and SpellDictionary opens the copied files through
    // it.
    const std::string d = cp1252::fromUnicode(folder) + "/";
    const DictionaryFiles files = findMainDictionary(d);
    EXPECT_EQ(files.aff, d + "American.aff");
    SpellDictionary dict(files);
    EXPECT_TRUE(dict.check("orchard"));
    EXPECT_FALSE(dict.check("orchrad"));
}

TEST(SpellingThesaurus, MeaningsOfAKnownWord)
{
    // Again a folder that does not exist, so the system en_US thesaurus is loaded. The count of
    // four meanings comes from that installed data.
    const Thesaurus th(findThesaurus("/nonexistent/"));
    const std::vector<ThesaurusMeaning> m = th.lookup("happy");
    ASSERT_EQ(m.size(), 4u);
    EXPECT_EQ(m[0].definition, "(adj) blessed (similar term)");
    EXPECT_TRUE(contains(m[0].synonyms, "blissful (similar term)"));
    EXPECT_TRUE(contains(m[1].synonyms, "felicitous"));
    // A capitalised word finds the lower-case entry. An unknown or empty word gives an empty list
    // rather than an error.
    EXPECT_EQ(th.lookup("Happy").size(), 4u) << "capitalised: the lower-case entry";
    EXPECT_TRUE(th.lookup("qwzxv").empty());
    EXPECT_TRUE(th.lookup("").empty());
}

// Debian's dictionary of a language: "/usr/share/hunspell/<name>.aff|dic".
DictionaryFiles systemDictionary(const char *name)
{
    const std::string base = std::string("/usr/share/hunspell/") + name;
    return {base + ".aff", base + ".dic"};
}

// Turns a UTF-8 literal in this source into the code-page form the spelling layer takes.
std::string text(const char *utf8)
{
    return cp1252::fromUnicode(QString::fromUtf8(utf8));
}

// Each dictionary takes the program's words (letters outside the code page
// carried as references) in its own encoding, and its suggestions come back
// whole. A word its encoding cannot hold is unknown until it is added.
TEST(SpellingLanguages, WordsReachEachDictionaryInItsEncoding)
{
    struct Row
    {
        const char *dictionary;
        const char *encoding;
        std::vector<const char *> known;
        const char *misspelt;
        const char *suggestion;
        // Set only for rows whose dictionary uses an 8-bit encoding; a UTF-8 dictionary can hold
        // any script, so its row has none.
        const char *foreign; // a word of a script the encoding lacks
    };
    const Row rows[] = {
        {"pl_PL", "ISO8859-2", {"łódka", "Łódź", "źdźbło", "żółty", "szczęśliwy"}, "łódkka", "łódka", "кошка"},
        {"cs_CZ", "UTF-8", {"Příliš", "žluťoučký", "kůň", "úpěl", "ďábelské"}, "žluťoučkký", "žluťoučký", nullptr},
        {"tr_TR", "UTF-8", {"güzel", "çiçek", "İstanbul", "ağaç", "ışık"}, "güzell", "güzel", nullptr},
        {"el_GR", "ISO8859-7", {"Καλημέρα", "κόσμε", "θάλασσα"}, "θάλλασσα", "θάλασσα", "łódka"},
        {"ru_RU", "UTF-8", {"Привет", "мир", "кошка", "ёжик"}, "кошкаа", "кошка", nullptr},
        {"uk_UA", "UTF-8", {"привіт", "їжак", "ґанок"}, "приівт", "привіт", nullptr},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.dictionary);
        const DictionaryFiles files = systemDictionary(r.dictionary);
        QFile aff(QString::fromStdString(files.aff));
        ASSERT_TRUE(aff.open(QIODevice::ReadOnly)) << "install the dictionary: scripts/install-deps";
        // This guards the row's premise. If an installed dictionary changes its SET encoding, the
        // row fails here instead of quietly testing a different case.
        ASSERT_TRUE(aff.readAll().contains("SET " + QByteArray(r.encoding))) << "the case this row stands for";
        SpellDictionary dict(files);
        for (const char *w : r.known)
            EXPECT_TRUE(dict.check(text(w))) << w;
        EXPECT_FALSE(dict.check(text(r.misspelt)));
        // The suggestion is compared in code-page form, so it has to survive decoding from the
        // dictionary's encoding and converting back.
        EXPECT_TRUE(contains(dict.suggest(text(r.misspelt)), text(r.suggestion)));
        // Decomposed letters (as some systems write them) are the same word.
        const QString decomposed = QString::fromUtf8(r.known.front()).normalized(QString::NormalizationForm_D);
        EXPECT_TRUE(dict.check(cp1252::fromUnicode(decomposed)));
        // The foreign word cannot be written in the dictionary's encoding: it is unknown and has
        // no suggestions, yet it can still be added and removed.
        if (r.foreign) {
            const std::string foreign = text(r.foreign);
            EXPECT_FALSE(dict.check(foreign));
            EXPECT_TRUE(dict.suggest(foreign).empty());
            dict.addWord(foreign);
            EXPECT_TRUE(dict.check(foreign));
            dict.removeWord(foreign);
            EXPECT_FALSE(dict.check(foreign));
        }
        // This dictionary is local to the loop iteration, so the added word needs no removal.
        const std::string added = text(r.misspelt);
        dict.addWord(added);
        EXPECT_TRUE(dict.check(added));
    }
}

TEST(SpellingLanguages, EncodingNamesOfTheEnginesFiles)
{
    struct Row
    {
        const char *name;
        const char *word;
        QByteArray bytes;
    };
    // Each row holds an encoding name as it may appear on a SET line, a word, and the bytes
    // expected for it. The second name carries a byte-order mark and a newline, which must be
    // ignored. The empty name means the engine's default.
    const Row rows[] = {
        {"UTF-8", "łódź", "\xC5\x82\xC3\xB3\x64\xC5\xBA"},
        {"\xEF\xBB\xBFUTF-8\n", "łódź", "\xC5\x82\xC3\xB3\x64\xC5\xBA"},
        {"ISO8859-2", "łódź", "\xB3\xF3\x64\xBC"},
        {"KOI8-R", "мир", "\xCD\xC9\xD2"},
        {"microsoft-cp1251", "мир", "\xEC\xE8\xF0"},
        {"", "café", "caf\xE9"}, // Hunspell's default: ISO8859-1
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        // encode answers an optional-like value that is empty when the text cannot be written in
        // that encoding; decode does the same for bytes it cannot read.
        const EngineCodec codec(r.name);
        const auto bytes = codec.encode(QString::fromUtf8(r.word));
        ASSERT_TRUE(bytes);
        EXPECT_EQ(QByteArray::fromStdString(*bytes), r.bytes);
        EXPECT_EQ(codec.decode(*bytes), QString::fromUtf8(r.word));
    }
    // A refusal is per call: after the Greek codec fails on a Polish word, it still encodes Greek.
    EXPECT_FALSE(EngineCodec("ISO8859-2").encode(u"κόσμε")) << "Greek is no Latin-2";
    const EngineCodec greek("ISO8859-7");
    EXPECT_FALSE(greek.encode(u"łódka"));
    EXPECT_TRUE(greek.encode(u"κόσμε")) << "an error does not stick to the codec";
    // A truncated multi-byte sequence makes decode fail instead of being dropped or replaced. An
    // unknown encoding name throws at construction.
    EXPECT_FALSE(EngineCodec("UTF-8").decode("\xC5")) << "a cut sequence";
    EXPECT_THROW(EngineCodec("NO-SUCH-CODE"), SpellingError);
}

// Thesauri in an 8-bit encoding and in UTF-8 with a byte-order mark: the
// word goes in and the meanings come out whole.
TEST(SpellingLanguages, ThesaurusOfALanguageOutsideTheCodePage)
{
    struct Row
    {
        const char *name;
        const char *word;
        const char *synonym;
    };
    const Row rows[] = {
        {"th_pl_PL_v2", "Szczęśliwy", "uśmiechnięty (pojęcie podrzędne)"},
        {"th_ru_RU_v2", "счастливый", "благополучный"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        const std::string base = std::string("/usr/share/mythes/") + r.name;
        const Thesaurus th({base + ".idx", base + ".dat"});
        // The word goes in, and the synonyms are compared, in code-page form. The Polish word is
        // capitalised and relies on the lower-case lookup.
        const std::vector<ThesaurusMeaning> meanings = th.lookup(text(r.word));
        ASSERT_FALSE(meanings.empty()) << "install the thesaurus: scripts/install-deps";
        bool found = false;
        // The synonym may sit under any meaning, because the order of meanings is not asserted.
        for (const ThesaurusMeaning &m : meanings)
            found = found || contains(m.synonyms, text(r.synonym));
        EXPECT_TRUE(found);
    }
}

TEST(SpellingWords, SplitsAtUnicodeWordBoundaries)
{
    struct Row
    {
        const char *name;
        QString text;
        std::vector<QString> words;
    };
    const Row rows[] = {
        {"blanks and punctuation", u"One, two;three."_qs, {u"One"_qs, u"two"_qs, u"three"_qs}},
        {"apostrophes and hyphens inside",
         u"don't it\u2019s well-known 'quoted' -dash"_qs,
         {u"don't"_qs, u"it\u2019s"_qs, u"well-known"_qs, u"quoted"_qs, u"dash"_qs}},
        {"code page letters", u"café Šemik naïve"_qs, {u"café"_qs, u"Šemik"_qs, u"naïve"_qs}},
        {"digits", u"route 66 and B2B"_qs, {u"route"_qs, u"66"_qs, u"and"_qs, u"B2B"_qs}},
        {"no-break space and times sign split", u"a\u00a0b×c"_qs, {u"a"_qs, u"b"_qs, u"c"_qs}},
        {"Polish", u"Łódźka, źdźbło!"_qs, {u"Łódźka"_qs, u"źdźbło"_qs}},
        {"Czech", u"Příliš žluťoučký kůň"_qs, {u"Příliš"_qs, u"žluťoučký"_qs, u"kůň"_qs}},
        {"Turkish with its apostrophe", u"İstanbul'da ığdır."_qs, {u"İstanbul'da"_qs, u"ığdır"_qs}},
        {"Greek", u"Καλημέρα κόσμε;"_qs, {u"Καλημέρα"_qs, u"κόσμε"_qs}},
        {"Cyrillic beside Latin", u"happy,счастливый-кот(cat)"_qs, {u"happy"_qs, u"счастливый-кот"_qs, u"cat"_qs}},
        {"Ukrainian apostrophe letter", u"мʼята"_qs, {u"мʼята"_qs}},
        {"decomposed accents stay in the word", u"e\u0301te\u0301 fin"_qs, {u"e\u0301te\u0301"_qs, u"fin"_qs}},
        {"letters beyond the 16-bit range", u"\U0001D400\U0001D401 x"_qs, {u"\U0001D400\U0001D401"_qs, u"x"_qs}},
        {"empty", QString(), {}},
    };
    for (const Row &r : rows) {
        std::vector<QString> got;
        // splitWords gives a start and a length in UTF-16 units, so the words are cut with mid.
        // Each letter beyond the 16-bit range takes two units and stays inside one word.
        for (const TextWord &w : splitWords(r.text))
            got.push_back(r.text.mid(w.start, w.length));
        EXPECT_EQ(got, r.words) << r.name;
    }
}

TEST(SpellingWords, TheWordAtAPosition)
{
    // Indexes in t: Łódź takes 0 to 3 and the comma is at 4, кот takes 6 to 8, blanks sit at 9 and
    // 10, and happy takes 11 to 15, so the length is 16.
    const QString t = u"Łódź, кот  happy"_qs;
    struct Row
    {
        qsizetype at;
        QString word;
    };
    // A position just after a word (4, 9, and 16, the text length) still answers that word.
    // Position 10 touches no word and gives an empty one.
    const Row rows[] = {
        {0, u"Łódź"_qs},   {2, u"Łódź"_qs},   {4, u"Łódź"_qs}, // start, inside, right after
        {6, u"кот"_qs},    {9, u"кот"_qs},    {10, QString()}, // between two blanks: none
        {11, u"happy"_qs}, {16, u"happy"_qs},
    };
    for (const Row &r : rows) {
        const TextWord w = wordAt(t, r.at);
        EXPECT_EQ(t.mid(w.start, w.length), r.word) << r.at;
    }
}

} // namespace
