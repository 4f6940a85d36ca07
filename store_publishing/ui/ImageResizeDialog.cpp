#include "store_publishing/ui/ImageResizeDialog.h"

#include "platform/text/Cp1252.h"
#include "platform/text/Rtl.h"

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
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    for (const char *s : kSizes)
        box->addItem(QString::fromLatin1(s));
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

int32_t boxValue(const QComboBox *box, int32_t def)
{
    return rtl::strToIntDef(cp1252::fromUnicode(box->currentText()), def);
}

} // namespace

ImageResizeDialog::ImageResizeDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ImageResizeDialog"));
    setWindowTitle(QStringLiteral("Resize"));
    setFixedSize(227, 224);

    auto *grid = new QGridLayout;
    widthBox = sizeBox(this, "widthBox");
    heightBox = sizeBox(this, "heightBox");
    aspectCheckBox = new QCheckBox(QStringLiteral("Lock aspect ratio"), this);
    aspectCheckBox->setObjectName(QStringLiteral("aspectCheckBox"));
    aspectCheckBox->setChecked(true);
    interpolatedCheckBox = new QCheckBox(QStringLiteral("&Interpolated"), this);
    interpolatedCheckBox->setObjectName(QStringLiteral("interpolatedCheckBox"));
    interpolatedCheckBox->setChecked(true);
    filterBox = listBox(this, "filterBox", kFilters, std::size(kFilters));
    formatBox = listBox(this, "formatBox", kFormats, std::size(kFormats));

    auto *widthLabel = new QLabel(QStringLiteral("&Width"), this);
    widthLabel->setBuddy(widthBox);
    auto *heightLabel = new QLabel(QStringLiteral("&Height"), this);
    heightLabel->setBuddy(heightBox);
    filterLabel = new QLabel(QStringLiteral("&Filter"), this);
    filterLabel->setBuddy(filterBox);
    formatLabel = new QLabel(QStringLiteral("&Format"), this);
    formatLabel->setBuddy(formatBox);
    grid->addWidget(widthLabel, 0, 0);
    grid->addWidget(widthBox, 0, 1);
    grid->addWidget(heightLabel, 1, 0);
    grid->addWidget(heightBox, 1, 1);
    grid->addWidget(aspectCheckBox, 2, 0, 1, 2);
    grid->addWidget(interpolatedCheckBox, 3, 0, 1, 2);
    grid->addWidget(filterLabel, 4, 0);
    grid->addWidget(filterBox, 4, 1);
    grid->addWidget(formatLabel, 5, 0);
    grid->addWidget(formatBox, 5, 1);

    okButton = new QPushButton(QStringLiteral("OK"), this);
    okButton->setObjectName(QStringLiteral("okButton"));
    okButton->setDefault(true);
    cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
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

    connect(interpolatedCheckBox, &QCheckBox::toggled, this, [this] { interpolatedClicked(); });
    connect(widthBox, &QComboBox::editTextChanged, this, [this] { checkaspect(widthBox); });
    connect(heightBox, &QComboBox::editTextChanged, this, [this] { checkaspect(heightBox); });
    filterBox->setCurrentIndex(filterBox->findText(QStringLiteral("Lanczos3")));
    interpolatedClicked();
}

void ImageResizeDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (const QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    const auto w = rtl::tryStrToInt(cp1252::fromUnicode(widthBox->currentText()));
    const auto h = rtl::tryStrToInt(cp1252::fromUnicode(heightBox->currentText()));
    // A height of 0 (or no number) leaves no usable ratio; the lock then
    // does nothing instead of dividing by zero.
    m_aspect = w && h && *h != 0 ? static_cast<double>(*w) / *h : 0.0;
}

void ImageResizeDialog::interpolatedClicked()
{
    const bool on = interpolatedCheckBox->isChecked();
    filterBox->setEnabled(on);
    filterLabel->setEnabled(on);
    formatBox->setEnabled(on);
    formatLabel->setEnabled(on);
}

void ImageResizeDialog::checkaspect(QComboBox *sender)
{
    if (!isVisible() || m_inCheckAspect || !aspectCheckBox->isChecked())
        return;
    if (!std::isfinite(m_aspect) || m_aspect <= 0.0)
        return;
    m_inCheckAspect = true;
    const int32_t w = boxValue(widthBox, 100);
    const int32_t h = boxValue(heightBox, 100);
    // Halves go to the even neighbour (the default rounding mode).
    const auto rounded = [](double v) {
        const double r = std::nearbyint(v);
        return static_cast<int64_t>(std::clamp(r, -2147483648.0, 2147483647.0));
    };
    if (sender == widthBox)
        heightBox->setEditText(QString::number(rounded(w / m_aspect)));
    else
        widthBox->setEditText(QString::number(rounded(h * m_aspect)));
    m_inCheckAspect = false;
}

ResizeEntries ImageResizeDialog::entries() const
{
    ResizeEntries entries;
    entries.width = cp1252::fromUnicode(widthBox->currentText());
    entries.height = cp1252::fromUnicode(heightBox->currentText());
    entries.interpolated = interpolatedCheckBox->isChecked();
    entries.filter = std::max(filterBox->currentIndex(), 0);
    entries.format = formatBox->currentIndex();
    return entries;
}

void ImageResizeDialog::setEntries(const ResizeEntries &entries)
{
    widthBox->setEditText(cp1252::toUnicode(entries.width));
    heightBox->setEditText(cp1252::toUnicode(entries.height));
    formatBox->setCurrentIndex(entries.format);
}

bool askResize(ResizeEntries &entries)
{
    ImageResizeDialog dialog;
    dialog.setEntries(entries);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    entries = dialog.entries();
    return true;
}
