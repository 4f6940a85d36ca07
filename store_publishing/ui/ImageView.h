#pragma once
// The image view of the Image Retouch dialog: shows the document's working
// picture at 100 %.
#include "store_publishing/ImageRetouch.h"

#include <QScrollArea>

class QLabel;

class ImageView
    : public QScrollArea
    , public PictureHolder
{
    Q_OBJECT
public:
    explicit ImageView(QWidget *parent = nullptr);

    void redraw() override;

private:
    QLabel *m_label = nullptr;
};
