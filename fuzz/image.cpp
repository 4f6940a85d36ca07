// The picture readers on arbitrary bytes: JPEG, PNG, TIFF (every page) and
// the GIF header, picked by the file's signature. Headers are read alone
// first, as the image check does; pictures are decoded in full and reduced
// (as a resize reads them); what decodes is turned upright, and its
// EXIF block rewritten and written again by the JPEG, PNG and TIFF writers
// with everything it carries, then read back.
//
// Memory: run with at most 512 MB (set below, whatever the command line
// says); a small input that claims a large picture must fail early, not
// reserve what it claims.
#include "platform/images/ImageCodecs.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using namespace imagecodecs;

namespace {

void roundTrip(Image image)
{
    applyOrientation(image);
    exifForWriting(image.meta.exif, 1, image.width, image.height);
    const std::vector<uint8_t> png = encodePng(image);
    const Image back = decodePng(png.data(), png.size());
    if (back.width != image.width || back.height != image.height)
        __builtin_trap();
    const std::vector<uint8_t> jpeg = encodeJpeg(image, 90);
    const Image jback = decodeJpeg(jpeg.data(), jpeg.size());
    if (jback.width != image.width || jback.height != image.height)
        __builtin_trap();
    const std::vector<uint8_t> tiff = encodeTiff({&image}, TiffCompression{});
    decodeTiffPages(tiff.data(), tiff.size());
}

template<typename F>
void quietly(F &&f)
{
    try {
        f();
    } catch (const ImageError &) {
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // The limit is the target's own: libFuzzer reads flags after this call,
    // the last one of a name counting.
    static std::vector<char *> args;
    static char rss[] = "-rss_limit_mb=512";
    static char malloc[] = "-malloc_limit_mb=512";
    args.assign(*argv, *argv + *argc);
    args.push_back(rss);
    args.push_back(malloc);
    args.push_back(nullptr);
    *argc += 2;
    *argv = args.data();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Four million pixels: enough for a small file to claim far more than
    // it holds, little enough that one honest picture fits the limit.
    setMaxImagePixels(1u << 22);
    if (size >= 2 && data[0] == 0xff && data[1] == 0xd8) {
        quietly([&] { readJpegHeader(data, size); });
        quietly([&] { roundTrip(decodeJpeg(data, size)); });
        quietly([&] { roundTrip(decodeJpeg(data, size, {64, 48})); });
    } else if (size >= 8 && std::memcmp(data, "\x89PNG", 4) == 0) {
        quietly([&] { readPngHeader(data, size); });
        quietly([&] { roundTrip(decodePng(data, size)); });
        quietly([&] { roundTrip(decodePng(data, size, {64, 48})); });
    } else if (size >= 4 && (std::memcmp(data, "II*", 3) == 0 || std::memcmp(data, "MM\0*", 4) == 0)) {
        quietly([&] { readTiffHeader(data, size); });
        quietly([&] { exifOrientation(std::vector<uint8_t>(data, data + size)); });
        quietly([&] { exifForWriting(std::vector<uint8_t>(data, data + size), 1, 10, 10); });
        quietly([&] {
            tiffPageCount(data, size);
            for (Image &page : decodeTiffPages(data, size))
                roundTrip(std::move(page));
        });
        quietly([&] { roundTrip(decodeTiff(data, size, 0, {64, 48})); });
    } else if (size >= 6 && std::memcmp(data, "GIF8", 4) == 0) {
        quietly([&] { readGifHeader(data, size); });
    }
    return 0;
}
