// End to end against the real WordPress blog of ../shared/peers: text the
// blog holds outside the code page shows as itself in the editor window's
// Server box, posts list, title, tags and categories boxes and in the delete
// confirmation; titles typed into the title box and the Post Title prompt
// reach the blog with the same characters. Posts are written and read back by
// an independent client (Python's xmlrpc.client, wordpress_posts.py).
#include "editor_window_support.h"
#include "wordpress_posts.h"
#include "widget_text_support.h"

#include "platform/widgets/CheckComboBox.h"
#include "platform/text/Cp1252.h"
#include "platform/editing/HtmlEditor.h"
#include "shell/editor/EditorServerCommands.h"
#include "support/Peers.h"
#include "support/TempDir.h"

#include <QComboBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

namespace {

const QString kTyped = QStringLiteral("\u4e2d\u6587 \u0142 \u0416 \U0001F600 caf\u00e9");
const std::string kCarried = "&#20013;&#25991; &#322; &#1046; &#128512; caf\xe9";

QListWidgetItem *lineOf(const EditorWindow &w, const std::string &postid)
{
    for (int i = 0; i < w.postsList()->count(); ++i)
        if (w.postsList()->item(i)->data(ServerCommands::kPostRefRole).value<PostRef>().postid == postid)
            return w.postsList()->item(i);
    return nullptr;
}

// Clicks a line of the posts list; twice fetches its post.
void clickLine(QListWidget *list, QListWidgetItem *item, bool twice = false)
{
    list->scrollToItem(item);
    const QPoint at = list->visualItemRect(item).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    if (twice)
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

TEST(WidgetTextWordPress, ServerTextShowsAsCharactersAndTypedTitlesReachTheBlog)
{
    const WordPressPeer wp = wordPressPeer();
    ASSERT_TRUE(wp.ok) << "the WordPress peer did not start";
    UserBoxes messages;
    EditorWindowFolder folder;
    TestPublisher pub = wordPressPublisher(wp);
    pub.displayName = "Peer &#20013;&#25991; &#322;";
    folder.addPublisher(pub);

    WordPressPosts blog(wp);
    const QString nonce = QString::number(std::chrono::steady_clock::now().time_since_epoch().count());
    const QString title = kTyped + QStringLiteral(" ") + nonce;
    const QString category = QStringLiteral("Caf\u00e9 \u4e2d\u6587 \u0142");
    const std::string id = blog.newPost(title, QStringLiteral("<p>body ") + kTyped + QStringLiteral("</p>"), category,
                                        QStringLiteral("\u4e2d\u6587 \u0142, \u0416"));

    auto window = makeEditorWindow();
    EditorWindow &w = *window;
    showEditorWindow(w);
    EXPECT_EQ(w.serverBox()->currentText(), QStringLiteral("Peer \u4e2d\u6587 \u0142"));

    // Other tests publish meanwhile: ask for more posts than the default.
    retypeText(w.postCountEdit(), QStringLiteral("30"));
    clickCommand(w, w.action("refreshPosts"));
    ASSERT_TRUE(messages.shown.empty()) << messages.shown[0].text;
    QListWidgetItem *line = lineOf(w, id);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text(), title);

    // A double click fetches the post into the window.
    clickLine(w.postsList(), line, true);
    ASSERT_TRUE(messages.shown.empty()) << messages.shown[0].text;
    ASSERT_EQ(w.currentPostId(), id);
    EXPECT_EQ(w.titleEdit()->text(), title);
    QStringList tags = w.tagsEdit()->text().split(QStringLiteral(", "));
    tags.sort();
    EXPECT_EQ(tags, (QStringList{QStringLiteral("\u0416"), QStringLiteral("\u4e2d\u6587 \u0142")}));
    const CheckComboBox &categories = *w.categoriesBox();
    int item = -1;
    for (int i = 0; i < categories.itemCount(); ++i)
        if (categories.itemCaption(i) == category)
            item = i;
    ASSERT_GE(item, 0) << "the categories box lacks the post's category";
    EXPECT_TRUE(categories.isChecked(item));
    EXPECT_TRUE(categories.checkedText().contains(category)) << categories.checkedText().toStdString();
    const std::string body = w.htmlEditor()->bodyHtml();
    EXPECT_NE(body.find("body " + kCarried), std::string::npos) << body;

    // A title typed into the title box reaches the blog as the typed
    // characters themselves: none lost or replaced, none stored as a
    // reference.
    const QString typed = QStringLiteral("Typed ") + kTyped + QStringLiteral(" ") + nonce;
    retypeText(w.titleEdit(), typed);
    clickCommand(w, w.action("publishPost"));
    EXPECT_EQ(messages.texts(), std::vector<std::string>{"Content updated on server."});
    messages.shown.clear();
    EXPECT_EQ(blog.status(id).value(QStringLiteral("title")).toString(), typed);

    // With the title box emptied, the Post Title prompt asks; its text goes
    // to the blog and into the title box.
    const QString prompted = QStringLiteral("Prompt ") + kTyped + QStringLiteral(" ") + nonce;
    retypeText(w.titleEdit(), QString());
    typeIntoNextInputBox(prompted);
    clickCommand(w, w.action("publishPost"));
    EXPECT_EQ(messages.queries, std::vector<std::string>{"Post Title|Please provide a title for this post :|"});
    EXPECT_EQ(messages.texts(), std::vector<std::string>{"Content updated on server."});
    messages.shown.clear();
    EXPECT_EQ(w.titleEdit()->text(), prompted);
    EXPECT_EQ(blog.status(id).value(QStringLiteral("title")).toString(), prompted);

    // The delete confirmation, in the program's own box, names the post in
    // its characters, by the title the update gave it; No keeps the post.
    EXPECT_EQ(line->text(), prompted) << "the posts list shows the updated title";
    clickLine(w.postsList(), line);
    messages.realBoxes = true;
    auto seen = answerNextMessageBox(QMessageBox::No);
    w.action("deletePost")->trigger();
    messages.realBoxes = false;
    EXPECT_EQ(seen->text, QStringLiteral("Confirm permanent deletion of \r\n\r\n") + prompted
                              + QStringLiteral("\r\n\r\nfrom Server?"));
    EXPECT_EQ(lineOf(w, id), line);
    EXPECT_EQ(blog.status(id).value(QStringLiteral("status")).toString(), QStringLiteral("publish"));
}

} // namespace
