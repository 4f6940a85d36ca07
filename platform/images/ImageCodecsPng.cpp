// PNG through libpng's row interface: pictures with their colour profile,
// EXIF block and text; a header reader that decodes nothing.
//
// libpng reports errors by calling our error function, which leaves with
// longjmp to the one frame that called setjmp (runPngDecode, runPngEncode).
// Those frames hold no object with a destructor; the handles belong to RAII
// objects of their callers.
#include "platform/images/ImageCodecs.h"
#include "platform/images/ImageCodecsInternal.h"

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <memory>

#include <png.h>

namespace imagecodecs {

namespace {

using detail::checkSize;

// deflate never packs more than 1032 bytes into one.
constexpr uint64_t kDeflateMaxRatio = 1032;
// Profiles, EXIF blocks and text chunks of a real picture are far smaller.
constexpr png_alloc_size_t kMaxChunkBytes = 16u << 20;

struct PngState
{
    const uint8_t *data = nullptr;
    size_t size = 0;
    size_t pos = 0;
    std::vector<uint8_t> *out = nullptr;
    char message[256] = "";
};

// The first message is kept, because a later call would otherwise overwrite the cause with a
// follow-on error. png_longjmp never returns: it goes back to the setjmp in runPngDecode or
// runPngEncode, which then report LibraryError or false.
void pngError(png_structp png, png_const_charp message)
{
    auto *state = static_cast<PngState *>(png_get_error_ptr(png));
    if (state && !state->message[0])
        std::snprintf(state->message, sizeof state->message, "%s", message ? message : "PNG error");
    png_longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp) {}

// pos never passes size, so size - pos cannot wrap. A read past the end raises png_error, which
// leaves by longjmp, so the memcpy below only ever copies bytes inside the buffer.
void pngRead(png_structp png, png_bytep buffer, size_t length)
{
    auto *state = static_cast<PngState *>(png_get_io_ptr(png));
    if (length > state->size - state->pos)
        png_error(png, "The PNG file is cut short.");
    std::memcpy(buffer, state->data + state->pos, length);
    state->pos += length;
}

// The vector may throw while it grows. png_error is called only after the catch block has ended,
// so the longjmp never leaves from inside a handler.
void pngWrite(png_structp png, png_bytep buffer, size_t length)
{
    auto *state = static_cast<PngState *>(png_get_io_ptr(png));
    bool ok = true;
    try {
        state->out->insert(state->out->end(), buffer, buffer + length);
    } catch (...) {
        ok = false; // no exception may cross libpng
    }
    if (!ok)
        png_error(png, "Out of memory.");
}

// The output is an in-memory vector, so there is nothing to flush.
void pngFlush(png_structp) {}

// &state is given as libpng's error pointer, so pngError can store its message there. Creation can
// fail and leave png or info null; decodePng refuses such a reader before using it.
struct PngReader
{
    png_structp png = nullptr;
    png_infop info = nullptr;
    PngState state;
    PngReader()
    {
        png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, pngError, pngWarning);
        if (png)
            info = png_create_info_struct(png);
    }
    ~PngReader() { png_destroy_read_struct(&png, &info, nullptr); }
    PngReader(const PngReader &) = delete;
    PngReader &operator=(const PngReader &) = delete;
};

// Built like PngReader. Its state.out must be set before encoding starts, because pngWrite appends
// through it.
struct PngWriter
{
    png_structp png = nullptr;
    png_infop info = nullptr;
    PngState state;
    PngWriter()
    {
        png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, pngError, pngWarning);
        if (png)
            info = png_create_info_struct(png);
    }
    ~PngWriter() { png_destroy_write_struct(&png, &info); }
    PngWriter(const PngWriter &) = delete;
    PngWriter &operator=(const PngWriter &) = delete;
};

// Text chunks that may hold the GPS position (XMP, ImageMagick's raw
// profiles) stay behind; the EXIF block travels in its own chunk.
bool keepText(const char *key)
{
    // The prefix match covers every raw profile key, e.g. "Raw profile type exif" and "Raw profile
    // type iptc"; 16 is the length of "Raw profile type".
    return std::strcmp(key, "XML:com.adobe.xmp") != 0 && std::strncmp(key, "Raw profile type", 16) != 0;
}

// Runs after the rows are read, because chunks after the image data (text, for example) are only
// known by then. The profile and EXIF are taken only when meta has none yet, while texts are
// always rebuilt.
void readMetadata(png_structp png, png_infop info, ImageMetadata &meta)
{
    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 profileSize = 0;
    if (meta.icc.empty() && png_get_iCCP(png, info, &name, &compression, &profile, &profileSize) && profile)
        meta.icc.assign(profile, profile + profileSize);
    int intent = 0;
    if (png_get_sRGB(png, info, &intent))
        meta.srgbIntent = intent;
    double gamma = 0.0;
    if (png_get_gAMA(png, info, &gamma))
        meta.gamma = gamma;
    png_uint_32 exifSize = 0;
    png_bytep exif = nullptr;
    if (meta.exif.empty() && png_get_eXIf_1(png, info, &exifSize, &exif) && exif) {
        meta.exif.assign(exif, exif + exifSize);
        // Orientation is derived only when the EXIF comes from this file, so an orientation
        // already in meta stays when no eXIf chunk is read here.
        meta.orientation = exifOrientation(meta.exif);
    }
    png_textp texts = nullptr;
    int count = 0;
    png_get_text(png, info, &texts, &count);
    // Cleared first, so a second call does not add each text twice.
    meta.texts.clear();
    for (int i = 0; i < count; ++i) {
        if (!texts[i].key || !keepText(texts[i].key))
            continue;
        // iTXt entries (compression PNG_ITXT_COMPRESSION_NONE and above) keep their length in
        // itxt_length, while tEXt and zTXt keep theirs in text_length. A null text becomes an
        // empty string.
        const size_t length = texts[i].compression >= PNG_ITXT_COMPRESSION_NONE ? texts[i].itxt_length
                                                                                : texts[i].text_length;
        meta.texts.push_back({texts[i].key, std::string(texts[i].text ? texts[i].text : "", texts[i].text ? length : 0),
                              texts[i].compression});
    }
}

// TooLarge also covers a zero width or height. Implausible means the file is too short for the
// data its header claims.
enum class RunResult { Ok, LibraryError, TooLarge, Implausible };

// passes, reducer and rowsDone belong to the caller, so they survive a longjmp, and the caller's
// destructors free them. rowsDone lets decodePng keep a picture when the error came only after the
// last row.
RunResult runPngDecode(PngReader &r, const DecodeSize &target, Image &out, std::vector<uint8_t> &passes,
                       std::unique_ptr<detail::RowReducer> &reducer, bool &rowsDone)
{
    if (setjmp(png_jmpbuf(r.png)))
        return RunResult::LibraryError;
    png_set_read_fn(r.png, &r.state, pngRead);
    // This cap matches the one checkChunkLengths applies before libpng runs.
    png_set_chunk_malloc_max(r.png, kMaxChunkBytes);
    // Lifts libpng's own width and height limits to the PNG maximum, so maxImagePixels and
    // chooseReduction decide what is too large.
    png_set_user_limits(r.png, 0x7fffffff, 0x7fffffff);
    png_read_info(r.png, r.info);
    const png_uint_32 w = png_get_image_width(r.png, r.info);
    const png_uint_32 h = png_get_image_height(r.png, r.info);
    const int bitDepth = png_get_bit_depth(r.png, r.info);
    const int colorType = png_get_color_type(r.png, r.info);
    const int interlace = png_get_interlace_type(r.png, r.info);
    if (w == 0 || h == 0)
        return RunResult::TooLarge;
    // The passes of an interlaced picture cover all of it at once.
    int factor = 1;
    if (interlace != PNG_INTERLACE_NONE) {
        if (uint64_t{w} * h > maxImagePixels())
            return RunResult::TooLarge;
    } else {
        // One stored row is held while it is averaged in: it must fit.
        if (uint64_t{w} > maxImagePixels())
            return RunResult::TooLarge;
        png_uint_32 exifSize = 0;
        png_bytep exif = nullptr;
        // An orientation of 5 or more is passed to chooseReduction as a turned picture, which
        // there swaps the roles of width and height.
        const bool turned = png_get_eXIf_1(r.png, r.info, &exifSize, &exif) && exif
                            && exifOrientation(std::vector<uint8_t>(exif, exif + exifSize)) >= 5;
        const int step = detail::chooseReduction(detail::integerScales(w, h), target, turned);
        if (step < 0)
            return RunResult::TooLarge;
        // step indexes integerScales, so step 0 keeps the full size and factor 1.
        factor = step + 1;
    }
    // What the file could hold at most, before anything its size is made.
    const uint64_t channelsStored = (colorType & PNG_COLOR_MASK_PALETTE)
                                        ? 1
                                        : ((colorType & PNG_COLOR_MASK_COLOR) ? 3 : 1)
                                              + ((colorType & PNG_COLOR_MASK_ALPHA) ? 1 : 0);
    // One filter byte per row plus the packed samples. Example: 1000 x 1000 8-bit RGB gives 1000 x
    // (1 + 3000) = 3,001,000 bytes. A 2000-byte file allows at most 1032 x 2000 + 65536 =
    // 2,129,536, so it is Implausible.
    const uint64_t rawBytes = uint64_t{h}
                              * (1 + (uint64_t{w} * channelsStored * static_cast<uint64_t>(bitDepth) + 7) / 8);
    if (rawBytes > kDeflateMaxRatio * r.state.size + 65536)
        return RunResult::Implausible;

    const bool trns = png_get_valid(r.png, r.info, PNG_INFO_tRNS) != 0;
    const bool alpha = (colorType & PNG_COLOR_MASK_ALPHA) || trns;
    const bool gray = !(colorType & PNG_COLOR_MASK_COLOR);
    // After these steps every sample is 8 bits: palettes and low-depth grey expand, tRNS becomes
    // alpha, and 16-bit samples are scaled down. Grey with alpha becomes RGBA, so channels end up
    // as 1, 3 or 4.
    png_set_expand(r.png);
    png_set_scale_16(r.png);
    if (gray && alpha)
        png_set_gray_to_rgb(r.png);
    // This updates rowbytes to the transformed layout before it is compared with out.rowBytes().
    png_read_update_info(r.png, r.info);

    out.width = static_cast<int>(w);
    out.height = static_cast<int>(h);
    if (gray && !alpha) {
        out.channels = 1;
        // The format records the stored depth or palette, while the pixels themselves are already
        // 8-bit.
        out.format = bitDepth == 1   ? PixelFormat::BlackWhite
                     : bitDepth <= 4 ? PixelFormat::Gray16
                                     : PixelFormat::Gray256;
    } else {
        out.channels = alpha ? 4 : 3;
        out.format = colorType == PNG_COLOR_TYPE_PALETTE && !alpha
                         ? (bitDepth <= 4 ? PixelFormat::Color16 : PixelFormat::Color256)
                         : PixelFormat::TrueColor;
    }
    // A mismatch raises png_error, which ends in LibraryError and keeps libpng from writing past a
    // row.
    if (png_get_rowbytes(r.png, r.info) != out.rowBytes())
        png_error(r.png, "Unexpected PNG row layout.");
    if (factor > 1) {
        // Averages make new shades: no longer a few colours or greys.
        out.format = out.channels == 1 ? PixelFormat::Gray256 : PixelFormat::TrueColor;
        out.fileWidth = out.width;
        out.fileHeight = out.height;
        // Rounded up, so a partial block still yields a pixel: w = 1001 and factor 2 give 501.
        out.width = static_cast<int>((w + static_cast<png_uint_32>(factor) - 1) / static_cast<png_uint_32>(factor));
        out.height = static_cast<int>((h + static_cast<png_uint_32>(factor) - 1) / static_cast<png_uint_32>(factor));
        reducer = std::make_unique<detail::RowReducer>(out, static_cast<int>(w), static_cast<int>(h), factor);
        for (png_uint_32 y = 0; y < h; ++y) {
            // Each stored row is read into the reducer's one input row and then folded into the
            // output row it belongs to.
            png_read_row(r.png, reducer->input(), nullptr);
            reducer->add(static_cast<int>(y));
        }
    } else if (interlace == PNG_INTERLACE_NONE) {
        detail::RowSink sink(out);
        for (png_uint_32 y = 0; y < h; ++y)
            png_read_row(r.png, sink.row(static_cast<int>(y)), nullptr);
    } else {
        // The seven passes arrive one after the other, each a small picture
        // of every so many pixels. They are kept as they come, in a buffer
        // that grows with them, and put in place at the end: a pass spread
        // straight over the picture would touch all of it at once.
        const size_t ch = static_cast<size_t>(out.channels);
        size_t used = 0;
        for (int pass = 0; pass < 7; ++pass) {
            // Small pictures have empty passes, which yield no rows: a picture one row high has no
            // rows in passes 2, 4 and 6.
            const png_uint_32 rows = PNG_PASS_ROWS(h, pass);
            const png_uint_32 cols = PNG_PASS_COLS(w, pass);
            if (rows == 0 || cols == 0)
                continue;
            for (png_uint_32 y = 0; y < rows; ++y) {
                const size_t rowBytes = size_t{cols} * ch;
                if (used + rowBytes > passes.size()) {
                    // The buffer grows by doubling, starting at 1 MiB or at least the row that is
                    // needed. It never grows beyond the whole picture, which is the total size of
                    // all passes together.
                    const size_t grown = std::min(out.rowBytes() * h,
                                                  std::max({used + rowBytes, passes.size() * 2, size_t{1} << 20}));
                    passes.reserve(grown);
                    passes.resize(grown);
                }
                png_read_row(r.png, passes.data() + used, nullptr);
                used += rowBytes;
            }
        }
        // The buffer is zeroed first. Each pixel then belongs to exactly one pass, so the copy
        // below fills every one of them.
        out.pixels.assign(out.rowBytes() * h, 0);
        const uint8_t *src = passes.data();
        for (int pass = 0; pass < 7; ++pass) {
            const png_uint_32 rows = PNG_PASS_ROWS(h, pass);
            const png_uint_32 cols = PNG_PASS_COLS(w, pass);
            if (rows == 0 || cols == 0)
                continue;
            for (png_uint_32 y = 0; y < rows; ++y) {
                uint8_t *dst = out.row(static_cast<int>(PNG_ROW_FROM_PASS_ROW(y, pass)));
                for (png_uint_32 x = 0; x < cols; ++x, src += ch)
                    std::memcpy(dst + size_t{PNG_COL_FROM_PASS_COL(x, pass)} * ch, src, ch);
            }
        }
        // Assigning an empty vector frees the capacity, which clear() would keep.
        passes = {};
    }
    // Set before png_read_end, so a fault in the trailing chunks still returns the picture.
    rowsDone = true;
    png_read_end(r.png, r.info);
    return RunResult::Ok;
}

// Everything libpng will need is prepared before setjmp. indices holds one byte per pixel, width
// bytes per row. The png_text entries point into the picture's own strings, so the picture must
// outlive the encode.
struct PngPlan
{
    int colorType = PNG_COLOR_TYPE_RGB;
    int bitDepth = 8;
    std::vector<png_color> palette;
    std::vector<png_byte> paletteAlpha;
    std::vector<uint8_t> indices;
    std::vector<uint8_t> exif;
    std::vector<png_text> texts;
};

bool runPngEncode(PngWriter &wr, const Image &image, const PngPlan &plan)
{
    if (setjmp(png_jmpbuf(wr.png)))
        return false;
    png_set_write_fn(wr.png, &wr.state, pngWrite, pngFlush);
    // Benign errors become warnings, which pngWarning drops.
    png_set_benign_errors(wr.png, 1);
    png_set_IHDR(wr.png, wr.info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height),
                 plan.bitDepth, plan.colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!plan.palette.empty()) {
        png_set_PLTE(wr.png, wr.info, plan.palette.data(), static_cast<int>(plan.palette.size()));
        if (!plan.paletteAlpha.empty())
            png_set_tRNS(wr.png, wr.info, plan.paletteAlpha.data(), static_cast<int>(plan.paletteAlpha.size()), nullptr);
    }
    const ImageMetadata &meta = image.meta;
    // The sRGB and gAMA chunks are written only when there is no profile.
    if (!meta.icc.empty()) {
        png_set_iCCP(wr.png, wr.info, "ICC profile", PNG_COMPRESSION_TYPE_BASE, meta.icc.data(),
                     static_cast<png_uint_32>(meta.icc.size()));
    } else {
        if (meta.srgbIntent >= 0)
            png_set_sRGB(wr.png, wr.info, meta.srgbIntent);
        if (meta.gamma > 0.0)
            png_set_gAMA(wr.png, wr.info, meta.gamma);
    }
    if (!plan.exif.empty())
        png_set_eXIf_1(wr.png, wr.info, static_cast<png_uint_32>(plan.exif.size()),
                       const_cast<png_bytep>(plan.exif.data()));
    if (!plan.texts.empty())
        png_set_text(wr.png, wr.info, plan.texts.data(), static_cast<int>(plan.texts.size()));
    png_write_info(wr.png, wr.info);
    // The indices are one per byte, and packing squeezes them to 1, 2 or 4 bits.
    if (plan.bitDepth < 8)
        png_set_packing(wr.png);
    const size_t w = static_cast<size_t>(image.width);
    for (int y = 0; y < image.height; ++y) {
        const uint8_t *row = plan.palette.empty() ? image.row(y) : plan.indices.data() + static_cast<size_t>(y) * w;
        png_write_row(wr.png, const_cast<png_bytep>(row));
    }
    png_write_end(wr.png, wr.info);
    return true;
}

uint32_t be32(const uint8_t *p)
{
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// libpng reserves a chunk's stated length before it reads the chunk, so a
// damaged length of a text or profile chunk would reserve gigabytes for a
// file of a few bytes. Such a file is refused before libpng sees it. Image
// data is read piece by piece and may end early.
void checkChunkLengths(const uint8_t *data, size_t size)
{
    // Scanning starts past the 8-byte signature. Each chunk takes 4 length bytes, 4 type bytes,
    // its data and a 4-byte CRC, which is why a step is 12 + length. Example: a tEXt chunk
    // claiming 0x7fffffff bytes in a 100-byte file is refused.
    size_t pos = 8;
    while (pos + 8 <= size) {
        const uint32_t length = be32(data + pos);
        const bool imageData = std::memcmp(data + pos + 4, "IDAT", 4) == 0;
        if (!imageData && (length > kMaxChunkBytes || length > size - pos - 8))
            throw ImageError("The PNG file is damaged: a chunk is longer than the file.");
        // A long IDAT passes the test above but ends the scan here, since nothing after it can be
        // located.
        if (std::memcmp(data + pos + 4, "IEND", 4) == 0 || length > size - pos - 8)
            return;
        pos += 12 + static_cast<size_t>(length);
    }
}

} // namespace

ImageHeader readPngHeader(const uint8_t *data, size_t size)
{
    // 33 bytes is the 8-byte signature plus the IHDR chunk: 8 bytes of length and type, 13 of data
    // and 4 of CRC. Width and height sit at offsets 16 and 20.
    if (!data || size < 33 || png_sig_cmp(data, 0, 8) != 0 || std::memcmp(data + 12, "IHDR", 4) != 0)
        throw ImageError("Not a PNG file.");
    ImageHeader header;
    detail::checkDimensions(be32(data + 16), be32(data + 20));
    header.width = static_cast<int>(be32(data + 16));
    header.height = static_cast<int>(be32(data + 20));
    // An eXIf chunk before the image data may turn the picture.
    size_t pos = 33;
    while (pos + 12 <= size) {
        const uint32_t length = be32(data + pos);
        const uint8_t *type = data + pos + 4;
        // The chunk together with its CRC must fit in what remains. When several eXIf chunks
        // appear, the last one sets the orientation.
        if (std::memcmp(type, "IDAT", 4) == 0 || std::memcmp(type, "IEND", 4) == 0 || length > size - pos - 12)
            break;
        if (std::memcmp(type, "eXIf", 4) == 0)
            header.orientation = exifOrientation(std::vector<uint8_t>(data + pos + 8, data + pos + 8 + length));
        pos += 12 + static_cast<size_t>(length);
    }
    return header;
}

Image decodePng(const uint8_t *data, size_t size, const DecodeSize &target)
{
    if (!data || size < 33 || png_sig_cmp(data, 0, 8) != 0)
        throw ImageError("Not a PNG file.");
    // This check runs before libpng sees the file, for the reasons given above checkChunkLengths.
    checkChunkLengths(data, size);
    PngReader reader;
    if (!reader.png || !reader.info)
        throw ImageError("Out of memory.");
    reader.state.data = data;
    reader.state.size = size;
    Image image;
    bool rowsDone = false;
    std::vector<uint8_t> passes;
    std::unique_ptr<detail::RowReducer> reducer;
    const RunResult result = runPngDecode(reader, target, image, passes, reducer, rowsDone);
    // What follows the last row (text, a damaged end) does not spoil the
    // picture.
    if (result == RunResult::Ok || (result == RunResult::LibraryError && rowsDone)) {
        readMetadata(reader.png, reader.info, image.meta);
        return image;
    }
    if (result == RunResult::TooLarge) {
        // checkSize is left to report an oversized picture; any file that passes it ends in the
        // no-pixels error.
        checkSize(png_get_image_width(reader.png, reader.info), png_get_image_height(reader.png, reader.info));
        throw ImageError("The PNG picture has no pixels.");
    }
    if (result == RunResult::Implausible)
        throw ImageError("The PNG file is too small for the size it claims.");
    throw ImageError(reader.state.message[0] ? reader.state.message : "The PNG file cannot be read.");
}

std::vector<uint8_t> encodePng(const Image &image)
{
    if (image.empty())
        throw ImageError("An empty picture cannot be saved.");
    PngPlan plan;
    plan.colorType = image.channels == 1   ? PNG_COLOR_TYPE_GRAY
                     : image.channels == 4 ? PNG_COLOR_TYPE_RGB_ALPHA
                                           : PNG_COLOR_TYPE_RGB;
    // Black and white goes out as 8-bit grey.
    const bool paletted = image.channels != 1
                          && (image.format == PixelFormat::Color16 || image.format == PixelFormat::Color256);
    std::vector<uint8_t> colors;
    // When paletteOf returns false, the picture goes out as plain RGB or RGBA.
    if (paletted && detail::paletteOf(image, image.format == PixelFormat::Color256 ? 256 : 16, colors, plan.indices)) {
        const size_t ch = static_cast<size_t>(image.channels);
        const size_t entries = colors.size() / ch;
        plan.colorType = PNG_COLOR_TYPE_PALETTE;
        // This is the smallest depth that holds the entries: 3 colours take 2 bits and 17 take 8.
        plan.bitDepth = entries <= 2 ? 1 : entries <= 4 ? 2 : entries <= 16 ? 4 : 8;
        for (size_t i = 0; i < entries; ++i) {
            plan.palette.push_back({colors[i * ch], colors[i * ch + 1], colors[i * ch + 2]});
            if (ch == 4)
                plan.paletteAlpha.push_back(colors[i * ch + 3]);
        }
    }
    plan.exif = exifForWriting(image.meta.exif, image.meta.orientation, image.width, image.height);
    for (const PngText &t : image.meta.texts) {
        png_text text;
        // Zeroing leaves the iTXt language fields null.
        std::memset(&text, 0, sizeof text);
        text.compression = t.compression;
        text.key = const_cast<png_charp>(t.key.c_str());
        text.text = const_cast<png_charp>(t.text.c_str());
        if (t.compression >= PNG_ITXT_COMPRESSION_NONE)
            text.itxt_length = t.text.size();
        else
            text.text_length = t.text.size();
        plan.texts.push_back(text);
    }
    PngWriter writer;
    if (!writer.png || !writer.info)
        throw ImageError("Out of memory.");
    std::vector<uint8_t> out;
    // pngWrite appends every byte libpng produces to out through this pointer.
    writer.state.out = &out;
    if (!runPngEncode(writer, image, plan))
        throw ImageError(writer.state.message[0] ? writer.state.message : "The PNG file cannot be written.");
    return out;
}

} // namespace imagecodecs
