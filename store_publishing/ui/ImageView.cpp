#include "store_publishing/ui/ImageView.h"

#include <QImage>
#include <QLabel>
#include <QPixmap>

using imagecodecs::Image;

namespace {

// QImage is only the display copy of our picture.
QImage displayImage(const Image &picture)
{
    if (picture.empty())
        return {};
    QImage::Format format = QImage::Format_RGB888;
    if (picture.channels == 1)
        format = QImage::Format_Grayscale8;
    else if (picture.channels == 4)
        format = QImage::Format_RGBA8888;
    return QImage(picture.pixels.data(), picture.width, picture.height, static_cast<qsizetype>(picture.rowBytes()),
                  format)
        .copy();
}

} // namespace

Ttc_ImageView::Ttc_ImageView(QWidget *parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("ImageScrollBox1"));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_label = new QLabel(this);
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setWidget(m_label);
    setWidgetResizable(false);
}

void Ttc_ImageView::SetPicture(Image picture)
{
    m_picture = std::move(picture);
    m_fileName.clear();
    m_annotations.clear();
    Redraw();
}

void Ttc_ImageView::LoadImage(const QString &path, int index)
{
    Image picture;
    if (imagecodecs::kindOfFileName(path) == imagecodecs::FileKind::Tiff) {
        const std::vector<uint8_t> bytes = imagecodecs::readFileBytes(path);
        picture = imagecodecs::decodeTiff(bytes.data(), bytes.size(), index - 1);
    } else {
        if (index != 1)
            throw imagecodecs::ImageError("The file holds one image only.");
        picture = imagecodecs::readImageFile(path);
    }
    SetPicture(std::move(picture));
    m_fileName = path;
}

void Ttc_ImageView::SaveImage(const QString &path, const imagecodecs::TiffCompression &compression) const
{
    imagecodecs::writeImageFile(path, m_picture, compression);
}

void Ttc_ImageView::SetAnnotations(const std::string &text)
{
    if (m_mouseMode == MouseMode::Annotation)
        m_annotations = text;
}

void Ttc_ImageView::Redraw()
{
    ++m_redraws;
    m_label->setPixmap(QPixmap::fromImage(displayImage(m_picture)));
    m_label->adjustSize();
}
