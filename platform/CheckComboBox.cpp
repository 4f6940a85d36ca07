/*
 * A combo box whose rows are checkable items in its own QStandardItemModel, each carrying an
 * integer tag. The closed box shows the checked captions joined by commas. A release on the list's
 * viewport is caught by the event filter, which toggles that row and sets m_keepOpen, so the
 * hidePopup that follows the click is swallowed once. itemChanged repaints the box so the label
 * follows the marks.
 */
#include "platform/CheckComboBox.h"

#include <QAbstractItemView>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QStylePainter>

namespace {
// Each item keeps its tag under this role, beside its check state.
constexpr int kTagRole = Qt::UserRole + 1;
}

CheckComboBox::CheckComboBox(QWidget *parent) : QComboBox(parent), m_model(new QStandardItemModel(this))
{
    setModel(m_model);
    // Mouse releases on the list arrive at the viewport, not at the view.
    view()->viewport()->installEventFilter(this);
    connect(m_model, &QStandardItemModel::itemChanged, this, [this] { update(); });
}

void CheckComboBox::clearItems() { m_model->clear(); }

void CheckComboBox::addCheckItem(const QString &caption, int tag, bool checked)
{
    auto *item = new QStandardItem(caption);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setData(checked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    item->setData(tag, kTagRole);
    m_model->appendRow(item);
}

int CheckComboBox::itemCount() const { return m_model->rowCount(); }

// The index must be below itemCount(); the item is used without a check.
QString CheckComboBox::itemCaption(int index) const { return m_model->item(index)->text(); }

int CheckComboBox::itemTag(int index) const { return m_model->item(index)->data(kTagRole).toInt(); }

bool CheckComboBox::isChecked(int index) const
{
    // A partially checked item counts as unchecked.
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
    // Checked "A" and "C" give "A, C"; none checked gives an empty label.
    return names.join(QStringLiteral(", "));
}

void CheckComboBox::showPopup()
{
    // Emitted before the list opens, so receivers can refill or re-mark items.
    emit initPopup();
    QComboBox::showPopup();
}

void CheckComboBox::hidePopup()
{
    // A click on an item toggles its mark and keeps the list open.
    if (m_keepOpen) {
        // The flag holds for one call only; the next hidePopup closes the list.
        m_keepOpen = false;
        return;
    }
    QComboBox::hidePopup();
}

bool CheckComboBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == view()->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const auto *me = static_cast<QMouseEvent *>(event);
        const QModelIndex index = view()->indexAt(me->position().toPoint());
        if (index.isValid()) {
            setChecked(index.row(), !isChecked(index.row()));
            m_keepOpen = true;
        }
    }
    // The event is not consumed, so the base class still handles the release.
    return QComboBox::eventFilter(watched, event);
}

void CheckComboBox::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    // The label shows the checked captions instead of the current item.
    opt.currentText = checkedText();
    painter.drawComplexControl(QStyle::CC_ComboBox, opt);
    painter.drawControl(QStyle::CE_ComboBoxLabel, opt);
}
