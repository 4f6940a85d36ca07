// The MetaWeblog calls (metaWeblog.*) and the Movable Type category and
// title calls (mt.*). Family 2 names categories inside the post; family 3
// sets and reads them with the mt calls, by id.
#include "store_publishing/blog/BlogManager.h"
#include "store_publishing/blog/BlogWire.h"

#include "foundation/AppPaths.h"
#include "platform/text/Cp1252.h"
#include "platform/text/StringUtils.h"

#include <QFile>

#include <sstream>

using blogwire::callResult;
using blogwire::itemText;
using blogwire::readList;
using blogwire::requiredText;
using blogwire::unexpectedAnswer;
using blogwire::WireCall;
using blogwire::wireMethod;

namespace {

// One string item per entry, in list order; used for the trackback ping URLs.
RpcArrayPtr stringArray(const SimpleStrings &texts)
{
    auto array = std::make_shared<RpcArray>();
    for (const SimpleString &t : texts)
        array->addString(t.value);
    return array;
}

// The post struct of metaWeblog.newPost and metaWeblog.editPost, members in
// their fixed order.
RpcStructPtr metaWeblogPostStruct(const MetaWeblogPost &post, int postFamily)
{
    auto s = std::make_shared<RpcStruct>();
    // Only the MetaWeblog family names categories inside the post; for Movable Type,
    // metaWeblogSend sets them afterwards by id.
    if (!post.categories.empty() && postFamily == ApiFamily::MetaWeblog) {
        auto names = std::make_shared<RpcArray>();
        for (const MtCategory &c : post.categories)
            // As the server listed it: a name squeezed to its letters and
            // digits is one the server does not know, and the post loses it.
            names->addString(c.categoryName);
        s->addArray("categories", names);
    }
    const std::string title = blogwire::wireTitle(post.title);
    // An empty title or body is left out of the struct rather than sent as an empty member.
    if (!title.empty())
        s->addString("title", title);
    const std::string description = blogwire::wireBody(post.description);
    if (!description.empty())
        s->addString("description", description);
    const MtPostExtension &ext = post.extension;
    if (ext.hasExtension) {
        if (!ext.mt_excerpt.empty())
            s->addString("mt_excerpt", blogwire::wireBody(ext.mt_excerpt));
        if (!ext.mt_text_more.empty())
            s->addString("mt_text_more", blogwire::wireBody(ext.mt_text_more));
        // The comment and ping flags go out whenever the extension is present, even when they are
        // 0.
        s->addInteger("mt_allow_comments", ext.mt_allow_comments);
        s->addInteger("mt_allow_pings", ext.mt_allow_pings);
        if (!ext.mt_convert_breaks.empty())
            s->addString("mt_convert_breaks", ext.mt_convert_breaks);
        if (!ext.mt_tb_ping_urls.empty())
            s->addArray("mt_tb_ping_urls", stringArray(ext.mt_tb_ping_urls));
    }
    // Keywords go out even without the extension, since postRecord fills only mt_keywords.
    if (!ext.mt_keywords.empty())
        s->addString("mt_keywords", ext.mt_keywords);
    // Together with the member added above, exactly one "mt_convert_breaks" is sent: the post's
    // own value when it has the extension and a value, otherwise "0".
    if (ext.mt_convert_breaks.empty())
        s->addString("mt_convert_breaks", "0");
    return s;
}

// Builds the post for the Ex calls. A category with id 0 gets id "-1", which sendPostCategories
// skips; {0, "News"} becomes {"-1", "News"}, and {5, "Tech"} becomes {"5", "Tech"}.
MetaWeblogPost postRecord(const std::string &title, const std::string &body, const CategoryList *categories,
                          const std::string &keywords)
{
    MetaWeblogPost post;
    post.description = body;
    post.title = title;
    if (!keywords.empty())
        post.extension.mt_keywords = keywords;
    if (categories) {
        for (const CategoryEntry &c : *categories)
            post.categories.push_back({c.id == 0 ? std::string("-1") : std::to_string(c.id), c.name});
    }
    return post;
}

// With `idRequired`, a missing "categoryId" throws (the full category list); otherwise the id is
// read with getStructString (a post's categories).
MtCategory readCategoryItem(const RpcStruct &s, bool idRequired)
{
    MtCategory item;
    item.categoryId = idRequired ? requiredText(s, "categoryId") : BlogManager::getStructString(s, "categoryId");
    item.categoryName = BlogManager::getStructString(s, "categoryName");
    return item;
}

MetaWeblogCategory readMetaWeblogCategory(const RpcStruct &s)
{
    MetaWeblogCategory item;
    item.description = BlogManager::getStructString(s, "description");
    // htmlUrl and rssUrl must be present; a category struct without them fails the whole read.
    item.htmlUrl = requiredText(s, "htmlUrl");
    item.rssUrl = requiredText(s, "rssUrl");
    return item;
}

} // namespace

// Unlike bloggerFunction, no application key is sent: first the blog or post id, then the
// credentials.
RpcFunctionPtr BlogManager::metaWeblogFunction(const char *method, const std::string &firstParam) const
{
    auto call = newFunction(method);
    call->addString(firstParam);
    addCredentials(call);
    return call;
}

// --- Posts -----------------------------------------------------------------------

Result<std::string> BlogManager::metaWeblogNewPostEx(const std::string &blog, const std::string &title,
                                                     const std::string &body, const CategoryList *categories,
                                                     bool publish, const std::string &keywords)
{
    // The Ex forms only build a MetaWeblogPost from plain fields and pass it on, so both kinds of
    // call take the same path.
    return metaWeblogNewPost(blog, postRecord(title, body, categories, keywords), publish);
}

Result<void> BlogManager::metaWeblogEditPostEx(const std::string &postId, const std::string &title,
                                               const std::string &body, const CategoryList *categories, bool publish,
                                               const std::string &keywords)
{
    return metaWeblogEditPost(postId, postRecord(title, body, categories, keywords), publish);
}

Result<std::string> BlogManager::metaWeblogNewPost(const std::string &blog, const MetaWeblogPost &post, bool publish)
{
    const char *method = wireMethod(ApiFamily::MetaWeblog, WireCall::NewPost);
    return callResult(method, [&]() -> Result<std::string> {
        std::optional<std::string> newPostId = metaWeblogSend(method, blog, post, publish, true);
        if (!newPostId)
            return unexpectedAnswer(method);
        return std::move(*newPostId);
    });
}

Result<void> BlogManager::metaWeblogEditPost(const std::string &postId, const MetaWeblogPost &post, bool publish)
{
    const char *method = wireMethod(ApiFamily::MetaWeblog, WireCall::EditPost);
    return callResult(method, [&]() -> Result<void> {
        if (!metaWeblogSend(method, postId, post, publish, false))
            return unexpectedAnswer(method);
        return {};
    });
}

// For a new post `firstParam` is the blog id and the answer is the new post's id; for an edit it
// is the post id and the answer is "" on a true reply; nullopt otherwise.
std::optional<std::string> BlogManager::metaWeblogSend(const char *method, const std::string &firstParam,
                                                       const MetaWeblogPost &post, bool publish, bool newPost)
{
    std::optional<std::string> answer;
    {
        auto caller = createCaller();
        auto call = metaWeblogFunction(method, firstParam);
        // The post struct is shaped for the API family the publisher is set to; postApi picks it
        // from supportedApi.
        call->addStruct(metaWeblogPostStruct(post, postApi(publisher().supportedApi)));
        call->addBoolean(publish);
        const RpcResultPtr result = execute(*caller, call);
        if (newPost) {
            if (std::string newPostId = blogwire::newPostIdOf(*result); !newPostId.empty())
                answer = std::move(newPostId);
        } else if (resultAsBoolean(result)) {
            answer = std::string();
        }
    }
    // Family 3 names no categories in the post; they follow by id. The post
    // stands when the server answers false to them; a failure of that call
    // is the post call's.
    if (answer && !post.categories.empty() && postApi(publisher().supportedApi) == ApiFamily::MovableType)
        sendPostCategories(newPost ? *answer : firstParam, post.categories);
    // For Movable Type the category call runs only after a usable answer, and uses the new id for
    // a new post or the edited post's id.
    return answer;
}

MetaWeblogPost BlogManager::readMetaWeblogPost(const RpcStruct &s, bool withCategories)
{
    MetaWeblogPost post;
    blogwire::readDateTime(s, "dateCreated", post.dateCreated);
    post.userid = getStructString(s, "userid");
    post.postid = getStructString(s, "postid");
    post.description = getStructString(s, "description");
    post.title = getStructString(s, "title");
    post.link = getStructString(s, "link");
    post.permaLink = getStructString(s, "permaLink");

    // Categories are cleared first, then filled either from the post's name list (MetaWeblog) or
    // from the mt call below (Movable Type).
    post.categories.clear();
    if (postApi(publisher().supportedApi) == ApiFamily::MetaWeblog && s.hasName("categories")) {
        const RpcItem &member = s.getItemByName("categories");
        if (member.isArray()) {
            const RpcArrayPtr names = member.getArray();
            // Names get id "-1" since the MetaWeblog list carries none; sendPostCategories skips
            // such ids, so these names never go out by id.
            for (int i = 0; i < names->count(); ++i)
                post.categories.push_back({"-1", itemText(names->getItem(i))});
        }
    }

    MtPostExtension &ext = post.extension;
    ext.mt_excerpt = getStructString(s, "mt_excerpt");
    ext.mt_text_more = getStructString(s, "mt_text_more");
    // Only integer members are taken; a missing or differently typed flag leaves the field at its
    // default.
    for (auto [name, field] :
         {std::pair{"mt_allow_comments", &ext.mt_allow_comments}, std::pair{"mt_allow_pings", &ext.mt_allow_pings}}) {
        if (s.hasName(name) && s.getItemByName(name).isInteger())
            *field = s.getItemByName(name).getInteger();
    }
    ext.mt_convert_breaks = getStructString(s, "mt_convert_breaks");
    ext.mt_keywords = getStructString(s, "mt_keywords");
    ext.mt_tb_ping_urls.clear();
    if (s.hasName("mt_tb_ping_urls") && s.getItemByName("mt_tb_ping_urls").isArray()) {
        const RpcArrayPtr urls = s.getItemByName("mt_tb_ping_urls").getArray();
        for (int i = 0; i < urls->count(); ++i)
            ext.mt_tb_ping_urls.push_back({itemText(urls->getItem(i))});
    }
    // The extension counts as present when any of these members has a value; a post read back
    // with, say, only keywords "a,b" will then send its comment and ping flags on the next save.
    ext.hasExtension = !ext.mt_excerpt.empty() || !ext.mt_text_more.empty() || !ext.mt_convert_breaks.empty()
                       || !ext.mt_keywords.empty() || ext.mt_allow_comments != 0 || ext.mt_allow_pings != 0;

    // Family 3 reads the categories with their ids: one more call per post,
    // so a listing, which only shows titles, does not ask for them.
    if (withCategories && postApi(publisher().supportedApi) == ApiFamily::MovableType)
        post.categories = readPostCategories(post.postid);
    return post;
}

Result<MetaWeblogPost> BlogManager::metaWeblogGetPost(const std::string &postId)
{
    const char *method = wireMethod(ApiFamily::MetaWeblog, WireCall::GetPost);
    return callResult(method, [&]() -> Result<MetaWeblogPost> {
        auto caller = createCaller();
        caller->maxAnswerBytes = rpcMaxPostAnswerBytes;
        auto call = metaWeblogFunction(method, postId);
        const RpcResultPtr result = execute(*caller, call);
        if (!result->isStruct())
            return unexpectedAnswer(method);
        // A single post is read with its categories; for Movable Type that costs the extra
        // category call.
        return readMetaWeblogPost(*result->getStruct(), true);
    });
}

Result<MetaWeblogPosts> BlogManager::metaWeblogGetRecentPosts(const std::string &blog, int32_t count,
                                                              bool withCategories)
{
    const char *method = wireMethod(ApiFamily::MetaWeblog, WireCall::GetRecentPosts);
    return callResult(method, [&]() -> Result<MetaWeblogPosts> {
        auto caller = createCaller();
        caller->maxAnswerBytes = rpcMaxPostAnswerBytes;
        auto call = metaWeblogFunction(method, blog);
        call->addInteger(count);
        MetaWeblogPosts posts = readList<MetaWeblogPost>(*execute(*caller, call),
                                                         [this, withCategories](const RpcStruct &s, MetaWeblogPost &p) {
                                                             p = readMetaWeblogPost(s, withCategories);
                                                         });
        if (posts.empty())
            return unexpectedAnswer(method);
        return posts;
    });
}

Result<PostTitles> BlogManager::metaWeblogGetRecentPostTitles(const std::string &blog, int32_t count)
{
    const char *method = wireMethod(ApiFamily::MetaWeblog, WireCall::GetRecentPostTitles);
    return callResult(method, [&]() -> Result<PostTitles> {
        auto caller = createCaller();
        auto call = metaWeblogFunction(method, blog);
        call->addInteger(count);
        PostTitles titles = readTitles(
            *caller, call, {"dateCreated", "userid", "postid", "title"}, [this](const RpcStruct &s, PostTitle &t) {
                // Read without categories, so a title list makes no per-post category call.
                MetaWeblogPost post = readMetaWeblogPost(s, false);
                t = {post.dateCreated, std::move(post.userid), std::move(post.postid), std::move(post.title)};
            });
        if (titles.empty())
            return unexpectedAnswer(method);
        return titles;
    });
}

// --- Categories ------------------------------------------------------------------

Result<MetaWeblogCategories> BlogManager::metaWeblogGetCategories(const std::string &blog)
{
    const char *method = wireMethod(ApiFamily::MetaWeblog, WireCall::GetCategories);
    return callResult(method, [&]() -> Result<MetaWeblogCategories> {
        auto caller = createCaller();
        auto call = metaWeblogFunction(method, blog);
        const RpcResultPtr result = execute(*caller, call);
        MetaWeblogCategories items;
        // The older form: a struct with one struct member per category (the
        // member names are not used). WordPress and most servers answer with
        // an array of structs instead.
        if (result->isStruct()) {
            const RpcStructPtr s = result->getStruct();
            // The entries are sized to the member count and filled by position; a member that is
            // not a struct leaves an empty entry in its place.
            items.resize(static_cast<size_t>(s->count()));
            for (int i = 0; i < s->count(); ++i) {
                const RpcItem &member = s->getItem(i);
                if (member.isStruct())
                    items[static_cast<size_t>(i)] = readMetaWeblogCategory(*member.getStruct());
            }
        } else {
            // An answer that is neither a struct nor an array gives an empty list, reported as an
            // unexpected answer.
            items = readList<MetaWeblogCategory>(*result, [](const RpcStruct &s, MetaWeblogCategory &item) {
                item = readMetaWeblogCategory(s);
            });
        }
        if (items.empty())
            return unexpectedAnswer(method);
        return items;
    });
}

Result<MtCategories> BlogManager::mtGetCategoryList(const std::string &blog)
{
    const char *method = wireMethod(ApiFamily::MovableType, WireCall::GetCategories);
    return callResult(method, [&]() -> Result<MtCategories> {
        auto caller = createCaller();
        auto call = metaWeblogFunction(method, blog);
        MtCategories items = readList<MtCategory>(*execute(*caller, call), [](const RpcStruct &s, MtCategory &item) {
            // Category ids are required here, so a listed category without "categoryId" fails the
            // call.
            item = readCategoryItem(s, true);
        });
        if (items.empty())
            return unexpectedAnswer(method);
        return items;
    });
}

// Returns the raw list without callResult: exceptions reach the caller, whether that is
// mtGetPostCategories or readMetaWeblogPost.
MtCategories BlogManager::readPostCategories(const std::string &postId)
{
    auto caller = createCaller();
    auto call = metaWeblogFunction(wireMethod(ApiFamily::MovableType, WireCall::GetPostCategories), postId);
    return readList<MtCategory>(*execute(*caller, call),
                                [](const RpcStruct &s, MtCategory &item) { item = readCategoryItem(s, false); });
}

Result<MtCategories> BlogManager::mtGetPostCategories(const std::string &postId)
{
    const char *method = wireMethod(ApiFamily::MovableType, WireCall::GetPostCategories);
    return callResult(method, [&]() -> Result<MtCategories> {
        // An empty or non-array answer becomes an unexpected answer at this level only.
        MtCategories items = readPostCategories(postId);
        if (items.empty())
            return unexpectedAnswer(method);
        return items;
    });
}

bool BlogManager::sendPostCategories(const std::string &postId, const MtCategories &items)
{
    // With nothing to set, no call is made and false is returned.
    if (items.empty())
        return false;
    auto caller = createCaller();
    auto call = metaWeblogFunction(wireMethod(ApiFamily::MovableType, WireCall::SetPostCategories), postId);
    auto ids = std::make_shared<RpcArray>();
    for (const MtCategory &item : items) {
        // Entries without a usable id are skipped: for {"-1","News"} and {"5","Tech"} the array
        // sent holds one struct, categoryId "5".
        if (item.categoryId.empty() || item.categoryId == "-1")
            continue;
        auto s = std::make_shared<RpcStruct>();
        s->addString("categoryId", item.categoryId);
        ids->addStruct(s);
    }
    call->addArray(ids);
    return resultAsBoolean(execute(*caller, call));
}

Result<void> BlogManager::mtSetPostCategories(const std::string &postId, const MtCategories &items)
{
    const char *method = wireMethod(ApiFamily::MovableType, WireCall::SetPostCategories);
    return callResult(method, [&]() -> Result<void> {
        if (!sendPostCategories(postId, items))
            return unexpectedAnswer(method);
        return {};
    });
}

Result<PostTitles> BlogManager::mtGetRecentPostTitles(const std::string &blog, int32_t count)
{
    const char *method = wireMethod(ApiFamily::MovableType, WireCall::GetRecentPostTitles);
    return callResult(method, [&]() -> Result<PostTitles> {
        auto caller = createCaller();
        auto call = metaWeblogFunction(method, blog);
        call->addInteger(count);
        // The member list is empty, so readTitles is given no member names; the lambda reads every
        // member itself.
        PostTitles titles = readTitles(*caller, call, {}, [](const RpcStruct &s, PostTitle &t) {
            // dateCreated, userid and postid must be present; a missing one throws and fails the
            // whole listing. Only the title may be absent.
            t.dateCreated = s.getItemByName("dateCreated").getDateTime();
            t.userid = requiredText(s, "userid");
            t.postid = requiredText(s, "postid");
            t.title = getStructString(s, "title");
        });
        if (titles.empty())
            return unexpectedAnswer(method);
        return titles;
    });
}

// --- Media -------------------------------------------------------------------------

namespace {

// The media struct of metaWeblog.newMediaObject before its bits. Servers
// store the upload as the type named here: sent as application/octet-stream,
// a PNG becomes a plain file without sizes or thumbnails in WordPress.
std::shared_ptr<RpcStruct> mediaStruct(const std::string &name)
{
    // Callers add the "bits" member after name and type, from a stream or from a file.
    auto media = std::make_shared<RpcStruct>();
    media->addString("name", name);
    media->addString("type", blogwire::mediaTypeOf(name));
    return media;
}

// The stored file's address in a newMediaObject answer, "" when it holds none.
std::string mediaAddress(const RpcResultPtr &result)
{
    // Some servers answer with the address as a plain string, others with a struct whose "url"
    // member holds it.
    if (result->isString())
        return result->getString();
    if (result->isStruct())
        return BlogManager::getStructString(*result->getStruct(), "url");
    return {};
}

} // namespace

Result<std::string> BlogManager::metaWeblogNewMediaObject(const std::string &blog, const std::string &name,
                                                          std::istream &stream)
{
    const char *method = wireMethod(ApiFamily::MetaWeblog, WireCall::NewMediaObject);
    return callResult(method, [&]() -> Result<std::string> {
        auto caller = createCaller();
        auto call = metaWeblogFunction(method, blog);
        auto media = mediaStruct(name);
        // The bits are taken from `stream` as it is, so the caller positions it before the call.
        media->addStream("bits", stream);
        call->addStruct(media);
        std::string address = mediaAddress(execute(*caller, call));
        if (address.empty())
            return unexpectedAnswer(method);
        return address;
    });
}

Result<std::string> BlogManager::uploadLocalFile(const std::string &blog, const std::string &remoteName,
                                                 const std::string &localFileName)
{
    const char *method = wireMethod(ApiFamily::MetaWeblog, WireCall::NewMediaObject);
    // The existence check runs before callResult, so a missing file is reported as
    // BlogErrorKind::Other concerning the local file name rather than the wire method; the name is
    // converted from code page 1252 for Qt.
    if (!QFile::exists(cp1252::toUnicode(localFileName)))
        return blogError(BlogErrorKind::Other, {}, localFileName);
    return callResult(method, [&]() -> Result<std::string> {
        auto caller = createCaller();
        // The file goes out as it is read, never held in memory whole: the
        // request carries a marker where its Base64 text belongs.
        const std::string bits = caller->streamFileAsBase64(localFileName);
        // With no remote name given, the server stores the upload under the local file's own name
        // without its folder.
        const std::string name = remoteName.empty() ? pathFileName(localFileName) : remoteName;
        auto call = metaWeblogFunction(method, blog);
        auto media = mediaStruct(name);
        media->addBase64Text("bits", bits);
        call->addStruct(media);
        // The media struct carries only the marker, so the file's Base64 text is read and sent
        // while this call is executed.
        std::string address = mediaAddress(execute(*caller, call));
        if (address.empty())
            return unexpectedAnswer(method);
        return address;
    });
}
