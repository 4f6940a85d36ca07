// GIF pictures are uploaded as they are; only their size is read.
#include "platform/images/ImageCodecs.h"
#include "platform/images/ImageCodecsInternal.h"

#include <cstring>

namespace imagecodecs {

ImageHeader readGifHeader(const uint8_t *data, size_t size)
{
    if (!data || size < 10 || (std::memcmp(data, "GIF87a", 6) != 0 && std::memcmp(data, "GIF89a", 6) != 0))
        throw ImageError("Not a GIF file.");
    ImageHeader header;
    header.width = data[6] | (data[7] << 8);
    header.height = data[8] | (data[9] << 8);
    detail::checkDimensions(static_cast<uint64_t>(header.width), static_cast<uint64_t>(header.height));
    return header;
}

} // namespace imagecodecs
