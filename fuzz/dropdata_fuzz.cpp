// The dropped-data extraction on arbitrary drops: every format of a drop comes
// from another program. Input layout: one flag byte (bit 0: a bitmap is
// offered), then the ANSI text, Unicode text, rich text, URL, URL title and
// the file list (paths separated by LF), separated by NUL bytes.
#include "foundation/DropData.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace {

std::string_view nextField(std::string_view &rest)
{
    const size_t end = rest.find('\0');
    const std::string_view field = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    return field;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    std::string_view rest(reinterpret_cast<const char *>(data) + 1, size - 1);
    DroppedFormats f;
    f.hasBitmap = (data[0] & 1) != 0;
    f.ansiText = nextField(rest);
    f.unicodeText = nextField(rest);
    f.richText = nextField(rest);
    f.url = nextField(rest);
    f.urlTitle = nextField(rest);
    for (std::string_view files = nextField(rest); !files.empty();) {
        const size_t lf = files.find('\n');
        f.files.emplace_back(files.substr(0, lf));
        files = lf == std::string_view::npos ? std::string_view() : files.substr(lf + 1);
    }
    // A cache that knows the files below /cache/, so the image rule that asks
    // it is reached too.
    const UrlCacheLookup lookup = [](const std::string &file) {
        return file.rfind("/cache/", 0) == 0 ? "http://img.example" + file : std::string();
    };
    try {
        const DroppedItem item = extractDroppedData(f, lookup);
        if (item.title.find('\r') != std::string::npos)
            __builtin_trap();
        if (item.itemType == itHTML && item.content.rfind("<HTML><HEAD></HEAD><BODY>", 0) != 0)
            __builtin_trap();
        if (item.itemType == itImageLink && item.itemURL.empty())
            __builtin_trap();
        // An address inside a mail program is never collected as a link or
        // an image address.
        if ((item.itemType == itHyperlink || item.itemType == itImageLink) && isMailProgramAddress(item.itemURL))
            __builtin_trap();
    } catch (const DropDataError &) {
        // Refused drops: an image without URL, a malformed clipboard header.
    } catch (const std::exception &) {
        // The rich-text reader refusing its input.
    }
    return 0;
}
