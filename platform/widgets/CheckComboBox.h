#pragma once
// A drop-down list whose items carry check marks; the edit text shows the
// captions of the checked items joined with ", ". Each item has an integer tag
// and may carry a value apart from the caption it shows.
#include <QComboBox>

class QStandardItemModel;

class CheckComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit CheckComboBox(QWidget *parent = nullptr);

    void clearItems();
    void addCheckItem(const QString &caption, int tag, bool checked = false, const QString &value = {});
    int itemCount() const;
    QString itemCaption(int index) const;
    // What the item stands for where it is sent on: the value it was added
    // with, else its caption.
    QString itemValue(int index) const;
    int itemTag(int index) const;
    bool isChecked(int index) const;
    void setChecked(int index, bool checked);
    // The text shown in the box: the checked captions joined with ", ".
    QString checkedText() const;

    void showPopup() override;

signals:
    // Before the list drops down, so that its items can be loaded then.
    void initPopup();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QStandardItemModel *m_model;
    // The row a mouse button went down on inside the open list, -1 for none:
    // only a press and release on one row toggles it.
    int m_pressedRow = -1;
};
