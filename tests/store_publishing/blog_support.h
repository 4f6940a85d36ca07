#pragma once
// Shared pieces of the blog manager tests:
// - a program folder of its own (appPath(), "Proxy.ini") with a real database
//   made by the schema, holding Publishers rows;
// - the scripted XML-RPC peer, which records every request it receives.
#include "platform/database/SqliteDatabase.h"
#include "store_publishing/blog/BlogManager.h"
#include "store_publishing/blog/PublisherStore.h"

#include "foundation/AppPaths.h"
#include "foundation/IdGenerator.h"
#include "platform/network/Http.h"
#include "support/TempDir.h"

#include <QByteArray>
#include "support/ScriptPeer.h"

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <string>

struct TestPublisher
{
    std::string displayName = "Test blog";
    std::string host = "127.0.0.1";
    int port = 80;
    std::string endPoint = "/RPC2";
    std::string blogId = "7";
    std::string user = "joe";
    std::string password = "s&cret";
    ApiCode api = SupportedApi::MetaWebLog;
    std::string url;
    std::string adminUrl;
    // UseHTTPS; nullopt leaves it NULL, as a row from before the column.
    std::optional<bool> useHttps;
};

struct WordPressPeer;
// A publisher row for the real WordPress blog of the tests, with the given API code.
TestPublisher wordPressPublisher(const WordPressPeer &wp, ApiCode api = SupportedApi::WordPress);

class BlogTestFolder
{
public:
    BlogTestFolder();
    ~BlogTestFolder();

    // Adds a row (password stored scrambled) and returns its UniqueID.
    int32_t addPublisher(const TestPublisher &pub);
    SqliteDatabase &db() { return *m_db; }
    PublisherStore &store() { return *m_store; }
    // A file in the program folder.
    QString path(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<SqliteDatabase> m_db;
    IdGenerator m_ids;
    std::unique_ptr<SqlitePublisherStore> m_store;
};

// The scripted blog server of peers/blog_peer.py, started once per test
// process and emptied by reset().
class BlogPeer
{
public:
    static BlogPeer &instance();
    ~BlogPeer() = default;

    int port() const { return m_port; }
    void reset();
    // Queues an answer for a method ("*": any method).
    void answer(const std::string &method, const QByteArray &xml, int status = 200);
    int requestCount() const;
    // The n-th request since the last reset, counting from 1.
    QByteArray body(int n) const;
    QByteArray head(int n) const;
    // The method names of the requests since the last reset, in order.
    std::vector<std::string> methods() const;

private:
    BlogPeer();
    void control(const char *path, const QByteArray &body, const http::Headers &headers = {});

    QTemporaryDir m_records;
    ScriptPeer m_peer;
    int m_port = 0;
};

// A methodResponse whose one param is the given value XML.
QByteArray rpcResponse(const std::string &valueXml);
QByteArray rpcFault(int code, const std::string &text);
// The bytes of a file under tests/store_publishing/fixtures.
QByteArray fixture(const QString &name);
