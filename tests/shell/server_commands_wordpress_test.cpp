// End to end: the editor window's server post commands against the real
// WordPress blog of ../shared/peers. The posts are written and checked by an
// independent client (Python's xmlrpc.client, wordpress_posts.py).
#include "editor_window_support.h"
#include "wordpress_posts.h"

#include "platform/widgets/CheckComboBox.h"
#include "platform/text/StringUtils.h"
#include "platform/editing/HtmlEditor.h"
#include "shell/editor/EditorInsertions.h"
#include "shell/editor/EditorServerCommands.h"
#include "support/Peers.h"
#include "support/TempDir.h"
#include "support/TestMessages.h"

#include <QAction>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QUrl>

#include <gtest/gtest.h>

#include <chrono>

namespace {

// The row of the posts list holding that post, or -1.
int rowOf(const EditorWindow &w, const std::string &postid)
{
    for (int i = 0; i < w.postsList()->count(); ++i)
        if (w.postsList()->item(i)->data(ServerCommands::kPostRefRole).value<PostRef>().postid == postid)
            return i;
    return -1;
}

std::vector<std::string> checkedCaptions(const CheckComboBox &box)
{
    std::vector<std::string> out;
    for (int i = 0; i < box.itemCount(); ++i)
        if (box.isChecked(i))
            out.push_back(box.itemCaption(i).toStdString());
    return out;
}

TEST(ServerCommandsWordPress, RefreshGetPostUpdateAndDelete)
{
    const WordPressPeer wp = wordPressPeer();
    ASSERT_TRUE(wp.ok) << "the WordPress peer did not start";
    TestMessages messages;
    EditorWindowFolder folder;
    TestPublisher pub = wordPressPublisher(wp);
    pub.adminUrl = wp.url.toStdString() + "wp-admin/";
    folder.addPublisher(pub);

    WordPressPosts blog(wp);
    const QString nonce = QString::number(std::chrono::steady_clock::now().time_since_epoch().count());
    const QString title = QStringLiteral("Caf\u00e9 \u4e2d ") + nonce;
    const std::string titled = blog.newPost(title, QStringLiteral("<p>") + title + QStringLiteral(" body</p>"),
                                            QStringLiteral("Peer News"), QStringLiteral("e2e, \u4e2d\u6587"));
    const std::string untitled = blog.newPost({}, QStringLiteral("<p>untitled ") + nonce + QStringLiteral("</p>"));
    const std::string vanishing = blog.newPost(QStringLiteral("Vanishing ") + nonce, QStringLiteral("<p>v</p>"));

    auto window = makeEditorWindow();
    EditorWindow &w = *window;
    ServerCommands::bindServerCommands(w);
    std::vector<std::string> opened;
    InsertionCommands::setShellOpener([&](const std::string &address) {
        opened.push_back(address);
        return true;
    });
    showEditorWindow(w);
    ASSERT_EQ(w.serverBox()->currentText().toStdString(), "Peer WordPress");

    // Refresh: other tests may publish meanwhile, so ask for a few more.
    w.postCountEdit()->setText(QStringLiteral("20"));
    w.action("refreshPosts")->trigger();
    ASSERT_TRUE(messages.shown.empty()) << messages.shown[0].text;
    const int titledRow = rowOf(w, titled);
    const int untitledRow = rowOf(w, untitled);
    ASSERT_GE(titledRow, 0);
    ASSERT_GE(untitledRow, 0);
    ASSERT_GE(rowOf(w, vanishing), 0);
    EXPECT_EQ(w.postsList()->item(titledRow)->text(), title);
    EXPECT_EQ(w.postsList()->item(untitledRow)->text().toStdString(), "<unknown>");

    // Get Post fills the window, categories checked by their ids.
    w.postsList()->setCurrentRow(titledRow);
    w.action("getPost")->trigger();
    ASSERT_TRUE(messages.shown.empty()) << messages.shown[0].text;
    EXPECT_EQ(w.titleEdit()->text(), title);
    EXPECT_EQ(w.tagsEdit()->text(), QStringLiteral("e2e, \u4e2d\u6587"));
    EXPECT_EQ(checkedCaptions(*w.categoriesBox()), std::vector<std::string>{"Peer News"});
    EXPECT_EQ(w.currentPostId(), titled);
    const std::string body = w.htmlEditor()->bodyHtml();
    EXPECT_NE(body.find("<p>Caf\xe9 &#20013; " + nonce.toStdString() + " body</p>"), std::string::npos) << body;

    // The following Post updates that post.
    w.titleEdit()->setText(title + QStringLiteral(" edited"));
    w.action("publishPost")->trigger();
    EXPECT_EQ(messages.texts(), std::vector<std::string>{"Content updated on server."});
    messages.shown.clear();
    const QJsonObject back = xmlrpcTool(
        {QStringLiteral("get"), wp.xmlrpc, wp.user, wp.password, QString::fromStdString(titled)});
    EXPECT_EQ(back.value(QStringLiteral("titleText")).toString(), title + QStringLiteral(" edited"));
    EXPECT_EQ(back.value(QStringLiteral("categories")).toArray(), QJsonArray{QStringLiteral("Peer News")});

    // The post without a title comes with an empty title box.
    w.postsList()->setCurrentRow(untitledRow);
    w.action("getPost")->trigger();
    ASSERT_TRUE(messages.shown.empty()) << messages.shown[0].text;
    EXPECT_EQ(w.titleEdit()->text(), QString());
    EXPECT_EQ(w.currentPostId(), untitled);

    // A post gone from the blog since the list was made: the blog's fault
    // reaches the process-wide handler's box, and the window stays.
    blog.purge(vanishing);
    w.postsList()->setCurrentRow(rowOf(w, vanishing));
    w.action("getPost")->trigger();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_TRUE(strings::startsWithIgnoringCase(messages.shown[0].text, "Blog Server returned error #404 :\r\n\r\n"))
        << messages.shown[0].text;
    EXPECT_EQ(w.currentPostId(), untitled);
    messages.shown.clear();

    // Delete: gone from the list, and in the blog's trash.
    w.postsList()->setCurrentRow(rowOf(w, titled));
    messages.answers = {QMessageBox::Yes};
    w.action("deletePost")->trigger();
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[1].text, "Post Deleted");
    EXPECT_EQ(rowOf(w, titled), -1);
    EXPECT_GE(rowOf(w, untitled), 0);
    EXPECT_EQ(blog.status(titled).value(QStringLiteral("status")).toString().toStdString(), "trash");

    w.action("administerBlog")->trigger();
    EXPECT_EQ(opened, std::vector<std::string>{wp.url.toStdString() + "wp-admin/"});
    InsertionCommands::setShellOpener({});
}

// Shows the window, lists the blog's recent posts and fetches that one with
// Get Post, as the user does.
void fetchIntoWindow(EditorWindow &w, const std::string &id, const TestMessages &messages)
{
    ServerCommands::bindServerCommands(w);
    showEditorWindow(w);
    // Other tests may publish meanwhile, so ask for a few more.
    w.postCountEdit()->setText(QStringLiteral("20"));
    w.action("refreshPosts")->trigger();
    ASSERT_TRUE(messages.shown.empty()) << messages.shown[0].text;
    const int row = rowOf(w, id);
    ASSERT_GE(row, 0);
    w.postsList()->setCurrentRow(row);
    w.action("getPost")->trigger();
    ASSERT_TRUE(messages.shown.empty()) << messages.shown[0].text;
}

// The paragraphs and line breaks of a post as the blog's page shows it.
QStringList renderedParagraphs(const WordPressPeer &wp, const std::string &id)
{
    int status = -1;
    const QString page = QString::fromUtf8(
        runCommand(QStringLiteral("curl"),
                   {QStringLiteral("-fsL"), wp.url + QStringLiteral("?p=") + QString::fromStdString(id)}, &status,
                   30000));
    EXPECT_EQ(status, 0);
    QStringList out;
    static const QRegularExpression paragraph(QStringLiteral("<p>(.*?)</p>"),
                                              QRegularExpression::DotMatchesEverythingOption);
    for (auto it = paragraph.globalMatch(page); it.hasNext();) {
        QString p = it.next().captured(1);
        p.replace(QRegularExpression(QStringLiteral("<br\\s*/?>\\s*")), QStringLiteral("|"));
        out << p.simplified();
    }
    return out;
}

// A post written in WordPress's plain (classic) editor is stored with blank
// lines between paragraphs and single line breaks, which the blog lays out as
// paragraphs and breaks. Fetched, edited and posted again, the blog's page
// shows the same paragraphs and breaks, with the edit.
TEST(ServerCommandsWordPress, APostLaidOutByLineBreaksKeepsItsShape)
{
    const WordPressPeer wp = wordPressPeer();
    ASSERT_TRUE(wp.ok) << "the WordPress peer did not start";
    TestMessages messages;
    EditorWindowFolder folder;
    folder.addPublisher(wordPressPublisher(wp));
    WordPressPosts blog(wp);
    const QString nonce = QString::number(std::chrono::steady_clock::now().time_since_epoch().count());
    const std::string id = blog.newPost(QStringLiteral("Classic ") + nonce,
                                        QStringLiteral("First line ") + nonce
                                            + QStringLiteral("\nsecond line\n\nSecond <b>paragraph</b>\n\n\nThird"));
    const QStringList before = renderedParagraphs(wp, id);
    const QStringList expected{QStringLiteral("First line ") + nonce + QStringLiteral("|second line"),
                               QStringLiteral("Second <b>paragraph</b>"), QStringLiteral("Third")};
    ASSERT_GE(before.size(), 3) << before.join(QStringLiteral(" / ")).toStdString();
    EXPECT_EQ(before.mid(0, 3), expected) << "how the blog lays the post out";

    auto window = makeEditorWindow();
    EditorWindow &w = *window;
    ASSERT_NO_FATAL_FAILURE(fetchIntoWindow(w, id, messages));
    w.htmlEditor()->placeCaret(CaretPlace::DocumentEnd);
    w.htmlEditor()->insertTextAtCaret(" edited");
    w.action("publishPost")->trigger();
    EXPECT_EQ(messages.texts(), std::vector<std::string>{"Content updated on server."});

    const QStringList after = renderedParagraphs(wp, id);
    ASSERT_GE(after.size(), 3) << after.join(QStringLiteral(" / ")).toStdString();
    EXPECT_EQ(after.mid(0, 3), (QStringList{expected[0], expected[1], QStringLiteral("Third edited")}))
        << after.join(QStringLiteral(" / ")).toStdString();
}

// WordPress lists a Blogger 1 post as "<title>…</title><category>…</category>"
// and the content. Fetched, typed into at its very start and posted again,
// the typed text is on the blog and the post keeps its category.
TEST(ServerCommandsWordPress, BloggerOneKeepsTextTypedAtTheStartAndTheCategory)
{
    const WordPressPeer wp = wordPressPeer();
    ASSERT_TRUE(wp.ok) << "the WordPress peer did not start";
    TestMessages messages;
    EditorWindowFolder folder;
    folder.addPublisher(wordPressPublisher(wp, SupportedApi::Blogger));
    WordPressPosts blog(wp);
    const QString nonce = QString::number(std::chrono::steady_clock::now().time_since_epoch().count());
    const QString title = QStringLiteral("Blogger one ") + nonce;
    const std::string id = blog.newPost(title, QStringLiteral("<p>Blogger one body ") + nonce + QStringLiteral("</p>"),
                                        QStringLiteral("Peer News"));

    auto window = makeEditorWindow();
    EditorWindow &w = *window;
    ASSERT_NO_FATAL_FAILURE(fetchIntoWindow(w, id, messages));
    EXPECT_EQ(w.postsList()->currentItem()->text(), title);
    EXPECT_EQ(w.titleEdit()->text(), title);
    std::string body = w.htmlEditor()->bodyHtml();
    EXPECT_EQ(strings::toLowerAscii(body).find("category"), std::string::npos) << body;

    w.htmlEditor()->placeCaret(CaretPlace::DocumentStart);
    w.htmlEditor()->insertTextAtCaret("Typed first. ");
    body = w.htmlEditor()->bodyHtml();
    EXPECT_NE(body.find("Typed first. Blogger one body"), std::string::npos) << body;
    w.action("publishPost")->trigger();
    EXPECT_EQ(messages.texts(), std::vector<std::string>{"Content updated on server."});

    const QJsonObject back = xmlrpcTool(
        {QStringLiteral("get"), wp.xmlrpc, wp.user, wp.password, QString::fromStdString(id)});
    EXPECT_NE(back.value(QStringLiteral("descriptionText"))
                  .toString()
                  .indexOf(QStringLiteral("Typed first. Blogger one body")),
              -1)
        << back.value(QStringLiteral("descriptionText")).toString().toStdString();
    EXPECT_EQ(back.value(QStringLiteral("titleText")).toString(), title);
    EXPECT_EQ(back.value(QStringLiteral("categories")).toArray(), QJsonArray{QStringLiteral("Peer News")});
}

} // namespace
