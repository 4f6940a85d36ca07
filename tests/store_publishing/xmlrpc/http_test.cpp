// The caller over real HTTP on loopback: a scripted Python server for the
// answers a blog cannot be made to give, Debian's tinyproxy with basic
// authentication, and a Python TLS server with a certificate made here.
#include "LoopbackCaller.h"
#include "RpcDump.h"
#include "platform/text/Cp1252.h"
#include "platform/network/Http.h"
#include "store_publishing/xmlrpc/XmlRpcClient.h"
#include "support/TempDir.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const QString kPeers = QStringLiteral(PELORA_TESTS_DIR "/store_publishing/xmlrpc/peers");

// A helper process started by the test and ended with it. It is ready once a
// line containing `readyMark` appears on its output.
class Helper
{
public:
    Helper(const QString &program, const QStringList &args, const QByteArray &readyMark)
    {
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(program, args);
        QDeadlineTimer deadline(30000);
        while (!m_output.contains(readyMark) && m_process.state() != QProcess::NotRunning
               && m_process.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
            m_output += m_process.readAll();
        m_ready = m_output.contains(readyMark);
    }
    ~Helper()
    {
        m_process.kill();
        m_process.waitForFinished();
    }
    bool ready() const { return m_ready; }
    const QByteArray &output() const { return m_output; }

private:
    QProcess m_process;
    QByteArray m_output;
    bool m_ready = false;
};

class HttpPeer : public Helper
{
public:
    explicit HttpPeer(const QStringList &extra = {})
        : Helper(QStringLiteral("python3"), QStringList{kPeers + QStringLiteral("/http_peer.py")} + extra, "PORT=")
    {
        const QByteArray out = output();
        const int at = out.indexOf("PORT=");
        if (at >= 0)
            port = out.mid(at + 5).split('\n').first().trimmed().toInt();
    }
    int port = 0;
};

int freePort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

RpcFunctionPtr echoCall()
{
    auto call = std::make_shared<RpcFunction>();
    call->setMethodName("test.echo");
    call->addString("Caf\xe9 \x80 \x8c & <tag>");
    call->addInteger(42);
    return call;
}

// The request as the peer received it: request line, header lines, body.
struct Captured
{
    std::string requestLine;
    std::string headers;
    std::string body;
};

Captured capture(RpcCaller &caller, const RpcFunctionPtr &call)
{
    const RpcResultPtr r = caller.execute(call);
    if (!r->isStruct()) {
        ADD_FAILURE() << dumpResult(*r);
        return {};
    }
    const RpcStructPtr s = r->getStruct();
    return {s->getItemByName("requestline").getString(), s->getItemByName("headers").getString(),
            s->getItemByName("body").getBinary()};
}

TEST(RpcCaller, UrlForms)
{
    RpcCaller c;
    c.host = "h";
    c.endPoint = "/xmlrpc";
    EXPECT_EQ(c.url(), "http://h/xmlrpc");
    c.port = 8080;
    EXPECT_EQ(c.url(), "http://h:8080/xmlrpc");
    c.useSsl = true;
    c.port = 443;
    EXPECT_EQ(c.url(), "https://h:443/xmlrpc");
}

TEST(RpcCaller, SendsExactlyTheHeadersAndUtf8Body)
{
    HttpPeer peer;
    ASSERT_TRUE(peer.ready()) << peer.output().toStdString();
    auto caller = callerFor(peer.port, "/capture");
    const RpcFunctionPtr call = echoCall();
    const std::string request = call->buildRequest();
    const Captured got = capture(*caller, call);
    const std::string utf8 = request; // the writer's text is already UTF-8
    EXPECT_EQ(got.requestLine, "POST /capture HTTP/1.0");
    // Accept-Encoding is curl's, with the codings asked for by name.
    EXPECT_EQ(got.headers, "Host: 127.0.0.1:" + std::to_string(peer.port)
                               + "\r\nAccept-Encoding: gzip, deflate\r\nAccept: */*\r\nContent-Type: text/xml\r\n"
                                 "Connection: Keep-Alive\r\nContent-Length: "
                               + std::to_string(utf8.size()) + "\r\nUser-Agent: XML-RPC Impl\r\n");
    EXPECT_EQ(got.body, utf8);
    EXPECT_NE(request.find("Caf\xc3\xa9 \xe2\x82\xac"), std::string::npos) << "the non-ASCII text is UTF-8";
    EXPECT_EQ(caller->lastRequest, request);
    EXPECT_NE(caller->lastResponse.find("<name>requestline</name>"), std::string::npos);
    EXPECT_EQ(call->count(), 0) << "a call that succeeds is cleared";

    caller->userAgent = "Pelora";
    EXPECT_NE(capture(*caller, echoCall()).headers.find("\r\nUser-Agent: Pelora\r\n"), std::string::npos);
}

TEST(RpcCaller, AnswersOfTheScriptedPeer)
{
    HttpPeer peer;
    ASSERT_TRUE(peer.ready()) << peer.output().toStdString();
    struct Row
    {
        const char *path;
        std::string dump;
    };
    const Row rows[] = {
        {"/empty", "fault 600 \"The xml-rpc server returned a empty response\""},
        {"/html", "fault 601 \"Invalid payload received from xml-rpc server\""},
        {"/latin1", "string \"caf\xe9 \xe0 la carte\""},
        {"/nodeclaration", "string \"Caf\xe9 \x80 &#20013;\""},
        {"/upper", "{postid: int 12}"},
        {"/cdata", "string \"<p>a & b</p>\""},
        {"/entities", "fault 601 \"Invalid payload received from xml-rpc server\""},
        {"/utf16", "string \"Caf\xe9 \x80 &#20013; &#128512;\""},
    };
    for (const Row &r : rows) {
        auto caller = callerFor(peer.port, r.path);
        EXPECT_EQ(dumpResult(*caller->execute(echoCall())), r.dump) << r.path;
    }
}

// Answers are read while they arrive; what a reading raises still leaves
// execute() after the answer came, with the answer kept, and an answer whose
// status is not a success is that status's error even where it would not
// parse.
TEST(RpcCaller, ReadingErrorsOfAnAnswerAndOfItsStatus)
{
    HttpPeer peer;
    ASSERT_TRUE(peer.ready()) << peer.output().toStdString();
    const std::string base = "http://127.0.0.1:" + std::to_string(peer.port);
    struct Row
    {
        const char *path;
        bool listingThrows;
        std::string raised; // "kind: message"
        bool kept;          // lastResponse holds the answer (else "previous")
    };
    const Row rows[] = {
        {"/badint", false, "RpcConvertError: '4x' is not a valid integer value", true},
        {"/badint404", false, "HttpError: HTTP/1.0 404 Not Found from " + base + "/badint404", false},
        {"/longlist", true, "runtime_error: the list is full", true},
    };
    for (const Row &r : rows) {
        auto caller = callerFor(peer.port, r.path);
        caller->lastResponse = "previous";
        int items = 0;
        if (r.listingThrows) {
            caller->onListItem = [&items](const RpcItem &) {
                if (++items == 3)
                    throw std::runtime_error("the list is full");
            };
        }
        std::string raised;
        try {
            caller->execute(echoCall());
        } catch (const RpcConvertError &e) {
            raised = std::string("RpcConvertError: ") + e.what();
        } catch (const http::HttpError &e) {
            raised = std::string("HttpError: ") + e.what();
        } catch (const std::runtime_error &e) {
            raised = std::string("runtime_error: ") + e.what();
        }
        EXPECT_EQ(raised, r.raised) << r.path;
        if (r.kept)
            EXPECT_NE(caller->lastResponse.find("<methodResponse>"), std::string::npos) << r.path;
        else
            EXPECT_EQ(caller->lastResponse, "previous") << r.path;
    }
}

// lastResponse holds a short answer whole, and of a long one its head and
// its size; the value is read whole all the same.
TEST(RpcCaller, ALongAnswerIsKeptByItsHead)
{
    HttpPeer peer;
    ASSERT_TRUE(peer.ready()) << peer.output().toStdString();
    auto shortCall = callerFor(peer.port, "/upper");
    shortCall->execute(echoCall());
    EXPECT_EQ(shortCall->lastResponse,
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<methodResponse><params><param><VALUE><STRUCT><MEMBER>"
              "<NAME>postid</NAME><VALUE><I4>12</I4></VALUE></MEMBER></STRUCT></VALUE></param></params>"
              "</methodResponse>\n");

    auto longCall = callerFor(peer.port, "/longlist");
    const RpcResultPtr r = longCall->execute(echoCall());
    ASSERT_TRUE(r->isArray()) << dumpResult(*r).substr(0, 300);
    ASSERT_EQ(r->getArray()->count(), 2000);
    EXPECT_EQ(dumpItem(r->getArray()->getItem(1999)), "{postid: string \"2000\", title: string \"Post number 2000\"}");
    const std::string &kept = longCall->lastResponse;
    ASSERT_GT(kept.size(), rpcKeptAnswerBytes);
    EXPECT_EQ(kept.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<methodResponse><params>", 0), 0u);
    const std::string count = kept.substr(rpcKeptAnswerBytes);
    EXPECT_EQ(count.substr(0, 6), "\n[... ") << count;
    EXPECT_GT(std::stoul(count.substr(6)), 150000u) << count;
    EXPECT_EQ(count.substr(count.size() - 14), " bytes in all]");
}

// The message names the status, the address that gave it, and for a
// redirect (never followed for a POST) where the endpoint moved to.
TEST(RpcCaller, FailedStatusRaisesWithTheStatusLineAndAddress)
{
    HttpPeer peer;
    ASSERT_TRUE(peer.ready()) << peer.output().toStdString();
    const std::string base = "http://127.0.0.1:" + std::to_string(peer.port);
    struct Row
    {
        const char *path;
        std::string message;
        int status;
    };
    const Row rows[] = {
        {"/moved", "HTTP/1.0 301 Moved Permanently from " + base + "/moved: moved to " + base + "/capture", 301},
        {"/error", "HTTP/1.0 500 Internal Server Error from " + base + "/error", 500},
        {"/nothing", "HTTP/1.0 404 Not Found from " + base + "/nothing", 404},
    };
    for (const Row &r : rows) {
        auto caller = callerFor(peer.port, r.path);
        caller->lastResponse = "previous";
        const RpcFunctionPtr call = echoCall();
        try {
            caller->execute(call);
            ADD_FAILURE() << r.path << ": no exception";
        } catch (const http::HttpError &e) {
            EXPECT_EQ(e.what(), r.message);
            EXPECT_EQ(e.statusCode(), r.status);
        }
        EXPECT_EQ(call->getMethodName(), "test.echo") << "a failed call keeps its name and parameters";
        EXPECT_EQ(call->count(), 2);
        EXPECT_EQ(caller->lastResponse, "previous");
        EXPECT_EQ(caller->lastRequest, echoCall()->buildRequest());
    }
}

// A file streamed as Base64 goes out byte for byte as the same call with
// the bytes in memory would, at the sizes where lines and pieces meet.
TEST(RpcCaller, AStreamedFileSendsTheSameBytesAsTheWholeText)
{
    HttpPeer peer;
    ASSERT_TRUE(peer.ready()) << peer.output().toStdString();
    QTemporaryDir dir;
    constexpr size_t piece = 57 * 1150; // what the caller encodes at a time
    for (const size_t size :
         {size_t(0), size_t(1), size_t(56), size_t(57), size_t(58), piece - 1, piece, piece + 1, 2 * piece + 5}) {
        std::string bytes(size, '\0');
        for (size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<char>((i * 131 + 7) % 256);
        const QString path = dir.path() + QStringLiteral("/f") + QString::number(size);
        writeFileBytes(path, QByteArray::fromStdString(bytes));

        auto callWith = [](const std::function<void(RpcStruct &)> &addBits) {
            auto call = std::make_shared<RpcFunction>();
            call->setMethodName("metaWeblog.newMediaObject");
            call->addString("Caf\xe9");
            auto media = std::make_shared<RpcStruct>();
            media->addString("name", "f.bin");
            addBits(*media);
            media->addString("type", "application/octet-stream");
            call->addStruct(media);
            return call;
        };
        const std::string whole = callWith([&](RpcStruct &m) { m.addBinary("bits", bytes); })->buildRequest();
        auto caller = callerFor(peer.port, "/capture");
        const std::string marker = caller->streamFileAsBase64(cp1252::fromUnicode(path));
        const Captured got = capture(*caller, callWith([&](RpcStruct &m) { m.addBase64Text("bits", marker); }));
        EXPECT_EQ(got.body, whole) << size;
        EXPECT_NE(got.headers.find("Content-Length: " + std::to_string(got.body.size()) + "\r\n"), std::string::npos)
            << size;
    }
}

// The peer stands in as the proxy, to show the exact request a proxy gets.
TEST(RpcCaller, WhatGoesToTheProxy)
{
    HttpPeer peer;
    ASSERT_TRUE(peer.ready()) << peer.output().toStdString();
    auto caller = callerFor(80, "/capture");
    caller->host = "blog.invalid";
    caller->proxyHost = "127.0.0.1";
    caller->proxyPort = peer.port;
    caller->proxyUser = "user";
    caller->proxyPassword = "pass\xe9";
    const std::string length = std::to_string(echoCall()->buildRequest().size());
    const std::string headers = "Accept-Encoding: gzip, deflate\r\nAccept: */*\r\nContent-Type: text/xml\r\n"
                                "Connection: Keep-Alive\r\n"
                                "Content-Length: "
                                + length + "\r\nUser-Agent: XML-RPC Impl\r\n";

    const Captured plain = capture(*caller, echoCall());
    EXPECT_EQ(plain.requestLine, "POST http://blog.invalid/capture HTTP/1.0");
    EXPECT_EQ(plain.headers, "Host: blog.invalid\r\n" + headers);

    // The credentials go as UTF-8, as browsers send them: "user:pass\xc3\xa9".
    caller->proxyBasicAuth = true;
    const Captured auth = capture(*caller, echoCall());
    EXPECT_EQ(auth.headers, "Host: blog.invalid\r\nProxy-Authorization: Basic dXNlcjpwYXNzw6k=\r\n" + headers);
}

// The HTTP layer on its own, as discovery will use it: GET, redirects.
TEST(Http, GetFollowsRedirectsOnlyWhenAsked)
{
    HttpPeer peer;
    ASSERT_TRUE(peer.ready()) << peer.output().toStdString();
    http::Request request;
    request.url = "http://127.0.0.1:" + std::to_string(peer.port) + "/redirect";
    request.headers = {{"User-Agent", "Pelora"}};

    const http::Response moved = http::perform(request);
    EXPECT_EQ(moved.statusCode, 302);
    EXPECT_EQ(moved.statusLine, "HTTP/1.0 302 Found");
    EXPECT_EQ(moved.header("location"), "/page");
    EXPECT_THROW(http::raiseForStatus(moved), http::HttpError);

    request.followRedirects = true;
    const http::Response page = http::perform(request);
    EXPECT_EQ(page.statusCode, 200);
    EXPECT_EQ(page.effectiveUrl, "http://127.0.0.1:" + std::to_string(peer.port) + "/page");
    EXPECT_EQ(page.header("X-PEER"), "page");
    // Nothing of curl's own choosing: no Accept, only what was asked for
    // and the codings the client decodes.
    // (After the peer's HTTP/1.0 answer curl asks in HTTP/1.0 too.)
    EXPECT_EQ(page.body.substr(page.body.find("\r\n")),
              "\r\nHost: 127.0.0.1:" + std::to_string(peer.port)
                  + "\r\nAccept-Encoding: gzip, deflate\r\nUser-Agent: Pelora\r\n");
    EXPECT_EQ(page.body.rfind("GET /page HTTP/1.", 0), 0u) << page.body;
}

// Answers compressed without being asked (a proxy that compresses
// regardless) arrive decoded; the cap on the answer counts the decoded
// bytes, which are what the caller holds; a coding that does not decode is
// an error that says so.
TEST(Http, CompressedAnswersAreDecoded)
{
    HttpPeer peer;
    ASSERT_TRUE(peer.ready()) << peer.output().toStdString();
    struct Row
    {
        const char *name;
        const char *path;
        size_t cap;
        size_t decodedBytes; // 0: the request fails
        const char *error;   // in the failure's message
    };
    const Row rows[] = {
        {"gzip", "/coded?c=gzip&n=100000", http::kMaxAnswerBytes, 100000, ""},
        {"deflate", "/coded?c=deflate&n=100000", http::kMaxAnswerBytes, 100000, ""},
        {"the cap counts decoded bytes", "/coded?c=gzip&n=3000000", 1024 * 1024, 0, "larger than 1 MB"},
        {"broken", "/coded?c=broken", http::kMaxAnswerBytes, 0, "unencoding"},
    };
    for (const Row &row : rows) {
        http::Request request;
        request.url = "http://127.0.0.1:" + std::to_string(peer.port) + row.path;
        request.maxAnswerBytes = row.cap;
        if (row.decodedBytes) {
            const http::Response r = http::perform(request);
            EXPECT_EQ(r.body.size(), row.decodedBytes) << row.name;
            EXPECT_EQ(r.body.rfind("coded answer coded answer", 0), 0u) << row.name;
            continue;
        }
        try {
            http::perform(request);
            ADD_FAILURE() << row.name << ": no error";
        } catch (const http::HttpError &e) {
            EXPECT_NE(std::string(e.what()).find(row.error), std::string::npos) << row.name << ": " << e.what();
        }
    }
}

// The site's own user name and password go with the request and its
// redirects on the same host, Basic from the first request on (a server log
// shows them on every request), and never to another host.
TEST(Http, SiteCredentialsStayOnTheirHost)
{
    HttpPeer peer;
    ASSERT_TRUE(peer.ready()) << peer.output().toStdString();
    const std::string port = std::to_string(peer.port);
    // "gate:p\xc3\xa9ss" (UTF-8, as browsers send it) in Base64.
    const std::string authorization = "Authorization: Basic Z2F0ZTpww6lzcw==\r\n";
    struct Row
    {
        const char *name;
        std::string path;
        bool carries;
    };
    const Row rows[] = {
        {"the page itself", "/page", true},
        {"a redirect on the same host", "/redirect", true},
        {"a redirect to another host", "/redirect-to?u=http://localhost:" + port + "/page", false},
    };
    for (const Row &row : rows) {
        http::Request request;
        request.url = "http://127.0.0.1:" + port + row.path;
        request.followRedirects = true;
        request.siteUser = "gate";
        request.sitePassword = "p\xc3\xa9ss";
        const http::Response page = http::perform(request);
        ASSERT_EQ(page.statusCode, 200) << row.name;
        EXPECT_EQ(page.body.find(authorization) != std::string::npos, row.carries) << row.name << ": " << page.body;
    }
}

// A site that takes only Digest refuses the Basic that goes out first and
// names its scheme: the call is made again in Digest and its answer, not the
// refusal's page, is what the caller reads. A wrong password stays a 401.
TEST(RpcCaller, ASiteThatTakesOnlyDigestIsAnsweredInDigest)
{
    HttpPeer peer;
    ASSERT_TRUE(peer.ready()) << peer.output().toStdString();
    auto caller = callerFor(peer.port, "/digest");
    caller->siteUser = "gate";
    caller->sitePassword = "p\xe9ss"; // the program's code page
    const RpcResultPtr result = caller->execute(echoCall());
    ASSERT_FALSE(result->isError()) << result->getErrorMessage();
    ASSERT_TRUE(result->isInteger());
    // Basic, then libcurl's own round without credentials to read the challenge.
    EXPECT_EQ(result->getInteger(), 2);

    caller->sitePassword = "wrong";
    try {
        caller->execute(echoCall());
        ADD_FAILURE() << "a wrong password was taken";
    } catch (const http::HttpError &e) {
        EXPECT_EQ(e.statusCode(), 401) << e.what();
    }
}

// A server that completes the connection and then never answers.
TEST(RpcCaller, ASilentServerTimesOut)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(fd, 4), 0);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len);

    auto caller = callerFor(ntohs(addr.sin_port), "/xmlrpc");
    caller->lowSpeedSeconds = 1;
    try {
        caller->execute(echoCall());
        ADD_FAILURE() << "no time-out";
    } catch (const http::HttpError &e) {
        EXPECT_EQ(e.statusCode(), 0);
        EXPECT_NE(std::string(e.what()).find("Operation too slow"), std::string::npos) << e.what();
    }
    ::close(fd);
}

TEST(RpcCaller, ConnectionRefusedCarriesCurlsMessage)
{
    auto caller = callerFor(freePort(), "/xmlrpc");
    try {
        caller->execute(echoCall());
        ADD_FAILURE() << "no exception";
    } catch (const http::HttpError &e) {
        EXPECT_NE(std::string(e.what()).find("onnect"), std::string::npos) << e.what();
    }
}

// Puts variables into the environment for the life of the object.
class EnvGuard
{
public:
    void set(const char *name, const QByteArray &value)
    {
        m_saved.emplace_back(name, qgetenv(name), qEnvironmentVariableIsSet(name));
        qputenv(name, value);
    }
    ~EnvGuard()
    {
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (std::get<2>(*it))
                qputenv(std::get<0>(*it), std::get<1>(*it));
            else
                qunsetenv(std::get<0>(*it));
        }
    }

private:
    std::vector<std::tuple<const char *, QByteArray, bool>> m_saved;
};

TEST(RpcCaller, ProxyOnlyWhenConfiguredAndBasicAuthOnlyWhenSwitchedOn)
{
    HttpPeer peer;
    ASSERT_TRUE(peer.ready()) << peer.output().toStdString();
    QTemporaryDir dir;
    const int proxyPort = freePort();
    const QString conf = dir.path() + QStringLiteral("/tinyproxy.conf");
    writeFileBytes(conf, "Port " + QByteArray::number(proxyPort)
                             + "\nListen 127.0.0.1\nTimeout 30\n"
                               "Allow 127.0.0.1\nBasicAuth proxyuser proxy-secret\nLogLevel Info\nMaxClients 10\n");
    Helper proxy(QStringLiteral("tinyproxy"), {QStringLiteral("-d"), QStringLiteral("-c"), conf},
                 "Accepting connections");
    ASSERT_TRUE(proxy.ready()) << proxy.output().toStdString();
    const std::string proxyUrl = "http://proxyuser:proxy-secret@127.0.0.1:" + std::to_string(proxyPort);

    // The environment names the proxy; an unconfigured caller still goes direct.
    {
        EnvGuard env;
        for (const char *name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
            env.set(name, QByteArray::fromStdString(proxyUrl));
        auto caller = callerFor(peer.port, "/capture");
        caller->proxyBasicAuth = true;
        caller->proxyUser = "proxyuser";
        caller->proxyPassword = "proxy-secret";
        const Captured direct = capture(*caller, echoCall());
        EXPECT_EQ(direct.headers.find("Via:"), std::string::npos) << direct.headers;
        EXPECT_EQ(direct.requestLine, "POST /capture HTTP/1.0");
    }

    auto viaProxy = [&](bool basicAuth, const std::string &password) {
        auto caller = callerFor(peer.port, "/capture");
        caller->proxyHost = "127.0.0.1";
        caller->proxyPort = proxyPort;
        caller->proxyUser = "proxyuser";
        caller->proxyPassword = password;
        caller->proxyBasicAuth = basicAuth;
        return caller;
    };
    const Captured proxied = capture(*viaProxy(true, "proxy-secret"), echoCall());
    EXPECT_NE(proxied.headers.find("tinyproxy"), std::string::npos) << proxied.headers;
    EXPECT_EQ(proxied.body, echoCall()->buildRequest());

    // Without the switch the credentials stay home, and the proxy asks for
    // them; wrong ones it refuses (tinyproxy answers those with 401).
    struct Refusal
    {
        bool basicAuth;
        const char *password;
        const char *statusLine;
    };
    const Refusal refusals[] = {
        {false, "proxy-secret", "HTTP/1.0 407 Proxy Authentication Required"},
        {true, "wrong", "HTTP/1.0 401 Unauthorized"},
    };
    for (const Refusal &r : refusals) {
        try {
            viaProxy(r.basicAuth, r.password)->execute(echoCall());
            ADD_FAILURE() << "the proxy let us through";
        } catch (const http::HttpError &e) {
            EXPECT_EQ(std::string(e.what()).rfind(r.statusLine, 0), 0u) << e.what();
        }
    }
}

TEST(RpcCaller, HttpsVerifiesTheCertificate)
{
    QTemporaryDir dir;
    const QString cert = dir.path() + QStringLiteral("/cert.pem");
    const QString key = dir.path() + QStringLiteral("/key.pem");
    int status = -1;
    runCommand(QStringLiteral("openssl"),
               {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert, QStringLiteral("-days"),
                QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1")},
               &status);
    ASSERT_EQ(status, 0);
    HttpPeer peer({QStringLiteral("--tls"), cert, key});
    ASSERT_TRUE(peer.ready()) << peer.output().toStdString();

    auto caller = callerFor(peer.port, "/capture");
    caller->useSsl = true;
    EXPECT_EQ(caller->url(), "https://127.0.0.1:" + std::to_string(peer.port) + "/capture");
    try {
        caller->execute(echoCall());
        ADD_FAILURE() << "an unknown certificate was accepted";
    } catch (const http::HttpError &e) {
        EXPECT_NE(std::string(e.what()).find("certificate"), std::string::npos) << e.what();
    }

    caller->sslRootCertFile = cert.toStdString();
    const Captured got = capture(*caller, echoCall());
    EXPECT_EQ(got.requestLine, "POST /capture HTTP/1.0");
    EXPECT_EQ(got.body, echoCall()->buildRequest());
}

} // namespace
