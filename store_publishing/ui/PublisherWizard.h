#pragma once
// The publisher wizard: sets up or corrects one blog account. From the
// address at which the user reads the blog it discovers the server type and
// endpoint (BlogDiscovery.h), lets the user correct them by hand, tests the
// login, lists the user's blogs to pick one and proposes a title, address
// and administration address.
//
// It works on one account that carries one Publishers row: the caller sets
// it (or leaves it empty for a new publisher), runs the wizard modally and,
// on OK (Finish), reads it back. The wizard never touches the database; it
// talks to blog servers through the global blog manager, which keeps the
// connection data the wizard handed it.
#include "foundation/ui/BaseDialog.h"

#include <QAbstractTableModel>

#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTableView;

// The blogs the server listed, in its order (the in-memory table
// blogLookup). Values are kept whole.
class BlogLookupModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    struct Row
    {
        std::string blogId;
        std::string blogName;
        std::string url;
    };
    enum Column { BlogIdColumn, BlogNameColumn, UrlColumn, ColumnCount };

    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    void clear();
    void append(Row row);
    const std::vector<Row> &rows() const { return m_rows; }

private:
    std::vector<Row> m_rows;
};

// The account the wizard sets up, named after the Publishers columns its
// values fill.
struct WizardAccount
{
    int supportedApi = 0;
    std::string host;
    std::string endPoint;
    int port = 0;
    bool useHttps = false; // UseHTTPS
    std::string uName;
    std::string pwd; // in clear
    // The site's own HTTP authentication in front of the blog (SiteUName,
    // SitePWD), the password in clear.
    std::string siteUName;
    std::string sitePwd;
    std::string displayName;
    std::string url;
    std::string blogAdminUrl;
    std::string blogId;
};

class PublisherWizard : public BaseDialog
{
    Q_OBJECT
public:
    enum Page { NoPage = -1, RsdPage = 0, BlogServerPage = 1, LoginPage = 2, SelectBlogPage = 3, FinishedPage = 4 };

    explicit PublisherWizard(QWidget *parent = nullptr);

    // The account the boxes start from when the wizard first shows; set it
    // before showing the wizard.
    void setAccount(const WizardAccount &account) { m_account = account; }
    // The wizard's result: after OK (Finish), the account as the boxes hold it.
    const WizardAccount &account() const { return m_account; }

    int currentPage() const;
    const std::string &discoveredBlogId() const { return m_discoveredBlogID; }
    // The selected row of the blog list, -1 when none.
    int selectedBlogRow() const;

    // The names of the Server box, in their order.
    static const std::vector<int> &serverCodes();

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private Q_SLOTS:
    void goToPreviousPage();
    // Runs the discovery first when it leaves the first page.
    void goToNextPage();
    // The discovery, on the address box.
    void discoverServer();
    // The server-type rule, on every change of the Server box.
    void applyServerType();
    // The login test; on success the wizard moves on to the blog list.
    void testLogin();

private:
    // The publisher's fields into the boxes, when the wizard first shows.
    void fillBoxes();
    // The boxes back into the publisher's fields, when the wizard ends with OK.
    void readBoxes();
    void buildPages();
    QWidget *newPage(const char *name, const char *title);
    // Shows a page through the page-changing check.
    void showPage(int page);
    // Whether the wizard may move to `newPage`; loads what that page shows.
    bool mayChangeTo(int newPage);
    void focusFirstField();
    void updateButtons();
    void setServerBox(const std::string &name);
    // The manager's current publisher from the boxes.
    void handBoxesToManager();
    bool loadBlogList();
    void fillFinishedPage();
    // Host, EndPoint, Port and the scheme from an address ("host:port/path"
    // or a full URL); `useHttps` for an address without a scheme, `port` 0
    // for the address's own.
    void fillServerBoxes(const std::string &address, bool useHttps, int port);
    // Credentials typed into an address leave the box for the site login
    // boxes; the address without them.
    std::string takeSiteLogin(const std::string &address);
    std::string selectedBlogField(int column) const;

    QStackedWidget *m_wizardPages = nullptr;
    QLineEdit *m_rsdUrlEdit = nullptr;
    QLabel *m_rsdLabel = nullptr;
    QComboBox *m_serverTypeBox = nullptr;
    QLineEdit *m_hostEdit = nullptr;
    QLineEdit *m_endPointEdit = nullptr;
    QLineEdit *m_serverPortEdit = nullptr;
    QCheckBox *m_useHttpsBox = nullptr;
    QLineEdit *m_siteUserEdit = nullptr;
    QLineEdit *m_sitePasswordEdit = nullptr;
    QLabel *m_manualSetupLabel = nullptr;
    QLineEdit *m_userNameEdit = nullptr;
    QLineEdit *m_passwordEdit = nullptr;
    QLabel *m_loginLabel = nullptr;
    QTableView *m_blogsGrid = nullptr;
    BlogLookupModel *m_blogLookup = nullptr;
    QLineEdit *m_publisherNameEdit = nullptr;
    QLineEdit *m_blogUrlEdit = nullptr;
    QLineEdit *m_adminUrlEdit = nullptr;
    QPushButton *m_previousButton = nullptr;
    QPushButton *m_nextButton = nullptr;

    WizardAccount m_account;
    Page m_forcedNextPage = NoPage;
    std::string m_discoveredBlogID;
    bool m_shown = false;
};
