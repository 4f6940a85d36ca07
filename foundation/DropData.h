#pragma once
// What one drag-and-drop on the drop window becomes: one collected item with
// its type, title, preview, URLs and content, ready to be packed into a drop
// package.
//
// The extraction works on a plain record of the data formats the drop offered,
// so it does not depend on the windowing system; the drop window fills the
// record from what the windowing system delivered. Every field is untrusted
// input from another program.
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Item type codes of collected items (WorkPad and Library rows).
using ItemType = int;
inline constexpr ItemType itNone = -1;  // nothing recognised
inline constexpr ItemType itFolder = 0; // Library folders only
inline constexpr ItemType itHyperlink = 1;
inline constexpr ItemType itEmbeddedFile = 2;
inline constexpr ItemType itHTML = 3;
inline constexpr ItemType itImageLink = 4;

// The data formats of one drop. A format that is absent is left empty.
struct DroppedFormats
{
    // The text format. When the drop source offers the HTML clipboard format
    // ("Version:", "StartHTML:" ... "SourceURL:" header lines followed by the
    // page's HTML in UTF-8), those bytes are the ANSI text; otherwise the ANSI
    // text is Windows-1252. The Unicode text is UTF-8; the rich text is RTF.
    // OEM and CSV text only count towards "the text format has data".
    std::string ansiText;
    std::string unicodeText;
    std::string richText;
    std::string oemText;
    std::string csvText;
    // The URL format (Windows-1252): a dragged link, a dropped plain text
    // that is one address and nothing else (a scheme, "://", no blank), or
    // a dropped Internet shortcut (its target; the title is its file name
    // without extension).
    std::string url;
    std::string urlTitle;
    // The file format: full paths of the dropped files.
    std::vector<std::string> files;
    // The bitmap format: only whether one was offered matters.
    bool hasBitmap = false;

    bool hasText() const;
    bool hasURL() const { return !url.empty(); }
    bool hasFiles() const { return !files.empty(); }
};

// One collected item. Content is the item's HTML document for HTML items and
// the file list (each path followed by CR LF) for embedded files.
struct DroppedItem
{
    ItemType itemType = itNone;
    std::string title; // never contains a CR; a LF became a blank
    std::string previewText;
    std::string sourceURL; // the page the HTML came from
    std::string itemURL;   // the link or image URL
    std::string keyWords;  // always empty
    std::string content;
};

// The drop cannot become an item; the message is for the user.
class DropDataError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

inline constexpr const char *embeddedBitmapsMessage = "Embedded bitmaps not currently supported.";
inline constexpr const char *mailProgramAddressMessage
    = "Messages and attachments cannot be collected from a mail program by their mail address. "
      "Save the message or attachment as a file and drop the file instead.";

// True for an address under which a mail or news program reaches a message,
// a part of one or a folder ("imap://user@server/...", "mailbox:", "news:",
// "mid:", "cid:"). Such an address is no link for anyone else and names the
// user's mail account.
bool isMailProgramAddress(std::string_view url);

// Finds the address a browser fetched a local cache file from; empty when
// unknown.
using UrlCacheLookup = std::function<std::string(const std::string &localFile)>;

// The item of one drop. Throws DropDataError for a drop whose texts are
// larger than a package may be (kMaxPackageBytes), before any work on them,
// for an image without any URL, for a link to a mail program's message
// (isMailProgramAddress) when the drop offers no file instead,
// and for an HTML clipboard header whose StartFragment or EndFragment value
// is no integer; errors of the rich-text reader pass through.
DroppedItem extractDroppedData(const DroppedFormats &formats, const UrlCacheLookup &lookup = {});

// The fragment of HTML clipboard data (with its source URL), or of plain text
// or markup without the header: the marked selection, or what a whole
// document shows (documentContent), links made absolute against the source
// URL, UTF-8 characters turned into entities, no-break spaces into "&nbsp;",
// and trimmed.
std::string parseHtmlFragment(const std::string &text, std::string &sourceURL);
std::string htmlFragmentOf(const std::string &text);

// The extended attribute in which browsers (and wget, curl --xattr) record
// the address a saved file was fetched from.
inline constexpr const char *originUrlAttribute = "user.xdg.origin.url";

// The address a local file was fetched from: the file's originUrlAttribute
// where the file system keeps one; empty when unknown. This system's answer
// to the browser URL cache that maps a cache file back to its address.
std::string sourceUrlOfCacheFile(const std::string &localFile);
