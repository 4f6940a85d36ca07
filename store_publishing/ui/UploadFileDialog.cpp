/*
 * Builds a modal dialog around one upload: a local file and its remote name go in, and the address
 * the server returns comes out. The publisher box drives the blog manager's current publisher
 * through selectPublisher, which also turns the upload action on or off according to that
 * publisher's media API. uploadFile checks the publisher and the file, disables the dialog while
 * the manager sends the file, sorts the failures into message boxes, and finally writes the
 * returned address into the read-only URL box. address() reads that box back. showUploadFileDialog
 * wraps the whole exchange for the blog manager, and registerUploadDialogs installs it.
 */
#include "store_publishing/ui/UploadFileDialog.h"

#include "foundation/AppPaths.h"
#include "foundation/ui/UiHelpers.h"
#include "platform/text/Cp1252.h"
#include "platform/widgets/ErrorHandling.h"
#include "platform/network/Http.h"
#include "platform/widgets/MessageService.h"
#include "store_publishing/blog/BlogManager.h"
#include "store_publishing/blog/BlogUpload.h"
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
    // A colon counts as a separator too, so "C:\pics\a.jpg" and "C:a.jpg" both give "a.jpg". A
    // path without any separator comes back whole, and one ending in a separator gives an empty
    // name.
    const size_t cut = path.find_last_of("/\\:");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

UploadFileDialog::UploadFileDialog(BlogManager *manager, QWidget *parent)
    : BaseDialog(parent)
    , m_manager(manager ? manager : blogManager())
{
    setObjectName(QStringLiteral("UploadFileDialog"));
    setWindowTitle(QStringLiteral("Upload File"));

    m_uploadFileAction = addDialogAction("uploadFileAction", "Upload File", [this] { uploadFile(); });
    m_uploadFileAction->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    QAction *configurePublishersAction = addDialogAction("configurePublishersAction", "Configure Publishers...",
                                                         [this] { configurePublishers(); });
    // Relabelled as Close and with Cancel hidden, the dialog is accepted only through Close, and
    // that is what showUploadFileDialog tests.
    okAction()->setText(QStringLiteral("&Close"));
    cancelButton()->setVisible(false);

    auto *outer = new QVBoxLayout(clientArea());
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // Two bars: a menu with "Destination", and a button bar with the same items.
    auto *menuBar = new QMenuBar(clientArea());
    menuBar->setObjectName(QStringLiteral("menuBar"));
    menuBar->setNativeMenuBar(false);
    QMenu *destination = menuBar->addMenu(QStringLiteral("Destination"));
    // The same QAction sits in the menu and in the toolbar, so enabling or disabling it in
    // selectPublisher affects both.
    destination->addAction(m_uploadFileAction);
    destination->addAction(configurePublishersAction);
    outer->addWidget(menuBar);

    auto *toolBar = new QToolBar(clientArea());
    toolBar->setObjectName(QStringLiteral("toolBar"));
    toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toolBar->addAction(m_uploadFileAction);
    m_publishersBox = new QComboBox(toolBar);
    m_publishersBox->setObjectName(QStringLiteral("publishersBox"));
    m_publishersBox->setToolTip(QStringLiteral("Publishers"));
    m_publishersBox->setMinimumWidth(100);
    toolBar->addWidget(m_publishersBox);
    toolBar->addAction(configurePublishersAction);
    outer->addWidget(toolBar);

    auto *form = new QWidget(clientArea());
    form->setFixedSize(461, 185 - 2 * 26);
    auto *grid = new QGridLayout(form);
    m_localFileEdit = lineEdit(form, "localFileEdit");
    QToolButton *localFileButton = boxButton(form, "localFileButton");
    localFileButton->setText(QStringLiteral("..."));
    m_remoteFileEdit = lineEdit(form, "remoteFileEdit");
    m_urlEdit = lineEdit(form, "urlEdit");
    m_urlEdit->setReadOnly(true);
    QPalette grey = m_urlEdit->palette();
    // The read-only box is painted in the window colour so that it does not look editable.
    grey.setColor(QPalette::Base, grey.color(QPalette::Window));
    m_urlEdit->setPalette(grey);
    QToolButton *urlButton = boxButton(form, "urlButton");
    urlButton->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    urlButton->setToolTip(QStringLiteral("Copy"));
    auto *closeButton = new QPushButton(form);
    closeButton->setObjectName(QStringLiteral("closeButton"));
    closeButton->setAutoDefault(false);
    closeButton->setIcon(m_uploadFileAction->icon());
    bindButtonToAction(closeButton, m_uploadFileAction);

    const auto label = [form](const char *text, QWidget *buddy) {
        auto *l = new QLabel(QString::fromLatin1(text), form);
        l->setBuddy(buddy);
        return l;
    };
    grid->addWidget(label("Local File", m_localFileEdit), 0, 0);
    grid->addWidget(m_localFileEdit, 0, 1);
    grid->addWidget(localFileButton, 0, 2);
    grid->addWidget(label("Remote File", m_remoteFileEdit), 1, 0);
    grid->addWidget(m_remoteFileEdit, 1, 1, 1, 2);
    grid->addWidget(label("URL", m_urlEdit), 2, 0);
    grid->addWidget(m_urlEdit, 2, 1);
    grid->addWidget(urlButton, 2, 2);
    grid->addWidget(closeButton, 3, 1, Qt::AlignLeft);
    outer->addWidget(form, 1);

    m_openDialog = new QFileDialog(this);
    m_openDialog->setObjectName(QStringLiteral("openDialog"));
    m_openDialog->setOption(QFileDialog::DontUseNativeDialog);
    m_openDialog->setFileMode(QFileDialog::ExistingFile);
    m_openDialog->setNameFilters({QStringLiteral("Images (*.gif *.jpg *.png)"),
                                  QStringLiteral("Documents (*.pdf *.doc *.htm *.html)"),
                                  QStringLiteral("All Files (*)")});

    connect(localFileButton, &QToolButton::clicked, this, [this] { guarded([this] { chooseLocalFile(); }); });
    connect(urlButton, &QToolButton::clicked, this, [this] { guarded([this] { copyUrl(); }); });
    // Every change to the local file rewrites the remote name, so a remote name has to be set
    // after the local file or it is overwritten.
    connect(m_localFileEdit, &QLineEdit::textChanged, this, [this] { guarded([this] { proposeRemoteName(); }); });
    // Connected before fillPublishers runs, so the first selection made by filling the box already
    // reaches the blog manager.
    connect(m_publishersBox, &QComboBox::currentIndexChanged, this, [this] { guarded([this] { selectPublisher(); }); });

    adjustSize();
    fillMissingHints();
    fillPublishers();
    // Cleared last, so address() is empty until an upload succeeds.
    m_urlEdit->clear();
}

void UploadFileDialog::fillPublishers()
{
    if (m_manager)
        fillPublisherCombo(m_publishersBox, *m_manager);
}

void UploadFileDialog::selectPublisher()
{
    const QComboBox *publishersBox = m_publishersBox;
    // Counted before any early return, so configurePublishers sees that the signal ran even when
    // the selection went nowhere.
    ++m_selectionRuns;
    if (!m_manager)
        return;
    // Cleared first, so an empty box or a failed selection leaves no publisher selected.
    m_manager->clearPublisher();
    if (publishersBox->currentIndex() < 0)
        return;
    // The item data holds the publisher id that selectPublisher looks up.
    if (!m_manager->selectPublisher(publishersBox->currentData().toInt()))
        return;
    if (BlogManager::mediaApi(m_manager->publisher().supportedApi) > 1) {
        m_uploadFileAction->setEnabled(true);
    } else {
        m_uploadFileAction->setEnabled(false);
        showMessageBox(MessageKind::Error, "MetaWebLog API or higher currently required to upload files.",
                       QMessageBox::Ok);
    }
}

void UploadFileDialog::configurePublishers()
{
    if (!m_manager)
        return;
    m_manager->configurePublishers();
    // For example, with runsBefore at 3, a refill that changes the index raises the count to 4 and
    // the explicit call is skipped. A refill that keeps the index leaves 3, and selection runs
    // once here.
    const int runsBefore = m_selectionRuns;
    fillPublishers();
    // Refilling the box already ran the selection when it changed; once is
    // enough (a second run would repeat its error box).
    if (m_selectionRuns == runsBefore)
        selectPublisher();
}

void UploadFileDialog::uploadFile()
{
    // Cleared at once, so any failure below leaves address() empty.
    m_urlEdit->clear();
    // The same media-API test as selectPublisher, repeated because the action can still be
    // triggered without a usable publisher.
    if (!m_manager || BlogManager::mediaApi(m_manager->publisher().supportedApi) <= 1) {
        showMessageBox(MessageKind::Information, "File Upload Not Supported.", QMessageBox::Ok);
        return;
    }
    const std::string localFile = cp1252::fromUnicode(m_localFileEdit->text());
    // Only an existing regular file passes; a directory or a missing path stops here with its path
    // shown.
    if (!QFileInfo(toQtPath(localFile)).isFile()) {
        showMessageBox(MessageKind::Error, "Unable to locate local file.\r\n\r\n" + localFile, QMessageBox::Ok);
        return;
    }
    const std::string remoteFile = cp1252::fromUnicode(m_remoteFileEdit->text());
    // A server that cannot be reached, an address that is not an XML-RPC
    // endpoint, a file that cannot be read: the user is told what failed.
    // A fault the server answered (a blog error) goes on to the
    // process-wide handler, which shows it in its own box.
    const auto failed = [](const char *why) {
        showMessageBox(MessageKind::Error, std::string("The file could not be uploaded.\r\n\r\n") + why,
                       QMessageBox::Ok);
    };
    std::string address;
    bool uploaded = false;
    try {
        // Restored on every way out, also when the call raises: the
        // exception then goes on to the process-wide handler.
        struct Busy
        {
            UploadFileDialog *dialog;
            explicit Busy(UploadFileDialog *d)
                : dialog(d)
            {
                dialog->okAction()->setEnabled(false);
                dialog->cancelAction()->setEnabled(false);
                dialog->setEnabled(false);
                beginWait();
            }
            ~Busy()
            {
                endWait();
                dialog->setEnabled(true);
                dialog->okAction()->setEnabled(true);
                dialog->cancelAction()->setEnabled(true);
            }
        } busy(this);
        const Result<std::string> sent = m_manager->uploadLocalFile(m_manager->publisher().blogId, remoteFile,
                                                                    localFile);
        // The failure of the call goes the way its exception always went:
        // to the boxes below, or on to the process-wide handler.
        if (!sent && sent.error().exception)
            std::rethrow_exception(sent.error().exception);
        uploaded = sent.hasValue();
        if (sent)
            address = *sent;
    } catch (const http::HttpError &e) {
        // A transfer the user cancelled is reported as information, not as a failure.
        if (e.cancelledByUser())
            showMessageBox(MessageKind::Information, e.what(), QMessageBox::Ok);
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
    // Reached when the call gave no value and no exception.
    if (!uploaded) {
        showMessageBox(MessageKind::Information, "File Not uploaded.", QMessageBox::Ok);
        return;
    }
    // Drupal answers the path below its host.
    if (m_manager->publisher().supportedApi == SupportedApi::Drupal)
        address = m_manager->publisher().host + "/" + address;
    m_urlEdit->setText(cp1252::toUnicode(address));
    showMessageBox(MessageKind::Information, "File uploaded to \"" + address + "\".", QMessageBox::Ok);
}

void UploadFileDialog::copyUrl()
{
    // Copies whatever the box holds, even when it is empty before any upload.
    QGuiApplication::clipboard()->setText(m_urlEdit->text());
    showMessageBox(MessageKind::Information,
                   cp1252::fromUnicode(m_urlEdit->text()) + "\r\nHas been Copied to the clipboard.", QMessageBox::Ok);
}

void UploadFileDialog::chooseLocalFile()
{
    const QString current = m_localFileEdit->text();
    if (!current.isEmpty()) {
        // Starts the chooser at the current file's folder with that file preselected.
        m_openDialog->setDirectory(QFileInfo(current).absolutePath());
        m_openDialog->selectFile(QFileInfo(current).fileName());
    }
    // A cancelled chooser, or one that returns no file, leaves the edit untouched.
    if (m_openDialog->exec() != QDialog::Accepted || m_openDialog->selectedFiles().isEmpty())
        return;
    m_localFileEdit->setText(m_openDialog->selectedFiles().constFirst());
}

void UploadFileDialog::proposeRemoteName()
{
    // Runs through uploadNameOf on the code-page bytes and turns the result back into Unicode for
    // the box.
    m_remoteFileEdit->setText(cp1252::toUnicode(uploadNameOf(cp1252::fromUnicode(m_localFileEdit->text()))));
}

void UploadFileDialog::setLocalFile(const std::string &localFile)
{
    m_localFileEdit->setText(cp1252::toUnicode(localFile));
}

void UploadFileDialog::setRemoteName(const std::string &remoteName)
{
    m_remoteFileEdit->setText(cp1252::toUnicode(remoteName));
}

std::string UploadFileDialog::address() const
{
    return cp1252::fromUnicode(m_urlEdit->text());
}

bool showUploadFileDialog(BlogManager *manager, const std::string &localFile, const std::string *remoteName,
                          std::string &address)
{
    UploadFileDialog dialog(manager, QApplication::activeWindow());
    // The local file goes in first, because its textChanged handler proposes a remote name; an
    // explicit remoteName then replaces that proposal.
    dialog.setLocalFile(localFile);
    if (remoteName)
        dialog.setRemoteName(*remoteName);
    // Closing the dialog any other way returns false and leaves address unchanged. Close after no
    // upload, or after a failed one, returns true with an empty address.
    if (dialog.exec() != BaseDialog::Accepted)
        return false;
    address = dialog.address();
    return true;
}

void registerUploadDialogs()
{
    UploadDialogs dialogs;
    dialogs.uploadFile = showUploadFileDialog;
    setUploadDialogs(std::move(dialogs));
    // The notice boxes and the retouch dialogs are installed together with the upload dialog.
    installBlogNoticeBoxes();
    registerRetouchDialogs();
}
