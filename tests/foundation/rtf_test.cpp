#include "foundation/Rtf.h"
#include "platform/text/Cp1252.h"
#include "platform/images/ImageCodecs.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <iconv.h>

namespace {

// A post as the editor publishes it: markup, Windows-1252 bytes, and a
// numeric reference for the character the code page lacks.
const std::string SamplePost
    = "<h1>Caf\xe9 menu</h1>"
      "<p>Hello <b>bold</b> and <i>italic</i> and <u>underlined</u> words.</p>"
      "<ul><li>apples</li><li>pears</li></ul>"
      "<ol><li>first</li><li>second</li></ol>"
      "<p>Price \x80 5, caf\xe9, &#20013;&#25991; and &lt;tags&gt; &amp; {braces} back\\slash.</p>"
      "<p>See <a href=\"http://example.com/a?x=1&amp;y=2\">the site</a> now.<br>Next line</p>"
      "<table><tr><td>cell1</td><td>cell2</td></tr></table>";

// Braces that open and close groups (escaped ones do not count) must balance.
int groupBalance(const std::string &rtf)
{
    int depth = 0;
    for (size_t i = 0; i < rtf.size(); ++i) {
        if (rtf[i] == '\\') {
            ++i;
            continue;
        }
        if (rtf[i] == '{')
            ++depth;
        if (rtf[i] == '}' && --depth < 0)
            return -1;
    }
    return depth;
}

bool contains(const std::string &s, const std::string &part)
{
    return s.find(part) != std::string::npos;
}

TEST(Rtf, DetectsTheKindOfText)
{
    struct Row
    {
        const char *text;
        TextKind kind;
    };
    const Row rows[] = {
        {"{\\rtf1 x}", TextKind::Rtf},
        {" \r\n{\\rtf1\\ansi x}", TextKind::Rtf},
        {"<p>x</p>", TextKind::Html},
        {"x</b>", TextKind::Html},
        {"<!-- c -->", TextKind::Plain},
        {"a < b and c > d", TextKind::Plain},
        {"I <3 it >.<", TextKind::Plain},
        {"x <b", TextKind::Plain},
        {"", TextKind::Plain},
        {"{\\rt", TextKind::Plain},
        {"vector<int>", TextKind::Plain},
        {"<me@example.com>", TextKind::Plain},
        {"<br/>", TextKind::Html},
    };
    for (const auto &r : rows)
        EXPECT_EQ(detectTextKind(r.text), r.kind) << r.text;
}

TEST(Rtf, Writer)
{
    const std::string rtf = convertToRtf(SamplePost);
    EXPECT_EQ(rtf.rfind("{\\rtf1\\ansi\\ansicpg1252", 0), 0u);
    EXPECT_EQ(groupBalance(rtf), 0);
    for (const char *part :
         {"\\b\\fs48 Caf\\'e9 menu\\par", // heading: larger bold
          "Hello \\b bold\\b0  and \\i italic\\i0  and \\ul underlined\\ulnone  words.", "\\'95\\tab apples\\par",
          "1.\\tab first\\par", "2.\\tab second\\par", // lists
          "\\li720\\fi-360 ",                          // indented
          "Price \\'80 5",                             // bytes 0x80-0xFF
          "\\u20013\\'3f\\u25991\\'3f",                // beyond the code page
          "<tags> & \\{braces\\} back\\\\slash",       // escapes
          "See {\\field{\\*\\fldinst HYPERLINK \"http://example.com/a?x=1&y=2\" }{\\fldrslt{\\ul\\cf1 the site}}} now.",
          "now.\\line Next line\\par", "\\pard\\intbl cell1\\cell \\pard\\intbl cell2\\cell \\row"}) {
        EXPECT_TRUE(contains(rtf, part)) << part << "\n" << rtf;
    }
    // No raw byte above 0x7F and no stray control characters.
    for (const char c : rtf)
        EXPECT_TRUE(static_cast<unsigned char>(c) < 0x80) << rtf;

    // Characters beyond the Basic Multilingual Plane become surrogate pairs.
    EXPECT_TRUE(contains(htmlToRtf("<p>&#128512;</p>"), "\\u-10179\\'3f\\u-8704\\'3f"));
    // The numeric references 128-159 name Windows-1252 characters, as browsers read them.
    EXPECT_TRUE(contains(htmlToRtf("<p>&#133;&#8364;&eacute;</p>"), "\\'85\\'80\\'e9"));
    // Script and style content is not text.
    EXPECT_FALSE(contains(htmlToRtf("<style>p{}</style><script>x()</script><p>y</p>"), "x()"));

    const std::string plain = convertToRtf("line one\r\n\r\n{two} \xe9");
    EXPECT_EQ(groupBalance(plain), 0);
    EXPECT_TRUE(contains(plain, "\\pard line one\\par\r\n\\pard \\par\r\n\\pard \\{two\\} \\'e9\\par"));
    EXPECT_EQ(convertToRtf("{\\rtf1 as is}"), "{\\rtf1 as is}");
    // Plain text carries characters outside the code page as references too;
    // a reference to a character the code page holds is text as typed.
    EXPECT_TRUE(contains(plainToRtf("x &#20013;&#128512; &#233; &#0; &#x4E2D;"),
                         "x \\u20013\\'3f\\u-10179\\'3f\\u-8704\\'3f &#233; &#0; &#x4E2D;"));
}

// The rows of the tables in our RTF, one text each: the cells parted by
// " | ", each as its merge marks ("h" first of a horizontal merge, "-" merged
// into the one before, "v" first of a vertical merge, "^" merged into the one
// above) and its text after a colon.
std::vector<std::string> tableRows(const std::string &rtf)
{
    std::vector<std::string> rows;
    for (size_t at = rtf.find("\\trowd"); at != std::string::npos; at = rtf.find("\\trowd", at + 1)) {
        const size_t end = rtf.find("\\row", at + 6);
        const std::string row = rtf.substr(at, end - at);
        const size_t definitionsEnd = row.find("\r\n");
        const std::string definitions = row.substr(0, definitionsEnd);
        std::string cells = row.substr(definitionsEnd + 2);
        std::vector<std::string> marks;
        for (size_t from = 0, x; (x = definitions.find("\\cellx", from)) != std::string::npos; from = x + 6) {
            const std::string d = definitions.substr(from, x - from);
            std::string m;
            if (contains(d, "\\clmgf"))
                m += "h";
            if (contains(d, "\\clmrg"))
                m += "-";
            if (contains(d, "\\clvmgf"))
                m += "v";
            if (contains(d, "\\clvmrg"))
                m += "^";
            marks.push_back(m);
        }
        std::string summary;
        size_t k = 0;
        for (size_t from = 0, c; (c = cells.find("\\cell ", from)) != std::string::npos; from = c + 6, ++k) {
            std::string text;
            const std::string cell = cells.substr(from, c - from);
            for (size_t i = 0; i < cell.size(); ++i) {
                if (cell[i] == '\\') {
                    while (i + 1 < cell.size() && cell[i + 1] != ' ' && cell[i + 1] != '\\')
                        ++i;
                    if (i + 1 < cell.size() && cell[i + 1] == ' ')
                        ++i;
                } else if (cell[i] != '\r' && cell[i] != '\n') {
                    text += cell[i];
                }
            }
            summary += (k ? " | " : "") + (k < marks.size() ? marks[k] : std::string("?")) + ":" + text;
        }
        if (k != marks.size())
            summary += " (" + std::to_string(marks.size()) + " cells defined)";
        rows.push_back(summary);
    }
    return rows;
}

TEST(Rtf, WriterTables)
{
    struct Row
    {
        const char *name;
        std::string html;
        std::vector<std::string> rows;
    };
    const Row rows[] = {
        {"spans",
         "<table><tr><td colspan=2>a</td><td rowspan=2>b</td></tr><tr><td>c</td><td>d</td></tr>"
         "<tr><td>e</td><td>f</td><td>g</td></tr></table>",
         {"h:a | -: | v:b", ":c | :d | ^:", ":e | :f | :g"}},
        {"a cell spanning both ways",
         "<table><tr><td colspan=2 rowspan=2>a</td><td>b</td></tr><tr><td>c</td></tr></table>",
         {"hv:a | -v: | :b", "h^: | -^: | :c"}},
        {"rowspan past the last row",
         "<table><tr><td rowspan=5>a</td><td>b</td></tr><tr><td>c</td></tr></table>",
         {"v:a | :b", "^: | :c"}},
        {"rowspan 0 reaches the last row",
         "<table><tr><td rowspan=0>a</td><td>b</td></tr><tr><td>c</td></tr>"
         "<tr><td>d</td></tr></table>",
         {"v:a | :b", "^: | :c", "^: | :d"}},
        {"cells and rows left open", "<table><tr><td>a<td>b<tr><td>c</table>", {":a | :b", ":c | :"}},
        {"cells without a row", "<table><td>a</td><td>b</td></table>", {":a | :b"}},
        {"nested table as paragraphs of its cell",
         "<table><tr><td>x<table><tr><td>i1</td><td>i2</td></tr></table>y</td></tr></table>",
         {":xi1i2y"}},
    };
    for (const auto &r : rows) {
        const std::string rtf = htmlToRtf(r.html);
        EXPECT_EQ(tableRows(rtf), r.rows) << r.name << "\n" << rtf;
        EXPECT_EQ(groupBalance(rtf), 0) << r.name;
    }

    // Every paragraph of a cell, a nested table's too, is in the table; the
    // paragraph after it is not.
    const std::string nested = htmlToRtf(
        "<table><tr><th>H</th><td>x<table><tr><td>i1</td><td>i2</td></tr></table></td></tr>"
        "</table><p>after</p>");
    for (const char *part : {"\\pard\\intbl\\qc \\b H\\cell ", "\\pard\\intbl \\b0 x\\par",
                             "\\pard\\intbl i1\\tab i2\\cell \\row", "\\row\r\n\\pard\r\n\\pard after\\par"})
        EXPECT_TRUE(contains(nested, part)) << part << "\n" << nested;

    // Column widths in twips (15 a pixel): given ones, percentages of the
    // table, the rest shared; the default table fills the text width.
    EXPECT_EQ(tableRows(htmlToRtf("<table><tr><td>a</td><td>b</td></tr></table>")).size(), 1u);
    const std::string widths = htmlToRtf(
        "<table width=600 border=2><tr><td width=\"25%\">a</td><td>b</td>"
        "<td>c</td></tr><tr><td colspan=2 width=500>d</td><td width=10>e</td></tr></table>");
    // 25% of 9000, then what the third column (10 pixels) leaves; a width
    // across two columns gives neither of them a width.
    EXPECT_TRUE(contains(widths, "\\cellx2250\\")) << widths;
    EXPECT_TRUE(contains(widths, "\\cellx8850\\")) << widths;
    EXPECT_TRUE(contains(widths, "\\cellx9000\r\n")) << widths;
    EXPECT_TRUE(contains(widths, "\\clbrdrt\\brdrs\\brdrw30\\clbrdrl\\brdrs\\brdrw30")) << widths;
    EXPECT_TRUE(contains(htmlToRtf("<table><col width=100><col span=2 width=\"50%\"><tr><td>a<td>b<td>c</table>"),
                         "\\cellx1500\\cellx5820\\cellx10140"));
    EXPECT_FALSE(contains(htmlToRtf("<table border=0><tr><td>a</td></tr></table>"), "\\clbrdr"));
    EXPECT_TRUE(
        contains(htmlToRtf("<table style=\"border: 1px solid black\"><tr><td>a</td></tr></table>"), "\\clbrdrt"));
    EXPECT_TRUE(contains(htmlToRtf("<table><tr><td bgcolor=\"#00ff00\" valign=middle>a</td></tr></table>"),
                         "\\clvertalc\\clcbpat1\\cellx"));

    // A row has at most 63 cells; the text of further cells joins the last.
    std::string wide = "<table><tr>";
    for (int k = 0; k < 70; ++k)
        wide += "<td>c" + std::to_string(k) + "</td>";
    const std::vector<std::string> wideRows = tableRows(htmlToRtf(wide + "</tr></table>"));
    ASSERT_EQ(wideRows.size(), 1u);
    EXPECT_TRUE(contains(wideRows[0], ":c62c63c64c65c66c67c68c69")) << wideRows[0];
    EXPECT_FALSE(contains(wideRows[0], "cells defined")) << wideRows[0];
}

// Pictures in a folder, named by file: URLs, paths and data: URLs.
TEST(Rtf, WriterPictures)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString dir = temp.path() + QStringLiteral("/\u4e2d\u6587 pics");
    ASSERT_TRUE(QDir().mkpath(dir));
    auto picture = [](int width, int height) {
        imagecodecs::Image image = imagecodecs::Image::blank(width, height, 3, imagecodecs::PixelFormat::TrueColor);
        return image;
    };
    imagecodecs::writeFileBytes(dir + "/a.png", imagecodecs::encodePng(picture(40, 20)));
    imagecodecs::writeFileBytes(dir + "/b.jpg", imagecodecs::encodeJpeg(picture(16, 8), 90));
    QImage bitmap(12, 6, QImage::Format_RGB32);
    bitmap.fill(Qt::red);
    ASSERT_TRUE(bitmap.save(dir + "/c.bmp", "BMP"));
    writeFileBytes(dir + "/broken.png", readFileBytes(dir + "/a.png").left(20));
    const std::string folder = cp1252::fromUnicode(dir); // the folder name as the program carries it
    const std::string url = "file://" + folder;
    const QByteArray png = readFileBytes(dir + "/a.png");
    const std::string base64 = toStd(png.toBase64());

    struct Row
    {
        const char *name;
        std::string html, part;
        bool embedded = true;
    };
    const Row rows[] = {
        {"PNG as it is", "<img src=\"" + url + "/a.png\">",
         "{\\pict\\pngblip\\picw40\\pich20\\picwgoal600\\pichgoal300\r\n89504e47"},
        {"JPEG by path, width given", "<img src=\"" + folder + "/b.jpg\" width=\"64\">",
         "{\\pict\\jpegblip\\picw16\\pich8\\picwgoal960\\pichgoal480\r\nffd8ff"},
        {"other formats as PNG", "<img src=\"" + url + "/c.bmp\" width=30 height=\"50px\">",
         "{\\pict\\pngblip\\picw12\\pich6\\picwgoal450\\pichgoal750\r\n89504e47"},
        {"height given", "<img height=40 src=\"" + url + "/a.png\">", "\\picwgoal1200\\pichgoal600"},
        {"size in the style", "<img style=\"width: 20px\" src=\"" + url + "/a.png\">", "\\picwgoal300\\pichgoal150"},
        {"data URL", "<img src=\"data:image/png;base64," + base64 + "\">", "\\pngblip\\picw40\\pich20"},
        {"percent-encoded data URL", "<img src=\"data:image/png," + toStd(png.toPercentEncoding()) + "\">",
         "\\pngblip\\picw40\\pich20"},
        // A picture that cannot be had leaves its alternative text and its
        // address, never nothing.
        {"missing file", "<p>x<img src=\"" + url + "/none.png\" alt=\"no &amp; picture\">y</p>",
         "xno & picture [file:///", false},
        {"damaged file", "<p>x<img src=\"" + url + "/broken.png\">y</p>", "x[file:///", false},
        {"a web address without a fetch", "<p>x<img src=\"http://example.com/a.png\" alt=\"web\">y</p>",
         "xweb [http://example.com/a.png]y", false},
        {"a folder", "<p>x<img src=\"" + folder + "\">y</p>", "x[/", false},
        {"a relative address without the document's folder", "<p>x<img src=\"a.png\">y</p>", "x[a.png]y", false},
    };
    for (const auto &r : rows) {
        const std::string rtf = htmlToRtf(r.html);
        EXPECT_TRUE(contains(rtf, r.part)) << r.name << "\n" << rtf.substr(0, 600);
        EXPECT_EQ(contains(rtf, "{\\pict"), r.embedded) << r.name;
        EXPECT_EQ(groupBalance(rtf), 0) << r.name;
    }
    // The picture's bytes are all there, and our reader skips them.
    const std::string rtf = htmlToRtf("<p>a<img src=\"" + url + "/a.png\">b</p>");
    std::string hex;
    for (const char c : png)
        hex += QByteArray(1, c).toHex().toStdString();
    std::string written;
    const size_t from = rtf.find("\r\n", rtf.find("\\pngblip")) + 2;
    for (size_t i = from; rtf[i] != '}'; ++i)
        if (rtf[i] != '\r' && rtf[i] != '\n')
            written += rtf[i];
    EXPECT_EQ(written, hex);
    EXPECT_EQ(rtfToHtml(rtf), "<p>ab</p>\r\n");
}

// Pictures by a relative or a web address: read against the document's
// folder, fetched through the sources; what the fetch cannot have is written
// as its alternative text and address.
TEST(Rtf, WriterPicturesFromTheDocumentsFolderAndTheWeb)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString dir = temp.path() + QStringLiteral("/post \u4e2d");
    ASSERT_TRUE(QDir().mkpath(dir + "/pics"));
    imagecodecs::Image image = imagecodecs::Image::blank(30, 10, 3, imagecodecs::PixelFormat::TrueColor);
    imagecodecs::writeFileBytes(dir + "/pics/a b.png", imagecodecs::encodePng(image));
    const QByteArray png = readFileBytes(dir + "/pics/a b.png");

    RtfPictureSources sources;
    sources.documentFolder = cp1252::fromUnicode(dir);
    std::vector<std::string> fetched;
    sources.fetch = [&](const std::string &address) {
        fetched.push_back(address);
        if (address == "http://pics.example/ok.png")
            return toStd(png);
        if (address == "https://pics.example/empty.png")
            return std::string();
        throw std::runtime_error("HTTP/1.1 404 Not Found");
    };
    struct Row
    {
        const char *name;
        std::string html, part;
        bool embedded = true;
    };
    const Row rows[] = {
        {"relative, percent-escaped", "<img src=\"pics/a%20b.png\">", "\\pngblip\\picw30\\pich10"},
        {"relative with a query", "<img src=\"./pics/a%20b.png?v=2#top\">", "\\pngblip\\picw30\\pich10"},
        {"relative, not there", "<p>x<img src=\"pics/none.png\" alt=\"gone\">y</p>", "xgone [pics/none.png]y", false},
        {"fetched from the web", "<img src=\"http://pics.example/ok.png\">", "\\pngblip\\picw30\\pich10"},
        {"the web answers nothing", "<p><img src=\"https://pics.example/empty.png\" alt=\"e\"></p>",
         "e [https://pics.example/empty.png]", false},
        {"the web fails", "<p><img src=\"http://pics.example/404.png\" alt=\"Caf&eacute;\"></p>",
         "Caf\\'e9 [http://pics.example/404.png]", false},
    };
    for (const auto &r : rows) {
        const std::string rtf = htmlToRtf(r.html, sources);
        EXPECT_TRUE(contains(rtf, r.part)) << r.name << "\n" << rtf.substr(0, 600);
        EXPECT_EQ(contains(rtf, "{\\pict"), r.embedded) << r.name;
        EXPECT_EQ(groupBalance(rtf), 0) << r.name;
    }
    EXPECT_EQ(fetched, (std::vector<std::string>{"http://pics.example/ok.png", "https://pics.example/empty.png",
                                                 "http://pics.example/404.png"}));
}

TEST(Rtf, WriterFormatting)
{
    struct Row
    {
        const char *html;
        std::vector<const char *> parts;
    };
    const Row rows[] = {
        // Colours into the colour table, text colours from it.
        {"<font color=\"#ff0000\">r</font> n <span style=\"color: rgb(0, 128, 0)\">g</span> <font color=red>r</font>",
         {"{\\colortbl;\\red255\\green0\\blue0;\\red0\\green128\\blue0;}", "\\cf1 r\\cf0  n \\cf2 g\\cf0  \\cf1 r"}},
        {"<span style=\"color:#0f0\">a</span><span style=\"COLOR: Navy !important\">b</span>",
         {"\\red0\\green255\\blue0;\\red0\\green0\\blue128;", "\\cf1 a\\cf2 b"}},
        // Sizes in half-points.
        {"<font size=5>a</font><font size=\"+1\">b</font><span style=\"font-size: 24px\">c</span>"
         "<span style=\"font-size:9pt\">d</span><span style=\"font-size: x-large\">e</span>"
         "<span style=\"font-size: 2em\">f</span><font size=1>g</font>",
         {"\\fs36 a\\fs28 b\\fs36 c\\fs18 d\\fs36 e\\fs48 f\\fs16 g"}},
        // Faces into the font table; monospace for code and preformatted text.
        {"<font face=\"Georgia, serif\">a</font><span style=\"font-family: 'Courier New'\">b</span>-<code>c</code>"
         "<p>n</p><pre>d  e</pre>",
         {"{\\f2\\fswiss\\fcharset0 Georgia;}", "\\f2 a\\f1 b\\f0 -\\f1 c", "\\f0 n\\par", "\\f1 d  e"}},
        // Paragraph alignment, also inherited; indents of quotes.
        {"<p align=center>a</p><p style=\"text-align: right\">b</p><div style=\"text-align:justify\"><p>c</p></div>"
         "<center>d</center><h2 align=right>e</h2><p>f</p>",
         {"\\pard\\qc a\\par", "\\pard\\qr b\\par", "\\pard\\qj c\\par", "\\pard\\qc d\\par",
          "\\pard\\qr\\sb240\\sa120 ", "\\pard \\b0\\fs24 f\\par"}},
        {"<p align=center style=\"color:red\">a<p>b<ol><li style=\"text-align:right\">c<li>d</ol><p>e",
         {"\\pard\\qc \\cf1 a\\par", "\\pard \\cf0 b\\par", "\\pard\\li720\\fi-360\\qr 1.\\tab c\\par",
          "\\pard\\li720\\fi-360 2.\\tab d\\par", "\\pard e\\par"}},
        {"<blockquote>a<blockquote>b</blockquote></blockquote><p>c</p>",
         {"\\pard\\li720\\ri720 a\\par", "\\pard\\li1440\\ri1440 b\\par", "\\pard c\\par"}},
        {"<p>a</p><hr><p>b</p>", {"a\\par\r\n\\pard\\brdrb\\brdrs\\brdrw15\\brsp20 \\par\r\n\\pard b"}},
        // Super- and subscript, strike-through.
        {"x<sup>2</sup>H<sub>2</sub><strike>s</strike><del>d</del><s>t</s>"
         "<span style=\"text-decoration: line-through\">l</span><span style=\"vertical-align: super\">v</span>",
         {"x\\super 2\\nosupersub H\\sub 2\\strike\\nosupersub sdtl\\strike0\\super v"}},
        {"<b style=\"font-weight: normal\">n</b><span style=\"font-weight: bold; font-style: italic\">bi</span>",
         {"n\\b\\i bi"}},
        // List numbers from where the list starts, or where an item says.
        {"<ol start=\"5\"><li>a</li><li>b</li></ol><ol><li value=10>c</li><li>d</li></ol><ol start=x><li>e</li></ol>",
         {"5.\\tab a", "6.\\tab b", "10.\\tab c", "11.\\tab d", "1.\\tab e"}},
        // Links look like links, unless their own markup says otherwise;
        // their addresses keep their characters.
        {"<font color=green><a href=\"http://h/&#1055;?a=1&amp;b=&quot;\">x</a></font> <a href=\"#top\"><font color=red>y</font></a>",
         {"{\\colortbl;\\red0\\green128\\blue0;\\red0\\green0\\blue255;\\red255\\green0\\blue0;}",
          "{\\field{\\*\\fldinst HYPERLINK \"http://h/\\u1055\\'3f?a=1&b=%22\" }{\\fldrslt{\\ul\\cf2 x}}}",
          "{\\field{\\*\\fldinst HYPERLINK \"#top\" }{\\fldrslt{\\ul\\cf3 y}}}"}},
    };
    for (const auto &r : rows) {
        const std::string rtf = htmlToRtf(r.html);
        for (const char *part : r.parts)
            EXPECT_TRUE(contains(rtf, part)) << r.html << "\n" << part << "\n" << rtf;
        EXPECT_EQ(groupBalance(rtf), 0) << r.html;
    }

    // An element left open in a link does not carry the link's look past it.
    const std::string misnested = htmlToRtf("<p><a href=\"x\"><b>l</a> y</b> z</p>");
    const std::string afterLink = misnested.substr(misnested.find("}}}"));
    EXPECT_TRUE(contains(afterLink, "\\b  y\\b0  z")) << misnested;
    EXPECT_FALSE(contains(afterLink, "\\ul")) << misnested;
    EXPECT_FALSE(contains(afterLink, "\\cf")) << misnested;

    // The program's own round trip keeps a link address with characters
    // outside the code page.
    EXPECT_EQ(convertToHtml(convertToRtf("<p><a href=\"http://h/&#1055;&#1088;?a=&#233;\">x</a></p>")),
              "<p><a href=\"http://h/&#1055;&#1088;?a=\xe9\">x</a></p>\r\n");
}

TEST(Rtf, Reader)
{
    struct Row
    {
        const char *name;
        std::string rtf, html;
    };
    const Row rows[] = {
        {"paragraphs", "{\\rtf1 Hello\\par World}", "<p>Hello</p>\r\n<p>World</p>"},
        {"empty paragraph kept", "{\\rtf1 a\\par\\par b\\par}", "<p>a</p>\r\n<p>&nbsp;</p>\r\n<p>b</p>\r\n"},
        {"formatting in groups and toggles", "{\\rtf1 a {\\b b} \\i c\\i0  d\\ul e\\ulnone}",
         "<p>a <b>b</b> <i>c</i> d<u>e</u></p>"},
        {"overlapping formats nest", "{\\rtf1 \\b a\\i b\\b0 c}", "<p><b>a</b><b><i>b</i></b><i>c</i></p>"},
        {"plain resets", "{\\rtf1 \\b\\i a\\plain b}", "<p><b><i>a</i></b>b</p>"},
        {"line break", "{\\rtf1 a\\line b}", "<p>a<br>b</p>"},
        {"tables skipped",
         "{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red0\\green0\\blue0;}{\\stylesheet{\\s0 Normal;}}x}", "<p>x</p>"},
        {"star destinations skipped", "{\\rtf1{\\*\\generator Writer;}{\\*\\unknown{a}b}x}", "<p>x</p>"},
        {"picture with binary braces", "{\\rtf1 a{\\pict\\bin4 }{\\x}b}", "<p>ab</p>"},
        {"hex bytes", "{\\rtf1 caf\\'e9 \\'80}", "<p>caf\xe9 \x80</p>"},
        {"unicode with fallback", "{\\rtf1 \\u20013?\\u233\\'e9!}", "<p>&#20013;\xe9!</p>"},
        {"uc2 skips two", "{\\rtf1\\uc2 \\u8364 xxy}", "<p>\x80y</p>"},
        {"uc0 skips none", "{\\rtf1\\uc0 \\u20013 y}", "<p>&#20013;y</p>"},
        {"uc is group-scoped", "{\\rtf1 {\\uc2 a}\\u8364 xy}", "<p>a\x80y</p>"},
        {"negative unicode", "{\\rtf1 \\u-4064?}", "<p>&#61472;</p>"},
        {"surrogate pair", "{\\rtf1 \\u-10179?\\u-8704?}", "<p>&#128512;</p>"},
        {"escaped symbols and markup characters", "{\\rtf1 \\{ \\} \\\\ <&> \\~}", "<p>{ } \\ &lt;&amp;&gt; \xa0</p>"},
        {"typographic words", "{\\rtf1 \\lquote a\\rquote  \\ldblquote b\\rdblquote  \\emdash\\endash\\bullet}",
         "<p>\x91"
         "a\x92 \x93"
         "b\x94 \x97\x96\x95</p>"},
        {"link field",
         "{\\rtf1 go {\\field{\\*\\fldinst{HYPERLINK \"http://h/?a=1&b=\\'e9\"}}{\\fldrslt{\\b here}}} now}",
         "<p>go <a href=\"http://h/?a=1&amp;b=\xe9\"><b>here</b></a> now</p>"},
        {"other fields show their result", "{\\rtf1 {\\field{\\*\\fldinst PAGE}{\\fldrslt 3}}}", "<p>3</p>"},
        {"field switches",
         "{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \\\\l \"top\" \\\\o \"Go up\"}{\\fldrslt up}}"
         "{\\field{\\*\\fldinst HYPERLINK \"http://h/p\" \\\\n \\\\l \"s 2\" \\\\t \"_top\" \\\\m}{\\fldrslt x}}}",
         "<p><a href=\"#top\" title=\"Go up\">up</a><a href=\"http://h/p#s 2\" target=\"_top\">x</a></p>"},
        {"link address keeps its characters",
         "{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"http://h/\\u1055\\'3f\\'e9\"}{\\fldrslt a}}}",
         "<p><a href=\"http://h/&#1055;\xe9\">a</a></p>"},
        {"hidden text", "{\\rtf1 a{\\v secret\\line}b\\v c\\v0 d\\v e\\plain f}", "<p>abdf</p>"},
        {"document code page", "{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8}", "<p>&#1055;&#1088;&#1080;</p>"},
        {"font character sets",
         "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fcharset0 Arial;}{\\f1\\fcharset204 Arial;}"
         "{\\f2\\fcharset161{\\*\\panose 0}Arial;}{\\f3\\fcharset238 Arial;}{\\f4\\fcharset2 Symbol;}}"
         "\\'e9{\\f1\\'cf}{\\f2\\'e1}{\\f3\\'9a}{\\f4 a}\\f1\\'e0\\plain\\'e0}",
         "<p>\xe9&#1055;&#945;\x9a&#945;&#1072;\xe0</p>"},
        {"default font and cpg", "{\\rtf1\\ansi\\deff1{\\fonttbl{\\f0 A;}{\\f1\\fcharset0\\cpg1253 B;}}\\'e1\\f0\\'e1}",
         "<p>&#945;\xe1</p>"},
        {"double-byte code page",
         "{\\rtf1\\ansi\\ansicpg932{\\fonttbl{\\f0\\fcharset128 MS;}}\\f0 \\'93\\'fa\\'96\\'7b a\\'82\\'a0}",
         "<p>&#26085;&#26412; a&#12354;</p>"},
        {"unicode branch of upr",
         "{\\rtf1{\\upr{\\fonttbl{\\f0\\fcharset0 A;}}{\\*\\ud{\\fonttbl{\\f0\\fcharset204 A;}}}}"
         "\\f0{\\upr{ansi ?}{\\*\\ud{\\u1044\\'3f \\'c4}}}}",
         "<p>&#1044; &#1044;</p>"},
        {"unclosed groups", "{\\rtf1 {\\b x", "<p><b>x</b></p>"},
        {"stray closing braces", "}}{\\rtf1 a}}}b", "<p>ab</p>"},
        {"line ends are not text", "{\\rtf1 a\r\nb\\\r\nc}", "<p>ab</p>\r\n<p>c</p>"},
        {"empty", "", ""},
    };
    for (const auto &r : rows)
        EXPECT_EQ(rtfToHtml(r.rtf), r.html) << r.name;
}

namespace {

// The text of some bytes in a code page as glibc's iconv decodes them, in the
// program's form (Windows-1252 bytes, &#N; for the rest); empty when iconv
// refuses the bytes (a byte the code page leaves undefined).
std::string iconvDecoded(const char *encoding, const std::string &bytes)
{
    iconv_t cd = iconv_open("UTF-32LE", encoding);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return "iconv has no " + std::string(encoding);
    std::string in = bytes;
    std::u32string out(16, U'\0');
    char *inp = in.data();
    char *outp = reinterpret_cast<char *>(out.data());
    size_t inLeft = in.size(), outLeft = out.size() * sizeof(char32_t);
    size_t done = iconv(cd, &inp, &inLeft, &outp, &outLeft);
    // A decoder that holds a letter back for a tone mark to follow
    // (Vietnamese) gives it up at the end.
    if (done != static_cast<size_t>(-1))
        done = iconv(cd, nullptr, nullptr, &outp, &outLeft);
    iconv_close(cd);
    if (done == static_cast<size_t>(-1) || inLeft != 0)
        return {};
    out.resize(out.size() - outLeft / sizeof(char32_t));
    std::string text;
    for (const char32_t cp : out) {
        const int b = cp1252::fromCodePoint(cp);
        text += b >= 0 ? std::string(1, char(b)) : "&#" + std::to_string(unsigned(cp)) + ";";
    }
    return text;
}

} // namespace

// Every character set of a font (\fcharsetN) is read in its own code page: the
// reader's text of each byte (each character of a double-byte set) against
// glibc's iconv, which names the code pages by their own names. The
// document's \ansicpg is another page, so a set taken for "none" shows too.
TEST(Rtf, ReaderFontCharacterSets)
{
    const struct
    {
        const char *name;
        int charset;
        const char *iconvName; // empty: no decoder of iconv's (the Symbol font)
        std::vector<std::string> characters;
        // Bytes that Windows' table of the code page maps otherwise than
        // glibc's, with Windows' character (what RTF's writers meant); ""
        // leaves the byte out.
        std::vector<std::pair<std::string, std::string>> windows = {};
    } rows[] = {
        {"ANSI", 0, "CP1252", {}},
        {"Mac Roman", 77, "MACINTOSH", {}, {{"\xc6", "&#8710;"}, {"\xf0", "&#63743;"}}},
        {"Shift JIS", 128, "CP932", {"\x82\xa0", "\x93\xfa", "\x96\x7b", "\x83\x41"}},
        {"Hangul", 129, "CP949", {"\xb0\xa1", "\xc7\xd1", "\x81\x41"}},
        {"Johab", 130, "JOHAB", {"\x88\x61", "\xd0\x65", "\x8b\x41"}},
        {"GB 2312", 134, "CP936", {"\xc4\xe3", "\xba\xc3", "\xd6\xd0"}},
        {"Big5", 136, "CP950", {"\xa4\xa4", "\xa4\xe5", "\xa7\x41"}},
        {"Greek", 161, "CP1253", {}},
        {"Turkish", 162, "CP1254", {}},
        // Bytes of the base letters only: iconv joins a letter and a
        // following tone mark into one character, Windows does not.
        {"Vietnamese", 163, "CP1258", {"\xc3", "\xd0", "\xd5", "\xdd", "\xe3", "\xf0", "\xf5", "\xfd", "\xc2", "\xca"}},
        {"Hebrew", 177, "CP1255", {}},
        {"Arabic", 178, "CP1256", {}},
        {"Baltic", 186, "CP1257", {}},
        {"Cyrillic", 204, "CP1251", {}},
        {"Thai", 222, "CP874", {}},
        {"Eastern European", 238, "CP1250", {}},
        // 0xE6 is the micro sign to glibc and Windows, the Greek mu to IBM's
        // table that Qt decodes by: either reads right, so it is left out.
        {"PC 437", 254, "CP437", {}, {{"\xe6", ""}}},
        {"OEM", 255, "CP850", {}},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        std::vector<std::string> characters = r.characters;
        if (characters.empty()) {
            // A single-byte page: every byte from 0x80 that it defines.
            for (int b = 0x80; b <= 0xff; ++b)
                characters.emplace_back(1, char(b));
        }
        // The document's own page is Cyrillic, or Greek for the Cyrillic set.
        const std::string documentPage = r.charset == 204 ? "1253" : "1251";
        std::string body, expected;
        for (const std::string &c : characters) {
            std::string text = iconvDecoded(r.iconvName, c);
            ASSERT_EQ(text.rfind("iconv has no", 0), std::string::npos) << text;
            for (const auto &[byte, character] : r.windows)
                if (c == byte)
                    text = character;
            // No-break spaces, soft hyphens and control characters are left
            // out: the reader writes them as markup or drops them.
            if (text.empty() || static_cast<unsigned char>(text[0]) < 0x20 || text == "\xa0" || text == "\xad"
                || text == "&#160;")
                continue;
            for (const char b : c) {
                static const char hex[] = "0123456789abcdef";
                body += "\\'";
                body += hex[static_cast<unsigned char>(b) >> 4];
                body += hex[static_cast<unsigned char>(b) & 15];
            }
            body += ' ';
            expected += text + ' ';
        }
        ASSERT_FALSE(expected.empty());
        const std::string rtf = "{\\rtf1\\ansi\\ansicpg" + documentPage + "{\\fonttbl{\\f0\\fcharset"
                                + std::to_string(r.charset) + " Font;}}\\f0 " + body + "}";
        EXPECT_EQ(rtfToHtml(rtf), "<p>" + expected + "</p>");
    }
}

// The Symbol font's bytes (\fcharset2) are its Greek letters, by the
// mapping of its font (Unicode's SYMBOL.TXT), whatever the document's page.
TEST(Rtf, ReaderSymbolCharacterSet)
{
    EXPECT_EQ(rtfToHtml("{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fcharset2 Symbol;}}\\f0 aDW\\'61 1}"),
              "<p>&#945;&#916;&#937;&#945; 1</p>");
}

TEST(Rtf, RoundTripThroughOurReader)
{
    const std::string html = convertToHtml(convertToRtf(SamplePost));
    for (const char *part :
         {"<b>Caf\xe9 menu</b>", "<b>bold</b>", "<i>italic</i>", "<u>underlined</u>", "\x95\tapples", "1.\tfirst",
          "Price \x80 5", "&#20013;&#25991;", "&lt;tags&gt; &amp; {braces} back\\slash",
          "<a href=\"http://example.com/a?x=1&amp;y=2\">the site</a>", "now.<br>Next line", "cell1\tcell2"})
        EXPECT_TRUE(contains(html, part)) << part << "\n" << html;
}

TEST(Rtf, HtmlAndPlainInput)
{
    EXPECT_EQ(convertToHtml("<html><head><title>t</title></head><body class=x><p>a</p></body></html>"), "<p>a</p>");
    EXPECT_EQ(convertToHtml("<!DOCTYPE html><html><head><title>t</title></head><p>a</p></html>"), "<p>a</p>");
    EXPECT_EQ(convertToHtml("<p>fragment</p>"), "<p>fragment</p>");
    EXPECT_EQ(convertToHtml("a < b & c\r\n\r\nd"), "<p>a &lt; b &amp; c</p>\r\n<p>&nbsp;</p>\r\n<p>d</p>\r\n");
}

} // namespace
