// The blog manager's state and call plumbing: publisher selection, proxy
// settings, callers, fault checks, the supported-API tables and the wire
// helpers the API calls share.
#include "store_publishing/BlogManager.h"
#include "store_publishing/BlogWire.h"

#include "foundation/AppPaths.h"
#include "foundation/PasswordScramble.h"
#include "foundation/UrlHelpers.h"
#include "foundation/HtmlText.h"
#include "platform/IniFile.h"
#include "platform/MessageService.h"
#include "platform/Rtl.h"

#include <QApplication>

#include <array>

// With QtInfoMsg as the lowest level enabled by default, qCDebug lines such as the one in execute
// stay silent unless enabled by logging rules.
Q_LOGGING_CATEGORY(lcBlog, "pelora.publishing", QtInfoMsg)

TPLRBlogManager *PLRBlogManager = nullptr;

namespace {

// The application key every Blogger 1 call carries; the same for every
// publisher.
constexpr const char *kAppKey =
    "7b3e9c1a5d20b8e4c6a19f3b72d05e8a4c1b9e637a2d5f0c8b14e29a6d3c70b5e18f4a2c9d6b03e7a15c8f2b4d9e06"
    "a3c7b1e5d8f2a9";

// Empty until setBlogDialogs is called.
BlogDialogs g_dialogs;

// The API family of each operation, by supported-API code.
struct ApiRow
{
    // What APIToName shows and NameToAPI matches; the other fields are the family numbers that
    // PostAPI, RecentPostsAPI, CategoryAPI and MediaAPI return.
    const char *name;
    int post;
    int recentPosts;
    int categories;
    int media;
};

// Shared by every code without a name, so NameToAPI never matches it.
constexpr const char *kNoneName = "(None)";

// The position in the array is the supported-API code, so a row may not be inserted or moved
// without renumbering the stored codes. A row may mix families, as code 13 does: it posts through
// family 3 but lists recent posts through family 2.
constexpr std::array<ApiRow, 18> kApiTable{{
    {kNoneName, 0, 0, 0, 0},               // 0
    {"Blogger API", 1, 1, 0, 0},           // 1
    {"MetaWebLog API", 2, 2, 2, 2},        // 2
    {"MovableType API", 3, 3, 3, 3},       // 3
    {kNoneName, 4, 4, 0, 0},               // 4: a family without calls
    {"Blogger2 API", 5, 5, 0, 0},          // 5
    {kNoneName, 0, 0, 0, 0},               // 6
    {kNoneName, 0, 0, 0, 0},               // 7
    {kNoneName, 0, 0, 0, 0},               // 8
    {kNoneName, 0, 0, 0, 0},               // 9
    {"Blogger", 5, 5, 0, 0},               // 10
    {"Blogware", 3, 3, 3, 2},              // 11
    {"TypePad", 3, 3, 3, 3},               // 12
    {"WordPress", 3, 2, 3, 3},             // 13: lists recent posts the MetaWeblog way
    {"DairyLand", 0, 0, 0, 0},             // 14
    {"SquareSpace", 2, 2, 0, 3},           // 15
    {"BlogHarbor", 3, 3, 3, 2},            // 16
    {"Drupal", 3, 3, 3, 3},                // 17
}};

// An out-of-range code falls back to row 0 instead of indexing outside the array. For example,
// code 18 or -1 gives "(None)" and family 0 for every operation.
const ApiRow &apiRow(TSupportedAPI code)
{
    if (code < 0 || code >= static_cast<TSupportedAPI>(kApiTable.size()))
        return kApiTable[0];
    return kApiTable[static_cast<size_t>(code)];
}

// The order in which NameToAPI compares; "(None)" is not among them.
constexpr std::array<TSupportedAPI, 12> kNameOrder{1, 5, 2, 3, 10, 11, 12, 13, 14, 15, 16, 17};

} // namespace

// --- Wire helpers --------------------------------------------------------------

namespace blogwire {

// An integer becomes its decimal text, so an id sent as 42 reads as "42".
std::string itemText(const TRpcCustomItem &item)
{
    if (item.IsInteger())
        return rtl::intToStr(item.GetInteger());
    return item.GetString();
}

// Unlike GetStructString, this does not check HasName first, so a missing member is left to
// GetItemByName.
std::string requiredText(const TRpcStruct &s, std::string_view name)
{
    return itemText(s.GetItemByName(name));
}

// A missing member, or one that is not a date-time, leaves `value` as the caller set it.
void readDateTime(const TRpcStruct &s, std::string_view name, RpcDateTime &value)
{
    if (!s.HasName(name))
        return;
    const TRpcCustomItem &item = s.GetItemByName(name);
    if (item.IsDateTime())
        value = item.GetDateTime();
}

// Accepts the id as a string or as an integer. An empty id counts as failure, so a server
// answering "" has created no usable post.
bool readNewPostId(const TRpcResult &result, std::string &newPostId)
{
    if (result.IsString())
        newPostId = result.GetString();
    else if (result.IsInteger())
        newPostId = rtl::intToStr(result.GetInteger());
    else
        return false;
    return !newPostId.empty();
}

// The wire is UTF-8, so the code page's own characters go out as
// themselves: turned into references here they reached the blog as "&#233;"
// text, which its search, slugs and other clients do not read as "é".
std::string wireBody(std::string_view text)
{
    return StripBodyLineBreaks(std::string(text));
}

std::string wireTitle(std::string_view text)
{
    return StripLineBreaks(std::string(text), true);
}

std::string mediaTypeOf(std::string_view fileName)
{
    struct Type
    {
        const char *ext;
        const char *type;
    };
    static constexpr Type kTypes[] = {
        {".jpg", "image/jpeg"},  {".jpeg", "image/jpeg"}, {".jpe", "image/jpeg"},
        {".png", "image/png"},   {".gif", "image/gif"},   {".bmp", "image/bmp"},
        {".tif", "image/tiff"},  {".tiff", "image/tiff"}, {".ico", "image/x-icon"},
        {".webp", "image/webp"}, {".svg", "image/svg+xml"},
        {".pdf", "application/pdf"}, {".zip", "application/zip"},
        {".txt", "text/plain"},  {".htm", "text/html"},   {".html", "text/html"},
        {".css", "text/css"},    {".mp3", "audio/mpeg"},  {".wav", "audio/wav"},
        {".ogg", "audio/ogg"},   {".mp4", "video/mp4"},   {".mov", "video/quicktime"},
        {".avi", "video/x-msvideo"}, {".wmv", "video/x-ms-wmv"},
        {".doc", "application/msword"}, {".rtf", "application/rtf"},
        {".xls", "application/vnd.ms-excel"}, {".ppt", "application/vnd.ms-powerpoint"},
    };
    // Searching for separators as well as dots keeps a dot in a folder name from being taken for
    // the extension. For example, "C:\a.b\photo" ends at '\', so it gets application/octet-stream.
    const size_t dot = fileName.find_last_of("./\\");
    if (dot != std::string_view::npos && fileName[dot] == '.') {
        // The extension keeps its dot and is compared with sameText, so "Photo.JPG" gives
        // image/jpeg. "x.tar.gz" compares only ".gz", which is not listed.
        const std::string_view ext = fileName.substr(dot);
        for (const Type &t : kTypes) {
            if (rtl::sameText(ext, t.ext))
                return t.type;
        }
    }
    return "application/octet-stream";
}

} // namespace blogwire

// --- Dialog seam and globals -----------------------------------------------

void setBlogDialogs(BlogDialogs dialogs)
{
    g_dialogs = std::move(dialogs);
}

const BlogDialogs &blogDialogs()
{
    return g_dialogs;
}

TPLRBlogManager *CreatePLRBlogManager(PublisherStore *publishersTable)
{
    // Any earlier instance is deleted first, so pointers to it kept elsewhere no longer point to a
    // live object.
    FreePLRBlogManager();
    PLRBlogManager = new TPLRBlogManager(publishersTable);
    return PLRBlogManager;
}

void FreePLRBlogManager()
{
    delete PLRBlogManager;
    PLRBlogManager = nullptr;
}

bool BlogExceptionHandler(std::exception_ptr e)
{
    try {
        // Rethrowing is how the stored exception is matched against the blog exception types.
        std::rethrow_exception(e);
    } catch (const EPLRReturnException &x) {
        QApplication::beep();
        messageDlg(MsgKind::Information, "Blog Server returned error #" + rtl::intToStr(x.FaultCode) + " :"
                                             + rtl::CRLF + rtl::CRLF + x.what());
        return true;
    } catch (const EPLRBlogException &x) {
        QApplication::beep();
        messageDlg(MsgKind::Error, x.what());
        return true;
    } catch (...) {
        // Any other exception is left to whoever called the hook.
        return false;
    }
}

// --- The manager ---------------------------------------------------------------

TPLRBlogManager::TPLRBlogManager(PublisherStore *publishersTable)
{
    AppKey = kAppKey;
    // ClearPublisher does not reset UniqueID, which keeps its default of 0 until SelectPublisher
    // loads a row.
    ClearPublisher();
    loadProxySettings();
    PublishersTable = publishersTable;
}

TPLRBlogManager::~TPLRBlogManager() = default;

void TPLRBlogManager::loadProxySettings()
{
    // A missing file or section reads as the defaults: no proxy.
    const IniFile ini(toQtPath(AppPath + ProxyIniFileName));
    ProxyEnabled = ini.readBool(ProxySection, "ProxyEnabled", false);
    // The server goes through its setter and is trimmed; the user name and password are taken as
    // stored.
    SetProxyServer(ini.readString(ProxySection, "ProxyServer", ""));
    ProxyPort = ini.readInteger(ProxySection, "ProxyPort", 0);
    ProxyUserName = ini.readString(ProxySection, "ProxyUserName", "");
    ProxyPassword = ini.readString(ProxySection, "ProxyPassword", "");
    ProxyBasicAuth = ini.readBool(ProxySection, "ProxyBasicAuth", false);
}

// Each of these setters trims, so blanks typed around a host, end point or credentials never reach
// the call.
void TPLRBlogManager::SetUserName(std::string_view value) { m_userName = rtl::trim(value); }
void TPLRBlogManager::SetBlogHost(std::string_view value) { m_blogHost = rtl::trim(value); }
void TPLRBlogManager::SetPassword(std::string_view value) { m_password = rtl::trim(value); }
void TPLRBlogManager::SetBlogEndPoint(std::string_view value) { m_blogEndPoint = rtl::trim(value); }
void TPLRBlogManager::SetProxyServer(std::string_view value) { m_proxyServer = rtl::trim(value); }

bool TPLRBlogManager::SelectPublisher(int32_t id)
{
    // Nothing is cleared for -1: the loaded publisher stays, and the answer is only whether it can
    // be called.
    if (id == -1)
        return IsConfigured();
    std::optional<PublisherRecord> row;
    if (PublishersTable)
        row = PublishersTable->findPublisher(id);
    // The publisher is cleared even when the row is not found, or when there is no table. After a
    // failed selection, IsConfigured is false and the old publisher is gone.
    ClearPublisher();
    if (!row)
        return false;
    PublisherType = row->PublisherType;
    DisplayName = row->DisplayName;
    SetBlogHost(row->Host);
    BlogPort = row->Port;
    SetBlogEndPoint(row->EndPoint);
    SetUserName(row->UName);
    // The table keeps the password scrambled; the field holds it clear and trimmed for
    // AddCredentials.
    SetPassword(DecodePassword(row->PWD));
    BlogID = row->BlogID;
    URL = row->URL;
    BlogAdminURL = row->BlogAdminURL;
    SupportedAPI = row->SupportedAPI;
    UniqueID = row->UniqueID;
    return true;
}

void TPLRBlogManager::ClearPublisher()
{
    // The port returns to 80, but IsConfigured is still false after clearing, because the host and
    // end point are empty.
    BlogPort = 80;
    m_userName.clear();
    m_blogHost.clear();
    m_password.clear();
    m_blogEndPoint.clear();
    SupportedAPI = 0;
    URL.clear();
    PublisherType = -1;
    DisplayName.clear();
    BlogID.clear();
    BlogAdminURL.clear();
}

bool TPLRBlogManager::IsConfigured() const
{
    // A port of 0 counts as not configured, just as an empty host or end point does.
    return !m_blogHost.empty() && !m_blogEndPoint.empty() && BlogPort != 0;
}

std::unique_ptr<TRpcCaller> TPLRBlogManager::CreateCaller() const
{
    // Checked before anything is built, so no request goes out for an incomplete publisher.
    if (!IsConfigured())
        throw EPLRCallerException(CallerNotConfiguredMessage);
    auto caller = std::make_unique<TRpcCaller>();
    caller->UserAgent = BlogUserAgent;
    caller->Host = m_blogHost;
    caller->Port = BlogPort;
    caller->EndPoint = m_blogEndPoint;
    // A blog on port 443 only speaks TLS; the system's CA store verifies it.
    caller->UseSSL = BlogPort == 443;
    // The proxy fields are copied only when the proxy is enabled, so stored proxy values are
    // ignored otherwise.
    if (ProxyEnabled) {
        caller->ProxyHost = m_proxyServer;
        caller->ProxyPort = ProxyPort;
        caller->ProxyUser = ProxyUserName;
        caller->ProxyPassword = ProxyPassword;
        caller->ProxyBasicAuth = ProxyBasicAuth;
    }
    return caller;
}

IRpcFunction TPLRBlogManager::NewFunction(std::string methodName) const
{
    // Only the method name is set: the parameters are positional, so callers add them in the order
    // the method expects, such as the application key first for Blogger 1.
    auto call = std::make_shared<TRpcFunction>();
    call->SetMethodName(std::move(methodName));
    return call;
}

void TPLRBlogManager::AddAppKey(const IRpcFunction &call) const
{
    call->AddString(AppKey);
}

void TPLRBlogManager::AddCredentials(const IRpcFunction &call) const
{
    // The user name goes before the password; this order is part of each call's parameter list.
    call->AddString(m_userName);
    call->AddString(m_password);
}

void TPLRBlogManager::StoreLastMessages(const TRpcCaller &caller)
{
    LastResponseXML = caller.LastResponse;
    LastRequestXML = caller.LastRequest;
}

void TPLRBlogManager::CheckFault(const IRpcResult &result)
{
    if (result->IsError())
        throw EPLRReturnException(result->GetErrorMessage(), result->GetErrorCode());
}

IRpcResult TPLRBlogManager::execute(TRpcCaller &caller, const IRpcFunction &call)
{
    // The endpoint URL is logged, never the credentials.
    qCDebug(lcBlog) << "calling" << call->GetMethodName().c_str() << "at" << caller.url().c_str();
    IRpcResult result = caller.Execute(call);
    // The texts are kept before the fault check, so a call the server rejected can still be
    // diagnosed. If Execute itself throws, the previous call's texts remain.
    StoreLastMessages(caller);
    CheckFault(result);
    return result;
}

std::string TPLRBlogManager::GetStructString(const TRpcStruct &s, std::string_view name)
{
    // A missing member and a member holding "" both give "", so a caller cannot tell them apart.
    if (!s.HasName(name))
        return {};
    return blogwire::itemText(s.GetItemByName(name));
}

bool TPLRBlogManager::ResultAsBoolean(const IRpcResult &result)
{
    // Only a boolean or a string is read. An integer 1 answers false, as does the string "yes".
    if (result->IsBoolean())
        return result->GetBoolean();
    if (result->IsString())
        return rtl::sameText(result->GetString(), "true");
    return false;
}

std::string TPLRBlogManager::APIToName(TSupportedAPI code)
{
    // Through apiRow, an unused or unknown code such as 6 or 99 gives "(None)".
    return apiRow(code).name;
}

TSupportedAPI TPLRBlogManager::NameToAPI(std::string_view name)
{
    // Only named codes are compared, so "(None)" or an unknown name gives 0.
    for (TSupportedAPI code : kNameOrder) {
        if (rtl::sameText(name, apiRow(code).name))
            return code;
    }
    return 0;
}

int TPLRBlogManager::PostAPI(TSupportedAPI code) { return apiRow(code).post; }
// New and edited posts always use the same family as PostAPI.
int TPLRBlogManager::NewPostAPI(TSupportedAPI code) { return PostAPI(code); }
int TPLRBlogManager::EditPostAPI(TSupportedAPI code) { return PostAPI(code); }
int TPLRBlogManager::RecentPostsAPI(TSupportedAPI code) { return apiRow(code).recentPosts; }
int TPLRBlogManager::CategoryAPI(TSupportedAPI code) { return apiRow(code).categories; }
int TPLRBlogManager::MediaAPI(TSupportedAPI code) { return apiRow(code).media; }

std::string TPLRBlogManager::DecodePassword(const std::string &stored)
{
    // The argument is copied and the copy is unscrambled in place, so the caller's string is
    // unchanged.
    std::string text = stored;
    UnscramblePassword(text);
    return text;
}

std::string TPLRBlogManager::EncodePassword(const std::string &clear)
{
    std::string text = clear;
    ScramblePassword(text);
    return text;
}

void TPLRBlogManager::SplitURL(const std::string &address, std::string &host, std::string &path)
{
    // Without a scheme the parse cannot tell "localhost:8089/blog/x.php" or
    // "10.0.0.5/x.php" from a relative path; with one, any host is a host.
    const TtcURLInfo info(address.find("://") == std::string::npos ? "http://" + address : address);
    host = info.Host;
    // Path and file name are joined before one trailing slash is removed, so a folder address
    // given with or without its last slash gives the same path.
    path = StripTrailingSlash(info.Path + info.FileName);
}
