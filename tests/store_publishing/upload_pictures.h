#pragma once
// Pictures as phones, cameras and the web make them, for the upload tests:
// EXIF orientation and GPS position written by exiftool, an Adobe RGB
// colour profile, palette, grey and transparent PNGs; and what the reference
// tools say about a file.
#include "platform/image_tools.h"
#include "support/TempDir.h"

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstring>

namespace uploadpictures {

// An ICC v2 display profile with the Adobe RGB (1998) primaries (adapted
// to D50) and gamma 563/256, described as "Adobe RGB (1998)".
inline QByteArray adobeRgbProfile()
{
    QByteArray p;
    const auto u32 = [&p](uint32_t v) {
        for (int s = 24; s >= 0; s -= 8)
            p.append(static_cast<char>((v >> s) & 0xff));
    };
    const auto u16 = [&p](uint16_t v) {
        p.append(static_cast<char>(v >> 8));
        p.append(static_cast<char>(v & 0xff));
    };
    const auto sig = [&p](const char *s) { p.append(s, 4); };
    const auto fixed = [&u32](double v) {
        u32(static_cast<uint32_t>(static_cast<int32_t>(v * 65536.0 + (v < 0 ? -0.5 : 0.5))));
    };
    const auto pad = [&p] {
        while (p.size() % 4)
            p.append('\0');
    };
    struct Tag
    {
        const char *sig;
        uint32_t offset = 0;
        uint32_t size = 0;
    };
    Tag tags[] = {{"desc"}, {"cprt"}, {"wtpt"}, {"rXYZ"}, {"gXYZ"}, {"bXYZ"}, {"rTRC"}, {"gTRC"}, {"bTRC"}};
    const int count = 9;
    p.fill('\0', 128 + 4 + count * 12);
    const auto begin = [&p](Tag &t) { t.offset = static_cast<uint32_t>(p.size()); };
    const auto end = [&p, &pad](Tag &t) {
        t.size = static_cast<uint32_t>(p.size()) - t.offset;
        pad();
    };
    const char description[] = "Adobe RGB (1998)";
    begin(tags[0]);
    sig("desc");
    u32(0);
    u32(sizeof description);
    p.append(description, sizeof description);
    u32(0);
    u32(0);
    u16(0);
    p.append('\0');
    p.append(QByteArray(67, '\0'));
    end(tags[0]);
    begin(tags[1]);
    sig("text");
    u32(0);
    p.append("No copyright, test profile", 27);
    end(tags[1]);
    const double xyz[4][3] = {{0.9642, 1.0, 0.8249},
                              {0.6097, 0.3111, 0.0195},
                              {0.2053, 0.6257, 0.0609},
                              {0.1492, 0.0632, 0.7446}};
    for (int i = 0; i < 4; ++i) {
        begin(tags[2 + i]);
        sig("XYZ ");
        u32(0);
        fixed(xyz[i][0]);
        fixed(xyz[i][1]);
        fixed(xyz[i][2]);
        end(tags[2 + i]);
    }
    begin(tags[6]);
    sig("curv");
    u32(0);
    u32(1);
    u16(563);
    end(tags[6]);
    tags[7].offset = tags[8].offset = tags[6].offset;
    tags[7].size = tags[8].size = tags[6].size;

    QByteArray header;
    const auto put = [&p](int at, const QByteArray &bytes) { p.replace(at, bytes.size(), bytes); };
    const auto be = [](uint32_t v) {
        QByteArray b(4, '\0');
        for (int i = 0; i < 4; ++i)
            b[i] = static_cast<char>((v >> (24 - 8 * i)) & 0xff);
        return b;
    };
    put(0, be(static_cast<uint32_t>(p.size())));
    put(8, be(0x02100000));
    put(12, QByteArray("mntr"));
    put(16, QByteArray("RGB "));
    put(20, QByteArray("XYZ "));
    put(24, be((2026u << 16) | 1u) + be((1u << 16) | 0u) + be(0));
    put(36, QByteArray("acsp"));
    put(68,
        be(static_cast<uint32_t>(0.9642 * 65536 + 0.5)) + be(65536) + be(static_cast<uint32_t>(0.8249 * 65536 + 0.5)));
    put(128, be(count));
    for (int i = 0; i < count; ++i)
        put(132 + 12 * i, QByteArray(tags[i].sig, 4) + be(tags[i].offset) + be(tags[i].size));
    return p;
}

// exiftool with arguments; the test fails when it fails.
inline QByteArray exiftool(const QStringList &args)
{
    return imagetools::tool(QStringLiteral("exiftool"), args);
}

// One tag's value as exiftool prints it (-s3), empty when the file has none.
inline QString exifTag(const QString &path, const QString &tag)
{
    return QString::fromUtf8(exiftool({QStringLiteral("-s3"), QStringLiteral("-n"), QStringLiteral("-") + tag, path}))
        .trimmed();
}

// Peak signal-to-noise ratio of two pictures of the same size in dB, as
// ImageMagick measures it; 100 for identical pictures.
inline double psnr(const QString &a, const QString &b)
{
    const QByteArray out = imagetools::tool(QStringLiteral("convert"),
                                            {a, b, QStringLiteral("-metric"), QStringLiteral("PSNR"),
                                             QStringLiteral("-compare"), QStringLiteral("-format"),
                                             QStringLiteral("%[distortion]"), QStringLiteral("info:")});
    bool ok = false;
    const double value = out.trimmed().toDouble(&ok);
    if (out.trimmed() == "inf")
        return 100.0;
    EXPECT_TRUE(ok) << out.toStdString();
    return ok ? value : 0.0;
}

} // namespace uploadpictures
