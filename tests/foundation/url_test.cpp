/*
 * Checks the URL and HTML-search helpers: UrlInfo's split of a URL into protocol, host, path, file
 * name, query and anchor; resolveUrl against a table whose rows also go to Python's urljoin unless
 * they carry a deviation; urlEncode, the path splitters and the slash helpers; and textBetween,
 * attributeValue and findTagAround, which read a tag the way browsers do, skipping a ">" inside
 * quotes. The resolver table feeds two tests, so changing one row changes both the fixed
 * expectation and the Python comparison.
 */
#include "foundation/UrlHelpers.h"
#include "support/TempDir.h"

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

TEST(UrlInfo, Parse)
{
    struct Row
    {
        const char *url;
        const char *protocol, *host, *path, *fileName, *query, *anchor;
        // Expected isSlashStyle: false only for the backslash path among these rows.
        bool slashes;
    };
    const Row rows[] = {
        {"http://host/dir/page.htm?x=1#top", "http", "host", "/dir/", "page.htm", "x=1", "top", true},
        {"http://host/dir", "http", "host", "/dir/", "", "", "", true},
        {"http://host", "http", "host", "/", "", "", "", true},
        {"http://host/dir/?x=1", "http", "host", "/dir/", "", "x=1", "", true},
        {"http://host?x=1", "http", "host", "/", "", "x=1", "", true},
        {"C:\\web\\page.htm", "", "", "C:\\web\\", "page.htm", "", "", false},
        {"//cdn.example/a.js", "http", "cdn.example", "/", "a.js", "", "", true},
        {"HTTP://Host:8080/A.HTM", "HTTP", "Host:8080", "/", "A.HTM", "", "", true},
        // Without a scheme the host is guessed: a "/" at position 4 or later,
        // and no "." after it before any "." in front of it.
        {"srv.lan/page.htm", "", "srv.lan", "/", "page.htm", "", "", true},
        {"localhost/x", "", "localhost", "/x/", "", "", "", true},
        {"images/pic.gif", "", "", "images/", "pic.gif", "", "", true},
        {"/a/b.htm", "", "", "/a/", "b.htm", "", "", true},
        {"a.b", "", "", "", "a.b", "", "", true},
        {"page.htm#sec", "", "", "", "page.htm", "", "sec", true},
        {"a.htm?q#frag", "", "", "", "a.htm", "q", "frag", true},
        {"file:///C:/web/x.htm", "file", "", "/C:/web/", "x.htm", "", "", true},
    };
    for (const auto &r : rows) {
        const UrlInfo u(r.url);
        EXPECT_EQ(u.protocol, r.protocol) << r.url;
        EXPECT_EQ(u.host, r.host) << r.url;
        EXPECT_EQ(u.path, r.path) << r.url;
        EXPECT_EQ(u.fileName, r.fileName) << r.url;
        EXPECT_EQ(u.query, r.query) << r.url;
        EXPECT_EQ(u.anchor, r.anchor) << r.url;
        EXPECT_EQ(u.isSlashStyle, r.slashes) << r.url;
        // The original text stays in url whatever the split finds.
        EXPECT_EQ(u.url, r.url);
    }
    // Braces, not parentheses: with parentheses, UrlInfo empty(std::string()) would declare a
    // function. An empty URL has no path and no protocol, and is not slash style.
    UrlInfo empty{std::string()};
    EXPECT_TRUE(empty.path.empty() && empty.protocol.empty() && !empty.isSlashStyle);
    const UrlInfo q("http://h/a.htm?x=1");
    // protocolPrefix adds "://" to the protocol and queryPart puts "?" before the query; each is
    // empty when its part is.
    EXPECT_EQ(q.protocolPrefix(), "http://");
    EXPECT_EQ(q.queryPart(), "?x=1");
    EXPECT_EQ(empty.protocolPrefix(), "");
    EXPECT_EQ(empty.queryPart(), "");
}

// One resolution case: base, reference and expected result, plus, where urljoin would give
// something else, the reason. Rows with a reason are kept out of the Python comparison.
struct ResolveRow
{
    const char *name;
    const char *base, *ref, *out;
    // Python's urljoin gives the same; otherwise the reason we differ.
    const char *deviation = nullptr;
};

// Worked cases: "../" climbs from the base's folder but stops at the root, so "../../../a.gif"
// from /dir/ gives /a.gif. References with their own scheme (mail, script, data) come back
// unchanged. An empty reference gives the base with its query, but not its anchor. A Windows base
// comes out with slashes.
const ResolveRow resolveRows[] = {
    // The examples the resolver has always met.
    {"relative file", "http://host/dir/index.htm", "images/a.gif", "http://host/dir/images/a.gif"},
    {"one level up", "http://host/dir/sub/x.htm", "../a.gif", "http://host/dir/a.gif"},
    {"never above the root", "http://host/dir/x.htm", "../../../a.gif", "http://host/a.gif"},
    {"absolute path", "http://host/dir/x.htm", "/a.gif", "http://host/a.gif"},
    {"dot segment kept", "http://host/dir/x.htm", "./img/a.gif", "http://host/dir/./img/a.gif",
     "\"./\" is kept as written; browsers read both alike"},
    {"absolute URL", "http://host/dir/", "https://other/x?y", "https://other/x?y"},
    {"network path", "http://host/dir/", "\\\\server\\share\\a.gif", "\\\\server\\share\\a.gif",
     "a Windows network path is not a URL reference"},
    {"protocol-relative", "https://host/dir/", "//cdn.example/a.js", "//cdn.example/a.js",
     "left protocol-relative; the blog page's scheme applies"},
    // Merged references keep their own text.
    {"first segment without a dot", "http://h/dir/", "tags/foo", "http://h/dir/tags/foo"},
    {"name without a dot", "http://h/dir/", "foo", "http://h/dir/foo"},
    {"host-like first segment", "http://h/dir/page.htm", "srv.lan/page.htm", "http://h/dir/srv.lan/page.htm"},
    {"anchor kept", "http://h/dir/", "page.htm#sec", "http://h/dir/page.htm#sec"},
    {"absolute path without a dot", "http://h/dir/", "/tags/foo", "http://h/tags/foo"},
    {"absolute path with anchor", "http://h/dir/", "/p.htm?a=1#s", "http://h/p.htm?a=1#s"},
    // ".." only counts in the path.
    {"../ inside a query", "http://h/dir/", "a.php?next=../x", "http://h/dir/a.php?next=../x"},
    {"../ in the middle", "http://h/dir/", "sub/../b.htm", "http://h/dir/b.htm"},
    {"bare ..", "http://h/dir/sub/", "..", "http://h/dir/"},
    {"up from a folder", "http://h/dir/", "..", "http://h/"},
    // References that do not belong to the page.
    {"mail link", "http://h/dir/", "mailto:me@example.org", "mailto:me@example.org"},
    {"script link", "http://h/dir/", "javascript:void(0)", "javascript:void(0)"},
    {"data URL", "http://h/dir/", "data:image/png;base64,AAAA", "data:image/png;base64,AAAA"},
    {"anchor only", "http://h/dir/page.htm", "#top", "#top", "a same-document anchor stays one inside the post"},
    {"query only", "http://h/dir/page.htm?a=1#f", "?x=2", "http://h/dir/page.htm?x=2"},
    {"empty reference", "http://h/dir/page.htm?a=1", "", "http://h/dir/page.htm?a=1"},
    // Local files and backslashes.
    {"backslashes in the reference", "http://h/dir/", "img\\a.gif", "http://h/dir/img/a.gif",
     "backslashes are taken for slashes"},
    {"Windows base", "C:\\web\\page.htm", "img/a.gif", "C:/web/img/a.gif", "not a URL base"},
    {"Windows base, absolute path", "C:\\web\\page.htm", "/img/a.gif", "file://C:/web/img/a.gif",
     "a root-relative link of a local page is taken from its folder"},
    {"drive never climbed", "C:\\a\\b\\", "../../../x", "C:/x", "not a URL base"},
    {"file base", "file:///C:/web/page.htm", "/a.gif", "file:///C:/web/a.gif",
     "a root-relative link of a local page is taken from its folder"},
    // A page's last segment is the page, with or without a dot.
    {"dotless last segment of the base is a page", "http://h/dir", "a.gif", "http://h/a.gif"},
    {"extension-less page", "http://h/r/home", "rsd.xml", "http://h/r/rsd.xml"},
    {"extension-less page, up one level", "https://h/a/b/page", "../x.xml", "https://h/a/x.xml"},
    {"extension-less page, query only", "http://h/r/home?p=1", "?p=2", "http://h/r/home?p=2"},
    {"extension-less page itself", "http://h/r/home#a", "", "http://h/r/home",
     "RFC 3986 drops the base's anchor for an empty reference; urljoin keeps it"},
};

TEST(ResolveUrl, Table)
{
    for (const auto &r : resolveRows)
        EXPECT_EQ(resolveUrl(r.base, r.ref), r.out) << r.name;
}

// A second opinion: Python's urljoin over every row we claim to agree on.
TEST(ResolveUrl, AgreesWithPythonUrljoin)
{
    // One line per compared row, base and reference joined by a TAB, in the order of compared, so
    // output line i answers compared[i].
    QByteArray input;
    std::vector<const ResolveRow *> compared;
    for (const auto &r : resolveRows) {
        if (r.deviation)
            continue;
        compared.push_back(&r);
        input += QByteArray(r.base) + '\t' + QByteArray(r.ref) + '\n';
    }
    // Splitting on the newline leaves an empty piece after the last line, which [:-1] drops; each
    // remaining line prints exactly one result.
    const QString script = QStringLiteral("import sys\n"
                                          "from urllib.parse import urljoin\n"
                                          "for line in sys.stdin.read().split('\\n')[:-1]:\n"
                                          "    base, ref = line.split('\\t')\n"
                                          "    print(urljoin(base, ref))\n");
    int status = 0;
    const QByteArray out = runCommand(QStringLiteral("python3"), {QStringLiteral("-c"), script}, &status, 60000, input);
    // A missing python3 or a script error fails here, before any row is compared.
    ASSERT_EQ(status, 0);
    const QList<QByteArray> lines = out.split('\n');
    // The output ends with a newline, so split gives one more piece than there are results; hence
    // at least, not equal.
    ASSERT_GE(lines.size(), static_cast<qsizetype>(compared.size()));
    for (size_t i = 0; i < compared.size(); ++i)
        EXPECT_EQ(lines[static_cast<qsizetype>(i)].toStdString(), compared[i]->out) << compared[i]->name;
    // Keeps the comparison from shrinking unnoticed if rows gain deviations; the table has 24 rows
    // without one.
    EXPECT_GE(compared.size(), 15u);
}

TEST(UrlHelpers, EncodeAndPaths)
{
    // Only ASCII letters and digits stay as they are. A blank becomes "+", and every other byte,
    // "-_.~/" and NUL included, becomes "%" and two upper-case hex digits.
    EXPECT_EQ(urlEncode("a b&c"), "a+b%26c");
    EXPECT_EQ(urlEncode("\xe9-_.~/"), "%E9%2D%5F%2E%7E%2F");
    EXPECT_EQ(urlEncode("AZaz09"), "AZaz09");
    EXPECT_EQ(urlEncode(std::string("\0\xff", 2)), "%00%FF");
    EXPECT_EQ(urlEncode(""), "");

    struct Row
    {
        const char *in, *fileName, *path, *ext;
    };
    // The file name runs after the last "/", "\" or drive ":", and the path keeps that separator.
    // The extension starts at the last "." of the file name only, so "dir.old/file" has none and
    // "b.tar.gz" gives ".gz".
    const Row rows[] = {
        {"C:\\x\\y.txt", "y.txt", "C:\\x\\", ".txt"},
        {"dir.old/file", "file", "dir.old/", ""},
        {"http://h/a/b.gif", "b.gif", "http://h/a/", ".gif"},
        {"http://h/dir/", "", "http://h/dir/", ""},
        {"c:file.txt", "file.txt", "c:", ".txt"},
        {"noslash", "noslash", "", ""},
        {"a/b.tar.gz", "b.tar.gz", "a/", ".gz"},
        {"a\\b/c.d", "c.d", "a\\b/", ".d"}, // a "/" makes it slash style
        {"", "", "", ""},
    };
    for (const auto &r : rows) {
        EXPECT_EQ(fileNameOf(r.in), r.fileName) << r.in;
        EXPECT_EQ(pathOf(r.in), r.path) << r.in;
        EXPECT_EQ(extOf(r.in), r.ext) << r.in;
    }

    // Each strip removes a single separator, slash or backslash, so "a//" keeps one. usesSlashes
    // is true for any "/" and for the empty string.
    EXPECT_EQ(stripTrailingSlash("a//"), "a/");
    EXPECT_EQ(stripTrailingSlash("a\\"), "a");
    EXPECT_EQ(stripTrailingSlash(""), "");
    EXPECT_EQ(stripLeadingSlash("/a"), "a");
    EXPECT_EQ(stripLeadingSlash("\\\\a"), "\\a");
    EXPECT_EQ(stripLeadingSlash(""), "");
    EXPECT_EQ(fixSlashes("a\\b\\c"), "a/b/c");
    EXPECT_FALSE(usesSlashes("a\\b"));
    EXPECT_TRUE(usesSlashes("a/b\\c"));
    EXPECT_TRUE(usesSlashes(""));
}

TEST(HtmlSearch, MarkersAndAttributes)
{
    // The start marker matches in any case, and the result runs through the end marker, or is
    // empty when no end is found. The end is searched after the start marker, so "<!-->" does not
    // end at its own "->".
    EXPECT_EQ(textBetween("x<IMG src=a>y<img b>", "<img", ">"), "<IMG src=a>");
    EXPECT_EQ(textBetween("x<IMG src=a", "<img", ">"), "");
    EXPECT_EQ(textBetween("x<IMG alt=\"a>b\" src=a>y", "<img", ">"), "<IMG alt=\"a>b\" src=a>")
        << "a quoted > does not end the tag";
    EXPECT_EQ(textBetween("x<IMG alt=\"a>b", "<img", ">"), "") << "a tag that never ends";
    EXPECT_EQ(textBetween("<!-->x-->", "<!--", "-->"), "<!-->x-->") << "the end marker follows the start marker";

    struct Row
    {
        const char *name;
        const char *text, *attr, *value;
    };
    // attributeValue searches the span textBetween would give. The name matches in any case and at
    // any position, even inside "data-src=". A quoted value runs to its closing quote, an unquoted
    // one to a blank, TAB, line break or ">". A quote that never closes gives empty, and so does a
    // span that does not start with "<IMG".
    const Row rows[] = {
        {"unquoted, up to >", "<IMG SRC='x.gif' ALT=pic>", "ALT=", "pic"},
        {"single quotes", "<IMG SRC='x.gif' ALT=pic>", "SRC=", "x.gif"},
        {"double quotes, any case", "<img src=\"a b.gif\">", "SRC=", "a b.gif"},
        {"unquoted, up to a blank", "<img src=a.gif width=3>", "src=", "a.gif"},
        {"unquoted, up to a TAB or line break", "<img src=a.gif\twidth=3 alt=b\r\nx>", "src=", "a.gif"},
        {"unquoted, up to a line break", "<img alt=b\nsrc=a>", "alt=", "b"},
        {"missing closing quote", "<img src=\"a.gif>", "src=", ""},
        {"absent", "<img src=a>", "ALT=", ""},
        {"any occurrence counts", "<img data-src=a src=b>", "src=", "a"},
        {"empty name", "<img src=a>", "", ""},
        {"no span", "<p src=a>", "src=", ""},
        {"> inside the quoted value", "<img alt='1 > 0' src=a>", "ALT=", "1 > 0"},
        {"> inside an earlier quoted value", "<img alt=\"a>b\" src=x.gif>", "SRC=", "x.gif"},
        {"quote inside an unquoted value", "<img alt=it's src=a>", "ALT=", "it's"},
    };
    for (const auto &r : rows)
        EXPECT_EQ(attributeValue(r.text, "<IMG", ">", r.attr), r.value) << r.name;
}

TEST(HtmlSearch, FindTagAround)
{
    // 0-based:   0 2     7 9     14
    const std::string text = "ab<m 1>cd<M 2>ef";
    // none is what findTagAround reports in start and end when it finds no tag.
    constexpr size_t none = std::string::npos;
    struct Row
    {
        size_t offset;
        const char *tag;
        size_t start, end;
    };
    // Offsets are 0-based and count if they fall from the "<" through the ">". End is one past
    // ">", so offset 7, just after "<m 1>", finds nothing, while "<M 2>" still matches the marker
    // "<m" in any case. An offset of npos finds nothing.
    const Row rows[] = {
        {10, "<M 2>", 9, 14}, {2, "<m 1>", 2, 7},   {6, "<m 1>", 2, 7},     {7, "", none, none},
        {0, "", none, none},  {15, "", none, none}, {none, "", none, none},
    };
    for (const auto &r : rows) {
        const FoundTag found = findTagAround(text, "<m", r.offset);
        EXPECT_EQ(found.text, r.tag) << r.offset;
        EXPECT_EQ(found.start, r.start) << r.offset;
        EXPECT_EQ(found.end, r.end) << r.offset;
    }
    // An empty marker means "not found"; it never loops.
    EXPECT_EQ(findTagAround(text, "", 3).text, "");
    // The tag is read as browsers read it: a quoted ">" does not end it, and
    // a tag that never ends is no tag.
    const std::string quoted = "<meta content=\"a>b\" name=\"generator\">";
    // Starting inside the second attribute, the search goes back to "<meta" across the quoted ">"
    // and returns the whole tag.
    EXPECT_EQ(findTagAround(quoted, "<meta", quoted.find("name=")).text, quoted);
    EXPECT_EQ(findTagAround("<meta content=\"a>b", "<meta", 3).text, "");
    // An empty start or end marker makes textBetween return an empty string as well.
    EXPECT_EQ(textBetween(text, "", ">"), "");
    EXPECT_EQ(textBetween(text, "<m", ""), "");
}

} // namespace
