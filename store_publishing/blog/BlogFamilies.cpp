// The API families side by side: the wire method name of each call of a
// family, one row per (family, call), and the calls each family makes for
// the operations, one row per family. Adding a call or a family is a row
// here; the calls of BloggerApi.cpp and MetaWeblogApi.cpp take their names
// from the first table, the operations of BlogOperations.cpp their calls
// from the second.
#include "store_publishing/blog/BlogFamilies.h"
#include "store_publishing/blog/BlogNotices.h"
#include "store_publishing/blog/BlogWire.h"

#include "platform/text/StringUtils.h"

namespace blogwire {

namespace {

struct WireRow
{
    int family;
    WireCall call;
    const char *method;
};

constexpr WireRow kWireMethods[] = {
    {ApiFamily::Blogger1, WireCall::GetUsersBlogs, "blogger.getUsersBlogs"},
    {ApiFamily::Blogger1, WireCall::GetUserInfo, "blogger.getUserInfo"},
    {ApiFamily::Blogger1, WireCall::GetRecentPosts, "blogger.getRecentPosts"},
    {ApiFamily::Blogger1, WireCall::GetRecentPostTitles, "blogger.getRecentPosts"},
    {ApiFamily::Blogger1, WireCall::GetPost, "blogger.getPost"},
    {ApiFamily::Blogger1, WireCall::NewPost, "blogger.newPost"},
    {ApiFamily::Blogger1, WireCall::EditPost, "blogger.editPost"},
    {ApiFamily::Blogger1, WireCall::DeletePost, "blogger.deletePost"},

    // Blogger 2 lists its posts through Blogger 1 and reads each title with
    // blogger2.getPost.
    {ApiFamily::Blogger2, WireCall::GetRecentPostTitles, "blogger.getRecentPosts"},
    {ApiFamily::Blogger2, WireCall::GetPost, "blogger2.getPost"},
    {ApiFamily::Blogger2, WireCall::NewPost, "blogger2.newPost"},
    {ApiFamily::Blogger2, WireCall::EditPost, "blogger2.editPost"},

    {ApiFamily::MetaWeblog, WireCall::GetRecentPosts, "metaWeblog.getRecentPosts"},
    {ApiFamily::MetaWeblog, WireCall::GetRecentPostTitles, "metaWeblog.getRecentPosts"},
    {ApiFamily::MetaWeblog, WireCall::GetPost, "metaWeblog.getPost"},
    {ApiFamily::MetaWeblog, WireCall::NewPost, "metaWeblog.newPost"},
    {ApiFamily::MetaWeblog, WireCall::EditPost, "metaWeblog.editPost"},
    {ApiFamily::MetaWeblog, WireCall::GetCategories, "metaWeblog.getCategories"},
    {ApiFamily::MetaWeblog, WireCall::NewMediaObject, "metaWeblog.newMediaObject"},

    // Movable Type posts the MetaWeblog way and keeps categories by id.
    {ApiFamily::MovableType, WireCall::GetRecentPosts, "metaWeblog.getRecentPosts"},
    {ApiFamily::MovableType, WireCall::GetRecentPostTitles, "mt.getRecentPostTitles"},
    {ApiFamily::MovableType, WireCall::GetPost, "metaWeblog.getPost"},
    {ApiFamily::MovableType, WireCall::NewPost, "metaWeblog.newPost"},
    {ApiFamily::MovableType, WireCall::EditPost, "metaWeblog.editPost"},
    {ApiFamily::MovableType, WireCall::GetCategories, "mt.getCategoryList"},
    {ApiFamily::MovableType, WireCall::GetPostCategories, "mt.getPostCategories"},
    {ApiFamily::MovableType, WireCall::SetPostCategories, "mt.setPostCategories"},
    {ApiFamily::MovableType, WireCall::NewMediaObject, "metaWeblog.newMediaObject"},
};

} // namespace

const char *wireMethod(int family, WireCall call)
{
    for (const WireRow &row : kWireMethods) {
        if (row.family == family && row.call == call)
            return row.method;
    }
    return nullptr;
}

bool changesTheBlog(std::string_view method)
{
    for (const WireRow &row : kWireMethods) {
        switch (row.call) {
        case WireCall::NewPost:
        case WireCall::EditPost:
        case WireCall::DeletePost:
        case WireCall::SetPostCategories:
        case WireCall::NewMediaObject:
            if (method == row.method)
                return true;
            break;
        default:
            break;
        }
    }
    return false;
}

// --- The operations' calls ---------------------------------------------------

namespace {

BloggerPost bloggerPost(const PostText &p)
{
    BloggerPost post;
    post.title = p.title;
    post.content = p.body;
    return post;
}

Result<std::string> bloggerNew(BlogManager &m, const PostText &p)
{
    return m.bloggerNewPost(m.publisher().blogId, bloggerPost(p), true);
}

Result<void> bloggerEdit(BlogManager &m, const std::string &postId, const PostText &p)
{
    return m.bloggerEditPost(postId, bloggerPost(p), true);
}

Result<std::string> blogger2New(BlogManager &m, const PostText &p)
{
    return m.blogger2NewPost(m.publisher().blogId, bloggerPost(p), true);
}

Result<void> blogger2Edit(BlogManager &m, const std::string &postId, const PostText &p)
{
    return m.blogger2EditPost(m.publisher().blogId, postId, bloggerPost(p), true);
}

// Family 3 sends the categories by id after the post (metaWeblogSend).
Result<std::string> metaWeblogNew(BlogManager &m, const PostText &p)
{
    return m.metaWeblogNewPostEx(m.publisher().blogId, p.title, p.body, p.categories, true, p.keywords);
}

Result<void> metaWeblogEdit(BlogManager &m, const std::string &postId, const PostText &p)
{
    return m.metaWeblogEditPostEx(postId, p.title, p.body, p.categories, true, p.keywords);
}

Result<CategoryList> metaWeblogCategoryNames(BlogManager &m)
{
    const Result<MetaWeblogCategories> items = m.metaWeblogGetCategories(m.publisher().blogId);
    if (!items)
        return items.error();
    CategoryList list;
    for (const MetaWeblogCategory &item : *items)
        list.push_back({item.description, 0});
    return list;
}

Result<CategoryList> mtCategoryNames(BlogManager &m)
{
    const Result<MtCategories> items = m.mtGetCategoryList(m.publisher().blogId);
    if (!items && items.error().kind != BlogErrorKind::UnexpectedAnswer)
        return items.error();
    CategoryList list;
    if (items) {
        for (const MtCategory &item : *items) {
            const int32_t categoryId = strings::toInt32(item.categoryId).value_or(-1);
            if (categoryId >= 0)
                list.push_back({item.categoryName, categoryId});
        }
    }
    // Only categories with ids can be set on a post.
    if (list.empty())
        return unexpectedAnswer(wireMethod(ApiFamily::MovableType, WireCall::GetCategories));
    return list;
}

Result<PostTitles> bloggerTitles(BlogManager &m, const std::string &blog, int32_t count)
{
    return m.bloggerGetRecentPostTitles(blog, count);
}

// Blogger 2 titles are not in the content: each post is fetched.
Result<PostTitles> blogger2Titles(BlogManager &m, const std::string &blog, int32_t count)
{
    Result<PostTitles> titles = m.bloggerGetRecentPostTitles(blog, count);
    if (!titles)
        return titles;
    for (PostTitle &t : *titles) {
        const Result<BloggerPost> post = m.blogger2GetPost(m.publisher().blogId, t.postid);
        if (post) {
            t.title = post->title;
            continue;
        }
        if (post.error().kind == BlogErrorKind::UnexpectedAnswer)
            return post.error();
        // A fetch that fails ends the listing: the user is told, and the
        // titles read so far are shown.
        BlogError error = post.error();
        error.concerns = m.publisher().displayName;
        if (const std::optional<BlogNotice> notice = operationFailureNotice(BlogOperation::RecentPosts, error))
            tellUser(*notice);
        break;
    }
    return titles;
}

// Only the titles are shown: neither the bodies are kept nor the categories
// asked for.
Result<PostTitles> metaWeblogTitles(BlogManager &m, const std::string &blog, int32_t count)
{
    return m.metaWeblogGetRecentPostTitles(blog, count);
}

// Asks for the publisher's own blog (blogId), whichever blog is named.
Result<PostTitles> mtTitles(BlogManager &m, const std::string &, int32_t count)
{
    return m.mtGetRecentPostTitles(m.publisher().blogId, count);
}

const FamilyCalls kFamilyCalls[] = {
    {ApiFamily::Blogger1, bloggerNew, bloggerEdit, nullptr, bloggerTitles},
    {ApiFamily::MetaWeblog, metaWeblogNew, metaWeblogEdit, metaWeblogCategoryNames, metaWeblogTitles},
    {ApiFamily::MovableType, metaWeblogNew, metaWeblogEdit, mtCategoryNames, mtTitles},
    {ApiFamily::Blogger2, blogger2New, blogger2Edit, nullptr, blogger2Titles},
};

} // namespace

const FamilyCalls *familyCalls(int family)
{
    for (const FamilyCalls &calls : kFamilyCalls) {
        if (calls.family == family)
            return &calls;
    }
    return nullptr;
}

} // namespace blogwire
