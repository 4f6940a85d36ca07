#pragma once
// JPEG, PNG and TIFF pictures read and written through libjpeg, libpng and
// libtiff directly (Qt's image plugins are only used to show a picture).
//
// A picture is held expanded to 8 bits a sample: one channel for grey
// pictures, three for colour, four for colour with alpha. Its pixel format
// says what the picture is meant to be (black and white, 16 greys, a 256
// colour palette...), so that a writer can store it that way again.
//
// Every reader refuses pictures above maxImagePixels() before it allocates
// anything, so a small hostile header cannot make us reserve gigabytes.
// Errors are ImageError with the library's message.
#include <QString>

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

struct Image
{
    int width = 0;
    int height = 0;
    int channels = 0;  // 1 grey, 3 RGB, 4 RGBA
    PixelFormat format = PixelFormat::TrueColor;
    std::vector<uint8_t> pixels;  // rows top down, width * channels bytes each

    bool empty() const { return width <= 0 || height <= 0 || pixels.empty(); }
    size_t rowBytes() const { return static_cast<size_t>(width) * static_cast<size_t>(channels); }
    uint8_t *row(int y) { return pixels.data() + static_cast<size_t>(y) * rowBytes(); }
    const uint8_t *row(int y) const { return pixels.data() + static_cast<size_t>(y) * rowBytes(); }
    // A blank picture of this size; throws ImageError above the pixel limit.
    static Image blank(int width, int height, int channels, PixelFormat format);
};

class ImageError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The largest picture (width x height) a reader or blank() accepts.
size_t maxImagePixels();
void setMaxImagePixels(size_t pixels);

enum class FileKind { Unknown, Jpeg, Png, Tiff };
// By the extension of a file name (".jpg", ".JPEG", ".tif"...).
FileKind kindOfFileName(const QString &fileName);

Image decodeJpeg(const uint8_t *data, size_t size);
Image decodePng(const uint8_t *data, size_t size);
// The number of images (directories) of a TIFF file.
int tiffPageCount(const uint8_t *data, size_t size);
// Image `index` (from 0) of a TIFF file.
Image decodeTiff(const uint8_t *data, size_t size, int index);
// Every image of a TIFF file, in order.
std::vector<Image> decodeTiffPages(const uint8_t *data, size_t size);

std::vector<uint8_t> encodeJpeg(const Image &image, int quality);
std::vector<uint8_t> encodePng(const Image &image);

// libtiff's compression codes for the pages of a TIFF file by their pixel
// format. JPEG compression applies to true-colour and 256-grey pages only;
// other pages asking for it are stored with LZW.
struct TiffCompression
{
    uint16_t blackWhite = 4;  // CCITT group 4, the usual choice for scanned text
    uint16_t trueColor = 5;   // LZW: a document read page by page is not made lossy
    uint16_t other = 5;       // LZW
    int jpegQuality = 50;
    uint16_t forFormat(PixelFormat f) const;
};
std::vector<uint8_t> encodeTiff(const std::vector<const Image *> &pages, const TiffCompression &compression);

// Whole files. Reading picks the codec by the file name's extension; writing
// goes through a temporary file renamed into place, so a failed write never
// leaves half a picture under the name.
std::vector<uint8_t> readFileBytes(const QString &path);
void writeFileBytes(const QString &path, const std::vector<uint8_t> &bytes);
// The first image of a JPEG, PNG or TIFF file.
Image readImageFile(const QString &path);
// JPEG quality for pictures saved as JPEG files.
inline constexpr int kJpegFileQuality = 90;
void writeImageFile(const QString &path, const Image &image, const TiffCompression &compression = {});

} // namespace imagecodecs
