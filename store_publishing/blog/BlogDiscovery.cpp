#include "store_publishing/blog/BlogDiscovery.h"

#include "foundation/UrlHelpers.h"
#include "platform/text/Cp1252.h"
#include "platform/network/Http.h"
#include "platform/text/StringUtils.h"
#include "store_publishing/blog/BlogManager.h"

#include <QDomDocument>
#include <QDomElement>
#include <QStringDecoder>

#include <array>
#include <stdexcept>

namespace {

struct HostedService
{
    const char *domain; // the blog domain, with its leading dot
    ApiCode code;
    const char *endPoint;
};

// The order matters: the first domain found anywhere in the address wins.
constexpr std::array<HostedService, 5> kHostedServices{{
    {".blogware.com", SupportedApi::Blogware, blogwareEndPoint},
    {".blogharbor.com", SupportedApi::BlogHarbor, blogwareEndPoint},
    {".squarespace.com", SupportedApi::SquareSpace, squareSpaceEndPoint},
    {".blogspot.com", SupportedApi::BloggerCom, bloggerEndPoint},
    {".typepad.com", SupportedApi::TypePad, typePadEndPoint},
}};

std::string text(const QString &s)
{
    return cp1252::fromUnicode(s);
}

// The encoding an XML document's declaration names, "" when it names none.
std::string declaredEncoding(const std::string &bytes)
{
    const size_t start = bytes.find("<?xml");
    if (start == std::string::npos)
        return {};
    const size_t end = bytes.find("?>", start);
    const std::string decl = bytes.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const size_t at = decl.find("encoding");
    if (at == std::string::npos)
        return {};
    const size_t quote = decl.find_first_of("\"'", at);
    if (quote == std::string::npos)
        return {};
    const size_t close = decl.find(decl[quote], quote + 1);
    if (close == std::string::npos)
        return {};
    return decl.substr(quote + 1, close - quote - 1);
}

// The document as text: a byte-order mark decides, else the declared
// encoding, else UTF-8 as XML says.
QString decodeXml(const std::string &bytes)
{
    const QByteArrayView data(bytes.data(), static_cast<qsizetype>(bytes.size()));
    if (const auto bom = QStringConverter::encodingForData(data)) {
        QStringDecoder decoder(*bom);
        return decoder(data);
    }
    const std::string name = declaredEncoding(bytes);
    // Qt has no Windows-1252 of its own; ours is the program's code page.
    if (strings::equalsIgnoringCase(name, "windows-1252") || strings::equalsIgnoringCase(name, "cp1252"))
        return cp1252::toUnicodeRaw(bytes);
    if (!name.empty()) {
        QStringDecoder decoder(name.c_str());
        if (decoder.isValid())
            return decoder(data);
    }
    QStringDecoder utf8(QStringConverter::Utf8);
    return utf8(data);
}

// What stands before the root element and is no part of what discovery
// reads: white space, comments (Blogger put one before its declaration,
// which made its RSD documents unreadable XML), the XML declaration (the
// text is decoded already) and a byte-order mark.
QString withoutProlog(QString text)
{
    for (;;) {
        qsizetype i = 0;
        while (i < text.size() && (text[i].isSpace() || text[i] == QChar(0xFEFF)))
            ++i;
        text.remove(0, i);
        qsizetype end = -1;
        if (text.startsWith(QLatin1String("<!--"))) {
            end = text.indexOf(QLatin1String("-->"), 4);
            if (end >= 0)
                end += 3;
        } else if (text.startsWith(QLatin1String("<?xml"))) {
            end = text.indexOf(QLatin1String("?>"), 5);
            if (end >= 0)
                end += 2;
        }
        if (end < 0)
            return text;
        text.remove(0, end);
    }
}

} // namespace

std::optional<std::string> fixedEndPointOf(ApiCode code)
{
    switch (code) {
    case SupportedApi::BloggerCom:
        return bloggerEndPoint;
    case SupportedApi::Blogware:
    case SupportedApi::BlogHarbor:
        return blogwareEndPoint;
    case SupportedApi::TypePad:
        return typePadEndPoint;
    case SupportedApi::SquareSpace:
        return squareSpaceEndPoint;
    case SupportedApi::WordPress:
        return wordPressTemplateEndPoint;
    default:
        return std::nullopt;
    }
}

std::optional<std::string> adminUrlFor(ApiCode code, const std::string &urlBox, const std::string &blogId)
{
    switch (code) {
    case SupportedApi::BloggerCom:
        return std::string("http://www.blogger.com/home");
    case SupportedApi::Blogware:
        return "http://www.blogware.com/admin/index.cgi/cmd=select_blog&blog_id=" + blogId;
    case SupportedApi::TypePad:
        return "https://www.typepad.com/t/app/weblog/manage?blog_id=" + blogId;
    case SupportedApi::WordPress:
        return pathOf(urlBox) + "wp-login.php";
    case SupportedApi::SquareSpace:
    case SupportedApi::Drupal:
        return urlBox;
    default:
        return std::nullopt;
    }
}

std::string normalizeDiscoveryAddress(const std::string &typed)
{
    std::string address = strings::trimmed(typed);
    if (!address.empty() && address.find("://") == std::string::npos)
        address = "http://" + address;
    return address;
}

DiscoveryResult hostedServiceOf(const std::string &address)
{
    DiscoveryResult r;
    const std::string lower = strings::toLowerAscii(address);
    for (const HostedService &s : kHostedServices) {
        if (lower.find(s.domain) != std::string::npos) {
            r.code = s.code;
            r.endPoint = s.endPoint;
            break;
        }
    }
    return r;
}

DiscoveryResult generatorRule(const std::string &page, const std::string &address)
{
    DiscoveryResult r;
    // Only this exact spelling counts; other quotes or letter cases are left
    // to the EditURI rule.
    const size_t at = page.find("name=\"generator\"");
    if (at == std::string::npos)
        return r;
    const std::string tag = findTagAround(page, "<meta", at).text;
    const std::string value = attributeValue(tag, "<meta", ">", "content=");
    if (value.empty())
        return r;
    if (strings::equalsIgnoringCase(value, "Blogger")) {
        r.code = SupportedApi::BloggerCom;
        r.endPoint = bloggerEndPoint;
    } else if (strings::equalsIgnoringCase(value, typePadHomePage)) {
        r.code = SupportedApi::TypePad;
        r.endPoint = typePadEndPoint;
    } else if (strings::startsWithIgnoringCase(value, "WORDPRESS")) {
        // A self-hosted blog: its endpoint is usually beside the home page.
        const UrlInfo info(address);
        r.code = SupportedApi::WordPress;
        r.endPoint = info.host + info.path;
        r.endPoint = r.endPoint.empty() ? std::string(wordPressTemplateEndPoint)
                                        : stripTrailingSlash(r.endPoint) + "/xmlrpc.php";
        r.port = endPointPort(info.protocolPrefix() + r.endPoint);
        r.useHttps = !info.host.empty() && strings::equalsIgnoringCase(info.protocol, "https");
        r.manualSetup = true;
    }
    return r;
}

std::string editUriOf(const std::string &page)
{
    const size_t at = page.find("rel=\"EditURI\"");
    if (at == std::string::npos)
        return {};
    const std::string tag = findTagAround(page, "<link", at).text;
    return attributeValue(tag, "<link", ">", "href=");
}

DiscoveryResult readRsd(const std::string &rsd)
{
    DiscoveryResult r;
    QString content = withoutProlog(decodeXml(rsd));
    // Line breaks and tabs between the elements are no part of any value.
    content.remove(QLatin1Char('\t')).remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    if (content.isEmpty())
        return r;
    QDomDocument doc;
    QString error;
    if (!doc.setContent(content, false, &error))
        throw std::runtime_error("Unreadable RSD document: " + cp1252::fromUnicode(error));
    const QDomNode service = doc.documentElement().firstChild();
    if (service.isNull())
        return r;

    const std::string engine = text(service.firstChildElement(QStringLiteral("engineName")).text());
    if (strings::equalsIgnoringCase(engine, "Blogger"))
        r.code = SupportedApi::BloggerCom;
    else if (strings::equalsIgnoringCase(engine, "TypePad"))
        r.code = SupportedApi::TypePad;
    else if (strings::equalsIgnoringCase(engine, "Blogware"))
        r.code = SupportedApi::Blogware;
    else if (strings::toUpperAscii(engine).find("MOVABLE TYPE") != std::string::npos)
        r.code = SupportedApi::MovableType;

    const QDomElement apis = service.firstChildElement(QStringLiteral("apis"));
    for (QDomNode api = apis.firstChild(); !api.isNull(); api = api.nextSibling()) {
        const QDomElement e = api.toElement();
        if (r.code == 0) {
            const std::string name = text(e.attribute(QStringLiteral("name")));
            if (strings::equalsIgnoringCase(name, "MovableType"))
                r.code = SupportedApi::MovableType;
            else if (strings::equalsIgnoringCase(name, "MetaWeblog"))
                r.code = SupportedApi::MetaWebLog;
            else if (strings::equalsIgnoringCase(name, "Blogger"))
                r.code = SupportedApi::Blogger;
        }
        if (r.code > 0) {
            r.endPoint = text(e.attribute(QStringLiteral("apiLink")));
            r.blogId = text(e.attribute(QStringLiteral("blogID")));
            r.port = endPointPort(r.endPoint);
            r.useHttps = strings::startsWithIgnoringCase(r.endPoint, "https://");
            break;
        }
    }
    return r;
}

int endPointPort(const std::string &endPoint)
{
    const UrlInfo info(endPoint.find("://") == std::string::npos ? "http://" + endPoint : endPoint);
    if (const size_t colon = info.host.rfind(':'); colon != std::string::npos) {
        const std::string digits = info.host.substr(colon + 1);
        const bool numeric = !digits.empty() && digits.find_first_not_of("0123456789") == std::string::npos;
        if (numeric)
            return strings::toInt32(digits).value_or(0);
    }
    return strings::equalsIgnoringCase(info.protocol, "https") ? 443 : 80;
}

std::string hostWithoutPort(const std::string &host)
{
    const size_t colon = host.rfind(':');
    if (colon == std::string::npos)
        return host;
    const std::string digits = host.substr(colon + 1);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos)
        return host;
    return host.substr(0, colon);
}

bool SiteCredentials::appliesTo(const std::string &url) const
{
    return !user.empty() && strings::equalsIgnoringCase(BlogManager::splitUrl(url).host, host);
}

std::string siteLoginHint(bool credentialsGiven)
{
    if (credentialsGiven)
        return "The site refused the user name and password given for it. Correct them in the Site User and Site "
               "Password boxes of Manual Setup, or in the address (http://name:password@host/).";
    return "The site asks for its own user name and password before it shows the blog. Give them in the address "
           "(http://name:password@host/), or in the Site User and Site Password boxes of Manual Setup.";
}

namespace {

void applySite(http::Request &request, const std::string &url, const SiteCredentials *site)
{
    if (site && site->appliesTo(url)) {
        request.siteUser = cp1252::toUtf8(site->user);
        request.sitePassword = cp1252::toUtf8(site->password);
    }
}

} // namespace

FetchedPage fetchDiscoveryPage(const std::string &url, http::CookieJar *cookies, const SiteCredentials *site)
{
    http::Request request;
    request.url = cp1252::toUtf8(url);
    applySite(request, url, site);
    request.followRedirects = true;
    // Sites that set a cookie and redirect answer only when it comes back.
    request.keepCookies = true;
    request.cookies = cookies;
    request.headers = {{"Accept", "text/html, */*"},
                       {"Content-Type", "text/html"},
                       {"User-Agent", "Mozilla/3.0 (compatible; Pelora)"}};
    request.maxAnswerBytes = http::kMaxPageBytes;
    request.operation = "Reading " + url + "...";
    const http::Response response = http::perform(request);
    const std::string finalUrl = response.effectiveUrl.empty() ? url : cp1252::fromUtf8Html(response.effectiveUrl);
    try {
        http::raiseForStatus(response);
    } catch (const http::HttpError &e) {
        throw PageStatusError(e, finalUrl);
    }
    return {response.body, finalUrl};
}

bool isXmlRpcAddress(const std::string &address)
{
    const UrlInfo info(address.find("://") == std::string::npos ? "http://" + address : address);
    return strings::equalsIgnoringCase(info.fileName, "xmlrpc.php");
}

ApiCode apiOfMethodList(const std::string &answer)
{
    const auto lists = [&answer](const char *method) {
        return answer.find(std::string(">") + method + "<") != std::string::npos;
    };
    if (lists("wp.getUsersBlogs"))
        return SupportedApi::WordPress;
    if (lists("mt.getCategoryList"))
        return SupportedApi::MovableType;
    if (lists("metaWeblog.newPost"))
        return SupportedApi::MetaWebLog;
    if (lists("blogger.newPost"))
        return SupportedApi::Blogger;
    return 0;
}

namespace {

// system.listMethods at the address: the answer when it is XML-RPC (a fault
// is one too), nullopt otherwise. Throws http::HttpError when no answer
// arrives.
std::optional<std::string> listMethodsAt(const std::string &url, http::CookieJar *cookies, const SiteCredentials *site)
{
    http::Request request;
    request.method = http::Request::Method::Post;
    request.url = cp1252::toUtf8(url);
    applySite(request, url, site);
    request.cookies = cookies;
    request.body = "<?xml version=\"1.0\"?>\r\n<methodCall><methodName>system.listMethods</methodName>"
                   "<params></params></methodCall>";
    request.headers = {{"Accept", "*/*"},
                       {"Content-Type", "text/xml"},
                       {"User-Agent", "Mozilla/3.0 (compatible; Pelora)"}};
    request.maxAnswerBytes = http::kMaxPageBytes;
    request.operation = "Reading " + url + "...";
    const http::Response response = http::perform(request);
    if (strings::toLowerAscii(response.body).find("<methodresponse") == std::string::npos)
        return std::nullopt;
    return response.body;
}

// The endpoint an address names by itself: host, port, path and scheme, the
// type from its list of methods (0 when it gives none). nullopt when the
// address is no endpoint: its file is not "xmlrpc.php" and it does not
// answer XML-RPC.
std::optional<DiscoveryResult> endPointAt(const std::string &url, http::CookieJar *cookies, const SiteCredentials *site)
{
    std::optional<std::string> answer;
    std::string failure;
    try {
        answer = listMethodsAt(url, cookies, site);
    } catch (const http::HttpError &e) {
        failure = e.what();
    }
    if (!answer && !isXmlRpcAddress(url))
        return std::nullopt;
    DiscoveryResult r;
    r.code = answer ? apiOfMethodList(*answer) : 0;
    // The address as it is, query included (servers route by it), less its
    // fragment, which never goes to a server.
    r.endPoint = url.substr(0, url.find('#'));
    r.port = endPointPort(r.endPoint);
    r.useHttps = strings::startsWithIgnoringCase(r.endPoint, "https://");
    r.manualSetup = true;
    r.address = url;
    r.failure = failure;
    return r;
}

} // namespace

DiscoveryResult discoverBlog(const std::string &typed, bool userNameEmpty, const PageFetcher &fetch,
                             const std::function<void()> &afterFetch, SiteCredentials site)
{
    const BlogManager::SiteLogin login = BlogManager::siteLoginOf(typed);
    const std::string &address = login.address;
    if (!login.user.empty()) {
        site.user = login.user;
        site.password = login.password;
    }
    site.host = BlogManager::splitUrl(address).host;
    DiscoveryResult r = hostedServiceOf(address);
    if (r.code > 0) {
        if (userNameEmpty) {
            const std::string host = BlogManager::splitUrl(address).host;
            if (const size_t dot = host.find('.'); dot != std::string::npos)
                r.userName = host.substr(0, dot);
        }
        r.address = address;
        return r;
    }
    // The page, its redirects, the RSD document and the endpoint share the
    // cookies the site sets, for this discovery only.
    http::CookieJar cookies;
    std::string reached = address;
    try {
        FetchedPage page;
        std::optional<PageStatusError> refusedGet;
        try {
            page = fetch(address, &cookies, &site);
        } catch (const PageStatusError &e) {
            // An XML-RPC endpoint refuses GET.
            if (e.statusCode() != 405)
                throw;
            refusedGet = e;
            page.url = e.url();
        }
        if (afterFetch)
            afterFetch();
        reached = page.url;
        if (refusedGet || isXmlRpcAddress(page.url)) {
            if (std::optional<DiscoveryResult> endPoint = endPointAt(page.url, &cookies, &site)) {
                if (afterFetch)
                    afterFetch();
                return *endPoint;
            }
            if (refusedGet)
                throw *refusedGet;
        }

        const DiscoveryResult generator = generatorRule(page.body, page.url);
        DiscoveryResult found;
        std::string rsdUrl;
        if (const std::string href = editUriOf(page.body); !href.empty()) {
            try {
                // A relative link counts from the page it was found on.
                rsdUrl = resolveUrl(page.url, href);
                const FetchedPage rsd = fetch(rsdUrl, &cookies, &site);
                if (afterFetch)
                    afterFetch();
                found = readRsd(rsd.body);
            } catch (const std::exception &) {
                // The generator may still tell; if not, this is the reason.
                if (generator.code == 0)
                    throw;
            }
        }
        if (generator.code == SupportedApi::WordPress && found.code > 0 && !found.endPoint.empty()) {
            // WordPress's own types, at the endpoint the blog names.
            r = generator;
            r.endPoint = found.endPoint;
            r.port = found.port;
            r.useHttps = found.useHttps;
            r.blogId = found.blogId;
        } else {
            r = found.code > 0 ? found : generator;
        }
        // Nothing found is a failure too, and the user is told what was
        // missing (an answer that arrived unreadable used to end here).
        if (r.code == 0)
            r.failure = rsdUrl.empty() ? "The page at " + page.url
                                             + " links no RSD document (EditURI) and names no blog software "
                                               "that the program knows."
                                       : "The RSD document at " + rsdUrl
                                             + " names no blog API that the program speaks (Blogger, MetaWeblog, "
                                               "Movable Type).";
    } catch (const std::exception &e) {
        // Discovery only proposes; the user can always set the server up by
        // hand, and is told why the site could not be read.
        r = DiscoveryResult();
        r.failure = e.what();
        if (const auto *status = dynamic_cast<const http::HttpError *>(&e); status && status->statusCode() == 401)
            r.failure += std::string(strings::kCrLf) + strings::kCrLf + siteLoginHint(!site.user.empty());
    }
    r.address = reached;
    return r;
}
