/*
 * Test fixtures for the publishing dialogs. DialogsFolder builds a temporary program folder
 * holding a SQLite database with the current schema, binds the process's id generator to it and
 * opens a blog manager over a publisher store; its destructor undoes these steps in reverse.
 * SitePeer wraps one scripted local web site per loopback address, which tests steer by posting to
 * "/__reset" and "/__route" and read through "/__requests". The free functions build the XML-RPC
 * bodies that routeBlogServer installs as routes.
 */
#include "dialogs_support.h"

#include "foundation/AppPaths.h"
#include "foundation/IdGenerator.h"
#include "foundation/Schema.h"
#include "platform/network/Http.h"
#include "store_publishing/ui/BlogNoticeBoxes.h"

#include <QDir>
#include <QRegularExpression>

#include <gtest/gtest.h>

// The blog manager tells the user through the boxes of the message service,
// which the tests replace, as at the program's start.
const bool kNoticeBoxesInstalled = (installBlogNoticeBoxes(), true);

DialogsFolder::DialogsFolder()
{
    EXPECT_TRUE(m_dir.isValid());
    // "Proxy.ini" and the Data folder live beside the executable.
    initAppPathsFrom(fromQtPath(m_dir.filePath(QStringLiteral("Pelora"))), {"Pelora"});
    // The Data folder must exist before the database file inside it is opened, since SQLite does
    // not create missing directories.
    QDir(m_dir.path()).mkpath(QStringLiteral("Data"));
    m_db = std::make_unique<SqliteDatabase>(m_dir.filePath(QStringLiteral("Data/PLRDB.sqlite")));
    // The id generator is bound before the schema call, which takes it as its argument; the store
    // is made before the blog manager, which keeps a pointer to it.
    idGenerator()->setDatabase(m_db.get());
    createOrUpgradeSchema(*idGenerator());
    m_store = std::make_unique<SqlitePublisherStore>(*m_db);
    createBlogManager(m_store.get());
}

DialogsFolder::~DialogsFolder()
{
    // Runs before the members are destroyed, so the dialogs and the manager are released while the
    // store and database still exist; unbinding the generator leaves it no pointer to the database
    // freed right after.
    setBlogDialogs({});
    freeBlogManager();
    idGenerator()->setDatabase(nullptr);
}

int64_t DialogsFolder::addPublisher(const std::string &displayName, ApiCode api, const std::string &host,
                                    const std::string &password)
{
    DataRow row = doNewRecord(dbTable::Publishers);
    row.set(dbField::DisplayName, displayName);
    row.set(dbField::SupportedAPI, int64_t{api});
    row.set(dbField::Host, host);
    row.set(dbField::EndPoint, std::string("/xmlrpc"));
    // Port and URL always point at the IPv4 site peer, whatever host is given.
    row.set(dbField::Port, int64_t{SitePeer::instance().port()});
    row.set(dbField::UName, std::string("joe"));
    row.set(dbField::PWD, setPasswordText(password));
    row.set(dbField::URL, SitePeer::instance().url("/"));
    row.set(dbField::BlogID, std::string("b1"));
    // The id is read before the row is moved into postNewRow.
    const int64_t id = row.asInt(dbField::UniqueID);
    postNewRow(*m_db, std::move(row));
    return id;
}

std::vector<PublisherRecord> DialogsFolder::publishers()
{
    return m_store->listPublishers();
}

SitePeer &SitePeer::instance()
{
    // A function-local static, so the site is started on the first call and kept until the process
    // ends.
    static SitePeer peer(QStringLiteral("127.0.0.1"));
    return peer;
}

SitePeer &SitePeer::ipv6()
{
    static SitePeer peer(QStringLiteral("::1"));
    return peer;
}

SitePeer::SitePeer(const QString &address)
    : m_host(address.contains(QLatin1Char(':')) ? "[" + address.toStdString() + "]" : address.toStdString())
    , m_peer(QStringLiteral("store_publishing/peers/dialogs_site.py"), {address})
    , m_port(m_peer.port())
{}

std::string SitePeer::url(const std::string &path) const
{
    return "http://" + m_host + ":" + std::to_string(m_port) + path;
}

namespace {

http::Response control(const std::string &url, const std::string &body, const http::Headers &headers,
                       http::Request::Method method = http::Request::Method::Post)
{
    http::Request r;
    r.method = method;
    r.url = url;
    r.headers = headers;
    r.body = body;
    const http::Response response = http::perform(r);
    // Each control request is expected to answer 200; a failure is recorded against the test, but
    // the response is still returned.
    EXPECT_EQ(response.statusCode, 200) << url;
    return response;
}

} // namespace

void SitePeer::reset()
{
    control(url("/__reset"), {}, {});
}

void SitePeer::route(const Route &r)
{
    // Each Route field travels as an X- header; the optional ones are sent only when non-empty.
    http::Headers headers{{"X-Path", r.path}, {"X-Status", std::to_string(r.status)}, {"X-Content-Type", r.contentType}};
    if (!r.location.empty())
        headers.emplace_back("X-Location", r.location);
    if (!r.method.empty())
        headers.emplace_back("X-Method", r.method);
    if (!r.setCookie.empty())
        headers.emplace_back("X-Set-Cookie", r.setCookie);
    if (!r.needCookie.empty())
        headers.emplace_back("X-Need-Cookie", r.needCookie);
    control(url("/__route"), r.body.toStdString(), headers);
}

std::vector<std::string> SitePeer::requests()
{
    const http::Response response = control(url("/__requests"), {}, {}, http::Request::Method::Get);
    std::vector<std::string> lines;
    // Empty pieces are dropped, such as the one after a trailing newline.
    for (const QByteArray &line : QByteArray::fromStdString(response.body).split('\n'))
        if (!line.isEmpty())
            lines.push_back(line.toStdString());
    return lines;
}

QByteArray rpcValue(const std::string &valueXml)
{
    return QByteArray::fromStdString("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<methodResponse><params><param>"
                                     + valueXml + "</param></params></methodResponse>\n");
}

QByteArray rpcFaultAnswer(int code, const std::string &text)
{
    return QByteArray::fromStdString("<?xml version=\"1.0\"?>\n<methodResponse><fault><value><struct>"
                                     "<member><name>faultCode</name><value><int>"
                                     + std::to_string(code)
                                     + "</int></value></member>"
                                       "<member><name>faultString</name><value><string>"
                                     + text
                                     + "</string></value></member>"
                                       "</struct></value></fault></methodResponse>\n");
}

QByteArray usersBlogsAnswer(const std::vector<TestBlog> &blogs)
{
    std::string items;
    for (const TestBlog &b : blogs)
        items += "<value><struct><member><name>url</name><value><string>" + b.url
                 + "</string></value></member><member><name>blogid</name><value><string>" + b.id
                 + "</string></value></member><member><name>blogName</name><value><string>" + b.name
                 + "</string></value></member></struct></value>";
    return rpcValue("<value><array><data>" + items + "</data></array></value>");
}

void routeBlogServer(const std::vector<TestBlog> &blogs, SitePeer &site, const std::string &path)
{
    // Both answers share one path and are told apart by XML-RPC method name: getUserInfo returns
    // userid "1", then getUsersBlogs lists the given blogs.
    site.route({path,
                rpcValue("<value><struct><member><name>userid</name><value><string>1</string></value>"
                         "</member></struct></value>"),
                200, "", "text/xml", "blogger.getUserInfo"});
    site.route({path, usersBlogsAnswer(blogs), 200, "", "text/xml", "blogger.getUsersBlogs"});
}
