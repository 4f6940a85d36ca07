/*
 * Builds the retouch dialog from three stacked parts: a hint header that stays hidden unless the
 * caller shows it, a bar with the Resize button, and an image view filling the rest. FormCreate
 * creates the image document and binds it to that view, and FormDestroy releases it again before
 * the widgets go. ShowImageRetouchDialog shows the header, loads the file and marks it unchanged,
 * runs the dialog modally, and leaves saving to SaveRetouchedCopy. RegisterRetouchDialogs installs
 * this dialog and the resize prompt as the retouch callbacks.
 */
#include "store_publishing/ui/ResizeImageDialog.h"

#include "foundation/AppPaths.h"
#include "platform/Cp1252.h"
#include "platform/MessageService.h"
#include "store_publishing/ImageRetouch.h"
#include "store_publishing/ui/ImageView.h"
#include "store_publishing/ui/ImgResizeDialog.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

Tdlg_PLR_ResizeImage::Tdlg_PLR_ResizeImage(QWidget *parent) : Tfrm_PLR_X_BaseDialog(parent)
{
    setObjectName(QStringLiteral("dlg_PLR_ResizeImage"));
    setWindowTitle(QStringLiteral("Image Retouch"));
    // The base dialog's bottom panel height is added to the requested client height.
    resize(655, 550 + pnl_Bottom->height());

    auto *layout = new QVBoxLayout(ClientArea());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    pnl_Header = new QWidget(ClientArea());
    pnl_Header->setObjectName(QStringLiteral("pnl_Header"));
    pnl_Header->setFixedHeight(57);
    // Hidden by default; only ShowImageRetouchDialog turns it on.
    pnl_Header->setVisible(false);
    auto *header = new QHBoxLayout(pnl_Header);
    img_Icon = new QLabel(pnl_Header);
    img_Icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    cxMemo_Hint = new QPlainTextEdit(pnl_Header);
    cxMemo_Hint->setObjectName(QStringLiteral("cxMemo_Hint"));
    cxMemo_Hint->setReadOnly(true);
    header->addWidget(img_Icon);
    header->addWidget(cxMemo_Hint, 1);
    layout->addWidget(pnl_Header);

    pnl_Buttons = new QWidget(ClientArea());
    pnl_Buttons->setObjectName(QStringLiteral("pnl_Buttons"));
    pnl_Buttons->setFixedHeight(41);
    auto *buttons = new QHBoxLayout(pnl_Buttons);
    // The action runs the resize; the button below is bound to it.
    act_Resize = AddDialogAction("act_Resize", "Resize", [this] { act_ResizeExecute(); });
    btn_Resize = new QPushButton(pnl_Buttons);
    btn_Resize->setObjectName(QStringLiteral("btn_Resize"));
    btn_Resize->setAutoDefault(false);
    BindButtonToAction(btn_Resize, act_Resize);
    buttons->addWidget(btn_Resize);
    buttons->addStretch(1);
    layout->addWidget(pnl_Buttons);

    ImageScrollBox1 = new Ttc_ImageView(ClientArea());
    layout->addWidget(ImageScrollBox1, 1);

    // Runs last, because SetView needs ImageScrollBox1 to exist already.
    FormCreate();
}

// The destructor body runs before the base class deletes the child widgets, so the view is still
// alive while the document is reset.
Tdlg_PLR_ResizeImage::~Tdlg_PLR_ResizeImage() { FormDestroy(); }

void Tdlg_PLR_ResizeImage::FormCreate()
{
    Tfrm_PLR_X_BaseDialog::FormCreate();
    m_document = std::make_unique<Ttc_MultiImage>();
    m_document->SetView(ImageScrollBox1);
}

void Tdlg_PLR_ResizeImage::FormDestroy()
{
    // The document still talks to the view while it clears itself.
    m_document.reset();
}

void Tdlg_PLR_ResizeImage::act_ResizeExecute()
{
    // Undo first, so each resize is applied to the loaded picture and not to the previous result.
    m_document->Undo();
    // A size typed wrong is the user's slip, not a fault of the program:
    // an error box says what was wrong, and the picture stays as loaded.
    try {
        // Exceptions of any other type leave this method uncaught.
        m_document->Resize();
    } catch (const EConvertError &e) {
        messageDlg(MsgKind::Error, std::string("The picture cannot be resized.\r\n\r\n") + e.what(), MbOk);
    } catch (const imagecodecs::ImageError &e) {
        messageDlg(MsgKind::Error, std::string("The picture cannot be resized.\r\n\r\n") + e.what(), MbOk);
    }
}

bool ShowImageRetouchDialog(std::string &path)
{
    Tdlg_PLR_ResizeImage dialog(QApplication::activeWindow());
    // The header starts hidden, so the hint shows only when the dialog is opened through this
    // function.
    dialog.pnl_Header->setVisible(true);
    dialog.cxMemo_Hint->appendPlainText(cp1252::toUnicode(kRetouchHint));
    Ttc_MultiImage &document = dialog.Document();
    document.LoadFromFile(path);
    // Cleared after loading, so loading on its own does not count as a change.
    document.SetModified(false);
    const bool accepted = dialog.exec() == Tfrm_PLR_X_BaseDialog::mrOk;
    // The document, the dialog's verdict and the path all go to SaveRetouchedCopy, even when the
    // dialog was not accepted.
    return SaveRetouchedCopy(document, accepted, path);
}

void RegisterRetouchDialogs()
{
    RetouchDialogs dialogs;
    dialogs.askResize = AskResize;
    dialogs.showImageRetouch = ShowImageRetouchDialog;
    setRetouchDialogs(std::move(dialogs));
}
