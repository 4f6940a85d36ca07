// The image check before an upload, the Image Retouch and Resize dialogs
// and the document behind them, on pictures made by ImageMagick and
// libtiff-tools; what we write is read back with identify and tiffinfo.
#include "store_publishing/ImageResize.h"
#include "store_publishing/ImageRetouch.h"
#include "store_publishing/ui/ImageView.h"
#include "store_publishing/ui/ImageResizeDialog.h"
#include "store_publishing/ui/ImageRetouchDialog.h"

#include "foundation/AppPaths.h"
#include "platform/widgets/ErrorHandling.h"
#include "platform/image_tools.h"
#include "support/Sanitizers.h"
#include "support/TestMessages.h"
#include "store_publishing/ui/StoreUi.h"
#include "upload_pictures.h"
#include "upload_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <set>

#include <zlib.h>

// libjpeg's headers expect stdio's FILE to be declared first.
#include <cstdio>
#include <jpeglib.h>

using imagecodecs::Image;
using imagecodecs::PixelFormat;
using imagetools::identify;
using imagetools::magick;

namespace {

// Builds the ImageMagick arguments for a canvas of one colour, w by h; callers append further
// options or pass the list straight to magick, e.g. solid(641, 10) gives "-size 641x10
// xc:#3060c0".
QStringList solid(int w, int h, const char *color = "#3060c0")
{
    return {QStringLiteral("-size"), QStringLiteral("%1x%2").arg(w).arg(h),
            QStringLiteral("xc:%1").arg(QLatin1String(color))};
}

// Returns a picture of the given size and format in which every byte of every channel holds value,
// so a three-channel picture filled with 77 is a flat grey.
Image uniform(int w, int h, int channels, PixelFormat format, uint8_t value)
{
    Image image = Image::blank(w, h, channels, format);
    std::fill(image.pixels.begin(), image.pixels.end(), value);
    return image;
}

// Collects the distinct colours of a picture by packing the first three bytes of each pixel as
// 0xRRGGBB, stepping by the channel count; the bound i + 2 < size stops before a trailing pixel
// that lacks three bytes. For example a pixel 77,77,77 becomes 0x4d4d4d.
std::set<uint32_t> colorsOf(const Image &image)
{
    std::set<uint32_t> colors;
    for (size_t i = 0; i + 2 < image.pixels.size(); i += static_cast<size_t>(image.channels))
        colors.insert((uint32_t{image.pixels[i]} << 16) | (uint32_t{image.pixels[i + 1]} << 8) | image.pixels[i + 2]);
    return colors;
}

// Types into an editable box as a user does.
void typeInto(QComboBox *box, const QString &text)
{
    // Selecting all first makes the keys replace the whole text instead of inserting at the
    // cursor; for empty text a Delete press clears the selection, since typing no keys would leave
    // the old text in place.
    box->lineEdit()->selectAll();
    if (text.isEmpty())
        QTest::keyClick(box->lineEdit(), Qt::Key_Delete);
    else
        QTest::keyClicks(box->lineEdit(), text);
}

// Each test gets the store UI installed for its lifetime, its own temporary folder for pictures,
// and a TestMessages recorder that captures message boxes and supplies queued answers.
class RetouchTest : public ::testing::Test
{
protected:
    RetouchTest() { installStoreUi(); }
    ~RetouchTest() override { removeStoreUi(); }
    // Joins name onto the test's temporary folder; the file need not exist yet.
    QString file(const QString &name) const { return QDir(m_dir.path()).filePath(name); }
    QTemporaryDir m_dir;
    TestMessages m_messages;
};

// --- The resize transform ------------------------------------------------------

TEST(ResizeTransformTest, EveryFilterKeepsAFlatPictureFlatAtTheNewSize)
{
    // 77 in each of three channels is 0x4d4d4d once packed by colorsOf, and every resized result
    // must still be exactly that one colour.
    const Image flat = uniform(100, 80, 3, PixelFormat::TrueColor, 77);
    // Filter values 0 to 5 are cast straight to ResampleFilter, so the loop depends on the enum
    // having these six values in this order.
    for (int f = 0; f < 6; ++f) {
        // A downscale, an upscale to 2.5 times, and a collapse to a single pixel; SCOPED_TRACE
        // names the filter and size in any failure.
        for (const auto &[w, h] : {std::pair{37, 29}, std::pair{250, 200}, std::pair{1, 1}}) {
            SCOPED_TRACE("filter " + std::to_string(f) + " to " + std::to_string(w) + "x" + std::to_string(h));
            ResizeTransform t;
            t.width = w;
            t.height = h;
            t.filter = static_cast<ResampleFilter>(f);
            const Image out = t.apply(flat);
            EXPECT_EQ(out.width, w);
            EXPECT_EQ(out.height, h);
            EXPECT_EQ(out.format, PixelFormat::TrueColor);
            // A flat input must not gain even one stray shade from rounding or edge handling at
            // any of these sizes.
            EXPECT_EQ(colorsOf(out), std::set<uint32_t>{0x4d4d4d});
        }
    }
}

TEST(ResizeTransformTest, InterpolationBlendsAndKeepsOrConvertsTheFormat)
{
    // Left half black, right half white, 16-colour format.
    Image halves = uniform(64, 4, 3, PixelFormat::Color16, 0);
    // row(y) points at the bytes of line y, so the offset 32 * 3 starts at column 32 of a
    // three-channel row and the fill whitens columns 32 to 63.
    for (int y = 0; y < 4; ++y)
        std::fill(halves.row(y) + 32 * 3, halves.row(y) + 64 * 3, uint8_t{255});

    ResizeTransform t;
    t.width = 200;
    t.height = 4;
    t.filter = ResampleFilter::Triangle;
    // Blended shades are kept: a palette picture comes out in true colour
    // rather than posterised back onto its palette.
    const Image smooth = t.apply(halves);
    EXPECT_EQ(smooth.format, PixelFormat::TrueColor);
    EXPECT_GT(colorsOf(smooth).size(), 2u); // the edge blends through greys

    // With interpolation off the source format Color16 is kept and only the two input colours
    // appear, as nearest-pixel resampling gives.
    t.interpolate = false;
    const Image blocky = t.apply(halves);
    EXPECT_EQ(blocky.format, PixelFormat::Color16);
    EXPECT_EQ(colorsOf(blocky), (std::set<uint32_t>{0, 0xffffff}));

    t.interpolate = true;
    // An explicit target format wins over the source one even with interpolation on; greyscale
    // output has a single channel.
    t.targetFormat = PixelFormat::Gray256;
    const Image grey = t.apply(halves);
    EXPECT_EQ(grey.channels, 1);
    EXPECT_EQ(grey.format, PixelFormat::Gray256);

    // A zero side, a negative side and a size far too large are all rejected with ImageError; the
    // streamed size appears in any failure message.
    for (const auto &[w, h] : {std::pair{0, 10}, std::pair{10, -1}, std::pair{100000, 100000}}) {
        t.width = w;
        t.height = h;
        EXPECT_THROW(t.apply(halves), imagecodecs::ImageError) << w << "x" << h;
    }
}

// Every filter resamples as ImageMagick's filter of the same kernel does,
// true colour and with alpha (weighted by it, so transparent colour does
// not bleed). Measured as PSNR between our result and convert's.
TEST(ResizeTransformTest, EveryFilterMatchesImageMagick)
{
    // A blurred plasma with a fixed seed gives a repeatable photo-like source.
    QTemporaryDir dir;
    const QString photo = magick(dir.path(), QStringLiteral("photo.png"),
                                 {QStringLiteral("-seed"), QStringLiteral("9"), QStringLiteral("-size"),
                                  QStringLiteral("300x200"), QStringLiteral("plasma:fractal"), QStringLiteral("-blur"),
                                  QStringLiteral("0x1")});
    const QString rgba = QDir(dir.path()).filePath(QStringLiteral("rgba.png"));
    // The second source is fully transparent green with an opaque red disc; if colour were blended
    // without weighting by alpha, green would fringe the disc edge and lower the PSNR.
    imagetools::tool(QStringLiteral("convert"),
                     {QStringLiteral("-size"), QStringLiteral("300x200"), QStringLiteral("xc:rgba(0,255,0,0)"),
                      QStringLiteral("-fill"), QStringLiteral("#d02020"), QStringLiteral("-draw"),
                      QStringLiteral("circle 150,100 150,30"), QStringLiteral("PNG32:") + rgba});
    // Our filters in the Filter box's order, and ImageMagick's names for
    // the same kernels.
    const char *names[] = {"Triangle", "Hermite", "Quadratic", "Spline", "Lanczos", "Mitchell"};
    // Each source is resized down to 120 x 80 and up to 450 x 300 with every filter, and each
    // result is compared with convert's at the same size.
    for (const QString &source : {photo, rgba}) {
        const Image picture = imagecodecs::readImageFile(source);
        for (const auto &[w, h] : {std::pair{120, 80}, std::pair{450, 300}}) {
            for (int f = 0; f < 6; ++f) {
                SCOPED_TRACE(QFileInfo(source).fileName().toStdString() + " " + names[f] + " to " + std::to_string(w));
                ResizeTransform t;
                t.width = w;
                t.height = h;
                t.filter = static_cast<ResampleFilter>(f);
                const QString ours = QDir(dir.path()).filePath(QStringLiteral("ours.png"));
                imagecodecs::writeImageFile(ours, t.apply(picture));
                const QString theirs = QDir(dir.path()).filePath(QStringLiteral("theirs.png"));
                // The trailing "!" in the geometry makes ImageMagick produce exactly w x h without
                // keeping the aspect ratio, matching the fixed width and height given to
                // ResizeTransform.
                imagetools::tool(QStringLiteral("convert"),
                                 {source, QStringLiteral("-filter"), QLatin1String(names[f]), QStringLiteral("-resize"),
                                  QStringLiteral("%1x%2!").arg(w).arg(h), theirs});
                const double db = uploadpictures::psnr(ours, theirs);
                // 50 dB or more counts as matching; the value is also printed so the margin can be
                // followed even when every case passes.
                EXPECT_GE(db, 50.0);
                std::cout << "[ PSNR     ] " << QFileInfo(source).fileName().toStdString() << " " << names[f] << " to "
                          << w << ": " << db << " dB\n";
            }
        }
    }
}

// --- The Resize dialog -----------------------------------------------------------

struct AspectCase
{
    // Each row gives the starting size, which box is typed into and with what text, the texts both
    // boxes must show afterwards, and whether the aspect lock is on (on unless given).
    const char *name;
    int width;
    int height;
    bool widthBox; // typed into the Width box, else into Height
    const char *typed;
    const char *expectWidth;
    const char *expectHeight;
    bool locked = true;
};

TEST(ImageResizeDialogTest, LockedAspectRatioRoundsHalvesToEven)
{
    // Worked rows: 1280 x 960 with width 640 gives 640 * 960 / 1280 = 480, and height 240 gives
    // width 320. An empty width counts as 100, so the height becomes 75 while the width box stays
    // empty. For 3 x 2, height 1 gives width 1.5, rounded to even 2, and height 3 gives 4.5,
    // rounded to even 4. A starting height of 0 leaves no ratio, so the height stays 0.
    const std::vector<AspectCase> cases = {
        {"width 640 of 1280x960", 1280, 960, true, "640", "640", "480"},
        {"height 240 of 1280x960", 1280, 960, false, "240", "320", "240"},
        {"empty width counts as 100", 1280, 960, true, "", "", "75"},
        {"height 1 of 3x2: 1.5 goes to 2", 3, 2, false, "1", "2", "1"},
        {"height 3 of 3x2: 4.5 goes to 4", 3, 2, false, "3", "4", "3"},
        {"no lock", 1280, 960, true, "640", "640", "960", false},
        {"height 0 leaves no ratio", 1280, 0, true, "640", "640", "0"},
    };
    for (const AspectCase &c : cases) {
        SCOPED_TRACE(c.name);
        ImageResizeDialog dialog;
        // The starting size and the lock are set directly before the dialog is shown; only the
        // keys typed afterwards are expected to move the other box.
        namedChild<QComboBox>(dialog, "widthBox")->setEditText(QString::number(c.width));
        namedChild<QComboBox>(dialog, "heightBox")->setEditText(QString::number(c.height));
        namedChild<QCheckBox>(dialog, "aspectCheckBox")->setChecked(c.locked);
        dialog.show();
        // typeInto sends real key presses, so the dialog reacts as it does to a user's edits.
        typeInto(c.widthBox ? namedChild<QComboBox>(dialog, "widthBox") : namedChild<QComboBox>(dialog, "heightBox"),
                 QString::fromLatin1(c.typed));
        EXPECT_EQ(namedChild<QComboBox>(dialog, "widthBox")->currentText().toStdString(), c.expectWidth);
        EXPECT_EQ(namedChild<QComboBox>(dialog, "heightBox")->currentText().toStdString(), c.expectHeight);
    }
}

TEST(ImageResizeDialogTest, InterpolatedEnablesFilterAndFormat)
{
    ImageResizeDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Resize"));
    // The fresh dialog has Lanczos3 as filter, width 100 with twelve entries to pick from, True
    // Color as the sixth format entry, and the filter box enabled.
    EXPECT_EQ(namedChild<QComboBox>(dialog, "filterBox")->currentText(), QStringLiteral("Lanczos3"));
    EXPECT_EQ(namedChild<QComboBox>(dialog, "widthBox")->currentText(), QStringLiteral("100"));
    EXPECT_EQ(namedChild<QComboBox>(dialog, "widthBox")->count(), 12);
    EXPECT_EQ(namedChild<QComboBox>(dialog, "formatBox")->itemText(5), QStringLiteral("True Color"));
    EXPECT_TRUE(namedChild<QComboBox>(dialog, "filterBox")->isEnabled());
    dialog.show();
    // The click lands 4 pixels from the left edge at mid height, on the check indicator, rather
    // than at the widget's centre over its label.
    const QPoint box(4, namedChild<QCheckBox>(dialog, "interpolatedCheckBox")->height() / 2);
    QTest::mouseClick(namedChild<QCheckBox>(dialog, "interpolatedCheckBox"), Qt::LeftButton, {}, box);
    // Unticking Interpolated disables the filter box, the format box and the format label; ticking
    // it again enables them.
    EXPECT_FALSE(namedChild<QComboBox>(dialog, "filterBox")->isEnabled());
    EXPECT_FALSE(namedChild<QComboBox>(dialog, "formatBox")->isEnabled());
    EXPECT_FALSE(namedChild<QLabel>(dialog, "formatLabel")->isEnabled());
    QTest::mouseClick(namedChild<QCheckBox>(dialog, "interpolatedCheckBox"), Qt::LeftButton, {}, box);
    EXPECT_TRUE(namedChild<QComboBox>(dialog, "formatBox")->isEnabled());
}

// --- The document ------------------------------------------------------------------

TEST_F(RetouchTest, MultiPageDocumentPagesResizeAndSave)
{
    // Three pages of different kinds: 300 x 200 red true colour without alpha, 120 x 60 grey, and
    // 64 x 32 bilevel compressed with Group4; tiffcp joins them in this order into one TIF.
    const QString a = magick(m_dir.path(), QStringLiteral("a.tif"),
                             solid(300, 200, "#ff0000") << QStringLiteral("-alpha") << QStringLiteral("off"));
    const QString b = magick(m_dir.path(), QStringLiteral("b.tif"),
                             solid(120, 60, "gray50") << QStringLiteral("-type") << QStringLiteral("Grayscale"));
    const QString c = magick(m_dir.path(), QStringLiteral("c.tif"),
                             {QStringLiteral("-size"), QStringLiteral("64x32"), QStringLiteral("pattern:checkerboard"),
                              QStringLiteral("-monochrome"), QStringLiteral("-compress"), QStringLiteral("Group4")});
    const QString multi = file(QStringLiteral("multi.tif"));
    imagetools::tool(QStringLiteral("tiffcp"), {a, b, c, multi});

    MultiImage doc;
    doc.loadFromFile(fromQtPath(multi));
    EXPECT_TRUE(doc.isMultiPage());
    // ASSERT stops here on a wrong page count, since the page numbers below rely on three pages.
    ASSERT_EQ(doc.count(), 3);
    // Pages are numbered from 1 for currentPage and gotoPage, and loading shows the first page
    // unchanged with no work pending.
    EXPECT_EQ(doc.currentPage(), 1);
    EXPECT_EQ(doc.view()->picture().width, 300);
    EXPECT_FALSE(doc.documentChanged());
    EXPECT_EQ(doc.busyCount(), 0);

    // Out-of-range numbers wrap: 0 is the last page, count + 1 the first,
    // and -1 the one before the last instead of a read past the list.
    const std::vector<std::pair<int, int>> gotos = {{0, 3}, {4, 1}, {2, 2}, {-1, 2}, {7, 1}};
    // The expected pages follow ((n - 1) mod 3) + 1 taken positive: 0 gives 3, 4 gives 1, -1 gives
    // 2, and 7 gives 1.
    for (const auto &[n, page] : gotos) {
        doc.gotoPage(n);
        EXPECT_EQ(doc.currentPage(), page) << "GotoPage(" << n << ")";
    }

    // Resize page 2 to 60 x 30 without interpolation; leaving the page with
    // our own hidden view stores it without asking.
    doc.gotoPage(2);
    // Only the dialog's entries are used; it is never shown, and its boxes are filled directly.
    // Unticking Interpolated keeps the page's format, so the saved page below is still Grayscale.
    ImageResizeDialog dialog;
    namedChild<QComboBox>(dialog, "widthBox")->setEditText(QStringLiteral("60"));
    namedChild<QComboBox>(dialog, "heightBox")->setEditText(QStringLiteral("30"));
    namedChild<QCheckBox>(dialog, "interpolatedCheckBox")->setChecked(false);
    doc.applyResize(dialog.entries());
    EXPECT_TRUE(doc.pageChanged());
    // The undo picture holds the page as it was before the resize, at its old width 120.
    EXPECT_EQ(doc.undoPicture().width, 120);
    doc.gotoPage(3);
    EXPECT_TRUE(m_messages.shown.empty());
    // page() takes a zero-based index: page(1) is the second page, the one resized to 60, while
    // currentPage counts from 1.
    EXPECT_EQ(doc.page(1)->picture.width, 60);
    // Leaving the page folded its change into the document, so documentChanged is now true
    // although the current page is untouched.
    EXPECT_TRUE(doc.documentChanged());

    const QString saved = file(QStringLiteral("saved.tif"));
    // Saving all pages to a TIF clears documentChanged; identify and tiffinfo then read the file
    // back independently of our reader.
    ASSERT_TRUE(doc.saveToFile(fromQtPath(saved), false, true));
    EXPECT_FALSE(doc.documentChanged());
    const auto frames = identify(saved);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].width, 300);
    EXPECT_EQ(frames[1].width, 60);
    EXPECT_EQ(frames[1].height, 30);
    // The resized page stays greyscale and the third stays bilevel, so saving does not widen every
    // page to true colour.
    EXPECT_EQ(frames[1].type, QStringLiteral("Grayscale"));
    EXPECT_EQ(frames[2].type, QStringLiteral("Bilevel"));
    EXPECT_EQ(QString::fromLatin1(imagetools::tool(QStringLiteral("tiffinfo"), {saved}))
                  .count(QStringLiteral("TIFF Directory")),
              3);

    // The silent stops of a save.
    struct SaveCase
    {
        // Each save stop gives the path, whether only the current page is saved, the answers
        // queued for questions, the one message expected, and the result.
        const char *name;
        QString path;
        bool currentOnly;
        std::vector<QMessageBox::StandardButton> answers;
        std::string message;
        bool saved;
    };
    // The cases run in order on the same document: saving all pages needs a .tif name; a name
    // without extension is refused even for the current page alone; an existing file is asked
    // about, kept on No and replaced on Yes. Messages break lines with "\r" as written.
    const std::vector<SaveCase> saves = {
        {"all pages need TIF",
         file(QStringLiteral("pages.png")),
         false,
         {},
         "Multi part images must be saved as TIF files.",
         false},
        {"no extension",
         file(QStringLiteral("noext")),
         true,
         {},
         "An extension must be specifed to indicate\r the file format.",
         false},
        {"existing file kept on No",
         saved,
         false,
         {QMessageBox::No},
         "File " + fromQtPath(saved) + " exists.\r Overwrite ?",
         false},
        {"existing file replaced on Yes",
         saved,
         false,
         {QMessageBox::Yes},
         "File " + fromQtPath(saved) + " exists.\r Overwrite ?",
         true},
    };
    for (const SaveCase &s : saves) {
        SCOPED_TRACE(s.name);
        // The recorder is cleared and given this case's answers so each case sees only its own
        // message; the third argument of saveToFile is false here, unlike in the save above.
        m_messages.shown.clear();
        m_messages.answers.assign(s.answers.begin(), s.answers.end());
        EXPECT_EQ(doc.saveToFile(fromQtPath(s.path), s.currentOnly, false), s.saved);
        // Every stop, the successful overwrite included, shows exactly one message.
        EXPECT_EQ(m_messages.texts(), std::vector<std::string>{s.message});
    }
}

TEST_F(RetouchTest, ResizeErrorsLeaveThePictureAsItWas)
{
    // A single 800 x 100 PNG, so the document is not multi-page.
    const QString path = magick(m_dir.path(), QStringLiteral("pic.png"), solid(800, 100));
    MultiImage doc;
    doc.loadFromFile(fromQtPath(path));
    EXPECT_FALSE(doc.isMultiPage());
    ImageResizeDialog dialog;
    namedChild<QComboBox>(dialog, "widthBox")->setEditText(QStringLiteral("abc"));
    namedChild<QComboBox>(dialog, "heightBox")->setEditText(QStringLiteral("100"));
    // The format box index is taken from the PixelFormat value, so this relies on the box listing
    // formats in the enum's order, as the earlier check of item 5 as True Color also shows.
    namedChild<QComboBox>(dialog, "formatBox")->setCurrentIndex(static_cast<int>(PixelFormat::Color256));
    // The width text is no number, so applyResize must throw ConvertError quoting it; reaching the
    // next line counts as a failure.
    try {
        doc.applyResize(dialog.entries());
        ADD_FAILURE() << "no conversion error";
    } catch (const ConvertError &e) {
        EXPECT_STREQ(e.what(), "'abc' is not a valid integer value");
    }
    // The palette warning is recorded even though the width then failed, so it is shown before the
    // entries are parsed.
    EXPECT_EQ(m_messages.texts(), std::vector<std::string>{"When converting to 16 or 256 colors it is\r"
                                                           "recommended to use the Format Conversion operation\r"
                                                           "as the Resize operation will not perform color\r"
                                                           "quantization."});
    namedChild<QComboBox>(dialog, "widthBox")->setEditText(QStringLiteral("0"));
    // Width 0 parses but is no valid size; the ImageError leaves the picture 800 wide and the
    // document unchanged.
    EXPECT_THROW(doc.applyResize(dialog.entries()), imagecodecs::ImageError);
    EXPECT_EQ(doc.view()->picture().width, 800);
    EXPECT_FALSE(doc.documentChanged());

    // With the conversion the warning asked about, the colours are mapped.
    namedChild<QComboBox>(dialog, "widthBox")->setEditText(QStringLiteral("400"));
    namedChild<QComboBox>(dialog, "heightBox")->setEditText(QStringLiteral("50"));
    // 400 x 50 with Color256 succeeds, the result carries that format, and the document is now
    // changed.
    doc.applyResize(dialog.entries());
    EXPECT_EQ(doc.view()->picture().format, PixelFormat::Color256);
    EXPECT_TRUE(doc.documentChanged());
    // Undo brings the 800-wide picture back and empties the undo picture, so a second undo has
    // nothing to restore; it does not clear the changed flag.
    doc.undo();
    EXPECT_EQ(doc.view()->picture().width, 800);
    EXPECT_TRUE(doc.undoPicture().empty());
    EXPECT_TRUE(doc.documentChanged()); // the flags stay
}

// --- The check before an upload ---------------------------------------------

struct CheckCase
{
    // Each row gives the file name, the ImageMagick arguments, whether the Retouch dialog must
    // open, and whether a damaged-file box must appear.
    const char *name;
    const char *file;
    QStringList convertArgs; // empty: the file holds text
    bool retouchShown;
    bool errorBox;
};

TEST_F(RetouchTest, OnlyJpegAndPngWiderThan640OpenTheRetouchDialog)
{
    // The rules shown: only JPEG and PNG names, with the extension matched in any case, open the
    // dialog, and only when wider than 640; exactly 640 does not, however tall. No extension, GIF,
    // BMP and TIF are not checked. A .jpg name holding text or PNG data gives the damaged box.
    const std::vector<CheckCase> cases = {
        {"gif of any width", "wide.gif", solid(1000, 10), false, false},
        {"bmp of any width", "wide.bmp", solid(1000, 10), false, false},
        {"jpeg 640 wide, however tall", "edge.jpg", solid(640, 2000), false, false},
        {"png 640 wide", "edge.png", solid(640, 10), false, false},
        {"jpeg 641 wide", "wide.jpg", solid(641, 10), true, false},
        {"png 641 wide", "wide.png", solid(641, 10), true, false},
        {".JPEG in capitals", "WIDE.JPEG", solid(700, 10), true, false},
        {"jpeg without extension", "photo", solid(700, 10), false, false},
        {"tiff is not checked", "wide.tif", solid(1000, 10), false, false},
        {"text named .jpg", "text.jpg", {}, false, true},
        {"png data named .jpg", "png.jpg", solid(700, 10), false, true},
    };
    for (const CheckCase &c : cases) {
        SCOPED_TRACE(c.name);
        QString path = file(QString::fromLatin1(c.file));
        // Four ways to make the file: plain text, PNG data under a .jpg name, a picture whose
        // format ImageMagick takes from the name's extension, or JPEG data renamed to a name
        // without extension.
        if (c.convertArgs.isEmpty()) {
            writeFileBytes(path, "not a picture");
        } else if (QString::fromLatin1(c.name).startsWith(QLatin1String("png data"))) {
            magick(m_dir.path(), QStringLiteral("tmp.png"), c.convertArgs);
            QFile::rename(file(QStringLiteral("tmp.png")), path);
        } else if (!QFileInfo(path).suffix().isEmpty()) {
            magick(m_dir.path(), QString::fromLatin1(c.file), c.convertArgs);
        } else {
            magick(m_dir.path(), QStringLiteral("tmp.jpg"), c.convertArgs);
            QFile::rename(file(QStringLiteral("tmp.jpg")), path);
        }
        m_messages.shown.clear();
        bool shown = false;
        if (c.retouchShown) {
            // The handler is registered before the check because the Retouch dialog runs modally
            // inside checkUploadImage; it cancels at once, and shown is set only if the modal is
            // that dialog.
            onNextModal([&shown](QWidget *w) {
                auto *d = asDialog<ImageRetouchDialog>(w);
                shown = d != nullptr;
                if (d)
                    d->cancelAction()->trigger();
            });
        }
        const CheckedUpload checked = checkUploadImage(fromQtPath(path));
        // In every case the path comes back unchanged and nothing counts as retouched, whether
        // cancelled, not checked, or damaged and sent as it is.
        EXPECT_FALSE(checked.retouched);
        EXPECT_EQ(checked.path, fromQtPath(path));
        EXPECT_EQ(shown, c.retouchShown);
        if (!c.errorBox) {
            EXPECT_TRUE(m_messages.shown.empty());
            continue;
        }
        // The box names the file and why, and asks (answered Yes here: the
        // file goes up as it is).
        ASSERT_EQ(m_messages.shown.size(), 1u);
        // The box starts with the bare file name, then libjpeg's reason, a blank line and the
        // shared question.
        EXPECT_EQ(m_messages.shown[0].text,
                  std::string(c.file) + " is damaged: Not a JPEG file.\r\n\r\n" + kUploadUnchangedQuestion);
        EXPECT_EQ(m_messages.shown[0].buttons, QMessageBox::Yes | QMessageBox::No);
    }
}

// A picture that cannot be opened is uploaded only when the user says so:
// No leaves nothing to upload.
TEST_F(RetouchTest, APictureThatCannotBeOpenedIsUploadedOnlyWhenTheUserSaysSo)
{
    // The damaged PNG is a seeded 900 x 600 plasma cut to its first half, so its header reads but
    // its data ends early.
    const QString cut = file(QStringLiteral("photo.png"));
    const QByteArray whole = readFileBytes(magick(m_dir.path(), QStringLiteral("whole.png"),
                                                  {QStringLiteral("-seed"), QStringLiteral("2"), QStringLiteral("-size"),
                                                   QStringLiteral("900x600"), QStringLiteral("plasma:fractal")}));
    writeFileBytes(cut, whole.left(whole.size() / 2));
    for (const QMessageBox::StandardButton answer : {QMessageBox::Yes, QMessageBox::No}) {
        SCOPED_TRACE(answer == QMessageBox::Yes ? "Yes" : "No");
        m_messages.shown.clear();
        // One queued answer per run, for the single question the box asks.
        m_messages.answers = {answer};
        const CheckedUpload checked = checkUploadImage(fromQtPath(cut));
        EXPECT_FALSE(checked.retouched);
        // Yes keeps the path, so the file goes up unchanged; No returns an empty path, leaving
        // nothing to upload.
        EXPECT_EQ(checked.path, answer == QMessageBox::Yes ? fromQtPath(cut) : std::string());
        ASSERT_EQ(m_messages.shown.size(), 1u);
        const std::string &text = m_messages.shown[0].text;
        // rfind from position 0 looks only at the start, so this checks that the text begins with
        // the name and the phrase.
        EXPECT_EQ(text.rfind("photo.png is damaged: ", 0), 0u) << text;
        EXPECT_NE(text.find(std::string("\r\n\r\n") + kUploadUnchangedQuestion), std::string::npos) << text;
    }
}

// Without the prompts nobody is asked and no box shows: a changed page in a
// visible view is not left, an existing file is kept, and a picture that
// cannot be checked is not uploaded.
TEST_F(RetouchTest, WithoutPromptsEveryQuestionIsAnsweredAsCancel)
{
    // removeStoreUi runs first so that no prompt exists for the rest of the test; the fixture's
    // destructor removes it once more.
    removeStoreUi();
    const QString a = magick(m_dir.path(), QStringLiteral("a.tif"),
                             solid(300, 200, "#ff0000") << QStringLiteral("-alpha") << QStringLiteral("off"));
    const QString b = magick(m_dir.path(), QStringLiteral("b.tif"),
                             solid(120, 60, "#0000ff") << QStringLiteral("-alpha") << QStringLiteral("off"));
    const QString multi = file(QStringLiteral("multi.tif"));
    imagetools::tool(QStringLiteral("tiffcp"), {a, b, multi});
    // The file bytes are kept to show that the refused save below writes nothing.
    const QByteArray before = readFileBytes(multi);

    PictureHolder visible;
    MultiImage doc;
    doc.loadFromFile(fromQtPath(multi));
    // With a visible view, leaving a changed page must be confirmed, unlike the hidden view of the
    // multi-page test.
    doc.setView(&visible);
    doc.gotoPage(1);
    ResizeEntries smaller;
    smaller.width = "30";
    smaller.height = "20";
    // ResizeEntries can be filled without the dialog; here page 1 becomes 30 x 20.
    doc.applyResize(smaller);
    doc.gotoPage(2);
    // The unasked question counts as Cancel, so the document stays on page 1 and the view still
    // shows the resized picture.
    EXPECT_EQ(doc.currentPage(), 1);
    EXPECT_EQ(visible.picture().width, 30);
    // Saving over the existing file is refused without asking, and the bytes on disk match those
    // read before.
    EXPECT_FALSE(doc.saveToFile(fromQtPath(multi), false, false));
    EXPECT_EQ(readFileBytes(multi), before);

    const QString cut = file(QStringLiteral("photo.png"));
    const QByteArray whole = readFileBytes(magick(m_dir.path(), QStringLiteral("whole.png"),
                                                  {QStringLiteral("-seed"), QStringLiteral("2"), QStringLiteral("-size"),
                                                   QStringLiteral("900x600"), QStringLiteral("plasma:fractal")}));
    writeFileBytes(cut, whole.left(whole.size() / 2));
    // The truncated PNG cannot be checked, and with nobody to ask the path comes back empty, so
    // nothing is uploaded.
    const CheckedUpload checked = checkUploadImage(fromQtPath(cut));
    EXPECT_FALSE(checked.retouched);
    EXPECT_EQ(checked.path, "");

    // gtest evaluates the streamed text only on failure, so front() is called only when the list
    // holds something.
    EXPECT_TRUE(m_messages.shown.empty()) << m_messages.texts().front();
}

// What the user does in the Image Retouch dialog.
struct RetouchScript
{
    // Each entry: the width to type into the Resize dialog, or "" to cancel it.
    std::vector<QString> resizes;
    // Chooses the Retouch dialog's OK or Cancel action, triggered after all resizes.
    bool ok = true;
    // Seen on the way.
    QString hint;
    // Whether the header panel was visible when the Retouch dialog opened.
    bool headerShown = false;
    // The width box's text each time a Resize dialog opens, before anything is typed.
    std::vector<QString> offeredWidths;
    // The height box's text after the width was typed, as the lock set it; a cancelled resize adds
    // nothing.
    std::vector<QString> lockedHeights;
};

// Queues the handler for the Retouch dialog; call it just before checkUploadImage, and keep script
// alive until that call returns, since the handlers write into it by reference.
void playRetouch(RetouchScript &script)
{
    onNextModal([&script](QWidget *w) {
        auto *d = asDialog<ImageRetouchDialog>(w);
        if (!d)
            return;
        // Hint and header are read first, before any Resize dialog changes the view.
        script.hint = namedChild<QPlainTextEdit>(d, "hintEdit")->toPlainText();
        script.headerShown = namedChild<QWidget>(d, "headerPanel")->isVisible();
        for (const QString &width : script.resizes) {
            // The click on Resize opens the Resize dialog modally, so its handler must be
            // registered before the click and runs inside it, once per entry in resizes.
            onNextModal([&script, width](QWidget *r) {
                auto *resize = asDialog<ImageResizeDialog>(r);
                if (!resize)
                    return;
                script.offeredWidths.push_back(namedChild<QComboBox>(resize, "widthBox")->currentText());
                // An empty entry cancels the Resize dialog and records no locked height.
                if (width.isEmpty()) {
                    QTest::mouseClick(namedChild<QPushButton>(resize, "cancelButton"), Qt::LeftButton);
                    return;
                }
                typeInto(namedChild<QComboBox>(resize, "widthBox"), width);
                script.lockedHeights.push_back(namedChild<QComboBox>(resize, "heightBox")->currentText());
                QTest::mouseClick(namedChild<QPushButton>(resize, "okButton"), Qt::LeftButton);
            });
            QTest::mouseClick(namedChild<QPushButton>(d, "resizeButton"), Qt::LeftButton);
        }
        (script.ok ? d->okAction() : d->cancelAction())->trigger();
    });
}

TEST_F(RetouchTest, ConfirmedResizeWritesATemporaryCopy)
{
    // A 1280 x 960 JPEG whose extension is in capitals, so the copy can be seen to keep the
    // extension as written.
    const QString big = magick(m_dir.path(), QStringLiteral("Big.JPG"), solid(1280, 960));
    struct FlowCase
    {
        const char *name;
        std::vector<QString> resizes;
        bool ok;
        bool retouched;
        int width;
        int height;
    };
    // Worked sizes with the lock on: 640 of 1280 x 960 gives 480, and 800 gives 600. In the fourth
    // flow the 800 applies to the loaded 1280 x 960, not to the 320-wide result of the first
    // resize. In the last flow a cancelled second resize puts the loaded picture back, yet the
    // upload still counts as retouched and its copy is 1280 x 960.
    const std::vector<FlowCase> flows = {
        {"OK without a resize", {}, true, false, 0, 0},
        {"resize, then Cancel", {QStringLiteral("640")}, false, false, 0, 0},
        {"resize to 640 with the lock", {QStringLiteral("640")}, true, true, 640, 480},
        {"second resize starts from the loaded picture",
         {QStringLiteral("320"), QStringLiteral("800")},
         true,
         true,
         800,
         600},
        {"resize, then a cancelled resize: back as loaded, still changed",
         {QStringLiteral("320"), QString()},
         true,
         true,
         1280,
         960},
    };
    for (const FlowCase &f : flows) {
        SCOPED_TRACE(f.name);
        RetouchScript script;
        script.resizes = f.resizes;
        script.ok = f.ok;
        playRetouch(script);
        const CheckedUpload checked = checkUploadImage(fromQtPath(big));
        const std::string &path = checked.path;
        EXPECT_EQ(checked.retouched, f.retouched);
        EXPECT_TRUE(m_messages.shown.empty());
        EXPECT_EQ(script.hint.toStdString(), kRetouchHint);
        EXPECT_TRUE(script.headerShown);
        // Every Resize dialog offers the loaded width, 1280, whatever was resized before.
        for (const QString &offered : script.offeredWidths)
            EXPECT_EQ(offered, QStringLiteral("1280"));
        if (!f.retouched) {
            EXPECT_EQ(path, fromQtPath(big));
            continue;
        }
        const QFileInfo temp(toQtPath(path));
        // The copy lies directly in the system temporary folder, compared as absolute paths; its
        // name starts with "plr" and it keeps the JPG extension.
        EXPECT_EQ(temp.absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
        EXPECT_TRUE(temp.fileName().startsWith(QLatin1String("plr"))) << path;
        EXPECT_EQ(temp.suffix(), QStringLiteral("JPG"));
        const auto frames = identify(temp.filePath());
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0].format, QStringLiteral("JPEG"));
        EXPECT_EQ(frames[0].width, f.width);
        EXPECT_EQ(frames[0].height, f.height);
        // The copy is removed so that later flows and runs do not find it.
        QFile::remove(temp.filePath());
    }
}

// A portrait photo stored sideways with EXIF orientation 6 is checked,
// shown and resized upright: the Resize dialog offers its upright size, and
// the copy is upright with the tag at 1.
TEST_F(RetouchTest, TurnedPhotoIsShownAndResizedUpright)
{
    const QString path = file(QStringLiteral("portrait.jpg"));
    // A 960 x 1280 canvas rotated by 270 degrees is stored 1280 x 960; exiftool with -n then
    // writes the numeric tag value 6 into the file itself.
    imagetools::tool(QStringLiteral("convert"), QStringList(solid(960, 1280))
                                                    << QStringLiteral("-rotate") << QStringLiteral("270") << path);
    imagetools::tool(QStringLiteral("exiftool"), {QStringLiteral("-overwrite_original"), QStringLiteral("-n"),
                                                  QStringLiteral("-Orientation=6"), path});
    int shownWidth = 0;
    int shownHeight = 0;
    onNextModal([&](QWidget *w) {
        auto *d = asDialog<ImageRetouchDialog>(w);
        if (!d)
            return;
        // The Retouch dialog's view already shows the picture upright, 960 wide and 1280 tall.
        shownWidth = namedChild<ImageView>(d, "imageView")->picture().width;
        shownHeight = namedChild<ImageView>(d, "imageView")->picture().height;
        onNextModal([](QWidget *r) {
            if (auto *resize = asDialog<ImageResizeDialog>(r)) {
                EXPECT_EQ(namedChild<QComboBox>(resize, "widthBox")->currentText(), QStringLiteral("960"));
                EXPECT_EQ(namedChild<QComboBox>(resize, "heightBox")->currentText(), QStringLiteral("1280"));
                // With the lock on, width 640 gives height 1280 * 640 / 960 = 853.33, written as
                // 853.
                typeInto(namedChild<QComboBox>(resize, "widthBox"), QStringLiteral("640"));
                QTest::mouseClick(namedChild<QPushButton>(resize, "okButton"), Qt::LeftButton);
            }
        });
        QTest::mouseClick(namedChild<QPushButton>(d, "resizeButton"), Qt::LeftButton);
        d->okAction()->trigger();
    });
    const CheckedUpload checked = checkUploadImage(fromQtPath(path));
    ASSERT_TRUE(checked.retouched);
    const std::string &p = checked.path;
    EXPECT_EQ(shownWidth, 960);
    EXPECT_EQ(shownHeight, 1280);
    const auto frames = identify(toQtPath(p));
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].width, 640);
    EXPECT_EQ(frames[0].height, 853);
    // The copy holds the turned pixels with orientation 1, so viewers do not turn it a second
    // time.
    EXPECT_EQ(imagecodecs::readImageHeader(toQtPath(p)).orientation, 1);
    QFile::remove(toQtPath(p));
}

// A size typed wrong is the user's slip: an error box that says what was
// wrong, never the crash report, and the picture stays as loaded.
TEST_F(RetouchTest, WrongSizesGiveAnErrorBox)
{
    // A PNG wider than 640, so the Retouch dialog opens and the typed width reaches the Resize
    // dialog.
    const QString big = magick(m_dir.path(), QStringLiteral("Big.png"), solid(1280, 960));
    struct SizeCase
    {
        const char *typed;
        const char *why;
    };
    // A text that is no number, a zero width, a negative width and a width far beyond the limit;
    // each must give one error box with the matching reason.
    const std::vector<SizeCase> cases = {
        {"abc", "'abc' is not a valid integer value"},
        {"0", "The new size must be at least 1 x 1 pixels."},
        {"-5", "The new size must be at least 1 x 1 pixels."},
        {"99999", "The new size is too large."},
    };
    std::vector<std::string> crashes;
    // Any report through the crash reporter is collected here to show that none of these slips
    // reached it; the reporter is reset to empty afterwards.
    setCrashReporter([&crashes](const std::string &message, const std::string &) { crashes.push_back(message); });
    for (const SizeCase &c : cases) {
        SCOPED_TRACE(c.typed);
        m_messages.shown.clear();
        RetouchScript script;
        script.resizes = {QString::fromLatin1(c.typed)};
        playRetouch(script);
        const CheckedUpload checked = checkUploadImage(fromQtPath(big));
        EXPECT_FALSE(checked.retouched); // nothing changed, nothing to upload in its place
        EXPECT_EQ(checked.path, fromQtPath(big));
        // Exactly one box per slip, of kind Error, its text the fixed lead line, a blank line and
        // the reason.
        ASSERT_EQ(m_messages.shown.size(), 1u);
        EXPECT_EQ(m_messages.shown[0].kind, MessageKind::Error);
        EXPECT_EQ(m_messages.shown[0].text, std::string("The picture cannot be resized.\r\n\r\n") + c.why);
    }
    setCrashReporter({});
    EXPECT_TRUE(crashes.empty()) << (crashes.empty() ? std::string() : crashes.front());
}

// --- Memory ---------------------------------------------------------------------

// The picture's size in a JPEG frame header, or a PNG header (with its
// checksum made right again): a small file that claims a large picture.
QByteArray claimSize(QByteArray bytes, int width, int height)
{
    // The JPEG start-of-image bytes pick this branch; both the baseline and the progressive frame
    // header markers are looked for, and where found, the height and then the width are
    // overwritten as two big-endian bytes each after the marker, length and precision bytes.
    if (bytes.startsWith("\xff\xd8")) {
        for (const char *sof : {"\xff\xc0", "\xff\xc2"}) {
            const qsizetype at = bytes.indexOf(QByteArray(sof, 2));
            if (at < 0)
                continue;
            bytes[at + 5] = static_cast<char>(height >> 8);
            bytes[at + 6] = static_cast<char>(height);
            bytes[at + 7] = static_cast<char>(width >> 8);
            bytes[at + 8] = static_cast<char>(width);
        }
        return bytes;
    }
    // Otherwise the bytes are taken as a PNG: after the 8-byte signature and the IHDR length and
    // type, width and height sit at offsets 16 and 20 as four big-endian bytes each.
    for (int i = 0; i < 4; ++i) {
        bytes[16 + i] = static_cast<char>(width >> (24 - 8 * i));
        bytes[20 + i] = static_cast<char>(height >> (24 - 8 * i));
    }
    // The IHDR checksum covers the chunk type and its 13 data bytes, 17 bytes from offset 12, and
    // is stored big-endian right after them at offset 29, so the header's checksum still holds
    // with the new size.
    const uLong crc = crc32(0, reinterpret_cast<const Bytef *>(bytes.constData() + 12), 17);
    for (int i = 0; i < 4; ++i)
        bytes[29 + i] = static_cast<char>(crc >> (24 - 8 * i));
    return bytes;
}

// A photo-like JPEG of any size, written a row at a time: smooth shapes
// and fine grain, so that it compresses as a camera's picture does.
void writeLargeJpeg(const QString &path, int width, int height)
{
    // ASSERT_NE returns from this void function on failure, so nothing is written.
    FILE *out = std::fopen(QFile::encodeName(path).constData(), "wb");
    ASSERT_NE(out, nullptr);
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, out);
    // Size, component count and colour space are set before jpeg_set_defaults, which needs
    // in_color_space; quality 85 follows, then compression starts.
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 85, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    // One row buffer of width * 3 bytes is reused for every line, so even 12000 x 9000 needs only
    // one row of memory here.
    std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
    uint32_t noise = 12345;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // A linear congruential step from a fixed seed gives repeatable grain; four bits taken
            // from it minus 8 give values from -8 to 7.
            noise = noise * 1103515245u + 12345u;
            const int grain = static_cast<int>((noise >> 16) & 15) - 8;
            const double u = static_cast<double>(x) / width;
            const double v = static_cast<double>(y) / height;
            // Each channel is a smooth sine, ramp or cosine of the position plus grain, clamped to
            // 0..255.
            row[static_cast<size_t>(x) * 3] = static_cast<uint8_t>(
                std::clamp(static_cast<int>(128 + 100 * std::sin(7 * u + 3 * v)) + grain, 0, 255));
            row[static_cast<size_t>(x) * 3 + 1] = static_cast<uint8_t>(
                std::clamp(static_cast<int>(255 * v) + grain, 0, 255));
            row[static_cast<size_t>(x) * 3 + 2] = static_cast<uint8_t>(
                std::clamp(static_cast<int>(128 + 120 * std::cos(11 * u * v)) + grain, 0, 255));
        }
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&cinfo, &r, 1);
    }
    // Finishing writes the end of the file, destroying frees libjpeg's state, and the stream is
    // closed after both.
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::fclose(out);
}

// The image check of an upload costs memory by the pixels a picture really
// has: the picture and its display copy (4 bytes a pixel each at most) and
// a little more, never what a damaged file claims.
TEST_F(RetouchTest, MemoryGoesByThePixelsAPictureHas)
{
    // A 24 MP JPEG made by enlarging a seeded 1500 x 1000 plasma to exactly 6000 x 4000.
    const QString photo = magick(m_dir.path(), QStringLiteral("photo.jpg"),
                                 {QStringLiteral("-seed"), QStringLiteral("3"), QStringLiteral("-size"),
                                  QStringLiteral("1500x1000"), QStringLiteral("plasma:fractal"),
                                  QStringLiteral("-resize"), QStringLiteral("6000x4000!"), QStringLiteral("-quality"),
                                  QStringLiteral("90")});
    // The same seeded 320 x 240 plasma is written as baseline and progressive JPEG and as plain
    // and interlaced PNG; each becomes a small file whose header claims a far larger picture.
    const QStringList small = {QStringLiteral("-seed"), QStringLiteral("4"), QStringLiteral("-size"),
                               QStringLiteral("320x240"), QStringLiteral("plasma:fractal")};
    const QString baseline = magick(m_dir.path(), QStringLiteral("small.jpg"), small);
    const QString progressive = magick(m_dir.path(), QStringLiteral("small-p.jpg"),
                                       QStringList(small) << QStringLiteral("-interlace") << QStringLiteral("Plane"));
    const QString png = magick(m_dir.path(), QStringLiteral("small.png"), small);
    const QString interlacedPng = magick(m_dir.path(), QStringLiteral("small-i.png"),
                                         QStringList(small) << QStringLiteral("-interlace") << QStringLiteral("PNG"));
    // Copies a file with its stated size replaced by side x side, 8000 unless given, under a new
    // name in the test folder.
    const auto claiming = [this](const QString &from, const QString &name, int side = 8000) {
        const QString path = file(name);
        writeFileBytes(path, claimSize(readFileBytes(from), side, side));
        return path;
    };
    struct MemoryCase
    {
        const char *name;
        QString file;
        const char *width; // typed into the Resize dialog, "0" for no resize
        double pixels;     // what the picture really has (or is held at)
        bool retouched;
        bool errorBox;
        int copyWidth;       // of the copy to upload
        const char *offered; // by the Resize dialog
    };
    // A 108 MP photo, above the largest picture held: opened at 6/8
    // (9000 x 6750, the largest eighth within the limit), offered at its
    // real size, and resized from a 1/8 reading of the file.
    const QString huge = file(QStringLiteral("huge.jpg"));
    writeLargeJpeg(huge, 12000, 9000);
    // 6/8 of 12000 x 9000 is 9000 x 6750, about 60.75 million pixels held.
    const double hugeHeld = 9000.0 * 6750.0;
    // Damaged files have pixels 0, so their limit is the 64 MB allowance alone, and they expect no
    // retouched copy, copy width 0 and offered text 0.
    const std::vector<MemoryCase> cases = {
        {"24 MP photo resized", photo, "640", 24e6, true, false, 640, "6000"},
        {"24 MP photo confirmed as it is", photo, "0", 24e6, false, false, 0, "0"},
        {"108 MP photo resized", huge, "640", hugeHeld, true, false, 640, "12000"},
        {"JPEG claiming 8000 x 8000", claiming(baseline, QStringLiteral("claim.jpg")), "640", 0, false, true, 0, "0"},
        {"progressive JPEG claiming 8000 x 8000", claiming(progressive, QStringLiteral("claim-p.jpg")), "640", 0, false,
         true, 0, "0"},
        // Above the limit: read reduced, still only as far as it decodes.
        {"JPEG claiming 60000 x 60000", claiming(baseline, QStringLiteral("claim-60k.jpg"), 60000), "640", 0, false,
         true, 0, "0"},
        {"PNG claiming 8000 x 8000", claiming(png, QStringLiteral("claim.png")), "640", 0, false, true, 0, "0"},
        {"interlaced PNG claiming 8000 x 8000", claiming(interlacedPng, QStringLiteral("claim-i.png")), "640", 0, false,
         true, 0, "0"},
    };
    for (const MemoryCase &c : cases) {
        SCOPED_TRACE(c.name);
        int status = -1;
        // The probe runs as its own process, given the file and the width to type, so its memory
        // is measured apart from this test; its output is one line of space-separated fields.
        const QList<QByteArray> out = runCommand(QStringLiteral(UPLOAD_MEMORY_PROBE),
                                                 {c.file, QString::fromLatin1(c.width)}, &status)
                                          .trimmed()
                                          .split(' ');
        ASSERT_EQ(status, 0);
        ASSERT_GE(out.size(), 11);
        // Fields 1 and 3 are read as memory figures in kilobytes, and their difference is turned
        // into megabytes; fields 5, 7 and 9 hold the retouched flag, the copy width and the
        // offered width, and fields from 11 on hold any box text.
        const double grownMb = (out[3].toDouble() - out[1].toDouble()) / 1024.0;
        // The limit is two copies at 4 bytes a pixel plus 64 MB. For 24e6 pixels, 192e6 bytes is
        // about 183.1 MB, so the limit is about 247.1 MB; for the held 108 MP photo it is about
        // 463.5 + 64 = 527.5 MB.
        const double limitMb = 8.0 * c.pixels / (1024.0 * 1024.0) + 64.0;
        std::cout << "[ MEMORY   ] " << c.name << ": " << grownMb << " MB (limit " << limitMb << " MB)\n";
        // The growth is always printed, but it is compared with the limit only where
        // kMemoryIsMeasurable is set.
        if (kMemoryIsMeasurable) {
            EXPECT_LT(grownMb, limitMb);
        }
        EXPECT_EQ(out[5], c.retouched ? "1" : "0");
        EXPECT_EQ(out[7].toInt(), c.copyWidth);
        EXPECT_EQ(out[9], QByteArray(c.offered));
        const std::string boxes = out.size() > 11 ? out.mid(11).join(' ').toStdString() : std::string();
        if (!c.errorBox) {
            EXPECT_EQ(boxes, "");
            continue;
        }
        // Damaged: named, with libjpeg's or libpng's reason, and the
        // question (answered No by the probe).
        const std::string name = QFileInfo(c.file).fileName().toStdString();
        EXPECT_EQ(boxes.rfind(name + " is damaged: ", 0), 0u) << boxes;
        // More than 40 characters beyond the name leaves room for a reason after the 13-character
        // " is damaged: " lead.
        EXPECT_GT(boxes.size(), name.size() + 40) << boxes;
        EXPECT_NE(boxes.find(kUploadUnchangedQuestion), std::string::npos) << boxes;
    }
}

TEST(UploadTempFileNameTest, FreeNameInTheTemporaryFolderWithTheExtensionAsWritten)
{
    // The mixed-case extension is kept exactly, the name starts with "plr", and the file sits in
    // the system temporary folder; the input's folder plays no part.
    const std::string first = uploadTempFileName("/some/where/Picture.JpEg");
    const QFileInfo info(toQtPath(first));
    EXPECT_EQ(info.suffix(), QStringLiteral("JpEg"));
    EXPECT_TRUE(info.fileName().startsWith(QLatin1String("plr")));
    EXPECT_EQ(info.absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
    // No file remains at the returned name.
    EXPECT_FALSE(info.exists()); // the placeholder is gone
}

} // namespace
