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
#include "platform/database/SqliteTextIndex.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class IdGenerator;

namespace dbTable {
inline constexpr const char *AutoNum = "AutoNum";
inline constexpr const char *Library = "Library";
inline constexpr const char *WorkPad = "WorkPad";
inline constexpr const char *Publishers = "Publishers";
inline constexpr const char *PublishStyles = "PublishStyles";
inline constexpr const char *ItemCategories = "ItemCategories";
} // namespace dbTable

namespace dbIndex {
inline constexpr const char *RecOrder = "RecOrder";
} // namespace dbIndex

namespace dbField {
// Content items (Library and WorkPad).
inline constexpr const char *UniqueID = "UniqueID";
inline constexpr const char *ParentID = "ParentID";
inline constexpr const char *CreationDate = "CreationDate";
inline constexpr const char *ModifiedDate = "ModifiedDate";
inline constexpr const char *RecordOrder = "RecordOrder";
inline constexpr const char *ItemType = "ItemType";
inline constexpr const char *LibraryID = "LibraryID";
inline constexpr const char *IsModified = "IsModified";
inline constexpr const char *Title = "Title";
inline constexpr const char *ItemURL = "ItemURL";
inline constexpr const char *SourceURL = "SourceURL";
inline constexpr const char *HTMLContent = "HTMLContent";
inline constexpr const char *BlobContent = "BlobContent";
inline constexpr const char *PreviewText = "PreviewText";
inline constexpr const char *KeyWords = "KeyWords";
inline constexpr const char *Categories = "Categories";
inline constexpr const char *Comments = "Comments";
inline constexpr const char *ThumbNail = "ThumbNail";
inline constexpr const char *AutoGeneratePreview = "AutoGeneratePreview";
inline constexpr const char *ShowIMGAsAnchor = "ShowIMGAsAnchor";
// Publishers.
inline constexpr const char *PublisherType = "PublisherType";
inline constexpr const char *DisplayName = "DisplayName";
inline constexpr const char *Host = "Host";
inline constexpr const char *Port = "Port";
inline constexpr const char *EndPoint = "EndPoint";
inline constexpr const char *BlogID = "BlogID";
inline constexpr const char *UName = "UName";
inline constexpr const char *PWD = "PWD";
inline constexpr const char *URL = "URL";
inline constexpr const char *BlogAdminURL = "BlogAdminURL";
inline constexpr const char *SupportedAPI = "SupportedAPI";
// 1 when the endpoint is reached over https; NULL (rows from before the
// column): https when Port is 443.
inline constexpr const char *UseHTTPS = "UseHTTPS";
// PublishStyles.
inline constexpr const char *HTMLHeader = "HTMLHeader";
inline constexpr const char *HTMLFooter = "HTMLFooter";
inline constexpr const char *HTMLItemSep = "HTMLItemSep";
inline constexpr const char *HTMLItemTemplate = "HTMLItemTemplate";
inline constexpr const char *HTMLItemTplSrcURL = "HTMLItemTplSrcURL";
inline constexpr const char *HTMLItemTplItemURL = "HTMLItemTplItemURL";
inline constexpr const char *HTMLPrvHead = "HTMLPrvHead";
inline constexpr const char *HTMLPrvFoot = "HTMLPrvFoot";
inline constexpr const char *HTMLPrvRow = "HTMLPrvRow";
inline constexpr const char *HTMLPrvSourceURL = "HTMLPrvSourceURL";
inline constexpr const char *HTMLPrvItemURL = "HTMLPrvItemURL";
} // namespace dbField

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
