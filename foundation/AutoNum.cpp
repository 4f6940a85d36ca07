/*
 * Draws unique integer numbers from a SQLite counter table, through one process-wide instance
 * reached by DBISAMAutoNum. The database must be attached with SetDatabase before NextNumber,
 * ExecSQL or TableVersion is called; Database throws SQLITE_MISUSE otherwise. NextNumber accepts
 * only names from a fixed list of counter tables, so the table name spliced into its SQL is always
 * one of the known spellings. BuildFieldList is a separate helper that turns name/value pairs into
 * SQL column text.
 */
#include "foundation/AutoNum.h"

#include "foundation/Schema.h"
#include "platform/Rtl.h"
#include "platform/SqliteDatabase.h"
#include "platform/SqliteTableVersion.h"

#include <sqlite3.h>

#include <limits>

namespace {

TtcDBISAMAutoNum g_autoNum;

// The tables NextNumber may draw from, in their canonical spelling.
const char *const kCounterTables[] = {dbTable::AutoNum};

// An empty name means the AutoNum table. The canonical spelling is returned rather than the
// caller's text, so only known names ever enter SQL, and an unknown name gives nullptr.
const char *counterTable(const std::string &name)
{
    const std::string wanted = name.empty() ? std::string(dbTable::AutoNum) : name;
    for (const char *known : kCounterTables) {
        if (rtl::sameText(wanted, known))
            return known;
    }
    return nullptr;
}

} // namespace

TtcDBISAMAutoNum *const DBISAMAutoNum = &g_autoNum;

TtcDBISAMAutoNum::TtcDBISAMAutoNum() = default;

// Stores the names only; the database pointer stays null until SetDatabase.
TtcDBISAMAutoNum::TtcDBISAMAutoNum(const std::string &DatabaseName, const std::string &SessionName)
    : TtcDBISAMAutoNum()
{
    SetDatabaseName(DatabaseName);
    SetSessionName(SessionName);
}

TtcDBISAMAutoNum::~TtcDBISAMAutoNum() = default;

void TtcDBISAMAutoNum::SetDatabaseName(const std::string &name)
{
    m_databaseName = name;
}

void TtcDBISAMAutoNum::SetSessionName(const std::string &name)
{
    m_sessionName = name;
}

// The instance does not delete the database, so the database must stay alive while the instance
// uses it.
void TtcDBISAMAutoNum::SetDatabase(SqliteDatabase *database)
{
    m_database = database;
}

SqliteDatabase &TtcDBISAMAutoNum::Database() const
{
    if (!m_database)
        throw SqliteError("Database \"" + m_databaseName + "\" is not open", SQLITE_MISUSE);
    return *m_database;
}

void TtcDBISAMAutoNum::ExecSQL(const std::string &script)
{
    Database().executeScript(script);
}

int TtcDBISAMAutoNum::NextNumber(const std::string &tableName)
{
    SqliteDatabase &db = Database();
    const char *table = counterTable(tableName);
    if (!table)
        throw SqliteError("Not a counter table: " + tableName, SQLITE_MISUSE);
    // Delete, insert and read back as one write transaction: the other
    // process cannot draw between our insert and our read.
    return withTransaction(db, [&] {
        // Deleting the earlier rows keeps the table from growing by one row per draw.
        db.executeScript(std::string("DELETE FROM ") + table);
        SqliteStatement insert(db, std::string("INSERT INTO ") + table
                                       + " (dummy) VALUES (0) RETURNING auto_num");
        SqliteStatement::ResetGuard guard(insert);
        if (!insert.step())
            throw SqliteError(std::string("No number drawn from ") + table, SQLITE_ERROR);
        const int64_t number = insert.columnInt64(0);
        // Numbers above 2,147,483,647 cannot be returned as int. The throw leaves the lambda, so
        // withTransaction sees the failure instead of a result.
        if (number > std::numeric_limits<int32_t>::max())
            throw SqliteError(std::string("The counter of ") + table + " is exhausted", SQLITE_FULL);
        // Finish the statement before the transaction commits.
        insert.reset();
        return static_cast<int>(number);
    });
}

std::string TtcDBISAMAutoNum::TableVersion(const std::string &tableName)
{
    return tableVersion(Database(), tableName);
}

// Draws from the default counter table through the process-wide instance.
int NextAutoNumber()
{
    return DBISAMAutoNum->NextNumber(dbTable::AutoNum);
}

// Entries alternate name and value, and an odd last entry is ignored. {"a","1","b","2"} gives "
// (a, b) VALUES (1, 2) " for an insert and "a = 1, b = 2" otherwise. Values are inserted verbatim,
// so they must already be SQL text; no entries give " () VALUES () " or "".
std::string BuildFieldList(bool ForInsert, const std::vector<std::string> &entries)
{
    std::string names, values, assignments;
    for (size_t i = 0; i + 1 < entries.size(); i += 2) {
        const char *sep = i == 0 ? "" : ", ";
        names += sep + entries[i];
        values += sep + entries[i + 1];
        assignments += sep + entries[i] + " = " + entries[i + 1];
    }
    if (ForInsert)
        return " (" + names + ") VALUES (" + values + ") ";
    return assignments;
}
