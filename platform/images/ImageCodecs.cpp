/*
 * Reads, decodes, turns and writes picture files, choosing the codec from the file name's
 * extension. A read goes through readFileBytes, then a decoder chosen by kind, wrapped in
 * decodeNamed so its errors name the file, then applyOrientation to make the pixels upright. A
 * process-wide pixel limit, read and set atomically, bounds what checkSize accepts and what
 * chooseReduction picks. The detail helpers let decoders pick an integer reduction, average stored
 * rows into it through RowReducer, and grow their pixel buffer row by row through RowSink.
 */
#include "platform/images/ImageCodecs.h"
#include "platform/images/ImageCodecsInternal.h"

#include "platform/text/Cp1252.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <unordered_map>

namespace imagecodecs {

namespace {

// Atomic so any thread may set or read it; 1 << 26 is 67,108,864 pixels.
std::atomic<size_t> g_maxPixels{size_t{1} << 26}; // 8192 x 8192

[[noreturn]] void unsupported(const QString &path)
{
    throw ImageError("Graphic files of " + cp1252::fromUnicode(QFileInfo(path).suffix().toUpper())
                         + " format are not supported or not registered",
                     ImageError::Kind::Other);
}

// Runs a decoder on a file's bytes; its errors name the file.
template<typename Decode>
auto decodeNamed(const QString &path, Decode decode)
{
    try {
        return decode();
    } catch (const ImageError &e) {
        // Keeps the error's kind and dimensions and replaces only its text with fileErrorText's.
        throw ImageError(fileErrorText(path, e), e.kind(), e.width(), e.height());
    }
}

// "67.1": a number of pixels in megapixels, rounded down to a tenth.
std::string megapixels(uint64_t pixels)
{
    // Example: 67,108,864 pixels give 671 tenths, so "67" plus ".1"; 2,000,000 gives 20 tenths and
    // just "2", with no decimal point.
    const uint64_t tenths = pixels / 100000;
    return std::to_string(tenths / 10) + (tenths % 10 ? "." + std::to_string(tenths % 10) : std::string());
}

} // namespace

namespace detail {

void checkDimensions(uint64_t width, uint64_t height)
{
    // Zero in either dimension is always refused; the bound 0x7fffffff keeps each side within the
    // int range that Image's width and height use.
    if (width == 0 || height == 0)
        throw ImageError("The picture has no pixels.");
    if (width > 0x7fffffffu || height > 0x7fffffffu)
        throw ImageError("The picture is too large (" + std::to_string(width) + " x " + std::to_string(height)
                             + " pixels).",
                         ImageError::Kind::TooLarge, width, height);
}

void checkSize(uint64_t width, uint64_t height)
{
    checkDimensions(width, height);
    // With both sides at most 0x7fffffff the product fits in 64 bits, so this comparison cannot
    // wrap.
    if (width * height > maxImagePixels())
        throw ImageError("The picture is too large (" + std::to_string(width) + " x " + std::to_string(height)
                             + " pixels).",
                         ImageError::Kind::TooLarge, width, height);
}

int chooseReduction(const std::vector<ScaledSize> &sizes, const DecodeSize &target, bool turned)
{
    // When the picture will be turned, the target's minimums are swapped to match the stored axes;
    // negative minimums count as 0.
    const uint64_t minWidth = static_cast<uint64_t>(std::max(turned ? target.minHeight : target.minWidth, 0));
    const uint64_t minHeight = static_cast<uint64_t>(std::max(turned ? target.minWidth : target.minHeight, 0));
    int largestFit = -1;
    int chosen = -1;
    for (size_t i = 0; i < sizes.size(); ++i) {
        const ScaledSize &s = sizes[i];
        // With sizes in decreasing order, as integerScales makes them, largestFit is the first
        // size within the pixel limit and chosen ends as the last, smallest, one still meeting
        // both minimums; if none meets them the largest that fits is used, and -1 comes back when
        // none fits.
        if (s.width == 0 || s.height == 0 || s.width * s.height > maxImagePixels())
            continue;
        if (largestFit < 0)
            largestFit = static_cast<int>(i);
        if (s.width >= minWidth && s.height >= minHeight)
            chosen = static_cast<int>(i);
    }
    return chosen >= 0 ? chosen : largestFit;
}

bool paletteOf(const Image &image, size_t limit, std::vector<uint8_t> &palette, std::vector<uint8_t> &indices)
{
    std::unordered_map<uint32_t, uint8_t> seen;
    const size_t count = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
    const int ch = image.channels;
    indices.resize(count);
    palette.clear();
    for (size_t i = 0; i < count; ++i) {
        const uint8_t *p = image.pixels.data() + i * static_cast<size_t>(ch);
        // Each channel byte is shifted into the key, so pixels with the same bytes share one
        // palette entry.
        uint32_t key = 0;
        for (int c = 0; c < ch; ++c)
            key = (key << 8) | p[c];
        auto it = seen.find(key);
        if (it == seen.end()) {
            // One colour more than limit ends the scan with false, leaving palette and indices
            // partly filled; indices are given in order of first appearance.
            if (seen.size() == limit)
                return false;
            it = seen.emplace(key, static_cast<uint8_t>(seen.size())).first;
            palette.insert(palette.end(), p, p + ch);
        }
        indices[i] = it->second;
    }
    return true;
}

uint8_t *RowSink::row(int y)
{
    const size_t rowBytes = m_image.rowBytes();
    const size_t needed = (static_cast<size_t>(y) + 1) * rowBytes;
    // The buffer grows lazily, to at least the requested row's end, doubling, never below 1 MiB
    // and never beyond the whole image. With 3000-byte rows and 10000 rows, row 0 grows it to
    // 1,048,576 bytes and row 349 to 2,097,152. A pointer from an earlier call may move when a
    // later call grows the buffer.
    if (needed > m_image.pixels.size()) {
        const size_t full = rowBytes * static_cast<size_t>(m_image.height);
        const size_t grown = std::min(full, std::max({needed, m_image.pixels.size() * 2, size_t{1} << 20}));
        m_image.pixels.reserve(grown);
        m_image.pixels.resize(grown);
    }
    return m_image.pixels.data() + static_cast<size_t>(y) * rowBytes;
}

std::vector<ScaledSize> integerScales(uint64_t width, uint64_t height)
{
    std::vector<ScaledSize> sizes;
    // One size per factor f from 1 to 1024, sides rounded up, stopping once both sides would fall
    // below 8; factor 1 is always kept, and index i stands for factor i + 1. For 100 × 20, factor
    // 14 gives 8 × 2 and is the last, since factor 15 gives 7 × 2.
    for (uint64_t f = 1; f <= 1024 && (f == 1 || (width + f - 1) / f >= 8 || (height + f - 1) / f >= 8); ++f)
        sizes.push_back({(width + f - 1) / f, (height + f - 1) / f});
    return sizes;
}

RowReducer::RowReducer(Image &out, int storedWidth, int storedHeight, int factor)
    : m_sink(out)
    , m_out(out)
    , m_storedWidth(storedWidth)
    , m_storedHeight(storedHeight)
    , m_factor(factor)
    , m_sums(new uint64_t[static_cast<size_t>(out.width) * static_cast<size_t>(out.channels)])
    , m_counts(new uint64_t[static_cast<size_t>(out.width)])
    , m_row(new uint8_t[static_cast<size_t>(storedWidth) * static_cast<size_t>(out.channels)])
{}

void RowReducer::add(int y)
{
    const size_t ch = static_cast<size_t>(m_out.channels);
    // Stored row y feeds output row y / factor and stored column x output column x / factor; a
    // block's sums are reset at its first row and column, so each output pixel averages up to
    // factor × factor stored pixels.
    const bool firstRow = y % m_factor == 0;
    for (int x = 0; x < m_storedWidth; ++x) {
        const uint8_t *p = m_row.get() + static_cast<size_t>(x) * ch;
        const size_t o = static_cast<size_t>(x / m_factor);
        uint64_t *sum = m_sums.get() + o * ch;
        if (firstRow && x % m_factor == 0) {
            std::fill(sum, sum + ch, 0);
            m_counts[o] = 0;
        }
        if (ch == 4) {
            // Colour weighted by alpha: a transparent pixel's colour, which
            // nobody sees, does not bleed into the average.
            for (size_t c = 0; c < 3; ++c)
                sum[c] += uint64_t{p[3]} * p[c];
            sum[3] += p[3];
        } else {
            for (size_t c = 0; c < ch; ++c)
                sum[c] += p[c];
        }
        ++m_counts[o];
    }
    // A band is flushed after its last stored row, or at the image's last row when the height is
    // not a multiple of the factor, so a partial band at the bottom still gets its output row.
    if ((y + 1) % m_factor == 0 || y + 1 == m_storedHeight)
        flush(y / m_factor);
}

void RowReducer::flush(int outY)
{
    const size_t ch = static_cast<size_t>(m_out.channels);
    uint8_t *dst = m_sink.row(outY);
    for (size_t x = 0; x < static_cast<size_t>(m_out.width); ++x) {
        const uint64_t *sum = m_sums.get() + x * ch;
        const uint64_t n = std::max<uint64_t>(m_counts[x], 1);
        for (size_t c = 0; c < ch; ++c) {
            // With four channels, colour is divided by the sum of alpha and alpha by the pixel
            // count, both rounded to nearest. An opaque red pixel and a fully transparent blue one
            // give red 255*255/255 = 255, blue 0 and alpha (255 + 1) / 2 = 128; a block with no
            // alpha at all gets colour 0.
            const uint64_t divisor = ch == 4 && c < 3 ? sum[3] : n;
            dst[x * ch + c] = static_cast<uint8_t>(divisor ? (sum[c] + divisor / 2) / divisor : 0);
        }
    }
}

bool looksLikeTiff(const uint8_t *data, size_t size)
{
    // The markers of the two byte orders in TIFF's 8-byte header; shorter data is never taken as
    // TIFF.
    return size >= 8 && (std::memcmp(data, "II*\0", 4) == 0 || std::memcmp(data, "MM\0*", 4) == 0);
}

} // namespace detail

bool isGrayFormat(PixelFormat f)
{
    return f == PixelFormat::BlackWhite || f == PixelFormat::Gray16 || f == PixelFormat::Gray256;
}

Image Image::blank(int width, int height, int channels, PixelFormat format)
{
    // Negative sizes count as 0 and so throw; the check runs before any allocation, and the pixels
    // start as zeros.
    detail::checkSize(static_cast<uint64_t>(std::max(width, 0)), static_cast<uint64_t>(std::max(height, 0)));
    Image image;
    image.width = width;
    image.height = height;
    image.channels = channels;
    image.format = format;
    image.pixels.assign(image.rowBytes() * static_cast<size_t>(height), 0);
    return image;
}

size_t maxImagePixels()
{
    return g_maxPixels.load();
}
void setMaxImagePixels(size_t pixels)
{
    g_maxPixels.store(pixels);
}

FileKind kindOfFileName(const QString &fileName)
{
    const QString ext = QFileInfo(fileName).suffix().toLower();
    if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg") || ext == QLatin1String("jpe"))
        return FileKind::Jpeg;
    if (ext == QLatin1String("png"))
        return FileKind::Png;
    if (ext == QLatin1String("tif") || ext == QLatin1String("tiff"))
        return FileKind::Tiff;
    if (ext == QLatin1String("gif"))
        return FileKind::Gif;
    return FileKind::Unknown;
}

void applyOrientation(Image &image)
{
    const int o = image.meta.orientation;
    // Reset first, so the pixels are turned at most once however often this runs; values outside
    // 2..8 leave them as they are.
    image.meta.orientation = 1;
    if (o < 2 || o > 8 || image.empty())
        return;
    const int w = image.width;
    const int h = image.height;
    const size_t ch = static_cast<size_t>(image.channels);
    // Values 5 to 8 swap the axes, and for each output pixel (u, v) the source pixel (x, y) is
    // found. With orientation 6 on a 4 × 3 picture the output is 3 × 4 and its top-left pixel
    // comes from source (0, 2), the bottom-left, turning it clockwise.
    const bool swap = o >= 5;
    Image out;
    out.width = swap ? h : w;
    out.height = swap ? w : h;
    out.channels = image.channels;
    out.format = image.format;
    out.pixels.resize(image.pixels.size());
    for (int v = 0; v < out.height; ++v) {
        uint8_t *dst = out.row(v);
        for (int u = 0; u < out.width; ++u, dst += ch) {
            int x = u;
            int y = v;
            switch (o) {
            case 2:
                x = w - 1 - u;
                break;
            case 3:
                x = w - 1 - u;
                y = h - 1 - v;
                break;
            case 4:
                y = h - 1 - v;
                break;
            case 5:
                x = v;
                y = u;
                break;
            case 6:
                x = v;
                y = h - 1 - u;
                break;
            case 7:
                x = w - 1 - v;
                y = h - 1 - u;
                break;
            case 8:
                x = w - 1 - v;
                y = u;
                break;
            default:
                break;
            }
            std::memcpy(dst, image.row(y) + static_cast<size_t>(x) * ch, ch);
        }
    }
    image.width = out.width;
    image.height = out.height;
    // The file's own dimensions are swapped too, so they describe the turned picture.
    if (swap)
        std::swap(image.fileWidth, image.fileHeight);
    image.pixels = std::move(out.pixels);
}

std::string fileErrorText(const QString &path, const ImageError &error)
{
    const std::string name = cp1252::fromUnicode(QFileInfo(path).fileName());
    // TooLarge rebuilds the text from the dimensions and the current limit; Damaged puts the
    // file's name before the decoder's text; any other kind keeps the text as it is.
    switch (error.kind()) {
    case ImageError::Kind::TooLarge:
        return name + " is " + std::to_string(error.width()) + " \xD7 " + std::to_string(error.height())
               + " pixels; at most " + megapixels(maxImagePixels()) + " megapixels can be opened.";
    case ImageError::Kind::Damaged:
        return name + " is damaged: " + error.what();
    case ImageError::Kind::Other:
        break;
    }
    return error.what();
}

std::vector<uint8_t> readFileBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ImageError("Cannot open file \"" + cp1252::fromUnicode(path) + "\". "
                             + cp1252::fromUnicode(file.errorString()),
                         ImageError::Kind::Other);
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw ImageError("Cannot read file \"" + cp1252::fromUnicode(path) + "\". "
                             + cp1252::fromUnicode(file.errorString()),
                         ImageError::Kind::Other);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

void writeFileBytes(const QString &path, const std::vector<uint8_t> &bytes)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failure
    // leaves an existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)
        || file.write(reinterpret_cast<const char *>(bytes.data()), static_cast<qint64>(bytes.size()))
               != static_cast<qint64>(bytes.size())
        || !file.commit())
        throw ImageError("Cannot write file \"" + cp1252::fromUnicode(path) + "\". "
                             + cp1252::fromUnicode(file.errorString()),
                         ImageError::Kind::Other);
}

ImageHeader readImageHeader(const QString &path)
{
    const FileKind kind = kindOfFileName(path);
    if (kind == FileKind::Unknown)
        unsupported(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ImageError("Cannot open file \"" + cp1252::fromUnicode(path) + "\". "
                             + cp1252::fromUnicode(file.errorString()),
                         ImageError::Kind::Other);
    // The headers of a picture sit in its first bytes; a JPEG may put large
    // EXIF and profile segments before its frame header, and TIFF
    // directories may lie anywhere, so those read on when the start is not
    // enough.
    const auto parse = [kind, &path](const QByteArray &b) {
        return decodeNamed(path, [&] {
            const auto *d = reinterpret_cast<const uint8_t *>(b.constData());
            const auto n = static_cast<size_t>(b.size());
            switch (kind) {
            case FileKind::Jpeg:
                return readJpegHeader(d, n);
            case FileKind::Png:
                return readPngHeader(d, n);
            case FileKind::Gif:
                return readGifHeader(d, n);
            case FileKind::Tiff:
            case FileKind::Unknown:
                break;
            }
            return readTiffHeader(d, n);
        });
    };
    // The first 1 MiB is read; PNG and GIF headers are parsed from it alone, while for JPEG and
    // TIFF a failed parse is retried on the whole file unless the start already was all of it.
    const QByteArray start = file.read(1 << 20);
    if (file.atEnd() || kind == FileKind::Png || kind == FileKind::Gif)
        return parse(start);
    try {
        return parse(start);
    } catch (const ImageError &) {
        return parse(start + file.readAll());
    }
}

Image readImageFile(const QString &path, const DecodeSize &target)
{
    const FileKind kind = kindOfFileName(path);
    // GIF headers can be read, but GIF pixels are not decoded here.
    if (kind == FileKind::Unknown || kind == FileKind::Gif)
        unsupported(path);
    const std::vector<uint8_t> bytes = readFileBytes(path);
    Image image = decodeNamed(path, [&] {
        switch (kind) {
        case FileKind::Jpeg:
            return decodeJpeg(bytes.data(), bytes.size(), target);
        case FileKind::Png:
            return decodePng(bytes.data(), bytes.size(), target);
        default:
            break;
        }
        return decodeTiff(bytes.data(), bytes.size(), 0, target);
    });
    // Orientation is applied after decoding, so callers get upright pixels with orientation 1.
    applyOrientation(image);
    return image;
}

Image readTiffFile(const QString &path, int index)
{
    const std::vector<uint8_t> bytes = readFileBytes(path);
    return decodeNamed(path, [&] { return decodeTiff(bytes.data(), bytes.size(), index); });
}

std::vector<Image> readTiffFilePages(const QString &path)
{
    const std::vector<uint8_t> bytes = readFileBytes(path);
    return decodeNamed(path, [&] { return decodeTiffPages(bytes.data(), bytes.size()); });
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
        // Only TIFF uses the compression argument; the format comes from the extension, not from
        // the picture.
        writeFileBytes(path, encodeTiff({&image}, compression));
        return;
    case FileKind::Gif:
    case FileKind::Unknown:
        break;
    }
    unsupported(path);
}

} // namespace imagecodecs
