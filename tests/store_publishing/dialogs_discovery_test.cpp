// Blog discovery without widgets: the rules on pages and RSD documents as a
// unit layer, then whole discoveries over the scripted web site (redirects,
// missing links, broken documents, pages and documents in other encodings).
#include "dialogs_support.h"

#include "store_publishing/blog/BlogDiscovery.h"

#include <QStringEncoder>

#include <gtest/gtest.h>

namespace {

struct Expect
{
    // Every parameter has a default, so table rows can brace-initialise just the leading fields.
    // An empty {} means code 0, no endpoint, port 0, both flags false: a discovery that found
    // nothing.
    Expect(ApiCode code_ = 0, std::string endPoint_ = {}, std::string blogId_ = {}, int port_ = 0,
           bool manualSetup_ = false, bool useHttps_ = false)
        : code(code_)
        , endPoint(std::move(endPoint_))
        , blogId(std::move(blogId_))
        , port(port_)
        , manualSetup(manualSetup_)
        , useHttps(useHttps_)
    {}
    ApiCode code = 0;
    std::string endPoint;
    std::string blogId;
    int port = 0;
    bool manualSetup = false;
    bool useHttps = false;
};

// Compares all six fields and tags each failure with the row's name.
void expectResult(const DiscoveryResult &r, const Expect &e, const char *name)
{
    EXPECT_EQ(r.code, e.code) << name;
    EXPECT_EQ(r.endPoint, e.endPoint) << name;
    EXPECT_EQ(r.blogId, e.blogId) << name;
    EXPECT_EQ(r.port, e.port) << name;
    EXPECT_EQ(r.manualSetup, e.manualSetup) << name;
    EXPECT_EQ(r.useHttps, e.useHttps) << name;
}

std::string rsd(const std::string &engine, const std::string &apis)
{
    // Builds an RSD document with the given engine name and API block under one fixed home page
    // link. The lines mix LF and CRLF endings on purpose.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rsd version=\"1.0\" xmlns=\"http://archipelago.phrasewise.com/rsd\">\n"
           "\t<service>\n\t\t<engineName>"
           + engine + "</engineName>\n\t\t<homePageLink>http://blog.example/</homePageLink>\n" + apis
           + "\t</service>\n</rsd>\n";
}

std::string api(const std::string &name, const std::string &link, const std::string &blogId)
{
    // One api element with a fixed preferred="false", ended by CRLF.
    return "\t\t\t<api name=\"" + name + "\" blogID=\"" + blogId + "\" preferred=\"false\" apiLink=\"" + link
           + "\" />\r\n";
}

std::string apis(const std::string &inner)
{
    // Wraps api elements in an apis block; an empty inner string gives an apis block with no
    // entries.
    return "\t\t<apis>\r\n" + inner + "\t\t</apis>\n";
}

TEST(BlogDiscoveryRules, GeneratorTag)
{
    struct Row
    {
        const char *name;
        std::string page;
        std::string address;
        Expect expect;
    };
    const Row rows[] = {
        {"WordPress beside the home page",
         "<head><meta name=\"generator\" content=\"WordPress 6.1.9\" /></head>",
         "http://blog.example.com/",
         {13, "blog.example.com/xmlrpc.php", "", 80, true}},
        {"WordPress in a folder, file and query dropped",
         "<meta name=\"generator\" content=\"wordpress\">",
         "http://h.example/blog/index.php?p=1#c",
         {13, "h.example/blog/xmlrpc.php", "", 80, true}},
        {"WordPress on another port",
         "<META content=\"WordPress 2.0\" name=\"generator\">",
         "http://127.0.0.1:8089/",
         {13, "127.0.0.1:8089/xmlrpc.php", "", 8089, true}},
        {"WordPress over https",
         "<meta name=\"generator\" content=\"WordPress\">",
         "https://secure.example/",
         {13, "secure.example/xmlrpc.php", "", 443, true, true}},
        {"WordPress over https on another port keeps its scheme",
         "<meta name=\"generator\" content=\"WordPress\">",
         "https://secure.example:8443/blog/",
         {13, "secure.example:8443/blog/xmlrpc.php", "", 8443, true, true}},
        {"Blogger in any case",
         "<meta name=\"generator\" content=\"BLOGGER\">",
         "http://x.example/",
         {10, bloggerEndPoint}},
        {"TypePad's home page",
         "<meta name=\"generator\" content=\"http://www.TypePad.com/\">",
         "http://x.example/",
         {12, typePadEndPoint}},
        {"single quotes are not the generator", "<meta name='generator' content='WordPress'>", "http://x.example/", {}},
        {"another case of the name is not", "<meta name=\"Generator\" content=\"WordPress\">", "http://x.example/", {}},
        {"another engine", "<meta name=\"generator\" content=\"Hugo 0.1\">", "http://x.example/", {}},
        {"empty content", "<meta name=\"generator\" content=\"\">", "http://x.example/", {}},
        {"no tag around the text", "name=\"generator\" content=\"WordPress\"", "http://x.example/", {}},
        {"a quoted > in the content",
         "<meta name=\"generator\" content=\"WordPress > 6\">",
         "http://blog.example.com/",
         {13, "blog.example.com/xmlrpc.php", "", 80, true}},
        {"a quoted > before the content",
         "<meta data-x=\"a>b\" name=\"generator\" content=\"Blogger\">",
         "http://x.example/",
         {10, bloggerEndPoint}},
    };
    // The rows show the matching rules: the attribute must read name="generator" in double quotes
    // and in lower case, the content is matched in any case, and a quoted > does not end the tag.
    for (const Row &row : rows)
        expectResult(generatorRule(row.page, row.address), row.expect, row.name);
}

TEST(BlogDiscoveryRules, EditURILink)
{
    // The EditURI link is found among other link tags, and its href is returned as written.
    const std::string page = "<link rel=\"alternate\" href=\"/feed\" /><link rel=\"EditURI\" type=\"application/rsd+xml\" "
                             "title=\"RSD\" href=\"http://h.example/xmlrpc.php?rsd\" />";
    EXPECT_EQ(editUriOf(page), "http://h.example/xmlrpc.php?rsd");
    // The rel value is case-sensitive, and a link without href yields an empty string.
    EXPECT_EQ(editUriOf("<link rel=\"edituri\" href=\"http://h.example/rsd\">"), "");
    EXPECT_EQ(editUriOf("<link rel=\"EditURI\">"), "");
    // A quoted ">" does not end the tag.
    EXPECT_EQ(editUriOf("<link title=\"a>b\" rel=\"EditURI\" href=\"http://h.example/rsd\">"), "http://h.example/rsd");
    EXPECT_EQ(editUriOf("<link rel=\"EditURI\" href=\"http://h.example/x?a=>\">"), "http://h.example/x?a=>");
}

TEST(BlogDiscoveryRules, RsdDocument)
{
    const std::string good = rsd("Other", apis(api("MetaWeblog", "http://o.example:81/rpc", "b1")));
    std::string utf16;
    {
        // Builds the UTF-16 case: the declared encoding is changed, a non-ASCII character is added
        // to the blog id, and the text is encoded UTF-16LE with a byte-order mark.
        const QString text = QString::fromUtf8(good)
                                 .replace(QStringLiteral("UTF-8"), QStringLiteral("UTF-16"))
                                 .replace(QStringLiteral("\"b1\""), QString::fromUtf8("\"b1 \u0416\""));
        QStringEncoder encoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
        const QByteArray bytes = encoder(text);
        utf16.assign(bytes.constData(), static_cast<size_t>(bytes.size()));
    }
    struct Row
    {
        const char *name;
        std::string document;
        Expect expect;
    };
    // An engine the program recognises takes the first API whatever its name. Otherwise the API
    // name picks the code, ignoring case: MetaWeblog gives 2, movabletype 3, blogger 1. The port
    // comes from apiLink (80 for http, 443 for https), and https sets useHttps. Characters that a
    // single-byte row can carry stay as that byte, while others come back as numeric character
    // references.
    const Row rows[] = {
        {"a recognised engine takes the first API whatever its name",
         rsd("Blogger", apis(api("Atom", "http://www.blogger.com/atom/1", "42") + api("Blogger", "http://b/api", "43"))),
         {10, "http://www.blogger.com/atom/1", "42", 80}},
        {"Movable Type engine",
         rsd("Movable Type 3.2", apis(api("X", "http://mt.example/mt-xmlrpc.cgi", "5"))),
         {3, "http://mt.example/mt-xmlrpc.cgi", "5", 80}},
        {"\"Movable Type\" with a blank is no API name; MetaWeblog is",
         rsd("WordPress", apis(api("WordPress", "http://wp/x.php", "1") + api("Movable Type", "http://wp/x.php", "1")
                               + api("MetaWeblog", "http://wp/xmlrpc.php", "1"))),
         {2, "http://wp/xmlrpc.php", "1", 80}},
        {"API names ignore case",
         rsd("Other", apis(api("movabletype", "http://o.example:8080/rpc", "9"))),
         {3, "http://o.example:8080/rpc", "9", 8080}},
        {"Blogger API",
         rsd("Other", apis(api("blogger", "https://o.example/rpc", "b"))),
         {1, "https://o.example/rpc", "b", 443, false, true}},
        {"https on another port stays https",
         rsd("Other", apis(api("MetaWeblog", "https://o.example:8443/rpc", "b"))),
         {2, "https://o.example:8443/rpc", "b", 8443, false, true}},
        {"a recognised engine without apis: success with no endpoint", rsd("TypePad", ""), {12}},
        {"nothing recognised", rsd("Other", apis(api("Atom", "http://o/atom", "1"))), {}},
        {"no service", "<?xml version=\"1.0\"?><rsd version=\"1.0\"></rsd>", {}},
        {"nothing but blanks", "\r\n\t", {}},
        {"Blogger's comment before the declaration",
         "<!--Generated By Blogger v5.0. To the Maximum Extreme!!!!!!!!-->"
             + rsd("Blogger", apis(api("Blogger", "http://www.blogger.com/api", "77"))),
         {10, "http://www.blogger.com/api", "77", 80}},
        {"a declared single-byte encoding",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><rsd><service><engineName>Other</engineName><apis>"
         "<api name=\"MetaWeblog\" blogID=\"caf\xe9\" apiLink=\"http://o.example/rpc\"/></apis></service></rsd>",
         {2, "http://o.example/rpc", "caf\xe9", 80}},
        {"a declared Cyrillic code page",
         "<?xml version='1.0' encoding='windows-1251'?><rsd><service><engineName>Other</engineName><apis>"
         "<api name=\"MetaWeblog\" blogID=\"\xcf\xf0\" apiLink=\"http://o.example/rpc\"/></apis></service></rsd>",
         {2, "http://o.example/rpc", "&#1055;&#1088;", 80}},
        {"white space before the declaration", " \r\n\t " + good, {2, "http://o.example:81/rpc", "b1", 81}},
        {"a comment before the declaration", "<!-- made by hand -->\n" + good, {2, "http://o.example:81/rpc", "b1", 81}},
        {"a byte-order mark", "\xEF\xBB\xBF" + good, {2, "http://o.example:81/rpc", "b1", 81}},
        {"mark, blanks and two comments",
         "\xEF\xBB\xBF\n<!--a-->  <!--b-->\n" + good,
         {2, "http://o.example:81/rpc", "b1", 81}},
        {"UTF-16 with its mark", utf16, {2, "http://o.example:81/rpc", "b1 &#1046;", 81}},
        {"an IPv6 endpoint",
         rsd("Other", apis(api("MetaWeblog", "http://[::1]:8089/xmlrpc.php", "1"))),
         {2, "http://[::1]:8089/xmlrpc.php", "1", 8089}},
    };
    for (const Row &row : rows)
        expectResult(readRsd(row.document), row.expect, row.name);
    // Unclosed elements throw, whereas a well-formed document with no service returns the empty
    // result.
    EXPECT_THROW(readRsd("<rsd><service><engineName>Blogger</service>"), std::runtime_error);
}

TEST(BlogDiscoveryRules, HostedServicesAndAddresses)
{
    struct Row
    {
        const char *address;
        ApiCode code;
    };
    // A hosted domain is matched anywhere in the address, even in the path, and the first match in
    // the table's order wins. blogspot.com with no name in front of it gives 0.
    const Row rows[] = {
        {"http://joe.blogware.com/", 11},
        {"http://joe.BlogHarbor.com/blog", 16},
        {"http://www.example.org/users/joe.squarespace.com", 15},
        {"http://joe.blogspot.com", 10},
        {"http://joe.typepad.com/weblog/", 12},
        // The first domain in the table's order wins, wherever it stands.
        {"http://joe.typepad.com/joe.blogware.com", 11},
        {"http://blogspot.com/", 0},
        {"http://blog.example/", 0},
    };
    for (const Row &row : rows) {
        const DiscoveryResult r = hostedServiceOf(row.address);
        EXPECT_EQ(r.code, row.code) << row.address;
        // A hosted service's endpoint is its fixed endpoint, or empty when fixedEndPointOf has
        // none.
        EXPECT_EQ(r.endPoint, fixedEndPointOf(row.code).value_or("")) << row.address;
    }
    EXPECT_EQ(normalizeDiscoveryAddress("  blog.example/x "), "http://blog.example/x");
    EXPECT_EQ(normalizeDiscoveryAddress("https://blog.example/"), "https://blog.example/");
    EXPECT_EQ(normalizeDiscoveryAddress(" \t "), "");
    // Only a colon followed by digits is stripped as a port; "host:" stays as it is.
    EXPECT_EQ(hostWithoutPort("127.0.0.1:8089"), "127.0.0.1");
    EXPECT_EQ(hostWithoutPort("host:"), "host:");
    EXPECT_EQ(hostWithoutPort("host"), "host");
}

TEST(BlogDiscoveryRules, EndPointPorts)
{
    struct Row
    {
        const char *endPoint;
        int port;
        const char *host;
    };
    // The scheme is matched in any case. A bracketed IPv6 host keeps its brackets, and only a
    // colon after the closing bracket starts a port.
    const Row rows[] = {
        {"http://blog.example/xmlrpc.php", 80, "blog.example"},
        {"https://blog.example/xmlrpc.php", 443, "blog.example"},
        {"HTTPS://blog.example:8443/x", 8443, "blog.example"},
        {"localhost:18631/wp/xmlrpc.php", 18631, "localhost"},
        {"localhost/xmlrpc.php", 80, "localhost"},
        {"http://127.0.0.1:8089/xmlrpc.php", 8089, "127.0.0.1"},
        {"http://[::1]:8089/xmlrpc.php", 8089, "[::1]"},
        {"http://[::1]/xmlrpc.php", 80, "[::1]"},
        {"https://[2001:db8::7]/rpc", 443, "[2001:db8::7]"},
        {"www.blogger.com/api", 80, "www.blogger.com"},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(endPointPort(row.endPoint), row.port) << row.endPoint;
        EXPECT_EQ(hostWithoutPort(BlogManager::splitUrl(row.endPoint).host), row.host) << row.endPoint;
    }
}

TEST(BlogDiscoveryRules, AdminAddresses)
{
    struct Row
    {
        ApiCode code;
        std::optional<std::string> admin;
    };
    const std::string url = "http://blog.example/me/";
    // Codes 11 and 12 insert the blog id into a fixed admin page, 13 appends wp-login.php to the
    // blog address, and 15 and 17 use the address itself. The other codes listed have no admin
    // address.
    const Row rows[] = {
        {10, "http://www.blogger.com/home"},
        {11, "http://www.blogware.com/admin/index.cgi/cmd=select_blog&blog_id=B7"},
        {12, "https://www.typepad.com/t/app/weblog/manage?blog_id=B7"},
        {13, "http://blog.example/me/wp-login.php"},
        {15, url},
        {17, url},
        {16, std::nullopt},
        {2, std::nullopt},
        {1, std::nullopt},
    };
    for (const Row &row : rows)
        EXPECT_EQ(adminUrlFor(row.code, url, "B7"), row.admin) << row.code;
}

// --- Over the scripted web site ----------------------------------------------------

class SiteDiscovery : public ::testing::Test
{
protected:
    // The site is one shared instance, so routes and the request log are cleared before each test.
    void SetUp() override { site().reset(); }
    static SitePeer &site() { return SitePeer::instance(); }
    static QByteArray page(const std::string &head)
    {
        // Wraps a head fragment in a minimal page whose body has some text.
        return QByteArray::fromStdString("<html><head>" + head + "</head><body>x</body></html>");
    }
    std::string editUri(const std::string &href)
    {
        return "<link rel=\"EditURI\" type=\"application/rsd+xml\" href=\"" + href + "\" />";
    }
};

// The route sends setCookie with its answer and answers only requests that carry needCookie.
SitePeer::Route withCookie(SitePeer::Route r, std::string setCookie, std::string needCookie)
{
    r.setCookie = std::move(setCookie);
    r.needCookie = std::move(needCookie);
    return r;
}

TEST_F(SiteDiscovery, OddSites)
{
    const std::string rpc = site().url("/rpc");
    const QByteArray goodRsd = QByteArray::fromStdString(rsd("Other", apis(api("MetaWeblog", rpc, "b9"))));
    struct Row
    {
        const char *name;
        std::vector<SitePeer::Route> routes;
        Expect expect;
    };
    // In a route the third and fourth fields are the status and the redirect target. A relative
    // EditURI is resolved against the page the redirects ended on, and a page with no extension
    // counts as its folder, so /r/home gives /r/rsd.xml. A 500 home page counts as nothing found
    // even though its body links an RSD document. An EditURI wins over a generator tag, and a
    // missing RSD document leaves the generator's endpoint beside the final page.
    const std::vector<Row> rows = {
        {"no EditURI and no generator", {{"/", page("<title>x</title>")}}, {}},
        {"EditURI to the RSD document",
         {{"/", page(editUri(site().url("/rsd.xml")))}, {"/rsd.xml", goodRsd}},
         {2, rpc, "b9", site().port()}},
        {"redirected home page with a relative EditURI",
         {{"/", "", 302, "/home/"}, {"/home/", page(editUri("rsd.xml"))}, {"/home/rsd.xml", goodRsd}},
         {2, rpc, "b9", site().port()}},
        {"broken RSD document", {{"/", page(editUri(site().url("/rsd.xml")))}, {"/rsd.xml", "<rsd><service>"}}, {}},
        {"RSD document not found", {{"/", page(editUri(site().url("/missing.xml")))}}, {}},
        {"home page with a server error",
         {{"/", page(editUri(site().url("/rsd.xml"))), 500}, {"/rsd.xml", goodRsd}},
         {}},
        {"Windows-1252 page with a generator",
         {{"/", QByteArray("<html><head><title>Caf\xe9 \x80</title><meta name=\"generator\" content=\"WordPress 2.3\">"),
           200, "", "text/html; charset=windows-1252"}},
         {13, "127.0.0.1:" + std::to_string(site().port()) + "/xmlrpc.php", "", site().port(), true}},
        {"an RSD document with a comment first",
         {{"/", page(editUri(site().url("/rsd.xml")))}, {"/rsd.xml", "<!-- cached page -->\r\n" + goodRsd}},
         {2, rpc, "b9", site().port()}},
        {"relative EditURI on a page without an extension: the page's folder",
         {{"/", "", 302, "/r/home"}, {"/r/home", page(editUri("rsd.xml"))}, {"/r/rsd.xml", goodRsd}},
         {2, rpc, "b9", site().port()}},
        {"a cookie the home page sets goes with the RSD fetch",
         {withCookie({"/", page(editUri("rsd.xml"))}, "session=s1; Path=/", ""),
          withCookie({"/rsd.xml", goodRsd}, "", "session=s1")},
         {2, rpc, "b9", site().port()}},
        {"the EditURI comes before the generator",
         {{"/", page("<meta name=\"generator\" content=\"Blogger\">" + editUri("/rsd.xml"))}, {"/rsd.xml", goodRsd}},
         {2, rpc, "b9", site().port()}},
        {"a WordPress page: WordPress, at the endpoint its RSD document names",
         {{"/", "", 301, "/blog/"},
          {"/blog/", page("<meta name=\"generator\" content=\"WordPress 6.1\">" + editUri("/blog/rsd.xml"))},
          {"/blog/rsd.xml", goodRsd}},
         {13, rpc, "b9", site().port(), true}},
        {"a WordPress page whose RSD document is missing: the endpoint beside the page it ended on",
         {{"/", "", 302, "/blog/"},
          {"/blog/", page("<meta name=\"generator\" content=\"WordPress 6.1\">" + editUri("missing.xml"))}},
         {13, "127.0.0.1:" + std::to_string(site().port()) + "/blog/xmlrpc.php", "", site().port(), true}},
        {"a cookie, then a redirect to a page that needs it",
         {withCookie({"/", "", 302, "/blog/"}, "visited=yes; Path=/", ""),
          withCookie({"/blog/", page(editUri("rsd.xml"))}, "", "visited=yes"),
          {"/blog/rsd.xml", goodRsd}},
         {2, rpc, "b9", site().port()}},
        {"UTF-16 page: no text matches, nothing found",
         {{"/",
           QByteArray::fromRawData(reinterpret_cast<const char *>(u"<meta name=\"generator\" content=\"Blogger\">"), 82),
           200, "", "text/html; charset=utf-16"}},
         {}},
    };
    for (const Row &row : rows) {
        // Each row starts from an empty site so earlier routes cannot answer its requests.
        site().reset();
        for (const SitePeer::Route &r : row.routes)
            site().route(r);
        int fetched = 0;
        const DiscoveryResult r = discoverBlog(site().url("/"), true, fetchDiscoveryPage, [&] { ++fetched; });
        expectResult(r, row.expect, row.name);
        // Only addresses on hosted domains fill in a user name, so none of these rows has one.
        EXPECT_FALSE(r.userName) << row.name;
    }
}

QByteArray methodList(std::initializer_list<const char *> methods)
{
    // Builds an XML-RPC response whose single value is an array of method-name strings, in the
    // shape system.listMethods returns.
    QByteArray xml = "<?xml version=\"1.0\"?><methodResponse><params><param><value><array><data>";
    for (const char *m : methods)
        xml += QByteArray("<value><string>") + m + "</string></value>";
    return xml + "</data></array></value></param></params></methodResponse>";
}

TEST(BlogDiscoveryRules, TypeFromTheListOfMethods)
{
    struct Row
    {
        QByteArray answer;
        ApiCode code;
    };
    // The strongest API that the list names decides the code: wp.getUsersBlogs gives 13,
    // mt.getCategoryList 3, metaWeblog.newPost 2, blogger.newPost 1, and none gives 0.
    const Row rows[] = {
        {methodList(
             {"system.listMethods", "blogger.newPost", "metaWeblog.newPost", "mt.getCategoryList", "wp.getUsersBlogs"}),
         13},
        {methodList({"blogger.newPost", "metaWeblog.newPost", "mt.getCategoryList"}), 3},
        {methodList({"blogger.newPost", "metaWeblog.newPost"}), 2},
        {methodList({"blogger.newPost"}), 1},
        {methodList({"system.listMethods", "demo.sayHello"}), 0},
        // A name that only begins like one is no such method.
        {methodList({"wp.getUsersBlogsX"}), 0},
    };
    for (const Row &row : rows)
        EXPECT_EQ(apiOfMethodList(row.answer.toStdString()), row.code) << row.answer.toStdString();
    // The address must end in xmlrpc.php in any case, a query may follow, and a trailing slash
    // disqualifies it.
    EXPECT_TRUE(isXmlRpcAddress("https://h.example:8443/blog/xmlrpc.php"));
    EXPECT_TRUE(isXmlRpcAddress("h.example/XMLRPC.PHP?x=1"));
    EXPECT_FALSE(isXmlRpcAddress("http://h.example/xmlrpc.php/"));
    EXPECT_FALSE(isXmlRpcAddress("http://h.example/blog/"));
}

TEST_F(SiteDiscovery, AnXmlRpcAddressIsTheEndpoint)
{
    const std::string base = "http://127.0.0.1:" + std::to_string(site().port());
    const QByteArray postOnly = "XML-RPC server accepts POST requests only.";
    const QByteArray wordPress = methodList({"wp.getUsersBlogs", "metaWeblog.newPost", "blogger.newPost"});
    // The sixth field makes this route answer only the system.listMethods call, while a plain GET
    // of the same path gets the 405 route.
    const SitePeer::Route listing = {"/xmlrpc.php", wordPress, 200, "", "text/xml", "system.listMethods"};
    struct Row
    {
        const char *name;
        std::string typed;
        std::vector<SitePeer::Route> routes;
        Expect expect;
    };
    // An address that refuses GET with 405 becomes the endpoint when a system.listMethods call
    // answers, and the answer picks the code. Redirects are followed, so the endpoint is the new
    // address. A name ending in xmlrpc.php is enough even with no listing, giving code 0 with the
    // endpoint set. Any other path yields nothing.
    const std::vector<Row> rows = {
        {"WordPress's endpoint: GET refused, the methods name the type",
         "/xmlrpc.php",
         {{"/xmlrpc.php", postOnly, 405}, listing},
         {13, base + "/xmlrpc.php", "", site().port(), true}},
        {"another path that refuses GET and answers XML-RPC",
         "/RPC2?x=1",
         {{"/RPC2?x=1", postOnly, 405},
          {"/RPC2?x=1", methodList({"metaWeblog.newPost"}), 200, "", "text/xml", "system.listMethods"}},
         {2, base + "/RPC2?x=1", "", site().port(), true}},
        {"a redirect to where the endpoint is now",
         "/old/xmlrpc.php",
         {{"/old/xmlrpc.php", "", 301, "/new/xmlrpc.php"},
          {"/new/xmlrpc.php", postOnly, 405},
          {"/new/xmlrpc.php", wordPress, 200, "", "text/xml", "system.listMethods"}},
         {13, base + "/new/xmlrpc.php", "", site().port(), true}},
        {"the file name alone tells, when the server lists nothing",
         "/blog/xmlrpc.php",
         {{"/blog/xmlrpc.php", postOnly, 405}},
         {0, base + "/blog/xmlrpc.php", "", site().port(), true}},
        {"a page that refuses GET but answers no XML-RPC is no endpoint", "/page", {{"/page", "no", 405}}, {}},
    };
    for (const Row &row : rows) {
        site().reset();
        for (const SitePeer::Route &r : row.routes)
            site().route(r);
        const DiscoveryResult r = discoverBlog(base + row.typed, true);
        expectResult(r, row.expect, row.name);
        // Rows that find no endpoint must still report the 405 in the failure text.
        if (row.expect.endPoint.empty()) {
            EXPECT_NE(r.failure.find("405"), std::string::npos) << row.name << ": " << r.failure;
        }
    }
}

TEST_F(SiteDiscovery, AFailureSaysWhy)
{
    site().route({"/", "down", 500});
    DiscoveryResult r = discoverBlog(site().url("/"), true);
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.failure.find("500"), std::string::npos) << r.failure;
    // The failure records the address that was tried.
    EXPECT_EQ(r.address, site().url("/"));

    site().reset();
    site().route({"/", "", 302, "/blog/"});
    site().route({"/blog/", page(editUri("gone.xml"))});
    r = discoverBlog(site().url("/"), true);
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.failure.find("404"), std::string::npos) << r.failure;
    // After a redirect, the recorded address is the page the redirect led to, not the one that was
    // typed.
    EXPECT_EQ(r.address, site().url("/blog/")) << "where the redirect led";

    // Nothing found: what the page, or its RSD document, lacked.
    site().reset();
    site().route({"/", page("<title>x</title>")});
    // When nothing matches, the failure says what the page lacked, or which APIs the RSD document
    // lacked.
    EXPECT_EQ(discoverBlog(site().url("/"), true).failure,
              "The page at " + site().url("/")
                  + " links no RSD document (EditURI) and names no blog software that the program knows.");
    site().reset();
    site().route({"/", page(editUri(site().url("/rsd.xml")))});
    site().route({"/rsd.xml",
                  "<rsd><service><engineName>Other</engineName><apis><api name=\"Atom\" "
                  "apiLink=\"/atom\"/></apis></service></rsd>",
                  200, "", "text/xml"});
    EXPECT_EQ(discoverBlog(site().url("/"), true).failure,
              "The RSD document at " + site().url("/rsd.xml")
                  + " names no blog API that the program speaks (Blogger, MetaWeblog, Movable Type).");
}

TEST_F(SiteDiscovery, RequestsCarryTheDiscoveryHeaders)
{
    site().route({"/", page(editUri(site().url("/rsd.xml")))});
    site().route({"/rsd.xml", "<rsd/>"});
    int fetched = 0;
    discoverBlog(site().url("/"), true, fetchDiscoveryPage, [&] { ++fetched; });
    // Two requests are made, the page and its RSD document, even though the document names no API.
    EXPECT_EQ(fetched, 2);
    // Each logged request is the method and path followed by three tab-separated header values,
    // the same for both requests.
    const std::string headers = "\tMozilla/3.0 (compatible; Pelora)\ttext/html, */*\ttext/html";
    EXPECT_EQ(site().requests(), (std::vector<std::string>{"GET /" + headers, "GET /rsd.xml" + headers}));
}

TEST_F(SiteDiscovery, HostedDomainsNeedNoRequest)
{
    // The domain stands in the path, so a request would reach this site.
    const DiscoveryResult r = discoverBlog(site().url("/joe.typepad.com/"), true);
    // Matched as a hosted domain before any fetch, so the site logs no request. With the second
    // argument true the result also carries a user name, here 127 from this address; false leaves
    // it unset.
    EXPECT_EQ(r.code, 12);
    EXPECT_EQ(r.endPoint, typePadEndPoint);
    EXPECT_EQ(r.userName, std::optional<std::string>("127"));
    EXPECT_FALSE(discoverBlog(site().url("/joe.typepad.com/"), false).userName);
    EXPECT_TRUE(site().requests().empty());
}

TEST_F(SiteDiscovery, NoServerListening)
{
    // Port 1 of the loopback: the connection is refused, and the reason says so.
    const DiscoveryResult r = discoverBlog("http://127.0.0.1:1/", true);
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.failure.find("127.0.0.1:1"), std::string::npos) << r.failure;
    // "onnect" matches the word whether it begins in upper or lower case.
    EXPECT_NE(r.failure.find("onnect"), std::string::npos) << r.failure;
}

} // namespace
