#include "store_publishing/blog/BlogNotices.h"

#include "platform/text/StringUtils.h"

namespace {

BlogNotices &noticeSlot()
{
    static BlogNotices notices;
    return notices;
}

// An answer that holds no list (or an empty one) is told, not swallowed.
constexpr const char *kNoCategories = "The server listed no categories.";
constexpr const char *kNoRecentPosts = "The server listed no recent posts.";

// The words of an operation whose call answered with nothing of what was
// asked, or whose publisher's API has no such call.
std::optional<std::string> emptyAnswerText(BlogOperation operation, BlogErrorKind kind)
{
    const bool unsupported = kind == BlogErrorKind::NotSupported;
    switch (operation) {
    case BlogOperation::Publish:
        return "Unknown error publishing content.";
    case BlogOperation::Update:
        return "Unknown error Editing content.";
    case BlogOperation::Categories:
        return unsupported ? "Categories not supported by your current API." : kNoCategories;
    case BlogOperation::RecentPosts:
        return unsupported ? "Recent posts not supported by your current API." : kNoRecentPosts;
    case BlogOperation::Login:
        // The server answered, but not with the user's details: say so,
        // rather than leave the user with a bare "Unable to Login.".
        return "The server did not answer the login with the user's details; "
               "check the server type and the EndPoint.";
    case BlogOperation::Delete:
    case BlogOperation::Upload:
    case BlogOperation::ProxySettings:
        break;
    }
    return std::nullopt;
}

} // namespace

std::optional<BlogNotice> operationFailureNotice(BlogOperation operation, const BlogError &error)
{
    // No publisher chosen, or one without host, port or end point.
    if (error.kind == BlogErrorKind::NotConfigured && error.message.empty())
        return BlogNotice{BlogNoticeKind::Plain, "Please configure a publisher."};
    if (error.kind == BlogErrorKind::UnexpectedAnswer || error.kind == BlogErrorKind::NotSupported) {
        if (const std::optional<std::string> text = emptyAnswerText(operation, error.kind))
            return BlogNotice{BlogNoticeKind::Error, *text};
        return std::nullopt;
    }
    // The user's Cancel is told, not reported as an error (the login test
    // reports every failure alike); a Cancel that came after the request
    // had gone out warns like any other ending that leaves the outcome open.
    if (error.kind == BlogErrorKind::Cancelled && operation != BlogOperation::Login && !error.mayHaveTakenEffect)
        return BlogNotice{BlogNoticeKind::Information, error.message};
    if (operation == BlogOperation::Upload)
        return BlogNotice{BlogNoticeKind::Error, "Error uploading File : \r\n" + error.message};
    return BlogNotice{BlogNoticeKind::Error, error.message};
}

BlogNotice uncaughtErrorNotice(const BlogError &error)
{
    if (error.kind == BlogErrorKind::ServerFault
        || (error.kind == BlogErrorKind::UnreadableAnswer && error.faultCode != 0))
        return {BlogNoticeKind::Information,
                "Blog Server returned error #" + std::to_string(error.faultCode) + " :" + strings::kCrLf
                    + strings::kCrLf + error.message,
                true};
    return {BlogNoticeKind::Error, error.message, true};
}

BlogNotice publishedNotice(const std::string &postId)
{
    return {BlogNoticeKind::Information, "Content Published to PostID " + postId};
}

BlogNotice updatedNotice()
{
    return {BlogNoticeKind::Information, "Content updated on server."};
}

std::string uploadRetryQuestion(const std::string &fileName)
{
    return std::string("The collected file") + strings::kCrLf + strings::kCrLf + fileName + strings::kCrLf
           + strings::kCrLf + "was not uploaded. Try again?" + strings::kCrLf + strings::kCrLf
           + "No leaves it out of the post, and it is no longer collected.";
}

void setBlogNotices(BlogNotices notices)
{
    noticeSlot() = std::move(notices);
}
const BlogNotices &blogNotices()
{
    return noticeSlot();
}

void tellUser(const BlogNotice &notice)
{
    if (const BlogNotices &n = blogNotices(); n.show)
        n.show(notice);
}

bool askUser(const std::string &question)
{
    const BlogNotices &n = blogNotices();
    return n.ask && n.ask(question);
}
