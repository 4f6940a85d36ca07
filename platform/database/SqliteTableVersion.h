#pragma once
// Per-table version numbers (major.minor, unsigned 16-bit each) kept in a
// table of their own, "TableVersions", beside the tables they describe. A
// schema upgrade writes a table's new version in the same transaction as the
// change itself, so the number never disagrees with the table.
#include <cstdint>
#include <string>
#include <string_view>

class SqliteDatabase;

inline constexpr const char *kTableVersionsTable = "TableVersions";

// True when a table of exactly this name exists, ignoring ASCII case (as
// SQLite itself resolves table names); no pattern matching.
bool tableExists(SqliteDatabase &db, std::string_view name);

// "major.minor", e.g. "1.2"; "" when the table does not exist. A table that
// exists but was never given a version reads "0.0".
std::string tableVersion(SqliteDatabase &db, std::string_view name);

// Records the version of a table, creating the version table when needed.
// Call it inside the transaction that made the table what the version says.
void setTableVersion(SqliteDatabase &db, std::string_view name, uint16_t major, uint16_t minor);
