// Relative-URL fixing: the first line is the base URL, the rest the fragment.
#include "foundation/TagParser.h"
#include "foundation/UrlHelpers.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string input(reinterpret_cast<const char *>(data), size);
    const size_t nl = input.find('\n');
    const std::string base = nl == std::string::npos ? input : input.substr(0, nl);
    const std::string html = nl == std::string::npos ? std::string() : input.substr(nl + 1);

    RelativeUrlFixer::fixRelativeUrLs(base, html);
    if (RelativeUrlFixer::fixRelativeUrLs("", html) != html)
        abort();

    const std::string ref = html.substr(0, html.find('\n'));
    resolveUrl(base, ref);
    UrlInfo info(ref);
    const FoundTag tag = findTagAround(html, "<a", base.size());
    if (tag.start != std::string::npos && (tag.end <= tag.start || tag.end > html.size()))
        abort();
    // A marked tag is read whole: it ends with its ">".
    const std::string img = textBetween(html, "<img", ">");
    if (!img.empty() && img.back() != '>')
        abort();
    attributeValue(html, "<img", ">", "src=");
    return 0;
}
