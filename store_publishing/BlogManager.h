#pragma once
// TPLRBlogManager: the one object through which the program talks to blog
// servers. It holds one publisher's connection data at a time (copied from a
// Publishers row), the proxy settings of "Proxy.ini" and the application key;
// it picks the API family of each operation from the publisher's
// supported-API code, builds and sends the XML-RPC calls, turns server faults
// into exceptions and reads the answers.
//
// - The API calls (Blogger_*, Blogger2_*, metaWeblog_*, mt_*) raise on every
//   failure: EPLRCallerException before sending when the publisher is not
//   configured, EPLRReturnException for a server fault, EXmlRpcError for a
//   missing required member or a value of an unexpected type, and the HTTP
//   client's http::HttpError. An answer of another shape than expected gives
//   false.
// - The operations the windows start (PublishContent, UpdateContent, ...)
//   catch everything, tell the user in a message box and return a boolean.
//
// The one instance of a process is the global PLRBlogManager, created and
// freed by the data module.
#include "store_publishing/BlogTypes.h"
#include "store_publishing/PublisherStore.h"
#include "store_publishing/xmlrpc/XmlRpcClient.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QComboBox;

inline constexpr const char *ProxyIniFileName = "Proxy.ini";
inline constexpr const char *ProxySection = "Proxy";
inline constexpr const char *BlogUserAgent = "Pelora";

// What the Proxy Server dialog shows and gives back, as the user typed it.
struct ProxyDialogValues
{
    bool enableProxy = false;
    std::string server;
    std::string port;
    std::string userName;
    std::string password;
    bool basicAuthentication = false;
};

// The dialogs the blog manager opens. They belong to the dialog layer, which
// registers them at start-up; until then the operations act as if the user
// had cancelled.
struct BlogDialogs
{
    // The Publishers list on the Publishers table; true when closed with OK.
    std::function<bool(PublisherStore *publishers)> showPublishers;
    // The Proxy Server dialog, filled from `values`; on OK it writes the
    // user's entries back into `values` and returns true.
    std::function<bool(ProxyDialogValues &values)> editProxy;
};
void setBlogDialogs(BlogDialogs dialogs);
const BlogDialogs &blogDialogs();

class TPLRBlogManager
{
public:
    // Sets the application key, clears the publisher and reads "Proxy.ini"
    // from the executable's folder. The table is not owned.
    explicit TPLRBlogManager(PublisherStore *publishersTable);
    ~TPLRBlogManager();
    TPLRBlogManager(const TPLRBlogManager &) = delete;
    TPLRBlogManager &operator=(const TPLRBlogManager &) = delete;

    // --- Publisher state ---
    int32_t BlogPort = 80;
    const std::string &UserName() const { return m_userName; }
    void SetUserName(std::string_view value);
    const std::string &BlogHost() const { return m_blogHost; }
    void SetBlogHost(std::string_view value);
    const std::string &Password() const { return m_password; }
    void SetPassword(std::string_view value);
    const std::string &BlogEndPoint() const { return m_blogEndPoint; }
    void SetBlogEndPoint(std::string_view value);
    std::string AppKey;
    PublisherStore *PublishersTable = nullptr;
    TSupportedAPI SupportedAPI = 0;
    std::string URL;
    int32_t PublisherType = -1;
    std::string DisplayName;
    std::string BlogID;
    int32_t UniqueID = 0;
    std::string BlogAdminURL;

    // --- Proxy settings ---
    bool ProxyEnabled = false;
    const std::string &ProxyServer() const { return m_proxyServer; }
    void SetProxyServer(std::string_view value);
    bool ProxyBasicAuth = false;
    int32_t ProxyPort = 0;
    std::string ProxyUserName;  // kept as typed, blanks included
    std::string ProxyPassword;  // kept as typed, blanks included

    // The texts of the latest call, for diagnosis.
    std::string LastResponseXML;
    std::string LastRequestXML;

    // -1 keeps the loaded publisher and answers IsConfigured. Any other id
    // clears the publisher first, then loads that row; false when no row has it.
    bool SelectPublisher(int32_t id);
    // Empties the publisher fields; UniqueID stays.
    void ClearPublisher();
    bool IsConfigured() const;

    // --- Call plumbing ---
    // Throws EPLRCallerException when not configured.
    std::unique_ptr<TRpcCaller> CreateCaller() const;
    IRpcFunction NewFunction(std::string methodName) const;
    void AddAppKey(const IRpcFunction &call) const;
    void AddCredentials(const IRpcFunction &call) const;
    void StoreLastMessages(const TRpcCaller &caller);
    // Throws EPLRReturnException when the result is a fault or an error.
    static void CheckFault(const IRpcResult &result);
    // The member's text, "" when the struct has no such member.
    static std::string GetStructString(const TRpcStruct &s, std::string_view name);
    // A boolean true, or the string "true" in any letter case.
    static bool ResultAsBoolean(const IRpcResult &result);

    // --- Codes and families ---
    static std::string APIToName(TSupportedAPI code);
    static TSupportedAPI NameToAPI(std::string_view name);
    static int PostAPI(TSupportedAPI code);
    static int NewPostAPI(TSupportedAPI code);
    static int EditPostAPI(TSupportedAPI code);
    static int RecentPostsAPI(TSupportedAPI code);
    static int CategoryAPI(TSupportedAPI code);
    static int MediaAPI(TSupportedAPI code);

    // --- Passwords and addresses ---
    // The clear password of a stored (scrambled) one, and back.
    static std::string DecodePassword(const std::string &stored);
    static std::string EncodePassword(const std::string &clear);
    // Host and path (path with file name, one trailing slash removed).
    static void SplitURL(const std::string &address, std::string &host, std::string &path);

    // --- Blogger 1 and Blogger 2 ---
    bool Blogger_GetUsersBlogs(TBlogger_UserBlogs &blogs);
    bool Blogger_GetRecentPosts(const std::string &blogId, int32_t count, TBlogger_GetPosts &posts);
    bool Blogger_GetPost(const std::string &postId, TBlogger_GetPost &post);
    bool Blogger_NewPost(const std::string &blogId, const TBlogger_GetPost &post,
                         std::string &newPostId, bool publish);
    bool Blogger_EditPost(const std::string &postId, const TBlogger_GetPost &post, bool publish);
    bool Blogger_DeletePost(const std::string &postId);
    bool Blogger_GetUserInfo(TBlogger_UserInfo &info);
    bool Blogger2_NewPost(const std::string &blogId, const TBlogger_GetPost &post,
                          std::string &newPostId, bool publish);
    bool Blogger2_EditPost(const std::string &blogId, const std::string &postId,
                           const TBlogger_GetPost &post, bool publish);
    bool Blogger2_GetPost(const std::string &blogId, const std::string &postId, TBlogger_GetPost &post);
    // blogger.getUserInfo with the fields as they are; shows an error box and
    // answers false on any exception.
    bool TestLogin();
    // A Blogger 1 post carries its title as a leading "<title>...</title>".
    static void SplitTitle(std::string &content, std::string &title);

    // --- MetaWeblog and Movable Type ---
    bool metaWeblog_NewPostEx(const std::string &blogId, const std::string &title,
                              const std::string &body, const CategoryList *categories,
                              std::string &newPostId, bool publish, const std::string &keywords);
    bool metaWeblog_NewPost(const std::string &blogId, const TmetaWeblog_GetPost &post,
                            std::string &newPostId, bool publish);
    bool metaWeblog_EditPostEx(const std::string &postId, const std::string &title,
                               const std::string &body, const CategoryList *categories,
                               bool publish, const std::string &keywords);
    bool metaWeblog_EditPost(const std::string &postId, const TmetaWeblog_GetPost &post, bool publish);
    bool metaWeblog_GetPost(const std::string &postId, TmetaWeblog_GetPost &post);
    // withCategories false leaves each post's categories empty and saves a
    // family 3 publisher one mt.getPostCategories call per post.
    bool metaWeblog_GetRecentPosts(const std::string &blogId, int32_t count, TmetaWeblog_GetPosts &posts,
                                   bool withCategories = true);
    bool metaWeblog_GetCategories(const std::string &blogId, TmetaWeblog_CategoryItems &items);
    // Uploads the whole stream under `name`; the address is where the server
    // published it.
    bool metaWeblog_NewMediaObject(const std::string &blogId, const std::string &name,
                                   std::istream &stream, std::string &address);
    // False at once when the local file does not exist; an empty remote name
    // means the local file's own name.
    bool UploadLocalFile(const std::string &blogId, const std::string &remoteName,
                         const std::string &localFileName, std::string &address);
    bool mt_GetCategoryList(const std::string &blogId, Tmt_CategoryItems &items);
    bool mt_GetRecentPostTitles(const std::string &blogId, int32_t count, Tmt_GetPostTitles &titles);
    bool mt_GetPostCategories(const std::string &postId, Tmt_CategoryItems &items);
    bool mt_SetPostCategories(const std::string &postId, const Tmt_CategoryItems &items);

    // --- Operations the windows start (message boxes, boolean results) ---
    // Loads and checks the publisher; otherwise asks the user to configure one.
    bool PreparePublisher(int32_t id);
    // `newPostId`, when given, receives the created post's id ("" when
    // nothing was created), so that the caller can update that post later.
    bool PublishContent(const std::string &title, const std::string &body,
                        const CategoryList *categories, const std::string &keywords, int32_t id,
                        std::string *newPostId = nullptr);
    bool UpdateContent(const std::string &postId, const std::string &title, const std::string &body,
                       const CategoryList *categories, const std::string &keywords, int32_t id);
    bool DeleteContent(const std::string &postId, int32_t id);
    bool GetCategoryNames(CategoryList *list, int32_t id);
    bool GetRecentPostTitles(const std::string &blogId, int32_t count, Tmt_GetPostTitles &titles,
                             int32_t id);
    // Items: DisplayName with the UniqueID as item data.
    void FillPublisherCombo(QComboBox *combo);
    bool ConfigurePublishers();
    // Uploads through the Upload File dialog, one dialog per file, after the
    // image check (a wide JPEG or PNG may be resized into a temporary copy,
    // uploaded under the original's name and deleted after). `address` is
    // the uploaded file's address, "" when nothing was uploaded.
    void UploadFile(const std::string &localFileName, std::string &address);
    // Each line (trimmed) is uploaded in turn and replaced by its address; an
    // empty line, or a file whose upload raised, gives "".
    void UploadFiles(std::vector<std::string> &fileNames);
    // Shows the Proxy Server dialog; on OK stores its values.
    void ConfigureProxy();
    // The storing step of ConfigureProxy: takes the dialog's values (server
    // trimmed, a port that is no number as 0) and writes "Proxy.ini".
    void StoreProxySettings(const ProxyDialogValues &values);

private:
    // Create the caller, execute, keep the texts, raise on a fault.
    IRpcResult execute(TRpcCaller &caller, const IRpcFunction &call);
    void loadProxySettings();
    void readMetaWeblogPost(const TRpcStruct &s, TmetaWeblog_GetPost &post, bool withCategories);
    // A Blogger 1 call: application key, the first parameter (if any) and
    // the credentials.
    IRpcFunction bloggerFunction(const char *method, const std::string *firstParam) const;
    // A MetaWeblog or Movable Type call: the first parameter and the credentials.
    IRpcFunction metaWeblogFunction(const char *method, const std::string &firstParam) const;
    IRpcStruct blogger2Authentication() const;
    bool blogger2Send(const char *method, const IRpcStruct &postStruct, bool publish,
                      std::string *newPostId);
    bool metaWeblogSend(const char *method, const std::string &firstParam,
                        const TmetaWeblog_GetPost &post, bool publish, std::string *newPostId);

    std::string m_userName;
    std::string m_blogHost;
    std::string m_password;
    std::string m_blogEndPoint;
    std::string m_proxyServer;
};

// The global instance: created and freed by the data module.
extern TPLRBlogManager *PLRBlogManager;
TPLRBlogManager *CreatePLRBlogManager(PublisherStore *publishersTable);
void FreePLRBlogManager();

// The blog manager's exceptions as the user sees them when nobody caught
// them: a server fault as an information box with its code, another blog
// error as an error box, each after a beep. Returns false (not handled) for
// every other exception. Meant for setExceptionHook.
bool BlogExceptionHandler(std::exception_ptr e);
