#pragma once
// Helpers shared by the format readers and writers of ImageCodecs*.cpp.
#include "platform/images/ImageCodecs.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace imagecodecs::detail {

// Throws ImageError for no pixels or more than maxImagePixels().
void checkSize(uint64_t width, uint64_t height);
// Throws ImageError for no pixels or a size no picture can have.
void checkDimensions(uint64_t width, uint64_t height);

// The size a reader decodes to, among the sizes it can make (largest
// first), as DecodeSize says; `turned` when the target is upright and the
// sizes are not (EXIF orientation 5 to 8). -1 when none fits
// maxImagePixels().
struct ScaledSize
{
    uint64_t width = 0;
    uint64_t height = 0;
};
int chooseReduction(const std::vector<ScaledSize> &sizes, const DecodeSize &target, bool turned);

// The distinct colours of a picture when there are at most `limit`: the
// palette (channels bytes an entry) and one index a pixel.
bool paletteOf(const Image &image, size_t limit, std::vector<uint8_t> &palette, std::vector<uint8_t> &indices);

// The pixel buffer of a picture being decoded, grown as rows arrive: a
// stream that claims a large size but ends early costs only what it held.
// Growth doubles, so the buffer is copied a handful of times at most.
class RowSink
{
public:
    explicit RowSink(Image &image)
        : m_image(image)
    {}
    // The row to decode into; rows come in order from 0.
    uint8_t *row(int y);

private:
    Image &m_image;
};

// What a picture decoded row by row can be reduced to: 1/f for f = 1, 2,
// 3...; the steps stop where the result is a few pixels wide.
std::vector<ScaledSize> integerScales(uint64_t width, uint64_t height);

// Averages blocks of f x f decoded pixels into one, as the rows come: a
// picture stored larger than the limit costs one row of sums. `out` has
// its reduced size and channels set; rows go in through input() and add().
class RowReducer
{
public:
    RowReducer(Image &out, int storedWidth, int storedHeight, int factor);
    uint8_t *input() { return m_row.get(); }
    // Takes the stored row `y` (in order from 0) from input().
    void add(int y);

private:
    void flush(int outY);

    RowSink m_sink;
    Image &m_out;
    int m_storedWidth;
    int m_storedHeight;
    int m_factor;
    // Left uninitialised and set by the first pixel of each block: memory
    // is touched only as rows really decode, so a damaged file that claims
    // a huge width costs what it holds.
    std::unique_ptr<uint64_t[]> m_sums;
    std::unique_ptr<uint64_t[]> m_counts;
    std::unique_ptr<uint8_t[]> m_row;
};

// "II*\0" or "MM\0*" followed by the first directory.
bool looksLikeTiff(const uint8_t *data, size_t size);

} // namespace imagecodecs::detail
