#pragma once
// Record ids and SQL helpers. Every stored row carries a UniqueID that is
// unique across all tables; the ids come from the counter table AutoNum,
// whose AUTOINCREMENT column never gives a number twice, even after its rows
// are deleted.
//
// The helper runs on one connection, which the data module owns and binds
// with setDatabase after opening the database in the Data folder. Both roles
// of the program (the drop window and the editor) draw ids from the same
// file at the same time; each draw is one write transaction, so the two
// processes never get the same id.
#include <string>
#include <vector>

class SqliteDatabase;

class IdGenerator
{
public:
    IdGenerator();
    explicit IdGenerator(const std::string &databaseName);
    ~IdGenerator();
    IdGenerator(const IdGenerator &) = delete;
    IdGenerator &operator=(const IdGenerator &) = delete;

    // The name the data module gives its database ("PLRDB"), which errors
    // name; the connection itself comes from setDatabase.
    void setDatabaseName(const std::string &name);
    const std::string &databaseName() const { return m_databaseName; }

    // The connection every statement of the helper runs on. Not owned: the
    // owner binds it after opening and binds nullptr before closing it.
    void setDatabase(SqliteDatabase *database);
    // The bound connection; throws SqliteError when there is none.
    SqliteDatabase &database() const;

    // Runs every statement of a script (Windows-1252 SQL text).
    void execSql(const std::string &script);

    // The next number of a counter table; "" means "AutoNum". Only the
    // counter tables of the schema are accepted (ignoring case), because the
    // name becomes part of the SQL text. The draw is atomic across
    // processes: BEGIN IMMEDIATE, or a savepoint inside the caller's open
    // transaction (then the number is given back if that transaction rolls
    // back, together with the rows that used it).
    int nextNumber(const std::string &tableName);

    // "major.minor" of a table, "" when no such table exists.
    std::string tableVersion(const std::string &tableName);

private:
    std::string m_databaseName;
    SqliteDatabase *m_database = nullptr;
};

// The helper of the process; it lives as long as the process.
IdGenerator *idGenerator();

// idGenerator()->nextNumber("AutoNum").
int nextAutoNumber();

// The column and value lists of an INSERT (" (A, B) VALUES (1, 'x') ") or
// the assignments of an UPDATE ("A = 1, B = 'x'") from alternating names and
// SQL value texts, used exactly as given: the caller quotes strings (see
// sqlQuoted) and writes NULL for a missing value.
std::string buildFieldList(bool forInsert, const std::vector<std::string> &entries);
