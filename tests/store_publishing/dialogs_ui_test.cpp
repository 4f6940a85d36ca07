// The Publishers list, the publisher wizard and the Proxy Server dialog,
// driven through QTest on a real database, with the scripted web site as the
// blog server.
#include "dialogs_support.h"

#include "foundation/AppPaths.h"
#include "platform/Cp1252.h"
#include "platform/IniFile.h"
#include "store_publishing/BlogDiscovery.h"
#include "store_publishing/ui/ProxyDialog.h"
#include "store_publishing/ui/PublisherWizard.h"
#include "store_publishing/ui/PublishersDialog.h"
#include "store_publishing/ui/PublishersModel.h"
#include "support/TempDir.h"
#include "support/TestMessages.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using Wizard = Tfrm_PLRPublisherWizard;

const std::string kPassword = "s\xe9" "cret&1";  // é in the code page

class DialogsUi : public ::testing::Test
{
protected:
    void SetUp() override { site().reset(); }
    static SitePeer &site() { return SitePeer::instance(); }

    // A wizard shown without a modal loop, as its caller fills it.
    std::unique_ptr<Wizard> openWizard(const std::function<void(Wizard &)> &fill = {})
    {
        auto w = std::make_unique<Wizard>();
        if (fill)
            fill(*w);
        w->show();
        return w;
    }
    static void click(QPushButton *b) { QTest::mouseClick(b, Qt::LeftButton); }
    static std::string text(const QLineEdit *box) { return box->text().toStdString(); }

    // From Manual Setup to Setup Complete on the scripted blog server.
    void manualSetupToFinished(Wizard &w, const std::string &serverName)
    {
        w.cxcb_Server->setCurrentIndex(w.cxcb_Server->findText(QString::fromStdString(serverName)));
        w.cxte_Host->setText(QStringLiteral("127.0.0.1"));
        w.cxte_EndPoint->setText(QStringLiteral("/xmlrpc"));
        w.cxte_ServerPort->setText(QString::number(site().port()));
        click(w.bbNext);
        EXPECT_EQ(w.currentPage(), Wizard::pgLogin);
        w.cxte_UserName->setText(QStringLiteral("joe"));
        w.cxte_Password->setText(cp1252::toUnicode(kPassword));
        click(w.bbNext);
        EXPECT_EQ(w.currentPage(), Wizard::pgSelectBlog);
        click(w.bbNext);
        EXPECT_EQ(w.currentPage(), Wizard::pgFinished);
    }

    TestMessages m_messages;
    DialogsFolder m_folder;
};

// --- Proxy Server ---------------------------------------------------------------

TEST_F(DialogsUi, ProxyDialogWritesProxyIniThroughTheBlogManager)
{
    RegisterPublishingDialogs(m_folder.db());
    PLRBlogManager->SetProxyServer("old.lan");
    PLRBlogManager->ProxyPort = 8080;

    whenModal<Tdlg_ProxyServer>([](Tdlg_ProxyServer &d) {
        EXPECT_EQ(d.cxte_Server->text(), QStringLiteral("old.lan"));
        EXPECT_EQ(d.cxte_Port->text(), QStringLiteral("8080"));
        EXPECT_EQ(d.cxte_Password->echoMode(), QLineEdit::Normal);
        d.cxte_Server->setText(QStringLiteral("proxy.lan"));
        d.reject();
    });
    PLRBlogManager->ConfigureProxy();
    EXPECT_FALSE(QFile::exists(m_folder.path(QStringLiteral("Proxy.ini"))));
    EXPECT_EQ(PLRBlogManager->ProxyServer(), "old.lan");

    whenModal<Tdlg_ProxyServer>([](Tdlg_ProxyServer &d) {
        d.cxcb_EnableProxy->setChecked(true);
        d.cxte_Server->setText(QStringLiteral("  proxy.lan "));
        d.cxte_Port->setText(QStringLiteral("3128"));
        d.cxte_UserName->setText(QStringLiteral(" me "));
        d.cxte_Password->setText(QStringLiteral("p w"));
        d.cxcb_BasicAuthentication->setChecked(true);
        click(d.bb_Ok);
    });
    // A Proxy.ini left readable by everyone from before: the store narrows it.
    const QString proxyIni = m_folder.path(QStringLiteral("Proxy.ini"));
    {
        QFile old(proxyIni);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("[Proxy]\r\nProxyPassword=old\r\n");
    }
    ASSERT_TRUE(QFile::setPermissions(proxyIni, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                                    | QFileDevice::ReadOther));
    PLRBlogManager->ConfigureProxy();
    const auto mode = [&] {
        struct stat st {};
        EXPECT_EQ(::stat(QFile::encodeName(proxyIni).constData(), &st), 0);
        return st.st_mode & 07777;
    };
    EXPECT_EQ(mode(), 0600u) << "the proxy password is for the owner only";
    IniFile ini(m_folder.path(QStringLiteral("Proxy.ini")));
    EXPECT_TRUE(ini.readBool("Proxy", "ProxyEnabled", false));
    EXPECT_EQ(ini.readString("Proxy", "ProxyServer", ""), "proxy.lan");
    EXPECT_EQ(ini.readInteger("Proxy", "ProxyPort", 0), 3128);
    EXPECT_TRUE(ini.readBool("Proxy", "ProxyBasicAuth", false));
    EXPECT_EQ(PLRBlogManager->ProxyUserName, " me ");
    EXPECT_EQ(PLRBlogManager->ProxyPassword, "p w");

    // A port that is no number reads back as 0.
    whenModal<Tdlg_ProxyServer>([](Tdlg_ProxyServer &d) {
        d.cxte_Port->setText(QStringLiteral("abc"));
        click(d.bb_Ok);
    });
    PLRBlogManager->ConfigureProxy();
    EXPECT_EQ(IniFile(m_folder.path(QStringLiteral("Proxy.ini"))).readInteger("Proxy", "ProxyPort", -1), 0);

    // A first Proxy.ini is born with the owner's rights only.
    ASSERT_TRUE(QFile::remove(proxyIni));
    whenModal<Tdlg_ProxyServer>([](Tdlg_ProxyServer &d) { click(d.bb_Ok); });
    PLRBlogManager->ConfigureProxy();
    EXPECT_EQ(mode(), 0600u);
}

// --- Publishers list -------------------------------------------------------------

TEST_F(DialogsUi, EmptyTableOpensTheWizardAtOnce)
{
    RegisterPublishingDialogs(m_folder.db());
    bool wizardSeen = false;
    whenModal<Wizard>([&](Wizard &w) {
        wizardSeen = true;
        EXPECT_EQ(w.currentPage(), Wizard::pgRSD);
        EXPECT_EQ(w.cxte_RSDURL->text(), QStringLiteral("http://"));
        // A new publisher shows port 0 until a server type is chosen.
        EXPECT_EQ(w.cxte_ServerPort->text(), QStringLiteral("0"));
        whenModal<Tfrm_PublishDestinations>([](Tfrm_PublishDestinations &list) {
            EXPECT_TRUE(list.isVisible());
            EXPECT_EQ(list.ds_Publishers->rowCount(), 0);
            EXPECT_FALSE(list.bb_Cancel->isVisible());
            click(list.bb_Ok);
        });
        click(w.bb_Cancel);
    });
    EXPECT_TRUE(PLRBlogManager->ConfigurePublishers());
    EXPECT_TRUE(wizardSeen);
    EXPECT_TRUE(m_folder.publishers().empty());
}

TEST_F(DialogsUi, NewPublisherThroughDiscoveryIsStored)
{
    const std::string rpc = site().url("/xmlrpc");
    const std::string longName = "A blog whose name runs past thirty characters";
    const std::string longUrl = site().url("/blogs/a-rather-long-address-for-a-blog/");
    site().route({"/blogs/", QByteArray::fromStdString(
                                 "<html><head><link rel=\"EditURI\" type=\"application/rsd+xml\" href=\"rsd.xml\"/>")});
    site().route({"/blogs/rsd.xml",
                  QByteArray::fromStdString("<?xml version=\"1.0\"?><rsd><service><engineName>Other</engineName><apis>"
                                            "<api name=\"MetaWeblog\" blogID=\"b2\" apiLink=\"" + rpc + "\"/></apis></service></rsd>")});
    routeBlogServer({{"b1", "First", site().url("/one/")}, {"b2", longName, longUrl}, {"b3", "Third", site().url("/three/")}});

    whenModal<Wizard>([&](Wizard &w) {
        // Without a scheme; discovery adds it and writes it back.
        w.cxte_RSDURL->setText(QString::fromStdString(site().url("/blogs/").substr(7)));
        click(w.bbNext);
        EXPECT_EQ(text(w.cxte_RSDURL), site().url("/blogs/"));
        EXPECT_EQ(w.currentPage(), Wizard::pgLogin);
        EXPECT_EQ(w.cxlbl_RSD->text().toStdString(),
                  "Success.\r\nBlog server found at " + rpc + "\r\nUsing MetaWebLog API\r\n\r\nProceed to Login.");
        EXPECT_EQ(w.cxcb_Server->currentText(), QStringLiteral("MetaWebLog API"));
        EXPECT_EQ(text(w.cxte_Host), "127.0.0.1");
        EXPECT_EQ(text(w.cxte_EndPoint), "/xmlrpc");
        EXPECT_EQ(text(w.cxte_ServerPort), std::to_string(site().port()));
        EXPECT_EQ(w.DiscoveredBlogID(), "b2");
        w.cxte_UserName->setText(QStringLiteral("joe"));
        w.cxte_Password->setText(cp1252::toUnicode(kPassword));
        click(w.cxbtn_Login);
        EXPECT_EQ(w.cxlbl_Login->text(), QStringLiteral("Login Success."));
        EXPECT_EQ(w.currentPage(), Wizard::pgSelectBlog);
        EXPECT_EQ(w.selectedBlogRow(), 1);
        EXPECT_FALSE(w.act_OK->isEnabled());
        click(w.bbNext);
        EXPECT_EQ(w.currentPage(), Wizard::pgFinished);
        EXPECT_TRUE(w.act_OK->isEnabled());
        EXPECT_FALSE(w.bbNext->isEnabled());
        // Kept whole, not cut to the sizes of the blog list's fields.
        EXPECT_EQ(text(w.cxte_PublisherName), longName);
        EXPECT_EQ(text(w.cxte_BlogURL), longUrl);
        EXPECT_EQ(text(w.cxte_AdminURL), "");
        whenModal<Tfrm_PublishDestinations>([](Tfrm_PublishDestinations &list) {
            ASSERT_EQ(list.ds_Publishers->rowCount(), 1);
            EXPECT_EQ(list.cxGrid1->model()->index(0, PublishersModel::colDisplayName).data().toString().toStdString(),
                      "A blog whose name runs past thirty characters");
            EXPECT_FALSE(list.cxGrid1->isColumnHidden(PublishersModel::colDisplayName));
            EXPECT_TRUE(list.cxGrid1->isColumnHidden(PublishersModel::colUniqueID));
            EXPECT_EQ(list.ds_Publishers->fieldText(0, PublishersModel::colPWD), kPassword);
            EXPECT_EQ(list.ds_Publishers->fieldText(0, PublishersModel::colSupportedAPI), "MetaWebLog API");
            click(list.bb_Ok);
        });
        click(w.bb_Ok);
    });
    EXPECT_TRUE(ShowPublishers(&m_folder.db()));
    const std::vector<PublisherRecord> rows = m_folder.publishers();
    ASSERT_EQ(rows.size(), 1u);
    const PublisherRecord &r = rows[0];
    EXPECT_EQ(r.SupportedAPI, 2);
    EXPECT_EQ(r.Host, "127.0.0.1");
    EXPECT_EQ(r.EndPoint, "/xmlrpc");
    EXPECT_EQ(r.Port, site().port());
    EXPECT_EQ(r.UName, "joe");
    EXPECT_EQ(r.PWD, TPLRBlogManager::EncodePassword(kPassword));
    EXPECT_NE(r.PWD, kPassword);
    EXPECT_EQ(r.DisplayName, longName);
    EXPECT_EQ(r.URL, longUrl);
    EXPECT_EQ(r.BlogID, "b2");
    EXPECT_EQ(r.PublisherType, 1);
}

TEST_F(DialogsUi, EditOpensTheRowAndCancelChangesNothing)
{
    m_folder.addPublisher("First", SupportedApi::MetaWebLog, "127.0.0.1", "one");
    m_folder.addPublisher("My WordPress", SupportedApi::WordPress, "wp.example", kPassword);
    const std::vector<PublisherRecord> before = m_folder.publishers();
    Tfrm_PublishDestinations list(m_folder.db());
    list.show();
    list.cxGrid1->selectRow(1);
    whenModal<Wizard>([](Wizard &w) {
        EXPECT_EQ(w.SupportedAPI, 13);
        EXPECT_EQ(w.PWD, kPassword);
        EXPECT_EQ(w.cxcb_Server->currentText(), QStringLiteral("WordPress"));
        EXPECT_EQ(text(w.cxte_Host), "wp.example");
        EXPECT_EQ(w.currentPage(), Wizard::pgBlogServer);
        EXPECT_TRUE(w.bbPrev->isEnabled());
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Publisher Wizard - My WordPress"));
        click(w.bb_Cancel);
    });
    list.bbEditClick();
    const std::vector<PublisherRecord> after = m_folder.publishers();
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[1].PWD, before[1].PWD);
    EXPECT_EQ(after[1].DisplayName, before[1].DisplayName);
}

TEST_F(DialogsUi, EditOnAnEmptyTableAddsARow)
{
    routeBlogServer({{"b1", "Only blog", site().url("/only/")}});
    Tfrm_PublishDestinations list(m_folder.db());
    whenModal<Wizard>([&](Wizard &w) {
        EXPECT_EQ(w.Port, 0);
        EXPECT_EQ(text(w.cxte_ServerPort), "0");
        click(w.bbNext);  // empty address box: straight to Manual Setup, no message
        w.cxte_RSDURL->setText(QStringLiteral("   "));
        click(w.bbPrev);
        click(w.bbNext);
        EXPECT_EQ(w.currentPage(), Wizard::pgBlogServer);
        manualSetupToFinished(w, "Drupal");
        EXPECT_EQ(text(w.cxte_AdminURL), site().url("/only/"));
        click(w.bb_Ok);
    });
    list.bbEditClick();
    EXPECT_TRUE(m_messages.shown.empty());
    const std::vector<PublisherRecord> rows = m_folder.publishers();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].SupportedAPI, 17);
    EXPECT_EQ(rows[0].DisplayName, "Only blog");
    EXPECT_EQ(rows[0].PublisherType, 1);
    EXPECT_EQ(rows[0].BlogID, "b1");
    EXPECT_EQ(list.focusedRow(), 0);
}

TEST_F(DialogsUi, DoubleClickOpensTheWizardOnlyOverARow)
{
    m_folder.addPublisher("First", SupportedApi::MetaWebLog, "one.example", "1");
    m_folder.addPublisher("Second", SupportedApi::MetaWebLog, "two.example", "2");
    Tfrm_PublishDestinations list(m_folder.db());
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    QTableView *grid = list.cxGrid1;

    struct Row { const char *name; QWidget *target; QPoint at; const char *opened; };
    const Row rows[] = {
        {"second row", grid->viewport(), grid->visualRect(grid->model()->index(1, PublishersModel::colDisplayName)).center(), "Second"},
        {"header", grid->horizontalHeader()->viewport(), QPoint(10, 5), nullptr},
        {"empty space below the rows", grid->viewport(), QPoint(10, grid->viewport()->height() - 3), nullptr},
    };
    for (const Row &row : rows) {
        std::optional<std::string> opened;
        whenModal<Wizard>([&](Wizard &w) {
            opened = w.DisplayName;
            click(w.bb_Cancel);
        });
        // As a real double click arrives: a click, then the double click.
        QTest::mouseClick(row.target, Qt::LeftButton, {}, row.at);
        QTest::mouseDClick(row.target, Qt::LeftButton, {}, row.at);
        // The wizard opens once the click has been handled.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(opened, row.opened ? std::optional<std::string>(row.opened) : std::nullopt) << row.name;
        // Leave no driver waiting for the next case.
        if (!opened) {
            auto probe = std::make_unique<Wizard>();
            probe->open();
            QCoreApplication::processEvents();
            probe->reject();
        }
    }
}

TEST_F(DialogsUi, DeleteNeedsYesAndRemovesTheFocusedRow)
{
    m_folder.addPublisher("First", SupportedApi::MetaWebLog, "one.example", "1");
    const int64_t second = m_folder.addPublisher("Second", SupportedApi::MetaWebLog, "two.example", "2");
    m_folder.addPublisher("Third", SupportedApi::MetaWebLog, "three.example", "3");
    Tfrm_PublishDestinations list(m_folder.db());
    list.show();
    list.cxGrid1->selectRow(1);

    m_messages.answers = {MsgResult::No};
    click(list.bbDelete);
    EXPECT_EQ(m_folder.publishers().size(), 3u);
    ASSERT_EQ(m_messages.shown.size(), 1u);
    EXPECT_EQ(m_messages.shown[0].text, "Confirm deletion of Publisher.");
    EXPECT_EQ(m_messages.shown[0].kind, MsgKind::Confirmation);
    EXPECT_EQ(m_messages.shown[0].buttons, MbYes | MbNo);

    m_messages.answers = {MsgResult::Yes};
    click(list.bbDelete);
    std::vector<std::string> names;
    for (const PublisherRecord &r : m_folder.publishers()) {
        names.push_back(r.DisplayName);
        EXPECT_NE(r.UniqueID, second);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"First", "Third"}));
    EXPECT_EQ(list.ds_Publishers->rowCount(), 2);
    EXPECT_EQ(m_messages.shown.size(), 2u);
}

TEST_F(DialogsUi, DiscoveryOnAnyHostFillsTheBoxesAfreshAndLogsIn)
{
    // A publisher that was set up for another server: Host, EndPoint and the
    // port 8089 must all give way to what the new discovery finds, although
    // the server type stays WordPress (the type rule does not run again).
    struct Row { const char *name; SitePeer *site; std::string address; std::string host; };
    const int port4 = site().port();
    const int port6 = SitePeer::ipv6().port();
    const std::vector<Row> rows = {
        {"a host name without a dot", &site(), "localhost:" + std::to_string(port4) + "/wp/", "localhost"},
        {"an IPv4 address", &site(), "http://127.0.0.1:" + std::to_string(port4) + "/wp/", "127.0.0.1"},
        {"an IPv6 address", &SitePeer::ipv6(), "http://[::1]:" + std::to_string(port6) + "/wp/", "[::1]"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        row.site->reset();
        row.site->route({"/wp/", "<html><head><meta name=\"generator\" content=\"WordPress 6.1\" /></head></html>"});
        routeBlogServer({{"1", "Any host", row.site->url("/wp/")}}, *row.site, "/wp/xmlrpc.php");
        auto w = openWizard([](Wizard &w) {
            w.SupportedAPI = SupportedApi::WordPress;
            w.Host = "old.example";
            w.EndPoint = "/old/xmlrpc.php";
            w.Port = 8089;
        });
        ASSERT_EQ(w->currentPage(), Wizard::pgBlogServer);
        click(w->bbPrev);
        w->cxte_RSDURL->setText(QString::fromStdString(row.address));
        click(w->bbNext);
        EXPECT_EQ(w->currentPage(), Wizard::pgBlogServer);
        EXPECT_EQ(text(w->cxte_Host), row.host);
        EXPECT_EQ(text(w->cxte_EndPoint), "/wp/xmlrpc.php");
        EXPECT_EQ(text(w->cxte_ServerPort), std::to_string(row.site->port()));
        click(w->bbNext);
        w->cxte_UserName->setText(QStringLiteral("joe"));
        w->cxte_Password->setText(QStringLiteral("pw"));
        click(w->cxbtn_Login);
        EXPECT_EQ(w->cxlbl_Login->text(), QStringLiteral("Login Success."));
        EXPECT_EQ(w->currentPage(), Wizard::pgSelectBlog);
        EXPECT_TRUE(m_messages.shown.empty()) << m_messages.texts().front();
    }

    // An endpoint without a port gets its scheme's port, not the old one.
    site().reset();
    site().route({"/", "<link rel=\"EditURI\" href=\"/rsd.xml\" />"});
    site().route({"/rsd.xml", "<rsd><service><engineName>WordPress</engineName><apis><api name=\"MetaWeblog\" "
                              "blogID=\"1\" apiLink=\"http://blog.invalid/xmlrpc.php\"/></apis></service></rsd>"});
    auto w = openWizard([](Wizard &w) { w.SupportedAPI = SupportedApi::MetaWebLog; w.Host = "old.example"; w.Port = 8089; });
    click(w->bbPrev);
    w->cxte_RSDURL->setText(QString::fromStdString(site().url("/")));
    click(w->bbNext);
    EXPECT_EQ(w->currentPage(), Wizard::pgLogin);
    EXPECT_EQ(text(w->cxte_Host), "blog.invalid");
    EXPECT_EQ(text(w->cxte_ServerPort), "80");
}

TEST_F(DialogsUi, AFailedStoreLeavesTheTableUnchanged)
{
    routeBlogServer({{"b1", "Only blog", site().url("/only/")}});
    m_folder.db().executeScript(
        "CREATE TRIGGER no_new_publishers BEFORE INSERT ON Publishers BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    Tfrm_PublishDestinations list(m_folder.db());
    whenModal<Wizard>([&](Wizard &w) {
        click(w.bbNext);
        manualSetupToFinished(w, "MetaWebLog API");
        click(w.bb_Ok);
    });
    // The failure is told with its reason and offers to try again; Cancel
    // leaves the table as it is.
    m_messages.answers = {MsgResult::Cancel};
    list.bbNewClick();
    EXPECT_TRUE(m_folder.publishers().empty());
    EXPECT_EQ(list.ds_Publishers->rowCount(), 0);
    ASSERT_EQ(m_messages.shown.size(), 1u);
    EXPECT_EQ(m_messages.shown[0].kind, MsgKind::Error);
    EXPECT_EQ(m_messages.shown[0].buttons, MbRetry | MbCancel);
    EXPECT_EQ(m_messages.shown[0].text.rfind("The publisher could not be stored:\r\n\r\n", 0), 0u) << m_messages.shown[0].text;
    EXPECT_NE(m_messages.shown[0].text.find("refused"), std::string::npos) << m_messages.shown[0].text;
}

TEST_F(DialogsUi, AFailedStoreOfAnEditCanBeTriedAgain)
{
    routeBlogServer({{"b1", "Only blog", site().url("/only/")}});
    const int64_t id = m_folder.addPublisher("Before", SupportedApi::MetaWebLog, "127.0.0.1", "pw");
    m_folder.db().executeScript(
        "CREATE TRIGGER no_edits BEFORE UPDATE ON Publishers BEGIN SELECT RAISE(ABORT, 'busy for now'); END;");
    Tfrm_PublishDestinations list(m_folder.db());
    list.cxGrid1->selectRow(0);
    whenModal<Wizard>([&](Wizard &w) {
        manualSetupToFinished(w, "MetaWebLog API");
        w.cxte_PublisherName->setText(QStringLiteral("After"));
        click(w.bb_Ok);
    });
    // The first store fails; the user clears the cause and retries, and the
    // change typed in the wizard is stored, not lost.
    struct FixThenRetry : TestMessages
    {
        std::function<void()> fix;
        MsgResult show(const MessageRequest &request) override
        {
            TestMessages::show(request);
            fix();
            return MsgResult::Retry;
        }
    } messages;
    messages.fix = [&] { m_folder.db().executeScript("DROP TRIGGER no_edits;"); };
    list.bbEditClick();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.shown[0].text.find("busy for now"), std::string::npos) << messages.shown[0].text;
    const std::vector<PublisherRecord> rows = m_folder.publishers();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].UniqueID, id);
    EXPECT_EQ(rows[0].DisplayName, "After");
    EXPECT_EQ(list.ds_Publishers->record(0).DisplayName, "After");
}

// --- The wizard on its own ----------------------------------------------------------

TEST_F(DialogsUi, ServerTypeRule)
{
    struct Row { const char *name; std::string host; std::string endPoint; bool editable; bool complete; };
    const Row rows[] = {
        {"Blogger", "www.blogger.com", "/api", false, true},
        {"TypePad", "www.typepad.com", "/t/api", false, true},
        {"BlogHarbor", "www.blogware.com", "/xmlrpc.cgi", false, true},
        {"SquareSpace", "www.squarespace.com", "/do/process/external/PostInterceptor", false, true},
        {"WordPress", "www.yourdomain.com", "/wordpress/xmlrpc.php", true, false},
        {"Drupal", "typed.example", "/typed", true, false},
        {"MovableType API", "typed.example", "/typed", true, false},
    };
    for (const Row &row : rows) {
        auto w = openWizard([](Wizard &w) { w.Host = "typed.example"; w.EndPoint = "/typed"; w.Port = 8080; });
        EXPECT_EQ(text(w->cxte_ServerPort), "8080");
        w->cxcb_Server->setCurrentIndex(w->cxcb_Server->findText(QString::fromLatin1(row.name)));
        EXPECT_EQ(text(w->cxte_Host), row.host) << row.name;
        EXPECT_EQ(text(w->cxte_EndPoint), row.endPoint) << row.name;
        EXPECT_EQ(text(w->cxte_ServerPort), "80") << row.name;
        EXPECT_EQ(w->cxte_Host->isEnabled(), row.editable) << row.name;
        EXPECT_EQ(w->cxte_ServerPort->isEnabled(), row.editable) << row.name;
        EXPECT_EQ(w->cxlbl_ManualSetup->text().toStdString(),
                  row.complete ? "Setup Complete\r\n\r\nProceed to Login."
                               : "Configure Host and EndPoint \r\nbefore proceeding to Login.") << row.name;
    }
    auto w = openWizard();
    std::vector<std::string> names;
    for (int i = 0; i < w->cxcb_Server->count(); ++i)
        names.push_back(w->cxcb_Server->itemText(i).toStdString());
    EXPECT_EQ(names, (std::vector<std::string>{"Blogger", "Blogware", "TypePad", "WordPress", "SquareSpace",
                                               "BlogHarbor", "Drupal", "Blogger API", "Blogger2 API",
                                               "MetaWebLog API", "MovableType API"}));
}

TEST_F(DialogsUi, DiscoveryOutcomes)
{
    site().route({"/plain/", "<html><head><title>plain</title></head></html>"});
    site().route({"/wp/", "<html><head><meta name=\"generator\" content=\"WordPress 6.1\" /></head></html>"});

    auto w = openWizard();
    w->cxte_RSDURL->setText(QString::fromStdString(site().url("/plain/")));
    click(w->bbNext);
    EXPECT_EQ(w->currentPage(), Wizard::pgBlogServer);
    EXPECT_EQ(w->cxlbl_RSD->text(), QStringLiteral("Unable to discover Blog information.\r\n\r\nProceed to Manual Setup."));
    EXPECT_TRUE(w->isEnabled());

    w = openWizard();
    w->cxte_RSDURL->setText(QString::fromStdString(site().url("/wp/")));
    click(w->bbNext);
    EXPECT_EQ(w->currentPage(), Wizard::pgBlogServer);
    EXPECT_EQ(w->cxcb_Server->currentText(), QStringLiteral("WordPress"));
    EXPECT_EQ(text(w->cxte_Host), "127.0.0.1");
    EXPECT_EQ(text(w->cxte_EndPoint), "/wp/xmlrpc.php");
    EXPECT_EQ(text(w->cxte_ServerPort), std::to_string(site().port()));
    EXPECT_TRUE(w->cxte_Host->isEnabled());

    // A hosted domain, here in the path: no request, and the user name from
    // the host's first label.
    site().reset();
    w = openWizard();
    w->cxte_RSDURL->setText(QString::fromStdString(site().url("/joe.blogspot.com/")));
    click(w->bbNext);
    EXPECT_EQ(w->currentPage(), Wizard::pgLogin);
    EXPECT_EQ(w->cxcb_Server->currentText(), QStringLiteral("Blogger"));
    EXPECT_EQ(text(w->cxte_Host), "www.blogger.com");
    EXPECT_EQ(text(w->cxte_UserName), "127");
    EXPECT_TRUE(site().requests().empty());
    EXPECT_TRUE(m_messages.shown.empty());
}

TEST_F(DialogsUi, LoginAndBlogListFailures)
{
    const auto atLogin = [&](const std::string &host) {
        auto w = openWizard([&](Wizard &w) {
            w.Host = host;
            w.EndPoint = "/xmlrpc";
            w.Port = site().port();
            w.SupportedAPI = SupportedApi::MetaWebLog;
        });
        w->cxte_ServerPort->setText(QString::number(site().port()));
        click(w->bbNext);
        EXPECT_EQ(w->currentPage(), Wizard::pgLogin);
        return w;
    };

    site().route({"/xmlrpc", rpcFaultAnswer(403, "Bad login"), 200, "", "text/xml", "blogger.getUserInfo"});
    auto w = atLogin("127.0.0.1");
    click(w->cxbtn_Login);
    EXPECT_EQ(w->cxlbl_Login->text(), QStringLiteral("Unable to Login."));
    ASSERT_EQ(m_messages.shown.size(), 1u);
    EXPECT_EQ(m_messages.shown[0].kind, MsgKind::Error);
    EXPECT_NE(m_messages.shown[0].text.find("Bad login"), std::string::npos);
    EXPECT_TRUE(w->isEnabled());

    struct Row { const char *name; std::string host; QByteArray answer; std::string message; };
    const Row rows[] = {
        {"server fault", "127.0.0.1", rpcFaultAnswer(500, "No blogs for you"),
         "Error reported from server : \r\n\r\nNo blogs for you"},
        {"no blogs", "127.0.0.1", usersBlogsAnswer({}), ""},
        {"no host", "", usersBlogsAnswer({{"b", "B", "http://b/"}}),
         "Error reported from server : \r\n\r\nBlogHost, BlogPort and BlogEndPoint must be defined."},
    };
    for (const Row &row : rows) {
        m_messages.shown.clear();
        site().route({"/xmlrpc", row.answer, 200, "", "text/xml", "blogger.getUsersBlogs"});
        w = row.host.empty() ? openWizard() : atLogin(row.host);
        if (row.host.empty()) {
            click(w->bbNext);
            click(w->bbNext);
        }
        ASSERT_EQ(w->currentPage(), Wizard::pgLogin) << row.name;
        click(w->bbNext);
        EXPECT_EQ(w->currentPage(), Wizard::pgLogin) << row.name;
        EXPECT_EQ(m_messages.texts(), row.message.empty() ? std::vector<std::string>{}
                                                          : std::vector<std::string>{row.message}) << row.name;
        EXPECT_TRUE(w->isEnabled()) << row.name;
    }
}

TEST_F(DialogsUi, BlogListSelectionAndSetupComplete)
{
    const std::string longUrl = site().url("/a/blog/address/that/is/longer/than/fifty/characters/");
    routeBlogServer({{"b1", "One", site().url("/one/")}, {"b2", "Two", longUrl}, {"b3", "Three", site().url("/three/")}});
    struct Row { const char *name; std::string blogId; std::string url; TSupportedAPI api; int selected; std::string admin; };
    const Row rows[] = {
        {"the stored blog id", "b3", site().url("/one/"), SupportedApi::TypePad, 2,
         "https://www.typepad.com/t/app/weblog/manage?blog_id=b3"},
        {"a typed address longer than fifty characters", "", longUrl, SupportedApi::WordPress, 1,
         longUrl + "wp-login.php"},
        {"address prefix ignoring case", "", site().url("/ONE"), SupportedApi::Blogware, 0,
         "http://www.blogware.com/admin/index.cgi/cmd=select_blog&blog_id=b1"},
        {"no match keeps the last row", "", "http://elsewhere.example/", SupportedApi::BlogHarbor, 2, "stored admin"},
    };
    for (const Row &row : rows) {
        auto w = openWizard([&](Wizard &w) {
            w.SupportedAPI = row.api;
            w.Host = "127.0.0.1";
            w.EndPoint = "/xmlrpc";
            w.Port = site().port();
            w.BlogID = row.blogId;
            w.URL = row.url;
            w.DisplayName = "My own title";
            w.BlogAdminURL = "stored admin";
        });
        // Hosted server types put their own host in; the scripted server
        // stands in for them here.
        w->cxte_Host->setText(QStringLiteral("127.0.0.1"));
        w->cxte_EndPoint->setText(QStringLiteral("/xmlrpc"));
        w->cxte_ServerPort->setText(QString::number(site().port()));
        click(w->bbNext);
        click(w->bbNext);
        ASSERT_EQ(w->currentPage(), Wizard::pgSelectBlog) << row.name;
        EXPECT_EQ(w->selectedBlogRow(), row.selected) << row.name;
        click(w->bbNext);
        const auto &blog = w->cds_BlogLookup->rows()[static_cast<size_t>(row.selected)];
        EXPECT_EQ(text(w->cxte_PublisherName), blog.BlogName) << row.name;
        EXPECT_EQ(text(w->cxte_BlogURL), blog.URL) << row.name;
        EXPECT_EQ(text(w->cxte_AdminURL), row.admin) << row.name;
        w->cxte_ServerPort->setText(QStringLiteral("x"));
        click(w->bb_Ok);
        EXPECT_EQ(w->result(), Wizard::mrOk);
        EXPECT_EQ(w->BlogID, blog.BlogID) << row.name;
        EXPECT_EQ(w->Port, 80) << row.name;
        EXPECT_EQ(w->SupportedAPI, row.api) << row.name;
    }
}

} // namespace
