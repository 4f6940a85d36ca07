#pragma once
// The publisher wizard: sets up or corrects one blog account. From the
// address at which the user reads the blog it discovers the server type and
// endpoint (BlogDiscovery.h), lets the user correct them by hand, tests the
// login, lists the user's blogs to pick one and proposes a title, address
// and administration address.
//
// It works on ten result values that carry one Publishers row: the caller
// sets them (or leaves them empty for a new publisher), runs the wizard
// modally and, on OK (Finish), reads them back. The wizard never touches the
// database; it talks to blog servers through the global blog manager, which
// keeps the connection data the wizard handed it.
#include "foundation/ui/BaseDialog.h"

#include <QAbstractTableModel>

#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTableView;

// The blogs the server listed, in its order (the in-memory table
// cds_BlogLookup). Values are kept whole.
class BlogLookupModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    struct Row
    {
        std::string BlogID;
        std::string BlogName;
        std::string URL;
    };
    enum Column { colBlogID, colBlogName, colURL, columnTotal };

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

class Tfrm_PLRPublisherWizard : public Tfrm_PLR_X_BaseDialog
{
    Q_OBJECT
public:
    enum Page { pgNone = -1, pgRSD = 0, pgBlogServer = 1, pgLogin = 2, pgSelectBlog = 3, pgFinished = 4 };

    explicit Tfrm_PLRPublisherWizard(QWidget *parent = nullptr);

    // --- Result values, named after the Publishers columns they fill ---
    int SupportedAPI = 0;
    std::string Host;
    std::string EndPoint;
    int Port = 0;
    std::string UName;
    std::string PWD;  // in clear
    std::string DisplayName;
    std::string URL;
    std::string BlogAdminURL;
    std::string BlogID;

    // --- Handlers ---
    // Both navigation buttons; the sender tells which.
    void GoNextPrev(QObject *sender);
    // The discovery, on the address box.
    void btn_TestRSDClick();
    // The server-type rule, on every change of the Server box.
    void cxcb_ServerPropertiesEditValueChanged();
    // The login test.
    void cxbtn_LoginClick();
    // Labels never paint a background of their own.
    static void MakeLabelsTransparent(QWidget *form);

    int currentPage() const;
    Page ForcedNextPage() const { return m_forcedNextPage; }
    const std::string &DiscoveredBlogID() const { return m_discoveredBlogID; }
    // The selected row of the blog list, -1 when none.
    int selectedBlogRow() const;

    QStackedWidget *cxpcWizard = nullptr;
    QWidget *cxts_RSD = nullptr;
    QWidget *cxts_BlogServer = nullptr;
    QWidget *cxts_Login = nullptr;
    QWidget *cxts_SelectBlog = nullptr;
    QWidget *cxts_Finished = nullptr;
    QLineEdit *cxte_RSDURL = nullptr;
    QLabel *cxlbl_RSD = nullptr;
    QPushButton *btn_TestRSD = nullptr;
    QComboBox *cxcb_Server = nullptr;
    QLineEdit *cxte_Host = nullptr;
    QLineEdit *cxte_EndPoint = nullptr;
    QLineEdit *cxte_ServerPort = nullptr;
    QLabel *cxlbl_ManualSetup = nullptr;
    QLineEdit *cxte_UserName = nullptr;
    QLineEdit *cxte_Password = nullptr;
    QPushButton *cxbtn_Login = nullptr;
    QLabel *cxlbl_Login = nullptr;
    QTableView *cxGrid1 = nullptr;
    BlogLookupModel *cds_BlogLookup = nullptr;
    QLineEdit *cxte_PublisherName = nullptr;
    QLineEdit *cxte_BlogURL = nullptr;
    QLineEdit *cxte_AdminURL = nullptr;
    QPushButton *bbPrev = nullptr;
    QPushButton *bbNext = nullptr;

    // The names of the Server box, in their order.
    static const std::vector<int> &ServerCodes();

protected:
    void FormCreate();
    void FormShow();
    // Takes the result values from the boxes when the wizard ends with OK.
    void FormClose();
    void showEvent(QShowEvent *event) override;

public:
    void done(int result) override;

private:
    void buildPages();
    QWidget *newPage(const char *name, const char *title);
    // Shows a page through the page-changing check.
    void showPage(int page);
    void cxpcWizardPageChanging(int newPage, bool &allowChange);
    void updateButtons();
    void setServerBox(const std::string &name);
    // The manager's current publisher from the boxes.
    void handBoxesToManager();
    bool loadBlogList();
    void fillFinishedPage();
    std::string selectedBlogField(int column) const;

    Page m_forcedNextPage = pgNone;
    std::string m_discoveredBlogID;
    bool m_formShown = false;
};
