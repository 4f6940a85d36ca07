#pragma once
// The Publishers list: the configured blog accounts, with New and Edit
// through the publisher wizard and Delete. Every confirmed change is written
// to the Publishers table at once, so OK only closes the list.
#include "foundation/ui/BaseDialog.h"

#include <QPoint>

#include <functional>

class PublishersModel;
class QTableView;
class SqliteDatabase;
class PublisherWizard;

class PublishersDialog : public NewDeleteDialog
{
    Q_OBJECT
public:
    explicit PublishersDialog(SqliteDatabase &db, QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private Q_SLOTS:
    void addPublisher();
    void editPublisher();
    void deletePublisher();

private:
    // A double click edits the publisher under it; `watched` is the widget
    // that received it.
    void editPublisherAt(QObject *watched, const QPoint &globalPos);
    // The grid row that has the focus, -1 when none.
    int focusedRow() const;
    // Runs the wizard; true when it ended with Finish.
    bool runWizard(PublisherWizard &wizard);
    void focusUniqueId(int64_t uniqueId, int fallbackRow);
    // Runs the store; a failure is told in an error box that offers to try
    // again, and the list shows the table as it is.
    void storeWizardValues(const std::function<void()> &store, int64_t uniqueId, int row);

    QTableView *m_publishersGrid = nullptr;
    PublishersModel *m_publishersModel = nullptr;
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
