#pragma once
// The image view of the Image Retouch dialog: shows the document's working
// picture at 100 %.
#include "store_publishing/ImageRetouch.h"

#include <QScrollArea>

class QLabel;

class Ttc_ImageView : public QScrollArea, public Ttc_PictureHolder
{
    Q_OBJECT
public:
    explicit Ttc_ImageView(QWidget *parent = nullptr);

    void Redraw() override;

private:
    QLabel *m_label = nullptr;
};
