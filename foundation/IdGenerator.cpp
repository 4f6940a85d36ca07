/*
 * Hands out record numbers from the counter table and builds SQL field lists. One process-wide
 * helper holds a database name and a connection pointer that its owner binds with setDatabase;
 * database() throws SqliteError until that happens, and every query goes through it. A draw first
 * checks the table name against a fixed list. Then, inside withTransaction, it empties the table,
 * inserts one row and reads the new auto_num back with RETURNING.
 */
#include "foundation/IdGenerator.h"

#include "foundation/TableNames.h"
#include "platform/text/StringUtils.h"
#include "platform/database/SqliteDatabase.h"
#include "platform/database/SqliteTableVersion.h"

#include <sqlite3.h>

#include <limits>

namespace {

// The single instance that idGenerator() returns; it starts with no connection, so any draw before
// setDatabase throws.
IdGenerator g_autoNum;

// The tables nextNumber may draw from, in their canonical spelling.
const char *const kCounterTables[] = {dbTable::AutoNum};

// Maps a requested name to the spelling stored in kCounterTables, so only those fixed strings ever
// reach the SQL text. For example, "" and "autonum" both return dbTable::AutoNum, while "Users;
// --" returns nullptr.
const char *counterTable(const std::string &name)
{
    const std::string wanted = name.empty() ? std::string(dbTable::AutoNum) : name;
    for (const char *known : kCounterTables) {
        if (strings::equalsIgnoringCase(wanted, known))
            return known;
    }
    return nullptr;
}

} // namespace

IdGenerator *idGenerator()
{
    return &g_autoNum;
}

IdGenerator::IdGenerator() = default;

IdGenerator::IdGenerator(const std::string &databaseName)
    : IdGenerator()
{
    setDatabaseName(databaseName);
}

IdGenerator::~IdGenerator() = default;

void IdGenerator::setDatabaseName(const std::string &name)
{
    m_databaseName = name;
}

void IdGenerator::setDatabase(SqliteDatabase *database)
{
    m_database = database;
}

SqliteDatabase &IdGenerator::database() const
{
    // The error names the database by m_databaseName, which stays empty when setDatabaseName was
    // never called.
    if (!m_database)
        throw SqliteError("Database \"" + m_databaseName + "\" is not open", SQLITE_MISUSE);
    return *m_database;
}

void IdGenerator::execSql(const std::string &script)
{
    database().executeScript(script);
}

int IdGenerator::nextNumber(const std::string &tableName)
{
    SqliteDatabase &db = database();
    const char *table = counterTable(tableName);
    if (!table)
        throw SqliteError("Not a counter table: " + tableName, SQLITE_MISUSE);
    // Delete, insert and read back as one write transaction: the other
    // process cannot draw between our insert and our read.
    return withTransaction(db, [&] {
        // Emptying the table first keeps it at a single row however many numbers are drawn.
        db.executeScript(std::string("DELETE FROM ") + table);
        SqliteStatement insert(db, std::string("INSERT INTO ") + table + " (dummy) VALUES (0) RETURNING auto_num");
        SqliteStatement::ResetGuard guard(insert);
        if (!insert.step())
            throw SqliteError(std::string("No number drawn from ") + table, SQLITE_ERROR);
        const int64_t number = insert.columnInt64(0);
        // A number above INT32_MAX cannot be returned as int, so the draw throws SQLITE_FULL
        // instead of wrapping to a negative id.
        if (number > std::numeric_limits<int32_t>::max())
            throw SqliteError(std::string("The counter of ") + table + " is exhausted", SQLITE_FULL);
        // Finish the statement before the transaction commits.
        insert.reset();
        return static_cast<int>(number);
    });
}

std::string IdGenerator::tableVersion(const std::string &tableName)
{
    return ::tableVersion(database(), tableName);
}

int nextAutoNumber()
{
    return idGenerator()->nextNumber(dbTable::AutoNum);
}

// Reads entries as name, value pairs. An odd trailing name is ignored: {"A","1","B"} gives " (A)
// VALUES (1) " or "A = 1". An empty list gives " () VALUES () " or "".
std::string buildFieldList(bool forInsert, const std::vector<std::string> &entries)
{
    std::string names, values, assignments;
    // Writing i + 1 < size rather than i < size - 1 avoids unsigned underflow on an empty vector.
    for (size_t i = 0; i + 1 < entries.size(); i += 2) {
        const char *sep = i == 0 ? "" : ", ";
        names += sep + entries[i];
        values += sep + entries[i + 1];
        assignments += sep + entries[i] + " = " + entries[i + 1];
    }
    if (forInsert)
        return " (" + names + ") VALUES (" + values + ") ";
    return assignments;
}
