#pragma once
// What the blog manager exchanges with its callers: the records read from and
// sent to blog servers, the exceptions it raises, and the supported-API codes
// of a publisher with the API family each kind of operation uses.
// Texts are Windows-1252, like every text of the program.
#include "store_publishing/xmlrpc/XmlRpcCommon.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// --- Exceptions ---------------------------------------------------------------

// Base of the blog manager's own errors; never raised itself.
class EPLRBlogException : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The loaded publisher lacks host, port or end point.
class EPLRCallerException : public EPLRBlogException
{
public:
    using EPLRBlogException::EPLRBlogException;
};

// The server answered with a fault (or the XML-RPC library reported one of
// its own errors 600/601 in the same form).
class EPLRReturnException : public EPLRBlogException
{
public:
    EPLRReturnException(const std::string &faultString, int32_t faultCode)
        : EPLRBlogException(faultString), FaultCode(faultCode) {}
    int32_t FaultCode;
};

inline constexpr const char *CallerNotConfiguredMessage =
    "BlogHost, BlogPort and BlogEndPoint must be defined.";

// --- Supported APIs and API families ---------------------------------------

// The integer stored in Publishers.SupportedAPI.
using TSupportedAPI = int32_t;
namespace SupportedApi {
inline constexpr TSupportedAPI None = 0;
inline constexpr TSupportedAPI Blogger = 1;
inline constexpr TSupportedAPI MetaWebLog = 2;
inline constexpr TSupportedAPI MovableType = 3;
inline constexpr TSupportedAPI Blogger2 = 5;
inline constexpr TSupportedAPI BloggerCom = 10;
inline constexpr TSupportedAPI Blogware = 11;
inline constexpr TSupportedAPI TypePad = 12;
inline constexpr TSupportedAPI WordPress = 13;
inline constexpr TSupportedAPI DairyLand = 14;
inline constexpr TSupportedAPI SquareSpace = 15;
inline constexpr TSupportedAPI BlogHarbor = 16;
inline constexpr TSupportedAPI Drupal = 17;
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

struct TSimpleString
{
    std::string value;
};
using TSimpleStrings = std::vector<TSimpleString>;

struct TBlogger_UserBlog
{
    std::string url;
    std::string blogid;
    std::string blogName;
};
using TBlogger_UserBlogs = std::vector<TBlogger_UserBlog>;

struct TBlogger_GetPost
{
    RpcDateTime dateCreated;
    std::string userid;
    std::string postid;
    std::string title;
    std::string content;
};
using TBlogger_GetPosts = std::vector<TBlogger_GetPost>;

struct TBlogger_UserInfo
{
    std::string userid;
    std::string firstname;
    std::string lastname;
    std::string nickname;
    std::string email;
    std::string url;
};

struct Tmt_CategoryItem
{
    std::string categoryId;
    std::string categoryName;
};
using Tmt_CategoryItems = std::vector<Tmt_CategoryItem>;

struct TmetaWeblog_CategoryItem
{
    std::string description;
    std::string htmlUrl;
    std::string rssUrl;
};
using TmetaWeblog_CategoryItems = std::vector<TmetaWeblog_CategoryItem>;

struct Tmt_GetPostTitle
{
    RpcDateTime dateCreated;
    std::string userid;
    std::string postid;
    std::string title;
};
using Tmt_GetPostTitles = std::vector<Tmt_GetPostTitle>;

struct Tmt_GetPostExtension
{
    std::string mt_excerpt;
    std::string mt_text_more;
    int32_t mt_allow_comments = 0;
    int32_t mt_allow_pings = 0;
    std::string mt_convert_breaks;
    std::string mt_keywords;
    TSimpleStrings mt_tb_ping_urls;
    bool HasExtension = false;
};

struct TmetaWeblog_GetPost
{
    RpcDateTime dateCreated;
    std::string userid;
    std::string postid;
    std::string description;
    std::string title;
    std::string link;
    std::string permaLink;
    Tmt_CategoryItems categories;
    Tmt_GetPostExtension Extension;
};
using TmetaWeblog_GetPosts = std::vector<TmetaWeblog_GetPost>;

// Categories as the windows hand them over and get them back: a name with
// the server's category id, 0 (or -1) for a name without an id.
struct CategoryEntry
{
    std::string name;
    int32_t id = 0;

    friend bool operator==(const CategoryEntry &, const CategoryEntry &) = default;
};
using CategoryList = std::vector<CategoryEntry>;
