#pragma once
// A small layer over the sqlite3 C API: one connection per process, prepared
// statements with bound values, transaction and savepoint guards, and an
// exception that carries SQLite's own message.
//
// Text conventions: SQL texts and text values are the program's Windows-1252
// strings like every other string. The layer converts them to UTF-8 with the
// codec on the way in and back on the way out, so every byte value survives
// and other tools reading the file see ordinary UTF-8 text. Binary values go
// into BLOBs untouched. Date-times are stored as ISO-8601 text in local time,
// "YYYY-MM-DDTHH:MM:SS.zzz".
#include <QDateTime>
#include <QElapsedTimer>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

struct sqlite3;
struct sqlite3_stmt;

class SqliteError : public std::runtime_error
{
public:
    // `message` is SQLite's message (or ours for misuse the engine cannot
    // see), already in Windows-1252; `code` is the extended result code.
    SqliteError(const std::string &message, int code, std::string sql = {});

    int code() const { return m_code; }
    // The statement that failed, when there was one.
    const std::string &sql() const { return m_sql; }

private:
    int m_code;
    std::string m_sql;
};

// Long enough to outlast another process's write transaction (an id draw, a
// schema step, a package import); short enough that a stuck peer does not
// freeze the window forever.
inline constexpr int kDefaultBusyTimeoutMs = 10000;

class SqliteDatabase
{
public:
    // Opens (creating when missing) the database file, switches it to WAL
    // mode with synchronous=NORMAL and sets the busy time-out. ":memory:"
    // opens a private in-memory database. Throws SqliteError.
    explicit SqliteDatabase(const QString &fileName, int busyTimeoutMs = kDefaultBusyTimeoutMs);
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase &) = delete;
    SqliteDatabase &operator=(const SqliteDatabase &) = delete;

    sqlite3 *handle() const { return m_db.get(); }
    const QString &fileName() const { return m_fileName; }

    // Runs every statement of a script, one after the other, each as far as
    // it goes; rows are discarded. Statements are found by SQLite's own
    // parser, so a ";" inside a string literal (such as "&nbsp;") is text.
    void executeScript(std::string_view sql);

    bool inTransaction() const;
    int64_t lastInsertRowId() const;
    // Rows changed by the last INSERT, UPDATE or DELETE.
    int changes() const;
    // Rows changed since the connection was opened.
    int64_t totalChanges() const;

    // How long a statement waits for another connection's lock before it
    // fails as busy. (SQLite's busy_timeout pragma does not see it: the wait
    // is our own busy handler.)
    void setBusyTimeout(int ms);
    int busyTimeout() const { return m_busyTimeoutMs; }

    // How the connection spends a wait for another connection's lock: in
    // slices of a few milliseconds, each handed to `slice` (which may let a
    // window repaint; by default it sleeps), and `ended` once the call that
    // waited has returned, whether it got the lock or gave up. While a slice
    // runs the connection takes no other statement: one that comes in from
    // the slice (a timer, say) fails as busy, since SQLite forbids using a
    // connection inside its own wait.
    struct BusyWait
    {
        std::function<void(int ms)> slice;
        std::function<void()> ended;
    };
    void setBusyWait(BusyWait wait);

    // Every call into SQLite goes through one of these: it refuses a call
    // made from inside a wait and reports the end of a wait.
    class Call
    {
    public:
        explicit Call(SqliteDatabase &db);
        ~Call();
        Call(const Call &) = delete;
        Call &operator=(const Call &) = delete;

    private:
        SqliteDatabase &m_db;
    };

    // Throws SqliteError with the connection's current message when rc is
    // an error code.
    void check(int rc, std::string_view sql = {}) const;

    // A savepoint name unique on this connection.
    std::string nextSavepointName();

private:
    struct Closer
    {
        void operator()(sqlite3 *db) const;
    };
    static int onBusy(void *self, int count) noexcept;

    std::unique_ptr<sqlite3, Closer> m_db;
    QString m_fileName;
    unsigned m_savepointCounter = 0;
    int m_busyTimeoutMs = 0;
    BusyWait m_busyWait;
    QElapsedTimer m_busyClock;
    bool m_waited = false;  // the running call has waited for a lock
    bool m_inSlice = false; // a slice of a wait is running
    int m_calls = 0;        // Call objects alive
};

// One prepared statement. Parameters and columns count as in SQLite:
// parameters from 1, columns from 0.
class SqliteStatement
{
public:
    // Prepares exactly one statement; anything but blanks after it is an
    // error (use SqliteDatabase::executeScript for scripts).
    SqliteStatement(SqliteDatabase &db, std::string_view sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;

    // Resets the statement when it goes out of scope, whatever the path, so
    // an unfinished read never keeps a transaction or a lock open.
    class ResetGuard
    {
    public:
        explicit ResetGuard(SqliteStatement &s)
            : m_s(s)
        {}
        ~ResetGuard() { m_s.reset(); }
        ResetGuard(const ResetGuard &) = delete;
        ResetGuard &operator=(const ResetGuard &) = delete;

    private:
        SqliteStatement &m_s;
    };

    void bindNull(int index);
    void bindInt(int index, int64_t value);
    void bindDouble(int index, double value);
    // Windows-1252 text, stored as UTF-8.
    void bindText(int index, std::string_view cp1252Text);
    // nullopt binds NULL.
    void bindOptionalText(int index, const std::optional<std::string> &cp1252Text);
    void bindBlob(int index, std::string_view bytes);
    // An invalid date-time binds NULL.
    void bindDateTime(int index, const QDateTime &value);

    // One step: true when a row is ready, false when the statement is done.
    bool step();
    // Runs to the end (discarding rows) and resets.
    void execute();
    // Resets the cursor; the bindings stay.
    void reset();

    int columnCount() const;
    std::string columnName(int column) const;
    bool isNull(int column) const;
    int64_t columnInt64(int column) const;
    int columnInt(int column) const;
    double columnDouble(int column) const;
    // Text back in Windows-1252; NULL reads as "".
    std::string columnText(int column) const;
    std::optional<std::string> columnOptionalText(int column) const;
    std::string columnBlob(int column) const;
    // NULL or text that is no date reads as an invalid QDateTime.
    QDateTime columnDateTime(int column) const;

    const std::string &sql() const { return m_sql; }

private:
    void checkBind(int rc) const;

    SqliteDatabase &m_db;
    sqlite3_stmt *m_stmt = nullptr;
    std::string m_sql;
};

// Begins a transaction in its constructor; commit() commits it. When the
// guard goes out of scope uncommitted (an exception, an early return), the
// destructor rolls back and never throws.
class SqliteTransaction
{
public:
    // Immediate takes the write lock at once (waiting for it under the busy
    // time-out); use it for every transaction that will write, so it cannot
    // fail later when it upgrades from a read.
    enum class Kind { Deferred, Immediate };

    explicit SqliteTransaction(SqliteDatabase &db, Kind kind = Kind::Immediate);
    ~SqliteTransaction();
    SqliteTransaction(const SqliteTransaction &) = delete;
    SqliteTransaction &operator=(const SqliteTransaction &) = delete;

    void commit();

private:
    SqliteDatabase &m_db;
    bool m_done = false;
};

// The same inside a transaction that is already open: commit() releases the
// savepoint, the destructor rolls back to it.
class SqliteSavepoint
{
public:
    explicit SqliteSavepoint(SqliteDatabase &db);
    ~SqliteSavepoint();
    SqliteSavepoint(const SqliteSavepoint &) = delete;
    SqliteSavepoint &operator=(const SqliteSavepoint &) = delete;

    void commit();

private:
    SqliteDatabase &m_db;
    std::string m_name;
    bool m_done = false;
};

// Runs f inside a write transaction and returns its value: BEGIN IMMEDIATE
// when none is open, a savepoint when the caller already has one. Commits when
// f returns; rolls back and rethrows when it throws.
template<typename F>
auto withTransaction(SqliteDatabase &db, F &&f) -> std::invoke_result_t<F &>
{
    using R = std::invoke_result_t<F &>;
    auto run = [&f](auto &guard) -> R {
        if constexpr (std::is_void_v<R>) {
            f();
            guard.commit();
        } else {
            R result = f();
            guard.commit();
            return result;
        }
    };
    if (db.inTransaction()) {
        SqliteSavepoint savepoint(db);
        return run(savepoint);
    }
    SqliteTransaction transaction(db, SqliteTransaction::Kind::Immediate);
    return run(transaction);
}

// Date-times as stored: ISO-8601 in local time with milliseconds,
// "YYYY-MM-DDTHH:MM:SS.zzz". An invalid QDateTime gives "".
std::string toIsoDateTimeText(const QDateTime &value);
// Reads that form; also accepts a blank instead of the "T" and a missing
// fraction, as written by SQLite's own date functions. Anything else gives an
// invalid QDateTime.
QDateTime fromIsoDateTimeText(std::string_view text);

// An SQL string literal: enclosed in single quotes, embedded quotes doubled.
std::string sqlQuoted(std::string_view text);
