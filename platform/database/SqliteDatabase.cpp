/*
 * Wraps one sqlite3 connection, its prepared statements and its transaction and savepoint guards.
 * Every entry into SQLite that may wait for a lock is made under a SqliteDatabase::Call, which
 * works together with the onBusy handler. The handler spends the wait in growing slices handed to
 * the BusyWait callbacks, and the outermost Call reports the end of the wait once it returns. Text
 * crosses the boundary as Windows-1252 and is converted to UTF-8 when binding and preparing, and
 * back when reading. Errors become SqliteError, carrying the extended result code and, where
 * known, the failing SQL.
 */
#include "platform/database/SqliteDatabase.h"

#include "platform/text/Cp1252.h"
#include "platform/database/TextIndexWords.h"

#include <QDeadlineTimer>
#include <QLoggingCategory>

#include <sqlite3.h>

#include <algorithm>
#include <iterator>

Q_LOGGING_CATEGORY(lcSqlite, "pelora.platform.sqlite")

namespace {

std::string messageOf(sqlite3 *db, int rc)
{
    // With a connection, the message is its last error. Without one, as after an open that
    // returned no handle, it is the generic text for the code.
    const char *msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    return cp1252::fromUtf8Html(msg ? msg : "");
}

bool onlyBlanks(std::string_view s)
{
    for (char c : s) {
        // Semicolons count as blanks, so "SELECT 1;;\n" is still a single statement.
        if (c != ';' && static_cast<unsigned char>(c) > ' ')
            return false;
    }
    return true;
}

// The text between two quote characters, each one inside doubled.
std::string enclosed(std::string_view text, char quote)
{
    // Each quote inside is doubled: enclosed("it's", '\'') gives 'it''s'.
    std::string out(1, quote);
    for (char c : text) {
        out += c;
        if (c == quote)
            out += quote;
    }
    out += quote;
    return out;
}

// Runs a statement of our own that returns no rows (BEGIN, COMMIT, ...).
int execRaw(SqliteDatabase &db, const std::string &sql)
{
    // The Call makes a BEGIN or COMMIT that waits for a lock fail if it comes from inside a wait
    // slice, and it reports the wait's end.
    const SqliteDatabase::Call call(db);
    return sqlite3_exec(db.handle(), sql.c_str(), nullptr, nullptr, nullptr);
}

// The same for a rollback, which must not throw (and takes no lock to wait for).
int rollBack(SqliteDatabase &db, const std::string &sql) noexcept
{
    // There is no Call here: its constructor throws while a wait slice runs, and this is called
    // from destructors.
    return sqlite3_exec(db.handle(), sql.c_str(), nullptr, nullptr, nullptr);
}

// Makes the text index tokenizer known to a connection: writing to an
// indexed table without it fails.
void registerTextIndexTokenizer(SqliteDatabase &db)
{
    fts5_api *api = nullptr;
    sqlite3_stmt *stmt = nullptr;
    // The fts5_api pointer is fetched the way SQLite provides for it: SELECT fts5(?1) with a
    // pointer bound under the type "fts5_api_ptr", which the step fills in.
    db.check(sqlite3_prepare_v2(db.handle(), "SELECT fts5(?1)", -1, &stmt, nullptr));
    sqlite3_bind_pointer(stmt, 1, &api, "fts5_api_ptr", nullptr);
    sqlite3_step(stmt);
    sqlite3_finalize(stmt);
    // api stays null when the step did not fill it. The statement is already finalized, so this
    // throw leaves nothing open.
    if (!api)
        throw SqliteError("This SQLite has no FTS5", SQLITE_ERROR);
    db.check(api->xCreateTokenizer(api, kTextIndexTokenizerName, nullptr, textIndexTokenizer(), nullptr));
}

} // namespace

SqliteError::SqliteError(const std::string &message, int code, std::string sql)
    : std::runtime_error(message)
    , m_code(code)
    , m_sql(std::move(sql))
{}

void SqliteDatabase::Closer::operator()(sqlite3 *db) const
{
    // close_v2 defers the close until every statement is finalized, so an
    // outliving statement cannot crash the process.
    sqlite3_close_v2(db);
}

SqliteDatabase::SqliteDatabase(const QString &fileName, int busyTimeoutMs)
    : m_fileName(fileName)
{
    sqlite3 *raw = nullptr;
    const QByteArray name = fileName.toUtf8();
    const int rc = sqlite3_open_v2(name.constData(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // The handle is owned before rc is checked, so even a failed open's handle is closed by Closer
    // when the throw unwinds m_db.
    m_db.reset(raw);
    if (rc != SQLITE_OK) {
        const int code = raw ? sqlite3_extended_errcode(raw) : rc;
        throw SqliteError(messageOf(raw, rc), code);
    }
    // From here on, error codes are extended ones, which is why the WAL loop compares only their
    // low byte.
    sqlite3_extended_result_codes(raw, 1);
    // The busy handler is installed before any statement runs, the tokenizer registration
    // included.
    setBusyTimeout(busyTimeoutMs);
    registerTextIndexTokenizer(*this);

    // Switching a new file to WAL needs an exclusive lock, and SQLite answers
    // SQLITE_BUSY at once there instead of calling the busy handler: two
    // processes opening a new database together meet exactly that. Wait for
    // the other one as the busy time-out would.
    std::string journal;
    // With a time-out of 0 the deadline has already passed, so a busy first attempt is rethrown at
    // once.
    const QDeadlineTimer deadline(busyTimeoutMs);
    for (;;) {
        try {
            SqliteStatement mode(*this, "PRAGMA journal_mode=WAL");
            SqliteStatement::ResetGuard guard(mode);
            journal = mode.step() ? mode.columnText(0) : std::string();
            break;
        } catch (const SqliteError &e) {
            // An extended busy code still has SQLITE_BUSY in its low byte and is retried every 5
            // ms. Any other error, or a busy one after the deadline, is rethrown.
            if ((e.code() & 0xff) != SQLITE_BUSY || deadline.hasExpired())
                throw;
            sqlite3_sleep(5);
        }
    }
    // "memory" is accepted too, since an in-memory database reports that mode instead of "wal".
    if (journal != "wal" && journal != "memory")
        qCWarning(lcSqlite, "%s stays in journal mode %s", name.constData(), journal.c_str());
    // In WAL mode NORMAL never corrupts the file; a power cut may only undo
    // the last commits, together with everything that came after them.
    executeScript("PRAGMA synchronous=NORMAL");
}

SqliteDatabase::~SqliteDatabase() = default;

void SqliteDatabase::check(int rc, std::string_view sql) const
{
    // Row and done count as success, so the results of sqlite3_step can be passed straight
    // through.
    if (rc == SQLITE_OK || rc == SQLITE_ROW || rc == SQLITE_DONE)
        return;
    throw SqliteError(messageOf(handle(), rc), sqlite3_extended_errcode(handle()), std::string(sql));
}

void SqliteDatabase::executeScript(std::string_view sql)
{
    // One Call covers the whole script, so a wait anywhere in it is reported once, after the last
    // statement.
    const Call call(*this);
    const std::string utf8 = cp1252::toUtf8(sql);
    const char *p = utf8.data();
    const char *end = utf8.data() + utf8.size();
    while (p < end) {
        sqlite3_stmt *stmt = nullptr;
        const char *tail = nullptr;
        // Leading blanks are skipped so that the statement text quoted in an error starts at the
        // statement itself.
        while (p < end && static_cast<unsigned char>(*p) <= ' ')
            ++p;
        const int rc = sqlite3_prepare_v2(handle(), p, static_cast<int>(end - p), &stmt, &tail);
        // A tail outside [p, end] is treated as the end of the script, so the loop can neither go
        // backwards nor overrun.
        if (!tail || tail < p || tail > end)
            tail = end;
        const std::string statementText(p, tail);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(stmt);
            check(rc, cp1252::fromUtf8Html(statementText));
        }
        if (!stmt) // only blanks or a comment were left
            break;
        int step = SQLITE_ROW;
        while (step == SQLITE_ROW)
            step = sqlite3_step(stmt);
        if (step != SQLITE_DONE) {
            // The error is built before finalize, so its message and code are those of the failed
            // step.
            SqliteError error(messageOf(handle(), step), sqlite3_extended_errcode(handle()),
                              cp1252::fromUtf8Html(statementText));
            sqlite3_finalize(stmt);
            throw error;
        }
        sqlite3_finalize(stmt);
        p = tail;
    }
}

bool SqliteDatabase::inTransaction() const
{
    // Autocommit is off exactly while a transaction is open.
    return sqlite3_get_autocommit(handle()) == 0;
}

int64_t SqliteDatabase::lastInsertRowId() const
{
    return sqlite3_last_insert_rowid(handle());
}

int SqliteDatabase::changes() const
{
    return sqlite3_changes(handle());
}

int64_t SqliteDatabase::totalChanges() const
{
    return sqlite3_total_changes64(handle());
}

void SqliteDatabase::setBusyTimeout(int ms)
{
    m_busyTimeoutMs = ms;
    // A time-out of 0 or below removes the handler, so a lock held elsewhere fails at once with
    // SQLITE_BUSY. The handler receives this object, whose address must stay fixed for the
    // connection's life.
    sqlite3_busy_handler(handle(), ms > 0 ? &SqliteDatabase::onBusy : nullptr, this);
}

void SqliteDatabase::setBusyWait(BusyWait wait)
{
    m_busyWait = std::move(wait);
}

int SqliteDatabase::onBusy(void *self, int count) noexcept
{
    auto *db = static_cast<SqliteDatabase *>(self);
    // SQLite passes 0 on the first call of each wait, which restarts the clock. Returning 0 gives
    // up with SQLITE_BUSY; returning 1 retries.
    if (count == 0)
        db->m_busyClock.start();
    const qint64 left = db->m_busyTimeoutMs - db->m_busyClock.elapsed();
    if (left <= 0)
        return 0;
    db->m_waited = true;
    // Short slices first, as SQLite's own busy time-out takes them: most
    // locks are held for a moment only.
    static constexpr int kSlices[] = {1, 2, 5, 10, 15, 20};
    // count picks the slice, capped at the last entry and at the time left. Waits run 1, 2, 5, 10,
    // 15 and 20 ms, then 20 ms each; with 3 ms left, the slice is 3 ms.
    const int slice = int(std::min<qint64>(left, kSlices[std::min<size_t>(size_t(count), std::size(kSlices) - 1)]));
    if (!db->m_busyWait.slice) {
        sqlite3_sleep(slice);
        return 1;
    }
    // While this is set, every Call throws, so a statement started from inside the slice cannot
    // re-enter SQLite during its own wait.
    db->m_inSlice = true;
    try {
        // Exceptions cannot cross this C callback, so they are logged and the wait goes on.
        db->m_busyWait.slice(slice);
    } catch (...) {
        qCWarning(lcSqlite, "a database wait was interrupted by an exception");
    }
    db->m_inSlice = false;
    return 1;
}

SqliteDatabase::Call::Call(SqliteDatabase &db)
    : m_db(db)
{
    if (db.m_inSlice)
        throw SqliteError("The database is busy: this window waits for it already.", SQLITE_BUSY);
    // Call objects can nest; the count lets only the outermost one report the end of a wait.
    ++db.m_calls;
}

SqliteDatabase::Call::~Call()
{
    // Nothing is reported while an enclosing Call is alive or when no wait happened.
    if (--m_db.m_calls > 0 || !m_db.m_waited)
        return;
    // The flag is cleared before ended runs, so one wait is reported once even when ended itself
    // calls into the database.
    m_db.m_waited = false;
    if (!m_db.m_busyWait.ended)
        return;
    // Exceptions from ended are logged, because this runs in a destructor.
    try {
        m_db.m_busyWait.ended();
    } catch (...) {
        qCWarning(lcSqlite, "the end of a database wait could not be told");
    }
}

std::string SqliteDatabase::nextSavepointName()
{
    // The counter rises per connection, giving "pelora_sp1", "pelora_sp2" and so on, so nested
    // savepoints never share a name.
    return "pelora_sp" + std::to_string(++m_savepointCounter);
}

// ---------------------------------------------------------------------------

SqliteStatement::SqliteStatement(SqliteDatabase &db, std::string_view sql)
    : m_db(db)
    , m_sql(sql)
{
    const std::string utf8 = cp1252::toUtf8(sql);
    const char *tail = nullptr;
    // The Call covers only the prepare. m_sql keeps the Windows-1252 text for error reports.
    const SqliteDatabase::Call call(db);
    const int rc = sqlite3_prepare_v2(db.handle(), utf8.data(), static_cast<int>(utf8.size()), &m_stmt, &tail);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        db.check(rc, m_sql);
    }
    // A null statement with SQLITE_OK means the text held only blanks or a comment.
    if (!m_stmt)
        throw SqliteError("No SQL statement", SQLITE_MISUSE, m_sql);
    // A tail of blanks and semicolons is allowed. Anything else is refused before the statement
    // can be used.
    if (tail && !onlyBlanks(std::string_view(tail, utf8.data() + utf8.size() - tail))) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        throw SqliteError("More than one SQL statement", SQLITE_MISUSE, m_sql);
    }
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(m_stmt);
}

void SqliteStatement::checkBind(int rc) const
{
    m_db.check(rc, m_sql);
}

void SqliteStatement::bindNull(int index)
{
    checkBind(sqlite3_bind_null(m_stmt, index));
}

void SqliteStatement::bindInt(int index, int64_t value)
{
    checkBind(sqlite3_bind_int64(m_stmt, index, value));
}

void SqliteStatement::bindDouble(int index, double value)
{
    checkBind(sqlite3_bind_double(m_stmt, index, value));
}

void SqliteStatement::bindText(int index, std::string_view cp1252Text)
{
    const std::string utf8 = cp1252::toUtf8(cp1252Text);
    // SQLITE_TRANSIENT makes SQLite copy the text, which is needed because utf8 is destroyed when
    // this returns.
    checkBind(sqlite3_bind_text64(m_stmt, index, utf8.data(), utf8.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
}

void SqliteStatement::bindOptionalText(int index, const std::optional<std::string> &cp1252Text)
{
    if (cp1252Text)
        bindText(index, std::string_view(*cp1252Text));
    else
        bindNull(index);
}

void SqliteStatement::bindBlob(int index, std::string_view bytes)
{
    // A zero-length pointer would bind NULL; an empty BLOB is not NULL.
    static const char empty = 0;
    checkBind(sqlite3_bind_blob64(m_stmt, index, bytes.empty() ? &empty : bytes.data(), bytes.size(), SQLITE_TRANSIENT));
}

void SqliteStatement::bindDateTime(int index, const QDateTime &value)
{
    // toIsoDateTimeText converts to local time first, so the stored text is local whatever the
    // value's zone.
    if (value.isValid())
        bindText(index, std::string_view(toIsoDateTimeText(value)));
    else
        bindNull(index);
}

bool SqliteStatement::step()
{
    // Stepping is where lock waits happen. The Call refuses a step from inside a slice and reports
    // the wait's end after it.
    const SqliteDatabase::Call call(m_db);
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // The error belongs to this statement; reset so it can run again, but
    // report the step's code, which reset would otherwise replace.
    const std::string message = messageOf(m_db.handle(), rc);
    const int code = sqlite3_extended_errcode(m_db.handle());
    sqlite3_reset(m_stmt);
    throw SqliteError(message, code, m_sql);
}

void SqliteStatement::execute()
{
    // The guard resets after the last row, and also when a step throws, so the next execute starts
    // from the top with the same bindings.
    ResetGuard guard(*this);
    while (step()) {
    }
}

void SqliteStatement::reset()
{
    sqlite3_reset(m_stmt);
}

int SqliteStatement::columnCount() const
{
    return sqlite3_column_count(m_stmt);
}

std::string SqliteStatement::columnName(int column) const
{
    const char *name = sqlite3_column_name(m_stmt, column);
    return cp1252::fromUtf8Html(name ? name : "");
}

bool SqliteStatement::isNull(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

int64_t SqliteStatement::columnInt64(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

int SqliteStatement::columnInt(int column) const
{
    return sqlite3_column_int(m_stmt, column);
}

double SqliteStatement::columnDouble(int column) const
{
    return sqlite3_column_double(m_stmt, column);
}

std::string SqliteStatement::columnText(int column) const
{
    // The pointer is read before the byte count, as SQLite requires for the count to describe the
    // UTF-8 text just returned.
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    const int size = sqlite3_column_bytes(m_stmt, column);
    if (!text)
        return {};
    return cp1252::fromUtf8Html(std::string_view(text, static_cast<size_t>(size)));
}

std::optional<std::string> SqliteStatement::columnOptionalText(int column) const
{
    if (isNull(column))
        return std::nullopt;
    return columnText(column);
}

std::string SqliteStatement::columnBlob(int column) const
{
    const auto *data = static_cast<const char *>(sqlite3_column_blob(m_stmt, column));
    const int size = sqlite3_column_bytes(m_stmt, column);
    // An empty BLOB also comes back as a null pointer, so it reads as "" just like NULL; isNull
    // tells the two apart.
    if (!data)
        return {};
    return std::string(data, static_cast<size_t>(size));
}

QDateTime SqliteStatement::columnDateTime(int column) const
{
    if (isNull(column))
        return {};
    // Text in none of the accepted forms gives an invalid QDateTime, the same result as NULL.
    return fromIsoDateTimeText(columnText(column));
}

// ---------------------------------------------------------------------------

SqliteTransaction::SqliteTransaction(SqliteDatabase &db, Kind kind)
    : m_db(db)
{
    // Deferred takes no lock until the first read or write; Immediate is the default.
    const std::string sql = kind == Kind::Immediate ? "BEGIN IMMEDIATE" : "BEGIN DEFERRED";
    db.check(execRaw(db, sql), sql);
}

void SqliteTransaction::commit()
{
    m_db.check(execRaw(m_db, "COMMIT"), "COMMIT");
    // This is set only after COMMIT succeeded. A failed commit leaves m_done false, so the
    // destructor rolls back.
    m_done = true;
}

SqliteTransaction::~SqliteTransaction()
{
    // SQLite itself may already have rolled back (after a full disk or an
    // interrupted statement); then there is nothing left to undo.
    if (m_done || !m_db.inTransaction())
        return;
    // A failed rollback is only logged, since this must not throw.
    if (rollBack(m_db, "ROLLBACK") != SQLITE_OK)
        qCWarning(lcSqlite, "rollback failed: %s", sqlite3_errmsg(m_db.handle()));
}

// The name is quoted as an identifier, so the SQL reads SAVEPOINT "pelora_sp3" with the double
// quotes.
SqliteSavepoint::SqliteSavepoint(SqliteDatabase &db)
    : m_db(db)
    , m_name(enclosed(db.nextSavepointName(), '"'))
{
    const std::string sql = "SAVEPOINT " + m_name;
    db.check(execRaw(db, sql), sql);
}

void SqliteSavepoint::commit()
{
    const std::string sql = "RELEASE " + m_name;
    m_db.check(execRaw(m_db, sql), sql);
    m_done = true;
}

SqliteSavepoint::~SqliteSavepoint()
{
    // An outer rollback also discards the savepoint, so nothing is done when no transaction is
    // left.
    if (m_done || !m_db.inTransaction())
        return;
    // ROLLBACK TO leaves the savepoint on the stack; RELEASE removes it, so
    // the enclosing transaction goes on as it was before the savepoint.
    const std::string sql = "ROLLBACK TO " + m_name + "; RELEASE " + m_name;
    if (rollBack(m_db, sql) != SQLITE_OK)
        qCWarning(lcSqlite, "rollback to savepoint failed: %s", sqlite3_errmsg(m_db.handle()));
}

// ---------------------------------------------------------------------------

std::string toIsoDateTimeText(const QDateTime &value)
{
    if (!value.isValid())
        return {};
    // The text always has milliseconds and never a zone; the reader assumes local time.
    return value.toLocalTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz")).toStdString();
}

QDateTime fromIsoDateTimeText(std::string_view text)
{
    const QString s = cp1252::toUnicode(text);
    // The forms are tried in this order and the first that parses wins. A value with no zone is
    // read as local time.
    for (const char *format :
         {"yyyy-MM-dd'T'HH:mm:ss.zzz", "yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd'T'HH:mm:ss", "yyyy-MM-dd HH:mm:ss"}) {
        QDateTime value = QDateTime::fromString(s, QString::fromLatin1(format));
        if (value.isValid())
            return value;
    }
    return {};
}

std::string sqlQuoted(std::string_view text)
{
    return enclosed(text, '\'');
}
