// Drops on the drop window: each accepted drop is one package file in the
// DropData folder; what cannot become one is refused with a box.
#include "grabbox_support.h"

#include "foundation/AppPaths.h"
#include "foundation/DropData.h"
#include "foundation/Schema.h"
#include "foundation/Constants.h"
#include "platform/text/Cp1252.h"
#include "platform/database/SqliteDatabase.h"
#include "platform/widgets/ErrorHandling.h"
#include "store_publishing/DataModule.h"
#include "store_publishing/DataRows.h"
#include "store_publishing/WorkPad.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QDateTime>
#include <QDropEvent>
#include <QLabel>
#include <QFileInfo>
#include <QLockFile>
#include <QMenu>
#include <QWindow>
#include <QImage>
#include <QMimeData>
#include <QStringEncoder>
#include <QTimer>
#include <QUrl>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The main window of another program that listens for drops; in this
// process it is found by its class.
class MainWindow : public QWidget
{
    Q_OBJECT
public:
    int drops = 0;

protected:
    bool event(QEvent *e) override
    {
        if (e->type() == static_cast<QEvent::Type>(DropWindowDropEvent))
            ++drops;
        return QWidget::event(e);
    }
};

// Only the presence of image data matters to the drops that use this; the size and colour are
// never checked.
QImage smallImage()
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::blue);
    return image;
}

// One case of the first test. fill puts the drag's formats into the mime data and gets the test
// folder, which local file addresses need. The remaining fields are the expected package fields,
// compared one by one.
struct DropRow
{
    const char *name;
    std::function<void(QMimeData &, const QString &folder)> fill;
    int itemType;
    std::string title;
    std::string previewText;
    std::string sourceURL;
    std::string itemURL;
    // Checked when not empty; "{folder}" stands for the program folder.
    std::string content;
};

// Replaces every "{folder}" in text with folder. The 8 passed to replace is the length of
// "{folder}". Searching again from the start after each replacement catches repeated placeholders,
// for example "{folder}/one.txt\r\n{folder}/two words.png\r\n".
std::string expand(std::string text, const std::string &folder)
{
    for (size_t p; (p = text.find("{folder}")) != std::string::npos;)
        text.replace(p, 8, folder);
    return text;
}

TEST_F(GrabboxTest, EveryKindOfDropBecomesOnePackage)
{
    // Each row shows one rule for turning a drag into a package. HTML content comes wrapped in its
    // HTML/HEAD/BODY frame. Each line of plain text becomes a DIV. Relative links are resolved
    // against the source URL. The title of a link or image falls back to the last path segment.
    const DropRow rows[] = {
        {"plain text", [](QMimeData &m, const QString &) { m.setText(QStringLiteral("Hello\nWorld")); }, itHTML,
         "Hello   World", "Hello\r\n \r\nWorld", "", "",
         "<HTML><HEAD></HEAD><BODY><DIV>Hello</DIV>\r\n<DIV>World</DIV></BODY></HTML>"},
        {"HTML from a page: links made absolute, characters as entities",
         [](QMimeData &m, const QString &) {
             // The plain text carries é as one character, and the expected title and preview hold
             // it as one Windows-1252 byte. The HTML, by contrast, comes back with é as &eacute;.
             m.setText(QStringLiteral("Caf\u00e9 more"));
             m.setHtml(QStringLiteral("<b>Caf\u00e9</b> <a href=\"page.htm\">more</a>"));
             m.setData(QStringLiteral("chromium/x-source-url"), "http://host/dir/index.htm");
         },
         itHTML, "Caf\xe9 more", "Caf\xe9 more", "http://host/dir/index.htm", "",
         "<HTML><HEAD></HEAD><BODY><b>Caf&eacute;</b> <a HREF=\"http://host/dir/page.htm\">more</a>"
         "</BODY></HTML>"},
        {"URL list with its title",
         [](QMimeData &m, const QString &) {
             // The second line of the _NETSCAPE_URL data becomes the title. The URL itself fills
             // both the preview and the item URL.
             m.setUrls({QUrl(QStringLiteral("http://example.com/a/page.html"))});
             m.setData(QStringLiteral("_NETSCAPE_URL"), "http://example.com/a/page.html\nExample page");
         },
         itHyperlink, "Example page", "http://example.com/a/page.html", "", "http://example.com/a/page.html", ""},
        {"URL list without a title: the file name of the address",
         [](QMimeData &m, const QString &) { m.setUrls({QUrl(QStringLiteral("http://example.com/a/page.html"))}); },
         itHyperlink, "page.html", "http://example.com/a/page.html", "", "http://example.com/a/page.html", ""},
        {"files",
         [](QMimeData &m, const QString &d) {
             // The files are never created. Only their paths are expected in the content, each
             // followed by CRLF, with the space in "two words.png" written plainly rather than
             // percent-encoded.
             m.setUrls({QUrl::fromLocalFile(d + QStringLiteral("/one.txt")),
                        QUrl::fromLocalFile(d + QStringLiteral("/two words.png"))});
         },
         itEmbeddedFile, "Dropped File", "", "", "", "{folder}/one.txt\r\n{folder}/two words.png\r\n"},
        {"an image with its address in an IMG tag",
         [](QMimeData &m, const QString &) {
             m.setImageData(smallImage());
             // The text, not HTML, holds an IMG tag. Its src gives the item URL and the title
             // "cat.png", and its alt text becomes the preview.
             m.setText(QStringLiteral("<img src=\"http://host/pics/cat.png\" alt=\"A cat\">"));
         },
         itImageLink, "cat.png", "A cat", "", "http://host/pics/cat.png", ""},
        {"an image inside a link on a page is the image",
         [](QMimeData &m, const QString &) {
             m.setImageData(smallImage());
             // The image, not the surrounding link, decides the item. With no alt text, the
             // preview falls back to the image address.
             m.setHtml(QStringLiteral("<a href=\"http://host/\"><img src=\"http://host/cat.png\"></a>"));
         },
         itImageLink, "cat.png", "http://host/cat.png", "", "http://host/cat.png", ""},
        {"nothing known: an empty package",
         [](QMimeData &m, const QString &) { m.setData(QStringLiteral("application/x-other"), "x"); }, itNone, "", "",
         "", "", ""},
    };
    // One window serves every row. Packages are removed after each row, so each drop must leave
    // exactly one package.
    open();
    // Converted once so that expand can put the folder into the expected content of the files row.
    const std::string folder = m_folder.toStdString();
    for (const DropRow &row : rows) {
        // Names the failing row in any assertion message below.
        SCOPED_TRACE(row.name);
        QMimeData mime;
        row.fill(mime, m_folder);
        // A refused drop ends the whole test, since every row here must be accepted.
        ASSERT_TRUE(drop(mime));
        const std::vector<PackageItem> items = packages();
        ASSERT_EQ(items.size(), 1u);
        const PackageItem &p = items.front();
        EXPECT_EQ(p.itemType, row.itemType);
        EXPECT_EQ(p.title, row.title);
        EXPECT_EQ(p.previewText, row.previewText);
        EXPECT_EQ(p.sourceUrl, row.sourceURL);
        EXPECT_EQ(p.itemUrl, row.itemURL);
        EXPECT_EQ(p.keyWords, "");
        // A row with itNone and empty content still has its content checked: the empty package
        // must hold no content at all.
        if (!row.content.empty() || row.itemType == itNone) {
            EXPECT_EQ(p.content, expand(row.content, folder));
        }
        EXPECT_EQ(p.secondBlob, "");
        // The write time is set even on the empty package of an unknown format.
        EXPECT_NE(p.creationDate, 0);
        // Clears the folder so that the next row's count of one covers only its own drop.
        removePackages();
    }
    // None of these drops may raise a box, not even the one in a format nothing understands.
    EXPECT_TRUE(m_messages.shown.empty());
}

// Drags as the programs used beside a blog editor put them on an X11 or
// Wayland drag: every format they offer, encoded as they encode it.
QByteArray utf16(const QString &text)
{
    // Produces little-endian UTF-16 bytes, the encoding given to the description, icon and
    // file-promise formats in the rows below.
    QStringEncoder encoder(QStringEncoder::Utf16LE);
    return encoder.encode(text);
}
// Windows-1252 with references, as the program carries the text.
std::string ansi(const char *utf8)
{
    // Expected strings are built this way because the package fields are compared as byte strings
    // in that code page. Characters outside it appear as numeric references, for example &#321; in
    // the first application row.
    return cp1252::fromUnicode(QString::fromUtf8(utf8));
}
// Cuts by characters before encoding, so a character written as a multi-byte reference is never
// split. The LibreOffice row uses 46 characters, the same length as the other truncated titles
// before their "...".
std::string ansiFirst(const char *utf8, qsizetype characters)
{
    return cp1252::fromUnicode(QString::fromUtf8(utf8).left(characters));
}

// One format name and its bytes, put into the mime data unchanged by setData, so the test controls
// the exact encoding.
struct Payload
{
    const char *format;
    QByteArray data;
};

// When refusal is set, the drop must leave no package and raise an error box with exactly that
// text. The package fields are then left empty.
struct ApplicationDrop
{
    const char *name;
    std::vector<Payload> payload;
    int itemType;
    std::string title;
    std::string previewText;
    std::string sourceURL;
    std::string itemURL;
    std::string content; // for items of type HTML and files
    std::string refusal; // the box of a refused drop; no package then
};

// The plain-text form of the document below. It is also the source of the expected title, which
// holds 46 characters plus "...", and of the preview.
constexpr const char *kGreek = "Ελληνικά κείμενα για το ιστολόγιο της εβδομάδας: έκδοση 2";

// Of this whole document, only the paragraph is expected back in the package. The doctype, head,
// style sheet and body attributes are all dropped.
const char *const kLibreOfficeDocument
    = "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">\n"
      "<html>\n<head>\n"
      "\t<meta http-equiv=\"content-type\" content=\"text/html; charset=utf-8\"/>\n"
      "\t<title></title>\n"
      "\t<meta name=\"generator\" content=\"LibreOffice 7.4.7.2 (Linux)\"/>\n"
      "\t<style type=\"text/css\">\n"
      "\t\t@page { size: 21cm 29.7cm; margin: 2cm }\n"
      "\t\tp { line-height: 115%; margin-bottom: 0.25cm; background: transparent }\n"
      "\t\ta:link { color: #000080; so-language: zxx; text-decoration: underline }\n"
      "\t</style>\n"
      "</head>\n"
      "<body lang=\"el-GR\" link=\"#000080\" vlink=\"#800000\" dir=\"ltr\">"
      "<p style=\"line-height: 100%; margin-bottom: 0cm\">Ελληνικά κείμενα για το ιστολόγιο της εβδομάδας: "
      "<b>έκδοση</b> 2</p>\n"
      "</body>\n</html>";

// Thunderbird's address of a message on an IMAP server, with the account.
constexpr const char *kImapMessage = "imap://jane%40example.com@imap.example.com:993/fetch%3EUID%3E/INBOX%3E4711";

TEST_F(GrabboxTest, DragsOfRealApplicationsBecomeWhatWasDragged)
{
    // Latin-1 is enough because the address is plain ASCII; toLatin1 then gives back the same
    // bytes for the URI-list and Netscape formats.
    const QString imapMessage = QString::fromLatin1(kImapMessage);
    // The address of one attachment inside the same message, which is refused like the message
    // itself.
    const QString imapPart = imapMessage + QStringLiteral("?part=1.2&filename=budget.ods");
    // A local mailbox address. Its row also carries a file format, and that format decides the
    // item rather than this address.
    const QString mailboxPart = QStringLiteral(
        "mailbox:///home/jane/.thunderbird/k2x9.default-release/Mail/Local%20Folders/Inbox?number=12&part=1.2"
        "&filename=photo.jpg");
    // The expected box text for the refused mail and news drops, taken from the shown constant
    // rather than written out here.
    const std::string refused = mailProgramAddressMessage;
    // The expected titles follow one pattern. The preview's first 46 characters are taken, each
    // CRLF becomes one space, and "..." is added when more follows. For example, "\xDC" "ber
    // uns\r\n \r\n" (13) plus "Wir bloggen seit 2004 \x97 " (24) plus "zum Archi" (9) gives 46
    // characters. Content is only the body part, and in the Chromium row the styles of the heading
    // and table are dropped while the style on the price cell stays.
    const ApplicationDrop rows[] = {
        // The formats below are those Firefox ESR 153, Chromium 156 and
        // LibreOffice 7.4 (GTK 3) offered on X11 when dragged onto a drop
        // target that listed them.
        {"Firefox: a selection with a heading, UTF-8 behind its <meta>, addresses made absolute",
         {{"text/_moz_htmlcontext", utf16(QStringLiteral("<html><body><main class=\"content\"></main></body></html>"))},
          {"text/_moz_htmlinfo", utf16(QStringLiteral("0,0"))},
          {"text/html", QByteArray("<meta http-equiv=\"content-type\" content=\"text/html; charset=utf-8\">"
                                   "<h2 id=\"ueber\">Über uns</h2>\n<p class=\"lead\">Wir bloggen seit 2004 — <a "
                                   "href=\"https://blog.example.de/archiv/\">zum Archiv</a>. Łódź, Жук, 中文.</p>")},
          {"text/plain", QByteArray("Über uns\n\nWir bloggen seit 2004 — zum Archiv. Łódź, Жук, 中文.")},
          {"text/plain;charset=utf-8", QByteArray("Über uns\n\nWir bloggen seit 2004 — zum Archiv. Łódź, Жук, 中文.")}},
         itHTML,
         "\xDC"
         "ber uns   Wir bloggen seit 2004 \x97 zum Archi...",
         "\xDC"
         "ber uns\r\n \r\nWir bloggen seit 2004 \x97 zum Archiv. &#321;\xF3"
         "d&#378;, &#1046;&#1091;&#1082;, "
         "&#20013;&#25991;.",
         "",
         "",
         "<h2 id=\"ueber\">&Uuml;ber uns</h2>\n<p class=\"lead\">Wir bloggen seit 2004 &mdash; <a "
         "href=\"https://blog.example.de/archiv/\">zum Archiv</a>. &#321;&oacute;d&#378;, &#1046;&#1091;&#1082;, "
         "&#20013;&#25991;.</p>",
         ""},
        {"Firefox: a picture, with its bytes and its address",
         {{"text/uri-list", QByteArray("https://pics.example/cats/red%20cat.png\r\n")},
          {"_NETSCAPE_URL", QByteArray("https://pics.example/cats/red%20cat.png\nA red cat")},
          {"text/x-moz-url-data", utf16(QStringLiteral("https://pics.example/cats/red%20cat.png"))},
          {"text/x-moz-url-desc", utf16(QStringLiteral("A red cat"))},
          {"text/_moz_htmlcontext", utf16(QStringLiteral("<html><body></body></html>"))},
          {"text/_moz_htmlinfo", utf16(QStringLiteral("0,0"))},
          {"text/html", QByteArray("<meta http-equiv=\"content-type\" content=\"text/html; charset=utf-8\"><img "
                                   "id=\"pic\" src=\"https://pics.example/cats/red%20cat.png\" alt=\"A red cat\" "
                                   "width=\"120\" height=\"80\">")},
          {"text/plain", QByteArray("https://pics.example/cats/red%20cat.png")},
          {"text/plain;charset=utf-8", QByteArray("https://pics.example/cats/red%20cat.png")},
          {"image/png", QByteArray("\x89PNG\r\n\x1a\n", 8)},
          {"application/x-moz-file-promise-url", utf16(QStringLiteral("https://pics.example/cats/red%20cat.png"))},
          {"application/x-moz-file-promise-dest-filename", utf16(QStringLiteral("red cat.png"))}},
         itImageLink,
         "red%20cat.png",
         "A red cat",
         "",
         "https://pics.example/cats/red%20cat.png",
         "",
         ""},
        {"Firefox: a link, titled in the Netscape format and Firefox's description",
         {{"text/uri-list", QByteArray("https://example.org/news/2024.html")},
          {"_NETSCAPE_URL", QByteArray("https://example.org/news/2024.html\nThe news of 2024")},
          {"text/x-moz-url-data", utf16(QStringLiteral("https://example.org/news/2024.html"))},
          {"text/x-moz-url-desc", utf16(QStringLiteral("The news of 2024"))},
          {"text/html", QByteArray("<meta http-equiv=\"content-type\" content=\"text/html; charset=utf-8\"><a "
                                   "id=\"lnk\" href=\"https://example.org/news/2024.html\">The news of 2024</a>")},
          {"text/plain", QByteArray("https://example.org/news/2024.html")},
          {"text/plain;charset=utf-8", QByteArray("https://example.org/news/2024.html")}},
         itHyperlink,
         "The news of 2024",
         "https://example.org/news/2024.html",
         "",
         "https://example.org/news/2024.html",
         "",
         ""},
        {"Firefox: the page's icon in the address bar, titled only by Firefox's link formats",
         {{"text/uri-list", QByteArray("https://example.org/about/")},
          {"_NETSCAPE_URL", QByteArray("https://example.org/about/\nAbout us \xE2\x80\x94 Example")},
          {"text/x-moz-url-data", utf16(QStringLiteral("https://example.org/about/"))},
          {"text/x-moz-url-desc", utf16(QString::fromUtf8("About us \xE2\x80\x94 Example"))},
          {"text/html", QByteArray("<a href=\"https://example.org/about/\"></a>")},
          {"text/plain", QByteArray("https://example.org/about/")}},
         itHyperlink,
         "About us \x97 Example",
         "https://example.org/about/",
         "",
         "https://example.org/about/",
         "",
         ""},
        {"Firefox: a file of its folder listing is the file, not its icon and name",
         {{"text/uri-list", QByteArray("file:///home/user/Documents/report.pdf")},
          {"_NETSCAPE_URL", QByteArray("file:///home/user/Documents/report.pdf\nreport.pdf")},
          {"text/html", QByteArray("<meta http-equiv=\"content-type\" content=\"text/html; charset=utf-8\"><a "
                                   "class=\"file\" href=\"file:///home/user/Documents/report.pdf\"><img "
                                   "src=\"moz-icon://.pdf?size=16\" alt=\"File:\">report.pdf</a>")},
          {"text/plain", QByteArray("file:///home/user/Documents/report.pdf")}},
         itEmbeddedFile,
         "Dropped File",
         "",
         "",
         "",
         "/home/user/Documents/report.pdf\r\n",
         ""},
        {"Chromium: a selection with computed styles on every element, a table",
         {{"text/plain", QByteArray("Preise\nName\tPreis €\nTee\t3,50")},
          {"text/html",
           QByteArray("<h3 style=\"color: rgb(0, 0, 0); font-family: &quot;Times New Roman&quot;; font-style: normal; "
                      "font-variant-ligatures: normal; font-variant-caps: normal; letter-spacing: normal; orphans: 2; "
                      "text-align: start; text-indent: 0px; text-transform: none; widows: 2; word-spacing: 0px; "
                      "-webkit-text-stroke-width: 0px; white-space: normal; text-decoration-thickness: initial; "
                      "text-decoration-style: initial; text-decoration-color: initial;\">Preise</h3><table "
                      "border=\"1\" style=\"color: rgb(0, 0, 0); font-family: &quot;Times New Roman&quot;; "
                      "font-size: medium; font-weight: 400; orphans: 2; widows: 2;\"><tbody><tr><td>Name</td><td "
                      "style=\"color: rgb(200, 0, 0); font-weight: 700;\">Preis €</td></tr><tr><td>Tee</td>"
                      "<td>3,50</td></tr></tbody></table>")},
          {"chromium/x-renderer-taint", QByteArray("https://shop.example")},
          {"chromium/x-drag-id", QByteArray("41D5463D9D6E647A2B5F329D66814D7C")}},
         itHTML,
         "Preise   Name Preis \x80 Tee 3,50",
         "Preise\r\n \r\nName Preis \x80\r\nTee 3,50",
         "",
         "",
         "<h3>Preise</h3><table border=\"1\"><tbody><tr><td>Name</td><td style=\"color: rgb(200, 0, 0); "
         "font-weight: 700;\">Preis \x80</td></tr><tr><td>Tee</td><td>3,50</td></tr></tbody></table>",
         ""},
        {"Chromium: a picture, its bytes as an octet stream",
         {{"text/uri-list", QByteArray("https://pics.example/cat.png")},
          {"text/plain", QByteArray("https://pics.example/cat.png")},
          {"text/html", QByteArray("<img id=\"pic\" src=\"https://pics.example/cat.png\" alt=\"A red cat\" "
                                   "width=\"120\" height=\"80\">")},
          {"XdndDirectSave0", QByteArray("F")},
          {"application/octet-stream", QByteArray("\x89PNG\r\n\x1a\n", 8)},
          {"chromium/x-renderer-taint", QByteArray("https://pics.example")}},
         itImageLink,
         "cat.png",
         "A red cat",
         "",
         "https://pics.example/cat.png",
         "",
         ""},
        {"Chromium: a link",
         {{"text/uri-list", QByteArray("https://example.org/target.html")},
          {"text/plain", QByteArray("https://example.org/target.html")},
          {"_NETSCAPE_URL", QByteArray("https://example.org/target.html\nThe link text")},
          {"text/html", QByteArray("<a id=\"lnk\" href=\"https://example.org/target.html\">The link text</a>")},
          {"chromium/x-renderer-taint", QByteArray("https://example.org")}},
         itHyperlink,
         "The link text",
         "https://example.org/target.html",
         "",
         "https://example.org/target.html",
         "",
         ""},
        {"LibreOffice Writer: a whole document with its head and style sheet",
         {{"application/x-openoffice-embed-source-xml;windows_formatname=\"Star Embed Source (XML)\"",
           QByteArray("PK\x03\x04\x14\x00\x00\x08", 8)},
          {"text/rtf", QByteArray("{\\rtf1\\ansi\\ansicpg1253\\deff0{\\fonttbl{\\f0\\fcharset161 Liberation Serif;}}"
                                  "\\f0 \\'c5\\'eb\\'eb\\'e7\\'ed\\'e9\\'ea\\'dc\\par}")},
          {"text/html", QByteArray(kLibreOfficeDocument)},
          {"text/plain;charset=utf-8", QByteArray(kGreek)}},
         itHTML,
         ansiFirst(kGreek, 46) + "...",
         ansi(kGreek),
         "",
         "",
         "<p style=\"line-height: 100%; margin-bottom: 0cm\">"
             + ansi("Ελληνικά κείμενα για το ιστολόγιο της εβδομάδας: ") + "<b>" + ansi("έκδοση") + "</b> 2</p>",
         ""},
        {"HTML whose selection is marked with fragment comments: only the marked part",
         {{"text/html", QByteArray("<html>\r\n<head><style>li { color: red }</style></head>\r\n<body>\r\n"
                                   "<p>Not selected</p><!--StartFragment--><ul><li>One</li><li>Two &amp; three</li>"
                                   "</ul><!--EndFragment-->\r\n</body>\r\n</html>")},
          {"text/plain;charset=utf-8", QByteArray("One\nTwo & three")}},
         itHTML,
         "One Two & three",
         "One\r\nTwo & three",
         "",
         "",
         "<ul><li>One</li><li>Two &amp; three</li></ul>",
         ""},
        {"a page in a Cyrillic code page that its meta tag declares: the body, not the title",
         {{"text/html", QByteArray("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
                                   "charset=windows-1251\"><title>\xcd\xee\xe2\xee\xf1\xf2\xe8</title></head>"
                                   "<body bgcolor=\"#ffffff\"><p>\xcf\xf0\xe8\xe2\xe5\xf2</p></body></html>")}},
         itHTML,
         ansi("Привет"),
         ansi("Привет"),
         "",
         "",
         "<p>" + ansi("Привет") + "</p>",
         ""},
        {"a page declaring ISO-8859-1 is read as Windows-1252, as browsers read it",
         {{"text/html", QByteArray("<meta charset=\"ISO-8859-1\"><p>\x93Quoted\x94 caf\xe9</p>")}},
         itHTML,
         "\x93Quoted\x94 caf\xe9",
         "\x93Quoted\x94 caf\xe9",
         "",
         "",
         "<p>&ldquo;Quoted&rdquo; caf&eacute;</p>",
         ""},
        {"Nautilus: files, with GNOME's file list and their paths as text",
         {{"text/uri-list",
           QByteArray("file:///home/user/Pictures/holiday%20photo.jpg\r\nfile:///home/user/Documents/notes.txt\r\n")},
          {"x-special/gnome-copied-files",
           QByteArray("copy\nfile:///home/user/Pictures/holiday%20photo.jpg\nfile:///home/user/Documents/notes.txt")},
          {"text/plain;charset=utf-8",
           QByteArray("/home/user/Pictures/holiday photo.jpg\n/home/user/Documents/notes.txt")}},
         itEmbeddedFile,
         "Dropped File",
         "",
         "",
         "",
         "/home/user/Pictures/holiday photo.jpg\r\n/home/user/Documents/notes.txt\r\n",
         ""},
        {"Thunar: a file whose name the URI list percent-encodes in UTF-8",
         {{"text/uri-list", QByteArray("file:///home/user/Desktop/Bericht%20M%C3%A4rz.pdf\r\n")}},
         itEmbeddedFile,
         "Dropped File",
         "",
         "",
         "",
         "/home/user/Desktop/Bericht M\xE4rz.pdf\r\n",
         ""},
        {"Dolphin: a file, its address also as plain text",
         {{"text/uri-list", QByteArray("file:///home/user/notes.txt\r\n")},
          {"application/x-kde4-urilist", QByteArray("file:///home/user/notes.txt\r\n")},
          {"text/plain;charset=utf-8", QByteArray("file:///home/user/notes.txt")}},
         itEmbeddedFile,
         "Dropped File",
         "",
         "",
         "",
         "/home/user/notes.txt\r\n",
         ""},
        {"a URI list with comment lines: the address, not the comment",
         {{"text/uri-list",
           QByteArray("# Reading list\r\n# exported 2024-05-01\r\nhttps://example.org/reading/list.html\r\n")}},
         itHyperlink,
         "list.html",
         "https://example.org/reading/list.html",
         "",
         "https://example.org/reading/list.html",
         "",
         ""},
        {"Thunderbird: a message from an IMAP folder is refused",
         {{"text/x-moz-message", utf16(QStringLiteral("imap-message://jane%40example.com@imap.example.com/INBOX#4711"))},
          {"text/x-moz-url", utf16(imapMessage + QStringLiteral("\nQuarterly figures"))},
          {"text/uri-list", imapMessage.toLatin1() + "\r\n"},
          {"_NETSCAPE_URL", imapMessage.toLatin1() + "\nQuarterly figures"},
          {"application/x-moz-file-promise-url",
           utf16(imapMessage + QStringLiteral("?fileName=Quarterly%20figures.eml"))},
          {"application/x-moz-file-promise-dest-filename", utf16(QStringLiteral("Quarterly figures.eml"))}},
         itNone,
         "",
         "",
         "",
         "",
         "",
         refused},
        {"Thunderbird: an attachment of an IMAP message is refused",
         {{"text/x-moz-url", utf16(imapPart + QStringLiteral("\nbudget.ods"))},
          {"text/x-moz-url-data", utf16(imapPart)},
          {"text/x-moz-url-desc", utf16(QStringLiteral("budget.ods"))},
          {"text/uri-list", imapPart.toLatin1() + "\r\n"},
          {"application/x-moz-file-promise-url", utf16(imapPart)},
          {"application/x-moz-file-promise-dest-filename", utf16(QStringLiteral("budget.ods"))}},
         itNone,
         "",
         "",
         "",
         "",
         "",
         refused},
        {"Thunderbird: a newsgroup article is refused",
         {{"text/x-moz-url", utf16(QStringLiteral("news://news.example.com:119/abc123%40example.com\nRe: Drafts"))},
          {"text/uri-list", QByteArray("news://news.example.com:119/abc123%40example.com\r\n")}},
         itNone,
         "",
         "",
         "",
         "",
         "",
         refused},
        {"Thunderbird: an attachment that is a file as well is the file",
         {{"text/x-moz-url", utf16(mailboxPart + QStringLiteral("\nphoto.jpg"))},
          {"text/uri-list", mailboxPart.toLatin1() + "\r\n"},
          {"application/x-moz-file", utf16(QStringLiteral("file:///tmp/thunderbird/photo.jpg"))}},
         itEmbeddedFile,
         "Dropped File",
         "",
         "",
         "",
         "/tmp/thunderbird/photo.jpg\r\n",
         ""},
        {"a text editor: a sentence that mentions an address is text",
         {{"text/plain;charset=utf-8",
           QByteArray("Read the announcement at https://example.org/news/2024 before Friday.\n")},
          {"text/plain", QByteArray("Read the announcement at https://example.org/news/2024 before Friday.\n")}},
         itHTML,
         "Read the announcement at https://example.org/n...",
         "Read the announcement at https://example.org/news/2024 before Friday.",
         "",
         "",
         "<DIV>Read the announcement at https://example.org/news/2024 before Friday.</DIV>",
         ""},
        {"a text editor: lines of addresses are text",
         {{"text/plain;charset=utf-8",
           QByteArray("Links for this week:\nhttps://example.org/a\nhttps://example.org/b\n")}},
         itHTML,
         "Links for this week:   https://example.org/a...",
         "Links for this week:\r\n \r\nhttps://example.org/a\r\n \r\nhttps://example.org/b",
         "",
         "",
         "<DIV>Links for this week:</DIV>\r\n<DIV>https://example.org/a</DIV>\r\n<DIV>https://example.org/b</DIV>",
         ""},
        {"a text editor: one address alone is a link",
         {{"text/plain;charset=utf-8", QByteArray("  https://example.org/news/2024?ref=feed\n")}},
         itHyperlink,
         "2024?ref=feed",
         "https://example.org/news/2024?ref=feed",
         "",
         "https://example.org/news/2024?ref=feed",
         "",
         ""},
    };
    // The same window takes every row; each iteration clears packages and boxes at its end.
    open();
    for (const ApplicationDrop &row : rows) {
        SCOPED_TRACE(row.name);
        QMimeData mime;
        // Formats are set in the row's order with their raw bytes, so each drop carries exactly
        // the formats its row lists.
        for (const Payload &p : row.payload)
            mime.setData(QString::fromLatin1(p.format), p.data);
        // EXPECT rather than ASSERT, because even refused rows must be accepted at the drop
        // itself: the refusal comes afterwards as a box.
        EXPECT_TRUE(drop(mime));
        const std::vector<PackageItem> items = packages();
        if (!row.refusal.empty()) {
            EXPECT_TRUE(items.empty());
            // The box appears only after the drop has returned, so the test waits up to five
            // seconds for it.
            EXPECT_TRUE(waitFor([&] { return !m_messages.shown.empty(); }, 5000));
            // Guards the indexing below when the wait above timed out.
            if (!m_messages.shown.empty()) {
                EXPECT_EQ(m_messages.shown[0].text, row.refusal);
                EXPECT_EQ(m_messages.shown[0].kind, MessageKind::Error);
            }
        } else if (items.size() != 1) {
            ADD_FAILURE() << items.size() << " packages";
        } else {
            const PackageItem &p = items.front();
            EXPECT_EQ(p.itemType, row.itemType);
            EXPECT_EQ(p.title, row.title);
            EXPECT_EQ(p.previewText, row.previewText);
            EXPECT_EQ(p.sourceUrl, row.sourceURL);
            EXPECT_EQ(p.itemUrl, row.itemURL);
            // The row keeps only the body for HTML items; the frame written around it is added
            // here.
            if (row.itemType == itHTML)
                EXPECT_EQ(p.content, "<HTML><HEAD></HEAD><BODY>" + row.content + "</BODY></HTML>");
            else
                EXPECT_EQ(p.content, row.content);
            // Lets any box queued by the drop arrive before the check that none was shown.
            QCoreApplication::processEvents();
            EXPECT_TRUE(m_messages.shown.empty());
        }
        removePackages();
        // Without this, a refused row's box would make the next row's check for no boxes fail.
        m_messages.shown.clear();
    }
}

// An image with no address anywhere cannot become a package. The test pins down the order of
// events: the drop is still accepted and animated, and the box comes afterwards.
TEST_F(GrabboxTest, AnImageWithoutAnyAddressIsRefusedWithABox)
{
    open();
    QMimeData mime;
    mime.setImageData(smallImage());
    // true means the drop was accepted even though no package will come of it.
    EXPECT_TRUE(drop(mime));
    // The animation runs for the refused drop as for any other.
    EXPECT_TRUE(window().showsDropPicture());
    EXPECT_TRUE(packages().empty());
    // The box comes once the drop is over.
    EXPECT_TRUE(m_messages.shown.empty());
    ASSERT_TRUE(waitFor([&] { return !m_messages.shown.empty(); }));
    ASSERT_EQ(m_messages.shown.size(), 1u);
    EXPECT_EQ(m_messages.shown[0].text, "Embedded bitmaps not currently supported.");
    EXPECT_EQ(m_messages.shown[0].kind, MessageKind::Error);
    // The animation must still end, and its timer stop, after a refused drop.
    EXPECT_TRUE(waitFor([&] { return !window().showsDropPicture(); }));
    EXPECT_FALSE(animationTimer()->isActive());
}

// A package that cannot be written is reported as the drop's failure.
TEST_F(GrabboxTest, APackageThatCannotBeWrittenIsReported)
{
    // Started before the folder is spoiled, so the window opens normally.
    open();
    // A file where the DropData folder was: no package can go there.
    const QString dropData = m_folder + QStringLiteral("/DropData");
    ASSERT_TRUE(QDir(dropData).removeRecursively());
    // A plain file now stands at the DropData path, so creating a package inside it must fail.
    writeFileBytes(dropData, "not a folder");
    QMimeData mime;
    mime.setText(QStringLiteral("text"));
    // The return value is not checked; this test is only about the box that follows.
    drop(mime);
    ASSERT_TRUE(waitFor([&] { return !m_messages.shown.empty(); }));
    ASSERT_EQ(m_messages.shown.size(), 1u);
    EXPECT_EQ(m_messages.shown[0].kind, MessageKind::Error);
    // The box text must name the folder that failed; the text is printed when it does not.
    EXPECT_NE(m_messages.shown[0].text.find("DropData"), std::string::npos) << m_messages.shown[0].text;
    // A failed write must leave the file in the way untouched.
    EXPECT_EQ(readFileBytes(dropData), "not a folder");
}

// Only copy and link drops are taken: a move would have the source delete
// what it gave away.
TEST_F(GrabboxTest, OnlyCopyAndLinkDropsAreTaken)
{
    // drop takes the allowed actions as a second argument. Here its result tells whether the
    // window accepted them.
    open();
    QMimeData mime;
    mime.setText(QStringLiteral("x"));
    // Move alone is refused and writes nothing.
    EXPECT_FALSE(drop(mime, Qt::MoveAction));
    EXPECT_TRUE(packages().empty());
    // Once link is offered alongside move, the drop is taken and makes exactly one package.
    EXPECT_TRUE(drop(mime, Qt::MoveAction | Qt::LinkAction));
    EXPECT_EQ(packages().size(), 1u);
}

// A word processor drags its selection as a move unless Ctrl is held, and
// deletes what a move took. The window refuses the move, says how to drop a
// copy while the drag hovers, and takes the copy the Ctrl key then offers.
TEST_F(GrabboxTest, AMoveOnlyDragIsRefusedAndTheUserToldToHoldCtrl)
{
    // Drag events are sent by hand here, so the hover can be checked without a drop.
    open();
    QMimeData mime;
    mime.setText(QStringLiteral("Selected words"));
    // Drag events go to the native window handle, which is null before the window is shown; hence
    // the ASSERT.
    QWindow *target = window().windowHandle();
    ASSERT_NE(target, nullptr);
    const QPoint at(20, 20);
    // Looked up by object name on every call, so the checks below see the label as it is at that
    // moment.
    const auto hint = [&] { return window().findChild<QLabel *>(QStringLiteral("moveHint")); };

    // The window follows the drag, but takes none of its positions.
    QDragEnterEvent enter(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // The enter event starts the drag; its acceptance is not checked.
    QCoreApplication::sendEvent(target, &enter);
    QDragMoveEvent hover(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &hover);
    // A refused hover is what tells the drag source that no drop will happen.
    EXPECT_FALSE(hover.isAccepted());
    ASSERT_NE(hint(), nullptr);
    EXPECT_TRUE(hint()->isVisible());
    // The text is compared exactly, so any change to the label's wording must be made here too.
    EXPECT_EQ(hint()->text(), QStringLiteral("Hold Ctrl to drop a copy"));
    // Refused, the drag source hears of no drop (so it deletes nothing) and
    // ends the drag with a leave; no package is written.
    QDragLeaveEvent leave;
    // The leave ends the drag, and the hint must go with it.
    QCoreApplication::sendEvent(target, &leave);
    EXPECT_FALSE(hint()->isVisible());
    EXPECT_TRUE(packages().empty());

    // With Ctrl held the source offers a copy, which is taken.
    EXPECT_TRUE(drop(mime, Qt::CopyAction));
    EXPECT_FALSE(hint()->isVisible());
    EXPECT_EQ(packages().size(), 1u);
}

// Each accepted drop beeps and shows the drop picture. A second drop within the animation leaves
// the running 250 ms timer alone.
TEST_F(GrabboxTest, DropAnimationBeepsAndRunsOnTheFirstDropsTimer)
{
    open();
    QMimeData mime;
    mime.setText(QStringLiteral("x"));
    ASSERT_TRUE(drop(mime));
    EXPECT_EQ(m_beeps, 1);
    EXPECT_TRUE(window().showsDropPicture());
    ASSERT_TRUE(animationTimer()->isActive());
    // Every 250 ms the picture advances; the test fixes that interval.
    EXPECT_EQ(animationTimer()->interval(), 250);
    // The timer id changes if the timer is restarted, so comparing ids shows whether the second
    // drop restarted it.
    const int firstTimer = animationTimer()->timerId();
    ASSERT_TRUE(drop(mime));
    EXPECT_EQ(animationTimer()->timerId(), firstTimer) << "a second drop must not restart the timer";
    EXPECT_EQ(m_beeps, 2);
    // Once the animation ends, the picture is gone and the timer stopped.
    EXPECT_TRUE(waitFor([&] { return !window().showsDropPicture(); }));
    EXPECT_FALSE(animationTimer()->isActive());

    // Triggering the checkable action turns beeping off; the message on the check below relies on
    // that.
    window().action("beepOnDrop")->trigger();
    ASSERT_TRUE(drop(mime));
    EXPECT_EQ(m_beeps, 2) << "Beep On Drop unchecked";
}

// Each accepted drop posts a custom event to the listening main window. Drops made before such a
// window exists are simply not announced.
TEST_F(GrabboxTest, EachDropIsAnnouncedToAListeningMainWindow)
{
    open();
    QMimeData mime;
    mime.setText(QStringLiteral("x"));
    ASSERT_TRUE(drop(mime)); // nobody listens: nothing to post to
    // Created after the first drop, so only the next two drops can reach it.
    MainWindow listener;
    ASSERT_TRUE(drop(mime));
    ASSERT_TRUE(drop(mime));
    // The events are posted, not sent, so they arrive only once the event loop runs.
    QCoreApplication::processEvents();
    EXPECT_EQ(listener.drops, 2);
    // The exact bytes of the message name, trailing space included.
    EXPECT_EQ(std::string(grabboxDropMessageName), "WM_PLR_GrabboxDrop ");
}

// A drag entering the window while it fades out must bring it back to full opacity and stop the
// fade. That state must hold even after the drag leaves.
TEST_F(GrabboxTest, DraggingOverTheWindowActivatesIt)
{
    open();
    // Starts the fade and runs one step of it, so the window is part-way faded before the drag
    // arrives.
    invokeSlot(window(), "startFading");
    invokeSlot(window(), "fadeStep");
    // The interval is changed only so the check below can tell whether the timer is still running.
    fadeOutTimer()->setInterval(55);
    QMimeData mime;
    mime.setText(QStringLiteral("x"));
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window().windowHandle(), &enter);
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(window().windowHandle(), &leave);
    // 255 is full opacity.
    EXPECT_EQ(window().alphaBlendValue(), 255);
    EXPECT_FALSE(fadeOutTimer()->isActive());
}

// Clear Collected Items discards what was collected: the WorkPad rows and
// the package files. Nothing is uploaded, not even the files of a drop of
// files.
TEST_F(GrabboxTest, ClearCollectedItemsDeletesWithoutUpload)
{
    // The clear must delete both the database rows and the package files without handing anything
    // to the uploader.
    open();
    std::vector<std::string> uploaded;
    // The recorder gives each line an upload address. The test still expects it never to be called
    // during a clear.
    setWorkPadUploader([&](std::vector<std::string> &lines) {
        for (std::string &line : lines) {
            uploaded.push_back(line);
            line = "http://host/uploads/" + pathFileName(line);
        }
    });
    // A WorkPad row that exists before any drop, so the clear must reach rows as well as packages.
    ASSERT_TRUE(addWorkPadItem(window().dataModule().database(), -1, -1, itHTML, "left over", "", "", "", QDateTime(),
                               "<B>x</B>", "", "", ""));
    QMimeData text, files;
    text.setText(QStringLiteral("first"));
    // A real file, so the test can show afterwards that the clear deletes only the package for it,
    // never the file itself.
    writeFileBytes(m_folder + QStringLiteral("/a.txt"), "a");
    files.setUrls({QUrl::fromLocalFile(m_folder + QStringLiteral("/a.txt"))});
    ASSERT_TRUE(drop(text));
    ASSERT_TRUE(drop(files));
    ASSERT_EQ(packages().size(), 2u);

    window().action("clearCollected")->trigger();
    // With the lock free the clear finishes at once, so it is no longer waiting when trigger
    // returns.
    EXPECT_FALSE(window().clearWaiting());
    EXPECT_TRUE(packages().empty());
    // Every WorkPad row is gone, the one added above included.
    EXPECT_EQ(rowCount(window().dataModule().database(), dbTable::WorkPad), 0);
    EXPECT_TRUE(uploaded.empty());
    EXPECT_EQ(readFileBytes(m_folder + QStringLiteral("/a.txt")), "a") << "the dropped file itself stays";
    // A clear with nothing in its way raises no box.
    EXPECT_TRUE(m_messages.shown.empty());
}

// While an editor holds the WorkPad lock (composing, perhaps in an upload
// dialog), Clear Collected Items waits without blocking the window: its menu
// opens and drops are taken; the clear happens once the lock is free.
TEST_F(GrabboxTest, ClearWaitsForTheWorkPadLockWithoutBlockingTheWindow)
{
    // The lock is held by this same process through a second QLockFile on the path the window
    // itself uses.
    open();
    QMimeData text;
    text.setText(QStringLiteral("first"));
    ASSERT_TRUE(drop(text));
    QLockFile other(QString::fromStdString(window().dataModule().dataFolder() + WorkPadLock::kFileName));
    // A timeout of 0 means one attempt only. The file must be free at that point, or the test
    // stops.
    ASSERT_TRUE(other.tryLock(0));

    window().action("clearCollected")->trigger();
    // With the lock taken, the clear turns into a pending state instead of blocking inside
    // trigger.
    EXPECT_TRUE(window().clearWaiting());
    popupMenu()->popup(window().mapToGlobal(QPoint(10, 10)));
    // The menu must become visible within two seconds while the clear is still pending.
    EXPECT_TRUE(waitFor([&] { return popupMenu()->isVisible(); }, 2000)) << "the menu opens meanwhile";
    popupMenu()->hide();
    ASSERT_TRUE(drop(text)) << "drops are taken meanwhile";
    // Both packages count: the one from before the clear and the one taken while it waited.
    EXPECT_EQ(packages().size(), 2u);

    other.unlock();
    // Freeing the lock lets the clear finish within the wait time of one lock attempt. That clear
    // also removes the package dropped while it was waiting.
    ASSERT_TRUE(waitFor([&] { return !window().clearWaiting(); }, kWorkPadLockWaitMs));
    EXPECT_TRUE(packages().empty());
    EXPECT_TRUE(m_messages.shown.empty());
}

// A lock that stays held: after a few seconds the user is asked, and giving
// up keeps the items.
TEST_F(GrabboxTest, ALockThatStaysHeldAsksTheUser)
{
    // The answers are given in order to each box the clear raises. Retry leads to one more wait,
    // and Cancel gives up.
    open();
    QMimeData text;
    text.setText(QStringLiteral("kept"));
    ASSERT_TRUE(drop(text));
    QLockFile other(QString::fromStdString(window().dataModule().dataFolder() + WorkPadLock::kFileName));
    ASSERT_TRUE(other.tryLock(0));
    m_messages.answers = {QMessageBox::Retry, QMessageBox::Cancel};
    window().action("clearCollected")->trigger();
    // Two boxes, one per answer, and no clear still pending, within four lock waits.
    ASSERT_TRUE(
        waitFor([&] { return m_messages.shown.size() == 2 && !window().clearWaiting(); }, 4 * kWorkPadLockWaitMs));
    // Both boxes must be warnings offering Retry and Cancel, with the same text.
    for (const MessageRequest &r : m_messages.shown) {
        EXPECT_EQ(r.kind, MessageKind::Warning);
        // The holder shown is this test process, since it is the one holding the lock.
        EXPECT_EQ(r.buttons, QMessageBox::Retry | QMessageBox::Cancel);
        // Who holds the lock, as the editor's box says it.
        EXPECT_EQ(r.text, "Another Pelora window is composing the collected items (process "
                              + std::to_string(QCoreApplication::applicationPid()) + " holds the lock file "
                              + window().dataModule().dataFolder() + WorkPadLock::kFileName
                              + ").\r\n\r\nRetry to wait for it again, or Cancel to keep the items.");
    }
    // Cancel leaves the dropped package in place.
    EXPECT_EQ(packages().size(), 1u);
}

// Clear Collected Items on a Data folder that cannot be written, or with a
// folder where the lock file belongs: an error box that names the lock and
// the reason, never the crash report, and the collected item stays.
TEST_F(GrabboxTest, AnUnusableLockIsAnErrorBoxAndKeepsTheItems)
{
    // Each row breaks the lock in another way, and every time the user must see an error box
    // rather than a crash report.
    open();
    QMimeData text;
    text.setText(QStringLiteral("kept"));
    ASSERT_TRUE(drop(text));
    std::vector<std::string> crashes;
    // Records every crash report instead of showing it; the list must still be empty at the end.
    setCrashReporter([&](const std::string &message, const std::string &) { crashes.push_back(message); });
    const std::string lock = window().dataModule().dataFolder() + WorkPadLock::kFileName;
    const QString dataFolder = QString::fromStdString(window().dataModule().dataFolder());
    // Permission bits do not stop root, so as root the folder is made immutable with chattr
    // instead. The expected error words change with it.
    const bool root = ::geteuid() == 0;
    const struct
    {
        const char *name;
        // Each list is a command and its arguments, run in the order spoil, clear, repair.
        QStringList spoil; // a command, then its arguments
        QStringList repair;
        std::string words;
    } rows[] = {
        {"lock is a folder",
         {QStringLiteral("mkdir"), QString::fromStdString(lock)},
         {QStringLiteral("rmdir"), QString::fromStdString(lock)},
         "is not a file but a folder"},
        {"read-only data folder",
         root ? QStringList{QStringLiteral("chattr"), QStringLiteral("+i"), dataFolder}
              : QStringList{QStringLiteral("chmod"), QStringLiteral("a-w"), dataFolder},
         root ? QStringList{QStringLiteral("chattr"), QStringLiteral("-i"), dataFolder}
              : QStringList{QStringLiteral("chmod"), QStringLiteral("u+w"), dataFolder},
         root ? "Operation not permitted" : "Permission denied"},
    };
    for (const auto &r : rows) {
        m_messages.shown.clear();
        int status = -1;
        // A row whose spoil command fails stops the test before the clear is tried.
        runCommand(r.spoil.first(), r.spoil.mid(1), &status);
        ASSERT_EQ(status, 0) << r.name;
        window().action("clearCollected")->trigger();
        // Up to four lock waits for the box.
        const bool shown = waitFor([&] { return !m_messages.shown.empty(); }, 4 * kWorkPadLockWaitMs);
        // The repair runs before any ASSERT that could end the test, so a failed wait does not
        // leave the data folder spoiled. status is overwritten here and not checked again.
        runCommand(r.repair.first(), r.repair.mid(1), &status);
        ASSERT_TRUE(shown) << r.name;
        EXPECT_EQ(m_messages.shown[0].kind, MessageKind::Error) << r.name;
        // The box must name the lock path and the system's reason; the text is printed when it
        // does not.
        EXPECT_NE(m_messages.shown[0].text.find(lock), std::string::npos) << r.name << ": " << m_messages.shown[0].text;
        EXPECT_NE(m_messages.shown[0].text.find(r.words), std::string::npos)
            << r.name << ": " << m_messages.shown[0].text;
        // The one package dropped at the start stays through both rows.
        EXPECT_EQ(packages().size(), 1u) << r.name;
    }
    // Restores the crash reporter before the final check.
    setCrashReporter({});
    // The streamed message is built only when the check fails, so front() is read only when the
    // list is not empty.
    EXPECT_TRUE(crashes.empty()) << crashes.front();
}

// What the user collects is theirs alone, as the same items in Data/ are:
// the DropData folder is 0700 and every package 0600, and an install made
// before this rule is brought under it when the window starts.
TEST_F(GrabboxTest, CollectedItemsAreTheUsersAlone)
{
    // Run before open(), so the window starts with an existing install whose modes are looser than
    // the rule.
    const QString dropData = folder() + QStringLiteral("/DropData");
    ASSERT_TRUE(QDir().mkpath(dropData));
    const QString old = dropData + QStringLiteral("/{OLD}.pcp");
    // A package left from before, in the looser mode, that the window must tighten when it starts.
    writeFileBytes(old, QByteArray::fromStdString(
                            ContentPackager(fromQtPath(dropData + "/")).buildPackage(3, "old", "", "", "", "", "")));
    ASSERT_EQ(::chmod(QFile::encodeName(old).constData(), 0644), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(dropData).constData(), 0755), 0);
    // Keeps only the permission bits. A failed stat is reported, and the zeroed struct then yields
    // 0.
    const auto modeOf = [](const QString &path) {
        struct stat st
        {};
        EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
        return st.st_mode & 0777;
    };

    open();
    QMimeData text;
    text.setText(QStringLiteral("private"));
    ASSERT_TRUE(drop(text));
    // The folder is checked after a drop so that both the start-up fix and the write of a new
    // package are covered.
    EXPECT_EQ(modeOf(dropData), 0700u);
    const QStringList files = QDir(dropData).entryList(QDir::Files);
    // Two files: the old package and the new drop's. Both must be 0600.
    ASSERT_EQ(files.size(), 2);
    for (const QString &file : files)
        EXPECT_EQ(modeOf(dropData + QLatin1Char('/') + file), 0600u) << file.toStdString();
}

// A file whose name the code page cannot hold keeps working from the drop to
// the uploader: the path in the package names the real file.
TEST_F(GrabboxTest, ADroppedFileWithANonLatinNameReachesTheUploader)
{
    // A path that Windows-1252 cannot hold must survive from the package through to the uploader
    // and into the WorkPad row.
    open();
    const QString name = QStringLiteral("\u6771\u4eac \u0142.png");
    const QString path = m_folder + QLatin1Char('/') + name;
    // A real file is written, because the uploader below gives an address only to a path that
    // names an existing file.
    writeFileBytes(path, "\x89PNG");
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(path)});
    ASSERT_TRUE(drop(files));
    std::vector<QString> handed;
    // toQtPath turns each line back into a QString path. A line whose path names no file gets an
    // empty address, which would show in the ItemURL check.
    setWorkPadUploader([&](std::vector<std::string> &lines) {
        for (std::string &line : lines) {
            handed.push_back(toQtPath(line));
            line = QFileInfo(toQtPath(line)).isFile() ? "http://host/uploads/tokyo.png" : "";
        }
    });
    // Imports the packages into WorkPad, handing each file line to the uploader set above.
    importDroppedPackages(window().dataModule());
    // Exactly one path reaches the uploader, equal to the one dropped.
    ASSERT_EQ(handed, std::vector<QString>{path});
    SqliteStatement s(window().dataModule().database(), "SELECT SourceURL, ItemURL, ItemType FROM WorkPad");
    ASSERT_TRUE(s.step());
    // The source is the real path and the item URL the uploaded address. The item type is image
    // link.
    EXPECT_EQ(toQtPath(s.columnText(0)), path);
    EXPECT_EQ(s.columnText(1), "http://host/uploads/tokyo.png");
    EXPECT_EQ(s.columnInt(2), itImageLink);
    // The import consumes the packages, and it raises no box along the way.
    EXPECT_TRUE(packages().empty());
    EXPECT_TRUE(m_messages.shown.empty());
}

} // namespace

#include "grabbox_drop_test.moc"
