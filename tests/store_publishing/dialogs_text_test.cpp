// The publishing dialogs show characters outside the code page as themselves
// and keep what the user types: the blog names of the wizard, the Publishers
// list, the wizard's boxes and title, and the Proxy Server dialog. Keys are
// pressed into the boxes; the scripted web site is the blog server.
#include "dialogs_support.h"

#include "platform/Cp1252.h"
#include "platform/IniFile.h"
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

using Wizard = Tfrm_PLRPublisherWizard;

// What the user types, and how the program carries it: every character the
// code page lacks as its reference, "é" as its own byte.
const QString kTyped = QStringLiteral("\u4e2d\u6587 \u0142 \u0416 \U0001F600 caf\u00e9");
const std::string kCarried = "&#20013;&#25991; &#322; &#1046; &#128512; caf\xe9";

void click(QWidget *w) { QTest::mouseClick(w, Qt::LeftButton); }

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
    w.SupportedAPI = SupportedApi::MetaWebLog;
    w.Host = "127.0.0.1";
    w.EndPoint = "/xmlrpc";
    w.Port = site().port();
    w.UName = "joe";
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    click(w.bbNext);
    click(w.bbNext);
    ASSERT_EQ(w.currentPage(), Wizard::pgSelectBlog) << (m_messages.shown.empty() ? "" : m_messages.shown[0].text);
    ASSERT_EQ(w.cxGrid1->model()->rowCount(), 2);
    EXPECT_EQ(shown(w.cxGrid1, 0, BlogLookupModel::colBlogName), QStringLiteral("\u4e2d\u6587 \u0142 Blog"));
    EXPECT_EQ(shown(w.cxGrid1, 1, BlogLookupModel::colBlogName), QStringLiteral("\u4e2d\u6587 Two"));

    // The user picks the first blog with the mouse; its name fills the
    // Publisher Name box, where the user adds to it.
    const QRect cell = w.cxGrid1->visualRect(w.cxGrid1->model()->index(0, BlogLookupModel::colBlogName));
    QTest::mouseClick(w.cxGrid1->viewport(), Qt::LeftButton, {}, cell.center());
    ASSERT_EQ(w.selectedBlogRow(), 0);
    click(w.bbNext);
    ASSERT_EQ(w.currentPage(), Wizard::pgFinished);
    EXPECT_EQ(w.cxte_PublisherName->text(), QStringLiteral("\u4e2d\u6587 \u0142 Blog"));
    QTest::keyClick(w.cxte_PublisherName, Qt::Key_End);
    typeText(w.cxte_PublisherName, QStringLiteral(" ") + kTyped);
    retypeText(w.cxte_UserName, kTyped);
    click(w.bb_Ok);
    EXPECT_EQ(w.result(), Wizard::mrOk);
    EXPECT_EQ(w.DisplayName, "&#20013;&#25991; &#322; Blog " + kCarried);
    EXPECT_EQ(w.UName, kCarried);
    EXPECT_EQ(w.BlogID, "b1");
}

TEST_F(DialogsText, PublishersListAndWizardShowTheStoredName)
{
    m_folder.addPublisher("&#20013;&#25991; &#322; Blog", SupportedApi::MetaWebLog, "127.0.0.1", kCarried);
    bool edited = false;
    whenModal<Tfrm_PublishDestinations>([&](Tfrm_PublishDestinations &list) {
        EXPECT_EQ(shown(list.cxGrid1, 0, PublishersModel::colDisplayName), QStringLiteral("\u4e2d\u6587 \u0142 Blog"));
        whenModal<Wizard>([&](Wizard &w) {
            edited = true;
            EXPECT_EQ(w.windowTitle(), QStringLiteral("Publisher Wizard - \u4e2d\u6587 \u0142 Blog"));
            EXPECT_EQ(w.cxte_PublisherName->text(), QStringLiteral("\u4e2d\u6587 \u0142 Blog"));
            EXPECT_EQ(w.cxte_Password->text(), kTyped);
            click(w.bb_Cancel);
        });
        click(list.bbEdit);
        click(list.bb_Ok);
    });
    EXPECT_TRUE(ShowPublishers(&m_folder.db()));
    EXPECT_TRUE(edited);
}

TEST_F(DialogsText, ProxyBoxesKeepTypedTextAcrossASaveAndReopen)
{
    RegisterPublishingDialogs(m_folder.db());
    whenModal<Tdlg_ProxyServer>([](Tdlg_ProxyServer &d) {
        click(d.cxcb_EnableProxy);
        typeText(d.cxte_Server, QStringLiteral("\u4ee3\u7406.example"));
        typeText(d.cxte_Port, QStringLiteral("3128"));
        typeText(d.cxte_UserName, kTyped);
        typeText(d.cxte_Password, kTyped);
        click(d.bb_Ok);
    });
    PLRBlogManager->ConfigureProxy();
    EXPECT_EQ(PLRBlogManager->ProxyServer(), "&#20195;&#29702;.example");
    EXPECT_EQ(PLRBlogManager->ProxyUserName, kCarried);
    EXPECT_EQ(PLRBlogManager->ProxyPassword, kCarried);
    EXPECT_EQ(IniFile(m_folder.path(QStringLiteral("Proxy.ini"))).readString("Proxy", "ProxyServer", ""),
              "&#20195;&#29702;.example");

    // Opened again, the boxes show what was typed.
    whenModal<Tdlg_ProxyServer>([](Tdlg_ProxyServer &d) {
        EXPECT_EQ(d.cxte_Server->text(), QStringLiteral("\u4ee3\u7406.example"));
        EXPECT_EQ(d.cxte_UserName->text(), kTyped);
        EXPECT_EQ(d.cxte_Password->text(), kTyped);
        click(d.bb_Cancel);
    });
    PLRBlogManager->ConfigureProxy();
}

} // namespace
