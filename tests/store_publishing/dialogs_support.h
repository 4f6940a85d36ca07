#pragma once
// Shared pieces of the publishing dialog tests:
// - a program folder of its own with a real database made by the schema, the
//   process's id helper bound to it and a blog manager over its Publishers;
// - the scripted web site of peers/dialogs_site.py (pages, redirects, RSD
//   documents and XML-RPC answers on loopback);
// - driving modal dialogs from inside their own event loop.
#include "platform/database/SqliteDatabase.h"
#include "store_publishing/blog/BlogManager.h"
#include "store_publishing/DataRows.h"
#include "store_publishing/blog/PublisherStore.h"

#include "foundation/dialogs_driver.h"

#include <QByteArray>
#include "support/ScriptPeer.h"
#include "support/NamedChild.h"

#include <QProcess>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class DialogsFolder
{
public:
    DialogsFolder();
    ~DialogsFolder();

    SqliteDatabase &db() { return *m_db; }
    // Adds a Publishers row from the data module's defaults and these
    // values (PWD given in clear, stored scrambled); returns its UniqueID.
    int64_t addPublisher(const std::string &displayName, ApiCode api, const std::string &host,
                         const std::string &password);
    std::vector<PublisherRecord> publishers();
    QString path(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<SqliteDatabase> m_db;
    std::unique_ptr<SqlitePublisherStore> m_store;
};

class SitePeer
{
public:
    static SitePeer &instance();
    // The same site on the IPv6 loopback address ::1.
    static SitePeer &ipv6();
    ~SitePeer() = default;

    int port() const { return m_port; }
    // "http://127.0.0.1:<port>" + path ("http://[::1]:<port>" for ipv6()).
    std::string url(const std::string &path) const;
    void reset();
    struct Route
    {
        Route(std::string path_, QByteArray body_, int status_ = 200, std::string location_ = {},
              std::string contentType_ = "text/html", std::string method_ = {})
            : path(std::move(path_))
            , body(std::move(body_))
            , status(status_)
            , location(std::move(location_))
            , contentType(std::move(contentType_))
            , method(std::move(method_))
        {}
        std::string path;
        QByteArray body;
        int status = 200;
        std::string location;
        std::string contentType = "text/html";
        std::string method;     // an XML-RPC method name; empty: any
        std::string setCookie;  // sent as Set-Cookie
        std::string needCookie; // 403 unless the request's Cookie holds it
    };
    void route(const Route &r);
    // "METHOD PATH\tUser-Agent\tAccept\tContent-Type" per request received.
    std::vector<std::string> requests();

private:
    explicit SitePeer(const QString &address);
    std::string m_host;
    ScriptPeer m_peer;
    int m_port = 0;
};

// XML-RPC answers.
QByteArray rpcValue(const std::string &valueXml);
QByteArray rpcFaultAnswer(int code, const std::string &text);
// blogger.getUsersBlogs: an array of {blogid, blogName, url}.
struct TestBlog
{
    std::string id, name, url;
};
QByteArray usersBlogsAnswer(const std::vector<TestBlog> &blogs);
// A scripted blog at "/xmlrpc": login succeeds, these blogs are listed.
void routeBlogServer(const std::vector<TestBlog> &blogs, SitePeer &site = SitePeer::instance(),
                     const std::string &path = "/xmlrpc");

// Runs `drive` once a dialog of type D is the active modal widget (the
// foundation tests' driver).
template<typename D>
void whenModal(std::function<void(D &)> drive)
{
    whenDialogShows<D>(std::move(drive));
}
