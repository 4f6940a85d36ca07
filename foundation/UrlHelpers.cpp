#include "foundation/UrlHelpers.h"

#include "platform/text/HtmlTagScanner.h"
#include "platform/text/StringUtils.h"

#include <new>
#include <optional>
#include <vector>

namespace {

bool startsWith(const std::string &s, std::string_view prefix)
{
    return s.size() >= prefix.size() && std::string_view(s).substr(0, prefix.size()) == prefix;
}

char delimiterOf(const std::string &text)
{
    return usesSlashes(text) ? '/' : '\\';
}

// Index of the last delimiter of the text's path style or ":", npos when none.
size_t lastSegmentBreak(const std::string &text)
{
    const char delimiters[] = {delimiterOf(text), ':', '\0'};
    return text.find_last_of(delimiters);
}

bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// "mailto:", "javascript:", "data:" and the like. One letter before the colon
// is a drive ("C:\web\a.htm"), not a scheme.
bool hasOwnScheme(const std::string &ref)
{
    if (ref.empty() || !isAsciiLetter(ref[0]))
        return false;
    size_t i = 1;
    while (i < ref.size()
           && (isAsciiLetter(ref[i]) || (ref[i] >= '0' && ref[i] <= '9') || ref[i] == '+' || ref[i] == '-'
               || ref[i] == '.'))
        ++i;
    return i >= 2 && i < ref.size() && ref[i] == ':';
}

// Resolves the ".." segments of a merged path ("/dir/sub/../a.gif" gives
// "/dir/a.gif"). A ".." never climbs above the root, nor above a drive
// ("C:"). "." segments stay as written: links made from dropped pages have
// always kept them, and every browser reads them the same way.
std::string removeDotDotSegments(const std::string &path)
{
    std::string root;
    size_t i = 0;
    if (!path.empty() && path[0] == '/') {
        root = "/";
        i = 1;
    }
    std::vector<std::string> segments;
    size_t keep = 0; // segments that belong to the root (a drive)
    bool endsAtFolder = false;
    while (true) {
        size_t slash = path.find('/', i);
        const bool last = slash == std::string::npos;
        std::string seg = path.substr(i, last ? std::string::npos : slash - i);
        if (seg == "..") {
            while (segments.size() > keep && segments.back() == ".")
                segments.pop_back();
            if (segments.size() > keep)
                segments.pop_back();
            endsAtFolder = last;
        } else {
            if (segments.empty() && root.empty() && seg.size() >= 2 && seg.back() == ':')
                keep = 1;
            segments.push_back(std::move(seg));
            endsAtFolder = false;
        }
        if (last)
            break;
        i = slash + 1;
    }
    std::string out = root;
    for (size_t k = 0; k < segments.size(); ++k) {
        if (k)
            out += '/';
        out += segments[k];
    }
    if (endsAtFolder && !segments.empty())
        out += '/';
    return out;
}

// The path of a web address (scheme and host, not a local file) as written,
// without query and anchor; nullopt for anything else.
std::optional<std::string> webPathOf(const std::string &address, const UrlInfo &info)
{
    if (info.protocol.empty() || strings::equalsIgnoringCase(info.protocol, "file") || !info.isSlashStyle)
        return std::nullopt;
    const std::string s = address.substr(0, address.find_first_of("?#"));
    const size_t scheme = s.find("://");
    const size_t hostStart = scheme == std::string::npos ? (startsWith(s, "//") ? 2 : 0) : scheme + 3;
    const size_t slash = s.find('/', hostStart);
    return slash == std::string::npos ? std::string("/") : s.substr(slash);
}

} // namespace

UrlInfo::UrlInfo(const std::string &address)
    : url(address)
{
    parse();
}

void UrlInfo::clear()
{
    protocol.clear();
    host.clear();
    path.clear();
    fileName.clear();
    query.clear();
    isSlashStyle = false;
    url.clear();
    anchor.clear();
}

std::string UrlInfo::protocolPrefix() const
{
    return protocol.empty() ? std::string() : protocol + "://";
}

std::string UrlInfo::queryPart() const
{
    return query.empty() ? std::string() : "?" + query;
}

void UrlInfo::parse()
{
    const std::string text = url;
    clear();
    url = text;
    if (text.empty())
        return;
    std::string s = text;

    if (const size_t q = s.find('?'); q != std::string::npos) {
        query = s.substr(q + 1);
        s.erase(q);
    }

    if (const size_t p = s.find("://"); p != std::string::npos)
        protocol = s.substr(0, p);
    if (protocol.empty() && startsWith(s, "//"))
        protocol = "http";

    if (!protocol.empty()) {
        if (strings::startsWithIgnoringCase(s, protocolPrefix()))
            s.erase(0, protocolPrefix().size());
        else if (startsWith(s, "//"))
            s.erase(0, 2);
    }

    isSlashStyle = usesSlashes(s);
    const char delimiter = isSlashStyle ? '/' : '\\';

    std::string &anchorSource = query.empty() ? s : query;
    if (const size_t h = anchorSource.find('#'); h != std::string::npos) {
        anchor = anchorSource.substr(h + 1);
        anchorSource.erase(h);
    }

    if (isSlashStyle) {
        const size_t slash = s.find('/');
        if (!protocol.empty()) {
            host = s.substr(0, slash);
        } else if (slash != std::string::npos && slash >= 3) {
            // Without a scheme, "srv.lan/page.htm" and "localhost/x" name a
            // host, while "images/pic.gif" (a dot after the first "/") does not.
            const size_t dot = s.find('.');
            if (dot == std::string::npos || dot < slash)
                host = s.substr(0, slash);
        }
        s.erase(0, host.size());
    }

    const char breaks[] = {delimiter, ':', '\0'};
    const size_t b = s.find_last_of(breaks);
    fileName = b == std::string::npos ? s : s.substr(b + 1);

    if (fileName.find('.') != std::string::npos || !query.empty()) {
        s.erase(s.size() - fileName.size());
    } else {
        fileName.clear();
        if (s.empty() || s.back() != delimiter)
            s += delimiter;
    }

    path = s;
    if (!host.empty() && path.empty())
        path = std::string(1, delimiter);
}

std::string resolveUrl(const std::string &baseURL, const std::string &reference)
{
    const UrlInfo ref(reference);
    if (!ref.protocol.empty() || startsWith(reference, "\\\\"))
        return reference;
    // Mail and script links, data URLs and same-document anchors have no
    // relation to the page they were dropped from.
    if (hasOwnScheme(reference) || startsWith(reference, "#"))
        return reference;

    const UrlInfo base(baseURL);
    // The reference's own text is used below, not its parsed pieces: the
    // parse takes "tags/foo" for host "tags" and a dotless last segment for a
    // folder, and it drops the anchor.
    const std::string refText = fixSlashes(reference);
    // A web page's path as written: its last segment is the page, dot or no
    // dot, as browsers read it ("rsd.xml" on "/r/home" is "/r/rsd.xml").
    const std::optional<std::string> webPath = webPathOf(baseURL, base);
    const std::string basePath = webPath ? *webPath : base.path + base.fileName;
    std::string result;
    if (refText.empty() || refText[0] == '?') {
        // The page itself, or the page with another query.
        result = base.protocolPrefix() + base.host + basePath + (refText.empty() ? base.queryPart() : refText);
    } else if (refText[0] == '/') {
        if (!base.protocol.empty() && base.protocol != "file")
            result = base.protocolPrefix() + base.host + refText;
        else
            result = "file://" + base.path + stripLeadingSlash(refText);
    } else {
        const size_t cut = refText.find_first_of("?#");
        const std::string folder = webPath ? webPath->substr(0, webPath->rfind('/'))
                                           : stripTrailingSlash(fixSlashes(base.path));
        const std::string merged = folder + "/" + refText.substr(0, cut);
        result = base.protocolPrefix() + base.host + removeDotDotSegments(merged)
                 + (cut == std::string::npos ? std::string() : refText.substr(cut));
    }
    return fixSlashes(result);
}

std::string urlEncode(const std::string &text)
{
    static const char hex[] = "0123456789ABCDEF";
    try {
        std::string out;
        out.reserve(text.size());
        for (const char c : text) {
            const auto b = static_cast<unsigned char>(c);
            if (isAsciiLetter(c) || (c >= '0' && c <= '9')) {
                out += c;
            } else if (c == ' ') {
                out += '+';
            } else {
                out += '%';
                out += hex[b >> 4];
                out += hex[b & 15];
            }
        }
        return out;
    } catch (const std::bad_alloc &) {
        return text;
    }
}

bool usesSlashes(const std::string &text)
{
    return text.find('/') != std::string::npos || text.find('\\') == std::string::npos;
}

std::string fileNameOf(const std::string &path)
{
    const size_t b = lastSegmentBreak(path);
    return b == std::string::npos ? path : path.substr(b + 1);
}

std::string pathOf(const std::string &path)
{
    const size_t b = lastSegmentBreak(path);
    return b == std::string::npos ? std::string() : path.substr(0, b + 1);
}

std::string extOf(const std::string &path)
{
    const char marks[] = {'.', delimiterOf(path), ':', '\0'};
    const size_t b = path.find_last_of(marks);
    return b != std::string::npos && path[b] == '.' ? path.substr(b) : std::string();
}

std::string stripTrailingSlash(const std::string &text)
{
    if (!text.empty() && (text.back() == '/' || text.back() == '\\'))
        return text.substr(0, text.size() - 1);
    return text;
}

std::string stripLeadingSlash(const std::string &text)
{
    if (!text.empty() && (text.front() == '/' || text.front() == '\\'))
        return text.substr(1);
    return text;
}

std::string fixSlashes(const std::string &text)
{
    std::string out = text;
    for (char &c : out)
        if (c == '\\')
            c = '/';
    return out;
}

std::string textBetween(const std::string &text, const std::string &startMark, const std::string &endMark)
{
    if (startMark.empty() || endMark.empty())
        return {};
    const size_t p1 = strings::findIgnoringCase(text, startMark);
    if (p1 == std::string::npos)
        return {};
    if (endMark == ">" && startMark.front() == '<') {
        const html::TagExtent tag = html::scanTag(text, p1);
        return tag.closed ? text.substr(p1, tag.end - p1) : std::string();
    }
    const size_t p2 = strings::findIgnoringCase(text, endMark, p1 + startMark.size());
    if (p2 == std::string::npos)
        return {};
    return text.substr(p1, p2 - p1 + endMark.size());
}

std::string attributeValue(const std::string &text, const std::string &startMark, const std::string &endMark,
                           const std::string &name)
{
    const std::string span = textBetween(text, startMark, endMark);
    const size_t p = strings::findIgnoringCase(span, name);
    if (p == std::string::npos)
        return {};
    const std::string rest = span.substr(p + name.size());
    if (!rest.empty() && (rest[0] == '"' || rest[0] == '\'')) {
        const size_t close = rest.find(rest[0], 1);
        return close == std::string::npos ? std::string() : rest.substr(1, close - 1);
    }
    // An unquoted value ends at any white space, as browsers read it.
    const size_t end = rest.find_first_of(" \t\r\n\f>");
    return end == std::string::npos ? std::string() : rest.substr(0, end);
}

FoundTag findTagAround(const std::string &text, std::string_view startMark, size_t offset)
{
    if (startMark.empty())
        return {};
    size_t from = 0;
    while (true) {
        const size_t start = strings::findIgnoringCase(text, startMark, from);
        if (start == std::string::npos || start > offset)
            return {};
        const html::TagExtent tag = html::scanTag(text, start);
        if (!tag.closed)
            return {};
        if (offset < tag.end)
            return {text.substr(start, tag.end - start), start, tag.end};
        from = tag.end;
    }
}
