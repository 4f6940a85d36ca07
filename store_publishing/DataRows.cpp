/*
 * Maps rows of the data module's four tables to and from SQLite. A DataRow is an ordered list of
 * column/value pairs, looked up by name without regard to case. doNewRecord fills each table's
 * defaults. postNewRows and postEditedRow pass a row through doBeforePost, then build INSERT or
 * UPDATE text from its columns and bind the values in the same order. readRow and readRows turn
 * result columns back into typed values, choosing the type by column name. Table names reach SQL
 * text only through knownTable and column names only after checkColumn; values are always bound.
 */
#include "store_publishing/DataRows.h"

#include "foundation/IdGenerator.h"
#include "foundation/ProgramSettings.h"
#include "foundation/Schema.h"
#include "foundation/Constants.h"
#include "platform/text/StringUtils.h"
#include "platform/database/SqliteDatabase.h"
#include "store_publishing/blog/BlogManager.h"

#include <cctype>
#include <memory>
#include <stdexcept>

namespace {

// get returns this by reference for an absent column, so it must outlive every caller; being
// empty, an absent column reads as null.
const FieldValue kNull;

// Only Library and WorkPad rows get dates, an item type, and the modified flag in doBeforePost.
bool isContentTable(const std::string &t)
{
    return strings::equalsIgnoringCase(t, dbTable::Library) || strings::equalsIgnoringCase(t, dbTable::WorkPad);
}

// Only the four tables of the data module reach SQL text.
const char *knownTable(const std::string &t)
{
    // Returns the canonical spelling, so "library" is written to SQL as dbTable::Library; any
    // other name throws before SQL is built.
    for (const char *name : {dbTable::Library, dbTable::WorkPad, dbTable::Publishers, dbTable::PublishStyles})
        if (strings::equalsIgnoringCase(t, name))
            return name;
    throw std::invalid_argument("Unknown table " + t);
}

// Column names are pasted into SQL text, so any character other than a letter, digit or underscore
// throws, e.g. "Title;x".
void checkColumn(const std::string &c)
{
    for (char ch : c)
        if (!(std::isalnum(static_cast<unsigned char>(ch)) || ch == '_'))
            throw std::invalid_argument("Invalid column name " + c);
}

void bindValue(SqliteStatement &s, int index, const FieldValue &v)
{
    // Any alternative not named in the chain is bound as a date-time.
    std::visit(
        [&](const auto &x) {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                s.bindNull(index);
            else if constexpr (std::is_same_v<T, int64_t>)
                s.bindInt(index, x);
            else if constexpr (std::is_same_v<T, std::string>)
                s.bindText(index, x);
            else if constexpr (std::is_same_v<T, BlobValue>)
                s.bindBlob(index, x.bytes);
            else
                s.bindDateTime(index, x);
        },
        v);
}

// The column name alone decides how a non-null value is read, so a new date, blob or integer
// column must be listed in one of these three functions or it is read as text.
bool isDateColumn(const std::string &c)
{
    return strings::equalsIgnoringCase(c, dbField::CreationDate)
           || strings::equalsIgnoringCase(c, dbField::ModifiedDate);
}

bool isBlobColumn(const std::string &c)
{
    return strings::equalsIgnoringCase(c, dbField::BlobContent) || strings::equalsIgnoringCase(c, dbField::ThumbNail);
}

bool isIntegerColumn(const std::string &c)
{
    for (const char *name :
         {dbField::UniqueID, dbField::ParentID, dbField::ItemType, dbField::RecordOrder, dbField::LibraryID,
          dbField::IsModified, dbField::AutoGeneratePreview, dbField::ShowIMGAsAnchor, dbField::PublisherType,
          dbField::Port, dbField::SupportedAPI, dbField::UseHTTPS})
        if (strings::equalsIgnoringCase(c, name))
            return true;
    return false;
}

// Null is tested first, so a null date or blob stays null instead of being converted.
DataRow rowOf(SqliteStatement &s, const std::string &table)
{
    DataRow row(knownTable(table));
    for (int c = 0; c < s.columnCount(); ++c) {
        const std::string name = s.columnName(c);
        if (s.isNull(c))
            row.set(name, std::monostate{});
        else if (isDateColumn(name))
            row.set(name, s.columnDateTime(c));
        else if (isBlobColumn(name))
            row.set(name, BlobValue{s.columnBlob(c)});
        else if (isIntegerColumn(name))
            row.set(name, s.columnInt64(c));
        else
            row.set(name, s.columnText(c));
    }
    return row;
}

} // namespace

// An existing column keeps its position and first spelling, and a new one is appended; postNewRows
// binds in this order, so the order of set calls fixes the column order of the INSERT.
void DataRow::set(const std::string &column, FieldValue value)
{
    for (auto &[c, v] : m_fields)
        if (strings::equalsIgnoringCase(c, column)) {
            v = std::move(value);
            return;
        }
    m_fields.emplace_back(column, std::move(value));
}

const FieldValue &DataRow::get(const std::string &column) const
{
    for (const auto &[c, v] : m_fields)
        if (strings::equalsIgnoringCase(c, column))
            return v;
    return kNull;
}

bool DataRow::isNull(const std::string &column) const
{
    return std::holds_alternative<std::monostate>(get(column));
}

// A text value is parsed, so "42" gives 42 and "abc" gives nullValue; blob, date and null also
// give nullValue.
int64_t DataRow::asInt(const std::string &column, int64_t nullValue) const
{
    const FieldValue &v = get(column);
    if (const auto *i = std::get_if<int64_t>(&v))
        return *i;
    if (const auto *s = std::get_if<std::string>(&v))
        return strings::toInt64(*s).value_or(nullValue);
    return nullValue;
}

// A blob gives its raw bytes; null and dates give an empty string.
std::string DataRow::asText(const std::string &column) const
{
    const FieldValue &v = get(column);
    if (const auto *s = std::get_if<std::string>(&v))
        return *s;
    if (const auto *i = std::get_if<int64_t>(&v))
        return std::to_string(*i);
    if (const auto *b = std::get_if<BlobValue>(&v))
        return b->bytes;
    return {};
}

// knownTable runs first, so an unknown table throws before nextAutoNumber is called.
DataRow doNewRecord(const std::string &table)
{
    knownTable(table);
    return doNewRecord(table, nextAutoNumber());
}

std::vector<int64_t> drawAutoNumbers(SqliteDatabase &db, size_t n)
{
    // The counter's AUTOINCREMENT never hands out a number twice; the rows
    // themselves are only needed until the numbers are read.
    return withTransaction(db, [&] {
        std::vector<int64_t> ids;
        ids.reserve(n);
        SqliteStatement insert(db, std::string("INSERT INTO ") + dbTable::AutoNum
                                       + " (dummy) VALUES (0) RETURNING auto_num");
        // Each step inserts one counter row and RETURNING yields its number; reset lets the same
        // statement run again. For n = 0 nothing is inserted but the delete still runs.
        for (size_t i = 0; i < n; ++i) {
            if (!insert.step())
                throw SqliteError("No number drawn from " + std::string(dbTable::AutoNum), 1);
            ids.push_back(insert.columnInt64(0));
            insert.reset();
        }
        // SQLite's AUTOINCREMENT keeps the highest number in sqlite_sequence, so emptying the
        // table does not make later draws repeat.
        db.executeScript(std::string("DELETE FROM ") + dbTable::AutoNum);
        return ids;
    });
}

DataRow doNewRecord(const std::string &table, int64_t uniqueId)
{
    DataRow row(knownTable(table));
    row.set(dbField::UniqueID, uniqueId);
    if (isContentTable(table)) {
        const QDateTime now = QDateTime::currentDateTime();
        row.set(dbField::CreationDate, now);
        row.set(dbField::ModifiedDate, now);
        row.set(dbField::ItemType, int64_t{-1});
        // 1 only when settings exist and imgDropResponse is 1; without settings the default is 0.
        row.set(dbField::ShowIMGAsAnchor, int64_t{programSettings() && programSettings()->imgDropResponse == 1 ? 1 : 0});
        row.set(dbField::AutoGeneratePreview, int64_t{1});
    } else if (strings::equalsIgnoringCase(table, dbTable::Publishers)) {
        row.set(dbField::DisplayName, std::string("New Publisher"));
        row.set(dbField::PublisherType, int64_t{1});
        row.set(dbField::Port, int64_t{80});
    } else {
        row.set(dbField::DisplayName, std::string("New Style"));
        row.set(dbField::HTMLHeader, std::string("<HTML><HEAD></HEAD><BODY>"));
        row.set(dbField::HTMLFooter, std::string(poweredByLine) + crlf + "</BODY></HTML>");
        row.set(dbField::HTMLItemSep, std::string("<DIV>&nbsp;</DIV>"));
        row.set(dbField::HTMLItemTemplate, std::string("<DIV><#HTMLContent></DIV>"));
        row.set(dbField::HTMLItemTplSrcURL,
                std::string("<DIV><em><font size=-1>Source URL : <A HREF=\"<#SourceUrl>\" target=\"_blank\">"
                            "<#SourceUrl></A></font></em></DIV>"));
        row.set(dbField::HTMLItemTplItemURL,
                std::string("<DIV><em><font size=-1>Item URL : <A HREF=\"<#ItemUrl>\" target=\"_blank\">"
                            "<#ItemUrl></A></font></em></DIV>"));
        row.set(dbField::HTMLPrvRow, std::string("<#HTMLContent>"));
    }
    return row;
}

void doBeforePost(DataRow &row, bool inserting)
{
    if (!isContentTable(row.table()))
        return;
    row.set(dbField::ModifiedDate, QDateTime::currentDateTime());
    // On WorkPad, every edit sets IsModified, but an insert sets it only when LibraryID is -1; an
    // absent or non-numeric LibraryID reads as 0 and leaves the flag as given.
    if (strings::equalsIgnoringCase(row.table(), dbTable::WorkPad)
        && (!inserting || row.asInt(dbField::LibraryID, 0) == -1))
        row.set(dbField::IsModified, int64_t{1});
}

void postNewRow(SqliteDatabase &db, DataRow row)
{
    std::vector<DataRow> rows;
    rows.push_back(std::move(row));
    postNewRows(db, std::move(rows));
}

void postNewRows(SqliteDatabase &db, std::vector<DataRow> rows)
{
    withTransaction(db, [&] {
        std::string lastSql;
        std::unique_ptr<SqliteStatement> s;
        for (DataRow &row : rows) {
            // Must run before the column list is built, since it may add ModifiedDate and
            // IsModified columns.
            doBeforePost(row, true);
            std::string columns, marks;
            for (const auto &[c, v] : row.fields()) {
                checkColumn(c);
                columns += (columns.empty() ? "" : ", ") + c;
                marks += marks.empty() ? "?" : ", ?";
            }
            const std::string sql = "INSERT INTO " + std::string(knownTable(row.table())) + " (" + columns
                                    + ") VALUES (" + marks + ")";
            // The statement is reused only while consecutive rows produce identical SQL, e.g.
            // three rows from doNewRecord(Library) share one; a different column set or order
            // prepares a new one.
            if (!s || sql != lastSql) {
                s = std::make_unique<SqliteStatement>(db, sql);
                lastSql = sql;
            }
            int i = 1;
            for (const auto &field : row.fields())
                bindValue(*s, i++, field.second);
            s->execute();
        }
    });
}

void postEditedRow(SqliteDatabase &db, DataRow changes, int64_t uniqueId)
{
    // For content tables this always adds ModifiedDate, so only an empty change to Publishers or
    // PublishStyles reaches the early return without SQL.
    doBeforePost(changes, false);
    std::string assignments;
    for (const auto &[c, v] : changes.fields()) {
        checkColumn(c);
        assignments += (assignments.empty() ? "" : ", ") + c + " = ?";
    }
    if (assignments.empty())
        return;
    withTransaction(db, [&] {
        SqliteStatement s(db, "UPDATE " + std::string(knownTable(changes.table())) + " SET " + assignments
                                  + " WHERE UniqueID = ?");
        int i = 1;
        for (const auto &field : changes.fields())
            bindValue(s, i++, field.second);
        // The key is bound after the SET values, at index field count + 1: two changed columns put
        // it at 3.
        s.bindInt(i, uniqueId);
        s.execute();
    });
}

std::optional<DataRow> readRow(SqliteDatabase &db, const std::string &table, int64_t uniqueId)
{
    SqliteStatement s(db, "SELECT * FROM " + std::string(knownTable(table)) + " WHERE UniqueID = ?");
    SqliteStatement::ResetGuard guard(s);
    s.bindInt(1, uniqueId);
    if (!s.step())
        return std::nullopt;
    return rowOf(s, table);
}

std::vector<DataRow> readRows(SqliteDatabase &db, const std::string &table, const std::string &orderBy)
{
    // Letters, digits, underscores, commas and spaces pass, so "ParentID, RecordOrder DESC" is
    // allowed, while quotes, parentheses or semicolons throw.
    for (char ch : orderBy)
        if (!(std::isalnum(static_cast<unsigned char>(ch)) || ch == '_' || ch == ',' || ch == ' '))
            throw std::invalid_argument("Invalid order " + orderBy);
    SqliteStatement s(db, "SELECT * FROM " + std::string(knownTable(table)) + " ORDER BY " + orderBy);
    SqliteStatement::ResetGuard guard(s);
    std::vector<DataRow> rows;
    while (s.step())
        rows.push_back(rowOf(s, table));
    return rows;
}

int64_t rowCount(SqliteDatabase &db, const std::string &table)
{
    SqliteStatement s(db, "SELECT COUNT(*) FROM " + std::string(knownTable(table)));
    SqliteStatement::ResetGuard guard(s);
    // COUNT(*) always returns a row; the 0 only covers a step that yields none.
    return s.step() ? s.columnInt64(0) : 0;
}

// A stored value that is not text, such as null, gives an empty string without calling
// decodePassword.
std::string passwordText(const FieldValue &stored)
{
    const auto *s = std::get_if<std::string>(&stored);
    return s ? BlogManager::decodePassword(*s) : std::string();
}

FieldValue setPasswordText(const std::string &text)
{
    return BlogManager::encodePassword(text);
}

std::string supportedApiText(const FieldValue &stored)
{
    const auto *i = std::get_if<int64_t>(&stored);
    // A null or non-integer stored value is named as API code 0.
    return BlogManager::apiToName(i ? static_cast<ApiCode>(*i) : 0);
}

FieldValue setSupportedApiText(const std::string &text)
{
    return int64_t{BlogManager::nameToApi(text)};
}
