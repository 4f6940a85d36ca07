#pragma once
// Rows of the content tables as the data module writes them: a value per
// column, NULL where nothing was set. New rows get their defaults from
// DoNewRecord and every post passes DoBeforePost, so the rules live in one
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
    explicit DataRow(std::string table) : m_table(std::move(table)) {}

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
DataRow DoNewRecord(const std::string &table);
// The same with an id drawn before (DrawAutoNumbers), for rows written in bulk.
DataRow DoNewRecord(const std::string &table, int64_t uniqueId);
// n new record ids at once, from the same counter as NextAutoNumber. Call it
// inside the write transaction that uses them: a rollback gives them back.
std::vector<int64_t> DrawAutoNumbers(SqliteDatabase &db, size_t n);
// Stamps ModifiedDate (Library, WorkPad) and, for WorkPad, sets IsModified
// to 1 when an existing row is edited or a row not taken from the Library
// (LibraryID -1) is inserted.
void DoBeforePost(DataRow &row, bool inserting);

// Inserts the row after DoBeforePost, in one write transaction (a savepoint
// inside the caller's open transaction).
void PostNewRow(SqliteDatabase &db, DataRow row);
// Inserts many rows in one write transaction (a savepoint inside the
// caller's); rows with the same columns share one prepared statement.
void PostNewRows(SqliteDatabase &db, std::vector<DataRow> rows);
// Writes the given columns of the row with this UniqueID after DoBeforePost.
void PostEditedRow(SqliteDatabase &db, DataRow changes, int64_t uniqueId);
// The whole row, NULLs included; nullopt when there is none.
std::optional<DataRow> ReadRow(SqliteDatabase &db, const std::string &table, int64_t uniqueId);
// Every row of the table in the order of `orderBy` (column names, comma separated).
std::vector<DataRow> ReadRows(SqliteDatabase &db, const std::string &table, const std::string &orderBy);
int64_t RowCount(SqliteDatabase &db, const std::string &table);

// The texts the Publishers grid shows and takes for two of its columns: the
// clear password of the stored scrambled one (and back), and the name of
// the supported-API code (and back; an unknown name is 0).
std::string tbl_PublishersPWDGetText(const FieldValue &stored);
FieldValue tbl_PublishersPWDSetText(const std::string &text);
std::string tbl_PublishersSupportedAPIGetText(const FieldValue &stored);
FieldValue tbl_PublishersSupportedAPISetText(const std::string &text);
