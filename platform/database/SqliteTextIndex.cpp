/*
 * Builds and maintains FTS5 text indexes over ordinary tables, splicing table and column names
 * straight into SQL after requireIdentifier has checked them. createTextIndex makes an
 * external-content FTS5 table plus insert, delete and update triggers that mirror each row change
 * into it. The bulk functions run inside withTransaction: TriggerHeldBack drops one trigger before
 * the rows change, the index is brought up to date with a single command, and the trigger is made
 * again from its saved SQL before the transaction ends. searchTextIndex quotes each search word so
 * it can only match, never act as FTS5 syntax.
 */
#include "platform/database/SqliteTextIndex.h"

#include "platform/text/StringUtils.h"
#include "platform/database/SqliteDatabase.h"

#include <sqlite3.h>

#include <algorithm>

namespace {

bool isIdentifier(std::string_view s)
{
    // Only ASCII letters, digits and '_' pass, with no leading digit, so a name can be pasted into
    // SQL without quoting; "2nd" and "" are refused.
    if (s.empty() || (s[0] >= '0' && s[0] <= '9'))
        return false;
    for (char c : s) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok)
            return false;
    }
    return true;
}

void requireIdentifier(std::string_view s)
{
    if (!isIdentifier(s))
        throw SqliteError("Invalid name for a text index: " + std::string(s), SQLITE_MISUSE);
}

// Example: {"Title", "Body"} with prefix "old." gives "old.Title, old.Body"; no items give "".
std::string joined(const std::vector<std::string> &items, const std::string &prefix)
{
    std::string out;
    for (const auto &item : items) {
        if (!out.empty())
            out += ", ";
        out += prefix + item;
    }
    return out;
}

// A trigger of a text index, dropped while a bulk change stands in for it and
// made again from its own definition.
class TriggerHeldBack
{
public:
    TriggerHeldBack(SqliteDatabase &db, const std::string &name)
        : m_db(db)
        , m_name(name)
    {
        // The trigger's own CREATE statement is saved so restore can make it again exactly as it
        // was.
        SqliteStatement q(db, "SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?1");
        q.bindText(1, name);
        if (q.step())
            m_sql = q.columnText(0);
        // Ends the read of sqlite_master before the DROP changes the schema.
        q.reset();
        if (!m_sql.empty())
            db.executeScript("DROP TRIGGER " + name);
    }
    // False when the table has no such trigger, that is no text index.
    bool held() const { return !m_sql.empty(); }
    // Makes the trigger again (a failure rolls the transaction back, and the
    // trigger with it).
    void restore() { m_db.executeScript(m_sql); }

private:
    SqliteDatabase &m_db;
    std::string m_name;
    std::string m_sql;
};

// The indexed columns of a text index, in its order.
std::vector<std::string> indexColumns(SqliteDatabase &db, const std::string &index)
{
    std::vector<std::string> columns;
    // Read from the FTS5 table itself, so bulk indexing uses the columns the index was created
    // with, in cid order.
    SqliteStatement q(db, "SELECT name FROM pragma_table_info(?1) ORDER BY cid");
    q.bindText(1, index);
    while (q.step())
        columns.push_back(q.columnText(0));
    return columns;
}

} // namespace

std::string textIndexName(std::string_view table)
{
    return std::string(table) + "_TextIndex";
}

void createTextIndex(SqliteDatabase &db, std::string_view table, std::string_view keyColumn,
                     const std::vector<std::string> &columns, const TextIndexRules &rules)
{
    requireIdentifier(table);
    requireIdentifier(keyColumn);
    for (const auto &c : columns)
        requireIdentifier(c);
    for (const auto &w : rules.stopWords) {
        // The stop words travel inside quotes of the index definition.
        for (char c : w) {
            // A blank would also split the word in two when the tokenizer reads its arguments back
            // through splitAtBlanks.
            if (static_cast<unsigned char>(c) <= ' ' || c == '\'' || c == '"')
                throw SqliteError("Invalid stop word: " + w, SQLITE_MISUSE);
        }
    }
    const std::string t(table);
    const std::string key(keyColumn);
    const std::string index = textIndexName(table);
    const std::string cols = joined(columns, "");
    const std::string oldCols = joined(columns, "old.");
    const std::string newCols = joined(columns, "new.");
    // An external-content FTS5 table cannot read old values from its content table, so the
    // 'delete' command is given them explicitly, keyed by the old key.
    const std::string remove = "INSERT INTO " + index + " (" + index + ", rowid, " + cols + ") VALUES ('delete', old."
                               + key + ", " + oldCols + ");\n";
    const std::string add = "INSERT INTO " + index + " (rowid, " + cols + ") VALUES (new." + key + ", " + newCols
                            + ");\n";

    // For table Notes keyed by Id, this makes Notes_TextIndex and triggers Notes_TextIndex_insert,
    // _delete and _update. The update trigger fires only when the key or an indexed column
    // changes, and replays remove then add. The final 'rebuild' indexes rows already in the table.
    db.executeScript("DROP TABLE IF EXISTS " + index
                     + ";\n"
                       "CREATE VIRTUAL TABLE "
                     + index + " USING fts5(" + cols + ", content='" + t + "', content_rowid='" + key + "', tokenize=\""
                     + textIndexTokenizeOption(rules)
                     + "\");\n"
                       "CREATE TRIGGER "
                     + index + "_insert AFTER INSERT ON " + t + " BEGIN\n" + add
                     + "END;\n"
                       "CREATE TRIGGER "
                     + index + "_delete AFTER DELETE ON " + t + " BEGIN\n" + remove
                     + "END;\n"
                       "CREATE TRIGGER "
                     + index + "_update AFTER UPDATE OF " + key + ", " + cols + " ON " + t + " BEGIN\n" + remove + add
                     + "END;\n"
                       "INSERT INTO "
                     + index + " (" + index + ") VALUES ('rebuild');\n");
}

std::vector<int64_t> searchTextIndex(SqliteDatabase &db, std::string_view table, std::string_view words)
{
    requireIdentifier(table);
    // Each piece becomes an FTS5 string, so no character of it is taken as
    // query syntax; the tokenizer then splits it by the index's rules.
    std::string query;
    for (const auto &piece : splitAtBlanks(words)) {
        if (!query.empty())
            query += ' ';
        // Inner quotes are doubled, so the piece a"b becomes "a""b"; pieces joined by spaces must
        // all match.
        query += '"' + strings::replaceAll(piece, "\"", "\"\"") + '"';
    }
    std::vector<int64_t> keys;
    // Blank or empty input finds nothing here instead of running an empty MATCH, which FTS5 would
    // reject.
    if (query.empty())
        return keys;
    const std::string index = textIndexName(table);
    SqliteStatement q(db, "SELECT rowid FROM " + index + " WHERE " + index + " MATCH ?1 ORDER BY rowid");
    SqliteStatement::ResetGuard guard(q);
    q.bindText(1, query);
    while (q.step())
        keys.push_back(q.columnInt64(0));
    return keys;
}

void addRowsInBulk(SqliteDatabase &db, std::string_view table, std::string_view keyColumn,
                   const std::vector<int64_t> &keys, const std::function<void()> &addRows)
{
    requireIdentifier(table);
    requireIdentifier(keyColumn);
    const std::string index = textIndexName(table);
    withTransaction(db, [&] {
        // Dropped before addRows runs, so the new rows are not also indexed row by row by the
        // trigger; with no trigger there is no index, and only the rows are added.
        TriggerHeldBack trigger(db, index + "_insert");
        addRows();
        if (!trigger.held())
            return;
        const std::string cols = joined(indexColumns(db, index), "");
        // Keys drawn together are consecutive: one statement per run of them.
        SqliteStatement add(db, "INSERT INTO " + index + " (rowid, " + cols + ") SELECT " + std::string(keyColumn)
                                    + ", " + cols + " FROM " + std::string(table) + " WHERE " + std::string(keyColumn)
                                    + " BETWEEN ?1 AND ?2");
        // Example: keys {5, 3, 4, 9, 4} sort and dedupe to {3, 4, 5, 9}, giving BETWEEN 3 AND 5,
        // then BETWEEN 9 AND 9.
        std::vector<int64_t> sorted = keys;
        std::sort(sorted.begin(), sorted.end());
        sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
        for (size_t i = 0; i < sorted.size();) {
            size_t j = i;
            while (j + 1 < sorted.size() && sorted[j + 1] == sorted[j] + 1)
                ++j;
            add.bindInt(1, sorted[i]);
            add.bindInt(2, sorted[j]);
            add.execute();
            i = j + 1;
        }
        // Made again inside the same transaction, after the bulk insert, so later single inserts
        // are indexed again.
        trigger.restore();
    });
}

void deleteAllRowsInBulk(SqliteDatabase &db, std::string_view table)
{
    requireIdentifier(table);
    const std::string index = textIndexName(table);
    withTransaction(db, [&] {
        TriggerHeldBack trigger(db, index + "_delete");
        db.executeScript("DELETE FROM " + std::string(table));
        if (!trigger.held())
            return;
        // 'delete-all' empties an external-content index in one step; the table was already
        // emptied with its delete trigger gone.
        db.executeScript("INSERT INTO " + index + " (" + index + ") VALUES ('delete-all')");
        trigger.restore();
    });
}
