/*
 * Builds the Resize dialog and keeps its width and height boxes in proportion. The constructor
 * lays out the editable size boxes, the two check boxes and the filter and format lists. It wires
 * the interpolation check box to enable the filter and format controls, and each size box's edited
 * text to keepAspect. showEvent centres the dialog and takes the ratio from the sizes shown at
 * that moment, and keepAspect holds that ratio while the lock is checked. askResize fills the
 * dialog from the caller's entries, runs it modally and copies the boxes back only when OK is
 * pressed.
 */
#include "store_publishing/ui/ImageResizeDialog.h"

#include "platform/text/Cp1252.h"
#include "platform/text/StringUtils.h"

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

QComboBox *sizeBox(QWidget *parent, const char *name)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    // Editable with NoInsert, so a typed number stays as the box's text but is never added to the
    // list.
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    for (const char *s : kSizes)
        box->addItem(QString::fromLatin1(s));
    // No list item is selected; the box starts with 100 typed in, which boxValue and entries read
    // through currentText.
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

// Text that strings::toInt32 cannot read yields def; keepAspect passes 100.
int32_t boxValue(const QComboBox *box, int32_t def)
{
    return strings::toInt32(cp1252::fromUnicode(box->currentText())).value_or(def);
}

} // namespace

ImageResizeDialog::ImageResizeDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("ImageResizeDialog"));
    setWindowTitle(QStringLiteral("Resize"));
    setFixedSize(227, 224);

    auto *grid = new QGridLayout;
    m_widthBox = sizeBox(this, "widthBox");
    m_heightBox = sizeBox(this, "heightBox");
    m_aspectCheckBox = new QCheckBox(QStringLiteral("Lock aspect ratio"), this);
    m_aspectCheckBox->setObjectName(QStringLiteral("aspectCheckBox"));
    m_aspectCheckBox->setChecked(true);
    m_interpolatedCheckBox = new QCheckBox(QStringLiteral("&Interpolated"), this);
    m_interpolatedCheckBox->setObjectName(QStringLiteral("interpolatedCheckBox"));
    m_interpolatedCheckBox->setChecked(true);
    m_filterBox = listBox(this, "filterBox", kFilters, std::size(kFilters));
    m_formatBox = listBox(this, "formatBox", kFormats, std::size(kFormats));

    auto *widthLabel = new QLabel(QStringLiteral("&Width"), this);
    widthLabel->setBuddy(m_widthBox);
    auto *heightLabel = new QLabel(QStringLiteral("&Height"), this);
    heightLabel->setBuddy(m_heightBox);
    m_filterLabel = new QLabel(QStringLiteral("&Filter"), this);
    m_filterLabel->setObjectName(QStringLiteral("filterLabel"));
    m_filterLabel->setBuddy(m_filterBox);
    m_formatLabel = new QLabel(QStringLiteral("&Format"), this);
    m_formatLabel->setObjectName(QStringLiteral("formatLabel"));
    m_formatLabel->setBuddy(m_formatBox);
    grid->addWidget(widthLabel, 0, 0);
    grid->addWidget(m_widthBox, 0, 1);
    grid->addWidget(heightLabel, 1, 0);
    grid->addWidget(m_heightBox, 1, 1);
    grid->addWidget(m_aspectCheckBox, 2, 0, 1, 2);
    grid->addWidget(m_interpolatedCheckBox, 3, 0, 1, 2);
    grid->addWidget(m_filterLabel, 4, 0);
    grid->addWidget(m_filterBox, 4, 1);
    grid->addWidget(m_formatLabel, 5, 0);
    grid->addWidget(m_formatBox, 5, 1);

    auto *okButton = new QPushButton(QStringLiteral("OK"), this);
    okButton->setObjectName(QStringLiteral("okButton"));
    okButton->setDefault(true);
    auto *cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);

    auto *outer = new QVBoxLayout(this);
    outer->addLayout(grid);
    outer->addStretch(1);
    outer->addLayout(buttons);

    // These connections are made after sizeBox has typed the starting 100, so that text does not
    // reach keepAspect.
    connect(m_interpolatedCheckBox, &QCheckBox::toggled, this, &ImageResizeDialog::enableInterpolationBoxes);
    connect(m_widthBox, &QComboBox::editTextChanged, this, [this] { keepAspect(m_widthBox); });
    connect(m_heightBox, &QComboBox::editTextChanged, this, [this] { keepAspect(m_heightBox); });
    // Lanczos3 is the preselected filter; findText gives its position in kFilters.
    m_filterBox->setCurrentIndex(m_filterBox->findText(QStringLiteral("Lanczos3")));
    // Called once so the filter and format controls match the check box's starting state (checked,
    // so enabled).
    enableInterpolationBoxes();
}

void ImageResizeDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Centres the dialog on the available area of its screen; with no screen it keeps its
    // position.
    if (const QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    // The ratio is taken here, after setEntries has put the caller's sizes in the boxes: width 800
    // and height 600 give 1.333.
    const auto w = strings::toInt32(cp1252::fromUnicode(m_widthBox->currentText()));
    const auto h = strings::toInt32(cp1252::fromUnicode(m_heightBox->currentText()));
    // A height of 0 (or no number) leaves no usable ratio; the lock then
    // does nothing instead of dividing by zero.
    m_aspect = w && h && *h != 0 ? static_cast<double>(*w) / *h : 0.0;
}

void ImageResizeDialog::enableInterpolationBoxes()
{
    const bool on = m_interpolatedCheckBox->isChecked();
    m_filterBox->setEnabled(on);
    m_filterLabel->setEnabled(on);
    m_formatBox->setEnabled(on);
    m_formatLabel->setEnabled(on);
}

void ImageResizeDialog::keepAspect(QComboBox *changed)
{
    // Does nothing while the dialog is hidden (as when setEntries fills the boxes before exec),
    // during re-entry from the setEditText below, or while the lock is off.
    if (!isVisible() || m_keepingAspect || !m_aspectCheckBox->isChecked())
        return;
    // A ratio of 0 from showEvent, or one that is not finite, turns the lock off.
    if (!std::isfinite(m_aspect) || m_aspect <= 0.0)
        return;
    // Set before writing the other box, because that box's editTextChanged calls back into
    // keepAspect and would otherwise rewrite this one.
    m_keepingAspect = true;
    // A box that does not read as a number counts as 100.
    const int32_t w = boxValue(m_widthBox, 100);
    const int32_t h = boxValue(m_heightBox, 100);
    // Halves go to the even neighbour (the default rounding mode).
    const auto rounded = [](double v) {
        const double r = std::nearbyint(v);
        // Clamped to the int32 range, so a huge quotient cannot overflow the conversion.
        return static_cast<int64_t>(std::clamp(r, -2147483648.0, 2147483647.0));
    };
    // With 800 x 600 (ratio 1.333), typing width 1024 gives height 1024 / 1.333 = 768, and typing
    // height 480 gives width 480 * 1.333 = 640.
    if (changed == m_widthBox)
        m_heightBox->setEditText(QString::number(rounded(w / m_aspect)));
    else
        m_widthBox->setEditText(QString::number(rounded(h * m_aspect)));
    m_keepingAspect = false;
}

ResizeEntries ImageResizeDialog::entries() const
{
    ResizeEntries entries;
    entries.width = cp1252::fromUnicode(m_widthBox->currentText());
    entries.height = cp1252::fromUnicode(m_heightBox->currentText());
    entries.interpolated = m_interpolatedCheckBox->isChecked();
    // std::max turns an index of -1 (no item selected) into 0, the first filter.
    entries.filter = std::max(m_filterBox->currentIndex(), 0);
    entries.format = m_formatBox->currentIndex();
    return entries;
}

// Only the sizes and the format are filled; the check boxes and the filter keep their constructor
// defaults.
void ImageResizeDialog::setEntries(const ResizeEntries &entries)
{
    m_widthBox->setEditText(cp1252::toUnicode(entries.width));
    m_heightBox->setEditText(cp1252::toUnicode(entries.height));
    m_formatBox->setCurrentIndex(entries.format);
}

bool askResize(ResizeEntries &entries)
{
    ImageResizeDialog dialog;
    dialog.setEntries(entries);
    // Cancelling or closing leaves entries untouched and returns false.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    entries = dialog.entries();
    return true;
}
