#pragma once
// What the blog manager exchanges with its callers: the records read from and
// sent to blog servers, the exceptions raised inside it, and the supported-API codes
// of a publisher with the API family each kind of operation uses.
// Texts are Windows-1252, like every text of the program.
#include "store_publishing/xmlrpc/XmlRpcCommon.h"

#include "platform/network/Http.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// --- Exceptions ---------------------------------------------------------------

// Base of the blog layer's own exceptions, which never leave the blog
// manager's calls (blogErrorOf turns them into a BlogError); never raised
// itself.
class BlogException : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The loaded publisher lacks host, port or end point.
class CallerError : public BlogException
{
public:
    using BlogException::BlogException;
};

// The server answered with a fault (or the XML-RPC library reported one of
// its own errors 600/601 in the same form).
class ServerFaultError : public BlogException
{
public:
    ServerFaultError(const std::string &faultString, int32_t code)
        : BlogException(faultString)
        , faultCode(code)
    {}
    int32_t faultCode;
};

// The caller's own fault for an answer that is empty, cut short or not
// XML-RPC (codes 600 and 601), after the server took the request.
class UnreadableAnswerError : public ServerFaultError
{
public:
    using ServerFaultError::ServerFaultError;
};

// A call that changes the blog ended after its request had gone out whole:
// the answer cut short or missing, the user's Cancel, the answer's size cap,
// a time-out, or a server error status. The server may have done what was
// asked, so the message says so and tells the user to look at the blog
// before trying again. It stays an HttpError of the same cause and status.
class MayHaveTakenEffectError : public http::HttpError
{
public:
    explicit MayHaveTakenEffectError(const http::HttpError &ending);
    // A Cancel that came after the request had gone out is no quiet note:
    // it did not stop the server, and the user is warned as of a failure.
    bool cancelledByUser() const override { return false; }
};

inline constexpr const char *callerNotConfiguredMessage = "BlogHost, BlogPort and BlogEndPoint must be defined.";

// --- Supported APIs and API families ---------------------------------------

// The integer stored in Publishers.SupportedAPI.
using ApiCode = int32_t;
namespace SupportedApi {
inline constexpr ApiCode None = 0;
inline constexpr ApiCode Blogger = 1;
inline constexpr ApiCode MetaWebLog = 2;
inline constexpr ApiCode MovableType = 3;
inline constexpr ApiCode Blogger2 = 5;
inline constexpr ApiCode BloggerCom = 10;
inline constexpr ApiCode Blogware = 11;
inline constexpr ApiCode TypePad = 12;
inline constexpr ApiCode WordPress = 13;
inline constexpr ApiCode DairyLand = 14;
inline constexpr ApiCode SquareSpace = 15;
inline constexpr ApiCode BlogHarbor = 16;
inline constexpr ApiCode Drupal = 17;
} // namespace SupportedApi

// The set of wire calls an operation uses for a publisher.
namespace ApiFamily {
inline constexpr int None = 0;        // not supported
inline constexpr int Blogger1 = 1;    // blogger.*
inline constexpr int MetaWeblog = 2;  // metaWeblog.*, categories named inside the post
inline constexpr int MovableType = 3; // metaWeblog.* with the mt.* category calls
inline constexpr int NoCalls = 4;     // has no calls: operations fail without sending
inline constexpr int Blogger2 = 5;    // blogger2.*
} // namespace ApiFamily

// --- Records ------------------------------------------------------------------
// Field names are those of the XML-RPC struct members they are read from.

struct SimpleString
{
    std::string value;
};
using SimpleStrings = std::vector<SimpleString>;

struct UserBlog
{
    std::string url;
    std::string blogid;
    std::string blogName;
};
using UserBlogs = std::vector<UserBlog>;

struct BloggerPost
{
    RpcDateTime dateCreated;
    std::string userid;
    std::string postid;
    std::string title;
    std::string content;
    // The text of the "<category>" markup a Blogger 1 server puts before the
    // content it lists (WordPress: the category ids), given back on update.
    std::string category;
};
using BloggerPosts = std::vector<BloggerPost>;

struct UserInfo
{
    std::string userid;
    std::string firstname;
    std::string lastname;
    std::string nickname;
    std::string email;
    std::string url;
};

struct MtCategory
{
    std::string categoryId;
    std::string categoryName;
};
using MtCategories = std::vector<MtCategory>;

struct MetaWeblogCategory
{
    std::string description;
    std::string htmlUrl;
    std::string rssUrl;
};
using MetaWeblogCategories = std::vector<MetaWeblogCategory>;

struct PostTitle
{
    RpcDateTime dateCreated;
    std::string userid;
    std::string postid;
    std::string title;
};
using PostTitles = std::vector<PostTitle>;

struct MtPostExtension
{
    std::string mt_excerpt;
    std::string mt_text_more;
    int32_t mt_allow_comments = 0;
    int32_t mt_allow_pings = 0;
    std::string mt_convert_breaks;
    std::string mt_keywords;
    SimpleStrings mt_tb_ping_urls;
    bool hasExtension = false;
};

struct MetaWeblogPost
{
    RpcDateTime dateCreated;
    std::string userid;
    std::string postid;
    std::string description;
    std::string title;
    std::string link;
    std::string permaLink;
    MtCategories categories;
    MtPostExtension extension;
};
using MetaWeblogPosts = std::vector<MetaWeblogPost>;

// Categories as the windows hand them over and get them back: a name with
// the server's category id, 0 (or -1) for a name without an id.
struct CategoryEntry
{
    std::string name;
    int32_t id = 0;

    friend bool operator==(const CategoryEntry &, const CategoryEntry &) = default;
};
using CategoryList = std::vector<CategoryEntry>;
