// The spelling layer against the real Hunspell and MyThes engines with
// Debian's en_US dictionary and thesaurus.
#include "platform/Spelling.h"
#include "platform/Cp1252.h"

#include <QTemporaryDir>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

bool contains(const std::vector<std::string> &v, const std::string &s)
{
    return std::find(v.begin(), v.end(), s) != v.end();
}

class Spelling : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { dict = new SpellDictionary(findMainDictionary("/nonexistent/")); }
    static void TearDownTestSuite()
    {
        delete dict;
        dict = nullptr;
    }
    static SpellDictionary *dict;
};
SpellDictionary *Spelling::dict = nullptr;

TEST_F(Spelling, ChecksWordsInTheCodePage)
{
    struct Row
    {
        const char *name;
        std::string word;
        bool known;
    };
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
    for (const Row &r : rows)
        EXPECT_EQ(dict->check(r.word), r.known) << r.name;
}

TEST_F(Spelling, SuggestsAndLearnsWords)
{
    EXPECT_TRUE(contains(dict->suggest("recieve"), "receive"));
    EXPECT_TRUE(contains(dict->suggest("teh"), "the"));
    // Words cross to the UTF-8 dictionary and back in the code page.
    EXPECT_FALSE(dict->check("caf\xE9"));
    dict->addWord("caf\xE9");
    EXPECT_TRUE(dict->check("caf\xE9"));
    EXPECT_TRUE(contains(dict->suggest("cafz\xE9"), "caf\xE9"));
    dict->removeWord("caf\xE9");
    EXPECT_FALSE(dict->check("Pelorra"));
    dict->addWord("Pelorra");
    EXPECT_TRUE(dict->check("Pelorra"));
    dict->removeWord("Pelorra");
    EXPECT_FALSE(dict->check("Pelorra"));
}

TEST(SpellingFiles, MissingFilesAreAnError)
{
    EXPECT_THROW(SpellDictionary({"/nonexistent/x.aff", "/nonexistent/x.dic"}), SpellingError);
    EXPECT_THROW(Thesaurus({"/nonexistent/x.idx", "/nonexistent/x.dat"}), SpellingError);
}

TEST(SpellingFiles, LocalFilesWinOverTheSystemOnes)
{
    QTemporaryDir dir;
    const std::string d = dir.path().toStdString() + "/";
    EXPECT_EQ(findMainDictionary(d).aff, "/usr/share/hunspell/en_US.aff");
    EXPECT_EQ(findThesaurus(d).dat, "/usr/share/mythes/th_en_US_v2.dat");
    for (const char *name : {"American.aff", "American.dic", "Roget.idx", "Roget.dat"}) {
        QFile f(dir.path() + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(findMainDictionary(d).dic, d + "American.dic");
    EXPECT_EQ(findThesaurus(d).idx, d + "Roget.idx");
}

TEST(SpellingFiles, DictionariesBesideAProgramInAFolderNamedOutsideTheCodePage)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/\u4e2d\u6587 \u0142");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::copy(QStringLiteral("/usr/share/hunspell/en_US.aff"), folder + QStringLiteral("/American.aff")));
    ASSERT_TRUE(QFile::copy(QStringLiteral("/usr/share/hunspell/en_US.dic"), folder + QStringLiteral("/American.dic")));
    const std::string d = cp1252::fromUnicode(folder) + "/";
    const DictionaryFiles files = findMainDictionary(d);
    EXPECT_EQ(files.aff, d + "American.aff");
    SpellDictionary dict(files);
    EXPECT_TRUE(dict.check("orchard"));
    EXPECT_FALSE(dict.check("orchrad"));
}

TEST(SpellingThesaurus, MeaningsOfAKnownWord)
{
    const Thesaurus th(findThesaurus("/nonexistent/"));
    const std::vector<ThesaurusMeaning> m = th.lookup("happy");
    ASSERT_EQ(m.size(), 4u);
    EXPECT_EQ(m[0].definition, "(adj) blessed (similar term)");
    EXPECT_TRUE(contains(m[0].synonyms, "blissful (similar term)"));
    EXPECT_TRUE(contains(m[1].synonyms, "felicitous"));
    EXPECT_EQ(th.lookup("Happy").size(), 4u) << "capitalised: the lower-case entry";
    EXPECT_TRUE(th.lookup("qwzxv").empty());
    EXPECT_TRUE(th.lookup("").empty());
}

TEST(SpellingWords, SplitsAndFoldsCase)
{
    struct Row
    {
        const char *name;
        std::string text;
        std::vector<std::string> words;
    };
    const Row rows[] = {
        {"blanks and punctuation", "One, two;three.", {"One", "two", "three"}},
        {"apostrophes and hyphens inside", "don't it\x92s well-known 'quoted' -dash", {"don't", "it\x92s", "well-known", "quoted", "dash"}},
        {"code page letters", "caf\xE9 \x8A" "emik na\xEF" "ve", {"caf\xE9", "\x8A" "emik", "na\xEF" "ve"}},
        {"digits", "route 66 and B2B", {"route", "66", "and", "B2B"}},
        {"no-break space and times sign split", "a\xA0" "b\xD7" "c", {"a", "b", "c"}},
        {"empty", "", {}},
    };
    for (const Row &r : rows) {
        std::vector<std::string> got;
        for (const TextWord &w : splitWords(r.text))
            got.push_back(r.text.substr(w.start, w.length));
        EXPECT_EQ(got, r.words) << r.name;
    }
    EXPECT_EQ(lowerWord("\xC9T\xC9 \x8A\x9F"), "\xE9t\xE9 \x9A\xFF");
    EXPECT_EQ(upperWord("\xE9t\xE9 \x9A\xFF \xF7"), "\xC9T\xC9 \x8A\x9F \xF7");
}

} // namespace
