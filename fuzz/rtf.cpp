// The RTF reader over arbitrary bytes, and the writer over the same bytes
// taken as HTML: its output must keep its groups balanced and stay 7-bit.
#include "foundation/Rtf.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string input(reinterpret_cast<const char *>(data), size);
    rtfToHtml(input);
    convertToHtml(input);

    const std::string rtf = htmlToRtf(input);
    int depth = 0;
    for (size_t i = 0; i < rtf.size(); ++i) {
        const auto c = static_cast<unsigned char>(rtf[i]);
        if (c >= 0x80)
            abort();
        if (c == '\\') {
            ++i;
        } else if (c == '{') {
            ++depth;
        } else if (c == '}' && --depth < 0) {
            abort();
        }
    }
    if (depth != 0)
        abort();
    rtfToHtml(rtf);
    return 0;
}
