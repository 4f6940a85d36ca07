#pragma once
// BlogManager: the one object through which the program talks to blog
// servers. It holds one publisher's connection data at a time (copied from a
// Publishers row), the proxy settings of "Proxy.ini" and the application key;
// it picks the API family of each operation from the publisher's
// supported-API code, builds and sends the XML-RPC calls, turns server faults
// into exceptions and reads the answers.
//
// - The API calls (blogger*, blogger2*, metaWeblog*, mt*) answer with a
//   Result. Inside them the layers below raise (CallerError before sending
//   when the publisher is not configured, ServerFaultError for a server
//   fault, UnreadableAnswerError for an answer cut short, XmlRpcError for a
//   missing required member or a value of an unexpected type, the HTTP
//   client's http::HttpError); each call turns them into its BlogError
//   (blogErrorOf). An answer of another shape than expected is an
//   UnexpectedAnswer.
// - The operations the windows start (publishContent, updateContent, ...)
//   tell the user through the installed notices (BlogNotices.h) and answer
//   with a Result.
// Nothing here shows a widget: the dialogs and boxes are the dialog layer's
// (BlogDialogs, UploadDialogs, BlogNotices).
//
// The one instance of a process is blogManager(), created and
// freed by the data module.
#include "store_publishing/blog/BlogResult.h"
#include "store_publishing/blog/BlogTypes.h"
#include "store_publishing/blog/PublisherStore.h"
#include "store_publishing/xmlrpc/XmlRpcClient.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// One entry of the publisher lists the windows show.
struct PublisherChoice
{
    std::string displayName;
    int32_t uniqueId = 0;
};

inline constexpr const char *proxyIniFileName = "Proxy.ini";
inline constexpr const char *proxySection = "Proxy";
inline constexpr const char *blogUserAgent = "Pelora";

// The connection data of the selected publisher: the fields of its
// Publishers row that the calls use, with the password in clear.
struct Publisher
{
    std::string host;
    int32_t port = 80;
    // Calls and uploads go over https, on whatever port.
    bool useHttps = false;
    std::string endPoint;
    std::string blogId;
    std::string userName;
    std::string password;
    // The site's own HTTP authentication in front of the blog (nginx's or
    // Apache's password), in clear; empty user: none.
    std::string siteUser;
    std::string sitePassword;
    ApiCode supportedApi = 0;
    std::string displayName;
    std::string url;
    std::string blogAdminUrl;
    int32_t uniqueId = 0;
    int32_t publisherType = -1;
};

// The proxy the calls go through, as "Proxy.ini" keeps it.
struct ProxySettings
{
    bool enabled = false;
    std::string server;
    int32_t port = 0;
    std::string userName; // kept as typed, blanks included
    std::string password; // kept as typed, blanks included
    bool basicAuthentication = false;
};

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
// registers them at start-up (registerPublishingDialogs); until then the
// operations act as if the user had cancelled.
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

class BlogManager
{
public:
    // Sets the application key, clears the publisher and reads "Proxy.ini"
    // from the executable's folder. The table is not owned.
    explicit BlogManager(PublisherStore *store);
    ~BlogManager();
    BlogManager(const BlogManager &) = delete;
    BlogManager &operator=(const BlogManager &) = delete;

    // --- Publisher state ---
    const Publisher &publisher() const { return m_publisher; }
    // Takes the record with host, endpoint, user name and password trimmed.
    void setPublisher(Publisher publisher);
    // The key every Blogger 1 call carries.
    const std::string &appKey() const { return m_appKey; }
    // The Publishers table the manager reads rows from; not owned.
    PublisherStore *publisherStore() const { return m_publisherStore; }

    // --- Proxy settings ---
    const ProxySettings &proxySettings() const { return m_proxy; }
    // Takes the settings with the server trimmed; they hold in this process
    // only (storeProxySettings writes "Proxy.ini").
    void setProxySettings(ProxySettings settings);

    // The texts of the latest call, for diagnosis.
    const std::string &lastResponseXml() const { return m_lastResponseXml; }
    const std::string &lastRequestXml() const { return m_lastRequestXml; }

    // -1 keeps the loaded publisher and answers isConfigured. Any other id
    // clears the publisher first, then loads that row; false when no row has it.
    bool selectPublisher(int32_t id);
    // Empties the publisher fields; the unique id stays.
    void clearPublisher();
    bool isConfigured() const;

    // --- Call plumbing ---
    // Throws CallerError when not configured.
    std::unique_ptr<RpcCaller> createCaller() const;
    RpcFunctionPtr newFunction(std::string methodName) const;
    void addAppKey(const RpcFunctionPtr &call) const;
    void addCredentials(const RpcFunctionPtr &call) const;
    // Takes the caller's texts (the caller is spent after its call).
    void storeLastMessages(RpcCaller &caller);
    // Throws ServerFaultError when the result is a fault or an error.
    static void checkFault(const RpcResultPtr &result);
    // The caller's own errors for an empty answer and one that is cut short
    // or not XML-RPC (a server's fault with the same code is not one).
    static bool isUnreadableAnswer(int32_t code, const std::string &message);
    // The member's text, "" when the struct has no such member.
    static std::string getStructString(const RpcStruct &s, std::string_view name);
    // A boolean true, or the string "true" in any letter case.
    static bool resultAsBoolean(const RpcResultPtr &result);

    // --- Codes and families ---
    static std::string apiToName(ApiCode code);
    static ApiCode nameToApi(std::string_view name);
    static int postApi(ApiCode code);
    static int newPostApi(ApiCode code);
    static int editPostApi(ApiCode code);
    static int recentPostsApi(ApiCode code);
    static int categoryApi(ApiCode code);
    static int mediaApi(ApiCode code);

    // --- Passwords and addresses ---
    // The clear password of a stored (scrambled) one, and back.
    static std::string decodePassword(const std::string &stored);
    static std::string encodePassword(const std::string &clear);
    // Host and path of an address, the path as written: file name, trailing
    // slash and query kept byte for byte (servers tell "/xmlrpc/" from
    // "/xmlrpc"), only a "#fragment" dropped, which never goes to a server.
    // A path-less address gives "/". Credentials in the address
    // ("user:password@host") are no part of the host; see siteLoginOf.
    struct HostAndPath
    {
        std::string host;
        std::string path;
    };
    static HostAndPath splitUrl(const std::string &address);
    // The "user:password@" of an address, percent-decoded, and the address
    // without it. An address without credentials comes back as it is.
    struct SiteLogin
    {
        std::string address;
        std::string user;
        std::string password;
    };
    static SiteLogin siteLoginOf(const std::string &address);

    // --- Blogger 1 and Blogger 2 ---
    // Each call answers with what it read, or with the error that ended it:
    // the exceptions of the XML-RPC library, the HTTP client and the blog
    // layer become the BlogError (blogErrorOf, concerning the wire method
    // name), and an answer of another shape than expected (no list or an
    // empty one, no post, no new id, false) is UnexpectedAnswer.
    Result<UserBlogs> bloggerGetUsersBlogs();
    Result<BloggerPosts> bloggerGetRecentPosts(const std::string &blogId, int32_t count);
    Result<BloggerPost> bloggerGetPost(const std::string &postId);
    // The new post's id.
    Result<std::string> bloggerNewPost(const std::string &blogId, const BloggerPost &post, bool publish);
    Result<void> bloggerEditPost(const std::string &postId, const BloggerPost &post, bool publish);
    Result<void> bloggerDeletePost(const std::string &postId);
    Result<UserInfo> bloggerGetUserInfo();
    Result<std::string> blogger2NewPost(const std::string &blogId, const BloggerPost &post, bool publish);
    Result<void> blogger2EditPost(const std::string &blogId, const std::string &postId, const BloggerPost &post,
                                  bool publish);
    Result<BloggerPost> blogger2GetPost(const std::string &blogId, const std::string &postId);
    // blogger.getUserInfo with the fields as they are; tells the user of any
    // failure in an error box.
    Result<void> testLogin();
    // A Blogger 1 post carries its title as a leading "<title>...</title>":
    // the title (nullopt without such a pair) and the content after it.
    struct TitledContent
    {
        std::optional<std::string> title;
        std::string content;
    };
    static TitledContent splitTitle(std::string_view content);

    // --- MetaWeblog and Movable Type ---
    // The new post's id.
    Result<std::string> metaWeblogNewPostEx(const std::string &blogId, const std::string &title,
                                            const std::string &body, const CategoryList *categories, bool publish,
                                            const std::string &keywords);
    Result<std::string> metaWeblogNewPost(const std::string &blogId, const MetaWeblogPost &post, bool publish);
    Result<void> metaWeblogEditPostEx(const std::string &postId, const std::string &title, const std::string &body,
                                      const CategoryList *categories, bool publish, const std::string &keywords);
    Result<void> metaWeblogEditPost(const std::string &postId, const MetaWeblogPost &post, bool publish);
    Result<MetaWeblogPost> metaWeblogGetPost(const std::string &postId);
    // withCategories false leaves each post's categories empty and saves a
    // family 3 publisher one mt.getPostCategories call per post.
    Result<MetaWeblogPosts> metaWeblogGetRecentPosts(const std::string &blogId, int32_t count,
                                                     bool withCategories = true);
    Result<MetaWeblogCategories> metaWeblogGetCategories(const std::string &blogId);
    // Uploads the whole stream under `name`; the value is the address where
    // the server published it.
    Result<std::string> metaWeblogNewMediaObject(const std::string &blogId, const std::string &name,
                                                 std::istream &stream);
    // Fails at once, sending nothing and with no exception in its error,
    // when the local file does not exist; an empty remote name means the
    // local file's own name.
    Result<std::string> uploadLocalFile(const std::string &blogId, const std::string &remoteName,
                                        const std::string &localFileName);
    Result<MtCategories> mtGetCategoryList(const std::string &blogId);
    Result<PostTitles> mtGetRecentPostTitles(const std::string &blogId, int32_t count);
    // The titles of blogger.getRecentPosts and metaWeblog.getRecentPosts,
    // read without holding the posts' bodies (Blogger titles come from the
    // content, which is read one post at a time).
    Result<PostTitles> bloggerGetRecentPostTitles(const std::string &blogId, int32_t count);
    Result<PostTitles> metaWeblogGetRecentPostTitles(const std::string &blogId, int32_t count);
    Result<MtCategories> mtGetPostCategories(const std::string &postId);
    // Fails without sending when no category is given.
    Result<void> mtSetPostCategories(const std::string &postId, const MtCategories &items);

    // --- Operations the windows start ---
    // Each tells the user its outcome through the installed notices
    // (BlogNotices.h) and answers with its result.
    // Loads and checks the publisher; otherwise asks the user to configure one.
    Result<void> preparePublisher(int32_t id);
    // The created post's id, so that the caller can update that post later.
    Result<std::string> publishContent(const std::string &title, const std::string &body,
                                       const CategoryList *categories, const std::string &keywords, int32_t id);
    // `callerHandlesGonePost`: when the server answers that it knows no such
    // post (deleted on the blog since), nothing is shown and the error is
    // the caller's (isUnknownPostFault tells it).
    Result<void> updateContent(const std::string &postId, const std::string &title, const std::string &body,
                               const CategoryList *categories, const std::string &keywords, int32_t id,
                               bool callerHandlesGonePost = false);
    // True for a server's answer that it knows no post of the id asked for.
    static bool isUnknownPostFault(const BlogError &fault);
    Result<void> deleteContent(const std::string &postId, int32_t id);
    Result<CategoryList> getCategoryNames(int32_t id);
    Result<PostTitles> getRecentPostTitles(const std::string &blogId, int32_t count, int32_t id);
    // The publishers to choose from, in the table's order.
    std::vector<PublisherChoice> publisherChoices() const;
    bool configurePublishers();
    // Uploads through the Upload File dialog, one dialog per file, after the
    // image check (a wide JPEG or PNG may be resized into a temporary copy,
    // uploaded under the original's name and deleted after). The uploaded
    // file's address, "" when nothing was uploaded; nullopt when the user
    // chose not to send a picture that cannot be opened.
    std::optional<std::string> uploadFile(const std::string &localFileName);
    // Each line (trimmed) is uploaded in turn and answered by its address;
    // an empty line gives "". A file that was not uploaded (the dialog
    // closed without an upload, the call failed or was cancelled) is
    // offered again until it is uploaded or the user declines; then it
    // gives "".
    std::vector<std::string> uploadFiles(const std::vector<std::string> &fileNames);
    // Shows the Proxy Server dialog; on OK stores its values.
    void configureProxy();
    // The storing step of configureProxy: takes the dialog's values (server
    // trimmed, a port that is no number as 0) and writes "Proxy.ini". The
    // values hold in this process even when the file cannot be written;
    // the user is told then.
    Result<void> storeProxySettings(const ProxyDialogValues &values);

private:
    // Create the caller, execute, keep the texts, raise on a fault.
    RpcResultPtr execute(RpcCaller &caller, const RpcFunctionPtr &call);
    void loadProxySettings();
    // Reads a list answer item by item: only the named members of each
    // struct are read, `read` turns them into a title, and nothing else of
    // the answer is kept (not even whole for diagnosis). Empty when the
    // answer is no list.
    PostTitles readTitles(RpcCaller &caller, const RpcFunctionPtr &call, std::vector<std::string> members,
                          const std::function<void(const RpcStruct &, PostTitle &)> &read);
    MetaWeblogPost readMetaWeblogPost(const RpcStruct &s, bool withCategories);
    // A Blogger 1 call: application key, the first parameter (if any) and
    // the credentials.
    RpcFunctionPtr bloggerFunction(const char *method, const std::string *firstParam) const;
    // A MetaWeblog or Movable Type call: the first parameter and the credentials.
    RpcFunctionPtr metaWeblogFunction(const char *method, const std::string &firstParam) const;
    // mt.getPostCategories and mt.setPostCategories inside a post call,
    // whose failure is that call's: they raise, and answer as the wire did
    // (the list read, the boolean answer).
    MtCategories readPostCategories(const std::string &postId);
    bool sendPostCategories(const std::string &postId, const MtCategories &items);
    RpcStructPtr blogger2Authentication() const;
    // A post call of Blogger 2 or MetaWeblog: the new post's id when
    // `newPost`, else an empty text when the server took the edit; nothing
    // when the answer says no.
    std::optional<std::string> blogger2Send(const char *method, const RpcStructPtr &postStruct, bool publish,
                                            bool newPost);
    std::optional<std::string> metaWeblogSend(const char *method, const std::string &firstParam,
                                              const MetaWeblogPost &post, bool publish, bool newPost);

    // The "<category>" markup of the last Blogger 1 post fetched, by post id:
    // an update gives it back, so the server keeps the post's categories.
    std::pair<std::string, std::string> m_bloggerCategory;
    Publisher m_publisher;
    ProxySettings m_proxy;
    std::string m_appKey;
    PublisherStore *m_publisherStore = nullptr;
    std::string m_lastResponseXml;
    std::string m_lastRequestXml;
};

// The process's instance, or null: created and freed by the data module.
BlogManager *blogManager();
BlogManager *createBlogManager(PublisherStore *store);
void freeBlogManager();

// The blog layer's own exceptions as the user sees them when nobody caught
// them (uncaughtErrorNotice, through the installed notices). Returns false
// (not handled) for every other exception. Meant for setExceptionHook.
bool blogExceptionHandler(std::exception_ptr e);
