// The editor window's pictures through their cache: what a later start draws
// from the cache file is what the icon theme draws, in every mode and size,
// and a cache made from other themes is never used.
#include "foundation/AppPaths.h"
#include "shell/editor/EditorActions.h"
#include "shell/editor/EditorWindowIcons.h"
#include "shell/dropwindow/Startup.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QVariant>

#include <gtest/gtest.h>

namespace {

QImage drawn(const QIcon &icon, int size, QIcon::Mode mode)
{
    return icon.pixmap(QSize(size, size), 1.0, mode, QIcon::Off).toImage().convertToFormat(QImage::Format_ARGB32);
}

QByteArray pngOf(const QImage &image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// The cache file once this start has written it (from a worker thread, after
// the drawing).
struct CacheFile
{
    quint32 magic = 0;
    QByteArray stamp;
    QHash<QString, QVariant> entries;
};

CacheFile writtenCache()
{
    QCoreApplication::processEvents();
    QThreadPool::globalInstance()->waitForDone();
    CacheFile cache;
    QFile file(editorIconCacheFile());
    if (!file.open(QIODevice::ReadOnly))
        return cache;
    QDataStream in(&file);
    in.setVersion(QDataStream::Qt_6_0);
    in >> cache.magic >> cache.stamp >> cache.entries;
    return cache;
}

class EditorIconsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_folder = new QTemporaryDir;
        ASSERT_TRUE(s_folder->isValid());
        ASSERT_TRUE(QDir(s_folder->path()).mkpath(QStringLiteral("Data")));
        // A start of the program in a process of its own uses the folder of
        // the test that started it.
        const QString home = qEnvironmentVariable(kStartHome, s_folder->path());
        initAppPathsFrom(home.toStdString() + "/Pelora", {});
        useIconTheme();
    }
    static void TearDownTestSuite()
    {
        delete s_folder;
        s_folder = nullptr;
    }
    static QTemporaryDir *s_folder;

public:
    static constexpr const char *kStartHome = "PELORA_ICONS_START_HOME";
};

QTemporaryDir *EditorIconsTest::s_folder = nullptr;

// Runs one test of this program again in a process of its own, as a start of
// the program from `home` (the cache is read once a process).
void runAsAStartOfItsOwn(const char *test, const QString &home)
{
    QProcess start;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QLatin1String(EditorIconsTest::kStartHome), home);
    start.setProcessEnvironment(env);
    start.setProcessChannelMode(QProcess::MergedChannels);
    start.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=EditorIconsTest.") + QLatin1String(test)});
    ASSERT_TRUE(start.waitForFinished(60000));
    const QByteArray output = start.readAll();
    EXPECT_EQ(start.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

// Runs first in the process, before the cache is read: a file whose stamp
// is not that of the installed themes, holding a red square for a picture
// that is then drawn. The square must never show, and the file is replaced.
TEST_F(EditorIconsTest, ACacheMadeFromOtherThemesIsNotUsed)
{
    QImage red(16, 16, QImage::Format_ARGB32);
    red.fill(Qt::red);
    QHash<QString, QVariant> entries;
    entries.insert(QStringLiteral("P|document-save|16x16|0|1|1"), QVariantList{pngOf(red), 1.0});
    entries.insert(QStringLiteral("N|document-save"), false);
    {
        QFile file(editorIconCacheFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QDataStream out(&file);
        out.setVersion(QDataStream::Qt_6_0);
        out << quint32(0x50494331) << QByteArray("another theme") << entries;
    }
    const QImage picture = drawn(lazyThemeIcon("document-save"), 16, QIcon::Normal);
    EXPECT_NE(picture, red.convertToFormat(QImage::Format_ARGB32));
    EXPECT_EQ(picture, drawn(themeIcon("document-save"), 16, QIcon::Normal));

    // Written from a worker thread once the drawing is done.
    const CacheFile cache = writtenCache();
    EXPECT_NE(cache.stamp, QByteArray("another theme"));
    // What a later start reads: the picture drawn, as PNG.
    const QHash<QString, QVariant> &written = cache.entries;
    const QVariantList entry = written.value(QStringLiteral("P|document-save|16x16|0|1|1")).toList();
    ASSERT_EQ(entry.size(), 2);
    EXPECT_EQ(QImage::fromData(entry[0].toByteArray(), "PNG").convertToFormat(QImage::Format_ARGB32), picture);
    // And the disabled picture too: a command is often disabled or enabled
    // just as the document gets ready, too late to be written by that start.
    const QVariantList disabled = written.value(QStringLiteral("P|document-save|16x16|1|1|1")).toList();
    ASSERT_EQ(disabled.size(), 2);
    EXPECT_EQ(QImage::fromData(disabled[0].toByteArray(), "PNG").convertToFormat(QImage::Format_ARGB32),
              drawn(themeIcon("document-save"), 16, QIcon::Disabled));
}

// A second picture object for the same names draws from what the first put
// in the cache (the way a later start does); it matches the theme's own
// drawing for single names and alternatives, both bar sizes, and the
// disabled and active modes the bars use.
TEST_F(EditorIconsTest, CachedPicturesAreTheThemesPictures)
{
    for (const char *names : {"edit-cut", "format-text-bold", "cloud-upload; go-up", "tag; bookmark-new",
                              "accessories-text-editor; text-editor"}) {
        for (int size : {16, 32}) {
            for (QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active}) {
                const QImage theme = drawn(themeIcon(names), size, mode);
                ASSERT_FALSE(theme.isNull()) << names;
                const QImage first = drawn(lazyThemeIcon(names), size, mode);
                const QImage cached = drawn(lazyThemeIcon(names), size, mode);
                EXPECT_EQ(first, theme) << names << " " << size << " " << mode;
                EXPECT_EQ(cached, theme) << names << " " << size << " " << mode;
                EXPECT_EQ(lazyThemeIcon(names).actualSize(QSize(size, size), mode),
                          themeIcon(names).actualSize(QSize(size, size), mode));
            }
        }
    }
    // A name no theme holds stays a null picture, before and after caching.
    EXPECT_EQ(lazyThemeIcon("no-such-picture-anywhere").isNull(), themeIcon("no-such-picture-anywhere").isNull());
    EXPECT_EQ(lazyThemeIcon("no-such-picture-anywhere").isNull(), themeIcon("no-such-picture-anywhere").isNull());
    EXPECT_FALSE(lazyThemeIcon("edit-cut").isNull());
}

// Every command picture is one of Breeze's monochrome action pictures, drawn
// for the size it shows at: 16 pixels in the menus and small bars, 32 on the
// big buttons. A name that the theme holds only among its full-colour
// pictures (apps, places, mimetypes) or only at another size fails.
TEST_F(EditorIconsTest, EveryCommandIsABreezeActionPictureOfItsSize)
{
    EXPECT_EQ(QIcon::themeName().toStdString(), "breeze");
    const QStringList big{QStringLiteral("publishPost"),          QStringLiteral("postToEmail"),
                          QStringLiteral("configureAdvertising"), QStringLiteral("insertTechnoratiTags"),
                          QStringLiteral("insertHtml"),           QStringLiteral("settingsButton")};
    std::vector<std::pair<QString, const char *>> pictures;
    for (const EditorActionIcon &i : kEditorActionIcons)
        pictures.emplace_back(QLatin1String(i.name), i.icons);
    pictures.emplace_back(QStringLiteral("settingsButton"), kSettingsButtonIcon);
    pictures.emplace_back(QStringLiteral("fontColorMenuBox"), kFontColorIcon);
    const auto drawnFor = [](const QString &name, int size) {
        for (const QString &dir : QIcon::themeSearchPaths())
            if (QFileInfo::exists(QStringLiteral("%1/breeze/actions/%2/%3.svg").arg(dir).arg(size).arg(name)))
                return true;
        return false;
    };
    for (const auto &[command, names] : pictures) {
        SCOPED_TRACE(command.toStdString() + ": " + names);
        const QString name = themeIcon(names).name();
        ASSERT_FALSE(name.isEmpty());
        EXPECT_TRUE(drawnFor(name, 16)) << name.toStdString();
        if (big.contains(command)) {
            EXPECT_TRUE(drawnFor(name, 32)) << name.toStdString();
        }
        // Flat: the glyph in one colour (Breeze draws some in the red of a
        // removal or the green of an addition) and at most one mark of
        // another; pictures in full colour have shades and gradients.
        const std::vector<int> sizes = big.contains(command) ? std::vector<int>{16, 32} : std::vector<int>{16};
        for (int size : sizes) {
            const QImage image = drawn(themeIcon(names), size, QIcon::Normal);
            int opaque = 0;
            QSet<QRgb> colours;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    opaque += c.alpha() >= 128;
                    if (c.alpha() >= 250)
                        colours.insert(qRgb(c.red() & 0xf0, c.green() & 0xf0, c.blue() & 0xf0));
                }
            EXPECT_GT(opaque, 0) << size;
            EXPECT_LE(colours.size(), 2) << name.toStdString() << " at " << size << " is in full colour";
        }
    }
}

// A later start reads the cache file ahead, on a worker thread, while the
// engine starts: what it then draws are the file's pictures. This test puts a
// red square in a cache file made for the installed themes, where the theme's
// picture was, and starts itself again in a process of its own (the file is
// read once a process), which reads ahead and draws.
TEST_F(EditorIconsTest, ALaterStartDrawsThePicturesReadAhead)
{
    const QString key = QStringLiteral("P|edit-copy|16x16|0|1|1");
    QImage red(16, 16, QImage::Format_ARGB32);
    red.fill(Qt::red);
    if (qEnvironmentVariableIsSet(kStartHome)) {
        prefetchEditorIcons();
        EXPECT_EQ(drawn(lazyThemeIcon("edit-copy"), 16, QIcon::Normal), red);
        return;
    }
    // The file as this start writes it, with the square put in.
    ASSERT_NE(drawn(lazyThemeIcon("edit-copy"), 16, QIcon::Normal), red);
    CacheFile cache = writtenCache();
    ASSERT_TRUE(cache.entries.contains(key));
    cache.entries.insert(key, QVariantList{pngOf(red), 1.0});
    QFile file(editorIconCacheFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QDataStream out(&file);
    out.setVersion(QDataStream::Qt_6_0);
    out << cache.magic << cache.stamp << cache.entries;
    file.close();

    runAsAStartOfItsOwn("ALaterStartDrawsThePicturesReadAhead", s_folder->path());
}

// A first start, without a cache file, draws the window's start pictures on
// the worker thread while the engine starts: the file is then written with
// them before anything has asked for a picture, and they are the theme's
// drawing. A disabled picture is then made from the normal one as the theme
// makes it.
TEST_F(EditorIconsTest, AFirstStartDrawsTheStartPicturesAhead)
{
    const std::vector<StartPicture> pictures{{"edit-cut", 16}, {"document-share", 32}, {"tag; bookmark-new", 16}};
    if (qEnvironmentVariableIsSet(kStartHome)) {
        ASSERT_FALSE(QFileInfo::exists(editorIconCacheFile()));
        prefetchEditorIcons(pictures);
        waitForEditorIcons();
        const CacheFile cache = writtenCache();
        for (const StartPicture &p : pictures) {
            SCOPED_TRACE(p.names);
            const QString key = QStringLiteral("P|%1|%2x%2|0|1|1").arg(QLatin1String(p.names)).arg(p.size);
            const QVariantList entry = cache.entries.value(key).toList();
            ASSERT_EQ(entry.size(), 2);
            EXPECT_EQ(QImage::fromData(entry[0].toByteArray(), "PNG").convertToFormat(QImage::Format_ARGB32),
                      drawn(themeIcon(p.names), p.size, QIcon::Normal));
            EXPECT_EQ(cache.entries.value(QStringLiteral("N|") + QLatin1String(p.names)), QVariant(false));
        }
        for (const char *names : {"edit-cut", "tag; bookmark-new"})
            for (QIcon::Mode mode : {QIcon::Disabled, QIcon::Active})
                EXPECT_EQ(drawn(lazyThemeIcon(names), 16, mode), drawn(themeIcon(names), 16, mode)) << names << mode;
        return;
    }
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("Data")));
    runAsAStartOfItsOwn("AFirstStartDrawsTheStartPicturesAhead", home.path());
}

// The program's own picture: drawn from its SVG at any size, with something
// on it.
TEST_F(EditorIconsTest, TheProgramHasItsOwnPicture)
{
    const QIcon icon = applicationIcon();
    ASSERT_FALSE(icon.isNull());
    for (int size : {16, 32, 64, 256}) {
        const QImage image = drawn(icon, size, QIcon::Normal);
        ASSERT_EQ(image.size(), QSize(size, size));
        int opaque = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                opaque += qAlpha(image.pixel(x, y)) == 255;
        EXPECT_GT(opaque, size * size / 3) << size;
    }
}

} // namespace
