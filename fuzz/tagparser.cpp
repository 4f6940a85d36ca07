// The tag parser over arbitrary bytes: once with handlers that keep every
// token, where the document must come back unchanged apart from neutralised
// stray quotes, and once with handlers that replace tokens. The text
// functions built on reading tags run over the same bytes.
#include "foundation/HtmlText.h"
#include "foundation/TagParser.h"
#include "platform/text/StringUtils.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string input(reinterpret_cast<const char *>(data), size);

    HtmlTagParser keep;
    keep.lines = strings::splitLines(input);
    size_t events = 0;
    keep.onTag = [&](HtmlTagParser &, const std::string &, std::vector<std::string> &params, std::string &raw, size_t,
                     size_t, ModifyType &) {
        ++events;
        std::vector<std::string> again;
        HtmlTagParser::splitTag(HtmlTagParser::buildTag(params), again);
        char q = 0;
        for (const std::string &p : params)
            HtmlTagParser::quote(HtmlTagParser::unquote(p, q), q, true);
        (void) raw;
    };
    keep.onBodyText = [&](HtmlTagParser &, std::string &, size_t, size_t, bool &) { ++events; };
    keep.onComment = keep.onBodyText;
    keep.execute();
    const std::string before = strings::joinLines(strings::splitLines(input));
    const std::string after = strings::joinLines(keep.lines);
    if (before.size() != after.size())
        abort();
    for (size_t i = 0; i < before.size(); ++i)
        if (before[i] != after[i] && !(after[i] == '?' && (before[i] == '"' || before[i] == '\'')))
            abort();

    HtmlTagParser change;
    change.lines = strings::splitLines(input);
    const unsigned mode = size ? data[0] : 0;
    change.onTag = [&](HtmlTagParser &, const std::string &type, std::vector<std::string> &params, std::string &raw,
                       size_t, size_t, ModifyType &modified) {
        if (mode & 1) {
            params.push_back("x=\"1\"");
            modified = ModifyParams;
        } else if (mode & 2) {
            raw = type.empty() ? std::string("<") : "<" + type + ">";
            modified = ModifyRaw;
        }
    };
    change.onBodyText = [&](HtmlTagParser &, std::string &raw, size_t, size_t, bool &modified) {
        if (mode & 4) {
            raw += raw;
            modified = true;
        }
    };
    change.onComment = [&](HtmlTagParser &, std::string &raw, size_t, size_t, bool &modified) {
        raw.clear();
        modified = (mode & 8) != 0;
    };
    change.execute();

    htmlToText(input);
    hasHtmlTag(input);
    declareUtf8Charset(input);
    // Removing line breaks only ever removes or replaces them.
    const std::string joined = stripBodyLineBreaks(input);
    if (joined.size() > input.size())
        abort();
    if (input.find_first_of("\r\n") == std::string::npos && joined != input)
        abort();
    return 0;
}
