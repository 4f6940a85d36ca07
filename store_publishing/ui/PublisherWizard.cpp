#include "store_publishing/ui/PublisherWizard.h"

#include "foundation/ui/UiHelpers.h"
#include "platform/ErrorHandling.h"
#include "platform/MessageService.h"
#include "platform/Rtl.h"
#include "store_publishing/BlogDiscovery.h"
#include "store_publishing/BlogManager.h"
#include "store_publishing/ui/DialogWidgets.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <stdexcept>

using publishing_ui::boxText;
using publishing_ui::named;
using publishing_ui::setBoxText;

namespace {

constexpr const char *kServerErrorPrefix = "Error reported from server : ";

TPLRBlogManager &blogManager()
{
    if (!PLRBlogManager)
        throw std::runtime_error("The blog manager is not available.");
    return *PLRBlogManager;
}

// Lets the status label paint while the window waits for a server; the
// window is disabled, so no user command can slip in.
void letWindowPaint() { QCoreApplication::processEvents(); }

QLabel *newLabel(const char *text, QWidget *parent)
{
    auto *label = new QLabel(QString::fromLatin1(text), parent);
    label->setWordWrap(true);
    return label;
}

QLabel *newStatusLabel(const char *name, QWidget *parent)
{
    auto *label = named(new QLabel(parent), name);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

} // namespace

// --- The blog list ---------------------------------------------------------------

int BlogLookupModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int BlogLookupModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : columnTotal;
}

QVariant BlogLookupModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || role != Qt::DisplayRole)
        return {};
    const Row &r = m_rows[static_cast<size_t>(index.row())];
    switch (index.column()) {
    case colBlogID: return cp1252::toUnicode(r.BlogID);
    case colBlogName: return cp1252::toUnicode(r.BlogName);
    case colURL: return cp1252::toUnicode(r.URL);
    default: return {};
    }
}

QVariant BlogLookupModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case colBlogID: return QStringLiteral("BlogID");
    case colBlogName: return QStringLiteral("Name");
    case colURL: return QStringLiteral("URL");
    default: return {};
    }
}

void BlogLookupModel::clear()
{
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

void BlogLookupModel::append(Row row)
{
    const int at = rowCount();
    beginInsertRows({}, at, at);
    m_rows.push_back(std::move(row));
    endInsertRows();
}

// --- The wizard ---------------------------------------------------------------------

const std::vector<int> &Tfrm_PLRPublisherWizard::ServerCodes()
{
    // DairyLand (14) is not offered.
    static const std::vector<int> codes{10, 11, 12, 13, 15, 16, 17, 1, 5, 2, 3};
    return codes;
}

Tfrm_PLRPublisherWizard::Tfrm_PLRPublisherWizard(QWidget *parent) : Tfrm_PLR_X_BaseDialog(parent)
{
    setObjectName(QStringLiteral("frm_PLRPublisherWizard"));
    setWindowTitle(QStringLiteral("Publisher Wizard"));
    resize(492, 305);

    act_OK->setText(QStringLiteral("&Finish"));
    act_OK->setEnabled(false);
    bbPrev = NewPanelButton("bbPrev");
    bbPrev->setText(QStringLiteral("< Previous"));
    bbPrev->setEnabled(false);
    bbNext = NewPanelButton("bbNext");
    bbNext->setText(QStringLiteral("Next >"));
    BottomLayout()->insertWidget(1, bbPrev);
    BottomLayout()->insertWidget(2, bbNext);
    setTabOrder(bbNext, bb_Ok);
    for (QPushButton *b : {bbPrev, bbNext})
        connect(b, &QPushButton::clicked, this, [this, b] { guarded([&] { GoNextPrev(b); }); });

    buildPages();
    FormCreate();
}

QWidget *Tfrm_PLRPublisherWizard::newPage(const char *name, const char *title)
{
    auto *page = named(new QWidget, name);
    auto *layout = new QVBoxLayout(page);
    auto *caption = new QLabel(QString::fromLatin1(title), page);
    caption->setObjectName(QString::fromLatin1(name) + QStringLiteral("_Title"));
    QFont font(QStringLiteral("Arial"));
    font.setBold(true);
    font.setPointSize(12);
    caption->setFont(font);
    caption->setStyleSheet(QStringLiteral("color: navy;"));
    layout->addWidget(caption);
    cxpcWizard->addWidget(page);
    return page;
}

void Tfrm_PLRPublisherWizard::buildPages()
{
    auto *fill = new QVBoxLayout(ClientArea());
    fill->setContentsMargins(0, 0, 0, 0);
    cxpcWizard = named(new QStackedWidget(ClientArea()), "cxpcWizard");

    // 0: Auto Configure.
    cxts_RSD = newPage("cxts_RSD", "Auto Configure");
    {
        auto *layout = static_cast<QVBoxLayout *>(cxts_RSD->layout());
        layout->addWidget(newLabel("Enter the URL that you use to view your Blog in a web browser, then click \"Next\".",
                                   cxts_RSD));
        layout->addWidget(new QLabel(QStringLiteral("ie: ") + QString::fromLatin1(ExampleBlogAddress), cxts_RSD));
        cxte_RSDURL = named(new QLineEdit(QStringLiteral("http://"), cxts_RSD), "cxte_RSDURL");
        layout->addWidget(cxte_RSDURL);
        cxlbl_RSD = newStatusLabel("cxlbl_RSD", cxts_RSD);
        layout->addWidget(cxlbl_RSD, 1);
        btn_TestRSD = named(new QPushButton(QStringLiteral("Test..."), cxts_RSD), "btn_TestRSD");
        btn_TestRSD->setVisible(false);
        connect(btn_TestRSD, &QPushButton::clicked, this, [this] { guarded([this] { btn_TestRSDClick(); }); });
        layout->addWidget(btn_TestRSD);
    }

    // 1: Manual Setup.
    cxts_BlogServer = newPage("cxts_BlogServer", "Manual Setup");
    {
        auto *layout = static_cast<QVBoxLayout *>(cxts_BlogServer->layout());
        auto *form = new QFormLayout;
        cxcb_Server = named(new QComboBox(cxts_BlogServer), "cxcb_Server");
        cxcb_Server->setToolTip(QStringLiteral("Select your Blog Server Type."));
        form->addRow(QStringLiteral("Server"), cxcb_Server);
        form->addRow(QString(), new QLabel(QStringLiteral("Select your Blog Server Type."), cxts_BlogServer));
        cxte_Host = named(new QLineEdit(cxts_BlogServer), "cxte_Host");
        cxte_EndPoint = named(new QLineEdit(cxts_BlogServer), "cxte_EndPoint");
        cxte_ServerPort = named(new QLineEdit(QStringLiteral("80"), cxts_BlogServer), "cxte_ServerPort");
        form->addRow(QStringLiteral("Host"), cxte_Host);
        form->addRow(QStringLiteral("EndPoint"), cxte_EndPoint);
        form->addRow(QStringLiteral("Port"), cxte_ServerPort);
        layout->addLayout(form);
        cxlbl_ManualSetup = newStatusLabel("cxlbl_ManualSetup", cxts_BlogServer);
        layout->addWidget(cxlbl_ManualSetup, 1);
        connect(cxcb_Server, &QComboBox::currentIndexChanged, this,
                [this] { guarded([this] { cxcb_ServerPropertiesEditValueChanged(); }); });
    }

    // 2: Login.
    cxts_Login = newPage("cxts_Login", "Login");
    {
        auto *layout = static_cast<QVBoxLayout *>(cxts_Login->layout());
        layout->addWidget(newLabel("Enter the UserName and Password that you use to log in to the web "
                                   "interface for your blog server.",
                                   cxts_Login));
        auto *form = new QFormLayout;
        cxte_UserName = named(new QLineEdit(cxts_Login), "cxte_UserName");
        cxte_Password = named(new QLineEdit(cxts_Login), "cxte_Password");
        cxte_Password->setEchoMode(QLineEdit::Password);
        form->addRow(QStringLiteral("UserName"), cxte_UserName);
        form->addRow(QStringLiteral("Password"), cxte_Password);
        layout->addLayout(form);
        cxbtn_Login = named(new QPushButton(QStringLiteral("Test..."), cxts_Login), "cxbtn_Login");
        cxbtn_Login->setAutoDefault(false);
        connect(cxbtn_Login, &QPushButton::clicked, this, [this] { guarded([this] { cxbtn_LoginClick(); }); });
        layout->addWidget(cxbtn_Login, 0, Qt::AlignLeft);
        cxlbl_Login = newStatusLabel("cxlbl_Login", cxts_Login);
        layout->addWidget(cxlbl_Login, 1);
    }

    // 3: Select Blog.
    cxts_SelectBlog = newPage("cxts_SelectBlog", "Select Blog");
    {
        cds_BlogLookup = new BlogLookupModel(this);
        cxGrid1 = named(new QTableView(cxts_SelectBlog), "cxGrid1");
        cxGrid1->setModel(cds_BlogLookup);
        cxGrid1->setColumnHidden(BlogLookupModel::colBlogID, true);
        cxGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
        cxGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
        cxGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
        cxGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
        cxGrid1->verticalHeader()->hide();
        cxts_SelectBlog->layout()->addWidget(cxGrid1);
    }

    // 4: Setup Complete.
    cxts_Finished = newPage("cxts_Finished", "Setup Complete");
    {
        auto *layout = static_cast<QVBoxLayout *>(cxts_Finished->layout());
        auto *form = new QFormLayout;
        cxte_PublisherName = named(new QLineEdit(cxts_Finished), "cxte_PublisherName");
        cxte_BlogURL = named(new QLineEdit(cxts_Finished), "cxte_BlogURL");
        cxte_AdminURL = named(new QLineEdit(cxts_Finished), "cxte_AdminURL");
        form->addRow(QStringLiteral("Title"), cxte_PublisherName);
        form->addRow(QStringLiteral("URL"), cxte_BlogURL);
        form->addRow(QStringLiteral("Admin URL"), cxte_AdminURL);
        layout->addLayout(form);
        layout->addStretch(1);
    }
}

void Tfrm_PLRPublisherWizard::FormCreate()
{
    Tfrm_PLR_X_BaseDialog::FormCreate();
    {
        const QSignalBlocker quiet(cxcb_Server);
        cxcb_Server->clear();
        for (int code : ServerCodes())
            cxcb_Server->addItem(cp1252::toUnicode(TPLRBlogManager::APIToName(code)));
        cxcb_Server->setCurrentIndex(-1);
    }
    cxlbl_RSD->clear();
    cxlbl_ManualSetup->clear();
    cxlbl_Login->clear();
    cds_BlogLookup->clear();
    ClientArea()->layout()->addWidget(cxpcWizard);
    m_forcedNextPage = pgNone;
    cxpcWizard->setCurrentIndex(pgRSD);
    MakeLabelsTransparent(this);
}

void Tfrm_PLRPublisherWizard::MakeLabelsTransparent(QWidget *form)
{
    for (QLabel *label : form->findChildren<QLabel *>())
        label->setAutoFillBackground(false);
}

void Tfrm_PLRPublisherWizard::showEvent(QShowEvent *event)
{
    Tfrm_PLR_X_BaseDialog::showEvent(event);
    if (!m_formShown) {
        m_formShown = true;
        guarded([this] { FormShow(); });
    }
}

void Tfrm_PLRPublisherWizard::FormShow()
{
    setBoxText(cxte_RSDURL, URL);
    if (cxte_RSDURL->text().isEmpty())
        cxte_RSDURL->setText(QStringLiteral("http://"));
    setServerBox(TPLRBlogManager::APIToName(SupportedAPI));
    setBoxText(cxte_Host, Host);
    setBoxText(cxte_EndPoint, EndPoint);
    setBoxText(cxte_ServerPort, rtl::intToStr(Port));
    setBoxText(cxte_UserName, UName);
    setBoxText(cxte_Password, PWD);
    setBoxText(cxte_PublisherName, DisplayName);
    setBoxText(cxte_BlogURL, URL);
    setBoxText(cxte_AdminURL, BlogAdminURL);
    m_discoveredBlogID = BlogID;
    if (!DisplayName.empty())
        setWindowTitle(windowTitle() + QStringLiteral(" - ") + cp1252::toUnicode(DisplayName));
    if (!Host.empty())
        showPage(pgBlogServer);
}

void Tfrm_PLRPublisherWizard::done(int result)
{
    if (result == mrOk)
        guarded([this] { FormClose(); });
    Tfrm_PLR_X_BaseDialog::done(result);
}

void Tfrm_PLRPublisherWizard::FormClose()
{
    SupportedAPI = TPLRBlogManager::NameToAPI(cp1252::fromUnicode(cxcb_Server->currentText()));
    Host = boxText(cxte_Host);
    EndPoint = boxText(cxte_EndPoint);
    Port = rtl::strToIntDef(boxText(cxte_ServerPort), 80);
    UName = boxText(cxte_UserName);
    PWD = boxText(cxte_Password);
    DisplayName = boxText(cxte_PublisherName);
    URL = boxText(cxte_BlogURL);
    BlogAdminURL = boxText(cxte_AdminURL);
    BlogID = selectedBlogField(BlogLookupModel::colBlogID);
}

int Tfrm_PLRPublisherWizard::currentPage() const { return cxpcWizard->currentIndex(); }

int Tfrm_PLRPublisherWizard::selectedBlogRow() const
{
    const QModelIndex current = cxGrid1->currentIndex();
    return current.isValid() ? current.row() : -1;
}

std::string Tfrm_PLRPublisherWizard::selectedBlogField(int column) const
{
    const int row = selectedBlogRow();
    if (row < 0)
        return {};
    const BlogLookupModel::Row &r = cds_BlogLookup->rows()[static_cast<size_t>(row)];
    return column == BlogLookupModel::colBlogID ? r.BlogID : column == BlogLookupModel::colBlogName ? r.BlogName : r.URL;
}

// --- Navigation ---------------------------------------------------------------------

void Tfrm_PLRPublisherWizard::GoNextPrev(QObject *sender)
{
    if (sender == bbPrev) {
        m_forcedNextPage = pgNone;
        showPage(currentPage() - 1);
        return;
    }
    if (currentPage() == pgRSD) {
        try {
            btn_TestRSDClick();
        } catch (const std::exception &) {
            // Whatever the discovery could not handle, Next still moves on.
        }
    }
    const int target = m_forcedNextPage != pgNone ? m_forcedNextPage : currentPage() + 1;
    m_forcedNextPage = pgNone;
    showPage(target);
}

void Tfrm_PLRPublisherWizard::showPage(int page)
{
    if (page < 0 || page >= cxpcWizard->count() || page == currentPage())
        return;
    bool allow = true;
    cxpcWizardPageChanging(page, allow);
    if (!allow)
        return;
    cxpcWizard->setCurrentIndex(page);
    updateButtons();
}

void Tfrm_PLRPublisherWizard::cxpcWizardPageChanging(int newPage, bool &allowChange)
{
    // Pages set while the window is being built are not checked.
    if (!isVisible())
        return;
    if (newPage == pgSelectBlog)
        allowChange = loadBlogList();
    else if (newPage == pgFinished)
        fillFinishedPage();
}

void Tfrm_PLRPublisherWizard::updateButtons()
{
    const int page = currentPage();
    bbPrev->setEnabled(page > 0);
    bbNext->setEnabled(page < cxpcWizard->count() - 1);
    act_OK->setEnabled(!bbNext->isEnabled());
}

// --- Server type ----------------------------------------------------------------------

void Tfrm_PLRPublisherWizard::setServerBox(const std::string &name)
{
    // A name that is no item (such as "(None)") leaves no item selected.
    cxcb_Server->setCurrentIndex(cxcb_Server->findText(cp1252::toUnicode(name), Qt::MatchFixedString));
}

void Tfrm_PLRPublisherWizard::cxcb_ServerPropertiesEditValueChanged()
{
    const TSupportedAPI code = TPLRBlogManager::NameToAPI(cp1252::fromUnicode(cxcb_Server->currentText()));
    cxte_ServerPort->setText(QStringLiteral("80"));
    bool focusNext = false;
    switch (code) {
    case 0:
        cxte_Host->clear();
        cxte_EndPoint->clear();
        break;
    case SupportedApi::BloggerCom:
    case SupportedApi::Blogware:
    case SupportedApi::TypePad:
    case SupportedApi::SquareSpace:
    case SupportedApi::BlogHarbor:
        focusNext = true;
        [[fallthrough]];
    case SupportedApi::WordPress: {
        std::string host, path;
        TPLRBlogManager::SplitURL(FixedEndPointOf(code).value_or(std::string()), host, path);
        setBoxText(cxte_Host, host);
        setBoxText(cxte_EndPoint, path);
        break;
    }
    default:
        break;
    }
    for (QLineEdit *box : {cxte_Host, cxte_EndPoint, cxte_ServerPort})
        box->setEnabled(!focusNext);
    cxlbl_ManualSetup->setText(focusNext ? QStringLiteral("Setup Complete\r\n\r\nProceed to Login.")
                                         : QStringLiteral("Configure Host and EndPoint \r\nbefore proceeding to Login."));
    if (currentPage() == pgBlogServer && isEnabled()) {
        QWidget *target = focusNext ? static_cast<QWidget *>(bbNext) : cxte_Host;
        target->setFocus();
    }
}

// --- Discovery ---------------------------------------------------------------------------

void Tfrm_PLRPublisherWizard::btn_TestRSDClick()
{
    m_forcedNextPage = pgNone;
    const std::string address = NormalizeDiscoveryAddress(boxText(cxte_RSDURL));
    if (address.empty())
        return;
    setBoxText(cxte_RSDURL, address);

    DiscoveryResult found;
    BeginWait();
    setEnabled(false);
    cxlbl_RSD->setText(QStringLiteral("Connecting..."));
    try {
        letWindowPaint();
        found = DiscoverBlog(address, cxte_UserName->text().isEmpty(), FetchDiscoveryPage, letWindowPaint);
    } catch (...) {
        cxlbl_RSD->clear();
        setEnabled(true);
        bbNext->setFocus();
        EndWait();
        throw;
    }
    cxlbl_RSD->clear();
    setEnabled(true);
    bbNext->setFocus();
    EndWait();

    if (found.userName)
        setBoxText(cxte_UserName, *found.userName);
    if (found.manualSetup)
        m_forcedNextPage = pgBlogServer;
    if (found.code == 0) {
        m_discoveredBlogID.clear();
        cxlbl_RSD->setText(QStringLiteral("Unable to discover Blog information.\r\n\r\nProceed to Manual Setup."));
        m_forcedNextPage = pgNone;
        return;
    }
    m_discoveredBlogID = found.blogId;
    cxlbl_RSD->setText(cp1252::toUnicode("Success." + std::string(rtl::CRLF) + "Blog server found at " + found.endPoint
                                         + rtl::CRLF + "Using " + TPLRBlogManager::APIToName(found.code) + rtl::CRLF
                                         + rtl::CRLF + "Proceed to Login."));
    setServerBox(TPLRBlogManager::APIToName(found.code));
    std::string host, path;
    TPLRBlogManager::SplitURL(found.endPoint, host, path);
    // The port belongs in the Port box, where the blog manager looks for
    // it, not in the host name. Each discovery sets it afresh: a port kept
    // from an earlier publisher would point at another server.
    setBoxText(cxte_Host, HostWithoutPort(host));
    setBoxText(cxte_EndPoint, path);
    setBoxText(cxte_ServerPort, rtl::intToStr(found.port > 0 ? found.port : EndPointPort(found.endPoint)));
    if (m_forcedNextPage == pgNone)
        m_forcedNextPage = pgLogin;
}

// --- Login and blog list ------------------------------------------------------------------

void Tfrm_PLRPublisherWizard::handBoxesToManager()
{
    TPLRBlogManager &m = blogManager();
    m.SupportedAPI = TPLRBlogManager::NameToAPI(cp1252::fromUnicode(cxcb_Server->currentText()));
    m.SetBlogHost(boxText(cxte_Host));
    m.BlogPort = rtl::strToIntDef(boxText(cxte_ServerPort), 80);
    m.SetBlogEndPoint(boxText(cxte_EndPoint));
    m.SetUserName(boxText(cxte_UserName));
    m.SetPassword(boxText(cxte_Password));
}

void Tfrm_PLRPublisherWizard::cxbtn_LoginClick()
{
    handBoxesToManager();
    BeginWait();
    setEnabled(false);
    cxlbl_Login->setText(QStringLiteral("Connecting..."));
    bool ok = false;
    try {
        ok = blogManager().TestLogin();
    } catch (...) {
        messageDlg(MsgKind::Error,
                   kServerErrorPrefix + std::string(rtl::CRLF) + rtl::CRLF + exceptionMessage(std::current_exception()),
                   MbOk);
        ok = false;
    }
    cxlbl_Login->clear();
    setEnabled(true);
    EndWait();
    if (ok) {
        cxlbl_Login->setText(QStringLiteral("Login Success."));
        GoNextPrev(bbNext);
    } else {
        cxlbl_Login->setText(QStringLiteral("Unable to Login."));
    }
}

bool Tfrm_PLRPublisherWizard::loadBlogList()
{
    cds_BlogLookup->clear();
    bool allow = true;
    BeginWait();
    setEnabled(false);
    try {
        handBoxesToManager();
        TBlogger_UserBlogs blogs;
        if (!blogManager().Blogger_GetUsersBlogs(blogs)) {
            allow = false;
        } else {
            for (const TBlogger_UserBlog &b : blogs)
                cds_BlogLookup->append({b.blogid, b.blogName, b.url});
            const auto &rows = cds_BlogLookup->rows();
            int selected = rows.empty() ? -1 : static_cast<int>(rows.size()) - 1;
            const std::string typed = boxText(cxte_RSDURL);
            for (size_t i = 0; i < rows.size(); ++i) {
                const bool match = !m_discoveredBlogID.empty() ? rows[i].BlogID == m_discoveredBlogID
                                                               : !typed.empty() && rtl::startsText(typed, rows[i].URL);
                if (match) {
                    selected = static_cast<int>(i);
                    break;
                }
            }
            if (selected >= 0)
                cxGrid1->selectRow(selected);
        }
    } catch (...) {
        messageDlg(MsgKind::Error,
                   kServerErrorPrefix + std::string(rtl::CRLF) + rtl::CRLF + exceptionMessage(std::current_exception()),
                   MbOk);
        allow = false;
    }
    setEnabled(true);
    EndWait();
    return allow;
}

void Tfrm_PLRPublisherWizard::fillFinishedPage()
{
    setBoxText(cxte_PublisherName, selectedBlogField(BlogLookupModel::colBlogName));
    setBoxText(cxte_BlogURL, selectedBlogField(BlogLookupModel::colURL));
    const TSupportedAPI code = TPLRBlogManager::NameToAPI(cp1252::fromUnicode(cxcb_Server->currentText()));
    if (const auto admin = AdminURLFor(code, boxText(cxte_BlogURL), selectedBlogField(BlogLookupModel::colBlogID)))
        setBoxText(cxte_AdminURL, *admin);
}
