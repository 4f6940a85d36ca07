// Schema creation and upgrade on real database files, checked with the
// sqlite3 shell where another tool's view matters.
#include "foundation/PasswordScramble.h"
#include "foundation/Schema.h"
#include "platform/text/StringUtils.h"
#include "platform/database/SqliteTableVersion.h"
#include "schema_fixture.h"
#include "schema_workers.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <functional>
#include <sqlite3.h>

namespace {

// The database as the sqlite3 shell dumps it.
QByteArray dumpOf(const QString &path)
{
    // findExecutable searches the PATH and returns an empty string when no sqlite3 shell is
    // installed; the EXPECT records the failure but the function still goes on and returns
    // whatever the process gave.
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    EXPECT_FALSE(shell.isEmpty()) << "the sqlite3 shell is needed";
    QProcess p;
    // -bail makes the shell stop at its first error, and .dump prints the schema and every row as
    // SQL text, so two dumps compare content rather than page layout.
    p.start(shell, {QStringLiteral("-bail"), path, QStringLiteral(".dump")});
    // Waits at most 60 seconds for the shell to exit.
    EXPECT_TRUE(p.waitForFinished(60000));
    // A non-zero exit code is reported together with the shell's error output, which usually says
    // why the file could not be read.
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput();
}

// Fails the n-th preparation of one kind of action on one object, as a full
// disk or a crash would at that point.
struct FailAt
{
    // An SQLite authorizer action code such as SQLITE_INSERT or SQLITE_DROP_TABLE.
    int action;
    // Compared with the authorizer's first string argument: the table name for inserts and drops,
    // the index name for SQLITE_CREATE_INDEX, the table name for SQLITE_CREATE_VTABLE.
    std::string object;
    // One-based count of matching preparations. With nth 3 and SQLITE_INSERT on PublishStyles, the
    // first two inserts prepare and the third is denied.
    int nth;
    // Counts matching calls so far. A test can compare it with nth afterwards to prove the denial
    // was reached.
    int seen = 0;

    // SQLite calls this while it prepares each statement, not while it runs it. Returning
    // SQLITE_DENY makes that preparation fail with an error, which the wrapper surfaces as a
    // thrown SqliteError.
    static int callback(void *self, int action, const char *a, const char *, const char *, const char *)
    {
        auto *f = static_cast<FailAt *>(self);
        // seen only moves on calls that match both action and object, so unrelated statements
        // never use up the count; a null name never matches.
        if (action == f->action && a && f->object == a && ++f->seen == f->nth)
            return SQLITE_DENY;
        return SQLITE_OK;
    }
    // The FailAt is passed as the callback's user pointer, so it must stay alive and unmoved until
    // remove is called. Installing replaces any authorizer the connection already had.
    void install(SqliteDatabase &db) { sqlite3_set_authorizer(db.handle(), callback, this); }
    // Clears the authorizer so later statements on this connection prepare normally.
    static void remove(SqliteDatabase &db) { sqlite3_set_authorizer(db.handle(), nullptr, nullptr); }
};

// Adds helpers that read table layout and contents through SQL, so expected values can be written
// as plain strings.
class Schema : public SchemaDb
{
protected:
    // "name type [default d] [pk]" for every column, in order.
    std::vector<std::string> columnsOf(const std::string &table)
    {
        SqliteStatement q(db(), "SELECT name, type, dflt_value, pk FROM pragma_table_info(?1)");
        q.bindText(1, table);
        std::vector<std::string> out;
        while (q.step()) {
            // The type is the declared text as written, so "VarChar(50)" and "SmallInt" keep their
            // spelling and case.
            std::string c = q.columnText(0) + " " + q.columnText(1);
            // A column without a default gets no suffix. AutoGeneratePreview reads
            // "AutoGeneratePreview SmallInt default 1".
            if (!q.isNull(2))
                c += " default " + q.columnText(2);
            // Any non-zero position marks a key column.
            if (q.columnInt(3))
                c += " pk";
            out.push_back(c);
        }
        return out;
    }
    // Every row, each value as an SQL literal (so types and NULL show).
    std::vector<std::string> rowsOf(const std::string &table, const std::string &columns)
    {
        // For "UniqueID, Host" the expression becomes "quote(UniqueID) || '|' || quote(Host)".
        // quote() prints text in single quotes, integers bare and NULL as NULL, so a value that
        // changed type or became NULL shows in the comparison.
        std::string expr;
        // Splits on exactly ", ", so the column list must use that separator.
        for (const auto &c : QString::fromStdString(columns).split(QStringLiteral(", "))) {
            expr += (expr.empty() ? "" : " || '|' || ") + std::string("quote(") + c.toStdString() + ")";
        }
        // The table must have a UniqueID column, which keeps row order the same between two
        // snapshots.
        return column("SELECT " + expr + " FROM " + table + " ORDER BY UniqueID");
    }
    bool hasObjectsOf(const std::string &table)
    {
        // Matches objects that belong to the table or whose names start with the table name and an
        // underscore. ESCAPE makes the underscore literal; without it, LIKE's _ would match any
        // character.
        return scalar("SELECT count(*) FROM sqlite_schema WHERE tbl_name = '" + table + "' OR name LIKE '" + table
                      + "\\_%' ESCAPE '\\'")
               > 0;
    }
};

const std::vector<std::string> kItemTail = {"Title VarChar(50)",
                                            "ItemURL VarChar(256)",
                                            "SourceURL VarChar(256)",
                                            "HTMLContent TEXT",
                                            "BlobContent BLOB",
                                            "PreviewText VarChar(256)",
                                            "KeyWords VarChar(256)",
                                            "Categories VarChar(256)",
                                            "Comments TEXT",
                                            "ThumbNail BLOB",
                                            "AutoGeneratePreview SmallInt default 1",
                                            "ShowIMGAsAnchor Smallint default 0"};

// a is taken by value, so the caller's vector is not changed; b's items are appended after a's.
std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(Schema, AnEmptyDatabaseGetsTheSixTables)
{
    // The schema is made in the database the id helper is bound to, here the fixture's file.
    createOrUpgradeSchema();

    struct Row
    {
        const char *table;
        const char *version;
        std::vector<std::string> columns;
        int rows;
    };
    // Each entry gives the recorded version, the columns in order and the seeded row count.
    // AutoNum holds one counter row, ItemCategories four categories and PublishStyles six styles.
    const Row tables[] = {
        {"AutoNum", "1.0", {"dummy INTEGER", "auto_num INTEGER pk"}, 1},
        {"ItemCategories", "1.0", {"Title VarChar(25)"}, 4},
        {"PublishStyles",
         "1.0",
         {"UniqueID INTEGER pk", "DisplayName VarChar(30)", "HTMLHeader TEXT", "HTMLFooter TEXT", "HTMLItemSep TEXT",
          "HTMLItemTemplate TEXT", "HTMLItemTplSrcURL TEXT", "HTMLItemTplItemURL TEXT", "HTMLPrvHead TEXT",
          "HTMLPrvFoot TEXT", "HTMLPrvRow TEXT", "HTMLPrvSourceURL TEXT", "HTMLPrvItemURL TEXT"},
         6},
        {"Publishers",
         "1.4",
         {"UniqueID INTEGER pk", "PublisherType INTEGER", "DisplayName VarChar(30)", "Host VarChar(50)", "Port INTEGER",
          "EndPoint VarChar(100)", "BlogID VarChar(100)", "UName VarChar(30)", "PWD VarChar(30)", "URL VarChar(100)",
          "SupportedAPI INTEGER", "BlogAdminURL VarChar(100)", "UseHTTPS SmallInt", "SiteUName VarChar(100)",
          "SitePWD VarChar(100)"},
         0},
        {"Library", "1.0",
         concat({"UniqueID INTEGER pk", "ParentID INTEGER", "ItemType INTEGER", "CreationDate TimeStamp",
                 "ModifiedDate TimeStamp"},
                kItemTail),
         0},
        {"WorkPad", "1.0",
         concat({"UniqueID INTEGER pk", "RecordOrder INTEGER", "ItemType INTEGER", "LibraryID INTEGER",
                 "IsModified SmallInt default 0", "CreationDate TimeStamp", "ModifiedDate TimeStamp"},
                kItemTail),
         0},
    };
    for (const auto &t : tables) {
        // The helper reports a version as "major.minor" text.
        EXPECT_EQ(idGenerator()->tableVersion(t.table), t.version) << t.table;
        EXPECT_EQ(columnsOf(t.table), t.columns) << t.table;
        EXPECT_EQ(scalar(std::string("SELECT count(*) FROM ") + t.table), t.rows) << t.table;
    }
    EXPECT_EQ(column("SELECT Title FROM ItemCategories ORDER BY rowid"),
              (std::vector<std::string>{"Personal", "Business", "Fun", "Ideas"}));
    EXPECT_EQ(column("SELECT UniqueID || ' ' || DisplayName FROM PublishStyles ORDER BY UniqueID"),
              (std::vector<std::string>{"1001 Simple", "1002 Source URL", "1003 Reporter", "1004 Detailed", "1005 Blue",
                                        "1006 Elegant"}));
    EXPECT_EQ(column("SELECT name FROM pragma_index_info('RecOrder')"), std::vector<std::string>{"RecordOrder"});
    // The RecOrder index is on WorkPad.
    EXPECT_EQ(text("SELECT tbl_name FROM sqlite_schema WHERE name = 'RecOrder'"), "WorkPad");
    for (const char *index : {"Library_TextIndex", "WorkPad_TextIndex"})
        EXPECT_TRUE(tableExists(db(), index)) << index;
    // The six styles took ids 1001 to 1006 from the counter, so the next number handed out is
    // 1007.
    EXPECT_EQ(nextAutoNumber(), 1007);
}

TEST_F(Schema, SeedTemplatesEqualTheFixture)
{
    // PELORA_TESTS_DIR is a string literal that adjacent-literal concatenation joins with the
    // relative path.
    QFile f(QStringLiteral(PELORA_TESTS_DIR "/foundation/schema_publish_styles.json"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QJsonArray fixture = QJsonDocument::fromJson(f.readAll()).array();
    // The fixture is an array of six objects, one per style, keyed by column name.
    ASSERT_EQ(fixture.size(), 6);

    const auto &seeds = publishStyleSeeds();
    ASSERT_EQ(seeds.size(), 6u);
    createOrUpgradeSchema();
    for (int i = 0; i < 6; ++i) {
        const QJsonObject expected = fixture[i].toObject();
        const PublishStyleSeed &seed = seeds[size_t(i)];
        // Each seed lists the columns after UniqueID in table order. The +1 offsets below check
        // that seed item c is table column c+1.
        ASSERT_EQ(seed.size(), size_t(expected.size()));
        SqliteStatement row(db(), "SELECT * FROM PublishStyles WHERE UniqueID = ?1");
        row.bindInt(1, 1001 + i);
        ASSERT_TRUE(row.step());
        ASSERT_EQ(row.columnCount(), 13);
        for (size_t c = 0; c < seed.size(); ++c) {
            const QJsonValue v = expected.value(QString::fromLatin1(seed[c].column));
            ASSERT_FALSE(v.isUndefined()) << seed[c].column;
            // A JSON null stands for SQL NULL; any other value is compared as text.
            const std::optional<std::string> want = v.isNull() ? std::nullopt
                                                               : std::optional<std::string>(v.toString().toStdString());
            EXPECT_EQ(seed[c].value, want) << i << " " << seed[c].column;
            // Checks that the seed's column order matches the table's own column order.
            EXPECT_EQ(row.columnName(int(c) + 1), seed[c].column);
            // The value read back from the table must equal both the seed and the fixture.
            EXPECT_EQ(row.columnOptionalText(int(c) + 1), want) << "stored: " << i << " " << seed[c].column;
        }
    }
    // The line is built from peloraWebSite, so the link follows that constant.
    EXPECT_EQ(std::string(poweredByLine),
              "<DIV align=right><FONT FACE=\"VERDANA\" COLOR=\"#000080\" size=1><I>Powered By <A HREF=\""
                  + std::string(peloraWebSite) + "\" TARGET=\"_blank\">Pelora</A></I></FONT></DIV>");
}

TEST_F(Schema, ASecondRunChangesNothing)
{
    createOrUpgradeSchema();
    // The dump is made by a separate process, which also shows that another tool can read the
    // file.
    const QByteArray before = dumpOf(dbPath());
    ASSERT_TRUE(before.contains("CREATE TABLE PublishStyles")) << "the shell reads the file";
    // totalChanges counts rows inserted, updated or deleted on this connection since it opened; an
    // equal count after the second run means no row was written.
    const int64_t changes = db().totalChanges();
    // schema_version goes up with every change to the schema, so an equal value means no table or
    // index was created or altered.
    const int64_t schemaVersion = scalar("PRAGMA schema_version");

    createOrUpgradeSchema();
    EXPECT_EQ(db().totalChanges(), changes) << "no row written";
    EXPECT_EQ(scalar("PRAGMA schema_version"), schemaVersion);
    // A byte-identical dump covers anything the two counters miss.
    EXPECT_EQ(dumpOf(dbPath()), before);
}

TEST_F(Schema, PublishersUpgradeKeepsTheRows)
{
    // The statement is left open; each case below appends its own columns and closing parenthesis.
    const std::string v10
        = "CREATE TABLE Publishers (UniqueID integer, PublisherType integer, DisplayName VarChar(30), "
          "Host VarChar(50), Port integer, EndPoint VarChar(100), BlogID VarChar(50), UName VarChar(30), "
          "PWD VarChar(30), URL VarChar(100), SupportedAPI integer";
    struct Row
    {
        const char *name;
        std::string create;
        uint16_t minor;
        std::string extraValue;
    };
    // Each case gives the old table, the minor version to record and the BlogAdminURL value for
    // row 2001. Minor 0 has no such column, so its extra value is empty.
    const Row rows[] = {
        {"from 1.0", v10 + ", PRIMARY KEY (\"UniqueID\"))", 0, ""},
        // A 1.1 table already has BlogAdminURL: adding it again would fail.
        {"from 1.1", v10 + ", BlogAdminURL VarChar(100), PRIMARY KEY (\"UniqueID\"))", 1, ", 'http://b/wp-admin/'"},
        {"from 1.2",
         QString::fromStdString(v10)
                 .replace(QStringLiteral("BlogID VarChar(50)"), QStringLiteral("BlogID VarChar(100)"))
                 .toStdString()
             + ", BlogAdminURL VarChar(100), PRIMARY KEY (\"UniqueID\"))",
         2, ", 'http://b/wp-admin/'"},
        // A 1.3 table has UseHTTPS, whose values stay.
        {"from 1.3",
         QString::fromStdString(v10)
                 .replace(QStringLiteral("BlogID VarChar(50)"), QStringLiteral("BlogID VarChar(100)"))
                 .toStdString()
             + ", BlogAdminURL VarChar(100), UseHTTPS SmallInt, PRIMARY KEY (\"UniqueID\"))",
         3, ", 'http://b/wp-admin/'"},
    };
    const std::string oldColumns
        = "UniqueID, PublisherType, DisplayName, Host, Port, EndPoint, BlogID, UName, PWD, URL, SupportedAPI";

    // A database made from scratch in another folder gives the column list that every upgrade must
    // reach.
    std::vector<std::string> freshColumns;
    {
        QTemporaryDir other;
        SqliteDatabase fresh(other.filePath(QStringLiteral("fresh.db")));
        idGenerator()->setDatabase(&fresh);
        createOrUpgradeSchema();
        // The helper is rebound to the fixture's database before fresh is destroyed at the end of
        // the block, so it never points at a closed database.
        idGenerator()->setDatabase(&db());
        SqliteStatement q(fresh, "SELECT name || ' ' || type FROM pragma_table_info('Publishers')");
        while (q.step())
            freshColumns.push_back(q.columnText(0));
    }

    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        // Each case starts from its own old table, dropped and recreated.
        db().executeScript("DROP TABLE IF EXISTS Publishers;" + r.create);
        // Records version 1.minor, so the upgrade starts from that step.
        setTableVersion(db(), "Publishers", 1, r.minor);
        // Only tables from 1.1 on have BlogAdminURL, so minor 0 inserts without it.
        const std::string extraColumn = r.minor ? ", BlogAdminURL" : "";
        // Row 2001 carries a non-ASCII byte, a doubled single quote and a double quote, to show
        // that text survives the rebuild byte for byte; row 2002 is mostly NULL, with an empty
        // PWD.
        db().executeScript("INSERT INTO Publishers (" + oldColumns + extraColumn
                           + ") VALUES "
                             "(2001, 1, 'Caf\xe9 blog', 'b', 80, '/xmlrpc.php', '7', 'me', 'x''y\"z', 'http://b/', 2"
                           + r.extraValue
                           + "), "
                             "(2002, NULL, NULL, NULL, 8080, NULL, NULL, NULL, '', NULL, 0"
                           + (r.minor ? ", NULL" : "") + ")");
        // The snapshot in quote() form keeps NULL distinct from '' and integers distinct from
        // text.
        const auto before = rowsOf("Publishers", oldColumns + extraColumn);

        createOrUpgradeSchema();
        EXPECT_EQ(idGenerator()->tableVersion("Publishers"), "1.4");
        // Every old column keeps its values and types after the upgrade.
        EXPECT_EQ(rowsOf("Publishers", oldColumns + extraColumn), before);
        // Old rows keep the rule they were made under (https on port 443
        // only), and have no site login.
        EXPECT_EQ(column("SELECT quote(UseHTTPS) FROM Publishers ORDER BY UniqueID"),
                  (std::vector<std::string>{"NULL", "NULL"}));
        EXPECT_EQ(column("SELECT quote(SiteUName) || quote(SitePWD) FROM Publishers ORDER BY UniqueID"),
                  (std::vector<std::string>{"NULLNULL", "NULLNULL"}));
        EXPECT_EQ(column("SELECT quote(BlogAdminURL) FROM Publishers ORDER BY UniqueID"),
                  (std::vector<std::string>{r.minor ? "'http://b/wp-admin/'" : "NULL", "NULL"}));
        // The names and declared types must match the fresh database exactly, including order.
        EXPECT_EQ(column("SELECT name || ' ' || type FROM pragma_table_info('Publishers')"), freshColumns)
            << "the same table as a new database has, the added columns last";
        // BlogID was widened to VarChar(100) from 1.2 on; this checks that a 100-character id is
        // stored and read back whole.
        const std::string longId(100, 'i');
        db().executeScript("UPDATE Publishers SET BlogID = '" + longId + "' WHERE UniqueID = 2001");
        EXPECT_EQ(text("SELECT BlogID FROM Publishers WHERE UniqueID = 2001"), longId);
    }
}

// Host used to keep a site's credentials in clear ("user:password@host");
// the upgrade moves them into SiteUName and the scrambled SitePWD, and the
// clear password is gone from the file's bytes.
TEST_F(Schema, SiteCredentialsLeaveHostOnUpgrade)
{
    // The full schema is made first, then Publishers is swapped for a 1.3-shaped table whose Host
    // values carry credentials.
    createOrUpgradeSchema();
    db().executeScript("DROP TABLE Publishers;"
                       "CREATE TABLE Publishers (UniqueID integer, PublisherType integer, DisplayName VarChar(30), "
                       "Host VarChar(50), Port integer, EndPoint VarChar(100), BlogID VarChar(100), UName VarChar(30), "
                       "PWD VarChar(30), URL VarChar(100), SupportedAPI integer, BlogAdminURL VarChar(100), "
                       "UseHTTPS SmallInt, PRIMARY KEY (\"UniqueID\"));"
                       "INSERT INTO Publishers (UniqueID, Host) VALUES (1, 'gate:Cl3ar%40Text@h.example:81'), "
                       "(2, 'plain.example'), (3, 'only-user@h.example'), (4, 'caf%C3%A9:p:w@h.example'), (5, NULL);");
    // Version 1.3 is recorded, so only the step to 1.4 runs.
    setTableVersion(db(), "Publishers", 1, 3);

    createOrUpgradeSchema();
    EXPECT_EQ(idGenerator()->tableVersion("Publishers"), "1.4");
    struct Row
    {
        const char *host;
        const char *user; // "NULL": the column is NULL
        const char *password;
    };
    // Row 1 splits into host "h.example:81", user "gate" and password "Cl3ar@Text", with %40
    // decoded. A Host without "@" stays as it is with NULL credentials. "only-user@" gives an
    // empty, non-NULL password. In row 4 the user is split at the first colon, so the password
    // keeps "p:w", and the percent-encoded name comes back as the byte shown.
    const Row rows[] = {
        {"h.example:81", "gate", "Cl3ar@Text"}, {"plain.example", "NULL", "NULL"}, {"h.example", "only-user", ""},
        {"h.example", "caf\xe9", "p:w"},        {"NULL", "NULL", "NULL"},
    };
    SqliteStatement q(db(), "SELECT Host, SiteUName, SitePWD FROM Publishers ORDER BY UniqueID");
    for (const Row &row : rows) {
        ASSERT_TRUE(q.step());
        EXPECT_EQ(q.isNull(0) ? "NULL" : q.columnText(0), row.host);
        EXPECT_EQ(q.isNull(1) ? "NULL" : q.columnText(1), row.user) << row.host;
        // SitePWD is stored scrambled; unscramblePassword restores it in place before the
        // comparison.
        std::string password = q.isNull(2) ? "NULL" : q.columnText(2);
        if (!q.isNull(2))
            unscramblePassword(password);
        EXPECT_EQ(password, row.password) << row.host;
    }
    // The read statement is reset so the checkpoint below is not held back by an open read.
    q.reset();
    // Once the log is written back (SQLite does so itself at its
    // checkpoints), the old text is overwritten, not just unlinked.
    db().executeScript("PRAGMA wal_checkpoint(TRUNCATE);");
    // The empty suffix checks the main file; "-wal" checks the log.
    for (const QString &suffix : {QString(), QStringLiteral("-wal")}) {
        QFile f(dbPath() + suffix);
        // A file that cannot be opened reads as empty, which passes.
        const QByteArray bytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        // "Cl3ar" occurs in both the encoded and the decoded password, so neither form may remain
        // in either file.
        EXPECT_FALSE(bytes.contains("Cl3ar")) << "file" << suffix.toStdString();
    }
}

TEST_F(Schema, AnInterruptedUpgradeIsCompletedByTheNextRun)
{
    createOrUpgradeSchema();
    // A 1.0-shaped Publishers table, with the narrow BlogID, holding two rows that must survive.
    db().executeScript("DROP TABLE Publishers;"
                       "CREATE TABLE Publishers (UniqueID integer, PublisherType integer, DisplayName VarChar(30), "
                       "Host VarChar(50), Port integer, EndPoint VarChar(100), BlogID VarChar(50), UName VarChar(30), "
                       "PWD VarChar(30), URL VarChar(100), SupportedAPI integer, PRIMARY KEY (\"UniqueID\"));"
                       "INSERT INTO Publishers (UniqueID, DisplayName) VALUES (3001, 'kept'), (3002, 'kept too');");
    // Recording 1.0 makes the upgrade run every step from the first.
    setTableVersion(db(), "Publishers", 1, 0);

    // The second step fails where it drops the old table.
    FailAt fail{SQLITE_DROP_TABLE, "Publishers", 1};
    // The denial happens at preparation, so the upgrade throws where it prepares the DROP of the
    // old table.
    fail.install(db());
    EXPECT_THROW(createOrUpgradeSchema(), SqliteError);
    // The authorizer is removed before the checks, so their own statements are not denied.
    FailAt::remove(db());
    // Each step is kept on its own: the step to 1.1 stays recorded although a later one failed.
    EXPECT_EQ(idGenerator()->tableVersion("Publishers"), "1.1") << "the first step stays done";
    // The failed step's copy table is removed again.
    EXPECT_FALSE(tableExists(db(), "Publishers_Upgrade")) << "the half-done rebuild is gone";
    EXPECT_EQ(column("SELECT DisplayName FROM Publishers ORDER BY UniqueID"),
              (std::vector<std::string>{"kept", "kept too"}));

    // The next run continues from 1.1 and finishes at 1.4.
    createOrUpgradeSchema();
    EXPECT_EQ(idGenerator()->tableVersion("Publishers"), "1.4");
    EXPECT_EQ(column("SELECT DisplayName FROM Publishers ORDER BY UniqueID"),
              (std::vector<std::string>{"kept", "kept too"}));
    // The rebuild step widened BlogID, which shows that it ran this time.
    EXPECT_EQ(text("SELECT type FROM pragma_table_info('Publishers') WHERE name = 'BlogID'"), "VarChar(100)");
}

// A failure anywhere while a table is made leaves no trace of that table, and
// the next run makes exactly the database a clean run makes.
TEST_F(Schema, ATableIsNeverLeftHalfMade)
{
    // A reference database made without failures, in its own folder.
    QTemporaryDir cleanDir;
    const QString cleanPath = cleanDir.filePath(QStringLiteral("clean.db"));
    {
        SqliteDatabase clean(cleanPath);
        idGenerator()->setDatabase(&clean);
        createOrUpgradeSchema();
        idGenerator()->setDatabase(&db());
    }
    const QByteArray cleanDump = dumpOf(cleanPath);

    struct Row
    {
        const char *name;
        FailAt fail;
        const char *table;
        std::vector<const char *> done;
    };
    // Each case gives where to fail, the table being made and the tables already complete, which
    // shows the order AutoNum, ItemCategories, PublishStyles, Publishers, Library, WorkPad.
    // Denying the second version insert lets AutoNum record its version and stops ItemCategories.
    const Row rows[] = {
        {"third seed style", {SQLITE_INSERT, "PublishStyles", 3}, "PublishStyles", {"AutoNum", "ItemCategories"}},
        {"version of a table", {SQLITE_INSERT, "TableVersions", 2}, "ItemCategories", {"AutoNum"}},
        {"text index of Library",
         {SQLITE_CREATE_VTABLE, "Library_TextIndex", 1},
         "Library",
         {"AutoNum", "ItemCategories", "PublishStyles", "Publishers"}},
        {"RecOrder index",
         {SQLITE_CREATE_INDEX, "RecOrder", 1},
         "WorkPad",
         {"AutoNum", "ItemCategories", "PublishStyles", "Publishers", "Library"}},
    };
    // Each row is copied because rows is const, and the copy's FailAt must count its own matching
    // calls.
    for (auto r : rows) {
        SCOPED_TRACE(r.name);
        // Each case gets a fresh file in the fixture's folder, named after the case.
        const QString path = m_dir.filePath(QString::fromLatin1(r.name) + QStringLiteral(".db"));
        SqliteDatabase target(path);
        idGenerator()->setDatabase(&target);
        r.fail.install(target);
        EXPECT_THROW(createOrUpgradeSchema(), SqliteError);
        FailAt::remove(target);
        // seen equal to nth proves the throw came from the planned denial.
        EXPECT_EQ(r.fail.seen, r.fail.nth) << "the failure was reached";

        // The free tableVersion returns an empty string when a table has no version recorded.
        for (const char *done : r.done)
            EXPECT_NE(tableVersion(target, done), "") << done;
        EXPECT_EQ(tableVersion(target, r.table), "");
        // Anything whose tbl_name starts with the table name, such as the text index and its own
        // tables, counts as a leftover.
        SqliteStatement leftovers(target, "SELECT count(*) FROM sqlite_schema WHERE tbl_name LIKE ?1 || '%'");
        leftovers.bindText(1, r.table);
        ASSERT_TRUE(leftovers.step());
        EXPECT_EQ(leftovers.columnInt(0), 0) << "no index, trigger or text index of " << r.table;
        // Resetting ends the read before the schema is made again on this connection.
        leftovers.reset();

        // The retry runs with the authorizer removed.
        createOrUpgradeSchema();
        // Rebinds the helper before target is destroyed at the end of the iteration.
        idGenerator()->setDatabase(&db());
        // The repaired file must dump exactly like the clean one.
        EXPECT_EQ(dumpOf(path), cleanDump);
    }
}

TEST_F(Schema, AnUnknownPublishersVersionIsLeftAlone)
{
    createOrUpgradeSchema();
    // Covers the current version 1.4, a later 2.0, and no version row at all, which the helper
    // reports as "0.0".
    for (const auto &[major, minor, versionRow] :
         {std::tuple{1, 4, true}, std::tuple{2, 0, true}, std::tuple{0, 0, false}}) {
        const std::string expected = std::to_string(major) + "." + std::to_string(minor);
        SCOPED_TRACE(expected);
        db().executeScript("DROP TABLE IF EXISTS Publishers; DELETE FROM TableVersions WHERE TableName = 'Publishers';"
                           "CREATE TABLE Publishers (UniqueID integer PRIMARY KEY, Future text);"
                           "INSERT INTO Publishers VALUES (1, 'from a later release');");
        if (versionRow)
            setTableVersion(db(), "Publishers", uint16_t(major), uint16_t(minor));
        createOrUpgradeSchema(); // returns: no step, no loop
        EXPECT_EQ(idGenerator()->tableVersion("Publishers"), expected);
        // The table keeps its unknown shape: no column is added and none is dropped.
        EXPECT_EQ(columnsOf("Publishers"), (std::vector<std::string>{"UniqueID INTEGER pk", "Future TEXT"}));
        EXPECT_EQ(text("SELECT Future FROM Publishers"), "from a later release");
        // The other tables are still made.
        EXPECT_EQ(idGenerator()->tableVersion("WorkPad"), "1.0") << "the other tables are made all the same";
    }
}

TEST_F(Schema, MissingTablesAreMadeAgainWithFreshIds)
{
    createOrUpgradeSchema();
    // This call takes 1007, so the next number is 1008.
    EXPECT_EQ(nextAutoNumber(), 1007);
    db().executeScript("DROP TABLE PublishStyles");
    createOrUpgradeSchema();
    // The six styles made again take 1008 to 1013 from the counter.
    EXPECT_EQ(column("SELECT UniqueID FROM PublishStyles ORDER BY UniqueID"),
              (std::vector<std::string>{"1008", "1009", "1010", "1011", "1012", "1013"}))
        << "the counter goes on; it does not start over at 1001";

    // A counter made again starts after the highest id in use, so the next
    // row cannot collide with one that is there.
    db().executeScript("INSERT INTO Library (UniqueID, Title) VALUES (5000, 'old');"
                       "DROP TABLE AutoNum;");
    createOrUpgradeSchema();
    // With 5000 in Library, the new counter hands out 5001.
    EXPECT_EQ(nextAutoNumber(), 5001);
}

TEST_F(Schema, NewRowsGetTheColumnDefaults)
{
    createOrUpgradeSchema();
    db().executeScript("INSERT INTO WorkPad (UniqueID) VALUES (1); INSERT INTO Library (UniqueID) VALUES (2);");
    // The defaults 0, 1 and 0 join into "010".
    EXPECT_EQ(text("SELECT IsModified || AutoGeneratePreview || ShowIMGAsAnchor FROM WorkPad"), "010");
    EXPECT_EQ(text("SELECT AutoGeneratePreview || ShowIMGAsAnchor FROM Library"), "10");
    // Columns without a default are NULL, so the AND gives 1.
    EXPECT_EQ(scalar("SELECT Title IS NULL AND CreationDate IS NULL FROM WorkPad"), 1);
}

TEST_F(Schema, ValuesComeBackAsStored)
{
    createOrUpgradeSchema();
    struct Row
    {
        const char *column;
        std::string value;
    };
    // Neither the declared lengths nor numeric-looking text change what is stored. Title has 300
    // characters plus two non-ASCII bytes, and "00123" would lose its leading zeros if it were
    // stored as a number.
    const Row rows[] = {
        {"Title", std::string(300, 'T') + "\x80\xe9"}, // declared VarChar(50)
        {"KeyWords", std::string(1000, 'k')},          // declared VarChar(256)
        {"HTMLContent", "00123"},                      // a memo that looks like a number
        {"Comments", "1e5"},
        {"PreviewText", "0x10"},
    };
    for (const auto &r : rows) {
        SqliteStatement insert(db(), std::string("INSERT INTO Library (UniqueID, ") + r.column + ") VALUES (?1, ?2)");
        // Each row takes a fresh id from the counter, so the inserts never collide.
        const int id = nextAutoNumber();
        insert.bindInt(1, id);
        insert.bindText(2, r.value);
        insert.execute();
        SqliteStatement read(db(), std::string("SELECT ") + r.column + " FROM Library WHERE UniqueID = ?1");
        read.bindInt(1, id);
        ASSERT_TRUE(read.step());
        // The value is compared byte for byte with what was bound.
        EXPECT_EQ(read.columnText(0), r.value) << r.column;
    }
}

TEST(ItemTextIndexRules, FollowTheWordRulesOfTheItems)
{
    const TextIndexRules &rules = itemTextIndexRules();
    struct Row
    {
        const char *name;
        std::string text;
        std::vector<std::string> words;
    };
    // high holds bytes 128 to 254 except 160, 126 bytes in all. All of them are word characters,
    // and toLowerAscii leaves them unchanged.
    std::string high;
    for (int c = 128; c <= 254; ++c) {
        if (c != 160)
            high += static_cast<char>(c);
    }
    // Separators include control bytes and 0xA0 as well as punctuation. Stop words match in any
    // case, so "the" and "Which" are dropped. Byte 255, apostrophes, brackets and quotes are
    // removed without splitting, so "ab\xFFcd" gives "abcd" and "it's" gives "its".
    const Row rows[] = {
        {"every separator",
         "a1*b1+c1,d1-e1.f1/g1:h1;i1<j1=k1>l1\\m1`n1\xA0o1\x01p1\x1fq1 r1",
         {"a1", "b1", "c1", "d1", "e1", "f1", "g1", "h1", "i1", "j1", "k1", "l1", "m1", "n1", "o1", "p1", "q1", "r1"}},
        {"the 22 stop words",
         "A AN AND BE FOR HOW IN IS IT OF ON OR THAT THE THIS TO WAS WHAT WHEN WHICH WHY WILL the Which",
         {}},
        {"word characters", "Under_Score 0123 " + high, {"under_score", "0123", strings::toLowerAscii(high)}},
        {"255 and other bytes are no part of a word",
         "ab\xFF"
         "cd it's (x) \"q\" [z]",
         {"abcd", "its", "x", "q", "z"}},
        {"160 separates",
         "caf\xE9\xA0"
         "cr\xE8me",
         {"caf\xE9", "cr\xE8me"}},
    };
    for (const auto &r : rows)
        EXPECT_EQ(textIndexWords(rules, r.text), r.words) << r.name;
}

TEST_F(Schema, TextIndexesFindWordsButNotStopWords)
{
    createOrUpgradeSchema();
    // Library row 10 spreads its words over Title, HTMLContent and Comments; WorkPad row 20
    // spreads them over KeyWords, Categories, ItemURL and a blob.
    db().executeScript("INSERT INTO Library (UniqueID, Title, HTMLContent, Comments) "
                       "VALUES (10, 'Which way', '<p>The&nbsp;orchard of caf\xe9s</p>', 'pears');"
                       "INSERT INTO WorkPad (UniqueID, KeyWords, Categories, ItemURL, BlobContent) "
                       "VALUES (20, 'apples, pears', 'fruit', 'http://orchard.example/a.html', x'6170706c6573');");
    struct Row
    {
        const char *table;
        const char *words;
        std::vector<int64_t> ids;
    };
    // "The&nbsp;" loses the "&", and ";" separates, so "thenbsp" is one word and "nbsp" alone
    // finds nothing. "PEARS way" matches row 10 through two different columns, regardless of case.
    const Row rows[] = {
        {"Library", "orchard", {10}},
        {"Library", "PEARS way", {10}},
        {"Library", "caf\xe9s", {10}},
        {"Library", "which", {}},
        {"Library", "the", {}},
        // "&" is neither a separator nor a word character: it is left out.
        {"Library", "nbsp", {}},
        {"Library", "thenbsp", {10}},
        {"WorkPad", "pears", {20}},
        {"WorkPad", "orchard", {20}},
        {"WorkPad", "fruit apples", {20}},
        {"WorkPad", "html", {20}},
        {"WorkPad", "way", {}},
    };
    // searchTextIndex returns the matching row ids of the named table.
    for (const auto &r : rows)
        EXPECT_EQ(searchTextIndex(db(), r.table, r.words), r.ids) << r.table << ": " << r.words;

    // fts5vocab in row mode lists each distinct indexed term. Creating it in temp leaves the
    // database file's schema unchanged.
    db().executeScript("CREATE VIRTUAL TABLE temp.vocab USING fts5vocab(main, Library_TextIndex, 'row')");
    const auto terms = column("SELECT term FROM temp.vocab");
    for (const char *stop : {"the", "of", "which"})
        EXPECT_EQ(std::count(terms.begin(), terms.end(), stop), 0) << stop;
    // The two <p> tags yield the one distinct term "p".
    EXPECT_EQ(std::count(terms.begin(), terms.end(), "p"), 1) << "the tags are words too";
}

// Two processes open an empty Data folder at the same moment: both succeed
// and the tables are made once.
TEST(SchemaProcesses, TwoProcessesStartingTogetherBothSucceed)
{
    QTemporaryDir dir;
    // The Data folder must exist before the workers open the file in it.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Data")));
    const QString path = dir.filePath(QStringLiteral("Data/PLRDB.sqlite"));
    Workers workers;
    // Both workers start on the same empty file.
    workers.start(path, 50, true);
    workers.start(path, 50, true);
    ASSERT_NO_FATAL_FAILURE(workers.go());
    const auto ids = workers.finish();
    std::set<int64_t> all;
    for (const auto &mine : ids)
        all.insert(mine.begin(), mine.end());
    // Merging every worker's ids into a set gives 100 distinct numbers, so no id was handed out
    // twice.
    EXPECT_EQ(all.size(), 100u);
    // The lowest id is 1007, so the six seed styles took 1001 to 1006 only once.
    EXPECT_EQ(*all.begin(), 1007);

    // Opened afterwards to check that every table was filled once, not once per process.
    SqliteDatabase db(path);
    SqliteStatement styles(db, "SELECT count(*), min(UniqueID), max(UniqueID) FROM PublishStyles");
    ASSERT_TRUE(styles.step());
    // Six styles numbered 1001 to 1006 means the seeds were not inserted twice.
    EXPECT_EQ(styles.columnInt(0), 6);
    EXPECT_EQ(styles.columnInt(1), 1001);
    EXPECT_EQ(styles.columnInt(2), 1006);
    styles.reset();
    SqliteStatement categories(db, "SELECT count(*) FROM ItemCategories");
    ASSERT_TRUE(categories.step());
    EXPECT_EQ(categories.columnInt(0), 4);
    categories.reset();
    EXPECT_EQ(tableVersion(db, "WorkPad"), "1.0");
}

} // namespace
