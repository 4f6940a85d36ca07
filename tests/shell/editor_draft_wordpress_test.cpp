// The post in the editor survives the dialogs between two Posts: against the
// real WordPress blog of ../shared/peers, Configure Publishers (and its
// wizard, opened and cancelled, then OK), Upload File and Configure Proxy
// Server run between a Post and the next; the next Post updates the same
// post, which keeps its category.
#include "editor_window_support.h"

#include "platform/editing/HtmlEditor.h"
#include "platform/text/StringUtils.h"
#include "platform/widgets/CheckComboBox.h"
#include "store_publishing/blog_support.h"
#include "store_publishing/ui/PublishersDialog.h"
#include "support/Peers.h"
#include "support/TestMessages.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>

namespace {

// Works the modal dialogs that open while it lives, as a user would: each
// step waits for the dialog of its class to be the active one, then acts on
// it. Polled from the dialogs' own event loops; a step that never comes fails
// the test when the driver goes.
class DialogDriver
{
public:
    struct Step
    {
        const char *className;
        std::function<void(QDialog &)> act;
    };

    explicit DialogDriver(std::vector<Step> steps)
        : m_steps(std::move(steps))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start(50);
    }
    ~DialogDriver() { EXPECT_EQ(m_done, m_steps.size()) << "not every dialog showed"; }

private:
    void poll()
    {
        if (m_done >= m_steps.size())
            return;
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible() || !dialog->inherits(m_steps[m_done].className))
            return;
        const Step &step = m_steps[m_done++];
        step.act(*dialog);
    }

    std::vector<Step> m_steps;
    size_t m_done = 0;
    QTimer m_timer;
};

void clickButton(QDialog &dialog, const char *name)
{
    auto *button = dialog.findChild<QPushButton *>(QLatin1String(name));
    ASSERT_NE(button, nullptr) << name;
    // Queued: a button that opens another dialog must not run its loop
    // inside this poll.
    QTimer::singleShot(0, button, &QPushButton::click);
}

TEST(EditorDraftWordPress, DialogsBetweenTwoPostsKeepThePostAndItsCategory)
{
    const WordPressPeer wp = wordPressPeer();
    ASSERT_TRUE(wp.ok) << "the WordPress peer did not start";
    TestMessages messages;
    EditorWindowFolder folder;
    folder.addPublisher(wordPressPublisher(wp));
    registerPublishingDialogs(folder.dataModule().database());
    auto window = makeEditorWindow();
    EditorWindow &w = *window;
    showEditorWindow(w);

    const std::string nonce = "dialogs " + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
    std::string title = "Kept through dialogs " + nonce;
    std::string html = "<p>First text</p>";
    ASSERT_TRUE(w.editPost(title, html));
    CheckComboBox *box = w.categoriesBox();
    box->showPopup();
    box->hidePopup();
    int news = -1;
    for (int i = 0; i < box->itemCount(); ++i)
        if (box->itemCaption(i) == QLatin1String("Peer News"))
            news = i;
    ASSERT_GE(news, 0);
    box->setChecked(news, true);

    PostCleanup cleanup(wp);
    QAction *post = w.action("publishPost");
    post->trigger();
    ASSERT_EQ(messages.shown.size(), 1u);
    const std::string prefix = "Content Published to PostID ";
    ASSERT_TRUE(strings::startsWithIgnoringCase(messages.shown[0].text, prefix)) << messages.shown[0].text;
    cleanup.postId = messages.shown[0].text.substr(prefix.size());

    {
        DialogDriver driver({
            {"PublishersDialog", [](QDialog &d) { clickButton(d, "newButton"); }},
            {"PublisherWizard", [](QDialog &d) { d.reject(); }},
            {"PublishersDialog", [](QDialog &d) { d.accept(); }},
        });
        w.action("configurePublishers")->trigger();
    }
    {
        DialogDriver driver({{"UploadFileDialog", [](QDialog &d) { d.reject(); }}});
        w.action("uploadFile")->trigger();
    }
    {
        DialogDriver driver({{"ProxyDialog", [](QDialog &d) { d.accept(); }}});
        w.action("configureProxy")->trigger();
    }
    EXPECT_EQ(w.currentPostId(), cleanup.postId);
    EXPECT_EQ(post->text(), QStringLiteral("Edit Post"));
    ASSERT_GT(box->itemCount(), news);
    EXPECT_TRUE(box->isChecked(news));

    w.htmlEditor()->setDocumentHtml("<p>Second text</p>");
    messages.shown.clear();
    post->trigger();
    ASSERT_EQ(messages.texts(), std::vector<std::string>{"Content updated on server."});

    const QJsonArray found = xmlrpcTool({QStringLiteral("posts"), wp.xmlrpc, wp.user, wp.password,
                                         QString::fromStdString(nonce)})
                                 .value(QStringLiteral("posts"))
                                 .toArray();
    ASSERT_EQ(found.size(), 1) << "one post on the blog, not a second copy";
    const QJsonObject back = xmlrpcTool(
        {QStringLiteral("get"), wp.xmlrpc, wp.user, wp.password, QString::fromStdString(cleanup.postId)});
    EXPECT_TRUE(back.value(QStringLiteral("descriptionText")).toString().contains(QStringLiteral("Second text")));
    EXPECT_EQ(back.value(QStringLiteral("categories")).toArray(), QJsonArray{QStringLiteral("Peer News")});
    window.reset();
    unregisterPublishingDialogs();
}

} // namespace
