#pragma once
// Uploads through the Upload File dialog, one dialog per file, after the
// image check (a wide JPEG or PNG picture may be resized first; the resized
// temporary copy is uploaded under the original's name and deleted after).
// A picture the check cannot open goes up unchanged only when the user says
// so; otherwise no dialog opens and nothing is uploaded.
//
// These are BlogManager::uploadFile and uploadFiles (declared in
// BlogManager.h); a failed upload is told through the blog notices
// (BlogNotices.h). The dialog belongs to the dialog layer, which registers it
// (setUploadDialogs); until then nothing is uploaded, as if the user closed
// the dialog with Cancel.
#include <functional>
#include <string>

class BlogManager;

struct UploadDialogs
{
    // The Upload File dialog on `manager` for `localFile`, its Remote File
    // box set to `remoteName` when that is given. True when it was closed
    // with Close; `address` is then the text of its URL box.
    std::function<bool(BlogManager *manager, const std::string &localFile, const std::string *remoteName,
                       std::string &address)>
        uploadFile;
};
void setUploadDialogs(UploadDialogs dialogs);
const UploadDialogs &uploadDialogs();
