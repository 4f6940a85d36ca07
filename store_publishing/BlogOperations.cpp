// The operations the windows start: publish, update, delete, categories,
// recent posts, the publisher list, and the Publishers and Proxy Server
// dialogs. Each server operation loads its publisher, picks the API family,
// turns every exception into a BlogError and tells the user the outcome
// through the installed notices.
#include "store_publishing/BlogManager.h"
#include "store_publishing/BlogNotices.h"
#include "store_publishing/BlogWire.h"

#include "foundation/AppPaths.h"
#include "platform/text/Cp1252.h"
#include "platform/errors/Failures.h"
#include "platform/system/IniFile.h"
#include "platform/text/StringUtils.h"

namespace {

BloggerPost bloggerPost(const std::string &title, const std::string &body)
{
    BloggerPost post;
    post.title = title;
    post.content = body;
    return post;
}

// A value as the INI file must hold it to read back the same: reading trims
// blanks and removes one pair of enclosing quotes, so a proxy password with
// blanks at its ends, or one in quotes, is written inside quotes.
std::string profileValue(const std::string &value)
{
    if (value.empty())
        return value;
    if (strings::trimmed(value) != value || value.front() == '"' || value.front() == '\'')
        return '"' + value + '"';
    return value;
}

// A post as the windows hand it over.
struct PostText
{
    const std::string &title;
    const std::string &body;
    const CategoryList *categories;
    const std::string &keywords;
};

// The calls that publish and update a post, per API family: a family is a
// row here, not a case in each operation. Every call publishes at once.
struct PostCalls
{
    int family;
    bool (*newPost)(BlogManager &m, const PostText &post, std::string &newPostId);
    bool (*editPost)(BlogManager &m, const std::string &postId, const PostText &post);
};

bool metaWeblogNew(BlogManager &m, const PostText &p, std::string &newPostId)
{
    return m.metaWeblogNewPostEx(m.publisher().blogId, p.title, p.body, p.categories, newPostId, true, p.keywords);
}

bool metaWeblogEdit(BlogManager &m, const std::string &postId, const PostText &p)
{
    return m.metaWeblogEditPostEx(postId, p.title, p.body, p.categories, true, p.keywords);
}

const PostCalls kPostCalls[] = {
    {ApiFamily::Blogger1,
     [](BlogManager &m, const PostText &p, std::string &newPostId) {
         return m.bloggerNewPost(m.publisher().blogId, bloggerPost(p.title, p.body), newPostId, true);
     },
     [](BlogManager &m, const std::string &postId, const PostText &p) {
         return m.bloggerEditPost(postId, bloggerPost(p.title, p.body), true);
     }},
    // Family 3 sends the categories by id after the post (metaWeblogSend).
    {ApiFamily::MetaWeblog, metaWeblogNew, metaWeblogEdit},
    {ApiFamily::MovableType, metaWeblogNew, metaWeblogEdit},
    {ApiFamily::Blogger2,
     [](BlogManager &m, const PostText &p, std::string &newPostId) {
         return m.blogger2NewPost(m.publisher().blogId, bloggerPost(p.title, p.body), newPostId, true);
     },
     [](BlogManager &m, const std::string &postId, const PostText &p) {
         return m.blogger2EditPost(m.publisher().blogId, postId, bloggerPost(p.title, p.body), true);
     }},
};

// Null for a family without post calls.
const PostCalls *postCallsOf(int family)
{
    for (const PostCalls &calls : kPostCalls) {
        if (calls.family == family)
            return &calls;
    }
    return nullptr;
}

// Tells the user how the operation failed (when its words say anything)
// and hands the error on.
BlogError told(BlogOperation operation, BlogError error)
{
    if (const std::optional<BlogNotice> notice = operationFailureNotice(operation, error))
        tellUser(*notice);
    return error;
}

BlogError unexpectedAnswer(std::string concerns = {})
{
    return blogError(BlogErrorKind::UnexpectedAnswer, {}, std::move(concerns));
}

BlogError notSupported(std::string concerns = {})
{
    return blogError(BlogErrorKind::NotSupported, {}, std::move(concerns));
}

} // namespace

Result<void> BlogManager::preparePublisher(int32_t id)
{
    if (selectPublisher(id) && isConfigured())
        return {};
    const BlogError error = told(BlogOperation::Publish, blogError(BlogErrorKind::NotConfigured));
    configurePublishers();
    return error;
}

Result<std::string> BlogManager::publishContent(const std::string &title, const std::string &body,
                                                const CategoryList *categories, const std::string &keywords,
                                                int32_t id)
{
    try {
        if (Result<void> prepared = preparePublisher(id); !prepared)
            return prepared.error();
        std::string newPostId;
        const PostCalls *calls = postCallsOf(newPostApi(publisher().supportedApi));
        if (!calls || !calls->newPost(*this, PostText{title, body, categories, keywords}, newPostId))
            return told(BlogOperation::Publish, unexpectedAnswer(publisher().displayName));
        tellUser(publishedNotice(newPostId));
        return newPostId;
    } catch (...) {
        return told(BlogOperation::Publish, blogErrorOf(std::current_exception(), publisher().displayName));
    }
}

bool BlogManager::isUnknownPostFault(const BlogError &fault)
{
    if (fault.kind != BlogErrorKind::ServerFault)
        return false;
    // WordPress answers 404 ("Invalid post ID.", "Sorry, no such post.");
    // other servers say it in words.
    if (fault.faultCode == 404)
        return true;
    const std::string text = strings::toLowerAscii(fault.message);
    for (const char *words : {"invalid post id", "no such post", "no such entry", "post not found"})
        if (text.find(words) != std::string::npos)
            return true;
    return false;
}

Result<void> BlogManager::updateContent(const std::string &postId, const std::string &title,
                                        const std::string &body, const CategoryList *categories,
                                        const std::string &keywords, int32_t id, bool callerHandlesGonePost)
{
    try {
        if (Result<void> prepared = preparePublisher(id); !prepared)
            return prepared.error();
        const PostCalls *calls = postCallsOf(editPostApi(publisher().supportedApi));
        if (!calls || !calls->editPost(*this, postId, PostText{title, body, categories, keywords}))
            return told(BlogOperation::Update, unexpectedAnswer(publisher().displayName));
        tellUser(updatedNotice());
        return {};
    } catch (...) {
        BlogError error = blogErrorOf(std::current_exception(), publisher().displayName);
        if (callerHandlesGonePost && isUnknownPostFault(error))
            return error;
        return told(BlogOperation::Update, std::move(error));
    }
}

Result<void> BlogManager::deleteContent(const std::string &postId, int32_t id)
{
    // The caller confirms and reports; only a failure by exception shows here.
    try {
        if (Result<void> prepared = preparePublisher(id); !prepared)
            return prepared.error();
        if (!bloggerDeletePost(postId))
            return told(BlogOperation::Delete, unexpectedAnswer(publisher().displayName));
        return {};
    } catch (...) {
        return told(BlogOperation::Delete, blogErrorOf(std::current_exception(), publisher().displayName));
    }
}

Result<CategoryList> BlogManager::getCategoryNames(int32_t id)
{
    try {
        if (Result<void> prepared = preparePublisher(id); !prepared)
            return prepared.error();
        CategoryList list;
        switch (categoryApi(publisher().supportedApi)) {
        case ApiFamily::MetaWeblog: {
            MetaWeblogCategories items;
            if (!metaWeblogGetCategories(publisher().blogId, items))
                return told(BlogOperation::Categories, unexpectedAnswer(publisher().displayName));
            for (const MetaWeblogCategory &item : items)
                list.push_back({item.description, 0});
            return list;
        }
        case ApiFamily::MovableType: {
            MtCategories items;
            if (mtGetCategoryList(publisher().blogId, items)) {
                for (const MtCategory &item : items) {
                    const int32_t categoryId = strings::toInt32(item.categoryId).value_or(-1);
                    if (categoryId >= 0)
                        list.push_back({item.categoryName, categoryId});
                }
            }
            if (list.empty())
                return told(BlogOperation::Categories, unexpectedAnswer(publisher().displayName));
            return list;
        }
        default:
            return told(BlogOperation::Categories, notSupported(publisher().displayName));
        }
    } catch (...) {
        return told(BlogOperation::Categories, blogErrorOf(std::current_exception(), publisher().displayName));
    }
}

Result<PostTitles> BlogManager::getRecentPostTitles(const std::string &blog, int32_t count, int32_t id)
{
    try {
        if (Result<void> prepared = preparePublisher(id); !prepared)
            return prepared.error();
        PostTitles titles;
        bool ok = false;
        switch (recentPostsApi(publisher().supportedApi)) {
        case ApiFamily::Blogger1:
        case ApiFamily::Blogger2: {
            ok = bloggerGetRecentPostTitles(blog, count, titles);
            if (!ok || recentPostsApi(publisher().supportedApi) != ApiFamily::Blogger2)
                break;
            // Blogger 2 titles are not in the content: fetch each post.
            for (PostTitle &t : titles) {
                BloggerPost post;
                try {
                    if (!blogger2GetPost(publisher().blogId, t.postid, post)) {
                        ok = false;
                        break;
                    }
                } catch (...) {
                    // A fetch that fails ends the listing: the user is told,
                    // and the titles read so far are shown.
                    told(BlogOperation::RecentPosts, blogErrorOf(std::current_exception(), publisher().displayName));
                    return titles;
                }
                t.title = post.title;
            }
            break;
        }
        case ApiFamily::MetaWeblog:
            // Only the titles are shown: neither the bodies are kept nor the
            // categories asked for.
            ok = metaWeblogGetRecentPostTitles(blog, count, titles);
            break;
        case ApiFamily::MovableType:
            ok = mtGetRecentPostTitles(publisher().blogId, count, titles);
            break;
        default:
            // A family without calls lists nothing; no family has no such call.
            if (recentPostsApi(publisher().supportedApi) == ApiFamily::None)
                return told(BlogOperation::RecentPosts, notSupported(publisher().displayName));
            break;
        }
        if (!ok)
            return told(BlogOperation::RecentPosts, unexpectedAnswer(publisher().displayName));
        return titles;
    } catch (...) {
        return told(BlogOperation::RecentPosts, blogErrorOf(std::current_exception(), publisher().displayName));
    }
}

std::vector<PublisherChoice> BlogManager::publisherChoices() const
{
    std::vector<PublisherChoice> choices;
    if (m_publisherStore) {
        for (const PublisherRecord &row : m_publisherStore->listPublishers())
            choices.push_back({row.displayName, row.uniqueId});
    }
    return choices;
}

bool BlogManager::configurePublishers()
{
    if (m_publisherStore)
        m_publisherStore->refresh();
    const BlogDialogs &dialogs = blogDialogs();
    return dialogs.showPublishers ? dialogs.showPublishers(m_publisherStore) : false;
}

void BlogManager::configureProxy()
{
    ProxyDialogValues values;
    values.enableProxy = m_proxy.enabled;
    values.server = m_proxy.server;
    values.port = std::to_string(m_proxy.port);
    values.userName = m_proxy.userName;
    values.password = m_proxy.password;
    values.basicAuthentication = m_proxy.basicAuthentication;
    const BlogDialogs &dialogs = blogDialogs();
    if (!dialogs.editProxy || !dialogs.editProxy(values))
        return;
    storeProxySettings(values);
}

Result<void> BlogManager::storeProxySettings(const ProxyDialogValues &values)
{
    ProxySettings proxy;
    proxy.enabled = values.enableProxy;
    proxy.server = values.server;
    proxy.port = strings::toInt32(values.port).value_or(0);
    proxy.userName = values.userName;
    proxy.password = values.password;
    proxy.basicAuthentication = values.basicAuthentication;
    setProxySettings(std::move(proxy));
    // The new values hold in this process whether or not the file can be
    // written; a failed write is the user's to know, not a crash report.
    try {
        // The file holds the proxy password in clear.
        IniFile ini(toQtPath(appPath() + proxyIniFileName), IniFile::Access::OwnerOnly);
        ini.writeBool(proxySection, "ProxyEnabled", m_proxy.enabled);
        ini.writeString(proxySection, "ProxyServer", m_proxy.server);
        ini.writeInteger(proxySection, "ProxyPort", m_proxy.port);
        ini.writeString(proxySection, "ProxyUserName", profileValue(m_proxy.userName));
        ini.writeString(proxySection, "ProxyPassword", profileValue(m_proxy.password));
        ini.writeBool(proxySection, "ProxyBasicAuth", m_proxy.basicAuthentication);
    } catch (const IniWriteError &e) {
        return told(BlogOperation::ProxySettings, blogError(BlogErrorKind::Other, e.what(), proxyIniFileName));
    }
    return {};
}
