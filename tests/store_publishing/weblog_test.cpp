// The whole path against a blog server that is not WordPress
// (peers/weblog_peer.py, behaving as Django weblogs do): an endpoint with a
// trailing slash that refuses the one without, integer blog ids, relative
// upload addresses, no mt.* methods; the same blog behind HTTP Basic
// authentication, compressing every answer, and with broken compression.
#include "dialogs_support.h"

#include "platform/network/Http.h"
#include "platform/text/Cp1252.h"
#include "store_publishing/blog/BlogDiscovery.h"
#include "store_publishing/ui/PublisherWizard.h"
#include "store_publishing/ui/PublishersDialog.h"
#include "support/TestMessages.h"

#include <QFile>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <map>

namespace {

using Wizard = PublisherWizard;

// DIR/settings of the running peer: PLAIN, AUTH, GZIP, BROKEN, USER, ...
std::map<std::string, std::string> weblogSettings()
{
    // Reads key=value lines from the peer's settings file. If the file is missing, the map is
    // empty, and SetUp takes that as the peer not running. Requiring eq > 0 skips lines without
    // '=' and lines that start with it. Only the first '=' splits a line, so a value may itself
    // hold '='.
    std::map<std::string, std::string> settings;
    QFile f(QStringLiteral(PELORA_WEBLOG_DIR "/settings"));
    if (!f.open(QIODevice::ReadOnly))
        return settings;
    for (const QByteArray &line : f.readAll().split('\n')) {
        const qsizetype eq = line.indexOf('=');
        if (eq > 0)
            settings[line.left(eq).toStdString()] = line.mid(eq + 1).toStdString(); // UTF-8
    }
    return settings;
}

// The peer's own record of a post (its JSON), empty when it has none.
QJsonObject storedPost(const std::string &base, const std::string &postId)
{
    http::Request request;
    // The base address ends with a slash, as the discovery test's base + "xmlrpc/" shows. Any
    // answer other than 200 gives an empty object, which the delete check relies on.
    request.url = base + "__post/" + postId;
    const http::Response r = http::perform(request);
    return r.statusCode == 200 ? QJsonDocument::fromJson(QByteArray::fromStdString(r.body)).object() : QJsonObject();
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty bytes.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Each test reads the running peer's settings and has its own DialogsFolder, with a database the
// publishing dialogs are registered on.
class Weblog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_settings = weblogSettings();
        ASSERT_FALSE(m_settings["PLAIN"].empty()) << "the weblog peer did not start (fixture weblog)";
    }
    // The peer's settings in the program's code page.
    std::string setting(const std::string &key) { return cp1252::fromUtf8Html(m_settings[key]); }
    // The raw UTF-8 setting as a QString, for typing into widgets and comparing with them.
    QString qsetting(const std::string &key) { return QString::fromStdString(m_settings[key]); }
    // QUrl::port gives -1 when the URL names no port, which this would return as "-1".
    std::string portOf(const std::string &key) { return std::to_string(QUrl(qsetting(key)).port()); }
    // The peer's request log for one server (key.log) as lines, with blank lines dropped. The log
    // is read afresh on each call.
    std::vector<std::string> logLines(const std::string &key)
    {
        std::vector<std::string> lines;
        for (const QByteArray &line :
             fileBytes(QStringLiteral(PELORA_WEBLOG_DIR "/%1.log").arg(QString::fromStdString(key))).split('\n'))
            if (!line.isEmpty())
                lines.push_back(line.toStdString());
        return lines;
    }

    // Runs the wizard from `typed` to a stored publisher through the
    // Publishers list, and answers the stored row.
    PublisherRecord runWizard(const QString &typed, const std::function<void(Wizard &)> &checkServerBoxes)
    {
        registerPublishingDialogs(m_folder.db());
        whenModal<Wizard>([&](Wizard &w) {
            namedChild<QLineEdit>(w, "rsdUrlEdit")->setText(typed);
            QTest::mouseClick(namedChild<QPushButton>(w, "nextButton"), Qt::LeftButton);
            EXPECT_EQ(w.currentPage(), Wizard::LoginPage) << namedChild<QLabel>(w, "rsdLabel")->text().toStdString();
            checkServerBoxes(w);
            namedChild<QLineEdit>(w, "userNameEdit")->setText(qsetting("USER"));
            namedChild<QLineEdit>(w, "passwordEdit")->setText(qsetting("PASSWORD"));
            QTest::mouseClick(namedChild<QPushButton>(w, "loginButton"), Qt::LeftButton);
            EXPECT_EQ(namedChild<QLabel>(w, "loginLabel")->text(), QStringLiteral("Login Success."));
            EXPECT_EQ(w.currentPage(), Wizard::SelectBlogPage);
            EXPECT_EQ(w.selectedBlogRow(), 0) << "the integer blog id matches the RSD document's";
            QTest::mouseClick(namedChild<QPushButton>(w, "nextButton"), Qt::LeftButton);
            EXPECT_EQ(w.currentPage(), Wizard::FinishedPage);
            EXPECT_EQ(namedChild<QLineEdit>(w, "publisherNameEdit")->text(), QStringLiteral("Django Weblog"));
            // Scheduled before the wizard's OK is clicked, so that it is already waiting when the
            // Publishers dialog comes up.
            whenModal<PublishersDialog>([](PublishersDialog &list) {
                QTest::mouseClick(namedChild<QPushButton>(list, "okButton"), Qt::LeftButton);
            });
            QTest::mouseClick(namedChild<QPushButton>(w, "okButton"), Qt::LeftButton);
        });
        EXPECT_TRUE(blogManager()->configurePublishers());
        const std::vector<PublisherRecord> rows = m_folder.publishers();
        EXPECT_EQ(rows.size(), 1u);
        return rows.empty() ? PublisherRecord() : rows.front();
    }

    std::map<std::string, std::string> m_settings;
    TestMessages m_messages;
    DialogsFolder m_folder;
};

// The RSD document names "http://host:port/xmlrpc/"; the slash goes to the
// server with every call, which answers HTTP 500 without it.
TEST_F(Weblog, DiscoveryKeepsTheEndpointAsTheRsdDocumentNamesIt)
{
    // `base` ends with a slash. The expected endpoint is the full address with "xmlrpc/" after it.
    const std::string base = setting("PLAIN");
    const DiscoveryResult r = discoverBlog(base, true);
    EXPECT_EQ(r.failure, "");
    EXPECT_EQ(r.code, SupportedApi::MetaWebLog);
    EXPECT_EQ(r.endPoint, base + "xmlrpc/");
    EXPECT_EQ(r.blogId, "1");
    EXPECT_FALSE(r.manualSetup);

    // The same server without the slash: what users met before.
    BlogManager &m = *blogManager();
    // The same server set up by hand, so that the endpoint is exactly what the test types. First
    // it is tried without the slash, then with it.
    Publisher p;
    p.host = "127.0.0.1";
    p.port = std::stoi(portOf("PLAIN"));
    p.endPoint = "/xmlrpc";
    p.userName = setting("USER");
    p.password = setting("PASSWORD");
    p.supportedApi = SupportedApi::MetaWebLog;
    m.setPublisher(p);
    const Result<UserBlogs> refused = m.bloggerGetUsersBlogs();
    ASSERT_FALSE(refused);
    // The server's HTTP 500 must reach the error message.
    EXPECT_NE(refused.error().message.find("500"), std::string::npos) << refused.error().message;
    p.endPoint = "/xmlrpc/";
    m.setPublisher(p);
    const Result<UserBlogs> listed = m.bloggerGetUsersBlogs();
    ASSERT_TRUE(listed) << listed.error().message;
    ASSERT_EQ(listed->size(), 1u);
    // The peer sends the blog id as an XML-RPC integer.
    EXPECT_EQ(listed->front().blogid, "1") << "an <int> blog id is read as its decimal text";
}

// Wizard, login, categories, upload, publish with every character, fetch,
// update and delete, against the second server.
TEST_F(Weblog, WholePathFromTheWizardToDelete)
{
    const std::string base = setting("PLAIN");
    // The callback checks the boxes the wizard filled from discovery before the login.
    const PublisherRecord row = runWizard(qsetting("PLAIN"), [&](Wizard &w) {
        EXPECT_EQ(namedChild<QLineEdit>(w, "hostEdit")->text(), QStringLiteral("127.0.0.1"));
        EXPECT_EQ(namedChild<QLineEdit>(w, "endPointEdit")->text(), QStringLiteral("/xmlrpc/"));
        EXPECT_EQ(namedChild<QLineEdit>(w, "serverPortEdit")->text(), QString::fromStdString(portOf("PLAIN")));
    });
    EXPECT_EQ(row.supportedApi, SupportedApi::MetaWebLog);
    EXPECT_EQ(row.endPoint, "/xmlrpc/") << "the stored publisher keeps the slash";
    EXPECT_EQ(row.blogId, "1");
    // No site login was typed, so none is stored.
    EXPECT_EQ(row.siteUName, "");
    const int32_t id = row.uniqueId;
    BlogManager &m = *blogManager();
    ASSERT_TRUE(m.selectPublisher(id));

    // Categories through metaWeblog.getCategories (no mt.* on this server).
    const QString word = QString::fromUtf8("Caf\u00e9 \u20ac \u0152 \u0142 \u0416 \u4e2d\u6587 \U0001F600 <&> \"q\"");
    const std::string inside = cp1252::fromUnicode(word);
    const Result<CategoryList> categories = m.getCategoryNames(id);
    ASSERT_TRUE(categories) << (m_messages.shown.empty() ? "" : m_messages.texts().back());
    // The second category's name has both a code-page character and CJK characters.
    ASSERT_EQ(categories->size(), 2u);
    EXPECT_EQ(categories->at(1).name, cp1252::fromUnicode(QString::fromUtf8("Caf\u00e9 \u4e2d\u6587")));
    const CategoryList chosen = {categories->at(1)};

    // The upload's address is relative to the site, and serves the bytes.
    const QString picture = m_folder.path(QStringLiteral("pic.png"));
    {
        QFile f(picture);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The explicit length keeps the bytes after the embedded NUL, which a plain C string would
        // drop.
        f.write(QByteArray("\x89PNG\r\n\x1a\n not really a picture \x00\xff", 33));
    }
    // The upload uses the stored blog id and an empty second argument.
    const Result<std::string> uploaded = m.uploadLocalFile(row.blogId, "", picture.toStdString());
    ASSERT_TRUE(uploaded) << uploaded.error().message;
    EXPECT_EQ(*uploaded, "/media/uploads/pic.png");
    http::Request get;
    // The relative address is joined to the base with the base's trailing slash dropped, so that
    // there is exactly one slash.
    get.url = base.substr(0, base.size() - 1) + *uploaded;
    EXPECT_EQ(QByteArray::fromStdString(http::perform(get).body), fileBytes(picture));

    // Published with every character, fetched, updated, deleted.
    const std::string body = "<p>" + inside + " <img src=\"" + *uploaded + "\"></p><pre>line1\nline2</pre>";
    const Result<std::string> published = m.publishContent(inside, body, &chosen, inside, id);
    ASSERT_TRUE(published) << (m_messages.shown.empty() ? "" : m_messages.texts().back());
    const std::string postId = *published;
    // The peer's own record must hold the real Unicode text, not the code-page form. The same
    // holds for the category name.
    QJsonObject onServer = storedPost(base, postId);
    EXPECT_EQ(onServer.value(QStringLiteral("title")).toString(), word);
    EXPECT_TRUE(onServer.value(QStringLiteral("description")).toString().contains(QStringLiteral("<p>") + word))
        << onServer.value(QStringLiteral("description")).toString().toStdString();
    EXPECT_EQ(onServer.value(QStringLiteral("categories")).toArray().first().toString(),
              QString::fromUtf8("Caf\u00e9 \u4e2d\u6587"));

    const Result<MetaWeblogPost> fetched = m.metaWeblogGetPost(postId);
    ASSERT_TRUE(fetched) << fetched.error().message;
    // Read back through the program, the title must be the code-page form again.
    EXPECT_EQ(fetched->title, inside);
    EXPECT_NE(fetched->description.find(inside), std::string::npos) << fetched->description;

    const Result<void> updated = m.updateContent(postId, inside + " 2", "<p>changed " + inside + "</p>", &chosen,
                                                 inside, id);
    ASSERT_TRUE(updated) << (m_messages.shown.empty() ? "" : m_messages.texts().back());
    onServer = storedPost(base, postId);
    EXPECT_EQ(onServer.value(QStringLiteral("title")).toString(), word + QStringLiteral(" 2"));
    EXPECT_EQ(onServer.value(QStringLiteral("description")).toString(),
              QStringLiteral("<p>changed ") + word + QStringLiteral("</p>"));

    ASSERT_TRUE(m.deleteContent(postId, id));
    // After the delete, the peer answers with no record, so storedPost gives an empty object.
    EXPECT_TRUE(storedPost(base, postId).isEmpty()) << "the post is gone from the server";
}

// A site behind Basic authentication, typed with its credentials: they
// leave the address box for the site boxes, every request carries them,
// and the database holds the site password only scrambled.
TEST_F(Weblog, SiteBehindBasicAuthentication)
{
    const std::string sitePassword = setting("SITE_PASSWORD");
    // The AUTH log is shared with other tests, so only the lines added after this count are
    // checked.
    const size_t linesBefore = logLines("AUTH").size();
    QString typed = qsetting("AUTH");
    // Puts "user:password@" just after "//" in the typed address.
    typed.insert(typed.indexOf(QStringLiteral("//")) + 2,
                 qsetting("SITE_USER") + QStringLiteral(":") + qsetting("SITE_PASSWORD") + QStringLiteral("@"));
    const PublisherRecord row = runWizard(typed, [&](Wizard &w) {
        // The address box must show the address without the credentials.
        EXPECT_EQ(namedChild<QLineEdit>(w, "rsdUrlEdit")->text(), qsetting("AUTH")) << "no password on view";
        EXPECT_EQ(namedChild<QLineEdit>(w, "hostEdit")->text(), QStringLiteral("127.0.0.1"));
        EXPECT_EQ(namedChild<QLineEdit>(w, "endPointEdit")->text(), QStringLiteral("/xmlrpc/"));
        EXPECT_EQ(namedChild<QLineEdit>(w, "siteUserEdit")->text(), qsetting("SITE_USER"));
        EXPECT_EQ(namedChild<QLineEdit>(w, "sitePasswordEdit")->text(), qsetting("SITE_PASSWORD"));
        EXPECT_EQ(namedChild<QLineEdit>(w, "sitePasswordEdit")->echoMode(), QLineEdit::Password);
    });
    EXPECT_EQ(row.host, "127.0.0.1");
    EXPECT_EQ(row.siteUName, setting("SITE_USER"));
    // The stored site password differs from the clear one but decodes back to it.
    EXPECT_NE(row.sitePwd, sitePassword);
    EXPECT_EQ(BlogManager::decodePassword(row.sitePwd), sitePassword);

    // Post and upload with the stored row.
    BlogManager &m = *blogManager();
    ASSERT_TRUE(m.selectPublisher(row.uniqueId));
    const Result<std::string> published = m.publishContent("behind a gate", "<p>gated</p>", nullptr, "", row.uniqueId);
    ASSERT_TRUE(published) << (m_messages.shown.empty() ? "" : m_messages.texts().back());
    const QString picture = m_folder.path(QStringLiteral("gate.txt"));
    {
        QFile f(picture);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("uploaded through the gate");
    }
    const Result<std::string> uploaded = m.uploadLocalFile(row.blogId, "", picture.toStdString());
    ASSERT_TRUE(uploaded) << uploaded.error().message;
    ASSERT_TRUE(m.deleteContent(*published, row.uniqueId));

    // Every request on the site carried them: home page, RSD, calls, upload.
    const std::string expected = "auth=Basic "
                                 + QByteArray::fromStdString(m_settings["SITE_USER"] + ":" + m_settings["SITE_PASSWORD"])
                                       .toBase64()
                                       .toStdString();
    std::vector<std::string> lines = logLines("AUTH");
    // std::min keeps the erase inside the vector if the log has fewer lines than before.
    lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(std::min(linesBefore, lines.size())));
    // At least six requests: the home page, the RSD document, the calls and the upload.
    ASSERT_GE(lines.size(), 6u);
    for (const char *start : {"GET / ", "GET /rsd.xml ", "POST /xmlrpc/ "})
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string &l) {
            return l.rfind(start, 0) == 0;
        })) << start;
    for (const std::string &line : lines)
        EXPECT_NE(line.find(expected), std::string::npos) << line;

    // The database file and its write-ahead log never hold it in clear.
    QByteArray all;
    // Both the database file and its write-ahead log are searched for the clear password and for
    // "user:".
    for (const QString &file : {QStringLiteral("Data/PLRDB.sqlite"), QStringLiteral("Data/PLRDB.sqlite-wal")}) {
        const QByteArray bytes = fileBytes(m_folder.path(file));
        all += bytes;
        EXPECT_FALSE(bytes.contains(QByteArray::fromStdString(sitePassword))) << file.toStdString();
        EXPECT_FALSE(bytes.contains(QByteArray::fromStdString(m_settings["SITE_USER"] + ":"))) << file.toStdString();
    }
    // The scrambled value must be found in these files. Otherwise, the negative checks above could
    // pass just because the files were empty or missing.
    EXPECT_TRUE(all.contains(QByteArray::fromStdString(row.sitePwd))) << "the files searched hold the row";
}

// Editing a stored publisher shows its site login in the boxes, lists the
// blogs through the gate with it, and stores it again.
TEST_F(Weblog, EditingKeepsTheSiteLogin)
{
    QString typed = qsetting("AUTH");
    typed.insert(typed.indexOf(QStringLiteral("//")) + 2,
                 qsetting("SITE_USER") + QStringLiteral(":") + qsetting("SITE_PASSWORD") + QStringLiteral("@"));
    // The first run stores a publisher with the site login, whose scrambled password is compared
    // at the end.
    const PublisherRecord before = runWizard(typed, [](Wizard &) {});
    ASSERT_EQ(before.siteUName, setting("SITE_USER"));

    // The list is shown, not run modally, so that its Edit button can be clicked from the test
    // itself. The wizard that Edit opens is the modal window the handler waits for.
    PublishersDialog list(m_folder.db());
    list.show();
    // Editing starts on the server page with the stored site login shown in clear. Two clicks on
    // Next must reach the blog list, which only comes through with that login.
    whenModal<Wizard>([&](Wizard &w) {
        EXPECT_EQ(w.currentPage(), Wizard::BlogServerPage);
        EXPECT_EQ(namedChild<QLineEdit>(w, "siteUserEdit")->text(), qsetting("SITE_USER"));
        EXPECT_EQ(namedChild<QLineEdit>(w, "sitePasswordEdit")->text(), qsetting("SITE_PASSWORD"));
        QTest::mouseClick(namedChild<QPushButton>(w, "nextButton"), Qt::LeftButton);
        QTest::mouseClick(namedChild<QPushButton>(w, "nextButton"), Qt::LeftButton);
        EXPECT_EQ(w.currentPage(), Wizard::SelectBlogPage) << "the blog list came through the gate";
        QTest::mouseClick(namedChild<QPushButton>(w, "nextButton"), Qt::LeftButton);
        QTest::mouseClick(namedChild<QPushButton>(w, "okButton"), Qt::LeftButton);
    });
    namedChild<QPushButton>(list, "editButton")->click();
    // texts().front() is only evaluated when the check fails, that is, when there is a message.
    EXPECT_TRUE(m_messages.shown.empty()) << m_messages.texts().front();
    const std::vector<PublisherRecord> rows = m_folder.publishers();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].siteUName, setting("SITE_USER"));
    // Storing again must keep the same scrambled value.
    EXPECT_EQ(rows[0].sitePwd, before.sitePwd);
}

// Credentials typed into the Host box of Manual Setup leave it for the site
// boxes before the login goes out with them.
TEST_F(Weblog, CredentialsTypedIntoHostMoveToTheSiteBoxes)
{
    registerPublishingDialogs(m_folder.db());
    Wizard w;
    w.show();
    // Nothing is expected to answer on port 1, so discovery fails and the wizard lands on the
    // server page for manual setup.
    namedChild<QLineEdit>(w, "rsdUrlEdit")->setText(QStringLiteral("http://127.0.0.1:1/"));
    QTest::mouseClick(namedChild<QPushButton>(w, "nextButton"), Qt::LeftButton);
    ASSERT_EQ(w.currentPage(), Wizard::BlogServerPage);
    auto *serverType = namedChild<QComboBox>(w, "serverTypeBox");
    // The type is picked by its shown text.
    serverType->setCurrentIndex(serverType->findText(QStringLiteral("MetaWebLog API")));
    namedChild<QLineEdit>(w, "hostEdit")
        ->setText(qsetting("SITE_USER") + QStringLiteral(":") + qsetting("SITE_PASSWORD")
                  + QStringLiteral("@127.0.0.1"));
    namedChild<QLineEdit>(w, "endPointEdit")->setText(QStringLiteral("/xmlrpc/"));
    namedChild<QLineEdit>(w, "serverPortEdit")->setText(QString::fromStdString(portOf("AUTH")));
    QTest::mouseClick(namedChild<QPushButton>(w, "nextButton"), Qt::LeftButton);
    ASSERT_EQ(w.currentPage(), Wizard::LoginPage);
    namedChild<QLineEdit>(w, "userNameEdit")->setText(qsetting("USER"));
    namedChild<QLineEdit>(w, "passwordEdit")->setText(qsetting("PASSWORD"));
    QTest::mouseClick(namedChild<QPushButton>(w, "loginButton"), Qt::LeftButton);
    // A successful login through the AUTH server shows that the credentials typed into Host were
    // sent as the site login.
    EXPECT_EQ(namedChild<QLabel>(w, "loginLabel")->text(), QStringLiteral("Login Success."));
    // After the login, the Host box holds only the host, and the site boxes hold the user and
    // password.
    EXPECT_EQ(namedChild<QLineEdit>(w, "hostEdit")->text(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(namedChild<QLineEdit>(w, "siteUserEdit")->text(), qsetting("SITE_USER"));
    EXPECT_EQ(namedChild<QLineEdit>(w, "sitePasswordEdit")->text(), qsetting("SITE_PASSWORD"));
}

// Without credentials the 401 names the cause and where to give them; with
// wrong ones, that they were refused.
TEST_F(Weblog, Unauthorized401NamesTheCause)
{
    // No site credentials are given: code 0, the status 401 in the failure, and the hint for
    // missing credentials.
    const DiscoveryResult bare = discoverBlog(setting("AUTH"), true);
    EXPECT_EQ(bare.code, 0);
    EXPECT_NE(bare.failure.find("401"), std::string::npos) << bare.failure;
    EXPECT_NE(bare.failure.find(siteLoginHint(false)), std::string::npos) << bare.failure;

    SiteCredentials wrong;
    wrong.user = "gate";
    wrong.password = "wrong";
    // With wrong credentials, the failure carries the other hint, siteLoginHint(true).
    const DiscoveryResult refused = discoverBlog(setting("AUTH"), true, fetchDiscoveryPage, {}, wrong);
    EXPECT_NE(refused.failure.find(siteLoginHint(true)), std::string::npos) << refused.failure;

    // In the wizard: on the page the user leaves and on Manual Setup.
    registerPublishingDialogs(m_folder.db());
    auto w = std::make_unique<Wizard>();
    w->show();
    namedChild<QLineEdit>(*w, "rsdUrlEdit")->setText(qsetting("AUTH"));
    QTest::mouseClick(namedChild<QPushButton>(*w, "nextButton"), Qt::LeftButton);
    // The wizard leaves the address for the server page. The manual setup label must name the Site
    // Password box.
    EXPECT_EQ(w->currentPage(), Wizard::BlogServerPage);
    EXPECT_TRUE(namedChild<QLabel>(*w, "manualSetupLabel")->text().contains(QStringLiteral("Site Password")))
        << namedChild<QLabel>(*w, "manualSetupLabel")->text().toStdString();
}

// A server that compresses every answer, asked or not: discovery, login,
// and Get Post of a large post.
TEST_F(Weblog, CompressedAnswers)
{
    const std::string base = setting("GZIP");
    const DiscoveryResult r = discoverBlog(base, true);
    EXPECT_EQ(r.failure, "");
    EXPECT_EQ(r.code, SupportedApi::MetaWebLog);
    // The compressed answers must still give the same endpoint as the plain server.
    EXPECT_EQ(r.endPoint, base + "xmlrpc/");

    BlogManager &m = *blogManager();
    Publisher p;
    p.host = "127.0.0.1";
    p.port = std::stoi(portOf("GZIP"));
    p.endPoint = "/xmlrpc/";
    p.userName = setting("USER");
    p.password = setting("PASSWORD");
    p.supportedApi = SupportedApi::MetaWebLog;
    p.blogId = "1";
    m.setPublisher(p);
    EXPECT_TRUE(m.testLogin());
    // About 6 MB of text, which compresses to a small fraction.
    std::string large = "<p>";
    // The loop stops after passing 6 MiB, so the post is a little larger. The size is compared
    // before the full text, so a truncated answer shows up as a plain size difference.
    while (large.size() < 6 * 1024 * 1024)
        large += "A large post, line after line, compressed on the way back. ";
    large += "</p>";
    MetaWeblogPost post;
    post.title = "large";
    post.description = large;
    // The post is published at once, then read back through Get Post, whose answer comes
    // compressed.
    const Result<std::string> postId = m.metaWeblogNewPost("1", post, true);
    ASSERT_TRUE(postId) << postId.error().message;
    const Result<MetaWeblogPost> back = m.metaWeblogGetPost(*postId);
    ASSERT_TRUE(back) << back.error().message;
    EXPECT_EQ(back->description.size(), large.size());
    EXPECT_EQ(back->description, large);
    // The large post is deleted so that it does not stay on the peer.
    EXPECT_TRUE(m.bloggerDeletePost(*postId));
}

// A server whose compression is broken: an error that says so, in
// discovery as in a call.
TEST_F(Weblog, BrokenCompressionIsAnErrorThatSaysSo)
{
    // The failure must name the decoding error ("unencoding") instead of a generic one.
    const DiscoveryResult r = discoverBlog(setting("BROKEN"), true);
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.failure.find("unencoding"), std::string::npos) << r.failure;

    BlogManager &m = *blogManager();
    Publisher p;
    p.host = "127.0.0.1";
    p.port = std::stoi(portOf("BROKEN"));
    p.endPoint = "/xmlrpc/";
    p.userName = setting("USER");
    p.password = setting("PASSWORD");
    p.supportedApi = SupportedApi::MetaWebLog;
    m.setPublisher(p);
    // A call on the same server must fail with that same cause in its error message.
    const Result<UserBlogs> blogs = m.bloggerGetUsersBlogs();
    ASSERT_FALSE(blogs);
    EXPECT_NE(blogs.error().message.find("unencoding"), std::string::npos) << blogs.error().message;
}

} // namespace
