#include "shell/EditorServerCommands.h"

#include "foundation/ui/UiHelpers.h"
#include "platform/CheckComboBox.h"
#include "platform/Cp1252.h"
#include "platform/ErrorHandling.h"
#include "platform/MessageService.h"
#include "platform/Rtl.h"
#include "platform/editing/ProfDHTMLEdit.h"
#include "shell/EditorFiles.h"
#include "shell/EditorInsertions.h"
#include "shell/EditorWindow.h"
#include "store_publishing/BlogManager.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>

namespace {

// Runs f with the wait cursor on; the cursor goes back however f ends.
template <typename F>
void withWaitCursor(F &&f)
{
    const WaitCursor wait;
    f();
}

int serverPublisher(const Tdlg_PLRHTMLEditor &w)
{
    const int i = w.dxBarCombo_Server->currentIndex();
    return i < 0 ? -1 : w.dxBarCombo_Server->itemData(i).toInt();
}

// Loads the Server box's publisher into the manager again (see the header);
// false when that publisher is gone, and the manager is left empty.
bool selectServerPublisher(const Tdlg_PLRHTMLEditor &w)
{
    const int id = serverPublisher(w);
    return id < 0 || PLRBlogManager->SelectPublisher(id);
}

// The selected line of the posts list, or nullptr.
QListWidgetItem *selectedPost(const Tdlg_PLRHTMLEditor &w)
{
    QListWidgetItem *item = w.cxlb_Posts->currentItem();
    return item && item->isSelected() ? item : nullptr;
}

TPostRef postRefOf(const QListWidgetItem &item) { return item.data(kPostRefRole).value<TPostRef>(); }

// A title, tags line and HTML fetched from the server into the window. The
// id asked for stands in when the answer carries none: the fetched post must
// be updated by the next Post, not published a second time.
void showFetchedPost(Tdlg_PLRHTMLEditor &w, const std::string &askedId, const std::string &postid,
                     const std::string &title, const std::string &tags, const std::string &html)
{
    w.cxte_ItemTitle->setText(ServerTextToBox(title));
    w.cxte_Keywords->setText(ServerTextToBox(tags));
    w.SetCurrentPostID(postid.empty() ? askedId : postid);
    w.DHTMLEdit->setDocumentHtml(html);
}

void fetchBloggerPost(Tdlg_PLRHTMLEditor &w, const std::string &id, int family)
{
    TBlogger_GetPost r;
    const bool ok = family == ApiFamily::Blogger1 ? PLRBlogManager->Blogger_GetPost(id, r)
                                                  : PLRBlogManager->Blogger2_GetPost(PLRBlogManager->BlogID, id, r);
    if (ok)
        showFetchedPost(w, id, r.postid, r.title, {}, r.content);
}

void fetchMetaWeblogPost(Tdlg_PLRHTMLEditor &w, const std::string &id)
{
    TmetaWeblog_GetPost m;
    if (!PLRBlogManager->metaWeblog_GetPost(id, m))
        return;
    CheckComboBox *box = w.cxccb_Categories;
    for (int i = 0; i < box->itemCount(); ++i)
        box->setChecked(i, false);
    if (!m.categories.empty()) {
        // Loads the blog's categories, once per publisher.
        w.cxCheckComboBox1PropertiesInitPopup();
        for (const Tmt_CategoryItem &c : m.categories)
            CheckCategory(w, rtl::strToIntDef(c.categoryId, -1), c.categoryName);
    }
    showFetchedPost(w, id, m.postid, m.title, m.Extension.mt_keywords, m.description);
}

} // namespace

QString ServerTextToBox(const std::string &text)
{
    return cp1252::toUnicode(text);
}

void CheckCategory(Tdlg_PLRHTMLEditor &w, int id, const std::string &name)
{
    CheckComboBox *box = w.cxccb_Categories;
    for (int i = 0; i < box->itemCount(); ++i) {
        const bool match = id == -1 ? rtl::sameText(cp1252::fromUnicode(box->itemCaption(i)), name)
                                    : box->itemTag(i) == id;
        if (match) {
            box->setChecked(i, true);
            return;
        }
    }
}

void act_RefreshPostsExecute(Tdlg_PLRHTMLEditor &w)
{
    w.ClearPostsList();
    if (!PLRBlogManager)
        return;
    withWaitCursor([&] {
        const int count = rtl::strToIntDef(cp1252::fromUnicode(w.cxte_PostCount->text()), 10);
        selectServerPublisher(w);
        Tmt_GetPostTitles titles;
        if (!PLRBlogManager->GetRecentPostTitles(PLRBlogManager->BlogID, count, titles, -1))
            return;
        for (const Tmt_GetPostTitle &t : titles) {
            TPostRef ref{t.postid, t.title.empty() ? std::string(kUnknownPostTitle) : t.title};
            auto *item = new QListWidgetItem(ServerTextToBox(ref.title));
            item->setData(kPostRefRole, QVariant::fromValue(ref));
            w.cxlb_Posts->addItem(item);
        }
    });
}

void act_GetPostExecute(Tdlg_PLRHTMLEditor &w)
{
    const QListWidgetItem *item = selectedPost(w);
    if (!item || !PLRBlogManager)
        return;
    const std::string id = postRefOf(*item).postid;
    if (id.empty() || !selectServerPublisher(w))
        return;
    const int f = TPLRBlogManager::PostAPI(PLRBlogManager->SupportedAPI);
    if (f == ApiFamily::None)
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

void act_DeletePostExecute(Tdlg_PLRHTMLEditor &w)
{
    QListWidgetItem *item = selectedPost(w);
    if (!item || !PLRBlogManager)
        return;
    const TPostRef ref = postRefOf(*item);
    if (ref.postid.empty())
        return;
    const std::string question =
        std::string("Confirm permanent deletion of ") + rtl::CRLF + rtl::CRLF + ref.title + rtl::CRLF + rtl::CRLF + "from Server?";
    if (messageDlg(MsgKind::Confirmation, question, MbYes | MbNo | MbCancel) != MsgResult::Yes)
        return;
    const int publisher = serverPublisher(w);
    withWaitCursor([&] {
        if (!PLRBlogManager->DeleteContent(ref.postid, publisher))
            return;
        delete item;
        showMessage(kPostDeleted);
    });
}

void act_UploadFileExecute(Tdlg_PLRHTMLEditor &w)
{
    if (!PLRBlogManager)
        return;
    selectServerPublisher(w);
    // The dialog starts with an empty local file; its address is not
    // inserted anywhere.
    std::string url;
    PLRBlogManager->UploadFile({}, url);
}

void act_AdminBlogExecute(Tdlg_PLRHTMLEditor &w)
{
    if (!PLRBlogManager || !selectServerPublisher(w))
        return;
    if (!PLRBlogManager->BlogAdminURL.empty())
        openInBrowser(PLRBlogManager->BlogAdminURL);
}

void bindServerCommands(Tdlg_PLRHTMLEditor &w)
{
    const bool listBound = w.action("act_GetPost")->property("peloraCommandBound").toBool();
    bindEditorHandlers(w, {
                              {"act_RefreshPosts", act_RefreshPostsExecute},
                              {"act_GetPost", act_GetPostExecute},
                              {"act_DeletePost", act_DeletePostExecute},
                              {"act_UploadFile", act_UploadFileExecute},
                              {"act_AdminBlog", act_AdminBlogExecute},
                          });
    if (listBound)
        return;
    Tdlg_PLRHTMLEditor *window = &w;
    QObject::connect(w.cxlb_Posts, &QListWidget::itemDoubleClicked, &w,
                     [window] { guarded([window] { act_GetPostExecute(*window); }); });
}
