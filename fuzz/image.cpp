// The picture readers on arbitrary bytes: JPEG, PNG and TIFF (every page),
// picked by the file's signature; what decodes is written again by the PNG
// and TIFF writers and read back.
#include "platform/ImageCodecs.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

using namespace imagecodecs;

namespace {

void roundTrip(const Image &image)
{
    const std::vector<uint8_t> png = encodePng(image);
    const Image back = decodePng(png.data(), png.size());
    if (back.width != image.width || back.height != image.height)
        __builtin_trap();
    const std::vector<uint8_t> tiff = encodeTiff({&image}, TiffCompression{});
    decodeTiffPages(tiff.data(), tiff.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Small enough that a hostile header costs little, large enough for
    // the seeds.
    setMaxImagePixels(1u << 18);
    try {
        if (size >= 2 && data[0] == 0xff && data[1] == 0xd8) {
            roundTrip(decodeJpeg(data, size));
        } else if (size >= 8 && std::memcmp(data, "\x89PNG", 4) == 0) {
            roundTrip(decodePng(data, size));
        } else if (size >= 4 && (std::memcmp(data, "II*", 3) == 0 || std::memcmp(data, "MM\0*", 4) == 0)) {
            tiffPageCount(data, size);
            for (const Image &page : decodeTiffPages(data, size))
                roundTrip(page);
        }
    } catch (const ImageError &) {
    }
    return 0;
}
