#pragma once
// The Image Retouch dialog: shows a picture that is too wide for most blogs
// and lets the user resize it before the upload.
#include "foundation/ui/BaseDialog.h"

#include <memory>
#include <string>

class QAction;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class Ttc_ImageView;
class Ttc_MultiImage;

class Tdlg_PLR_ResizeImage : public Tfrm_PLR_X_BaseDialog
{
    Q_OBJECT
public:
    explicit Tdlg_PLR_ResizeImage(QWidget *parent = nullptr);
    ~Tdlg_PLR_ResizeImage() override;

    Ttc_MultiImage &Document() const { return *m_document; }

    QWidget *pnl_Header = nullptr;
    QLabel *img_Icon = nullptr;
    QPlainTextEdit *cxMemo_Hint = nullptr;
    QWidget *pnl_Buttons = nullptr;
    QPushButton *btn_Resize = nullptr;
    QAction *act_Resize = nullptr;
    Ttc_ImageView *ImageScrollBox1 = nullptr;

    // Every resize starts again from the picture as it was loaded.
    void act_ResizeExecute();

private:
    void FormCreate();
    void FormDestroy();

    std::unique_ptr<Ttc_MultiImage> m_document;
};

inline constexpr const char *kRetouchHint =
    "- This image is larger than 640 x 480, and may not display well in all blogs.  You can resize it.";

// The Image Retouch dialog for the picture at `path`, as ShowImageRetouch
// describes it.
bool ShowImageRetouchDialog(std::string &path);
// Hands this dialog and the Resize dialog to the document and the image
// check (setRetouchDialogs).
void RegisterRetouchDialogs();
