// The database layer on real SQLite files.
#include "platform/database/SqliteDatabase.h"
#include "platform/database/SqliteTableVersion.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimeZone>

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

// Each test gets a fresh temporary folder. path() names the same file on every call, so two
// SqliteDatabase objects opened on it share one database.
class SqliteFile : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString path() const { return m_dir.filePath(QStringLiteral("test.db")); }

    // Both helpers read column 0 of the first row only. The ResetGuard resets the statement when
    // the helper returns, so no read is left open; a missing row is reported, but the column is
    // read anyway.
    static int64_t count(SqliteDatabase &db, const std::string &sql)
    {
        SqliteStatement q(db, sql);
        SqliteStatement::ResetGuard guard(q);
        EXPECT_TRUE(q.step()) << sql;
        return q.columnInt64(0);
    }
    static std::string text(SqliteDatabase &db, const std::string &sql)
    {
        SqliteStatement q(db, sql);
        SqliteStatement::ResetGuard guard(q);
        EXPECT_TRUE(q.step()) << sql;
        return q.columnText(0);
    }

    QTemporaryDir m_dir;
};

TEST_F(SqliteFile, OpensInWalModeWithABusyTimeOut)
{
    SqliteDatabase db(path());
    EXPECT_EQ(text(db, "PRAGMA journal_mode"), "wal");
    EXPECT_EQ(count(db, "PRAGMA synchronous"), 1) << "NORMAL";
    EXPECT_EQ(db.busyTimeout(), kDefaultBusyTimeoutMs);
}

// A wait for another connection's lock goes in slices to the connection's
// wait, is told once when it ends, and gives up as busy after the time-out.
TEST_F(SqliteFile, AWaitForALockGoesInSlicesAndEndsAtTheTimeOut)
{
    SqliteDatabase db(path());
    db.executeScript("CREATE TABLE t (v integer)");
    int slices = 0, ended = 0;
    qint64 slept = 0;
    // The first callback gets each slice's length in milliseconds and really sleeps, so the
    // elapsed time is real. The second callback fires when the wait ends. More than 10 slices
    // within the 300 ms time-out means slices average under 30 ms.
    db.setBusyWait({[&](int ms) {
                        ++slices;
                        slept += ms;
                        QThread::msleep(ulong(ms));
                    },
                    [&] { ++ended; }});
    db.setBusyTimeout(300);
    SqliteDatabase other(path());
    // Constructing the transaction takes the write lock on the other connection, so db's INSERT
    // has to wait for it.
    SqliteTransaction writer(other);
    QElapsedTimer clock;
    clock.start();
    try {
        db.executeScript("INSERT INTO t VALUES (1)");
        ADD_FAILURE() << "the write went through a held lock";
    } catch (const SqliteError &e) {
        // Masking with 0xff drops the extended part of the result code, leaving the primary
        // SQLITE_BUSY.
        EXPECT_EQ(e.code() & 0xff, SQLITE_BUSY);
    }
    EXPECT_GE(clock.elapsed(), 300);
    EXPECT_GT(slices, 10);
    EXPECT_GT(slept, 200) << "the wait was spent in the slices";
    EXPECT_EQ(ended, 1);
}

TEST_F(SqliteFile, ScriptsRunEveryStatementAndKeepSemicolonsInsideText)
{
    SqliteDatabase db(path());
    // Splitting this text on ";" would cut the literals, the comments and the
    // trigger body apart.
    db.executeScript("CREATE TABLE t (id integer PRIMARY KEY, v text);\r\n"
                     "CREATE TABLE log (v text);\r\n"
                     "-- a comment; with a semicolon\r\n"
                     "CREATE TRIGGER t_log AFTER INSERT ON t BEGIN\r\n"
                     "  INSERT INTO log VALUES ('added; ' || new.v);\r\n"
                     "END;\r\n"
                     "INSERT INTO t (v) VALUES ('<DIV>&nbsp;</DIV>'); /* one; two */"
                     "INSERT INTO t (v) VALUES ('it''s');\n"
                     "   \r\n");
    EXPECT_EQ(count(db, "SELECT count(*) FROM t"), 2);
    EXPECT_EQ(text(db, "SELECT v FROM t WHERE id = 1"), "<DIV>&nbsp;</DIV>");
    EXPECT_EQ(text(db, "SELECT v FROM t WHERE id = 2"), "it's");
    EXPECT_EQ(text(db, "SELECT group_concat(v, '|') FROM log"), "added; <DIV>&nbsp;</DIV>|added; it's");

    // Empty and comment-only scripts contain no statement and must not throw.
    db.executeScript("");
    db.executeScript("  -- only a comment\r\n");
}

TEST_F(SqliteFile, AFailingStatementStopsTheScriptWithSqlitesMessage)
{
    SqliteDatabase db(path());
    db.executeScript("CREATE TABLE t (id integer PRIMARY KEY)");
    try {
        // The script stops at the second statement, and sql() gives that statement's own text,
        // including its semicolon.
        db.executeScript("INSERT INTO t VALUES (1); INSERT INTO missing VALUES (2); INSERT INTO t VALUES (3);");
        FAIL() << "no error";
    } catch (const SqliteError &e) {
        EXPECT_STREQ(e.what(), "no such table: missing");
        EXPECT_EQ(e.code(), SQLITE_ERROR);
        EXPECT_EQ(e.sql(), "INSERT INTO missing VALUES (2);");
    }
    EXPECT_EQ(count(db, "SELECT group_concat(id) FROM t"), 1) << "ran up to the failure, not after";

    struct Row
    {
        const char *name, *sql;
        int code;
        const char *message;
    };
    // A failed step reports the extended code, while a failed prepare reports plain SQLITE_ERROR.
    // In both cases sql() is the text as given.
    const Row rows[] = {
        {"step error", "INSERT INTO t VALUES (1)", SQLITE_CONSTRAINT_PRIMARYKEY, "UNIQUE constraint failed: t.id"},
        {"syntax error", "INSERT INTO t VALUES (", SQLITE_ERROR, "incomplete input"},
    };
    for (const auto &r : rows) {
        try {
            SqliteStatement s(db, r.sql);
            s.execute();
            ADD_FAILURE() << r.name << ": no error";
        } catch (const SqliteError &e) {
            EXPECT_EQ(e.code(), r.code) << r.name;
            EXPECT_STREQ(e.what(), r.message) << r.name;
            EXPECT_EQ(e.sql(), r.sql) << r.name;
        }
    }
    try {
        // t already holds 1, so the first 5 goes in and the second fails. The reported sql() has
        // lost the CR-LF that came before it in the script.
        db.executeScript("INSERT INTO t VALUES (5);\r\nINSERT INTO t VALUES (5);");
        ADD_FAILURE() << "no error";
    } catch (const SqliteError &e) {
        EXPECT_STREQ(e.what(), "UNIQUE constraint failed: t.id");
        EXPECT_EQ(e.code(), SQLITE_CONSTRAINT_PRIMARYKEY);
        EXPECT_EQ(e.sql(), "INSERT INTO t VALUES (5);");
    }
    // SqliteStatement takes exactly one statement. A trailing semicolon and blanks are allowed;
    // blank text alone throws.
    EXPECT_THROW(SqliteStatement(db, "SELECT 1; SELECT 2"), SqliteError) << "a statement is one statement";
    EXPECT_THROW(SqliteStatement(db, " "), SqliteError);
    EXPECT_NO_THROW(SqliteStatement(db, "SELECT 1;  \r\n"));
}

TEST_F(SqliteFile, AStatementRunsAgainAfterAFailedStep)
{
    SqliteDatabase db(path());
    db.executeScript("CREATE TABLE t (id integer PRIMARY KEY)");
    // The duplicate 7 fails, yet the statement takes a new binding and runs again, so a failed
    // step leaves it reusable. 7 + 8 = 15.
    SqliteStatement insert(db, "INSERT INTO t VALUES (?1)");
    insert.bindInt(1, 7);
    insert.execute();
    EXPECT_THROW(insert.execute(), SqliteError);
    insert.bindInt(1, 8);
    insert.execute();
    EXPECT_EQ(count(db, "SELECT sum(id) FROM t"), 15);
}

TEST_F(SqliteFile, ResetGuardEndsAnUnfinishedRead)
{
    SqliteDatabase db(path());
    db.executeScript("CREATE TABLE t (id integer); INSERT INTO t VALUES (1), (2), (3);");
    // Walks every prepared statement of the connection and reports any that has stepped but not
    // finished.
    auto anyBusy = [&] {
        for (sqlite3_stmt *s = sqlite3_next_stmt(db.handle(), nullptr); s; s = sqlite3_next_stmt(db.handle(), s)) {
            if (sqlite3_stmt_busy(s))
                return true;
        }
        return false;
    };
    SqliteStatement read(db, "SELECT id FROM t");
    try {
        SqliteStatement::ResetGuard guard(read);
        ASSERT_TRUE(read.step());
        EXPECT_TRUE(anyBusy());
        throw std::runtime_error("leaves the loop early");
    } catch (const std::runtime_error &) {
    }
    // A statement left half-read would hold its read snapshot open.
    EXPECT_FALSE(anyBusy());
    // After the guard's reset, stepping starts again from the first row.
    ASSERT_TRUE(read.step());
    EXPECT_EQ(read.columnInt(0), 1) << "starts over";
    read.reset();
}

TEST_F(SqliteFile, EveryWindows1252ByteSurvivesAsUtf8Text)
{
    SqliteDatabase db(path());
    db.executeScript("CREATE TABLE t (v text)");
    std::string all;
    // All 256 byte values, including the zero byte at the start, must read back unchanged through
    // bindText and columnText.
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    SqliteStatement insert(db, "INSERT INTO t VALUES (?1)");
    insert.bindText(1, all);
    insert.execute();
    insert.bindText(1, "\x80 caf\xe9");
    insert.execute();

    // hex(v) shows the bytes actually stored, as other tools would see them.
    SqliteStatement read(db, "SELECT v, hex(v) FROM t ORDER BY rowid");
    ASSERT_TRUE(read.step());
    EXPECT_EQ(read.columnText(0), all);
    ASSERT_TRUE(read.step());
    EXPECT_EQ(read.columnText(0), "\x80 caf\xe9");
    // Other tools see ordinary UTF-8: the euro sign and e-acute.
    EXPECT_EQ(read.columnText(1), "E282AC20636166C3A9");
    read.reset();

    // SQL text is converted as well: a literal in Windows-1252 lands as UTF-8.
    db.executeScript("INSERT INTO t VALUES ('\xe9t\xe9')");
    EXPECT_EQ(text(db, "SELECT hex(v) FROM t WHERE v = '\xe9t\xe9'"), "C3A974C3A9");
}

TEST_F(SqliteFile, NullEmptyBlobAndNumbers)
{
    SqliteDatabase db(path());
    db.executeScript("CREATE TABLE t (name text, v)");
    SqliteStatement insert(db, "INSERT INTO t VALUES (?1, ?2)");
    struct Row
    {
        const char *name;
        std::function<void(SqliteStatement &)> bind;
    };
    // The zeros string is built with an explicit length, so its embedded zero bytes are kept.
    const std::string zeros("a\0b\0", 4);
    const Row rows[] = {
        {"null text", [](SqliteStatement &s) { s.bindOptionalText(2, std::nullopt); }},
        {"empty text", [](SqliteStatement &s) { s.bindOptionalText(2, std::string()); }},
        {"empty blob", [](SqliteStatement &s) { s.bindBlob(2, ""); }},
        {"blob with zeros", [&](SqliteStatement &s) { s.bindBlob(2, zeros); }},
        {"int64", [](SqliteStatement &s) { s.bindInt(2, int64_t(1) << 40); }},
        {"double", [](SqliteStatement &s) { s.bindDouble(2, 2.5); }},
    };
    // Column 1 is the row's key; the value under test is bound to column 2 by each row's own
    // binder.
    for (const auto &r : rows) {
        insert.bindText(1, r.name);
        r.bind(insert);
        insert.execute();
    }
    SqliteStatement read(db, "SELECT v, typeof(v) FROM t WHERE name = ?1");
    // The statement is reset before every rebinding, because SQLite does not take new bindings on
    // a statement that has already stepped.
    auto row = [&](const char *name) {
        read.reset();
        read.bindText(1, name);
        EXPECT_TRUE(read.step()) << name;
    };
    row("null text");
    EXPECT_TRUE(read.isNull(0));
    EXPECT_EQ(read.columnOptionalText(0), std::nullopt);
    // columnText reads NULL as an empty string; only columnOptionalText tells NULL and empty
    // apart.
    EXPECT_EQ(read.columnText(0), "");
    row("empty text");
    EXPECT_EQ(read.columnOptionalText(0), std::optional<std::string>(""));
    row("empty blob");
    EXPECT_EQ(read.columnText(1), "blob") << "an empty BLOB is not NULL";
    EXPECT_EQ(read.columnBlob(0), "");
    row("blob with zeros");
    EXPECT_EQ(read.columnBlob(0), zeros);
    row("int64");
    EXPECT_EQ(read.columnInt64(0), int64_t(1) << 40);
    row("double");
    EXPECT_EQ(read.columnDouble(0), 2.5);
    read.reset();
}

TEST_F(SqliteFile, DateTimesAreIsoTextInLocalTime)
{
    SqliteDatabase db(path());
    db.executeScript("CREATE TABLE t (d TimeStamp)");
    // The 42 ms are written as three digits, giving ".042" in the stored text.
    const QDateTime local(QDate(2024, 2, 29), QTime(23, 5, 9, 42));
    SqliteStatement insert(db, "INSERT INTO t VALUES (?1)");
    insert.bindDateTime(1, local);
    insert.execute();
    insert.bindDateTime(1, QDateTime());
    insert.execute();
    // A UTC value is converted back to local time before it is stored, so it gives the same text
    // as the first row.
    insert.bindDateTime(1, local.toUTC());
    insert.execute();

    SqliteStatement read(db, "SELECT d, typeof(d) FROM t ORDER BY rowid");
    ASSERT_TRUE(read.step());
    EXPECT_EQ(read.columnText(0), "2024-02-29T23:05:09.042");
    EXPECT_EQ(read.columnText(1), "text");
    EXPECT_EQ(read.columnDateTime(0), local);
    ASSERT_TRUE(read.step());
    EXPECT_TRUE(read.isNull(0)) << "no date is NULL";
    EXPECT_FALSE(read.columnDateTime(0).isValid());
    ASSERT_TRUE(read.step());
    EXPECT_EQ(read.columnText(0), "2024-02-29T23:05:09.042") << "stored in local time";
    read.reset();

    struct Row
    {
        const char *text;
        QDateTime expected;
    };
    // A T or a blank may separate date and time, and milliseconds are optional. A date that does
    // not exist (29 February 2023) and non-date text give an invalid QDateTime, like the empty
    // string.
    const Row rows[] = {
        {"2024-02-29T23:05:09.042", local},
        {"2024-02-29 23:05:09.042", local},
        {"2024-02-29T23:05:09", QDateTime(QDate(2024, 2, 29), QTime(23, 5, 9))},
        {"2024-02-29 23:05:09", QDateTime(QDate(2024, 2, 29), QTime(23, 5, 9))},
        {"2023-02-29T23:05:09.042", {}},
        {"yesterday", {}},
        {"", {}},
    };
    for (const auto &r : rows)
        EXPECT_EQ(fromIsoDateTimeText(r.text), r.expected) << r.text;
    EXPECT_EQ(toIsoDateTimeText(QDateTime()), "");
}

TEST_F(SqliteFile, TransactionGuardsCommitOnlyWhenAsked)
{
    SqliteDatabase db(path());
    SqliteDatabase other(path());
    db.executeScript("CREATE TABLE t (v integer)");
    // The sum is read through whichever connection is passed; other sees only committed rows.
    auto sum = [&](SqliteDatabase &d) { return count(d, "SELECT coalesce(sum(v), 0) FROM t"); };

    {
        SqliteTransaction t(db);
        db.executeScript("INSERT INTO t VALUES (1)");
        EXPECT_EQ(sum(other), 0) << "not visible before the commit";
        t.commit();
    }
    EXPECT_EQ(sum(other), 1);

    // A transaction that is destroyed without commit rolls back, also while an exception is
    // unwinding.
    try {
        SqliteTransaction t(db);
        db.executeScript("INSERT INTO t VALUES (10)");
        throw std::runtime_error("midway");
    } catch (const std::runtime_error &) {
    }
    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(sum(db), 1) << "rolled back by the destructor";

    // A savepoint inside a transaction undoes only its own part.
    {
        SqliteTransaction t(db);
        db.executeScript("INSERT INTO t VALUES (100)");
        {
            // This savepoint ends without commit, so its 1000 is undone while the committed 10000
            // stays: 1 + 100 + 10000 = 10101.
            SqliteSavepoint sp(db);
            db.executeScript("INSERT INTO t VALUES (1000)");
        }
        {
            SqliteSavepoint sp(db);
            db.executeScript("INSERT INTO t VALUES (10000)");
            sp.commit();
        }
        EXPECT_TRUE(db.inTransaction());
        t.commit();
    }
    EXPECT_EQ(sum(other), 10101);

    SqliteTransaction outer(db);
    // A second transaction on a connection that is already in one throws.
    EXPECT_THROW({ SqliteTransaction nested(db); }, SqliteError) << "use a savepoint inside";
}

TEST_F(SqliteFile, WithTransactionReturnsTheValueAndNests)
{
    SqliteDatabase db(path());
    db.executeScript("CREATE TABLE t (v integer)");
    // withTransaction answers the lambda's value; 1 is the rowid of the first row in the empty
    // table.
    const int64_t id = withTransaction(db, [&] {
        db.executeScript("INSERT INTO t VALUES (5)");
        EXPECT_TRUE(db.inTransaction());
        return db.lastInsertRowId();
    });
    EXPECT_EQ(id, 1);
    EXPECT_FALSE(db.inTransaction());

    withTransaction(db, [&] {
        db.executeScript("INSERT INTO t VALUES (6)");
        // Nested inside a transaction, the inner call undoes only its own 700 and rethrows,
        // leaving 5 + 6 = 11.
        EXPECT_THROW(withTransaction(db,
                                     [&] {
                                         db.executeScript("INSERT INTO t VALUES (700)");
                                         db.executeScript("INSERT INTO missing VALUES (1)");
                                     }),
                     SqliteError);
        EXPECT_TRUE(db.inTransaction()) << "the inner failure leaves the outer transaction open";
    });
    EXPECT_EQ(count(db, "SELECT sum(v) FROM t"), 11);

    // Any exception, not only SqliteError, rolls the transaction back and passes through with its
    // own type.
    EXPECT_THROW(withTransaction(db,
                                 [&] {
                                     db.executeScript("INSERT INTO t VALUES (1000)");
                                     throw std::runtime_error("midway");
                                 }),
                 std::runtime_error);
    EXPECT_EQ(count(db, "SELECT sum(v) FROM t"), 11);
}

TEST_F(SqliteFile, AWriterWithoutTimeOutGetsBusyWhileAnotherHoldsTheLock)
{
    SqliteDatabase db(path());
    db.executeScript("CREATE TABLE t (v integer)");
    // A busy time-out of 0 makes the second connection fail at once instead of waiting.
    SqliteDatabase other(path(), 0);
    SqliteTransaction hold(db);
    try {
        SqliteTransaction t(other);
        FAIL() << "got the write lock twice";
    } catch (const SqliteError &e) {
        EXPECT_EQ(e.code() & 0xff, SQLITE_BUSY);
        EXPECT_STREQ(e.what(), "database is locked");
    }
    // Once hold commits, the lock is free and the other connection's transaction succeeds.
    hold.commit();
    SqliteTransaction t(other);
    t.commit();
}

TEST_F(SqliteFile, TableVersions)
{
    SqliteDatabase db(path());
    db.executeScript("CREATE TABLE AutoNum (v integer); CREATE TABLE Auto_Num_x (v integer);"
                     "CREATE INDEX IdxOnly ON AutoNum (v); CREATE VIEW ViewOnly AS SELECT 1;");
    struct Row
    {
        const char *name;
        bool exists;
    };
    // The lookup ignores case but otherwise matches exactly: _ and % are literal characters, a
    // trailing blank does not match, and indexes, views and the empty name do not count.
    const Row rows[] = {
        {"AutoNum", true},  {"AUTONUM", true},    {"autonum", true},    {"Auto_um", false},
        {"AutoNu%", false}, {"AutoNum ", false},  {"IdxOnly", false},   {"ViewOnly", false},
        {"", false},        {"Auto_Num_x", true}, {"AUTO_NUM_X", true},
    };
    for (const auto &r : rows)
        EXPECT_EQ(tableExists(db, r.name), r.exists) << '"' << r.name << '"';

    // A missing table answers an empty string, and an existing table without a version answers
    // "0.0". The table name is matched without case, and parts up to 65535 round-trip. Two rows
    // after four sets shows that setting a version again replaces the table's row.
    EXPECT_EQ(tableVersion(db, "Missing"), "");
    EXPECT_EQ(tableVersion(db, "AutoNum"), "0.0") << "a table never given a version";
    setTableVersion(db, "AutoNum", 1, 0);
    EXPECT_EQ(tableVersion(db, "autonum"), "1.0");
    EXPECT_EQ(tableVersion(db, "Auto_Num_x"), "0.0");
    setTableVersion(db, "AUTONUM", 1, 2);
    EXPECT_EQ(tableVersion(db, "AutoNum"), "1.2");
    setTableVersion(db, "Auto_Num_x", 65535, 65535);
    EXPECT_EQ(tableVersion(db, "Auto_Num_x"), "65535.65535");
    EXPECT_EQ(count(db, "SELECT count(*) FROM TableVersions"), 2);

    // A version written in a transaction that rolls back is gone with it.
    {
        // The version row is written in the same database, so a transaction that is not committed
        // takes it away with the rest.
        SqliteTransaction t(db);
        setTableVersion(db, "AutoNum", 9, 9);
    }
    EXPECT_EQ(tableVersion(db, "AutoNum"), "1.2");
}

} // namespace
