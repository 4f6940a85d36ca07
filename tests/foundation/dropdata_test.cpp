/*
 * Tests how the formats a drag offers, held in a DroppedFormats, become one DroppedItem through
 * extractDroppedData, and how parseHtmlFragment cuts a fragment out of HTML clipboard text.
 * Helpers build that clipboard text with header offsets that match the header's own length, and
 * small setter lambdas are composed by with() into the DroppedFormats of table-driven cases. Each
 * loop streams the case name into every expectation, so a failure names its row. Failing drops are
 * checked by catching DropDataError and comparing its message.
 */
#include "foundation/DropData.h"

#include "foundation/Rtf.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

namespace {

// The expected content of every HTML item is the fragment between these two strings; wrapped()
// builds that frame for the comparisons.
constexpr const char *kOpen = "<HTML><HEAD></HEAD><BODY>";
constexpr const char *kClose = "</BODY></HTML>";

std::string wrapped(const std::string &fragment)
{
    return kOpen + fragment + kClose;
}

// Pads to exactly ten digits, e.g. 42 gives "0000000042". Because every offset then has the same
// width, the header's length does not depend on the offset values, which clipboardData relies on.
std::string tenDigits(size_t v)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%010zu", v);
    return buf;
}

// HTML clipboard data as browsers put it on the clipboard: header lines with
// byte offsets into the whole text, then the page. The fragment is
// html[fragStart, fragEnd). `headerLines` below 8 drops the last lines.
std::string clipboardData(const std::string &html, size_t fragStart, size_t fragEnd, const std::string &sourceURL,
                          int headerLines = 8)
{
    // Order matters: index 0 gets the fixed "0.9", index 7 gets the source URL, and every other
    // line gets values[i]. With headerLines 6, only Version through StartSelection are written, so
    // EndSelection and SourceURL are absent.
    const char *keys[] = {"Version:",     "StartHTML:",      "EndHTML:",      "StartFragment:",
                          "EndFragment:", "StartSelection:", "EndSelection:", "SourceURL:"};
    // Every offset is shifted by headerSize because the header offsets count from the start of the
    // whole text, header included, not from the start of html. values[0] is never printed.
    auto build = [&](size_t headerSize) {
        const size_t values[] = {0,
                                 headerSize,
                                 headerSize + html.size(),
                                 headerSize + fragStart,
                                 headerSize + fragEnd,
                                 headerSize + fragStart,
                                 headerSize + fragEnd};
        std::string header;
        for (int i = 0; i < headerLines; ++i) {
            header += keys[i];
            header += i == 0 ? std::string("0.9") : i == 7 ? sourceURL : tenDigits(values[i]);
            header += "\r\n";
        }
        return header;
    };
    const std::string header = build(build(0).size());
    return header + html;
}

// A page with a marked fragment; the offsets cover exactly the fragment.
std::string markedPage(const std::string &fragment, const std::string &sourceURL,
                       const char *startMarker = "<!--StartFragment-->", const char *endMarker = "<!--EndFragment-->")
{
    // The fragment offset starts right after the start marker: "<html><body>\r\n" is 14 bytes and
    // "<!--StartFragment-->" is 20, so fragStart is 34 and fragEnd is 34 plus the fragment's
    // length.
    const std::string before = std::string("<html><body>\r\n") + startMarker;
    const std::string html = before + fragment + endMarker + "\r\n</body></html>";
    return clipboardData(html, before.size(), before.size() + fragment.size(), sourceURL);
}

// The clipboard text goes into ansiText, which is where extractDroppedData looks for the HTML
// header. unicodeText holds a decoy so that every expectation built on htmlDrop also shows that
// the plain text is never used once the header is there.
DroppedFormats htmlDrop(const std::string &clipboard)
{
    DroppedFormats f;
    f.ansiText = clipboard;
    f.unicodeText = "ignored when the HTML format is there";
    return f;
}

// The relative "more.html" is resolved against the directory of the SourceURL header, and the
// attribute comes out as upper-case HREF. Title and preview are the fragment's visible text, and
// itemURL stays empty for an HTML item.
TEST(DropDataFragment, HtmlClipboardIsCutAndItsLinksMadeAbsolute)
{
    const DroppedItem item = extractDroppedData(
        htmlDrop(markedPage("<P>See <a href=\"more.html\">more</a></P>", "http://www.example.com/dir/page.html")));
    EXPECT_EQ(item.itemType, itHTML);
    EXPECT_EQ(item.sourceURL, "http://www.example.com/dir/page.html");
    EXPECT_EQ(item.content, wrapped("<P>See <a HREF=\"http://www.example.com/dir/more.html\">more</a></P>"));
    EXPECT_EQ(item.title, "See more");
    EXPECT_EQ(item.previewText, "See more");
    EXPECT_EQ(item.itemURL, "");
    EXPECT_EQ(item.keyWords, "");
}

// The markers decide when both are found in order. An end marker alone, or a start marker after
// the end marker, leaves the header offsets in charge. A header cut to 6 lines has no SourceURL,
// so relative links stay as written.
TEST(DropDataFragment, MarkersAndOffsets)
{
    struct Case
    {
        const char *name;
        std::string clipboard;
        std::string fragment;
        std::string sourceURL;
    };
    // Offsets that take in more than the selection: the markers must win.
    const std::string blankMarkers = "<html><body><!--StartFragment --><B>kept</B><!--EndFragment --></body></html>";
    const std::string endOnly = "<html><body><I>by offsets</I><!--EndFragment--></body></html>";
    const std::string plainPage = "<html><body><a href=\"rel.html\">x</a></body></html>";
    // endOnlyStart and the find of "</I>" plus 4 (the length of "</I>") make offsets that cover
    // exactly "<I>by offsets</I>".
    const size_t endOnlyStart = endOnly.find("<I>");
    // In the last row, "<!--EndFragment-->" is 18 bytes, so offset 18 is the "<U>" and 26 = 18 + 8
    // ends after "<U>u</U>". The markers are there but in the wrong order, and the offsets win.
    const Case cases[] = {
        {"markers with blanks win over the offsets", clipboardData(blankMarkers, 0, blankMarkers.size(), "http://s/"),
         "<B>kept</B>", "http://s/"},
        {"an end marker alone leaves the offsets",
         clipboardData(endOnly, endOnlyStart, endOnly.find("</I>") + 4, "http://s/"), "<I>by offsets</I>", "http://s/"},
        {"fewer than 8 header lines: no source URL, links unchanged",
         clipboardData(plainPage, plainPage.find("<a"), plainPage.find("</body>"), "http://s/", 6),
         "<a href=\"rel.html\">x</a>", ""},
        {"start marker after the end marker leaves the offsets",
         clipboardData("<!--EndFragment--><U>u</U><!--StartFragment-->", 18, 26, ""), "<U>u</U>", ""},
    };
    for (const Case &c : cases) {
        // The sourceURL argument starts as "stale" so that each case also shows that
        // parseHtmlFragment overwrites it, down to an empty string when the header has no
        // SourceURL line.
        std::string sourceURL = "stale";
        EXPECT_EQ(parseHtmlFragment(c.clipboard, sourceURL), c.fragment) << c.name;
        EXPECT_EQ(sourceURL, c.sourceURL) << c.name;
    }
}

TEST(DropDataFragment, Utf8OfTheClipboardBecomesWindows1252OrReferences)
{
    // C3 A9 and the no-break space have named entities; the euro sign is a
    // Windows-1252 byte; a CJK character has no byte and keeps its number.
    const std::string fragment = "caf\xC3\xA9\xC2\xA0"
                                 "5 \xE2\x82\xAC \xE4\xB8\xAD";
    std::string sourceURL;
    // The fragment comes through markedPage with an empty source URL, so only the character
    // conversion is tested here, not link resolution.
    EXPECT_EQ(parseHtmlFragment(markedPage(fragment, ""), sourceURL), "caf&eacute;&nbsp;5 \x80 &#20013;");
    // Without the header the text is Windows-1252 already; the table still
    // applies, as for any dropped fragment, and a lone 0xA0 is a no-break space.
    EXPECT_EQ(htmlFragmentOf("<b>caf\xC3\xA9\xA0</b>"), "<b>caf&eacute;&nbsp;</b>");
    // Plain text without markup is trimmed at both ends and each line becomes its own DIV. The
    // lines are joined by CR LF, and no CR LF follows the last DIV.
    EXPECT_EQ(htmlFragmentOf("  two\r\nlines  "), "<DIV>two</DIV>\r\n<DIV>lines</DIV>");
}

// Each drop carries a header offset that is no integer, and the DropDataError message quotes the
// bad value. The second drop is an image whose header is not at the start of the text. There the
// trailing blank in "12 " makes the value invalid, so offsets are parsed on the image path too.
TEST(DropDataFragment, MalformedOffsetFailsWithConversionError)
{
    const std::string clipboard
        = "Version:0.9\r\nStartHTML:0\r\nEndHTML:10\r\nStartFragment:abc\r\nEndFragment:20\r\n<html></html>";
    // Both drops run through the same loop. The image drop is built by an immediately invoked
    // lambda inside the braced list, so either of the two messages is accepted.
    for (const DroppedFormats &f :
         {htmlDrop(clipboard), [&] {
              DroppedFormats image;
              image.hasBitmap = true;
              image.ansiText = "x\r\ny\r\nz\r\nStartFragment:12 \r\nEndFragment:20\r\n<img src=a.png>";
              return image;
          }()}) {
        try {
            extractDroppedData(f);
            // This is reached only if extractDroppedData returns normally, which counts as a
            // failure for both drops.
            ADD_FAILURE() << "no error";
        } catch (const DropDataError &e) {
            EXPECT_TRUE(std::string(e.what()) == "'abc' is not a valid integer value"
                        || std::string(e.what()) == "'12 ' is not a valid integer value")
                << e.what();
        }
    }
}

// One row of an input-to-output table: name labels a failing expectation, in is the input and out
// the expected output.
struct TextRow
{
    const char *name;
    std::string in, out;
};

// The expected fields of the DroppedItem for one DroppedFormats; an empty string expects an empty
// field.
struct RuleCase
{
    const char *name;
    DroppedFormats formats;
    ItemType type;
    std::string title;
    std::string preview;
    std::string itemURL;
    std::string content;
};

// Applies the setters in order to a default DroppedFormats, so a later setter overwrites a field
// an earlier one set; text() after ansiOnly() would replace the ANSI text.
DroppedFormats with(std::initializer_list<std::function<void(DroppedFormats &)>> setters)
{
    DroppedFormats f;
    for (const auto &set : setters)
        set(f);
    return f;
}
// Sets url and urlTitle together, so leaving out the title also clears any title set before.
auto url(std::string u, std::string t = {})
{
    return [u, t](DroppedFormats &f) {
        f.url = u;
        f.urlTitle = t;
    };
}
auto files(std::vector<std::string> list)
{
    return [list](DroppedFormats &f) { f.files = list; };
}
// Sets only the flag; no image bytes are carried, and the rules decide from the other formats
// where the image's URL comes from.
auto bitmap()
{
    return [](DroppedFormats &f) { f.hasBitmap = true; };
}
// The same text as ANSI and Unicode text, as drop sources offer it.
auto text(std::string t)
{
    return [t](DroppedFormats &f) {
        f.ansiText = t;
        f.unicodeText = t;
    };
}
// ansiOnly and unicode each fill one of the two text fields and leave the other empty, which the
// rules below treat differently.
auto ansiOnly(std::string t)
{
    return [t](DroppedFormats &f) { f.ansiText = t; };
}
auto unicode(std::string t)
{
    return [t](DroppedFormats &f) { f.unicodeText = t; };
}

TEST(DropDataExtraction, RulesInOrderOfPreference)
{
    // A picture wrapped in a link: the expected item is the picture with its own src, not the
    // link's href.
    const std::string linkedImage = "<a href=\"http://x.example/p.html\"><img src=\"http://x.example/i.png\"></a>";
    // A link beats files and plain text. Its title falls back from urlTitle to the last path
    // segment to the whole URL. Files give "Dropped File" with each path plus CR LF as content. A
    // bitmap with an IMG gives an image link titled by its file name, previewed by its ALT or else
    // its URL, and a URL ending in "/" gets "Dropped Image". Unicode "Hello\nWorld" previews as
    // "Hello\r\n \r\nWorld", and each CR LF becomes one blank in the title, giving three blanks.
    const RuleCase cases[] = {
        {"nothing offered", {}, itNone, "", "", "", ""},
        {"a link", with({url("http://x.example/doc/page.html", "A page")}), itHyperlink, "A page",
         "http://x.example/doc/page.html", "http://x.example/doc/page.html", ""},
        {"a link and files: the link wins", with({url("http://x.example/a.html", "T"), files({"/tmp/f.txt"})}),
         itHyperlink, "T", "http://x.example/a.html", "http://x.example/a.html", ""},
        {"a link without title takes its file name", with({url("http://x.example/doc/page.html")}), itHyperlink,
         "page.html", "http://x.example/doc/page.html", "http://x.example/doc/page.html", ""},
        {"a link without title or file name takes the URL", with({url("http://x.example/")}), itHyperlink,
         "http://x.example/", "http://x.example/", "http://x.example/", ""},
        {"a link title with CR LF gets a blank", with({url("http://x.example/", "Two\r\nlines")}), itHyperlink,
         "Two lines", "http://x.example/", "http://x.example/", ""},
        {"a link with plain text stays a link", with({url("http://x.example/", "T"), text("words")}), itHyperlink, "T",
         "http://x.example/", "http://x.example/", ""},
        {"files", with({files({"/home/u/a.png", "/home/u/b c.txt"})}), itEmbeddedFile, "Dropped File", "", "",
         "/home/u/a.png\r\n/home/u/b c.txt\r\n"},
        {"an image with ALT", with({bitmap(), text("<p><img alt=\"A cat\" src=\"http://x.example/pics/cat.png\"></p>")}),
         itImageLink, "cat.png", "A cat", "http://x.example/pics/cat.png", ""},
        {"an image without ALT previews its URL", with({bitmap(), text("<img src='http://x.example/cat.png'>")}),
         itImageLink, "cat.png", "http://x.example/cat.png", "http://x.example/cat.png", ""},
        {"an image whose ALT holds a >", with({bitmap(), text("<img alt=\"1 > 0\" src=\"http://x.example/c.png\">")}),
         itImageLink, "c.png", "1 > 0", "http://x.example/c.png", ""},
        {"an image URL ending in a slash", with({bitmap(), text("<IMG SRC=http://x.example/img/>")}), itImageLink,
         "Dropped Image", "http://x.example/img/", "http://x.example/img/", ""},
        {"a linked image is the image", with({bitmap(), text(linkedImage)}), itImageLink, "i.png",
         "http://x.example/i.png", "http://x.example/i.png", ""},
        {"the picture's bytes with its address", with({bitmap(), url("http://x.example/p/dog.jpg")}), itImageLink,
         "dog.jpg", "http://x.example/p/dog.jpg", "http://x.example/p/dog.jpg", ""},
        {"ANSI text alone gives an empty HTML item", with({ansiOnly("some words")}), itHTML, "", "", "", wrapped("")},
        {"Unicode plain text", with({unicode("Hello\nWorld")}), itHTML, "Hello   World", "Hello\r\n \r\nWorld", "",
         wrapped("<DIV>Hello</DIV>\r\n<DIV>World</DIV>")},
        // Titles show the characters; one the code page lacks stays the
        // reference that carries it.
        {"Unicode text keeps characters the code page lacks", with({unicode("\xCE\xA9 & \xE2\x82\xAC <3")}), itHTML,
         "&#937; & \x80 <3", "&#937; & \x80 <3", "", wrapped("<DIV>&#937; &#38; \x80 &lt;3</DIV>")},
        // Plain text with something tag-like keeps its words, shown as written.
        {"plain text with an address", with({unicode("Contact: John Smith <john@example.com>")}), itHTML,
         "Contact: John Smith <john@example.com>", "Contact: John Smith <john@example.com>", "",
         wrapped("<DIV>Contact: John Smith &lt;john@example.com&gt;</DIV>")},
        {"plain text of code", with({unicode("std::vector<int> v;")}), itHTML, "std::vector<int> v;",
         "std::vector<int> v;", "", wrapped("<DIV>std::vector&lt;int&gt; v;</DIV>")},
        {"Unicode markup", with({unicode("<html><body><b>bold</b> \xE2\x80\x94 \xCE\xA9</body></html>")}), itHTML,
         "bold \x97 &#937;", "bold \x97 &#937;", "", wrapped("<b>bold</b> \x97 &#937;")},
    };
    // None of these drops has an HTML clipboard header, so every case expects an empty sourceURL.
    for (const RuleCase &c : cases) {
        const DroppedItem item = extractDroppedData(c.formats);
        EXPECT_EQ(item.itemType, c.type) << c.name;
        EXPECT_EQ(item.title, c.title) << c.name;
        EXPECT_EQ(item.previewText, c.preview) << c.name;
        EXPECT_EQ(item.itemURL, c.itemURL) << c.name;
        EXPECT_EQ(item.sourceURL, "") << c.name;
        EXPECT_EQ(item.content, c.content) << c.name;
        // Every case, whatever its expected title, checks that the title holds no CR at all.
        EXPECT_EQ(item.title.find('\r'), std::string::npos) << c.name;
    }
}

// A drag of one picture or one link out of a page offers its markup as well:
// the item is what the user dragged, not that markup.
TEST(DropDataExtraction, TheThingDraggedIsTheItemNotItsMarkup)
{
    const std::string page = "http://s.example/p/page.html";
    const auto html = [&](const std::string &fragment) {
        // The marked clipboard text goes into ansiText, and unicodeText is set to "plain", which
        // no expected value contains.
        return [fragment, page](DroppedFormats &f) {
            f.ansiText = markedPage(fragment, page);
            f.unicodeText = "plain";
        };
    };
    // A lone picture, even inside a link or behind a meta and wrapper spans, gives an image item,
    // with its ALT and URL references decoded. A data URI has no file name, so it gets "Dropped
    // Image". A lone link takes its text as the title, or urlTitle when it has no text. A link to
    // a file that is also offered as a file gives the file. Anything more, such as text beside a
    // link, two pictures or a heading, stays an HTML selection.
    const RuleCase cases[] = {
        {"a picture, relative to its page", with({bitmap(), html("<img src=\"i.png\" alt=\"An &amp; i\">")}),
         itImageLink, "i.png", "An & i", "http://s.example/p/i.png", ""},
        {"a picture inside a link",
         with({html("<a href=\"http://x.example/big.html\"><img src=\"http://x.example/"
                    "small.png\"></a>")}),
         itImageLink, "small.png", "http://x.example/small.png", "http://x.example/small.png", ""},
        {"a picture in wrappers after a browser's meta",
         with({html("<meta charset='utf-8'><span style=\"x\"> <img src=\"http://x.example/c.gif\"> </span>")}),
         itImageLink, "c.gif", "http://x.example/c.gif", "http://x.example/c.gif", ""},
        {"a picture given inline", with({html("<img src=\"data:image/png;base64,iVBORw0KGgo=\">")}), itImageLink,
         "Dropped Image", "data:image/png;base64,iVBORw0KGgo=", "data:image/png;base64,iVBORw0KGgo=", ""},
        {"a link: its text is the title",
         with({html("<a href=\"http://x.example/doc?a=1&amp;b=2\">The <b>doc</b></a>")}), itHyperlink, "The doc",
         "http://x.example/doc?a=1&b=2", "http://x.example/doc?a=1&b=2", ""},
        {"a link without text takes the title its link format names",
         with({html("<a href=\"http://x.example/\"></a>"), url("http://x.example/", "The page's title")}), itHyperlink,
         "The page's title", "http://x.example/", "http://x.example/", ""},
        {"a file of a browser's folder listing is the file",
         with({html("<a href=\"file:///tmp/x.pdf\"><img src=\"moz-icon://.pdf?size=16\" alt=\"File:\">x.pdf</a>"),
               files({"/tmp/x.pdf"})}),
         itEmbeddedFile, "Dropped File", "", "", "/tmp/x.pdf\r\n"},
        {"text around a link is a selection", with({html("<p>See <a href=\"http://x.example/\">this</a></p>")}), itHTML,
         "See this", "See this", "", wrapped("<p>See <a href=\"http://x.example/\">this</a></p>")},
        {"two pictures are a selection",
         with({html("<img src=\"http://x.example/1.png\"><img src=\"http://x.example/2.png\">")}), itHTML, "", "", "",
         wrapped("<img src=\"http://x.example/1.png\"><img src=\"http://x.example/2.png\">")},
        {"a heading with a link is a selection", with({html("<h2><a href=\"http://x.example/\">News</a></h2>")}),
         itHTML, "News", "News", "", wrapped("<h2><a href=\"http://x.example/\">News</a></h2>")},
    };
    // sourceURL is not checked here, since every drop carries the page's SourceURL header.
    for (const RuleCase &c : cases) {
        const DroppedItem item = extractDroppedData(c.formats);
        EXPECT_EQ(item.itemType, c.type) << c.name;
        EXPECT_EQ(item.title, c.title) << c.name;
        EXPECT_EQ(item.previewText, c.preview) << c.name;
        EXPECT_EQ(item.itemURL, c.itemURL) << c.name;
        EXPECT_EQ(item.content, c.content) << c.name;
    }
}

// Rich text beats the link it comes with, and the item becomes HTML converted from the RTF, with
// no itemURL.
TEST(DropDataExtraction, LinkWithRichTextBecomesHtmlOfTheRichText)
{
    const std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Rich \\b bold\\b0  text\\par}";
    DroppedFormats f = with({url("http://x.example/", "T")});
    f.richText = rtf;
    const DroppedItem item = extractDroppedData(f);
    EXPECT_EQ(item.itemType, itHTML);
    EXPECT_EQ(item.content, wrapped(convertToHtml(rtf)));
    // Checking for "bold" keeps the equality above from passing when convertToHtml returns an
    // empty string.
    EXPECT_NE(item.content.find("bold"), std::string::npos);
    EXPECT_EQ(item.itemURL, "");
}

TEST(DropDataExtraction, ImageWithoutAnyUrlFails)
{
    struct Case
    {
        const char *name;
        DroppedFormats formats;
        UrlCacheLookup lookup;
        std::string itemURL; // empty: the drop must fail
    };
    // A bitmap needs a URL from somewhere: an IMG in the text, a url, or a cache file the lookup
    // resolves. A default {} lookup resolves nothing, so a cache file alone still fails. The
    // lookup gets each file and returns "" for one it does not know, such as "/other" here, and
    // the first known file's URL is taken.
    const Case cases[] = {
        {"a bitmap alone", with({bitmap()}), {}, ""},
        {"a bitmap with HTML without IMG", with({bitmap(), text("<b>no image</b>")}), {}, ""},
        {"a bitmap and its cache file, no cache here", with({bitmap(), files({"/cache/x.png"})}), {}, ""},
        {"a bitmap and a cache file the lookup knows", with({bitmap(), files({"/cache/x.png", "/other"})}),
         [](const std::string &file) { return file == "/cache/x.png" ? "http://img.example/x.png" : ""; },
         "http://img.example/x.png"},
    };
    for (const Case &c : cases) {
        // An empty expected itemURL marks a row that must throw; the other rows must produce an
        // image link.
        if (c.itemURL.empty()) {
            try {
                extractDroppedData(c.formats, c.lookup);
                ADD_FAILURE() << c.name << ": no error";
            } catch (const DropDataError &e) {
                EXPECT_STREQ(e.what(), "Embedded bitmaps not currently supported.") << c.name;
            }
        } else {
            const DroppedItem item = extractDroppedData(c.formats, c.lookup);
            EXPECT_EQ(item.itemType, itImageLink) << c.name;
            EXPECT_EQ(item.itemURL, c.itemURL) << c.name;
            EXPECT_EQ(item.title, "x.png") << c.name;
            EXPECT_EQ(item.previewText, c.itemURL) << c.name;
        }
    }
}

// A whole document takes only what it shows into the item, whichever way
// it arrives; a marked selection takes only the selection.
TEST(DropDataExtraction, WholeDocumentsGiveTheirBodyOrMarkedSelection)
{
    // The document's doctype, head, meta and style sheet must all go, leaving only the body's
    // paragraph, both when clipboard offsets take in everything and when it arrives as plain
    // Unicode text.
    const std::string document
        = "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">\n<html>\n<head>\n"
          "\t<meta http-equiv=\"content-type\" content=\"text/html; charset=utf-8\"/>\n\t<title></title>\n"
          "\t<style type=\"text/css\">\n\t\t@page { size: 21cm 29.7cm; margin: 2cm }\n\t</style>\n</head>\n"
          "<body lang=\"en-GB\" dir=\"ltr\"><p style=\"margin-bottom: 0cm\">Body text</p>\n</body>\n</html>";
    // Markers inside plain Unicode text still pick out the selection, dropping the style sheet and
    // the paragraphs before and after.
    const std::string marked = "<html><head><style>p { color: red }</style></head><body><p>before</p>"
                               "<!--StartFragment--><p>Selected</p><!--EndFragment--><p>after</p></body></html>";
    struct Case
    {
        const char *name;
        DroppedFormats formats;
        std::string fragment;
        std::string title;
    };
    const Case cases[] = {
        {"HTML clipboard data whose offsets take in the whole document",
         htmlDrop(clipboardData(document, 0, document.size(), "")), "<p style=\"margin-bottom: 0cm\">Body text</p>",
         "Body text"},
        {"a whole document as Unicode text", with({unicode(document)}), "<p style=\"margin-bottom: 0cm\">Body text</p>",
         "Body text"},
        {"a marked document as Unicode text", with({unicode(marked)}), "<p>Selected</p>", "Selected"},
        {"a browser's selection behind its <meta> as Unicode text",
         with({unicode("<meta charset='utf-8'><a href=\"http://x.example/\">x</a>")}),
         "<a href=\"http://x.example/\">x</a>", "x"},
    };
    // These titles are short, so the preview is expected to equal the title.
    for (const Case &c : cases) {
        const DroppedItem item = extractDroppedData(c.formats);
        EXPECT_EQ(item.itemType, itHTML) << c.name;
        EXPECT_EQ(item.content, wrapped(c.fragment)) << c.name;
        EXPECT_EQ(item.title, c.title) << c.name;
        EXPECT_EQ(item.previewText, c.title) << c.name;
    }
    // A linked image behind the <meta> of a browser is the image.
    DroppedFormats image = with({bitmap(), text("<meta charset='utf-8'><a href=\"http://x.example/\"><img "
                                                "src=\"http://x.example/i.png\"></a>")});
    // Both calls run the extraction afresh on the same formats: the meta is skipped, and the
    // linked image yields the image's src, not the link's href.
    EXPECT_EQ(extractDroppedData(image).itemType, itImageLink);
    EXPECT_EQ(extractDroppedData(image).itemURL, "http://x.example/i.png");
}

// Chromium writes its computed style on every element of a dragged
// selection; a mail program adds a <meta> and what it shows only in print.
// What restates the engine's defaults goes, and everything that shows stays.
TEST(DropDataExtraction, WhatOtherProgramsAddAndNobodyWantsGoes)
{
    // The style string is written with &quot; because it sits inside a double-quoted attribute.
    // Every declaration in it restates a default and is expected to be dropped.
    const std::string computed
        = "color: rgb(0, 0, 0); font-family: &quot;Times New Roman&quot;; font-size: medium; font-style: normal; "
          "font-variant-ligatures: normal; font-variant-caps: normal; font-weight: 400; letter-spacing: normal; "
          "orphans: 2; text-align: start; text-indent: 0px; text-transform: none; widows: 2; word-spacing: 0px; "
          "-webkit-text-stroke-width: 0px; white-space: normal; text-decoration-thickness: initial; "
          "text-decoration-style: initial; text-decoration-color: initial";
    // The rows show the rules: a style left with nothing is removed as a whole attribute. Kept
    // declarations end with a semicolon even when the input had none after them, as in the
    // quoted-font row where "orphans: 2" goes. A style with no defaults is left byte for byte,
    // with no semicolon added.
    const TextRow rows[] = {
        {"a paragraph of computed defaults loses its style", "<p style=\"" + computed + ";\">One line</p>",
         "<p>One line</p>"},
        {"what shows stays: bold, italic, colour, size, alignment",
         "<span style=\"" + computed
             + "; font-weight: 700; font-style: italic; color: rgb(200, 0, 0); font-size: 20px; text-align: "
               "center;\">Red</span>",
         "<span style=\"font-weight: 700; font-style: italic; color: rgb(200, 0, 0); font-size: 20px; text-align: "
         "center;\">Red</span>"},
        {"a quoted font keeps its quotes", "<b style='font-family: \"DejaVu Sans\", sans-serif; orphans: 2'>x</b>",
         "<b style='font-family: \"DejaVu Sans\", sans-serif;'>x</b>"},
        {"a style without defaults is left as written", "<p style=\"margin-bottom: 0cm\">x</p>",
         "<p style=\"margin-bottom: 0cm\">x</p>"},
        {"links and pictures stay",
         "<a style=\"" + computed + "\" href=\"http://x.example/\">a</a> <img src=\"http://x.example/i.png\" style=\""
             + computed + "\">",
         "<a href=\"http://x.example/\">a</a> <img src=\"http://x.example/i.png\">"},
        {"a mail program's meta and print-only attachment table go",
         "<meta http-equiv=\"content-type\" content=\"text/html; charset=UTF-8\"><p>Hello</p><br><fieldset "
         "class=\"moz-mime-attachment-header moz-print-only\"><legend>Attachments</legend></fieldset><div "
         "class=\"moz-print-only\"><div>nested</div><table><tr><td>report.pdf</td></tr></table></div><p>Bye</p>",
         "<p>Hello</p><br><p>Bye</p>"},
    };
    // Each input is wrapped in a marked clipboard page with a source URL; the links in these rows
    // are already absolute, so they come out unchanged.
    for (const TextRow &r : rows) {
        const DroppedItem item = extractDroppedData(htmlDrop(markedPage(r.in, "http://s.example/")));
        EXPECT_EQ(item.content, wrapped(r.out)) << r.name;
    }
    // The drag of one line from Chromium: most of its bytes were style.
    const std::string line = "<p style=\"" + computed + ";\">Ein Satz.</p>";
    // With an empty source URL only the style stripping applies; the whole computed style goes and
    // the bare paragraph stays.
    const DroppedItem item = extractDroppedData(htmlDrop(markedPage(line, "")));
    EXPECT_EQ(item.content, wrapped("<p>Ein Satz.</p>"));
}

TEST(DropDataExtraction, TitlesAreCutByCharactersNotBytes)
{
    // 50 Greek letters: 46 make the title, each carried as a reference.
    std::string greek, first46;
    for (int i = 0; i < 50; ++i) {
        // i % 25 cycles through code points 945 to 969, so every letter is a six-byte reference
        // and the 50 letters are 300 bytes. A cut by bytes would land inside a reference, while
        // the title must stop after 46 whole references.
        const std::string letter = "&#" + std::to_string(945 + i % 25) + ";";
        greek += letter;
        if (i < 46)
            first46 += letter;
    }
    const DroppedItem item = extractDroppedData(htmlDrop(markedPage("<p>" + greek + "</p>", "")));
    EXPECT_EQ(item.previewText, greek);
    EXPECT_EQ(item.title, first46 + "...");
}

// Addresses under which mail programs reach their messages name the user's
// mail account and open nowhere else: never a link or an image address.
TEST(DropDataExtraction, MailProgramAddressesAreNoLinks)
{
    // The URL's user part is percent-encoded, as such addresses carry it. Rows expect mail schemes
    // to be refused whatever their case, unless a file or a cache copy is also offered. mailto and
    // web addresses stay ordinary links.
    const std::string imap = "imap://jane%40example.com@imap.example.com:993/fetch%3EUID%3E/INBOX%3E4711";
    const std::string refused = mailProgramAddressMessage;
    struct Case
    {
        const char *name;
        DroppedFormats formats;
        UrlCacheLookup lookup;
        ItemType type; // itNone: refused with `message`
        std::string message;
        std::string itemURL;
        std::string content;
    };
    // Returns the same URL for any file, so the image row with a cache copy resolves through the
    // lookup instead of the refused imap src.
    const auto cache = [](const std::string &) { return std::string("http://img.example/p.png"); };
    const Case cases[] = {
        {"a message", with({url(imap, "Quarterly figures")}), {}, itNone, refused, "", ""},
        {"a message with its subject as text", with({url(imap), text("Quarterly figures")}), {}, itNone, refused, "", ""},
        {"an attachment that is also a file: the file",
         with({url(imap + "?part=1.2&filename=a.pdf"), files({"/tmp/a.pdf"})}),
         {},
         itEmbeddedFile,
         "",
         "",
         "/tmp/a.pdf\r\n"},
        {"local folders", with({url("mailbox:///home/jane/Mail/Inbox?number=12")}), {}, itNone, refused, "", ""},
        {"scheme in capitals", with({url("IMAP://server/INBOX")}), {}, itNone, refused, "", ""},
        {"news", with({url("news:comp.lang.c")}), {}, itNone, refused, "", ""},
        {"nntp", with({url("nntp://news.example.com/comp.lang.c/123")}), {}, itNone, refused, "", ""},
        {"a message id", with({url("mid:1234@example.com")}), {}, itNone, refused, "", ""},
        {"a mail address is a link",
         with({url("mailto:jane@example.com", "Jane")}),
         {},
         itHyperlink,
         "",
         "mailto:jane@example.com",
         ""},
        {"a web address naming a mail server is a link",
         with({url("https://imap.example.com/webmail/")}),
         {},
         itHyperlink,
         "",
         "https://imap.example.com/webmail/",
         ""},
        {"an image of a message",
         with({bitmap(), text("<img src=\"" + imap + "?part=1.3\">")}),
         {},
         itNone,
         embeddedBitmapsMessage,
         "",
         ""},
        {"an image of a message by its part id",
         with({bitmap(), text("<img src=\"cid:part1.06.abc@example.com\">")}),
         {},
         itNone,
         embeddedBitmapsMessage,
         "",
         ""},
        {"an image of a message with a cache copy",
         with({bitmap(), text("<img src=\"" + imap + "\">"), files({"/c/p"})}), cache, itImageLink, "",
         "http://img.example/p.png", ""},
    };
    for (const Case &c : cases) {
        // itNone marks a refused drop. The thrown message must equal the row's message, which
        // tells the mail-address refusal from the embedded-bitmap one.
        if (c.type == itNone) {
            try {
                extractDroppedData(c.formats, c.lookup);
                ADD_FAILURE() << c.name << ": no error";
            } catch (const DropDataError &e) {
                EXPECT_EQ(e.what(), c.message) << c.name;
            }
            continue;
        }
        const DroppedItem item = extractDroppedData(c.formats, c.lookup);
        EXPECT_EQ(item.itemType, c.type) << c.name;
        EXPECT_EQ(item.itemURL, c.itemURL) << c.name;
        EXPECT_EQ(item.content, c.content) << c.name;
    }
}

} // namespace
