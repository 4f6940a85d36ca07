/*
 * Presents the Publishers rows as a flat table model. reload() replaces the cached vector of
 * records inside a model reset, and data() turns the text from fieldText() into Unicode for
 * display. appendRow, editRow and deleteRow write straight to the database and then call reload(),
 * so the cache and the grid are rebuilt from the table rather than patched. A grid row is only a
 * position in that vector, so after any change a record is found again by its UniqueID through
 * rowOf().
 */
#include "store_publishing/ui/PublishersModel.h"

#include "foundation/Schema.h"
#include "platform/text/Cp1252.h"
#include "platform/text/StringUtils.h"
#include "platform/database/SqliteDatabase.h"

#include <array>

namespace {

// Column labels in Column enum order, indexed by section in headerData.
constexpr std::array<const char *, PublishersModel::ColumnCount> kColumnNames{"UniqueID",     "PublisherType",
                                                                              "DisplayName",  "Host",
                                                                              "Port",         "EndPoint",
                                                                              "BlogID",       "UName",
                                                                              "PWD",          "URL",
                                                                              "SupportedAPI", "BlogAdminURL"};

} // namespace

PublishersModel::PublishersModel(SqliteDatabase &db, QObject *parent)
    : QAbstractTableModel(parent)
    , m_db(db)
{
    // Filled at construction, so a view attached right away already sees the rows.
    reload();
}

int PublishersModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int PublishersModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

std::string PublishersModel::fieldText(int row, int column) const
{
    // record() uses vector::at, so a row outside the cache throws std::out_of_range rather than
    // reading past the end.
    const PublisherRecord &r = record(row);
    switch (column) {
    case UniqueIdColumn:
        return std::to_string(r.uniqueId);
    case PublisherTypeColumn:
        return std::to_string(r.publisherType);
    case DisplayNameColumn:
        return r.displayName;
    case HostColumn:
        return r.host;
    case PortColumn:
        return std::to_string(r.port);
    case EndPointColumn:
        return r.endPoint;
    case BlogIdColumn:
        return r.blogId;
    case UserNameColumn:
        return r.uName;
    case PasswordColumn:
        return passwordText(r.pwd);
    case UrlColumn:
        return r.url;
    case SupportedApiColumn:
        return supportedApiText(int64_t{r.supportedApi});
    case BlogAdminUrlColumn:
        return r.blogAdminUrl;
    // A column outside the enum shows as an empty cell.
    default:
        return {};
    }
}

QVariant PublishersModel::data(const QModelIndex &index, int role) const
{
    // Only DisplayRole carries text; other roles and stale rows get an empty QVariant.
    if (!index.isValid() || index.row() >= rowCount() || role != Qt::DisplayRole)
        return {};
    return cp1252::toUnicode(fieldText(index.row(), index.column()));
}

QVariant PublishersModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount)
        return {};
    // The display-name column is headed "Publishers" instead of its field name.
    if (section == DisplayNameColumn)
        return QStringLiteral("Publishers");
    return QString::fromLatin1(kColumnNames[static_cast<size_t>(section)]);
}

void PublishersModel::reload()
{
    // The reset brackets the swap, so attached views drop every index and selection into the old
    // vector.
    beginResetModel();
    m_rows = SqlitePublisherStore(m_db).listPublishers();
    endResetModel();
}

int PublishersModel::rowOf(int64_t uniqueId) const
{
    // Linear scan; the first match wins. For example, with UniqueIDs 7, 9, 12 cached, rowOf(9)
    // gives 1 and rowOf(5) gives -1.
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].uniqueId == uniqueId)
            return static_cast<int>(i);
    return -1;
}

int64_t PublishersModel::appendRow(const DataRow &values)
{
    // The new row starts from the table's defaults; each field given in values then overwrites its
    // default.
    DataRow row = doNewRecord(dbTable::Publishers);
    for (const auto &[column, value] : values.fields())
        row.set(column, value);
    // Read before the move below, since row is no longer usable afterwards; a UniqueID passed in
    // values has already replaced the default here.
    const int64_t id = row.asInt(dbField::UniqueID);
    postNewRow(m_db, std::move(row));
    reload();
    return id;
}

void PublishersModel::editRow(int64_t uniqueId, const DataRow &values)
{
    postEditedRow(m_db, values, uniqueId);
    reload();
}

void PublishersModel::deleteRow(int64_t uniqueId)
{
    // When no row has that UniqueID, the DELETE removes nothing and the reload leaves the list as
    // it was.
    withTransaction(m_db, [&] {
        SqliteStatement s(m_db, "DELETE FROM Publishers WHERE UniqueID = ?");
        s.bindInt(1, uniqueId);
        s.execute();
    });
    reload();
}
