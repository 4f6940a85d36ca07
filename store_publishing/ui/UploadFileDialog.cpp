#include "store_publishing/ui/UploadFileDialog.h"

#include "foundation/AppPaths.h"
#include "foundation/ui/UiHelpers.h"
#include "platform/Cp1252.h"
#include "platform/ErrorHandling.h"
#include "platform/Http.h"
#include "platform/MessageService.h"
#include "store_publishing/BlogManager.h"
#include "store_publishing/BlogUpload.h"
#include "store_publishing/xmlrpc/XmlRpcTypes.h"
#include "store_publishing/ui/ResizeImageDialog.h"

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

std::string UploadNameOf(const std::string &path)
{
    const size_t cut = path.find_last_of("/\\:");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

Tfrm_PLR_UploadFile::Tfrm_PLR_UploadFile(TPLRBlogManager *manager, QWidget *parent)
    : Tfrm_PLR_X_BaseDialog(parent), m_manager(manager ? manager : PLRBlogManager)
{
    setObjectName(QStringLiteral("frm_PLR_UploadFile"));
    setWindowTitle(QStringLiteral("Upload File"));

    act_UploadFile = AddDialogAction("act_UploadFile", "Upload File", [this] { act_UploadFileExecute(); });
    act_UploadFile->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    act_ConfigurePublishers = AddDialogAction("act_ConfigurePublishers", "Configure Publishers...",
                                              [this] { act_ConfigurePublishersExecute(); });
    act_OK->setText(QStringLiteral("&Close"));
    bb_Cancel->setVisible(false);

    auto *outer = new QVBoxLayout(ClientArea());
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // Two bars: a menu with "Destination", and a button bar with the same items.
    dxBarManager1Menu = new QMenuBar(ClientArea());
    dxBarManager1Menu->setObjectName(QStringLiteral("dxBarManager1Menu"));
    dxBarManager1Menu->setNativeMenuBar(false);
    QMenu *destination = dxBarManager1Menu->addMenu(QStringLiteral("Destination"));
    destination->addAction(act_UploadFile);
    destination->addAction(act_ConfigurePublishers);
    outer->addWidget(dxBarManager1Menu);

    dxBarManager1Bar = new QToolBar(ClientArea());
    dxBarManager1Bar->setObjectName(QStringLiteral("dxBarManager1Bar"));
    dxBarManager1Bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    dxBarManager1Bar->addAction(act_UploadFile);
    dxBarCombo_Publishers = new QComboBox(dxBarManager1Bar);
    dxBarCombo_Publishers->setObjectName(QStringLiteral("dxBarCombo_Publishers"));
    dxBarCombo_Publishers->setToolTip(QStringLiteral("Publishers"));
    dxBarCombo_Publishers->setMinimumWidth(100);
    dxBarManager1Bar->addWidget(dxBarCombo_Publishers);
    dxBarManager1Bar->addAction(act_ConfigurePublishers);
    outer->addWidget(dxBarManager1Bar);

    auto *form = new QWidget(ClientArea());
    form->setFixedSize(461, 185 - 2 * 26);
    auto *grid = new QGridLayout(form);
    cxbe_LocalFile = lineEdit(form, "cxbe_LocalFile");
    cxbe_LocalFileButton = boxButton(form, "cxbe_LocalFileButton");
    cxbe_LocalFileButton->setText(QStringLiteral("..."));
    cxte_RemoteFile = lineEdit(form, "cxte_RemoteFile");
    cxbe_URL = lineEdit(form, "cxbe_URL");
    cxbe_URL->setReadOnly(true);
    QPalette grey = cxbe_URL->palette();
    grey.setColor(QPalette::Base, grey.color(QPalette::Window));
    cxbe_URL->setPalette(grey);
    cxbe_URLButton = boxButton(form, "cxbe_URLButton");
    cxbe_URLButton->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    cxbe_URLButton->setToolTip(QStringLiteral("Copy"));
    cxButton1 = new QPushButton(form);
    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    cxButton1->setAutoDefault(false);
    cxButton1->setIcon(act_UploadFile->icon());
    BindButtonToAction(cxButton1, act_UploadFile);

    const auto label = [form](const char *text, QWidget *buddy) {
        auto *l = new QLabel(QString::fromLatin1(text), form);
        l->setBuddy(buddy);
        return l;
    };
    grid->addWidget(label("Local File", cxbe_LocalFile), 0, 0);
    grid->addWidget(cxbe_LocalFile, 0, 1);
    grid->addWidget(cxbe_LocalFileButton, 0, 2);
    grid->addWidget(label("Remote File", cxte_RemoteFile), 1, 0);
    grid->addWidget(cxte_RemoteFile, 1, 1, 1, 2);
    grid->addWidget(label("URL", cxbe_URL), 2, 0);
    grid->addWidget(cxbe_URL, 2, 1);
    grid->addWidget(cxbe_URLButton, 2, 2);
    grid->addWidget(cxButton1, 3, 1, Qt::AlignLeft);
    outer->addWidget(form, 1);

    OpenDialog1 = new QFileDialog(this);
    OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
    OpenDialog1->setOption(QFileDialog::DontUseNativeDialog);
    OpenDialog1->setFileMode(QFileDialog::ExistingFile);
    OpenDialog1->setNameFilters({QStringLiteral("Images (*.gif *.jpg *.png)"),
                                 QStringLiteral("Documents (*.pdf *.doc *.htm *.html)"),
                                 QStringLiteral("All Files (*)")});

    connect(cxbe_LocalFileButton, &QToolButton::clicked, this, [this] { guarded([this] { cxbe_LocalFilePropertiesButtonClick(); }); });
    connect(cxbe_URLButton, &QToolButton::clicked, this, [this] { guarded([this] { cxbe_URLPropertiesButtonClick(); }); });
    connect(cxbe_LocalFile, &QLineEdit::textChanged, this, [this] { guarded([this] { cxbe_LocalFilePropertiesChange(); }); });
    connect(dxBarCombo_Publishers, &QComboBox::currentIndexChanged, this,
            [this] { guarded([this] { dxBarCombo_PublishersChange(); }); });

    adjustSize();
    FormCreate();
}

void Tfrm_PLR_UploadFile::FormCreate()
{
    Tfrm_PLR_X_BaseDialog::FormCreate();
    FillPublishers();
    cxbe_URL->clear();
}

void Tfrm_PLR_UploadFile::FillPublishers()
{
    if (m_manager)
        m_manager->FillPublisherCombo(dxBarCombo_Publishers);
}

void Tfrm_PLR_UploadFile::dxBarCombo_PublishersChange()
{
    ++m_selectionRuns;
    if (!m_manager)
        return;
    m_manager->ClearPublisher();
    if (dxBarCombo_Publishers->currentIndex() < 0)
        return;
    if (!m_manager->SelectPublisher(dxBarCombo_Publishers->currentData().toInt()))
        return;
    if (TPLRBlogManager::MediaAPI(m_manager->SupportedAPI) > 1) {
        act_UploadFile->setEnabled(true);
    } else {
        act_UploadFile->setEnabled(false);
        messageDlg(MsgKind::Error, "MetaWebLog API or higher currently required to upload files.", MbOk);
    }
}

void Tfrm_PLR_UploadFile::act_ConfigurePublishersExecute()
{
    if (!m_manager)
        return;
    m_manager->ConfigurePublishers();
    const int runsBefore = m_selectionRuns;
    FillPublishers();
    // Refilling the box already ran the selection when it changed; once is
    // enough (a second run would repeat its error box).
    if (m_selectionRuns == runsBefore)
        dxBarCombo_PublishersChange();
}

void Tfrm_PLR_UploadFile::act_UploadFileExecute()
{
    cxbe_URL->clear();
    if (!m_manager || TPLRBlogManager::MediaAPI(m_manager->SupportedAPI) <= 1) {
        messageDlg(MsgKind::Information, "File Upload Not Supported.", MbOk);
        return;
    }
    const std::string localFile = cp1252::fromUnicode(cxbe_LocalFile->text());
    if (!QFileInfo(toQtPath(localFile)).isFile()) {
        messageDlg(MsgKind::Error, "Unable to locate local file.\r\n\r\n" + localFile, MbOk);
        return;
    }
    const std::string remoteFile = cp1252::fromUnicode(cxte_RemoteFile->text());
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
            Tfrm_PLR_UploadFile *dialog;
            explicit Busy(Tfrm_PLR_UploadFile *d) : dialog(d)
            {
                dialog->act_OK->setEnabled(false);
                dialog->act_Cancel->setEnabled(false);
                dialog->setEnabled(false);
                BeginWait();
            }
            ~Busy()
            {
                EndWait();
                dialog->setEnabled(true);
                dialog->act_OK->setEnabled(true);
                dialog->act_Cancel->setEnabled(true);
            }
        } busy(this);
        uploaded = m_manager->UploadLocalFile(m_manager->BlogID, remoteFile, localFile, address);
    } catch (const http::HttpError &e) {
        failed(e.what());
        return;
    } catch (const EXmlRpcError &e) {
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
    if (m_manager->SupportedAPI == SupportedApi::Drupal)
        address = m_manager->BlogHost() + "/" + address;
    cxbe_URL->setText(cp1252::toUnicode(address));
    messageDlg(MsgKind::Information, "File uploaded to \"" + address + "\".", MbOk);
}

void Tfrm_PLR_UploadFile::cxbe_URLPropertiesButtonClick()
{
    QGuiApplication::clipboard()->setText(cxbe_URL->text());
    messageDlg(MsgKind::Information,
               cp1252::fromUnicode(cxbe_URL->text()) + "\r\nHas been Copied to the clipboard.", MbOk);
}

void Tfrm_PLR_UploadFile::cxbe_LocalFilePropertiesButtonClick()
{
    const QString current = cxbe_LocalFile->text();
    if (!current.isEmpty()) {
        OpenDialog1->setDirectory(QFileInfo(current).absolutePath());
        OpenDialog1->selectFile(QFileInfo(current).fileName());
    }
    if (OpenDialog1->exec() != QDialog::Accepted || OpenDialog1->selectedFiles().isEmpty())
        return;
    cxbe_LocalFile->setText(OpenDialog1->selectedFiles().constFirst());
}

void Tfrm_PLR_UploadFile::cxbe_LocalFilePropertiesChange()
{
    cxte_RemoteFile->setText(cp1252::toUnicode(UploadNameOf(cp1252::fromUnicode(cxbe_LocalFile->text()))));
}

bool ShowUploadFileDialog(TPLRBlogManager *manager, const std::string &localFile, const std::string *remoteName,
                          std::string &address)
{
    Tfrm_PLR_UploadFile dialog(manager, QApplication::activeWindow());
    dialog.cxbe_LocalFile->setText(cp1252::toUnicode(localFile));
    if (remoteName)
        dialog.cxte_RemoteFile->setText(cp1252::toUnicode(*remoteName));
    if (dialog.exec() != Tfrm_PLR_X_BaseDialog::mrOk)
        return false;
    address = cp1252::fromUnicode(dialog.cxbe_URL->text());
    return true;
}

void RegisterUploadDialogs()
{
    UploadDialogs dialogs;
    dialogs.uploadFile = ShowUploadFileDialog;
    setUploadDialogs(std::move(dialogs));
    RegisterRetouchDialogs();
}
