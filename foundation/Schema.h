#pragma once
// The database schema: the six tables, their names and columns, the seed
// rows, and their creation and upgrade.
//
// Column types: integer, SmallInt and VarChar(n) keep their names (sizes are
// not enforced: a value is never cut); memos are "text", so a memo that
// looks like a number stays text; BLOBs are "blob"; date-times are TimeStamp
// columns holding ISO-8601 text in local time, "YYYY-MM-DDTHH:MM:SS.zzz"
// (see toIsoDateTimeText). Table versions live in the version table of the
// database layer.
#include "foundation/TableNames.h"
#include "platform/database/SqliteTextIndex.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class IdGenerator;

// The product's web site, and the line that new posts and the stock styles
// end with.
inline constexpr const char *peloraWebSite = "https://www.pelora.example";
inline constexpr const char *poweredByLine
    = "<DIV align=right><FONT FACE=\"VERDANA\" COLOR=\"#000080\" size=1><I>Powered By "
      "<A HREF=\"https://www.pelora.example\" TARGET=\"_blank\">Pelora</A></I></FONT></DIV>";
static_assert(std::string_view(poweredByLine).find(std::string_view(peloraWebSite)) != std::string_view::npos);

// The word rules of the Library and WorkPad text indexes:
// - stop words: A AN AND BE FOR HOW IN IS IT OF ON OR THAT THE THIS TO WAS
//   WHAT WHEN WHICH WHY WILL;
// - separators: the characters 1 to 32, "*+,-./:;<=>\`" and the no-break
//   space (160);
// - word characters: digits, ASCII letters, "_", 128 to 159 and 161 to 254.
const TextIndexRules &itemTextIndexRules();
// The indexed columns of both tables.
const std::vector<std::string> &itemTextIndexColumns();

// One value of a seed row; nullopt is NULL.
struct SeedValue
{
    const char *column;
    std::optional<std::string> value;
};
// A seed row of PublishStyles: DisplayName and the eleven templates in
// column order. The UniqueID is drawn when the row is written.
using PublishStyleSeed = std::vector<SeedValue>;
// The six stock styles in seed order: Simple, Source URL, Reporter,
// Detailed, Blue, Elegant.
const std::vector<PublishStyleSeed> &publishStyleSeeds();

// Makes sure the six tables exist in their current form. Each missing table
// is created with its seed rows, indexes and version in one transaction that
// first checks again under the write lock, so a table is never half made and
// two processes starting at once both succeed. Publishers 1.0 to 1.2 are
// upgraded step by step, each step in its own transaction. A Publishers
// version this release does not know is left alone. Throws SqliteError.
void createOrUpgradeSchema(IdGenerator &helper);
// The same on the process's id generator.
void createOrUpgradeSchema();
