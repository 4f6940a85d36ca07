// End to end: a post written in the real editor window is published to the
// real WordPress blog of ../shared/peers, and an independent client (Python's
// xmlrpc.client) reads it back from the blog.
#include "editor_window_support.h"

#include "foundation/UrlHelpers.h"
#include "platform/editing/HtmlEditor.h"
#include "platform/widgets/CheckComboBox.h"
#include "platform/text/StringUtils.h"
#include "support/Peers.h"
#include "support/TestMessages.h"

#include <QAction>
#include <QJsonArray>
#include <QLineEdit>
#include <QUrl>

#include <gtest/gtest.h>

#include <chrono>

namespace {

// The post goes through the real window to the peer blog, and an outside client reads it back by
// the id that the window reports. So the test checks what reached the blog, not what the window
// holds.
TEST(EditorWindowWordPress, PostIsPublishedWithTitleBodyCategoryAndPlaceholders)
{
    const WordPressPeer wp = wordPressPeer();
    ASSERT_TRUE(wp.ok) << "the WordPress peer did not start";
    TestMessages messages;
    EditorWindowFolder folder;
    TestPublisher pub = wordPressPublisher(wp);
    // The publisher is added before the window is made and shown, so the first show fills the
    // Server box with it and selects it.
    folder.addPublisher(pub);

    auto window = makeEditorWindow();
    EditorWindow &w = *window;
    showEditorWindow(w);
    ASSERT_EQ(w.serverBox()->currentText().toStdString(), "Peer WordPress");
    // A fixed clock makes the GUID stamp known in advance: " (06/04/07 13:05:09)", which is
    // checked in the body below.
    w.setClock([] { return QDateTime(QDate(2007, 6, 4), QTime(13, 5, 9)); });

    // 中 is outside the code page: it reaches the program as its reference.
    const std::string nonce = std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
    // The nonce makes the title different on each run, so the read-back and any search match only
    // this run's post.
    std::string title = "Caf\xe9 &#20013; " + nonce;
    std::string html = "<p>Caf\xe9 &#20013; " + nonce + "</p><p>*__KelvoraKeywords__*</p><p>*__KelvoraGUID__*</p>";
    ASSERT_TRUE(w.editPost(title, html));
    // The comma and blank between the tags become a single %20, so the keywords placeholder is
    // filled with "window%20e2e".
    w.tagsEdit()->setText(QStringLiteral("window, e2e"));

    // The categories load when the box drops down.
    CheckComboBox *box = w.categoriesBox();
    ASSERT_TRUE(box->isEnabled());
    // Opening the drop-down is what loads the categories from the blog, and closing it keeps the
    // loaded items.
    box->showPopup();
    box->hidePopup();
    // A failed category load would show up here as a message.
    ASSERT_TRUE(messages.shown.empty()) << messages.shown[0].text;
    int news = -1;
    for (int i = 0; i < box->itemCount(); ++i) {
        if (box->itemCaption(i) == QLatin1String("Peer News"))
            news = i;
    }
    ASSERT_GE(news, 0);
    EXPECT_GT(box->itemTag(news), 1) << "WordPress names categories by id";
    box->setChecked(news, true);

    PostCleanup cleanup(wp);
    w.action("publishPost")->trigger();
    // The success message is expected to be the only message of the publish.
    ASSERT_EQ(messages.shown.size(), 1u);
    const std::string prefix = "Content Published to PostID ";
    ASSERT_TRUE(strings::startsWithIgnoringCase(messages.shown[0].text, prefix)) << messages.shown[0].text;
    EXPECT_EQ(messages.shown[0].kind, MessageKind::Information);
    // The id is the rest of the message, so "Content Published to PostID 17" gives "17".
    cleanup.postId = messages.shown[0].text.substr(prefix.size());
    EXPECT_TRUE(messages.queries.empty());

    // The outside tool's "get" returns a JSON object that holds the title and body as text, the
    // categories, or an "error" key.
    const QJsonObject back = xmlrpcTool(
        {QStringLiteral("get"), wp.xmlrpc, wp.user, wp.password, QString::fromStdString(cleanup.postId)});
    ASSERT_FALSE(back.contains(QStringLiteral("error")))
        << back.value(QStringLiteral("error")).toString().toStdString();
    // The numeric reference in the title reaches the blog as the character itself, and é arrives
    // as é.
    const QString word = QStringLiteral("Caf\u00e9 \u4e2d ") + QString::fromStdString(nonce);
    EXPECT_EQ(back.value(QStringLiteral("titleText")).toString(), word);
    const QString body = back.value(QStringLiteral("descriptionText")).toString();
    EXPECT_TRUE(body.contains(QStringLiteral("<p>") + word + QStringLiteral("</p>"))) << body.toStdString();
    EXPECT_TRUE(body.contains(QStringLiteral("<p>window%20e2e</p>"))) << body.toStdString();
    // The GUID is built from the first 30 bytes of the code-page title plus the fixed stamp, then
    // URL-encoded.
    const std::string guid = urlEncode(title.substr(0, 30) + " (06/04/07 13:05:09)");
    EXPECT_TRUE(body.contains(QStringLiteral("<p>") + QString::fromStdString(guid) + QStringLiteral("</p>")))
        << guid << " in " << body.toStdString();
    // No placeholder may be left in the body, in any letter case.
    EXPECT_FALSE(body.contains(QStringLiteral("__Kelvora"), Qt::CaseInsensitive)) << body.toStdString();
    EXPECT_EQ(back.value(QStringLiteral("categories")).toArray(), QJsonArray{QStringLiteral("Peer News")});
}

TEST(EditorWindowWordPress, PostEditPostAgainLeavesOnePostWithTheSecondText)
{
    const WordPressPeer wp = wordPressPeer();
    ASSERT_TRUE(wp.ok) << "the WordPress peer did not start";
    TestMessages messages;
    EditorWindowFolder folder;
    folder.addPublisher(wordPressPublisher(wp));
    auto window = makeEditorWindow();
    EditorWindow &w = *window;
    showEditorWindow(w);

    const std::string nonce = "again " + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
    std::string title = "Typo fix " + nonce;
    std::string html = "<p>First text wiht a typo</p>";
    ASSERT_TRUE(w.editPost(title, html));
    QAction *post = w.action("publishPost");

    PostCleanup cleanup(wp);
    post->trigger();
    ASSERT_EQ(messages.shown.size(), 1u);
    const std::string prefix = "Content Published to PostID ";
    ASSERT_TRUE(strings::startsWithIgnoringCase(messages.shown[0].text, prefix)) << messages.shown[0].text;
    cleanup.postId = messages.shown[0].text.substr(prefix.size());
    // After the first publish the window holds the new id and the caption reads Edit Post. This is
    // why the next trigger updates the post instead of creating one.
    EXPECT_EQ(w.currentPostId(), cleanup.postId);
    EXPECT_EQ(post->text(), QStringLiteral("Edit Post"));

    // The user fixes the typo and posts again: the same post is updated.
    w.htmlEditor()->setDocumentHtml("<p>Second text with the typo fixed</p>");
    post->trigger();
    // The shown messages pile up, so the first publish message is followed by the update message.
    ASSERT_EQ(messages.texts(), (std::vector<std::string>{messages.shown[0].text, "Content updated on server."}));
    EXPECT_EQ(w.currentPostId(), cleanup.postId);

    // Searching by the nonce must find exactly one post, and that post must have the first id,
    // which proves the update did not add a copy.
    const QJsonArray found = xmlrpcTool({QStringLiteral("posts"), wp.xmlrpc, wp.user, wp.password,
                                         QString::fromStdString(nonce)})
                                 .value(QStringLiteral("posts"))
                                 .toArray();
    ASSERT_EQ(found.size(), 1) << "one post on the blog, not a duplicate";
    EXPECT_EQ(found[0].toObject().value(QStringLiteral("id")).toString().toStdString(), cleanup.postId);
    const QJsonObject back = xmlrpcTool(
        {QStringLiteral("get"), wp.xmlrpc, wp.user, wp.password, QString::fromStdString(cleanup.postId)});
    const QString body = back.value(QStringLiteral("descriptionText")).toString();
    EXPECT_TRUE(body.contains(QStringLiteral("Second text with the typo fixed"))) << body.toStdString();
    EXPECT_FALSE(body.contains(QStringLiteral("wiht"))) << body.toStdString();

    // The Server box applied again with the same publisher (after a dialog)
    // keeps the post; a new document starts afresh: the next Post is a new
    // post.
    invokeSlot(w, "applySelectedServer");
    // Applying the Server box again with the same publisher keeps the id.
    EXPECT_EQ(w.currentPostId(), cleanup.postId);
    EXPECT_EQ(post->text(), QStringLiteral("Edit Post"));
    // A new document clears the id, and the caption becomes "Post", not the "Post Blog" of a new
    // window.
    w.htmlEditor()->newDocument();
    EXPECT_EQ(w.currentPostId(), "");
    EXPECT_EQ(post->text(), QStringLiteral("Post"));
}

} // namespace
