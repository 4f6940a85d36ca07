// The tag parser over arbitrary bytes: once with handlers that keep every
// token, where the document must come back unchanged apart from neutralised
// stray quotes, and once with handlers that replace tokens. The text
// functions built on reading tags run over the same bytes.
#include "foundation/HtmlText.h"
#include "foundation/TagParser.h"
#include "platform/Rtl.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string input(reinterpret_cast<const char *>(data), size);

    TTSPHTMLTagParser keep;
    keep.Lines = rtl::splitLines(input);
    size_t events = 0;
    keep.onTag = [&](TTSPHTMLTagParser &, const std::string &, std::vector<std::string> &params, std::string &raw,
                     size_t, size_t, TModifyType &) {
        ++events;
        std::vector<std::string> again;
        TTSPHTMLTagParser::SplitTag(TTSPHTMLTagParser::BuildTag(params), again);
        char q = 0;
        for (const std::string &p : params)
            TTSPHTMLTagParser::Quote(TTSPHTMLTagParser::Unquote(p, q), q, true);
        (void)raw;
    };
    keep.onBodyText = [&](TTSPHTMLTagParser &, std::string &, size_t, size_t, bool &) { ++events; };
    keep.onComment = keep.onBodyText;
    keep.Execute();
    const std::string before = rtl::joinLines(rtl::splitLines(input));
    const std::string after = rtl::joinLines(keep.Lines);
    if (before.size() != after.size())
        abort();
    for (size_t i = 0; i < before.size(); ++i)
        if (before[i] != after[i] && !(after[i] == '?' && (before[i] == '"' || before[i] == '\'')))
            abort();

    TTSPHTMLTagParser change;
    change.Lines = rtl::splitLines(input);
    const unsigned mode = size ? data[0] : 0;
    change.onTag = [&](TTSPHTMLTagParser &, const std::string &type, std::vector<std::string> &params,
                       std::string &raw, size_t, size_t, TModifyType &modified) {
        if (mode & 1) {
            params.push_back("x=\"1\"");
            modified = mtParams;
        } else if (mode & 2) {
            raw = type.empty() ? std::string("<") : "<" + type + ">";
            modified = mtRaw;
        }
    };
    change.onBodyText = [&](TTSPHTMLTagParser &, std::string &raw, size_t, size_t, bool &modified) {
        if (mode & 4) {
            raw += raw;
            modified = true;
        }
    };
    change.onComment = [&](TTSPHTMLTagParser &, std::string &raw, size_t, size_t, bool &modified) {
        raw.clear();
        modified = (mode & 8) != 0;
    };
    change.Execute();

    HtmlToText(input);
    HasHTMLTag(input);
    DeclareUtf8Charset(input);
    // Removing line breaks only ever removes or replaces them.
    const std::string joined = StripBodyLineBreaks(input);
    if (joined.size() > input.size())
        abort();
    if (input.find_first_of("\r\n") == std::string::npos && joined != input)
        abort();
    return 0;
}
