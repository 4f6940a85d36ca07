/*
 * Reads Publishers rows through fresh SQLite statements. Both queries share one column list, so
 * readRow can take each column by its fixed position, and each statement's guard resets it when
 * the method returns. findPublisher reads the first row matching the bound UniqueID, and
 * listPublishers collects every row in UniqueID order.
 */
#include "store_publishing/blog/PublisherStore.h"

#include "platform/database/SqliteDatabase.h"

namespace {

// readRow's column indexes follow this order (0 UniqueID through 14 SitePWD), so adding or moving
// a column means changing both together.
constexpr const char *kSelectColumns
    = "SELECT UniqueID, PublisherType, DisplayName, Host, Port, EndPoint, BlogID, UName, PWD, "
      "URL, SupportedAPI, BlogAdminURL, UseHTTPS, SiteUName, SitePWD FROM Publishers";

// A NULL integer column reads as 0, as the data layer the rows were designed
// for reads it.
int32_t intColumn(const SqliteStatement &s, int column)
{
    return s.isNull(column) ? 0 : static_cast<int32_t>(s.columnInt64(column));
}

PublisherRecord readRow(const SqliteStatement &s)
{
    PublisherRecord r;
    r.uniqueId = intColumn(s, 0);
    r.publisherType = intColumn(s, 1);
    r.displayName = s.columnText(2);
    r.host = s.columnText(3);
    r.port = intColumn(s, 4);
    r.endPoint = s.columnText(5);
    r.blogId = s.columnText(6);
    r.uName = s.columnText(7);
    r.pwd = s.columnText(8);
    r.url = s.columnText(9);
    r.supportedApi = intColumn(s, 10);
    r.blogAdminUrl = s.columnText(11);
    // A NULL UseHTTPS falls back to the port: 443 gives true and any other port false. A stored
    // value counts as true when it is nonzero.
    r.useHttps = s.isNull(12) ? r.port == 443 : s.columnInt64(12) != 0;
    r.siteUName = s.columnText(13);
    r.sitePwd = s.columnText(14);
    return r;
}

} // namespace

std::optional<PublisherRecord> SqlitePublisherStore::findPublisher(int32_t uniqueId)
{
    SqliteStatement s(m_db, std::string(kSelectColumns) + " WHERE UniqueID = ?");
    SqliteStatement::ResetGuard guard(s);
    s.bindInt(1, uniqueId);
    // With no matching row the result is empty; only the first matching row is ever read.
    if (!s.step())
        return std::nullopt;
    return readRow(s);
}

std::vector<PublisherRecord> SqlitePublisherStore::listPublishers()
{
    SqliteStatement s(m_db, std::string(kSelectColumns) + " ORDER BY UniqueID");
    SqliteStatement::ResetGuard guard(s);
    std::vector<PublisherRecord> rows;
    while (s.step())
        rows.push_back(readRow(s));
    return rows;
}
