// Post Email on a real editor window, through a real SMTP server (aiosmtpd)
// on loopback: the prompts, the settings check, and the mail that arrives.
#include "editor_window_support.h"
#include "mail_support.h"

#include "foundation/ProgramSettings.h"
#include "foundation/ui/ConfigureDialog.h"
#include "platform/text/Cp1252.h"
#include "platform/text/StringUtils.h"
#include "platform/editing/HtmlEditor.h"
#include "shell/editor/EditorMail.h"
#include "platform/network/MailSender.h"
#include "platform/call_probe.h"
#include "support/ScriptPeer.h"
#include "support/TestMessages.h"
#include "support/NamedChild.h"

#include <QAction>
#include <QApplication>
#include <QJsonArray>
#include <QLineEdit>
#include <QTabWidget>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

const std::string kConfigure = "Please configure your SMTP Server and eMail address.";
const std::string kToQuery = "To:|Please specify a comma delimited list of recipients.|";

class MailWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_window = makeEditorWindow();
        MailCommands::bindMailCommands(*m_window);
        MailCommands::bindMailCommands(*m_window); // a second call must not bind twice
        MailTransport t;
        t.port = m_peer.port();
        setMailTransport(t);
        programSettings()->smtpServer = "127.0.0.1";
        programSettings()->fromName = "Zo\xEB";
        programSettings()->fromEmail = "zoe@example.org";
        window().setClock([] { return QDateTime(QDate(2007, 6, 4), QTime(13, 5, 9)); });
    }
    void TearDown() override
    {
        m_window.reset();
        setMailTransport(MailTransport());
    }

    EditorWindow &window() { return *m_window; }
    void load(std::string title, std::string html) { ASSERT_TRUE(window().editPost(title, html)); }
    void postEmail() { window().action("postToEmail")->trigger(); }

    TestMessages m_messages;
    EditorWindowFolder m_folder;
    MailPeer m_peer;
    std::unique_ptr<EditorWindow> m_window;
};

struct SettingsRow
{
    const char *name;
    const char *server;
    const char *fromEmail;
};

// Missing settings: the notice, then the settings dialog on its EMail page;
// nothing is asked and nothing is sent, not even after the dialog closes.
TEST_F(MailWindowTest, MissingSettingsOpenTheEMailPage)
{
    const SettingsRow rows[] = {
        {"no server", "", "zoe@example.org"},
        {"no sender address", "127.0.0.1", ""},
        {"blanks only", "  ", " "},
    };
    load("T", "<p>x</p>");
    for (const SettingsRow &row : rows) {
        programSettings()->smtpServer = row.server;
        programSettings()->fromEmail = row.fromEmail;
        m_messages.shown.clear();
        int page = -1;
        // The dialog is modal: look at it from the event loop it runs, then
        // close it with OK, as the user would after filling in the values.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&poll, &page] {
            auto *dialog = qobject_cast<ConfigureDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            poll.stop();
            page = namedChild<QTabWidget>(dialog, "pages")->currentIndex();
            namedChild<QLineEdit>(dialog, "smtpEdit")->setText(QStringLiteral("127.0.0.1"));
            namedChild<QLineEdit>(dialog, "fromEmailEdit")->setText(QStringLiteral("zoe@example.org"));
            dialog->okAction()->trigger();
        });
        poll.start(10);
        postEmail();
        poll.stop();
        ASSERT_EQ(m_messages.shown.size(), 1u) << row.name;
        EXPECT_EQ(m_messages.shown[0].text, kConfigure) << row.name;
        EXPECT_EQ(m_messages.shown[0].kind, MessageKind::Information) << row.name;
        EXPECT_EQ(page, 1) << row.name;
        EXPECT_TRUE(m_messages.queries.empty()) << row.name;
    }
    EXPECT_EQ(m_peer.count(), 0);
}

// The whole document, head included, with its placeholders filled, goes to
// every recipient typed; the title box gives the subject.
TEST_F(MailWindowTest, SendsTheBodyAsPublished)
{
    load("", "<html><head><title>Mail head</title></head><body>"
             "<p>Caf\xE9 \x80 &#20013; <a href=\"http://x.test/?g=*__KelvoraGUID__*\">ad</a></p></body></html>");
    window().titleEdit()->setText(QStringLiteral(u"Café € 中"));
    // What the engine holds, placeholders filled as Post fills them.
    std::string expected = window().htmlEditor()->bodyHtml();
    ASSERT_EQ(expected.find("Mail head"), std::string::npos) << "the head is never mailed: " << expected;
    window().fillAdPlaceholders(expected, "Caf\xE9 \x80 &#20013;");
    ASSERT_NE(expected.find("Caf%E9+%80+%26%2320013%3B+%2806%2F04%2F07+13%3A05%3A09%29"), std::string::npos)
        << expected;

    m_messages.inputs = {std::string("ann@example.com, bob@example.net")};
    postEmail();
    EXPECT_EQ(m_messages.queries, std::vector<std::string>{kToQuery});
    ASSERT_EQ(m_messages.texts(), std::vector<std::string>{"Message Sent"});
    EXPECT_EQ(m_messages.shown[0].kind, MessageKind::Information);

    ASSERT_EQ(m_peer.count(), 1);
    EXPECT_EQ(m_peer.envelope(1).value(QStringLiteral("rcpt_tos")).toArray(),
              QJsonArray({QStringLiteral("ann@example.com"), QStringLiteral("bob@example.net")}));
    const QJsonObject mail = readMail(m_peer.message(1));
    EXPECT_EQ(mail.value(QStringLiteral("defects")).toArray().size(), 0);
    EXPECT_EQ(mail.value(QStringLiteral("subject")).toString(), QStringLiteral(u"Café € 中"));
    EXPECT_EQ(mail.value(QStringLiteral("from_name")).toString(), QStringLiteral(u"Zoë"));
    EXPECT_EQ(mail.value(QStringLiteral("from_addr")).toString(), QStringLiteral("zoe@example.org"));
    EXPECT_EQ(partBytes(mail, 0),
              QByteArray("This message was sent as HTML, your mail client does not support Multipart Messages."));
    std::string joined;
    const std::vector<std::string> lines = strings::splitLines(expected);
    for (size_t i = 0; i < lines.size(); ++i)
        joined += (i ? "\r\n" : "") + lines[i];
    EXPECT_EQ(partBytes(mail, 1).toStdString(), cp1252::toUtf8(joined));
    // The title box is left as the user typed it.
    EXPECT_EQ(window().titleEdit()->text(), QStringLiteral(u"Café € 中"));
}

struct TitleRow
{
    const char *name;
    const char *title;
};

// No title, or the default one: asked as Post asks; the answer becomes the
// title and the subject.
TEST_F(MailWindowTest, TitleIsAskedForWhenMissing)
{
    const TitleRow rows[] = {{"empty", ""}, {"the default title, other case", "new html item"}};
    int sent = 0;
    for (const TitleRow &row : rows) {
        load(row.title, "<p>x</p>");
        m_messages.queries.clear();
        m_messages.shown.clear();
        m_messages.inputs = {std::string("ann@example.com"), std::string("Typed \xE9")};
        postEmail();
        EXPECT_EQ(m_messages.queries,
                  (std::vector<std::string>{kToQuery, std::string("Post Title|Please provide a title for this post :|")
                                                          + row.title}))
            << row.name;
        EXPECT_EQ(m_messages.texts(), std::vector<std::string>{"Message Sent"}) << row.name;
        EXPECT_EQ(window().titleEdit()->text(), QStringLiteral(u"Typed é")) << row.name;
        ASSERT_EQ(m_peer.count(), ++sent) << row.name;
        EXPECT_EQ(readMail(m_peer.message(sent)).value(QStringLiteral("subject")).toString(), QStringLiteral(u"Typed é"))
            << row.name;
    }
}

struct CancelRow
{
    const char *name;
    const char *title;
    std::deque<std::optional<std::string>> inputs;
};

TEST_F(MailWindowTest, CancelledPromptsSendNothing)
{
    const CancelRow rows[] = {
        {"recipients cancelled", "T", {std::nullopt}},
        {"no recipients typed", "T", {std::string()}},
        {"title cancelled", "", {std::string("ann@example.com"), std::nullopt}},
    };
    for (const CancelRow &row : rows) {
        load(row.title, "<p>x</p>");
        m_messages.inputs = row.inputs;
        postEmail();
        EXPECT_TRUE(m_messages.shown.empty()) << row.name;
        EXPECT_TRUE(m_messages.inputs.empty()) << row.name;
    }
    EXPECT_EQ(m_peer.count(), 0);
}

struct FailureRow
{
    const char *name;
    const char *server;
    const char *recipients;
    const char *reason; // what the box names after "Unable to send message."
};

TEST_F(MailWindowTest, FailedSendIsReported)
{
    const FailureRow rows[] = {
        {"a recipient the server refuses", "127.0.0.1", "ann@example.com, refused@example.com",
         "Sending the message through 127.0.0.1 failed: RCPT failed: 550"},
        {"blanks instead of recipients", "127.0.0.1", "  ", "No recipients"},
        {"a server name that is no host name", "127.0.0.1/x", "ann@example.com",
         "Invalid SMTP server name \"127.0.0.1/x\""},
    };
    load("T", "<p>x</p>");
    for (const FailureRow &row : rows) {
        programSettings()->smtpServer = row.server;
        m_messages.shown.clear();
        m_messages.inputs = {std::string(row.recipients)};
        postEmail();
        ASSERT_EQ(m_messages.shown.size(), 1u) << row.name;
        EXPECT_EQ(m_messages.shown[0].text, "Unable to send message.\r\n\r\n" + std::string(row.reason)) << row.name;
        EXPECT_EQ(m_messages.shown[0].kind, MessageKind::Error) << row.name;
    }
    EXPECT_EQ(m_peer.count(), 0);
}

// A server that takes the message and never confirms it: the editor keeps
// painting, Cancel ends the send at once, and the box says so.
TEST_F(MailWindowTest, AServerSilentAfterDataDoesNotFreezeTheEditor)
{
    ScriptPeer stall(QStringLiteral("platform/peers/smtp_stall.py"));
    ASSERT_NE(stall.port(), 0);
    MailTransport t = mailTransport();
    t.port = stall.port();
    setMailTransport(t);
    load("T", "<p>x</p>");
    m_messages.inputs = {std::string("ann@example.com")};
    CallProbe probe(/*cancelAfterShownMs=*/300);
    probe.start();
    postEmail();
    probe.stop();
    ASSERT_GE(probe.cancelledAt, 0) << "the progress box never showed";
    EXPECT_LT(probe.endedAt - probe.cancelledAt, 5000);
    EXPECT_GT(probe.paintsDuringCall(), 5);
    EXPECT_EQ(probe.otherCommands, 0);
    // The user's own Cancel is told, not reported as a failure.
    ASSERT_EQ(m_messages.shown.size(), 1u);
    EXPECT_EQ(m_messages.shown[0].kind, MessageKind::Information);
    EXPECT_EQ(m_messages.shown[0].text, "Sending the message through 127.0.0.1 was cancelled.");
}

} // namespace
