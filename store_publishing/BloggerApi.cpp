// The Blogger 1 calls (blogger.*, flat parameters starting with the
// application key) and the struct-based Blogger 2 calls (blogger2.*).
#include "store_publishing/BlogManager.h"
#include "store_publishing/BlogWire.h"

#include "platform/ErrorHandling.h"
#include "platform/MessageService.h"
#include "platform/Rtl.h"

using blogwire::itemText;
using blogwire::requiredText;

namespace {

// A Blogger 1 post has no title parameter. When the post has a title it
// travels in the content as a leading "<title>...</title>" pair, the form
// SplitTitle reads back and the form servers such as WordPress take the
// title from.
std::string bloggerContent(const TBlogger_GetPost &post)
{
    std::string content;
    if (!post.title.empty())
        content = "<title>" + blogwire::wireTitle(post.title) + "</title>";
    content += blogwire::wireBody(post.content);
    return content;
}

void readBloggerPost(const TRpcStruct &s, TBlogger_GetPost &post)
{
    blogwire::readDateTime(s, "dateCreated", post.dateCreated);
    post.userid = TPLRBlogManager::GetStructString(s, "userid");
    post.postid = TPLRBlogManager::GetStructString(s, "postid");
    std::string content = TPLRBlogManager::GetStructString(s, "content");
    // Content without a leading <title> pair leaves the caller's title.
    TPLRBlogManager::SplitTitle(content, post.title);
    post.content = content;
}

void readBlogger2Post(const TRpcStruct &s, TBlogger_GetPost &post)
{
    blogwire::readDateTime(s, "dateCreated", post.dateCreated);
    post.postid = TPLRBlogManager::GetStructString(s, "postid");
    std::string body = TPLRBlogManager::GetStructString(s, "body");
    TPLRBlogManager::SplitTitle(body, post.title);
    if (s.HasName("title"))
        post.title = itemText(s.GetItemByName("title"));
    post.content = body;
}

IRpcStruct blogger2PostStruct(const std::string *postId, const std::string &blogId,
                              const TBlogger_GetPost &post)
{
    const std::string title = blogwire::wireTitle(post.title);
    auto s = std::make_shared<TRpcStruct>();
    if (postId)
        s->AddString("postID", *postId);
    s->AddString("blogID", blogId);
    s->AddString("body", blogwire::wireBody(post.content));
    s->AddString("title", title);
    auto options = std::make_shared<TRpcStruct>();
    options->AddString("title", title);
    s->AddStruct("postOptions", options);
    return s;
}

} // namespace

void TPLRBlogManager::SplitTitle(std::string &content, std::string &title)
{
    static constexpr std::string_view kOpen = "<TITLE>";
    static constexpr std::string_view kClose = "</TITLE>";
    const std::string upper = rtl::upperCase(content);
    if (upper.compare(0, kOpen.size(), kOpen) != 0)
        return;
    const size_t close = upper.find(kClose);
    if (close == std::string::npos)
        return;
    title = content.substr(kOpen.size(), close - kOpen.size());
    content.erase(0, close + kClose.size());
}

IRpcFunction TPLRBlogManager::bloggerFunction(const char *method, const std::string *firstParam) const
{
    auto call = NewFunction(method);
    AddAppKey(call);
    if (firstParam)
        call->AddString(*firstParam);
    AddCredentials(call);
    return call;
}

bool TPLRBlogManager::Blogger_GetUsersBlogs(TBlogger_UserBlogs &blogs)
{
    blogs.clear();
    auto caller = CreateCaller();
    auto call = bloggerFunction("blogger.getUsersBlogs", nullptr);
    return blogwire::readList(*execute(*caller, call), blogs, [](const TRpcStruct &s, TBlogger_UserBlog &blog) {
        blog.url = requiredText(s, "url");
        blog.blogid = requiredText(s, "blogid");
        blog.blogName = requiredText(s, "blogName");
    });
}

bool TPLRBlogManager::Blogger_GetRecentPosts(const std::string &blogId, int32_t count,
                                             TBlogger_GetPosts &posts)
{
    posts.clear();
    auto caller = CreateCaller();
    auto call = bloggerFunction("blogger.getRecentPosts", &blogId);
    call->AddInteger(count);
    return blogwire::readList(*execute(*caller, call), posts, readBloggerPost);
}

bool TPLRBlogManager::Blogger_GetPost(const std::string &postId, TBlogger_GetPost &post)
{
    auto caller = CreateCaller();
    auto call = bloggerFunction("blogger.getPost", &postId);
    const IRpcResult result = execute(*caller, call);
    if (!result->IsStruct())
        return false;
    readBloggerPost(*result->GetStruct(), post);
    return true;
}

bool TPLRBlogManager::Blogger_NewPost(const std::string &blogId, const TBlogger_GetPost &post,
                                      std::string &newPostId, bool publish)
{
    newPostId.clear();
    auto caller = CreateCaller();
    auto call = bloggerFunction("blogger.newPost", &blogId);
    call->AddString(bloggerContent(post));
    call->AddBoolean(publish);
    return blogwire::readNewPostId(*execute(*caller, call), newPostId);
}

bool TPLRBlogManager::Blogger_EditPost(const std::string &postId, const TBlogger_GetPost &post,
                                       bool publish)
{
    auto caller = CreateCaller();
    auto call = bloggerFunction("blogger.editPost", &postId);
    call->AddString(bloggerContent(post));
    call->AddBoolean(publish);
    return ResultAsBoolean(execute(*caller, call));
}

bool TPLRBlogManager::Blogger_DeletePost(const std::string &postId)
{
    auto caller = CreateCaller();
    auto call = bloggerFunction("blogger.deletePost", &postId);
    call->AddBoolean(true);
    return ResultAsBoolean(execute(*caller, call));
}

bool TPLRBlogManager::Blogger_GetUserInfo(TBlogger_UserInfo &info)
{
    auto caller = CreateCaller();
    auto call = bloggerFunction("blogger.getUserInfo", nullptr);
    const IRpcResult result = execute(*caller, call);
    if (!result->IsStruct())
        return false;
    const IRpcStruct s = result->GetStruct();
    info.userid = GetStructString(*s, "userid");
    info.firstname = GetStructString(*s, "firstname");
    info.lastname = GetStructString(*s, "lastname");
    info.nickname = GetStructString(*s, "nickname");
    info.email = GetStructString(*s, "email");
    info.url = GetStructString(*s, "url");
    return true;
}

bool TPLRBlogManager::TestLogin()
{
    try {
        TBlogger_UserInfo info;
        if (Blogger_GetUserInfo(info))
            return true;
        // The server answered, but not with the user's details: say so,
        // rather than leave the user with a bare "Unable to Login.".
        messageDlg(MsgKind::Error, "The server did not answer the login with the user's details; "
                                   "check the server type and the EndPoint.");
        return false;
    } catch (...) {
        messageDlg(MsgKind::Error, exceptionMessage(std::current_exception()));
        return false;
    }
}

IRpcStruct TPLRBlogManager::blogger2Authentication() const
{
    auto s = std::make_shared<TRpcStruct>();
    s->AddString("username", m_userName);
    s->AddString("password", m_password);
    s->AddString("appkey", AppKey);
    return s;
}

bool TPLRBlogManager::blogger2Send(const char *method, const IRpcStruct &postStruct, bool publish,
                                   std::string *newPostId)
{
    auto caller = CreateCaller();
    auto call = NewFunction(method);
    call->AddStruct(blogger2Authentication());
    call->AddStruct(postStruct);
    auto publishStruct = std::make_shared<TRpcStruct>();
    publishStruct->AddBoolean("doPublish", publish);
    call->AddStruct(publishStruct);
    const IRpcResult result = execute(*caller, call);
    if (newPostId)
        return blogwire::readNewPostId(*result, *newPostId);
    return ResultAsBoolean(result);
}

bool TPLRBlogManager::Blogger2_NewPost(const std::string &blogId, const TBlogger_GetPost &post,
                                       std::string &newPostId, bool publish)
{
    newPostId.clear();
    return blogger2Send("blogger2.newPost", blogger2PostStruct(nullptr, blogId, post), publish,
                        &newPostId);
}

bool TPLRBlogManager::Blogger2_EditPost(const std::string &blogId, const std::string &postId,
                                        const TBlogger_GetPost &post, bool publish)
{
    return blogger2Send("blogger2.editPost", blogger2PostStruct(&postId, blogId, post), publish,
                        nullptr);
}

bool TPLRBlogManager::Blogger2_GetPost(const std::string &blogId, const std::string &postId,
                                       TBlogger_GetPost &post)
{
    auto caller = CreateCaller();
    auto call = NewFunction("blogger2.getPost");
    call->AddStruct(blogger2Authentication());
    auto which = std::make_shared<TRpcStruct>();
    which->AddString("postID", postId);
    which->AddString("blogID", blogId);
    call->AddStruct(which);
    const IRpcResult result = execute(*caller, call);
    if (!result->IsStruct())
        return false;
    readBlogger2Post(*result->GetStruct(), post);
    return true;
}
