#pragma once
// The Publishers table as the Publishers list shows it: one grid row per
// Publishers row, in UniqueID order, every column of the table. PWD shows the
// clear password and SupportedAPI the API's name, through the data module's
// field-text functions. The model reads the database afresh on reload() and
// writes each change at once, in its own transaction.
#include "store_publishing/DataRows.h"
#include "store_publishing/blog/PublisherStore.h"

#include <QAbstractTableModel>

#include <cstdint>
#include <vector>

class SqliteDatabase;

class PublishersModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column {
        UniqueIdColumn,
        PublisherTypeColumn,
        DisplayNameColumn,
        HostColumn,
        PortColumn,
        EndPointColumn,
        BlogIdColumn,
        UserNameColumn,
        PasswordColumn,
        UrlColumn,
        SupportedApiColumn,
        BlogAdminUrlColumn,
        ColumnCount
    };

    explicit PublishersModel(SqliteDatabase &db, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    void reload();
    const PublisherRecord &record(int row) const { return m_rows.at(static_cast<size_t>(row)); }
    // The grid row of a UniqueID, -1 when there is none.
    int rowOf(int64_t uniqueId) const;
    // The text a column shows (the field's display text).
    std::string fieldText(int row, int column) const;

    // Each writes one row and reloads; a failure throws and changes nothing.
    // A new row starts from the data module's defaults; returns its UniqueID.
    int64_t appendRow(const DataRow &values);
    void editRow(int64_t uniqueId, const DataRow &values);
    void deleteRow(int64_t uniqueId);

    SqliteDatabase &database() const { return m_db; }

private:
    SqliteDatabase &m_db;
    std::vector<PublisherRecord> m_rows;
};
