// Against a WordPress blog set up the way public blogs are (peers/wp_tls_start):
// HTTPS on a port of its own with a certificate from a CA of the test run,
// WordPress under /blog/, the root redirecting there and a plain HTTP port
// redirecting to HTTPS. Discovery from each address a user may type, the
// wizard to a stored publisher, and login, post, fetch, update and upload
// with it. The CA is trusted by this process only (PELORA_CA_BUNDLE); without
// it the certificate is refused, and the user is told so.
#include "dialogs_support.h"

#include "foundation/AppPaths.h"
#include "platform/network/Http.h"
#include "store_publishing/blog/BlogDiscovery.h"
#include "store_publishing/ui/PublisherWizard.h"
#include "store_publishing/ui/PublishersDialog.h"
#include "support/TestMessages.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <map>

namespace {

using Wizard = PublisherWizard;

// Settings of the HTTPS WordPress run, read by tlsBlog; every string stays empty and httpsPort
// stays 0 or -1 when the settings file is missing, which SetUp catches through xmlrpc.
struct TlsBlog
{
    std::string httpUrl;   // plain HTTP: redirects to httpsRoot
    std::string httpsRoot; // redirects to blogUrl
    std::string blogUrl;
    // The full HTTPS endpoint URL; SetUp takes it being empty as the sign that the fixture did not
    // run, and httpsPort is parsed from it.
    std::string xmlrpc;
    // Path that trustTheTestCa puts into http::kCaBundleVariable.
    std::string caFile;
    std::string user;
    std::string password;
    std::string blogId;
    int httpsPort = 0;
    // The same blog behind nginx's auth_basic, and nginx's log of it.
    std::string gateUrl;
    std::string gateUser;
    std::string gatePassword;
    // Path of the nginx log; the basic-authentication test reads its lines with fileLines and
    // expects each request's line to hold " user=" followed by gateUser.
    std::string gateLog;
};

// The settings wp_tls_start wrote; empty when the fixture did not run.
TlsBlog tlsBlog()
{
    // Each line is KEY=value; a file that cannot be opened leaves the map empty, so every field
    // below comes out empty.
    QFile f(QStringLiteral(PELORA_WP_TLS_DIR "/settings"));
    std::map<std::string, std::string> values;
    if (f.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : f.readAll().split('\n')) {
            const qsizetype eq = line.indexOf('=');
            if (eq > 0)
                values[line.left(eq).toStdString()] = line.mid(eq + 1).trimmed().toStdString();
        }
    }
    TlsBlog b;
    // operator[] on a key the file lacks inserts and returns an empty string, so a missing key
    // gives "" rather than an error.
    b.httpUrl = values["HTTP_URL"];
    b.httpsRoot = values["HTTPS_ROOT"];
    b.blogUrl = values["BLOG_URL"];
    b.xmlrpc = values["XMLRPC"];
    b.caFile = values["CA_FILE"];
    b.user = values["USER"];
    b.password = values["PASSWORD"];
    b.blogId = values["BLOG_ID"];
    b.httpsPort = QUrl(QString::fromStdString(b.xmlrpc)).port();
    b.gateUrl = values["GATE_URL"];
    b.gateUser = values["GATE_USER"];
    b.gatePassword = values["GATE_PASSWORD"];
    b.gateLog = values["GATE_LOG"];
    return b;
}

class TlsWordPress : public ::testing::Test
{
protected:
    // The settings are read before the assertion, and the CA is trusted only after it; a fatal
    // failure in SetUp makes gtest skip the test body.
    void SetUp() override
    {
        m_blog = tlsBlog();
        ASSERT_FALSE(m_blog.xmlrpc.empty()) << "the HTTPS WordPress of peers/wp_tls_start is not running "
                                               "(CTest fixture wordpress_tls)";
        trustTheTestCa(true);
    }
    // Unsetting restores the default trust for any later test in the process; gtest runs TearDown
    // even after a failed SetUp, and unsetting a variable that was never set is harmless.
    void TearDown() override { trustTheTestCa(false); }
    void trustTheTestCa(bool trust)
    {
        if (trust)
            qputenv(http::kCaBundleVariable, QByteArray::fromStdString(m_blog.caFile));
        else
            qunsetenv(http::kCaBundleVariable);
    }
    // QTest::mouseClick with no position clicks the widget's centre.
    static void click(QAbstractButton *b) { QTest::mouseClick(b, Qt::LeftButton); }
    // For a box of height 20 the click lands at (10, 10), inside the square at the left edge where
    // the indicator is drawn; the widget's centre may fall on the label text instead.
    static void clickCheckBox(QCheckBox *box)
    {
        // On the box itself, where a user clicks it.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->height() / 2, box->height() / 2));
    }

    TlsBlog m_blog;
    // Collects the message boxes the code under test shows; several tests count or clear it.
    TestMessages m_messages;
    DialogsFolder m_folder;
};

TEST_F(TlsWordPress, DiscoveryFromEachTypedAddress)
{
    const std::string httpBase = m_blog.httpUrl.substr(0, m_blog.httpUrl.size() - 1);
    const struct Row
    {
        const char *name;
        std::string typed;
    } rows[] = {
        {"plain HTTP, redirected to HTTPS and on to /blog/", m_blog.httpUrl},
        {"the HTTPS root, redirected to /blog/", m_blog.httpsRoot},
        {"the blog's address", m_blog.blogUrl},
        {"the blog's address without its slash", m_blog.blogUrl.substr(0, m_blog.blogUrl.size() - 1)},
        {"the XML-RPC endpoint", m_blog.xmlrpc},
        {"the XML-RPC endpoint over plain HTTP", httpBase + "/blog/xmlrpc.php"},
    };
    for (const Row &row : rows) {
        // Adds the row's name to every failure reported inside this loop body.
        SCOPED_TRACE(row.name);
        // Every typed form must end at the same HTTPS endpoint and port, so the plain HTTP rows
        // pass only if the redirects to HTTPS were followed.
        const DiscoveryResult r = discoverBlog(row.typed, true);
        EXPECT_EQ(r.code, SupportedApi::WordPress);
        EXPECT_EQ(r.endPoint, m_blog.xmlrpc);
        EXPECT_EQ(r.port, m_blog.httpsPort);
        EXPECT_TRUE(r.useHttps);
        EXPECT_TRUE(r.manualSetup);
        EXPECT_EQ(r.failure, "");
        // splitUrl separates host and path; hostWithoutPort drops the ":port" part so only the
        // address is compared.
        const BlogManager::HostAndPath split = BlogManager::splitUrl(r.endPoint);
        EXPECT_EQ(hostWithoutPort(split.host), "127.0.0.1");
        EXPECT_EQ(split.path, "/blog/xmlrpc.php");
    }
}

TEST_F(TlsWordPress, WizardToAPublisherThatPostsFetchesUpdatesAndUploads)
{
    registerPublishingDialogs(m_folder.db());
    // The handler is registered before configurePublishers is called after this block, which opens
    // the wizard; an ASSERT inside the lambda returns from the lambda only, not from the test.
    whenModal<Wizard>([&](Wizard &w) {
        // The address as a user types it: plain HTTP at the root.
        namedChild<QLineEdit>(w, "rsdUrlEdit")->setText(QString::fromStdString(m_blog.httpUrl));
        click(namedChild<QPushButton>(w, "nextButton"));
        EXPECT_EQ(w.currentPage(), Wizard::BlogServerPage);
        EXPECT_EQ(namedChild<QComboBox>(w, "serverTypeBox")->currentText(), QStringLiteral("WordPress"));
        EXPECT_EQ(namedChild<QLineEdit>(w, "hostEdit")->text(), QStringLiteral("127.0.0.1"));
        EXPECT_EQ(namedChild<QLineEdit>(w, "endPointEdit")->text(), QStringLiteral("/blog/xmlrpc.php"));
        // The port is the HTTPS one reached through the redirects, not the plain HTTP port that
        // was typed.
        EXPECT_EQ(namedChild<QLineEdit>(w, "serverPortEdit")->text(), QString::number(m_blog.httpsPort));
        EXPECT_TRUE(namedChild<QCheckBox>(w, "useHttpsBox")->isChecked());
        click(namedChild<QPushButton>(w, "nextButton"));
        ASSERT_EQ(w.currentPage(), Wizard::LoginPage);
        namedChild<QLineEdit>(w, "userNameEdit")->setText(QString::fromStdString(m_blog.user));
        namedChild<QLineEdit>(w, "passwordEdit")->setText(QString::fromStdString(m_blog.password));

        // Without TLS the HTTPS port refuses the call, and says so.
        click(namedChild<QPushButton>(w, "previousButton"));
        // Unchecking HTTPS sends plain HTTP to the HTTPS port, which the server answers with
        // status 400; the next steps expect the failed login and a message naming that status.
        clickCheckBox(namedChild<QCheckBox>(w, "useHttpsBox"));
        EXPECT_FALSE(namedChild<QCheckBox>(w, "useHttpsBox")->isChecked());
        click(namedChild<QPushButton>(w, "nextButton"));
        click(namedChild<QPushButton>(w, "loginButton"));
        EXPECT_EQ(namedChild<QLabel>(w, "loginLabel")->text(), QStringLiteral("Unable to Login."));
        ASSERT_EQ(m_messages.shown.size(), 1u);
        EXPECT_NE(m_messages.texts().front().find("400"), std::string::npos) << m_messages.texts().front();
        // Cleared so the later check that no message was shown counts only what follows.
        m_messages.shown.clear();

        click(namedChild<QPushButton>(w, "previousButton"));
        // A second click on the same box checks it again, so the login is retried over TLS with
        // the same fields.
        clickCheckBox(namedChild<QCheckBox>(w, "useHttpsBox"));
        EXPECT_TRUE(namedChild<QCheckBox>(w, "useHttpsBox")->isChecked());
        click(namedChild<QPushButton>(w, "nextButton"));
        click(namedChild<QPushButton>(w, "loginButton"));
        EXPECT_EQ(namedChild<QLabel>(w, "loginLabel")->text(), QStringLiteral("Login Success."));
        EXPECT_EQ(w.currentPage(), Wizard::SelectBlogPage);
        EXPECT_EQ(w.selectedBlogRow(), 0);
        click(namedChild<QPushButton>(w, "nextButton"));
        EXPECT_EQ(w.currentPage(), Wizard::FinishedPage);
        EXPECT_EQ(namedChild<QLineEdit>(w, "blogUrlEdit")->text().toStdString(), m_blog.blogUrl);
        // Pressing the wizard's OK opens the publishers list modally, so its handler must be
        // registered before that click; it closes the list with its own OK.
        whenModal<PublishersDialog>([](PublishersDialog &list) {
            QTest::mouseClick(namedChild<QPushButton>(list, "okButton"), Qt::LeftButton);
        });
        click(namedChild<QPushButton>(w, "okButton"));
    });
    ASSERT_TRUE(blogManager()->configurePublishers());
    // texts().front() is evaluated only when the check fails, that is, when the list is not empty.
    EXPECT_TRUE(m_messages.shown.empty()) << m_messages.texts().front();

    const std::vector<PublisherRecord> rows = m_folder.publishers();
    ASSERT_EQ(rows.size(), 1u);
    const PublisherRecord &row = rows[0];
    EXPECT_EQ(row.supportedApi, SupportedApi::WordPress);
    EXPECT_EQ(row.host, "127.0.0.1");
    EXPECT_EQ(row.port, m_blog.httpsPort);
    EXPECT_EQ(row.endPoint, "/blog/xmlrpc.php");
    EXPECT_TRUE(row.useHttps);
    EXPECT_EQ(row.blogId, m_blog.blogId);

    // The stored publisher at work, over TLS on its own port.
    BlogManager &m = *blogManager();
    ASSERT_TRUE(m.selectPublisher(row.uniqueId));
    EXPECT_EQ(m.createCaller()->url(),
              m_blog.xmlrpc.substr(0, 8) + "127.0.0.1:" + std::to_string(m_blog.httpsPort) + "/blog/xmlrpc.php");
    EXPECT_TRUE(m.testLogin());
    const Result<std::string> published = m.publishContent("Over TLS", "<p>Sent over HTTPS.</p>", nullptr, "",
                                                           row.uniqueId);
    ASSERT_TRUE(published);
    const std::string postId = *published;
    ASSERT_FALSE(postId.empty());
    Result<MetaWeblogPost> post = m.metaWeblogGetPost(postId);
    ASSERT_TRUE(post);
    EXPECT_EQ(post->title, "Over TLS");
    EXPECT_NE(post->description.find("Sent over HTTPS."), std::string::npos) << post->description;
    // The post is fetched again after the update, so the check reads what the server now holds,
    // not what was sent.
    ASSERT_TRUE(m.updateContent(postId, "Over TLS, updated", "<p>Changed over HTTPS.</p>", nullptr, "", row.uniqueId));
    post = m.metaWeblogGetPost(postId);
    ASSERT_TRUE(post);
    EXPECT_EQ(post->title, "Over TLS, updated");
    EXPECT_NE(post->description.find("Changed over HTTPS."), std::string::npos) << post->description;

    const QString file = m_folder.path(QStringLiteral("tls-upload.txt"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("uploaded over TLS\n");
    }
    const Result<std::string> sent = m.uploadLocalFile(m_blog.blogId, "", fromQtPath(file));
    ASSERT_TRUE(sent);
    const std::string &address = *sent;
    // rfind(prefix, 0) == 0 tests that address starts with prefix; blogUrl ends in '/', so the
    // prefix is ".../blog/wp-content/uploads/".
    EXPECT_EQ(address.rfind(m_blog.blogUrl + "wp-content/uploads/", 0), 0u) << address;
    http::Request get;
    get.url = address;
    // This plain GET verifies the certificate against the CA trusted in SetUp.
    const http::Response uploaded = http::perform(get);
    EXPECT_EQ(uploaded.statusCode, 200) << address;
    EXPECT_EQ(uploaded.body, "uploaded over TLS\n");

    // The messages are compared after the delete, so deleting must show no message of its own.
    EXPECT_TRUE(m.deleteContent(postId, row.uniqueId));
    // What the user was told: the blog's confirmations, no error.
    EXPECT_EQ(m_messages.texts(),
              (std::vector<std::string>{"Content Published to PostID " + postId, "Content updated on server."}));
    unregisterPublishingDialogs();
}

TEST_F(TlsWordPress, AnUntrustedCertificateIsNamedAndManualSetupStartsFromTheAddress)
{
    // Undoes SetUp's trust, so both discovery and the wizard's calls run without the test CA.
    trustTheTestCa(false);
    const DiscoveryResult r = discoverBlog(m_blog.blogUrl, true);
    // A code of 0 means discovery found no API.
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.failure.find("certificate"), std::string::npos) << r.failure;

    // The wizard is shown non-modally, so the test drives it directly without whenModal.
    Wizard w;
    w.show();
    namedChild<QLineEdit>(w, "rsdUrlEdit")->setText(QString::fromStdString(m_blog.blogUrl));
    click(namedChild<QPushButton>(w, "nextButton"));
    EXPECT_EQ(w.currentPage(), Wizard::BlogServerPage);
    for (const QLabel *label : {namedChild<QLabel>(w, "rsdLabel"), namedChild<QLabel>(w, "manualSetupLabel")}) {
        const std::string text = label->text().toStdString();
        // Both labels must start with exactly this text, blank line included, and go on to name
        // the certificate as the cause.
        EXPECT_EQ(text.rfind("Unable to discover Blog information.\r\n\r\n", 0), 0u) << text;
        EXPECT_NE(text.find("certificate"), std::string::npos) << text;
    }
    EXPECT_EQ(namedChild<QLineEdit>(w, "hostEdit")->text(), QStringLiteral("127.0.0.1"));
    // Manual setup is prefilled from the typed address: its path "/blog/", the HTTPS port and the
    // https scheme.
    EXPECT_EQ(namedChild<QLineEdit>(w, "endPointEdit")->text(), QStringLiteral("/blog/"));
    EXPECT_EQ(namedChild<QLineEdit>(w, "serverPortEdit")->text(), QString::number(m_blog.httpsPort));
    EXPECT_TRUE(namedChild<QCheckBox>(w, "useHttpsBox")->isChecked());
    // Verification stays on for the calls too.
    namedChild<QComboBox>(w, "serverTypeBox")
        ->setCurrentIndex(namedChild<QComboBox>(w, "serverTypeBox")->findText(QStringLiteral("MetaWebLog API")));
    namedChild<QLineEdit>(w, "hostEdit")->setText(QStringLiteral("127.0.0.1"));
    namedChild<QLineEdit>(w, "endPointEdit")->setText(QStringLiteral("/blog/xmlrpc.php"));
    namedChild<QLineEdit>(w, "serverPortEdit")->setText(QString::number(m_blog.httpsPort));
    clickCheckBox(namedChild<QCheckBox>(w, "useHttpsBox"));
    EXPECT_TRUE(namedChild<QCheckBox>(w, "useHttpsBox")->isChecked());
    click(namedChild<QPushButton>(w, "nextButton"));
    namedChild<QLineEdit>(w, "userNameEdit")->setText(QString::fromStdString(m_blog.user));
    namedChild<QLineEdit>(w, "passwordEdit")->setText(QString::fromStdString(m_blog.password));
    click(namedChild<QPushButton>(w, "loginButton"));
    // Verification still refuses the certificate for the login call, so it fails and the single
    // message names the certificate.
    EXPECT_EQ(namedChild<QLabel>(w, "loginLabel")->text(), QStringLiteral("Unable to Login."));
    ASSERT_EQ(m_messages.shown.size(), 1u);
    EXPECT_NE(m_messages.texts().front().find("certificate"), std::string::npos) << m_messages.texts().front();
}

// Returns the non-empty lines of a file, or nothing when it cannot be opened.
std::vector<std::string> fileLines(const std::string &path)
{
    std::vector<std::string> lines;
    QFile f(QString::fromStdString(path));
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray &line : f.readAll().split('\n'))
            if (!line.isEmpty())
                lines.push_back(line.toStdString());
    return lines;
}

// An unreadable or missing file gives empty bytes, so it passes the password check below
// trivially; the final check guards against that.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The blog behind nginx's auth_basic: a 401 names the cause; typed with the
// site's credentials, discovery and the wizard reach it, every request
// carries them (nginx's log), post and upload work with the stored row, and
// the database file (its WAL too) never holds the site password in clear.
TEST_F(TlsWordPress, SiteBehindNginxBasicAuthentication)
{
    ASSERT_FALSE(m_blog.gateUrl.empty());
    // Discovery without the site credentials: the failure must name the 401 status and include the
    // hint siteLoginHint(false) returns.
    const DiscoveryResult bare = discoverBlog(m_blog.gateUrl, true);
    EXPECT_EQ(bare.code, 0);
    EXPECT_NE(bare.failure.find("401"), std::string::npos) << bare.failure;
    EXPECT_NE(bare.failure.find(siteLoginHint(false)), std::string::npos) << bare.failure;

    // Lines already in the log are counted so only the requests made by this test are checked
    // later.
    const size_t linesBefore = fileLines(m_blog.gateLog).size();
    const QUrl gate(QString::fromStdString(m_blog.gateUrl));
    QUrl typed = gate;
    typed.setUserName(QString::fromStdString(m_blog.gateUser));
    // The credentials are typed as the URL's user-info, in the form "user:password@" before the
    // host.
    typed.setPassword(QString::fromStdString(m_blog.gatePassword));
    registerPublishingDialogs(m_folder.db());
    whenModal<Wizard>([&](Wizard &w) {
        namedChild<QLineEdit>(w, "rsdUrlEdit")->setText(typed.toString());
        click(namedChild<QPushButton>(w, "nextButton"));
        EXPECT_EQ(w.currentPage(), Wizard::BlogServerPage);
        // After discovery the address field holds gateUrl without the user-info, and the
        // credentials show in the site fields.
        EXPECT_EQ(namedChild<QLineEdit>(w, "rsdUrlEdit")->text().toStdString(), m_blog.gateUrl);
        EXPECT_EQ(namedChild<QComboBox>(w, "serverTypeBox")->currentText(), QStringLiteral("WordPress"));
        EXPECT_EQ(namedChild<QLineEdit>(w, "hostEdit")->text(), QStringLiteral("127.0.0.1"));
        EXPECT_EQ(namedChild<QLineEdit>(w, "endPointEdit")->text(), QStringLiteral("/blog/xmlrpc.php"));
        // The gate's own port, not httpsPort; QUrl::port() gives -1 when the URL has none.
        EXPECT_EQ(namedChild<QLineEdit>(w, "serverPortEdit")->text(), QString::number(gate.port()));
        EXPECT_EQ(namedChild<QLineEdit>(w, "siteUserEdit")->text().toStdString(), m_blog.gateUser);
        EXPECT_EQ(namedChild<QLineEdit>(w, "sitePasswordEdit")->text().toStdString(), m_blog.gatePassword);
        click(namedChild<QPushButton>(w, "nextButton"));
        ASSERT_EQ(w.currentPage(), Wizard::LoginPage);
        namedChild<QLineEdit>(w, "userNameEdit")->setText(QString::fromStdString(m_blog.user));
        namedChild<QLineEdit>(w, "passwordEdit")->setText(QString::fromStdString(m_blog.password));
        click(namedChild<QPushButton>(w, "loginButton"));
        EXPECT_EQ(namedChild<QLabel>(w, "loginLabel")->text(), QStringLiteral("Login Success."));
        EXPECT_EQ(w.currentPage(), Wizard::SelectBlogPage);
        click(namedChild<QPushButton>(w, "nextButton"));
        EXPECT_EQ(w.currentPage(), Wizard::FinishedPage);
        whenModal<PublishersDialog>([](PublishersDialog &list) {
            QTest::mouseClick(namedChild<QPushButton>(list, "okButton"), Qt::LeftButton);
        });
        click(namedChild<QPushButton>(w, "okButton"));
    });
    ASSERT_TRUE(blogManager()->configurePublishers());
    const std::vector<PublisherRecord> rows = m_folder.publishers();
    ASSERT_EQ(rows.size(), 1u);
    const PublisherRecord &row = rows[0];
    EXPECT_EQ(row.host, "127.0.0.1");
    EXPECT_EQ(row.siteUName, m_blog.gateUser);
    // The stored site password is encoded; decodePassword must give back the typed one.
    EXPECT_EQ(BlogManager::decodePassword(row.sitePwd), m_blog.gatePassword);

    BlogManager &m = *blogManager();
    ASSERT_TRUE(m.selectPublisher(row.uniqueId));
    const Result<std::string> published = m.publishContent("Behind the gate", "<p>Past nginx.</p>", nullptr, "",
                                                           row.uniqueId);
    ASSERT_TRUE(published);
    const QString file = m_folder.path(QStringLiteral("gate-upload.txt"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("uploaded past the gate\n");
    }
    const Result<std::string> sent = m.uploadLocalFile(m_blog.blogId, "", fromQtPath(file));
    ASSERT_TRUE(sent);
    http::Request get;
    get.url = *sent;
    // This GET does not go through the blog manager, so it must carry the site credentials itself.
    get.siteUser = m_blog.gateUser;
    get.sitePassword = m_blog.gatePassword;
    EXPECT_EQ(http::perform(get).body, "uploaded past the gate\n") << *sent;
    EXPECT_TRUE(m.deleteContent(*published, row.uniqueId));
    unregisterPublishingDialogs();

    // Home page, RSD document, calls and upload: each with the credentials.
    std::vector<std::string> lines = fileLines(m_blog.gateLog);
    // std::min keeps the erase inside the vector if the log now holds fewer lines than were
    // counted before.
    lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(std::min(linesBefore, lines.size())));
    ASSERT_GE(lines.size(), 6u);
    // The trailing space makes each prefix match one exact path, so "GET /blog/ " does not match
    // "GET /blog/xmlrpc.php".
    for (const char *start : {"GET /blog/ ", "GET /blog/xmlrpc.php?rsd ", "POST /blog/xmlrpc.php "})
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string &l) {
            return l.rfind(start, 0) == 0;
        })) << start;
    for (const std::string &line : lines)
        EXPECT_NE(line.find(" user=" + m_blog.gateUser), std::string::npos) << line;

    QByteArray all;
    for (const QString &name : {QStringLiteral("Data/PLRDB.sqlite"), QStringLiteral("Data/PLRDB.sqlite-wal")}) {
        const QByteArray bytes = fileBytes(m_folder.path(name));
        // The clear site password must appear in neither the database nor its WAL.
        EXPECT_FALSE(bytes.contains(QByteArray::fromStdString(m_blog.gatePassword))) << name.toStdString();
        all += bytes;
    }
    // The encoded password must appear in the bytes searched, so the check above cannot pass
    // merely because the files read were empty or the wrong ones.
    EXPECT_TRUE(all.contains(QByteArray::fromStdString(row.sitePwd))) << "the files searched hold the row";
}

} // namespace
