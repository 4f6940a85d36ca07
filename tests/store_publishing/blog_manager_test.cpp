// The blog manager without a server: the supported-API tables, answer
// readers, publisher selection over a real database, "Proxy.ini", callers,
// the publisher list and the boxes of operations that never reach a server.
#include "blog_support.h"
#include "store_publishing/blog/BlogNotices.h"
#include "store_publishing/ui/BlogNoticeBoxes.h"

#include "foundation/PasswordScramble.h"
#include "platform/text/Cp1252.h"
#include "platform/widgets/ErrorHandling.h"
#include "support/TempDir.h"
#include "support/TestMessages.h"

#include <QComboBox>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// --- Codes and families ------------------------------------------------------

struct ApiRowCase
{
    ApiCode code;
    const char *name;
    int post, recent, categories, media;
};

TEST(BlogApiTable, NamesAndFamiliesOfEveryCode)
{
    const ApiRowCase cases[] = {
        {-1, "(None)", 0, 0, 0, 0},        {0, "(None)", 0, 0, 0, 0},          {1, "Blogger API", 1, 1, 0, 0},
        {2, "MetaWebLog API", 2, 2, 2, 2}, {3, "MovableType API", 3, 3, 3, 3}, {4, "(None)", 4, 4, 0, 0},
        {5, "Blogger2 API", 5, 5, 0, 0},   {6, "(None)", 0, 0, 0, 0},          {9, "(None)", 0, 0, 0, 0},
        {10, "Blogger", 5, 5, 0, 0},       {11, "Blogware", 3, 3, 3, 2},       {12, "TypePad", 3, 3, 3, 3},
        {13, "WordPress", 3, 2, 3, 3},     {14, "DairyLand", 0, 0, 0, 0},      {15, "SquareSpace", 2, 2, 0, 3},
        {16, "BlogHarbor", 3, 3, 3, 2},    {17, "Drupal", 3, 3, 3, 3},         {18, "(None)", 0, 0, 0, 0},
    };
    for (const ApiRowCase &c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(BlogManager::apiToName(c.code), c.name);
        EXPECT_EQ(BlogManager::postApi(c.code), c.post);
        EXPECT_EQ(BlogManager::newPostApi(c.code), c.post);
        EXPECT_EQ(BlogManager::editPostApi(c.code), c.post);
        EXPECT_EQ(BlogManager::recentPostsApi(c.code), c.recent);
        EXPECT_EQ(BlogManager::categoryApi(c.code), c.categories);
        EXPECT_EQ(BlogManager::mediaApi(c.code), c.media);
        // Every named code reads back from its name; no name gives 4.
        if (std::string(c.name) != "(None)") {
            EXPECT_EQ(BlogManager::nameToApi(c.name), c.code);
        }
    }
}

TEST(BlogApiTable, NameToApiIgnoresCaseAndKnowsNoNone)
{
    const std::pair<const char *, ApiCode> cases[] = {
        {"metaweblog api", 2}, {"BLOGGER2 API", 5}, {"blogger", 10}, {"Blogger API", 1},
        {"wordpress", 13},     {"(None)", 0},       {"", 0},         {" WordPress", 0},
    };
    for (const auto &[name, code] : cases)
        EXPECT_EQ(BlogManager::nameToApi(name), code) << name;
}

// --- Answer readers ----------------------------------------------------------

RpcResultPtr resultOf(const std::function<void(RpcResult &)> &set)
{
    auto r = std::make_shared<RpcResult>();
    set(*r);
    return r;
}

TEST(BlogAnswers, ResultAsBooleanTakesTrueAndTheWordTrueOnly)
{
    struct Case
    {
        const char *name;
        std::function<void(RpcResult &)> set;
        bool expected;
    };
    const Case cases[] = {
        {"boolean true", [](RpcResult &r) { r.setBoolean(true); }, true},
        {"boolean false", [](RpcResult &r) { r.setBoolean(false); }, false},
        {"TRUE", [](RpcResult &r) { r.setString("TRUE"); }, true},
        {"True", [](RpcResult &r) { r.setString("True"); }, true},
        {"string 1", [](RpcResult &r) { r.setString("1"); }, false},
        {"integer 1", [](RpcResult &r) { r.setInteger(1); }, false},
        {"struct", [](RpcResult &r) { r.setStruct(std::make_shared<RpcStruct>()); }, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(BlogManager::resultAsBoolean(resultOf(c.set)), c.expected) << c.name;
}

TEST(BlogAnswers, CheckFaultRaisesWithTheServersCode)
{
    try {
        BlogManager::checkFault(resultOf([](RpcResult &r) { r.setError(403, "denied"); }));
        FAIL() << "no exception";
    } catch (const ServerFaultError &e) {
        EXPECT_STREQ(e.what(), "denied");
        EXPECT_EQ(e.faultCode, 403);
    }
    EXPECT_NO_THROW(BlogManager::checkFault(resultOf([](RpcResult &r) { r.setString("x"); })));
}

TEST(BlogAnswers, StructStringsReadIdsSentAsIntegers)
{
    RpcStruct s;
    s.addInteger("postid", 42);
    s.addString("title", "a&b");
    s.addBoolean("flag", true);
    EXPECT_EQ(BlogManager::getStructString(s, "PostId"), "42");
    EXPECT_EQ(BlogManager::getStructString(s, "title"), "a&b");
    EXPECT_EQ(BlogManager::getStructString(s, "missing"), "");
    try {
        BlogManager::getStructString(s, "flag");
        FAIL() << "no exception";
    } catch (const XmlRpcError &e) {
        EXPECT_STREQ(e.what(), "Item is not a string type");
    }
}

TEST(BlogAnswers, SplitTitleTakesALeadingTitlePair)
{
    struct Case
    {
        const char *content;
        const char *title; // after the split; "(kept)" for none
        const char *rest;
    };
    const Case cases[] = {
        {"<TITLE>Hello</TITLE>World", "Hello", "World"},
        {"<title>Hello</Title>\r\n World", "Hello", "\r\n World"},
        {"<Title></TITLE>rest", "", "rest"},
        {" <TITLE>Hello</TITLE>World", "(kept)", " <TITLE>Hello</TITLE>World"},
        {"<TITLE>Hello World", "(kept)", "<TITLE>Hello World"},
        {"<TITLE>A</TITLE>B</TITLE>", "A", "B</TITLE>"},
        {"", "(kept)", ""},
    };
    for (const Case &c : cases) {
        const BlogManager::TitledContent split = BlogManager::splitTitle(c.content);
        EXPECT_EQ(split.title.value_or("(kept)"), c.title) << c.content;
        EXPECT_EQ(split.content, c.rest) << c.content;
    }
}

TEST(BlogAnswers, SplitUrlGivesHostAndEndPoint)
{
    // The path goes to the server byte for byte: Django's endpoint "/xmlrpc/"
    // answers HTTP 500 to a POST at "/xmlrpc", and a query may route the call.
    const std::tuple<const char *, const char *, const char *> cases[] = {
        {"http://blog.example.com/xmlrpc.php", "blog.example.com", "/xmlrpc.php"},
        {"http://blog.example.com:8080/blog/xmlrpc.php?rsd", "blog.example.com:8080", "/blog/xmlrpc.php?rsd"},
        {"http://blog.example.com/api/", "blog.example.com", "/api/"},
        {"http://127.0.0.1:8000/xmlrpc/", "127.0.0.1:8000", "/xmlrpc/"},
        {"http://h.example/rpc?blog=7&x=%2F", "h.example", "/rpc?blog=7&x=%2F"},
        {"http://h.example/xmlrpc/#top", "h.example", "/xmlrpc/"},
        {"http://blog.example.com", "blog.example.com", "/"},
        // Credentials are no part of the host.
        {"http://gate:s%40cret@blog.example.com:81/xmlrpc/", "blog.example.com:81", "/xmlrpc/"},
        // Any host, with or without a scheme: the split adds "http://" first.
        {"localhost:18631/blog/xmlrpc.php", "localhost:18631", "/blog/xmlrpc.php"},
        {"http://localhost/xmlrpc.php", "localhost", "/xmlrpc.php"},
        {"intranet/wp/xmlrpc.php", "intranet", "/wp/xmlrpc.php"},
        {"127.0.0.1:8089/xmlrpc.php", "127.0.0.1:8089", "/xmlrpc.php"},
        {"10.1.2.3/xmlrpc.php", "10.1.2.3", "/xmlrpc.php"},
        {"[::1]:8089/xmlrpc.php", "[::1]:8089", "/xmlrpc.php"},
        {"http://[fe80::1]/blog/", "[fe80::1]", "/blog/"},
        {"https://[2001:db8::7]:8443/rpc", "[2001:db8::7]:8443", "/rpc"},
        {"www.blogger.com/api", "www.blogger.com", "/api"},
    };
    for (const auto &[url, host, path] : cases) {
        const BlogManager::HostAndPath split = BlogManager::splitUrl(url);
        EXPECT_EQ(split.host, host) << url;
        EXPECT_EQ(split.path, path) << url;
    }
}

TEST(BlogAnswers, SiteLoginOfTakesCredentialsOutOfTheAddress)
{
    struct Row
    {
        const char *name;
        const char *address;
        const char *plain;
        const char *user;
        const char *password;
    };
    const Row rows[] = {
        {"none", "http://blog.example/", "http://blog.example/", "", ""},
        {"user and password", "http://gate:pw@blog.example:81/x/", "http://blog.example:81/x/", "gate", "pw"},
        {"user only", "https://gate@blog.example/", "https://blog.example/", "gate", ""},
        {"empty password", "http://gate:@blog.example/", "http://blog.example/", "gate", ""},
        {"percent-encoded", "http://a%20b:p%3Aw%40d@h.example/", "http://h.example/", "a b", "p:w@d"},
        // A browser encodes UTF-8; the program keeps Windows-1252.
        {"UTF-8 encoded", "http://caf%C3%A9:%E2%82%AC@h.example/", "http://h.example/", "caf\xe9", "\x80"},
        {"an @ left unencoded in the password", "http://gate:p@ss@h.example/", "http://h.example/", "gate", "p@ss"},
        {"without a scheme", "gate:pw@h.example/blog/", "h.example/blog/", "gate", "pw"},
        {"an @ in the path is no login", "http://h.example/@me/", "http://h.example/@me/", "", ""},
        {"an @ in the query is no login", "http://h.example/?to=a@b", "http://h.example/?to=a@b", "", ""},
    };
    for (const Row &row : rows) {
        const BlogManager::SiteLogin login = BlogManager::siteLoginOf(row.address);
        EXPECT_EQ(login.address, row.plain) << row.name;
        EXPECT_EQ(login.user, row.user) << row.name;
        EXPECT_EQ(login.password, row.password) << row.name;
    }
}

// --- Publisher selection -------------------------------------------------------

class BlogPublisherTest : public ::testing::Test
{
protected:
    BlogTestFolder m_folder;
};

TEST_F(BlogPublisherTest, SelectLoadsTheRowTrimmedWithItsClearPassword)
{
    TestPublisher pub;
    pub.displayName = "Caf\xe9 blog";
    pub.host = "  blog.example.com \t";
    pub.port = 8080;
    pub.endPoint = " /xmlrpc.php ";
    pub.user = " joe ";
    pub.password = " pass word\xe9 ";
    pub.api = SupportedApi::WordPress;
    pub.url = "http://blog.example.com/";
    pub.adminUrl = "http://blog.example.com/wp-admin/";
    const int32_t id = m_folder.addPublisher(pub);

    BlogManager m(&m_folder.store());
    ASSERT_TRUE(m.selectPublisher(id));
    EXPECT_EQ(m.publisher().publisherType, 1);
    EXPECT_EQ(m.publisher().displayName, "Caf\xe9 blog");
    EXPECT_EQ(m.publisher().host, "blog.example.com");
    EXPECT_EQ(m.publisher().port, 8080);
    EXPECT_EQ(m.publisher().endPoint, "/xmlrpc.php");
    EXPECT_EQ(m.publisher().userName, "joe");
    EXPECT_EQ(m.publisher().password, "pass word\xe9");
    EXPECT_EQ(m.publisher().blogId, "7");
    EXPECT_EQ(m.publisher().url, "http://blog.example.com/");
    EXPECT_EQ(m.publisher().blogAdminUrl, "http://blog.example.com/wp-admin/");
    EXPECT_EQ(m.publisher().supportedApi, SupportedApi::WordPress);
    EXPECT_EQ(m.publisher().uniqueId, id);
    EXPECT_TRUE(m.isConfigured());
    EXPECT_TRUE(m.selectPublisher(-1));

    // The column holds the scrambled form, of the same length.
    SqliteStatement s(m_folder.db(), "SELECT PWD FROM Publishers WHERE UniqueID = ?");
    s.bindInt(1, id);
    ASSERT_TRUE(s.step());
    const std::string stored = s.columnText(0);
    EXPECT_NE(stored, pub.password);
    EXPECT_EQ(stored.size(), pub.password.size());
    EXPECT_EQ(BlogManager::decodePassword(stored), pub.password);
}

TEST_F(BlogPublisherTest, SetPublisherTrimsOnlyTheConnectionTexts)
{
    // The wizard hands its boxes over as typed: blanks around the server's
    // address or the login never reach the wire, the blog's own texts stay.
    struct Row
    {
        const char *name;
        std::string Publisher::*field;
        const char *expected;
    };
    const Row rows[] = {
        {"host", &Publisher::host, "x"},          {"end point", &Publisher::endPoint, "x"},
        {"user name", &Publisher::userName, "x"}, {"password", &Publisher::password, "x"},
        {"blog id", &Publisher::blogId, " x\t"},  {"display name", &Publisher::displayName, " x\t"},
        {"address", &Publisher::url, " x\t"},     {"admin address", &Publisher::blogAdminUrl, " x\t"},
    };
    BlogManager m(&m_folder.store());
    for (const Row &row : rows) {
        Publisher typed;
        typed.*row.field = " x\t";
        m.setPublisher(typed);
        EXPECT_EQ(m.publisher().*row.field, row.expected) << row.name;
    }
}

TEST_F(BlogPublisherTest, AMissingRowLeavesAClearedPublisherButItsId)
{
    const int32_t id = m_folder.addPublisher(TestPublisher{});
    BlogManager m(&m_folder.store());
    EXPECT_FALSE(m.selectPublisher(-1)); // nothing loaded: port 80, no host
    ASSERT_TRUE(m.selectPublisher(id));
    EXPECT_FALSE(m.selectPublisher(id + 100));
    EXPECT_EQ(m.publisher().supportedApi, 0);
    EXPECT_EQ(m.publisher().publisherType, -1);
    EXPECT_EQ(m.publisher().port, 80);
    EXPECT_EQ(m.publisher().host, "");
    EXPECT_EQ(m.publisher().uniqueId, id);
    EXPECT_FALSE(m.isConfigured());
}

TEST_F(BlogPublisherTest, ConfiguredNeedsHostEndPointAndPort)
{
    struct Case
    {
        const char *name;
        TestPublisher pub;
        bool configured;
    };
    auto with = [](auto change) {
        TestPublisher s;
        change(s);
        return s;
    };
    const Case cases[] = {
        {"complete", TestPublisher{}, true},
        {"port 0", with([](TestPublisher &s) { s.port = 0; }), false},
        {"blank host", with([](TestPublisher &s) { s.host = "  \t"; }), false},
        {"blank end point", with([](TestPublisher &s) { s.endPoint = " "; }), false},
        {"no user", with([](TestPublisher &s) { s.user.clear(); }), true},
    };
    BlogManager m(&m_folder.store());
    // A row as the Publishers list appends it: the defaults, the rest NULL.
    SqliteStatement insert(m_folder.db(), "INSERT INTO Publishers (UniqueID, DisplayName, PublisherType, Port) "
                                          "VALUES (4711, 'New Publisher', 1, 80)");
    insert.execute();
    ASSERT_TRUE(m.selectPublisher(4711));
    EXPECT_EQ(m.publisher().displayName, "New Publisher");
    EXPECT_EQ(m.publisher().password, "");
    EXPECT_EQ(m.publisher().supportedApi, 0);
    EXPECT_FALSE(m.isConfigured());
    for (const Case &c : cases) {
        ASSERT_TRUE(m.selectPublisher(m_folder.addPublisher(c.pub))) << c.name;
        EXPECT_EQ(m.isConfigured(), c.configured) << c.name;
        if (!c.configured) {
            try {
                m.createCaller();
                ADD_FAILURE() << c.name << ": no exception";
            } catch (const CallerError &e) {
                EXPECT_STREQ(e.what(), "BlogHost, BlogPort and BlogEndPoint must be defined.");
            }
        }
    }
}

TEST_F(BlogPublisherTest, TheStoredSchemeChoosesTls)
{
    struct Row
    {
        int port;
        std::optional<bool> useHttps;
        const char *url;
    };
    const Row rows[] = {
        // Rows from before the scheme was stored: TLS on port 443 only.
        {443, std::nullopt, "https://blog.example:443/xmlrpc.php"},
        {8443, std::nullopt, "http://blog.example:8443/xmlrpc.php"},
        // The stored scheme, on any port.
        {8443, true, "https://blog.example:8443/xmlrpc.php"},
        {80, true, "https://blog.example:80/xmlrpc.php"},
        {443, false, "http://blog.example:443/xmlrpc.php"},
    };
    for (const Row &row : rows) {
        TestPublisher pub;
        pub.host = "blog.example";
        pub.port = row.port;
        pub.endPoint = "/xmlrpc.php";
        pub.useHttps = row.useHttps;
        BlogManager m(&m_folder.store());
        ASSERT_TRUE(m.selectPublisher(m_folder.addPublisher(pub)));
        const auto caller = m.createCaller();
        EXPECT_EQ(caller->url(), row.url);
        EXPECT_EQ(caller->useSsl, std::string(row.url).rfind("https:", 0) == 0) << row.url;
        m.clearPublisher();
        EXPECT_FALSE(m.publisher().useHttps);
    }
}

TEST_F(BlogPublisherTest, CallerCarriesServerAgentAndProxyWhenEnabled)
{
    TestPublisher pub;
    pub.host = "blog.example.com";
    pub.port = 443;
    pub.endPoint = "/xmlrpc.php";
    BlogManager m(&m_folder.store());
    ASSERT_TRUE(m.selectPublisher(m_folder.addPublisher(pub)));
    ProxySettings proxy = m.proxySettings();
    proxy.server = " proxy.lan ";
    proxy.port = 3128;
    proxy.userName = " u ";
    proxy.password = " p ";
    proxy.basicAuthentication = true;
    m.setProxySettings(proxy);

    auto caller = m.createCaller();
    EXPECT_EQ(caller->userAgent, "Pelora");
    // Port 443 is TLS, verified against the system's certificates.
    EXPECT_TRUE(caller->useSsl);
    EXPECT_EQ(caller->sslRootCertFile, "");
    EXPECT_EQ(caller->url(), "https://blog.example.com:443/xmlrpc.php");
    EXPECT_EQ(caller->proxyHost, ""); // not enabled
    EXPECT_FALSE(caller->proxyBasicAuth);

    proxy.enabled = true;
    m.setProxySettings(proxy);
    caller = m.createCaller();
    EXPECT_EQ(caller->proxyHost, "proxy.lan");
    EXPECT_EQ(caller->proxyPort, 3128);
    EXPECT_EQ(caller->proxyUser, " u ");
    EXPECT_EQ(caller->proxyPassword, " p ");
    EXPECT_TRUE(caller->proxyBasicAuth);

    pub.port = 8080;
    ASSERT_TRUE(m.selectPublisher(m_folder.addPublisher(pub)));
    EXPECT_EQ(m.createCaller()->url(), "http://blog.example.com:8080/xmlrpc.php");
}

// --- Proxy.ini -------------------------------------------------------------------

TEST_F(BlogPublisherTest, ProxyIniIsReadAtConstruction)
{
    struct Case
    {
        const char *name;
        const char *file; // nullptr: no file
        bool enabled;
        const char *server;
        int port;
        const char *user;
        const char *password;
        bool basicAuth;
    };
    const Case cases[] = {
        {"no file", nullptr, false, "", 0, "", "", false},
        {"no section", "[Other]\r\nProxyEnabled=1\r\n", false, "", 0, "", "", false},
        {"all keys",
         "[Proxy]\r\nProxyEnabled=5\r\nProxyServer=  proxy.lan  \r\nProxyPort=3128\r\n"
         "ProxyUserName=\" u \"\r\nProxyPassword=p\xe9\r\nProxyBasicAuth=1\r\n",
         true, "proxy.lan", 3128, " u ", "p\xe9", true},
        {"not numbers", "[proxy]\r\nproxyenabled=yes\r\nProxyPort=80a\r\n", false, "", 0, "", "", false},
    };
    const QString ini = m_folder.path(QStringLiteral("Proxy.ini"));
    for (const Case &c : cases) {
        QFile::remove(ini);
        if (c.file)
            writeFileBytes(ini, QByteArray(c.file));
        const BlogManager m(&m_folder.store());
        EXPECT_EQ(m.proxySettings().enabled, c.enabled) << c.name;
        EXPECT_EQ(m.proxySettings().server, c.server) << c.name;
        EXPECT_EQ(m.proxySettings().port, c.port) << c.name;
        EXPECT_EQ(m.proxySettings().userName, c.user) << c.name;
        EXPECT_EQ(m.proxySettings().password, c.password) << c.name;
        EXPECT_EQ(m.proxySettings().basicAuthentication, c.basicAuth) << c.name;
    }
}

TEST_F(BlogPublisherTest, ConfigureProxyWritesTheDialogsValuesInOrder)
{
    writeFileBytes(m_folder.path(QStringLiteral("Proxy.ini")),
                   "; kept\r\n[Proxy]\r\nProxyPort=8080\r\nProxyEnabled=0\r\n");
    BlogManager m(&m_folder.store());
    ProxyDialogValues shown;
    int asked = 0;
    bool accept = false;
    setBlogDialogs({{}, [&](ProxyDialogValues &v) {
                        ++asked;
                        shown = v;
                        v = {true, "  proxy.lan ", "80a", " user ", " pass ", true};
                        return accept;
                    }});

    m.configureProxy(); // cancelled: nothing changes
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(shown.port, "8080");
    EXPECT_FALSE(shown.enableProxy);
    EXPECT_FALSE(m.proxySettings().enabled);

    accept = true;
    m.configureProxy();
    setBlogDialogs({});
    EXPECT_TRUE(m.proxySettings().enabled);
    EXPECT_EQ(m.proxySettings().server, "proxy.lan");
    EXPECT_EQ(m.proxySettings().port, 0); // "80a" is no number
    EXPECT_EQ(m.proxySettings().userName, " user ");
    EXPECT_EQ(readFileBytes(m_folder.path(QStringLiteral("Proxy.ini"))).toStdString(),
              "; kept\r\n[Proxy]\r\nProxyPort=0\r\nProxyEnabled=1\r\nProxyServer=proxy.lan\r\n"
              "ProxyUserName=\" user \"\r\nProxyPassword=\" pass \"\r\nProxyBasicAuth=1\r\n");

    // The next manager of the program reads them back.
    const BlogManager next(&m_folder.store());
    EXPECT_TRUE(next.proxySettings().enabled);
    EXPECT_EQ(next.proxySettings().server, "proxy.lan");
    EXPECT_EQ(next.proxySettings().userName, " user ");
    EXPECT_EQ(next.proxySettings().password, " pass ");
    EXPECT_TRUE(next.proxySettings().basicAuthentication);
}

TEST_F(BlogPublisherTest, NoProxyDialogMeansNoChange)
{
    BlogManager m(&m_folder.store());
    setBlogDialogs({});
    m.configureProxy();
    EXPECT_FALSE(QFile::exists(m_folder.path(QStringLiteral("Proxy.ini"))));
    EXPECT_FALSE(m.configurePublishers());
}

// --- Publisher list ------------------------------------------------------------------

TEST_F(BlogPublisherTest, PublisherComboKeepsTheSelectedPublisher)
{
    BlogManager m(&m_folder.store());
    QComboBox combo;
    QSignalSpy changes(&combo, &QComboBox::currentIndexChanged);
    fillPublisherCombo(&combo, m);
    EXPECT_EQ(combo.count(), 0);
    EXPECT_EQ(combo.currentIndex(), -1);

    TestPublisher pub;
    pub.displayName = "First";
    const int32_t first = m_folder.addPublisher(pub);
    pub.displayName = "Caf\xe9";
    const int32_t second = m_folder.addPublisher(pub);
    fillPublisherCombo(&combo, m);
    ASSERT_EQ(combo.count(), 2);
    EXPECT_EQ(combo.itemText(1), QStringLiteral("Caf\u00e9"));
    EXPECT_EQ(combo.itemData(1).toInt(), second);
    EXPECT_EQ(combo.currentIndex(), 0);

    combo.setCurrentIndex(1);
    changes.clear();
    pub.displayName = "Third";
    m_folder.addPublisher(pub);
    fillPublisherCombo(&combo, m);
    EXPECT_EQ(combo.count(), 3);
    EXPECT_EQ(combo.currentData().toInt(), second);

    // A selected publisher that is gone gives way to the first, and the
    // listeners hear of the change once.
    SqliteStatement del(m_folder.db(), "DELETE FROM Publishers WHERE UniqueID = ?");
    del.bindInt(1, second);
    del.execute();
    changes.clear();
    fillPublisherCombo(&combo, m);
    EXPECT_EQ(combo.currentData().toInt(), first);
    EXPECT_EQ(changes.count(), 1);
}

// --- Operations that never reach a server ---------------------------------------

TEST_F(BlogPublisherTest, UnknownPublisherAsksForOneAndStops)
{
    TestMessages messages;
    int shown = 0;
    setBlogDialogs({[&](PublisherStore *store) {
                        ++shown;
                        EXPECT_EQ(store, &m_folder.store());
                        // The user adds a publisher; the operation still stops.
                        m_folder.addPublisher(TestPublisher{});
                        return true;
                    },
                    {}});
    BlogManager m(&m_folder.store());
    EXPECT_FALSE(m.publishContent("T", "B", nullptr, "", 4242));
    setBlogDialogs({});
    EXPECT_EQ(shown, 1);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].kind, MessageKind::Plain);
    EXPECT_EQ(messages.shown[0].text, "Please configure a publisher.");
}

TEST_F(BlogPublisherTest, FamiliesWithoutCallsFailWithTheirBoxes)
{
    struct Case
    {
        const char *name;
        ApiCode api;
        std::function<bool(BlogManager &, int32_t)> run;
        const char *box;
    };
    const Case cases[] = {
        {"publish, family 4", 4,
         [](BlogManager &m, int32_t id) { return m.publishContent("T", "B", nullptr, "", id).hasValue(); },
         "Unknown error publishing content."},
        {"publish, DairyLand", 14,
         [](BlogManager &m, int32_t id) { return m.publishContent("T", "B", nullptr, "", id).hasValue(); },
         "Unknown error publishing content."},
        {"update, none", 0,
         [](BlogManager &m, int32_t id) { return m.updateContent("1", "T", "B", nullptr, "", id).hasValue(); },
         "Unknown error Editing content."},
        {"categories, Blogger", 1, [](BlogManager &m, int32_t id) { return m.getCategoryNames(id).hasValue(); },
         "Categories not supported by your current API."},
        {"categories, SquareSpace", 15, [](BlogManager &m, int32_t id) { return m.getCategoryNames(id).hasValue(); },
         "Categories not supported by your current API."},
        // Listing posts used to fail here without a word.
        {"recent posts, DairyLand", 14,
         [](BlogManager &m, int32_t id) { return m.getRecentPostTitles("7", 10, id).hasValue(); },
         "Recent posts not supported by your current API."},
    };
    for (const Case &c : cases) {
        // Port 9 on loopback: anything sent would fail with a connection error.
        TestPublisher pub;
        pub.port = 9;
        pub.api = c.api;
        const int32_t id = m_folder.addPublisher(pub);
        TestMessages messages;
        BlogManager m(&m_folder.store());
        EXPECT_FALSE(c.run(m, id)) << c.name;
        ASSERT_EQ(messages.shown.size(), 1u) << c.name;
        EXPECT_EQ(messages.shown[0].kind, MessageKind::Error) << c.name;
        EXPECT_EQ(messages.shown[0].text, c.box) << c.name;
    }
}

TEST_F(BlogPublisherTest, UploadOfAMissingFileSendsNothing)
{
    BlogManager m(&m_folder.store()); // not even configured
    const Result<std::string> address = m.uploadLocalFile("7", "",
                                                          fromQtPath(m_folder.path(QStringLiteral("none.png"))));
    ASSERT_FALSE(address);
    EXPECT_EQ(address.error().kind, BlogErrorKind::Other);
    EXPECT_FALSE(address.error().exception) << "nothing was tried";
}

// --- The hook's boxes ------------------------------------------------------------------

TEST(BlogExceptionBoxes, FaultsShowTheirCodeOtherBlogErrorsTheirText)
{
    TestMessages messages;
    EXPECT_TRUE(blogExceptionHandler(std::make_exception_ptr(ServerFaultError("denied", 4))));
    EXPECT_TRUE(blogExceptionHandler(std::make_exception_ptr(CallerError(callerNotConfiguredMessage))));
    EXPECT_FALSE(blogExceptionHandler(std::make_exception_ptr(std::runtime_error("other"))));
    EXPECT_FALSE(blogExceptionHandler(std::make_exception_ptr(XmlRpcError("Item is not a string type"))));
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[0].kind, MessageKind::Information);
    EXPECT_EQ(messages.shown[0].text, "Blog Server returned error #4 :\r\n\r\ndenied");
    EXPECT_EQ(messages.shown[1].kind, MessageKind::Error);
    EXPECT_EQ(messages.shown[1].text, "BlogHost, BlogPort and BlogEndPoint must be defined.");
}

TEST(BlogWire, MediaTypeFollowsTheExtension)
{
    const std::pair<const char *, const char *> cases[] = {
        {"a.png", "image/png"},
        {"photo.JPG", "image/jpeg"},
        {"x.jpeg", "image/jpeg"},
        {"anim.gif", "image/gif"},
        {"doc.pdf", "application/pdf"},
        {"dir.png/file", "application/octet-stream"},
        {"noext", "application/octet-stream"},
        {"a.xyz", "application/octet-stream"},
    };
    for (const auto &[name, type] : cases) {
        // Through a real upload request, so the test sees what is sent.
        SCOPED_TRACE(name);
        BlogPeer &peer = BlogPeer::instance();
        peer.reset();
        peer.answer("*", rpcResponse("<value><string>http://x/</string></value>"));
        BlogTestFolder folder;
        TestPublisher pub;
        pub.port = peer.port();
        BlogManager m(&folder.store());
        ASSERT_TRUE(m.selectPublisher(folder.addPublisher(pub)));
        std::istringstream bytes("abc");
        EXPECT_TRUE(m.metaWeblogNewMediaObject("7", name, bytes));
        EXPECT_NE(peer.body(1).indexOf(QByteArray("<name>type</name>\r\n      <value><string>") + type + "</string>"),
                  -1);
    }
}

} // namespace

// --- Errors and the words the user sees -------------------------------------------

TEST(BlogErrors, ExceptionsOfACallBecomeTheirKind)
{
    struct Case
    {
        const char *name;
        std::exception_ptr exception;
        BlogErrorKind kind;
        int32_t faultCode = 0;
    };
    const Case cases[] = {
        {"publisher not configured", std::make_exception_ptr(CallerError(callerNotConfiguredMessage)),
         BlogErrorKind::NotConfigured},
        {"server fault", std::make_exception_ptr(ServerFaultError("denied", 4)), BlogErrorKind::ServerFault, 4},
        // The caller's own 601 is an answer cut short; a server's 601 is its fault.
        {"answer cut short", std::make_exception_ptr(UnreadableAnswerError("cut", 601)),
         BlogErrorKind::UnreadableAnswer, 601},
        {"server's own 601", std::make_exception_ptr(ServerFaultError("cut", 601)), BlogErrorKind::ServerFault, 601},
        {"member missing", std::make_exception_ptr(XmlRpcError("Key [url] not found")), BlogErrorKind::UnreadableAnswer},
        {"HTTP status", std::make_exception_ptr(http::HttpError("HTTP/1.1 500", 500)), BlogErrorKind::Transport},
        {"no connection", std::make_exception_ptr(http::HttpError("refused")), BlogErrorKind::Transport},
        {"user's Cancel", std::make_exception_ptr(http::HttpError("Cancelled.", 0, http::HttpError::Cause::Cancelled)),
         BlogErrorKind::Cancelled},
        {"anything else", std::make_exception_ptr(std::runtime_error("disk full")), BlogErrorKind::Other},
    };
    for (const Case &c : cases) {
        const BlogError e = blogErrorOf(c.exception, "blogger.getPost");
        EXPECT_EQ(e.kind, c.kind) << c.name;
        EXPECT_EQ(e.faultCode, c.faultCode) << c.name;
        EXPECT_EQ(e.message, exceptionMessage(c.exception)) << c.name;
        EXPECT_EQ(e.concerns, "blogger.getPost") << c.name;
    }
}

TEST(BlogErrors, EachOperationTellsItsFailureInItsOwnWords)
{
    struct Case
    {
        const char *name;
        BlogOperation operation;
        BlogError error;
        std::optional<BlogNotice> notice;
    };
    const BlogError noPublisher = blogError(BlogErrorKind::NotConfigured);
    const BlogError empty = blogError(BlogErrorKind::UnexpectedAnswer);
    const BlogError unsupported = blogError(BlogErrorKind::NotSupported);
    const BlogError cancelled = blogError(BlogErrorKind::Cancelled, "Cancelled by the user.");
    const BlogError fault{BlogErrorKind::ServerFault, "denied & logged", 4, "metaWeblog.newPost", false, {}};
    const Case cases[] = {
        {"no publisher", BlogOperation::Publish, noPublisher,
         BlogNotice{BlogNoticeKind::Plain, "Please configure a publisher."}},
        {"caller not configured", BlogOperation::Publish,
         blogError(BlogErrorKind::NotConfigured, callerNotConfiguredMessage),
         BlogNotice{BlogNoticeKind::Error, callerNotConfiguredMessage}},
        {"publish, no id", BlogOperation::Publish, empty,
         BlogNotice{BlogNoticeKind::Error, "Unknown error publishing content."}},
        {"publish, no calls", BlogOperation::Publish, unsupported,
         BlogNotice{BlogNoticeKind::Error, "Unknown error publishing content."}},
        {"update, false", BlogOperation::Update, empty,
         BlogNotice{BlogNoticeKind::Error, "Unknown error Editing content."}},
        {"delete, false", BlogOperation::Delete, empty, std::nullopt},
        {"categories, none listed", BlogOperation::Categories, empty,
         BlogNotice{BlogNoticeKind::Error, "The server listed no categories."}},
        {"categories, unsupported", BlogOperation::Categories, unsupported,
         BlogNotice{BlogNoticeKind::Error, "Categories not supported by your current API."}},
        {"recent posts, none listed", BlogOperation::RecentPosts, empty,
         BlogNotice{BlogNoticeKind::Error, "The server listed no recent posts."}},
        {"recent posts, unsupported", BlogOperation::RecentPosts, unsupported,
         BlogNotice{BlogNoticeKind::Error, "Recent posts not supported by your current API."}},
        {"login, no details", BlogOperation::Login, empty,
         BlogNotice{BlogNoticeKind::Error, "The server did not answer the login with the user's details; "
                                           "check the server type and the EndPoint."}},
        {"server fault", BlogOperation::Update, fault, BlogNotice{BlogNoticeKind::Error, "denied & logged"}},
        {"cancel", BlogOperation::Categories, cancelled,
         BlogNotice{BlogNoticeKind::Information, "Cancelled by the user."}},
        // The login test tells every failure alike.
        {"login, cancel", BlogOperation::Login, cancelled, BlogNotice{BlogNoticeKind::Error, "Cancelled by the user."}},
        {"upload, fault", BlogOperation::Upload, fault,
         BlogNotice{BlogNoticeKind::Error, "Error uploading File : \r\ndenied & logged"}},
        {"upload, cancel", BlogOperation::Upload, cancelled,
         BlogNotice{BlogNoticeKind::Information, "Cancelled by the user."}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(operationFailureNotice(c.operation, c.error), c.notice) << c.name;
}

TEST(BlogErrors, UncaughtErrorsShowFaultCodes)
{
    struct Case
    {
        const char *name;
        BlogError error;
        BlogNotice notice;
    };
    const Case cases[] = {
        {"server fault",
         {BlogErrorKind::ServerFault, "denied", 4, {}, false, {}},
         {BlogNoticeKind::Information, "Blog Server returned error #4 :\r\n\r\ndenied", true}},
        {"answer cut short",
         {BlogErrorKind::UnreadableAnswer, "cut", 601, {}, false, {}},
         {BlogNoticeKind::Information, "Blog Server returned error #601 :\r\n\r\ncut", true}},
        {"not configured",
         blogError(BlogErrorKind::NotConfigured, callerNotConfiguredMessage),
         {BlogNoticeKind::Error, callerNotConfiguredMessage, true}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(uncaughtErrorNotice(c.error), c.notice) << c.name;
    EXPECT_EQ(publishedNotice("12"), (BlogNotice{BlogNoticeKind::Information, "Content Published to PostID 12"}));
}
