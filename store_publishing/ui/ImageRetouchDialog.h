#pragma once
// The Image Retouch dialog: shows a picture that is too wide for most blogs
// and lets the user resize it before the upload.
#include "foundation/ui/BaseDialog.h"

#include <memory>
#include <optional>
#include <string>

class QPlainTextEdit;
class MultiImage;

class ImageRetouchDialog : public BaseDialog
{
    Q_OBJECT
public:
    explicit ImageRetouchDialog(QWidget *parent = nullptr);
    ~ImageRetouchDialog() override;

    MultiImage &document() const { return *m_document; }

    // Shows the header with the hint that the picture is too large.
    void showLargePictureHint();

private Q_SLOTS:
    // Every resize starts again from the picture as it was loaded.
    void resizePicture();

private:
    QWidget *m_headerPanel = nullptr;
    QPlainTextEdit *m_hintEdit = nullptr;
    std::unique_ptr<MultiImage> m_document;
};

inline constexpr const char *kRetouchHint
    = "- This image is larger than 640 x 480, and may not display well in all blogs.  You can resize it.";

// The Image Retouch dialog for the picture at `path`, as showImageRetouch
// describes it.
std::optional<std::string> showImageRetouchDialog(const std::string &path);
// Hands this dialog and the Resize dialog to the document and the image
// check (setRetouchDialogs), with the questions and notices they ask in
// message boxes (installRetouchPrompts).
void registerRetouchDialogs();
