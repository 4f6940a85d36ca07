// The MetaWeblog calls (metaWeblog.*) and the Movable Type category and
// title calls (mt.*). Family 2 names categories inside the post; family 3
// sets and reads them with the mt calls, by id.
#include "store_publishing/BlogManager.h"
#include "store_publishing/BlogWire.h"

#include "foundation/AppPaths.h"
#include "platform/Cp1252.h"
#include "platform/Rtl.h"

#include <QFile>

#include <sstream>

using blogwire::itemText;
using blogwire::readList;
using blogwire::requiredText;

namespace {

// Copies each text's value into a new RPC array, in the list's order; used for the trackback ping
// URLs.
IRpcArray stringArray(const TSimpleStrings &texts)
{
    auto array = std::make_shared<TRpcArray>();
    for (const TSimpleString &t : texts)
        array->AddString(t.value);
    return array;
}

// The post struct of metaWeblog.newPost and metaWeblog.editPost, members in
// their fixed order.
IRpcStruct metaWeblogPostStruct(const TmetaWeblog_GetPost &post, int postFamily)
{
    auto s = std::make_shared<TRpcStruct>();
    // Only family 2 carries the category names inside the post; for family 3 metaWeblogSend sets
    // them afterwards by id, and for any other family no categories are sent at all.
    if (!post.categories.empty() && postFamily == ApiFamily::MetaWeblog) {
        auto names = std::make_shared<TRpcArray>();
        for (const Tmt_CategoryItem &c : post.categories)
            // As the server listed it: a name squeezed to its letters and
            // digits is one the server does not know, and the post loses it.
            names->AddString(c.categoryName);
        s->AddArray("categories", names);
    }
    const std::string title = blogwire::wireTitle(post.title);
    // An empty title after wireTitle leaves the member out instead of sending an empty string; the
    // description below follows the same rule.
    if (!title.empty())
        s->AddString("title", title);
    const std::string description = blogwire::wireBody(post.description);
    if (!description.empty())
        s->AddString("description", description);
    const Tmt_GetPostExtension &ext = post.Extension;
    // Excerpt, more text, the two allow flags and the ping URLs go out only when HasExtension is
    // set, but keywords are sent whenever they are non-empty. This matters because postRecord
    // fills only mt_keywords, so keywords from NewPostEx and EditPostEx reach the server through
    // this later line.
    if (ext.HasExtension) {
        if (!ext.mt_excerpt.empty())
            s->AddString("mt_excerpt", blogwire::wireBody(ext.mt_excerpt));
        if (!ext.mt_text_more.empty())
            s->AddString("mt_text_more", blogwire::wireBody(ext.mt_text_more));
        s->AddInteger("mt_allow_comments", ext.mt_allow_comments);
        s->AddInteger("mt_allow_pings", ext.mt_allow_pings);
        if (!ext.mt_convert_breaks.empty())
            s->AddString("mt_convert_breaks", ext.mt_convert_breaks);
        if (!ext.mt_tb_ping_urls.empty())
            s->AddArray("mt_tb_ping_urls", stringArray(ext.mt_tb_ping_urls));
    }
    if (!ext.mt_keywords.empty())
        s->AddString("mt_keywords", ext.mt_keywords);
    // With no convert-breaks value, "0" is sent. A non-empty value is sent only inside the
    // extension block, so with HasExtension false and a value set, no mt_convert_breaks member is
    // sent at all.
    if (ext.mt_convert_breaks.empty())
        s->AddString("mt_convert_breaks", "0");
    return s;
}

// Builds the record for NewPostEx and EditPostEx. A category id of 0 becomes "-1", the marker
// mt_SetPostCategories skips: {0, "News"} gives {"-1", "News"}, while {12, "Tech"} gives {"12",
// "Tech"}. A null categories pointer leaves the list empty, so no category call follows.
TmetaWeblog_GetPost postRecord(const std::string &title, const std::string &body,
                               const CategoryList *categories, const std::string &keywords)
{
    TmetaWeblog_GetPost post;
    post.description = body;
    post.title = title;
    if (!keywords.empty())
        post.Extension.mt_keywords = keywords;
    if (categories) {
        for (const CategoryEntry &c : *categories)
            post.categories.push_back({c.id == 0 ? std::string("-1") : rtl::intToStr(c.id), c.name});
    }
    return post;
}

// mt.getCategoryList reads categoryId through requiredText (idRequired true), while
// mt.getPostCategories reads it through GetStructString.
Tmt_CategoryItem readCategoryItem(const TRpcStruct &s, bool idRequired)
{
    Tmt_CategoryItem item;
    item.categoryId = idRequired ? requiredText(s, "categoryId")
                                 : TPLRBlogManager::GetStructString(s, "categoryId");
    item.categoryName = TPLRBlogManager::GetStructString(s, "categoryName");
    return item;
}

// htmlUrl and rssUrl go through requiredText; description is read with GetStructString.
TmetaWeblog_CategoryItem readMetaWeblogCategory(const TRpcStruct &s)
{
    TmetaWeblog_CategoryItem item;
    item.description = TPLRBlogManager::GetStructString(s, "description");
    item.htmlUrl = requiredText(s, "htmlUrl");
    item.rssUrl = requiredText(s, "rssUrl");
    return item;
}

} // namespace

// Every call in this file starts the same way: the method name, the blog or post id as the first
// string, then the credentials from AddCredentials. Callers append their own parameters after
// these, so the order of the calls below is the order on the wire.
IRpcFunction TPLRBlogManager::metaWeblogFunction(const char *method, const std::string &firstParam) const
{
    auto call = NewFunction(method);
    call->AddString(firstParam);
    AddCredentials(call);
    return call;
}

// --- Posts -----------------------------------------------------------------------

bool TPLRBlogManager::metaWeblog_NewPostEx(const std::string &blogId, const std::string &title,
                                           const std::string &body, const CategoryList *categories,
                                           std::string &newPostId, bool publish,
                                           const std::string &keywords)
{
    // Builds the record with postRecord and goes through metaWeblog_NewPost, so the Ex form and
    // the plain form share one send path.
    return metaWeblog_NewPost(blogId, postRecord(title, body, categories, keywords), newPostId, publish);
}

bool TPLRBlogManager::metaWeblog_EditPostEx(const std::string &postId, const std::string &title,
                                            const std::string &body, const CategoryList *categories,
                                            bool publish, const std::string &keywords)
{
    return metaWeblog_EditPost(postId, postRecord(title, body, categories, keywords), publish);
}

bool TPLRBlogManager::metaWeblog_NewPost(const std::string &blogId, const TmetaWeblog_GetPost &post,
                                         std::string &newPostId, bool publish)
{
    // Cleared first, so a failed call leaves the id empty rather than holding one from an earlier
    // post.
    newPostId.clear();
    return metaWeblogSend("metaWeblog.newPost", blogId, post, publish, &newPostId);
}

bool TPLRBlogManager::metaWeblog_EditPost(const std::string &postId, const TmetaWeblog_GetPost &post,
                                          bool publish)
{
    return metaWeblogSend("metaWeblog.editPost", postId, post, publish, nullptr);
}

// Serves newPost and editPost alike. A non-null newPostId means newPost: the answer is read as the
// new post's id. Otherwise the answer is read as a boolean.
bool TPLRBlogManager::metaWeblogSend(const char *method, const std::string &firstParam,
                                     const TmetaWeblog_GetPost &post, bool publish,
                                     std::string *newPostId)
{
    bool ok = false;
    {
        // This caller and call live only in the inner block and are released before
        // mt_SetPostCategories makes its own.
        auto caller = CreateCaller();
        auto call = metaWeblogFunction(method, firstParam);
        call->AddStruct(metaWeblogPostStruct(post, PostAPI(SupportedAPI)));
        call->AddBoolean(publish);
        const IRpcResult result = execute(*caller, call);
        // For family 3, the category call that follows uses the id just read for a new post, or
        // firstParam, which is the edited post's id.
        ok = newPostId ? blogwire::readNewPostId(*result, *newPostId) : ResultAsBoolean(result);
    }
    // Family 3 names no categories in the post; they follow by id. The post
    // stands even when this second call fails.
    if (ok && !post.categories.empty() && PostAPI(SupportedAPI) == ApiFamily::MovableType)
        mt_SetPostCategories(newPostId ? *newPostId : firstParam, post.categories);
    return ok;
}

void TPLRBlogManager::readMetaWeblogPost(const TRpcStruct &s, TmetaWeblog_GetPost &post, bool withCategories)
{
    blogwire::readDateTime(s, "dateCreated", post.dateCreated);
    post.userid = GetStructString(s, "userid");
    post.postid = GetStructString(s, "postid");
    post.description = GetStructString(s, "description");
    post.title = GetStructString(s, "title");
    post.link = GetStructString(s, "link");
    post.permaLink = GetStructString(s, "permaLink");

    post.categories.clear();
    // The list is cleared whatever the family. Family 2 gives only names, so each is stored with
    // the id "-1"; family 3 fills the list further down when withCategories is set.
    if (PostAPI(SupportedAPI) == ApiFamily::MetaWeblog && s.HasName("categories")) {
        const TRpcCustomItem &member = s.GetItemByName("categories");
        if (member.IsArray()) {
            const IRpcArray names = member.GetArray();
            for (int i = 0; i < names->Count(); ++i)
                post.categories.push_back({"-1", itemText(names->GetItem(i))});
        }
    }

    Tmt_GetPostExtension &ext = post.Extension;
    ext.mt_excerpt = GetStructString(s, "mt_excerpt");
    ext.mt_text_more = GetStructString(s, "mt_text_more");
    // A flag that is missing or not an integer keeps whatever value the record already held.
    for (auto [name, field] : {std::pair{"mt_allow_comments", &ext.mt_allow_comments},
                               std::pair{"mt_allow_pings", &ext.mt_allow_pings}}) {
        if (s.HasName(name) && s.GetItemByName(name).IsInteger())
            *field = s.GetItemByName(name).GetInteger();
    }
    ext.mt_convert_breaks = GetStructString(s, "mt_convert_breaks");
    ext.mt_keywords = GetStructString(s, "mt_keywords");
    ext.mt_tb_ping_urls.clear();
    if (s.HasName("mt_tb_ping_urls") && s.GetItemByName("mt_tb_ping_urls").IsArray()) {
        const IRpcArray urls = s.GetItemByName("mt_tb_ping_urls").GetArray();
        for (int i = 0; i < urls->Count(); ++i)
            ext.mt_tb_ping_urls.push_back({itemText(urls->GetItem(i))});
    }
    // Derived from what was read. Ping URLs alone do not set it: a post with only mt_tb_ping_urls
    // gets HasExtension false, so metaWeblogPostStruct would not send those URLs back on an edit.
    ext.HasExtension = !ext.mt_excerpt.empty() || !ext.mt_text_more.empty()
                       || !ext.mt_convert_breaks.empty() || !ext.mt_keywords.empty()
                       || ext.mt_allow_comments != 0 || ext.mt_allow_pings != 0;

    // Family 3 reads the categories with their ids: one more call per post,
    // so a listing, which only shows titles, does not ask for them.
    if (withCategories && PostAPI(SupportedAPI) == ApiFamily::MovableType)
        mt_GetPostCategories(post.postid, post.categories);
}

// Always reads the categories (withCategories true). A non-struct answer returns false and leaves
// `post` untouched.
bool TPLRBlogManager::metaWeblog_GetPost(const std::string &postId, TmetaWeblog_GetPost &post)
{
    auto caller = CreateCaller();
    auto call = metaWeblogFunction("metaWeblog.getPost", postId);
    const IRpcResult result = execute(*caller, call);
    if (!result->IsStruct())
        return false;
    readMetaWeblogPost(*result->GetStruct(), post, true);
    return true;
}

bool TPLRBlogManager::metaWeblog_GetRecentPosts(const std::string &blogId, int32_t count,
                                                TmetaWeblog_GetPosts &posts, bool withCategories)
{
    // Cleared before the call, so a failed or empty answer leaves no posts from an earlier
    // listing.
    posts.clear();
    auto caller = CreateCaller();
    auto call = metaWeblogFunction("metaWeblog.getRecentPosts", blogId);
    call->AddInteger(count);
    return readList(*execute(*caller, call), posts,
                    [this, withCategories](const TRpcStruct &s, TmetaWeblog_GetPost &p) {
                        readMetaWeblogPost(s, p, withCategories);
                    });
}

// --- Categories ------------------------------------------------------------------

bool TPLRBlogManager::metaWeblog_GetCategories(const std::string &blogId,
                                               TmetaWeblog_CategoryItems &items)
{
    items.clear();
    auto caller = CreateCaller();
    auto call = metaWeblogFunction("metaWeblog.getCategories", blogId);
    const IRpcResult result = execute(*caller, call);
    // The older form: a struct with one struct member per category (the
    // member names are not used). WordPress and most servers answer with an
    // array of structs instead.
    if (result->IsStruct()) {
        const IRpcStruct s = result->GetStruct();
        // Sized to the member count up front: a member that is not a struct leaves a default item
        // in its place, so the list keeps one entry per member. A struct with members therefore
        // returns true even when none of them is a struct.
        TmetaWeblog_CategoryItems read(static_cast<size_t>(s->Count()));
        for (int i = 0; i < s->Count(); ++i) {
            const TRpcCustomItem &member = s->GetItem(i);
            if (member.IsStruct())
                read[static_cast<size_t>(i)] = readMetaWeblogCategory(*member.GetStruct());
        }
        items = std::move(read);
        return !items.empty();
    }
    return readList(*result, items, [](const TRpcStruct &s, TmetaWeblog_CategoryItem &item) {
        item = readMetaWeblogCategory(s);
    });
}

// Family 3's category list. Each item must carry an id, since mt_SetPostCategories sends
// categories by id.
bool TPLRBlogManager::mt_GetCategoryList(const std::string &blogId, Tmt_CategoryItems &items)
{
    items.clear();
    auto caller = CreateCaller();
    auto call = metaWeblogFunction("mt.getCategoryList", blogId);
    return readList(*execute(*caller, call), items, [](const TRpcStruct &s, Tmt_CategoryItem &item) {
        item = readCategoryItem(s, true);
    });
}

// Items without a categoryId are still accepted here (idRequired false).
bool TPLRBlogManager::mt_GetPostCategories(const std::string &postId, Tmt_CategoryItems &items)
{
    items.clear();
    auto caller = CreateCaller();
    auto call = metaWeblogFunction("mt.getPostCategories", postId);
    return readList(*execute(*caller, call), items, [](const TRpcStruct &s, Tmt_CategoryItem &item) {
        item = readCategoryItem(s, false);
    });
}

bool TPLRBlogManager::mt_SetPostCategories(const std::string &postId, const Tmt_CategoryItems &items)
{
    // An empty list returns false without contacting the server.
    if (items.empty())
        return false;
    auto caller = CreateCaller();
    auto call = metaWeblogFunction("mt.setPostCategories", postId);
    auto ids = std::make_shared<TRpcArray>();
    for (const Tmt_CategoryItem &item : items) {
        // Skips the "-1" ids from postRecord and from family 2 reads, and empty ids. If every item
        // is skipped, the call still goes out, with an empty array.
        if (item.categoryId.empty() || item.categoryId == "-1")
            continue;
        auto s = std::make_shared<TRpcStruct>();
        s->AddString("categoryId", item.categoryId);
        ids->AddStruct(s);
    }
    call->AddArray(ids);
    return ResultAsBoolean(execute(*caller, call));
}

bool TPLRBlogManager::mt_GetRecentPostTitles(const std::string &blogId, int32_t count,
                                             Tmt_GetPostTitles &titles)
{
    titles.clear();
    auto caller = CreateCaller();
    auto call = metaWeblogFunction("mt.getRecentPostTitles", blogId);
    call->AddInteger(count);
    return readList(*execute(*caller, call), titles, [](const TRpcStruct &s, Tmt_GetPostTitle &t) {
        // dateCreated is taken directly from the member, with no fallback as in readDateTime;
        // userid and postid must be present.
        t.dateCreated = s.GetItemByName("dateCreated").GetDateTime();
        t.userid = requiredText(s, "userid");
        t.postid = requiredText(s, "postid");
        t.title = GetStructString(s, "title");
    });
}

// --- Media -------------------------------------------------------------------------

namespace {

// The media struct of metaWeblog.newMediaObject before its bits. Servers
// store the upload as the type named here: sent as application/octet-stream,
// a PNG becomes a plain file without sizes or thumbnails in WordPress.
std::shared_ptr<TRpcStruct> mediaStruct(const std::string &name)
{
    // The type comes from blogwire::mediaTypeOf on the name, so the extension of the name passed
    // in decides what the server stores.
    auto media = std::make_shared<TRpcStruct>();
    media->AddString("name", name);
    media->AddString("type", blogwire::mediaTypeOf(name));
    return media;
}

// The stored file's address in a newMediaObject answer, "" when it holds none.
std::string mediaAddress(const IRpcResult &result)
{
    // Some servers answer with the address as a plain string, others with a struct whose "url"
    // member holds it; any other answer gives "".
    if (result->IsString())
        return result->GetString();
    if (result->IsStruct())
        return TPLRBlogManager::GetStructString(*result->GetStruct(), "url");
    return {};
}

} // namespace

// Sends the stream's bytes as the "bits" member. Success means only that the answer held a
// non-empty address.
bool TPLRBlogManager::metaWeblog_NewMediaObject(const std::string &blogId, const std::string &name,
                                                std::istream &stream, std::string &address)
{
    address.clear();
    auto caller = CreateCaller();
    auto call = metaWeblogFunction("metaWeblog.newMediaObject", blogId);
    auto media = mediaStruct(name);
    media->AddStream("bits", stream);
    call->AddStruct(media);
    address = mediaAddress(execute(*caller, call));
    return !address.empty();
}

bool TPLRBlogManager::UploadLocalFile(const std::string &blogId, const std::string &remoteName,
                                      const std::string &localFileName, std::string &address)
{
    // The name is CP1252 and is converted to Unicode for the check. A missing file returns false
    // before `address` is touched and before any request is made.
    if (!QFile::exists(cp1252::toUnicode(localFileName)))
        return false;
    address.clear();
    auto caller = CreateCaller();
    // The file goes out as it is read, never held in memory whole: the
    // request carries a marker where its Base64 text belongs.
    const std::string bits = caller->StreamFileAsBase64(localFileName);
    // Without a remote name, the server is given the local file's name without its folder.
    const std::string name = remoteName.empty() ? ExtractFileName(localFileName) : remoteName;
    auto call = metaWeblogFunction("metaWeblog.newMediaObject", blogId);
    auto media = mediaStruct(name);
    media->AddBase64Text("bits", bits);
    call->AddStruct(media);
    address = mediaAddress(execute(*caller, call));
    return !address.empty();
}
