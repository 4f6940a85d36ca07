/*
 * Checks the HTML tag layer through its public entry points: fixRelativeUrLs on whole pages, the
 * HtmlTagParser event scan, handlers that rewrite the document while it is scanned, and the static
 * helpers splitTag, buildTag, quote and unquote. Each test is table driven, and each row carries a
 * name that gtest prints next to a failing comparison. The scan tests record every callback as an
 * Event, so a whole run is checked with one EXPECT_EQ. The rewrite test shows that the offsets
 * passed to later handlers already reflect earlier replacements.
 */
#include "foundation/TagParser.h"

#include <gtest/gtest.h>

namespace {

const char *const Base = "http://host/dir/index.htm";

TEST(FixRelativeUrls, Table)
{
    // One expectation: the page as given and the exact bytes fixRelativeUrLs must return; every
    // expected page here ends in CR LF, because line breaks of any kind come back as CR LF.
    struct Row
    {
        const char *name;
        std::string html, out;
    };
    // Only a, img and source tags are rewritten, and only their href, src and srcset values. A
    // rewritten attribute gets its name in upper case and an unquoted value gets double quotes,
    // while untouched tags keep every byte.
    const Row rows[] = {
        {"relative link", "<a href=\"page.htm\">Go</a>", "<a HREF=\"http://host/dir/page.htm\">Go</a>\r\n"},
        {"unquoted value gets double quotes", "<img src=pic.gif alt=\"x\">",
         "<img SRC=\"http://host/dir/pic.gif\" alt=\"x\">\r\n"},
        {"single quotes kept", "<IMG SRC='pic.gif'>", "<IMG SRC='http://host/dir/pic.gif'>\r\n"},
        {"absolute link untouched", "<a href=\"http://x/y\">", "<a href=\"http://x/y\">\r\n"},
        {"blanks around = : no item named HREF", "<a href = \"x\">", "<a href = \"x\">\r\n"},
        {"other tags untouched", "<link href=\"a.css\"><div src=\"b\">", "<link href=\"a.css\"><div src=\"b\">\r\n"},
        {"empty value untouched", "<a href=>x</a>", "<a href=>x</a>\r\n"},
        {"anchor link untouched", "<a href=\"#top\">", "<a href=\"#top\">\r\n"},
        {"line breaks become CR LF", "<a href=a.htm>\nx\ry", "<a HREF=\"http://host/dir/a.htm\">\r\nx\r\ny\r\n"},
        {"tag over two lines", "<a\r\nhref=\"p.htm\">x</a>", "<a\r\n HREF=\"http://host/dir/p.htm\">x</a>\r\n"},
        {"stray quote in a tag", "<p title=x'y>it's</p>", "<p title=x?y>it's</p>\r\n"},
        {"line break inside a quoted value", "<a href=\"x.htm\r\nmore\">t</a>",
         "<a HREF=\"http://host/dir/x.htm\r\nmore\">t</a>\r\n"},
        // A quoted value that never closes takes the rest of the page, as in
        // browsers; the tag is not rebuilt without it.
        {"quoted value left open", "<img src=a.png alt=\"x>\r\nrest <b>of</b> the page</p>",
         "<img src=a.png alt=\"x>\r\nrest <b>of</b> the page</p>\r\n"},
        {"TAB between attributes", "<a\thref=\"p.htm\"\ttitle=t>", "<a HREF=\"http://host/dir/p.htm\" title=t>\r\n"},
        {"empty element", "<img src=\"pic.png\"/>", "<img SRC=\"http://host/dir/pic.png\" />\r\n"},
        {"empty element after a blank", "<img src='pic.png' />", "<img SRC='http://host/dir/pic.png' />\r\n"},
        {"slash of an unquoted value", "<a href=sub/>x</a>", "<a HREF=\"http://host/dir/sub/\">x</a>\r\n"},
        {"srcset candidates", "<img srcset=\"a.png 1x,\tb.png 2x\" src=a.png>",
         "<img SRCSET=\"http://host/dir/a.png 1x,\thttp://host/dir/b.png 2x\" SRC=\"http://host/dir/a.png\">\r\n"},
        {"srcset in a picture", "<source srcset='w.webp'>", "<source SRCSET='http://host/dir/w.webp'>\r\n"},
        // A candidate's URL runs to white space; commas ending it separate.
        {"srcset with commas", "<img srcset=\"x,y.png 1x,z.png,, w.png\">",
         "<img SRCSET=\"http://host/dir/x,y.png 1x,http://host/dir/z.png,, http://host/dir/w.png\">\r\n"},
        {"comment left alone", "<!-- <a href=\"x.htm\"> --><a href=y.htm>",
         "<!-- <a href=\"x.htm\"> --><a HREF=\"http://host/dir/y.htm\">\r\n"},
        // A quote that the scanner opened after "\" makes the unquoted value
        // hold a double quote; it must not end the rewritten attribute.
        {"double quote inside an unquoted value", "<a href=x\\\"onmouseover=alert(1)//\">t</a>",
         "<a HREF=\"http://host/dir/x/%22onmouseover=alert(1)//%22\">t</a>\r\n"},
    };
    for (const auto &r : rows)
        EXPECT_EQ(RelativeUrlFixer::fixRelativeUrLs(Base, r.html), r.out) << r.name;

    // A quote in the base URL never ends the value it is written into.
    struct QuoteRow
    {
        const char *name;
        std::string base, html, out;
    };
    // The base's quote that matches the value's quote is percent-encoded (a double quote as %22, a
    // single one as %27), so it cannot end the value; the other kind of quote is written as is, as
    // "it's" inside double quotes shows.
    const QuoteRow quoteRows[] = {
        {"double quote", "http://host/d\"onmouseover=alert(1)//x/", "<a href=\"p.htm\">",
         "<a HREF=\"http://host/d%22onmouseover=alert(1)//x/p.htm\">\r\n"},
        {"double quote, unquoted value", "http://host/d\"x/", "<img src=p.png>",
         "<img SRC=\"http://host/d%22x/p.png\">\r\n"},
        {"single quote", "http://host/d'onmouseover=alert(1)//x/", "<a href='p.htm'>",
         "<a HREF='http://host/d%27onmouseover=alert(1)//x/p.htm'>\r\n"},
        {"the other quote stays", "http://host/it's/", "<a href=\"p.htm\">", "<a HREF=\"http://host/it's/p.htm\">\r\n"},
    };
    for (const auto &r : quoteRows)
        EXPECT_EQ(RelativeUrlFixer::fixRelativeUrLs(r.base, r.html), r.out) << r.name;

    // Mixed line endings: with an empty base nothing is resolved, and the page comes back
    // unchanged, lone LF and CR included, without the CR LF normalisation or the trailing CR LF
    // the other rows get.
    const std::string raw = "<a href=x.htm>\n\rb\r";
    EXPECT_EQ(RelativeUrlFixer::fixRelativeUrLs("", raw), raw) << "byte for byte";
    // An empty page gives an empty result, not a lone CR LF.
    EXPECT_EQ(RelativeUrlFixer::fixRelativeUrLs(Base, ""), "");
}

// One parser callback as recorded: kind is "tag " plus the upper-case type, or "text", or
// "comment". Text is the raw string handed to the handler. Start is a 1-based offset, and length
// is the span covered, which can exceed the text because body text is trimmed (" Hi " is reported
// as "Hi" with length 4).
struct Event
{
    std::string kind, text;
    size_t start, length;
    // The defaulted == compares all four fields, so whole vectors of events compare in one
    // EXPECT_EQ.
    bool operator==(const Event &) const = default;
};

// Lets gtest print a differing event as kind [text] start+length.
std::ostream &operator<<(std::ostream &os, const Event &e)
{
    return os << e.kind << " [" << e.text << "] " << e.start << "+" << e.length;
}

std::vector<Event> scan(const std::string &doc)
{
    std::vector<Event> events;
    HtmlTagParser p;
    // The whole document is one line. Text that runs to its end counts one more for the line end:
    // in "<a href=\"x\r\nmore\">t" the tag spans 18 characters and the "t" at 19 has length 2.
    p.lines = {doc};
    p.onTag = [&](HtmlTagParser &, const std::string &type, std::vector<std::string> &, std::string &raw, size_t start,
                  size_t length, ModifyType &) {
        // The handlers ignore the params and the modify flags, so this scan never changes the
        // document.
        events.push_back({"tag " + type, raw, start, length});
    };
    p.onBodyText = [&](HtmlTagParser &, std::string &raw, size_t start, size_t length, bool &) {
        events.push_back({"text", raw, start, length});
    };
    p.onComment = [&](HtmlTagParser &, std::string &raw, size_t start, size_t length, bool &) {
        events.push_back({"comment", raw, start, length});
    };
    p.execute();
    return events;
}

TEST(TagParser, Events)
{
    struct Row
    {
        const char *name;
        std::string doc;
        std::vector<Event> events;
    };
    // A tag left open at the end has "\r\n" appended to its raw text, so "<img src=a" is reported
    // as 12 characters. A "<" that meets another "<" yields a tag with an empty type, and a stray
    // quote outside any value reaches the handler as "?".
    const Row rows[] = {
        {"tags and trimmed text",
         "<p class=\"a\"> Hi <b>x</b></p>",
         {{"tag P", "<p class=\"a\">", 1, 13},
          {"text", "Hi", 14, 4},
          {"tag B", "<b>", 18, 3},
          {"text", "x", 21, 1},
          {"tag /B", "</b>", 22, 4},
          {"tag /P", "</p>", 26, 4}}},
        {"comment ends at the first ->", "<!-- a -> b -->", {{"comment", "<!-- a ->", 1, 9}, {"text", "b -->", 10, 7}}},
        {"line break inside a quoted value",
         "<a href=\"x\r\nmore\">t",
         {{"tag A", "<a href=\"x\r\nmore\">", 1, 18}, {"text", "t", 19, 2}}},
        {"markup characters inside quoted values",
         "<a t='<b>' u=\"x>y\">z",
         {{"tag A", "<a t='<b>' u=\"x>y\">", 1, 19}, {"text", "z", 20, 2}}},
        {"a < that opens no tag is text",
         "a < b <i>c</i> 1<2",
         {{"text", "a < b", 1, 6},
          {"tag I", "<i>", 7, 3},
          {"text", "c", 10, 1},
          {"tag /I", "</i>", 11, 4},
          {"text", "1<2", 15, 5}}},
        {"a tag cut by the next one", "<a <b>", {{"tag ", "<a <", 1, 4}, {"tag B", "<b>", 4, 3}}},
        {"blank text raises nothing", "<i> \t </i>", {{"tag I", "<i>", 1, 3}, {"tag /I", "</i>", 7, 4}}},
        {"unclosed tag at the end", "x<img src=a", {{"text", "x", 1, 1}, {"tag ", "<img src=a\r\n", 2, 12}}},
        {"quotes inside a quoted value", "<a title='it\"s'>", {{"tag A", "<a title='it\"s'>", 1, 16}}},
        {"stray quotes neutralised", "<a b\"c d='e'>", {{"tag A", "<a b?c d='e'>", 1, 13}}},
        {"quote after = across blanks", "<a b= \"c d\">", {{"tag A", "<a b= \"c d\">", 1, 12}}},
    };
    for (const auto &r : rows)
        EXPECT_EQ(scan(r.doc), r.events) << r.name;

    // A parser with no lines raises no callback and does not add an empty line.
    HtmlTagParser empty;
    bool raised = false;
    // The generic lambda accepts any handler signature; it only records that a tag callback fired.
    empty.onTag = [&](auto &&...) { raised = true; };
    empty.execute();
    EXPECT_FALSE(raised);
    EXPECT_TRUE(empty.lines.empty());
}

TEST(TagParser, HandlersChangeTheDocument)
{
    // Two lines that cover each way to change the document: replacing a tag's raw text, adding to
    // its parsed items, deleting a comment and replacing body text.
    HtmlTagParser p;
    p.lines = {"<b>x</b><!--c--><a <i>y</i>", "second <br>"};
    std::vector<size_t> starts;
    p.onTag = [&](HtmlTagParser &, const std::string &type, std::vector<std::string> &params, std::string &raw,
                  size_t start, size_t, ModifyType &modified) {
        // Recorded on entry, so each start shows where the tag sits in the document as already
        // rewritten by earlier handlers.
        starts.push_back(start);
        if (type == "B") {
            raw = "<strong>";
            // ModifyRaw writes raw back in place of the tag; "<strong>" has 8 characters against
            // 3, so "</b>" is reported at 10 instead of 5.
            modified = ModifyRaw;
        } else if (type.empty()) {
            // The cut tag "<a <": its last "<" opens the next tag and stays.
            raw = "[cut]";
            modified = ModifyRaw;
        } else if (type == "BR") {
            params.push_back("class=x");
            // ModifyParams rebuilds the tag from its items, so the added "class=x" comes out as
            // "<br class=x>".
            modified = ModifyParams;
        }
    };
    p.onComment = [](HtmlTagParser &, std::string &raw, size_t, size_t, bool &modified) {
        // An empty raw with modified set removes the comment, so the cut tag after it starts at
        // 14, where the comment began.
        raw = "";
        modified = true;
    };
    p.onBodyText = [](HtmlTagParser &, std::string &raw, size_t, size_t, bool &modified) {
        // Text is matched trimmed, but writing it back replaces the whole span, blank included,
        // which is why the result reads "2nd<br".
        if (raw == "second") {
            raw = "2nd";
            modified = true;
        }
    };
    // Offsets run across lines and count one character per line end: the first line ends up 26
    // characters long, so the second starts at 28, and "2nd " puts "<br" at 32.
    p.execute();
    EXPECT_EQ(p.lines, (std::vector<std::string>{"<strong>x</b>[cut]<i>y</i>", "2nd<br class=x>"}));
    // Positions are those of the document as changed so far.
    EXPECT_EQ(starts, (std::vector<size_t>{1, 10, 14, 19, 23, 32}));
}

TEST(TagParser, SplitAndBuild)
{
    struct Row
    {
        const char *name;
        std::string raw, type;
        std::vector<std::string> items;
        // Html is the default. In the one row with ScriptEscapes, a quote after a backslash still
        // groups the value, which keeps "a b" in one item.
        html::TagReader::Options options = html::TagReader::Options::Html;
    };
    // splitTag returns the type in upper case, while the first item keeps the tag's own case.
    // Blanks, TABs and form feeds separate items. Line breaks become marker items: the two-byte
    // item for CR LF, one-byte items for a lone CR or LF. A trailing "/" is an item of its own
    // unless it ends an unquoted value, and a quote opens a value only right after "=".
    const Row rows[] = {
        {"quoted blank and double blank", "<IMG SRC='a b.gif'  width=3>", "IMG", {"IMG", "SRC='a b.gif'", "width=3"}},
        {"CR LF marker", "<a\r\nhref=x>", "A", {"a", "\xAB\xBB", "href=x"}},
        {"lone CR and LF markers", "<a\rb\nc>", "A", {"a", "\xAB", "b", "\xBB", "c"}},
        {"closing tag", "</a>", "/A", {"/a"}},
        {"doubled quote stays inside", "<a t=\"say \"\"hi\"\"\">", "A", {"a", "t=\"say \"\"hi\"\"\""}},
        {"word open at the end inside a quote is lost", "<a t=\"x>", "A", {"a"}},
        {"blanks around", "  <br>  ", "BR", {"br"}},
        {"marker first", "<\r\nbr>", "BR", {"\xAB\xBB", "br"}},
        {"TAB and form feed separate", "<a\thref=x\fid=y>", "A", {"a", "href=x", "id=y"}},
        {"quoted value holds white space and markup",
         "<a t=\"1\t2\r\n<3>\" u='\"'>",
         "A",
         {"a", "t=\"1\t2\r\n<3>\"", "u='\"'"}},
        {"empty element", "<br/>", "BR", {"br", "/"}},
        {"empty element with a quoted value", "<img src=\"a.png\"/>", "IMG", {"img", "src=\"a.png\"", "/"}},
        {"slash of an unquoted value", "<a href=http://h/>", "A", {"a", "href=http://h/"}},
        {"slash before a name", "<a b/>", "A", {"a", "b", "/"}},
        // A quote opens a value only after "=".
        {"quote inside an unquoted value", "<p title=x'y z=1>", "P", {"p", "title=x'y", "z=1"}},
        {"apostrophe in a name", "<p it's class=a>", "P", {"p", "it's", "class=a"}},
        {"quote after a blank", "<a b \"c d\">", "A", {"a", "b", "\"c", "d\""}},
        {"backslash quote in HTML", "<a href=\\\"a b\\\">", "A", {"a", "href=\\\"a", "b\\\""}},
        {"backslash quote in script markup",
         "<a href=\\\"a b\\\">",
         "A",
         {"a", "href=\\\"a b\\\""},
         html::TagReader::Options::ScriptEscapes},
    };
    for (const auto &r : rows) {
        // Seeded with "old" to show that splitTag replaces the vector's contents when given a tag.
        std::vector<std::string> items = {"old"};
        EXPECT_EQ(HtmlTagParser::splitTag(r.raw, items, r.options), r.type) << r.name;
        EXPECT_EQ(items, r.items) << r.name;
    }
    std::vector<std::string> untouched = {"keep"};
    // Input that is not a tag gives an empty type and leaves the items untouched; an empty string
    // gives an empty type too.
    EXPECT_EQ(HtmlTagParser::splitTag("not a tag", untouched), "");
    EXPECT_EQ(untouched, std::vector<std::string>{"keep"});
    EXPECT_EQ(HtmlTagParser::splitTag("", untouched), "");

    // buildTag writes each marker item as its line break and puts a blank before every other item
    // after the first; no items give an empty string, not "<>".
    EXPECT_EQ(HtmlTagParser::buildTag({"a", "\xAB\xBB", "href=x", "\xAB", "b", "\xBB", "c"}), "<a\r\n href=x\r b\n c>");
    EXPECT_EQ(HtmlTagParser::buildTag({}), "");
    EXPECT_EQ(HtmlTagParser::buildTag({"br"}), "<br>");
}

TEST(TagParser, QuoteAndUnquote)
{
    struct Row
    {
        std::string in, out;
        char quote;
    };
    const Row rows[] = {
        {"\"a\"", "a", '"'},   {"'a'", "a", '\''}, {"'", "'", ' '},  {"\"", "\"", ' '},
        {"'a\"", "'a\"", ' '}, {"a", "a", ' '},    {"''", "", '\''}, {"", "", ' '},
    };
    for (const auto &r : rows) {
        // Preset to a value no row expects, so each row proves that unquote writes the quote: the
        // matching quote character, or a blank when the value is not wrapped in a matching pair (a
        // lone or mismatched quote stays in the result).
        char q = 'x';
        EXPECT_EQ(HtmlTagParser::unquote(r.in, q), r.out) << r.in;
        EXPECT_EQ(q, r.quote) << r.in;
    }
    // quote wraps the value in the given quote. With a blank or NUL quote, true falls back to
    // double quotes and false leaves the value bare.
    EXPECT_EQ(HtmlTagParser::quote("v", '\'', false), "'v'");
    EXPECT_EQ(HtmlTagParser::quote("v", ' ', true), "\"v\"");
    EXPECT_EQ(HtmlTagParser::quote("v", '\0', true), "\"v\"");
    EXPECT_EQ(HtmlTagParser::quote("v", ' ', false), "v");
}

} // namespace
