// Calls through Debian's tinyproxy with basic authentication, configured the
// way the user does it: the Proxy Server dialog's values stored in
// "Proxy.ini", read by the next blog manager.
#include "blog_support.h"

#include "support/TestMessages.h"

#include <QFile>
#include <QProcess>
#include <QTcpServer>

#include <gtest/gtest.h>

namespace {

// A tinyproxy on loopback that wants the user "pelora" with "s3cret".
class TinyProxy
{
public:
    explicit TinyProxy(const QString &folder)
    {
        // A free port: taken by a listening socket, then handed over.
        {
            QTcpServer probe;
            probe.listen(QHostAddress::LocalHost, 0);
            m_port = probe.serverPort();
        }
        const QString conf = folder + QStringLiteral("/tinyproxy.conf");
        QFile f(conf);
        if (!f.open(QIODevice::WriteOnly))
            ADD_FAILURE() << "cannot write " << conf.toStdString();
        f.write(QStringLiteral("Port %1\nListen 127.0.0.1\nTimeout 60\nMaxClients 8\nAllow 127.0.0.1\n"
                               "BasicAuth pelora s3cret\nLogLevel Info\n")
                    .arg(m_port)
                    .toUtf8());
        f.close();
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QStringLiteral("tinyproxy"), {QStringLiteral("-d"), QStringLiteral("-c"), conf});
        // It says so once it accepts connections.
        QByteArray log;
        while (!log.contains("Accepting connections") && m_process.waitForReadyRead(10000))
            log += m_process.readAll();
        if (!log.contains("Accepting connections"))
            ADD_FAILURE() << "tinyproxy did not start: " << log.toStdString();
    }
    ~TinyProxy()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }
    int port() const { return m_port; }

private:
    QProcess m_process;
    int m_port = 0;
};

TEST(BlogProxy, CallsGoThroughTheConfiguredProxy)
{
    BlogTestFolder folder;
    BlogPeer &peer = BlogPeer::instance();
    peer.reset();
    TinyProxy proxy(folder.path(QString()));
    TestPublisher pub;
    pub.port = peer.port();
    const int32_t id = folder.addPublisher(pub);

    // The storing step of the Proxy Server dialog, then a new manager, as
    // the program has after its next start.
    BlogManager(&folder.store())
        .storeProxySettings({true, " 127.0.0.1 ", std::to_string(proxy.port()), "pelora", "s3cret", true});
    BlogManager m(&folder.store());
    ASSERT_TRUE(m.proxySettings().enabled);
    ASSERT_EQ(m.proxySettings().port, proxy.port());
    ASSERT_TRUE(m.selectPublisher(id));

    peer.answer("*", fixture(QStringLiteral("answers/wordpress-getUserInfo.xml")));
    TestMessages messages;
    EXPECT_TRUE(m.testLogin());
    ASSERT_EQ(peer.requestCount(), 1);
    // tinyproxy announces itself to the server it forwards to, and keeps
    // the proxy's credentials to itself.
    const std::string head = peer.head(1).toStdString();
    EXPECT_NE(head.find("tinyproxy"), std::string::npos) << head;
    EXPECT_EQ(head.find("Proxy-Authorization"), std::string::npos) << head;

    // A wrong password is refused by the proxy: nothing reaches the blog.
    ProxySettings proxySettings = m.proxySettings();
    proxySettings.password = "wrong";
    m.setProxySettings(proxySettings);
    const Result<UserInfo> refused = m.bloggerGetUserInfo();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, BlogErrorKind::Transport);
    ASSERT_TRUE(refused.error().exception);
    try {
        std::rethrow_exception(refused.error().exception);
    } catch (const http::HttpError &e) {
        // tinyproxy 1.11 refuses with 401 where a proxy would say 407.
        EXPECT_TRUE(e.statusCode() == 401 || e.statusCode() == 407) << e.what();
    } catch (...) {
        ADD_FAILURE() << "not the HTTP client's error";
    }
    EXPECT_EQ(peer.requestCount(), 1);

    // With the proxy switched off the call goes straight to the blog.
    proxySettings.enabled = false;
    m.setProxySettings(proxySettings);
    peer.answer("*", fixture(QStringLiteral("answers/wordpress-getUserInfo.xml")));
    EXPECT_TRUE(m.bloggerGetUserInfo());
    ASSERT_EQ(peer.requestCount(), 2);
    EXPECT_EQ(peer.head(2).indexOf("tinyproxy"), -1);
    EXPECT_TRUE(messages.shown.empty());
}

// tinyproxy takes only ASCII credentials, so the scripted blog server stands
// in for the proxy here: it records the request with its proxy header.
TEST(BlogProxy, CredentialsOutsideTheCodePageGoAsUtf8)
{
    BlogTestFolder folder;
    BlogPeer &peer = BlogPeer::instance();
    peer.reset();
    TestPublisher pub;
    pub.port = peer.port();
    const int32_t id = folder.addPublisher(pub);
    // As the Proxy Server dialog hands them over: "ł" and "中" carried as
    // references, "ä" as its code page byte.
    BlogManager(&folder.store())
        .storeProxySettings({true, "127.0.0.1", std::to_string(peer.port()), "j&#322;rg", "p\xe4ss &#20013;", true});
    BlogManager m(&folder.store());
    ASSERT_TRUE(m.selectPublisher(id));
    peer.answer("*", fixture(QStringLiteral("answers/wordpress-getUserInfo.xml")));
    TestMessages messages;
    EXPECT_TRUE(m.testLogin());
    ASSERT_EQ(peer.requestCount(), 1);
    const std::string expected = "Proxy-Authorization: Basic "
                                 + QByteArray("j\xc5\x82rg:p\xc3\xa4ss \xe4\xb8\xad").toBase64().toStdString();
    const std::string head = peer.head(1).toStdString();
    EXPECT_NE(head.find(expected), std::string::npos) << head;
}

} // namespace
