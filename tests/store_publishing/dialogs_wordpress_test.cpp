// Discovery and the publisher wizard against the real WordPress blog of
// ../shared/peers: its home page carries the generator tag and the EditURI
// link, and "xmlrpc.php?rsd" is its RSD document.
#include "dialogs_support.h"

#include "platform/Cp1252.h"
#include "store_publishing/BlogDiscovery.h"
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

using Wizard = Tfrm_PLRPublisherWizard;

class DialogsWordPress : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_wp = wordPressPeer();
        ASSERT_TRUE(m_wp.ok) << "the WordPress peer did not start";
    }
    std::string url() const { return m_wp.url.toStdString(); }
    std::string hostPort() const { const QUrl u(m_wp.url); return u.host().toStdString() + ":" + std::to_string(u.port(80)); }

    WordPressPeer m_wp;
    TestMessages m_messages;
    DialogsFolder m_folder;
};

TEST_F(DialogsWordPress, HomePageAndRsdDocument)
{
    // The generator tag wins: WordPress, endpoint beside the home page, and
    // the user checks it on Manual Setup.
    const DiscoveryResult r = DiscoverBlog(url(), true);
    EXPECT_EQ(r.code, SupportedApi::WordPress);
    EXPECT_EQ(r.endPoint, hostPort() + "/xmlrpc.php");
    EXPECT_EQ(r.port, QUrl(m_wp.url).port(80));
    EXPECT_TRUE(r.manualSetup);

    const FetchedPage home = FetchDiscoveryPage(url());
    EXPECT_EQ(EditURIOf(home.body), url() + "xmlrpc.php?rsd");
    // WordPress lists "Movable Type" with a blank, which is no API name, so
    // the MetaWeblog entry is the one taken.
    const DiscoveryResult rsd = ReadRSD(FetchDiscoveryPage(EditURIOf(home.body)).body);
    EXPECT_EQ(rsd.code, SupportedApi::MetaWebLog);
    EXPECT_EQ(rsd.endPoint, m_wp.xmlrpc.toStdString());
    EXPECT_EQ(rsd.blogId, m_wp.blogId.toStdString());
}

TEST_F(DialogsWordPress, WizardToAStoredPublisher)
{
    RegisterPublishingDialogs(m_folder.db());
    std::string blogName;
    whenModal<Wizard>([&](Wizard &w) {
        w.cxte_RSDURL->setText(m_wp.url);
        QTest::mouseClick(w.bbNext, Qt::LeftButton);
        EXPECT_EQ(w.currentPage(), Wizard::pgBlogServer);
        EXPECT_EQ(w.cxcb_Server->currentText(), QStringLiteral("WordPress"));
        EXPECT_EQ(w.cxte_Host->text(), QUrl(m_wp.url).host());
        EXPECT_EQ(w.cxte_EndPoint->text(), QStringLiteral("/xmlrpc.php"));
        EXPECT_EQ(w.cxte_ServerPort->text(), QString::number(QUrl(m_wp.url).port(80)));
        QTest::mouseClick(w.bbNext, Qt::LeftButton);
        EXPECT_EQ(w.currentPage(), Wizard::pgLogin);

        // A wrong password first: WordPress's fault in the blog manager's box.
        w.cxte_UserName->setText(m_wp.user);
        w.cxte_Password->setText(QStringLiteral("wrong"));
        QTest::mouseClick(w.cxbtn_Login, Qt::LeftButton);
        EXPECT_EQ(w.cxlbl_Login->text(), QStringLiteral("Unable to Login."));
        EXPECT_EQ(m_messages.shown.size(), 1u);
        EXPECT_EQ(w.currentPage(), Wizard::pgLogin);

        w.cxte_Password->setText(m_wp.password);
        QTest::mouseClick(w.cxbtn_Login, Qt::LeftButton);
        EXPECT_EQ(w.cxlbl_Login->text(), QStringLiteral("Login Success."));
        EXPECT_EQ(w.currentPage(), Wizard::pgSelectBlog);
        EXPECT_EQ(w.selectedBlogRow(), 0);
        QTest::mouseClick(w.bbNext, Qt::LeftButton);
        EXPECT_EQ(w.currentPage(), Wizard::pgFinished);
        blogName = w.cxte_PublisherName->text().toStdString();
        EXPECT_FALSE(blogName.empty());
        EXPECT_EQ(w.cxte_BlogURL->text(), m_wp.url);
        EXPECT_EQ(w.cxte_AdminURL->text(), m_wp.url + QStringLiteral("wp-login.php"));
        whenModal<Tfrm_PublishDestinations>([](Tfrm_PublishDestinations &list) {
            QTest::mouseClick(list.bb_Ok, Qt::LeftButton);
        });
        QTest::mouseClick(w.bb_Ok, Qt::LeftButton);
    });
    EXPECT_TRUE(PLRBlogManager->ConfigurePublishers());

    const std::vector<PublisherRecord> rows = m_folder.publishers();
    ASSERT_EQ(rows.size(), 1u);
    const PublisherRecord &r = rows[0];
    EXPECT_EQ(r.SupportedAPI, 13);
    EXPECT_EQ(r.Host, QUrl(m_wp.url).host().toStdString());
    EXPECT_EQ(r.Port, QUrl(m_wp.url).port(80));
    EXPECT_EQ(r.EndPoint, "/xmlrpc.php");
    EXPECT_EQ(r.UName, m_wp.user.toStdString());
    EXPECT_EQ(TPLRBlogManager::DecodePassword(r.PWD), m_wp.password.toStdString());
    EXPECT_NE(r.PWD, m_wp.password.toStdString());
    EXPECT_EQ(r.DisplayName, blogName);
    EXPECT_EQ(r.BlogID, m_wp.blogId.toStdString());
    EXPECT_EQ(r.BlogAdminURL, url() + "wp-login.php");

    // The stored row works: the blog manager logs in with it.
    ASSERT_TRUE(PLRBlogManager->SelectPublisher(r.UniqueID));
    EXPECT_TRUE(PLRBlogManager->TestLogin());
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
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << "cannot write " << config.toStdString()
                                              << ": the WordPress peer cannot answer as localhost";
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
        const DiscoveryResult r = DiscoverBlog(address, true);
        EXPECT_EQ(r.code, SupportedApi::WordPress);
        EXPECT_EQ(r.endPoint, host + ":" + std::to_string(port) + "/xmlrpc.php");
        EXPECT_EQ(r.port, port);

        // A publisher set up for another server first: the discovery replaces
        // host, endpoint and port.
        Wizard w;
        w.SupportedAPI = SupportedApi::WordPress;
        w.Host = "stale.example";
        w.EndPoint = "/old/xmlrpc.php";
        w.Port = 80;
        w.show();
        QTest::mouseClick(w.bbPrev, Qt::LeftButton);
        w.cxte_RSDURL->setText(QString::fromStdString(address));
        QTest::mouseClick(w.bbNext, Qt::LeftButton);
        EXPECT_EQ(w.currentPage(), Wizard::pgBlogServer);
        EXPECT_EQ(w.cxte_Host->text().toStdString(), host);
        EXPECT_EQ(w.cxte_EndPoint->text(), QStringLiteral("/xmlrpc.php"));
        EXPECT_EQ(w.cxte_ServerPort->text(), QString::number(port));
        QTest::mouseClick(w.bbNext, Qt::LeftButton);
        w.cxte_UserName->setText(m_wp.user);
        w.cxte_Password->setText(m_wp.password);
        QTest::mouseClick(w.cxbtn_Login, Qt::LeftButton);
        EXPECT_EQ(w.cxlbl_Login->text(), QStringLiteral("Login Success."));
        EXPECT_EQ(w.currentPage(), Wizard::pgSelectBlog);
        EXPECT_EQ(w.selectedBlogRow(), 0);
        EXPECT_TRUE(m_messages.shown.empty()) << m_messages.texts().front();
    }
}

} // namespace
