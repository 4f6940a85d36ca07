#pragma once
// Whole-file writes for the program's own files (settings, packages, saved
// documents, word lists): the bytes go to a temporary name in the same folder
// and are renamed into place, so a failed write leaves the earlier file as it
// was. A short write (a full disk, a file size limit) is a failure, never a
// truncated file.
#include <QString>

#include <string>
#include <string_view>

// Empty on success; otherwise why the file could not be written, as the
// system says it ("No space left on device"), in the program's text.
// With ownerOnly the file is readable and writable by its owner only (mode
// 0600) from its first byte on: for files that hold a secret.
std::string writeFileWhole(const QString &path, std::string_view bytes, bool ownerOnly = false);

// Takes every right of the group and of others off a file or folder that
// exists (rights the owner lacks are not added): what an older version made
// open to every user is brought under the owner alone. False, with errno
// set, when the path exists and its rights cannot be changed.
bool removeOthersRights(const QString &path);

// Why a file cannot be made at `path`, or written when it is there, as the
// system says it ("Read-only file system", "Permission denied", "No space
// left on device"), found by trying; empty when it can (a file made to try
// is not left behind, an existing one is not changed).
std::string whyFileCannotBeMade(const QString &path);
