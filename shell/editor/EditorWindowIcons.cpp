#include "shell/editor/EditorWindowIcons.h"

#include "foundation/AppPaths.h"
#include "foundation/Constants.h"

#include <QApplication>
#include <QBuffer>
#include <QDataStream>
#include <QFont>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QIconEngine>
#include <QImage>
#include <QMutex>
#include <QPainter>
#include <QPixmap>
#include <QSaveFile>
#include <QScreen>
#include <QStandardPaths>
#include <QStyle>
#include <QStyleOption>
#include <QThreadPool>
#include <QTimer>
#include <QVariant>

#include <algorithm>
#include <future>

// The commands are drawn from Breeze, a freedesktop theme that the program's
// dependencies install, whatever the desktop's own theme: pictures of two
// themes side by side differ in style, colour and weight.
void useIconTheme()
{
    static const bool done = [] {
        // Platforms without a desktop theme search no system folder at all.
        QStringList paths = QIcon::themeSearchPaths();
        for (const QString &data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
            const QString icons = data + QStringLiteral("/icons");
            if (!paths.contains(icons))
                paths << icons;
        }
        QIcon::setThemeSearchPaths(paths);
        QIcon::setThemeName(QStringLiteral("breeze"));
        QIcon::setFallbackThemeName(QStringLiteral("breeze"));
        return true;
    }();
    (void) done;
}

QIcon themeIcon(const char *names)
{
    const QStringList list = QString::fromLatin1(names).split(QStringLiteral("; "));
    for (const QString &name : list)
        if (QIcon::hasThemeIcon(name))
            return QIcon::fromTheme(name);
    return QIcon::fromTheme(list.constFirst());
}

QString editorIconCacheFile()
{
    return toQtPath(appPath() + dataFolderName) + QStringLiteral("EditorIcons.cache");
}

namespace {

constexpr quint32 kCacheMagic = 0x50494331;

// What the pictures were made from: the themes, where they are searched, the
// index and cache files of each theme (a package update rewrites them), the
// style (it draws disabled pictures) and the library.
QByteArray themeStamp()
{
    QStringList parts{QString::fromLatin1(qVersion()), QIcon::themeName(), QIcon::fallbackThemeName(),
                      QApplication::style() ? QApplication::style()->name() : QString()};
    parts += QIcon::themeSearchPaths();
    for (const QString &dir : QIcon::themeSearchPaths()) {
        for (const QString &theme : {QIcon::themeName(), QIcon::fallbackThemeName(), QStringLiteral("hicolor")}) {
            for (const char *file : {"index.theme", "icon-theme.cache"}) {
                const QFileInfo f(dir + QLatin1Char('/') + theme + QLatin1Char('/') + QLatin1String(file));
                if (f.exists())
                    parts << f.filePath() + QLatin1Char(' ') + QString::number(f.lastModified().toMSecsSinceEpoch())
                                 + QLatin1Char(' ') + QString::number(f.size());
            }
        }
    }
    return parts.join(QLatin1Char('\n')).toUtf8();
}

using IconEntries = QHash<QString, QVariant>;

QString pictureKey(char kind, const QString &names, const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale)
{
    return QStringLiteral("%1|%2|%3x%4|%5|%6|%7")
        .arg(QLatin1Char(kind))
        .arg(names)
        .arg(size.width())
        .arg(size.height())
        .arg(int(mode))
        .arg(int(state))
        .arg(scale);
}

QString nullKey(const QString &names)
{
    return QStringLiteral("N|") + names;
}

// The theme's picture for a size in device pixels, as the bars ask for it.
QPixmap themePixmap(const QIcon &icon, const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale)
{
    return icon.pixmap((QSizeF(size) / scale).toSize(), scale, mode, state);
}

// The entries of the cache file when it was made from `stamp`, its pictures
// decoded; empty when there is none or it was made from something else. Runs
// on any thread.
IconEntries readIconCache(const QString &path, const QByteArray &stamp)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QDataStream in(&file);
    in.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0;
    QByteArray fileStamp;
    IconEntries entries;
    in >> magic >> fileStamp >> entries;
    if (in.status() != QDataStream::Ok || magic != kCacheMagic || fileStamp != stamp)
        return {};
    for (QVariant &entry : entries) {
        QVariantList pixmap = entry.toList();
        if (pixmap.size() != 2 || pixmap[0].metaType().id() != QMetaType::QByteArray)
            continue;
        pixmap[0] = QImage::fromData(pixmap[0].toByteArray(), "PNG");
        entry = pixmap;
    }
    return entries;
}

// Platforms where Qt draws pictures on any thread.
bool picturesDrawOnAnyThread()
{
    static const QStringList platforms{QStringLiteral("xcb"), QStringLiteral("wayland"), QStringLiteral("offscreen")};
    return platforms.contains(QGuiApplication::platformName());
}

struct ReadAhead
{
    IconEntries entries;
    bool drawn = false; // drawn from the theme: the file is to be written
};

// What the worker thread does at a start: reads the cache file or, when it
// holds nothing made from these themes (a first start), draws the pictures
// that the window shows at once, in their normal mode. The GUI thread does
// not use the icon theme meanwhile.
ReadAhead readAhead(const QString &path, const QByteArray &stamp, const std::vector<StartPicture> &pictures, qreal scale)
{
    ReadAhead ahead;
    ahead.entries = readIconCache(path, stamp);
    if (!ahead.entries.isEmpty() || pictures.empty())
        return ahead;
    for (const StartPicture &picture : pictures) {
        const QString names = QString::fromLatin1(picture.names);
        const QIcon icon = themeIcon(picture.names);
        ahead.entries.insert(nullKey(names), icon.isNull());
        const QSize size = QSize(picture.size, picture.size) * scale;
        const QPixmap pm = themePixmap(icon, size, QIcon::Normal, QIcon::Off, scale);
        if (!pm.isNull())
            ahead.entries.insert(pictureKey('P', names, size, QIcon::Normal, QIcon::Off, scale),
                                 QVariantList{pm.toImage(), pm.devicePixelRatio()});
    }
    ahead.drawn = true;
    return ahead;
}

// The pictures drawn before, by what was asked: a pixmap (image and device
// pixel ratio), an actual size, or whether the theme holds the picture at all.
// Only the GUI thread uses it.
class IconCache
{
public:
    static IconCache &instance()
    {
        static IconCache cache;
        return cache;
    }

    // Reads the file on a worker thread, or draws the start pictures there;
    // the first use waits for it.
    void prefetch(std::vector<StartPicture> pictures)
    {
        if (m_loaded || m_reading.valid())
            return;
        m_stamp = themeStamp();
        if (!picturesDrawOnAnyThread())
            pictures.clear();
        const QScreen *screen = QGuiApplication::primaryScreen();
        m_reading = std::async(std::launch::async, readAhead, editorIconCacheFile(), m_stamp, std::move(pictures),
                               screen ? screen->devicePixelRatio() : 1.0);
    }

    void waitForReading() { load(); }

    QVariant value(const QString &key)
    {
        load();
        return m_entries.value(key);
    }

    void insert(const QString &key, const QVariant &value)
    {
        load();
        m_entries.insert(key, value);
        scheduleSave();
    }

private:
    void scheduleSave()
    {
        if (m_savePending)
            return;
        // Written once the current drawing is done: a start draws all the
        // bars at once.
        m_savePending = true;
        QTimer::singleShot(0, qApp, [this] {
            m_savePending = false;
            save();
        });
    }

    void load()
    {
        if (m_loaded)
            return;
        m_loaded = true;
        if (m_reading.valid()) {
            ReadAhead ahead = m_reading.get();
            m_entries = std::move(ahead.entries);
            if (ahead.drawn)
                scheduleSave();
            return;
        }
        m_stamp = themeStamp();
        m_entries = readIconCache(editorIconCacheFile(), m_stamp);
    }

    // Pictures are kept as drawn; they are turned into PNG and written on a
    // worker thread, so that a first start does not pay for it while it draws.
    void save()
    {
        // Beside the program's data; without a Data folder there is no cache.
        const QString path = editorIconCacheFile();
        if (!QFileInfo(QFileInfo(path).path()).isDir())
            return;
        QThreadPool::globalInstance()->start(
            [entries = m_entries, stamp = m_stamp, path, generation = ++m_generation]() mutable {
                // Trivially destroyed: a write may still run while the process ends.
                static QBasicMutex mutex;
                static quint64 written = 0;
                const QMutexLocker<QBasicMutex> lock(&mutex);
                // A later picture set may have been written already.
                if (generation < written)
                    return;
                written = generation;
                for (QVariant &entry : entries) {
                    QVariantList pixmap = entry.toList();
                    if (pixmap.size() != 2 || pixmap[0].metaType().id() != QMetaType::QImage)
                        continue;
                    QByteArray png;
                    QBuffer buffer(&png);
                    buffer.open(QIODevice::WriteOnly);
                    pixmap[0].value<QImage>().save(&buffer, "PNG");
                    pixmap[0] = png;
                    entry = pixmap;
                }
                QSaveFile file(path);
                if (!file.open(QIODevice::WriteOnly))
                    return;
                QDataStream out(&file);
                out.setVersion(QDataStream::Qt_6_0);
                out << kCacheMagic << stamp << entries;
                if (out.status() == QDataStream::Ok)
                    file.commit();
            });
    }

    IconEntries m_entries;
    std::future<ReadAhead> m_reading;
    QByteArray m_stamp;
    quint64 m_generation = 0;
    bool m_loaded = false;
    bool m_savePending = false;
};

class ThemeIconEngine : public QIconEngine
{
public:
    explicit ThemeIconEngine(const char *names)
        : m_names(QString::fromLatin1(names))
    {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal scale = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
        const QPixmap pm = scaledPixmap(rect.size() * scale, mode, state, scale);
        if (!pm.isNull())
            painter->drawPixmap(rect, pm);
    }

    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        const QString key = keyOf('A', size, mode, state, 1.0);
        const QVariant known = IconCache::instance().value(key);
        if (known.isValid())
            return known.toSize();
        const QSize actual = icon().actualSize(size, mode, state);
        IconCache::instance().insert(key, actual);
        return actual;
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    // The size is in device pixels.
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        const QString key = keyOf('P', size, mode, state, scale);
        if (const auto drawn = m_pixmaps.constFind(key); drawn != m_pixmaps.constEnd())
            return *drawn;
        QPixmap pm;
        const QVariantList known = IconCache::instance().value(key).toList();
        if (known.size() == 2) {
            // Read from the file, or drawn earlier in this run.
            pm = QPixmap::fromImage(known[0].value<QImage>());
            pm.setDevicePixelRatio(known[1].toDouble());
        }
        if (pm.isNull()) {
            pm = draw(key, size, mode, state, scale);
            // A command's picture changes between these two as the command is
            // enabled and disabled, often just as the document gets ready:
            // the cache gets the other one now, for the starts that follow.
            if (mode == QIcon::Normal || mode == QIcon::Disabled) {
                const QIcon::Mode other = mode == QIcon::Normal ? QIcon::Disabled : QIcon::Normal;
                const QString otherKey = keyOf('P', size, other, state, scale);
                if (!IconCache::instance().value(otherKey).isValid())
                    draw(otherKey, size, other, state, scale);
            }
        }
        m_pixmaps.insert(key, pm);
        return pm;
    }

    // Draws the picture from the theme and keeps it in the cache. Another
    // mode than the normal one is made from the normal picture when that is
    // known already, as the theme's drawing does (the style's version of it):
    // the theme is not looked up for it.
    QPixmap draw(const QString &key, const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale)
    {
        QPixmap pm;
        const QVariantList normal
            = mode == QIcon::Normal
                  ? QVariantList()
                  : IconCache::instance().value(keyOf('P', size, QIcon::Normal, state, scale)).toList();
        if (normal.size() == 2 && QApplication::style()) {
            QPixmap base = QPixmap::fromImage(normal[0].value<QImage>());
            base.setDevicePixelRatio(normal[1].toDouble());
            QStyleOption option;
            option.palette = QGuiApplication::palette();
            pm = QApplication::style()->generatedIconPixmap(mode, base, &option);
        }
        if (pm.isNull())
            pm = themePixmap(icon(), size, mode, state, scale);
        if (!pm.isNull())
            IconCache::instance().insert(key, QVariantList{pm.toImage(), pm.devicePixelRatio()});
        return pm;
    }

    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return icon().availableSizes(mode, state);
    }
    QString iconName() override { return icon().name(); }

    bool isNull() override
    {
        const QString key = nullKey(m_names);
        const QVariant known = IconCache::instance().value(key);
        if (known.isValid())
            return known.toBool();
        const bool null = icon().isNull();
        IconCache::instance().insert(key, null);
        return null;
    }

    QString key() const override { return QStringLiteral("PeloraThemeIcon"); }
    QIconEngine *clone() const override { return new ThemeIconEngine(*this); }

private:
    QString keyOf(char kind, const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) const
    {
        return pictureKey(kind, m_names, size, mode, state, scale);
    }

    const QIcon &icon()
    {
        if (!m_resolved) {
            m_icon = themeIcon(m_names.toLatin1().constData());
            m_resolved = true;
        }
        return m_icon;
    }

    QString m_names;
    QIcon m_icon;
    bool m_resolved = false;
    QHash<QString, QPixmap> m_pixmaps;
};

} // namespace

QIcon lazyThemeIcon(const char *names)
{
    return QIcon(new ThemeIconEngine(names));
}

void prefetchEditorIcons(std::vector<StartPicture> startPictures)
{
    useIconTheme();
    IconCache::instance().prefetch(std::move(startPictures));
}

void waitForEditorIcons()
{
    IconCache::instance().waitForReading();
}

QIcon colourGlyphIcon(const QColor &colour, const QPalette &palette)
{
    QIcon icon;
    for (const int side : {16, 24, 32, 48}) {
        QPixmap picture(side, side);
        picture.fill(Qt::transparent);
        QPainter p(&picture);
        QFont font = p.font();
        font.setBold(true);
        font.setPixelSize(side * 2 / 3);
        p.setFont(font);
        p.setPen(palette.color(QPalette::ButtonText));
        const int bar = std::max(3, side / 5);
        p.drawText(QRect(0, 0, side, side - bar), Qt::AlignCenter, QStringLiteral("A"));
        const QRect barRect(1, side - bar, side - 2, bar);
        if (colour.isValid())
            p.fillRect(barRect, colour);
        // A frame keeps a bar of the background's own colour visible.
        p.setPen(palette.color(QPalette::Mid));
        p.drawRect(barRect.adjusted(0, 0, -1, -1));
        p.end();
        icon.addPixmap(picture);
    }
    return icon;
}
