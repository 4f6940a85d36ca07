// The operations the windows start: publish, update, delete, categories,
// recent posts, the publisher list, and the Publishers and Proxy Server
// dialogs. Each server operation loads its publisher, picks the API family,
// catches every exception and tells the user the outcome in a box.
#include "store_publishing/BlogManager.h"
#include "store_publishing/BlogWire.h"

#include "foundation/AppPaths.h"
#include "platform/text/Cp1252.h"
#include "platform/errors/Failures.h"
#include "platform/system/IniFile.h"
#include "platform/widgets/MessageService.h"
#include "platform/text/Rtl.h"

#include <QComboBox>
#include <QSignalBlocker>

namespace {

// An answer that holds no list (or an empty one) is told, not swallowed.
constexpr const char *kNoCategories = "The server listed no categories.";
constexpr const char *kNoRecentPosts = "The server listed no recent posts.";

void showError(const std::string &text)
{
    messageDlg(MsgKind::Error, text);
}

// The user's Cancel is told, not reported as an error.
void showCurrentException()
{
    const std::exception_ptr e = std::current_exception();
    messageDlg(isUserCancel(e) ? MsgKind::Information : MsgKind::Error, exceptionMessage(e));
}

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
    if (rtl::trim(value) != value || value.front() == '"' || value.front() == '\'')
        return '"' + value + '"';
    return value;
}

} // namespace

bool BlogManager::preparePublisher(int32_t id)
{
    if (selectPublisher(id) && isConfigured())
        return true;
    showMessage("Please configure a publisher.");
    configurePublishers();
    return false;
}

bool BlogManager::publishContent(const std::string &title, const std::string &body,
                                     const CategoryList *categories, const std::string &keywords,
                                     int32_t id, std::string *createdPostId)
{
    if (createdPostId)
        createdPostId->clear();
    try {
        if (!preparePublisher(id))
            return false;
        std::string newPostId;
        bool ok = false;
        switch (newPostApi(supportedApi)) {
        case ApiFamily::Blogger1:
            ok = bloggerNewPost(blogId, bloggerPost(title, body), newPostId, true);
            break;
        case ApiFamily::MetaWeblog:
        case ApiFamily::MovableType:
            ok = metaWeblogNewPostEx(blogId, title, body, categories, newPostId, true, keywords);
            break;
        case ApiFamily::Blogger2:
            ok = blogger2NewPost(blogId, bloggerPost(title, body), newPostId, true);
            break;
        default:
            break;
        }
        if (ok) {
            if (createdPostId)
                *createdPostId = newPostId;
            messageDlg(MsgKind::Information, "Content Published to PostID " + newPostId);
        } else
            showError("Unknown error publishing content.");
        return ok;
    } catch (...) {
        showCurrentException();
        return false;
    }
}

bool BlogManager::isUnknownPostFault(const ServerFaultError &fault)
{
    // WordPress answers 404 ("Invalid post ID.", "Sorry, no such post.");
    // other servers say it in words.
    if (fault.faultCode == 404)
        return true;
    const std::string text = rtl::lowerCase(fault.what());
    for (const char *words : {"invalid post id", "no such post", "no such entry", "post not found"})
        if (text.find(words) != std::string::npos)
            return true;
    return false;
}

bool BlogManager::updateContent(const std::string &postId, const std::string &title,
                                    const std::string &body, const CategoryList *categories,
                                    const std::string &keywords, int32_t id, bool *postGone)
{
    if (postGone)
        *postGone = false;
    try {
        if (!preparePublisher(id))
            return false;
        bool ok = false;
        switch (editPostApi(supportedApi)) {
        case ApiFamily::Blogger1:
            ok = bloggerEditPost(postId, bloggerPost(title, body), true);
            break;
        case ApiFamily::MetaWeblog:
        case ApiFamily::MovableType:
            ok = metaWeblogEditPostEx(postId, title, body, categories, true, keywords);
            break;
        case ApiFamily::Blogger2:
            ok = blogger2EditPost(blogId, postId, bloggerPost(title, body), true);
            break;
        default:
            break;
        }
        if (ok)
            messageDlg(MsgKind::Information, "Content updated on server.");
        else
            showError("Unknown error Editing content.");
        return ok;
    } catch (const ServerFaultError &fault) {
        if (postGone && isUnknownPostFault(fault)) {
            *postGone = true;
            return false;
        }
        showCurrentException();
        return false;
    } catch (...) {
        showCurrentException();
        return false;
    }
}

bool BlogManager::deleteContent(const std::string &postId, int32_t id)
{
    // The caller confirms and reports; only a failure by exception shows here.
    try {
        if (!preparePublisher(id))
            return false;
        return bloggerDeletePost(postId);
    } catch (...) {
        showCurrentException();
        return false;
    }
}

bool BlogManager::getCategoryNames(CategoryList *list, int32_t id)
{
    if (!list)
        return false;
    list->clear();
    try {
        if (!preparePublisher(id))
            return false;
        switch (categoryApi(supportedApi)) {
        case ApiFamily::MetaWeblog: {
            MetaWeblogCategories items;
            if (!metaWeblogGetCategories(blogId, items)) {
                showError(kNoCategories);
                return false;
            }
            for (const MetaWeblogCategory &item : items)
                list->push_back({item.description, 0});
            return true;
        }
        case ApiFamily::MovableType: {
            MtCategories items;
            if (mtGetCategoryList(blogId, items)) {
                for (const MtCategory &item : items) {
                    const int32_t categoryId = rtl::strToIntDef(item.categoryId, -1);
                    if (categoryId >= 0)
                        list->push_back({item.categoryName, categoryId});
                }
            }
            if (list->empty())
                showError(kNoCategories);
            return !list->empty();
        }
        default:
            showError("Categories not supported by your current API.");
            return false;
        }
    } catch (...) {
        showCurrentException();
        return false;
    }
}

bool BlogManager::getRecentPostTitles(const std::string &blog, int32_t count,
                                          PostTitles &titles, int32_t id)
{
    bool ok = false;
    try {
        if (!preparePublisher(id))
            return false;
        switch (recentPostsApi(supportedApi)) {
        case ApiFamily::Blogger1:
        case ApiFamily::Blogger2: {
            ok = bloggerGetRecentPostTitles(blog, count, titles);
            if (!ok || recentPostsApi(supportedApi) != ApiFamily::Blogger2)
                break;
            // Blogger 2 titles are not in the content: fetch each post.
            for (PostTitle &t : titles) {
                BloggerPost post;
                if (!blogger2GetPost(blogId, t.postid, post)) {
                    ok = false;
                    break;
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
            ok = mtGetRecentPostTitles(blogId, count, titles);
            break;
        default:
            break;
        }
        if (!ok)
            showError(recentPostsApi(supportedApi) > 0 ? kNoRecentPosts : "Recent posts not supported by your current API.");
    } catch (...) {
        showCurrentException();
    }
    return ok;
}

void BlogManager::fillPublisherCombo(QComboBox *combo)
{
    if (!combo)
        return;
    const QVariant selected = combo->currentIndex() >= 0 ? combo->currentData() : QVariant();
    const int rememberedId = selected.isValid() ? selected.toInt() : -1;
    {
        // Rebuild quietly; the one change of selection below is what the
        // box's listeners hear.
        const QSignalBlocker blocker(combo);
        combo->clear();
        if (publishersTable) {
            for (const PublisherRecord &row : publishersTable->listPublishers())
                combo->addItem(cp1252::toUnicode(row.displayName), row.uniqueId);
        }
        combo->setCurrentIndex(-1);
    }
    int index = rememberedId >= 0 ? combo->findData(rememberedId) : -1;
    if (index < 0 && combo->count() > 0)
        index = 0;
    combo->setCurrentIndex(index);
}

bool BlogManager::configurePublishers()
{
    if (publishersTable)
        publishersTable->refresh();
    const BlogDialogs &dialogs = blogDialogs();
    return dialogs.showPublishers ? dialogs.showPublishers(publishersTable) : false;
}

void BlogManager::configureProxy()
{
    ProxyDialogValues values;
    values.enableProxy = proxyEnabled;
    values.server = proxyServer();
    values.port = rtl::intToStr(proxyPort);
    values.userName = proxyUserName;
    values.password = proxyPassword;
    values.basicAuthentication = proxyBasicAuth;
    const BlogDialogs &dialogs = blogDialogs();
    if (!dialogs.editProxy || !dialogs.editProxy(values))
        return;
    storeProxySettings(values);
}

void BlogManager::storeProxySettings(const ProxyDialogValues &values)
{
    proxyEnabled = values.enableProxy;
    setProxyServer(values.server);
    proxyPort = rtl::strToIntDef(values.port, 0);
    proxyUserName = values.userName;
    proxyPassword = values.password;
    proxyBasicAuth = values.basicAuthentication;
    // The new values hold in this process whether or not the file can be
    // written; a failed write is the user's to know, not a crash report.
    try {
        // The file holds the proxy password in clear.
        IniFile ini(toQtPath(appPath() + proxyIniFileName), IniFile::Access::OwnerOnly);
        ini.writeBool(proxySection, "ProxyEnabled", proxyEnabled);
        ini.writeString(proxySection, "ProxyServer", proxyServer());
        ini.writeInteger(proxySection, "ProxyPort", proxyPort);
        ini.writeString(proxySection, "ProxyUserName", profileValue(proxyUserName));
        ini.writeString(proxySection, "ProxyPassword", profileValue(proxyPassword));
        ini.writeBool(proxySection, "ProxyBasicAuth", proxyBasicAuth);
    } catch (const IniWriteError &e) {
        showError(e.what());
    }
}
