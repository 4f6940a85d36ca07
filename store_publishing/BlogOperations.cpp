// The operations the windows start: publish, update, delete, categories,
// recent posts, the publisher list, and the Publishers and Proxy Server
// dialogs. Each server operation loads its publisher, picks the API family,
// catches every exception and tells the user the outcome in a box.
#include "store_publishing/BlogManager.h"
#include "store_publishing/BlogWire.h"

#include "foundation/AppPaths.h"
#include "platform/Cp1252.h"
#include "platform/ErrorHandling.h"
#include "platform/IniFile.h"
#include "platform/MessageService.h"
#include "platform/Rtl.h"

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

void showCurrentException()
{
    showError(exceptionMessage(std::current_exception()));
}

TBlogger_GetPost bloggerPost(const std::string &title, const std::string &body)
{
    TBlogger_GetPost post;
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

template <typename Posts>
Tmt_GetPostTitles titlesOf(const Posts &posts)
{
    Tmt_GetPostTitles titles;
    for (const auto &post : posts)
        titles.push_back({post.dateCreated, post.userid, post.postid, post.title});
    return titles;
}

} // namespace

bool TPLRBlogManager::PreparePublisher(int32_t id)
{
    if (SelectPublisher(id) && IsConfigured())
        return true;
    showMessage("Please configure a publisher.");
    ConfigurePublishers();
    return false;
}

bool TPLRBlogManager::PublishContent(const std::string &title, const std::string &body,
                                     const CategoryList *categories, const std::string &keywords,
                                     int32_t id, std::string *createdPostId)
{
    if (createdPostId)
        createdPostId->clear();
    try {
        if (!PreparePublisher(id))
            return false;
        std::string newPostId;
        bool ok = false;
        switch (NewPostAPI(SupportedAPI)) {
        case ApiFamily::Blogger1:
            ok = Blogger_NewPost(BlogID, bloggerPost(title, body), newPostId, true);
            break;
        case ApiFamily::MetaWeblog:
        case ApiFamily::MovableType:
            ok = metaWeblog_NewPostEx(BlogID, title, body, categories, newPostId, true, keywords);
            break;
        case ApiFamily::Blogger2:
            ok = Blogger2_NewPost(BlogID, bloggerPost(title, body), newPostId, true);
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

bool TPLRBlogManager::UpdateContent(const std::string &postId, const std::string &title,
                                    const std::string &body, const CategoryList *categories,
                                    const std::string &keywords, int32_t id)
{
    try {
        if (!PreparePublisher(id))
            return false;
        bool ok = false;
        switch (EditPostAPI(SupportedAPI)) {
        case ApiFamily::Blogger1:
            ok = Blogger_EditPost(postId, bloggerPost(title, body), true);
            break;
        case ApiFamily::MetaWeblog:
        case ApiFamily::MovableType:
            ok = metaWeblog_EditPostEx(postId, title, body, categories, true, keywords);
            break;
        case ApiFamily::Blogger2:
            ok = Blogger2_EditPost(BlogID, postId, bloggerPost(title, body), true);
            break;
        default:
            break;
        }
        if (ok)
            messageDlg(MsgKind::Information, "Content updated on server.");
        else
            showError("Unknown error Editing content.");
        return ok;
    } catch (...) {
        showCurrentException();
        return false;
    }
}

bool TPLRBlogManager::DeleteContent(const std::string &postId, int32_t id)
{
    // The caller confirms and reports; only a failure by exception shows here.
    try {
        if (!PreparePublisher(id))
            return false;
        return Blogger_DeletePost(postId);
    } catch (...) {
        showCurrentException();
        return false;
    }
}

bool TPLRBlogManager::GetCategoryNames(CategoryList *list, int32_t id)
{
    if (!list)
        return false;
    list->clear();
    try {
        if (!PreparePublisher(id))
            return false;
        switch (CategoryAPI(SupportedAPI)) {
        case ApiFamily::MetaWeblog: {
            TmetaWeblog_CategoryItems items;
            if (!metaWeblog_GetCategories(BlogID, items)) {
                showError(kNoCategories);
                return false;
            }
            for (const TmetaWeblog_CategoryItem &item : items)
                list->push_back({item.description, 0});
            return true;
        }
        case ApiFamily::MovableType: {
            Tmt_CategoryItems items;
            if (mt_GetCategoryList(BlogID, items)) {
                for (const Tmt_CategoryItem &item : items) {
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

bool TPLRBlogManager::GetRecentPostTitles(const std::string &blogId, int32_t count,
                                          Tmt_GetPostTitles &titles, int32_t id)
{
    bool ok = false;
    try {
        if (!PreparePublisher(id))
            return false;
        switch (RecentPostsAPI(SupportedAPI)) {
        case ApiFamily::Blogger1:
        case ApiFamily::Blogger2: {
            TBlogger_GetPosts posts;
            ok = Blogger_GetRecentPosts(blogId, count, posts);
            if (!ok)
                break;
            titles = titlesOf(posts);
            if (RecentPostsAPI(SupportedAPI) != ApiFamily::Blogger2)
                break;
            // Blogger 2 titles are not in the content: fetch each post.
            for (Tmt_GetPostTitle &t : titles) {
                TBlogger_GetPost post;
                if (!Blogger2_GetPost(BlogID, t.postid, post)) {
                    ok = false;
                    break;
                }
                t.title = post.title;
            }
            break;
        }
        case ApiFamily::MetaWeblog: {
            TmetaWeblog_GetPosts posts;
            // Only the titles are shown: the categories are not asked for.
            ok = metaWeblog_GetRecentPosts(blogId, count, posts, false);
            if (!ok)
                break;
            titles = titlesOf(posts);
            break;
        }
        case ApiFamily::MovableType:
            ok = mt_GetRecentPostTitles(BlogID, count, titles);
            break;
        default:
            break;
        }
        if (!ok)
            showError(RecentPostsAPI(SupportedAPI) > 0 ? kNoRecentPosts : "Recent posts not supported by your current API.");
    } catch (...) {
        showCurrentException();
    }
    return ok;
}

void TPLRBlogManager::FillPublisherCombo(QComboBox *combo)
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
        if (PublishersTable) {
            for (const PublisherRecord &row : PublishersTable->listPublishers())
                combo->addItem(cp1252::toUnicode(row.DisplayName), row.UniqueID);
        }
        combo->setCurrentIndex(-1);
    }
    int index = rememberedId >= 0 ? combo->findData(rememberedId) : -1;
    if (index < 0 && combo->count() > 0)
        index = 0;
    combo->setCurrentIndex(index);
}

bool TPLRBlogManager::ConfigurePublishers()
{
    if (PublishersTable)
        PublishersTable->refresh();
    const BlogDialogs &dialogs = blogDialogs();
    return dialogs.showPublishers ? dialogs.showPublishers(PublishersTable) : false;
}

void TPLRBlogManager::ConfigureProxy()
{
    ProxyDialogValues values;
    values.enableProxy = ProxyEnabled;
    values.server = ProxyServer();
    values.port = rtl::intToStr(ProxyPort);
    values.userName = ProxyUserName;
    values.password = ProxyPassword;
    values.basicAuthentication = ProxyBasicAuth;
    const BlogDialogs &dialogs = blogDialogs();
    if (!dialogs.editProxy || !dialogs.editProxy(values))
        return;
    StoreProxySettings(values);
}

void TPLRBlogManager::StoreProxySettings(const ProxyDialogValues &values)
{
    ProxyEnabled = values.enableProxy;
    SetProxyServer(values.server);
    ProxyPort = rtl::strToIntDef(values.port, 0);
    ProxyUserName = values.userName;
    ProxyPassword = values.password;
    ProxyBasicAuth = values.basicAuthentication;
    // The new values hold in this process whether or not the file can be
    // written; a failed write is the user's to know, not a crash report.
    try {
        // The file holds the proxy password in clear.
        IniFile ini(toQtPath(AppPath + ProxyIniFileName), IniFile::Access::OwnerOnly);
        ini.writeBool(ProxySection, "ProxyEnabled", ProxyEnabled);
        ini.writeString(ProxySection, "ProxyServer", ProxyServer());
        ini.writeInteger(ProxySection, "ProxyPort", ProxyPort);
        ini.writeString(ProxySection, "ProxyUserName", profileValue(ProxyUserName));
        ini.writeString(ProxySection, "ProxyPassword", profileValue(ProxyPassword));
        ini.writeBool(ProxySection, "ProxyBasicAuth", ProxyBasicAuth);
    } catch (const IniWriteError &e) {
        showError(e.what());
    }
}
