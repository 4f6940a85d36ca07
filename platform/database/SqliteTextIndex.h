#pragma once
// Text indexes: a table's text columns made searchable by word, through an
// FTS5 table kept in step with the table by triggers.
//
// The word rules are stored in the index's own definition (as tokenizer
// arguments), so every connection splits words the same way, and the rules
// of an index never change behind its back. Each rule works on the
// Windows-1252 bytes of the text:
// - a separator byte ends a word;
// - a word byte belongs to the word;
// - any other byte is left out of the word without ending it ("don't" is
//   indexed as "dont");
// - words are folded to lower case (ASCII letters only) and stop words are
//   not indexed at all.
#include "platform/database/TextIndexWords.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class SqliteDatabase;

// The FTS5 table that indexes `table`: table + "_TextIndex".
std::string textIndexName(std::string_view table);

// Creates the text index of `table` over `columns` (replacing a leftover
// index of that name), the triggers that keep it current, and indexes the
// rows already there. `keyColumn` must be the table's INTEGER PRIMARY KEY.
// Run it inside the transaction that creates the table.
void createTextIndex(SqliteDatabase &db, std::string_view table, std::string_view keyColumn,
                     const std::vector<std::string> &columns, const TextIndexRules &rules);

// Keys of the rows that contain every word of `words` (split at blanks; each
// piece is split further by the index's own rules), ascending. Words that
// are stop words are ignored; no word at all finds nothing.
std::vector<int64_t> searchTextIndex(SqliteDatabase &db, std::string_view table, std::string_view words);

// Bulk changes to an indexed table. The triggers index row by row, which
// costs several times the writing of the rows themselves; these bring the
// index up to date with one statement instead. Each drops the trigger it
// stands in for and makes it again within a transaction (opened here when
// none is), so no other connection ever sees the table without it.
//
// Runs `addRows`, which must insert exactly the rows whose keys are `keys`
// into `table`, then indexes those rows.
void addRowsInBulk(SqliteDatabase &db, std::string_view table, std::string_view keyColumn,
                   const std::vector<int64_t> &keys, const std::function<void()> &addRows);
// Deletes every row of `table` and empties its index.
void deleteAllRowsInBulk(SqliteDatabase &db, std::string_view table);
