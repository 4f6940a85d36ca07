#pragma once
// Small helpers shared by the blog API calls: reading members of an answer
// and preparing texts for the wire. Internal to the blog manager.
#include "store_publishing/blog/BlogResult.h"
#include "store_publishing/blog/BlogTypes.h"
#include "store_publishing/xmlrpc/XmlRpcTypes.h"

#include <QLoggingCategory>

#include <string>
#include <string_view>
#include <vector>

Q_DECLARE_LOGGING_CATEGORY(lcBlog)

namespace blogwire {

// What an API family is asked for; each is one wire method of the family
// (wireMethod).
enum class WireCall {
    GetUsersBlogs,
    GetUserInfo,
    GetRecentPosts,
    // The list the titles of recent posts are read from.
    GetRecentPostTitles,
    GetPost,
    NewPost,
    EditPost,
    DeletePost,
    GetCategories,
    GetPostCategories,
    SetPostCategories,
    NewMediaObject,
};

// The XML-RPC method name of `call` in the API family (ApiFamily), from one
// table of (family, call) rows; null when the family has no such call.
const char *wireMethod(int family, WireCall call);

// Whether `method` is the wire method of a call that changes the blog (a
// new, edited or deleted post, its categories set, a media file added) in
// any API family. Such a call is never repeated blindly after an ending
// that leaves its outcome open (MayHaveTakenEffectError).
bool changesTheBlog(std::string_view method);

// Runs an API call's body: an exception of the layers below becomes the
// call's BlogError (blogErrorOf), concerning the wire method.
template<typename Body>
auto callResult(const char *method, Body &&body) -> decltype(body())
{
    try {
        return body();
    } catch (...) {
        return blogErrorOf(std::current_exception(), method);
    }
}

// A readable answer without what was asked for.
inline BlogError unexpectedAnswer(std::string concerns)
{
    return blogError(BlogErrorKind::UnexpectedAnswer, {}, std::move(concerns));
}

// An item's text. Servers send ids (userid, postid, categoryId) as <int>
// where the APIs say string (WordPress does), so an integer reads as its
// decimal text; any other type fails with the library's type error.
std::string itemText(const RpcItem &item);

// A member that must be there: a missing one fails with "Key [name] not found".
std::string requiredText(const RpcStruct &s, std::string_view name);

// The member's date-time when it is present and is a date-time; otherwise
// `value` keeps what it had. An empty member arrives as an empty string, and
// that is no date.
void readDateTime(const RpcStruct &s, std::string_view name, RpcDateTime &value);

// The id a new-post call answered with: a string, or an integer (some
// servers send the id as <int>, and the post exists either way). Empty for
// another answer.
std::string newPostIdOf(const RpcResult &result);

// A body and a title as they go to the server: special characters as
// numeric character references, line breaks removed (a title's line feeds
// become blanks; a body keeps its words apart and its <pre> lines).
std::string wireBody(std::string_view text);
std::string wireTitle(std::string_view text);

// The media type a server should store an upload as, from the name's
// extension; "application/octet-stream" when it is unknown.
std::string mediaTypeOf(std::string_view fileName);

// A list answer: one entry per item of an array, struct items read by
// `read`, other items leaving their entry empty. Empty when the answer is
// no array.
template<typename Entry, typename Read>
std::vector<Entry> readList(const RpcResult &result, Read read)
{
    if (!result.isArray())
        return {};
    const RpcArrayPtr items = result.getArray();
    std::vector<Entry> entries(static_cast<size_t>(items->count()));
    for (int i = 0; i < items->count(); ++i) {
        const RpcItem &item = items->getItem(i);
        if (item.isStruct())
            read(*item.getStruct(), entries[static_cast<size_t>(i)]);
    }
    return entries;
}

} // namespace blogwire
