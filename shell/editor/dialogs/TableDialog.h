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
    // The table as the dialog shows it: its size and caption, and the
    // attributes of the table element. Numbers are what the boxes read as
    // (an empty box reads as 0); colours are invalid for none.
    struct TableValues
    {
        int columns = 0;
        int rows = 0;
        QString caption;
        int width = 0;
        bool widthInPercent = false;
        int cellSpacing = 0;
        int cellPadding = 0;
        // The position of Default, Left, Right, Center.
        int alignment = 0;
        int borderWidth = 0;
        QColor borderColor;
        QColor backgroundColor;
        QString backgroundPicture;
    };
    // The cell at the caret as the dialog shows it.
    struct CellValues
    {
        // The position of Default, left, Right, Center.
        int alignment = 0;
        // The position of Default, Top, Middle, Bottom, Baseline.
        int verticalAlignment = 0;
        bool noWrap = false;
        QColor borderColor;
        QColor backgroundColor;
        QString backgroundPicture;
    };

    explicit TableDialog(QWidget *parent = nullptr);

    TableValues tableValues() const;
    void setTableValues(const TableValues &values);
    CellValues cellValues() const;
    void setCellValues(const CellValues &values);

    // The cell's controls follow `enabled`; an inner group box keeps its own
    // state.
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

private slots:
    // Runs the picture dialog for one of the two picture edits.
    void choosePicture(QLineEdit *edit);
    // A cleared colour box holds no colour (it would otherwise read as black).
    void forgetClearedColour(ColorComboBox *combo);

private:
    void buildTableGroup(QWidget *parent);
    void buildCellGroup(QWidget *parent);
    // A picture's file edit "<purpose>Edit" with its browse button
    // "<purpose>Button".
    QLineEdit *pictureEdit(const char *purpose, QWidget *parent);
    ColorComboBox *colorCombo(const char *name, QWidget *parent);

    QGroupBox *m_tableGroup = nullptr;
    QLineEdit *m_columnsEdit = nullptr;
    QLineEdit *m_rowsEdit = nullptr;
    QLineEdit *m_widthEdit = nullptr;
    QCheckBox *m_percentCheckBox = nullptr;
    QLineEdit *m_captionEdit = nullptr;
    QLineEdit *m_cellSpacingEdit = nullptr;
    QLineEdit *m_cellPaddingEdit = nullptr;
    RadioGroup *m_tableAlignmentGroup = nullptr;
    QGroupBox *m_borderGroup = nullptr;
    QLineEdit *m_borderWidthEdit = nullptr;
    ColorComboBox *m_tableBorderColorBox = nullptr;
    QGroupBox *m_backgroundGroup = nullptr;
    ColorComboBox *m_tableBackgroundColorBox = nullptr;
    QLineEdit *m_tableBackgroundEdit = nullptr;

    QGroupBox *m_cellGroup = nullptr;
    RadioGroup *m_cellAlignmentGroup = nullptr;
    RadioGroup *m_cellVerticalAlignmentGroup = nullptr;
    QCheckBox *m_cellNoWrapCheckBox = nullptr;
    QGroupBox *m_effectsGroup = nullptr;
    ColorComboBox *m_cellBorderColorBox = nullptr;
    ColorComboBox *m_cellBackgroundColorBox = nullptr;
    QLineEdit *m_cellBackgroundEdit = nullptr;

    QFileDialog *m_backgroundDialog = nullptr;
};

// The dialog of the table command that runs now; null between commands.
TableDialog *currentTableDialog();
// Made known by the table command while it runs.
void setCurrentTableDialog(TableDialog *dialog);
