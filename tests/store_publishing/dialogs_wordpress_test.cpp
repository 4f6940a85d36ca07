// Discovery and the publisher wizard against the real WordPress blog of
// ../shared/peers: its home page carries the generator tag and the EditURI
// link, and "xmlrpc.php?rsd" is its RSD document.
#include "dialogs_support.h"

#include "platform/text/Cp1252.h"
#include "store_publishing/blog/BlogDiscovery.h"
#include "store_publishing/ui/PublisherWizard.h"
#include "store_publishing/ui/PublishersDialog.h"
#include "support/Peers.h"
#include "support/TestMessages.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

using Wizard = PublisherWizard;

class DialogsWordPress : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_wp = wordPressPeer();
        ASSERT_TRUE(m_wp.ok) << "the WordPress peer did not start";
    }
    std::string url() const { return m_wp.url.toStdString(); }

    WordPressPeer m_wp;
    TestMessages m_messages;
    DialogsFolder m_folder;
};

TEST_F(DialogsWordPress, HomePageAndRsdDocument)
{
    // The generator tag names the type, WordPress; the RSD document the
    // endpoint and the blog; the user checks them on Manual Setup.
    const DiscoveryResult r = discoverBlog(url(), true);
    EXPECT_EQ(r.code, SupportedApi::WordPress);
    EXPECT_EQ(r.endPoint, m_wp.xmlrpc.toStdString());
    EXPECT_EQ(r.blogId, m_wp.blogId.toStdString());
    EXPECT_EQ(r.port, QUrl(m_wp.url).port(80));
    EXPECT_FALSE(r.useHttps);
    EXPECT_TRUE(r.manualSetup);
    EXPECT_EQ(r.failure, "");

    const FetchedPage home = fetchDiscoveryPage(url());
    EXPECT_EQ(editUriOf(home.body), url() + "xmlrpc.php?rsd");
    // WordPress lists "Movable Type" with a blank, which is no API name, so
    // the MetaWeblog entry is the one taken.
    const DiscoveryResult rsd = readRsd(fetchDiscoveryPage(editUriOf(home.body)).body);
    EXPECT_EQ(rsd.code, SupportedApi::MetaWebLog);
    EXPECT_EQ(rsd.endPoint, m_wp.xmlrpc.toStdString());
    EXPECT_EQ(rsd.blogId, m_wp.blogId.toStdString());
}

TEST_F(DialogsWordPress, WizardToAStoredPublisher)
{
    registerPublishingDialogs(m_folder.db());
    std::string blogName;
    whenModal<Wizard>([&](Wizard &w) {
        namedChild<QLineEdit>(w, "rsdUrlEdit")->setText(m_wp.url);
        QTest::mouseClick(namedChild<QPushButton>(w, "nextButton"), Qt::LeftButton);
        EXPECT_EQ(w.currentPage(), Wizard::BlogServerPage);
        EXPECT_EQ(namedChild<QComboBox>(w, "serverTypeBox")->currentText(), QStringLiteral("WordPress"));
        EXPECT_EQ(namedChild<QLineEdit>(w, "hostEdit")->text(), QUrl(m_wp.url).host());
        EXPECT_EQ(namedChild<QLineEdit>(w, "endPointEdit")->text(), QStringLiteral("/xmlrpc.php"));
        EXPECT_EQ(namedChild<QLineEdit>(w, "serverPortEdit")->text(), QString::number(QUrl(m_wp.url).port(80)));
        QTest::mouseClick(namedChild<QPushButton>(w, "nextButton"), Qt::LeftButton);
        EXPECT_EQ(w.currentPage(), Wizard::LoginPage);

        // A wrong password first: WordPress's fault in the blog manager's box.
        namedChild<QLineEdit>(w, "userNameEdit")->setText(m_wp.user);
        namedChild<QLineEdit>(w, "passwordEdit")->setText(QStringLiteral("wrong"));
        QTest::mouseClick(namedChild<QPushButton>(w, "loginButton"), Qt::LeftButton);
        EXPECT_EQ(namedChild<QLabel>(w, "loginLabel")->text(), QStringLiteral("Unable to Login."));
        EXPECT_EQ(m_messages.shown.size(), 1u);
        EXPECT_EQ(w.currentPage(), Wizard::LoginPage);

        namedChild<QLineEdit>(w, "passwordEdit")->setText(m_wp.password);
        QTest::mouseClick(namedChild<QPushButton>(w, "loginButton"), Qt::LeftButton);
        EXPECT_EQ(namedChild<QLabel>(w, "loginLabel")->text(), QStringLiteral("Login Success."));
        EXPECT_EQ(w.currentPage(), Wizard::SelectBlogPage);
        EXPECT_EQ(w.selectedBlogRow(), 0);
        QTest::mouseClick(namedChild<QPushButton>(w, "nextButton"), Qt::LeftButton);
        EXPECT_EQ(w.currentPage(), Wizard::FinishedPage);
        blogName = namedChild<QLineEdit>(w, "publisherNameEdit")->text().toStdString();
        EXPECT_FALSE(blogName.empty());
        EXPECT_EQ(namedChild<QLineEdit>(w, "blogUrlEdit")->text(), m_wp.url);
        EXPECT_EQ(namedChild<QLineEdit>(w, "adminUrlEdit")->text(), m_wp.url + QStringLiteral("wp-login.php"));
        whenModal<PublishersDialog>([](PublishersDialog &list) {
            QTest::mouseClick(namedChild<QPushButton>(list, "okButton"), Qt::LeftButton);
        });
        QTest::mouseClick(namedChild<QPushButton>(w, "okButton"), Qt::LeftButton);
    });
    EXPECT_TRUE(blogManager()->configurePublishers());

    const std::vector<PublisherRecord> rows = m_folder.publishers();
    ASSERT_EQ(rows.size(), 1u);
    const PublisherRecord &r = rows[0];
    EXPECT_EQ(r.supportedApi, 13);
    EXPECT_EQ(r.host, QUrl(m_wp.url).host().toStdString());
    EXPECT_EQ(r.port, QUrl(m_wp.url).port(80));
    EXPECT_EQ(r.endPoint, "/xmlrpc.php");
    EXPECT_EQ(r.uName, m_wp.user.toStdString());
    EXPECT_EQ(BlogManager::decodePassword(r.pwd), m_wp.password.toStdString());
    EXPECT_NE(r.pwd, m_wp.password.toStdString());
    EXPECT_EQ(r.displayName, blogName);
    EXPECT_EQ(r.blogId, m_wp.blogId.toStdString());
    EXPECT_EQ(r.blogAdminUrl, url() + "wp-login.php");

    // The stored row works: the blog manager logs in with it.
    ASSERT_TRUE(blogManager()->selectPublisher(r.uniqueId));
    EXPECT_TRUE(blogManager()->testLogin());
}

// The peer's Debian configuration is chosen by the Host header, and the peer
// only writes one for 127.0.0.1; the same blog answers as "localhost" once a
// configuration of that name points at it.
void letThePeerAnswerAsLocalhost()
{
    const QString config = QStringLiteral("/etc/wordpress/config-localhost.php");
    if (QFile::exists(config))
        return;
    QFile f(config);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly))
        << "cannot write " << config.toStdString() << ": the WordPress peer cannot answer as localhost";
    f.write("<?php\n// The WordPress peer answers as \"localhost\" too.\n"
            "require '/etc/wordpress/config-127.0.0.1.php';\n");
}

TEST_F(DialogsWordPress, DiscoveryThroughEachNameOfTheHostGivesAWorkingLogin)
{
    letThePeerAnswerAsLocalhost();
    const int port = QUrl(m_wp.url).port(80);
    for (const std::string host : {"localhost", "127.0.0.1"}) {
        SCOPED_TRACE(host);
        const std::string address = "http://" + host + ":" + std::to_string(port) + "/";
        // The endpoint is the one the blog names in its RSD document, under
        // the name of its own configuration.
        const DiscoveryResult r = discoverBlog(address, true);
        EXPECT_EQ(r.code, SupportedApi::WordPress);
        EXPECT_EQ(r.endPoint, m_wp.xmlrpc.toStdString());
        EXPECT_EQ(r.port, port);

        // A publisher set up for another server first: the discovery replaces
        // host, endpoint and port.
        Wizard w;
        WizardAccount account;
        account.supportedApi = SupportedApi::WordPress;
        account.host = "stale.example";
        account.endPoint = "/old/xmlrpc.php";
        account.port = 80;
        w.setAccount(account);
        w.show();
        QTest::mouseClick(namedChild<QPushButton>(w, "previousButton"), Qt::LeftButton);
        namedChild<QLineEdit>(w, "rsdUrlEdit")->setText(QString::fromStdString(address));
        QTest::mouseClick(namedChild<QPushButton>(w, "nextButton"), Qt::LeftButton);
        EXPECT_EQ(w.currentPage(), Wizard::BlogServerPage);
        EXPECT_EQ(namedChild<QLineEdit>(w, "hostEdit")->text(), QUrl(m_wp.xmlrpc).host());
        EXPECT_EQ(namedChild<QLineEdit>(w, "endPointEdit")->text(), QStringLiteral("/xmlrpc.php"));
        EXPECT_EQ(namedChild<QLineEdit>(w, "serverPortEdit")->text(), QString::number(port));
        QTest::mouseClick(namedChild<QPushButton>(w, "nextButton"), Qt::LeftButton);
        namedChild<QLineEdit>(w, "userNameEdit")->setText(m_wp.user);
        namedChild<QLineEdit>(w, "passwordEdit")->setText(m_wp.password);
        QTest::mouseClick(namedChild<QPushButton>(w, "loginButton"), Qt::LeftButton);
        EXPECT_EQ(namedChild<QLabel>(w, "loginLabel")->text(), QStringLiteral("Login Success."));
        EXPECT_EQ(w.currentPage(), Wizard::SelectBlogPage);
        EXPECT_EQ(w.selectedBlogRow(), 0);
        EXPECT_TRUE(m_messages.shown.empty()) << m_messages.texts().front();
    }
}

} // namespace
