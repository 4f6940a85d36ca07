// The blog manager's state and call plumbing: publisher selection, proxy
// settings, callers, fault checks and the supported-API tables.
#include "store_publishing/blog/BlogManager.h"
#include "store_publishing/blog/BlogNotices.h"
#include "store_publishing/blog/BlogWire.h"

#include "foundation/AppPaths.h"
#include "foundation/PasswordScramble.h"
#include "foundation/UrlHelpers.h"
#include "foundation/HtmlText.h"
#include "platform/network/Http.h"
#include "platform/system/IniFile.h"
#include "platform/text/Cp1252.h"
#include "platform/text/StringUtils.h"
#include "platform/errors/Failures.h"

#include <QByteArray>

#include <algorithm>
#include <array>

namespace {
BlogManager *g_blogManager = nullptr;
}

BlogManager *blogManager()
{
    return g_blogManager;
}

namespace {

// The application key every Blogger 1 call carries; the same for every
// publisher.
constexpr const char *kAppKey
    = "7b3e9c1a5d20b8e4c6a19f3b72d05e8a4c1b9e637a2d5f0c8b14e29a6d3c70b5e18f4a2c9d6b03e7a15c8f2b4d9e06"
      "a3c7b1e5d8f2a9";

BlogDialogs g_dialogs;

// The API family of each operation, by supported-API code.
struct ApiRow
{
    const char *name;
    int post;
    int recentPosts;
    int categories;
    int media;
};

constexpr const char *kNoneName = "(None)";

constexpr std::array<ApiRow, 18> kApiTable{{
    {kNoneName, 0, 0, 0, 0},         // 0
    {"Blogger API", 1, 1, 0, 0},     // 1
    {"MetaWebLog API", 2, 2, 2, 2},  // 2
    {"MovableType API", 3, 3, 3, 3}, // 3
    {kNoneName, 4, 4, 0, 0},         // 4: a family without calls
    {"Blogger2 API", 5, 5, 0, 0},    // 5
    {kNoneName, 0, 0, 0, 0},         // 6
    {kNoneName, 0, 0, 0, 0},         // 7
    {kNoneName, 0, 0, 0, 0},         // 8
    {kNoneName, 0, 0, 0, 0},         // 9
    {"Blogger", 5, 5, 0, 0},         // 10
    {"Blogware", 3, 3, 3, 2},        // 11
    {"TypePad", 3, 3, 3, 3},         // 12
    {"WordPress", 3, 2, 3, 3},       // 13: lists recent posts the MetaWeblog way
    {"DairyLand", 0, 0, 0, 0},       // 14
    {"SquareSpace", 2, 2, 0, 3},     // 15
    {"BlogHarbor", 3, 3, 3, 2},      // 16
    {"Drupal", 3, 3, 3, 3},          // 17
}};

const ApiRow &apiRow(ApiCode code)
{
    if (code < 0 || code >= static_cast<ApiCode>(kApiTable.size()))
        return kApiTable[0];
    return kApiTable[static_cast<size_t>(code)];
}

// The order in which nameToApi compares; "(None)" is not among them.
constexpr std::array<ApiCode, 12> kNameOrder{1, 5, 2, 3, 10, 11, 12, 13, 14, 15, 16, 17};

} // namespace

// --- Dialog seam and globals -----------------------------------------------

void setBlogDialogs(BlogDialogs dialogs)
{
    g_dialogs = std::move(dialogs);
}

const BlogDialogs &blogDialogs()
{
    return g_dialogs;
}

BlogManager *createBlogManager(PublisherStore *store)
{
    freeBlogManager();
    g_blogManager = new BlogManager(store);
    return g_blogManager;
}

void freeBlogManager()
{
    delete g_blogManager;
    g_blogManager = nullptr;
}

bool blogExceptionHandler(std::exception_ptr e)
{
    try {
        std::rethrow_exception(e);
    } catch (const BlogException &) {
        tellUser(uncaughtErrorNotice(blogErrorOf(e)));
        return true;
    } catch (...) {
        return false;
    }
}

// --- The manager ---------------------------------------------------------------

BlogManager::BlogManager(PublisherStore *store)
{
    m_appKey = kAppKey;
    clearPublisher();
    loadProxySettings();
    m_publisherStore = store;
}

BlogManager::~BlogManager() = default;

void BlogManager::loadProxySettings()
{
    // A missing file or section reads as the defaults: no proxy.
    const IniFile ini(toQtPath(appPath() + proxyIniFileName));
    ProxySettings proxy;
    proxy.enabled = ini.readBool(proxySection, "ProxyEnabled", false);
    proxy.server = ini.readString(proxySection, "ProxyServer", "");
    proxy.port = ini.readInteger(proxySection, "ProxyPort", 0);
    proxy.userName = ini.readString(proxySection, "ProxyUserName", "");
    proxy.password = ini.readString(proxySection, "ProxyPassword", "");
    proxy.basicAuthentication = ini.readBool(proxySection, "ProxyBasicAuth", false);
    setProxySettings(std::move(proxy));
}

void BlogManager::setProxySettings(ProxySettings settings)
{
    settings.server = strings::trimmed(settings.server);
    m_proxy = std::move(settings);
}

void BlogManager::setPublisher(Publisher publisher)
{
    publisher.host = strings::trimmed(publisher.host);
    publisher.endPoint = strings::trimmed(publisher.endPoint);
    publisher.userName = strings::trimmed(publisher.userName);
    publisher.password = strings::trimmed(publisher.password);
    publisher.siteUser = strings::trimmed(publisher.siteUser);
    m_publisher = std::move(publisher);
}

bool BlogManager::selectPublisher(int32_t id)
{
    if (id == -1)
        return isConfigured();
    std::optional<PublisherRecord> row;
    if (m_publisherStore)
        row = m_publisherStore->findPublisher(id);
    clearPublisher();
    if (!row)
        return false;
    Publisher publisher;
    publisher.publisherType = row->publisherType;
    publisher.displayName = row->displayName;
    publisher.host = row->host;
    publisher.port = row->port;
    publisher.useHttps = row->useHttps;
    publisher.endPoint = row->endPoint;
    publisher.userName = row->uName;
    publisher.password = decodePassword(row->pwd);
    publisher.siteUser = row->siteUName;
    publisher.sitePassword = decodePassword(row->sitePwd);
    publisher.blogId = row->blogId;
    publisher.url = row->url;
    publisher.blogAdminUrl = row->blogAdminUrl;
    publisher.supportedApi = row->supportedApi;
    publisher.uniqueId = row->uniqueId;
    setPublisher(std::move(publisher));
    return true;
}

void BlogManager::clearPublisher()
{
    Publisher empty;
    empty.uniqueId = m_publisher.uniqueId;
    m_publisher = std::move(empty);
}

bool BlogManager::isConfigured() const
{
    return !m_publisher.host.empty() && !m_publisher.endPoint.empty() && m_publisher.port != 0;
}

std::unique_ptr<RpcCaller> BlogManager::createCaller() const
{
    if (!isConfigured())
        throw CallerError(callerNotConfiguredMessage);
    auto caller = std::make_unique<RpcCaller>();
    caller->userAgent = blogUserAgent;
    caller->host = m_publisher.host;
    caller->port = m_publisher.port;
    caller->endPoint = m_publisher.endPoint;
    // The system's CA store verifies the blog's certificate.
    caller->useSsl = m_publisher.useHttps;
    caller->siteUser = m_publisher.siteUser;
    caller->sitePassword = m_publisher.sitePassword;
    if (m_proxy.enabled) {
        caller->proxyHost = m_proxy.server;
        caller->proxyPort = m_proxy.port;
        caller->proxyUser = m_proxy.userName;
        caller->proxyPassword = m_proxy.password;
        caller->proxyBasicAuth = m_proxy.basicAuthentication;
    }
    return caller;
}

RpcFunctionPtr BlogManager::newFunction(std::string methodName) const
{
    auto call = std::make_shared<RpcFunction>();
    call->setMethodName(std::move(methodName));
    return call;
}

void BlogManager::addAppKey(const RpcFunctionPtr &call) const
{
    call->addString(m_appKey);
}

void BlogManager::addCredentials(const RpcFunctionPtr &call) const
{
    call->addString(m_publisher.userName);
    call->addString(m_publisher.password);
}

void BlogManager::storeLastMessages(RpcCaller &caller)
{
    // Moved, not copied: an answer of a long post is not held twice.
    m_lastResponseXml = std::move(caller.lastResponse);
    m_lastRequestXml = std::move(caller.lastRequest);
    caller.lastResponse.clear();
    caller.lastRequest.clear();
}

bool BlogManager::isUnreadableAnswer(int32_t code, const std::string &message)
{
    return (code == rpcEmptyResponseCode && message == rpcEmptyResponseMessage)
           || (code == rpcInvalidPayloadCode && message == rpcInvalidPayloadMessage);
}

void BlogManager::checkFault(const RpcResultPtr &result)
{
    if (result->isError())
        throw ServerFaultError(result->getErrorMessage(), result->getErrorCode());
}

RpcResultPtr BlogManager::execute(RpcCaller &caller, const RpcFunctionPtr &call)
{
    qCDebug(lcBlog) << "calling" << call->getMethodName().c_str() << "at" << caller.url().c_str();
    RpcResultPtr result;
    try {
        result = caller.execute(call);
    } catch (const http::HttpError &e) {
        // The request reached the network whole and then the exchange
        // ended without a readable answer: a call that changes the blog may
        // be done there. An error status counts when it is the server's own
        // failure (5xx: it may have failed after doing the work, or a
        // gateway gave up waiting for it); a 4xx is a refusal.
        const bool serverFailure = e.cause() != http::HttpError::Cause::Status || e.statusCode() >= 500;
        if (e.requestSentWhole() && serverFailure && blogwire::changesTheBlog(call->getMethodName()))
            throw MayHaveTakenEffectError(e);
        throw;
    }
    storeLastMessages(caller);
    // An answer that is empty or cut short came after the server took the
    // request: what was asked may be done, and a blind retry would publish
    // a post twice. The user is told where, and to look first.
    if (result->isError() && isUnreadableAnswer(result->getErrorCode(), result->getErrorMessage()))
        throw UnreadableAnswerError(result->getErrorMessage() + " (" + caller.url()
                                        + "). The answer was cut short or "
                                          "is not XML-RPC, so the operation may have taken effect on the server: "
                                          "check the blog before trying again.",
                                    result->getErrorCode());
    checkFault(result);
    return result;
}

PostTitles BlogManager::readTitles(RpcCaller &caller, const RpcFunctionPtr &call, std::vector<std::string> members,
                                   const std::function<void(const RpcStruct &, PostTitle &)> &read)
{
    // A list of many long posts is far larger than one post: the bodies are
    // passed over while the answer arrives, but the cap counts them.
    caller.maxAnswerBytes = rpcMaxPostAnswerBytes;
    caller.listMembers = std::move(members);
    PostTitles entries;
    caller.onListItem = [&entries, &read](const RpcItem &item) {
        PostTitle &entry = entries.emplace_back();
        if (item.isStruct())
            read(*item.getStruct(), entry);
    };
    // The list keeps only what it shows (the caller keeps only the head of
    // a long answer for diagnosis). The entries are filled on the
    // transfer's thread while the answer arrives, and read here only after
    // the call returned.
    RpcResultPtr result;
    try {
        result = execute(caller, call);
    } catch (...) {
        // An entry that could not be read fails the call after the answer
        // came: its texts are kept as for any other answer.
        if (!caller.lastResponse.empty())
            storeLastMessages(caller);
        throw;
    }
    if (!result->isArray())
        return {};
    entries.shrink_to_fit();
    return entries;
}

std::string BlogManager::getStructString(const RpcStruct &s, std::string_view name)
{
    if (!s.hasName(name))
        return {};
    return blogwire::itemText(s.getItemByName(name));
}

bool BlogManager::resultAsBoolean(const RpcResultPtr &result)
{
    if (result->isBoolean())
        return result->getBoolean();
    if (result->isString())
        return strings::equalsIgnoringCase(result->getString(), "true");
    return false;
}

std::string BlogManager::apiToName(ApiCode code)
{
    return apiRow(code).name;
}

ApiCode BlogManager::nameToApi(std::string_view name)
{
    for (ApiCode code : kNameOrder) {
        if (strings::equalsIgnoringCase(name, apiRow(code).name))
            return code;
    }
    return 0;
}

int BlogManager::postApi(ApiCode code)
{
    return apiRow(code).post;
}
int BlogManager::newPostApi(ApiCode code)
{
    return postApi(code);
}
int BlogManager::editPostApi(ApiCode code)
{
    return postApi(code);
}
int BlogManager::recentPostsApi(ApiCode code)
{
    return apiRow(code).recentPosts;
}
int BlogManager::categoryApi(ApiCode code)
{
    return apiRow(code).categories;
}
int BlogManager::mediaApi(ApiCode code)
{
    return apiRow(code).media;
}

std::string BlogManager::decodePassword(const std::string &stored)
{
    std::string text = stored;
    unscramblePassword(text);
    return text;
}

std::string BlogManager::encodePassword(const std::string &clear)
{
    std::string text = clear;
    scramblePassword(text);
    return text;
}

BlogManager::HostAndPath BlogManager::splitUrl(const std::string &address)
{
    // Without a scheme the parse cannot tell "localhost:8089/blog/x.php" or
    // "10.0.0.5/x.php" from a relative path; with one, any host is a host.
    // Split by hand: UrlInfo's lenient reading takes a last segment without
    // a dot for a folder, and "/api" would become "/api/".
    std::string plain = siteLoginOf(address).address;
    plain = plain.substr(0, plain.find('#'));
    const size_t scheme = plain.find("://");
    const size_t hostStart = scheme == std::string::npos ? 0 : scheme + 3;
    const size_t hostEnd = std::min(plain.find_first_of("/?", hostStart), plain.size());
    std::string path = plain.substr(hostEnd);
    if (path.empty() || path.front() != '/')
        path.insert(0, "/");
    return {plain.substr(hostStart, hostEnd - hostStart), path};
}

BlogManager::SiteLogin BlogManager::siteLoginOf(const std::string &address)
{
    SiteLogin login{address, {}, {}};
    const size_t scheme = address.find("://");
    const size_t hostStart = scheme == std::string::npos ? 0 : scheme + 3;
    const size_t hostEnd = address.find_first_of("/?#", hostStart);
    const std::string authority = address.substr(hostStart, hostEnd == std::string::npos ? std::string::npos
                                                                                         : hostEnd - hostStart);
    // The last "@": a password may hold one that was not percent-encoded.
    const size_t at = authority.rfind('@');
    if (at == std::string::npos)
        return login;
    const std::string userInfo = authority.substr(0, at);
    const size_t colon = userInfo.find(':');
    // Browsers percent-encode the characters as UTF-8; a byte that is no
    // UTF-8 stays the Windows-1252 character it was typed as.
    const auto decoded = [](const std::string &s) {
        const QByteArray bytes = QByteArray::fromPercentEncoding(QByteArray(s.data(), static_cast<qsizetype>(s.size())));
        const std::string raw(bytes.constData(), static_cast<size_t>(bytes.size()));
        return cp1252::isValidUtf8(raw) ? cp1252::fromUtf8Html(raw) : raw;
    };
    login.user = decoded(userInfo.substr(0, colon));
    login.password = colon == std::string::npos ? std::string() : decoded(userInfo.substr(colon + 1));
    login.address = address.substr(0, hostStart) + address.substr(hostStart + at + 1);
    return login;
}
