#pragma once
// Uploads through the Upload File dialog, one dialog per file, after the
// image check (a wide JPEG or PNG picture may be resized first; the resized
// temporary copy is uploaded under the original's name and deleted after).
//
// These are TPLRBlogManager::UploadFile and UploadFiles (declared in
// BlogManager.h), defined here beside the dialogs they open.
#include "store_publishing/BlogManager.h"
