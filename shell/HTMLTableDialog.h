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
class TRadioGroup : public QGroupBox
{
    Q_OBJECT
public:
    TRadioGroup(const QString &title, std::initializer_list<const char *> items, QWidget *parent = nullptr);
    int ItemIndex() const;
    void setItemIndex(int index);
    int count() const;

private:
    QButtonGroup *m_buttons = nullptr;
};

// A colour picker: the X11 colours by name, in X11 order, and any other
// colour typed as "#RRGGBB" (shown in hexadecimal). An invalid QColor is the
// colour none, shown as "Color not selected". Clearing the text makes the
// value null; editValueChanged() tells about it.
class TColorComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit TColorComboBox(QWidget *parent = nullptr);

    QColor ColorValue() const { return m_color; }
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

class Tdlg_HTMLTable : public Tfrm_PLR_X_BaseDialog
{
    Q_OBJECT
public:
    explicit Tdlg_HTMLTable(QWidget *parent = nullptr);

    QGroupBox *cxgb_Table = nullptr;
    QLineEdit *EditCols = nullptr;
    QLineEdit *EditRows = nullptr;
    QLineEdit *EditWidth = nullptr;
    QCheckBox *CheckBoxPercent = nullptr;
    QLineEdit *EditCaption = nullptr;
    QLineEdit *EditCellSpacing = nullptr;
    QLineEdit *EditCellPadding = nullptr;
    TRadioGroup *cxrg_TableAlignment = nullptr;
    QGroupBox *cxGroupBox1 = nullptr;
    QLineEdit *cxme_BorderWidth = nullptr;
    TColorComboBox *cxColor_TableBorder = nullptr;
    QGroupBox *cxGroupBox2 = nullptr;
    TColorComboBox *cxColor_TableBackground = nullptr;
    QLineEdit *cxbe_TableBackground = nullptr;

    QGroupBox *cxgb_Cell = nullptr;
    TRadioGroup *cxrg_CellAlignment = nullptr;
    TRadioGroup *cxrg_CellVertAlign = nullptr;
    QCheckBox *cxcb_CellNoWrap = nullptr;
    QGroupBox *cxGroupBox3 = nullptr;
    TColorComboBox *cxColor_CellBorder = nullptr;
    TColorComboBox *cxColor_CellBG = nullptr;
    QLineEdit *cxbe_CellBackground = nullptr;

    QFileDialog *OpenDialogBackground = nullptr;

    void EnableCellGroup(bool enabled);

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
    void cxbe_CellBackgroundPropertiesButtonClick(QLineEdit *edit);
    void cxColor_TableBorderPropertiesEditValueChanged(TColorComboBox *combo);

private:
    void buildTableGroup(QWidget *parent);
    void buildCellGroup(QWidget *parent);
    QLineEdit *pictureEdit(const char *name, QWidget *parent);
    TColorComboBox *colorCombo(const char *name, QWidget *parent);
};

// The dialog of the table command that runs now; null between commands.
extern Tdlg_HTMLTable *dlg_HTMLTable;
