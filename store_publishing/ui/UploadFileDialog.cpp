#include "store_publishing/ui/UploadFileDialog.h"

#include "foundation/AppPaths.h"
#include "foundation/ui/UiHelpers.h"
#include "platform/text/Cp1252.h"
#include "platform/widgets/ErrorHandling.h"
#include "platform/network/Http.h"
#include "platform/widgets/MessageService.h"
#include "store_publishing/BlogManager.h"
#include "store_publishing/BlogUpload.h"
#include "store_publishing/xmlrpc/XmlRpcTypes.h"
#include "store_publishing/ui/BlogNoticeBoxes.h"
#include "store_publishing/ui/ImageRetouchDialog.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QLineEdit *lineEdit(QWidget *parent, const char *name)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

QToolButton *boxButton(QWidget *parent, const char *name)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

} // namespace

std::string uploadNameOf(const std::string &path)
{
    const size_t cut = path.find_last_of("/\\:");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

UploadFileDialog::UploadFileDialog(BlogManager *manager, QWidget *parent)
    : BaseDialog(parent), m_manager(manager ? manager : blogManager())
{
    setObjectName(QStringLiteral("UploadFileDialog"));
    setWindowTitle(QStringLiteral("Upload File"));

    uploadFileAction = addDialogAction("uploadFileAction", "Upload File", [this] { uploadFile(); });
    uploadFileAction->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    configurePublishersAction = addDialogAction("configurePublishersAction", "Configure Publishers...",
                                              [this] { configurePublishers(); });
    okAction->setText(QStringLiteral("&Close"));
    cancelButton->setVisible(false);

    auto *outer = new QVBoxLayout(clientArea());
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // Two bars: a menu with "Destination", and a button bar with the same items.
    menuBar = new QMenuBar(clientArea());
    menuBar->setObjectName(QStringLiteral("menuBar"));
    menuBar->setNativeMenuBar(false);
    QMenu *destination = menuBar->addMenu(QStringLiteral("Destination"));
    destination->addAction(uploadFileAction);
    destination->addAction(configurePublishersAction);
    outer->addWidget(menuBar);

    toolBar = new QToolBar(clientArea());
    toolBar->setObjectName(QStringLiteral("toolBar"));
    toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toolBar->addAction(uploadFileAction);
    publishersBox = new QComboBox(toolBar);
    publishersBox->setObjectName(QStringLiteral("publishersBox"));
    publishersBox->setToolTip(QStringLiteral("Publishers"));
    publishersBox->setMinimumWidth(100);
    toolBar->addWidget(publishersBox);
    toolBar->addAction(configurePublishersAction);
    outer->addWidget(toolBar);

    auto *form = new QWidget(clientArea());
    form->setFixedSize(461, 185 - 2 * 26);
    auto *grid = new QGridLayout(form);
    localFileEdit = lineEdit(form, "localFileEdit");
    localFileButton = boxButton(form, "localFileButton");
    localFileButton->setText(QStringLiteral("..."));
    remoteFileEdit = lineEdit(form, "remoteFileEdit");
    urlEdit = lineEdit(form, "urlEdit");
    urlEdit->setReadOnly(true);
    QPalette grey = urlEdit->palette();
    grey.setColor(QPalette::Base, grey.color(QPalette::Window));
    urlEdit->setPalette(grey);
    urlButton = boxButton(form, "urlButton");
    urlButton->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    urlButton->setToolTip(QStringLiteral("Copy"));
    closeButton = new QPushButton(form);
    closeButton->setObjectName(QStringLiteral("closeButton"));
    closeButton->setAutoDefault(false);
    closeButton->setIcon(uploadFileAction->icon());
    bindButtonToAction(closeButton, uploadFileAction);

    const auto label = [form](const char *text, QWidget *buddy) {
        auto *l = new QLabel(QString::fromLatin1(text), form);
        l->setBuddy(buddy);
        return l;
    };
    grid->addWidget(label("Local File", localFileEdit), 0, 0);
    grid->addWidget(localFileEdit, 0, 1);
    grid->addWidget(localFileButton, 0, 2);
    grid->addWidget(label("Remote File", remoteFileEdit), 1, 0);
    grid->addWidget(remoteFileEdit, 1, 1, 1, 2);
    grid->addWidget(label("URL", urlEdit), 2, 0);
    grid->addWidget(urlEdit, 2, 1);
    grid->addWidget(urlButton, 2, 2);
    grid->addWidget(closeButton, 3, 1, Qt::AlignLeft);
    outer->addWidget(form, 1);

    openDialog = new QFileDialog(this);
    openDialog->setObjectName(QStringLiteral("openDialog"));
    openDialog->setOption(QFileDialog::DontUseNativeDialog);
    openDialog->setFileMode(QFileDialog::ExistingFile);
    openDialog->setNameFilters({QStringLiteral("Images (*.gif *.jpg *.png)"),
                                 QStringLiteral("Documents (*.pdf *.doc *.htm *.html)"),
                                 QStringLiteral("All Files (*)")});

    connect(localFileButton, &QToolButton::clicked, this, [this] { guarded([this] { chooseLocalFile(); }); });
    connect(urlButton, &QToolButton::clicked, this, [this] { guarded([this] { copyUrl(); }); });
    connect(localFileEdit, &QLineEdit::textChanged, this, [this] { guarded([this] { localFileChanged(); }); });
    connect(publishersBox, &QComboBox::currentIndexChanged, this,
            [this] { guarded([this] { publisherBoxChanged(); }); });

    adjustSize();
    fillMissingHints();
    fillPublishers();
    urlEdit->clear();
}

void UploadFileDialog::fillPublishers()
{
    if (m_manager)
        fillPublisherCombo(publishersBox, *m_manager);
}

void UploadFileDialog::publisherBoxChanged()
{
    ++m_selectionRuns;
    if (!m_manager)
        return;
    m_manager->clearPublisher();
    if (publishersBox->currentIndex() < 0)
        return;
    if (!m_manager->selectPublisher(publishersBox->currentData().toInt()))
        return;
    if (BlogManager::mediaApi(m_manager->supportedApi) > 1) {
        uploadFileAction->setEnabled(true);
    } else {
        uploadFileAction->setEnabled(false);
        messageDlg(MsgKind::Error, "MetaWebLog API or higher currently required to upload files.", MbOk);
    }
}

void UploadFileDialog::configurePublishers()
{
    if (!m_manager)
        return;
    m_manager->configurePublishers();
    const int runsBefore = m_selectionRuns;
    fillPublishers();
    // Refilling the box already ran the selection when it changed; once is
    // enough (a second run would repeat its error box).
    if (m_selectionRuns == runsBefore)
        publisherBoxChanged();
}

void UploadFileDialog::uploadFile()
{
    urlEdit->clear();
    if (!m_manager || BlogManager::mediaApi(m_manager->supportedApi) <= 1) {
        messageDlg(MsgKind::Information, "File Upload Not Supported.", MbOk);
        return;
    }
    const std::string localFile = cp1252::fromUnicode(localFileEdit->text());
    if (!QFileInfo(toQtPath(localFile)).isFile()) {
        messageDlg(MsgKind::Error, "Unable to locate local file.\r\n\r\n" + localFile, MbOk);
        return;
    }
    const std::string remoteFile = cp1252::fromUnicode(remoteFileEdit->text());
    // A server that cannot be reached, an address that is not an XML-RPC
    // endpoint, a file that cannot be read: the user is told what failed.
    // A fault the server answered (a blog error) goes on to the
    // process-wide handler, which shows it in its own box.
    const auto failed = [](const char *why) {
        messageDlg(MsgKind::Error, std::string("The file could not be uploaded.\r\n\r\n") + why, MbOk);
    };
    std::string address;
    bool uploaded = false;
    try {
        // Restored on every way out, also when the call raises: the
        // exception then goes on to the process-wide handler.
        struct Busy
        {
            UploadFileDialog *dialog;
            explicit Busy(UploadFileDialog *d) : dialog(d)
            {
                dialog->okAction->setEnabled(false);
                dialog->cancelAction->setEnabled(false);
                dialog->setEnabled(false);
                beginWait();
            }
            ~Busy()
            {
                endWait();
                dialog->setEnabled(true);
                dialog->okAction->setEnabled(true);
                dialog->cancelAction->setEnabled(true);
            }
        } busy(this);
        uploaded = m_manager->uploadLocalFile(m_manager->blogId, remoteFile, localFile, address);
    } catch (const http::HttpError &e) {
        if (e.cancelledByUser())
            messageDlg(MsgKind::Information, e.what(), MbOk);
        else
            failed(e.what());
        return;
    } catch (const XmlRpcError &e) {
        failed(e.what());
        return;
    } catch (const RpcFileError &e) {
        failed(e.what());
        return;
    }
    if (!uploaded) {
        messageDlg(MsgKind::Information, "File Not uploaded.", MbOk);
        return;
    }
    // Drupal answers the path below its host.
    if (m_manager->supportedApi == SupportedApi::Drupal)
        address = m_manager->blogHost() + "/" + address;
    urlEdit->setText(cp1252::toUnicode(address));
    messageDlg(MsgKind::Information, "File uploaded to \"" + address + "\".", MbOk);
}

void UploadFileDialog::copyUrl()
{
    QGuiApplication::clipboard()->setText(urlEdit->text());
    messageDlg(MsgKind::Information,
               cp1252::fromUnicode(urlEdit->text()) + "\r\nHas been Copied to the clipboard.", MbOk);
}

void UploadFileDialog::chooseLocalFile()
{
    const QString current = localFileEdit->text();
    if (!current.isEmpty()) {
        openDialog->setDirectory(QFileInfo(current).absolutePath());
        openDialog->selectFile(QFileInfo(current).fileName());
    }
    if (openDialog->exec() != QDialog::Accepted || openDialog->selectedFiles().isEmpty())
        return;
    localFileEdit->setText(openDialog->selectedFiles().constFirst());
}

void UploadFileDialog::localFileChanged()
{
    remoteFileEdit->setText(cp1252::toUnicode(uploadNameOf(cp1252::fromUnicode(localFileEdit->text()))));
}

bool showUploadFileDialog(BlogManager *manager, const std::string &localFile, const std::string *remoteName,
                          std::string &address)
{
    UploadFileDialog dialog(manager, QApplication::activeWindow());
    dialog.localFileEdit->setText(cp1252::toUnicode(localFile));
    if (remoteName)
        dialog.remoteFileEdit->setText(cp1252::toUnicode(*remoteName));
    if (dialog.exec() != BaseDialog::Accepted)
        return false;
    address = cp1252::fromUnicode(dialog.urlEdit->text());
    return true;
}

void registerUploadDialogs()
{
    UploadDialogs dialogs;
    dialogs.uploadFile = showUploadFileDialog;
    setUploadDialogs(std::move(dialogs));
    installBlogNoticeBoxes();
    registerRetouchDialogs();
}
