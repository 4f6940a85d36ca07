/*
 * Converts JPEG, PNG and TIFF bytes into Image buffers with 8 bits a sample, and back, so that
 * every library failure reaches the caller as an ImageError. JPEG ties libjpeg's error manager to
 * setjmp/longjmp and writes into a malloc'd buffer that doubles as it fills. PNG goes through
 * libpng's simplified interface. TIFF routes libtiff's I/O through a TiffStream that either reads
 * a caller's buffer or grows a vector. Each decoder checks the header's width and height against
 * the shared atomic pixel limit before it sizes the pixel buffer. Writers keep the Image's pixel
 * format where its channels and colour count allow it, and otherwise widen it to true colour.
 */
#include "platform/ImageCodecs.h"

#include "platform/Cp1252.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <atomic>
#include <csetjmp>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_map>

// libjpeg's headers expect stdio's FILE to be declared first.
#include <jerror.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

namespace imagecodecs {

namespace {

// Atomic, so the limit can be read and changed from any thread; 1 << 26 is 67,108,864 pixels.
std::atomic<size_t> g_maxPixels{size_t{1} << 26};  // 8192 x 8192

// Throws ImageError for a zero side, for a side that does not fit an int, or for an area above
// maxImagePixels(); it returns normally otherwise.
void checkSize(uint64_t width, uint64_t height)
{
    if (width == 0 || height == 0)
        throw ImageError("The picture has no pixels.");
    // Each side is capped at 0x7fffffff before the product is taken, so width * height stays below
    // 2^62 and cannot wrap in 64 bits.
    if (width > 0x7fffffffu || height > 0x7fffffffu || width * height > maxImagePixels())
        throw ImageError("The picture is too large (" + std::to_string(width) + " x " + std::to_string(height)
                         + " pixels).");
}

// The distinct colours of a picture when there are at most `limit`: the
// palette (channels bytes an entry) and one index a pixel.
bool paletteOf(const Image &image, size_t limit, std::vector<uint8_t> &palette, std::vector<uint8_t> &indices)
{
    // Maps a pixel's packed bytes to its palette index; the index is a uint8_t, so limit must be
    // at most 256.
    std::unordered_map<uint32_t, uint8_t> seen;
    const size_t count = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
    const int ch = image.channels;
    indices.resize(count);
    palette.clear();
    for (size_t i = 0; i < count; ++i) {
        const uint8_t *p = image.pixels.data() + i * static_cast<size_t>(ch);
        // Packs up to four channel bytes into one key; RGB (10,20,30) becomes 0x0a141e. Distinct
        // pixels therefore never share a key.
        uint32_t key = 0;
        for (int c = 0; c < ch; ++c)
            key = (key << 8) | p[c];
        auto it = seen.find(key);
        if (it == seen.end()) {
            // A colour beyond the limit aborts with false, and palette and indices are left partly
            // filled; callers then fall back to direct pixels.
            if (seen.size() == limit)
                return false;
            // The new index equals the count before insertion, so colours are numbered in order of
            // first appearance. Red, blue, red gives palette [red, blue] and indices [0, 1, 0].
            it = seen.emplace(key, static_cast<uint8_t>(seen.size())).first;
            palette.insert(palette.end(), p, p + ch);
        }
        indices[i] = it->second;
    }
    return true;
}

// --- JPEG ------------------------------------------------------------------------
//
// libjpeg reports a fatal error by calling error_exit, which must not return.
// We leave with longjmp back into the one frame that called setjmp. Those
// frames (runJpegDecode, runJpegEncode) hold no object with a destructor, so
// the jump skips nothing; the handles live in the RAII objects of the caller.

struct JpegError
{
    // Must stay the first member: libjpeg hands back a pointer to pub, and jpegErrorExit casts it
    // to the whole JpegError.
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    // Filled by jpegErrorExit before the jump; the decode and encode functions then throw it as
    // the error text.
    char message[JMSG_LENGTH_MAX];
};

// Installed as libjpeg's error_exit, which must not return. It formats the library's message, then
// jumps back to the setjmp in runJpegDecode or runJpegEncode, which returns its failure value.
void jpegErrorExit(j_common_ptr cinfo)
{
    auto *err = reinterpret_cast<JpegError *>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

// Warnings about corrupt data would go to stderr; a damaged picture still
// shows what could be read, as other viewers do.
void jpegQuiet(j_common_ptr) {}

// Zeroes the struct so message is an empty string until an error is formatted. The handlers are
// then overridden after jpeg_std_error fills in the defaults.
void initJpegError(JpegError &err)
{
    std::memset(&err, 0, sizeof err);
    jpeg_std_error(&err.pub);
    err.pub.error_exit = jpegErrorExit;
    err.pub.output_message = jpegQuiet;
}

// Owns the decompressor for the whole of a decode. The destructor releases libjpeg's memory
// whether runJpegDecode finished or jumped out.
struct JpegDecoder
{
    jpeg_decompress_struct cinfo;
    JpegError err;
    JpegDecoder()
    {
        std::memset(&cinfo, 0, sizeof cinfo);
        initJpegError(err);
        // cinfo.err has to point at the error manager before jpeg_create_decompress runs, because
        // creation can already report errors through it.
        cinfo.err = &err.pub;
    }
    ~JpegDecoder() { jpeg_destroy_decompress(&cinfo); }
    JpegDecoder(const JpegDecoder &) = delete;
    JpegDecoder &operator=(const JpegDecoder &) = delete;
};

// Adobe's CMYK JPEGs store the inks inverted; libjpeg hands them through as
// they are stored.
void cmykRowToRgb(const uint8_t *cmyk, uint8_t *rgb, int width)
{
    // Each CMYK pixel takes 4 source bytes and yields 3. With the stored values already inverted,
    // multiplying by K darkens the colour: C=200, K=128 gives 200*128/255 = 100.
    for (int x = 0; x < width; ++x, cmyk += 4, rgb += 3) {
        const unsigned k = cmyk[3];
        rgb[0] = static_cast<uint8_t>(cmyk[0] * k / 255);
        rgb[1] = static_cast<uint8_t>(cmyk[1] * k / 255);
        rgb[2] = static_cast<uint8_t>(cmyk[2] * k / 255);
    }
}

// TooLarge is kept apart from LibraryError so that decodeJpeg can build the size message rather
// than a libjpeg one.
enum class RunResult { Ok, LibraryError, TooLarge };

RunResult runJpegDecode(JpegDecoder &d, const uint8_t *data, size_t size, Image &out, std::vector<uint8_t> &cmykRow)
{
    // setjmp returns 0 on the way in and 1 when jpegErrorExit jumps back, so every libjpeg call
    // below can end here with LibraryError.
    if (setjmp(d.err.jump))
        return RunResult::LibraryError;
    jpeg_create_decompress(&d.cinfo);
    jpeg_mem_src(&d.cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&d.cinfo, TRUE);
    const uint64_t w = d.cinfo.image_width;
    const uint64_t h = d.cinfo.image_height;
    // The limit is checked on the header alone, before jpeg_start_decompress and before any pixel
    // memory is reserved.
    if (w == 0 || h == 0 || w * h > maxImagePixels())
        return RunResult::TooLarge;
    const bool cmyk = d.cinfo.jpeg_color_space == JCS_CMYK || d.cinfo.jpeg_color_space == JCS_YCCK;
    const bool gray = d.cinfo.jpeg_color_space == JCS_GRAYSCALE;
    // The output colour space has to be chosen between reading the header and starting
    // decompression. CMYK and YCCK sources are both asked for as CMYK and turned into RGB row by
    // row.
    d.cinfo.out_color_space = cmyk ? JCS_CMYK : gray ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_start_decompress(&d.cinfo);
    out.width = static_cast<int>(d.cinfo.output_width);
    out.height = static_cast<int>(d.cinfo.output_height);
    out.channels = gray ? 1 : 3;
    out.format = gray ? PixelFormat::Gray256 : PixelFormat::TrueColor;
    // The rows are zero-filled up front, so a row that never gets decoded reads as black.
    out.pixels.assign(out.rowBytes() * static_cast<size_t>(out.height), 0);
    if (cmyk)
        cmykRow.resize(static_cast<size_t>(out.width) * 4);
    while (d.cinfo.output_scanline < d.cinfo.output_height) {
        const int y = static_cast<int>(d.cinfo.output_scanline);
        // A CMYK scanline is 4 bytes a pixel and would overrun an RGB row, so it is decoded into
        // the cmykRow scratch buffer and converted afterwards.
        JSAMPROW row = cmyk ? cmykRow.data() : out.row(y);
        if (jpeg_read_scanlines(&d.cinfo, &row, 1) != 1)
            break;
        if (cmyk)
            cmykRowToRgb(cmykRow.data(), out.row(y), out.width);
    }
    jpeg_finish_decompress(&d.cinfo);
    return RunResult::Ok;
}

// A destination that grows a malloc'd buffer owned by the encoder object.
struct JpegDestination
{
    // Must stay the first member: cinfo->dest points at pub, and the callbacks cast it back to the
    // JpegDestination.
    jpeg_destination_mgr pub;
    // Starts as null, so the encoder's std::free is harmless if compression never began.
    uint8_t *buffer = nullptr;
    size_t capacity = 0;
    size_t length = 0;
};

// libjpeg calls this from jpeg_start_compress, so each encode starts with a new 64 KiB buffer.
void jpegInitDestination(j_compress_ptr cinfo)
{
    auto *dest = reinterpret_cast<JpegDestination *>(cinfo->dest);
    dest->capacity = 65536;
    dest->buffer = static_cast<uint8_t *>(std::malloc(dest->capacity));
    if (!dest->buffer)
        ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = dest->capacity;
}

// libjpeg calls this only when free_in_buffer has reached 0, so the whole capacity is in use.
// Growing 65536 to 131072 bytes puts the next byte at offset 65536 with 65536 bytes free.
boolean jpegEmptyOutput(j_compress_ptr cinfo)
{
    auto *dest = reinterpret_cast<JpegDestination *>(cinfo->dest);
    const size_t used = dest->capacity;
    auto *grown = static_cast<uint8_t *>(std::realloc(dest->buffer, dest->capacity * 2));
    // If realloc fails, the old block stays in dest->buffer, and the encoder's destructor still
    // frees it.
    if (!grown)
        ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 1);
    dest->buffer = grown;
    dest->capacity *= 2;
    dest->pub.next_output_byte = dest->buffer + used;
    dest->pub.free_in_buffer = dest->capacity - used;
    return TRUE;
}

// Runs in jpeg_finish_compress; capacity 131072 with 1000 bytes still free gives length 130072.
void jpegTermDestination(j_compress_ptr cinfo)
{
    auto *dest = reinterpret_cast<JpegDestination *>(cinfo->dest);
    dest->length = dest->capacity - dest->pub.free_in_buffer;
}

struct JpegEncoder
{
    jpeg_compress_struct cinfo;
    JpegError err;
    JpegDestination dest;
    JpegEncoder()
    {
        std::memset(&cinfo, 0, sizeof cinfo);
        initJpegError(err);
        cinfo.err = &err.pub;
        std::memset(&dest.pub, 0, sizeof dest.pub);
        dest.pub.init_destination = jpegInitDestination;
        dest.pub.empty_output_buffer = jpegEmptyOutput;
        dest.pub.term_destination = jpegTermDestination;
    }
    // The buffer is freed only after libjpeg is destroyed, and encodeJpeg has already copied out
    // the first `length` bytes.
    ~JpegEncoder()
    {
        jpeg_destroy_compress(&cinfo);
        std::free(dest.buffer);
    }
    JpegEncoder(const JpegEncoder &) = delete;
    JpegEncoder &operator=(const JpegEncoder &) = delete;
};

bool runJpegEncode(JpegEncoder &e, const Image &image, int quality, std::vector<uint8_t> &rowBuffer)
{
    // A libjpeg error anywhere below lands here and returns false; encodeJpeg then throws
    // err.message.
    if (setjmp(e.err.jump))
        return false;
    jpeg_create_compress(&e.cinfo);
    e.cinfo.dest = &e.dest.pub;
    const bool gray = image.channels == 1;
    e.cinfo.image_width = static_cast<JDIMENSION>(image.width);
    e.cinfo.image_height = static_cast<JDIMENSION>(image.height);
    // Four-channel pictures go to libjpeg as three components; their rows are narrowed into
    // rowBuffer below.
    e.cinfo.input_components = gray ? 1 : 3;
    e.cinfo.in_color_space = gray ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&e.cinfo);
    // The TRUE limits the quantisation tables to baseline values, so the output stays readable by
    // baseline-only decoders.
    jpeg_set_quality(&e.cinfo, quality, TRUE);
    jpeg_start_compress(&e.cinfo, TRUE);
    while (e.cinfo.next_scanline < e.cinfo.image_height) {
        const int y = static_cast<int>(e.cinfo.next_scanline);
        const uint8_t *src = image.row(y);
        JSAMPROW row;
        if (image.channels == 4) {
            // JPEG has no alpha: the colour is kept, the transparency dropped.
            for (int x = 0; x < image.width; ++x)
                std::memcpy(&rowBuffer[static_cast<size_t>(x) * 3], src + static_cast<size_t>(x) * 4, 3);
            row = rowBuffer.data();
        } else {
            // jpeg_write_scanlines only reads the rows; the cast merely matches libjpeg's
            // non-const JSAMPROW.
            row = const_cast<uint8_t *>(src);
        }
        jpeg_write_scanlines(&e.cinfo, &row, 1);
    }
    jpeg_finish_compress(&e.cinfo);
    return true;
}

// --- PNG -------------------------------------------------------------------------
//
// libpng's simplified interface reports errors through its result and
// message, so no longjmp crosses our code.

struct PngImage
{
    // version must be set before any simplified read or write call. png_image_free in the
    // destructor releases what libpng allocated behind the struct.
    png_image img;
    PngImage()
    {
        std::memset(&img, 0, sizeof img);
        img.version = PNG_IMAGE_VERSION;
    }
    ~PngImage() { png_image_free(&img); }
    PngImage(const PngImage &) = delete;
    PngImage &operator=(const PngImage &) = delete;
};

// --- TIFF ------------------------------------------------------------------------

// A TIFF file in memory: read from a caller's buffer, or written into a
// growing vector (libtiff seeks back to patch offsets).
struct TiffStream
{
    // Set for reading only; the caller's buffer must outlive the TIFF handle.
    const uint8_t *data = nullptr;
    // Set for writing only. Reads, seeks and sizes then follow this vector, so libtiff can read
    // back data it has already written.
    std::vector<uint8_t> *out = nullptr;
    uint64_t size = 0;
    // Shared by read, write and seek; it may point past the end after a seek.
    uint64_t pos = 0;
    std::string error;
};

tmsize_t tiffRead(thandle_t h, void *buf, tmsize_t n)
{
    auto *s = static_cast<TiffStream *>(h);
    // While writing, libtiff reads back what it wrote to link directories.
    const uint8_t *data = s->out ? s->out->data() : s->data;
    const uint64_t size = s->out ? s->out->size() : s->size;
    // At or beyond the end, a read returns 0 bytes, which libtiff treats as a short read.
    if (!data || n < 0 || s->pos >= size)
        return 0;
    // Clamps to the bytes left: 100 asked at pos 90 of 120 copies 30 and moves pos to 120.
    const uint64_t count = std::min<uint64_t>(static_cast<uint64_t>(n), size - s->pos);
    std::memcpy(buf, data + s->pos, count);
    s->pos += count;
    return static_cast<tmsize_t>(count);
}

tmsize_t tiffWrite(thandle_t h, void *buf, tmsize_t n)
{
    auto *s = static_cast<TiffStream *>(h);
    // A read-only stream rejects every write with -1.
    if (!s->out || n < 0)
        return -1;
    const uint64_t end = s->pos + static_cast<uint64_t>(n);
    try {
        // A write after a seek past the end grows the vector; resize zero-fills the gap between
        // the old end and pos.
        if (end > s->out->size())
            s->out->resize(end);
    } catch (const std::bad_alloc &) {
        return -1;  // libtiff reports the short write as its own error
    }
    std::memcpy(s->out->data() + s->pos, buf, static_cast<size_t>(n));
    s->pos = end;
    // Kept in step for writing, although reads and sizes use out->size() while out is set.
    s->size = std::max<uint64_t>(s->size, end);
    return n;
}

toff_t tiffSeek(thandle_t h, toff_t off, int whence)
{
    auto *s = static_cast<TiffStream *>(h);
    const uint64_t size = s->out ? s->out->size() : s->size;
    uint64_t base = 0;
    if (whence == SEEK_CUR)
        base = s->pos;
    else if (whence == SEEK_END)
        base = size;
    // SEEK_SET takes off as it is; the new position is not checked against the size, and tiffRead
    // and tiffWrite handle an out-of-range pos.
    s->pos = base + off;
    return s->pos;
}

// The stream is owned by the caller, so closing has nothing to release.
int tiffClose(thandle_t) { return 0; }

toff_t tiffSize(thandle_t h)
{
    auto *s = static_cast<TiffStream *>(h);
    return s->out ? s->out->size() : s->size;
}

// Returning 0 means no mapping, so libtiff falls back to tiffRead; the "m" in the open mode turns
// mapping off as well.
int tiffMap(thandle_t, tdata_t *, toff_t *) { return 0; }
void tiffUnmap(thandle_t, tdata_t, toff_t) {}

int tiffErrorHandler(TIFF *, void *user, const char *module, const char *fmt, va_list ap)
{
    auto *s = static_cast<TiffStream *>(user);
    // Keeps only the first error, which is usually the cause; later messages are often
    // consequences of it.
    if (s->error.empty()) {
        char text[512];
        // Output is cut at 511 characters plus the terminator; vsnprintf never overruns text.
        std::vsnprintf(text, sizeof text, fmt, ap);
        s->error = (module && *module ? std::string(module) + ": " : std::string()) + text;
    }
    // A non-zero return tells libtiff the error was handled, so its global handler does not also
    // print it.
    return 1;
}

// Warnings are dropped so that pictures with unusual tags still load quietly.
int tiffWarningHandler(TIFF *, void *, const char *, const char *, va_list) { return 1; }

struct TiffCloser
{
    // Lets TiffHandle close the TIFF on every path, including the exceptions thrown while reading
    // or writing pages.
    void operator()(TIFF *t) const { TIFFClose(t); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

TiffHandle openTiff(TiffStream &stream, const char *mode)
{
    std::unique_ptr<TIFFOpenOptions, void (*)(TIFFOpenOptions *)> options(TIFFOpenOptionsAlloc(),
                                                                          TIFFOpenOptionsFree);
    // Allocation failure for the options is the only way this can be null.
    if (!options)
        throw ImageError("Out of memory.");
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), tiffErrorHandler, &stream);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), tiffWarningHandler, &stream);
    // No single strip or table may need more than a full picture of the
    // largest size we accept.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), static_cast<tmsize_t>(maxImagePixels() * 4 + 65536));
    TIFF *t = TIFFClientOpenExt("memory", mode, &stream, tiffRead, tiffWrite, tiffSeek, tiffClose, tiffSize,
                                tiffMap, tiffUnmap, options.get());
    // The first message caught by tiffErrorHandler is preferred; with none, the input is called
    // not a TIFF.
    if (!t)
        throw ImageError(stream.error.empty() ? "Not a TIFF file." : stream.error);
    return TiffHandle(t);
}

// Prefers the library's own message, when one was caught, over the generic text.
[[noreturn]] void tiffFailed(const TiffStream &stream, const char *what)
{
    throw ImageError(stream.error.empty() ? std::string(what) : stream.error);
}

Image readTiffDirectory(TIFF *tif, TiffStream &stream)
{
    // Zero defaults make checkSize reject a directory that lacks either dimension.
    uint32_t w = 0;
    uint32_t h = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    checkSize(w, h);
    uint16_t bps = 1;
    uint16_t photometric = PHOTOMETRIC_MINISBLACK;
    uint16_t extraCount = 0;
    uint16_t *extraTypes = nullptr;
    // Defaulted so that a missing tag yields libtiff's default; extraTypes then points into
    // libtiff's storage, and extraCount gives its length.
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bps);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extraTypes);
    char message[1024] = "";
    // TIFFRGBAImageOK rejects layouts the RGBA reader below cannot convert, with a reason in
    // message.
    if (!TIFFRGBAImageOK(tif, message))
        throw ImageError(message);

    Image image;
    image.width = static_cast<int>(w);
    image.height = static_cast<int>(h);
    // Only an extra sample marked as alpha is one; ImageMagick, for one,
    // writes unspecified extra samples.
    bool alpha = false;
    for (uint16_t i = 0; i < extraCount && extraTypes; ++i)
        alpha = alpha || extraTypes[i] == EXTRASAMPLE_ASSOCALPHA || extraTypes[i] == EXTRASAMPLE_UNASSALPHA;
    const bool grayPhoto = photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE;
    // Grey sample depths map onto the formats: 1 bit is BlackWhite, 2 to 4 bits are Gray16, and
    // more bits are Gray256. Grey with alpha falls through to four-channel TrueColor.
    if (grayPhoto && !alpha) {
        image.channels = 1;
        image.format = bps == 1 ? PixelFormat::BlackWhite : bps <= 4 ? PixelFormat::Gray16 : PixelFormat::Gray256;
    } else if (photometric == PHOTOMETRIC_PALETTE && !alpha) {
        // A palette picture is expanded to RGB; only its format remembers that it had a palette.
        image.channels = 3;
        image.format = bps <= 4 ? PixelFormat::Color16 : PixelFormat::Color256;
    } else {
        image.channels = alpha ? 4 : 3;
        image.format = PixelFormat::TrueColor;
    }
    // Uses w * h * 4 bytes, bounded by checkSize above; every raster word packs one pixel's R, G,
    // B and A.
    std::vector<uint32_t> raster(static_cast<size_t>(w) * h);
    // ORIENTATION_TOPLEFT makes libtiff deliver rows top down in the order Image stores them,
    // whatever the file's orientation tag says.
    if (!TIFFReadRGBAImageOriented(tif, w, h, raster.data(), ORIENTATION_TOPLEFT, 0))
        tiffFailed(stream, "The TIFF image cannot be read.");
    image.pixels.resize(image.rowBytes() * h);
    uint8_t *out = image.pixels.data();
    for (uint32_t px : raster) {
        const auto r = static_cast<uint8_t>(TIFFGetR(px));
        if (image.channels == 1) {
            *out++ = r;
            continue;
        }
        *out++ = r;
        *out++ = static_cast<uint8_t>(TIFFGetG(px));
        *out++ = static_cast<uint8_t>(TIFFGetB(px));
        if (image.channels == 4)
            *out++ = static_cast<uint8_t>(TIFFGetA(px));
    }
    return image;
}

// Every field setter goes through this, so a refused tag stops the page with libtiff's message.
void setTiffField(TiffStream &stream, bool ok)
{
    if (!ok)
        tiffFailed(stream, "A TIFF field cannot be set.");
}

void writeTiffPage(TIFF *tif, TiffStream &stream, const Image &image, const TiffCompression &compression)
{
    if (image.empty())
        throw ImageError("An empty picture cannot be saved.");
    const uint32_t w = static_cast<uint32_t>(image.width);
    const uint32_t h = static_cast<uint32_t>(image.height);
    PixelFormat format = image.format;
    std::vector<uint8_t> palette;
    std::vector<uint8_t> indices;
    // A palette format is kept only for 3-channel pictures with no more colours than 16 or 256;
    // otherwise the page is written as true colour.
    if ((format == PixelFormat::Color16 || format == PixelFormat::Color256) && image.channels == 3) {
        if (!paletteOf(image, format == PixelFormat::Color16 ? 16 : 256, palette, indices))
            format = PixelFormat::TrueColor;
    } else if (format == PixelFormat::Color16 || format == PixelFormat::Color256) {
        format = PixelFormat::TrueColor;
    }
    // Grey formats are written from a single channel, so a colour or alpha picture tagged grey is
    // widened to true colour.
    if (isGrayFormat(format) && image.channels != 1)
        format = PixelFormat::TrueColor;

    uint16_t codec = compression.forFormat(format);
    const bool jpegAllowed = format == PixelFormat::TrueColor || format == PixelFormat::Gray256;
    // Codec fallbacks are applied in order: JPEG is only for 8-bit grey or RGB, CCITT only for
    // 1-bit pages, and a codec that this libtiff build lacks becomes uncompressed.
    if (codec == COMPRESSION_JPEG && !jpegAllowed)
        codec = COMPRESSION_LZW;
    if ((codec == COMPRESSION_CCITTFAX3 || codec == COMPRESSION_CCITTFAX4) && format != PixelFormat::BlackWhite)
        codec = COMPRESSION_LZW;
    if (!TIFFIsCODECConfigured(codec))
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
        // JPEG cannot carry the alpha sample, so a four-channel picture is written as RGB in that
        // case.
        samples = image.channels == 4 && codec != COMPRESSION_JPEG ? 4 : 3;
        photometric = PHOTOMETRIC_RGB;
        break;
    }
    setTiffField(stream, TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w));
    setTiffField(stream, TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h));
    setTiffField(stream, TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, static_cast<uint16_t>(bits)));
    setTiffField(stream, TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, static_cast<uint16_t>(samples)));
    setTiffField(stream, TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric));
    setTiffField(stream, TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG));
    setTiffField(stream, TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT));
    setTiffField(stream, TIFFSetField(tif, TIFFTAG_COMPRESSION, codec));
    if (samples == 4) {
        // Unassociated alpha matches the picture's alpha, which is not premultiplied into the
        // colour.
        const uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
        setTiffField(stream, TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra));
    }
    if (codec == COMPRESSION_JPEG)
        setTiffField(stream, TIFFSetField(tif, TIFFTAG_JPEGQUALITY, compression.jpegQuality));
    if (photometric == PHOTOMETRIC_PALETTE) {
        // The colour map must hold 1 << bits entries, so 16 or 256; the entries beyond the palette
        // stay black.
        const size_t entries = size_t{1} << bits;
        std::vector<uint16_t> r(entries, 0);
        std::vector<uint16_t> g(entries, 0);
        std::vector<uint16_t> b(entries, 0);
        for (size_t i = 0; i * 3 < palette.size(); ++i) {
            // Scales 8-bit to 16-bit colour-map values: 255 * 257 = 65535 and 128 * 257 = 32896.
            r[i] = static_cast<uint16_t>(palette[i * 3] * 257);
            g[i] = static_cast<uint16_t>(palette[i * 3 + 1] * 257);
            b[i] = static_cast<uint16_t>(palette[i * 3 + 2] * 257);
        }
        setTiffField(stream, TIFFSetField(tif, TIFFTAG_COLORMAP, r.data(), g.data(), b.data()));
    }
    // TIFFDefaultStripSize is called after the other tags are set, because its choice depends on
    // them.
    setTiffField(stream, TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0)));

    // Rounds the packed bits up to whole bytes: 10 black-and-white pixels need (10 + 7) / 8 = 2
    // bytes, and 5 Gray16 pixels need (20 + 7) / 8 = 3.
    const size_t lineBytes = (static_cast<size_t>(w) * static_cast<size_t>(samples * bits) + 7) / 8;
    std::vector<uint8_t> line(lineBytes);
    for (uint32_t y = 0; y < h; ++y) {
        const uint8_t *src = image.row(static_cast<int>(y));
        // Clearing each line matters because the packed cases OR bits in rather than assigning
        // them.
        std::fill(line.begin(), line.end(), 0);
        for (uint32_t x = 0; x < w; ++x) {
            switch (format) {
            case PixelFormat::BlackWhite:
                // Min-is-white: a set bit is black.
                if (src[x] < 128)
                    line[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
                break;
            case PixelFormat::Gray16:
                // Only the high nibble is kept, and even x fills the high half: 0xAB at x = 0
                // becomes 0xA0.
                line[x / 2] |= static_cast<uint8_t>((src[x] >> 4) << (x % 2 ? 0 : 4));
                break;
            case PixelFormat::Gray256:
                line[x] = src[x];
                break;
            case PixelFormat::Color16:
                // indices is laid out like the pixels, one entry a pixel in row order, so y * w +
                // x finds this pixel.
                line[x / 2] |= static_cast<uint8_t>(indices[static_cast<size_t>(y) * w + x] << (x % 2 ? 0 : 4));
                break;
            case PixelFormat::Color256:
                line[x] = indices[static_cast<size_t>(y) * w + x];
                break;
            case PixelFormat::TrueColor:
                // Copies samples bytes from a pixel stride of image.channels; with alpha dropped
                // for JPEG this takes the first 3 of 4.
                std::memcpy(&line[static_cast<size_t>(x) * static_cast<size_t>(samples)],
                            src + static_cast<size_t>(x) * static_cast<size_t>(image.channels),
                            static_cast<size_t>(samples));
                break;
            }
        }
        if (TIFFWriteScanline(tif, line.data(), y, 0) < 0)
            tiffFailed(stream, "The TIFF image cannot be written.");
    }
    // Each call closes the current page as one directory, so the next writeTiffPage starts a new
    // page.
    if (!TIFFWriteDirectory(tif))
        tiffFailed(stream, "The TIFF image cannot be written.");
}

} // namespace

// Grey formats hold one channel when read; writeTiffPage uses this to widen grey-tagged colour
// pictures.
bool isGrayFormat(PixelFormat f)
{
    return f == PixelFormat::BlackWhite || f == PixelFormat::Gray16 || f == PixelFormat::Gray256;
}

Image Image::blank(int width, int height, int channels, PixelFormat format)
{
    // Negative sizes become 0, so checkSize rejects them as having no pixels rather than as too
    // large.
    checkSize(static_cast<uint64_t>(std::max(width, 0)), static_cast<uint64_t>(std::max(height, 0)));
    Image image;
    image.width = width;
    image.height = height;
    image.channels = channels;
    image.format = format;
    image.pixels.assign(image.rowBytes() * static_cast<size_t>(height), 0);
    return image;
}

// Readers call this each time, so a new limit applies to the next decode, not to one already past
// its check.
size_t maxImagePixels() { return g_maxPixels.load(); }
void setMaxImagePixels(size_t pixels) { g_maxPixels.store(pixels); }

FileKind kindOfFileName(const QString &fileName)
{
    // The suffix is lower-cased, so "PHOTO.JPG" is matched as well; only the text after the last
    // dot counts.
    const QString ext = QFileInfo(fileName).suffix().toLower();
    if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg") || ext == QLatin1String("jpe"))
        return FileKind::Jpeg;
    if (ext == QLatin1String("png"))
        return FileKind::Png;
    if (ext == QLatin1String("tif") || ext == QLatin1String("tiff"))
        return FileKind::Tiff;
    return FileKind::Unknown;
}

Image decodeJpeg(const uint8_t *data, size_t size)
{
    if (!data || size == 0)
        throw ImageError("The JPEG file is empty.");
    JpegDecoder decoder;
    Image image;
    std::vector<uint8_t> cmykRow;
    // All libjpeg state lives in decoder, whose destructor runs on every exit from this function,
    // including the throws.
    switch (runJpegDecode(decoder, data, size, image, cmykRow)) {
    case RunResult::Ok:
        return image;
    case RunResult::TooLarge:
        // Repeats the check through checkSize to get its specific message, for a zero side or for
        // too many pixels.
        checkSize(decoder.cinfo.image_width, decoder.cinfo.image_height);
        throw ImageError("The JPEG picture has no pixels.");
    case RunResult::LibraryError:
        break;
    }
    throw ImageError(decoder.err.message);
}

Image decodePng(const uint8_t *data, size_t size)
{
    PngImage png;
    // 33 bytes is the 8-byte signature plus a complete IHDR chunk (8 header, 13 data and 4 CRC
    // bytes), which the header reads below rely on.
    if (!data || size < 33 || !png_image_begin_read_from_memory(&png.img, data, size))
        throw ImageError(png.img.message[0] ? png.img.message : "Not a PNG file.");
    checkSize(png.img.width, png.img.height);
    // The simplified reader does not tell the stored bit depth, which makes
    // the difference between 16 and 256 colours or greys: read it from the
    // header chunk (always first, right after the 8-byte signature).
    const uint8_t bitDepth = data[24];
    const uint8_t colorType = data[25];
    Image image;
    image.width = static_cast<int>(png.img.width);
    image.height = static_cast<int>(png.img.height);
    const bool alpha = (png.img.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    const bool color = (png.img.format & PNG_FORMAT_FLAG_COLOR) != 0;
    if (!alpha && !color) {
        image.channels = 1;
        // Setting img.format asks the simplified reader to convert to 8-bit grey, RGB or RGBA,
        // whatever is stored.
        png.img.format = PNG_FORMAT_GRAY;
        image.format = bitDepth == 1 ? PixelFormat::BlackWhite : bitDepth <= 4 ? PixelFormat::Gray16 : PixelFormat::Gray256;
    } else {
        // Grey with alpha also lands here and is read as RGBA, because the Image formats have no
        // grey-with-alpha layout.
        image.channels = alpha ? 4 : 3;
        png.img.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
        // A palette PNG with transparency reports alpha and so becomes TrueColor; only an opaque
        // palette keeps Color16 or Color256.
        if (colorType == PNG_COLOR_TYPE_PALETTE && !alpha)
            image.format = bitDepth <= 4 ? PixelFormat::Color16 : PixelFormat::Color256;
        else
            image.format = PixelFormat::TrueColor;
    }
    image.pixels.resize(image.rowBytes() * static_cast<size_t>(image.height));
    // Row stride 0 means tightly packed rows, which matches rowBytes(); a null background leaves
    // alpha in the pixels.
    if (!png_image_finish_read(&png.img, nullptr, image.pixels.data(), 0, nullptr))
        throw ImageError(png.img.message);
    return image;
}

int tiffPageCount(const uint8_t *data, size_t size)
{
    TiffStream stream;
    stream.data = data;
    stream.size = size;
    // Each TIFF entry point opens its own handle on a new stream, so calls share no state.
    TiffHandle tif = openTiff(stream, "rm");
    return static_cast<int>(TIFFNumberOfDirectories(tif.get()));
}

Image decodeTiff(const uint8_t *data, size_t size, int index)
{
    TiffStream stream;
    stream.data = data;
    stream.size = size;
    TiffHandle tif = openTiff(stream, "rm");
    // Out-of-range indices fail in TIFFSetDirectory and are reported with its message, when one
    // was caught.
    if (index < 0 || !TIFFSetDirectory(tif.get(), static_cast<tdir_t>(index)))
        tiffFailed(stream, "The TIFF file has no such image.");
    return readTiffDirectory(tif.get(), stream);
}

std::vector<Image> decodeTiffPages(const uint8_t *data, size_t size)
{
    TiffStream stream;
    stream.data = data;
    stream.size = size;
    TiffHandle tif = openTiff(stream, "rm");
    std::vector<Image> pages;
    // The first directory is current right after opening, so it is read before advancing. The loop
    // stops when TIFFReadDirectory returns 0; a page that fails to decode throws and discards the
    // pages already read.
    do {
        pages.push_back(readTiffDirectory(tif.get(), stream));
    } while (TIFFReadDirectory(tif.get()));
    return pages;
}

std::vector<uint8_t> encodeJpeg(const Image &image, int quality)
{
    if (image.empty())
        throw ImageError("An empty picture cannot be saved.");
    JpegEncoder encoder;
    // Only four-channel pictures use this buffer, but it is sized for any width, at 3 bytes a
    // pixel.
    std::vector<uint8_t> rowBuffer(static_cast<size_t>(image.width) * 3);
    if (!runJpegEncode(encoder, image, std::clamp(quality, 1, 100), rowBuffer))
        throw ImageError(encoder.err.message);
    // Copies exactly the bytes jpegTermDestination counted; the malloc'd block is freed when
    // encoder is destroyed.
    return std::vector<uint8_t>(encoder.dest.buffer, encoder.dest.buffer + encoder.dest.length);
}

std::vector<uint8_t> encodePng(const Image &image)
{
    if (image.empty())
        throw ImageError("An empty picture cannot be saved.");
    PngImage png;
    png.img.width = static_cast<png_uint_32>(image.width);
    png.img.height = static_cast<png_uint_32>(image.height);
    const void *buffer = image.pixels.data();
    const void *colormap = nullptr;
    std::vector<uint8_t> palette;
    std::vector<uint8_t> indices;
    // Grey pictures of any grey format go out as 8-bit grey.
    png.img.format = image.channels == 1 ? PNG_FORMAT_GRAY : image.channels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    // Black and white goes out as 8-bit grey: the simplified writer makes
    // no 1-bit grey files.
    const bool paletted = image.channels != 1
                          && (image.format == PixelFormat::Color16 || image.format == PixelFormat::Color256);
    // When the colours exceed the limit, the picture is written from its full pixels instead of
    // indices.
    if (paletted && paletteOf(image, image.format == PixelFormat::Color256 ? 256 : 16, palette, indices)) {
        png.img.format |= PNG_FORMAT_FLAG_COLORMAP;
        // Palette entries have the picture's channel count, so 12 bytes of RGB palette are 4
        // entries.
        png.img.colormap_entries = static_cast<png_uint_32>(palette.size() / static_cast<size_t>(image.channels));
        buffer = indices.data();
        colormap = palette.data();
    }
    png_alloc_size_t size = 0;
    // The first call, with a null buffer, only measures the needed size. The second writes the
    // image, and size then holds the bytes actually used.
    if (!png_image_write_to_memory(&png.img, nullptr, &size, 0, buffer, 0, colormap))
        throw ImageError(png.img.message);
    std::vector<uint8_t> out(size);
    if (!png_image_write_to_memory(&png.img, out.data(), &size, 0, buffer, 0, colormap))
        throw ImageError(png.img.message);
    out.resize(size);
    return out;
}

uint16_t TiffCompression::forFormat(PixelFormat f) const
{
    if (f == PixelFormat::TrueColor)
        return trueColor;
    if (f == PixelFormat::BlackWhite)
        return blackWhite;
    // The grey and palette formats all share the `other` code.
    return other;
}

std::vector<uint8_t> encodeTiff(const std::vector<const Image *> &pages, const TiffCompression &compression)
{
    if (pages.empty())
        throw ImageError("A TIFF file needs at least one image.");
    std::vector<uint8_t> out;
    TiffStream stream;
    // With out set, the stream is in write mode: tiffRead, tiffSeek and tiffSize all follow the
    // vector.
    stream.out = &out;
    {
        // The block closes the TIFF before returning, so TIFFClose flushes its last data into
        // `out` first.
        TiffHandle tif = openTiff(stream, "w");
        for (const Image *page : pages)
            writeTiffPage(tif.get(), stream, *page, compression);
    }
    // Errors raised while closing reach only tiffErrorHandler, so they are checked after the
    // handle is gone.
    if (!stream.error.empty())
        throw ImageError(stream.error);
    return out;
}

std::vector<uint8_t> readFileBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ImageError("Cannot open file \"" + cp1252::fromUnicode(path) + "\". " + cp1252::fromUnicode(file.errorString()));
    const QByteArray bytes = file.readAll();
    // readAll gives no failure flag of its own, so the device's error state is checked after it.
    if (file.error() != QFileDevice::NoError)
        throw ImageError("Cannot read file \"" + cp1252::fromUnicode(path) + "\". " + cp1252::fromUnicode(file.errorString()));
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

void writeFileBytes(const QString &path, const std::vector<uint8_t> &bytes)
{
    QSaveFile file(path);
    // The conditions short-circuit, so commit runs only after every byte was written. Without a
    // commit, QSaveFile discards its temporary file and the target stays untouched.
    if (!file.open(QIODevice::WriteOnly)
        || file.write(reinterpret_cast<const char *>(bytes.data()), static_cast<qint64>(bytes.size()))
               != static_cast<qint64>(bytes.size())
        || !file.commit())
        throw ImageError("Cannot write file \"" + cp1252::fromUnicode(path) + "\". " + cp1252::fromUnicode(file.errorString()));
}

Image readImageFile(const QString &path)
{
    const FileKind kind = kindOfFileName(path);
    // An unsupported extension is rejected before the file is read.
    if (kind == FileKind::Unknown)
        throw ImageError("Graphic files of " + cp1252::fromUnicode(QFileInfo(path).suffix().toUpper())
                         + " format are not supported or not registered");
    const std::vector<uint8_t> bytes = readFileBytes(path);
    switch (kind) {
    case FileKind::Jpeg:
        return decodeJpeg(bytes.data(), bytes.size());
    case FileKind::Png:
        return decodePng(bytes.data(), bytes.size());
    case FileKind::Tiff:
    case FileKind::Unknown:
        break;
    }
    // TIFF files return their first page here; Unknown cannot reach this point because it was
    // rejected above.
    return decodeTiff(bytes.data(), bytes.size(), 0);
}

void writeImageFile(const QString &path, const Image &image, const TiffCompression &compression)
{
    switch (kindOfFileName(path)) {
    case FileKind::Jpeg:
        writeFileBytes(path, encodeJpeg(image, kJpegFileQuality));
        return;
    case FileKind::Png:
        writeFileBytes(path, encodePng(image));
        return;
    case FileKind::Tiff:
        // A single picture is written as a one-page TIFF with the given compression codes.
        writeFileBytes(path, encodeTiff({&image}, compression));
        return;
    case FileKind::Unknown:
        break;
    }
    // Unknown extensions throw without creating or touching any file.
    throw ImageError("Graphic files of " + cp1252::fromUnicode(QFileInfo(path).suffix().toUpper())
                     + " format are not supported or not registered");
}

} // namespace imagecodecs
