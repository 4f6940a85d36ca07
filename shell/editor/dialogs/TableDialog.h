#pragma once
// The table dialog: the attributes of a table and of its current cell, as
// the Insert Table and Table Properties commands edit them.
#include "foundation/ui/BaseDialog.h"

#include <QColor>
#include <QComboBox>
#include <QGroupBox>

#include <initializer_list>

class QButtonGroup;
class QCheckBox;
class QFileDialog;
class QLineEdit;
class QToolButton;

// A group box of radio buttons whose item index is the checked button's
// position (-1 for none).
class RadioGroup : public QGroupBox
{
    Q_OBJECT
public:
    RadioGroup(const QString &title, std::initializer_list<const char *> items, QWidget *parent = nullptr);
    int itemIndex() const;
    void setItemIndex(int index);
    int count() const;

private:
    QButtonGroup *m_buttons = nullptr;
};

// A colour picker: the X11 colours by name, in X11 order, and any other
// colour typed as "#RRGGBB" (shown in hexadecimal). An invalid QColor is the
// colour none, shown as "Color not selected". Clearing the text makes the
// value null; editValueChanged() tells about it.
class ColorComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit ColorComboBox(QWidget *parent = nullptr);

    QColor colorValue() const { return m_color; }
    void setColorValue(const QColor &colour);
    // The text box holds no value.
    bool isNull() const { return m_null; }

signals:
    void editValueChanged();

private:
    void textEdited(const QString &text);
    void showValue();

    QColor m_color;
    bool m_null = false;
};

class TableDialog : public BaseDialog
{
    Q_OBJECT
public:
    explicit TableDialog(QWidget *parent = nullptr);

    QGroupBox *tableGroup = nullptr;
    QLineEdit *columnsEdit = nullptr;
    QLineEdit *rowsEdit = nullptr;
    QLineEdit *widthEdit = nullptr;
    QCheckBox *percentCheckBox = nullptr;
    QLineEdit *captionEdit = nullptr;
    QLineEdit *cellSpacingEdit = nullptr;
    QLineEdit *cellPaddingEdit = nullptr;
    RadioGroup *tableAlignmentGroup = nullptr;
    QGroupBox *borderGroup = nullptr;
    QLineEdit *borderWidthEdit = nullptr;
    ColorComboBox *tableBorderColorBox = nullptr;
    QGroupBox *backgroundGroup = nullptr;
    ColorComboBox *tableBackgroundColorBox = nullptr;
    QLineEdit *tableBackgroundEdit = nullptr;

    QGroupBox *cellGroup = nullptr;
    RadioGroup *cellAlignmentGroup = nullptr;
    RadioGroup *cellVerticalAlignmentGroup = nullptr;
    QCheckBox *cellNoWrapCheckBox = nullptr;
    QGroupBox *effectsGroup = nullptr;
    ColorComboBox *cellBorderColorBox = nullptr;
    ColorComboBox *cellBackgroundColorBox = nullptr;
    QLineEdit *cellBackgroundEdit = nullptr;

    QFileDialog *backgroundDialog = nullptr;

    void enableCellGroup(bool enabled);

    // The messages of an OK that the dialog refuses.
    static constexpr const char *kNoRowsOrColumns = "A table needs at least one row and one column.";
    static constexpr const char *kTooManyCells = "A table can have at most 10,000 cells.";
    // The size in the dialog is one a table can have; otherwise the message
    // why not.
    static const char *sizeProblem(int rows, int columns);

protected:
    // OK with a size the editor cannot hold shows why and keeps the dialog
    // open.
    void done(int result) override;

public:

    // Runs the picture dialog for one of the two picture edits.
    void chooseCellBackground(QLineEdit *edit);
    void tableBorderColorChanged(ColorComboBox *combo);

private:
    void buildTableGroup(QWidget *parent);
    void buildCellGroup(QWidget *parent);
    // A picture's file edit "<purpose>Edit" with its browse button
    // "<purpose>Button".
    QLineEdit *pictureEdit(const char *purpose, QWidget *parent);
    ColorComboBox *colorCombo(const char *name, QWidget *parent);
};

// The dialog of the table command that runs now; null between commands.
TableDialog *currentTableDialog();
// Made known by the table command while it runs.
void setCurrentTableDialog(TableDialog *dialog);
