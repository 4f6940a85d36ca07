#include "store_publishing/BlogUpload.h"

#include "foundation/AppPaths.h"
#include "platform/Cp1252.h"
#include "platform/ErrorHandling.h"
#include "platform/MessageService.h"
#include "platform/Rtl.h"
#include "store_publishing/BlogManager.h"
#include "store_publishing/ImageRetouch.h"
#include "store_publishing/ui/UploadFileDialog.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>

void TPLRBlogManager::UploadFile(const std::string &localFileName, std::string &address)
{
    address.clear();
    std::string fileToSend = localFileName;
    const bool retouched = CheckUploadImage(fileToSend);
    // The resized copy goes whatever happens to the upload.
    struct TempFile
    {
        std::string path;
        ~TempFile()
        {
            if (!path.empty())
                QFile::remove(toQtPath(path));
        }
    } temp{retouched ? fileToSend : std::string()};

    Tfrm_PLR_UploadFile dialog(this, QApplication::activeWindow());
    dialog.cxbe_LocalFile->setText(cp1252::toUnicode(fileToSend));
    if (retouched)
        dialog.cxte_RemoteFile->setText(cp1252::toUnicode(UploadNameOf(localFileName)));
    if (dialog.exec() == Tfrm_PLR_X_BaseDialog::mrOk)
        address = cp1252::fromUnicode(dialog.cxbe_URL->text());
}

void TPLRBlogManager::UploadFiles(std::vector<std::string> &fileNames)
{
    for (std::string &line : fileNames) {
        const std::string fileName = rtl::trim(line);
        std::string address;
        if (!fileName.empty()) {
            try {
                UploadFile(fileName, address);
            } catch (...) {
                address.clear();
                messageDlg(MsgKind::Error,
                           "Error uploading File : \r\n" + exceptionMessage(std::current_exception()), MbOk);
            }
        }
        line = address;
    }
}
