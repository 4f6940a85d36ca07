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
class TPLRBlogManager;

class Tfrm_PLR_UploadFile : public Tfrm_PLR_X_BaseDialog
{
    Q_OBJECT
public:
    // `manager` is not owned; nullptr means the global PLRBlogManager.
    explicit Tfrm_PLR_UploadFile(TPLRBlogManager *manager = nullptr, QWidget *parent = nullptr);

    QLineEdit *cxbe_LocalFile = nullptr;
    QToolButton *cxbe_LocalFileButton = nullptr;
    QLineEdit *cxte_RemoteFile = nullptr;
    QLineEdit *cxbe_URL = nullptr;
    QToolButton *cxbe_URLButton = nullptr;
    QPushButton *cxButton1 = nullptr;
    QMenuBar *dxBarManager1Menu = nullptr;
    QToolBar *dxBarManager1Bar = nullptr;
    QComboBox *dxBarCombo_Publishers = nullptr;
    QAction *act_UploadFile = nullptr;
    QAction *act_ConfigurePublishers = nullptr;
    QFileDialog *OpenDialog1 = nullptr;

    void act_UploadFileExecute();
    void act_ConfigurePublishersExecute();
    void dxBarCombo_PublishersChange();
    void cxbe_URLPropertiesButtonClick();
    void cxbe_LocalFilePropertiesButtonClick();
    void cxbe_LocalFilePropertiesChange();

private:
    void FormCreate();
    void FillPublishers();

    TPLRBlogManager *m_manager = nullptr;
    int m_selectionRuns = 0;
};

// The part of a path after its last "/", "\" or drive colon.
std::string UploadNameOf(const std::string &path);

// The Upload File dialog as TPLRBlogManager::UploadFile opens it
// (UploadDialogs::uploadFile).
bool ShowUploadFileDialog(TPLRBlogManager *manager, const std::string &localFile, const std::string *remoteName,
                          std::string &address);
// Hands the Upload File, Image Retouch and Resize dialogs to the blog
// manager's uploads.
void RegisterUploadDialogs();
