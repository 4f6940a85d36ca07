#pragma once
// The image view of the Image Retouch dialog: shows one picture at 100 %
// and holds it as the document's working picture, with the page's
// annotations as text.
#include "platform/ImageCodecs.h"

#include <QScrollArea>

#include <string>

class QLabel;

class Ttc_ImageView : public QScrollArea
{
    Q_OBJECT
public:
    enum class MouseMode { Scroll, Select, Annotation };

    explicit Ttc_ImageView(QWidget *parent = nullptr);

    const imagecodecs::Image &Picture() const { return m_picture; }
    // Takes a new picture; the view forgets the file it came from and its
    // annotations, and redraws.
    void SetPicture(imagecodecs::Image picture);
    // Image `index` (from 1) of a JPEG, PNG or TIFF file.
    void LoadImage(const QString &path, int index);
    // In the format the path's extension selects.
    void SaveImage(const QString &path, const imagecodecs::TiffCompression &compression) const;
    const QString &FileName() const { return m_fileName; }

    // Annotations can only be exchanged in the annotation mode.
    const std::string &Annotations() const { return m_annotations; }
    void SetAnnotations(const std::string &text);
    MouseMode mouseMode() const { return m_mouseMode; }
    void setMouseMode(MouseMode mode) { m_mouseMode = mode; }

    void Redraw();
    // How often the picture was redrawn (the display is rebuilt each time).
    int redrawCount() const { return m_redraws; }

private:
    QLabel *m_label = nullptr;
    imagecodecs::Image m_picture;
    QString m_fileName;
    std::string m_annotations;
    MouseMode m_mouseMode = MouseMode::Scroll;
    int m_redraws = 0;
};
