// The Blogger 1 calls (blogger.*, flat parameters starting with the
// application key) and the struct-based Blogger 2 calls (blogger2.*).
#include "store_publishing/BlogManager.h"
#include "store_publishing/BlogNotices.h"
#include "store_publishing/BlogWire.h"

#include "platform/errors/Failures.h"
#include "platform/text/StringUtils.h"

using blogwire::itemText;
using blogwire::requiredText;

namespace {

// A Blogger 1 post has no title parameter. When the post has a title it
// travels in the content as a leading "<title>...</title>" pair, the form
// splitTitle reads back and the form servers such as WordPress take the
// title from. The server's "<category>" markup follows it, as the server
// listed it.
std::string bloggerContent(const BloggerPost &post)
{
    // Builds the single content string a Blogger 1 call carries. For title T, category C and body
    // B it is "<title>" + wireTitle(T) + "</title><category>" + C + "</category>" + wireBody(B),
    // and each tag pair is left out when its text is empty. The category is sent as read, not
    // through wireTitle or wireBody.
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
    static constexpr std::string_view kOpen = "<CATEGORY>";
    static constexpr std::string_view kClose = "</CATEGORY>";
    // Blanks before the pair are allowed. For "  <Category>News</category>Text", start is 2, the
    // close is found at 16, category becomes "News" and the erase from 0 to 27 leaves "Text",
    // blanks included.
    const size_t start = content.find_first_not_of(" \t\r\n");
    // The match ignores case, so a server's "<Category>" is taken like "<category>". Content
    // without the opening tag at its start is left alone.
    if (start == std::string::npos || strings::toUpperAscii(content.substr(start, kOpen.size())) != kOpen)
        return;
    // The whole content is upper-cased only to search it. ASCII upper-casing keeps every byte in
    // place, so the positions found index the original content.
    const size_t close = strings::toUpperAscii(content).find(kClose, start + kOpen.size());
    // An unclosed pair leaves both content and category as they were.
    if (close == std::string::npos)
        return;
    category = content.substr(start + kOpen.size(), close - start - kOpen.size());
    content.erase(0, close + kClose.size());
}

// Reads one blogger.* post struct. The title and category come out of the content, not from
// members of their own.
void readBloggerPost(const RpcStruct &s, BloggerPost &post)
{
    blogwire::readDateTime(s, "dateCreated", post.dateCreated);
    post.userid = BlogManager::getStructString(s, "userid");
    post.postid = BlogManager::getStructString(s, "postid");
    std::string content = BlogManager::getStructString(s, "content");
    // Content without a leading <title> pair leaves the caller's title.
    BlogManager::splitTitle(content, post.title);
    // Runs after splitTitle, because the category pair follows the title pair and is only at the
    // start once the title has been taken off.
    splitCategory(content, post.category);
    post.content = content;
}

// Reads a blogger2.* post. No userid is read, and the category is left untouched.
void readBlogger2Post(const RpcStruct &s, BloggerPost &post)
{
    blogwire::readDateTime(s, "dateCreated", post.dateCreated);
    post.postid = BlogManager::getStructString(s, "postid");
    std::string body = BlogManager::getStructString(s, "body");
    BlogManager::splitTitle(body, post.title);
    // A "title" member, when the server sends one, wins over a title found in the body.
    if (s.hasName("title"))
        post.title = itemText(s.getItemByName("title"));
    post.content = body;
}

// Builds the post struct for blogger2.newPost (postId null) and blogger2.editPost. Only an edit
// carries "postID". The title is sent twice, as a member and inside "postOptions".
RpcStructPtr blogger2PostStruct(const std::string *postId, const std::string &blog,
                              const BloggerPost &post)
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

// Unlike splitCategory, this needs "<title>" (any case) as the very first bytes, with no leading
// blanks. For "<TITLE>Hi</TITLE>Body", close is 9, title becomes "Hi" and content becomes "Body".
// Without the opening tag or its close, both arguments are unchanged.
void BlogManager::splitTitle(std::string &content, std::string &title)
{
    static constexpr std::string_view kOpen = "<TITLE>";
    static constexpr std::string_view kClose = "</TITLE>";
    const std::string upper = strings::toUpperAscii(content);
    if (upper.compare(0, kOpen.size(), kOpen) != 0)
        return;
    const size_t close = upper.find(kClose);
    if (close == std::string::npos)
        return;
    title = content.substr(kOpen.size(), close - kOpen.size());
    content.erase(0, close + kClose.size());
}

// Lays out the flat blogger.* parameters in their required order: application key, then the blog
// or post id when given, then user name and password. Callers append any further parameters after
// this.
RpcFunctionPtr BlogManager::bloggerFunction(const char *method, const std::string *firstParam) const
{
    auto call = newFunction(method);
    addAppKey(call);
    if (firstParam)
        call->addString(*firstParam);
    addCredentials(call);
    return call;
}

bool BlogManager::bloggerGetUsersBlogs(UserBlogs &blogs)
{
    blogs.clear();
    auto caller = createCaller();
    auto call = bloggerFunction("blogger.getUsersBlogs", nullptr);
    // Each entry of the answer's list must carry url, blogid and blogName, read through
    // requiredText.
    return blogwire::readList(*execute(*caller, call), blogs, [](const RpcStruct &s, UserBlog &blog) {
        blog.url = requiredText(s, "url");
        blog.blogid = requiredText(s, "blogid");
        blog.blogName = requiredText(s, "blogName");
    });
}

bool BlogManager::bloggerGetRecentPosts(const std::string &blog, int32_t count,
                                             BloggerPosts &posts)
{
    posts.clear();
    auto caller = createCaller();
    auto call = bloggerFunction("blogger.getRecentPosts", &blog);
    call->addInteger(count);
    return blogwire::readList(*execute(*caller, call), posts, readBloggerPost);
}

bool BlogManager::bloggerGetRecentPostTitles(const std::string &blog, int32_t count, PostTitles &titles)
{
    titles.clear();
    auto caller = createCaller();
    auto call = bloggerFunction("blogger.getRecentPosts", &blog);
    call->addInteger(count);
    // Reuses readBloggerPost, so each listed title is the one split out of the post's content. The
    // category is read but dropped.
    return readTitles(*caller, call, {"dateCreated", "userid", "postid", "content"}, titles,
                      [](const RpcStruct &s, PostTitle &t) {
                          BloggerPost post;
                          readBloggerPost(s, post);
                          t = {post.dateCreated, std::move(post.userid), std::move(post.postid),
                               std::move(post.title)};
                      });
}

bool BlogManager::bloggerGetPost(const std::string &postId, BloggerPost &post)
{
    auto caller = createCaller();
    // A single post's answer may be larger, so this caller's limit is set to
    // rpcMaxPostAnswerBytes.
    caller->maxAnswerBytes = rpcMaxPostAnswerBytes;
    auto call = bloggerFunction("blogger.getPost", &postId);
    const RpcResultPtr result = execute(*caller, call);
    // An answer that is not a struct is reported as false rather than raised.
    if (!result->isStruct())
        return false;
    readBloggerPost(*result->getStruct(), post);
    // Remembers the category of this one post, the last one read. bloggerEditPost sends it back
    // for the same post id.
    m_bloggerCategory = {postId, post.category};
    return true;
}

bool BlogManager::bloggerNewPost(const std::string &blog, const BloggerPost &post,
                                      std::string &newPostId, bool publish)
{
    newPostId.clear();
    auto caller = createCaller();
    auto call = bloggerFunction("blogger.newPost", &blog);
    call->addString(bloggerContent(post));
    call->addBoolean(publish);
    return blogwire::readNewPostId(*execute(*caller, call), newPostId);
}

bool BlogManager::bloggerEditPost(const std::string &postId, const BloggerPost &post,
                                       bool publish)
{
    auto caller = createCaller();
    auto call = bloggerFunction("blogger.editPost", &postId);
    BloggerPost sent = post;
    // A post edited without a category keeps the "<category>" markup the server gave it when it
    // was read. The remembered category applies only when postId matches the last post read by
    // bloggerGetPost.
    if (sent.category.empty() && m_bloggerCategory.first == postId)
        sent.category = m_bloggerCategory.second;
    call->addString(bloggerContent(sent));
    call->addBoolean(publish);
    return resultAsBoolean(execute(*caller, call));
}

bool BlogManager::bloggerDeletePost(const std::string &postId)
{
    auto caller = createCaller();
    auto call = bloggerFunction("blogger.deletePost", &postId);
    // The trailing true is blogger.deletePost's publish flag.
    call->addBoolean(true);
    return resultAsBoolean(execute(*caller, call));
}

// A failed call raises from execute. An answer that is not a struct returns false, and info is
// then left unchanged.
bool BlogManager::bloggerGetUserInfo(UserInfo &info)
{
    auto caller = createCaller();
    auto call = bloggerFunction("blogger.getUserInfo", nullptr);
    const RpcResultPtr result = execute(*caller, call);
    if (!result->isStruct())
        return false;
    const RpcStructPtr s = result->getStruct();
    info.userid = getStructString(*s, "userid");
    info.firstname = getStructString(*s, "firstname");
    info.lastname = getStructString(*s, "lastname");
    info.nickname = getStructString(*s, "nickname");
    info.email = getStructString(*s, "email");
    info.url = getStructString(*s, "url");
    return true;
}

// Checks the publisher's login with blogger.getUserInfo. An answer of the wrong shape and a raised
// exception both become a BlogError. Either one is shown through the Login notice and returned.
Result<void> BlogManager::testLogin()
{
    BlogError error;
    try {
        UserInfo info;
        if (bloggerGetUserInfo(info))
            return {};
        error = blogError(BlogErrorKind::UnexpectedAnswer, {}, "blogger.getUserInfo");
    } catch (...) {
        error = blogErrorOf(std::current_exception(), "blogger.getUserInfo");
    }
    if (const std::optional<BlogNotice> notice = operationFailureNotice(BlogOperation::Login, error))
        tellUser(*notice);
    return error;
}

// The blogger2.* calls pass credentials and application key as one struct instead of as flat
// parameters.
RpcStructPtr BlogManager::blogger2Authentication() const
{
    auto s = std::make_shared<RpcStruct>();
    s->addString("username", publisher().userName);
    s->addString("password", publisher().password);
    s->addString("appkey", appKey());
    return s;
}

// Sends three structs in order: authentication, post, and the doPublish flag. A non-null newPostId
// reads the new id from the answer; otherwise the answer is read as a boolean.
bool BlogManager::blogger2Send(const char *method, const RpcStructPtr &postStruct, bool publish,
                                   std::string *newPostId)
{
    auto caller = createCaller();
    auto call = newFunction(method);
    call->addStruct(blogger2Authentication());
    call->addStruct(postStruct);
    auto publishStruct = std::make_shared<RpcStruct>();
    publishStruct->addBoolean("doPublish", publish);
    call->addStruct(publishStruct);
    const RpcResultPtr result = execute(*caller, call);
    if (newPostId)
        return blogwire::readNewPostId(*result, *newPostId);
    return resultAsBoolean(result);
}

bool BlogManager::blogger2NewPost(const std::string &blog, const BloggerPost &post,
                                       std::string &newPostId, bool publish)
{
    newPostId.clear();
    return blogger2Send("blogger2.newPost", blogger2PostStruct(nullptr, blog, post), publish,
                        &newPostId);
}

bool BlogManager::blogger2EditPost(const std::string &blog, const std::string &postId,
                                        const BloggerPost &post, bool publish)
{
    return blogger2Send("blogger2.editPost", blogger2PostStruct(&postId, blog, post), publish,
                        nullptr);
}

// Asks for the post by postID and blogID, with the same enlarged answer limit as bloggerGetPost.
bool BlogManager::blogger2GetPost(const std::string &blog, const std::string &postId,
                                       BloggerPost &post)
{
    auto caller = createCaller();
    caller->maxAnswerBytes = rpcMaxPostAnswerBytes;
    auto call = newFunction("blogger2.getPost");
    call->addStruct(blogger2Authentication());
    auto which = std::make_shared<RpcStruct>();
    which->addString("postID", postId);
    which->addString("blogID", blog);
    call->addStruct(which);
    const RpcResultPtr result = execute(*caller, call);
    if (!result->isStruct())
        return false;
    readBlogger2Post(*result->getStruct(), post);
    return true;
}
