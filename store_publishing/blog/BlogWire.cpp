// The wire helpers the blog API calls share.
#include "store_publishing/blog/BlogWire.h"

#include "foundation/HtmlText.h"
#include "platform/text/StringUtils.h"

// Registers the lcBlog category declared in BlogWire.h. With QtInfoMsg as its threshold, debug
// messages of this category stay off unless logging rules turn them on, while info, warning and
// critical messages show.
Q_LOGGING_CATEGORY(lcBlog, "pelora.publishing", QtInfoMsg)

namespace blogwire {

std::string itemText(const RpcItem &item)
{
    // An <int>42</int> member reads as "42", so callers can treat every id as text whatever type
    // the server chose.
    if (item.isInteger())
        return std::to_string(item.getInteger());
    return item.getString();
}

std::string requiredText(const RpcStruct &s, std::string_view name)
{
    return itemText(s.getItemByName(name));
}

void readDateTime(const RpcStruct &s, std::string_view name, RpcDateTime &value)
{
    // The name is checked first because getItemByName on a missing member fails rather than
    // returning nothing.
    if (!s.hasName(name))
        return;
    const RpcItem &item = s.getItemByName(name);
    if (item.isDateTime())
        value = item.getDateTime();
}

std::string newPostIdOf(const RpcResult &result)
{
    // A boolean or struct answer gives "", which the new-post callers turn into an unexpected
    // answer.
    if (result.isString())
        return result.getString();
    if (result.isInteger())
        return std::to_string(result.getInteger());
    return {};
}

// The wire is UTF-8, so the code page's own characters go out as
// themselves: turned into references here they reached the blog as "&#233;"
// text, which its search, slugs and other clients do not read as "é".
std::string wireBody(std::string_view text)
{
    return stripBodyLineBreaks(std::string(text));
}

std::string wireTitle(std::string_view text)
{
    return stripLineBreaks(std::string(text), true);
}

std::string mediaTypeOf(std::string_view fileName)
{
    struct Type
    {
        const char *ext;
        const char *type;
    };
    static constexpr Type kTypes[] = {
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".jpe", "image/jpeg"},
        {".png", "image/png"},
        {".gif", "image/gif"},
        {".bmp", "image/bmp"},
        {".tif", "image/tiff"},
        {".tiff", "image/tiff"},
        {".ico", "image/x-icon"},
        {".webp", "image/webp"},
        {".svg", "image/svg+xml"},
        {".pdf", "application/pdf"},
        {".zip", "application/zip"},
        {".txt", "text/plain"},
        {".htm", "text/html"},
        {".html", "text/html"},
        {".css", "text/css"},
        {".mp3", "audio/mpeg"},
        {".wav", "audio/wav"},
        {".ogg", "audio/ogg"},
        {".mp4", "video/mp4"},
        {".mov", "video/quicktime"},
        {".avi", "video/x-msvideo"},
        {".wmv", "video/x-ms-wmv"},
        {".doc", "application/msword"},
        {".rtf", "application/rtf"},
        {".xls", "application/vnd.ms-excel"},
        {".ppt", "application/vnd.ms-powerpoint"},
    };
    // Only the last '.', '/' or '\' counts, so a dot inside a folder name is not taken for an
    // extension: "C:\pics.old\photo" gives octet-stream, "photo.JPG" gives ".JPG".
    const size_t dot = fileName.find_last_of("./\\");
    if (dot != std::string_view::npos && fileName[dot] == '.') {
        const std::string_view ext = fileName.substr(dot);
        for (const Type &t : kTypes) {
            // Extensions match without regard to case, so ".JPG" and ".jpg" both give
            // "image/jpeg".
            if (strings::equalsIgnoringCase(ext, t.ext))
                return t.type;
        }
    }
    return "application/octet-stream";
}

} // namespace blogwire
