/*
 * Builds the table properties dialog: a table panel and a cell panel of digit-only edits, radio
 * groups, colour boxes and picture edits, read and written as whole value structs. RadioGroup
 * turns the checked radio button into its position. ColorComboBox holds a colour that comes from a
 * list item, a typed hex value, an X11 name, or none; its editValueChanged signal lets the dialog
 * turn a cleared box into no colour. OK goes through a size check that can refuse it and keep the
 * dialog open. A file-level pointer, set and read through two free functions, records the dialog
 * of the running table command.
 */
#include "shell/editor/dialogs/TableDialog.h"

#include "platform/text/Cp1252.h"
#include "platform/widgets/MessageService.h"
#include "platform/text/StringUtils.h"
#include "platform/editing/HtmlEditor.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// A raw pointer that owns nothing; it is null until setCurrentTableDialog stores a dialog, and
// then holds whatever was stored last.
TableDialog *g_currentTableDialog = nullptr;

// One entry of the colour table: the name, which is both shown and compared, and the colour as
// 0xRRGGBB, so 0x0000FF is blue 255 with red and green 0.
struct X11Colour
{
    const char *name;
    unsigned rgb;
};

// The named colours of the X11 colour database, in its order (the numbered
// variants and the names with blanks left out).
const X11Colour kX11Colours[] = {
    {"snow", 0xFFFAFA},
    {"GhostWhite", 0xF8F8FF},
    {"WhiteSmoke", 0xF5F5F5},
    {"gainsboro", 0xDCDCDC},
    {"FloralWhite", 0xFFFAF0},
    {"OldLace", 0xFDF5E6},
    {"linen", 0xFAF0E6},
    {"AntiqueWhite", 0xFAEBD7},
    {"PapayaWhip", 0xFFEFD5},
    {"BlanchedAlmond", 0xFFEBCD},
    {"bisque", 0xFFE4C4},
    {"PeachPuff", 0xFFDAB9},
    {"NavajoWhite", 0xFFDEAD},
    {"moccasin", 0xFFE4B5},
    {"cornsilk", 0xFFF8DC},
    {"ivory", 0xFFFFF0},
    {"LemonChiffon", 0xFFFACD},
    {"seashell", 0xFFF5EE},
    {"honeydew", 0xF0FFF0},
    {"MintCream", 0xF5FFFA},
    {"azure", 0xF0FFFF},
    {"AliceBlue", 0xF0F8FF},
    {"lavender", 0xE6E6FA},
    {"LavenderBlush", 0xFFF0F5},
    {"MistyRose", 0xFFE4E1},
    {"white", 0xFFFFFF},
    {"black", 0x000000},
    {"DarkSlateGray", 0x2F4F4F},
    {"DarkSlateGrey", 0x2F4F4F},
    {"DimGray", 0x696969},
    {"DimGrey", 0x696969},
    {"SlateGray", 0x708090},
    {"SlateGrey", 0x708090},
    {"LightSlateGray", 0x778899},
    {"LightSlateGrey", 0x778899},
    {"gray", 0xBEBEBE},
    {"grey", 0xBEBEBE},
    {"LightGrey", 0xD3D3D3},
    {"LightGray", 0xD3D3D3},
    {"MidnightBlue", 0x191970},
    {"navy", 0x000080},
    {"NavyBlue", 0x000080},
    {"CornflowerBlue", 0x6495ED},
    {"DarkSlateBlue", 0x483D8B},
    {"SlateBlue", 0x6A5ACD},
    {"MediumSlateBlue", 0x7B68EE},
    {"LightSlateBlue", 0x8470FF},
    {"MediumBlue", 0x0000CD},
    {"RoyalBlue", 0x4169E1},
    {"blue", 0x0000FF},
    {"DodgerBlue", 0x1E90FF},
    {"DeepSkyBlue", 0x00BFFF},
    {"SkyBlue", 0x87CEEB},
    {"LightSkyBlue", 0x87CEFA},
    {"SteelBlue", 0x4682B4},
    {"LightSteelBlue", 0xB0C4DE},
    {"LightBlue", 0xADD8E6},
    {"PowderBlue", 0xB0E0E6},
    {"PaleTurquoise", 0xAFEEEE},
    {"DarkTurquoise", 0x00CED1},
    {"MediumTurquoise", 0x48D1CC},
    {"turquoise", 0x40E0D0},
    {"cyan", 0x00FFFF},
    {"LightCyan", 0xE0FFFF},
    {"CadetBlue", 0x5F9EA0},
    {"MediumAquamarine", 0x66CDAA},
    {"aquamarine", 0x7FFFD4},
    {"DarkGreen", 0x006400},
    {"DarkOliveGreen", 0x556B2F},
    {"DarkSeaGreen", 0x8FBC8F},
    {"SeaGreen", 0x2E8B57},
    {"MediumSeaGreen", 0x3CB371},
    {"LightSeaGreen", 0x20B2AA},
    {"PaleGreen", 0x98FB98},
    {"SpringGreen", 0x00FF7F},
    {"LawnGreen", 0x7CFC00},
    {"green", 0x00FF00},
    {"chartreuse", 0x7FFF00},
    {"MediumSpringGreen", 0x00FA9A},
    {"GreenYellow", 0xADFF2F},
    {"LimeGreen", 0x32CD32},
    {"YellowGreen", 0x9ACD32},
    {"ForestGreen", 0x228B22},
    {"OliveDrab", 0x6B8E23},
    {"DarkKhaki", 0xBDB76B},
    {"khaki", 0xF0E68C},
    {"PaleGoldenrod", 0xEEE8AA},
    {"LightGoldenrodYellow", 0xFAFAD2},
    {"LightYellow", 0xFFFFE0},
    {"yellow", 0xFFFF00},
    {"gold", 0xFFD700},
    {"LightGoldenrod", 0xEEDD82},
    {"goldenrod", 0xDAA520},
    {"DarkGoldenrod", 0xB8860B},
    {"RosyBrown", 0xBC8F8F},
    {"IndianRed", 0xCD5C5C},
    {"SaddleBrown", 0x8B4513},
    {"sienna", 0xA0522D},
    {"peru", 0xCD853F},
    {"burlywood", 0xDEB887},
    {"beige", 0xF5F5DC},
    {"wheat", 0xF5DEB3},
    {"SandyBrown", 0xF4A460},
    {"tan", 0xD2B48C},
    {"chocolate", 0xD2691E},
    {"firebrick", 0xB22222},
    {"brown", 0xA52A2A},
    {"DarkSalmon", 0xE9967A},
    {"salmon", 0xFA8072},
    {"LightSalmon", 0xFFA07A},
    {"orange", 0xFFA500},
    {"DarkOrange", 0xFF8C00},
    {"coral", 0xFF7F50},
    {"LightCoral", 0xF08080},
    {"tomato", 0xFF6347},
    {"OrangeRed", 0xFF4500},
    {"red", 0xFF0000},
    {"HotPink", 0xFF69B4},
    {"DeepPink", 0xFF1493},
    {"pink", 0xFFC0CB},
    {"LightPink", 0xFFB6C1},
    {"PaleVioletRed", 0xDB7093},
    {"maroon", 0xB03060},
    {"MediumVioletRed", 0xC71585},
    {"VioletRed", 0xD02090},
    {"magenta", 0xFF00FF},
    {"violet", 0xEE82EE},
    {"plum", 0xDDA0DD},
    {"orchid", 0xDA70D6},
    {"MediumOrchid", 0xBA55D3},
    {"DarkOrchid", 0x9932CC},
    {"DarkViolet", 0x9400D3},
    {"BlueViolet", 0x8A2BE2},
    {"purple", 0xA020F0},
    {"MediumPurple", 0x9370DB},
    {"thistle", 0xD8BFD8},
    {"DebianRed", 0xD70751},
    {"DarkGrey", 0xA9A9A9},
    {"DarkGray", 0xA9A9A9},
    {"DarkBlue", 0x00008B},
    {"DarkCyan", 0x008B8B},
    {"DarkMagenta", 0x8B008B},
    {"DarkRed", 0x8B0000},
    {"LightGreen", 0x90EE90},
};

// Makes the 16 by 12 icon beside each list item: filled with the colour and outlined in black on
// its edge pixels (width - 1, height - 1), so light colours such as white stay visible in the
// list.
QIcon swatch(const QColor &colour)
{
    QPixmap pixmap(16, 12);
    pixmap.fill(colour);
    QPainter painter(&pixmap);
    painter.setPen(Qt::black);
    painter.drawRect(0, 0, pixmap.width() - 1, pixmap.height() - 1);
    return QIcon(pixmap);
}

// A colour from "#RRGGBB" or an X11 name (ignoring case); invalid otherwise.
QColor parseColour(const QString &text)
{
    // Only a hash followed by exactly six characters is read as hex, e.g. "#FF8000" gives
    // 0xFF8000; "#FFF" has size 4, skips this branch, matches no name and so yields an invalid
    // colour.
    const QString t = text.trimmed();
    if (t.startsWith(QLatin1Char('#')) && t.size() == 7) {
        bool ok = false;
        const unsigned rgb = t.mid(1).toUInt(&ok, 16);
        return ok ? QColor::fromRgb(rgb) : QColor();
    }
    // Names are tried in table order and the first match wins; spelling pairs such as gray and
    // grey carry the same value, so either gives the same colour.
    for (const X11Colour &c : kX11Colours)
        if (t.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0)
            return QColor::fromRgb(c.rgb);
    return {};
}

// Sets the object name and hands the same pointer back, so a widget can be built, named and stored
// in one expression.
template<typename W>
W *withName(W *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// A masked edit of up to `digits` digits; blank input is allowed.
// What a number box reads as: an empty box is 0.
int numberIn(const QLineEdit *edit)
{
    // The text goes through CP-1252 into strings::toInt32; anything it gives no value for, an
    // empty box included, reads as 0, so an emptied Rows box counts as zero rows in the size
    // check.
    return strings::toInt32(cp1252::fromUnicode(edit->text())).value_or(0);
}

QString numberText(int n)
{
    // Plain decimal text, so 0 shows as "0" rather than as an empty box.
    return QString::number(n);
}

// The validator accepts 0 to `digits` digits, so with 3 the edit takes "" through "999" and
// refuses signs and letters as they are typed; the validator is parented to the edit and is
// deleted with it. `value` is the starting text.
QLineEdit *digitsEdit(const char *name, int digits, const char *value)
{
    auto *edit = withName(new QLineEdit(QString::fromLatin1(value)), name);
    edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,%1}").arg(digits)), edit));
    edit->setMaximumWidth(60);
    return edit;
}

} // namespace

// The dialog stored last by setCurrentTableDialog, or null if none was stored.
TableDialog *currentTableDialog()
{
    return g_currentTableDialog;
}

void setCurrentTableDialog(TableDialog *dialog)
{
    g_currentTableDialog = dialog;
}

// ---------------------------------------------------------------------------

RadioGroup::RadioGroup(const QString &title, std::initializer_list<const char *> items, QWidget *parent)
    : QGroupBox(title, parent)
    , m_buttons(new QButtonGroup(this))
{
    auto *layout = new QVBoxLayout(this);
    // Ids follow the order of `items` from 0, so a button's id is its position and checkedId()
    // reads as that position; e.g. Right in Default, Left, Right, Center has id 2. No button
    // starts out checked.
    int id = 0;
    for (const char *item : items) {
        auto *button = new QRadioButton(QString::fromLatin1(item), this);
        m_buttons->addButton(button, id++);
        layout->addWidget(button);
    }
}

int RadioGroup::itemIndex() const
{
    // QButtonGroup gives -1 while no button is checked.
    return m_buttons->checkedId();
}

void RadioGroup::setItemIndex(int index)
{
    // In an exclusive group, checking one button unchecks the one checked before it.
    if (QAbstractButton *button = m_buttons->button(index)) {
        button->setChecked(true);
        return;
    }
    // No item: none checked.
    m_buttons->setExclusive(false);
    // An exclusive group will not let its checked button be unchecked, so exclusivity is turned
    // off while every button is cleared and turned back on afterwards; e.g. index -1, or 5 in a
    // four-button group, leaves no button checked.
    for (QAbstractButton *b : m_buttons->buttons())
        b->setChecked(false);
    m_buttons->setExclusive(true);
}

int RadioGroup::count() const
{
    // The number of buttons, which is one past the largest index setItemIndex can check.
    return static_cast<int>(m_buttons->buttons().size());
}

// ---------------------------------------------------------------------------

ColorComboBox::ColorComboBox(QWidget *parent)
    : QComboBox(parent)
{
    setEditable(true);
    // NoInsert stops typed text from becoming a new list item; a typed colour lives only in
    // m_color.
    setInsertPolicy(QComboBox::NoInsert);
    setMaxVisibleItems(16);
    // Each item carries its QColor as item data, which the activated handler reads back and
    // showValue compares against.
    for (const X11Colour &c : kX11Colours) {
        const QColor colour = QColor::fromRgb(c.rgb);
        addItem(swatch(colour), QString::fromLatin1(c.name), colour);
    }
    lineEdit()->setPlaceholderText(QStringLiteral("Color not selected"));
    // Picking a list entry always gives a real colour, so it also clears the null state.
    connect(this, &QComboBox::activated, this, [this](int index) {
        m_color = itemData(index).value<QColor>();
        m_null = false;
        emit editValueChanged();
    });
    // Every keystroke goes to textEdited, which only takes text that is blank or already a
    // complete colour.
    connect(lineEdit(), &QLineEdit::textEdited, this, &ColorComboBox::textEdited);
    // Text that names no colour falls back to the value.
    connect(lineEdit(), &QLineEdit::editingFinished, this, [this] {
        // After typing "blu" and leaving the box, the box goes back to the last colour, because
        // "blu" never replaced it; a cleared box stays empty.
        if (!m_null)
            showValue();
    });
    // m_color starts as an invalid QColor, so the box opens with no item selected and shows the
    // placeholder.
    showValue();
}

void ColorComboBox::setColorValue(const QColor &colour)
{
    // The colour is rebuilt as an opaque RGB colour, the same way as the list items, so that the
    // == comparison in showValue can match an item; an invalid colour stays invalid and means
    // none.
    m_color = colour.isValid() ? QColor::fromRgb(colour.rgb()) : QColor();
    m_null = false;
    showValue();
}

void ColorComboBox::textEdited(const QString &text)
{
    // Blank text, including text of only spaces, marks the box null but leaves m_color as it was;
    // forgetClearedColour in the dialog turns that into no colour.
    if (text.trimmed().isEmpty()) {
        m_null = true;
        emit editValueChanged();
        return;
    }
    // Partial text such as "#12" or "re" parses to an invalid colour and changes nothing, so the
    // value stays at the last complete colour typed or chosen.
    const QColor colour = parseColour(text);
    if (colour.isValid()) {
        m_color = colour;
        m_null = false;
        emit editValueChanged();
    }
}

void ColorComboBox::showValue()
{
    // No colour means no current item and an empty edit, so the placeholder shows.
    if (!m_color.isValid()) {
        setCurrentIndex(-1);
        setEditText({});
        return;
    }
    // The first equal item wins, so a colour with two names, such as 0x2F4F4F for DarkSlateGray
    // and DarkSlateGrey, shows the name listed first.
    for (int i = 0; i < count(); ++i) {
        if (itemData(i).value<QColor>() == m_color) {
            setCurrentIndex(i);
            return;
        }
    }
    // A colour that is not in the list shows as upper-case hex, e.g. 0x12ab34 as "#12AB34".
    setCurrentIndex(-1);
    setEditText(m_color.name(QColor::HexRgb).toUpper());
}

// ---------------------------------------------------------------------------

TableDialog::TableDialog(QWidget *parent)
    : BaseDialog(parent)
{
    setObjectName(QStringLiteral("TableDialog"));
    setWindowTitle(QStringLiteral("Table Properties"));
    setSizeGripEnabled(false);
    // Only the height is set here; the width stays as it was.
    resize(width(), 388);
    setOkIsDefault(true);
    setCancelOnEscape(true);

    // One file dialog serves both picture edits, so the state it keeps as an object carries over
    // from one browse to the next.
    m_backgroundDialog = withName(new QFileDialog(this), "backgroundDialog");
    m_backgroundDialog->setNameFilter(QStringLiteral("*.jpg;*.png;*.gif (*.jpg *.png *.gif)"));
    m_backgroundDialog->setFileMode(QFileDialog::ExistingFile);
    m_backgroundDialog->setAcceptMode(QFileDialog::AcceptOpen);
    m_backgroundDialog->setOption(QFileDialog::DontUseNativeDialog);

    // The builders create m_tableGroup and m_cellGroup, so they must run before the groups are
    // added to the layout; the equal stretch of 1 splits the width between the two.
    auto *client = new QHBoxLayout(clientArea());
    buildTableGroup(clientArea());
    buildCellGroup(clientArea());
    client->addWidget(m_tableGroup, 1);
    client->addWidget(m_cellGroup, 1);

    // The keys start in the first field (the rows), not on a button.
    m_rowsEdit->setFocus();
    fillMissingHints();
}

void TableDialog::buildTableGroup(QWidget *parent)
{
    m_tableGroup = withName(new QGroupBox(QStringLiteral("Table"), parent), "tableGroup");
    auto *grid = new QGridLayout(m_tableGroup);
    int row = 0;
    // `labelled` puts a caption in column 0, the control in column 1 and an optional extra in
    // column 2, then moves `row` on; it captures `row` by reference, so the group boxes added
    // after it continue from the next free row.
    const auto labelled = [&](const char *caption, QWidget *w, QWidget *extra = nullptr) {
        grid->addWidget(new QLabel(QString::fromLatin1(caption), m_tableGroup), row, 0);
        grid->addWidget(w, row, 1);
        if (extra)
            grid->addWidget(extra, row, 2);
        ++row;
    };
    // Defaults for a new table are 2 columns, 3 rows, width 100 with % ticked, and spacing and
    // padding 1; most number boxes take up to three digits (999), and width takes four (9999).
    m_columnsEdit = digitsEdit("columnsEdit", 3, "2");
    m_rowsEdit = digitsEdit("rowsEdit", 3, "3");
    m_widthEdit = digitsEdit("widthEdit", 4, "100");
    m_percentCheckBox = withName(new QCheckBox(QStringLiteral("%")), "percentCheckBox");
    m_percentCheckBox->setChecked(true);
    m_captionEdit = withName(new QLineEdit, "captionEdit");
    m_cellSpacingEdit = digitsEdit("cellSpacingEdit", 3, "1");
    m_cellPaddingEdit = digitsEdit("cellPaddingEdit", 3, "1");
    labelled("Columns", m_columnsEdit);
    labelled("Rows", m_rowsEdit);
    labelled("Width:", m_widthEdit, m_percentCheckBox);
    labelled("Caption:", m_captionEdit);
    labelled("Cell spacing:", m_cellSpacingEdit);
    labelled("Cell padding:", m_cellPaddingEdit);

    m_tableAlignmentGroup = withName(new RadioGroup(QStringLiteral("Alignment"), {"Default", "Left", "Right", "Center"},
                                                    m_tableGroup),
                                     "tableAlignmentGroup");
    // Default is checked at the start, so itemIndex reads 0 rather than -1.
    m_tableAlignmentGroup->setItemIndex(0);
    // The alignment, border and background boxes each span all three grid columns.
    grid->addWidget(m_tableAlignmentGroup, row++, 0, 1, 3);

    m_borderGroup = withName(new QGroupBox(QStringLiteral("Border"), m_tableGroup), "borderGroup");
    auto *border = new QHBoxLayout(m_borderGroup);
    m_borderWidthEdit = digitsEdit("borderWidthEdit", 3, "1");
    border->addWidget(new QLabel(QStringLiteral("Width"), m_borderGroup));
    border->addWidget(m_borderWidthEdit);
    m_tableBorderColorBox = colorCombo("tableBorderColorBox", m_borderGroup);
    border->addWidget(m_tableBorderColorBox, 1);
    grid->addWidget(m_borderGroup, row++, 0, 1, 3);

    m_backgroundGroup = withName(new QGroupBox(QStringLiteral("Background"), m_tableGroup), "backgroundGroup");
    auto *background = new QGridLayout(m_backgroundGroup);
    m_tableBackgroundColorBox = colorCombo("tableBackgroundColorBox", m_backgroundGroup);
    background->addWidget(m_tableBackgroundColorBox, 0, 0, 1, 2);
    background->addWidget(new QLabel(QStringLiteral("Picture"), m_backgroundGroup), 1, 0);
    m_tableBackgroundEdit = pictureEdit("tableBackground", m_backgroundGroup);
    background->addWidget(m_tableBackgroundEdit, 1, 1);
    grid->addWidget(m_backgroundGroup, row++, 0, 1, 3);
    // A stretch on the row after the last one keeps the rows packed at the top when the dialog is
    // taller than they need.
    grid->setRowStretch(row, 1);
}

void TableDialog::buildCellGroup(QWidget *parent)
{
    m_cellGroup = withName(new QGroupBox(QStringLiteral("Cell"), parent), "cellGroup");
    auto *cell = new QVBoxLayout(m_cellGroup);
    // Index 0 is Default here too; the vertical group has five positions, while the horizontal one
    // has four.
    m_cellAlignmentGroup = withName(new RadioGroup(QStringLiteral("Alignment"), {"Default", "left", "Right", "Center"},
                                                   m_cellGroup),
                                    "cellAlignmentGroup");
    m_cellAlignmentGroup->setItemIndex(0);
    m_cellVerticalAlignmentGroup = withName(new RadioGroup(QStringLiteral("Vertical Alignment"),
                                                           {"Default", "Top", "Middle", "Bottom", "Baseline"},
                                                           m_cellGroup),
                                            "cellVerticalAlignmentGroup");
    m_cellVerticalAlignmentGroup->setItemIndex(0);
    m_cellNoWrapCheckBox = withName(new QCheckBox(QStringLiteral("No Wrap"), m_cellGroup), "cellNoWrapCheckBox");
    cell->addWidget(m_cellAlignmentGroup);
    cell->addWidget(m_cellVerticalAlignmentGroup);
    cell->addWidget(m_cellNoWrapCheckBox);

    m_effectsGroup = withName(new QGroupBox(QStringLiteral("Effects"), m_cellGroup), "effectsGroup");
    auto *effects = new QGridLayout(m_effectsGroup);
    m_cellBorderColorBox = colorCombo("cellBorderColorBox", m_effectsGroup);
    m_cellBackgroundColorBox = colorCombo("cellBackgroundColorBox", m_effectsGroup);
    m_cellBackgroundEdit = pictureEdit("cellBackground", m_effectsGroup);
    effects->addWidget(new QLabel(QStringLiteral("Border Color"), m_effectsGroup), 0, 0);
    effects->addWidget(m_cellBorderColorBox, 0, 1);
    effects->addWidget(new QLabel(QStringLiteral("BG Color"), m_effectsGroup), 1, 0);
    effects->addWidget(m_cellBackgroundColorBox, 1, 1);
    effects->addWidget(new QLabel(QStringLiteral("Background Picture"), m_effectsGroup), 2, 0, 1, 2);
    effects->addWidget(m_cellBackgroundEdit, 3, 0, 1, 2);
    cell->addWidget(m_effectsGroup);
    // The stretch keeps the cell controls at the top of the panel.
    cell->addStretch(1);
}

QLineEdit *TableDialog::pictureEdit(const char *purpose, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    // e.g. "cellBackground" gives the edit "cellBackgroundEdit" and the action
    // "cellBackgroundButton".
    edit->setObjectName(QString::fromLatin1(purpose) + QStringLiteral("Edit"));
    QAction *button = edit->addAction(style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition);
    button->setObjectName(QString::fromLatin1(purpose) + QStringLiteral("Button"));
    button->setText(QStringLiteral("..."));
    // The lambda captures this edit, so the chosen file lands in the edit whose button was
    // pressed.
    connect(button, &QAction::triggered, this, [this, edit] { choosePicture(edit); });
    return edit;
}

ColorComboBox *TableDialog::colorCombo(const char *name, QWidget *parent)
{
    auto *combo = withName(new ColorComboBox(parent), name);
    // Every colour box of the dialog is made here, so every one has its cleared text turned into
    // no colour.
    connect(combo, &ColorComboBox::editValueChanged, this, [this, combo] { forgetClearedColour(combo); });
    return combo;
}

TableDialog::TableValues TableDialog::tableValues() const
{
    // Number boxes read through numberIn, so an empty box gives 0; a radio group with nothing
    // checked gives -1 for alignment.
    TableValues v;
    v.columns = numberIn(m_columnsEdit);
    v.rows = numberIn(m_rowsEdit);
    v.caption = m_captionEdit->text();
    v.width = numberIn(m_widthEdit);
    v.widthInPercent = m_percentCheckBox->isChecked();
    v.cellSpacing = numberIn(m_cellSpacingEdit);
    v.cellPadding = numberIn(m_cellPaddingEdit);
    v.alignment = m_tableAlignmentGroup->itemIndex();
    v.borderWidth = numberIn(m_borderWidthEdit);
    v.borderColor = m_tableBorderColorBox->colorValue();
    v.backgroundColor = m_tableBackgroundColorBox->colorValue();
    v.backgroundPicture = m_tableBackgroundEdit->text();
    return v;
}

void TableDialog::setTableValues(const TableValues &v)
{
    // Numbers are written as plain decimals, and an alignment outside 0 to 3 leaves no button
    // checked; colours go through setColorValue, so an invalid one shows the placeholder.
    m_columnsEdit->setText(numberText(v.columns));
    m_rowsEdit->setText(numberText(v.rows));
    m_captionEdit->setText(v.caption);
    m_widthEdit->setText(numberText(v.width));
    m_percentCheckBox->setChecked(v.widthInPercent);
    m_cellSpacingEdit->setText(numberText(v.cellSpacing));
    m_cellPaddingEdit->setText(numberText(v.cellPadding));
    m_tableAlignmentGroup->setItemIndex(v.alignment);
    m_borderWidthEdit->setText(numberText(v.borderWidth));
    m_tableBorderColorBox->setColorValue(v.borderColor);
    m_tableBackgroundColorBox->setColorValue(v.backgroundColor);
    m_tableBackgroundEdit->setText(v.backgroundPicture);
}

TableDialog::CellValues TableDialog::cellValues() const
{
    // Alignments read as -1 when no button is checked, which setCellValues then passes back as no
    // checked button.
    CellValues v;
    v.alignment = m_cellAlignmentGroup->itemIndex();
    v.verticalAlignment = m_cellVerticalAlignmentGroup->itemIndex();
    v.noWrap = m_cellNoWrapCheckBox->isChecked();
    v.borderColor = m_cellBorderColorBox->colorValue();
    v.backgroundColor = m_cellBackgroundColorBox->colorValue();
    v.backgroundPicture = m_cellBackgroundEdit->text();
    return v;
}

void TableDialog::setCellValues(const CellValues &v)
{
    m_cellAlignmentGroup->setItemIndex(v.alignment);
    m_cellVerticalAlignmentGroup->setItemIndex(v.verticalAlignment);
    m_cellNoWrapCheckBox->setChecked(v.noWrap);
    m_cellBorderColorBox->setColorValue(v.borderColor);
    m_cellBackgroundColorBox->setColorValue(v.backgroundColor);
    m_cellBackgroundEdit->setText(v.backgroundPicture);
}

void TableDialog::enableCellGroup(bool enabled)
{
    // Only direct children are visited; layouts are not widgets and are skipped.
    for (QWidget *child : m_cellGroup->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        // An inner group box keeps its own state; its controls follow.
        const bool plainGroup = qobject_cast<QGroupBox *>(child) && !qobject_cast<RadioGroup *>(child);
        // RadioGroup is itself a QGroupBox, so it is ruled out as a plain group and is switched as
        // a whole together with its buttons; the Effects box is the plain group here, so it stays
        // enabled while its labels, colour boxes and picture edit follow `enabled`.
        if (!plainGroup) {
            child->setEnabled(enabled);
            continue;
        }
        for (QWidget *inner : child->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            inner->setEnabled(enabled);
    }
}

void TableDialog::choosePicture(QLineEdit *edit)
{
    // Cancel, or an accept with no selected file, leaves the edit as it was.
    if (m_backgroundDialog->exec() != QDialog::Accepted || m_backgroundDialog->selectedFiles().isEmpty())
        return;
    // The first selected file is shown with the platform's separators, e.g. backslashes on
    // Windows.
    edit->setText(QDir::toNativeSeparators(m_backgroundDialog->selectedFiles().constFirst()));
}

void TableDialog::forgetClearedColour(ColorComboBox *combo)
{
    // setColorValue with an invalid colour also clears the null flag and shows empty text, so from
    // then on the box reads as no colour.
    if (combo->isNull())
        combo->setColorValue(QColor());
}

const char *TableDialog::sizeProblem(int rows, int columns)
{
    // A count of zero or below in either field is caught before tableSizeAllowed is asked, e.g. 0
    // rows and 5 columns give kNoRowsOrColumns.
    if (rows < 1 || columns < 1)
        return kNoRowsOrColumns;
    // A null result means the size is acceptable.
    return tableSizeAllowed(rows, columns) ? nullptr : kTooManyCells;
}

void TableDialog::done(int result)
{
    // Only OK is checked; any other result goes straight to BaseDialog::done.
    if (result == Accepted) {
        if (const char *problem = sizeProblem(numberIn(m_rowsEdit), numberIn(m_columnsEdit))) {
            // Focus goes to Rows when rows are below 1 and to Columns otherwise: 3 rows and 0
            // columns land in Columns, as does any size that tableSizeAllowed refuses while rows
            // are at least 1.
            showMessageBox(MessageKind::Warning, problem);
            (numberIn(m_rowsEdit) < 1 ? m_rowsEdit : m_columnsEdit)->setFocus();
            // Returning without calling BaseDialog::done keeps the dialog open with the user's
            // entries.
            return;
        }
    }
    BaseDialog::done(result);
}
