// Second opinions on our RTF: Debian's unrtf and LibreOffice (headless) read
// what the writer makes, and our reader reads what LibreOffice makes and RTF
// in other code pages, compared with what LibreOffice reads there.
#include "foundation/Rtf.h"
#include "platform/text/Cp1252.h"
#include "platform/images/ImageCodecs.h"
#include "support/ScriptPeer.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

bool contains(const std::string &s, const std::string &part)
{
    return s.find(part) != std::string::npos;
}

const std::string SamplePost
    = "<h1>Caf\xe9 menu</h1>"
      "<p>Hello <b>bold</b> and <i>italic</i> and <u>underlined</u> words.</p>"
      "<ul><li>apples</li><li>pears</li></ul>"
      "<ol><li>first</li><li>second</li></ol>"
      "<p>Price \x80 5, caf\xe9, &#20013;&#25991; and &lt;tags&gt; &amp; {braces} back\\slash.</p>"
      "<p>See <a href=\"http://example.com/a?x=1&amp;y=2\">the site</a> now.<br>Next line</p>"
      "<table><tr><td>cell1</td><td>cell2</td></tr></table>";

// Our RTF of the sample post and of a plain text, written into `dir`.
QStringList writeOurDocuments(const QString &dir)
{
    const QString post = dir + "/post.rtf";
    writeFileBytes(post, QByteArray::fromStdString(convertToRtf(SamplePost)));
    const QString plain = dir + "/plain.rtf";
    writeFileBytes(plain, QByteArray::fromStdString(convertToRtf("Plain caf\xe9 \x80 text\r\nsecond line")));
    return {post, plain};
}

// Debian's unrtf. Its stock text personality prints Latin-1 bytes (the euro
// sign comes out cut to one byte) and drops \u characters, so the test adds
// the personality's Unicode line and reads every character as a reference.
TEST(RtfSecondOpinion, UnrtfReadsOurRtf)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString config = dir.path() + "/unrtf";
    QDir().mkpath(config);
    for (const QString &f : QDir("/usr/share/unrtf").entryList(QDir::Files))
        QFile::copy("/usr/share/unrtf/" + f, config + "/" + f);
    QByteArray textConf = readFileBytes(config + "/text.conf");
    ASSERT_FALSE(textConf.isEmpty()) << "unrtf is not installed";
    QFile::remove(config + "/text.conf");
    writeFileBytes(config + "/text.conf", textConf + "\nunisymbol_print\n\t&#%;\n");

    const QStringList files = writeOurDocuments(dir.path());
    int status = 0;
    const std::string post = toStd(runCommand("unrtf", {"-P", config, "--text", files[0]}, &status));
    ASSERT_EQ(status, 0);
    for (const char *part :
         {"menu", "Hello", "bold", "italic", "underlined", "apples", "second", "Price", "the site", "Next line",
          "cell1", "cell2", "{braces} back\\slash", "Caf&#233;", "&#8364;", "&#20013;&#25991;"})
        EXPECT_TRUE(contains(post, part)) << part << "\n" << post;
    const std::string plain = toStd(runCommand("unrtf", {"-P", config, "--text", files[1]}, &status));
    for (const char *part : {"Plain caf&#233; &#8364; text", "second line"})
        EXPECT_TRUE(contains(plain, part)) << part << "\n" << plain;
}

// LibreOffice headless with a profile of its own, so that tests running at
// the same time do not share one.
class Office
{
public:
    Office()
        : m_profile("-env:UserInstallation=" + QUrl::fromLocalFile(m_dir.path() + "/profile").toString())
    {}

    QString dir() const { return m_dir.path(); }

    // Converts the files into `filter` ("html", "txt:Text (encoded):UTF8"...)
    // and returns the folder the results are in.
    QString convert(const QStringList &files, const QString &filter, const QString &inputFilter = {})
    {
        const QString out = m_dir.path() + "/out";
        QStringList args{m_profile, "--headless"};
        if (!inputFilter.isEmpty())
            args << "--infilter=" + inputFilter;
        args << "--convert-to" << filter << "--outdir" << out;
        int status = -1;
        runCommand("soffice", args + files, &status, 240000);
        EXPECT_EQ(status, 0) << "soffice failed (is LibreOffice installed?)";
        return out;
    }

private:
    QTemporaryDir m_dir;
    QString m_profile;
};

QString collapseBlanks(QString s)
{
    return s.replace(QRegularExpression("\\s+"), " ");
}

QString stripTags(const QString &html)
{
    QString text = html;
    text.replace(QRegularExpression("<[^>]*>"), "");
    text.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"").replace("&nbsp;", " ").replace("&amp;", "&");
    return collapseBlanks(text).trimmed();
}

// The tags right in front of `text` in LibreOffice's HTML (its character
// formatting), or "<missing>" when the text is not there.
QString formatOf(const QString &html, const QString &text)
{
    const qsizetype at = html.indexOf(text);
    if (at < 0)
        return "<missing>";
    qsizetype from = at;
    while (from > 0 && html[from - 1] == '>') {
        const qsizetype open = html.lastIndexOf('<', from - 1);
        if (open < 0)
            break;
        from = open;
        while (from > 0 && html[from - 1] == ' ')
            --from;
    }
    return html.mid(from, at - from);
}

// The opening tag of the paragraph that holds `text`.
QString paragraphOf(const QString &html, const QString &text)
{
    const qsizetype at = html.indexOf(text);
    if (at < 0)
        return "<missing>";
    const qsizetype open = html.lastIndexOf("<p", at);
    return open < 0 ? QString("<none>") : html.mid(open, html.indexOf('>', open) - open + 1);
}

QString attributeOf(const QString &tag, const QString &name)
{
    const QRegularExpressionMatch m = QRegularExpression("\\b" + name + "=\"([^\"]*)\"").match(tag);
    return m.hasMatch() ? m.captured(1) : QString();
}

void writePicture(const QString &path, int width, int height, bool jpeg)
{
    imagecodecs::Image image = imagecodecs::Image::blank(width, height, 3, imagecodecs::PixelFormat::TrueColor);
    std::fill(image.pixels.begin(), image.pixels.end(), uint8_t(200));
    imagecodecs::writeFileBytes(path, jpeg ? imagecodecs::encodeJpeg(image, 90) : imagecodecs::encodePng(image));
}

// What LibreOffice shows of our RTF, feature by feature, against the HTML it
// was made from.
TEST(RtfSecondOpinion, LibreOfficeReadsOurRtf)
{
    Office office;
    const QString dir = office.dir();
    writePicture(dir + "/wide.png", 40, 20, false);
    writePicture(dir + "/photo.jpg", 16, 8, true);
    QImage bitmap(16, 8, QImage::Format_RGB32);
    bitmap.fill(Qt::green);
    ASSERT_TRUE(bitmap.save(dir + "/bitmap.bmp", "BMP"));
    writePicture(dir + "/tall.png", 10, 30, false);
    const std::string tallPng = toStd(readFileBytes(dir + "/tall.png").toBase64());
    const std::string folder = cp1252::fromUnicode(dir);

    const std::string html
        = "<h1>Big title</h1>"
          "<p style=\"text-align: center\">Centered <font color=\"#ff0000\">red words</font> and "
          "<span style=\"color: rgb(0, 128, 0); font-size: 24px\">green big</span> <font size=\"5\">size five</font></p>"
          "<p align=\"right\">Right aligned</p><div align=\"justify\"><p>Justified text</p></div>"
          "<blockquote>Quoted text</blockquote><hr>"
          "<p>E=mc<sup>above</sup> H<sub>below</sub>O <strike>gone</strike> <code>mono()</code></p>"
          "<pre>pre line</pre>"
          "<ol start=\"5\"><li>five</li><li>six</li></ol>"
          "<p>Link: <a href=\"http://example.com/&#1055;&#1091;?a=1&amp;b=2\">example link</a></p>"
          "<p>Pictures: <img src=\"file://"
          + folder + "/wide.png\"> <img src=\"" + folder
          + "/photo.jpg\" width=\"64\"> "
            "<img src=\"file://"
          + folder
          + "/bitmap.bmp\" width=\"32\" height=\"40\"> "
            "<img src=\"data:image/png;base64,"
          + tallPng + "\"> <img src=\"" + folder
          + "/missing.png\"></p>"
            "<table border=\"1\">"
            "<tr><td colspan=\"2\">A wide</td><td rowspan=\"2\">B tall</td></tr>"
            "<tr><td width=\"100\">C</td><td>D</td></tr>"
            "<tr><td>E</td><td>F</td><td>G</td></tr></table>"
            "<p>After &#945;, &#946; &#20013;.</p>";
    writeFileBytes(dir + "/features.rtf", QByteArray::fromStdString(htmlToRtf(html)));
    const QString out = office.convert({dir + "/features.rtf"}, "html");
    const QString page = collapseBlanks(QString::fromUtf8(readFileBytes(out + "/features.html")));
    ASSERT_FALSE(page.isEmpty());

    // The table grid: rows, cells, their spans and borders.
    struct Cell
    {
        QString text;
        int colspan, rowspan;
    };
    const std::vector<std::vector<Cell>> grid = {{{"A wide", 2, 1}, {"B tall", 1, 2}},
                                                 {{"C", 1, 1}, {"D", 1, 1}},
                                                 {{"E", 1, 1}, {"F", 1, 1}, {"G", 1, 1}}};
    const QRegularExpression rowPattern("<tr[^>]*>(.*?)</tr>"), cellPattern("<td([^>]*)>(.*?)</td>");
    size_t r = 0;
    for (auto rows = rowPattern.globalMatch(page); rows.hasNext(); ++r) {
        const QString row = rows.next().captured(1);
        ASSERT_LT(r, grid.size()) << page.toStdString();
        size_t c = 0;
        for (auto cells = cellPattern.globalMatch(row); cells.hasNext(); ++c) {
            const auto cell = cells.next();
            ASSERT_LT(c, grid[r].size()) << row.toStdString();
            const QString attrs = cell.captured(1);
            EXPECT_EQ(stripTags(cell.captured(2)), grid[r][c].text);
            EXPECT_EQ(attributeOf(attrs, "colspan").toInt(), grid[r][c].colspan > 1 ? grid[r][c].colspan : 0)
                << attrs.toStdString();
            EXPECT_EQ(attributeOf(attrs, "rowspan").toInt(), grid[r][c].rowspan > 1 ? grid[r][c].rowspan : 0)
                << attrs.toStdString();
            EXPECT_TRUE(attrs.contains("border: 1px solid")) << attrs.toStdString();
        }
        EXPECT_EQ(c, grid[r].size()) << row.toStdString();
    }
    EXPECT_EQ(r, grid.size()) << page.toStdString();
    // Column widths: the first as given (100 of the 576 pixels of the text
    // width), the others sharing the rest.
    std::vector<int> columns;
    for (auto cols = QRegularExpression("<col width=\"(\\d+)\"").globalMatch(page); cols.hasNext();)
        columns.push_back(cols.next().captured(1).toInt());
    ASSERT_EQ(columns.size(), 3u) << page.toStdString();
    const double total = columns[0] + columns[1] + columns[2];
    EXPECT_NEAR(columns[0] / total, 1500.0 / 8640, 0.03);
    EXPECT_NEAR(columns[1], columns[2], 2);

    // Pictures in order, with the size the document gives them; one that
    // cannot be read is left out.
    const std::vector<std::pair<int, int>> sizes = {{40, 20}, {64, 32}, {32, 40}, {10, 30}};
    size_t k = 0;
    for (auto images = QRegularExpression("<img[^>]*>").globalMatch(page); images.hasNext(); ++k) {
        const QString img = images.next().captured(0);
        ASSERT_LT(k, sizes.size()) << img.toStdString();
        EXPECT_EQ(attributeOf(img, "width").toInt(), sizes[k].first) << img.toStdString();
        EXPECT_EQ(attributeOf(img, "height").toInt(), sizes[k].second) << img.toStdString();
    }
    EXPECT_EQ(k, sizes.size());
    for (const QString &name : QDir(out).entryList({"features_html_*"}, QDir::Files))
        EXPECT_FALSE(QImage(out + "/" + name).isNull()) << name.toStdString();

    // Character formatting: colours, sizes, faces, super- and subscript,
    // strike-through, links.
    struct Format
    {
        const char *text;
        std::vector<const char *> parts;
    };
    const Format formats[] = {
        {"Big title", {"font-size: 24pt", "<b>"}},
        {"red words", {"color=\"#ff0000\""}},
        {"green big", {"color=\"#008000\"", "font-size: 18pt"}},
        {"size five", {"font-size: 18pt"}},
        {"Right aligned", {"font-size: 12pt"}},
        {"above", {"<sup>"}},
        {"below", {"<sub>"}},
        {"gone", {"<strike>"}},
        {"mono()", {"Courier New"}},
        {"pre line", {"Courier New"}},
        {"example link", {"color=\"#0000ff\"", "<u>"}},
    };
    for (const Format &f : formats) {
        const QString format = formatOf(page, f.text);
        for (const char *part : f.parts)
            EXPECT_TRUE(format.contains(part)) << f.text << ": " << part << " in " << format.toStdString();
    }
    const QRegularExpressionMatch link = QRegularExpression("<a href=\"([^\"]*)\"[^>]*>(?:<[^>]*>)*example link")
                                             .match(page);
    ASSERT_TRUE(link.hasMatch()) << page.toStdString();
    EXPECT_EQ(QUrl::fromPercentEncoding(link.captured(1).replace("&amp;", "&").toUtf8()),
              QStringLiteral("http://example.com/\u041f\u0443?a=1&b=2"));

    // Paragraphs: alignment, indents, the rule.
    EXPECT_EQ(attributeOf(paragraphOf(page, "Centered"), "align"), "center");
    EXPECT_EQ(attributeOf(paragraphOf(page, "Right aligned"), "align"), "right");
    EXPECT_EQ(attributeOf(paragraphOf(page, "Justified text"), "align"), "justify");
    const QString quote = paragraphOf(page, "Quoted text");
    EXPECT_TRUE(quote.contains("margin-left: 0.5in") && quote.contains("margin-right: 0.5in")) << quote.toStdString();
    EXPECT_TRUE(page.contains(QRegularExpression("<p [^>]*border-bottom: 1px solid"))) << page.toStdString();

    // Text: list numbers from the list's start, characters outside the code page.
    const QString text = stripTags(page);
    for (const QString &part : {QStringLiteral("5. five 6. six"), QStringLiteral("After \u03b1, \u03b2 \u4e2d.")})
        EXPECT_TRUE(text.contains(part)) << part.toStdString() << "\n" << text.toStdString();

    // The sample post and plain text as LibreOffice's plain text.
    const QStringList files = writeOurDocuments(dir);
    const QString txt = office.convert(files, "txt:Text (encoded):UTF8");
    const QString post = QString::fromUtf8(readFileBytes(txt + "/post.txt"));
    for (const QString &part :
         {QStringLiteral("Caf\u00e9 menu"), QStringLiteral("Hello bold and italic and underlined words."),
          QStringLiteral("\u2022\tapples"), QStringLiteral("2.\tsecond"),
          QStringLiteral("Price \u20ac 5, caf\u00e9, \u4e2d\u6587 and <tags> & {braces} back\\slash."),
          QStringLiteral("See the site now."), QStringLiteral("Next line")})
        EXPECT_TRUE(post.contains(part)) << part.toStdString() << "\n" << post.toStdString();
    const QString plain = QString::fromUtf8(readFileBytes(txt + "/plain.txt"));
    EXPECT_TRUE(plain.contains(QStringLiteral("Plain caf\u00e9 \u20ac text"))
                && plain.contains(QStringLiteral("second line")))
        << plain.toStdString();
}

// Our reader's HTML as plain text: one line a paragraph.
QString readerText(const std::string &rtf)
{
    std::string html = convertToHtml(rtf);
    QString text = cp1252::toUnicode(html);
    text.replace(QRegularExpression("<br>|</p>"), "\n");
    text.replace(QRegularExpression("<[^>]*>"), "");
    text.replace("&lt;", "<").replace("&gt;", ">").replace("&nbsp;", " ").replace("&amp;", "&");
    return text;
}

// The non-empty lines with their blanks collapsed.
QStringList lines(const QString &text)
{
    QStringList out;
    for (const QString &line : text.split('\n')) {
        const QString l = collapseBlanks(line).trimmed();
        if (!l.isEmpty())
            out << l;
    }
    return out;
}

// RTF the way WordPad and older Word write it: the text as bytes of the
// document's code page, in fonts that name their character set.
std::string codePageRtf(const char *codePage, int charset, const QStringList &paragraphs)
{
    QStringEncoder encoder(QByteArray("windows-") + codePage);
    std::string rtf = std::string("{\\rtf1\\ansi\\ansicpg") + codePage + "\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset"
                      + std::to_string(charset) + " Arial;}{\\f1\\fswiss\\fcharset0 Arial;}}\r\n\\pard\\f0\\fs20 ";
    for (int p = 0; p < paragraphs.size(); ++p) {
        const QByteArray bytes = encoder.encode(paragraphs[p]);
        if (p == 1)
            rtf += "{\\b ";
        for (const char c : bytes) {
            const auto b = static_cast<unsigned char>(c);
            if (b >= 0x80) {
                static const char hex[] = "0123456789abcdef";
                rtf += std::string("\\'") + hex[b >> 4] + hex[b & 15];
            } else {
                rtf += static_cast<char>(b);
            }
        }
        if (p == 1)
            rtf += "}";
        rtf += "\\par\r\n";
    }
    // A Western word in the Western font, the code page's text again after it.
    rtf += "\\f1 caf\\'e9 \\f0 " + std::string("\\'") + "c1\\par\r\n}";
    return rtf;
}

// RTF that LibreOffice writes, and RTF in code pages 1250, 1251 and 1253, read
// by our reader and by LibreOffice: the same characters in the same
// paragraphs.
// Save as RTF of a post whose pictures are given every way a post gives
// them: relative to the document, by an absolute path, inline and on the web
// (a real web server on loopback, fetched through the program's HTTP
// client). LibreOffice reads back each picture; the one the server does not
// have is its alternative text and address.
TEST(RtfSecondOpinion, LibreOfficeReadsBackEveryKindOfPicture)
{
    Office office;
    const QString dir = office.dir();
    ASSERT_TRUE(QDir().mkpath(dir + "/post/pics"));
    ASSERT_TRUE(QDir().mkpath(dir + "/web"));
    writePicture(dir + "/post/pics/relative.png", 40, 20, false);
    writePicture(dir + "/absolute.jpg", 16, 8, true);
    writePicture(dir + "/web/served.png", 12, 36, false);
    writePicture(dir + "/inline.png", 10, 30, false);
    const std::string inlinePng = toStd(readFileBytes(dir + "/inline.png").toBase64());
    ScriptPeer server(QStringLiteral("foundation/peers/picture_peer.py"), {dir + "/web"});
    ASSERT_NE(server.port(), 0);
    const std::string web = "http://127.0.0.1:" + std::to_string(server.port());

    const std::string html = "<p>Pictures: <img src=\"pics/relative.png\"> <img src=\"" + cp1252::fromUnicode(dir)
                             + "/absolute.jpg\"> <img src=\"data:image/png;base64," + inlinePng + "\"> <img src=\""
                             + web + "/served.png\"> <img src=\"" + web
                             + "/missing.png\" alt=\"The lost one\"></p><p>End</p>";
    RtfPictureSources sources;
    sources.documentFolder = cp1252::fromUnicode(dir + "/post");
    sources.fetch = fetchWebPicture;
    writeFileBytes(dir + "/pictures.rtf", QByteArray::fromStdString(convertToRtf(html, sources)));
    const QString out = office.convert({dir + "/pictures.rtf"}, "html");
    const QString page = collapseBlanks(QString::fromUtf8(readFileBytes(out + "/pictures.html")));

    const std::vector<std::pair<int, int>> sizes = {{40, 20}, {16, 8}, {10, 30}, {12, 36}};
    size_t k = 0;
    for (auto images = QRegularExpression("<img[^>]*>").globalMatch(page); images.hasNext(); ++k) {
        const QString img = images.next().captured(0);
        ASSERT_LT(k, sizes.size()) << img.toStdString();
        EXPECT_EQ(attributeOf(img, "width").toInt(), sizes[k].first) << img.toStdString();
        EXPECT_EQ(attributeOf(img, "height").toInt(), sizes[k].second) << img.toStdString();
    }
    EXPECT_EQ(k, sizes.size()) << page.toStdString();
    for (const QString &name : QDir(out).entryList({"pictures_html_*"}, QDir::Files))
        EXPECT_FALSE(QImage(out + "/" + name).isNull()) << name.toStdString();
    EXPECT_TRUE(stripTags(page).contains(QString::fromStdString("The lost one [" + web + "/missing.png]")))
        << page.toStdString();
}

TEST(RtfSecondOpinion, OurReaderReadsWhatLibreOfficeReads)
{
    Office office;
    const QString dir = office.dir();
    writeFileBytes(
        dir + "/page.html",
        QStringLiteral(
            "<html><head><meta charset=\"utf-8\"><title>t</title><style>p { color: navy }</style></head><body>"
            "<h2>Greek \u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac and Cyrillic \u041f\u0440\u0438\u0432\u0435\u0442</h2>"
            "<p>First <b>bold words</b>, <i>italic</i>, <u>under</u>, <font color=\"#ff0000\">red</font>, "
            "<span style=\"font-size:20pt\">big</span>.</p>"
            "<p style=\"text-align:center\">Centered \u4e2d\u6587 text \U0001F600</p>"
            "<p>Go to <a href=\"http://example.com/\u043f\u0443\u0442\u044c?q=1&amp;r=2\">the site</a> or "
            "<a href=\"#sec\">the section</a>.</p>"
            "<ol start=\"3\"><li>three</li><li>four</li></ol><ul><li>dot one</li><li>dot two</li></ul>"
            "<table border=\"1\"><tr><td colspan=\"2\">wide</td><td rowspan=\"2\">tall</td></tr>"
            "<tr><td>c1</td><td>c2</td></tr></table>"
            "<p><a name=\"sec\"></a>Section end \u20ac \u2013 \u201cquoted\u201d &lt;tag&gt; &amp; {x}</p>"
            "<p><img src=\"data:image/png;base64,%1\" width=\"10\" height=\"30\"></p>"
            "</body></html>")
            .arg(QString::fromLatin1([] {
                imagecodecs::Image image = imagecodecs::Image::blank(10, 30, 3, imagecodecs::PixelFormat::TrueColor);
                const std::vector<uint8_t> png = imagecodecs::encodePng(image);
                return QByteArray(reinterpret_cast<const char *>(png.data()), static_cast<qsizetype>(png.size()))
                    .toBase64();
            }()))
            .toUtf8());
    office.convert({dir + "/page.html"}, "rtf:Rich Text Format", "HTML (StarWriter)");
    const std::string written = toStd(readFileBytes(dir + "/out/page.rtf"));
    ASSERT_EQ(written.rfind("{\\rtf1", 0), 0u);

    struct Document
    {
        const char *name;
        std::string rtf;
    };
    const std::vector<Document> documents = {
        {"cp1250", codePageRtf("1250", 238,
                               {QStringLiteral("Za\u017c\u00f3\u0142\u0107 g\u0119\u015bl\u0105 ja\u017a\u0144"),
                                QStringLiteral("P\u0159\u00edli\u0161 \u017elu\u0165ou\u010dk\u00fd k\u016f\u0148"),
                                QStringLiteral("\u0150r\u00fclt \u0171r")})},
        {"cp1251", codePageRtf("1251", 204,
                               {QStringLiteral("\u041f\u0440\u0438\u0432\u0435\u0442, \u043c\u0438\u0440!"),
                                QStringLiteral("\u0421\u044a\u0435\u0448\u044c \u0436\u0435 \u0435\u0449\u0451"),
                                QStringLiteral("\u0490\u0491 \u0404\u0454 \u2116 5")})},
        {"cp1253",
         codePageRtf("1253", 161,
                     {QStringLiteral("\u039a\u03b1\u03bb\u03b7\u03bc\u03ad\u03c1\u03b1, \u03ba\u03cc\u03c3\u03bc\u03b5"),
                      QStringLiteral("\u0391\u0392\u0393\u0394 \u03ac\u03ad\u03ae\u03af\u03cc"),
                      QStringLiteral("\u0386\u03c1\u03b7\u03c2 \u0385 \u03c2")})},
        // The code page from \ansicpg alone, and from a font's \cpg. (LibreOffice
        // shows both branches of \upr, so it is no judge of that.)
        {"ansicpg",
         "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0 Arial;}}\\f0 \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2\\par}"},
        {"cpg",
         "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fcharset0 Arial;}{\\f1\\cpg1253 Arial;}}\\f1 \\'e1\\'e2\\f0  \\'e1\\par}"},
        {"libreoffice", written},
    };
    QStringList files;
    for (const Document &d : documents) {
        writeFileBytes(dir + "/" + d.name + ".rtf", QByteArray::fromStdString(d.rtf));
        files << dir + "/" + d.name + ".rtf";
    }
    const QString out = office.convert(files, "txt:Text (encoded):UTF8");
    for (const Document &d : documents) {
        QString theirs = QString::fromUtf8(readFileBytes(out + "/" + d.name + ".txt"));
        theirs.remove(QChar(0xfeff));
        const QString ours = readerText(d.rtf);
        if (std::string(d.name) != "libreoffice") {
            EXPECT_EQ(lines(ours), lines(theirs)) << d.name;
            continue;
        }
        // LibreOffice's text has a line per table cell where ours has the
        // row's cells on one line parted by TABs: the same words in the same
        // order, and every other paragraph line for line.
        EXPECT_EQ(collapseBlanks(ours).simplified().split(' '), collapseBlanks(theirs).simplified().split(' '));
        const QStringList ourLines = lines(ours);
        for (const QString &line : lines(theirs)) {
            if (!QStringList{"wide", "tall", "c1", "c2"}.contains(line)) {
                EXPECT_TRUE(ourLines.contains(line)) << line.toStdString() << "\n" << ours.toStdString();
            }
        }
    }

    // Structure: formatting, links with their characters, hidden fonts and
    // picture data left out.
    const std::string html = convertToHtml(written);
    for (const char *part : {"<b>bold words</b>", "<i>italic</i>", "<u>under</u>",
                             "<a href=\"http://example.com/&#1087;&#1091;&#1090;&#1100;?q=1&amp;r=2\">the site</a>",
                             "<a href=\"#sec\">the section</a>", "&#128512;", "&lt;tag&gt; &amp; {x}"})
        EXPECT_TRUE(contains(html, part)) << part << "\n" << html;
    for (const char *absent : {"Times", "Liberation", "LibreOffice", "89504e47", "navy"})
        EXPECT_FALSE(contains(html, absent)) << absent << "\n" << html;
}

} // namespace
