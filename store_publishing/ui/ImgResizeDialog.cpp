/*
 * Builds and runs the Resize dialog. It has two editable size boxes, an aspect-ratio lock, and an
 * interpolation check that enables the filter and format lists. The constructor wires the signals
 * and calls FormCreate for the defaults. showEvent centres the dialog and calls FormShow, which
 * takes the width-to-height ratio from the values SetEntries put in the boxes. After that, an edit
 * in one size box makes checkaspect rewrite the other. AskResize ties these together: it calls
 * SetEntries before exec and reads Entries only after OK.
 */
#include "store_publishing/ui/ImgResizeDialog.h"

#include "platform/Cp1252.h"
#include "platform/Rtl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const char *const kSizes[] = {"240", "320", "480", "600", "640", "768", "800", "1024", "1200", "1280", "1600", ""};
const char *const kFilters[] = {"Triangle", "Hermite", "Bell", "B-Spline", "Lanczos3", "Mitchell"};
const char *const kFormats[] = {"Black and white", "Gray scale 16", "Gray scale 256",
                                "Color 16",        "Color 256",     "True Color"};

// Makes an editable size box. The preset sizes are only suggestions: any typed text is accepted,
// and NoInsert keeps typed values out of the list.
QComboBox *sizeBox(QWidget *parent, const char *name)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    for (const char *s : kSizes)
        box->addItem(QString::fromLatin1(s));
    // No preset is selected and the text reads 100; SetEntries replaces this text before AskResize
    // shows the dialog.
    box->setCurrentIndex(-1);
    box->setEditText(QStringLiteral("100"));
    return box;
}

QComboBox *listBox(QWidget *parent, const char *name, const char *const *items, size_t count)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    for (size_t i = 0; i < count; ++i)
        box->addItem(QString::fromLatin1(items[i]));
    return box;
}

// Reads a box as a whole number. Text that is not a number gives def, so in checkaspect an empty
// or half-typed box counts as 100.
int32_t boxValue(const QComboBox *box, int32_t def)
{
    return rtl::strToIntDef(cp1252::fromUnicode(box->currentText()), def);
}

} // namespace

Tfrm_ImgResize::Tfrm_ImgResize(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frm_ImgResize"));
    setWindowTitle(QStringLiteral("Resize"));
    setFixedSize(227, 224);

    auto *grid = new QGridLayout;
    cb_Width = sizeBox(this, "cb_Width");
    cb_Height = sizeBox(this, "cb_Height");
    cb_Aspect = new QCheckBox(QStringLiteral("Lock aspect ratio"), this);
    cb_Aspect->setObjectName(QStringLiteral("cb_Aspect"));
    cb_Aspect->setChecked(true);
    InterpolatedCB = new QCheckBox(QStringLiteral("&Interpolated"), this);
    InterpolatedCB->setObjectName(QStringLiteral("InterpolatedCB"));
    InterpolatedCB->setChecked(true);
    FilterCB = listBox(this, "FilterCB", kFilters, std::size(kFilters));
    DestFormatCB = listBox(this, "DestFormatCB", kFormats, std::size(kFormats));

    auto *lblWidth = new QLabel(QStringLiteral("&Width"), this);
    lblWidth->setBuddy(cb_Width);
    auto *lblHeight = new QLabel(QStringLiteral("&Height"), this);
    lblHeight->setBuddy(cb_Height);
    lbl_Filter = new QLabel(QStringLiteral("&Filter"), this);
    lbl_Filter->setBuddy(FilterCB);
    lbl_Format = new QLabel(QStringLiteral("&Format"), this);
    lbl_Format->setBuddy(DestFormatCB);
    grid->addWidget(lblWidth, 0, 0);
    grid->addWidget(cb_Width, 0, 1);
    grid->addWidget(lblHeight, 1, 0);
    grid->addWidget(cb_Height, 1, 1);
    grid->addWidget(cb_Aspect, 2, 0, 1, 2);
    grid->addWidget(InterpolatedCB, 3, 0, 1, 2);
    grid->addWidget(lbl_Filter, 4, 0);
    grid->addWidget(FilterCB, 4, 1);
    grid->addWidget(lbl_Format, 5, 0);
    grid->addWidget(DestFormatCB, 5, 1);

    OkBtn = new QPushButton(QStringLiteral("OK"), this);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    OkBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);

    auto *outer = new QVBoxLayout(this);
    outer->addLayout(grid);
    outer->addStretch(1);
    outer->addLayout(buttons);

    // The toggle keeps the filter and format lists enabled only while interpolation is on. Edits
    // in either size box go to checkaspect, which uses that box as the sender to know which side
    // to recompute.
    connect(InterpolatedCB, &QCheckBox::toggled, this, [this] { InterpolatedCBClick(); });
    connect(cb_Width, &QComboBox::editTextChanged, this, [this] { checkaspect(cb_Width); });
    connect(cb_Height, &QComboBox::editTextChanged, this, [this] { checkaspect(cb_Height); });
    // Runs after the connections and after every control exists. It selects Lanczos3 and brings
    // the enabled states in line with the checked Interpolated box.
    FormCreate();
}

void Tfrm_ImgResize::FormCreate()
{
    FilterCB->setCurrentIndex(FilterCB->findText(QStringLiteral("Lanczos3")));
    InterpolatedCBClick();
}

void Tfrm_ImgResize::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Centres the dialog on the available area of its screen. This happens after the base show, so
    // rect() already has the fixed size.
    if (const QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    FormShow();
}

void Tfrm_ImgResize::FormShow()
{
    // Takes the ratio once, from the boxes as they stand when the dialog opens. For example, 800
    // and 600 give 1.333…. Later edits follow this ratio and never change it.
    const auto w = rtl::tryStrToInt(cp1252::fromUnicode(cb_Width->currentText()));
    const auto h = rtl::tryStrToInt(cp1252::fromUnicode(cb_Height->currentText()));
    // A height of 0 (or no number) leaves no usable ratio; the lock then
    // does nothing instead of dividing by zero.
    m_aspect = w && h && *h != 0 ? static_cast<double>(*w) / *h : 0.0;
}

void Tfrm_ImgResize::InterpolatedCBClick()
{
    const bool on = InterpolatedCB->isChecked();
    FilterCB->setEnabled(on);
    lbl_Filter->setEnabled(on);
    DestFormatCB->setEnabled(on);
    lbl_Format->setEnabled(on);
}

void Tfrm_ImgResize::checkaspect(QComboBox *sender)
{
    // Before the dialog is visible, the text changes made by SetEntries land here and are ignored.
    // The flag stops the echo that comes when setEditText on the other box fires that box's own
    // editTextChanged.
    if (!isVisible() || m_inCheckAspect || !cb_Aspect->isChecked())
        return;
    if (!std::isfinite(m_aspect) || m_aspect <= 0.0)
        return;
    m_inCheckAspect = true;
    const int32_t w = boxValue(cb_Width, 100);
    const int32_t h = boxValue(cb_Height, 100);
    // Halves go to the even neighbour (the default rounding mode).
    const auto rounded = [](double v) {
        const double r = std::nearbyint(v);
        // The value is clamped to the 32-bit range before the cast, so a huge typed number cannot
        // overflow the conversion.
        return static_cast<int64_t>(std::clamp(r, -2147483648.0, 2147483647.0));
    };
    // With a ratio of 1.333…, typing width 640 sets the height to 640 / 1.333… = 480. Typing
    // height 300 sets the width to 300 × 1.333… = 400.
    if (sender == cb_Width)
        cb_Height->setEditText(QString::number(rounded(w / m_aspect)));
    else
        cb_Width->setEditText(QString::number(rounded(h * m_aspect)));
    m_inCheckAspect = false;
}

TResizeEntries Tfrm_ImgResize::Entries() const
{
    TResizeEntries entries;
    entries.Width = cp1252::fromUnicode(cb_Width->currentText());
    entries.Height = cp1252::fromUnicode(cb_Height->currentText());
    entries.Interpolated = InterpolatedCB->isChecked();
    // A filter list with no selection (index -1) is reported as the first filter.
    entries.Filter = std::max(FilterCB->currentIndex(), 0);
    entries.Format = DestFormatCB->currentIndex();
    return entries;
}

void Tfrm_ImgResize::SetEntries(const TResizeEntries &entries)
{
    // Fills only width, height and format. The Interpolated check and the filter keep the settings
    // made in the constructor.
    cb_Width->setEditText(cp1252::toUnicode(entries.Width));
    cb_Height->setEditText(cp1252::toUnicode(entries.Height));
    DestFormatCB->setCurrentIndex(entries.Format);
}

bool AskResize(TResizeEntries &entries)
{
    Tfrm_ImgResize dialog;
    dialog.SetEntries(entries);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // On Cancel the function returns before this line, so the caller's entries stay unchanged.
    entries = dialog.Entries();
    return true;
}
