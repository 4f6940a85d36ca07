#include "store_publishing/blog/BlogUpload.h"

#include "foundation/AppPaths.h"
#include "platform/text/Cp1252.h"
#include "platform/errors/Failures.h"
#include "platform/text/StringUtils.h"
#include "store_publishing/blog/BlogManager.h"
#include "store_publishing/blog/BlogNotices.h"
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

void setUploadDialogs(UploadDialogs dialogs)
{
    dialogSlot() = std::move(dialogs);
}
const UploadDialogs &uploadDialogs()
{
    return dialogSlot();
}

std::optional<std::string> BlogManager::uploadFile(const std::string &localFileName)
{
    const CheckedUpload checked = checkUploadImage(localFileName);
    const std::string &fileToSend = checked.path;
    const bool retouched = checked.retouched;
    // A picture that could not be opened, and the user chose not to send
    // it as it is.
    if (fileToSend.empty() && !localFileName.empty())
        return std::nullopt;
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
        return std::string();
    // The name without its folder (after the last "/", "\" or drive colon).
    const size_t cut = localFileName.find_last_of("/\\:");
    const std::string remoteName = cut == std::string::npos ? localFileName : localFileName.substr(cut + 1);
    std::string uploadedAddress;
    if (dialogs.uploadFile(this, fileToSend, retouched ? &remoteName : nullptr, uploadedAddress))
        return uploadedAddress;
    return std::string();
}

std::vector<std::string> BlogManager::uploadFiles(const std::vector<std::string> &fileNames)
{
    std::vector<std::string> addresses;
    addresses.reserve(fileNames.size());
    for (const std::string &line : fileNames) {
        const std::string fileName = strings::trimmed(line);
        std::string address;
        // A collected file that was not uploaded (the dialog closed without
        // an upload, the call failed or was cancelled) would silently drop
        // out of the collected items: the user is asked first, unless the
        // user has just chosen not to send it (a picture that cannot be
        // opened).
        bool declined = false;
        while (!fileName.empty() && address.empty() && !declined) {
            try {
                const std::optional<std::string> uploaded = uploadFile(fileName);
                declined = !uploaded;
                address = uploaded.value_or(std::string());
            } catch (...) {
                address.clear();
                const BlogError error = blogErrorOf(std::current_exception(), fileName);
                if (const std::optional<BlogNotice> notice = operationFailureNotice(BlogOperation::Upload, error))
                    tellUser(*notice);
            }
            if (address.empty() && !declined && !askUser(uploadRetryQuestion(fileName)))
                break;
        }
        addresses.push_back(address);
    }
    return addresses;
}
