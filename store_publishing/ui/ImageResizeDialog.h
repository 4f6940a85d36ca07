#pragma once
// The Resize dialog of the Image Retouch dialog: the new width and height
// (with the aspect ratio locked by default), interpolation with one of six
// filters, and the pixel format of the result.
#include "store_publishing/ImageRetouch.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

class ImageResizeDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ImageResizeDialog(QWidget *parent = nullptr);

    QComboBox *widthBox = nullptr;
    QComboBox *heightBox = nullptr;
    QCheckBox *aspectCheckBox = nullptr;
    QCheckBox *interpolatedCheckBox = nullptr;
    QComboBox *filterBox = nullptr;
    QComboBox *formatBox = nullptr;
    QLabel *filterLabel = nullptr;
    QLabel *formatLabel = nullptr;
    QPushButton *okButton = nullptr;
    QPushButton *cancelButton = nullptr;

    double aspectRatio() const { return m_aspect; }

    // The boxes as the document reads them, and filled from its values.
    ResizeEntries entries() const;
    void setEntries(const ResizeEntries &entries);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void interpolatedClicked();
    // Keeps the other box in proportion when the lock is on.
    void checkaspect(QComboBox *sender);

    double m_aspect = 0.0;
    bool m_inCheckAspect = false;
};

// The Resize dialog for the document (RetouchDialogs::askResize).
bool askResize(ResizeEntries &entries);
