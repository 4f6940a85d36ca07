// The drop window's bridge from Qt's MIME data to the clipboard formats the
// dropped-data extraction reads.
#include "shell/dropwindow/DropMime.h"
#include "support/TempDir.h"

#include <QImage>
#include <QMimeData>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Searches for the key followed by a colon and parses the decimal number after it. A missing key
// records a test failure and returns 0, so the caller never does arithmetic on npos. std::stoul
// stops at the first non-digit, so the line break that ends the header line is never read into the
// number.
size_t headerValue(const std::string &data, const std::string &key)
{
    const size_t p = data.find(key + ":");
    EXPECT_NE(p, std::string::npos) << key;
    // The ten characters taken after the colon bound the digits read; stoul throws if they do not
    // start with a number, which also fails the test.
    return p == std::string::npos ? 0 : std::stoul(data.substr(p + key.size() + 1, 10));
}

// All four header offsets index into the string htmlClipboardData returns. StartFragment up to
// EndFragment must give back exactly the fragment bytes, StartHTML must be where "<html>" begins,
// and EndHTML must equal the whole length.
TEST(HtmlClipboardData, OffsetsPointAtTheFragmentAndTheExtractionReadsItBack)
{
    const std::string fragment = "<b>Caf\xC3\xA9</b> <a href=\"page.htm\">more</a>";
    const std::string data = htmlClipboardData(fragment, "http://host/dir/index.htm");
    const size_t start = headerValue(data, "StartFragment"), end = headerValue(data, "EndFragment");
    EXPECT_EQ(data.substr(start, end - start), fragment);
    EXPECT_EQ(headerValue(data, "StartHTML"), data.find("<html>"));
    EXPECT_EQ(headerValue(data, "EndHTML"), data.size());

    std::string sourceURL;
    EXPECT_EQ(parseHtmlFragment(data, sourceURL), "<b>Caf&eacute;</b> <a HREF=\"http://host/dir/page.htm\">more</a>");
    EXPECT_EQ(sourceURL, "http://host/dir/index.htm");
}

TEST(HtmlClipboardData, ALineBreakInTheAddressDoesNotShiftTheHeader)
{
    // The address carries CR LF and then text shaped like a header line. The expected SourceURL is
    // the same text with the CR LF gone, so the line break is dropped. The would-be
    // "StartFragment:0" stays part of the address and never acts as a header that points the
    // fragment at offset 0.
    const std::string data = htmlClipboardData("<i>x</i>", "http://host/a\r\nStartFragment:0");
    std::string sourceURL;
    EXPECT_EQ(parseHtmlFragment(data, sourceURL), "<i>x</i>");
    EXPECT_EQ(sourceURL, "http://host/aStartFragment:0");
}

// A fragment with its own end marker inside keeps its own markers: ours
// around it would end the fragment at the inner one.
TEST(HtmlClipboardData, AFragmentThatMarksItselfKeepsItsMarkers)
{
    const std::string fragment = "<p>skip</p><!--StartFragment--><p>kept</p><!--EndFragment--><p>tail</p>";
    // The inner markers win, so only the part between them is returned. The surrounding "skip" and
    // "tail" paragraphs are dropped.
    EXPECT_EQ(htmlFragmentOf(htmlClipboardData(fragment, "")), "<p>kept</p>");
    // Without markers of its own, the whole fragment is wrapped and comes back unchanged.
    EXPECT_EQ(htmlFragmentOf(htmlClipboardData("<p>a</p><p>b</p>", "")), "<p>a</p><p>b</p>");
}

// Encodes UTF-16 little-endian with no byte-order mark. That is why the row that needs a mark
// prepends FF FE itself. Firefox's formats in these tests are built with it.
QByteArray utf16(const QString &text)
{
    QStringEncoder encoder(QStringEncoder::Utf16LE);
    return encoder.encode(text);
}

// One case of the table test. fill puts formats into an empty QMimeData, and check inspects what
// droppedFormatsFromMime made of them. Both get the temporary folder so that file cases can name
// real paths.
struct MimeRow
{
    const char *name;
    std::function<void(QMimeData &, const QString &folder)> fill;
    std::function<void(const DroppedFormats &, const QString &folder)> check;
};

TEST(DroppedFormatsFromMime, EachKindOfDataLandsInItsFormat)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Every row gets a fresh QMimeData, but all rows share one temporary folder.
    const MimeRow rows[] = {
        {"plain text: Unicode text and the same text as ANSI",
         [](QMimeData &m, const QString &) {
             m.setText(QString::fromUtf8("Gr\xC3\xBC\xC3\x9F\x65 \xE2\x82\xAC \xE2\x98\x83"));
         },
         [](const DroppedFormats &f, const QString &) {
             EXPECT_EQ(f.unicodeText, "Gr\xC3\xBC\xC3\x9F\x65 \xE2\x82\xAC \xE2\x98\x83");
             // The ANSI copy turns each character that has a single-byte code into that byte. The
             // last character has none, so it is written as the numeric reference &#9731;.
             EXPECT_EQ(f.ansiText, "Gr\xFC\xDF\x65 \x80 &#9731;");
             EXPECT_EQ(f.url, "");
             EXPECT_FALSE(f.hasBitmap);
         }},
        {"a plain text that is one address is a URL, without the blanks around it",
         [](QMimeData &m, const QString &) { m.setText(QStringLiteral(" https://host/x?a=1#top\n")); },
         [](const DroppedFormats &f, const QString &) { EXPECT_EQ(f.url, "https://host/x?a=1#top"); }},
        {"a plain text that mentions an address is text",
         [](QMimeData &m, const QString &) { m.setText(QStringLiteral("see http://host/x")); },
         [](const DroppedFormats &f, const QString &) {
             EXPECT_EQ(f.url, "");
             EXPECT_EQ(f.unicodeText, "see http://host/x");
         }},
        {"plain text starting with :// is no URL",
         [](QMimeData &m, const QString &) { m.setText(QStringLiteral("://host")); },
         [](const DroppedFormats &f, const QString &) { EXPECT_EQ(f.url, ""); }},
        {"HTML takes the ANSI text's place, with the page named as older Chromium named it",
         [](QMimeData &m, const QString &) {
             m.setText(QStringLiteral("plain"));
             // The text/html goes into ansiText as clipboard HTML with its header, while
             // unicodeText keeps the plain text. The meta charset tag does not end up in the
             // fragment. chromium/x-source-url supplies the SourceURL.
             m.setHtml(QStringLiteral("<meta charset='utf-8'><b>bold</b>"));
             m.setData(QStringLiteral("chromium/x-source-url"), "http://host/page.htm");
         },
         [](const DroppedFormats &f, const QString &) {
             std::string source;
             EXPECT_EQ(parseHtmlFragment(f.ansiText, source), "<b>bold</b>");
             EXPECT_EQ(source, "http://host/page.htm");
             EXPECT_EQ(f.unicodeText, "plain");
         }},
        {"the page named in UTF-16, as older Firefox named it",
         [](QMimeData &m, const QString &) {
             m.setHtml(QStringLiteral("<i>x</i>"));
             // text/x-moz-url-priv arrives as UTF-16 bytes and is decoded before it is used as the
             // SourceURL.
             m.setData(QStringLiteral("text/x-moz-url-priv"), utf16(QStringLiteral("http://host/ff.htm")));
         },
         [](const DroppedFormats &f, const QString &) {
             std::string source;
             parseHtmlFragment(f.ansiText, source);
             EXPECT_EQ(source, "http://host/ff.htm");
         }},
        {"rich text", [](QMimeData &m, const QString &) { m.setData(QStringLiteral("text/rtf"), "{\\rtf1 x}"); },
         [](const DroppedFormats &f, const QString &) {
             // The RTF bytes are copied unchanged. Rich text alone is enough for hasText to be
             // true.
             EXPECT_EQ(f.richText, "{\\rtf1 x}");
             EXPECT_TRUE(f.hasText());
         }},
        {"a link with its title from Firefox's link format",
         [](QMimeData &m, const QString &) {
             m.setUrls({QUrl(QStringLiteral("http://host/a%20b/page.html"))});
             // In text/x-moz-url, the address is the first line and the title follows the newline.
             // The %20 in the address stays as written, and the title's non-ASCII character
             // becomes a numeric reference. An http address is not a file, so files stays empty.
             m.setData(QStringLiteral("text/x-moz-url"),
                       utf16(QString::fromUtf8("http://host/a%20b/page.html\nThe \xE2\x98\x83 page")));
         },
         [](const DroppedFormats &f, const QString &) {
             EXPECT_EQ(f.url, "http://host/a%20b/page.html");
             EXPECT_EQ(f.urlTitle, "The &#9731; page");
             EXPECT_TRUE(f.files.empty());
         }},
        {"a link with its title from Firefox's address and description formats",
         [](QMimeData &m, const QString &) {
             m.setData(QStringLiteral("text/uri-list"), "https://host/news.html");
             m.setData(QStringLiteral("text/x-moz-url-data"), utf16(QStringLiteral("https://host/news.html")));
             // The description becomes the title only because x-moz-url-data names the same
             // address as the URI list. The first non-ASCII character has a single-byte code and
             // becomes \x97; the other becomes &#9731;.
             m.setData(QStringLiteral("text/x-moz-url-desc"),
                       utf16(QString::fromUtf8("News \xE2\x80\x94 \xE2\x98\x83")));
         },
         [](const DroppedFormats &f, const QString &) {
             EXPECT_EQ(f.url, "https://host/news.html");
             EXPECT_EQ(f.urlTitle, "News \x97 &#9731;");
         }},
        {"Firefox's description of another address titles nothing",
         [](QMimeData &m, const QString &) {
             m.setData(QStringLiteral("text/uri-list"), "https://host/a.html");
             // Here the data names b.html while the URI list names a.html. The URL stays a.html
             // and the description is not used as its title.
             m.setData(QStringLiteral("text/x-moz-url-data"), utf16(QStringLiteral("https://host/b.html")));
             m.setData(QStringLiteral("text/x-moz-url-desc"), utf16(QStringLiteral("B")));
         },
         [](const DroppedFormats &f, const QString &) {
             EXPECT_EQ(f.url, "https://host/a.html");
             EXPECT_EQ(f.urlTitle, "");
         }},
        {"a picture's bytes as Chromium's octet stream",
         [](QMimeData &m, const QString &) {
             // These eight bytes are the PNG signature, so the octet stream counts as a picture.
             m.setData(QStringLiteral("application/octet-stream"), QByteArray("\x89PNG\r\n\x1a\n", 8));
         },
         [](const DroppedFormats &f, const QString &) { EXPECT_TRUE(f.hasBitmap); }},
        {"other bytes as an octet stream are no picture",
         [](QMimeData &m, const QString &) { m.setData(QStringLiteral("application/octet-stream"), "PK\x03\x04"); },
         [](const DroppedFormats &f, const QString &) { EXPECT_FALSE(f.hasBitmap); }},
        {"a link with its title from the Netscape format",
         [](QMimeData &m, const QString &) {
             m.setUrls({QUrl(QStringLiteral("https://host/"))});
             // _NETSCAPE_URL holds the address, a newline, and then the title.
             m.setData(QStringLiteral("_NETSCAPE_URL"), "https://host/\nHome");
         },
         [](const DroppedFormats &f, const QString &) {
             EXPECT_EQ(f.url, "https://host/");
             EXPECT_EQ(f.urlTitle, "Home");
         }},
        {"files, whose addresses file managers also put into the plain text",
         [](QMimeData &m, const QString &d) {
             // Local file URLs turn into plain paths, with the blank restored from its URL
             // encoding. The plain text holding one file's address does not become url.
             m.setUrls({QUrl::fromLocalFile(d + QStringLiteral("/a b.txt")),
                        QUrl::fromLocalFile(d + QStringLiteral("/c.png"))});
             m.setText(QUrl::fromLocalFile(d + QStringLiteral("/a b.txt")).toString());
         },
         [](const DroppedFormats &f, const QString &d) {
             const std::string folder = d.toStdString();
             EXPECT_EQ(f.files, (std::vector<std::string>{folder + "/a b.txt", folder + "/c.png"}));
             EXPECT_EQ(f.url, "");
         }},
        {"an Internet shortcut is a link to its target, titled by its name",
         [](QMimeData &m, const QString &d) {
             // For a file with the .URL extension and an InternetShortcut section, the address
             // comes from its URL= line and the title is the file name without the extension. The
             // file itself is still listed in files.
             writeFileBytes(d + QStringLiteral("/My Site.URL"), "[InternetShortcut]\r\nURL=http://host/site/\r\n");
             m.setUrls({QUrl::fromLocalFile(d + QStringLiteral("/My Site.URL"))});
         },
         [](const DroppedFormats &f, const QString &d) {
             EXPECT_EQ(f.url, "http://host/site/");
             EXPECT_EQ(f.urlTitle, "My Site");
             EXPECT_EQ(f.files, std::vector<std::string>{d.toStdString() + "/My Site.URL"});
         }},
        {"an image in Qt's own format",
         [](QMimeData &m, const QString &) {
             // An image set through setImageData sets hasBitmap, and an image alone is not text.
             QImage image(4, 4, QImage::Format_RGB32);
             image.fill(Qt::red);
             m.setImageData(image);
         },
         [](const DroppedFormats &f, const QString &) {
             EXPECT_TRUE(f.hasBitmap);
             EXPECT_FALSE(f.hasText());
         }},
        {"an image as PNG bytes",
         [](QMimeData &m, const QString &) { m.setData(QStringLiteral("image/png"), "\x89PNG"); },
         [](const DroppedFormats &f, const QString &) { EXPECT_TRUE(f.hasBitmap); }},
        {"comment lines of a URI list are no addresses",
         [](QMimeData &m, const QString &) {
             // Lines beginning with # are skipped, and CR LF separates the entries. The one file:
             // URI becomes a path in files, not a url.
             m.setData(QStringLiteral("text/uri-list"), "# from the desktop\r\nfile:///home/u/a.txt\r\n# end\r\n");
         },
         [](const DroppedFormats &f, const QString &) {
             EXPECT_EQ(f.files, std::vector<std::string>{"/home/u/a.txt"});
             EXPECT_EQ(f.url, "");
         }},
        {"GNOME's file list without a URI list",
         [](QMimeData &m, const QString &) {
             // The first line names the operation and is not a file. The remaining file URIs are
             // percent-decoded into paths, and they are used even though no URI list is given.
             m.setData(QStringLiteral("x-special/gnome-copied-files"),
                       "copy\nfile:///home/u/a%20b.txt\nfile:///home/u/c");
         },
         [](const DroppedFormats &f, const QString &) {
             EXPECT_EQ(f.files, (std::vector<std::string>{"/home/u/a b.txt", "/home/u/c"}));
         }},
        {"the file of a mail program, as a path",
         [](QMimeData &m, const QString &) {
             // application/x-moz-file is UTF-16 text of a path and is listed in files as it
             // stands.
             m.setData(QStringLiteral("application/x-moz-file"), utf16(QStringLiteral("/tmp/tb/c.pdf")));
         },
         [](const DroppedFormats &f, const QString &) {
             EXPECT_EQ(f.files, std::vector<std::string>{"/tmp/tb/c.pdf"});
         }},
        {"a mail program's address gives way to a web address",
         [](QMimeData &m, const QString &) {
             // The imap address comes first, yet the https address is chosen as url.
             m.setData(QStringLiteral("text/uri-list"), "imap://jane@server/INBOX%3E1\r\nhttps://example.org/\r\n");
         },
         [](const DroppedFormats &f, const QString &) { EXPECT_EQ(f.url, "https://example.org/"); }},
        {"a mail program's address alone is handed on, for the extraction to refuse",
         [](QMimeData &m, const QString &) {
             // With no other address, the imap one is kept as url.
             m.setData(QStringLiteral("text/uri-list"), "imap://jane@server/INBOX%3E1\r\n");
         },
         [](const DroppedFormats &f, const QString &) { EXPECT_EQ(f.url, "imap://jane@server/INBOX%3E1"); }},
        {"nothing known", [](QMimeData &m, const QString &) { m.setData(QStringLiteral("application/x-other"), "x"); },
         [](const DroppedFormats &f, const QString &) {
             EXPECT_FALSE(f.hasText());
             EXPECT_FALSE(f.hasURL());
             EXPECT_FALSE(f.hasFiles());
             EXPECT_FALSE(f.hasBitmap);
         }},
    };
    for (const MimeRow &row : rows) {
        // SCOPED_TRACE labels every failure in this iteration with the row's name.
        SCOPED_TRACE(row.name);
        QMimeData mime;
        row.fill(mime, dir.path());
        // The same folder path goes to both fill and check, so expected paths match the ones
        // written.
        row.check(droppedFormatsFromMime(mime), dir.path());
    }
}

// Text/html arrives in whatever encoding the other program chose; the
// fragment the extraction reads is the same each time.
TEST(DroppedFormatsFromMime, HtmlIsDecodedAsItsBytesTell)
{
    // One HTML text, fed in under each encoding below. Each decoding must yield the same fragment,
    // with the two non-ASCII letters as &eacute; and &#937;.
    const QString html = QString::fromUtf8("<p>Caf\xC3\xA9 \xCE\xA9</p>");
    // Encodes big-endian with no mark, so the byte order must be told from the bytes themselves.
    QStringEncoder bigEndian(QStringEncoder::Utf16BE);
    const struct
    {
        const char *name;
        QByteArray bytes;
        // The expected fragment for most rows. The code-page row supplies its own, because its
        // bytes spell different text.
        std::string fragment = "<p>Caf&eacute; &#937;</p>";
    } rows[] = {
        {"UTF-8", html.toUtf8()},
        {"UTF-8 with a byte-order mark", QByteArray("\xEF\xBB\xBF") + html.toUtf8()},
        {"UTF-16 little-endian with a mark", QByteArray("\xFF\xFE") + utf16(html)},
        {"UTF-16 little-endian without a mark, ended by a zero character", utf16(html) + QByteArray(2, '\0')},
        {"UTF-16 big-endian without a mark", bigEndian.encode(html)},
        {"a declared code page", QByteArray("<meta charset=\"windows-1253\"><p>\xD9 \xE1</p>"), "<p>&#937; &#945;</p>"},
        {"a declared UTF-8",
         QByteArray("<meta http-equiv=Content-Type content='text/html;charset=UTF-8'>") + html.toUtf8()},
        {"a name no decoder knows: UTF-8", QByteArray("<meta charset=\"x-no-such-set\">") + html.toUtf8()},
        // Declarations that the bytes contradict: a Unicode encoding of two
        // or four bytes a character for bytes without zeros is UTF-8, as
        // browsers read it, and a byte-order mark outweighs any declaration.
        {"a declared UTF-16 for UTF-8 bytes", QByteArray("<meta charset=\"utf-16\">") + html.toUtf8()},
        {"a declared UTF-16LE in capitals", QByteArray("<META CHARSET=UTF-16LE>") + html.toUtf8()},
        {"a declared UTF-16BE in http-equiv",
         QByteArray("<meta http-equiv=Content-Type content='text/html; charset=utf-16be'>") + html.toUtf8()},
        {"a declared UCS-2, a name of UTF-16", QByteArray("<meta charset=\"iso-10646-ucs-2\">") + html.toUtf8()},
        {"a declared UTF-32 for UTF-8 bytes", QByteArray("<meta charset=\"utf-32\">") + html.toUtf8()},
        {"a byte-order mark over a declared code page",
         QByteArray("\xEF\xBB\xBF<meta charset=\"windows-1253\">") + html.toUtf8()},
        {"UTF-16 with a mark over a declared code page",
         QByteArray("\xFF\xFE") + utf16(QStringLiteral("<meta charset=\"windows-1251\">") + html)},
    };
    for (const auto &row : rows) {
        QMimeData mime;
        mime.setData(QStringLiteral("text/html"), row.bytes);
        // There is no SCOPED_TRACE in this loop, so the row name is streamed into the failure
        // message instead.
        EXPECT_EQ(htmlFragmentOf(droppedFormatsFromMime(mime).ansiText), row.fragment) << row.name;
    }
}

} // namespace
