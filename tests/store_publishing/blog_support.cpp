/*
 * Provides the shared helpers of the blog manager tests: a temporary program folder with a
 * schema-built SQLite database that receives Publishers rows, and one scripted blog peer process
 * per test process. BlogPeer drives the peer through HTTP control posts and reads back the
 * requests it recorded as numbered files in its records directory. Build the folder before a
 * BlogManager so the app paths and the store exist, and reset the peer before each case so request
 * numbering starts again at 1.
 */
#include "blog_support.h"

#include "foundation/AppPaths.h"
#include "foundation/Schema.h"
#include "platform/network/Http.h"
#include "support/Peers.h"
#include "support/TempDir.h"
#include "store_publishing/ui/BlogNoticeBoxes.h"

#include <QDir>
#include <QRegularExpression>
#include <QUrl>

#include <gtest/gtest.h>

// The blog manager tells the user through the boxes of the message service,
// which the tests replace, as at the program's start.
const bool kNoticeBoxesInstalled = (installBlogNoticeBoxes(), true);

BlogTestFolder::BlogTestFolder()
{
    EXPECT_TRUE(m_dir.isValid());
    // The manager finds "Proxy.ini" beside the executable.
    initAppPathsFrom(fromQtPath(m_dir.filePath(QStringLiteral("Pelora"))), {"Pelora"});
    // Creates the Data folder so the database file has a directory to live in.
    QDir(m_dir.path()).mkpath(QStringLiteral("Data"));
    m_db = std::make_unique<SqliteDatabase>(m_dir.filePath(QStringLiteral("Data/Pelora.db")));
    m_ids.setDatabase(m_db.get());
    // The schema is built through the id generator bound to this database, and the store is made
    // only afterwards, once the tables exist.
    createOrUpgradeSchema(m_ids);
    m_store = std::make_unique<SqlitePublisherStore>(*m_db);
}

BlogTestFolder::~BlogTestFolder()
{
    // Unbinds the generator from the database before the members are destroyed.
    m_ids.setDatabase(nullptr);
}

int32_t BlogTestFolder::addPublisher(const TestPublisher &pub)
{
    // The UniqueID comes from the generator's AutoNum counter, not from SQLite; PublisherType is
    // always 1.
    const int32_t id = m_ids.nextNumber(dbTable::AutoNum);
    SqliteStatement s(*m_db, "INSERT INTO Publishers (UniqueID, PublisherType, DisplayName, Host, Port, "
                             "EndPoint, BlogID, UName, PWD, URL, SupportedAPI, BlogAdminURL, UseHTTPS) "
                             "VALUES (?, 1, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    s.bindInt(1, id);
    s.bindText(2, pub.displayName);
    s.bindText(3, pub.host);
    s.bindInt(4, pub.port);
    s.bindText(5, pub.endPoint);
    s.bindText(6, pub.blogId);
    s.bindText(7, pub.user);
    // Scrambled with the manager's own encoder, so the manager decodes it when it loads the row.
    s.bindText(8, BlogManager::encodePassword(pub.password));
    s.bindText(9, pub.url);
    s.bindInt(10, pub.api);
    s.bindText(11, pub.adminUrl);
    // nullopt binds NULL, as an old row would hold; otherwise true binds 1 and false binds 0.
    if (pub.useHttps)
        s.bindInt(12, *pub.useHttps ? 1 : 0);
    else
        s.bindNull(12);
    s.execute();
    return id;
}

TestPublisher wordPressPublisher(const WordPressPeer &wp, ApiCode api)
{
    const QUrl endpoint(wp.xmlrpc);
    TestPublisher pub;
    pub.displayName = "Peer WordPress";
    pub.api = api;
    pub.host = endpoint.host().toStdString();
    // A URL without an explicit port yields 80.
    pub.port = endpoint.port(80);
    pub.endPoint = endpoint.path().toStdString();
    pub.blogId = wp.blogId.toStdString();
    pub.user = wp.user.toStdString();
    pub.password = wp.password.toStdString();
    pub.url = wp.url.toStdString();
    return pub;
}

BlogPeer &BlogPeer::instance()
{
    // A function-local static: the peer starts on the first call and lives until the process
    // exits.
    static BlogPeer peer;
    return peer;
}

// m_records is declared before m_peer, so its path exists when it is handed to the script, and
// m_port is read after the peer has started.
BlogPeer::BlogPeer()
    : m_peer(QStringLiteral("store_publishing/peers/blog_peer.py"), {m_records.path()})
    , m_port(m_peer.port())
{}

void BlogPeer::control(const char *path, const QByteArray &body, const http::Headers &headers)
{
    http::Request r;
    r.method = http::Request::Method::Post;
    r.url = "http://127.0.0.1:" + std::to_string(m_port) + path;
    r.headers = headers;
    r.body = body.toStdString();
    const http::Response response = http::perform(r);
    // A failed ASSERT returns only from this helper; the calling test carries on.
    ASSERT_EQ(response.statusCode, 200) << path;
}

void BlogPeer::reset()
{
    control("/__reset", {});
}

void BlogPeer::answer(const std::string &method, const QByteArray &xml, int status)
{
    // The method name and status travel as headers, and the XML travels as the body.
    control("/__answer", xml, {{"X-Method", method}, {"X-Status", std::to_string(status)}});
}

int BlogPeer::requestCount() const
{
    // Counts only .body files, so each request counts once.
    return static_cast<int>(QDir(m_records.path()).entryList({QStringLiteral("*.body")}, QDir::Files).size());
}

QByteArray BlogPeer::body(int n) const
{
    // Numbers are zero-padded to three digits: request 7 is read from "007.body".
    return readFileBytes(m_records.filePath(QStringLiteral("%1.body").arg(n, 3, 10, QLatin1Char('0'))));
}

QByteArray BlogPeer::head(int n) const
{
    return readFileBytes(m_records.filePath(QStringLiteral("%1.head").arg(n, 3, 10, QLatin1Char('0'))));
}

std::vector<std::string> BlogPeer::methods() const
{
    std::vector<std::string> names;
    // The lazy match stops at the first closing tag; a body without one yields an empty name.
    const QRegularExpression re(QStringLiteral("<methodName>(.*?)</methodName>"));
    for (int i = 1; i <= requestCount(); ++i)
        names.push_back(re.match(QString::fromUtf8(body(i))).captured(1).toStdString());
    return names;
}

QByteArray rpcResponse(const std::string &valueXml)
{
    return QByteArray::fromStdString("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<methodResponse><params><param>"
                                     + valueXml + "</param></params></methodResponse>\n");
}

QByteArray rpcFault(int code, const std::string &text)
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

QByteArray fixture(const QString &name)
{
    const QByteArray bytes = readFileBytes(QStringLiteral(PELORA_TESTS_DIR "/store_publishing/fixtures/") + name);
    // An empty file is reported the same way as a missing one.
    EXPECT_FALSE(bytes.isEmpty()) << "missing fixture " << name.toStdString();
    return bytes;
}
