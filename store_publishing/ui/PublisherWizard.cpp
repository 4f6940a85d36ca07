/*
 * Drives a five-page setup of a blog publisher account in a stacked widget: auto-configure by
 * address, manual server setup, login, blog choice and a summary. On first show, fillBoxes copies
 * m_account into the boxes, and done copies them back through readBoxes only on Finish. Every page
 * change goes through showPage and mayChangeTo. Next on the first page runs discoverServer, which
 * sets m_forcedNextPage to jump to Login or Manual Setup. Entering Select Blog copies the
 * connection boxes into the blog manager's publisher and loads the blog list into BlogLookupModel,
 * and entering the last page fills its fields from the chosen row.
 */
#include "store_publishing/ui/PublisherWizard.h"

#include "foundation/HtmlText.h"
#include "foundation/ui/UiHelpers.h"
#include "platform/widgets/ErrorHandling.h"
#include "platform/widgets/MessageService.h"
#include "platform/network/Http.h"
#include "platform/text/StringUtils.h"
#include "store_publishing/blog/BlogDiscovery.h"
#include "store_publishing/blog/BlogManager.h"
#include "store_publishing/ui/DialogWidgets.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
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

// The message follows this prefix after two kCrLf.
constexpr const char *kServerErrorPrefix = "Error reported from server : ";

// A failed server call in its error box; the user's own Cancel is told
// plainly instead.
// The site's own password refused the call (HTTP 401 in front of the
// blog): where to give it, or that the one given was wrong; "" otherwise.
std::string siteLoginHintFor(std::exception_ptr e, bool credentialsGiven)
{
    // A null exception gives no hint.
    if (!e)
        return {};
    // The exception is rethrown only to test its type. Only an HttpError with status 401 yields a
    // hint; every other type falls through to an empty string.
    try {
        std::rethrow_exception(e);
    } catch (const http::HttpError &x) {
        if (x.statusCode() == 401)
            return siteLoginHint(credentialsGiven);
    } catch (...) {
    }
    return {};
}

void showServerFailure(std::exception_ptr e, bool siteCredentialsGiven)
{
    // A user cancel appears as an information box with the bare message, without the server
    // prefix.
    if (isUserCancel(e)) {
        showMessageBox(MessageKind::Information, exceptionMessage(e), QMessageBox::Ok);
        return;
    }
    std::string text = kServerErrorPrefix + std::string(strings::kCrLf) + strings::kCrLf + exceptionMessage(e);
    // The hint is appended after a blank line, and only for a 401 refusal.
    if (const std::string hint = siteLoginHintFor(e, siteCredentialsGiven); !hint.empty())
        text += strings::kCrLf + std::string(strings::kCrLf) + hint;
    showMessageBox(MessageKind::Error, text, QMessageBox::Ok);
}

BlogManager &requireBlogManager()
{
    // Throwing here, instead of returning null, lets the callers' catch blocks and guarded
    // handlers report a missing manager like any other failure.
    if (!blogManager())
        throw std::runtime_error("The blog manager is not available.");
    return *blogManager();
}

// Lets the status label paint while the window waits for a server; the
// window is disabled, so no user command can slip in.
void letWindowPaint()
{
    QCoreApplication::processEvents();
}

QLabel *newLabel(const char *text, QWidget *parent)
{
    auto *label = new QLabel(QString::fromLatin1(text), parent);
    label->setWordWrap(true);
    return label;
}

// Labels never paint a background of their own.
void makeLabelsTransparent(QWidget *form)
{
    // findChildren searches the whole tree, so this reaches labels on every page, not just the top
    // level.
    for (QLabel *label : form->findChildren<QLabel *>())
        label->setAutoFillBackground(false);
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
    // The list is flat: an item under a valid parent has no rows or columns.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int BlogLookupModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant BlogLookupModel::data(const QModelIndex &index, int role) const
{
    // Only display text is served. A row past the end yields an empty value instead of indexing
    // out of range.
    if (!index.isValid() || index.row() >= rowCount() || role != Qt::DisplayRole)
        return {};
    const Row &r = m_rows[static_cast<size_t>(index.row())];
    switch (index.column()) {
    case BlogIdColumn:
        // The rows hold cp1252 text, converted here for display.
        return cp1252::toUnicode(r.blogId);
    case BlogNameColumn:
        return cp1252::toUnicode(r.blogName);
    case UrlColumn:
        return cp1252::toUnicode(r.url);
    default:
        return {};
    }
}

QVariant BlogLookupModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only the horizontal header has labels.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case BlogIdColumn:
        return QStringLiteral("BlogID");
    case BlogNameColumn:
        return QStringLiteral("Name");
    case UrlColumn:
        return QStringLiteral("URL");
    default:
        return {};
    }
}

void BlogLookupModel::clear()
{
    // A full reset, so attached views drop their old rows and selection.
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

void BlogLookupModel::append(Row row)
{
    // The new row goes at the end, announced as a single insertion at index rowCount().
    const int at = rowCount();
    beginInsertRows({}, at, at);
    m_rows.push_back(std::move(row));
    endInsertRows();
}

// --- The wizard ---------------------------------------------------------------------

const std::vector<int> &PublisherWizard::serverCodes()
{
    // DairyLand (14) is not offered.
    static const std::vector<int> codes{10, 11, 12, 13, 15, 16, 17, 1, 5, 2, 3};
    // The combo box lists the names in this order, so an item's index is not its code; the wizard
    // maps the shown name back with nameToApi.
    return codes;
}

PublisherWizard::PublisherWizard(QWidget *parent)
    : BaseDialog(parent)
{
    setObjectName(QStringLiteral("PublisherWizard"));
    setWindowTitle(QStringLiteral("Publisher Wizard"));
    resize(492, 305);

    // Finish stays disabled until updateButtons finds the last page.
    okAction()->setText(QStringLiteral("&Finish"));
    okAction()->setEnabled(false);
    m_previousButton = newPanelButton("previousButton");
    m_previousButton->setText(QStringLiteral("< Previous"));
    m_previousButton->setEnabled(false);
    m_nextButton = newPanelButton("nextButton");
    m_nextButton->setText(QStringLiteral("Next >"));
    // Previous and Next go in at positions 1 and 2 of the bottom row of buttons.
    bottomLayout()->insertWidget(1, m_previousButton);
    bottomLayout()->insertWidget(2, m_nextButton);
    setTabOrder(m_nextButton, okButton());
    connect(m_previousButton, &QPushButton::clicked, this, [this] { guarded([this] { goToPreviousPage(); }); });
    connect(m_nextButton, &QPushButton::clicked, this, [this] { guarded([this] { goToNextPage(); }); });

    // Must run before the lines below, because it creates the boxes, labels and pages they use.
    buildPages();
    fillMissingHints();
    {
        // The signal blocker keeps applyServerType, which is connected to currentIndexChanged,
        // from running while the list is filled. That handler would otherwise reset host,
        // endpoint, port and HTTPS.
        const QSignalBlocker quiet(m_serverTypeBox);
        m_serverTypeBox->clear();
        for (int code : serverCodes())
            m_serverTypeBox->addItem(cp1252::toUnicode(BlogManager::apiToName(code)));
        // No server type is selected until fillBoxes or a discovery picks one.
        m_serverTypeBox->setCurrentIndex(-1);
    }
    m_rsdLabel->clear();
    m_manualSetupLabel->clear();
    m_loginLabel->clear();
    m_blogLookup->clear();
    // clientArea's layout is the margin-free one that buildPages created.
    clientArea()->layout()->addWidget(m_wizardPages);
    m_forcedNextPage = NoPage;
    // Sets the start page directly; navigation afterwards goes through showPage.
    m_wizardPages->setCurrentIndex(RsdPage);
    makeLabelsTransparent(this);
    // Escape leaves the wizard; Return goes on (Next, on the last page Finish).
    setCancelOnEscape(true);
    updateButtons();
}

// Makes a page with a bold navy caption and appends it to the stack. The stack index is the order
// of the newPage calls, and the page numbers used by navigation rely on that order.
QWidget *PublisherWizard::newPage(const char *name, const char *title)
{
    auto *page = named(new QWidget, name);
    auto *layout = new QVBoxLayout(page);
    auto *caption = new QLabel(QString::fromLatin1(title), page);
    caption->setObjectName(QString::fromLatin1(name) + QStringLiteral("Title"));
    QFont font(QStringLiteral("Arial"));
    font.setBold(true);
    font.setPointSize(12);
    caption->setFont(font);
    caption->setStyleSheet(QStringLiteral("color: navy;"));
    layout->addWidget(caption);
    m_wizardPages->addWidget(page);
    return page;
}

void PublisherWizard::buildPages()
{
    // This margin-free layout becomes the client area's layout; the constructor adds the stack to
    // it later.
    auto *fill = new QVBoxLayout(clientArea());
    fill->setContentsMargins(0, 0, 0, 0);
    m_wizardPages = named(new QStackedWidget(clientArea()), "wizardPages");

    // 0: Auto Configure.
    QWidget *rsdPage = newPage("rsdPage", "Auto Configure");
    {
        auto *layout = static_cast<QVBoxLayout *>(rsdPage->layout());
        layout->addWidget(
            newLabel("Enter the URL that you use to view your Blog in a web browser, then click \"Next\".", rsdPage));
        layout->addWidget(new QLabel(QStringLiteral("ie: ") + QString::fromLatin1(exampleBlogAddress), rsdPage));
        m_rsdUrlEdit = named(new QLineEdit(QStringLiteral("http://"), rsdPage), "rsdUrlEdit");
        layout->addWidget(m_rsdUrlEdit);
        m_rsdLabel = newStatusLabel("rsdLabel", rsdPage);
        layout->addWidget(m_rsdLabel, 1);
        auto *testRsdButton = named(new QPushButton(QStringLiteral("Test..."), rsdPage), "testRsdButton");
        // The button stays hidden; discovery runs from Next instead.
        testRsdButton->setVisible(false);
        connect(testRsdButton, &QPushButton::clicked, this, [this] { guarded([this] { discoverServer(); }); });
        layout->addWidget(testRsdButton);
    }

    // 1: Manual Setup.
    QWidget *blogServerPage = newPage("blogServerPage", "Manual Setup");
    {
        auto *layout = static_cast<QVBoxLayout *>(blogServerPage->layout());
        auto *form = new QFormLayout;
        m_serverTypeBox = named(new QComboBox(blogServerPage), "serverTypeBox");
        m_serverTypeBox->setToolTip(QStringLiteral("Select your Blog Server Type."));
        form->addRow(QStringLiteral("Server"), m_serverTypeBox);
        form->addRow(QString(), new QLabel(QStringLiteral("Select your Blog Server Type."), blogServerPage));
        m_hostEdit = named(new QLineEdit(blogServerPage), "hostEdit");
        m_endPointEdit = named(new QLineEdit(blogServerPage), "endPointEdit");
        // The port starts at 80, the same value applyServerType sets.
        m_serverPortEdit = named(new QLineEdit(QStringLiteral("80"), blogServerPage), "serverPortEdit");
        form->addRow(QStringLiteral("Host"), m_hostEdit);
        form->addRow(QStringLiteral("EndPoint"), m_endPointEdit);
        form->addRow(QStringLiteral("Port"), m_serverPortEdit);
        m_useHttpsBox = named(new QCheckBox(QStringLiteral("Use HTTPS"), blogServerPage), "useHttpsBox");
        form->addRow(QString(), m_useHttpsBox);
        // A site behind its own password (HTTP authentication) before the
        // blog's login; empty for most blogs.
        m_siteUserEdit = named(new QLineEdit(blogServerPage), "siteUserEdit");
        m_siteUserEdit->setToolTip(QStringLiteral("Only for a site that asks for its own user name and password "
                                                  "before it shows the blog."));
        m_sitePasswordEdit = named(new QLineEdit(blogServerPage), "sitePasswordEdit");
        m_sitePasswordEdit->setEchoMode(QLineEdit::Password);
        form->addRow(QStringLiteral("Site User"), m_siteUserEdit);
        form->addRow(QStringLiteral("Site Password"), m_sitePasswordEdit);
        layout->addLayout(form);
        m_manualSetupLabel = newStatusLabel("manualSetupLabel", blogServerPage);
        layout->addWidget(m_manualSetupLabel, 1);
        // Every change of server type reruns applyServerType, which refills or clears the
        // connection boxes.
        connect(m_serverTypeBox, &QComboBox::currentIndexChanged, this,
                [this] { guarded([this] { applyServerType(); }); });
    }

    // 2: Login.
    QWidget *loginPage = newPage("loginPage", "Login");
    {
        auto *layout = static_cast<QVBoxLayout *>(loginPage->layout());
        layout->addWidget(newLabel("Enter the UserName and Password that you use to log in to the web "
                                   "interface for your blog server.",
                                   loginPage));
        auto *form = new QFormLayout;
        m_userNameEdit = named(new QLineEdit(loginPage), "userNameEdit");
        m_passwordEdit = named(new QLineEdit(loginPage), "passwordEdit");
        m_passwordEdit->setEchoMode(QLineEdit::Password);
        form->addRow(QStringLiteral("UserName"), m_userNameEdit);
        form->addRow(QStringLiteral("Password"), m_passwordEdit);
        layout->addLayout(form);
        auto *loginButton = named(new QPushButton(QStringLiteral("Test..."), loginPage), "loginButton");
        // Because the button is not auto-default, Return still reaches the default button (Next)
        // instead of Test.
        loginButton->setAutoDefault(false);
        connect(loginButton, &QPushButton::clicked, this, [this] { guarded([this] { testLogin(); }); });
        layout->addWidget(loginButton, 0, Qt::AlignLeft);
        m_loginLabel = newStatusLabel("loginLabel", loginPage);
        layout->addWidget(m_loginLabel, 1);
    }

    // 3: Select Blog.
    QWidget *selectBlogPage = newPage("selectBlogPage", "Select Blog");
    {
        m_blogLookup = new BlogLookupModel(this);
        m_blogLookup->setObjectName(QStringLiteral("blogLookup"));
        m_blogsGrid = named(new QTableView(selectBlogPage), "blogsGrid");
        m_blogsGrid->setModel(m_blogLookup);
        // The id column is hidden from the user, but selectedBlogField still reads it from the
        // model.
        m_blogsGrid->setColumnHidden(BlogLookupModel::BlogIdColumn, true);
        m_blogsGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_blogsGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
        m_blogsGrid->setSelectionMode(QAbstractItemView::SingleSelection);
        m_blogsGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
        m_blogsGrid->verticalHeader()->hide();
        selectBlogPage->layout()->addWidget(m_blogsGrid);
    }

    // 4: Setup Complete.
    QWidget *finishedPage = newPage("finishedPage", "Setup Complete");
    {
        auto *layout = static_cast<QVBoxLayout *>(finishedPage->layout());
        auto *form = new QFormLayout;
        m_publisherNameEdit = named(new QLineEdit(finishedPage), "publisherNameEdit");
        m_blogUrlEdit = named(new QLineEdit(finishedPage), "blogUrlEdit");
        m_adminUrlEdit = named(new QLineEdit(finishedPage), "adminUrlEdit");
        form->addRow(QStringLiteral("Title"), m_publisherNameEdit);
        form->addRow(QStringLiteral("URL"), m_blogUrlEdit);
        form->addRow(QStringLiteral("Admin URL"), m_adminUrlEdit);
        layout->addLayout(form);
        layout->addStretch(1);
    }
}

void PublisherWizard::showEvent(QShowEvent *event)
{
    BaseDialog::showEvent(event);
    // showEvent fires again whenever the window is re-shown; the flag makes sure fillBoxes and the
    // first focus run only once.
    if (!m_shown) {
        m_shown = true;
        guarded([this] { fillBoxes(); });
        focusFirstField();
    }
}

// The keys start in the first field of the page shown, not on a button.
void PublisherWizard::focusFirstField()
{
    QWidget *page = m_wizardPages->currentWidget();
    // Walks the focus chain from the page and stops at the first enabled, visible, tab-focusable
    // widget inside it. Focus goes to Next only when the page has no such widget.
    for (QWidget *w = page->nextInFocusChain(); w && w != page; w = w->nextInFocusChain()) {
        if (page->isAncestorOf(w) && w->isEnabled() && w->isVisibleTo(page) && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
    m_nextButton->setFocus(Qt::TabFocusReason);
}

void PublisherWizard::fillBoxes()
{
    const WizardAccount &a = m_account;
    setBoxText(m_rsdUrlEdit, a.url);
    // An account without an address gets the same starting text the constructor set.
    if (m_rsdUrlEdit->text().isEmpty())
        m_rsdUrlEdit->setText(QStringLiteral("http://"));
    // Selecting the type fires applyServerType, which resets port, HTTPS, host and endpoint. The
    // account's own values are therefore written after it, so they are not overwritten.
    setServerBox(BlogManager::apiToName(a.supportedApi));
    setBoxText(m_hostEdit, a.host);
    setBoxText(m_endPointEdit, a.endPoint);
    setBoxText(m_serverPortEdit, std::to_string(a.port));
    m_useHttpsBox->setChecked(a.useHttps);
    setBoxText(m_siteUserEdit, a.siteUName);
    setBoxText(m_sitePasswordEdit, a.sitePwd);
    setBoxText(m_userNameEdit, a.uName);
    setBoxText(m_passwordEdit, a.pwd);
    setBoxText(m_publisherNameEdit, a.displayName);
    setBoxText(m_blogUrlEdit, a.url);
    setBoxText(m_adminUrlEdit, a.blogAdminUrl);
    // The account's blog id is kept so that loadBlogList can select the same blog again.
    m_discoveredBlogID = a.blogId;
    if (!a.displayName.empty())
        setWindowTitle(windowTitle() + QStringLiteral(" - ") + cp1252::toUnicode(a.displayName));
    // An account that already has a host opens on Manual Setup.
    if (!a.host.empty())
        showPage(BlogServerPage);
}

void PublisherWizard::done(int result)
{
    // Only Finish reads the boxes back; Cancel leaves m_account as it was.
    if (result == Accepted)
        guarded([this] { readBoxes(); });
    BaseDialog::done(result);
}

void PublisherWizard::readBoxes()
{
    WizardAccount &a = m_account;
    a.supportedApi = BlogManager::nameToApi(cp1252::fromUnicode(m_serverTypeBox->currentText()));
    // A user name and password embedded in the host text move to the site boxes before the host is
    // stored.
    setBoxText(m_hostEdit, takeSiteLogin(boxText(m_hostEdit)));
    a.host = boxText(m_hostEdit);
    a.endPoint = boxText(m_endPointEdit);
    // A port that is not a number falls back to 80.
    a.port = strings::toInt32(boxText(m_serverPortEdit)).value_or(80);
    a.useHttps = m_useHttpsBox->isChecked();
    a.siteUName = boxText(m_siteUserEdit);
    a.sitePwd = boxText(m_sitePasswordEdit);
    a.uName = boxText(m_userNameEdit);
    a.pwd = boxText(m_passwordEdit);
    a.displayName = boxText(m_publisherNameEdit);
    a.url = boxText(m_blogUrlEdit);
    a.blogAdminUrl = boxText(m_adminUrlEdit);
    // Empty when no blog row is selected.
    a.blogId = selectedBlogField(BlogLookupModel::BlogIdColumn);
}

int PublisherWizard::currentPage() const
{
    return m_wizardPages->currentIndex();
}

int PublisherWizard::selectedBlogRow() const
{
    const QModelIndex current = m_blogsGrid->currentIndex();
    // -1 when the grid has no current row.
    return current.isValid() ? current.row() : -1;
}

std::string PublisherWizard::selectedBlogField(int column) const
{
    const int row = selectedBlogRow();
    if (row < 0)
        return {};
    const BlogLookupModel::Row &r = m_blogLookup->rows()[static_cast<size_t>(row)];
    // Any column other than the id and name columns gives the URL.
    return column == BlogLookupModel::BlogIdColumn     ? r.blogId
           : column == BlogLookupModel::BlogNameColumn ? r.blogName
                                                       : r.url;
}

// --- Navigation ---------------------------------------------------------------------

void PublisherWizard::goToPreviousPage()
{
    // Going back drops any jump that a discovery had planned.
    m_forcedNextPage = NoPage;
    showPage(currentPage() - 1);
}

void PublisherWizard::goToNextPage()
{
    if (currentPage() == RsdPage) {
        try {
            // Any server error from discovery is dropped here. Since discoverServer resets
            // m_forcedNextPage first, such a failure leads to the next page, Manual Setup.
            discoverServer();
        } catch (const std::exception &) {
            // Whatever the discovery could not handle, Next still moves on.
        }
    }
    // After a successful discovery the forced page is Login, so Manual Setup is skipped. Otherwise
    // the wizard moves one page forward.
    const int target = m_forcedNextPage != NoPage ? m_forcedNextPage : currentPage() + 1;
    // The forced page is cleared once used, so it steers only one step.
    m_forcedNextPage = NoPage;
    showPage(target);
}

void PublisherWizard::showPage(int page)
{
    // Targets out of range, and the page already shown, are ignored.
    if (page < 0 || page >= m_wizardPages->count() || page == currentPage())
        return;
    // When mayChangeTo refuses, the current page and its buttons stay as they are.
    if (!mayChangeTo(page))
        return;
    m_wizardPages->setCurrentIndex(page);
    updateButtons();
    // Focus moves only while the window is visible; page changes made during construction skip it.
    if (isVisible())
        focusFirstField();
}

bool PublisherWizard::mayChangeTo(int newPage)
{
    // Pages set while the window is being built are not checked.
    if (!isVisible())
        return true;
    // Entering Select Blog depends on loading the list; if the load fails, the page change is
    // refused.
    if (newPage == SelectBlogPage)
        return loadBlogList();
    // Entering the last page is always allowed, but its fields are filled from the chosen row
    // first.
    if (newPage == FinishedPage)
        fillFinishedPage();
    return true;
}

void PublisherWizard::updateButtons()
{
    const int page = currentPage();
    m_previousButton->setEnabled(page > 0);
    // Next is enabled on every page but the last, and Finish only on the last. The default button
    // swaps to match, so Return presses Next there and Finish on the last page.
    m_nextButton->setEnabled(page < m_wizardPages->count() - 1);
    okAction()->setEnabled(!m_nextButton->isEnabled());
    m_nextButton->setDefault(m_nextButton->isEnabled());
    okButton()->setDefault(!m_nextButton->isEnabled());
}

// --- Server type ----------------------------------------------------------------------

void PublisherWizard::setServerBox(const std::string &name)
{
    // A name that is no item (such as "(None)") leaves no item selected.
    m_serverTypeBox->setCurrentIndex(m_serverTypeBox->findText(cp1252::toUnicode(name), Qt::MatchFixedString));
}

void PublisherWizard::applyServerType()
{
    // With no item selected the current text is empty, and that empty name goes through nameToApi
    // like any other.
    const ApiCode code = BlogManager::nameToApi(cp1252::fromUnicode(m_serverTypeBox->currentText()));
    // Port and HTTPS are reset on every change of type.
    m_serverPortEdit->setText(QStringLiteral("80"));
    m_useHttpsBox->setChecked(false);
    bool focusNext = false;
    switch (code) {
    case 0:
        m_hostEdit->clear();
        m_endPointEdit->clear();
        break;
    case SupportedApi::BloggerCom:
    case SupportedApi::Blogware:
    case SupportedApi::TypePad:
    case SupportedApi::SquareSpace:
    case SupportedApi::BlogHarbor:
        // For the five hosted types listed first, the fixed endpoint is filled in and the
        // connection boxes are locked. The case after them fills the same endpoint but leaves the
        // boxes editable.
        focusNext = true;
        [[fallthrough]];
    case SupportedApi::WordPress: {
        // A type without a fixed endpoint gives an empty string here, which splitUrl turns into a
        // host and a path.
        const BlogManager::HostAndPath split = BlogManager::splitUrl(fixedEndPointOf(code).value_or(std::string()));
        setBoxText(m_hostEdit, split.host);
        setBoxText(m_endPointEdit, split.path);
        break;
    }
    default:
        break;
    }
    for (QWidget *box : std::initializer_list<QWidget *>{m_hostEdit, m_endPointEdit, m_serverPortEdit, m_useHttpsBox})
        box->setEnabled(!focusNext);
    m_manualSetupLabel->setText(focusNext
                                    ? QStringLiteral("Setup Complete\r\n\r\nProceed to Login.")
                                    : QStringLiteral("Configure Host and EndPoint \r\nbefore proceeding to Login."));
    // Focus moves only while Manual Setup is showing and the window is enabled, that is, not
    // during a server wait.
    if (currentPage() == BlogServerPage && isEnabled()) {
        QWidget *target = focusNext ? static_cast<QWidget *>(m_nextButton) : m_hostEdit;
        target->setFocus();
    }
}

// --- Discovery ---------------------------------------------------------------------------

void PublisherWizard::discoverServer()
{
    // The reset comes first, so an early return or an exception leaves no stale jump behind.
    m_forcedNextPage = NoPage;
    const std::string address = takeSiteLogin(normalizeDiscoveryAddress(boxText(m_rsdUrlEdit)));
    // An address that normalizes to nothing returns before any server is contacted.
    if (address.empty())
        return;
    setBoxText(m_rsdUrlEdit, address);
    SiteCredentials site;
    site.user = boxText(m_siteUserEdit);
    site.password = boxText(m_sitePasswordEdit);

    DiscoveryResult found;
    beginWait();
    // While the window is disabled and the wait is running, letWindowPaint can process events
    // without letting user commands through.
    setEnabled(false);
    m_rsdLabel->setText(QStringLiteral("Connecting..."));
    try {
        // Paints "Connecting..." before the blocking call starts.
        letWindowPaint();
        // The call is told whether the UserName box is empty; a user name in the result is written
        // into that box below.
        found = discoverBlog(address, m_userNameEdit->text().isEmpty(), fetchDiscoveryPage, letWindowPaint, site);
    } catch (...) {
        // On an exception the window is restored the same way as on success, and the error is
        // rethrown to the caller.
        m_rsdLabel->clear();
        setEnabled(true);
        m_nextButton->setFocus();
        endWait();
        throw;
    }
    m_rsdLabel->clear();
    setEnabled(true);
    m_nextButton->setFocus();
    endWait();

    if (found.userName)
        setBoxText(m_userNameEdit, *found.userName);
    // A result that calls for manual setup forces the jump to Manual Setup. On success the Login
    // default below does not replace it.
    if (found.manualSetup)
        m_forcedNextPage = BlogServerPage;
    // A code of 0 means no blog was found. The stale blog id is dropped, and the message goes to
    // both status labels.
    if (found.code == 0) {
        m_discoveredBlogID.clear();
        std::string text = "Unable to discover Blog information.";
        if (!found.failure.empty())
            text += strings::kCrLf + std::string(strings::kCrLf) + found.failure;
        m_rsdLabel->setText(cp1252::toUnicode(text + strings::kCrLf + strings::kCrLf + "Proceed to Manual Setup."));
        // Manual Setup starts from what the address tells: the endpoint it
        // names, else its host, port, scheme and path. The reason goes along,
        // where the user reads it next.
        fillServerBoxes(!found.endPoint.empty() ? found.endPoint : found.address, found.useHttps, found.port);
        m_manualSetupLabel->setText(cp1252::toUnicode(text));
        // Clearing the jump here also cancels a manualSetup request; Next then goes one page
        // forward, which is Manual Setup.
        m_forcedNextPage = NoPage;
        return;
    }
    m_discoveredBlogID = found.blogId;
    m_rsdLabel->setText(cp1252::toUnicode(
        "Success." + std::string(strings::kCrLf) + "Blog server found at " + found.endPoint + strings::kCrLf + "Using "
        + BlogManager::apiToName(found.code) + strings::kCrLf + strings::kCrLf + "Proceed to Login."));
    // setServerBox fires applyServerType, which resets the connection boxes. fillServerBoxes
    // therefore has to come after it.
    setServerBox(BlogManager::apiToName(found.code));
    // Each discovery sets host, port and scheme afresh: those kept from an
    // earlier publisher would point at another server.
    fillServerBoxes(found.endPoint, found.useHttps, found.port);
    if (m_forcedNextPage == NoPage)
        m_forcedNextPage = LoginPage;
}

std::string PublisherWizard::takeSiteLogin(const std::string &address)
{
    const BlogManager::SiteLogin login = BlogManager::siteLoginOf(address);
    // An address without a user name comes back unchanged, and the site boxes are not touched.
    if (login.user.empty())
        return address;
    // The password never stays on view in the address box, and never goes
    // into Host (and so into the database) in clear.
    setBoxText(m_siteUserEdit, login.user);
    setBoxText(m_sitePasswordEdit, login.password);
    return login.address;
}

void PublisherWizard::fillServerBoxes(const std::string &address, bool useHttps, int port)
{
    const bool hasScheme = address.find("://") != std::string::npos;
    // A scheme written in the address decides HTTPS. Without a scheme, the useHttps flag decides.
    const bool https = hasScheme ? strings::startsWithIgnoringCase(address, "https://") : useHttps;
    const BlogManager::HostAndPath split = BlogManager::splitUrl(takeSiteLogin(address));
    // The port belongs in the Port box, where the blog manager looks for it,
    // not in the host name.
    setBoxText(m_hostEdit, hostWithoutPort(split.host));
    setBoxText(m_endPointEdit, split.path);
    if (port <= 0)
        port = endPointPort((https ? "https://" : "http://")
                            + (hasScheme ? address.substr(address.find("://") + 3) : address));
    setBoxText(m_serverPortEdit, std::to_string(port));
    m_useHttpsBox->setChecked(https);
}

// --- Login and blog list ------------------------------------------------------------------

void PublisherWizard::handBoxesToManager()
{
    BlogManager &m = requireBlogManager();
    // The boxes replace the connection fields only; the rest of the loaded
    // publisher stays.
    Publisher publisher = m.publisher();
    // Credentials typed into Host go to the site boxes, as from the address.
    setBoxText(m_hostEdit, takeSiteLogin(boxText(m_hostEdit)));
    // Every field is read from the boxes at the moment of the call, so a test and the blog list
    // always use what is currently typed.
    publisher.supportedApi = BlogManager::nameToApi(cp1252::fromUnicode(m_serverTypeBox->currentText()));
    publisher.host = boxText(m_hostEdit);
    publisher.port = strings::toInt32(boxText(m_serverPortEdit)).value_or(80);
    publisher.useHttps = m_useHttpsBox->isChecked();
    publisher.endPoint = boxText(m_endPointEdit);
    publisher.userName = boxText(m_userNameEdit);
    publisher.password = boxText(m_passwordEdit);
    publisher.siteUser = boxText(m_siteUserEdit);
    publisher.sitePassword = boxText(m_sitePasswordEdit);
    // setPublisher receives the whole copy: the connection fields from the boxes and every other
    // field as loaded.
    m.setPublisher(std::move(publisher));
}

void PublisherWizard::testLogin()
{
    // Runs before the wait starts, so a missing manager throws without leaving the window
    // disabled.
    handBoxesToManager();
    beginWait();
    setEnabled(false);
    m_loginLabel->setText(QStringLiteral("Connecting..."));
    bool ok = false;
    std::string siteHint;
    try {
        const Result<void> login = requireBlogManager().testLogin();
        // A failed result that carries no exception still gives "Unable to Login.", just without a
        // site hint.
        ok = login.hasValue();
        if (!ok)
            siteHint = siteLoginHintFor(login.error().exception, !m_siteUserEdit->text().isEmpty());
    } catch (...) {
        // A thrown error gets an error box and counts as a failed login.
        showServerFailure(std::current_exception(), !m_siteUserEdit->text().isEmpty());
        ok = false;
    }
    m_loginLabel->clear();
    setEnabled(true);
    endWait();
    if (ok) {
        m_loginLabel->setText(QStringLiteral("Login Success."));
        // On success the wizard moves to Select Blog, whose entry loads the blog list.
        goToNextPage();
    } else {
        m_loginLabel->setText(siteHint.empty() ? QStringLiteral("Unable to Login.")
                                               : cp1252::toUnicode("Unable to Login." + std::string(strings::kCrLf)
                                                                   + strings::kCrLf + siteHint));
    }
}

bool PublisherWizard::loadBlogList()
{
    // The list is cleared first, so a failed load leaves the grid empty.
    m_blogLookup->clear();
    bool allow = true;
    beginWait();
    setEnabled(false);
    try {
        // Inside the try, so that a missing manager is reported like any other failure and still
        // re-enables the window.
        handBoxesToManager();
        const Result<UserBlogs> blogs = requireBlogManager().bloggerGetUsersBlogs();
        if (!blogs) {
            // A failed call is shown; an answer without blogs lists none.
            if (blogs.error().exception)
                showServerFailure(blogs.error().exception, !m_siteUserEdit->text().isEmpty());
            allow = false;
        } else {
            // Servers escape the names they list ("Tom &amp; Jerry"): the name is
            // shown, and names the publisher, as it reads.
            for (const UserBlog &b : *blogs)
                m_blogLookup->append({b.blogid, decodeHtmlReferences(b.blogName), b.url});
            const auto &rows = m_blogLookup->rows();
            // The last row is the default choice. A row whose blog id matches the discovered one
            // wins; without a discovered id, the first row whose URL starts with the typed address
            // wins. For example, with three rows and no match, row 2 is selected.
            int selected = rows.empty() ? -1 : static_cast<int>(rows.size()) - 1;
            const std::string typed = boxText(m_rsdUrlEdit);
            for (size_t i = 0; i < rows.size(); ++i) {
                const bool match = !m_discoveredBlogID.empty()
                                       ? rows[i].blogId == m_discoveredBlogID
                                       : !typed.empty() && strings::startsWithIgnoringCase(rows[i].url, typed);
                if (match) {
                    selected = static_cast<int>(i);
                    break;
                }
            }
            // An empty list selects nothing, and the last page's fields then stay empty.
            if (selected >= 0)
                m_blogsGrid->selectRow(selected);
        }
    } catch (...) {
        showServerFailure(std::current_exception(), !m_siteUserEdit->text().isEmpty());
        allow = false;
    }
    // Reached on every path, so the window never stays disabled.
    setEnabled(true);
    endWait();
    return allow;
}

void PublisherWizard::fillFinishedPage()
{
    setBoxText(m_publisherNameEdit, selectedBlogField(BlogLookupModel::BlogNameColumn));
    setBoxText(m_blogUrlEdit, selectedBlogField(BlogLookupModel::UrlColumn));
    const ApiCode code = BlogManager::nameToApi(cp1252::fromUnicode(m_serverTypeBox->currentText()));
    // When adminUrlFor gives no address, the Admin URL box keeps its earlier text.
    if (const auto admin = adminUrlFor(code, boxText(m_blogUrlEdit), selectedBlogField(BlogLookupModel::BlogIdColumn)))
        setBoxText(m_adminUrlEdit, *admin);
}
