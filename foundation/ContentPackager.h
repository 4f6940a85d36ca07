#pragma once
// Drop packages: one collected item per file in the DropData folder beside
// the executable. The drop window writes one for every drop; the editor
// process (and the drop window's own import) reads them into the WorkPad and
// deletes each file it read. The folder, the file names and the format are the
// whole contract between the two processes.
//
// Binary packages (".pcp", written and read) are a sequence of tagged values:
//   the magic "PeloraContentPackage", the version 2, the item type, the
//   creation date, title, preview text, source URL, item URL, keywords, then
//   the content length and its raw bytes, then the length and raw bytes of a
//   second block (always empty here). Anything after that is ignored.
// XML packages (".pxp") are only read: a document element whose children
// CREATE_DATE, FILE_TYPE, TITLE, PREVIEW_TEXT, ITEM_URL, SOURCE_URL, KEYWORDS
// and CONTENT carry the item as text.
//
// Package files are untrusted input: a package that is truncated, corrupted or
// unreadable anywhere does not load, and never brings the program down.
#include "platform/system/OrdinaryError.h"
#include <QEvent>

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The message the drop window posts after each saved package. Only a main
// window that neither role of the program creates would receive it, so the
// name is kept for that contract and the number is a fixed custom event type
// instead of a registration with the window system.
inline constexpr const char *grabboxDropMessageName = "WM_PLR_GrabboxDrop ";
inline constexpr int DropWindowDropEvent = QEvent::User + 0x111;

inline constexpr const char *packageMagic = "PeloraContentPackage";
inline constexpr int32_t packageVersion = 2;
// The largest package a drop may make. Packages are read whole, into the
// WorkPad and its text index, so a drop of hundreds of MB would cost
// gigabytes there; a blog post has no use for that much.
inline constexpr size_t kMaxPackageBytes = size_t{32} << 20;
// "The dropped item is too large ..." for a package of `bytes`.
std::string packageTooLargeMessage(size_t bytes);
// The largest package file a reader takes: the writer's limit on what an
// item holds, and room for the tags and lengths around it (a binary package
// adds less than 200 bytes). A larger file was not written by a drop; it is
// refused before it is read, and left where it is.
inline constexpr size_t kMaxPackageFileBytes = kMaxPackageBytes + (size_t{64} << 10);

// One collected item, in the shape of the content rows of the WorkPad and
// Library tables. Texts are Windows-1252; Content and SecondBlob are bytes.
struct PackageItem
{
    int32_t itemType = -1;
    double creationDate = 0; // local time as days since 30 December 1899; 0 is none
    std::string title;
    std::string previewText;
    std::string sourceUrl;
    std::string itemUrl;
    std::string keyWords;
    std::string content;
    std::string secondBlob;
};

// Saving a package failed; the message names the file and the reason.
class PackageWriteError : public OrdinaryError
{
public:
    using OrdinaryError::OrdinaryError;
};

// A package file over kMaxPackageFileBytes; the message names the file and
// says that it was kept.
class PackageTooLargeError : public OrdinaryError
{
public:
    using OrdinaryError::OrdinaryError;
};

// A new GUID in its registry text form: braces, upper-case hexadecimal digits
// in groups of 8, 4, 4, 4 and 12.
std::string newGuidText();

// The bytes of a file; nothing when it does not exist or cannot be read.
std::optional<std::string> loadFileToStream(const std::string &fileName);

class ContentPackager
{
public:
    // Packages live in appPath() + "DropData/".
    ContentPackager();
    // Packages live in `folder` (ending with "/"). The folder is created, with
    // its missing parents, when absent. Collected items are the user's alone:
    // the folder is kept 0700 and each package 0600, and what an older
    // install left open to others loses those rights here (rights are only
    // taken away, never added).
    explicit ContentPackager(std::string folder);

    const std::string &packageFolder() const { return m_folder; }
    // The item last loaded; itemType -1 and everything empty after clear().
    const PackageItem &item() const { return m_item; }

    void clear();

    // One binary package of the given item, dated now. The packager's own item
    // is neither used nor changed.
    std::string buildPackage(int32_t itemType, std::string_view title, std::string_view previewText,
                             std::string_view sourceURL, std::string_view itemURL, std::string_view keyWords,
                             std::string_view content, std::string_view secondBlob = {}) const;

    // Writes a package under a new GUID name + ".pcp" and returns the full
    // path. The bytes go to a temporary name in the same folder first and are
    // renamed into place, so a reader never sees half a package. Throws
    // PackageWriteError.
    std::string savePackage(std::string_view package) const;

    // The full paths of the ".pcp" and ".pxp" files of the package folder
    // (extension in any case; folders are skipped), in the order they were
    // dropped: by modification time, then by name.
    std::vector<std::string> packageFiles() const;

    // Loads one package file by its extension. False, with the item cleared,
    // when the file is missing, unreadable, of another extension or not a
    // valid package. Throws PackageTooLargeError, with the item cleared and
    // nothing read, for a file over kMaxPackageFileBytes.
    bool loadPackage(const std::string &fileName);
    bool readBinaryPackage(std::string_view data);
    bool readXmlPackage(const std::string &fileName);
    bool readXmlPackageData(std::string_view data);

    // Where "now" and new file names come from; tests fix them.
    void setClock(std::function<double()> now) { m_now = std::move(now); }
    void setGuidSource(std::function<std::string()> newGuid) { m_newGuid = std::move(newGuid); }

private:
    std::string m_folder;
    PackageItem m_item;
    std::function<double()> m_now;
    std::function<std::string()> m_newGuid;
};
