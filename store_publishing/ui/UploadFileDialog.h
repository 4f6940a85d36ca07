#pragma once
// The Upload File dialog: sends one local file to the blog of the chosen
// publisher as a media object and shows the address the server gives it.
// It works on the blog manager's current publisher and changes it when the
// user picks another one.
#include "foundation/ui/BaseDialog.h"

#include <string>

class QComboBox;
class QFileDialog;
class QLineEdit;
class BlogManager;

class UploadFileDialog : public BaseDialog
{
    Q_OBJECT
public:
    // `manager` is not owned; nullptr means the process's blogManager().
    explicit UploadFileDialog(BlogManager *manager = nullptr, QWidget *parent = nullptr);

    // The file to send; the remote name follows it.
    void setLocalFile(const std::string &localFile);
    void setRemoteName(const std::string &remoteName);
    // The address the server gave the uploaded file, empty before an upload.
    std::string address() const;

private Q_SLOTS:
    void uploadFile();
    void configurePublishers();
    void selectPublisher();
    void copyUrl();
    void chooseLocalFile();
    void proposeRemoteName();

private:
    void fillPublishers();

    BlogManager *m_manager = nullptr;
    int m_selectionRuns = 0;
    QLineEdit *m_localFileEdit = nullptr;
    QLineEdit *m_remoteFileEdit = nullptr;
    QLineEdit *m_urlEdit = nullptr;
    QComboBox *m_publishersBox = nullptr;
    QAction *m_uploadFileAction = nullptr;
    QFileDialog *m_openDialog = nullptr;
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
