#include "shell/editor/EditorServerCommands.h"
#include "foundation/HtmlText.h"

#include "foundation/ui/UiHelpers.h"
#include "platform/widgets/CheckComboBox.h"
#include "platform/text/Cp1252.h"
#include "platform/widgets/ErrorHandling.h"
#include "platform/widgets/MessageService.h"
#include "platform/text/StringUtils.h"
#include "platform/editing/HtmlEditor.h"
#include "shell/editor/EditorCommandBinding.h"
#include "shell/editor/EditorFiles.h"
#include "shell/editor/EditorInsertions.h"
#include "shell/editor/EditorWindow.h"
#include "store_publishing/blog/BlogManager.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>

namespace ServerCommands {

namespace {

// Runs f with the wait cursor on; the cursor goes back however f ends.
template<typename F>
void withWaitCursor(F &&f)
{
    const WaitCursor wait;
    f();
}

int serverPublisher(const EditorWindow &w)
{
    const int i = w.serverBox()->currentIndex();
    return i < 0 ? -1 : w.serverBox()->itemData(i).toInt();
}

// Loads the Server box's publisher into the manager again (see the header);
// false when that publisher is gone, and the manager is left empty.
bool selectServerPublisher(const EditorWindow &w)
{
    const int id = serverPublisher(w);
    return id < 0 || blogManager()->selectPublisher(id);
}

// The selected line of the posts list, or nullptr.
QListWidgetItem *selectedPost(const EditorWindow &w)
{
    QListWidgetItem *item = w.postsList()->currentItem();
    return item && item->isSelected() ? item : nullptr;
}

PostRef postRefOf(const QListWidgetItem &item)
{
    return item.data(kPostRefRole).value<PostRef>();
}

// A title, tags line and HTML fetched from the server into the window. The
// id asked for stands in when the answer carries none: the fetched post must
// be updated by the next Post, not published a second time.
void showFetchedPost(EditorWindow &w, const std::string &askedId, const std::string &postid, const std::string &title,
                     const std::string &tags, const std::string &html)
{
    w.titleEdit()->setText(serverTextToBox(title));
    w.tagsEdit()->setText(serverTextToBox(tags));
    w.setCurrentPostId(postid.empty() ? askedId : postid);
    // A post written in the blog's own plain editor is laid out by its line
    // breaks; shown so, an update keeps its paragraphs.
    w.htmlEditor()->setDocumentHtml(paragraphsFromLineBreaks(html));
    // As the blog has it: nothing to lose yet, nothing for closing to ask.
    w.setMayExistOnBlog(false);
    w.markPostUnchanged();
    w.removeDraft();
}

// A fetch that failed leaves the window as it was. A failure of the call
// (a server fault, no connection) goes on to the process-wide handler,
// which shows it; an answer without a post shows nothing.
template<typename T>
bool fetched(const Result<T> &post)
{
    if (!post && post.error().exception)
        std::rethrow_exception(post.error().exception);
    return post.hasValue();
}

void fetchBloggerPost(EditorWindow &w, const std::string &id, int family)
{
    const Result<BloggerPost> r = family == ApiFamily::Blogger1
                                      ? blogManager()->bloggerGetPost(id)
                                      : blogManager()->blogger2GetPost(blogManager()->publisher().blogId, id);
    if (fetched(r))
        showFetchedPost(w, id, r->postid, r->title, {}, r->content);
}

void fetchMetaWeblogPost(EditorWindow &w, const std::string &id)
{
    const Result<MetaWeblogPost> r = blogManager()->metaWeblogGetPost(id);
    if (!fetched(r))
        return;
    const MetaWeblogPost &m = *r;
    CheckComboBox *box = w.categoriesBox();
    for (int i = 0; i < box->itemCount(); ++i)
        box->setChecked(i, false);
    if (!m.categories.empty()) {
        // Loads the blog's categories, once per publisher.
        w.fillCategoriesPopup();
        for (const MtCategory &c : m.categories)
            checkCategory(w, strings::toInt32(c.categoryId).value_or(-1), c.categoryName);
    }
    showFetchedPost(w, id, m.postid, m.title, m.extension.mt_keywords, m.description);
}

} // namespace

void checkCategory(EditorWindow &w, int id, const std::string &name)
{
    CheckComboBox *box = w.categoriesBox();
    for (int i = 0; i < box->itemCount(); ++i) {
        const bool match = id == -1 ? strings::equalsIgnoringCase(cp1252::fromUnicode(box->itemValue(i)), name)
                                    : box->itemTag(i) == id;
        if (match) {
            box->setChecked(i, true);
            return;
        }
    }
}

void refreshPosts(EditorWindow &w)
{
    w.clearPostsList();
    if (!blogManager())
        return;
    withWaitCursor([&] {
        const int count = strings::toInt32(cp1252::fromUnicode(w.postCountEdit()->text())).value_or(10);
        selectServerPublisher(w);
        const Result<PostTitles> titles = blogManager()->getRecentPostTitles(blogManager()->publisher().blogId, count,
                                                                             -1);
        if (!titles)
            return;
        for (const PostTitle &t : *titles) {
            PostRef ref{t.postid, t.title.empty() ? std::string(kUnknownPostTitle) : t.title};
            auto *item = new QListWidgetItem(serverNameToBox(ref.title));
            item->setData(kPostRefRole, QVariant::fromValue(ref));
            w.postsList()->addItem(item);
        }
    });
}

void getPost(EditorWindow &w)
{
    const QListWidgetItem *item = selectedPost(w);
    if (!item || !blogManager())
        return;
    const std::string id = postRefOf(*item).postid;
    if (id.empty() || !selectServerPublisher(w))
        return;
    const int f = BlogManager::postApi(blogManager()->publisher().supportedApi);
    if (f == ApiFamily::None || !w.mayReplacePost("get the post from the server"))
        return;
    // A server fault is not caught here: it reaches the process-wide handler,
    // which shows it, and the window keeps what it had.
    withWaitCursor([&] {
        switch (f) {
        case ApiFamily::Blogger1:
        case ApiFamily::Blogger2:
            fetchBloggerPost(w, id, f);
            break;
        case ApiFamily::MetaWeblog:
        case ApiFamily::MovableType:
            fetchMetaWeblogPost(w, id);
            break;
        default:
            break;
        }
    });
}

void deletePost(EditorWindow &w)
{
    if (!blogManager())
        return;
    QListWidgetItem *item = selectedPost(w);
    if (!item) {
        showMessage(kNoPostSelected);
        return;
    }
    const PostRef ref = postRefOf(*item);
    if (ref.postid.empty())
        return;
    const std::string question = std::string("Confirm permanent deletion of ") + strings::kCrLf + strings::kCrLf
                                 + ref.title + strings::kCrLf + strings::kCrLf + "from Server?";
    if (showMessageBox(MessageKind::Confirmation, question, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)
        != QMessageBox::Yes)
        return;
    const int publisher = serverPublisher(w);
    withWaitCursor([&] {
        if (!blogManager()->deleteContent(ref.postid, publisher))
            return;
        delete item;
        // The post in the editor is no longer on the blog: the next Post
        // publishes it anew.
        if (strings::equalsIgnoringCase(ref.postid, w.currentPostId()))
            w.setCurrentPostId({});
        showMessage(kPostDeleted);
    });
}

void uploadFile(EditorWindow &w)
{
    if (!blogManager())
        return;
    selectServerPublisher(w);
    // The dialog starts with an empty local file; its address is not
    // inserted anywhere.
    blogManager()->uploadFile({});
}

void administerBlog(EditorWindow &w)
{
    if (!blogManager() || !selectServerPublisher(w))
        return;
    if (!blogManager()->publisher().blogAdminUrl.empty())
        InsertionCommands::openInBrowser(blogManager()->publisher().blogAdminUrl);
}

void bindServerCommands(EditorWindow &w)
{
    const bool listBound = w.action("getPost")->property("peloraCommandBound").toBool();
    bindEditorHandlers(w, {
                              {"refreshPosts", refreshPosts},
                              {"getPost", getPost},
                              {"deletePost", deletePost},
                              {"uploadFile", uploadFile},
                              {"administerBlog", administerBlog},
                          });
    if (listBound)
        return;
    EditorWindow *window = &w;
    QObject::connect(w.postsList(), &QListWidget::itemDoubleClicked, &w,
                     [window] { guarded([window] { getPost(*window); }); });
}

} // namespace ServerCommands
