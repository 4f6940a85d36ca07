#include "platform/widgets/CheckComboBox.h"

#include <QAbstractItemView>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QStylePainter>

namespace {
constexpr int kTagRole = Qt::UserRole + 1;
constexpr int kValueRole = Qt::UserRole + 2;
} // namespace

CheckComboBox::CheckComboBox(QWidget *parent)
    : QComboBox(parent)
    , m_model(new QStandardItemModel(this))
{
    setModel(m_model);
    // The plain item delegate draws each row's own tick box; the combo box's
    // menu-like delegate would mark the current row instead.
    view()->setItemDelegate(new QStyledItemDelegate(this));
    // Installed after the list's own popup filter, so it sees the mouse first.
    view()->viewport()->installEventFilter(this);
    connect(m_model, &QStandardItemModel::itemChanged, this, [this] { update(); });
}

void CheckComboBox::clearItems()
{
    m_model->clear();
}

void CheckComboBox::addCheckItem(const QString &caption, int tag, bool checked, const QString &value)
{
    auto *item = new QStandardItem(caption);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setData(checked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    item->setData(tag, kTagRole);
    if (!value.isNull())
        item->setData(value, kValueRole);
    m_model->appendRow(item);
}

int CheckComboBox::itemCount() const
{
    return m_model->rowCount();
}

QString CheckComboBox::itemCaption(int index) const
{
    return m_model->item(index)->text();
}

QString CheckComboBox::itemValue(int index) const
{
    const QVariant value = m_model->item(index)->data(kValueRole);
    return value.isValid() ? value.toString() : itemCaption(index);
}

int CheckComboBox::itemTag(int index) const
{
    return m_model->item(index)->data(kTagRole).toInt();
}

bool CheckComboBox::isChecked(int index) const
{
    return m_model->item(index)->data(Qt::CheckStateRole).toInt() == Qt::Checked;
}

void CheckComboBox::setChecked(int index, bool checked)
{
    m_model->item(index)->setData(checked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
}

QString CheckComboBox::checkedText() const
{
    QStringList names;
    for (int i = 0; i < itemCount(); ++i)
        if (isChecked(i))
            names << itemCaption(i);
    return names.join(QStringLiteral(", "));
}

void CheckComboBox::showPopup()
{
    emit initPopup();
    m_pressedRow = -1;
    QComboBox::showPopup();
}

bool CheckComboBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != view()->viewport())
        return QComboBox::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        // The click that opened the list ends (its release) inside the list,
        // but it went down on the box: only a press in the list counts.
        const auto *me = static_cast<QMouseEvent *>(event);
        const QModelIndex index = view()->indexAt(me->position().toPoint());
        m_pressedRow = me->button() == Qt::LeftButton && index.isValid() ? index.row() : -1;
        return true;
    }
    case QEvent::MouseButtonRelease: {
        // The list and its delegate see none of the clicks: one click toggles
        // one row once, wherever on the row it lands, and the list stays open.
        const auto *me = static_cast<QMouseEvent *>(event);
        const QModelIndex index = view()->indexAt(me->position().toPoint());
        if (me->button() == Qt::LeftButton && index.isValid() && index.row() == m_pressedRow)
            setChecked(index.row(), !isChecked(index.row()));
        m_pressedRow = -1;
        return true;
    }
    default:
        return QComboBox::eventFilter(watched, event);
    }
}

void CheckComboBox::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    opt.currentText = checkedText();
    painter.drawComplexControl(QStyle::CC_ComboBox, opt);
    painter.drawControl(QStyle::CE_ComboBoxLabel, opt);
}
