/*
 * Builds the Table Properties dialog: a Table group and a Cell group of digit edits, radio groups,
 * colour combo boxes and picture edits laid side by side. TRadioGroup wraps a QButtonGroup whose
 * button ids follow the item order, so an item index and a button id are the same number.
 * TColorComboBox keeps a colour value and a null flag apart from its editable text and brings the
 * text back in line through showValue. The dialog creates every colour combo and picture edit
 * through colorCombo and pictureEdit, which connect each one to a single shared handler that
 * receives the widget. On OK, done checks the row and column counts before letting the base dialog
 * close.
 */
#include "shell/HTMLTableDialog.h"

#include "platform/Cp1252.h"
#include "platform/MessageService.h"
#include "platform/Rtl.h"
#include "platform/editing/ProfDHTMLEdit.h"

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

// Starts as nullptr; nothing in this file assigns it.
Tdlg_HTMLTable *dlg_HTMLTable = nullptr;

namespace {

// A colour name with its value packed as 0xRRGGBB, the form QColor::fromRgb reads.
struct X11Colour
{
    const char *name;
    unsigned rgb;
};

// The named colours of the X11 colour database, in its order (the numbered
// variants and the names with blanks left out).
const X11Colour kX11Colours[] = {
    {"snow", 0xFFFAFA}, {"GhostWhite", 0xF8F8FF}, {"WhiteSmoke", 0xF5F5F5}, {"gainsboro", 0xDCDCDC},
    {"FloralWhite", 0xFFFAF0}, {"OldLace", 0xFDF5E6}, {"linen", 0xFAF0E6}, {"AntiqueWhite", 0xFAEBD7},
    {"PapayaWhip", 0xFFEFD5}, {"BlanchedAlmond", 0xFFEBCD}, {"bisque", 0xFFE4C4}, {"PeachPuff", 0xFFDAB9},
    {"NavajoWhite", 0xFFDEAD}, {"moccasin", 0xFFE4B5}, {"cornsilk", 0xFFF8DC}, {"ivory", 0xFFFFF0},
    {"LemonChiffon", 0xFFFACD}, {"seashell", 0xFFF5EE}, {"honeydew", 0xF0FFF0}, {"MintCream", 0xF5FFFA},
    {"azure", 0xF0FFFF}, {"AliceBlue", 0xF0F8FF}, {"lavender", 0xE6E6FA}, {"LavenderBlush", 0xFFF0F5},
    {"MistyRose", 0xFFE4E1}, {"white", 0xFFFFFF}, {"black", 0x000000}, {"DarkSlateGray", 0x2F4F4F},
    {"DarkSlateGrey", 0x2F4F4F}, {"DimGray", 0x696969}, {"DimGrey", 0x696969}, {"SlateGray", 0x708090},
    {"SlateGrey", 0x708090}, {"LightSlateGray", 0x778899}, {"LightSlateGrey", 0x778899}, {"gray", 0xBEBEBE},
    {"grey", 0xBEBEBE}, {"LightGrey", 0xD3D3D3}, {"LightGray", 0xD3D3D3}, {"MidnightBlue", 0x191970},
    {"navy", 0x000080}, {"NavyBlue", 0x000080}, {"CornflowerBlue", 0x6495ED}, {"DarkSlateBlue", 0x483D8B},
    {"SlateBlue", 0x6A5ACD}, {"MediumSlateBlue", 0x7B68EE}, {"LightSlateBlue", 0x8470FF}, {"MediumBlue", 0x0000CD},
    {"RoyalBlue", 0x4169E1}, {"blue", 0x0000FF}, {"DodgerBlue", 0x1E90FF}, {"DeepSkyBlue", 0x00BFFF},
    {"SkyBlue", 0x87CEEB}, {"LightSkyBlue", 0x87CEFA}, {"SteelBlue", 0x4682B4}, {"LightSteelBlue", 0xB0C4DE},
    {"LightBlue", 0xADD8E6}, {"PowderBlue", 0xB0E0E6}, {"PaleTurquoise", 0xAFEEEE}, {"DarkTurquoise", 0x00CED1},
    {"MediumTurquoise", 0x48D1CC}, {"turquoise", 0x40E0D0}, {"cyan", 0x00FFFF}, {"LightCyan", 0xE0FFFF},
    {"CadetBlue", 0x5F9EA0}, {"MediumAquamarine", 0x66CDAA}, {"aquamarine", 0x7FFFD4}, {"DarkGreen", 0x006400},
    {"DarkOliveGreen", 0x556B2F}, {"DarkSeaGreen", 0x8FBC8F}, {"SeaGreen", 0x2E8B57}, {"MediumSeaGreen", 0x3CB371},
    {"LightSeaGreen", 0x20B2AA}, {"PaleGreen", 0x98FB98}, {"SpringGreen", 0x00FF7F}, {"LawnGreen", 0x7CFC00},
    {"green", 0x00FF00}, {"chartreuse", 0x7FFF00}, {"MediumSpringGreen", 0x00FA9A}, {"GreenYellow", 0xADFF2F},
    {"LimeGreen", 0x32CD32}, {"YellowGreen", 0x9ACD32}, {"ForestGreen", 0x228B22}, {"OliveDrab", 0x6B8E23},
    {"DarkKhaki", 0xBDB76B}, {"khaki", 0xF0E68C}, {"PaleGoldenrod", 0xEEE8AA}, {"LightGoldenrodYellow", 0xFAFAD2},
    {"LightYellow", 0xFFFFE0}, {"yellow", 0xFFFF00}, {"gold", 0xFFD700}, {"LightGoldenrod", 0xEEDD82},
    {"goldenrod", 0xDAA520}, {"DarkGoldenrod", 0xB8860B}, {"RosyBrown", 0xBC8F8F}, {"IndianRed", 0xCD5C5C},
    {"SaddleBrown", 0x8B4513}, {"sienna", 0xA0522D}, {"peru", 0xCD853F}, {"burlywood", 0xDEB887}, {"beige", 0xF5F5DC},
    {"wheat", 0xF5DEB3}, {"SandyBrown", 0xF4A460}, {"tan", 0xD2B48C}, {"chocolate", 0xD2691E},
    {"firebrick", 0xB22222}, {"brown", 0xA52A2A}, {"DarkSalmon", 0xE9967A}, {"salmon", 0xFA8072},
    {"LightSalmon", 0xFFA07A}, {"orange", 0xFFA500}, {"DarkOrange", 0xFF8C00}, {"coral", 0xFF7F50},
    {"LightCoral", 0xF08080}, {"tomato", 0xFF6347}, {"OrangeRed", 0xFF4500}, {"red", 0xFF0000}, {"HotPink", 0xFF69B4},
    {"DeepPink", 0xFF1493}, {"pink", 0xFFC0CB}, {"LightPink", 0xFFB6C1}, {"PaleVioletRed", 0xDB7093},
    {"maroon", 0xB03060}, {"MediumVioletRed", 0xC71585}, {"VioletRed", 0xD02090}, {"magenta", 0xFF00FF},
    {"violet", 0xEE82EE}, {"plum", 0xDDA0DD}, {"orchid", 0xDA70D6}, {"MediumOrchid", 0xBA55D3},
    {"DarkOrchid", 0x9932CC}, {"DarkViolet", 0x9400D3}, {"BlueViolet", 0x8A2BE2}, {"purple", 0xA020F0},
    {"MediumPurple", 0x9370DB}, {"thistle", 0xD8BFD8}, {"DebianRed", 0xD70751}, {"DarkGrey", 0xA9A9A9},
    {"DarkGray", 0xA9A9A9}, {"DarkBlue", 0x00008B}, {"DarkCyan", 0x008B8B}, {"DarkMagenta", 0x8B008B},
    {"DarkRed", 0x8B0000}, {"LightGreen", 0x90EE90},
};

// A 16 by 12 list icon filled with the colour and framed in black; width and height minus one keep
// the right and bottom lines inside the pixmap.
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
    // Trimming first lets " #FF8000 " parse like "#FF8000".
    const QString t = text.trimmed();
    // Only the exact seven-character form is read as hex; a short form such as "#F80" falls
    // through to the name search, finds nothing and gives an invalid colour.
    if (t.startsWith(QLatin1Char('#')) && t.size() == 7) {
        bool ok = false;
        // Base 16 on the six digits, e.g. "#FF8000" gives 0xFF8000; a non-hex digit as in
        // "#GG0000" fails the conversion and gives an invalid colour.
        const unsigned rgb = t.mid(1).toUInt(&ok, 16);
        return ok ? QColor::fromRgb(rgb) : QColor();
    }
    // A linear search in which the first match wins; spellings such as "gray" and "grey" give the
    // same value.
    for (const X11Colour &c : kX11Colours)
        if (t.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0)
            return QColor::fromRgb(c.rgb);
    // A default-constructed QColor is invalid, which callers test with isValid.
    return {};
}

// Returns the same pointer, so a widget can be created, named and assigned in one expression.
template <typename W>
W *withName(W *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// A masked edit of up to `digits` digits; blank input is allowed.
QLineEdit *digitsEdit(const char *name, int digits, const char *value)
{
    // The validator is parented to the edit, so it is deleted with it; with digits 3 the pattern
    // is \d{0,3}, which accepts "" through "999" and rejects signs and letters.
    auto *edit = withName(new QLineEdit(QString::fromLatin1(value)), name);
    edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,%1}").arg(digits)), edit));
    edit->setMaximumWidth(60);
    return edit;
}

} // namespace

// ---------------------------------------------------------------------------

TRadioGroup::TRadioGroup(const QString &title, std::initializer_list<const char *> items, QWidget *parent)
    : QGroupBox(title, parent), m_buttons(new QButtonGroup(this))
{
    // Ids run 0, 1, 2 and so on in list order, so ItemIndex and setItemIndex use positions in the
    // initializer list.
    auto *layout = new QVBoxLayout(this);
    int id = 0;
    for (const char *item : items) {
        auto *button = new QRadioButton(QString::fromLatin1(item), this);
        m_buttons->addButton(button, id++);
        layout->addWidget(button);
    }
}

// QButtonGroup gives -1 when no button is checked.
int TRadioGroup::ItemIndex() const { return m_buttons->checkedId(); }

void TRadioGroup::setItemIndex(int index)
{
    // A valid index checks its button, and the exclusive group unchecks the others.
    if (QAbstractButton *button = m_buttons->button(index)) {
        button->setChecked(true);
        return;
    }
    // No item: none checked.
    m_buttons->setExclusive(false);
    for (QAbstractButton *b : m_buttons->buttons())
        b->setChecked(false);
    m_buttons->setExclusive(true);
}

int TRadioGroup::count() const { return static_cast<int>(m_buttons->buttons().size()); }

// ---------------------------------------------------------------------------

TColorComboBox::TColorComboBox(QWidget *parent) : QComboBox(parent)
{
    // The text is editable, but NoInsert keeps typed text from adding items; each item stores its
    // QColor as item data for showValue to compare.
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setMaxVisibleItems(16);
    for (const X11Colour &c : kX11Colours) {
        const QColor colour = QColor::fromRgb(c.rgb);
        addItem(swatch(colour), QString::fromLatin1(c.name), colour);
    }
    lineEdit()->setPlaceholderText(QStringLiteral("Color not selected"));
    // Choosing a list item sets the value straight from that item's data and clears the null flag.
    connect(this, &QComboBox::activated, this, [this](int index) {
        m_color = itemData(index).value<QColor>();
        m_null = false;
        emit editValueChanged();
    });
    // Typed text is parsed as it changes rather than when editing ends.
    connect(lineEdit(), &QLineEdit::textEdited, this, &TColorComboBox::textEdited);
    // Text that names no colour falls back to the value.
    connect(lineEdit(), &QLineEdit::editingFinished, this, [this] {
        // With a value present, the text is replaced by the matching item or the hex form, so
        // half-typed or unknown text does not stay; a null box keeps its empty text.
        if (!m_null)
            showValue();
    });
    // Brings the text in line with the value held at construction.
    showValue();
}

void TColorComboBox::setColorValue(const QColor &colour)
{
    // Rebuilding from rgb() makes an opaque RGB colour, so it compares equal to the list's item
    // data in showValue; an invalid colour clears the value, and both cases clear the null flag.
    m_color = colour.isValid() ? QColor::fromRgb(colour.rgb()) : QColor();
    m_null = false;
    showValue();
}

void TColorComboBox::textEdited(const QString &text)
{
    // Blank text marks the box null but keeps the last colour in m_color.
    if (text.trimmed().isEmpty()) {
        m_null = true;
        emit editValueChanged();
        return;
    }
    // Text that is not yet a colour, such as "re" on the way to "red", leaves the value and the
    // null flag unchanged and emits nothing.
    const QColor colour = parseColour(text);
    if (colour.isValid()) {
        m_color = colour;
        m_null = false;
        emit editValueChanged();
    }
}

void TColorComboBox::showValue()
{
    // No value means no selected item and empty text, which shows the placeholder.
    if (!m_color.isValid()) {
        setCurrentIndex(-1);
        setEditText({});
        return;
    }
    // The first equal item wins, so a value shared by two names shows the one listed first.
    for (int i = 0; i < count(); ++i) {
        if (itemData(i).value<QColor>() == m_color) {
            setCurrentIndex(i);
            return;
        }
    }
    // A colour with no list entry shows as upper-case hex, e.g. "#12AB34".
    setCurrentIndex(-1);
    setEditText(m_color.name(QColor::HexRgb).toUpper());
}

// ---------------------------------------------------------------------------

Tdlg_HTMLTable::Tdlg_HTMLTable(QWidget *parent) : Tfrm_PLR_X_BaseDialog(parent)
{
    setObjectName(QStringLiteral("dlg_HTMLTable"));
    setWindowTitle(QStringLiteral("Table Properties"));
    setSizeGripEnabled(false);
    // Keeps the current width and sets the height to 388 pixels.
    resize(width(), 388);
    setOkIsDefault(true);
    setCancelOnEscape(true);

    // One file dialog is created here and reused by every picture edit.
    OpenDialogBackground = withName(new QFileDialog(this), "OpenDialogBackground");
    OpenDialogBackground->setNameFilter(QStringLiteral("*.jpg;*.png;*.gif (*.jpg *.png *.gif)"));
    OpenDialogBackground->setFileMode(QFileDialog::ExistingFile);
    OpenDialogBackground->setAcceptMode(QFileDialog::AcceptOpen);
    OpenDialogBackground->setOption(QFileDialog::DontUseNativeDialog);

    // The Table and Cell groups sit side by side with equal stretch.
    auto *client = new QHBoxLayout(ClientArea());
    buildTableGroup(ClientArea());
    buildCellGroup(ClientArea());
    client->addWidget(cxgb_Table, 1);
    client->addWidget(cxgb_Cell, 1);

    // The base dialog's FormCreate runs only after every control exists.
    Tfrm_PLR_X_BaseDialog::FormCreate();
}

void Tdlg_HTMLTable::buildTableGroup(QWidget *parent)
{
    cxgb_Table = withName(new QGroupBox(QStringLiteral("Table"), parent), "cxgb_Table");
    auto *grid = new QGridLayout(cxgb_Table);
    int row = 0;
    // Puts a caption in column 0, the control in column 1 and an optional extra in column 2, then
    // moves to the next row.
    const auto labelled = [&](const char *caption, QWidget *w, QWidget *extra = nullptr) {
        grid->addWidget(new QLabel(QString::fromLatin1(caption), cxgb_Table), row, 0);
        grid->addWidget(w, row, 1);
        if (extra)
            grid->addWidget(extra, row, 2);
        ++row;
    };
    // Starts with 2 columns, 3 rows and a width of 100 with the percent box checked.
    EditCols = digitsEdit("EditCols", 3, "2");
    EditRows = digitsEdit("EditRows", 3, "3");
    EditWidth = digitsEdit("EditWidth", 4, "100");
    CheckBoxPercent = withName(new QCheckBox(QStringLiteral("%")), "CheckBoxPercent");
    CheckBoxPercent->setChecked(true);
    EditCaption = withName(new QLineEdit, "EditCaption");
    EditCellSpacing = digitsEdit("EditCellSpacing", 3, "1");
    EditCellPadding = digitsEdit("EditCellPadding", 3, "1");
    labelled("Columns", EditCols);
    labelled("Rows", EditRows);
    labelled("Width:", EditWidth, CheckBoxPercent);
    labelled("Caption:", EditCaption);
    labelled("Cell spacing:", EditCellSpacing);
    labelled("Cell padding:", EditCellPadding);

    cxrg_TableAlignment = withName(new TRadioGroup(QStringLiteral("Alignment"), {"Default", "Left", "Right", "Center"},
                                                   cxgb_Table),
                                   "cxrg_TableAlignment");
    cxrg_TableAlignment->setItemIndex(0);
    // The alignment group spans all three grid columns below the labelled rows.
    grid->addWidget(cxrg_TableAlignment, row++, 0, 1, 3);

    cxGroupBox1 = withName(new QGroupBox(QStringLiteral("Border"), cxgb_Table), "cxGroupBox1");
    auto *border = new QHBoxLayout(cxGroupBox1);
    cxme_BorderWidth = digitsEdit("cxme_BorderWidth", 3, "1");
    border->addWidget(new QLabel(QStringLiteral("Width"), cxGroupBox1));
    border->addWidget(cxme_BorderWidth);
    cxColor_TableBorder = colorCombo("cxColor_TableBorder", cxGroupBox1);
    border->addWidget(cxColor_TableBorder, 1);
    grid->addWidget(cxGroupBox1, row++, 0, 1, 3);

    cxGroupBox2 = withName(new QGroupBox(QStringLiteral("Background"), cxgb_Table), "cxGroupBox2");
    auto *background = new QGridLayout(cxGroupBox2);
    cxColor_TableBackground = colorCombo("cxColor_TableBackground", cxGroupBox2);
    background->addWidget(cxColor_TableBackground, 0, 0, 1, 2);
    background->addWidget(new QLabel(QStringLiteral("Picture"), cxGroupBox2), 1, 0);
    cxbe_TableBackground = pictureEdit("cxbe_TableBackground", cxGroupBox2);
    background->addWidget(cxbe_TableBackground, 1, 1);
    grid->addWidget(cxGroupBox2, row++, 0, 1, 3);
    // A stretching row after the last group keeps the controls packed at the top.
    grid->setRowStretch(row, 1);
}

void Tdlg_HTMLTable::buildCellGroup(QWidget *parent)
{
    cxgb_Cell = withName(new QGroupBox(QStringLiteral("Cell"), parent), "cxgb_Cell");
    auto *cell = new QVBoxLayout(cxgb_Cell);
    cxrg_CellAlignment = withName(
        new TRadioGroup(QStringLiteral("Alignment"), {"Default", "left", "Right", "Center"}, cxgb_Cell),
        "cxrg_CellAlignment");
    cxrg_CellAlignment->setItemIndex(0);
    // Five items, so indexes 0 to 4.
    cxrg_CellVertAlign = withName(new TRadioGroup(QStringLiteral("Vertical Alignment"),
                                                  {"Default", "Top", "Middle", "Bottom", "Baseline"}, cxgb_Cell),
                                  "cxrg_CellVertAlign");
    cxrg_CellVertAlign->setItemIndex(0);
    cxcb_CellNoWrap = withName(new QCheckBox(QStringLiteral("No Wrap"), cxgb_Cell), "cxcb_CellNoWrap");
    cell->addWidget(cxrg_CellAlignment);
    cell->addWidget(cxrg_CellVertAlign);
    cell->addWidget(cxcb_CellNoWrap);

    cxGroupBox3 = withName(new QGroupBox(QStringLiteral("Effects"), cxgb_Cell), "cxGroupBox3");
    auto *effects = new QGridLayout(cxGroupBox3);
    cxColor_CellBorder = colorCombo("cxColor_CellBorder", cxGroupBox3);
    cxColor_CellBG = colorCombo("cxColor_CellBG", cxGroupBox3);
    cxbe_CellBackground = pictureEdit("cxbe_CellBackground", cxGroupBox3);
    effects->addWidget(new QLabel(QStringLiteral("Border Color"), cxGroupBox3), 0, 0);
    effects->addWidget(cxColor_CellBorder, 0, 1);
    effects->addWidget(new QLabel(QStringLiteral("BG Color"), cxGroupBox3), 1, 0);
    effects->addWidget(cxColor_CellBG, 1, 1);
    effects->addWidget(new QLabel(QStringLiteral("Background Picture"), cxGroupBox3), 2, 0, 1, 2);
    effects->addWidget(cxbe_CellBackground, 3, 0, 1, 2);
    cell->addWidget(cxGroupBox3);
    cell->addStretch(1);
}

QLineEdit *Tdlg_HTMLTable::pictureEdit(const char *name, QWidget *parent)
{
    auto *edit = withName(new QLineEdit(parent), name);
    // A trailing open-folder action serves as the browse button; its object name is the edit's
    // name plus "Button".
    QAction *button = edit->addAction(style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition);
    button->setObjectName(QString::fromLatin1(name) + QStringLiteral("Button"));
    button->setText(QStringLiteral("..."));
    // The lambda passes the edit, so both picture edits share one browse handler that writes into
    // the right field.
    connect(button, &QAction::triggered, this, [this, edit] { cxbe_CellBackgroundPropertiesButtonClick(edit); });
    return edit;
}

TColorComboBox *Tdlg_HTMLTable::colorCombo(const char *name, QWidget *parent)
{
    auto *combo = withName(new TColorComboBox(parent), name);
    // Every colour combo reports to the same handler, which receives the combo that changed.
    connect(combo, &TColorComboBox::editValueChanged, this,
            [this, combo] { cxColor_TableBorderPropertiesEditValueChanged(combo); });
    return combo;
}

void Tdlg_HTMLTable::EnableCellGroup(bool enabled)
{
    // Only direct children are visited; layouts are not widgets, so this reaches the radio groups,
    // the check box and the Effects box.
    for (QWidget *child : cxgb_Cell->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        // An inner group box keeps its own state; its controls follow.
        const bool plainGroup = qobject_cast<QGroupBox *>(child) && !qobject_cast<TRadioGroup *>(child);
        // Radio groups and other controls switch as a whole.
        if (!plainGroup) {
            child->setEnabled(enabled);
            continue;
        }
        // A plain group box stays enabled, and only its own direct children switch.
        for (QWidget *inner : child->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            inner->setEnabled(enabled);
    }
}

void Tdlg_HTMLTable::cxbe_CellBackgroundPropertiesButtonClick(QLineEdit *edit)
{
    // Cancelling or choosing nothing leaves the edit's text unchanged.
    if (OpenDialogBackground->exec() != QDialog::Accepted || OpenDialogBackground->selectedFiles().isEmpty())
        return;
    // The first chosen file is written with the platform's path separators.
    edit->setText(QDir::toNativeSeparators(OpenDialogBackground->selectedFiles().constFirst()));
}

void Tdlg_HTMLTable::cxColor_TableBorderPropertiesEditValueChanged(TColorComboBox *combo)
{
    // A cleared box would otherwise read as black.
    if (combo->isNull())
        combo->setColorValue(QColor());
}

// nullptr means the size is acceptable; fewer than one row or column is checked before the cell
// limit, e.g. 0 rows gives kNoRowsOrColumns whatever tableSizeAllowed would say.
const char *Tdlg_HTMLTable::sizeProblem(int rows, int columns)
{
    if (rows < 1 || columns < 1)
        return kNoRowsOrColumns;
    return tableSizeAllowed(rows, columns) ? nullptr : kTooManyCells;
}

void Tdlg_HTMLTable::done(int result)
{
    // Only OK is checked; any other result closes at once.
    if (result == mrOk) {
        // Blank text reads as the fallback 0, which sizeProblem rejects as too few.
        const auto number = [](const QLineEdit *e) { return rtl::strToIntDef(cp1252::fromUnicode(e->text()), 0); };
        if (const char *problem = sizeProblem(number(EditRows), number(EditCols))) {
            messageDlg(MsgKind::Warning, problem);
            (number(EditRows) < 1 ? EditRows : EditCols)->setFocus();
            return;
        }
    }
    // Reached only by a non-OK result or a size that passed the checks.
    Tfrm_PLR_X_BaseDialog::done(result);
}
