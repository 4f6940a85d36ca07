#include "store_publishing/BlogUpload.h"

#include "foundation/AppPaths.h"
#include "platform/text/Cp1252.h"
#include "platform/errors/Failures.h"
#include "platform/widgets/MessageService.h"
#include "platform/text/Rtl.h"
#include "store_publishing/BlogManager.h"
#include "store_publishing/ImageRetouch.h"

#include <QFile>

namespace {

// Set during static initialisation by whoever registers first: made on
// first use, never before.
UploadDialogs &dialogSlot()
{
    static UploadDialogs dialogs;
    return dialogs;
}

} // namespace

void setUploadDialogs(UploadDialogs dialogs) { dialogSlot() = std::move(dialogs); }
const UploadDialogs &uploadDialogs() { return dialogSlot(); }

void BlogManager::uploadFile(const std::string &localFileName, std::string &address, bool *declined)
{
    address.clear();
    if (declined)
        *declined = false;
    std::string fileToSend = localFileName;
    const bool retouched = checkUploadImage(fileToSend);
    // A picture that could not be opened, and the user chose not to send
    // it as it is.
    if (fileToSend.empty() && !localFileName.empty()) {
        if (declined)
            *declined = true;
        return;
    }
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

    const UploadDialogs &dialogs = uploadDialogs();
    if (!dialogs.uploadFile)
        return;
    // The name without its folder (after the last "/", "\" or drive colon).
    const size_t cut = localFileName.find_last_of("/\\:");
    const std::string remoteName = cut == std::string::npos ? localFileName : localFileName.substr(cut + 1);
    std::string uploadedAddress;
    if (dialogs.uploadFile(this, fileToSend, retouched ? &remoteName : nullptr, uploadedAddress))
        address = uploadedAddress;
}

void BlogManager::uploadFiles(std::vector<std::string> &fileNames)
{
    for (std::string &line : fileNames) {
        const std::string fileName = rtl::trim(line);
        std::string address;
        // A collected file that was not uploaded (the dialog closed without
        // an upload, the call failed or was cancelled) would silently drop
        // out of the collected items: the user is asked first, unless the
        // user has just chosen not to send it (a picture that cannot be
        // opened).
        bool declined = false;
        while (!fileName.empty() && address.empty() && !declined) {
            try {
                uploadFile(fileName, address, &declined);
            } catch (...) {
                address.clear();
                const std::exception_ptr e = std::current_exception();
                if (isUserCancel(e))
                    messageDlg(MsgKind::Information, exceptionMessage(e), MbOk);
                else
                    messageDlg(MsgKind::Error, "Error uploading File : \r\n" + exceptionMessage(e), MbOk);
            }
            if (address.empty() && !declined
                && messageDlg(MsgKind::Confirmation,
                              std::string("The collected file") + rtl::CRLF + rtl::CRLF + fileName + rtl::CRLF + rtl::CRLF
                                  + "was not uploaded. Try again?" + rtl::CRLF + rtl::CRLF
                                  + "No leaves it out of the post, and it is no longer collected.",
                              MbYes | MbNo)
                       != MsgResult::Yes)
                break;
        }
        line = address;
    }
}
