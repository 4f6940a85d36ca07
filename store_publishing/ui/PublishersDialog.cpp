/*
 * Shows the Publishers table in a grid and turns New, Edit, Delete and double clicks into modal
 * wizard runs and table writes. Edit loads the focused row into a WizardAccount. On Finish,
 * copyAccountToRecord turns the account back into a DataRow, which the model appends or edits.
 * storeWizardValues wraps that write in a retry loop that reloads the model after each failure.
 * Selection follows a publisher's unique id, falling back to a row index, so focus survives
 * reloads and deletions.
 */
#include "store_publishing/ui/PublishersDialog.h"
#include "store_publishing/ui/UploadFileDialog.h"

#include "foundation/Schema.h"
#include "platform/widgets/ErrorHandling.h"
#include "platform/widgets/MessageService.h"
#include "platform/text/StringUtils.h"
#include "platform/database/SqliteDatabase.h"
#include "store_publishing/blog/BlogManager.h"
#include "store_publishing/ui/BlogNoticeBoxes.h"
#include "store_publishing/DataRows.h"
#include "store_publishing/ui/DialogWidgets.h"
#include "store_publishing/ui/ProxyDialog.h"
#include "store_publishing/ui/PublisherWizard.h"
#include "store_publishing/ui/PublishersModel.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

using publishing_ui::named;

namespace {

Q_LOGGING_CATEGORY(lcPublishing, "pelora.publishing.dialogs")

// The wizard's account into a row (PWD scrambled through the field's text).
void copyAccountToRecord(const WizardAccount &account, DataRow &row)
{
    row.set(dbField::SupportedAPI, int64_t{account.supportedApi});
    row.set(dbField::Host, account.host);
    row.set(dbField::EndPoint, account.endPoint);
    row.set(dbField::Port, int64_t{account.port});
    row.set(dbField::UseHTTPS, int64_t{account.useHttps ? 1 : 0});
    row.set(dbField::UName, account.uName);
    row.set(dbField::PWD, setPasswordText(account.pwd));
    row.set(dbField::SiteUName, account.siteUName);
    // Scrambled like PWD: never in clear text in the database file.
    row.set(dbField::SitePWD, setPasswordText(account.sitePwd));
    row.set(dbField::DisplayName, account.displayName);
    row.set(dbField::URL, account.url);
    row.set(dbField::BlogAdminURL, account.blogAdminUrl);
    row.set(dbField::BlogID, account.blogId);
}

// True when the point (in screen coordinates) is over a row of the grid and
// the sender is the grid's cell area; headers and empty space are not.
bool isOverGridDataCell(QObject *sender, const QTableView *grid, const QPoint &globalPos)
{
    if (!grid || sender != grid->viewport())
        return false;
    // indexAt expects viewport coordinates, so the screen point is mapped first; a click below the
    // last row gives an invalid index and so false.
    const QPoint local = grid->viewport()->mapFromGlobal(globalPos);
    return grid->indexAt(local).isValid();
}

} // namespace

PublishersDialog::PublishersDialog(SqliteDatabase &db, QWidget *parent)
    : NewDeleteDialog(parent)
{
    setObjectName(QStringLiteral("PublishersDialog"));
    setWindowTitle(QStringLiteral("Publishers"));
    resize(357, 388);

    auto *layout = new QVBoxLayout(clientArea());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *topPanel = named(new QWidget(clientArea()), "topPanel");
    topPanel->setFixedHeight(41);
    auto *top = new QVBoxLayout(topPanel);
    auto *intro = new QLabel(QStringLiteral("This is where you configure the destinations you want to publish to."),
                             topPanel);
    intro->setWordWrap(true);
    top->addWidget(intro);
    layout->addWidget(topPanel);
    auto *clientPanel = named(new QWidget(clientArea()), "clientPanel");
    layout->addWidget(clientPanel, 1);

    m_publishersModel = new PublishersModel(db, this);
    m_publishersModel->setObjectName(QStringLiteral("publishersModel"));
    m_publishersGrid = named(new QTableView(clientPanel), "publishersGrid");
    m_publishersGrid->setModel(m_publishersModel);
    m_publishersGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_publishersGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_publishersGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_publishersGrid->setShowGrid(false);
    m_publishersGrid->verticalHeader()->hide();
    m_publishersGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // The view shows the title only; the key stays hidden.
    for (int c = 0; c < m_publishersModel->columnCount(); ++c)
        m_publishersGrid->setColumnHidden(c, c != PublishersModel::DisplayNameColumn);
    // Mouse events reach the view's viewport, not the view itself, so the filter goes there; the
    // header filter lets eventFilter swallow double clicks on the header too.
    m_publishersGrid->viewport()->installEventFilter(this);
    m_publishersGrid->horizontalHeader()->installEventFilter(this);

    newButton()->setFixedWidth(65);
    deleteButton()->setFixedWidth(65);
    QPushButton *editButton = newPanelButton("editButton");
    editButton->setText(QStringLiteral("Edit"));
    editButton->setFixedWidth(65);
    bottomLayout()->insertWidget(2, editButton);
    // OK is the only way to close besides the window's close box.
    cancelButton()->hide();
    connect(newButton(), &QPushButton::clicked, this, [this] { guarded([this] { addPublisher(); }); });
    connect(editButton, &QPushButton::clicked, this, [this] { guarded([this] { editPublisher(); }); });
    connect(deleteButton(), &QPushButton::clicked, this, [this] { guarded([this] { deletePublisher(); }); });

    // The base handler does not run here: the list's actions get no hints.
    auto *fill = new QVBoxLayout(clientPanel);
    fill->setContentsMargins(4, 4, 4, 4);
    fill->addWidget(m_publishersGrid);
}

void PublishersDialog::showEvent(QShowEvent *event)
{
    NewDeleteDialog::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    // Selecting the first row gives Edit and Delete a target without a click.
    if (m_publishersModel->rowCount() > 0) {
        m_publishersGrid->selectRow(0);
        return;
    }
    // A first start leads straight into the wizard, once the list is up.
    QTimer::singleShot(0, this, [this] { guarded([this] { addPublisher(); }); });
}

int PublishersDialog::focusedRow() const
{
    const QModelIndex current = m_publishersGrid->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void PublishersDialog::focusUniqueId(int64_t uniqueId, int fallbackRow)
{
    // A negative result means the id was not found. The fallback is clamped to the last row: after
    // deleting row 4 of five, rowCount is 4 and row becomes min(4, 3) = 3. With an empty table,
    // row ends at -1 and nothing is selected.
    int row = m_publishersModel->rowOf(uniqueId);
    if (row < 0)
        row = std::min(fallbackRow, m_publishersModel->rowCount() - 1);
    if (row >= 0)
        m_publishersGrid->selectRow(row);
}

bool PublishersDialog::runWizard(PublisherWizard &wizard)
{
    // exec blocks until the wizard closes; only an accepting close counts.
    return wizard.exec() == Accepted;
}

void PublishersDialog::addPublisher()
{
    PublisherWizard wizard(this);
    if (!runWizard(wizard))
        return;
    // The 0 id and the focusedRow() argument are evaluated before the store runs, so after a
    // failed append focus falls back to the row that was focused when New was pressed.
    storeWizardValues(
        [&] {
            DataRow row(dbTable::Publishers);
            copyAccountToRecord(wizard.account(), row);
            // appendRow's returned id is focused, so the new publisher ends up selected.
            focusUniqueId(m_publishersModel->appendRow(row), focusedRow());
        },
        0, focusedRow());
}

void PublishersDialog::storeWizardValues(const std::function<void()> &store, int64_t uniqueId, int row)
{
    // The wizard's values live on while the user is asked, so a store that
    // failed for a passing reason (a busy database) can be tried again
    // instead of losing what was entered.
    for (;;) {
        try {
            store();
            return;
        } catch (const std::exception &e) {
            // Reloading makes the grid show the table as it stands after the failed write, before
            // focus is restored and the user is asked.
            m_publishersModel->reload();
            focusUniqueId(uniqueId, row);
            qCWarning(lcPublishing) << "a publisher was not stored:" << e.what();
            const std::string text = "The publisher could not be stored:" + std::string(strings::kCrLf) + strings::kCrLf
                                     + exceptionMessage(std::current_exception());
            if (showMessageBox(MessageKind::Error, text, QMessageBox::Retry | QMessageBox::Cancel) != QMessageBox::Retry)
                return;
        }
    }
}

void PublishersDialog::editPublisher()
{
    const int row = focusedRow();
    PublisherWizard wizard(this);
    // With no focused row the wizard starts from a default WizardAccount, just as for New.
    if (row >= 0) {
        const PublisherRecord &r = m_publishersModel->record(row);
        WizardAccount account;
        account.supportedApi = r.supportedApi;
        account.host = r.host;
        account.endPoint = r.endPoint;
        account.port = r.port;
        account.useHttps = r.useHttps;
        account.uName = r.uName;
        // PWD is read through the model's PasswordColumn text and SitePWD through
        // BlogManager::decodePassword, so the account holds both passwords in clear as
        // WizardAccount expects.
        account.pwd = m_publishersModel->fieldText(row, PublishersModel::PasswordColumn);
        account.siteUName = r.siteUName;
        account.sitePwd = BlogManager::decodePassword(r.sitePwd);
        account.displayName = r.displayName;
        account.url = r.url;
        account.blogAdminUrl = r.blogAdminUrl;
        account.blogId = r.blogId;
        wizard.setAccount(account);
    }
    // Taken before the wizard runs so the write targets the publisher that was focused when Edit
    // was pressed; 0 when there was none.
    const int64_t uniqueId = row >= 0 ? m_publishersModel->record(row).uniqueId : 0;
    if (!runWizard(wizard))
        return;
    storeWizardValues(
        [&] {
            DataRow changes(dbTable::Publishers);
            copyAccountToRecord(wizard.account(), changes);
            // Editing an empty table starts a new row, with the defaults of a new
            // publisher under the wizard's values.
            if (row < 0) {
                focusUniqueId(m_publishersModel->appendRow(changes), 0);
            } else {
                // editRow goes by unique id, not row index; focus returns to that id, or to the
                // old index if the id is gone.
                m_publishersModel->editRow(uniqueId, changes);
                focusUniqueId(uniqueId, row);
            }
        },
        uniqueId, row);
}

void PublishersDialog::deletePublisher()
{
    if (showMessageBox(MessageKind::Confirmation, "Confirm deletion of Publisher.", QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    const int row = focusedRow();
    if (row < 0)
        return;
    m_publishersModel->deleteRow(m_publishersModel->record(row).uniqueId);
    // When rowOf finds no id -1, the old index decides: the row that moved up into the deleted
    // one's place, or the new last row if the last one was deleted.
    focusUniqueId(-1, row);
}

void PublishersDialog::editPublisherAt(QObject *watched, const QPoint &globalPos)
{
    if (isOverGridDataCell(watched, m_publishersGrid, globalPos))
        editPublisher();
}

bool PublishersDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Every double click on the viewport or header is consumed here, including on empty space or a
    // header section; only those over a data cell go on to editing.
    if (event->type() == QEvent::MouseButtonDblClick) {
        const QPoint globalPos = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
        // The wizard is modal; run it after the click has been handled.
        QTimer::singleShot(0, this,
                           [this, watched, globalPos] { guarded([&] { editPublisherAt(watched, globalPos); }); });
        // Returning true keeps the view's own double-click handling from running.
        return true;
    }
    return NewDeleteDialog::eventFilter(watched, event);
}

bool showPublishers(SqliteDatabase *db)
{
    if (!db)
        return false;
    PublishersDialog dialog(*db, QApplication::activeWindow());
    return dialog.exec() == BaseDialog::Accepted;
}

void registerPublishingDialogs(SqliteDatabase &db)
{
    BlogDialogs dialogs;
    // The lambda keeps a reference to db, hence the header's rule that the database outlive the
    // registration. A null store gives false without a window; otherwise the list works on db, not
    // on the store passed in.
    dialogs.showPublishers = [&db](PublisherStore *publishers) { return publishers ? showPublishers(&db) : false; };
    dialogs.editProxy = editProxySettings;
    setBlogDialogs(std::move(dialogs));
    installBlogNoticeBoxes();
    registerUploadDialogs();
}

void unregisterPublishingDialogs()
{
    // An empty BlogDialogs drops the registered callbacks, including the lambda holding the
    // database reference.
    setBlogDialogs({});
}
