#pragma once
// Uploads through the Upload File dialog, one dialog per file, after the
// image check (a wide JPEG or PNG picture may be resized first; the resized
// temporary copy is uploaded under the original's name and deleted after).
//
// These are the blog manager's UploadFile and UploadFiles; they take the
// manager as their first argument.
#include <string>
#include <vector>

class TPLRBlogManager;

// `address` is the uploaded file's address, "" when nothing was uploaded or
// the dialog was not closed with Close.
void UploadFile(TPLRBlogManager &manager, const std::string &localFileName, std::string &address);
// Each line (trimmed) is uploaded in turn and replaced by its address; an
// empty line, or a file whose upload raised, gives "".
void UploadFiles(TPLRBlogManager &manager, std::vector<std::string> &fileNames);
