// A picture file saved with its address in "user.xdg.origin.url" (as
// browsers and wget save downloads) is dropped as an image item with that
// address; drops and packages above the size limit are refused with a
// message.
#include "foundation/ContentPackager.h"
#include "foundation/DropData.h"
#include "shell/dropwindow/DropMime.h"

#include "foundation/AppPaths.h"
#include "support/TempDir.h"

#include <QDir>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// The attribute set by the tool a user (or a test of a browser) uses.
void setOrigin(const QString &path, const QString &url)
{
    int status = -1;
    runCommand(QStringLiteral("setfattr"),
               {QStringLiteral("-n"), QString::fromLatin1(originUrlAttribute), QStringLiteral("-v"), url, path},
               &status);
    ASSERT_EQ(status, 0) << "setfattr failed (package attr) on " << path.toStdString();
}

// Built inside the build tree: /tmp may be a file system without user
// attributes.
QString scratchFolder()
{
    return QDir::current().absoluteFilePath(QStringLiteral("origin-test"));
}

TEST(DropOriginTest, PictureFilesWithTheirAddressBecomeImageItems)
{
    QTemporaryDir dir(scratchFolder() + QStringLiteral("-XXXXXX"));
    ASSERT_TRUE(dir.isValid());
    struct Case
    {
        const char *name;
        QString file;
        QString origin;       // empty: no attribute
        std::string lookedUp; // what sourceUrlOfCacheFile answers
        int itemType;
        std::string itemURL;
        std::string title;
    };
    const std::vector<Case> cases = {
        {"saved picture", QStringLiteral("cat.jpg"), QStringLiteral("https://pics.example.org/animals/cat.jpg"),
         "https://pics.example.org/animals/cat.jpg", 4, "https://pics.example.org/animals/cat.jpg", "cat.jpg"},
        {"non-ASCII name and address", QStringLiteral("東京 ł.png"), QStringLiteral("https://example.org/東京.png"),
         "https://example.org/&#26481;&#20140;.png", 4, "https://example.org/&#26481;&#20140;.png",
         "&#26481;&#20140;.png"},
        {"address ending in a slash", QStringLiteral("x.png"), QStringLiteral("https://example.org/gallery/"),
         "https://example.org/gallery/", 4, "https://example.org/gallery/", "Dropped Image"},
        {"picture without an address stays a file", QStringLiteral("plain.png"), QString(), "", 2, "", "Dropped File"},
        {"a document with an address stays a file", QStringLiteral("notes.txt"),
         QStringLiteral("https://example.org/notes.txt"), "https://example.org/notes.txt", 2, "", "Dropped File"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = QDir(dir.path()).filePath(c.file);
        writeFileBytes(path, QByteArray("picture bytes"));
        if (!c.origin.isEmpty())
            setOrigin(path, c.origin);
        EXPECT_EQ(sourceUrlOfCacheFile(fromQtPath(path)), c.lookedUp);

        // What a file manager offers: the file's address and nothing else.
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(path)});
        const DroppedItem item = extractDroppedData(droppedFormatsFromMime(mime));
        EXPECT_EQ(item.itemType, c.itemType);
        EXPECT_EQ(item.itemURL, c.itemURL);
        EXPECT_EQ(item.title, c.title);
        if (c.itemType == 4) {
            EXPECT_EQ(item.previewText, c.itemURL);
        }
    }
    // No file, no attribute support: unknown, not an error.
    EXPECT_EQ(sourceUrlOfCacheFile(fromQtPath(QDir(dir.path()).filePath(QStringLiteral("missing.png")))), "");
    EXPECT_EQ(sourceUrlOfCacheFile(""), "");
}

TEST(DropOriginTest, DropsAbovePackageLimitAreRefusedWithAMessage)
{
    const std::string big(kMaxPackageBytes + 1, 'a');
    const std::string expected = "The dropped item is too large to collect (33 MB; at most 32 MB).";
    DroppedFormats text;
    text.ansiText = big;
    try {
        extractDroppedData(text);
        ADD_FAILURE() << "no error";
    } catch (const DropDataError &e) {
        EXPECT_EQ(std::string(e.what()), expected);
    }
    // Just at the limit is a package.
    text.ansiText.assign(kMaxPackageBytes - 100, 'a');
    EXPECT_EQ(extractDroppedData(text).itemType, 3);

    QTemporaryDir dir;
    ContentPackager packager(fromQtPath(dir.path()) + "/");
    try {
        packager.buildPackage(3, "t", "p", "", "", "", big);
        ADD_FAILURE() << "no error";
    } catch (const PackageWriteError &e) {
        EXPECT_EQ(std::string(e.what()), expected);
    }
    EXPECT_FALSE(packager.buildPackage(3, "t", "p", "", "", "", std::string(1000, 'b')).empty());
}

} // namespace
