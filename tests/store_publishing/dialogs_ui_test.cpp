// The Publishers list, the publisher wizard and the Proxy Server dialog,
// driven through QTest on a real database, with the scripted web site as the
// blog server.
#include "dialogs_support.h"

#include "foundation/AppPaths.h"
#include "platform/text/Cp1252.h"
#include "platform/system/IniFile.h"
#include "store_publishing/blog/BlogDiscovery.h"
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

using Wizard = PublisherWizard;

// Split into two literals because a hex escape takes every hex digit that follows it, so
// "\xe9cret" would read "\xe9c" as one escape. The test compares these bytes with the model's
// password field and with the encoded column, and fills the password box through cp1252::toUnicode
// so that the box holds the same characters.
const std::string kPassword = "s\xe9"
                              "cret&1"; // é in the code page

// Each test gets its own TestMessages and DialogsFolder. TestMessages records every message shown
// and answers each one from its answers list. DialogsFolder provides the database, the folder
// where Proxy.ini lands, and helpers that add and read Publishers rows.
class DialogsUi : public ::testing::Test
{
protected:
    // The scripted site is one shared instance, so resetting it drops the routes and the request
    // log left by an earlier test. DiscoveryOutcomes relies on an empty requests() list after its
    // own reset.
    void SetUp() override { site().reset(); }
    static SitePeer &site() { return SitePeer::instance(); }

    // A wizard shown without a modal loop, with the account its caller fills.
    std::unique_ptr<Wizard> openWizard(const std::function<void(WizardAccount &)> &fill = {})
    {
        // The wizard is shown rather than executed, so the test drives it page by page with
        // synchronous clicks. The caller owns it through the pointer, and assigning a new one to
        // the same variable destroys the previous wizard.
        auto w = std::make_unique<Wizard>();
        WizardAccount account;
        // The callback fills a default account before setAccount. The page the wizard starts on
        // and what its boxes hold both follow from this account: an account with a server type
        // opens on BlogServerPage.
        if (fill)
            fill(account);
        w->setAccount(account);
        w->show();
        return w;
    }
    // Sends a real mouse click, so a disabled or hidden button is not pressed.
    static void click(QPushButton *b) { QTest::mouseClick(b, Qt::LeftButton); }
    // The box text is converted to UTF-8, so expectations written as std::string compare byte for
    // byte.
    static std::string text(const QLineEdit *box) { return box->text().toStdString(); }

    // From Manual Setup to Setup Complete on the scripted blog server.
    void manualSetupToFinished(Wizard &w, const std::string &serverName)
    {
        // Picks the server type by its shown name. If findText finds no such name it returns -1,
        // and setCurrentIndex(-1) leaves the box with no type chosen.
        namedChild<QComboBox>(w, "serverTypeBox")
            ->setCurrentIndex(namedChild<QComboBox>(w, "serverTypeBox")->findText(QString::fromStdString(serverName)));
        // Filled after the type is chosen, because choosing a type rewrites Host, EndPoint and the
        // port: ServerTypeRule shows every type setting the port to 80.
        namedChild<QLineEdit>(w, "hostEdit")->setText(QStringLiteral("127.0.0.1"));
        namedChild<QLineEdit>(w, "endPointEdit")->setText(QStringLiteral("/xmlrpc"));
        namedChild<QLineEdit>(w, "serverPortEdit")->setText(QString::number(site().port()));
        click(namedChild<QPushButton>(w, "nextButton"));
        EXPECT_EQ(w.currentPage(), Wizard::LoginPage);
        namedChild<QLineEdit>(w, "userNameEdit")->setText(QStringLiteral("joe"));
        // The code-page bytes are decoded to characters, so what the wizard stores can be compared
        // with kPassword as bytes.
        namedChild<QLineEdit>(w, "passwordEdit")->setText(cp1252::toUnicode(kPassword));
        // From LoginPage, Next logs in and fetches the blog list before moving on.
        click(namedChild<QPushButton>(w, "nextButton"));
        EXPECT_EQ(w.currentPage(), Wizard::SelectBlogPage);
        // With a blog selected, Next fills the Setup Complete boxes from that blog.
        click(namedChild<QPushButton>(w, "nextButton"));
        EXPECT_EQ(w.currentPage(), Wizard::FinishedPage);
    }

    TestMessages m_messages;
    DialogsFolder m_folder;
};

// --- Proxy Server ---------------------------------------------------------------

TEST_F(DialogsUi, ProxyDialogWritesProxyIniThroughTheBlogManager)
{
    // Links the dialogs to this database, so that the blog manager's configure calls below open
    // them.
    registerPublishingDialogs(m_folder.db());
    // The settings are set only in the manager. The check after the cancelled dialog shows that
    // this does not write Proxy.ini.
    ProxySettings proxy = blogManager()->proxySettings();
    proxy.server = "old.lan";
    proxy.port = 8080;
    blogManager()->setProxySettings(proxy);

    // The handler is registered before the call that opens the dialog. It runs once the dialog has
    // opened modally, inside its loop.
    whenModal<ProxyDialog>([](ProxyDialog &d) {
        EXPECT_EQ(namedChild<QLineEdit>(d, "serverEdit")->text(), QStringLiteral("old.lan"));
        EXPECT_EQ(namedChild<QLineEdit>(d, "portEdit")->text(), QStringLiteral("8080"));
        EXPECT_EQ(namedChild<QLineEdit>(d, "passwordEdit")->echoMode(), QLineEdit::Normal);
        namedChild<QLineEdit>(d, "serverEdit")->setText(QStringLiteral("proxy.lan"));
        // Cancelling discards the edited server: the manager still reports old.lan, and no file is
        // written.
        d.reject();
    });
    blogManager()->configureProxy();
    EXPECT_FALSE(QFile::exists(m_folder.path(QStringLiteral("Proxy.ini"))));
    EXPECT_EQ(blogManager()->proxySettings().server, "old.lan");

    whenModal<ProxyDialog>([](ProxyDialog &d) {
        namedChild<QCheckBox>(d, "enableProxyCheckBox")->setChecked(true);
        // The server is stored trimmed ("  proxy.lan " reads back as "proxy.lan"), while the user
        // name keeps its spaces (" me " stays " me ").
        namedChild<QLineEdit>(d, "serverEdit")->setText(QStringLiteral("  proxy.lan "));
        namedChild<QLineEdit>(d, "portEdit")->setText(QStringLiteral("3128"));
        namedChild<QLineEdit>(d, "userNameEdit")->setText(QStringLiteral(" me "));
        namedChild<QLineEdit>(d, "passwordEdit")->setText(QStringLiteral("p w"));
        namedChild<QCheckBox>(d, "basicAuthenticationCheckBox")->setChecked(true);
        click(namedChild<QPushButton>(d, "okButton"));
    });
    // A Proxy.ini left readable by everyone from before: the store narrows it.
    const QString proxyIni = m_folder.path(QStringLiteral("Proxy.ini"));
    {
        // The file is written after the handler is registered but before configureProxy runs, so
        // it already exists when the OK press stores the settings.
        QFile old(proxyIni);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("[Proxy]\r\nProxyPassword=old\r\n");
    }
    // 0644: readable by group and others before the store runs.
    ASSERT_TRUE(QFile::setPermissions(proxyIni, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                    | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    blogManager()->configureProxy();
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the
    // file-type bits, so 0600 compares directly. If stat fails, the zeroed struct yields 0 and the
    // check fails rather than crashing.
    const auto mode = [&] {
        struct stat st
        {};
        EXPECT_EQ(::stat(QFile::encodeName(proxyIni).constData(), &st), 0);
        return st.st_mode & 07777;
    };
    // The password is written to this file, so only the owner may read it.
    EXPECT_EQ(mode(), 0600u) << "the proxy password is for the owner only";
    IniFile ini(m_folder.path(QStringLiteral("Proxy.ini")));
    EXPECT_TRUE(ini.readBool("Proxy", "ProxyEnabled", false));
    EXPECT_EQ(ini.readString("Proxy", "ProxyServer", ""), "proxy.lan");
    EXPECT_EQ(ini.readInteger("Proxy", "ProxyPort", 0), 3128);
    EXPECT_TRUE(ini.readBool("Proxy", "ProxyBasicAuth", false));
    // The user name and password are read back through the manager, not from the ini file.
    EXPECT_EQ(blogManager()->proxySettings().userName, " me ");
    EXPECT_EQ(blogManager()->proxySettings().password, "p w");

    // A port that is no number reads back as 0.
    whenModal<ProxyDialog>([](ProxyDialog &d) {
        // The port box accepts any text. A value that is no number is stored as 0.
        namedChild<QLineEdit>(d, "portEdit")->setText(QStringLiteral("abc"));
        click(namedChild<QPushButton>(d, "okButton"));
    });
    blogManager()->configureProxy();
    // A default of -1 tells a missing key apart from a stored 0.
    EXPECT_EQ(IniFile(m_folder.path(QStringLiteral("Proxy.ini"))).readInteger("Proxy", "ProxyPort", -1), 0);

    // A first Proxy.ini is born with the owner's rights only.
    ASSERT_TRUE(QFile::remove(proxyIni));
    // OK with the boxes unchanged: the store has to create the file afresh.
    whenModal<ProxyDialog>([](ProxyDialog &d) { click(namedChild<QPushButton>(d, "okButton")); });
    blogManager()->configureProxy();
    // mode() still points at proxyIni, which was removed and then written again.
    EXPECT_EQ(mode(), 0600u);
}

// --- Publishers list -------------------------------------------------------------

TEST_F(DialogsUi, EmptyTableOpensTheWizardAtOnce)
{
    // With no publishers stored, configurePublishers opens the wizard before the list appears.
    registerPublishingDialogs(m_folder.db());
    bool wizardSeen = false;
    whenModal<Wizard>([&](Wizard &w) {
        wizardSeen = true;
        // A new publisher starts on the address page with only the scheme typed.
        EXPECT_EQ(w.currentPage(), Wizard::RsdPage);
        EXPECT_EQ(namedChild<QLineEdit>(w, "rsdUrlEdit")->text(), QStringLiteral("http://"));
        // A new publisher shows port 0 until a server type is chosen.
        EXPECT_EQ(namedChild<QLineEdit>(w, "serverPortEdit")->text(), QStringLiteral("0"));
        // Registered inside the wizard's handler, so it catches the list that opens after the
        // wizard is cancelled, not before it.
        whenModal<PublishersDialog>([](PublishersDialog &list) {
            EXPECT_TRUE(list.isVisible());
            EXPECT_EQ(namedChild<PublishersModel>(list, "publishersModel")->rowCount(), 0);
            // The Cancel button is hidden in the list, leaving OK as the way out.
            EXPECT_FALSE(namedChild<QPushButton>(list, "cancelButton")->isVisible());
            click(namedChild<QPushButton>(list, "okButton"));
        });
        click(namedChild<QPushButton>(w, "cancelButton"));
    });
    // The call reports true even though the wizard was cancelled and nothing was stored.
    EXPECT_TRUE(blogManager()->configurePublishers());
    EXPECT_TRUE(wizardSeen);
    EXPECT_TRUE(m_folder.publishers().empty());
}

TEST_F(DialogsUi, NewPublisherThroughDiscoveryIsStored)
{
    // The page at /blogs/ links a relative rsd.xml. Its one api names blog b2 at the XML-RPC
    // endpoint that routeBlogServer scripts with three blogs.
    const std::string rpc = site().url("/xmlrpc");
    const std::string longName = "A blog whose name runs past thirty characters";
    const std::string longUrl = site().url("/blogs/a-rather-long-address-for-a-blog/");
    site().route({"/blogs/", QByteArray::fromStdString(
                                 "<html><head><link rel=\"EditURI\" type=\"application/rsd+xml\" href=\"rsd.xml\"/>")});
    site().route({"/blogs/rsd.xml",
                  QByteArray::fromStdString("<?xml version=\"1.0\"?><rsd><service><engineName>Other</engineName><apis>"
                                            "<api name=\"MetaWeblog\" blogID=\"b2\" apiLink=\""
                                            + rpc + "\"/></apis></service></rsd>")});
    routeBlogServer(
        {{"b1", "First", site().url("/one/")}, {"b2", longName, longUrl}, {"b3", "Third", site().url("/three/")}});

    whenModal<Wizard>([&](Wizard &w) {
        // Without a scheme; discovery adds it and writes it back.
        namedChild<QLineEdit>(w, "rsdUrlEdit")->setText(QString::fromStdString(site().url("/blogs/").substr(7)));
        click(namedChild<QPushButton>(w, "nextButton"));
        EXPECT_EQ(text(namedChild<QLineEdit>(w, "rsdUrlEdit")), site().url("/blogs/"));
        EXPECT_EQ(w.currentPage(), Wizard::LoginPage);
        // The label's lines are separated by CR LF. It names the endpoint from the RSD apiLink and
        // the API that the api element names.
        EXPECT_EQ(namedChild<QLabel>(w, "rsdLabel")->text().toStdString(),
                  "Success.\r\nBlog server found at " + rpc + "\r\nUsing MetaWebLog API\r\n\r\nProceed to Login.");
        EXPECT_EQ(namedChild<QComboBox>(w, "serverTypeBox")->currentText(), QStringLiteral("MetaWebLog API"));
        EXPECT_EQ(text(namedChild<QLineEdit>(w, "hostEdit")), "127.0.0.1");
        EXPECT_EQ(text(namedChild<QLineEdit>(w, "endPointEdit")), "/xmlrpc");
        EXPECT_EQ(text(namedChild<QLineEdit>(w, "serverPortEdit")), std::to_string(site().port()));
        // Taken from the api element's blogID attribute.
        EXPECT_EQ(w.discoveredBlogId(), "b2");
        namedChild<QLineEdit>(w, "userNameEdit")->setText(QStringLiteral("joe"));
        namedChild<QLineEdit>(w, "passwordEdit")->setText(cp1252::toUnicode(kPassword));
        // The login button logs in and goes on to the blog list, as Next does from this page.
        click(namedChild<QPushButton>(w, "loginButton"));
        EXPECT_EQ(namedChild<QLabel>(w, "loginLabel")->text(), QStringLiteral("Login Success."));
        EXPECT_EQ(w.currentPage(), Wizard::SelectBlogPage);
        // Row 1 is b2, the blog id found by discovery, among the three blogs the server lists.
        EXPECT_EQ(w.selectedBlogRow(), 1);
        // OK stays disabled until Setup Complete is reached, and Next is disabled there.
        EXPECT_FALSE(w.okAction()->isEnabled());
        click(namedChild<QPushButton>(w, "nextButton"));
        EXPECT_EQ(w.currentPage(), Wizard::FinishedPage);
        EXPECT_TRUE(w.okAction()->isEnabled());
        EXPECT_FALSE(namedChild<QPushButton>(w, "nextButton")->isEnabled());
        // Kept whole, not cut to the sizes of the blog list's fields.
        EXPECT_EQ(text(namedChild<QLineEdit>(w, "publisherNameEdit")), longName);
        EXPECT_EQ(text(namedChild<QLineEdit>(w, "blogUrlEdit")), longUrl);
        // The MetaWebLog type leaves the admin address empty.
        EXPECT_EQ(text(namedChild<QLineEdit>(w, "adminUrlEdit")), "");
        // Opens after the wizard's OK stores the row, with that row listed.
        whenModal<PublishersDialog>([](PublishersDialog &list) {
            ASSERT_EQ(namedChild<PublishersModel>(list, "publishersModel")->rowCount(), 1);
            EXPECT_EQ(namedChild<QTableView>(list, "publishersGrid")
                          ->model()
                          ->index(0, PublishersModel::DisplayNameColumn)
                          .data()
                          .toString()
                          .toStdString(),
                      "A blog whose name runs past thirty characters");
            EXPECT_FALSE(
                namedChild<QTableView>(list, "publishersGrid")->isColumnHidden(PublishersModel::DisplayNameColumn));
            EXPECT_TRUE(namedChild<QTableView>(list, "publishersGrid")->isColumnHidden(PublishersModel::UniqueIdColumn));
            // The model hands back the plain password, while the stored column holds
            // BlogManager::encodePassword of it, as checked below.
            EXPECT_EQ(namedChild<PublishersModel>(list, "publishersModel")->fieldText(0, PublishersModel::PasswordColumn),
                      kPassword);
            EXPECT_EQ(namedChild<PublishersModel>(list, "publishersModel")
                          ->fieldText(0, PublishersModel::SupportedApiColumn),
                      "MetaWebLog API");
            click(namedChild<QPushButton>(list, "okButton"));
        });
        click(namedChild<QPushButton>(w, "okButton"));
    });
    EXPECT_TRUE(showPublishers(&m_folder.db()));
    const std::vector<PublisherRecord> rows = m_folder.publishers();
    ASSERT_EQ(rows.size(), 1u);
    const PublisherRecord &r = rows[0];
    // 2 is the number the table keeps for the MetaWebLog API choice. 13 (WordPress) and 17
    // (Drupal) appear in later tests.
    EXPECT_EQ(r.supportedApi, 2);
    EXPECT_EQ(r.host, "127.0.0.1");
    EXPECT_EQ(r.endPoint, "/xmlrpc");
    EXPECT_EQ(r.port, site().port());
    EXPECT_EQ(r.uName, "joe");
    EXPECT_EQ(r.pwd, BlogManager::encodePassword(kPassword));
    EXPECT_NE(r.pwd, kPassword);
    EXPECT_EQ(r.displayName, longName);
    EXPECT_EQ(r.url, longUrl);
    EXPECT_EQ(r.blogId, "b2");
    EXPECT_EQ(r.publisherType, 1);
}

TEST_F(DialogsUi, EditOpensTheRowAndCancelChangesNothing)
{
    m_folder.addPublisher("First", SupportedApi::MetaWebLog, "127.0.0.1", "one");
    m_folder.addPublisher("My WordPress", SupportedApi::WordPress, "wp.example", kPassword);
    // Kept to show that Cancel leaves the row's password and name as they were.
    const std::vector<PublisherRecord> before = m_folder.publishers();
    PublishersDialog list(m_folder.db());
    list.show();
    // Selects the WordPress row. Edit opens the wizard on the selected row.
    namedChild<QTableView>(list, "publishersGrid")->selectRow(1);
    whenModal<Wizard>([](Wizard &w) {
        // The account carries the stored type number and the decoded password.
        EXPECT_EQ(w.account().supportedApi, 13);
        EXPECT_EQ(w.account().pwd, kPassword);
        EXPECT_EQ(namedChild<QComboBox>(w, "serverTypeBox")->currentText(), QStringLiteral("WordPress"));
        EXPECT_EQ(text(namedChild<QLineEdit>(w, "hostEdit")), "wp.example");
        // A stored publisher opens on the server page, with Previous leading back to the address
        // page.
        EXPECT_EQ(w.currentPage(), Wizard::BlogServerPage);
        EXPECT_TRUE(namedChild<QPushButton>(w, "previousButton")->isEnabled());
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Publisher Wizard - My WordPress"));
        click(namedChild<QPushButton>(w, "cancelButton"));
    });
    // Opens the wizard modally. The handler cancels it, and control returns here.
    namedChild<QPushButton>(list, "editButton")->click();
    const std::vector<PublisherRecord> after = m_folder.publishers();
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[1].pwd, before[1].pwd);
    EXPECT_EQ(after[1].displayName, before[1].displayName);
}

TEST_F(DialogsUi, EditOnAnEmptyTableAddsARow)
{
    routeBlogServer({{"b1", "Only blog", site().url("/only/")}});
    PublishersDialog list(m_folder.db());
    whenModal<Wizard>([&](Wizard &w) {
        // Edit on an empty table starts a new publisher, whose port is 0 until a type is chosen.
        EXPECT_EQ(w.account().port, 0);
        EXPECT_EQ(text(namedChild<QLineEdit>(w, "serverPortEdit")), "0");
        click(namedChild<QPushButton>(w, "nextButton")); // empty address box: straight to Manual Setup, no message
        // An address of only spaces is handled as an empty one: Next goes to Manual Setup, and no
        // message appears, as checked below.
        namedChild<QLineEdit>(w, "rsdUrlEdit")->setText(QStringLiteral("   "));
        click(namedChild<QPushButton>(w, "previousButton"));
        click(namedChild<QPushButton>(w, "nextButton"));
        EXPECT_EQ(w.currentPage(), Wizard::BlogServerPage);
        // Drupal keeps the typed host, so the scripted server is reached.
        manualSetupToFinished(w, "Drupal");
        // For Drupal, the admin address is the selected blog's address.
        EXPECT_EQ(text(namedChild<QLineEdit>(w, "adminUrlEdit")), site().url("/only/"));
        click(namedChild<QPushButton>(w, "okButton"));
    });
    namedChild<QPushButton>(list, "editButton")->click();
    EXPECT_TRUE(m_messages.shown.empty());
    const std::vector<PublisherRecord> rows = m_folder.publishers();
    ASSERT_EQ(rows.size(), 1u);
    // The number the table keeps for Drupal. The name and blog id come from the one blog listed.
    EXPECT_EQ(rows[0].supportedApi, 17);
    EXPECT_EQ(rows[0].displayName, "Only blog");
    EXPECT_EQ(rows[0].publisherType, 1);
    EXPECT_EQ(rows[0].blogId, "b1");
    // After the add, the grid's current row is the new row.
    EXPECT_EQ(namedChild<QTableView>(list, "publishersGrid")->currentIndex().row(), 0);
}

TEST_F(DialogsUi, DoubleClickOpensTheWizardOnlyOverARow)
{
    m_folder.addPublisher("First", SupportedApi::MetaWebLog, "one.example", "1");
    m_folder.addPublisher("Second", SupportedApi::MetaWebLog, "two.example", "2");
    PublishersDialog list(m_folder.db());
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    QTableView *grid = namedChild<QTableView>(list, "publishersGrid");

    // Each case names where the double click lands and which publisher's wizard it should open, or
    // nullptr for none.
    struct Row
    {
        const char *name;
        QWidget *target;
        QPoint at;
        const char *opened;
    };
    // The second row opens "Second". The header and the empty space below the two rows open
    // nothing.
    const Row rows[] = {
        {"second row", grid->viewport(),
         grid->visualRect(grid->model()->index(1, PublishersModel::DisplayNameColumn)).center(), "Second"},
        {"header", grid->horizontalHeader()->viewport(), QPoint(10, 5), nullptr},
        {"empty space below the rows", grid->viewport(), QPoint(10, grid->viewport()->height() - 3), nullptr},
    };
    for (const Row &row : rows) {
        // Stays empty unless a wizard opens during this case.
        std::optional<std::string> opened;
        whenModal<Wizard>([&](Wizard &w) {
            opened = w.account().displayName;
            click(namedChild<QPushButton>(w, "cancelButton"));
        });
        // As a real double click arrives: a click, then the double click.
        QTest::mouseClick(row.target, Qt::LeftButton, {}, row.at);
        // QTest::mouseDClick alone sends only the double-click event, so a click is sent first.
        QTest::mouseDClick(row.target, Qt::LeftButton, {}, row.at);
        // The wizard opens once the click has been handled.
        QCoreApplication::processEvents();
        // The result is read only after both event passes have run.
        QCoreApplication::processEvents();
        EXPECT_EQ(opened, row.opened ? std::optional<std::string>(row.opened) : std::nullopt) << row.name;
        // Leave no driver waiting for the next case.
        if (!opened) {
            // open() shows the wizard window-modally without blocking, so the handler still
            // waiting from this case runs on it and is used up before the next case. reject then
            // closes the wizard.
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
    // The id is kept to show that the deleted row is this one and not merely one with the same
    // name.
    const int64_t second = m_folder.addPublisher("Second", SupportedApi::MetaWebLog, "two.example", "2");
    m_folder.addPublisher("Third", SupportedApi::MetaWebLog, "three.example", "3");
    PublishersDialog list(m_folder.db());
    list.show();
    // Row 1, "Second", is the focused row that Delete acts on.
    namedChild<QTableView>(list, "publishersGrid")->selectRow(1);

    // The confirmation answers No, so nothing is removed, but the message is still recorded.
    m_messages.answers = {QMessageBox::No};
    click(namedChild<QPushButton>(list, "deleteButton"));
    EXPECT_EQ(m_folder.publishers().size(), 3u);
    ASSERT_EQ(m_messages.shown.size(), 1u);
    EXPECT_EQ(m_messages.shown[0].text, "Confirm deletion of Publisher.");
    EXPECT_EQ(m_messages.shown[0].kind, MessageKind::Confirmation);
    EXPECT_EQ(m_messages.shown[0].buttons, QMessageBox::Yes | QMessageBox::No);

    // The second press is answered Yes and removes "Second". Its confirmation is the second
    // message recorded.
    m_messages.answers = {QMessageBox::Yes};
    click(namedChild<QPushButton>(list, "deleteButton"));
    std::vector<std::string> names;
    for (const PublisherRecord &r : m_folder.publishers()) {
        names.push_back(r.displayName);
        EXPECT_NE(r.uniqueId, second);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"First", "Third"}));
    EXPECT_EQ(namedChild<PublishersModel>(list, "publishersModel")->rowCount(), 2);
    EXPECT_EQ(m_messages.shown.size(), 2u);
}

TEST_F(DialogsUi, DiscoveryOnAnyHostFillsTheBoxesAfreshAndLogsIn)
{
    // A publisher that was set up for another server: Host, EndPoint and the
    // port 8089 must all give way to what the new discovery finds, although
    // the server type stays WordPress (the type rule does not run again).
    struct Row
    {
        const char *name;
        SitePeer *site;
        std::string address;
        std::string host;
    };
    // The IPv4 and IPv6 sites listen on separate ports, and each row's address uses its own site's
    // port.
    const int port4 = site().port();
    const int port6 = SitePeer::ipv6().port();
    // Three address forms: a bare host name with no scheme and no dot, an IPv4 address, and a
    // bracketed IPv6 address. The IPv6 host keeps its brackets in the Host box.
    const std::vector<Row> rows = {
        {"a host name without a dot", &site(), "localhost:" + std::to_string(port4) + "/wp/", "localhost"},
        {"an IPv4 address", &site(), "http://127.0.0.1:" + std::to_string(port4) + "/wp/", "127.0.0.1"},
        {"an IPv6 address", &SitePeer::ipv6(), "http://[::1]:" + std::to_string(port6) + "/wp/", "[::1]"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        row.site->reset();
        // The generator meta names WordPress, so discovery derives the endpoint from the page's
        // path.
        row.site->route({"/wp/", "<html><head><meta name=\"generator\" content=\"WordPress 6.1\" /></head></html>"});
        routeBlogServer({{"1", "Any host", row.site->url("/wp/")}}, *row.site, "/wp/xmlrpc.php");
        // The old account is of the WordPress type, so the wizard opens on the server page with
        // its stale Host, EndPoint and port 8089.
        auto w = openWizard([](WizardAccount &a) {
            a.supportedApi = SupportedApi::WordPress;
            a.host = "old.example";
            a.endPoint = "/old/xmlrpc.php";
            a.port = 8089;
        });
        ASSERT_EQ(w->currentPage(), Wizard::BlogServerPage);
        click(namedChild<QPushButton>(w, "previousButton"));
        namedChild<QLineEdit>(w, "rsdUrlEdit")->setText(QString::fromStdString(row.address));
        click(namedChild<QPushButton>(w, "nextButton"));
        // A page found through its generator stays on the server page, while an RSD find goes on
        // to Login (see the last case).
        EXPECT_EQ(w->currentPage(), Wizard::BlogServerPage);
        EXPECT_EQ(text(namedChild<QLineEdit>(w, "hostEdit")), row.host);
        EXPECT_EQ(text(namedChild<QLineEdit>(w, "endPointEdit")), "/wp/xmlrpc.php");
        EXPECT_EQ(text(namedChild<QLineEdit>(w, "serverPortEdit")), std::to_string(row.site->port()));
        click(namedChild<QPushButton>(w, "nextButton"));
        namedChild<QLineEdit>(w, "userNameEdit")->setText(QStringLiteral("joe"));
        namedChild<QLineEdit>(w, "passwordEdit")->setText(QStringLiteral("pw"));
        click(namedChild<QPushButton>(w, "loginButton"));
        EXPECT_EQ(namedChild<QLabel>(w, "loginLabel")->text(), QStringLiteral("Login Success."));
        EXPECT_EQ(w->currentPage(), Wizard::SelectBlogPage);
        EXPECT_TRUE(m_messages.shown.empty()) << m_messages.texts().front();
    }

    // An endpoint without a port gets its scheme's port, not the old one.
    site().reset();
    // The RSD document is found through EditURI, but its apiLink points at another host that has
    // no port.
    site().route({"/", "<link rel=\"EditURI\" href=\"/rsd.xml\" />"});
    site().route({"/rsd.xml", "<rsd><service><engineName>WordPress</engineName><apis><api name=\"MetaWeblog\" "
                              "blogID=\"1\" apiLink=\"http://blog.invalid/xmlrpc.php\"/></apis></service></rsd>"});
    auto w = openWizard([](WizardAccount &a) {
        a.supportedApi = SupportedApi::MetaWebLog;
        a.host = "old.example";
        a.port = 8089;
    });
    click(namedChild<QPushButton>(w, "previousButton"));
    namedChild<QLineEdit>(w, "rsdUrlEdit")->setText(QString::fromStdString(site().url("/")));
    click(namedChild<QPushButton>(w, "nextButton"));
    EXPECT_EQ(w->currentPage(), Wizard::LoginPage);
    // The host comes from the apiLink, not from the site that served the page. The missing port
    // becomes 80, replacing 8089.
    EXPECT_EQ(text(namedChild<QLineEdit>(w, "hostEdit")), "blog.invalid");
    EXPECT_EQ(text(namedChild<QLineEdit>(w, "serverPortEdit")), "80");
}

TEST_F(DialogsUi, AFailedStoreLeavesTheTableUnchanged)
{
    routeBlogServer({{"b1", "Only blog", site().url("/only/")}});
    // The trigger makes every insert fail with the reason 'refused', so storing a new publisher
    // fails inside the database.
    m_folder.db().executeScript(
        "CREATE TRIGGER no_new_publishers BEFORE INSERT ON Publishers BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    PublishersDialog list(m_folder.db());
    whenModal<Wizard>([&](Wizard &w) {
        // With the address box empty, Next goes straight to Manual Setup.
        click(namedChild<QPushButton>(w, "nextButton"));
        manualSetupToFinished(w, "MetaWebLog API");
        click(namedChild<QPushButton>(w, "okButton"));
    });
    // The failure is told with its reason and offers to try again; Cancel
    // leaves the table as it is.
    m_messages.answers = {QMessageBox::Cancel};
    namedChild<QPushButton>(list, "newButton")->click();
    EXPECT_TRUE(m_folder.publishers().empty());
    EXPECT_EQ(namedChild<PublishersModel>(list, "publishersModel")->rowCount(), 0);
    ASSERT_EQ(m_messages.shown.size(), 1u);
    EXPECT_EQ(m_messages.shown[0].kind, MessageKind::Error);
    EXPECT_EQ(m_messages.shown[0].buttons, QMessageBox::Retry | QMessageBox::Cancel);
    // rfind with a start position of 0 can only match at the beginning, so a result of 0 means the
    // text starts with this prefix.
    EXPECT_EQ(m_messages.shown[0].text.rfind("The publisher could not be stored:\r\n\r\n", 0), 0u)
        << m_messages.shown[0].text;
    // The reason given to RAISE reaches the user in the message.
    EXPECT_NE(m_messages.shown[0].text.find("refused"), std::string::npos) << m_messages.shown[0].text;
}

TEST_F(DialogsUi, AFailedStoreOfAnEditCanBeTriedAgain)
{
    routeBlogServer({{"b1", "Only blog", site().url("/only/")}});
    const int64_t id = m_folder.addPublisher("Before", SupportedApi::MetaWebLog, "127.0.0.1", "pw");
    // Only updates are refused, so the row added above stays readable.
    m_folder.db().executeScript(
        "CREATE TRIGGER no_edits BEFORE UPDATE ON Publishers BEGIN SELECT RAISE(ABORT, 'busy for now'); END;");
    PublishersDialog list(m_folder.db());
    // Selected, so Edit opens this row rather than adding a new one.
    namedChild<QTableView>(list, "publishersGrid")->selectRow(0);
    whenModal<Wizard>([&](Wizard &w) {
        manualSetupToFinished(w, "MetaWebLog API");
        namedChild<QLineEdit>(w, "publisherNameEdit")->setText(QStringLiteral("After"));
        click(namedChild<QPushButton>(w, "okButton"));
    });
    // The first store fails; the user clears the cause and retries, and the
    // change typed in the wizard is stored, not lost.
    struct FixThenRetry : TestMessages
    {
        std::function<void()> fix;
        // Records the request through the base class, runs the callback that drops the trigger,
        // and answers Retry, so the second store attempt meets no trigger.
        QMessageBox::StandardButton show(const MessageRequest &request) override
        {
            TestMessages::show(request);
            fix();
            return QMessageBox::Retry;
        }
    } messages;
    // The test expects this instance, not m_messages, to receive the error, as the checks below
    // show.
    messages.fix = [&] { m_folder.db().executeScript("DROP TRIGGER no_edits;"); };
    namedChild<QPushButton>(list, "editButton")->click();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.shown[0].text.find("busy for now"), std::string::npos) << messages.shown[0].text;
    const std::vector<PublisherRecord> rows = m_folder.publishers();
    ASSERT_EQ(rows.size(), 1u);
    // The same id shows that the retry updated the row in place rather than inserting a new one.
    EXPECT_EQ(rows[0].uniqueId, id);
    EXPECT_EQ(rows[0].displayName, "After");
    // The list's model is reloaded with the stored name as well.
    EXPECT_EQ(namedChild<PublishersModel>(list, "publishersModel")->record(0).displayName, "After");
}

// --- The wizard on its own ----------------------------------------------------------

TEST_F(DialogsUi, ServerTypeRule)
{
    struct Row
    {
        const char *name;
        std::string host;
        std::string endPoint;
        bool editable;
        bool complete;
    };
    // Hosted types put in their own host and endpoint, lock Host and the port, and report setup
    // complete. WordPress puts in a template host. Drupal and MovableType API keep what was typed.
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
        // Every row starts from the typed host, endpoint and port 8080, so each change comes from
        // the type rule alone.
        auto w = openWizard([](WizardAccount &a) {
            a.host = "typed.example";
            a.endPoint = "/typed";
            a.port = 8080;
        });
        EXPECT_EQ(text(namedChild<QLineEdit>(w, "serverPortEdit")), "8080");
        namedChild<QComboBox>(w, "serverTypeBox")
            ->setCurrentIndex(namedChild<QComboBox>(w, "serverTypeBox")->findText(QString::fromLatin1(row.name)));
        EXPECT_EQ(text(namedChild<QLineEdit>(w, "hostEdit")), row.host) << row.name;
        EXPECT_EQ(text(namedChild<QLineEdit>(w, "endPointEdit")), row.endPoint) << row.name;
        // Each type sets the port to 80, replacing 8080.
        EXPECT_EQ(text(namedChild<QLineEdit>(w, "serverPortEdit")), "80") << row.name;
        EXPECT_EQ(namedChild<QLineEdit>(w, "hostEdit")->isEnabled(), row.editable) << row.name;
        EXPECT_EQ(namedChild<QLineEdit>(w, "serverPortEdit")->isEnabled(), row.editable) << row.name;
        EXPECT_EQ(namedChild<QLabel>(w, "manualSetupLabel")->text().toStdString(),
                  row.complete ? "Setup Complete\r\n\r\nProceed to Login."
                               : "Configure Host and EndPoint \r\nbefore proceeding to Login.")
            << row.name;
    }
    auto w = openWizard();
    std::vector<std::string> names;
    for (int i = 0; i < namedChild<QComboBox>(w, "serverTypeBox")->count(); ++i)
        names.push_back(namedChild<QComboBox>(w, "serverTypeBox")->itemText(i).toStdString());
    // The eleven names, in the order the box lists them.
    EXPECT_EQ(names,
              (std::vector<std::string>{"Blogger", "Blogware", "TypePad", "WordPress", "SquareSpace", "BlogHarbor",
                                        "Drupal", "Blogger API", "Blogger2 API", "MetaWebLog API", "MovableType API"}));
}

TEST_F(DialogsUi, DiscoveryOutcomes)
{
    site().route({"/plain/", "<html><head><title>plain</title></head></html>"});
    site().route({"/wp/", "<html><head><meta name=\"generator\" content=\"WordPress 6.1\" /></head></html>"});

    auto w = openWizard();
    // The page has neither an EditURI link nor a generator meta, so discovery fails with the
    // message below.
    namedChild<QLineEdit>(w, "rsdUrlEdit")->setText(QString::fromStdString(site().url("/plain/")));
    click(namedChild<QPushButton>(w, "nextButton"));
    EXPECT_EQ(w->currentPage(), Wizard::BlogServerPage);
    EXPECT_EQ(namedChild<QLabel>(w, "rsdLabel")->text().toStdString(),
              "Unable to discover Blog information.\r\n\r\nThe page at " + site().url("/plain/")
                  + " links no RSD document (EditURI) and names no blog software that the program knows."
                    "\r\n\r\nProceed to Manual Setup.");
    // The wizard is enabled again after the fetch.
    EXPECT_TRUE(w->isEnabled());
    // Manual Setup starts from what the address tells.
    EXPECT_EQ(text(namedChild<QLineEdit>(w, "hostEdit")), "127.0.0.1");
    EXPECT_EQ(text(namedChild<QLineEdit>(w, "endPointEdit")), "/plain/") << "the path as written, trailing slash kept";
    EXPECT_EQ(text(namedChild<QLineEdit>(w, "serverPortEdit")), std::to_string(site().port()));
    // The address used http, so the HTTPS box stays clear.
    EXPECT_FALSE(namedChild<QCheckBox>(w, "useHttpsBox")->isChecked());
    EXPECT_TRUE(namedChild<QLabel>(w, "manualSetupLabel")
                    ->text()
                    .startsWith(QStringLiteral("Unable to discover Blog information.\r\n\r\nThe page at ")))
        << namedChild<QLabel>(w, "manualSetupLabel")->text().toStdString();

    // A failed fetch: its reason on the page the user leaves and on the one
    // the user reaches.
    site().route({"/broken/", "down", 503});
    // A new wizard replaces the previous one, which is destroyed.
    w = openWizard();
    namedChild<QLineEdit>(w, "rsdUrlEdit")->setText(QString::fromStdString(site().url("/broken/")));
    click(namedChild<QPushButton>(w, "nextButton"));
    EXPECT_EQ(w->currentPage(), Wizard::BlogServerPage);
    for (const QLabel *label : {namedChild<QLabel>(w, "rsdLabel"), namedChild<QLabel>(w, "manualSetupLabel")}) {
        EXPECT_TRUE(label->text().startsWith(QStringLiteral("Unable to discover Blog information.\r\n\r\n")))
            << label->text().toStdString();
        // The failing status code is part of the reason shown on both pages.
        EXPECT_TRUE(label->text().contains(QStringLiteral("503"))) << label->text().toStdString();
    }

    // The XML-RPC endpoint typed: its host, port and path, and the type its
    // methods name.
    site().route({"/blog/xmlrpc.php", "XML-RPC server accepts POST requests only.", 405});
    // The later route carries a method name, so it answers that XML-RPC call. The plain route's
    // 405 answer is left for any other request.
    site().route({"/blog/xmlrpc.php",
                  "<methodResponse><params><param><value><array><data><value><string>wp.getUsersBlogs</string></value>"
                  "</data></array></value></param></params></methodResponse>",
                  200, "", "text/xml", "system.listMethods"});
    w = openWizard();
    namedChild<QLineEdit>(w, "rsdUrlEdit")->setText(QString::fromStdString(site().url("/blog/xmlrpc.php")));
    click(namedChild<QPushButton>(w, "nextButton"));
    EXPECT_EQ(w->currentPage(), Wizard::BlogServerPage);
    // The method list contains wp.getUsersBlogs, so the type is set to WordPress.
    EXPECT_EQ(namedChild<QComboBox>(w, "serverTypeBox")->currentText(), QStringLiteral("WordPress"));
    EXPECT_EQ(text(namedChild<QLineEdit>(w, "hostEdit")), "127.0.0.1");
    EXPECT_EQ(text(namedChild<QLineEdit>(w, "endPointEdit")), "/blog/xmlrpc.php");
    EXPECT_EQ(text(namedChild<QLineEdit>(w, "serverPortEdit")), std::to_string(site().port()));
    EXPECT_FALSE(namedChild<QCheckBox>(w, "useHttpsBox")->isChecked());

    w = openWizard();
    namedChild<QLineEdit>(w, "rsdUrlEdit")->setText(QString::fromStdString(site().url("/wp/")));
    click(namedChild<QPushButton>(w, "nextButton"));
    EXPECT_EQ(w->currentPage(), Wizard::BlogServerPage);
    EXPECT_EQ(namedChild<QComboBox>(w, "serverTypeBox")->currentText(), QStringLiteral("WordPress"));
    EXPECT_EQ(text(namedChild<QLineEdit>(w, "hostEdit")), "127.0.0.1");
    // From the generator meta, the endpoint is the page's path with xmlrpc.php appended.
    EXPECT_EQ(text(namedChild<QLineEdit>(w, "endPointEdit")), "/wp/xmlrpc.php");
    EXPECT_EQ(text(namedChild<QLineEdit>(w, "serverPortEdit")), std::to_string(site().port()));
    EXPECT_TRUE(namedChild<QLineEdit>(w, "hostEdit")->isEnabled());

    // A hosted domain, here in the path: no request, and the user name from
    // the host's first label.
    site().reset();
    w = openWizard();
    namedChild<QLineEdit>(w, "rsdUrlEdit")->setText(QString::fromStdString(site().url("/joe.blogspot.com/")));
    click(namedChild<QPushButton>(w, "nextButton"));
    EXPECT_EQ(w->currentPage(), Wizard::LoginPage);
    EXPECT_EQ(namedChild<QComboBox>(w, "serverTypeBox")->currentText(), QStringLiteral("Blogger"));
    EXPECT_EQ(text(namedChild<QLineEdit>(w, "hostEdit")), "www.blogger.com");
    EXPECT_EQ(text(namedChild<QLineEdit>(w, "userNameEdit")), "127");
    EXPECT_TRUE(site().requests().empty());
    EXPECT_TRUE(m_messages.shown.empty());
}

TEST_F(DialogsUi, LoginAndBlogListFailures)
{
    // Opens a MetaWebLog wizard for the given host and goes on to Login. The port box is set again
    // after opening, so Next uses the scripted site's port whatever the page holds.
    const auto atLogin = [&](const std::string &host) {
        auto w = openWizard([&](WizardAccount &a) {
            a.host = host;
            a.endPoint = "/xmlrpc";
            a.port = site().port();
            a.supportedApi = SupportedApi::MetaWebLog;
        });
        namedChild<QLineEdit>(w, "serverPortEdit")->setText(QString::number(site().port()));
        click(namedChild<QPushButton>(w, "nextButton"));
        EXPECT_EQ(w->currentPage(), Wizard::LoginPage);
        return w;
    };

    // The answer is a fault to the login call, made by the login button.
    site().route({"/xmlrpc", rpcFaultAnswer(403, "Bad login"), 200, "", "text/xml", "blogger.getUserInfo"});
    auto w = atLogin("127.0.0.1");
    click(namedChild<QPushButton>(w, "loginButton"));
    EXPECT_EQ(namedChild<QLabel>(w, "loginLabel")->text(), QStringLiteral("Unable to Login."));
    ASSERT_EQ(m_messages.shown.size(), 1u);
    EXPECT_EQ(m_messages.shown[0].kind, MessageKind::Error);
    EXPECT_NE(m_messages.shown[0].text.find("Bad login"), std::string::npos);
    // The wizard is enabled again after the failed login.
    EXPECT_TRUE(w->isEnabled());

    struct Row
    {
        const char *name;
        std::string host;
        QByteArray answer;
        std::string message;
    };
    // A server fault is reported with its text. An empty blog list keeps the wizard on Login
    // without a message. A wizard with no host gives the server's own complaint as the message.
    const Row rows[] = {
        {"server fault", "127.0.0.1", rpcFaultAnswer(500, "No blogs for you"),
         "Error reported from server : \r\n\r\nNo blogs for you"},
        {"no blogs", "127.0.0.1", usersBlogsAnswer({}), ""},
        {"no host", "", usersBlogsAnswer({{"b", "B", "http://b/"}}),
         "Error reported from server : \r\n\r\nBlogHost, BlogPort and BlogEndPoint must be defined."},
    };
    for (const Row &row : rows) {
        m_messages.shown.clear();
        // Each row scripts its own answer to the blog-list call.
        site().route({"/xmlrpc", row.answer, 200, "", "text/xml", "blogger.getUsersBlogs"});
        w = row.host.empty() ? openWizard() : atLogin(row.host);
        if (row.host.empty()) {
            // With an empty address, two presses of Next pass through Manual Setup to Login
            // without any host being set.
            click(namedChild<QPushButton>(w, "nextButton"));
            click(namedChild<QPushButton>(w, "nextButton"));
        }
        ASSERT_EQ(w->currentPage(), Wizard::LoginPage) << row.name;
        // Next from Login fetches the blog list. In each of these cases the wizard stays on Login.
        click(namedChild<QPushButton>(w, "nextButton"));
        EXPECT_EQ(w->currentPage(), Wizard::LoginPage) << row.name;
        EXPECT_EQ(m_messages.texts(),
                  row.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{row.message})
            << row.name;
        EXPECT_TRUE(w->isEnabled()) << row.name;
    }
}

TEST_F(DialogsUi, BlogListSelectionAndSetupComplete)
{
    const std::string longUrl = site().url("/a/blog/address/that/is/longer/than/fifty/characters/");
    routeBlogServer(
        {{"b1", "One", site().url("/one/")}, {"b2", "Two", longUrl}, {"b3", "Three", site().url("/three/")}});
    struct Row
    {
        const char *name;
        std::string blogId;
        std::string url;
        ApiCode api;
        int selected;
        std::string admin;
    };
    // A stored blog id is matched first (b3 is row 2). Then comes an address prefix compared
    // without regard to case: the fifty-plus characters of longUrl match row 1, and "/ONE" matches
    // "/one/" as row 0. With no match, the last row is kept, and so is the stored admin address.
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
        // A stored title is set, to show that Setup Complete replaces it with the selected blog's
        // name.
        auto w = openWizard([&](WizardAccount &a) {
            a.supportedApi = row.api;
            a.host = "127.0.0.1";
            a.endPoint = "/xmlrpc";
            a.port = site().port();
            a.blogId = row.blogId;
            a.url = row.url;
            a.displayName = "My own title";
            a.blogAdminUrl = "stored admin";
        });
        // Hosted server types put their own host in; the scripted server
        // stands in for them here.
        namedChild<QLineEdit>(w, "hostEdit")->setText(QStringLiteral("127.0.0.1"));
        namedChild<QLineEdit>(w, "endPointEdit")->setText(QStringLiteral("/xmlrpc"));
        namedChild<QLineEdit>(w, "serverPortEdit")->setText(QString::number(site().port()));
        click(namedChild<QPushButton>(w, "nextButton"));
        click(namedChild<QPushButton>(w, "nextButton"));
        ASSERT_EQ(w->currentPage(), Wizard::SelectBlogPage) << row.name;
        EXPECT_EQ(w->selectedBlogRow(), row.selected) << row.name;
        click(namedChild<QPushButton>(w, "nextButton"));
        // Indexes the lookup model's rows with the row that the matching picked.
        const auto &blog = namedChild<BlogLookupModel>(w, "blogLookup")->rows()[static_cast<size_t>(row.selected)];
        EXPECT_EQ(text(namedChild<QLineEdit>(w, "publisherNameEdit")), blog.blogName) << row.name;
        EXPECT_EQ(text(namedChild<QLineEdit>(w, "blogUrlEdit")), blog.url) << row.name;
        EXPECT_EQ(text(namedChild<QLineEdit>(w, "adminUrlEdit")), row.admin) << row.name;
        // "x" is not a port number, and the stored account gets 80.
        namedChild<QLineEdit>(w, "serverPortEdit")->setText(QStringLiteral("x"));
        click(namedChild<QPushButton>(w, "okButton"));
        EXPECT_EQ(w->result(), Wizard::Accepted);
        EXPECT_EQ(w->account().blogId, blog.blogId) << row.name;
        // The account keeps the selected blog's id and the type it opened with.
        EXPECT_EQ(w->account().port, 80) << row.name;
        EXPECT_EQ(w->account().supportedApi, row.api) << row.name;
    }
}

} // namespace
