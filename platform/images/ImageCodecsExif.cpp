// EXIF blocks: the orientation read, and the copy a written picture carries.
// The block is a small TIFF structure; every offset in it is checked against
// its size, since it comes from any file.
#include "platform/images/ImageCodecs.h"

#include <algorithm>
#include <cstring>

namespace imagecodecs {

namespace {

constexpr uint16_t kTagOrientation = 0x0112;
constexpr uint16_t kTagExifIfd = 0x8769;
constexpr uint16_t kTagGpsIfd = 0x8825;
constexpr uint16_t kTagPixelXDimension = 0xa002;
constexpr uint16_t kTagPixelYDimension = 0xa003;
constexpr uint16_t kTypeShort = 3;
constexpr uint16_t kTypeLong = 4;
// Each directory entry is 12 bytes: tag (2), type (2), count (4), then the value itself or an
// offset to it (4); the code below reads these at e, e + 2, e + 4 and e + 8.
constexpr size_t kEntrySize = 12;

// Works on the caller's vector by reference, so put16, put32 and clear change that buffer; both
// functions below hand it a copy of the EXIF block.
class TiffBlock
{
public:
    explicit TiffBlock(std::vector<uint8_t> &bytes)
        : m_b(bytes)
    {
        // At least 8 bytes are needed so that firstIfd() can read the offset at byte 4; any other
        // byte-order mark leaves the block invalid.
        if (m_b.size() >= 8 && std::memcmp(m_b.data(), "II*\0", 4) == 0)
            m_valid = true;
        else if (m_b.size() >= 8 && std::memcmp(m_b.data(), "MM\0*", 4) == 0)
            m_valid = m_bigEndian = true;
    }

    bool valid() const { return m_valid; }
    // Written as a subtraction after offset <= size so that offset + length cannot overflow: with
    // 100 bytes, offset 98 and length 4 give 4 <= 2, false.
    bool has(uint64_t offset, uint64_t length) const { return offset <= m_b.size() && length <= m_b.size() - offset; }

    // No bounds check here; callers keep reads inside ranges already passed through has() or
    // entries().
    uint16_t u16(size_t at) const
    {
        return m_bigEndian ? static_cast<uint16_t>((m_b[at] << 8) | m_b[at + 1])
                           : static_cast<uint16_t>(m_b[at] | (m_b[at + 1] << 8));
    }
    uint32_t u32(size_t at) const
    {
        return m_bigEndian ? (uint32_t{u16(at)} << 16) | u16(at + 2) : u16(at) | (uint32_t{u16(at + 2)} << 16);
    }
    void put16(size_t at, uint16_t v)
    {
        m_b[at + (m_bigEndian ? 0 : 1)] = static_cast<uint8_t>(v >> 8);
        m_b[at + (m_bigEndian ? 1 : 0)] = static_cast<uint8_t>(v);
    }
    void put32(size_t at, uint32_t v)
    {
        put16(at + (m_bigEndian ? 0 : 2), static_cast<uint16_t>(v >> 16));
        put16(at + (m_bigEndian ? 2 : 0), static_cast<uint16_t>(v));
    }

    // The directory at `offset`: its entry count, or -1 when it does not
    // fit the block.
    int entries(uint32_t offset) const
    {
        // An offset below 8 would overlap the header. The count, every entry and the 4-byte
        // next-directory offset must fit: 3 entries at offset 8 need 8 + 2 + 36 + 4 = 50 bytes.
        if (offset < 8 || !has(offset, 2))
            return -1;
        const int n = u16(offset);
        return has(offset + 2, static_cast<uint64_t>(n) * kEntrySize + 4) ? n : -1;
    }
    size_t entryAt(uint32_t ifd, int i) const { return ifd + 2 + static_cast<size_t>(i) * kEntrySize; }
    uint32_t firstIfd() const { return u32(4); }

    // The bytes of an entry's value when they lie outside the entry.
    bool outOfLine(size_t entry, uint32_t &offset, uint64_t &length) const
    {
        // Bytes per value for TIFF types 0 to 13; unknown types count as 1 byte. Values of 4 bytes
        // or fewer sit inside the entry, so those return false: type 5 with count 2 is 16 bytes,
        // out of line.
        static constexpr uint8_t sizes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4};
        const uint16_t type = u16(entry + 2);
        const uint64_t unit = type < sizeof sizes ? sizes[type] : 1;
        length = unit * u32(entry + 4);
        offset = u32(entry + 8);
        return length > 4;
    }

    // Ranges that do not fit the block are skipped silently, so offsets from a damaged block clear
    // nothing.
    void clear(uint64_t offset, uint64_t length)
    {
        if (has(offset, length))
            std::fill_n(m_b.begin() + static_cast<std::ptrdiff_t>(offset), length, uint8_t{0});
    }

    // Clears a directory with every value it points to.
    void clearIfd(uint32_t ifd)
    {
        const int n = entries(ifd);
        if (n < 0)
            return;
        for (int i = 0; i < n; ++i) {
            uint32_t off = 0;
            uint64_t len = 0;
            if (outOfLine(entryAt(ifd, i), off, len))
                clear(off, len);
        }
        clear(ifd, 2 + static_cast<uint64_t>(n) * kEntrySize + 4);
    }

private:
    std::vector<uint8_t> &m_b;
    bool m_valid = false;
    bool m_bigEndian = false;
};

} // namespace

int exifOrientation(const std::vector<uint8_t> &exif)
{
    std::vector<uint8_t> copy = exif;
    TiffBlock block(copy);
    if (!block.valid())
        return 1;
    const uint32_t ifd0 = block.firstIfd();
    const int n = block.entries(ifd0);
    for (int i = 0; i < n; ++i) {
        const size_t e = block.entryAt(ifd0, i);
        // A SHORT value sits in the first two bytes of the value field in either byte order.
        if (block.u16(e) == kTagOrientation && block.u16(e + 2) == kTypeShort) {
            const int o = block.u16(e + 8);
            return o >= 1 && o <= 8 ? o : 1;
        }
    }
    return 1;
}

std::vector<uint8_t> exifForWriting(const std::vector<uint8_t> &exif, int orientation, int width, int height)
{
    std::vector<uint8_t> out = exif;
    TiffBlock block(out);
    if (!block.valid())
        return {};
    const uint32_t ifd0 = block.firstIfd();
    int n = block.entries(ifd0);
    if (n < 0)
        return {};
    uint32_t exifIfd = 0;
    for (int i = 0; i < n;) {
        const size_t e = block.entryAt(ifd0, i);
        const uint16_t tag = block.u16(e);
        if (tag == kTagOrientation && block.u16(e + 2) == kTypeShort) {
            block.put16(e + 8, static_cast<uint16_t>(std::clamp(orientation, 1, 8)));
        } else if (tag == kTagExifIfd) {
            exifIfd = block.u32(e + 8);
        } else if (tag == kTagGpsIfd) {
            // The position where the photo was taken is not for the blog:
            // the directory's bytes are cleared and its entry taken out.
            block.clearIfd(block.u32(e + 8));
            // Uses the count before the removal: the entries after this one and the next-directory
            // offset move 12 bytes left, the freed tail is zeroed and the count drops, and i stays
            // put because the next entry is now at e. With 5 entries and GPS at index 2, 28 bytes
            // move and the count becomes 4.
            const size_t end = block.entryAt(ifd0, n) + 4; // with the next-directory offset
            std::memmove(out.data() + e, out.data() + e + kEntrySize, end - e - kEntrySize);
            block.clear(end - kEntrySize, kEntrySize);
            block.put16(ifd0, static_cast<uint16_t>(--n));
            continue;
        }
        ++i;
    }
    // The thumbnail directory shows the picture as it was.
    const size_t next = block.entryAt(ifd0, n);
    const uint32_t ifd1 = block.u32(next);
    const int n1 = block.entries(ifd1);
    if (n1 >= 0) {
        for (int i = 0; i < n1; ++i) {
            const size_t e = block.entryAt(ifd1, i);
            // JPEGInterchangeFormat and its length: the thumbnail's bytes.
            if (block.u16(e) == 0x0201) {
                for (int j = 0; j < n1; ++j) {
                    const size_t f = block.entryAt(ifd1, j);
                    if (block.u16(f) == 0x0202)
                        block.clear(block.u32(e + 8), block.u32(f + 8));
                }
            }
        }
        block.clearIfd(ifd1);
    }
    // The link to the thumbnail directory is zeroed even when that directory did not parse.
    block.put32(next, 0);
    // 0 means the first directory had no EXIF sub-directory entry.
    const int nx = exifIfd ? block.entries(exifIfd) : -1;
    for (int i = 0; i < nx; ++i) {
        const size_t e = block.entryAt(exifIfd, i);
        const uint16_t tag = block.u16(e);
        if (tag != kTagPixelXDimension && tag != kTagPixelYDimension)
            continue;
        const int value = tag == kTagPixelXDimension ? width : height;
        // A SHORT that cannot hold the new size, and any type besides SHORT and LONG, keeps its
        // old value.
        if (block.u16(e + 2) == kTypeShort && value <= 0xffff) {
            block.put16(e + 8, static_cast<uint16_t>(value));
        } else if (block.u16(e + 2) == kTypeLong) {
            block.put32(e + 8, static_cast<uint32_t>(value));
        }
    }
    return out;
}

} // namespace imagecodecs
