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
class PublisherWizard;

class PublishersDialog : public NewDeleteDialog
{
    Q_OBJECT
public:
    explicit PublishersDialog(SqliteDatabase &db, QWidget *parent = nullptr);

    void newClicked();
    void editClicked();
    void deleteClicked();
    // A double click in the grid; `sender` is the widget that received it.
    void gridDoubleClicked(QObject *sender, const QPoint &globalPos);

    // The wizard's ten result values into a row (PWD scrambled through the
    // field's text).
    static void copyWizardToRecord(const PublisherWizard &wizard, DataRow &row);
    // True when the point (in screen coordinates) is over a row of the grid
    // and the sender is the grid's cell area; headers and empty space are not.
    static bool isOverGridDataCell(QObject *sender, const QTableView *grid, const QPoint &globalPos);

    // The grid row that has the focus, -1 when none.
    int focusedRow() const;

    QWidget *topPanel = nullptr;
    QWidget *clientPanel = nullptr;
    QTableView *publishersGrid = nullptr;
    PublishersModel *publishersModel = nullptr;
    QPushButton *editButton = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Runs the wizard; true when it ended with Finish.
    bool runWizard(PublisherWizard &wizard);
    void focusUniqueId(int64_t uniqueId, int fallbackRow);
    // Runs the store; a failure is told in an error box that offers to try
    // again, and the list shows the table as it is.
    void storeWizardValues(const std::function<void()> &store, int64_t uniqueId, int row);

    bool m_shown = false;
};

// Shows the Publishers list modally on the database's Publishers table; true
// when it was closed with OK. No database: false without a window.
bool showPublishers(SqliteDatabase *db);

// Registers the Publishers list (on this database) and the Proxy Server
// dialog with the blog manager's dialog seam. The database must outlive the
// registration; unregisterPublishingDialogs() ends it.
void registerPublishingDialogs(SqliteDatabase &db);
void unregisterPublishingDialogs();
