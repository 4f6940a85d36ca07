#pragma once
// The Resize dialog of the Image Retouch dialog: the new width and height
// (with the aspect ratio locked by default), interpolation with one of six
// filters, and the pixel format of the result.
#include "store_publishing/ImageRetouch.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;

class ImageResizeDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ImageResizeDialog(QWidget *parent = nullptr);

    // The boxes as the document reads them, and filled from its values.
    ResizeEntries entries() const;
    void setEntries(const ResizeEntries &entries);

protected:
    void showEvent(QShowEvent *event) override;

private Q_SLOTS:
    // Filter and format only count for an interpolated resize.
    void enableInterpolationBoxes();

private:
    // Keeps the other box in proportion when the lock is on.
    void keepAspect(QComboBox *changed);

    QComboBox *m_widthBox = nullptr;
    QComboBox *m_heightBox = nullptr;
    QCheckBox *m_aspectCheckBox = nullptr;
    QCheckBox *m_interpolatedCheckBox = nullptr;
    QComboBox *m_filterBox = nullptr;
    QComboBox *m_formatBox = nullptr;
    QLabel *m_filterLabel = nullptr;
    QLabel *m_formatLabel = nullptr;
    double m_aspect = 0.0;
    bool m_keepingAspect = false;
};

// The Resize dialog for the document (RetouchDialogs::askResize).
bool askResize(ResizeEntries &entries);
