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

class Tfrm_ImgResize : public QDialog
{
    Q_OBJECT
public:
    explicit Tfrm_ImgResize(QWidget *parent = nullptr);

    QComboBox *cb_Width = nullptr;
    QComboBox *cb_Height = nullptr;
    QCheckBox *cb_Aspect = nullptr;
    QCheckBox *InterpolatedCB = nullptr;
    QComboBox *FilterCB = nullptr;
    QComboBox *DestFormatCB = nullptr;
    QLabel *lbl_Filter = nullptr;
    QLabel *lbl_Format = nullptr;
    QPushButton *OkBtn = nullptr;
    QPushButton *CancelBtn = nullptr;

    double aspectRatio() const { return m_aspect; }

    // The boxes as the document reads them, and filled from its values.
    TResizeEntries Entries() const;
    void SetEntries(const TResizeEntries &entries);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormCreate();
    void FormShow();
    void InterpolatedCBClick();
    // Keeps the other box in proportion when the lock is on.
    void checkaspect(QComboBox *sender);

    double m_aspect = 0.0;
    bool m_inCheckAspect = false;
};

// The Resize dialog for the document (RetouchDialogs::askResize).
bool AskResize(TResizeEntries &entries);
