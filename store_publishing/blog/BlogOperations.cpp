// The operations the windows start: publish, update, delete, categories,
// recent posts, the publisher list, and the Publishers and Proxy Server
// dialogs. Each server operation loads its publisher, picks the API family,
// makes that family's calls (BlogFamilies.h) and tells the user the outcome
// through the installed notices.
#include "store_publishing/blog/BlogFamilies.h"
#include "store_publishing/blog/BlogManager.h"
#include "store_publishing/blog/BlogNotices.h"
#include "store_publishing/blog/BlogWire.h"

#include "foundation/AppPaths.h"
#include "platform/text/Cp1252.h"
#include "platform/errors/Failures.h"
#include "platform/system/IniFile.h"
#include "platform/text/StringUtils.h"

namespace {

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

// Tells the user how the operation failed (when its words say anything)
// and hands the error on.
BlogError told(BlogOperation operation, BlogError error)
{
    if (const std::optional<BlogNotice> notice = operationFailureNotice(operation, error))
        tellUser(*notice);
    return error;
}

// A call's error as the operation tells it: concerning the publisher.
BlogError concerning(BlogError error, std::string displayName)
{
    error.concerns = std::move(displayName);
    return error;
}

BlogError notSupported(std::string concerns)
{
    return blogError(BlogErrorKind::NotSupported, {}, std::move(concerns));
}

} // namespace

using blogwire::unexpectedAnswer;

Result<void> BlogManager::preparePublisher(int32_t id)
{
    if (selectPublisher(id) && isConfigured())
        return {};
    const BlogError error = told(BlogOperation::Publish, blogError(BlogErrorKind::NotConfigured));
    configurePublishers();
    return error;
}

// The calls answer with results; the catch of each operation is for what
// fails around them (reading the Publishers table, the notices), which the
// user is told of as the operation's failure.

Result<std::string> BlogManager::publishContent(const std::string &title, const std::string &body,
                                                const CategoryList *categories, const std::string &keywords, int32_t id)
{
    try {
        if (Result<void> prepared = preparePublisher(id); !prepared)
            return prepared.error();
        const blogwire::FamilyCalls *calls = blogwire::familyCalls(newPostApi(publisher().supportedApi));
        if (!calls || !calls->newPost)
            return told(BlogOperation::Publish, unexpectedAnswer(publisher().displayName));
        const Result<std::string> newPostId = calls->newPost(*this, {title, body, categories, keywords});
        if (!newPostId)
            return told(BlogOperation::Publish, concerning(newPostId.error(), publisher().displayName));
        tellUser(publishedNotice(*newPostId));
        return *newPostId;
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

Result<void> BlogManager::updateContent(const std::string &postId, const std::string &title, const std::string &body,
                                        const CategoryList *categories, const std::string &keywords, int32_t id,
                                        bool callerHandlesGonePost)
{
    try {
        if (Result<void> prepared = preparePublisher(id); !prepared)
            return prepared.error();
        const blogwire::FamilyCalls *calls = blogwire::familyCalls(editPostApi(publisher().supportedApi));
        if (!calls || !calls->editPost)
            return told(BlogOperation::Update, unexpectedAnswer(publisher().displayName));
        const Result<void> edited = calls->editPost(*this, postId, {title, body, categories, keywords});
        if (!edited) {
            BlogError error = concerning(edited.error(), publisher().displayName);
            if (callerHandlesGonePost && isUnknownPostFault(error))
                return error;
            return told(BlogOperation::Update, std::move(error));
        }
        tellUser(updatedNotice());
        return {};
    } catch (...) {
        return told(BlogOperation::Update, blogErrorOf(std::current_exception(), publisher().displayName));
    }
}

Result<void> BlogManager::deleteContent(const std::string &postId, int32_t id)
{
    // The caller confirms and reports; only a failure shows here.
    try {
        if (Result<void> prepared = preparePublisher(id); !prepared)
            return prepared.error();
        if (const Result<void> deleted = bloggerDeletePost(postId); !deleted)
            return told(BlogOperation::Delete, concerning(deleted.error(), publisher().displayName));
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
        const blogwire::FamilyCalls *calls = blogwire::familyCalls(categoryApi(publisher().supportedApi));
        if (!calls || !calls->categoryNames)
            return told(BlogOperation::Categories, notSupported(publisher().displayName));
        Result<CategoryList> list = calls->categoryNames(*this);
        if (!list)
            return told(BlogOperation::Categories, concerning(list.error(), publisher().displayName));
        return list;
    } catch (...) {
        return told(BlogOperation::Categories, blogErrorOf(std::current_exception(), publisher().displayName));
    }
}

Result<PostTitles> BlogManager::getRecentPostTitles(const std::string &blog, int32_t count, int32_t id)
{
    try {
        if (Result<void> prepared = preparePublisher(id); !prepared)
            return prepared.error();
        const int family = recentPostsApi(publisher().supportedApi);
        if (family == ApiFamily::None)
            return told(BlogOperation::RecentPosts, notSupported(publisher().displayName));
        // A family without calls lists nothing.
        const blogwire::FamilyCalls *calls = blogwire::familyCalls(family);
        if (!calls || !calls->recentPostTitles)
            return told(BlogOperation::RecentPosts, unexpectedAnswer(publisher().displayName));
        Result<PostTitles> titles = calls->recentPostTitles(*this, blog, count);
        if (!titles)
            return told(BlogOperation::RecentPosts, concerning(titles.error(), publisher().displayName));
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
