#pragma once
// What the blog manager's operations tell the user, and the seam through
// which they tell it. The words are made here and nowhere else: from a
// BlogError (or an operation's outcome) to the sentence the user sees and
// the kind of box it goes in. The boxes themselves belong to the dialog
// layer, which installs them at start-up (setBlogNotices); until then
// nothing is shown and every question is answered No.
#include "store_publishing/blog/BlogResult.h"

#include <functional>
#include <optional>
#include <string>

// The kinds of box an operation's outcome goes in.
enum class BlogNoticeKind {
    Plain,
    Information,
    Error,
};

struct BlogNotice
{
    BlogNoticeKind kind = BlogNoticeKind::Error;
    std::string text;
    // A beep comes first (the boxes of errors that nobody caught).
    bool beep = false;

    friend bool operator==(const BlogNotice &, const BlogNotice &) = default;
};

// The operations the windows start, for the words of their failures.
enum class BlogOperation {
    Publish,
    Update,
    Delete,
    Categories,
    RecentPosts,
    Login,
    Upload,
    ProxySettings,
};

// The box that ends a failed operation; nullopt when the operation says
// nothing of it (a failed delete without an error message: its caller
// reports).
std::optional<BlogNotice> operationFailureNotice(BlogOperation operation, const BlogError &error);
// The box of a blog error that no operation caught: a server fault (also the
// caller's own faults for an answer cut short) with its code, any other as
// its message.
BlogNotice uncaughtErrorNotice(const BlogError &error);
// The boxes of a success.
BlogNotice publishedNotice(const std::string &postId);
BlogNotice updatedNotice();
// The question after a collected file was not uploaded.
std::string uploadRetryQuestion(const std::string &fileName);

// The boxes, installed by the dialog layer.
struct BlogNotices
{
    // Shows one box.
    std::function<void(const BlogNotice &notice)> show;
    // A Yes/No question; true for Yes.
    std::function<bool(const std::string &question)> ask;
};
void setBlogNotices(BlogNotices notices);
const BlogNotices &blogNotices();

// Through the installed boxes; nothing (No) without them.
void tellUser(const BlogNotice &notice);
bool askUser(const std::string &question);
