#pragma once
// The Upload File dialog: sends one local file to the blog of the chosen
// publisher as a media object and shows the address the server gives it.
// It works on the blog manager's current publisher and changes it when the
// user picks another one.
#include "foundation/ui/BaseDialog.h"

class QComboBox;
class QFileDialog;
class QLineEdit;
class QMenuBar;
class QPushButton;
class QToolBar;
class QToolButton;
class BlogManager;

class UploadFileDialog : public BaseDialog
{
    Q_OBJECT
public:
    // `manager` is not owned; nullptr means the process's blogManager().
    explicit UploadFileDialog(BlogManager *manager = nullptr, QWidget *parent = nullptr);

    QLineEdit *localFileEdit = nullptr;
    QToolButton *localFileButton = nullptr;
    QLineEdit *remoteFileEdit = nullptr;
    QLineEdit *urlEdit = nullptr;
    QToolButton *urlButton = nullptr;
    QPushButton *closeButton = nullptr;
    QMenuBar *menuBar = nullptr;
    QToolBar *toolBar = nullptr;
    QComboBox *publishersBox = nullptr;
    QAction *uploadFileAction = nullptr;
    QAction *configurePublishersAction = nullptr;
    QFileDialog *openDialog = nullptr;

    void uploadFile();
    void configurePublishers();
    void publisherBoxChanged();
    void copyUrl();
    void chooseLocalFile();
    void localFileChanged();

private:
    void fillPublishers();

    BlogManager *m_manager = nullptr;
    int m_selectionRuns = 0;
};

// The part of a path after its last "/", "\" or drive colon.
std::string uploadNameOf(const std::string &path);

// The Upload File dialog as BlogManager::uploadFile opens it
// (UploadDialogs::uploadFile).
bool showUploadFileDialog(BlogManager *manager, const std::string &localFile, const std::string *remoteName,
                          std::string &address);
// Hands the Upload File, Image Retouch and Resize dialogs to the blog
// manager's uploads.
void registerUploadDialogs();
