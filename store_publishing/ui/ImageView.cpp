#include "store_publishing/ui/ImageView.h"

#include <QImage>
#include <QLabel>
#include <QPixmap>

using imagecodecs::Image;

namespace {

// The display copy of our picture, made straight in the pixmap's own
// format: QPixmap then takes the QImage's buffer as it is, so the picture
// is held once more on screen and not three times on the way.
QImage displayImage(const Image &picture)
{
    if (picture.empty())
        return {};
    const bool alpha = picture.channels == 4;
    QImage image(picture.width, picture.height, alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (image.isNull())
        return {};
    const size_t ch = static_cast<size_t>(picture.channels);
    for (int y = 0; y < picture.height; ++y) {
        const uint8_t *src = picture.row(y);
        auto *dst = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < picture.width; ++x, src += ch) {
            if (ch == 1)
                dst[x] = qRgb(src[0], src[0], src[0]);
            else if (alpha)
                dst[x] = qPremultiply(qRgba(src[0], src[1], src[2], src[3]));
            else
                dst[x] = qRgb(src[0], src[1], src[2]);
        }
    }
    return image;
}

} // namespace

ImageView::ImageView(QWidget *parent)
    : QScrollArea(parent)
{
    setObjectName(QStringLiteral("imageView"));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_label = new QLabel(this);
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setWidget(m_label);
    setWidgetResizable(false);
}

void ImageView::redraw()
{
    PictureHolder::redraw();
    // The old display copy goes first.
    m_label->clear();
    m_label->setPixmap(QPixmap::fromImage(displayImage(picture())));
    m_label->adjustSize();
}
