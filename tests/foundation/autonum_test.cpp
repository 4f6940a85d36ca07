// Record ids and SQL helpers, in this process and across real processes.
#include "foundation/IdGenerator.h"
#include "foundation/Schema.h"
#include "schema_fixture.h"
#include "schema_workers.h"

#include <QProcess>
#include <QStandardPaths>

#include <algorithm>

namespace {

// Adds the full schema to the fixture's database, so every test starts with the stock rows, whose
// six styles have already drawn 1001 to 1006.
class AutoNumDb : public SchemaDb
{
protected:
    void SetUp() override
    {
        SchemaDb::SetUp();
        createOrUpgradeSchema();
    }
};

TEST_F(AutoNumDb, DrawsCountOnFromTheSeedsAndKeepOneRow)
{
    // The six stock styles took 1001 to 1006.
    for (int expected = 1007; expected < 1012; ++expected) {
        // Each draw returns the next number, and AutoNum keeps exactly one row, which holds the
        // number just drawn.
        EXPECT_EQ(nextAutoNumber(), expected);
        EXPECT_EQ(scalar("SELECT count(*) FROM AutoNum"), 1);
        EXPECT_EQ(scalar("SELECT auto_num FROM AutoNum"), expected);
    }
    // An empty table name means AutoNum, and the name is matched without regard to letter case.
    EXPECT_EQ(idGenerator()->nextNumber(""), 1012) << "no name means AutoNum";
    EXPECT_EQ(idGenerator()->nextNumber("AUTONUM"), 1013);

    // Deleting the row never lowers the counter.
    idGenerator()->execSql("DELETE FROM AutoNum");
    // The draw after the delete continues at 1014, so the number does not come only from the row
    // that was deleted.
    EXPECT_EQ(nextAutoNumber(), 1014);
}

// Other tables, unknown names, extra SQL after the name, a trailing blank and a name with one
// letter changed to "_" are all refused with SqliteError; the unchanged style count and the next
// draw of 1007 show that none of them changed anything.
TEST_F(AutoNumDb, OnlyCounterTablesGoIntoTheSql)
{
    const int64_t stylesBefore = scalar("SELECT count(*) FROM PublishStyles");
    for (const char *name :
         {"Library", "PublishStyles", "Missing", "AutoNum; DROP TABLE PublishStyles", "AutoNum ", "Auto_um"}) {
        EXPECT_THROW(idGenerator()->nextNumber(name), SqliteError) << name;
    }
    EXPECT_EQ(scalar("SELECT count(*) FROM PublishStyles"), stylesBefore);
    EXPECT_EQ(nextAutoNumber(), 1007) << "the refused draws took no number";
}

// Two draws inside an open transaction leave it open. When the transaction is destroyed without
// commit, 1007 and 1008 are undone with it, so the next draw is 1007 again; after a committed draw
// of 1008 the next draw is 1009.
TEST_F(AutoNumDb, ADrawInsideATransactionIsPartOfIt)
{
    {
        SqliteTransaction t(db());
        EXPECT_EQ(nextAutoNumber(), 1007);
        EXPECT_EQ(nextAutoNumber(), 1008);
        EXPECT_TRUE(db().inTransaction()) << "a savepoint, not a commit of the caller's work";
    }
    EXPECT_EQ(nextAutoNumber(), 1007) << "rolled back together with the rows that used it";
    {
        SqliteTransaction t(db());
        EXPECT_EQ(nextAutoNumber(), 1008);
        t.commit();
    }
    EXPECT_EQ(nextAutoNumber(), 1009);
}

// Table names match regardless of case, and a near miss, an unknown name or an empty name all give
// an empty version.
TEST_F(AutoNumDb, TableVersions)
{
    struct Row
    {
        const char *table;
        const char *version;
    };
    const Row rows[] = {
        {"AutoNum", "1.0"},       {"ItemCategories", "1.0"},
        {"PublishStyles", "1.0"}, {"Publishers", "1.4"},
        {"Library", "1.0"},       {"WorkPad", "1.0"},
        {"workpad", "1.0"},       {"Missing", ""},
        {"Work_ad", ""},          {"", ""},
    };
    for (const auto &r : rows)
        EXPECT_EQ(idGenerator()->tableVersion(r.table), r.version) << r.table;
}

TEST_F(AutoNumDb, ExecSqlRunsWindows1252Scripts)
{
    // Two statements separated by ";" and a CRLF; the ";" inside the quoted text does not split
    // them. The bytes 0xE9, 0xE8 and 0x80 must be read back exactly as written.
    idGenerator()->execSql("INSERT INTO ItemCategories VALUES ('caf\xe9; cr\xe8me');\r\n"
                           "INSERT INTO ItemCategories VALUES ('\x80');");
    // rowid > 4 selects only the two rows inserted here.
    EXPECT_EQ(column("SELECT Title FROM ItemCategories WHERE rowid > 4"),
              (std::vector<std::string>{"caf\xe9; cr\xe8me", "\x80"}));
    EXPECT_THROW(idGenerator()->execSql("DELETE FROM Nowhere"), SqliteError);
}

TEST(AutoNumHelper, WithoutADatabaseEveryCallFails)
{
    // No database is ever set on this helper, so each call must throw, and the message names the
    // database given to the constructor.
    IdGenerator helper("PLRDB");
    EXPECT_EQ(helper.databaseName(), "PLRDB");
    try {
        helper.nextNumber("AutoNum");
        FAIL() << "drew without a database";
    } catch (const SqliteError &e) {
        EXPECT_STREQ(e.what(), "Database \"PLRDB\" is not open");
    }
    EXPECT_THROW(helper.tableVersion("AutoNum"), SqliteError);
    EXPECT_THROW(helper.execSql("SELECT 1"), SqliteError);
}

TEST(BuildFieldList, InsertAndUpdateForms)
{
    struct Row
    {
        const char *name;
        bool forInsert;
        std::vector<std::string> entries;
        const char *expected;
    };
    // Entries alternate name, value. The insert form is padded with spaces on both sides, the
    // update form is not, and values go in exactly as given, with no quoting added.
    const Row rows[] = {
        {"insert", true, {"A", "1", "B", "'x'"}, " (A, B) VALUES (1, 'x') "},
        {"update", false, {"A", "1", "B", "'x'"}, "A = 1, B = 'x'"},
        {"insert, empty", true, {}, " () VALUES () "},
        {"update, empty", false, {}, ""},
        {"values as given", true, {"T", "'it''s'", "N", "NULL"}, " (T, N) VALUES ('it''s', NULL) "},
        {"one pair", false, {"A", "NULL"}, "A = NULL"},
    };
    for (const auto &r : rows)
        EXPECT_EQ(buildFieldList(r.forInsert, r.entries), r.expected) << r.name;
    // Each single quote is doubled and the whole is wrapped in quotes: "it's ''" gives 'it''s
    // ''''' .
    EXPECT_EQ(sqlQuoted("it's ''"), "'it''s '''''");
}

// Two real processes drawing at the same moment never get the same id.
TEST_F(AutoNumDb, TwoProcessesDrawDistinctIds)
{
    Workers workers;
    // Each worker is a separate process on the same database file and draws 5000 ids.
    workers.start(dbPath(), 5000);
    workers.start(dbPath(), 5000);
    ASSERT_NO_FATAL_FAILURE(workers.go());
    const auto ids = workers.finish();
    ASSERT_EQ(ids.size(), 2u);
    std::set<int64_t> all;
    for (const auto &mine : ids) {
        EXPECT_EQ(mine.size(), 5000u);
        // Ids must rise within each process, though the two processes' ids may interleave.
        EXPECT_TRUE(std::is_sorted(mine.begin(), mine.end()));
        all.insert(mine.begin(), mine.end());
    }
    ASSERT_EQ(all.size(), 10000u);
    EXPECT_EQ(*all.begin(), 1007);
    // 10000 distinct ids from 1007 to 11006 are exactly every number in that range.
    EXPECT_EQ(*all.rbegin(), 11006) << "no number skipped or given twice";
    EXPECT_EQ(nextAutoNumber(), 11007);
}

// The sqlite3 shell holds the write lock for 3 s; the draws of two processes
// wait for it under the busy time-out, then all succeed.
TEST_F(AutoNumDb, DrawsWaitForAnotherWriterInsteadOfFailing)
{
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    ASSERT_FALSE(shell.isEmpty()) << "the sqlite3 shell is needed";
    QProcess holder;
    holder.start(shell, {QStringLiteral("-bail"), dbPath()});
    ASSERT_TRUE(holder.waitForStarted(10000));
    holder.write("BEGIN IMMEDIATE;\n"
                 "INSERT INTO ItemCategories VALUES ('held');\n"
                 ".shell echo locked\n"
                 ".shell sleep 3\n"
                 "COMMIT;\n");
    holder.closeWriteChannel();
    // "locked" is printed only after BEGIN IMMEDIATE holds the write lock, so the workers start
    // while the lock is held.
    while (!holder.readAllStandardOutput().contains("locked"))
        ASSERT_TRUE(holder.waitForReadyRead(30000)) << holder.readAllStandardError().toStdString();

    Workers workers;
    workers.start(dbPath(), 5000);
    workers.start(dbPath(), 5000);
    ASSERT_NO_FATAL_FAILURE(workers.go());
    const auto ids = workers.finish();
    ASSERT_TRUE(holder.waitForFinished(30000));
    EXPECT_EQ(holder.exitCode(), 0) << holder.readAllStandardError().toStdString();

    std::set<int64_t> all;
    for (const auto &mine : ids) {
        EXPECT_EQ(mine.size(), 5000u);
        all.insert(mine.begin(), mine.end());
    }
    EXPECT_EQ(all.size(), 10000u);
    // The holder's row is present exactly once, so its transaction was committed alongside the
    // workers' draws.
    EXPECT_EQ(scalar("SELECT count(*) FROM ItemCategories WHERE Title = 'held'"), 1);
}

} // namespace
