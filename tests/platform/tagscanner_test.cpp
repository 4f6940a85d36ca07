/*
 * These tests cover the HTML tag scanner. html::scanTag finds where a tag that starts at a given
 * '<' ends, counting a quote as opening a value only where a value may begin, and reports whether
 * the tag closed, ended inside a quote, or ended with "/>". html::tagEnd must return the same end.
 * html::TagReader is fed one character at a time and gives each quote a role; an option set
 * changes which quotes open values. The doubled-quote case depends on the caller calling
 * continueQuote right after a closing quote.
 */
#include "platform/text/HtmlTagScanner.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(HtmlTagScanner, TagExtent)
{
    struct Row
    {
        const char *name;
        std::string text;
        // lt is the index of the '<' where scanning starts.
        size_t lt = 0;
        // The tag as read, or the rest of the text when it never ends.
        std::string tag;
        // The flags default to a closed, non-empty tag outside any quote, so most rows only give
        // the expected text.
        bool closed = true;
        bool openQuote = false;
        bool empty = false;
    };
    // Example: in "<a b \"c>d\">" the quote follows a blank rather than '=', so it is stray and
    // the tag ends at the first '>'. In "<a href=sub/>" the slash belongs to the unquoted value,
    // so the tag is not empty.
    const Row rows[] = {
        {"plain tag", "<b>x", 0, "<b>"},
        {"from the middle", "a<i>b<u>", 1, "<i>"},
        {"> inside a double-quoted value", "<a title=\"a>b\">x", 0, "<a title=\"a>b\">"},
        {"> inside a single-quoted value", "<a title='a>b'>x", 0, "<a title='a>b'>"},
        {"the other quote inside", "<a t=\"it's\" u='say \"hi\"'>x", 0, "<a t=\"it's\" u='say \"hi\"'>"},
        {"line breaks and < inside a value", "<a t=\"1\r\n<2>\">x", 0, "<a t=\"1\r\n<2>\">"},
        {"blanks around =", "<a t = \"a>b\">x", 0, "<a t = \"a>b\">"},
        {"line break before the value", "<a t=\r\n'a>b'>x", 0, "<a t=\r\n'a>b'>"},
        {"attributes parted by TAB and FF", "<a\tb='>'\fc=\">\">x", 0, "<a\tb='>'\fc=\">\">"},
        {"apostrophe where no value starts", "<p it's>x'</p>", 0, "<p it's>"},
        {"quote inside an unquoted value", "<p title=x'y>it's", 0, "<p title=x'y>"},
        {"quote after a blank, not after =", "<a b \"c>d\">", 0, "<a b \"c>"},
        {"empty element", "<br/>x", 0, "<br/>", true, false, true},
        {"empty element after a quoted value", "<img src=\"a.png\"/>", 0, "<img src=\"a.png\"/>", true, false, true},
        {"empty element after a blank", "<img src=a.png />", 0, "<img src=a.png />", true, false, true},
        {"slash of an unquoted value", "<a href=sub/>x", 0, "<a href=sub/>"},
        {"slash then blank is not empty", "<br / >", 0, "<br / >"},
        {"unterminated tag", "<a href=x", 0, "<a href=x", false},
        {"unterminated quoted value", "<a t=\"x>\r\nrest", 0, "<a t=\"x>\r\nrest", false, true},
        {"nothing after <", "<", 0, "<", false},
    };
    for (const auto &r : rows) {
        const html::TagExtent extent = html::scanTag(r.text, r.lt);
        // When the tag never closes, end is the text's size, so this substring is the rest of the
        // text.
        EXPECT_EQ(r.text.substr(r.lt, extent.end - r.lt), r.tag) << r.name;
        EXPECT_EQ(extent.closed, r.closed) << r.name;
        EXPECT_EQ(extent.openQuote, r.openQuote) << r.name;
        EXPECT_EQ(extent.empty, r.empty) << r.name;
        EXPECT_EQ(html::tagEnd(r.text, r.lt), extent.end) << r.name;
    }
}

// The roles of the quotes in a tag, read from the character after its "<":
// O opens a value, C closes it, S is a stray, "." is anything else.
TEST(HtmlTagScanner, QuoteRoles)
{
    using Options = html::TagReader::Options;
    struct Row
    {
        const char *name;
        std::string tag; // without its "<"
        std::string roles;
        // Most rows use the HTML options; only the script-markup rows switch to ScriptEscapes.
        Options options = Options::Html;
        // A doubled quote inside a value stands for one quote character ("D").
        bool doubledQuotes = false;
    };
    // Example: "a b='c'>" holds a, blank, b, =, quote, c, quote, >, so the quote at index 4 opens
    // and the one at index 6 closes. With ScriptEscapes, the backslash rows show a quote after a
    // backslash opening and closing a value, where HTML calls both quotes stray.
    const Row rows[] = {
        {"quoted value", "a b='c'>", "....O.C."},
        {"stray quotes", "a b\"c d=x'y>", "...S.....S.."},
        {"backslash quote is stray in HTML", "a h=x\\\"y\">", "......S.S."},
        {"backslash quote opens in script markup", "a h=x\\\"y\">", "......O.C.", Options::ScriptEscapes},
        {"quote after = in an unquoted value, script markup", "a h=x=\"y\">", "......O.C.", Options::ScriptEscapes},
        {"quote after = in an unquoted value, HTML", "a h=x=\"y\">", "......S.S."},
        {"doubled quote, the value goes on", "a t=\"x\"\"y>\">", "....O.CD..C.", Options::Html, true},
        {"doubled single quote", "a t='''>'>", "....OCD.C.", Options::Html, true},
        {"doubled quotes not asked for", "a t=\"x\"\"y>\">", "....O.CS..S.", Options::Html},
    };
    for (const auto &r : rows) {
        html::TagReader reader(r.options);
        std::string roles;
        for (size_t i = 0; i < r.tag.size(); ++i) {
            const char c = r.tag[i];
            switch (reader.read(c)) {
            case html::TagReader::Role::OpensQuote:
                roles += 'O';
                break;
            case html::TagReader::Role::ClosesQuote:
                roles += 'C';
                // The i + 1 check keeps the lookahead inside the tag. continueQuote puts the
                // reader back inside the value, and the second quote is skipped without ever
                // reaching the reader. In "a t='''>'>" this gives O, C and D, and then the '>' at
                // index 7 is ordinary text inside the value.
                if (r.doubledQuotes && i + 1 < r.tag.size() && r.tag[i + 1] == c) {
                    reader.continueQuote();
                    roles += 'D';
                    ++i;
                }
                break;
            case html::TagReader::Role::StrayQuote:
                roles += 'S';
                break;
            default:
                roles += '.';
                break;
            }
        }
        EXPECT_EQ(roles, r.roles) << r.name;
    }
}

} // namespace
