#pragma once
// Links and markup found in dropped content, blog addresses and uploaded file
// names: a lenient URL split, the resolution of relative references, form
// encoding, path helpers and case-insensitive searching for marked spans in
// markup. All texts are Windows-1252 byte strings; positions count from 0,
// and npos is "not found".
#include <string>
#include <string_view>

// One URL split into parts. The split is deliberately heuristic: it accepts
// backslash paths, "//host" references and addresses typed without a scheme
// ("myblog.example.com/xmlrpc.php" has a host), which a strict URL parser
// would reject or read differently.
class UrlInfo
{
public:
    UrlInfo() = default;
    explicit UrlInfo(const std::string &address);

    void clear();
    // Fills the parts from URL; never fails.
    void parse();

    // Protocol + "://", or empty without a protocol.
    std::string protocolPrefix() const;
    // "?" + Query, or empty without a query.
    std::string queryPart() const;

    std::string protocol; // scheme without "://"; "http" for "//host"
    std::string host;     // host (and port) of a slash-style URL
    std::string path;     // folder part, ending with its delimiter
    std::string fileName; // last segment when it has a "." or a query follows
    std::string query;    // after the first "?", without the anchor
    bool isSlashStyle = false;
    std::string url;    // the text as given
    std::string anchor; // after the first "#"
};

// The absolute form of `reference` relative to `baseURL`.
std::string resolveUrl(const std::string &baseURL, const std::string &reference);

// Form encoding: letters and digits pass, a blank becomes "+", every other
// byte "%" and two upper-case hexadecimal digits.
std::string urlEncode(const std::string &text);

// A text uses slashes when it has a "/" or no "\" at all.
bool usesSlashes(const std::string &text);
std::string fileNameOf(const std::string &path);
std::string pathOf(const std::string &path);
// The extension with its dot (".jpg"), or empty.
std::string extOf(const std::string &path);
std::string stripTrailingSlash(const std::string &text);
std::string stripLeadingSlash(const std::string &text);
std::string fixSlashes(const std::string &text);

// The first span from `startMark` through the next `endMark`, markers
// included, searched ignoring case; empty when either is missing or empty.
// A span from a tag's start ("<img") to ">" is the whole tag, read as
// browsers read it (a quoted value may hold ">"); a tag that never ends is
// no span.
std::string textBetween(const std::string &text, const std::string &startMark, const std::string &endMark);
// The value of `name` (given with its "=", e.g. "SRC=") inside the first
// marked span: quoted, or up to the next white space or ">".
std::string attributeValue(const std::string &text, const std::string &startMark, const std::string &endMark,
                           const std::string &name);
// A tag found around a position: its text, its start and its end (just after
// its ">"), 0-based; empty text and npos when there is none.
struct FoundTag
{
    std::string text;
    size_t start = std::string::npos;
    size_t end = std::string::npos;
};
// The tag that begins with `startMark` (found ignoring case) and contains the
// 0-based `offset`, read to its end as browsers read it (a quoted value may
// hold ">"); none when `startMark` is empty or the tag never ends.
FoundTag findTagAround(const std::string &text, std::string_view startMark, size_t offset);
