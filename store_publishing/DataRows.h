#pragma once
// Rows of the content tables as the data module writes them: a value per
// column, NULL where nothing was set. New rows get their defaults from
// doNewRecord and every post passes doBeforePost, so the rules live in one
// place whichever window or import writes the row.
#include <QDateTime>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

class SqliteDatabase;

// NULL, an integer, a Windows-1252 text, bytes of a BLOB, or a date-time.
struct BlobValue
{
    std::string bytes;
    friend bool operator==(const BlobValue &, const BlobValue &) = default;
};
using FieldValue = std::variant<std::monostate, int64_t, std::string, BlobValue, QDateTime>;

class DataRow
{
public:
    explicit DataRow(std::string table)
        : m_table(std::move(table))
    {}

    const std::string &table() const { return m_table; }
    void set(const std::string &column, FieldValue value);
    // NULL when the column was never set.
    const FieldValue &get(const std::string &column) const;
    bool isNull(const std::string &column) const;
    int64_t asInt(const std::string &column, int64_t nullValue = 0) const;
    std::string asText(const std::string &column) const;
    const std::vector<std::pair<std::string, FieldValue>> &fields() const { return m_fields; }

private:
    std::string m_table;
    std::vector<std::pair<std::string, FieldValue>> m_fields;
};

// A new row of Library, WorkPad, Publishers or PublishStyles with its id and
// defaults. Throws for any other table.
DataRow doNewRecord(const std::string &table);
// The same with an id drawn before (drawAutoNumbers), for rows written in bulk.
DataRow doNewRecord(const std::string &table, int64_t uniqueId);
// n new record ids at once, from the same counter as nextAutoNumber. Call it
// inside the write transaction that uses them: a rollback gives them back.
std::vector<int64_t> drawAutoNumbers(SqliteDatabase &db, size_t n);
// Stamps ModifiedDate (Library, WorkPad) and, for WorkPad, sets IsModified
// to 1 when an existing row is edited or a row not taken from the Library
// (LibraryID -1) is inserted.
void doBeforePost(DataRow &row, bool inserting);

// Inserts the row after doBeforePost, in one write transaction (a savepoint
// inside the caller's open transaction).
void postNewRow(SqliteDatabase &db, DataRow row);
// Inserts many rows in one write transaction (a savepoint inside the
// caller's); rows with the same columns share one prepared statement.
void postNewRows(SqliteDatabase &db, std::vector<DataRow> rows);
// Writes the given columns of the row with this UniqueID after doBeforePost.
void postEditedRow(SqliteDatabase &db, DataRow changes, int64_t uniqueId);
// The whole row, NULLs included; nullopt when there is none.
std::optional<DataRow> readRow(SqliteDatabase &db, const std::string &table, int64_t uniqueId);
// Every row of the table in the order of `orderBy` (column names, comma separated).
std::vector<DataRow> readRows(SqliteDatabase &db, const std::string &table, const std::string &orderBy);
int64_t rowCount(SqliteDatabase &db, const std::string &table);

// The texts the Publishers grid shows and takes for two of its columns: the
// clear password of the stored scrambled one (and back), and the name of
// the supported-API code (and back; an unknown name is 0).
std::string passwordText(const FieldValue &stored);
FieldValue setPasswordText(const std::string &text);
std::string supportedApiText(const FieldValue &stored);
FieldValue setSupportedApiText(const std::string &text);
