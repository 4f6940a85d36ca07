// JPEG through libjpeg: pictures with their EXIF block, colour profile,
// IPTC captions and comments; a header reader that decodes nothing.
//
// A picture is decoded reduced when libjpeg can do it a strip at a time
// (one scan: the usual sequential file). A file of several scans needs all
// its coefficients in memory at once, so its full size must fit the limit.
// CMYK pictures with a CMYK profile go through Little CMS to sRGB.
#include "platform/images/ImageCodecs.h"
#include "platform/images/ImageCodecsInternal.h"

#include <lcms2.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// libjpeg's headers expect stdio's FILE to be declared first.
#include <jerror.h>
#include <jpeglib.h>

namespace imagecodecs {

namespace {

using detail::checkSize;

constexpr char kExifId[] = "Exif\0"; // with the string's own NUL: six bytes
constexpr size_t kExifIdSize = 6;
// A damaged stream may be a long chain of tiny progressive scans; real
// pictures have a dozen or so.
constexpr int kMaxScans = 1000;

// libjpeg reports a fatal error by calling error_exit, which must not return.
// We leave with longjmp back into the one frame that called setjmp. Those
// frames (runJpegDecode, runJpegEncode) hold no object with a destructor, so
// the jump skips nothing; the handles live in the RAII objects of the caller.
struct JpegError
{
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void jpegFail(j_common_ptr cinfo)
{
    auto *err = reinterpret_cast<JpegError *>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

void jpegErrorExit(j_common_ptr cinfo)
{
    jpegFail(cinfo);
}

// Data that ends or breaks inside a scan is an error: libjpeg would go on
// and fill the rest of the claimed size with grey, which is how a 20 KB file
// costs hundreds of MB. A stream that ends between scans, or lacks only its
// end marker, is complete enough and still reads.
void jpegMessage(j_common_ptr cinfo, int level)
{
    if (level != -1)
        return;
    switch (cinfo->err->msg_code) {
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_MUST_RESYNC:
    case JWRN_BOGUS_PROGRESSION:
    case JWRN_NOT_SEQUENTIAL:
        jpegFail(cinfo);
    default:
        break;
    }
}

void jpegProgress(j_common_ptr cinfo)
{
    if (!cinfo->is_decompressor)
        return;
    if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxScans) {
        auto *err = reinterpret_cast<JpegError *>(cinfo->err);
        std::snprintf(err->message, sizeof err->message, "The JPEG file has more than %d scans.", kMaxScans);
        std::longjmp(err->jump, 1);
    }
}

void initJpegError(JpegError &err)
{
    std::memset(&err, 0, sizeof err);
    jpeg_std_error(&err.pub);
    err.pub.error_exit = jpegErrorExit;
    err.pub.emit_message = jpegMessage;
}

struct JpegDecoder
{
    jpeg_decompress_struct cinfo;
    JpegError err;
    jpeg_progress_mgr progress;
    JpegDecoder()
    {
        std::memset(&cinfo, 0, sizeof cinfo);
        std::memset(&progress, 0, sizeof progress);
        initJpegError(err);
        cinfo.err = &err.pub;
        progress.progress_monitor = jpegProgress;
    }
    ~JpegDecoder() { jpeg_destroy_decompress(&cinfo); }
    JpegDecoder(const JpegDecoder &) = delete;
    JpegDecoder &operator=(const JpegDecoder &) = delete;
};

// Adobe's CMYK JPEGs store the inks inverted; libjpeg hands them through as
// they are stored. Without a profile, this plain conversion is all there is.
void cmykRowToRgb(const uint8_t *cmyk, uint8_t *rgb, int width)
{
    for (int x = 0; x < width; ++x, cmyk += 4, rgb += 3) {
        const unsigned k = cmyk[3];
        rgb[0] = static_cast<uint8_t>(cmyk[0] * k / 255);
        rgb[1] = static_cast<uint8_t>(cmyk[1] * k / 255);
        rgb[2] = static_cast<uint8_t>(cmyk[2] * k / 255);
    }
}

bool startsWith(const jpeg_saved_marker_ptr m, const char *id, size_t n)
{
    return m->data_length >= n && std::memcmp(m->data, id, n) == 0;
}

void readMarkers(j_decompress_ptr cinfo, ImageMetadata &meta)
{
    for (jpeg_saved_marker_ptr m = cinfo->marker_list; m; m = m->next) {
        if (m->marker == JPEG_APP0 + 1 && meta.exif.empty() && startsWith(m, kExifId, kExifIdSize)) {
            meta.exif.assign(m->data + kExifIdSize, m->data + m->data_length);
        } else if (m->marker == JPEG_APP0 + 13) {
            meta.iptc.assign(m->data, m->data + m->data_length);
        } else if (m->marker == JPEG_COM) {
            meta.comments.emplace_back(reinterpret_cast<const char *>(m->data), m->data_length);
        }
    }
    meta.orientation = exifOrientation(meta.exif);
}

// The conversion of a CMYK picture to sRGB through its own profile.
struct CmykTransform
{
    cmsHPROFILE cmyk = nullptr;
    cmsHPROFILE srgb = nullptr;
    cmsHTRANSFORM transform = nullptr;
    CmykTransform() = default;
    ~CmykTransform()
    {
        if (transform)
            cmsDeleteTransform(transform);
        if (srgb)
            cmsCloseProfile(srgb);
        if (cmyk)
            cmsCloseProfile(cmyk);
    }
    CmykTransform(const CmykTransform &) = delete;
    CmykTransform &operator=(const CmykTransform &) = delete;

    // False when the profile is not a CMYK profile Little CMS can use.
    bool open(const std::vector<uint8_t> &icc, bool inverted)
    {
        cmyk = cmsOpenProfileFromMem(icc.data(), static_cast<cmsUInt32Number>(icc.size()));
        if (!cmyk || cmsGetColorSpace(cmyk) != cmsSigCmykData)
            return false;
        srgb = cmsCreate_sRGBProfile();
        if (!srgb)
            return false;
        // Relative colorimetric, as ImageMagick's -profile converts: the
        // inks as they print, the paper white as the screen's white.
        transform = cmsCreateTransform(cmyk, inverted ? TYPE_CMYK_8_REV : TYPE_CMYK_8, srgb, TYPE_RGB_8,
                                       INTENT_RELATIVE_COLORIMETRIC, 0);
        return transform != nullptr;
    }
};

enum class RunResult { Ok, LibraryError, TooLarge };

// What libjpeg's scaling can make of a picture: M/8 for M = 8 down to 1.
std::vector<detail::ScaledSize> jpegScales(uint64_t w, uint64_t h)
{
    std::vector<detail::ScaledSize> sizes;
    for (uint64_t m = 8; m >= 1; --m)
        sizes.push_back({(w * m + 7) / 8, (h * m + 7) / 8});
    return sizes;
}

RunResult runJpegDecode(JpegDecoder &d, const uint8_t *data, size_t size, const DecodeSize &target, Image &out,
                        std::vector<uint8_t> &cmykRow, CmykTransform &colour)
{
    if (setjmp(d.err.jump))
        return RunResult::LibraryError;
    jpeg_create_decompress(&d.cinfo);
    d.cinfo.progress = &d.progress;
    jpeg_mem_src(&d.cinfo, data, static_cast<unsigned long>(size));
    jpeg_save_markers(&d.cinfo, JPEG_APP0 + 1, 0xffff);
    jpeg_save_markers(&d.cinfo, JPEG_APP0 + 2, 0xffff);
    jpeg_save_markers(&d.cinfo, JPEG_APP0 + 13, 0xffff);
    jpeg_save_markers(&d.cinfo, JPEG_COM, 0xffff);
    jpeg_read_header(&d.cinfo, TRUE);
    const uint64_t w = d.cinfo.image_width;
    const uint64_t h = d.cinfo.image_height;
    if (w == 0 || h == 0)
        return RunResult::TooLarge;
    // Several scans: libjpeg keeps every coefficient of the full size.
    if (jpeg_has_multiple_scans(&d.cinfo) && w * h > maxImagePixels())
        return RunResult::TooLarge;
    readMarkers(&d.cinfo, out.meta);
    const int scale = detail::chooseReduction(jpegScales(w, h), target, out.meta.orientation >= 5);
    if (scale < 0)
        return RunResult::TooLarge;
    d.cinfo.scale_num = static_cast<unsigned>(8 - scale);
    d.cinfo.scale_denom = 8;
    JOCTET *icc = nullptr;
    unsigned int iccSize = 0;
    if (jpeg_read_icc_profile(&d.cinfo, &icc, &iccSize) && icc) {
        out.meta.icc.assign(icc, icc + iccSize);
        std::free(icc);
    }
    const bool cmyk = d.cinfo.jpeg_color_space == JCS_CMYK || d.cinfo.jpeg_color_space == JCS_YCCK;
    const bool gray = d.cinfo.jpeg_color_space == JCS_GRAYSCALE;
    if (cmyk) {
        // Photoshop (which writes the Adobe marker) stores the inks inverted.
        if (!out.meta.icc.empty())
            colour.open(out.meta.icc, d.cinfo.saw_Adobe_marker);
        // A CMYK profile does not describe the RGB result.
        out.meta.icc.clear();
    }
    d.cinfo.out_color_space = cmyk ? JCS_CMYK : gray ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_start_decompress(&d.cinfo);
    out.width = static_cast<int>(d.cinfo.output_width);
    out.height = static_cast<int>(d.cinfo.output_height);
    if (scale > 0) {
        out.fileWidth = static_cast<int>(w);
        out.fileHeight = static_cast<int>(h);
    }
    out.channels = gray ? 1 : 3;
    out.format = gray ? PixelFormat::Gray256 : PixelFormat::TrueColor;
    if (cmyk)
        cmykRow.resize(static_cast<size_t>(out.width) * 4);
    detail::RowSink sink(out);
    while (d.cinfo.output_scanline < d.cinfo.output_height) {
        const int y = static_cast<int>(d.cinfo.output_scanline);
        JSAMPROW row = cmyk ? cmykRow.data() : sink.row(y);
        if (jpeg_read_scanlines(&d.cinfo, &row, 1) != 1)
            break;
        if (cmyk && colour.transform)
            cmsDoTransform(colour.transform, cmykRow.data(), sink.row(y), static_cast<cmsUInt32Number>(out.width));
        else if (cmyk)
            cmykRowToRgb(cmykRow.data(), sink.row(y), out.width);
    }
    jpeg_finish_decompress(&d.cinfo);
    return RunResult::Ok;
}

// A destination that grows a malloc'd buffer owned by the encoder object.
struct JpegDestination
{
    jpeg_destination_mgr pub;
    uint8_t *buffer = nullptr;
    size_t capacity = 0;
    size_t length = 0;
};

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

boolean jpegEmptyOutput(j_compress_ptr cinfo)
{
    auto *dest = reinterpret_cast<JpegDestination *>(cinfo->dest);
    const size_t used = dest->capacity;
    auto *grown = static_cast<uint8_t *>(std::realloc(dest->buffer, dest->capacity * 2));
    if (!grown)
        ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 1);
    dest->buffer = grown;
    dest->capacity *= 2;
    dest->pub.next_output_byte = dest->buffer + used;
    dest->pub.free_in_buffer = dest->capacity - used;
    return TRUE;
}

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
    ~JpegEncoder()
    {
        jpeg_destroy_compress(&cinfo);
        std::free(dest.buffer);
    }
    JpegEncoder(const JpegEncoder &) = delete;
    JpegEncoder &operator=(const JpegEncoder &) = delete;
};

// The segments a written copy carries, prepared before libjpeg runs (no
// allocation may happen between setjmp and the library's calls).
struct JpegSegments
{
    std::vector<uint8_t> exif; // with its "Exif\0\0" identifier
    const ImageMetadata *meta = nullptr;
};

constexpr size_t kMaxSegment = 65533;

bool runJpegEncode(JpegEncoder &e, const Image &image, int quality, const JpegSegments &segments,
                   std::vector<uint8_t> &rowBuffer)
{
    if (setjmp(e.err.jump))
        return false;
    jpeg_create_compress(&e.cinfo);
    e.cinfo.dest = &e.dest.pub;
    const bool gray = image.channels == 1;
    e.cinfo.image_width = static_cast<JDIMENSION>(image.width);
    e.cinfo.image_height = static_cast<JDIMENSION>(image.height);
    e.cinfo.input_components = gray ? 1 : 3;
    e.cinfo.in_color_space = gray ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&e.cinfo);
    jpeg_set_quality(&e.cinfo, quality, TRUE);
    // Full-resolution chroma: every component sampled 1 x 1.
    for (int c = 0; c < e.cinfo.num_components; ++c) {
        e.cinfo.comp_info[c].h_samp_factor = 1;
        e.cinfo.comp_info[c].v_samp_factor = 1;
    }
    e.cinfo.optimize_coding = TRUE;
    // EXIF wants its segment right after the start of the file.
    if (!segments.exif.empty())
        e.cinfo.write_JFIF_header = FALSE;
    jpeg_start_compress(&e.cinfo, TRUE);
    const ImageMetadata &meta = *segments.meta;
    if (!segments.exif.empty())
        jpeg_write_marker(&e.cinfo, JPEG_APP0 + 1, segments.exif.data(), static_cast<unsigned>(segments.exif.size()));
    if (!meta.icc.empty())
        jpeg_write_icc_profile(&e.cinfo, meta.icc.data(), static_cast<unsigned>(meta.icc.size()));
    if (!meta.iptc.empty() && meta.iptc.size() <= kMaxSegment)
        jpeg_write_marker(&e.cinfo, JPEG_APP0 + 13, meta.iptc.data(), static_cast<unsigned>(meta.iptc.size()));
    for (const std::string &comment : meta.comments) {
        if (comment.size() <= kMaxSegment)
            jpeg_write_marker(&e.cinfo, JPEG_COM, reinterpret_cast<const JOCTET *>(comment.data()),
                              static_cast<unsigned>(comment.size()));
    }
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
            row = const_cast<uint8_t *>(src);
        }
        jpeg_write_scanlines(&e.cinfo, &row, 1);
    }
    jpeg_finish_compress(&e.cinfo);
    return true;
}

uint16_t be16(const uint8_t *p)
{
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

} // namespace

ImageHeader readJpegHeader(const uint8_t *data, size_t size)
{
    if (!data || size < 4 || data[0] != 0xff || data[1] != 0xd8)
        throw ImageError("Not a JPEG file.");
    ImageHeader header;
    size_t pos = 2;
    while (pos + 4 <= size) {
        if (data[pos] != 0xff) {
            ++pos; // stray bytes before a marker, as libjpeg allows
            continue;
        }
        const uint8_t marker = data[pos + 1];
        if (marker == 0xff) {
            ++pos; // fill byte
            continue;
        }
        if (marker == 0xd8 || marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7)) {
            pos += 2;
            continue;
        }
        if (marker == 0xd9 || marker == 0xda)
            break; // no frame header before the image data
        const size_t length = be16(data + pos + 2);
        if (length < 2 || pos + 2 + length > size)
            break;
        const uint8_t *seg = data + pos + 4;
        const size_t segSize = length - 2;
        const bool sof = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        if (marker == 0xe1 && segSize > kExifIdSize && std::memcmp(seg, kExifId, kExifIdSize) == 0) {
            header.orientation = exifOrientation(std::vector<uint8_t>(seg + kExifIdSize, seg + segSize));
        } else if (sof) {
            if (segSize < 5)
                break;
            header.height = be16(seg + 1);
            header.width = be16(seg + 3);
            detail::checkDimensions(static_cast<uint64_t>(header.width), static_cast<uint64_t>(header.height));
            return header;
        }
        pos += 2 + length;
    }
    throw ImageError("The JPEG file has no frame header.");
}

Image decodeJpeg(const uint8_t *data, size_t size, const DecodeSize &target)
{
    if (!data || size == 0)
        throw ImageError("The JPEG file is empty.");
    CmykTransform colour;
    JpegDecoder decoder;
    Image image;
    std::vector<uint8_t> cmykRow;
    switch (runJpegDecode(decoder, data, size, target, image, cmykRow, colour)) {
    case RunResult::Ok:
        return image;
    case RunResult::TooLarge:
        checkSize(decoder.cinfo.image_width, decoder.cinfo.image_height);
        throw ImageError("The JPEG picture has no pixels.");
    case RunResult::LibraryError:
        break;
    }
    throw ImageError(decoder.err.message);
}

std::vector<uint8_t> encodeJpeg(const Image &image, int quality)
{
    if (image.empty())
        throw ImageError("An empty picture cannot be saved.");
    JpegSegments segments;
    segments.meta = &image.meta;
    const std::vector<uint8_t> exif = exifForWriting(image.meta.exif, image.meta.orientation, image.width, image.height);
    if (!exif.empty() && exif.size() + kExifIdSize <= kMaxSegment) {
        segments.exif.assign(kExifId, kExifId + kExifIdSize);
        segments.exif.insert(segments.exif.end(), exif.begin(), exif.end());
    }
    JpegEncoder encoder;
    std::vector<uint8_t> rowBuffer(static_cast<size_t>(image.width) * 3);
    if (!runJpegEncode(encoder, image, std::clamp(quality, 1, 100), segments, rowBuffer))
        throw ImageError(encoder.err.message);
    return std::vector<uint8_t>(encoder.dest.buffer, encoder.dest.buffer + encoder.dest.length);
}

} // namespace imagecodecs
