#pragma once
// The Publishers rows as the blog manager sees them: one row by its UniqueID,
// and all rows in the table's order for the publisher lists. The data module
// owns the database connection; this is only a view over it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class SqliteDatabase;

// One Publishers row. A NULL column reads as 0 or "". PWD is the stored
// (scrambled) form.
struct PublisherRecord
{
    int32_t uniqueId = 0;
    int32_t publisherType = 0;
    std::string displayName;
    std::string host;
    int32_t port = 0;
    std::string endPoint;
    std::string blogId;
    std::string uName;
    std::string pwd;
    std::string url;
    int32_t supportedApi = 0;
    std::string blogAdminUrl;
    // The endpoint is reached over https. A row written before the column
    // existed (NULL) uses TLS when its port is 443.
    bool useHttps = false;
    // The site's own HTTP authentication in front of the blog: SiteUName,
    // and SitePWD scrambled like PWD. "" in rows from before the columns.
    std::string siteUName;
    std::string sitePwd;
};

class PublisherStore
{
public:
    virtual ~PublisherStore() = default;

    virtual std::optional<PublisherRecord> findPublisher(int32_t uniqueId) = 0;
    // Every row in the table's primary order (UniqueID).
    virtual std::vector<PublisherRecord> listPublishers() = 0;
    // Drops anything cached, so the next read sees the database as it is now
    // (another process may have changed the rows).
    virtual void refresh() {}
};

// The Publishers table of an open database; every read is a fresh query.
class SqlitePublisherStore : public PublisherStore
{
public:
    explicit SqlitePublisherStore(SqliteDatabase &db)
        : m_db(db)
    {}

    std::optional<PublisherRecord> findPublisher(int32_t uniqueId) override;
    std::vector<PublisherRecord> listPublishers() override;

private:
    SqliteDatabase &m_db;
};
