#pragma once
// Blog discovery for the publisher wizard, without any widget: from the
// address at which the user reads a blog, find the kind of blog server and
// its XML-RPC endpoint. Three sources, in this order:
// - the hosted services, recognised by their blog domain in the address
//   (no request at all);
// - the home page's EditURI link to the blog's RSD document, whose engine
//   name and API list name the server type, the endpoint and the blog id;
// - the home page's generator meta tag ("Blogger", TypePad's home page,
//   "WordPress ..."). A WordPress page makes the type WordPress whatever its
//   RSD document says; the endpoint is the RSD document's when it names one.
// The home page is the page the address ends at after redirects: it is the
// base of its relative links, and of an endpoint made from its address. An
// address that is an XML-RPC endpoint itself (its file is "xmlrpc.php", or
// its GET answers 405 and a POST there answers XML-RPC) is taken as such.
// Also the fixed endpoints and administration addresses of the hosted
// services, which the wizard's server-type rule and last page use.
// All texts are Windows-1252.
#include "platform/network/Http.h"
#include "store_publishing/blog/BlogTypes.h"

#include <functional>
#include <optional>
#include <string>

// --- Hosted services ---------------------------------------------------------

// Host followed by path, without a scheme (splitUrl takes them apart).
inline constexpr const char *bloggerEndPoint = "www.blogger.com/api";
inline constexpr const char *blogwareEndPoint = "www.blogware.com/xmlrpc.cgi";
inline constexpr const char *typePadEndPoint = "www.typepad.com/t/api";
inline constexpr const char *squareSpaceEndPoint = "www.squarespace.com/do/process/external/PostInterceptor";
// A template the user corrects on the Manual Setup page.
inline constexpr const char *wordPressTemplateEndPoint = "www.yourdomain.com/wordpress/xmlrpc.php";
// What TypePad's generator tag holds.
inline constexpr const char *typePadHomePage = "http://www.typepad.com/";
// The example on the Auto Configure page.
inline constexpr const char *exampleBlogAddress = "http://yourblog.blogspot.com";

// The fixed endpoint of a hosted service (10, 11, 12, 15, 16), the WordPress
// template for 13, nullopt for the other codes.
std::optional<std::string> fixedEndPointOf(ApiCode code);

// The Admin URL a finished publisher gets; nullopt leaves the box as it is.
// `urlBox` is the blog's address, `blogId` the selected blog's id.
std::optional<std::string> adminUrlFor(ApiCode code, const std::string &urlBox, const std::string &blogId);

// --- Discovery ---------------------------------------------------------------

struct DiscoveryResult
{
    // 0 when nothing was recognised.
    ApiCode code = 0;
    // Host followed by path, or a full address from the RSD document.
    std::string endPoint;
    std::string blogId;
    // The port of the endpoint's address: its ":port", else the scheme's
    // default (443 for https, 80 otherwise). 0 when nothing was found.
    int port = 0;
    // The endpoint is reached over https (whatever its port).
    bool useHttps = false;
    // A WordPress generator: the wizard goes on to Manual Setup, where the
    // user checks the endpoint made from the blog's own address.
    bool manualSetup = false;
    // A hosted service's blog address names the account: the first label of
    // the host, when the user has not typed a name yet.
    std::optional<std::string> userName;
    // Where the discovery ended: the home page's address after redirects,
    // else the address it started from.
    std::string address;
    // Why nothing was found: the failed request's message, or what the page
    // or RSD document lacked; "" when something was found.
    std::string failure;
};

// The address as discovery uses it: trimmed, "http://" added when it has no
// "://". Empty stays empty.
std::string normalizeDiscoveryAddress(const std::string &typed);

// The hosted service whose blog domain occurs anywhere in the address
// (ignoring case): its code and fixed endpoint; code 0 when none.
DiscoveryResult hostedServiceOf(const std::string &address);

// The generator rule on a home page fetched from `address` (the address it
// came from after redirects; the endpoint keeps its scheme).
DiscoveryResult generatorRule(const std::string &page, const std::string &address);

// The href of the page's EditURI link, "" when there is none.
std::string editUriOf(const std::string &page);

// Reads an RSD document as fetched: a byte-order mark, a declared encoding,
// and white space or comments before the root element are all accepted.
// Throws std::runtime_error when it is no XML document; a document without
// a service gives code 0. useHttps follows the endpoint's scheme.
DiscoveryResult readRsd(const std::string &rsd);

// The port a discovered endpoint names: an explicit ":port" after its host
// (also after an IPv6 address in brackets), else 443 for an https address
// and 80 for any other.
int endPointPort(const std::string &endPoint);
// The host without a ":port" at its end.
std::string hostWithoutPort(const std::string &host);

// The site's own HTTP authentication (a blog behind nginx's or Apache's
// password), Windows-1252: sent with every request to its host (home page,
// redirects on that host, RSD document, endpoint), never to another host.
struct SiteCredentials
{
    std::string host; // as in the address: "host" or "host:port"
    std::string user; // empty: none
    std::string password;
    // The request to `url` carries them: its host is theirs (ignoring case).
    bool appliesTo(const std::string &url) const;
};

// What discovery says when the site asks for its own user name and password
// (HTTP 401): where to give them, or that the ones given were refused.
std::string siteLoginHint(bool credentialsGiven);

// A page as discovery fetches it (GET, redirects followed, no proxy): the
// body byte for byte and the address it finally came from. Throws
// http::HttpError on a failed connection, PageStatusError on a status other
// than 2xx. `cookies` (may be null) carries the cookies of one discovery
// from fetch to fetch.
struct FetchedPage
{
    std::string body;
    std::string url;
};
class PageStatusError : public http::HttpError
{
public:
    PageStatusError(const http::HttpError &e, std::string url)
        : http::HttpError(e.what(), e.statusCode(), e.cause())
        , m_url(std::move(url))
    {}
    // The address that answered the status, after redirects.
    const std::string &url() const { return m_url; }

private:
    std::string m_url;
};
using PageFetcher
    = std::function<FetchedPage(const std::string &url, http::CookieJar *cookies, const SiteCredentials *site)>;
// `site` (may be null) is sent when it applies to the address.
FetchedPage fetchDiscoveryPage(const std::string &url, http::CookieJar *cookies = nullptr,
                               const SiteCredentials *site = nullptr);

// The address names an XML-RPC endpoint by its file: "xmlrpc.php" (any case).
bool isXmlRpcAddress(const std::string &address);
// The server type a system.listMethods answer names: WordPress for
// "wp.getUsersBlogs", else Movable Type, MetaWeblog or Blogger by their
// methods; 0 when it names none of them.
ApiCode apiOfMethodList(const std::string &answer);

// The whole discovery of a normalized, non-empty address. `afterFetch` runs
// after every page fetched (the wizard lets its label paint there). The
// fetches share one cookie store. An error while fetching or reading ends
// the discovery with code 0 and the error's message in `failure` (with
// siteLoginHint for a 401). Credentials in the address ("user:password@")
// are taken out of it and used as `site`'s user and password; `site` gives
// them otherwise (its host is the address's). The result's addresses carry
// no credentials.
DiscoveryResult discoverBlog(const std::string &address, bool userNameEmpty,
                             const PageFetcher &fetch = fetchDiscoveryPage,
                             const std::function<void()> &afterFetch = {}, SiteCredentials site = {});
