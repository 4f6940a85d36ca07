/*
 * Tests the text helpers that move between HTML and the program's Windows-1252 text: entity
 * encoding and reference decoding, text-to-HTML and HTML-to-text conversion, title and preview
 * cutting, document body extraction, link and image markup, line-break handling, charset
 * declarations, tag detection and the UTF-8 replacement table. Most tests are tables of rows run
 * in a loop, each with a name streamed into its expectation. The last test checks the replacement
 * table itself against QString's UTF-8 decoding, the cp1252 code points and the named-entity
 * lookup.
 */
#include "foundation/HtmlText.h"
#include "platform/text/Cp1252.h"

#include <QString>
#include <gtest/gtest.h>

#include <set>

namespace {

// One row of an input-to-output table; name labels a failing expectation.
struct TextCase
{
    const char *name;
    std::string in;
    std::string out;
};

TEST(HtmlText, EntityEncoding)
{
    // Byte 0xE9 becomes "&#233;" while "<", ">" and "&" pass untouched, so encodeEntities never
    // re-escapes markup or existing references. Byte 0x80 is left as it is, but 0x91 and 0xA0 are
    // encoded.
    const TextCase rows[] = {
        {"accent, markup and ampersand", "caf\xe9 <b>&", "caf&#233; <b>&"},
        {"empty", "", ""},
        {"euro is not in the set", "\x80", "\x80"},
        {"quote and no-break space", "\x91\xa0", "&#145;&#160;"},
        {"ellipsis, f-hook, per mille", "\x85\x83\x89", "&#133;&#131;&#137;"},
        {"existing entities pass", "&amp;&#233;", "&amp;&#233;"},
    };
    for (const auto &r : rows)
        EXPECT_EQ(encodeEntities(r.in), r.out) << r.name;

    // The sets: 108 bytes for encodeEntities, the same plus & < > for charToEntity.
    int encoded = 0, entities = 0;
    // Walks all 256 byte values. Each byte encodeEntities changes must become exactly
    // numericEntity of its unsigned value, e.g. 0xE9 gives "&#233;", and the same holds for
    // charToEntity.
    for (int b = 0; b < 256; ++b) {
        // On platforms where char is signed, bytes of 128 and above become negative here; the
        // expectations still use b, which is 0 to 255.
        const char c = static_cast<char>(b);
        const std::string one(1, c);
        if (encodeEntities(one) != one) {
            ++encoded;
            EXPECT_EQ(encodeEntities(one), numericEntity(b));
        }
        if (charToEntity(c) != one) {
            ++entities;
            EXPECT_EQ(charToEntity(c), numericEntity(b));
        }
    }
    EXPECT_EQ(encoded, 108);
    EXPECT_EQ(entities, 111);
    // The ampersand comes out as the numeric "&#38;", not "&amp;", since charToEntity only
    // produces numeric references.
    EXPECT_EQ(charToEntity('&'), "&#38;");
    EXPECT_EQ(charToEntity('a'), "a");
    EXPECT_EQ(numericEntity(7), "&#7;");
}

// Names a server escaped, as the program's text: characters of the code page
// as bytes, others as the carried reference, anything else as written.
TEST(HtmlText, DecodeHtmlReferences)
{
    // A character of the code page becomes its byte, so "&#8364;", "&#128;" and "&euro;" all give
    // 0x80. Other characters become a decimal reference, so hex "&#x3A9;" turns into "&#937;".
    // Malformed or unknown references, and numbers past 1114111 (0x10FFFF), stay as written.
    // "&amp;amp;" is decoded only once, and "&NotEqualTilde;" gives two references.
    const struct
    {
        const char *in, *out;
    } rows[] = {
        {"Music &amp; Film", "Music & Film"},
        {"&lt;b&gt; &quot;x&quot; &apos;y&#39;", "<b> \"x\" 'y'"},
        {"Caf&eacute; &#233; &#xE9;", "Caf\xe9 \xe9 \xe9"},
        {"&#8364; &#128; &euro;", "\x80 \x80 \x80"},
        {"&#321;&#x3A9; &Omega;", "&#321;&#937; &#937;"},
        {"&#128512;", "&#128512;"},
        {"AT&T, a&b; &unknown; &#xZZ; &#; &", "AT&T, a&b; &unknown; &#xZZ; &#; &"},
        {"&amp;amp;", "&amp;"},
        {"&#1114112; &#99999999999;", "&#1114112; &#99999999999;"},
        {"&check; &NotEqualTilde; &NBSP;&CounterClockwiseContourIntegral;", "&#10003; &#8770;&#824; \xa0&#8755;"},
    };
    for (const auto &r : rows)
        EXPECT_EQ(decodeHtmlReferences(r.in), r.out) << r.in;
}

// Posts of a blog's own plain editor are laid out by their line breaks, as
// the blog shows them; any HTML with a block element is left as it is.
TEST(HtmlText, ParagraphsFromLineBreaks)
{
    // A line holding only white space (blank, tab, form feed, vertical tab or CR) ends a
    // paragraph, and a single line break inside one becomes "<br />" plus a newline. Two lone CRs
    // also count as a blank line, but a no-break space is text. Each paragraph is closed with
    // "</p>" and a newline.
    const struct
    {
        const char *name, *in, *out;
    } rows[] = {
        {"paragraphs and breaks", "First line\nsecond line\n\nSecond <b>para</b>\r\n\r\n\r\nThird",
         "<p>First line<br />\nsecond line</p>\n<p>Second <b>para</b></p>\n<p>Third</p>\n"},
        {"blank line with spaces", "a\n  \n b", "<p>a</p>\n<p>b</p>\n"},
        // A line of white space is blank whatever its kind, as WordPress's
        // own formatting splits paragraphs at "\n\s*\n" (PCRE's \s: blank,
        // tab, form feed, vertical tab, CR).
        {"blank line with a tab", "a\n\t\nb", "<p>a</p>\n<p>b</p>\n"},
        {"blank line with a form feed", "a\n\f\nb", "<p>a</p>\n<p>b</p>\n"},
        {"blank line with a vertical tab", "a\n\v\nb", "<p>a</p>\n<p>b</p>\n"},
        {"blank line of mixed white space", "a\r\n \t\f\v \r\nb", "<p>a</p>\n<p>b</p>\n"},
        {"blank line of a lone CR", "a\r\rb", "<p>a</p>\n<p>b</p>\n"},
        {"a no-break space is text", "a\n\xa0\nb", "<p>a<br />\n\xa0<br />\nb</p>\n"},
        {"break before a tag", "a\n<i>b</i>", "<p>a<br />\n<i>b</i></p>\n"},
        {"line break inside a tag", "<a\nhref=\"x\">link</a> text\n\nnext",
         "<p><a\nhref=\"x\">link</a> text</p>\n<p>next</p>\n"},
        {"more comment on its own", "Intro\n\n<!--more-->\n\nRest", "<p>Intro</p>\n<!--more-->\n<p>Rest</p>\n"},
        {"leading and trailing breaks", "\n\nonly\n\n", "<p>only</p>\n"},
        // Left as they are.
        {"one line", "no break <b>here</b>", "no break <b>here</b>"},
        {"paragraph markup", "<p>a</p>\n\n<p>b</p>", "<p>a</p>\n\n<p>b</p>"},
        {"a heading", "<h2>T</h2>\ntext", "<h2>T</h2>\ntext"},
        {"a list", "text\n<ul><li>x</li></ul>", "text\n<ul><li>x</li></ul>"},
        {"upper-case block", "a\n<DIV>b</DIV>", "a\n<DIV>b</DIV>"},
        {"block editor post", "<!-- wp:paragraph -->\nx\n<!-- /wp:paragraph -->",
         "<!-- wp:paragraph -->\nx\n<!-- /wp:paragraph -->"},
        {"empty", "", ""},
    };
    // Input with a block element such as p, h2, ul or DIV, in any case, or with no line break at
    // all, is expected back unchanged, as is a block-editor comment.
    for (const auto &r : rows)
        EXPECT_EQ(paragraphsFromLineBreaks(r.in), r.out) << r.name;
}

TEST(HtmlText, TextToHtml)
{
    // Each line is trimmed and wrapped in a DIV followed by CR LF, and an empty line becomes a DIV
    // holding "&nbsp;". A lone CR and a lone LF each end a line, and a final line break adds no
    // empty DIV. Input with markup gets entities only, so "caf\xe9" in a p becomes "caf&#233;"
    // with no DIVs.
    const TextCase rows[] = {
        {"ampersand", "a & b", "<DIV>a &#38; b</DIV>\r\n"},
        {"empty line between", "x\r\n\r\ny", "<DIV>x</DIV>\r\n<DIV>&nbsp;</DIV>\r\n<DIV>y</DIV>\r\n"},
        {"lone CR and LF, lines trimmed", "  a \rb\n", "<DIV>a</DIV>\r\n<DIV>b</DIV>\r\n"},
        {"markup only gets entities", "<p>caf\xe9</p>\r\n<p>x</p>", "<p>caf&#233;</p>\r\n<p>x</p>"},
        {"empty", "", ""},
        {"angle brackets of plain text", "5 > 3 < 4", "<DIV>5 &gt; 3 &lt; 4</DIV>\r\n"},
    };
    for (const auto &r : rows)
        EXPECT_EQ(textToHtml(r.in), r.out) << r.name;
}

TEST(HtmlText, HtmlToText)
{
    // In these rows an opening div or p yields CR LF, a blank and CR LF, while a closing p, BR,
    // LI, TR or HR yields a single CR LF. Line breaks inside markup become blanks, while in text
    // without tags they stay. A quoted ">" does not end a tag, but an unclosed quote or tag
    // consumes the rest of the input. The result is trimmed at both ends.
    const TextCase rows[] = {
        {"paragraph and line break", "<P>Hello</P><BR>World", "Hello\r\nWorld"},
        {"a > outside a tag is text", "5 > 3 <b>x</b>", "5 > 3 x"},
        {"amp decoded", "a &amp; b", "a & b"},
        {"entities ignoring case", "&LT;b&GT;", "<b>"},
        {"div gives an empty-looking line", "a<div>b", "a\r\n \r\nb"},
        {"tags with attributes break as bare ones", "a<p class=x>b</p>c", "a\r\n \r\nb\r\nc"},
        {"lower-case tags", "a<li>b<tr>c<hr>d", "a\r\nb\r\nc\r\nd"},
        {"line breaks of markup are white space", "<b>a\r\nb</b>", "a b"},
        {"line breaks of plain text stay", "a\r\nb", "a\r\nb"},
        {"a tag cut off at the end goes, as in a browser", "a<b>c<d", "ac"},
        {"nbsp and quot", "x&nbsp;&QUOT;y&quot;", "x \"y\""},
        {"trimmed", "<p> \t hi \r\n", "hi"},
        {"a quoted > inside a tag", "a<p title=\"x>y\">b</p>", "a\r\n \r\nb"},
        {"an apostrophe where no value starts", "<p it's>x</p>", "x"},
        {"a quoted value that never closes takes the rest", "a<p title=\"x>y", "a"},
    };
    for (const auto &r : rows)
        EXPECT_EQ(htmlToText(r.in), r.out) << r.name;
}

// What real programs put on a drag, read as a title and preview would show
// it: attributes on every block, headings, cells, named references of HTML's
// whole list.
TEST(HtmlText, TextOfRealPagesMarkup)
{
    // Table cells are joined by one blank and rows by CR LF. Style sheets, scripts, comments and
    // the title contribute nothing, and pre keeps its LF and spaces. Named references of the full
    // HTML list become a code-page byte, one or two decimal references, or a quote.
    const TextCase rows[] = {
        {"Firefox: headings and paragraphs with ids, named references",
         "<h1 id=\"top\" class=\"title\">&Uuml;berschrift</h1>\n<p id=\"p1\">Caf&eacute;</p><p id=\"p2\">Caf&eacute; "
         "&euro; &OElig; &lstrok; &#1046; &#20013;&#25991; &mdash; &laquo;quotes&raquo; &ldquo;curly&rdquo;</p>",
         "\xdc"
         "berschrift\r\n \r\nCaf\xe9\r\n \r\nCaf\xe9 \x80 \x8c &#322; &#1046; &#20013;&#25991; \x97 "
         "\xabquotes\xbb \x93"
         "curly\x94"},
        {"Chromium: a style on every element, a table",
         "<meta charset=\"utf-8\"><p style=\"color: rgb(0, 0, 0); font-family: &quot;Times New Roman&quot;;\">Liste</p>"
         "<table style=\"border-collapse: collapse;\"><tbody style=\"\"><tr style=\"\"><td style=\"padding: "
         "2px;\">Name</td><td style=\"padding: 2px;\">Preis &euro;</td></tr><tr><th>Tee</th><td>3,50</td></tr>"
         "</tbody></table>",
         "Liste\r\n \r\nName Preis \x80\r\nTee 3,50"},
        {"LibreOffice Writer: classes and languages on paragraphs",
         "<p lang=\"pl-PL\" class=\"western\" style=\"margin-bottom: 0cm\">czerwony</p>\n<p lang=\"pl-PL\" "
         "class=\"western\">Za&#380;&oacute;&#322;&#263;</p>",
         "czerwony\r\n \r\nZa&#380;\xf3&#322;&#263;"},
        {"LibreOffice Writer: a paragraph in every cell",
         "<table width=\"100%\"><tr valign=\"top\"><td><p>Name</p></td><td><p align=\"left\">Preis</p><p>netto</p>"
         "</td></tr><tr><td><p>Tee</p></td><td></td><td><p>3,50</p></td></tr></table>",
         "Name Preis\r\n \r\nnetto\r\nTee 3,50"},
        {"list items with classes", "<ul class=\"nav\">\n  <li class=\"a\">One</li>\n  <li>Two</li>\n</ul>after",
         "One\r\nTwo\r\nafter"},
        {"mail: quoted text and a no-break space",
         "<div class=\"moz-cite-prefix\">On Monday:<br></div><blockquote type=\"cite\">quoted&nbsp;text</blockquote>",
         "On Monday:\r\n \r\nquoted text"},
        {"style sheets, scripts, comments and the title show nothing",
         "<html><head><title>Page</title><style>p{color:red}</style></head><body><!--StartFragment-->"
         "<p>Visible</p><script>var a = \"<p>no</p>\";</script><!-- a > b --></body></html>",
         "Visible"},
        {"names only HTML5 has, one of two characters", "<p>&check; &rarr; &hellip; &apos;x&apos; &NotEqualTilde;</p>",
         "&#10003; &#8594; \x85 'x' &#8770;&#824;"},
        {"angle brackets as text in markup", "<p>5 > 3 and 2 < 4</p>", "5 > 3 and 2 < 4"},
        {"white space runs of the source", "<p>two\r\n      words</p>", "two words"},
        {"preformatted text keeps its lines", "<pre>a\n  b</pre>", "a\n  b"},
        {"names in capitals old pages wrote", "<b>x&NBSP;&QUOT;y&AMP;</b>", "x \"y&"},
    };
    for (const auto &r : rows)
        EXPECT_EQ(htmlToText(r.in), r.out) << r.name;

    // The title of such a drop: references count as one character each and
    // the blocks stay apart.
    std::string title, preview;
    // The title counts each reference and each character of the block breaks as one: "\xdc" plus
    // "berschrift" make 11, the break adds 5, "Caf\xe9" 4, another break 5, and so on until
    // "\xabqu" reaches 46, then "..." follows. This title keeps its CR LFs.
    makePreview("<HTML><HEAD></HEAD><BODY>" + std::string(rows[0].in) + "</BODY></HTML>", title, preview);
    EXPECT_EQ(preview, rows[0].out);
    EXPECT_EQ(title, "\xdc"
                     "berschrift\r\n \r\nCaf\xe9\r\n \r\nCaf\xe9 \x80 \x8c &#322; &#1046; &#20013;&#25991; \x97 "
                     "\xabqu...");
}

TEST(HtmlText, PreviewAndTitle)
{
    struct Row
    {
        const char *name;
        std::string html, title, preview;
    };
    // The preview keeps at most 252 characters and the title 46. Each gets "..." only when its
    // text is longer.
    const std::string s252(252, 'a');
    const std::string s46(46, 'b');
    const Row rows[] = {
        {"252 characters: no ellipsis", s252, std::string(46, 'a') + "...", s252},
        {"253 characters", s252 + "z", std::string(46, 'a') + "...", s252 + "..."},
        {"46 characters: title whole", s46, s46, s46},
        {"preview of 44 plus ellipsis", std::string(44, 'c') + std::string(300, ' ') + "d",
         std::string(44, 'c') + ".....", std::string(44, 'c') + "..."},
        {"markup", "<HTML><BODY><P>Title</P>more<BR>x</BODY></HTML>", "Title\r\nmore\r\nx", "Title\r\nmore\r\nx"},
        {"empty", "", "", ""},
    };
    for (const auto &r : rows) {
        // Both outputs start as "old" so that the empty row also shows makePreview overwrites
        // them, even with empty strings.
        std::string title = "old", preview = "old";
        makePreview(r.html, title, preview);
        EXPECT_EQ(preview, r.preview) << r.name;
        EXPECT_EQ(title, r.title) << r.name;
    }
    // The ellipsis of the preview counts towards the title's 46 characters.
    std::string title, preview;
    // 44 + 209 = 253 characters, so the preview is 252 characters plus "..." and the title's first
    // 46 characters are 44 "e" and two "f". In the row above, the 300 blanks are trimmed off the
    // cut preview, so the title's 46 characters are 44 "c" and two dots of its ellipsis, then
    // three more dots.
    makePreview(std::string(44, 'e') + std::string(209, 'f'), title, preview);
    EXPECT_EQ(title, std::string(44, 'e') + "ff...");
}

// A character the code page lacks is carried as a reference: it counts as
// one character and a cut never ends inside one.
TEST(HtmlText, PreviewAndTitleCountReferencesAsCharacters)
{
    const std::string omega = "&#937;";
    struct Row
    {
        const char *name;
        std::string html, title, preview;
    };
    // Rows whose expected title is empty expect the input back as both title and preview, like the
    // 46 references here, which fill the title exactly with no ellipsis.
    const Row rows[] = {
        {"46 references make a whole title",
         [&] {
             std::string s;
             for (int i = 0; i < 46; ++i)
                 s += omega;
             return s;
         }(),
         "", ""},
        {"a reference on the title's last place stays whole", std::string(45, 'a') + omega + omega,
         std::string(45, 'a') + omega + "...", std::string(45, 'a') + omega + omega},
        {"the preview's last place", std::string(251, 'x') + "&#1055;&#1088;", std::string(46, 'x') + "...",
         std::string(251, 'x') + "&#1055;..."},
        {"named and hexadecimal references", std::string(44, 'b') + "&eacute;&#x3A9;c",
         std::string(44, 'b') + "\xe9&#937;...", std::string(44, 'b') + "\xe9&#937;c"},
        {"what is no reference counts by its bytes", std::string(44, 'd') + "&#12x; &nosuch;",
         std::string(44, 'd') + "&#...", std::string(44, 'd') + "&#12x; &nosuch;"},
    };
    // In these rows, named and hexadecimal references come out decoded to a byte or a decimal
    // reference, so "&#x3A9;" is counted and shown as "&#937;". Text that is no valid reference
    // counts byte by byte, so 44 "d" plus "&#" reach 46.
    for (const auto &r : rows) {
        std::string title, preview;
        makePreview(r.html, title, preview);
        if (r.title.empty()) {
            EXPECT_EQ(title, r.html) << r.name;
            EXPECT_EQ(preview, r.html) << r.name;
            continue;
        }
        EXPECT_EQ(preview, r.preview) << r.name;
        EXPECT_EQ(title, r.title) << r.name;
    }
}

// What a whole document shows, and nothing of what only declares it.
TEST(HtmlText, DocumentContent)
{
    // Inside body, which may carry attributes, the content runs to "</body>" or to the end. A
    // "<body" inside title, style or a comment is not a body. Without a body, the doctype, the
    // html tags, the head and any meta tags before the content go. A meta tag after the content,
    // or a header element, stays.
    const TextCase rows[] = {
        {"a body tag with attributes",
         "<html><head><title>T</title></head><body class=\"x\">\n<p>a</p>\n</body></html>", "\n<p>a</p>\n"},
        {"a body without its end tag", "<html><body><p>x</p>", "<p>x</p>"},
        {"\"<body\" inside a style sheet or a title is no body",
         "<head><title><body></title><style>p:before { content: \"<body>\" }</style></head><body><p>x</p></body>",
         "<p>x</p>"},
        {"a body in a comment is none", "<!-- <body> --><p>y</p>", "<!-- <body> --><p>y</p>"},
        {"no body: the head and its style sheet go",
         "<!DOCTYPE html>\n<html>\n<head><meta charset=\"utf-8\"><style>@page { size: 21cm 29.7cm }</style></head>\n"
         "<p>x</p>\n</html>\n",
         "<p>x</p>"},
        {"the <meta charset> before a selection", "<meta charset='utf-8'><b>x</b>", "<b>x</b>"},
        {"the <meta http-equiv> before a selection",
         "<meta http-equiv=\"content-type\" content=\"text/html; charset=utf-8\">\r\n<span>y</span>", "<span>y</span>"},
        {"a \">\" in a quoted value does not end the tag", "<meta content=\"a>b\" charset=utf-8><i>z</i>", "<i>z</i>"},
        {"a head never closed", "<head><meta charset=utf-8><p>x</p>", "<p>x</p>"},
        {"a meta tag after the content stays", "<b>x</b><meta itemprop=\"name\" content=\"n\">",
         "<b>x</b><meta itemprop=\"name\" content=\"n\">"},
        {"a header element is no head", "<header>h</header><p>p</p>", "<header>h</header><p>p</p>"},
        {"a fragment", "<p>a</p> text", "<p>a</p> text"},
        {"text", "no markup", "no markup"},
    };
    for (const auto &r : rows)
        EXPECT_EQ(documentContent(r.in), r.out) << r.name;
}

TEST(HtmlText, LinksAndImages)
{
    struct Row
    {
        const char *name;
        std::string title, url;
        bool markup;
        std::string out;
    };
    // With markup, a title without URL becomes STRONG, and a URL becomes an anchor with TARGET
    // "_blank" whose text falls back to the URL. A quote in the URL becomes %22, and the title's
    // angle brackets are escaped while existing references are kept. Without markup the result is
    // "title - url", or the URL alone when the two match ignoring case, and nothing is escaped.
    const Row rows[] = {
        {"both empty", "", "", true, ""},
        {"no URL, markup", "T", "", true, "<STRONG>T</STRONG>"},
        {"no URL, plain", "T", "", false, "T"},
        {"title equals URL ignoring case", "U", "u", false, "u"},
        {"title and URL", "T", "u", false, "T - u"},
        {"anchor", "T", "http://h/", true, "<A HREF=\"http://h/\" TARGET=\"_blank\">T</A>"},
        {"no title: the URL is the text", "", "http://h/", true,
         "<A HREF=\"http://h/\" TARGET=\"_blank\">http://h/</A>"},
        // A page title or URL must not break out of its attribute or element.
        {"quote in URL", "T", "http://h/\"><script>", true, "<A HREF=\"http://h/%22><script>\" TARGET=\"_blank\">T</A>"},
        {"markup in title", "a<script>x</script>", "http://h/", true,
         "<A HREF=\"http://h/\" TARGET=\"_blank\">a&lt;script&gt;x&lt;/script&gt;</A>"},
        {"markup in strong title", "<i>", "", true, "<STRONG>&lt;i&gt;</STRONG>"},
        {"entities of titles stay", "Tom &amp; Jerry", "http://h/", true,
         "<A HREF=\"http://h/\" TARGET=\"_blank\">Tom &amp; Jerry</A>"},
        {"plain text is not escaped", "a\"<b>", "u", false, "a\"<b> - u"},
    };
    for (const auto &r : rows)
        EXPECT_EQ(linkHtml(r.title, r.url, r.markup), r.out) << r.name;

    // With both flags false only the URL is returned; with the third true the result is "title -
    // url". With only the fourth true it is an IMG tag, whose ALT gets &quot; for quotes but keeps
    // "&amp;", and whose SRC gets %22.
    EXPECT_EQ(imageHtml("T", "http://h/a.gif", false, false), "http://h/a.gif");
    EXPECT_EQ(imageHtml("T", "http://h/a.gif", false, true), "<IMG SRC=\"http://h/a.gif\" ALT=\"T\">");
    EXPECT_EQ(imageHtml("T", "u", true, false), "T - u");
    EXPECT_EQ(imageHtml("say \"hi\" &amp; go", "a\".gif", false, true),
              "<IMG SRC=\"a%22.gif\" ALT=\"say &quot;hi&quot; &amp; go\">");
}

TEST(HtmlText, BodyAndLineBreaks)
{
    // Only a bare body tag, in any letter case, is recognised: with attributes the input comes
    // back whole. Text after the closing tag is dropped, as the "c" of the mixed-case row shows.
    const TextCase bodies[] = {
        {"document", "<html><body>x</body></html>", "x"},
        {"no closing tag", "<BODY>x", "x"},
        {"attributes: not recognised", "<body class=a>x</body>", "<body class=a>x</body>"},
        {"no body", "<p>x</p>", "<p>x</p>"},
        {"mixed case", "<Body>a<b>b</b></bODY>c", "a<b>b</b>"},
    };
    for (const auto &r : bodies)
        EXPECT_EQ(bodyOf(r.in), r.out) << r.name;

    // With true a CR LF pair or a lone LF becomes one blank while a lone CR is dropped, so
    // "a\rb\n\nc" gives "ab  c"; with false every break is removed.
    EXPECT_EQ(stripLineBreaks("a\r\nb", true), "a b");
    EXPECT_EQ(stripLineBreaks("a\r\nb", false), "ab");
    EXPECT_EQ(stripLineBreaks("a\rb\n\nc", true), "ab  c");
}

// Bodies lose their line breaks before they go to a server, which would turn
// each into a paragraph of its own; the words must stay apart and
// preformatted text must keep its lines.
TEST(HtmlText, BodyLineBreaks)
{
    // A break between two words, between a word and a tag, inside a tag or in a comment becomes
    // one blank. A break between tags, beside existing white space or at either end goes. Inside
    // pre, textarea and script the breaks stay, even in a pre left open. Tags inside a textarea
    // count as text, and a stray "</pre>" opens nothing.
    const TextCase rows[] = {
        {"between two words", "a line\nbreak", "a line break"},
        {"CR LF and lone CR", "one\r\ntwo\rthree\r\n\r\nfour", "one two three four"},
        {"between tags", "<p>one</p>\r\n<p>two</p>\n<ul>\n<li>x</li>\n</ul>", "<p>one</p><p>two</p><ul><li>x</li></ul>"},
        {"between a word and a tag", "word\n<b>bold</b>\nafter", "word <b>bold</b> after"},
        {"beside white space", "end \nnext\n\tindented", "end next\tindented"},
        {"at either end", "\r\nstart and end\r\n", "start and end"},
        {"in <pre>", "<pre>line1\nline2</pre>", "<pre>line1\nline2</pre>"},
        {"in <pre> with attributes and tags", "<PRE class=x>a\r\n<b>b</b>\r\n</PRE>\nafter",
         "<PRE class=x>a\r\n<b>b</b>\r\n</PRE> after"},
        {"in <textarea>, tags there are text", "<textarea>x\n</pre>\ny</textarea>\nz",
         "<textarea>x\n</pre>\ny</textarea> z"},
        {"in <script>", "<script>// note\nrun()</script>\n<p>x</p>", "<script>// note\nrun()</script><p>x</p>"},
        {"<pre> left open", "<pre>a\nb", "<pre>a\nb"},
        {"inside a tag", "<a\nhref=x\ntitle=\"two\r\nlines\">t</a>", "<a href=x title=\"two lines\">t</a>"},
        {"a quoted > in a tag", "<a title=\">\n\">x\ny</a>", "<a title=\"> \">x y</a>"},
        {"in a comment", "<!-- a\nb -->\n<p>x</p>", "<!-- a b --><p>x</p>"},
        {"a < that opens no tag", "a < b\nc", "a < b c"},
        {"a stray </pre>", "</pre>a\nb", "</pre>a b"},
        {"empty", "", ""},
    };
    for (const auto &r : rows)
        EXPECT_EQ(stripBodyLineBreaks(r.in), r.out) << r.name;
}

// A document saved as UTF-8 must not declare another charset: other programs
// read it by its declaration.
TEST(HtmlText, DeclareUtf8Charset)
{
    // Only the value is replaced, keeping its quotes, spacing and letter case around it. This
    // applies to a meta charset attribute, a "charset=" inside a meta's content and an XML
    // encoding. Every declaration is rewritten, while text and tags that are not meta, such as
    // "metal", stay.
    const TextCase rows[] = {
        {"meta charset", "<head><meta charset=\"iso-8859-1\"></head>", "<head><meta charset=\"utf-8\"></head>"},
        {"unquoted, capitals, blanks", "<META  CHARSET = windows-1252 >", "<META  CHARSET = utf-8 >"},
        {"content type", "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=ISO-8859-1\">",
         "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"},
        {"single quotes, empty element", "<meta charset='latin1'/>", "<meta charset='utf-8'/>"},
        {"xml declaration", "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><html>",
         "<?xml version=\"1.0\" encoding=\"utf-8\"?><html>"},
        {"two declarations", "<meta charset=a><meta content='text/html;charset=b'>",
         "<meta charset=utf-8><meta content='text/html;charset=utf-8'>"},
        {"text and other tags untouched", "<p>charset=latin1</p><metal charset=x>",
         "<p>charset=latin1</p><metal charset=x>"},
        {"a quoted > in the tag", "<meta title=\"a>b\" charset=x>", "<meta title=\"a>b\" charset=utf-8>"},
        {"no declaration", "<p>caf\xe9</p>", "<p>caf\xe9</p>"},
    };
    for (const auto &r : rows)
        EXPECT_EQ(declareUtf8Charset(r.in), r.out) << r.name;
}

// Only a tag of an HTML element makes a text HTML; other angle brackets are
// words of the text and must stay visible.
TEST(HtmlText, HtmlTagsOfKnownElementsOnly)
{
    struct Row
    {
        const char *text;
        bool html;
    };
    // A tag counts only with a known element name right after "<" or "</", ended by ">", "/" or
    // white space, and with a closing ">" after it. That is why "a<b", "<a" and "if x<br then y"
    // are false, and so are comments, unknown names such as "pp" or "bogus", and empty tags.
    const Row rows[] = {
        {"a<b>", true},
        {"<p>x", true},
        {"x</div>", true},
        {"<br/>", true},
        {"<BR />", true},
        {"<a href=\"x\">y", true},
        {"<img\tsrc=x>", true},
        {"<h2\r\nclass=x>", true},
        {"see <TABLE>", true},
        {"a>b<i>", true},
        {"a>b<c>", false},
        {"a<b", false},
        {"", false},
        {"Contact: John Smith <john@example.com>", false},
        {"std::vector<int> v;", false},
        {"a < b and c > d", false},
        {"<3 love>", false},
        {"<>", false},
        {"</>", false},
        {"<pp>", false},
        {"<bogus attr=1>", false},
        {"<!-- comment -->", false},
        {"<a", false},
        {"if x<br then y", false},
    };
    for (const auto &r : rows)
        EXPECT_EQ(hasHtmlTag(r.text), r.html) << r.text;

    // The conversions built on it keep the words of such plain text.
    const std::string mail = "Contact: John Smith <john@example.com>";
    // Since the address holds no known tag, textToHtml escapes its brackets and htmlToText returns
    // it as written; the round trip of a line pair gives the blank line of the DIVs.
    EXPECT_EQ(textToHtml(mail), "<DIV>Contact: John Smith &lt;john@example.com&gt;</DIV>\r\n");
    EXPECT_EQ(htmlToText(mail), mail);
    EXPECT_EQ(htmlToText(textToHtml("std::vector<int> v;\r\nnext")), "std::vector<int> v;\r\n \r\nnext");
    std::string title, preview;
    // The preview decodes "&lt;" and "&gt;" again, so the address shows as typed.
    makePreview(textToHtml(mail), title, preview);
    EXPECT_EQ(preview, mail);
    // HTML pasted as text is still HTML.
    EXPECT_EQ(textToHtml("<p>caf\xe9</p>"), "<p>caf&#233;</p>");
}

TEST(HtmlText, Utf8Replacement)
{
    const TextCase rows[] = {
        {"e acute", "caf\xc3\xa9", "caf&eacute;"},
        {"no-break space",
         "a\xc2\xa0"
         "b",
         "a&nbsp;b"},
        {"no row for copyright", "\xc2\xa9", "\xc2\xa9"},
        {"ellipsis and f-hook as numeric", "\xe2\x80\xa6\xc6\x92", "&#133;&#131;"},
        {"quotes and dashes", "\xe2\x80\x9cq\xe2\x80\x9d \xe2\x80\x93 \xe2\x80\x94", "&ldquo;q&rdquo; &ndash; &mdash;"},
        {"A grave, a grave, times, divide", "\xc3\x80\xc3\xa0\xc3\x97\xc3\xb7", "&Agrave;&agrave;&times;&divide;"},
        {"broken sequence stays", "\xc3(\xe2\x80", "\xc3(\xe2\x80"},
    };
    for (const auto &r : rows)
        EXPECT_EQ(replaceUtf8Chars(r.in), r.out) << r.name;

    // The table: each row names the character its bytes encode, and 77
    // characters are covered, every one from 0xC0 to 0xFF among them.
    const auto &table = utf8ReplacementTable();
    std::set<char32_t> covered;
    for (const auto &row : table) {
        // The ASSERT stops this test at the first row whose bytes do not decode to exactly one
        // UTF-16 unit, so the character read next is always that one.
        const QString u = QString::fromUtf8(row.utf8.data(), static_cast<qsizetype>(row.utf8.size()));
        ASSERT_EQ(u.size(), 1) << row.replacement;
        const char32_t cp = u.at(0).unicode();
        covered.insert(cp);
        // Strips the leading "&" and the trailing ";": "&eacute;" gives "eacute" and "&#133;"
        // gives "#133". A name starting with "#" is a Windows-1252 byte mapped through
        // cp1252::toCodePoint; any other name goes through htmlEntityCodePoint.
        const std::string name = row.replacement.substr(1, row.replacement.size() - 2);
        const char32_t named = name[0] == '#'
                                   ? cp1252::toCodePoint(static_cast<unsigned char>(std::stoi(name.substr(1))))
                                   : htmlEntityCodePoint(name);
        EXPECT_EQ(static_cast<unsigned>(named), static_cast<unsigned>(cp)) << row.replacement;
    }
    // 77 distinct characters are required, and the loop below requires all 64 from 0xC0 to 0xFF
    // among them, printing a missing one in hex.
    EXPECT_EQ(covered.size(), 77u);
    for (char32_t cp = 0xC0; cp <= 0xFF; ++cp)
        EXPECT_TRUE(covered.count(cp)) << std::hex << static_cast<unsigned>(cp);
}

} // namespace
