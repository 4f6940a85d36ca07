#pragma once
// The Publishers list: the configured blog accounts, with New and Edit
// through the publisher wizard and Delete. Every confirmed change is written
// to the Publishers table at once, so OK only closes the list.
#include "foundation/ui/BaseDialog.h"

#include <QPoint>

#include <functional>

class DataRow;
class PublishersModel;
class QLabel;
class QTableView;
class SqliteDatabase;
class Tfrm_PLRPublisherWizard;

class Tfrm_PublishDestinations : public Tfrm_PLR_X_BaseNewDeleteDialog
{
    Q_OBJECT
public:
    explicit Tfrm_PublishDestinations(SqliteDatabase &db, QWidget *parent = nullptr);

    void bbNewClick();
    void bbEditClick();
    void bbDeleteClick();
    // A double click in the grid; `sender` is the widget that received it.
    void cxGrid1DBTableView1DblClick(QObject *sender, const QPoint &globalPos);

    // The wizard's ten result values into a row (PWD scrambled through the
    // field's text).
    static void CopyWizardToRecord(const Tfrm_PLRPublisherWizard &wizard, DataRow &row);
    // True when the point (in screen coordinates) is over a row of the grid
    // and the sender is the grid's cell area; headers and empty space are not.
    static bool IsOverGridDataCell(QObject *sender, const QTableView *grid, const QPoint &globalPos);

    // The grid row that has the focus, -1 when none.
    int focusedRow() const;

    QWidget *Panel1 = nullptr;
    QWidget *pnl_Client = nullptr;
    QTableView *cxGrid1 = nullptr;
    PublishersModel *ds_Publishers = nullptr;
    QPushButton *bbEdit = nullptr;

protected:
    void FormCreate();
    void FormShow();
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Runs the wizard; true when it ended with Finish.
    bool runWizard(Tfrm_PLRPublisherWizard &wizard);
    void focusUniqueId(int64_t uniqueId, int fallbackRow);
    // Runs the store; a failure is told in an error box that offers to try
    // again, and the list shows the table as it is.
    void storeWizardValues(const std::function<void()> &store, int64_t uniqueId, int row);

    bool m_formShown = false;
};

// Shows the Publishers list modally on the database's Publishers table; true
// when it was closed with OK. No database: false without a window.
bool ShowPublishers(SqliteDatabase *db);

// Registers the Publishers list (on this database) and the Proxy Server
// dialog with the blog manager's dialog seam. The database must outlive the
// registration; UnregisterPublishingDialogs() ends it.
void RegisterPublishingDialogs(SqliteDatabase &db);
void UnregisterPublishingDialogs();
