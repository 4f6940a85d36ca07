// Text indexes: the word rules alone, then the FTS5 index on a real file.
#include "platform/database/SqliteDatabase.h"
#include "platform/database/SqliteTextIndex.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Every test here uses these rules. A byte in separators splits words. A byte in wordChars is
// kept. Any other byte is dropped without splitting, so "don't" gives "dont". Stop words match
// whole words in any case. For example, "The Quick, brown-fox." loses "The" as a stop word, splits
// at the blank, comma, minus and dot, and folds to quick, brown, fox. The fixture and the bulk
// test use the same rules, so a change here changes every expected vocabulary.
TextIndexRules testRules()
{
    TextIndexRules r;
    // The 0xA0 byte is a separator, so "one\xA0two" gives two words instead of one.
    r.separators = " ,.-\xA0";
    // The three bytes above 0x7F are listed only so rows can show they pass through unfolded;
    // folding touches A-Z alone.
    r.wordChars = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz\xC9\xE9\x80";
    // The stop words are listed in mixed case, and "of THE Of the" yields nothing, so matching
    // ignores case on both sides.
    r.stopWords = {"THE", "of"};
    return r;
}

// Checks textIndexWords on its own, with no database; each row gives the words in the order they
// occur.
TEST(TextIndexWords, FollowTheRules)
{
    struct Row
    {
        const char *name;
        std::string text;
        std::vector<std::string> words;
    };
    // The control-byte row is built from two literals because a hex escape keeps taking hex
    // digits, so "\x01b" would be one escape.
    const Row rows[] = {
        {"separators and folding", "The Quick, brown-fox.", {"quick", "brown", "fox"}},
        {"stop words ignore case", "of THE Of the", {}},
        {"a stop word only as a whole word", "theory often", {"theory", "often"}},
        {"other bytes are left out, not split", "don't (x)", {"dont", "x"}},
        {"only left-out bytes", "!!! ??", {}},
        {"only ASCII letters fold", "CAF\xC9 caf\xE9 \x80uro", {"caf\xC9", "caf\xE9", "\x80uro"}},
        {"a control byte not listed is left out",
         std::string("a\x01"
                     "b"),
         {"ab"}},
        {"no-break space separates", "one\xA0two", {"one", "two"}},
        {"empty", "", {}},
    };
    for (const auto &r : rows)
        EXPECT_EQ(textIndexWords(testRules(), r.text), r.words) << r.name;
}

// Each test gets a new temporary directory and database file. Docs gets row 1 before
// createTextIndex runs, so that row shows creation indexes rows already present. Only Title and
// Body are indexed; Other is not.
class TextIndexFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_db = std::make_unique<SqliteDatabase>(path());
        // Id is the primary key that the index reports back as the row's key.
        m_db->executeScript("CREATE TABLE Docs (Id integer, Title text, Body text, Other text, PRIMARY KEY (\"Id\"));"
                            "INSERT INTO Docs VALUES (1, 'The quick brown fox', 'jumps over', 'zebra');");
        createTextIndex(*m_db, "Docs", "Id", {"Title", "Body"}, testRules());
    }
    // The path is kept so a second connection can open the same file.
    QString path() const { return m_dir.filePath(QStringLiteral("idx.db")); }

    // Takes the connection as a parameter so the same insert can run through another connection;
    // Other is left unset.
    void insert(SqliteDatabase &db, int id, const std::string &title, const std::string &body)
    {
        SqliteStatement s(db, "INSERT INTO Docs (Id, Title, Body) VALUES (?1, ?2, ?3)");
        s.bindInt(1, id);
        s.bindText(2, title);
        s.bindText(3, body);
        s.execute();
    }
    // Returns the keys of the rows holding every word, in the ascending order the expectations
    // use.
    std::vector<int64_t> find(const std::string &words) { return searchTextIndex(*m_db, "Docs", words); }

    // SQLite's fts5vocab table in 'row' mode lists each distinct term of Docs_TextIndex once. IF
    // NOT EXISTS lets one test call this several times, and ORDER BY makes the comparison
    // independent of storage order.
    std::vector<std::string> vocabulary()
    {
        m_db->executeScript(
            "CREATE VIRTUAL TABLE IF NOT EXISTS temp.vocab USING fts5vocab(main, Docs_TextIndex, 'row')");
        SqliteStatement q(*m_db, "SELECT term FROM temp.vocab ORDER BY term");
        std::vector<std::string> terms;
        while (q.step())
            terms.push_back(q.columnText(0));
        return terms;
    }

    // m_dir is declared before m_db, so m_db is destroyed first and the database closes before the
    // directory is removed.
    QTemporaryDir m_dir;
    std::unique_ptr<SqliteDatabase> m_db;
};

TEST_F(TextIndexFile, RowsAreFoundByTheirWords)
{
    // "of" and "the" in this title are stop words, which is why the vocabulary below has "year"
    // but neither of them.
    insert(*m_db, 2, "Caf\xE9 of the year", "brown bread");
    EXPECT_EQ(find("fox"), std::vector<int64_t>{1}) << "a row that was there before the index";
    // The query is folded like the text, so "BROWN" matches "brown" in both rows.
    EXPECT_EQ(find("BROWN"), (std::vector<int64_t>{1, 2}));
    EXPECT_EQ(find("brown bread"), std::vector<int64_t>{2}) << "every word must occur";
    EXPECT_EQ(find("caf\xE9"), std::vector<int64_t>{2});
    EXPECT_EQ(find("zebra"), std::vector<int64_t>{}) << "a column outside the index";
    EXPECT_EQ(find("the"), std::vector<int64_t>{}) << "stop words are not indexed";
    EXPECT_EQ(find("the fox"), std::vector<int64_t>{1}) << "and are ignored in a search";
    // An empty query finds no rows, neither all of them nor an error.
    EXPECT_EQ(find(""), std::vector<int64_t>{});
    // "brown" occurs in both rows but is listed once; "zebra" from Other never appears.
    EXPECT_EQ(vocabulary(),
              (std::vector<std::string>{"bread", "brown", "caf\xE9", "fox", "jumps", "over", "quick", "year"}));
}

TEST_F(TextIndexFile, QuerySyntaxInTheWordsIsPlainText)
{
    // Under the rules, quotes, '*' and ':' are dropped without splitting. The title indexes say,
    // near, or, and, and the body indexes xy and column.
    insert(*m_db, 2, "say \"NEAR\" OR AND", "x*y col:umn");
    // Each input is reduced to plain words before FTS5 sees it, so no FTS5 operator or syntax
    // error can come from it.
    for (const char *words : {"\"NEAR\"", "fox\" OR \"x", "x*y", "col:umn", "NEAR(", "OR", "AND", "^fox", "-fox"}) {
        EXPECT_NO_THROW(find(words)) << words;
    }
    EXPECT_EQ(find("near"), std::vector<int64_t>{2});
    EXPECT_EQ(find("OR"), std::vector<int64_t>{2});
    // The quotes are dropped, leaving fox, or and near, all of which must occur. Row 1 lacks
    // "near" and row 2 lacks "fox", so nothing matches.
    EXPECT_EQ(find("fox\" OR \"near"), std::vector<int64_t>{}) << "no OR is made of the quotes";
    EXPECT_EQ(find("-fox"), std::vector<int64_t>{1}) << "a separator, not a NOT";
}

TEST_F(TextIndexFile, TriggersFollowUpdatesAndDeletes)
{
    insert(*m_db, 2, "red apple", "");
    // The update trigger removes the old words as well as adding the new ones.
    m_db->executeScript("UPDATE Docs SET Title = 'green apple' WHERE Id = 2");
    EXPECT_EQ(find("red"), std::vector<int64_t>{});
    EXPECT_EQ(find("green"), std::vector<int64_t>{2});
    // Changing the key moves the index entry to the new key.
    m_db->executeScript("UPDATE Docs SET Id = 5 WHERE Id = 2");
    EXPECT_EQ(find("green"), std::vector<int64_t>{5});
    // Changing only a column outside the index must not add its words for row 1.
    m_db->executeScript("UPDATE Docs SET Other = 'apple' WHERE Id = 1");
    EXPECT_EQ(find("apple"), std::vector<int64_t>{5});
    m_db->executeScript("DELETE FROM Docs WHERE Id = 5");
    EXPECT_EQ(find("apple"), std::vector<int64_t>{});
    m_db->executeScript("DELETE FROM Docs");
    EXPECT_EQ(vocabulary(), std::vector<std::string>{});
    // The FTS5 'integrity-check' command compares the index with its content and reports an error
    // when they differ.
    m_db->executeScript("INSERT INTO Docs_TextIndex (Docs_TextIndex) VALUES ('integrity-check')");
}

// Inserts through a second connection on the same file. The inner scope closes that connection
// before m_db reads. "of the fox" indexes only "fox", so row 3 shows the triggers apply the same
// stop words.
TEST_F(TextIndexFile, AnotherConnectionWritesWithTheSameRules)
{
    {
        SqliteDatabase other(path());
        insert(other, 3, "Other process", "of the fox");
    }
    EXPECT_EQ(find("fox"), (std::vector<int64_t>{1, 3}));
    EXPECT_EQ(find("process"), std::vector<int64_t>{3});
    m_db->executeScript("INSERT INTO Docs_TextIndex (Docs_TextIndex) VALUES ('integrity-check')");
}

TEST_F(TextIndexFile, CreationRolledBackLeavesNoIndex)
{
    m_db->executeScript("CREATE TABLE Notes (Id integer PRIMARY KEY, Body text)");
    try {
        // The transaction ends by an exception without a commit, and the expectations below
        // require that to undo the index creation.
        SqliteTransaction t(*m_db);
        createTextIndex(*m_db, "Notes", "Id", {"Body"}, testRules());
        throw std::runtime_error("midway");
    } catch (const std::runtime_error &) {
    }
    // Counts schema objects whose names start with Notes, apart from the table itself.
    SqliteStatement q(*m_db, "SELECT count(*) FROM sqlite_schema WHERE name LIKE 'Notes%' AND name <> 'Notes'");
    ASSERT_TRUE(q.step());
    EXPECT_EQ(q.columnInt(0), 0) << "neither the index nor its triggers";
    q.reset();
    // Notes still takes rows, so no trigger is left behind that points at a missing index.
    m_db->executeScript("INSERT INTO Notes VALUES (1, 'works without')");

    // A table name holding SQL is refused with SqliteError instead of being run.
    EXPECT_THROW(createTextIndex(*m_db, "Notes; DROP TABLE Docs", "Id", {"Body"}, testRules()), SqliteError);
    // Rules with a stop word holding a single quote are refused with SqliteError as well.
    EXPECT_THROW(createTextIndex(*m_db, "Notes", "Id", {"Body"}, TextIndexRules{"", "", {"it's"}}), SqliteError);
}

// Bulk changes leave the index as the triggers would have, keep the triggers
// for later writes, and roll back whole.
TEST_F(TextIndexFile, BulkChangesIndexLikeTheTriggers)
{
    // The keys fall in three runs (10-12, 20, 30-31), so each run has to be indexed.
    const std::vector<int64_t> keys = {10, 11, 12, 20, 30, 31};
    // The callback does the inserts. afterwards the index must hold exactly what the triggers
    // would have added for the listed keys.
    addRowsInBulk(*m_db, "Docs", "Id", keys, [&] {
        for (int64_t k : keys)
            insert(*m_db, static_cast<int>(k), "bulk row " + std::to_string(k), k % 2 ? "odd" : "even");
    });
    EXPECT_EQ(find("bulk"), (std::vector<int64_t>{10, 11, 12, 20, 30, 31})) << "every run of keys";
    EXPECT_EQ(find("odd"), (std::vector<int64_t>{11, 31}));
    EXPECT_EQ(find("fox"), std::vector<int64_t>{1}) << "rows there before are indexed once";
    m_db->executeScript("INSERT INTO Docs_TextIndex (Docs_TextIndex) VALUES ('integrity-check')");

    insert(*m_db, 40, "after the bulk", "");
    EXPECT_EQ(find("after"), std::vector<int64_t>{40}) << "the insert trigger is back";

    // The exception from the callback comes out of addRowsInBulk, and row 50 ends up neither in
    // the table's search results nor in the index.
    EXPECT_THROW(addRowsInBulk(*m_db, "Docs", "Id", {50},
                               [&] {
                                   insert(*m_db, 50, "lost row", "");
                                   throw std::runtime_error("midway");
                               }),
                 std::runtime_error);
    EXPECT_EQ(find("lost"), std::vector<int64_t>{});
    insert(*m_db, 51, "lost after all", "");
    EXPECT_EQ(find("lost"), std::vector<int64_t>{51}) << "a failed bulk insert keeps the trigger";

    {
        // The transaction is never committed, so the bulk delete is rolled back on leaving the
        // scope.
        SqliteTransaction t(*m_db);
        deleteAllRowsInBulk(*m_db, "Docs");
    }
    EXPECT_EQ(find("fox"), std::vector<int64_t>{1}) << "a rolled-back delete keeps rows and index";
    deleteAllRowsInBulk(*m_db, "Docs");
    EXPECT_EQ(vocabulary(), std::vector<std::string>{});
    m_db->executeScript("INSERT INTO Docs_TextIndex (Docs_TextIndex) VALUES ('integrity-check')");
    // An insert followed by a delete leaving an empty vocabulary shows both triggers work again.
    insert(*m_db, 60, "fresh", "");
    m_db->executeScript("DELETE FROM Docs WHERE Id = 60");
    EXPECT_EQ(vocabulary(), std::vector<std::string>{}) << "the delete trigger is back";

    // A table without an index takes the rows all the same.
    m_db->executeScript("CREATE TABLE Plain (Id integer PRIMARY KEY, Body text)");
    addRowsInBulk(*m_db, "Plain", "Id", {1}, [&] { m_db->executeScript("INSERT INTO Plain VALUES (1, 'x')"); });
    deleteAllRowsInBulk(*m_db, "Plain");
    // A table name holding SQL is refused here too.
    EXPECT_THROW(deleteAllRowsInBulk(*m_db, "Plain; DROP TABLE Docs"), SqliteError);
}

} // namespace
