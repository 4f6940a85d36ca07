/*
 * Keeps a major.minor version per table in the TableVersions table and reads it back, finding
 * tables through sqlite_schema with ASCII case ignored. The version table is only created by the
 * first setTableVersion, so tableVersion must first tell a missing table ("") from one that simply
 * has no version yet ("0.0").
 */
#include "platform/database/SqliteTableVersion.h"

#include "platform/database/SqliteDatabase.h"

bool tableExists(SqliteDatabase &db, std::string_view name)
{
    // "=" with NOCASE, never LIKE: "_" and "%" in a name are characters, not
    // wildcards, and NOCASE folds only the ASCII letters, as SQLite's own
    // name lookup does.
    SqliteStatement q(db, "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = ?1 COLLATE NOCASE");
    SqliteStatement::ResetGuard guard(q);
    q.bindText(1, name);
    return q.step();
}

std::string tableVersion(SqliteDatabase &db, std::string_view name)
{
    // Checked first, so a missing table reads "" even when TableVersions holds a stale row for it.
    if (!tableExists(db, name))
        return {};
    // No version table yet means nothing has been recorded; querying it would fail to prepare.
    if (!tableExists(db, kTableVersionsTable))
        return "0.0";
    // TableName is declared COLLATE NOCASE, so this match ignores ASCII case; versions 1 and 2
    // read "1.2".
    SqliteStatement q(db, "SELECT Major, Minor FROM TableVersions WHERE TableName = ?1");
    SqliteStatement::ResetGuard guard(q);
    q.bindText(1, name);
    if (!q.step())
        return "0.0";
    return std::to_string(q.columnInt64(0)) + "." + std::to_string(q.columnInt64(1));
}

void setTableVersion(SqliteDatabase &db, std::string_view name, uint16_t major, uint16_t minor)
{
    db.executeScript("CREATE TABLE IF NOT EXISTS TableVersions ("
                     "TableName text COLLATE NOCASE PRIMARY KEY, "
                     "Major integer NOT NULL, Minor integer NOT NULL)");
    // The key ignores case, so "notes" replaces the row of "Notes", and the stored name takes the
    // spelling just given.
    SqliteStatement q(db, "INSERT INTO TableVersions (TableName, Major, Minor) VALUES (?1, ?2, ?3) "
                          "ON CONFLICT (TableName) DO UPDATE SET "
                          "TableName = excluded.TableName, Major = excluded.Major, Minor = excluded.Minor");
    q.bindText(1, name);
    q.bindInt(2, major);
    q.bindInt(3, minor);
    q.execute();
}
