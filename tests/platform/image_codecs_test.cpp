// The picture codecs: files made by ImageMagick and libtiff-tools are read
// with their sizes, pixel formats and colours; what we write is read back by
// identify and tiffinfo; damaged and oversized files are refused with an
// ImageError, never a crash or a huge allocation.
#include "platform/images/ImageCodecs.h"

#include "platform/image_tools.h"
#include "store_publishing/upload_pictures.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <iostream>

// libjpeg's headers expect stdio's FILE to be declared first.
#include <cstdio>
#include <jpeglib.h>

using namespace imagecodecs;
using imagetools::identify;
using imagetools::magick;
using imagetools::tool;

namespace {

// Holds a pixel as three ints, so differences in expectNear and psnr can go negative without
// wrapping.
struct Rgb
{
    int r, g, b;
};

// Finds pixel (x, y) in row(y) at offset x × channels, widened to size_t before multiplying. A
// one-channel picture repeats its grey value in all three components, and a fourth (alpha) channel
// is ignored.
Rgb pixelAt(const Image &image, int x, int y)
{
    const uint8_t *p = image.row(y) + static_cast<size_t>(x) * static_cast<size_t>(image.channels);
    if (image.channels == 1)
        return {p[0], p[0], p[0]};
    return {p[0], p[1], p[2]};
}

// Each channel is checked on its own, so a failure names the channel and both values; a tolerance
// of 0 demands an exact match.
void expectNear(const Rgb &got, const Rgb &want, int tolerance, const std::string &what)
{
    EXPECT_LE(std::abs(got.r - want.r), tolerance) << what << " red " << got.r << " want " << want.r;
    EXPECT_LE(std::abs(got.g - want.g), tolerance) << what << " green " << got.g << " want " << want.g;
    EXPECT_LE(std::abs(got.b - want.b), tolerance) << what << " blue " << got.b << " want " << want.b;
}

// Each test gets a fresh temporary folder, which is removed with the fixture.
class ImageCodecsTest : public ::testing::Test
{
protected:
    QString dir() const { return m_dir.path(); }
    QTemporaryDir m_dir;
};

struct ReadCase
{
    const char *name;
    const char *file;
    QStringList convertArgs;
    int width;
    int height;
    PixelFormat format;
    int channels;
    // Two probes: left half and right half of the picture.
    Rgb left;
    Rgb right;
    // The largest per-channel difference allowed at each probe: 0 for the lossless formats, up to
    // 12 for JPEG.
    int tolerance;
};

TEST_F(ImageCodecsTest, ReadsFilesMadeByImageMagick)
{
    // Left half one colour, right half another.
    const auto halves = [](int w, int h, const char *a, const char *b) {
        // Builds convert arguments for a w × h canvas of colour a, with a rectangle of colour b
        // from column w/2 to the last column over all rows. For 800 × 600 the rectangle covers x =
        // 400 to 799, so the probes at w/4 = 200 and 3w/4 = 600 fall well inside each half.
        return QStringList{QStringLiteral("-size"),
                           QStringLiteral("%1x%2").arg(w).arg(h),
                           QStringLiteral("xc:%1").arg(QLatin1String(a)),
                           QStringLiteral("-fill"),
                           QLatin1String(b),
                           QStringLiteral("-draw"),
                           QStringLiteral("rectangle %1,0 %2,%3").arg(w / 2).arg(w - 1).arg(h - 1)};
    };
    // The grey JPEG expects gray20 and gray80 as 51 and 204, that is 20% and 80% of 255. The
    // 16-colour PNG is 641 wide, an odd width, so each 4-bit row ends in half a byte. Only the
    // alpha PNG has four channels.
    const std::vector<ReadCase> cases = {
        {"jpeg colour",
         "photo.jpg",
         halves(800, 600, "#ff0000", "#0000ff"),
         800,
         600,
         PixelFormat::TrueColor,
         3,
         {255, 0, 0},
         {0, 0, 255},
         12},
        {"jpeg grey",
         "grey.jpeg",
         halves(700, 40, "gray20", "gray80") << QStringLiteral("-type") << QStringLiteral("Grayscale"),
         700,
         40,
         PixelFormat::Gray256,
         1,
         {51, 51, 51},
         {204, 204, 204},
         6},
        {"png true colour",
         "wide.png",
         halves(1000, 30, "#10c020", "#f0e0d0") << QStringLiteral("-define") << QStringLiteral("png:color-type=2"),
         1000,
         30,
         PixelFormat::TrueColor,
         3,
         {16, 192, 32},
         {240, 224, 208},
         0},
        {"png alpha",
         "alpha.png",
         halves(650, 10, "rgba(0,255,0,0.5)", "rgba(0,0,255,1)"),
         650,
         10,
         PixelFormat::TrueColor,
         4,
         {0, 255, 0},
         {0, 0, 255},
         0},
        {"png 16 colours",
         "pal16.png",
         halves(641, 8, "#ff0000", "#00ff00") << QStringLiteral("-define") << QStringLiteral("png:bit-depth=4")
                                              << QStringLiteral("-define") << QStringLiteral("png:color-type=3"),
         641,
         8,
         PixelFormat::Color16,
         3,
         {255, 0, 0},
         {0, 255, 0},
         0},
        {"png 256 colours",
         "pal256.png",
         halves(64, 8, "#123456", "#654321") << QStringLiteral("-define") << QStringLiteral("png:color-type=3")
                                             << QStringLiteral("-define") << QStringLiteral("png:bit-depth=8"),
         64,
         8,
         PixelFormat::Color256,
         3,
         {0x12, 0x34, 0x56},
         {0x65, 0x43, 0x21},
         0},
        {"png black and white",
         "bw.png",
         halves(40, 40, "black", "white")
             << QStringLiteral("-monochrome") << QStringLiteral("-define") << QStringLiteral("png:bit-depth=1"),
         40,
         40,
         PixelFormat::BlackWhite,
         1,
         {0, 0, 0},
         {255, 255, 255},
         0},
        {"png interlaced",
         "adam7.png",
         halves(203, 37, "#c08040", "#4080c0") << QStringLiteral("-interlace") << QStringLiteral("PNG")
                                               << QStringLiteral("-define") << QStringLiteral("png:color-type=2"),
         203,
         37,
         PixelFormat::TrueColor,
         3,
         {0xc0, 0x80, 0x40},
         {0x40, 0x80, 0xc0},
         0},
        {"png 16 bits a sample",
         "deep.png",
         halves(50, 6, "#c08040", "#4080c0") << QStringLiteral("-depth") << QStringLiteral("16")
                                             << QStringLiteral("-define") << QStringLiteral("png:color-type=2"),
         50,
         6,
         PixelFormat::TrueColor,
         3,
         {0xc0, 0x80, 0x40},
         {0x40, 0x80, 0xc0},
         0},
        {"tiff colour",
         "one.tif",
         halves(120, 20, "#808000", "#008080") << QStringLiteral("-alpha") << QStringLiteral("off"),
         120,
         20,
         PixelFormat::TrueColor,
         3,
         {128, 128, 0},
         {0, 128, 128},
         0},
    };
    for (const ReadCase &c : cases) {
        SCOPED_TRACE(c.name);
        // magick is given the test folder, the file name and the convert arguments, and the file
        // at the path it returns is read.
        const QString path = magick(dir(), QString::fromLatin1(c.file), c.convertArgs);
        const Image image = readImageFile(path);
        EXPECT_EQ(image.width, c.width);
        EXPECT_EQ(image.height, c.height);
        EXPECT_EQ(image.format, c.format);
        EXPECT_EQ(image.channels, c.channels);
        // An ASSERT, because pixelAt would read past the buffer if the size were wrong; for
        // example, 800 × 600 × 3 = 1,440,000 bytes.
        ASSERT_EQ(image.pixels.size(), static_cast<size_t>(c.width) * c.height * c.channels);
        expectNear(pixelAt(image, c.width / 4, c.height / 2), c.left, c.tolerance, "left");
        expectNear(pixelAt(image, c.width * 3 / 4, c.height / 2), c.right, c.tolerance, "right");
        // Only in the alpha case: pixel (0, 0) lies in the left half, drawn at opacity 0.5, which
        // is 127.5 of 255, hence 128 ± 1.
        if (c.channels == 4) {
            EXPECT_NEAR(image.row(0)[3], 128, 1); // half transparent stays so
        }
    }
}

TEST_F(ImageCodecsTest, ReadsEveryPageOfAMultiPageTiff)
{
    // Three one-page TIFFs with different sizes, formats and compressions (none, LZW, Group 4) are
    // joined by tiffcp into one three-page file.
    const QString a = magick(dir(), QStringLiteral("a.tif"),
                             {QStringLiteral("-size"), QStringLiteral("300x200"), QStringLiteral("xc:#ff8000")});
    const QString b = magick(dir(), QStringLiteral("b.tif"),
                             {QStringLiteral("-size"), QStringLiteral("100x50"), QStringLiteral("xc:gray40"),
                              QStringLiteral("-type"), QStringLiteral("Grayscale"), QStringLiteral("-compress"),
                              QStringLiteral("LZW")});
    const QString c = magick(dir(), QStringLiteral("c.tif"),
                             {QStringLiteral("-size"), QStringLiteral("64x64"), QStringLiteral("pattern:checkerboard"),
                              QStringLiteral("-monochrome"), QStringLiteral("-compress"), QStringLiteral("Group4")});
    const QString multi = QDir(dir()).filePath(QStringLiteral("multi.tif"));
    tool(QStringLiteral("tiffcp"), {a, b, c, multi});
    const std::vector<uint8_t> bytes = imagecodecs::readFileBytes(multi);

    // Counting and decoding work on the bytes in memory, not on the path.
    EXPECT_EQ(tiffPageCount(bytes.data(), bytes.size()), 3);
    const std::vector<Image> pages = decodeTiffPages(bytes.data(), bytes.size());
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0].width, 300);
    EXPECT_EQ(pages[0].format, PixelFormat::TrueColor);
    expectNear(pixelAt(pages[0], 10, 10), {255, 128, 0}, 0, "page 1");
    EXPECT_EQ(pages[1].width, 100);
    EXPECT_EQ(pages[1].format, PixelFormat::Gray256);
    // gray40 is 40% of 255, which is 102.
    expectNear(pixelAt(pages[1], 5, 5), {102, 102, 102}, 1, "page 2");
    EXPECT_EQ(pages[2].height, 64);
    EXPECT_EQ(pages[2].format, PixelFormat::BlackWhite);
    // Decoding one page by zero-based index gives the same pixels as the whole-file decode. Index
    // 3 is past the last page and must throw.
    const Image third = decodeTiff(bytes.data(), bytes.size(), 2);
    EXPECT_EQ(third.pixels, pages[2].pixels);
    EXPECT_THROW(decodeTiff(bytes.data(), bytes.size(), 3), ImageError);
}

// Channel 0 rises from 0 at the left edge to 255 at the right, as x × 255 / (w − 1). Channel 1
// rises in the same way from top to bottom, and any further channel is 128. w and h must be at
// least 2, since w − 1 and h − 1 are divisors.
Image gradient(int w, int h, int channels, PixelFormat format)
{
    Image image = Image::blank(w, h, channels, format);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint8_t *p = image.row(y) + static_cast<size_t>(x) * channels;
            for (int c = 0; c < channels; ++c)
                p[c] = static_cast<uint8_t>(c == 0 ? x * 255 / (w - 1) : c == 1 ? y * 255 / (h - 1) : 128);
        }
    }
    return image;
}

// A picture to write and what identify must then report: the format name, and any of the colour
// types ImageMagick may give for it. Lossless cases must also read back bit for bit.
struct WriteCase
{
    const char *name;
    const char *file;
    Image image;
    QString identifiedFormat;
    QStringList acceptedTypes;
    bool lossless;
};

TEST_F(ImageCodecsTest, WritesFilesThatTheToolsRead)
{
    // Only the red byte is set, to (x % 5) × 60, so the picture holds five colours: red at 0, 60,
    // 120, 180 and 240, with green and blue at 0.
    Image palette = Image::blank(33, 9, 3, PixelFormat::Color16);
    for (int y = 0; y < 9; ++y) {
        for (int x = 0; x < 33; ++x)
            palette.row(y)[x * 3] = static_cast<uint8_t>((x % 5) * 60);
    }
    // A one-pixel checkerboard: (x + y) odd is white and even is black.
    Image bw = Image::blank(50, 20, 1, PixelFormat::BlackWhite);
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 50; ++x)
            bw.row(y)[x] = (x + y) % 2 ? 255 : 0;
    }
    const std::vector<WriteCase> cases = {
        {"jpeg colour", "out.jpg", gradient(700, 50, 3, PixelFormat::TrueColor), "JPEG", {"TrueColor"}, false},
        {"jpeg grey", "outgrey.jpeg", gradient(64, 64, 1, PixelFormat::Gray256), "JPEG", {"Grayscale"}, false},
        {"png colour", "out.png", gradient(641, 7, 3, PixelFormat::TrueColor), "PNG", {"TrueColor"}, true},
        {"png alpha", "outa.png", gradient(20, 20, 4, PixelFormat::TrueColor), "PNG", {"TrueColorAlpha"}, true},
        {"png palette", "outp.png", palette, "PNG", {"Palette", "Grayscale", "TrueColor"}, true},
        {"png black and white", "outbw.png", bw, "PNG", {"Bilevel"}, true},
        {"tiff colour", "out.tif", gradient(90, 30, 3, PixelFormat::TrueColor), "TIFF", {"TrueColor"}, true},
        {"tiff black and white", "outbw.tif", bw, "TIFF", {"Bilevel"}, true},
        {"tiff palette", "outp.tiff", palette, "TIFF", {"Palette"}, true},
    };
    // Each written file is checked three ways: identify's size, format and type, our reader's
    // pixel, and ImageMagick's pixel.
    for (const WriteCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = QDir(dir()).filePath(QString::fromLatin1(c.file));
        writeImageFile(path, c.image);
        const auto frames = identify(path);
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0].width, c.image.width);
        EXPECT_EQ(frames[0].height, c.image.height);
        EXPECT_EQ(frames[0].format, c.identifiedFormat);
        EXPECT_TRUE(c.acceptedTypes.contains(frames[0].type)) << frames[0].type.toStdString();
        const Image back = readImageFile(path);
        ASSERT_EQ(back.width, c.image.width);
        EXPECT_EQ(back.channels, c.image.channels);
        // The probe sits two pixels from the right edge in the middle row; for the 700 × 50
        // gradient that is (698, 25).
        const Rgb want = pixelAt(c.image, c.image.width - 2, c.image.height / 2);
        expectNear(pixelAt(back, c.image.width - 2, c.image.height / 2), want, c.lossless ? 0 : 12, "ours");
        // pixelOf returns ImageMagick's value of that pixel as comma-separated red, green and
        // blue. A lossless file may still differ there by 1.
        const QStringList rgb = imagetools::pixelOf(path, c.image.width - 2, c.image.height / 2).split(QLatin1Char(','));
        ASSERT_EQ(rgb.size(), 3);
        expectNear({rgb[0].toInt(), rgb[1].toInt(), rgb[2].toInt()}, want, c.lossless ? 1 : 12, "ImageMagick");
        if (c.lossless) {
            EXPECT_EQ(back.pixels, c.image.pixels);
        }
    }
}

TEST_F(ImageCodecsTest, WritesMultiPageTiffWithTheCompressionOfEachFormat)
{
    const Image colour = gradient(80, 60, 3, PixelFormat::TrueColor);
    const Image grey = gradient(40, 30, 1, PixelFormat::Gray256);
    Image bw = Image::blank(32, 16, 1, PixelFormat::BlackWhite);
    // The first 8 of the 16 rows (32 × 8 bytes) are white; the rest stay black.
    std::fill(bw.pixels.begin(), bw.pixels.begin() + 32 * 8, uint8_t{255});
    TiffCompression compression;
    compression.trueColor = 7; // JPEG, at the quality of the settings
    const QString path = QDir(dir()).filePath(QStringLiteral("pages.tif"));
    // encodeTiff takes the pages by pointer and in order, and the compression settings choose the
    // scheme for each page's format.
    writeFileBytes(path, encodeTiff({&colour, &grey, &bw}, compression));

    const auto frames = identify(path);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].width, 80);
    EXPECT_EQ(frames[1].type, QStringLiteral("Grayscale"));
    EXPECT_EQ(frames[2].type, QStringLiteral("Bilevel"));
    // tiffinfo prints one "TIFF Directory" block per page together with its compression scheme, so
    // the count and the names show how each page was stored.
    const QString info = QString::fromLatin1(tool(QStringLiteral("tiffinfo"), {path}));
    EXPECT_EQ(info.count(QStringLiteral("TIFF Directory")), 3);
    EXPECT_TRUE(info.contains(QStringLiteral("Compression Scheme: JPEG"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("Compression Scheme: LZW")));
    EXPECT_TRUE(info.contains(QStringLiteral("Compression Scheme: CCITT Group 4")));
    // Our reader gets the same pages back.
    const std::vector<uint8_t> bytes = imagecodecs::readFileBytes(path);
    const auto pages = decodeTiffPages(bytes.data(), bytes.size());
    ASSERT_EQ(pages.size(), 3u);
    // Only the grey and black-and-white pages are compared exactly; the colour page went through
    // JPEG and may differ.
    EXPECT_EQ(pages[1].pixels, grey.pixels);
    EXPECT_EQ(pages[2].pixels, bw.pixels);
    EXPECT_EQ(pages[2].format, PixelFormat::BlackWhite);
}

struct DamagedCase
{
    const char *name;
    QByteArray bytes;
    FileKind kind;
};

// Calls the decoder for kind on the raw bytes. Any kind other than JPEG or PNG goes to the TIFF
// decoder for page 0.
Image decode(const QByteArray &b, FileKind kind)
{
    const auto *data = reinterpret_cast<const uint8_t *>(b.constData());
    const auto size = static_cast<size_t>(b.size());
    switch (kind) {
    case FileKind::Jpeg:
        return decodeJpeg(data, size);
    case FileKind::Png:
        return decodePng(data, size);
    default:
        return decodeTiff(data, size, 0);
    }
}

TEST_F(ImageCodecsTest, RefusesDamagedAndOversizedFiles)
{
    // Small valid 16 × 16 files of each format, which are cut or altered below.
    const QByteArray jpeg = ::readFileBytes(
        magick(dir(), QStringLiteral("s.jpg"),
               {QStringLiteral("-size"), QStringLiteral("16x16"), QStringLiteral("xc:red")}));
    const QByteArray png = ::readFileBytes(
        magick(dir(), QStringLiteral("s.png"),
               {QStringLiteral("-size"), QStringLiteral("16x16"), QStringLiteral("xc:red")}));
    // Zip-compressed, with all 16 rows in a single strip.
    const QByteArray tiff = ::readFileBytes(
        magick(dir(), QStringLiteral("s.tif"),
               {QStringLiteral("-size"), QStringLiteral("16x16"), QStringLiteral("xc:red"), QStringLiteral("-compress"),
                QStringLiteral("Zip"), QStringLiteral("-define"), QStringLiteral("tiff:rows-per-strip=16")}));
    // A JPEG whose frame header claims 60000 x 60000 pixels: refused before
    // anything that size is reserved.
    QByteArray hugeJpeg = jpeg;
    // FF C0 opens the baseline frame header. After its two length bytes and one precision byte
    // come the height at sof+5 and sof+6 and the width at sof+7 and sof+8, each two bytes
    // big-endian.
    const qsizetype sof = hugeJpeg.indexOf(QByteArray("\xff\xc0", 2));
    ASSERT_GT(sof, 0);
    hugeJpeg[sof + 5] = '\xea';
    hugeJpeg[sof + 6] = '\x60';
    hugeJpeg[sof + 7] = '\xea';
    hugeJpeg[sof + 8] = '\x60';

    // Each case must throw ImageError with a non-empty message. The checksum case keeps the 8-byte
    // signature and the 21 bytes of the IHDR chunk's length, type and data. It zeroes the 4-byte
    // CRC at offsets 29 to 32 and keeps everything after it.
    const std::vector<DamagedCase> cases = {
        {"empty jpeg", QByteArray(), FileKind::Jpeg},
        {"text as jpeg", QByteArray("hello, world"), FileKind::Jpeg},
        {"jpeg cut in its header", jpeg.left(20), FileKind::Jpeg},
        {"huge jpeg", hugeJpeg, FileKind::Jpeg},
        {"empty png", QByteArray(), FileKind::Png},
        {"jpeg as png", jpeg, FileKind::Png},
        {"png cut after its header", png.left(40), FileKind::Png},
        {"png with a damaged header checksum", png.left(29) + "\0\0\0\0" + png.mid(33), FileKind::Png},
        {"empty tiff", QByteArray(), FileKind::Tiff},
        {"png as tiff", png, FileKind::Tiff},
        {"tiff cut after its header", tiff.left(12), FileKind::Tiff},
    };
    for (const DamagedCase &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            decode(c.bytes, c.kind);
            // Reached only if decode returned normally.
            ADD_FAILURE() << "no error";
        } catch (const ImageError &e) {
            EXPECT_STRNE(e.what(), "");
        }
    }

    // The same limit for every reader: what can be read a strip at a time
    // (sequential JPEG, non-interlaced PNG) comes reduced within it, the
    // rest is refused with its size.
    const QByteArray progressive = ::readFileBytes(
        magick(dir(), QStringLiteral("p.jpg"),
               {QStringLiteral("-size"), QStringLiteral("16x16"), QStringLiteral("xc:red"),
                QStringLiteral("-interlace"), QStringLiteral("Plane")}));
    const QByteArray interlaced = ::readFileBytes(
        magick(dir(), QStringLiteral("i.png"),
               {QStringLiteral("-size"), QStringLiteral("16x16"), QStringLiteral("xc:red"),
                QStringLiteral("-interlace"), QStringLiteral("PNG")}));
    // The limit is global, so it is saved here and set back, because it affects every later read.
    const size_t before = maxImagePixels();
    // 255 is one pixel below 16 × 16 = 256, so each file is just too large to read in full.
    setMaxImagePixels(255);
    for (FileKind kind : {FileKind::Jpeg, FileKind::Png}) {
        // Sequential JPEG and non-interlaced PNG come back reduced, at least 8 wide, with the
        // stored 16 × 16 kept in fileWidth and fileHeight.
        const Image reduced = decode(kind == FileKind::Jpeg ? jpeg : png, kind);
        EXPECT_LE(reduced.width * reduced.height, 255);
        EXPECT_GE(reduced.width, 8);
        EXPECT_EQ(reduced.fileWidth, 16);
        EXPECT_EQ(reduced.fileHeight, 16);
        EXPECT_TRUE(reduced.reduced());
        expectNear(pixelAt(reduced, reduced.width / 2, reduced.height / 2), {255, 0, 0}, 12, "reduced");
    }
    // Progressive JPEG, interlaced PNG and the single-strip TIFF are not read reduced. They throw
    // TooLarge, carrying their full 16 × 16.
    for (const auto &[bytes, kind] : {std::pair{progressive, FileKind::Jpeg}, std::pair{interlaced, FileKind::Png},
                                      std::pair{tiff, FileKind::Tiff}}) {
        try {
            decode(bytes, kind);
            ADD_FAILURE() << "no error";
        } catch (const ImageError &e) {
            EXPECT_EQ(e.kind(), ImageError::Kind::TooLarge);
            EXPECT_EQ(e.width(), 16u);
            EXPECT_EQ(e.height(), 16u);
        }
    }
    // At exactly 256 the same files read in full.
    setMaxImagePixels(256);
    EXPECT_EQ(decode(png, FileKind::Png).width, 16);
    EXPECT_FALSE(decode(jpeg, FileKind::Jpeg).reduced());
    setMaxImagePixels(before);
    // 70000 × 70000 × 3 is about 14.7 billion bytes; it must be refused with ImageError rather
    // than allocated.
    EXPECT_THROW(Image::blank(70000, 70000, 3, PixelFormat::TrueColor), ImageError);
}

double psnr(const Image &a, const Image &b)
{
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    if (a.width != b.width || a.height != b.height)
        return 0.0;
    double sum = 0.0;
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            const Rgb p = pixelAt(a, x, y);
            const Rgb q = pixelAt(b, x, y);
            sum += (p.r - q.r) * (p.r - q.r) + (p.g - q.g) * (p.g - q.g) + (p.b - q.b) * (p.b - q.b);
        }
    }
    const double mse = sum / (3.0 * a.width * a.height);
    return mse == 0.0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// A picture stored larger than it is needed is read reduced: the smallest
// of libjpeg's eighths (or, for PNG and TIFF, of 1/2, 1/3...) that still
// covers the size asked for, within the limit; its content matches
// ImageMagick's own reduction of the file.
TEST_F(ImageCodecsTest, PicturesAreReadReducedToTheSizeAsked)
{
    // A photo-like picture with a fixed seed, so it is the same on every run. It is made at 250 ×
    // 190 and stretched to exactly 1000 × 750; the ! ignores the aspect ratio.
    const QStringList photo = {QStringLiteral("-seed"),          QStringLiteral("5"),
                               QStringLiteral("-size"),          QStringLiteral("250x190"),
                               QStringLiteral("plasma:fractal"), QStringLiteral("-resize"),
                               QStringLiteral("1000x750!")};
    const QString jpeg = magick(dir(), QStringLiteral("photo.jpg"),
                                QStringList(photo) << QStringLiteral("-quality") << QStringLiteral("95"));
    const QString png = magick(dir(), QStringLiteral("photo.png"), photo);
    // The same picture stored in two TIFF layouts: strips of 8 rows, and tiles of 128 × 128.
    const QString strips = magick(dir(), QStringLiteral("strips.tif"),
                                  QStringList(photo)
                                      << QStringLiteral("-define") << QStringLiteral("tiff:rows-per-strip=8"));
    const QString tiles = magick(dir(), QStringLiteral("tiles.tif"),
                                 QStringList(photo)
                                     << QStringLiteral("-define") << QStringLiteral("tiff:tile-geometry=128x128"));
    struct ReduceCase
    {
        const char *name;
        QString file;
        DecodeSize target;
        size_t limit; // maxImagePixels() while reading
        int width;
        int height;
    };
    // 2^26 is about 67 million pixels, far above 1000 × 750.
    const size_t plenty = size_t{1} << 26;
    // Sizes are rounded up: 6/8 of 750 is 562.5, read as 563. For 640 × 480, 5/8 would give 625 ×
    // 469, which is too low, so 6/8 is the smallest that covers it. Under 300000, the full 750000
    // pixels and 6/8's 422250 are too many, while 5/8's 625 × 469 = 293125 fits. PNG's 1/3 gives
    // 334 × 250; 1/4 would be 250 wide, short of 300.
    const std::vector<ReduceCase> cases = {
        {"jpeg in full", jpeg, {}, plenty, 1000, 750},
        {"jpeg for 640 x 480: 6/8", jpeg, {640, 480}, plenty, 750, 563},
        {"jpeg for 600 wide, any height: 5/8", jpeg, {600, 1}, plenty, 625, 469},
        {"jpeg for 100 x 90: 1/8", jpeg, {100, 90}, plenty, 125, 94},
        {"jpeg in full above the limit: the largest eighth within it", jpeg, {}, 300000, 625, 469},
        {"jpeg larger than the limit allows: the largest that fits", jpeg, {900, 700}, 300000, 625, 469},
        {"png in full", png, {}, plenty, 1000, 750},
        {"png for 300 x 200: 1/3", png, {300, 200}, plenty, 334, 250},
        {"png in full above the limit: 1/2", png, {}, 300000, 500, 375},
        {"tiff strips in full", strips, {}, plenty, 1000, 750},
        {"tiff strips for 300 x 200: 1/3", strips, {300, 200}, plenty, 334, 250},
        {"tiff tiles in full", tiles, {}, plenty, 1000, 750},
        {"tiff tiles in full above the limit: 1/2", tiles, {}, 300000, 500, 375},
    };
    for (const ReduceCase &c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = maxImagePixels();
        // The limit is set only for this read and put back before the ASSERTs, which may return
        // early.
        setMaxImagePixels(c.limit);
        const Image image = readImageFile(c.file, c.target);
        setMaxImagePixels(before);
        ASSERT_EQ(image.width, c.width);
        ASSERT_EQ(image.height, c.height);
        // Only the results 1000 wide are unreduced.
        EXPECT_EQ(image.reduced(), c.width != 1000);
        if (image.reduced()) {
            EXPECT_EQ(image.fileWidth, 1000);
            EXPECT_EQ(image.fileHeight, 750);
        }
        const QString reference = QDir(dir()).filePath(QStringLiteral("ref.png"));
        // ImageMagick's box filter averages each block of source pixels, and our reduced picture
        // must reach at least 30 dB against that reference.
        tool(QStringLiteral("convert"),
             {c.file, QStringLiteral("-filter"), QStringLiteral("Box"), QStringLiteral("-resize"),
              QStringLiteral("%1x%2!").arg(c.width).arg(c.height), reference});
        const double db = psnr(image, readImageFile(reference));
        std::cout << "[ PSNR     ] " << c.name << ": " << db << " dB\n";
        EXPECT_GE(db, 30.0);
    }
}

// The mean difference of each row and of each column of two pictures of one
// size (per channel, 0 to 255): a wrong last row or column shows there,
// where over the whole picture it would be lost.
struct LineErrors
{
    std::vector<double> rows, columns;
};

// Averages the absolute difference of the three channels at each pixel. That value is added to its
// row divided by the width and to its column divided by the height, so each entry ends as that
// line's mean. b must be at least as large as a.
LineErrors lineErrors(const Image &a, const Image &b)
{
    LineErrors e{std::vector<double>(size_t(a.height)), std::vector<double>(size_t(a.width))};
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            const Rgb p = pixelAt(a, x, y), q = pixelAt(b, x, y);
            const double d = (std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b)) / 3.0;
            e.rows[size_t(y)] += d / a.width;
            e.columns[size_t(x)] += d / a.height;
        }
    }
    return e;
}

// A picture whose size is no multiple of the reduction factor ends in a
// part-filled row and column of blocks: they hold the average of the pixels
// they have. Each row and column of the reduced picture is compared with
// ImageMagick's box reduction of the file to the same size.
TEST_F(ImageCodecsTest, ReducedPicturesKeepTheirLastRowsAndColumns)
{
    const auto photo = [](int w, int h) {
        return QStringList{QStringLiteral("-seed"),
                           QStringLiteral("7"),
                           QStringLiteral("-size"),
                           QStringLiteral("200x150"),
                           QStringLiteral("plasma:fractal"),
                           QStringLiteral("-blur"),
                           QStringLiteral("0x2"),
                           QStringLiteral("-resize"),
                           QStringLiteral("%1x%2!").arg(w).arg(h)};
    };
    struct Case
    {
        const char *name;
        QString file;
        DecodeSize target;
        int width, height; // of the reduced picture
    };
    // Sizes are rounded up. 998 / 3 is 332.7, giving 333, and 749 / 3 is 249.7, giving 250. 803 /
    // 4 gives 201 and 607 / 4 gives 152. 3/8 of 997 is 373.9, giving 374, and 3/8 of 749 is 280.9,
    // giving 281.
    const std::vector<Case> cases = {
        // 998 x 749 by 3: a last row of blocks two pixels high and wide.
        {"png by 3", magick(dir(), QStringLiteral("a.png"), photo(998, 749)), {300, 200}, 333, 250},
        // 1001 x 751 by 2: one pixel left over each way.
        {"png by 2", magick(dir(), QStringLiteral("b.png"), photo(1001, 751)), {500, 300}, 501, 376},
        // 803 x 607 by 4, read a strip of five rows at a time: blocks cross strips.
        {"tiff strips by 4",
         magick(dir(), QStringLiteral("c.tif"),
                photo(803, 607) << QStringLiteral("-define") << QStringLiteral("tiff:rows-per-strip=5")),
         {200, 150},
         201,
         152},
        // libjpeg's 3/8 of 997 x 749.
        {"jpeg by 3/8",
         magick(dir(), QStringLiteral("d.jpg"), photo(997, 749) << QStringLiteral("-quality") << QStringLiteral("98")),
         {370, 280},
         374,
         281},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Image image = readImageFile(c.file, c.target);
        ASSERT_TRUE(image.reduced());
        ASSERT_EQ(image.width, c.width);
        ASSERT_EQ(image.height, c.height);
        const QString reference = QDir(dir()).filePath(QStringLiteral("ref.png"));
        tool(QStringLiteral("convert"),
             {c.file, QStringLiteral("-filter"), QStringLiteral("Box"), QStringLiteral("-resize"),
              QStringLiteral("%1x%2!").arg(c.width).arg(c.height), reference});
        const Image ref = readImageFile(reference);
        ASSERT_EQ(ref.width, c.width);
        ASSERT_EQ(ref.height, c.height);
        const LineErrors e = lineErrors(image, ref);
        // The mean difference must stay below 4 of 255 on every single line, so a wrongly filled
        // last row or column fails even when the rest matches.
        for (size_t y = 0; y < e.rows.size(); ++y)
            EXPECT_LT(e.rows[y], 4.0) << "row " << y << " of " << e.rows.size();
        for (size_t x = 0; x < e.columns.size(); ++x)
            EXPECT_LT(e.columns[x], 4.0) << "column " << x << " of " << e.columns.size();
    }
}

// Errors of a file name it and say why: a damaged file gives the library's
// reason, a picture that cannot be read within the limit its size and the
// limit.
TEST_F(ImageCodecsTest, PictureErrorsNameTheFileAndTheReason)
{
    // A valid 300 × 200 PNG cut to its first 200 bytes.
    const QString cut = QDir(dir()).filePath(QStringLiteral("photo.png"));
    ::writeFileBytes(cut, ::readFileBytes(magick(dir(), QStringLiteral("whole.png"),
                                                 {QStringLiteral("-size"), QStringLiteral("300x200"),
                                                  QStringLiteral("gradient:red-blue")}))
                              .left(200));
    const QString text = QDir(dir()).filePath(QStringLiteral("notes.jpg"));
    ::writeFileBytes(text, "not a picture at all");
    const QString progressive = magick(dir(), QStringLiteral("big.jpg"),
                                       {QStringLiteral("-size"), QStringLiteral("1200x900"), QStringLiteral("xc:navy"),
                                        QStringLiteral("-interlace"), QStringLiteral("Plane")});
    // One compressed strip: libtiff decodes it whole (an uncompressed one
    // it reads in pieces).
    const QString tiff = magick(dir(), QStringLiteral("scan.tif"),
                                {QStringLiteral("-size"), QStringLiteral("1200x900"), QStringLiteral("xc:navy"),
                                 QStringLiteral("-compress"), QStringLiteral("Zip"), QStringLiteral("-define"),
                                 QStringLiteral("tiff:rows-per-strip=900")});
    struct ErrorCase
    {
        const char *name;
        QString file;
        bool header; // readImageHeader instead of readImageFile
        std::string text;
    };
    const std::vector<ErrorCase> cases = {
        {"cut png", cut, false, "photo.png is damaged: "},
        {"text as jpeg, header", text, true, "notes.jpg is damaged: Not a JPEG file."},
        {"text as jpeg", text, false, "notes.jpg is damaged: "},
        {"progressive jpeg above the limit", progressive, false,
         "big.jpg is 1200 \xD7 900 pixels; at most 1 megapixels can be opened."},
        {"tiff above the limit", tiff, false, "scan.tif is 1200 \xD7 900 pixels; at most 1 megapixels can be opened."},
    };
    const size_t before = maxImagePixels();
    // 1000000 pixels appears in the messages as 1 megapixels; 1200 × 900 = 1080000 is above it.
    setMaxImagePixels(1000000);
    for (const ErrorCase &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            if (c.header)
                readImageHeader(c.file);
            else
                readImageFile(c.file);
            ADD_FAILURE() << "no error";
        } catch (const ImageError &e) {
            const std::string what = e.what();
            // A text ending in a space is a prefix: what follows is the library's own reason,
            // which must add more than three characters.
            if (c.text.back() == ' ') {
                EXPECT_EQ(what.substr(0, c.text.size()), c.text);
                EXPECT_GT(what.size(), c.text.size() + 3) << "no reason: " << what;
            } else {
                EXPECT_EQ(what, c.text);
            }
        }
    }
    // At 750000 pixels the message must show 0.7 megapixels; readTiffFile reads page 0 under that
    // limit.
    setMaxImagePixels(750000);
    try {
        readTiffFile(tiff, 0);
        ADD_FAILURE() << "no error";
    } catch (const ImageError &e) {
        EXPECT_EQ(std::string(e.what()), "scan.tif is 1200 \xD7 900 pixels; at most 0.7 megapixels can be opened.");
    }
    setMaxImagePixels(before);
}

// A CMYK JPEG with Adobe's inverted inks written again by libjpeg with the
// inks as they are (no Adobe marker), and `profile` embedded.
QByteArray straightCmyk(const QByteArray &adobe, const QByteArray &profile)
{
    jpeg_decompress_struct in;
    jpeg_error_mgr inErr;
    in.err = jpeg_std_error(&inErr);
    jpeg_create_decompress(&in);
    jpeg_mem_src(&in, reinterpret_cast<const unsigned char *>(adobe.constData()),
                 static_cast<unsigned long>(adobe.size()));
    jpeg_read_header(&in, TRUE);
    // Asking for CMYK output makes libjpeg return the samples as stored; with the Adobe marker
    // present, these are inverted inks.
    in.out_color_space = JCS_CMYK;
    jpeg_start_decompress(&in);
    // jpeg_mem_dest allocates the output buffer and fills in buffer and size by the time
    // compression finishes; the buffer is released with free below.
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    jpeg_compress_struct out;
    jpeg_error_mgr outErr;
    out.err = jpeg_std_error(&outErr);
    jpeg_create_compress(&out);
    jpeg_mem_dest(&out, &buffer, &size);
    out.image_width = in.output_width;
    out.image_height = in.output_height;
    out.input_components = 4;
    out.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&out);
    jpeg_set_quality(&out, 95, TRUE);
    // Without the Adobe marker, readers take the samples as plain inks that are not inverted.
    out.write_Adobe_marker = FALSE;
    jpeg_start_compress(&out, TRUE);
    // libjpeg requires the ICC profile to be written after jpeg_start_compress and before the
    // first scanline.
    jpeg_write_icc_profile(&out, reinterpret_cast<const JOCTET *>(profile.constData()),
                           static_cast<unsigned>(profile.size()));
    std::vector<JSAMPLE> row(static_cast<size_t>(in.output_width) * 4);
    while (in.output_scanline < in.output_height) {
        JSAMPROW r = row.data();
        jpeg_read_scanlines(&in, &r, 1);
        // 255 − v turns each inverted ink into a plain one; a stored 55 becomes 200.
        for (JSAMPLE &v : row)
            v = static_cast<JSAMPLE>(255 - v);
        jpeg_write_scanlines(&out, &r, 1);
    }
    jpeg_finish_decompress(&in);
    jpeg_destroy_decompress(&in);
    jpeg_finish_compress(&out);
    jpeg_destroy_compress(&out);
    // The bytes are copied into the QByteArray before the libjpeg buffer is freed.
    QByteArray bytes(reinterpret_cast<const char *>(buffer), static_cast<qsizetype>(size));
    std::free(buffer);
    return bytes;
}

// A CMYK JPEG with its CMYK profile (Ghostscript's default CMYK profile, a
// real press profile) reads as ImageMagick's colour-managed conversion to
// sRGB reads it; without the profile the plain conversion is far off, which
// is the fault the profile mends. The result carries no CMYK profile.
TEST_F(ImageCodecsTest, CmykWithAProfileIsConvertedThroughIt)
{
    const QString cmykProfile = QStringLiteral("/usr/share/color/icc/ghostscript/default_cmyk.icc");
    const QString srgbProfile = QStringLiteral("/usr/share/color/icc/ghostscript/srgb.icc");
    ASSERT_TRUE(QFile::exists(cmykProfile)) << "install libgs-common (scripts/install-deps)";
    ASSERT_TRUE(QFile::exists(srgbProfile)) << "install libgs-common (scripts/install-deps)";
    const QString rgb = magick(dir(), QStringLiteral("rgb.png"),
                               {QStringLiteral("-seed"), QStringLiteral("7"), QStringLiteral("-size"),
                                QStringLiteral("320x240"), QStringLiteral("plasma:red-yellow")});
    const QString cmyk = QDir(dir()).filePath(QStringLiteral("press.jpg"));
    // Assigning the sRGB profile and then converting through the CMYK profile makes a CMYK JPEG
    // with that profile embedded. identify must report a colour-separation type for it.
    tool(QStringLiteral("convert"), {rgb, QStringLiteral("-profile"), srgbProfile, QStringLiteral("-profile"),
                                     cmykProfile, QStringLiteral("-quality"), QStringLiteral("95"), cmyk});
    ASSERT_EQ(identify(cmyk).at(0).type.left(9), QStringLiteral("ColorSepa"));
    const QString reference = QDir(dir()).filePath(QStringLiteral("reference.png"));
    // The reference is ImageMagick's own conversion of the CMYK file to sRGB through its embedded
    // profile.
    tool(QStringLiteral("convert"), {cmyk, QStringLiteral("-profile"), srgbProfile, reference});
    // The same pixels without their profile.
    const QString bare = QDir(dir()).filePath(QStringLiteral("bare.jpg"));
    QFile::copy(cmyk, bare);
    // exiftool with an empty -ICC_Profile= deletes the profile in place, leaving the same pixels.
    tool(QStringLiteral("exiftool"), {QStringLiteral("-overwrite_original"), QStringLiteral("-ICC_Profile="), bare});

    const Image expected = readImageFile(reference);
    const Image managed = readImageFile(cmyk);
    const Image plain = readImageFile(bare);
    const double managedDb = psnr(managed, expected);
    const double plainDb = psnr(plain, expected);
    std::cout << "[ PSNR     ] through the profile " << managedDb << " dB, plain " << plainDb << " dB\n";
    EXPECT_GE(managedDb, 30.0);
    // Without the profile, the result must be more than 6 dB worse than the result through it.
    EXPECT_LT(plainDb, managedDb - 6.0);
    EXPECT_TRUE(managed.meta.icc.empty());

    // The same picture as other programs store CMYK: the inks not inverted,
    // no Adobe marker.
    const QString straight = QDir(dir()).filePath(QStringLiteral("straight.jpg"));
    ::writeFileBytes(straight, straightCmyk(::readFileBytes(cmyk), ::readFileBytes(cmykProfile)));
    const double straightDb = psnr(readImageFile(straight), expected);
    std::cout << "[ PSNR     ] inks not inverted " << straightDb << " dB\n";
    EXPECT_GE(straightDb, 30.0);

    // A written copy is plain sRGB for every reader.
    const QString copy = QDir(dir()).filePath(QStringLiteral("copy.jpg"));
    writeImageFile(copy, managed);
    // The copy must be TrueColor, not a colour separation, and exiftool must find no profile
    // description in it.
    EXPECT_EQ(identify(copy).at(0).type, QStringLiteral("TrueColor"));
    EXPECT_EQ(QString::fromUtf8(tool(QStringLiteral("exiftool"),
                                     {QStringLiteral("-s3"), QStringLiteral("-ProfileDescription"), copy}))
                  .trimmed(),
              QString());
    // ImageMagick reads our copy as it reads its own conversion.
    const QString copyPng = QDir(dir()).filePath(QStringLiteral("copy.png"));
    tool(QStringLiteral("convert"), {copy, copyPng});
    EXPECT_GE(psnr(readImageFile(copyPng), expected), 30.0);
}

// Every EXIF orientation: the picture is stored turned, the tag says how to
// turn it back. Read, it is upright; written, it stays upright with the tag
// at 1, and the header alone tells the upright size.
TEST_F(ImageCodecsTest, OrientationTurnsPicturesUpright)
{
    // 40 x 30, upright: red top left, green top right, blue bottom left,
    // white bottom right.
    const QString upright = magick(dir(), QStringLiteral("upright.png"),
                                   {QStringLiteral("-size"), QStringLiteral("40x30"), QStringLiteral("xc:white"),
                                    QStringLiteral("-fill"), QStringLiteral("red"), QStringLiteral("-draw"),
                                    QStringLiteral("rectangle 0,0 19,14"), QStringLiteral("-fill"),
                                    QStringLiteral("lime"), QStringLiteral("-draw"),
                                    QStringLiteral("rectangle 20,0 39,14"), QStringLiteral("-fill"),
                                    QStringLiteral("blue"), QStringLiteral("-draw"),
                                    QStringLiteral("rectangle 0,15 19,29")});
    // How each orientation's file is made from the upright picture.
    const std::vector<std::pair<int, QStringList>> stored = {
        {1, {}},
        {2, {QStringLiteral("-flop")}},
        {3, {QStringLiteral("-rotate"), QStringLiteral("180")}},
        {4, {QStringLiteral("-flip")}},
        {5, {QStringLiteral("-transpose")}},
        {6, {QStringLiteral("-rotate"), QStringLiteral("270")}},
        {7, {QStringLiteral("-transverse")}},
        {8, {QStringLiteral("-rotate"), QStringLiteral("90")}},
    };
    for (const auto &[orientation, ops] : stored) {
        SCOPED_TRACE("orientation " + std::to_string(orientation));
        const QString path = QDir(dir()).filePath(QStringLiteral("o%1.jpg").arg(orientation));
        // Each file is the upright picture turned the way its tag undoes; exiftool then sets the
        // tag, and -n writes it as a number rather than a name.
        tool(QStringLiteral("convert"),
             QStringList{upright} << ops << QStringLiteral("-quality") << QStringLiteral("98") << path);
        tool(QStringLiteral("exiftool"), {QStringLiteral("-overwrite_original"), QStringLiteral("-n"),
                                          QStringLiteral("-Orientation=%1").arg(orientation), path});
        const ImageHeader header = readImageHeader(path);
        EXPECT_EQ(header.orientation, orientation);
        // Orientations 5 to 8 store the picture 30 wide and 40 high, yet the header alone must
        // give the upright 40 × 30.
        EXPECT_EQ(header.uprightWidth(), 40);
        EXPECT_EQ(header.uprightHeight(), 30);
        const Image image = readImageFile(path);
        ASSERT_EQ(image.width, 40);
        ASSERT_EQ(image.height, 30);
        EXPECT_EQ(image.meta.orientation, 1);
        // Each probe sits 5 pixels inside its quadrant, away from the colour edges that JPEG
        // blurs; the tolerance of 20 covers the JPEG loss.
        expectNear(pixelAt(image, 5, 5), {255, 0, 0}, 20, "top left");
        expectNear(pixelAt(image, 34, 5), {0, 255, 0}, 20, "top right");
        expectNear(pixelAt(image, 5, 24), {0, 0, 255}, 20, "bottom left");
        expectNear(pixelAt(image, 34, 24), {255, 255, 255}, 20, "bottom right");

        const QString written = QDir(dir()).filePath(QStringLiteral("w%1.jpg").arg(orientation));
        writeImageFile(written, image);
        const auto frames = identify(written);
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0].width, 40);
        EXPECT_EQ(frames[0].height, 30);
        // The written file is already upright, so both our header reader and exiftool see tag 1.
        EXPECT_EQ(readImageHeader(written).orientation, 1);
        EXPECT_EQ(QString::fromUtf8(tool(QStringLiteral("exiftool"), {QStringLiteral("-s3"), QStringLiteral("-n"),
                                                                      QStringLiteral("-Orientation"), written}))
                      .trimmed(),
                  QStringLiteral("1"));
    }
}

// What a written copy keeps: the colour profile, the camera's EXIF data
// (with the new size), comments and IPTC captions; not the GPS position.
TEST_F(ImageCodecsTest, WrittenCopiesKeepProfileAndCameraDataButNotThePlace)
{
    const QString icc = QDir(dir()).filePath(QStringLiteral("adobe.icc"));
    ::writeFileBytes(icc, uploadpictures::adobeRgbProfile());
    const QString source = magick(dir(), QStringLiteral("camera.jpg"),
                                  {QStringLiteral("-size"), QStringLiteral("64x48"), QStringLiteral("gradient:red-blue"),
                                   QStringLiteral("-set"), QStringLiteral("comment"), QStringLiteral("Holiday")});
    // Adds an ICC profile, camera make and model, a capture time, an EXIF size of 64 × 48, a GPS
    // position and an IPTC caption. The comment was set earlier by ImageMagick.
    tool(QStringLiteral("exiftool"),
         {QStringLiteral("-overwrite_original"), QStringLiteral("-ICC_Profile<=") + icc,
          QStringLiteral("-Make=PeloraCam"), QStringLiteral("-Model=T1"),
          QStringLiteral("-DateTimeOriginal=2026:05:01 10:00:00"), QStringLiteral("-ExifImageWidth=64"),
          QStringLiteral("-ExifImageHeight=48"), QStringLiteral("-GPSLatitude=48.8566"),
          QStringLiteral("-GPSLatitudeRef=N"), QStringLiteral("-GPSLongitude=2.3522"),
          QStringLiteral("-GPSLongitudeRef=E"), QStringLiteral("-IPTC:Caption-Abstract=At the sea"), source});
    Image image = readImageFile(source);
    EXPECT_FALSE(image.meta.icc.empty());
    // Half the size, as a resize makes it.
    image.width = 32;
    image.height = 24;
    image.pixels.resize(image.rowBytes() * 24);
    struct Kept
    {
        const char *tag;
        const char *jpeg; // value in the written JPEG
        const char *png;  // value in the written PNG
    };
    // An empty value means the tag is absent, because exiftool prints nothing for a missing tag.
    // PNG keeps the profile and the EXIF data but not the comment or the IPTC caption.
    const std::vector<Kept> tags = {
        {"ProfileDescription", "Adobe RGB (1998)", "Adobe RGB (1998)"},
        {"Make", "PeloraCam", "PeloraCam"},
        {"DateTimeOriginal", "2026:05:01 10:00:00", "2026:05:01 10:00:00"},
        {"ExifImageWidth", "32", "32"},
        {"ExifImageHeight", "24", "24"},
        {"Comment", "Holiday", ""},
        {"Caption-Abstract", "At the sea", ""},
        {"GPSLatitude", "", ""},
        {"GPSLongitude", "", ""},
        {"GPSPosition", "", ""},
    };
    for (const char *ext : {"jpg", "png"}) {
        SCOPED_TRACE(ext);
        const QString written = QDir(dir()).filePath(QStringLiteral("copy.") + QLatin1String(ext));
        writeImageFile(written, image);
        // The raw bytes of the written file, searched below for any leftover GPS text.
        const std::string raw = ::readFileBytes(written).toStdString();
        for (const Kept &k : tags) {
            SCOPED_TRACE(k.tag);
            const QString value = QString::fromUtf8(tool(QStringLiteral("exiftool"),
                                                         {QStringLiteral("-s3"), QStringLiteral("-n"),
                                                          QStringLiteral("-") + QLatin1String(k.tag), written}))
                                      .trimmed();
            EXPECT_EQ(value.toStdString(), std::string(ext[0] == 'j' ? k.jpeg : k.png));
        }
        // The position is gone from the bytes, not only from the directory.
        EXPECT_EQ(raw.find("GPS"), std::string::npos);
        const Image back = readImageFile(written);
        // The profile survives both formats byte for byte.
        EXPECT_EQ(back.meta.icc, image.meta.icc);
    }
}

TEST_F(ImageCodecsTest, FileErrorsNameTheFile)
{
    const QString missing = QDir(dir()).filePath(QStringLiteral("missing.png"));
    try {
        readImageFile(missing);
        ADD_FAILURE() << "no error";
    } catch (const ImageError &e) {
        EXPECT_NE(std::string(e.what()).find("missing.png"), std::string::npos) << e.what();
    }
    // A .bmp that also does not exist must fail with ImageError too.
    EXPECT_THROW(readImageFile(QDir(dir()).filePath(QStringLiteral("x.bmp"))), ImageError);
    // A failed write leaves no half file behind.
    const QString target = QDir(dir()).filePath(QStringLiteral("nofolder/out.png"));
    // The folder is missing, so the write must throw.
    EXPECT_THROW(writeImageFile(target, gradient(4, 4, 3, PixelFormat::TrueColor)), ImageError);
    EXPECT_FALSE(QFile::exists(target));
}

} // namespace
