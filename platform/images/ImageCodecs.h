#pragma once
// JPEG, PNG and TIFF pictures read and written through libjpeg, libpng and
// libtiff directly (Qt's image plugins are only used to show a picture).
// Each format has its own source file; this header is the one entry.
//
// A picture is held expanded to 8 bits a sample: one channel for grey
// pictures, three for colour, four for colour with alpha. Its pixel format
// says what the picture is meant to be (black and white, 16 greys, a 256
// colour palette...), so that a writer can store it that way again.
//
// Memory: no reader holds a picture above maxImagePixels(). Pictures stored
// larger are read reduced where the format allows it a strip at a time: JPEG
// through libjpeg's scaled decoding (1/8 to 8/8), non-interlaced PNG and
// top-down TIFF strips or tiles (1/2, 1/3...). Others (progressive JPEG,
// interlaced PNG, a TIFF strip above the limit) are refused before anything
// is allocated. The readers grow the picture row by row as the data really
// decodes, so a small damaged file that claims a huge size costs what it
// holds, not what it claims.
// Errors are ImageError with the library's message; the file-level readers
// name the file (see ImageError).
//
// CMYK JPEG pictures with a CMYK colour profile are converted to sRGB
// through that profile (Little CMS); the result carries no profile.
#include <QString>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace imagecodecs {

// In the order (and with the codes) the Resize dialog lists them.
enum class PixelFormat : int {
    BlackWhite = 0,
    Gray16 = 1,
    Gray256 = 2,
    Color16 = 3,
    Color256 = 4,
    TrueColor = 5,
};
bool isGrayFormat(PixelFormat f);

// What a picture carries besides its pixels, and what a resized copy keeps:
// the colour profile, the camera's EXIF data (without the GPS position, see
// exifForWriting), IPTC captions, comments and PNG text.
struct PngText
{
    std::string key;
    std::string text;     // UTF-8 for iTXt chunks, Latin-1 otherwise
    int compression = -1; // libpng's PNG_TEXT_COMPRESSION_* / PNG_ITXT_COMPRESSION_*
};

struct ImageMetadata
{
    std::vector<uint8_t> icc;          // ICC profile (JPEG APP2, PNG iCCP)
    std::vector<uint8_t> exif;         // EXIF block as a TIFF structure ("II*\0" or "MM\0*")
    std::vector<uint8_t> iptc;         // JPEG APP13 (Photoshop resources), as stored
    std::vector<std::string> comments; // JPEG COM segments
    std::vector<PngText> texts;        // PNG tEXt, zTXt and iTXt chunks
    int srgbIntent = -1;               // PNG sRGB chunk, -1 when absent
    double gamma = 0.0;                // PNG gAMA, 0 when absent
    // The EXIF orientation (1 to 8) the pixels are stored in; 1 is upright.
    int orientation = 1;
};

struct Image
{
    int width = 0;
    int height = 0;
    // Set by a reader that gave the picture reduced: its size in the file
    // (as stored, turned like width and height). 0 otherwise.
    int fileWidth = 0;
    int fileHeight = 0;
    int channels = 0; // 1 grey, 3 RGB, 4 RGBA
    PixelFormat format = PixelFormat::TrueColor;
    std::vector<uint8_t> pixels; // rows top down, width * channels bytes each
    ImageMetadata meta;

    bool empty() const { return width <= 0 || height <= 0 || pixels.empty(); }
    bool reduced() const { return fileWidth > 0 && (fileWidth != width || fileHeight != height); }
    size_t rowBytes() const { return static_cast<size_t>(width) * static_cast<size_t>(channels); }
    uint8_t *row(int y) { return pixels.data() + static_cast<size_t>(y) * rowBytes(); }
    const uint8_t *row(int y) const { return pixels.data() + static_cast<size_t>(y) * rowBytes(); }
    // A blank picture of this size; throws ImageError above the pixel limit.
    static Image blank(int width, int height, int channels, PixelFormat format);
};

// The decoders throw Damaged errors with the library's reason and TooLarge
// errors with the picture's size; Other errors say all there is to say (a
// file that cannot be read, a codec library that cannot be loaded). The
// file-level readers (readImageFile, readImageHeader, readTiffFile,
// readTiffFilePages) turn the first two into texts that name the file:
// "photo.jpg is 12000 × 9000 pixels; at most 67.1 megapixels can be opened."
// and "photo.png is damaged: <reason>".
class ImageError : public std::runtime_error
{
public:
    enum class Kind { Damaged, TooLarge, Other };
    explicit ImageError(const std::string &what, Kind kind = Kind::Damaged, uint64_t width = 0, uint64_t height = 0)
        : std::runtime_error(what)
        , m_kind(kind)
        , m_width(width)
        , m_height(height)
    {}
    Kind kind() const { return m_kind; }
    uint64_t width() const { return m_width; }
    uint64_t height() const { return m_height; }

private:
    Kind m_kind;
    uint64_t m_width;
    uint64_t m_height;
};

// The largest picture (width x height) a reader or blank() holds.
size_t maxImagePixels();
void setMaxImagePixels(size_t pixels);

// How small a reader may make a picture that it can read reduced: the
// smallest reduction that is still at least minWidth x minHeight (upright,
// as the picture is seen) and holds at most maxImagePixels(); when no
// reduction is that large, the largest one that fits. The default asks for
// the full size, which only pictures above maxImagePixels() do not get.
struct DecodeSize
{
    int minWidth = INT_MAX;
    int minHeight = INT_MAX;
};

enum class FileKind { Unknown, Jpeg, Png, Tiff, Gif };
// By the extension of a file name (".jpg", ".JPEG", ".tif"...).
FileKind kindOfFileName(const QString &fileName);

Image decodeJpeg(const uint8_t *data, size_t size, const DecodeSize &target = {});
Image decodePng(const uint8_t *data, size_t size, const DecodeSize &target = {});
// The number of images (directories) of a TIFF file.
int tiffPageCount(const uint8_t *data, size_t size);
// Image `index` (from 0) of a TIFF file.
Image decodeTiff(const uint8_t *data, size_t size, int index, const DecodeSize &target = {});
// Every image of a TIFF file, in order.
std::vector<Image> decodeTiffPages(const uint8_t *data, size_t size);

// The size of a picture and its EXIF orientation, from the headers alone:
// nothing is decoded. Throws ImageError when the bytes are not a picture of
// that kind or it has no pixels; a size above the limit is reported, not
// refused (the picture may still be read reduced).
struct ImageHeader
{
    int width = 0; // as stored
    int height = 0;
    int orientation = 1; // EXIF, 1 to 8
    // The size as the picture is meant to be seen.
    int uprightWidth() const { return orientation >= 5 ? height : width; }
    int uprightHeight() const { return orientation >= 5 ? width : height; }
};
ImageHeader readJpegHeader(const uint8_t *data, size_t size);
ImageHeader readPngHeader(const uint8_t *data, size_t size);
ImageHeader readGifHeader(const uint8_t *data, size_t size);
ImageHeader readTiffHeader(const uint8_t *data, size_t size);
// By the file name's extension; reads only the first bytes it needs.
ImageHeader readImageHeader(const QString &path);

// Turns the pixels upright as their EXIF orientation asks (rotating and
// mirroring), and records orientation 1.
void applyOrientation(Image &image);

// The EXIF orientation (1 to 8) in an EXIF block; 1 when it has none.
int exifOrientation(const std::vector<uint8_t> &exif);
// The EXIF block as a written copy carries it: the orientation set to
// `orientation`, the pixel dimensions set to the copy's, the GPS directory
// and the thumbnail (which shows the old picture) removed and their bytes
// cleared. Empty when the block cannot be parsed.
std::vector<uint8_t> exifForWriting(const std::vector<uint8_t> &exif, int orientation, int width, int height);

// JPEG files are written with full colour resolution (4:4:4 chroma): the
// half-resolution chroma of 4:2:0 smears coloured edges and text.
std::vector<uint8_t> encodeJpeg(const Image &image, int quality);
// Palette pictures with at most 16 or 256 colours are written with a
// palette; everything else as 8-bit grey or true colour.
std::vector<uint8_t> encodePng(const Image &image);

// libtiff's compression codes for the pages of a TIFF file by their pixel
// format. JPEG compression applies to true-colour and 256-grey pages only;
// other pages asking for it are stored with LZW.
struct TiffCompression
{
    uint16_t blackWhite = 4; // CCITT group 4, the usual choice for scanned text
    uint16_t trueColor = 5;  // LZW: a document read page by page is not made lossy
    uint16_t other = 5;      // LZW
    int jpegQuality = 50;
    uint16_t forFormat(PixelFormat f) const;
};
std::vector<uint8_t> encodeTiff(const std::vector<const Image *> &pages, const TiffCompression &compression);

// Whole files. Reading picks the codec by the file name's extension; writing
// goes through a temporary file renamed into place, so a failed write never
// leaves half a picture under the name.
std::vector<uint8_t> readFileBytes(const QString &path);
void writeFileBytes(const QString &path, const std::vector<uint8_t> &bytes);
// The first image of a JPEG, PNG or TIFF file, turned upright; reduced to
// `target` where the format allows (see DecodeSize).
Image readImageFile(const QString &path, const DecodeSize &target = {});
// Image `index` (from 0) of a TIFF file, as it is stored.
Image readTiffFile(const QString &path, int index);
// Every image of a TIFF file, as stored.
std::vector<Image> readTiffFilePages(const QString &path);
// The text that names the file for an error of a decoder (see ImageError).
std::string fileErrorText(const QString &path, const ImageError &error);
// JPEG quality for pictures saved as JPEG files.
inline constexpr int kJpegFileQuality = 90;
void writeImageFile(const QString &path, const Image &image, const TiffCompression &compression = {});

} // namespace imagecodecs
