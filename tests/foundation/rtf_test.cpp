#include "foundation/Rtf.h"
#include "platform/Cp1252.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A post as the editor publishes it: markup, Windows-1252 bytes, and a
// numeric reference for the character the code page lacks.
const std::string SamplePost =
    "<h1>Caf\xe9 menu</h1>"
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
        if (rtf[i] == '{') ++depth;
        if (rtf[i] == '}' && --depth < 0) return -1;
    }
    return depth;
}

bool contains(const std::string &s, const std::string &part) { return s.find(part) != std::string::npos; }

TEST(Rtf, DetectsTheKindOfText)
{
    struct Row
    {
        const char *text;
        TextKind kind;
    };
    const Row rows[] = {
        {"{\\rtf1 x}", TextKind::Rtf},     {" \r\n{\\rtf1\\ansi x}", TextKind::Rtf},
        {"<p>x</p>", TextKind::Html},      {"x</b>", TextKind::Html},
        {"<!-- c -->", TextKind::Plain},   {"a < b and c > d", TextKind::Plain},
        {"I <3 it >.<", TextKind::Plain},  {"x <b", TextKind::Plain},
        {"", TextKind::Plain},             {"{\\rt", TextKind::Plain},
        {"vector<int>", TextKind::Plain},  {"<me@example.com>", TextKind::Plain},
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
    for (const char *part : {
             "\\b\\fs48 Caf\\'e9 menu\\par",                // heading: larger bold
             "Hello \\b bold\\b0  and \\i italic\\i0  and \\ul underlined\\ulnone  words.",
             "\\'95\\tab apples\\par", "1.\\tab first\\par", "2.\\tab second\\par",  // lists
             "\\li720\\fi-360 ",                             // indented
             "Price \\'80 5",                                // bytes 0x80-0xFF
             "\\u20013\\'3f\\u25991\\'3f",                   // beyond the code page
             "<tags> & \\{braces\\} back\\\\slash",          // escapes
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
        {"tables skipped", "{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red0\\green0\\blue0;}{\\stylesheet{\\s0 Normal;}}x}",
         "<p>x</p>"},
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
         "<p>\x91" "a\x92 \x93" "b\x94 \x97\x96\x95</p>"},
        {"link field", "{\\rtf1 go {\\field{\\*\\fldinst{HYPERLINK \"http://h/?a=1&b=\\'e9\"}}{\\fldrslt{\\b here}}} now}",
         "<p>go <a href=\"http://h/?a=1&amp;b=\xe9\"><b>here</b></a> now</p>"},
        {"other fields show their result", "{\\rtf1 {\\field{\\*\\fldinst PAGE}{\\fldrslt 3}}}", "<p>3</p>"},
        {"field switches", "{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \\\\l \"top\" \\\\o \"Go up\"}{\\fldrslt up}}"
                           "{\\field{\\*\\fldinst HYPERLINK \"http://h/p\" \\\\n \\\\l \"s 2\" \\\\t \"_top\" \\\\m}{\\fldrslt x}}}",
         "<p><a href=\"#top\" title=\"Go up\">up</a><a href=\"http://h/p#s 2\" target=\"_top\">x</a></p>"},
        {"link address keeps its characters",
         "{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"http://h/\\u1055\\'3f\\'e9\"}{\\fldrslt a}}}",
         "<p><a href=\"http://h/&#1055;\xe9\">a</a></p>"},
        {"hidden text", "{\\rtf1 a{\\v secret\\line}b\\v c\\v0 d\\v e\\plain f}", "<p>abdf</p>"},
        {"document code page", "{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8}", "<p>&#1055;&#1088;&#1080;</p>"},
        {"font character sets", "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fcharset0 Arial;}{\\f1\\fcharset204 Arial;}"
                                "{\\f2\\fcharset161{\\*\\panose 0}Arial;}{\\f3\\fcharset238 Arial;}{\\f4\\fcharset2 Symbol;}}"
                                "\\'e9{\\f1\\'cf}{\\f2\\'e1}{\\f3\\'9a}{\\f4 a}\\f1\\'e0\\plain\\'e0}",
         "<p>\xe9&#1055;&#945;\x9a&#945;&#1072;\xe0</p>"},
        {"default font and cpg", "{\\rtf1\\ansi\\deff1{\\fonttbl{\\f0 A;}{\\f1\\fcharset0\\cpg1253 B;}}\\'e1\\f0\\'e1}",
         "<p>&#945;\xe1</p>"},
        {"double-byte code page", "{\\rtf1\\ansi\\ansicpg932{\\fonttbl{\\f0\\fcharset128 MS;}}\\f0 \\'93\\'fa\\'96\\'7b a\\'82\\'a0}",
         "<p>&#26085;&#26412; a&#12354;</p>"},
        {"unicode branch of upr", "{\\rtf1{\\upr{\\fonttbl{\\f0\\fcharset0 A;}}{\\*\\ud{\\fonttbl{\\f0\\fcharset204 A;}}}}"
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

TEST(Rtf, RoundTripThroughOurReader)
{
    const std::string html = convertToHtml(convertToRtf(SamplePost));
    for (const char *part : {"<b>Caf\xe9 menu</b>", "<b>bold</b>", "<i>italic</i>", "<u>underlined</u>",
                             "\x95\tapples", "1.\tfirst", "Price \x80 5", "&#20013;&#25991;",
                             "&lt;tags&gt; &amp; {braces} back\\slash",
                             "<a href=\"http://example.com/a?x=1&amp;y=2\">the site</a>", "now.<br>Next line",
                             "cell1\tcell2"})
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
