#include "store_publishing/ui/PublishersDialog.h"
#include "store_publishing/ui/UploadFileDialog.h"

#include "foundation/Schema.h"
#include "platform/ErrorHandling.h"
#include "platform/MessageService.h"
#include "platform/Rtl.h"
#include "platform/SqliteDatabase.h"
#include "store_publishing/BlogManager.h"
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

} // namespace

Tfrm_PublishDestinations::Tfrm_PublishDestinations(SqliteDatabase &db, QWidget *parent)
    : Tfrm_PLR_X_BaseNewDeleteDialog(parent)
{
    setObjectName(QStringLiteral("frm_PublishDestinations"));
    setWindowTitle(QStringLiteral("Publishers"));
    resize(357, 388);

    auto *layout = new QVBoxLayout(ClientArea());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    Panel1 = named(new QWidget(ClientArea()), "Panel1");
    Panel1->setFixedHeight(41);
    auto *top = new QVBoxLayout(Panel1);
    auto *intro = new QLabel(QStringLiteral("This is where you configure the destinations you want to publish to."), Panel1);
    intro->setWordWrap(true);
    top->addWidget(intro);
    layout->addWidget(Panel1);
    pnl_Client = named(new QWidget(ClientArea()), "pnl_Client");
    layout->addWidget(pnl_Client, 1);

    ds_Publishers = new PublishersModel(db, this);
    cxGrid1 = named(new QTableView(pnl_Client), "cxGrid1");
    cxGrid1->setModel(ds_Publishers);
    cxGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    cxGrid1->setShowGrid(false);
    cxGrid1->verticalHeader()->hide();
    cxGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // The view shows the title only; the key stays hidden.
    for (int c = 0; c < ds_Publishers->columnCount(); ++c)
        cxGrid1->setColumnHidden(c, c != PublishersModel::colDisplayName);
    cxGrid1->viewport()->installEventFilter(this);
    cxGrid1->horizontalHeader()->installEventFilter(this);

    bbNew->setFixedWidth(65);
    bbDelete->setFixedWidth(65);
    bbEdit = NewPanelButton("bbEdit");
    bbEdit->setText(QStringLiteral("Edit"));
    bbEdit->setFixedWidth(65);
    BottomLayout()->insertWidget(2, bbEdit);
    // OK is the only way to close besides the window's close box.
    bb_Cancel->hide();
    connect(bbNew, &QPushButton::clicked, this, [this] { guarded([this] { bbNewClick(); }); });
    connect(bbEdit, &QPushButton::clicked, this, [this] { guarded([this] { bbEditClick(); }); });
    connect(bbDelete, &QPushButton::clicked, this, [this] { guarded([this] { bbDeleteClick(); }); });

    FormCreate();
}

void Tfrm_PublishDestinations::FormCreate()
{
    // The base handler does not run here: the list's actions get no hints.
    auto *fill = new QVBoxLayout(pnl_Client);
    fill->setContentsMargins(4, 4, 4, 4);
    fill->addWidget(cxGrid1);
}

void Tfrm_PublishDestinations::showEvent(QShowEvent *event)
{
    Tfrm_PLR_X_BaseNewDeleteDialog::showEvent(event);
    if (!m_formShown) {
        m_formShown = true;
        FormShow();
    }
}

void Tfrm_PublishDestinations::FormShow()
{
    if (ds_Publishers->rowCount() > 0) {
        cxGrid1->selectRow(0);
        return;
    }
    // A first start leads straight into the wizard, once the list is up.
    QTimer::singleShot(0, this, [this] { guarded([this] { bbNewClick(); }); });
}

int Tfrm_PublishDestinations::focusedRow() const
{
    const QModelIndex current = cxGrid1->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void Tfrm_PublishDestinations::focusUniqueId(int64_t uniqueId, int fallbackRow)
{
    int row = ds_Publishers->rowOf(uniqueId);
    if (row < 0)
        row = std::min(fallbackRow, ds_Publishers->rowCount() - 1);
    if (row >= 0)
        cxGrid1->selectRow(row);
}

bool Tfrm_PublishDestinations::runWizard(Tfrm_PLRPublisherWizard &wizard)
{
    return wizard.exec() == mrOk;
}

void Tfrm_PublishDestinations::CopyWizardToRecord(const Tfrm_PLRPublisherWizard &wizard, DataRow &row)
{
    row.set(dbField::SupportedAPI, int64_t{wizard.SupportedAPI});
    row.set(dbField::Host, wizard.Host);
    row.set(dbField::EndPoint, wizard.EndPoint);
    row.set(dbField::Port, int64_t{wizard.Port});
    row.set(dbField::UName, wizard.UName);
    row.set(dbField::PWD, tbl_PublishersPWDSetText(wizard.PWD));
    row.set(dbField::DisplayName, wizard.DisplayName);
    row.set(dbField::URL, wizard.URL);
    row.set(dbField::BlogAdminURL, wizard.BlogAdminURL);
    row.set(dbField::BlogID, wizard.BlogID);
}

void Tfrm_PublishDestinations::bbNewClick()
{
    Tfrm_PLRPublisherWizard wizard(this);
    if (!runWizard(wizard))
        return;
    storeWizardValues([&] {
        DataRow row(dbTable::Publishers);
        CopyWizardToRecord(wizard, row);
        focusUniqueId(ds_Publishers->appendRow(row), focusedRow());
    }, 0, focusedRow());
}

void Tfrm_PublishDestinations::storeWizardValues(const std::function<void()> &store, int64_t uniqueId, int row)
{
    // The wizard's values live on while the user is asked, so a store that
    // failed for a passing reason (a busy database) can be tried again
    // instead of losing what was entered.
    for (;;) {
        try {
            store();
            return;
        } catch (const std::exception &e) {
            ds_Publishers->reload();
            focusUniqueId(uniqueId, row);
            qCWarning(lcPublishing) << "a publisher was not stored:" << e.what();
            const std::string text = "The publisher could not be stored:" + std::string(rtl::CRLF) + rtl::CRLF
                                     + exceptionMessage(std::current_exception());
            if (messageDlg(MsgKind::Error, text, MbRetry | MbCancel) != MsgResult::Retry)
                return;
        }
    }
}

void Tfrm_PublishDestinations::bbEditClick()
{
    const int row = focusedRow();
    Tfrm_PLRPublisherWizard wizard(this);
    if (row >= 0) {
        const PublisherRecord &r = ds_Publishers->record(row);
        wizard.SupportedAPI = r.SupportedAPI;
        wizard.Host = r.Host;
        wizard.EndPoint = r.EndPoint;
        wizard.Port = r.Port;
        wizard.UName = r.UName;
        wizard.PWD = ds_Publishers->fieldText(row, PublishersModel::colPWD);
        wizard.DisplayName = r.DisplayName;
        wizard.URL = r.URL;
        wizard.BlogAdminURL = r.BlogAdminURL;
        wizard.BlogID = r.BlogID;
    }
    const int64_t uniqueId = row >= 0 ? ds_Publishers->record(row).UniqueID : 0;
    if (!runWizard(wizard))
        return;
    storeWizardValues([&] {
        DataRow changes(dbTable::Publishers);
        CopyWizardToRecord(wizard, changes);
        // Editing an empty table starts a new row, with the defaults of a new
        // publisher under the wizard's values.
        if (row < 0) {
            focusUniqueId(ds_Publishers->appendRow(changes), 0);
        } else {
            ds_Publishers->editRow(uniqueId, changes);
            focusUniqueId(uniqueId, row);
        }
    }, uniqueId, row);
}

void Tfrm_PublishDestinations::bbDeleteClick()
{
    if (messageDlg(MsgKind::Confirmation, "Confirm deletion of Publisher.", MbYes | MbNo) != MsgResult::Yes)
        return;
    const int row = focusedRow();
    if (row < 0)
        return;
    ds_Publishers->deleteRow(ds_Publishers->record(row).UniqueID);
    focusUniqueId(-1, row);
}

bool Tfrm_PublishDestinations::IsOverGridDataCell(QObject *sender, const QTableView *grid, const QPoint &globalPos)
{
    if (!grid || sender != grid->viewport())
        return false;
    const QPoint local = grid->viewport()->mapFromGlobal(globalPos);
    return grid->indexAt(local).isValid();
}

void Tfrm_PublishDestinations::cxGrid1DBTableView1DblClick(QObject *sender, const QPoint &globalPos)
{
    if (IsOverGridDataCell(sender, cxGrid1, globalPos))
        bbEditClick();
}

bool Tfrm_PublishDestinations::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        const QPoint globalPos = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
        // The wizard is modal; run it after the click has been handled.
        QTimer::singleShot(0, this, [this, watched, globalPos] {
            guarded([&] { cxGrid1DBTableView1DblClick(watched, globalPos); });
        });
        return true;
    }
    return Tfrm_PLR_X_BaseNewDeleteDialog::eventFilter(watched, event);
}

bool ShowPublishers(SqliteDatabase *db)
{
    if (!db)
        return false;
    Tfrm_PublishDestinations dialog(*db, QApplication::activeWindow());
    return dialog.exec() == Tfrm_PLR_X_BaseDialog::mrOk;
}

void RegisterPublishingDialogs(SqliteDatabase &db)
{
    BlogDialogs dialogs;
    dialogs.showPublishers = [&db](PublisherStore *publishers) { return publishers ? ShowPublishers(&db) : false; };
    dialogs.editProxy = EditProxySettings;
    setBlogDialogs(std::move(dialogs));
    RegisterUploadDialogs();
}

void UnregisterPublishingDialogs() { setBlogDialogs({}); }
