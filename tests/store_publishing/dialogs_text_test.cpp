// The publishing dialogs show characters outside the code page as themselves
// and keep what the user types: the blog names of the wizard, the Publishers
// list, the wizard's boxes and title, and the Proxy Server dialog. Keys are
// pressed into the boxes; the scripted web site is the blog server.
#include "dialogs_support.h"

#include "platform/text/Cp1252.h"
#include "platform/system/IniFile.h"
#include "store_publishing/ui/ProxyDialog.h"
#include "store_publishing/ui/PublisherWizard.h"
#include "store_publishing/ui/PublishersDialog.h"
#include "store_publishing/ui/PublishersModel.h"
#include "support/TestMessages.h"
#include "support/TypeText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using Wizard = PublisherWizard;

// What the user types, and how the program carries it: every character the
// code page lacks as its reference, "é" as its own byte.
const QString kTyped = QStringLiteral("\u4e2d\u6587 \u0142 \u0416 \U0001F600 caf\u00e9");
const std::string kCarried = "&#20013;&#25991; &#322; &#1046; &#128512; caf\xe9";

void click(QWidget *w)
{
    QTest::mouseClick(w, Qt::LeftButton);
}

// The text a view shows for a cell.
QString shown(const QTableView *view, int row, int column)
{
    return view->model()->index(row, column).data(Qt::DisplayRole).toString();
}

class DialogsText : public ::testing::Test
{
protected:
    void SetUp() override { site().reset(); }
    static SitePeer &site() { return SitePeer::instance(); }

    TestMessages m_messages;
    DialogsFolder m_folder;
};

TEST_F(DialogsText, WizardShowsServerBlogNamesAndKeepsTheTypedName)
{
    // One name sent as UTF-8 bytes, one as XML character references: both
    // are the same characters, and both show as such.
    routeBlogServer({{"b1", "\xe4\xb8\xad\xe6\x96\x87 \xc5\x82 Blog", site().url("/one/")},
                     {"b2", "&#20013;&#25991; Two", site().url("/two/")}});
    Wizard w;
    WizardAccount account;
    account.supportedApi = SupportedApi::MetaWebLog;
    account.host = "127.0.0.1";
    account.endPoint = "/xmlrpc";
    account.port = site().port();
    account.uName = "joe";
    w.setAccount(account);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    click(namedChild<QPushButton>(w, "nextButton"));
    click(namedChild<QPushButton>(w, "nextButton"));
    ASSERT_EQ(w.currentPage(), Wizard::SelectBlogPage) << (m_messages.shown.empty() ? "" : m_messages.shown[0].text);
    ASSERT_EQ(namedChild<QTableView>(w, "blogsGrid")->model()->rowCount(), 2);
    EXPECT_EQ(shown(namedChild<QTableView>(w, "blogsGrid"), 0, BlogLookupModel::BlogNameColumn),
              QStringLiteral("\u4e2d\u6587 \u0142 Blog"));
    EXPECT_EQ(shown(namedChild<QTableView>(w, "blogsGrid"), 1, BlogLookupModel::BlogNameColumn),
              QStringLiteral("\u4e2d\u6587 Two"));

    // The user picks the first blog with the mouse; its name fills the
    // Publisher Name box, where the user adds to it.
    const QRect cell
        = namedChild<QTableView>(w, "blogsGrid")
              ->visualRect(namedChild<QTableView>(w, "blogsGrid")->model()->index(0, BlogLookupModel::BlogNameColumn));
    QTest::mouseClick(namedChild<QTableView>(w, "blogsGrid")->viewport(), Qt::LeftButton, {}, cell.center());
    ASSERT_EQ(w.selectedBlogRow(), 0);
    click(namedChild<QPushButton>(w, "nextButton"));
    ASSERT_EQ(w.currentPage(), Wizard::FinishedPage);
    EXPECT_EQ(namedChild<QLineEdit>(w, "publisherNameEdit")->text(), QStringLiteral("\u4e2d\u6587 \u0142 Blog"));
    QTest::keyClick(namedChild<QLineEdit>(w, "publisherNameEdit"), Qt::Key_End);
    typeText(namedChild<QLineEdit>(w, "publisherNameEdit"), QStringLiteral(" ") + kTyped);
    retypeText(namedChild<QLineEdit>(w, "userNameEdit"), kTyped);
    click(namedChild<QPushButton>(w, "okButton"));
    EXPECT_EQ(w.result(), Wizard::Accepted);
    EXPECT_EQ(w.account().displayName, "&#20013;&#25991; &#322; Blog " + kCarried);
    EXPECT_EQ(w.account().uName, kCarried);
    EXPECT_EQ(w.account().blogId, "b1");
}

TEST_F(DialogsText, PublishersListAndWizardShowTheStoredName)
{
    m_folder.addPublisher("&#20013;&#25991; &#322; Blog", SupportedApi::MetaWebLog, "127.0.0.1", kCarried);
    bool edited = false;
    whenModal<PublishersDialog>([&](PublishersDialog &list) {
        EXPECT_EQ(shown(namedChild<QTableView>(list, "publishersGrid"), 0, PublishersModel::DisplayNameColumn),
                  QStringLiteral("\u4e2d\u6587 \u0142 Blog"));
        whenModal<Wizard>([&](Wizard &w) {
            edited = true;
            EXPECT_EQ(w.windowTitle(), QStringLiteral("Publisher Wizard - \u4e2d\u6587 \u0142 Blog"));
            EXPECT_EQ(namedChild<QLineEdit>(w, "publisherNameEdit")->text(), QStringLiteral("\u4e2d\u6587 \u0142 Blog"));
            EXPECT_EQ(namedChild<QLineEdit>(w, "passwordEdit")->text(), kTyped);
            click(namedChild<QPushButton>(w, "cancelButton"));
        });
        click(namedChild<QPushButton>(list, "editButton"));
        click(namedChild<QPushButton>(list, "okButton"));
    });
    EXPECT_TRUE(showPublishers(&m_folder.db()));
    EXPECT_TRUE(edited);
}

TEST_F(DialogsText, ProxyBoxesKeepTypedTextAcrossASaveAndReopen)
{
    registerPublishingDialogs(m_folder.db());
    whenModal<ProxyDialog>([](ProxyDialog &d) {
        click(namedChild<QCheckBox>(d, "enableProxyCheckBox"));
        typeText(namedChild<QLineEdit>(d, "serverEdit"), QStringLiteral("\u4ee3\u7406.example"));
        typeText(namedChild<QLineEdit>(d, "portEdit"), QStringLiteral("3128"));
        typeText(namedChild<QLineEdit>(d, "userNameEdit"), kTyped);
        typeText(namedChild<QLineEdit>(d, "passwordEdit"), kTyped);
        click(namedChild<QPushButton>(d, "okButton"));
    });
    blogManager()->configureProxy();
    EXPECT_EQ(blogManager()->proxySettings().server, "&#20195;&#29702;.example");
    EXPECT_EQ(blogManager()->proxySettings().userName, kCarried);
    EXPECT_EQ(blogManager()->proxySettings().password, kCarried);
    EXPECT_EQ(IniFile(m_folder.path(QStringLiteral("Proxy.ini"))).readString("Proxy", "ProxyServer", ""),
              "&#20195;&#29702;.example");

    // Opened again, the boxes show what was typed.
    whenModal<ProxyDialog>([](ProxyDialog &d) {
        EXPECT_EQ(namedChild<QLineEdit>(d, "serverEdit")->text(), QStringLiteral("\u4ee3\u7406.example"));
        EXPECT_EQ(namedChild<QLineEdit>(d, "userNameEdit")->text(), kTyped);
        EXPECT_EQ(namedChild<QLineEdit>(d, "passwordEdit")->text(), kTyped);
        click(namedChild<QPushButton>(d, "cancelButton"));
    });
    blogManager()->configureProxy();
}

} // namespace
