// TIFF through libtiff: every page of a file read and written in memory; a
// header reader for the first page's size.
#include "platform/images/ImageCodecs.h"
#include "platform/images/ImageCodecsInternal.h"
#include "platform/system/SharedLibrary.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

#include <tiffio.h>

namespace imagecodecs {

namespace {

using detail::checkSize;
using detail::paletteOf;

// libtiff is opened when the first TIFF file is read or written: with the
// compression libraries it pulls in, it stays out of processes that never
// meet one (the drop window).
struct TiffLibrary
{
    // Each pointer has the exact type of the libtiff function it names, so a call through the
    // table is type-checked as a direct call would be.
    decltype(&::TIFFClientOpenExt) ClientOpenExt;
    decltype(&::TIFFClose) Close;
    decltype(&::TIFFDefaultStripSize) DefaultStripSize;
    decltype(&::TIFFGetField) GetField;
    decltype(&::TIFFGetFieldDefaulted) GetFieldDefaulted;
    decltype(&::TIFFIsCODECConfigured) IsCODECConfigured;
    decltype(&::TIFFIsTiled) IsTiled;
    decltype(&::TIFFNumberOfDirectories) NumberOfDirectories;
    decltype(&::TIFFOpenOptionsAlloc) OpenOptionsAlloc;
    decltype(&::TIFFOpenOptionsFree) OpenOptionsFree;
    decltype(&::TIFFOpenOptionsSetErrorHandlerExtR) OpenOptionsSetErrorHandlerExtR;
    decltype(&::TIFFOpenOptionsSetMaxSingleMemAlloc) OpenOptionsSetMaxSingleMemAlloc;
    decltype(&::TIFFOpenOptionsSetWarningHandlerExtR) OpenOptionsSetWarningHandlerExtR;
    decltype(&::TIFFRGBAImageOK) RGBAImageOK;
    decltype(&::TIFFRGBAImageBegin) RGBAImageBegin;
    decltype(&::TIFFRGBAImageGet) RGBAImageGet;
    decltype(&::TIFFRGBAImageEnd) RGBAImageEnd;
    decltype(&::TIFFReadDirectory) ReadDirectory;
    decltype(&::TIFFReadRGBAImageOriented) ReadRGBAImageOriented;
    decltype(&::TIFFSetDirectory) SetDirectory;
    decltype(&::TIFFSetField) SetField;
    decltype(&::TIFFWriteDirectory) WriteDirectory;
    decltype(&::TIFFWriteScanline) WriteScanline;
    // Holds SharedLibrary's error text after loading; openTiff throws it when it is not empty,
    // before any pointer here is called.
    std::string error;
};

// Resolves each function from libtiff.so.6 without throwing: lookup problems come back only as the
// error text, and the table is returned either way.
TiffLibrary loadTiff()
{
    // Value-initialised, so any pointer that is not resolved stays null.
    TiffLibrary t{};
    SharedLibrary so("libtiff.so.6", "The TIFF library");
    so.resolve(t.ClientOpenExt, "TIFFClientOpenExt");
    so.resolve(t.Close, "TIFFClose");
    so.resolve(t.DefaultStripSize, "TIFFDefaultStripSize");
    so.resolve(t.GetField, "TIFFGetField");
    so.resolve(t.GetFieldDefaulted, "TIFFGetFieldDefaulted");
    so.resolve(t.IsCODECConfigured, "TIFFIsCODECConfigured");
    so.resolve(t.IsTiled, "TIFFIsTiled");
    so.resolve(t.NumberOfDirectories, "TIFFNumberOfDirectories");
    so.resolve(t.OpenOptionsAlloc, "TIFFOpenOptionsAlloc");
    so.resolve(t.OpenOptionsFree, "TIFFOpenOptionsFree");
    so.resolve(t.OpenOptionsSetErrorHandlerExtR, "TIFFOpenOptionsSetErrorHandlerExtR");
    so.resolve(t.OpenOptionsSetMaxSingleMemAlloc, "TIFFOpenOptionsSetMaxSingleMemAlloc");
    so.resolve(t.OpenOptionsSetWarningHandlerExtR, "TIFFOpenOptionsSetWarningHandlerExtR");
    so.resolve(t.RGBAImageOK, "TIFFRGBAImageOK");
    so.resolve(t.RGBAImageBegin, "TIFFRGBAImageBegin");
    so.resolve(t.RGBAImageGet, "TIFFRGBAImageGet");
    so.resolve(t.RGBAImageEnd, "TIFFRGBAImageEnd");
    so.resolve(t.ReadDirectory, "TIFFReadDirectory");
    so.resolve(t.ReadRGBAImageOriented, "TIFFReadRGBAImageOriented");
    so.resolve(t.SetDirectory, "TIFFSetDirectory");
    so.resolve(t.SetField, "TIFFSetField");
    so.resolve(t.WriteDirectory, "TIFFWriteDirectory");
    so.resolve(t.WriteScanline, "TIFFWriteScanline");
    t.error = so.error();
    return t;
}

const TiffLibrary &tiff()
{
    // A function-local static: the library is loaded on the first TIFF call, C++ initialises it
    // once even when threads race, and a failed load is kept, so later calls see the same error
    // without retrying.
    static const TiffLibrary t = loadTiff();
    return t;
}

// A TIFF file in memory: read from a caller's buffer, or written into a
// growing vector (libtiff seeks back to patch offsets).
struct TiffStream
{
    // The bytes being read; the callbacks use it only when out is null.
    const uint8_t *data = nullptr;
    // Set only for writing; then the vector, not data and size, is the file for every callback.
    std::vector<uint8_t> *out = nullptr;
    // Length of data when reading; while writing, tiffWrite raises it to the furthest byte
    // written, but the callbacks take the vector's size.
    uint64_t size = 0;
    // The one offset shared by read, write and seek; a seek may leave it past the end.
    uint64_t pos = 0;
    // The first libtiff error for this stream, preferred over the generic messages when an
    // operation fails.
    std::string error;
};

// Copies up to n bytes from pos and advances pos. It returns 0 at or past the end, or for negative
// n. Example: size 100, pos 90, n 16 copies 10 bytes and returns 10.
tmsize_t tiffRead(thandle_t h, void *buf, tmsize_t n)
{
    auto *s = static_cast<TiffStream *>(h);
    // While writing, libtiff reads back what it wrote to link directories.
    const uint8_t *data = s->out ? s->out->data() : s->data;
    const uint64_t size = s->out ? s->out->size() : s->size;
    if (!data || n < 0 || s->pos >= size)
        return 0;
    const uint64_t count = std::min<uint64_t>(static_cast<uint64_t>(n), size - s->pos);
    std::memcpy(buf, data + s->pos, count);
    s->pos += count;
    return static_cast<tmsize_t>(count);
}

// Writes at pos, growing the vector when the write runs past its end, so a write after a seek back
// overwrites in place. Example: 100 bytes held, pos 96, n 8: the vector grows to 104 and pos
// becomes 104.
tmsize_t tiffWrite(thandle_t h, void *buf, tmsize_t n)
{
    auto *s = static_cast<TiffStream *>(h);
    if (!s->out || n < 0)
        return -1;
    const uint64_t end = s->pos + static_cast<uint64_t>(n);
    try {
        if (end > s->out->size())
            s->out->resize(end);
    } catch (const std::bad_alloc &) {
        return -1; // libtiff reports the short write as its own error
    }
    std::memcpy(s->out->data() + s->pos, buf, static_cast<size_t>(n));
    s->pos = end;
    s->size = std::max<uint64_t>(s->size, end);
    return n;
}

// Any whence other than SEEK_CUR or SEEK_END counts from the start. The position is not bounded:
// past the end, reads return 0, and a later write grows the vector, whose resize zero-fills the
// gap.
toff_t tiffSeek(thandle_t h, toff_t off, int whence)
{
    auto *s = static_cast<TiffStream *>(h);
    const uint64_t size = s->out ? s->out->size() : s->size;
    uint64_t base = 0;
    if (whence == SEEK_CUR)
        base = s->pos;
    else if (whence == SEEK_END)
        base = size;
    s->pos = base + off;
    return s->pos;
}

// Nothing to release: the stream and its buffers belong to the caller and outlive the handle.
int tiffClose(thandle_t)
{
    return 0;
}

// While writing, this reports the vector's current length, so libtiff sees the bytes it has just
// appended.
toff_t tiffSize(thandle_t h)
{
    auto *s = static_cast<TiffStream *>(h);
    return s->out ? s->out->size() : s->size;
}

// Returning 0 refuses a memory mapping, so all data goes through tiffRead.
int tiffMap(thandle_t, tdata_t *, toff_t *)
{
    return 0;
}
void tiffUnmap(thandle_t, tdata_t, toff_t) {}

// Keeps only the first message for the stream, so later errors that follow from it are dropped.
// The text is cut at 512 bytes and prefixed with the module name when there is one. A non-zero
// return keeps libtiff from also calling its global handler.
int tiffErrorHandler(TIFF *, void *user, const char *module, const char *fmt, va_list ap)
{
    auto *s = static_cast<TiffStream *>(user);
    if (s->error.empty()) {
        char text[512];
        std::vsnprintf(text, sizeof text, fmt, ap);
        s->error = (module && *module ? std::string(module) + ": " : std::string()) + text;
    }
    return 1;
}

// Warnings are dropped; returning 1 keeps them from the global handler too.
int tiffWarningHandler(TIFF *, void *, const char *, const char *, va_list)
{
    return 1;
}

// Deleter for TiffHandle; it calls TIFFClose through the loaded table, which is only reached for
// handles that openTiff made after a successful load.
struct TiffCloser
{
    void operator()(TIFF *t) const { tiff().Close(t); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

// Throws the library's load error first, as Kind::Other. It then routes errors and warnings to
// this stream and caps any single allocation. The stream is both the client handle and the
// handlers' user data, so it must outlive the returned handle.
TiffHandle openTiff(TiffStream &stream, const char *mode)
{
    if (!tiff().error.empty())
        throw ImageError(tiff().error, ImageError::Kind::Other);
    // The options are freed when openTiff returns; libtiff keeps what it needs in the handle.
    std::unique_ptr<TIFFOpenOptions, void (*)(TIFFOpenOptions *)> options(tiff().OpenOptionsAlloc(),
                                                                          tiff().OpenOptionsFree);
    if (!options)
        throw ImageError("Out of memory.");
    tiff().OpenOptionsSetErrorHandlerExtR(options.get(), tiffErrorHandler, &stream);
    tiff().OpenOptionsSetWarningHandlerExtR(options.get(), tiffWarningHandler, &stream);
    // No single strip or table may need more than a full picture of the
    // largest size we accept.
    tiff().OpenOptionsSetMaxSingleMemAlloc(options.get(), static_cast<tmsize_t>(maxImagePixels() * 4 + 65536));
    TIFF *t = tiff().ClientOpenExt("memory", mode, &stream, tiffRead, tiffWrite, tiffSeek, tiffClose, tiffSize, tiffMap,
                                   tiffUnmap, options.get());
    // The generic message is used only when libtiff reported nothing.
    if (!t)
        throw ImageError(stream.error.empty() ? "Not a TIFF file." : stream.error);
    return TiffHandle(t);
}

// Prefers libtiff's own first message over the caller's generic one.
[[noreturn]] void tiffFailed(const TiffStream &stream, const char *what)
{
    throw ImageError(stream.error.empty() ? std::string(what) : stream.error);
}

// One pixel of libtiff's RGBA raster into `channels` bytes.
void putPixel(uint32_t px, int channels, uint8_t *out)
{
    out[0] = static_cast<uint8_t>(TIFFGetR(px));
    // channels is 1, 3 or 4. Gray takes only red, because the RGBA raster repeats a gray value in
    // R, G and B.
    if (channels == 1)
        return;
    out[1] = static_cast<uint8_t>(TIFFGetG(px));
    out[2] = static_cast<uint8_t>(TIFFGetB(px));
    if (channels == 4)
        out[3] = static_cast<uint8_t>(TIFFGetA(px));
}

// Rows decoded at once: whole strips (or rows of tiles), about a MB.
uint32_t bandRows(uint32_t width, uint32_t unitRows, uint32_t height)
{
    // Example: width 1000 and 8-row strips give 32,000 bytes per strip. 1 MiB holds 32 of them, so
    // a band is 256 rows, capped at the height.
    const uint64_t unitBytes = uint64_t{width} * unitRows * 4;
    // At least one unit, even when a single strip is over 1 MiB; the inner max avoids dividing by
    // zero for width 0.
    const uint64_t units = std::max<uint64_t>(1, (uint64_t{1} << 20) / std::max<uint64_t>(unitBytes, 1));
    return static_cast<uint32_t>(std::min<uint64_t>(height, units * unitRows));
}

// Ends the TIFFRGBAImage on every exit from the banded read, including throws inside the band
// loop.
struct RgbaImageGuard
{
    TIFFRGBAImage *image;
    ~RgbaImageGuard() { tiff().RGBAImageEnd(image); }
};

// Decodes the current directory to 8-bit gray, RGB or RGBA through libtiff's RGBA interface.
// Either the whole picture is read at once in one raster, or it is read in bands of whole strips
// that can be averaged down to suit target. Errors throw ImageError, preferring libtiff's message.
Image readTiffDirectory(TIFF *tif, TiffStream &stream, const DecodeSize &target = {})
{
    uint32_t w = 0;
    uint32_t h = 0;
    tiff().GetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    tiff().GetField(tif, TIFFTAG_IMAGELENGTH, &h);
    detail::checkDimensions(w, h);
    uint16_t bps = 1;
    uint16_t photometric = PHOTOMETRIC_MINISBLACK;
    uint16_t extraCount = 0;
    uint16_t *extraTypes = nullptr;
    uint16_t orientation = ORIENTATION_TOPLEFT;
    // GetFieldDefaulted supplies libtiff's default for an absent tag; photometric has none, so it
    // keeps the min-is-black value above.
    tiff().GetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bps);
    tiff().GetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    tiff().GetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extraTypes);
    tiff().GetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
    // The rows libtiff decodes together: a strip, or a row of tiles.
    uint32_t unitRows = h;
    if (tiff().IsTiled(tif))
        tiff().GetField(tif, TIFFTAG_TILELENGTH, &unitRows);
    else
        tiff().GetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &unitRows);
    // Rows per strip may be absent or far larger than the image, and a tile may be taller than it;
    // clamping keeps a unit between 1 row and the height.
    unitRows = std::clamp<uint32_t>(unitRows, 1, h);
    // Read a band at a time (and so, reduced) only when the bands come top
    // down and one strip fits the limit; otherwise the whole picture must.
    const bool banded = orientation == ORIENTATION_TOPLEFT && uint64_t{w} * unitRows <= maxImagePixels();
    int factor = 1;
    if (banded) {
        const int step = detail::chooseReduction(detail::integerScales(w, h), target, false);
        // A negative step means no reduction is used, so the full size must pass checkSize;
        // otherwise step 0 reads at full size and step 1 halves.
        if (step < 0)
            checkSize(w, h);
        factor = step + 1;
    } else {
        checkSize(w, h);
    }
    char message[1024] = "";
    // message gets libtiff's reason when the RGBA interface cannot convert this photometric and
    // bit depth; the interface expects a 1024-byte buffer.
    if (!tiff().RGBAImageOK(tif, message))
        throw ImageError(message);

    Image image;
    image.width = static_cast<int>(w);
    image.height = static_cast<int>(h);
    // Only an extra sample marked as alpha is one; ImageMagick, for one,
    // writes unspecified extra samples.
    bool alpha = false;
    // One extra sample marked as alpha is enough; a null extraTypes skips the loop.
    for (uint16_t i = 0; i < extraCount && extraTypes; ++i)
        alpha = alpha || extraTypes[i] == EXTRASAMPLE_ASSOCALPHA || extraTypes[i] == EXTRASAMPLE_UNASSALPHA;
    const bool grayPhoto = photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE;
    // Example: 8-bit gray becomes Gray256 and 1-bit becomes BlackWhite. A 4-bit palette becomes
    // Color16 with 3 channels, because the raster has already turned indices into colours.
    if (grayPhoto && !alpha) {
        image.channels = 1;
        image.format = bps == 1 ? PixelFormat::BlackWhite : bps <= 4 ? PixelFormat::Gray16 : PixelFormat::Gray256;
    } else if (photometric == PHOTOMETRIC_PALETTE && !alpha) {
        image.channels = 3;
        image.format = bps <= 4 ? PixelFormat::Color16 : PixelFormat::Color256;
    } else {
        image.channels = alpha ? 4 : 3;
        image.format = PixelFormat::TrueColor;
    }
    const int ch = image.channels;
    if (!banded) {
        // Left uninitialised: libtiff fills it strip by strip and stops at
        // the first damaged one, so a file that claims more than it holds
        // touches no more memory than it decodes.
        const size_t count = static_cast<size_t>(w) * h;
        // count was passed by checkSize above, on the non-banded path.
        std::unique_ptr<uint32_t[]> raster(new uint32_t[count]);
        if (!tiff().ReadRGBAImageOriented(tif, w, h, raster.get(), ORIENTATION_TOPLEFT, 1))
            tiffFailed(stream, "The TIFF image cannot be read.");
        // resize zero-fills; with top-left orientation requested, raster order is row order.
        image.pixels.resize(image.rowBytes() * h);
        for (size_t i = 0; i < count; ++i)
            putPixel(raster[i], ch, image.pixels.data() + i * static_cast<size_t>(ch));
        return image;
    }

    TIFFRGBAImage rgba;
    std::memset(&rgba, 0, sizeof rgba);
    if (!tiff().RGBAImageBegin(&rgba, tif, 1, message))
        throw ImageError(message);
    // Built only once Begin has succeeded, so End runs only for a begun image.
    RgbaImageGuard guard{&rgba};
    // Begin sets bottom-left output by default; overriding it here makes each band come back top
    // row first, which the row numbering below relies on.
    rgba.req_orientation = ORIENTATION_TOPLEFT;
    std::unique_ptr<detail::RowReducer> reducer;
    if (factor > 1) {
        // Averages make new shades: no longer a few colours or greys.
        image.format = ch == 1 ? PixelFormat::Gray256 : PixelFormat::TrueColor;
        image.fileWidth = image.width;
        image.fileHeight = image.height;
        // Rounds up: 1001 by 1001 pixels at factor 2 becomes 501 by 501, while fileWidth and
        // fileHeight keep the stored size.
        image.width = static_cast<int>((w + static_cast<uint32_t>(factor) - 1) / static_cast<uint32_t>(factor));
        image.height = static_cast<int>((h + static_cast<uint32_t>(factor) - 1) / static_cast<uint32_t>(factor));
        reducer = std::make_unique<detail::RowReducer>(image, static_cast<int>(w), static_cast<int>(h), factor);
    }
    detail::RowSink sink(image);
    const uint32_t band = bandRows(w, unitRows, h);
    // One buffer of width times band pixels serves every band, including the shorter last one.
    std::unique_ptr<uint32_t[]> raster(new uint32_t[size_t{w} * band]);
    for (uint32_t y = 0; y < h; y += band) {
        const uint32_t rows = std::min(band, h - y);
        // The band's first image row; RGBAImageGet decodes rows rows into the start of the raster.
        rgba.row_offset = static_cast<int>(y);
        rgba.col_offset = 0;
        if (!tiff().RGBAImageGet(&rgba, raster.get(), w, rows))
            tiffFailed(stream, "The TIFF image cannot be read.");
        for (uint32_t r = 0; r < rows; ++r) {
            const uint32_t *src = raster.get() + size_t{r} * w;
            const int row = static_cast<int>(y + r);
            // With a reducer, each source row goes into its input buffer and add(row) folds it in;
            // otherwise it goes straight to its output row.
            uint8_t *dst = reducer ? reducer->input() : sink.row(row);
            for (uint32_t x = 0; x < w; ++x)
                putPixel(src[x], ch, dst + size_t{x} * static_cast<size_t>(ch));
            if (reducer)
                reducer->add(row);
        }
    }
    return image;
}

// Turns a failed SetField into an exception carrying libtiff's message when one was reported.
void setTiffField(TiffStream &stream, bool ok)
{
    if (!ok)
        tiffFailed(stream, "A TIFF field cannot be set.");
}

// Writes one image as a new directory. It settles a storable format and codec, sets the tags,
// packs and writes each row as a scanline, then closes the directory so the next call starts
// another page.
void writeTiffPage(TIFF *tif, TiffStream &stream, const Image &image, const TiffCompression &compression)
{
    if (image.empty())
        throw ImageError("An empty picture cannot be saved.");
    const uint32_t w = static_cast<uint32_t>(image.width);
    const uint32_t h = static_cast<uint32_t>(image.height);
    PixelFormat format = image.format;
    std::vector<uint8_t> palette;
    std::vector<uint8_t> indices;
    // A palette format is kept only for a 3-channel image whose colours fit 16 or 256 entries;
    // otherwise the page is written as true colour.
    if ((format == PixelFormat::Color16 || format == PixelFormat::Color256) && image.channels == 3) {
        if (!paletteOf(image, format == PixelFormat::Color16 ? 16 : 256, palette, indices))
            format = PixelFormat::TrueColor;
    } else if (format == PixelFormat::Color16 || format == PixelFormat::Color256) {
        format = PixelFormat::TrueColor;
    }
    if (isGrayFormat(format) && image.channels != 1)
        format = PixelFormat::TrueColor;

    // JPEG is kept only for TrueColor or Gray256, and fax only for BlackWhite; otherwise they fall
    // back to LZW. A codec missing from this libtiff build falls back to none. Example: Color16
    // with JPEG asked for gets LZW, or no compression without LZW.
    uint16_t codec = compression.forFormat(format);
    const bool jpegAllowed = format == PixelFormat::TrueColor || format == PixelFormat::Gray256;
    if (codec == COMPRESSION_JPEG && !jpegAllowed)
        codec = COMPRESSION_LZW;
    if ((codec == COMPRESSION_CCITTFAX3 || codec == COMPRESSION_CCITTFAX4) && format != PixelFormat::BlackWhite)
        codec = COMPRESSION_LZW;
    if (!tiff().IsCODECConfigured(codec))
        codec = COMPRESSION_NONE;

    int samples = 1;
    int bits = 8;
    uint16_t photometric = PHOTOMETRIC_MINISBLACK;
    switch (format) {
    case PixelFormat::BlackWhite:
        bits = 1;
        photometric = PHOTOMETRIC_MINISWHITE;
        break;
    case PixelFormat::Gray16:
        bits = 4;
        break;
    case PixelFormat::Gray256:
        break;
    case PixelFormat::Color16:
    case PixelFormat::Color256:
        bits = format == PixelFormat::Color16 ? 4 : 8;
        photometric = PHOTOMETRIC_PALETTE;
        break;
    case PixelFormat::TrueColor:
        // JPEG drops alpha: the copy below takes the first samples bytes of each pixel, so RGBA
        // writes only R, G, B.
        samples = image.channels == 4 && codec != COMPRESSION_JPEG ? 4 : 3;
        photometric = PHOTOMETRIC_RGB;
        break;
    }
    setTiffField(stream, tiff().SetField(tif, TIFFTAG_IMAGEWIDTH, w));
    setTiffField(stream, tiff().SetField(tif, TIFFTAG_IMAGELENGTH, h));
    setTiffField(stream, tiff().SetField(tif, TIFFTAG_BITSPERSAMPLE, static_cast<uint16_t>(bits)));
    setTiffField(stream, tiff().SetField(tif, TIFFTAG_SAMPLESPERPIXEL, static_cast<uint16_t>(samples)));
    setTiffField(stream, tiff().SetField(tif, TIFFTAG_PHOTOMETRIC, photometric));
    setTiffField(stream, tiff().SetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG));
    setTiffField(stream, tiff().SetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT));
    setTiffField(stream, tiff().SetField(tif, TIFFTAG_COMPRESSION, codec));
    if (samples == 4) {
        const uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
        setTiffField(stream, tiff().SetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra));
    }
    if (codec == COMPRESSION_JPEG)
        setTiffField(stream, tiff().SetField(tif, TIFFTAG_JPEGQUALITY, compression.jpegQuality));
    if (photometric == PHOTOMETRIC_PALETTE) {
        // The colour map always has 2^bits entries, and unused ones stay black. Multiplying by 257
        // maps 8-bit to 16-bit values, so 255 becomes 65535.
        const size_t entries = size_t{1} << bits;
        std::vector<uint16_t> r(entries, 0);
        std::vector<uint16_t> g(entries, 0);
        std::vector<uint16_t> b(entries, 0);
        for (size_t i = 0; i * 3 < palette.size(); ++i) {
            r[i] = static_cast<uint16_t>(palette[i * 3] * 257);
            g[i] = static_cast<uint16_t>(palette[i * 3 + 1] * 257);
            b[i] = static_cast<uint16_t>(palette[i * 3 + 2] * 257);
        }
        setTiffField(stream, tiff().SetField(tif, TIFFTAG_COLORMAP, r.data(), g.data(), b.data()));
    }
    // DefaultStripSize with 0 lets libtiff choose the rows per strip.
    setTiffField(stream, tiff().SetField(tif, TIFFTAG_ROWSPERSTRIP, tiff().DefaultStripSize(tif, 0)));

    // Packed bytes per row, rounded up: 10 pixels at 1 bit need 2 bytes, and 3 pixels at 4 bits
    // need 2.
    const size_t lineBytes = (static_cast<size_t>(w) * static_cast<size_t>(samples * bits) + 7) / 8;
    std::vector<uint8_t> line(lineBytes);
    for (uint32_t y = 0; y < h; ++y) {
        const uint8_t *src = image.row(static_cast<int>(y));
        // Cleared for each row, because the 1-bit and 4-bit cases OR bits into it.
        std::fill(line.begin(), line.end(), 0);
        for (uint32_t x = 0; x < w; ++x) {
            switch (format) {
            case PixelFormat::BlackWhite:
                // Min-is-white: a set bit is black.
                if (src[x] < 128)
                    line[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
                break;
            case PixelFormat::Gray16:
                // Keeps the high nibble, and even x fills the upper half of the byte: pixels 0x37
                // and 0xA2 pack into 0x3A.
                line[x / 2] |= static_cast<uint8_t>((src[x] >> 4) << (x % 2 ? 0 : 4));
                break;
            case PixelFormat::Gray256:
                line[x] = src[x];
                break;
            case PixelFormat::Color16:
                // indices holds one byte per pixel, row by row, w per row.
                line[x / 2] |= static_cast<uint8_t>(indices[static_cast<size_t>(y) * w + x] << (x % 2 ? 0 : 4));
                break;
            case PixelFormat::Color256:
                line[x] = indices[static_cast<size_t>(y) * w + x];
                break;
            case PixelFormat::TrueColor:
                std::memcpy(&line[static_cast<size_t>(x) * static_cast<size_t>(samples)],
                            src + static_cast<size_t>(x) * static_cast<size_t>(image.channels),
                            static_cast<size_t>(samples));
                break;
            }
        }
        // Rows go out strictly in order from 0, as libtiff requires for compressed strips.
        if (tiff().WriteScanline(tif, line.data(), y, 0) < 0)
            tiffFailed(stream, "The TIFF image cannot be written.");
    }
    // Finishes this page, so the next writeTiffPage call starts a new directory.
    if (!tiff().WriteDirectory(tif))
        tiffFailed(stream, "The TIFF image cannot be written.");
}

} // namespace

// Checks the signature before opening, then reads only the first directory's width and height; no
// pixels are decoded.
ImageHeader readTiffHeader(const uint8_t *data, size_t size)
{
    if (!data || !detail::looksLikeTiff(data, size))
        throw ImageError("Not a TIFF file.");
    TiffStream stream;
    stream.data = data;
    stream.size = size;
    // The m flag stops libtiff from trying to memory-map the stream.
    TiffHandle tif = openTiff(stream, "rm");
    uint32_t w = 0;
    uint32_t h = 0;
    tiff().GetField(tif.get(), TIFFTAG_IMAGEWIDTH, &w);
    tiff().GetField(tif.get(), TIFFTAG_IMAGELENGTH, &h);
    detail::checkDimensions(w, h);
    ImageHeader header;
    header.width = static_cast<int>(w);
    header.height = static_cast<int>(h);
    return header;
}

// A buffer that is not TIFF fails in openTiff, since there is no signature check here.
// NumberOfDirectories walks the whole directory chain.
int tiffPageCount(const uint8_t *data, size_t size)
{
    TiffStream stream;
    stream.data = data;
    stream.size = size;
    TiffHandle tif = openTiff(stream, "rm");
    return static_cast<int>(tiff().NumberOfDirectories(tif.get()));
}

Image decodeTiff(const uint8_t *data, size_t size, int index, const DecodeSize &target)
{
    TiffStream stream;
    stream.data = data;
    stream.size = size;
    TiffHandle tif = openTiff(stream, "rm");
    // A negative index is rejected before the cast; SetDirectory fails for an index past the last
    // page.
    if (index < 0 || !tiff().SetDirectory(tif.get(), static_cast<tdir_t>(index)))
        tiffFailed(stream, "The TIFF file has no such image.");
    return readTiffDirectory(tif.get(), stream, target);
}

// The first directory is current after opening, and ReadDirectory moves on until the chain ends.
// Every page decodes at full size, and a failure on any page throws and discards the rest.
std::vector<Image> decodeTiffPages(const uint8_t *data, size_t size)
{
    TiffStream stream;
    stream.data = data;
    stream.size = size;
    TiffHandle tif = openTiff(stream, "rm");
    std::vector<Image> pages;
    do {
        pages.push_back(readTiffDirectory(tif.get(), stream));
    } while (tiff().ReadDirectory(tif.get()));
    return pages;
}

// True colour and black-and-white each have their own codec; every other format uses other.
uint16_t TiffCompression::forFormat(PixelFormat f) const
{
    if (f == PixelFormat::TrueColor)
        return trueColor;
    if (f == PixelFormat::BlackWhite)
        return blackWhite;
    return other;
}

std::vector<uint8_t> encodeTiff(const std::vector<const Image *> &pages, const TiffCompression &compression)
{
    if (pages.empty())
        throw ImageError("A TIFF file needs at least one image.");
    std::vector<uint8_t> out;
    TiffStream stream;
    stream.out = &out;
    {
        TiffHandle tif = openTiff(stream, "w");
        for (const Image *page : pages)
            writeTiffPage(tif.get(), stream, *page, compression);
    }
    if (!stream.error.empty())
        throw ImageError(stream.error);
    return out;
}

} // namespace imagecodecs
