// The Blogger 1 calls (blogger.*, flat parameters starting with the
// application key) and the struct-based Blogger 2 calls (blogger2.*).
#include "store_publishing/blog/BlogManager.h"
#include "store_publishing/blog/BlogNotices.h"
#include "store_publishing/blog/BlogWire.h"

#include "platform/errors/Failures.h"
#include "platform/text/StringUtils.h"

using blogwire::callResult;
using blogwire::itemText;
using blogwire::requiredText;
using blogwire::unexpectedAnswer;
using blogwire::WireCall;
using blogwire::wireMethod;

namespace {

// A Blogger 1 post has no title parameter. When the post has a title it
// travels in the content as a leading "<title>...</title>" pair, the form
// splitTitle reads back and the form servers such as WordPress take the
// title from. The server's "<category>" markup follows it, as the server
// listed it.
std::string bloggerContent(const BloggerPost &post)
{
    // Built as title, category, body in that order; readBloggerPost takes the title off first and
    // the category after it, so a post read back splits the same way. Example: title "Hi",
    // category "News", body "text" gives "<title>Hi</title><category>News</category>text".
    std::string content;
    if (!post.title.empty())
        content = "<title>" + blogwire::wireTitle(post.title) + "</title>";
    if (!post.category.empty())
        content += "<category>" + post.category + "</category>";
    content += blogwire::wireBody(post.content);
    return content;
}

// Takes a leading "<category>...</category>" pair off the content (after
// the title's), into `category`. Servers put it there for Blogger 1 clients;
// left in the document, text typed at its start would land inside it and
// be dropped by the server.
void splitCategory(std::string &content, std::string &category)
{
    // The markers are upper case and are compared with an upper-cased copy, so "<category>"
    // matches in any letter case; toUpperAscii keeps the length, so positions found in the copy
    // index the original content.
    static constexpr std::string_view kOpen = "<CATEGORY>";
    static constexpr std::string_view kClose = "</CATEGORY>";
    // Leading blanks and line breaks are skipped, unlike splitTitle, so a category after
    // whitespace is still found; content that is all whitespace is left as it is.
    const size_t start = content.find_first_not_of(" \t\r\n");
    if (start == std::string::npos || strings::toUpperAscii(content.substr(start, kOpen.size())) != kOpen)
        return;
    const size_t close = strings::toUpperAscii(content).find(kClose, start + kOpen.size());
    if (close == std::string::npos)
        return;
    // Example: "  <category>News</category>Body" gives start 2 and close 16, so category is the 4
    // characters from 12, "News", and the erase below removes the first 27 characters, leaving
    // "Body".
    category = content.substr(start + kOpen.size(), close - start - kOpen.size());
    // Erasing from 0 also drops the whitespace skipped before the tag; with no closing tag the
    // content stays whole and `category` keeps its value.
    content.erase(0, close + kClose.size());
}

BloggerPost readBloggerPost(const RpcStruct &s)
{
    BloggerPost post;
    blogwire::readDateTime(s, "dateCreated", post.dateCreated);
    post.userid = BlogManager::getStructString(s, "userid");
    post.postid = BlogManager::getStructString(s, "postid");
    // The title is split off before the category, matching the order bloggerContent writes them.
    BlogManager::TitledContent split = BlogManager::splitTitle(BlogManager::getStructString(s, "content"));
    if (split.title)
        post.title = std::move(*split.title);
    splitCategory(split.content, post.category);
    post.content = std::move(split.content);
    return post;
}

// A Blogger 2 post carries its body in "body"; title tags at its start are read as the title, and
// a "title" member, when present, wins over them.
BloggerPost readBlogger2Post(const RpcStruct &s)
{
    BloggerPost post;
    blogwire::readDateTime(s, "dateCreated", post.dateCreated);
    post.postid = BlogManager::getStructString(s, "postid");
    BlogManager::TitledContent split = BlogManager::splitTitle(BlogManager::getStructString(s, "body"));
    if (split.title)
        post.title = std::move(*split.title);
    if (s.hasName("title"))
        post.title = itemText(s.getItemByName("title"));
    post.content = std::move(split.content);
    return post;
}

// `postId` is null for a new post, so no "postID" member goes out; the title is sent both at the
// top level and inside "postOptions".
RpcStructPtr blogger2PostStruct(const std::string *postId, const std::string &blog, const BloggerPost &post)
{
    const std::string title = blogwire::wireTitle(post.title);
    auto s = std::make_shared<RpcStruct>();
    if (postId)
        s->addString("postID", *postId);
    s->addString("blogID", blog);
    s->addString("body", blogwire::wireBody(post.content));
    s->addString("title", title);
    auto options = std::make_shared<RpcStruct>();
    options->addString("title", title);
    s->addStruct("postOptions", options);
    return s;
}

} // namespace

// The title tag must be the very first characters: no whitespace is skipped. "<Title>A</title>B"
// gives title "A" and content "B"; without a closing tag the whole content comes back with no
// title.
BlogManager::TitledContent BlogManager::splitTitle(std::string_view content)
{
    static constexpr std::string_view kOpen = "<TITLE>";
    static constexpr std::string_view kClose = "</TITLE>";
    const std::string upper = strings::toUpperAscii(content);
    if (upper.compare(0, kOpen.size(), kOpen) != 0)
        return {std::nullopt, std::string(content)};
    // The search runs on the upper-cased copy, whose positions match `content` because case
    // folding keeps the length.
    const size_t close = upper.find(kClose);
    if (close == std::string::npos)
        return {std::nullopt, std::string(content)};
    return {std::string(content.substr(kOpen.size(), close - kOpen.size())),
            std::string(content.substr(close + kClose.size()))};
}

// Blogger 1 parameters are positional: application key, then the blog or post id when there is
// one, then the credentials; callers append the call's remaining parameters after these.
RpcFunctionPtr BlogManager::bloggerFunction(const char *method, const std::string *firstParam) const
{
    auto call = newFunction(method);
    addAppKey(call);
    if (firstParam)
        call->addString(*firstParam);
    addCredentials(call);
    return call;
}

Result<UserBlogs> BlogManager::bloggerGetUsersBlogs()
{
    const char *method = wireMethod(ApiFamily::Blogger1, WireCall::GetUsersBlogs);
    return callResult(method, [&]() -> Result<UserBlogs> {
        auto caller = createCaller();
        auto call = bloggerFunction(method, nullptr);
        // Each struct item needs url, blogid and blogName; a missing one throws, and callResult
        // turns that into the call's BlogError. An answer that is no array, or an empty array,
        // gives no blogs.
        UserBlogs blogs = blogwire::readList<UserBlog>(*execute(*caller, call), [](const RpcStruct &s, UserBlog &blog) {
            blog.url = requiredText(s, "url");
            blog.blogid = requiredText(s, "blogid");
            blog.blogName = requiredText(s, "blogName");
        });
        if (blogs.empty())
            return unexpectedAnswer(method);
        return blogs;
    });
}

Result<BloggerPosts> BlogManager::bloggerGetRecentPosts(const std::string &blog, int32_t count)
{
    const char *method = wireMethod(ApiFamily::Blogger1, WireCall::GetRecentPosts);
    return callResult(method, [&]() -> Result<BloggerPosts> {
        auto caller = createCaller();
        // Answers that carry post bodies get the post-sized answer limit (rpcMaxPostAnswerBytes)
        // instead of the caller's default.
        caller->maxAnswerBytes = rpcMaxPostAnswerBytes;
        auto call = bloggerFunction(method, &blog);
        call->addInteger(count);
        BloggerPosts posts = blogwire::readList<BloggerPost>(*execute(*caller, call),
                                                             [](const RpcStruct &s, BloggerPost &post) {
                                                                 post = readBloggerPost(s);
                                                             });
        if (posts.empty())
            return unexpectedAnswer(method);
        return posts;
    });
}

Result<PostTitles> BlogManager::bloggerGetRecentPostTitles(const std::string &blog, int32_t count)
{
    const char *method = wireMethod(ApiFamily::Blogger1, WireCall::GetRecentPostTitles);
    return callResult(method, [&]() -> Result<PostTitles> {
        auto caller = createCaller();
        auto call = bloggerFunction(method, &blog);
        call->addInteger(count);
        // The title list reads each item through readBloggerPost, so a Blogger 1 title comes out
        // of the "<title>" tags at the start of the content.
        PostTitles titles = readTitles(
            *caller, call, {"dateCreated", "userid", "postid", "content"}, [](const RpcStruct &s, PostTitle &t) {
                BloggerPost post = readBloggerPost(s);
                t = {post.dateCreated, std::move(post.userid), std::move(post.postid), std::move(post.title)};
            });
        if (titles.empty())
            return unexpectedAnswer(method);
        return titles;
    });
}

Result<BloggerPost> BlogManager::bloggerGetPost(const std::string &postId)
{
    const char *method = wireMethod(ApiFamily::Blogger1, WireCall::GetPost);
    return callResult(method, [&]() -> Result<BloggerPost> {
        auto caller = createCaller();
        caller->maxAnswerBytes = rpcMaxPostAnswerBytes;
        auto call = bloggerFunction(method, &postId);
        const RpcResultPtr result = execute(*caller, call);
        if (!result->isStruct())
            return unexpectedAnswer(method);
        BloggerPost post = readBloggerPost(*result->getStruct());
        // Remembers the category stripped from this post, with its id, so that bloggerEditPost can
        // put it back when the edited post names none.
        m_bloggerCategory = {postId, post.category};
        return post;
    });
}

Result<std::string> BlogManager::bloggerNewPost(const std::string &blog, const BloggerPost &post, bool publish)
{
    const char *method = wireMethod(ApiFamily::Blogger1, WireCall::NewPost);
    return callResult(method, [&]() -> Result<std::string> {
        auto caller = createCaller();
        auto call = bloggerFunction(method, &blog);
        call->addString(bloggerContent(post));
        call->addBoolean(publish);
        std::string newPostId = blogwire::newPostIdOf(*execute(*caller, call));
        if (newPostId.empty())
            return unexpectedAnswer(method);
        return newPostId;
    });
}

Result<void> BlogManager::bloggerEditPost(const std::string &postId, const BloggerPost &post, bool publish)
{
    const char *method = wireMethod(ApiFamily::Blogger1, WireCall::EditPost);
    return callResult(method, [&]() -> Result<void> {
        auto caller = createCaller();
        auto call = bloggerFunction(method, &postId);
        BloggerPost sent = post;
        // The remembered category is used only for the same post id; editing any other post
        // without a category sends no category markup.
        if (sent.category.empty() && m_bloggerCategory.first == postId)
            sent.category = m_bloggerCategory.second;
        call->addString(bloggerContent(sent));
        call->addBoolean(publish);
        if (!resultAsBoolean(execute(*caller, call)))
            return unexpectedAnswer(method);
        return {};
    });
}

Result<void> BlogManager::bloggerDeletePost(const std::string &postId)
{
    const char *method = wireMethod(ApiFamily::Blogger1, WireCall::DeletePost);
    return callResult(method, [&]() -> Result<void> {
        auto caller = createCaller();
        auto call = bloggerFunction(method, &postId);
        // The trailing boolean parameter of the delete call, always sent as true here.
        call->addBoolean(true);
        if (!resultAsBoolean(execute(*caller, call)))
            return unexpectedAnswer(method);
        return {};
    });
}

Result<UserInfo> BlogManager::bloggerGetUserInfo()
{
    const char *method = wireMethod(ApiFamily::Blogger1, WireCall::GetUserInfo);
    return callResult(method, [&]() -> Result<UserInfo> {
        auto caller = createCaller();
        auto call = bloggerFunction(method, nullptr);
        const RpcResultPtr result = execute(*caller, call);
        if (!result->isStruct())
            return unexpectedAnswer(method);
        const RpcStructPtr s = result->getStruct();
        UserInfo info;
        info.userid = getStructString(*s, "userid");
        info.firstname = getStructString(*s, "firstname");
        info.lastname = getStructString(*s, "lastname");
        info.nickname = getStructString(*s, "nickname");
        info.email = getStructString(*s, "email");
        info.url = getStructString(*s, "url");
        return info;
    });
}

Result<void> BlogManager::testLogin()
{
    // getUserInfo serves as the login probe: any answer it can read counts as a successful login.
    const Result<UserInfo> info = bloggerGetUserInfo();
    if (info)
        return {};
    // The user is told only when operationFailureNotice gives a notice for this error; the error
    // is returned either way.
    if (const std::optional<BlogNotice> notice = operationFailureNotice(BlogOperation::Login, info.error()))
        tellUser(*notice);
    return info.error();
}

RpcStructPtr BlogManager::blogger2Authentication() const
{
    // Blogger 2 sends user name, password and application key together as one struct in place of
    // Blogger 1's flat parameters.
    auto s = std::make_shared<RpcStruct>();
    s->addString("username", publisher().userName);
    s->addString("password", publisher().password);
    s->addString("appkey", appKey());
    return s;
}

// The answer is the new post id for a new post, "" for an edit the server answered true, and
// nullopt when the answer is not usable; exceptions are left to the caller's callResult.
std::optional<std::string> BlogManager::blogger2Send(const char *method, const RpcStructPtr &postStruct, bool publish,
                                                     bool newPost)
{
    auto caller = createCaller();
    auto call = newFunction(method);
    call->addStruct(blogger2Authentication());
    call->addStruct(postStruct);
    auto publishStruct = std::make_shared<RpcStruct>();
    publishStruct->addBoolean("doPublish", publish);
    // The three structs go in fixed order: authentication, the post, then the publish flag under
    // "doPublish".
    call->addStruct(publishStruct);
    const RpcResultPtr result = execute(*caller, call);
    if (newPost) {
        std::string newPostId = blogwire::newPostIdOf(*result);
        if (newPostId.empty())
            return std::nullopt;
        return newPostId;
    }
    if (!resultAsBoolean(result))
        return std::nullopt;
    return std::string();
}

Result<std::string> BlogManager::blogger2NewPost(const std::string &blog, const BloggerPost &post, bool publish)
{
    const char *method = wireMethod(ApiFamily::Blogger2, WireCall::NewPost);
    return callResult(method, [&]() -> Result<std::string> {
        std::optional<std::string> newPostId = blogger2Send(method, blogger2PostStruct(nullptr, blog, post), publish,
                                                            true);
        if (!newPostId)
            return unexpectedAnswer(method);
        return std::move(*newPostId);
    });
}

Result<void> BlogManager::blogger2EditPost(const std::string &blog, const std::string &postId, const BloggerPost &post,
                                           bool publish)
{
    const char *method = wireMethod(ApiFamily::Blogger2, WireCall::EditPost);
    return callResult(method, [&]() -> Result<void> {
        if (!blogger2Send(method, blogger2PostStruct(&postId, blog, post), publish, false))
            return unexpectedAnswer(method);
        return {};
    });
}

Result<BloggerPost> BlogManager::blogger2GetPost(const std::string &blog, const std::string &postId)
{
    const char *method = wireMethod(ApiFamily::Blogger2, WireCall::GetPost);
    return callResult(method, [&]() -> Result<BloggerPost> {
        auto caller = createCaller();
        caller->maxAnswerBytes = rpcMaxPostAnswerBytes;
        auto call = newFunction(method);
        call->addStruct(blogger2Authentication());
        // The post to read is named by a struct holding post id and blog id, following the
        // authentication struct.
        auto which = std::make_shared<RpcStruct>();
        which->addString("postID", postId);
        which->addString("blogID", blog);
        call->addStruct(which);
        const RpcResultPtr result = execute(*caller, call);
        if (!result->isStruct())
            return unexpectedAnswer(method);
        return readBlogger2Post(*result->getStruct());
    });
}
