/*
 * Builds the Image Retouch dialog around a MultiImage document shown in an ImageView, and
 * registers it with the retouch code. The dialog holds a hidden hint header, a Resize button bound
 * to a dialog action, and the image view; the document is created last and attached to that view.
 * showImageRetouchDialog loads a file into the document, marks it unmodified, runs the dialog
 * modally and passes the accepted flag to saveRetouchedCopy. registerRetouchDialogs publishes
 * askResize and showImageRetouchDialog as the RetouchDialogs hooks, then calls
 * installRetouchPrompts.
 */
#include "store_publishing/ui/ImageRetouchDialog.h"

#include "foundation/AppPaths.h"
#include "platform/text/Cp1252.h"
#include "platform/widgets/MessageService.h"
#include "store_publishing/ImageRetouch.h"
#include "store_publishing/ui/ImageView.h"
#include "store_publishing/ui/ImageResizeDialog.h"
#include "store_publishing/ui/StoreUi.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

ImageRetouchDialog::ImageRetouchDialog(QWidget *parent)
    : BaseDialog(parent)
{
    setObjectName(QStringLiteral("ImageRetouchDialog"));
    setWindowTitle(QStringLiteral("Image Retouch"));
    // The 550 pixels are for the client area, and the base dialog's button panel height is added
    // on top.
    resize(655, 550 + buttonPanel()->height());

    auto *layout = new QVBoxLayout(clientArea());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_headerPanel = new QWidget(clientArea());
    m_headerPanel->setObjectName(QStringLiteral("headerPanel"));
    m_headerPanel->setFixedHeight(57);
    // Stays hidden until showLargePictureHint shows it.
    m_headerPanel->setVisible(false);
    auto *header = new QHBoxLayout(m_headerPanel);
    auto *iconLabel = new QLabel(m_headerPanel);
    iconLabel->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    m_hintEdit = new QPlainTextEdit(m_headerPanel);
    m_hintEdit->setObjectName(QStringLiteral("hintEdit"));
    m_hintEdit->setReadOnly(true);
    header->addWidget(iconLabel);
    header->addWidget(m_hintEdit, 1);
    layout->addWidget(m_headerPanel);

    auto *buttonsPanel = new QWidget(clientArea());
    buttonsPanel->setObjectName(QStringLiteral("buttonsPanel"));
    buttonsPanel->setFixedHeight(41);
    auto *buttons = new QHBoxLayout(buttonsPanel);
    QAction *resizeAction = addDialogAction("resizeAction", "Resize", [this] { resizePicture(); });
    auto *resizeButton = new QPushButton(buttonsPanel);
    resizeButton->setObjectName(QStringLiteral("resizeButton"));
    // Not auto-default, so the button does not become the default button when it has focus.
    resizeButton->setAutoDefault(false);
    bindButtonToAction(resizeButton, resizeAction);
    buttons->addWidget(resizeButton);
    buttons->addStretch(1);
    layout->addWidget(buttonsPanel);

    auto *imageView = new ImageView(clientArea());
    layout->addWidget(imageView, 1);

    fillMissingHints();
    m_document = std::make_unique<MultiImage>();
    m_document->setView(imageView);
}

ImageRetouchDialog::~ImageRetouchDialog()
{
    // The document still talks to the view while it clears itself.
    m_document.reset();
}

void ImageRetouchDialog::showLargePictureHint()
{
    m_headerPanel->setVisible(true);
    m_hintEdit->appendPlainText(cp1252::toUnicode(kRetouchHint));
}

void ImageRetouchDialog::resizePicture()
{
    m_document->undo();
    // A size typed wrong is the user's slip, not a fault of the program:
    // an error box says what was wrong, and the picture stays as loaded.
    try {
        // Only ConvertError and ImageError are caught and shown here; any other exception leaves
        // this method.
        m_document->resize();
    } catch (const ConvertError &e) {
        showMessageBox(MessageKind::Error, std::string("The picture cannot be resized.\r\n\r\n") + e.what(),
                       QMessageBox::Ok);
    } catch (const imagecodecs::ImageError &e) {
        showMessageBox(MessageKind::Error, std::string("The picture cannot be resized.\r\n\r\n") + e.what(),
                       QMessageBox::Ok);
    }
}

std::optional<std::string> showImageRetouchDialog(const std::string &path)
{
    ImageRetouchDialog dialog(QApplication::activeWindow());
    // The hint is added before loading, so the header panel is visible whenever this dialog opens.
    dialog.showLargePictureHint();
    MultiImage &document = dialog.document();
    document.loadFromFile(path);
    // Marked unmodified after loading, so only edits made in the dialog count as changes.
    document.setModified(false);
    const bool accepted = dialog.exec() == BaseDialog::Accepted;
    // Runs whether or not the dialog was accepted; saveRetouchedCopy receives the flag and the
    // original path.
    return saveRetouchedCopy(document, accepted, path);
}

void registerRetouchDialogs()
{
    RetouchDialogs dialogs;
    dialogs.askResize = askResize;
    dialogs.showImageRetouch = showImageRetouchDialog;
    setRetouchDialogs(std::move(dialogs));
    installRetouchPrompts();
}
