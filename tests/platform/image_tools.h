#pragma once
// Pictures made and checked by the reference tools: ImageMagick's convert
// and identify, libtiff's tiffcp and tiffinfo.
#include "support/TempDir.h"

#include <QDir>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <vector>

namespace imagetools {

// Runs a tool; the test fails when it does not end with status 0.
inline QByteArray tool(const QString &program, const QStringList &args)
{
    int status = -1;
    const QByteArray out = runCommand(program, args, &status);
    EXPECT_EQ(status, 0) << program.toStdString() << " " << args.join(QLatin1Char(' ')).toStdString();
    return out;
}

// convert <args...> <dir>/<name>; returns the new file's path.
inline QString magick(const QString &dir, const QString &name, QStringList args)
{
    const QString path = QDir(dir).filePath(name);
    args << path;
    tool(QStringLiteral("convert"), args);
    return path;
}

struct Identified
{
    int width = 0;
    int height = 0;
    QString format; // "JPEG", "PNG", "TIFF"
    QString type;   // "TrueColor", "Grayscale", "Palette", "Bilevel"...
};

// One entry per frame (page) of the file.
inline std::vector<Identified> identify(const QString &path)
{
    const QByteArray out = tool(QStringLiteral("identify"),
                                {QStringLiteral("-format"), QStringLiteral("%w %h %m %[type]\\n"), path});
    std::vector<Identified> frames;
    for (const QByteArray &line : out.split('\n')) {
        const QList<QByteArray> f = line.split(' ');
        if (f.size() < 4)
            continue;
        frames.push_back({f[0].toInt(), f[1].toInt(), QString::fromLatin1(f[2]), QString::fromLatin1(f[3])});
    }
    return frames;
}

// The RGB of one pixel as ImageMagick reads it, "r,g,b" in 0..255.
inline QString pixelOf(const QString &path, int x, int y)
{
    return QString::fromLatin1(
               tool(QStringLiteral("convert"),
                    {path + QStringLiteral("[0]"), QStringLiteral("-format"),
                     QStringLiteral("%[fx:int(255*p{%1,%2}.r)],%[fx:int(255*p{%1,%2}.g)],%[fx:int(255*p{%1,%2}.b)]")
                         .arg(x)
                         .arg(y),
                     QStringLiteral("info:")}))
        .trimmed();
}

} // namespace imagetools
