// The response parser over answers as servers send them, well-formed or not.
#include "RpcDump.h"
#include "platform/text/Cp1252.h"
#include "store_publishing/xmlrpc/XmlRpcClient.h"
#include "store_publishing/xmlrpc/XmlScanner.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {

std::string answer(const std::string &value)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<methodResponse>\n  <params>\n    <param>\n      " + value
           + "\n    </param>\n  </params>\n</methodResponse>\n";
}

std::string member(const std::string &name, const std::string &value)
{
    return "<member><name>" + name + "</name><value>" + value + "</value></member>";
}

std::string repeat(const std::string &s, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

// The answer fed in pieces of `piece` bytes, as it arrives from the network.
std::string parsedInPieces(const std::string &text, bool fixEmptyString, size_t piece)
{
    RpcResponseParser parser;
    parser.fixEmptyString = fixEmptyString;
    parser.begin();
    for (size_t at = 0; at < text.size(); at += piece)
        parser.feed(std::string_view(text).substr(at, piece));
    parser.finish();
    return dumpResult(*parser.result());
}

// The whole answer's result; every table here also checks that the answer
// read while it arrives gives the same.
std::string parsed(const std::string &text, bool fixEmptyString = false)
{
    RpcResponseParser parser;
    parser.fixEmptyString = fixEmptyString;
    parser.parse(text);
    const std::string whole = dumpResult(*parser.result());
    for (size_t piece : {1, 2, 3, 5, 16, 64})
        EXPECT_EQ(parsedInPieces(text, fixEmptyString, piece), whole) << "in pieces of " << piece << ": " << text;
    return whole;
}

struct Row
{
    const char *name;
    std::string text;
    std::string dump;
};

template<size_t N>
void expectParsed(const Row (&rows)[N])
{
    for (const Row &r : rows)
        EXPECT_EQ(parsed(r.text), r.dump) << r.name;
}

TEST(RpcParser, Values)
{
    const Row rows[] = {
        {"i4", answer("<value><i4>42</i4></value>"), "int 42"},
        {"int with blanks", answer("<value><int> -7\n</int></value>"), "int -7"},
        {"untyped value", answer("<value>abc</value>"), "string \"abc\""},
        {"entities stay encoded", answer("<value><string>x&amp;lt;y &lt;b&gt; &quot;q&quot; &apos;</string></value>"),
         "string \"x&lt;y <b> \"q\" '\""},
        {"double", answer("<value><double>-1.5E3</double></value>"), "double -1500"},
        {"boolean", answer("<value><boolean>1</boolean></value>"), "bool 1"},
        {"date", answer("<value><dateTime.iso8601>2005-01-02T10:20:30Z</dateTime.iso8601></value>"),
         "date 20050102T10:20:30"},
        {"base64 keeps its line breaks", answer("<value><base64>TWFu\r\nTWE=</base64></value>"), "base64 TWFu\r\nTWE="},
        {"struct",
         answer("<value><struct>" + member("a", "<int>1</int>") + member("b", "<string>x&amp;y</string>")
                + "</struct></value>"),
         "{a: int 1, b: string \"x&y\"}"},
        {"nested arrays and structs",
         answer("<value><array><data>\n  <value><struct>"
                + member("ids", "<array><data><value><i4>1</i4></value>"
                                "<value>two</value></data></array>")
                + "</struct></value>\n  <value><array><data></data></array></value>\n</data></array></value>"),
         "[{ids: [int 1, string \"two\"]}, []]"},
        {"tags in any case",
         answer("<VALUE><Struct><MEMBER><Name>t</Name><VALUE><STRING>x</STRING></VALUE></MEMBER></Struct></VALUE>"),
         "{t: string \"x\"}"},
        {"the last param wins", answer("<value><int>1</int></value></param><param><value><string>2</string></value>"),
         "string \"2\""},
        {"fault",
         "<?xml version=\"1.0\"?><methodResponse><fault><value><struct>" + member("faultCode", "<int>4</int>")
             + member("faultString", "<string>x</string>") + "</struct></value></fault></methodResponse>",
         "fault 4 \"x\""},
        {"fault code as a string",
         answer("<value><struct>" + member("faultCode", "<string>403</string>")
                + member("faultString", "<string>Bad login</string>") + "</struct></value>"),
         "fault 403 \"Bad login\""},
        {"a success holding faultCode is a fault",
         answer("<value><struct>" + member("faultString", "no") + member("FAULTCODE", "<i4>9</i4>")
                + "</struct></value>"),
         "fault 9 \"no\""},
        {"no params", "<?xml version=\"1.0\"?><methodResponse><params></params></methodResponse>", "none"},
    };
    expectParsed(rows);
}

// Empty values are values: nothing is lost, and no later value moves to the
// wrong member name.
TEST(RpcParser, EmptyValuesKeepTheirPlace)
{
    const Row rows[] = {
        {"empty string", answer("<value><string></string></value>"), "string \"\""},
        {"empty value", answer("<value></value>"), "string \"\""},
        {"blank string", answer("<value><string>  </string></value>"), "string \"  \""},
        // Blanks written as references are blanks like any other.
        {"blank string of references", answer("<value><string> &#13;&#10;</string></value>"), "string \" \r\n\""},
        {"blank references as layout",
         answer("<value>&#10;<array><data>&#32;<value><i4>1</i4></value></data></array></value>"), "[int 1]"},
        {"empty-element forms",
         answer("<value><array><data><value/><value><string/></value><value><nil/></value>"
                "</data></array></value>"),
         "[string \"\", string \"\", string \"\"]"},
        {"nil keeps its place",
         answer("<value><array><data><value><i4>1</i4></value><value><nil/></value>"
                "<value><ex:nil/></value><value><nil></nil></value><value><i4>3</i4></value>"
                "</data></array></value>"),
         "[int 1, string \"\", string \"\", string \"\", int 3]"},
        {"nil as the result", answer("<value><nil/></value>"), "string \"\""},
        {"empty member",
         answer("<value><struct>" + member("a", "<string></string>") + member("b", "<i4>2</i4>") + "</struct></value>"),
         "{a: string \"\", b: int 2}"},
        {"empty member before a nested struct",
         answer("<value><struct>"
                + member("post", "<struct>" + member("title", "") + member("body", "<string/>") + "</struct>")
                + member("after", "<int>1</int>") + "</struct></value>"),
         "{post: {title: string \"\", body: string \"\"}, after: int 1}"},
        {"a member whose value is not read loses only itself",
         answer("<value><struct>"
                + member("outer", "<struct>" + member("nil", "<nil/>") + member("x", "<i4></i4>")
                                      + member("y", "<i4>2</i4>") + "</struct>")
                + "</struct></value>"),
         "{outer: {nil: string \"\", y: int 2}}"},
        {"empty name", answer("<value><struct><member><name></name><value>v</value></member></struct></value>"),
         "{: string \"v\"}"},
        {"layout blanks are no values",
         answer("<value>\n  <struct>\n    <member>\n      <name>a</name>\n      <value>\n        <array>\n"
                "          <data>\n          </data>\n        </array>\n      </value>\n    </member>\n  </struct>\n"
                "</value>"),
         "{a: []}"},
        {"a string that reads [NULL]", answer("<value><string>[NULL]</string></value>"), "string \"[NULL]\""},
    };
    expectParsed(rows);

    // The switch of old still marks empty and blank strings as empty.
    EXPECT_EQ(parsed(answer("<value><struct>" + member("a", "<STRING> </STRING>")
                            + member("b", "<string>[NULL]</string>") + "</struct></value>"),
                     true),
              "{a: string \"\", b: string \"\"}");
}

// Integers are decimal and never wrap; a 64-bit integer is read as its
// decimal text, since the value model holds 32 bits.
TEST(RpcParser, Integers)
{
    const Row rows[] = {
        {"int at the top of its range", answer("<value><int>2147483647</int></value>"), "int 2147483647"},
        {"i8 as its text", answer("<value><i8>9223372036854775807</i8></value>"), "string \"9223372036854775807\""},
        {"i8 with a prefix, sign and zeros", answer("<value><ex:i8> +0042 </ex:i8></value>"), "string \"42\""},
        {"i8 in a struct and an array",
         answer("<value><struct>" + member("id", "<i8>-9223372036854775808</i8>")
                + member("ids", "<array><data><value><i8>5</i8></value><value><int>6</int></value></data></array>")
                + "</struct></value>"),
         "{id: string \"-9223372036854775808\", ids: [string \"5\", int 6]}"},
    };
    expectParsed(rows);

    for (const char *bad : {"<int>18446744073709551617</int>", "<int>2147483648</int>", "<i4>0x11</i4>",
                            "<i8>9223372036854775808</i8>", "<i8>1.5</i8>"}) {
        for (const std::string &value :
             {std::string("<value>") + bad + "</value>", "<value><struct>" + member("n", bad) + "</struct></value>"}) {
            RpcResponseParser parser;
            EXPECT_THROW(parser.parse(answer(value)), RpcConvertError) << value;
        }
    }
}

// Real WordPress answers cut at every byte: an answer that ends before its
// closing methodResponse tag is never a value, and a cut inside a value that
// then does not convert is no exception either.
TEST(RpcParser, OnlyACompleteAnswerIsAResult)
{
    for (const char *name : {"wp_recent_posts.xml", "wp_categories.xml", "wp_fault_403.xml"}) {
        const std::string full = toStd(readFileBytes(
            QStringLiteral(PELORA_TESTS_DIR "/store_publishing/xmlrpc/fixtures/") + QString::fromLatin1(name)));
        ASSERT_GT(full.size(), 300u) << name;
        const std::string whole = parsed(full);
        ASSERT_EQ(whole.find("601"), std::string::npos) << name << ": " << whole;
        const size_t end = full.find("</methodResponse>") + std::string_view("</methodResponse>").size();
        EXPECT_EQ(parsed(full.substr(0, 0)), "fault 600 \"The xml-rpc server returned a empty response\"");
        for (size_t cut = 1; cut < full.size(); ++cut) {
            std::string got;
            try {
                got = parsed(full.substr(0, cut));
            } catch (const std::exception &e) {
                got = std::string("exception ") + e.what();
            }
            const std::string want = cut >= end ? whole : "fault 601 \"Invalid payload received from xml-rpc server\"";
            ASSERT_EQ(got, want) << name << " cut after " << cut << " bytes";
        }
    }
    // The shape of the report that started it: "<int>17</int>" cut after "1".
    EXPECT_EQ(parsed(answer("<value><int>17</int></value>").substr(0, 98)),
              "fault 601 \"Invalid payload received from xml-rpc server\"");
}

TEST(RpcParser, TextEncodings)
{
    const std::string body = "<value><string>Caf\xc3\xa9 \xe2\x82\xac \xc5\x92 \xe4\xb8\xad</string></value>";
    const std::string windows1252 = "string \"Caf\xe9 \x80 \x8c &#20013;\"";
    const Row rows[] = {
        {"declared UTF-8", answer(body), windows1252},
        {"no declaration, valid UTF-8",
         "<methodResponse><params><param>" + body + "</param></params></methodResponse> xml", windows1252},
        {"UTF-8 with a byte-order mark",
         "\xEF\xBB\xBF<?xml version='1.0'?><methodResponse><params><param>" + body
             + "</param></params></methodResponse>",
         windows1252},
        {"character references",
         answer("<value><string>Caf&#233; &#x20AC; &#338; &#20013; &#128; &#0; &#xD800; &#99999999;</string></value>"),
         "string \"Caf\xe9 \x80 \x8c &#20013; &#128; &#0; &#xD800; &#99999999;\""},
        {"declared ISO-8859-1",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><methodResponse><params><param>"
         "<value>caf\xe9 \x80</value></param></params></methodResponse>",
         "string \"caf\xe9 \x80\""},
        {"no declaration, not UTF-8",
         "<methodResponse><params><param><value>caf\xe9</value></param></params>"
         "</methodResponse><!-- xml -->",
         "string \"caf\xe9\""},
        {"CDATA is content", answer("<value><string>a <![CDATA[<b>&amp;]]]]><![CDATA[>]]> c</string></value>"),
         "string \"a <b>&amp;]]> c\""},
        {"an unknown entity stays as written", answer("<value>&nbsp;&amp;</value>"), "string \"&nbsp;&\""},
        {"comments and instructions pass", answer("<value><!-- <i4>1</i4> --><?pi x?><i4>2</i4></value>"), "int 2"},
    };
    expectParsed(rows);
}

TEST(RpcParser, WhatServersGetWrong)
{
    const Row rows[] = {
        {"PHP notice before the declaration",
         "<br />\n<b>Notice</b>: Undefined index: x in <b>/var/www/x.php</b> on line <b>3</b><br />\n"
             + answer("<value><i4>5</i4></value>"),
         "int 5"},
        {"a closing struct tag closes an open array",
         answer("<value><struct>" + member("a", "<array><data><value>1</value></data></struct>") + "</struct></value>"),
         "{a: [string \"1\"]}"},
        {"a closing array tag with a struct open changes nothing",
         answer("<value><struct>" + member("a", "<i4>1</i4></array>") + "</struct></value>"), "{a: int 1}"},
        {"a struct left open at the end of params", answer("<value><struct>" + member("a", "1")), "{a: string \"1\"}"},
        {"a DOCTYPE without entities passes",
         "<?xml version=\"1.0\"?><!DOCTYPE methodResponse SYSTEM \"x.dtd\"><methodResponse><params><param>"
         "<value>ok</value></param></params></methodResponse>",
         "string \"ok\""},
        {"entity declarations are refused",
         "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;\">]>"
         "<methodResponse><params><param><value>&b;</value></param></params></methodResponse>",
         "fault 601 \"Invalid payload received from xml-rpc server\""},
        {"unescaped < in text", answer("<value>a < b</value>"), "string \"a < b\""},
        {"attributes with > inside quotes", answer("<value kind=\"a>b\"><i4>3</i4></value>"), "int 3"},
        {"cut off inside a tag", answer("<value><i4>3</i4></value>") + "<valu", "int 3"},
        {"too deeply nested", answer(repeat("<array><data><value>", 300)),
         "fault 601 \"Invalid payload received from xml-rpc server\""},
    };
    expectParsed(rows);
}

TEST(RpcParser, LibraryErrors)
{
    const Row rows[] = {
        {"empty", "", "fault 600 \"The xml-rpc server returned a empty response\""},
        {"blanks and controls", " \r\n\t\x01 ", "fault 600 \"The xml-rpc server returned a empty response\""},
        {"html", "<html>Service unavailable</html>", "fault 601 \"Invalid payload received from xml-rpc server\""},
        {"capitals", "<?XML ?>", "fault 601 \"Invalid payload received from xml-rpc server\""},
    };
    expectParsed(rows);
}

TEST(RpcParser, BrokenValuesRaise)
{
    struct Bad
    {
        const char *name;
        std::string text;
    };
    const Bad convert[] = {
        {"int", answer("<value><int>4x</int></value>")},
        {"boolean", answer("<value><boolean>yes</boolean></value>")},
        {"date", answer("<value><dateTime.iso8601>20051302T10:20:30</dateTime.iso8601></value>")},
        {"member", answer("<value><struct>" + member("a", "<double>one</double>") + "</struct></value>")},
    };
    for (const Bad &b : convert) {
        RpcResponseParser parser;
        EXPECT_THROW(parser.parse(b.text), RpcConvertError) << b.name;
    }
    const Bad index[] = {
        {"stray closing struct", answer("<value><i4>1</i4></value></struct>")},
        {"member value without a name", answer("<value><struct><member><value>1</value></member></struct></value>")},
    };
    for (const Bad &b : index) {
        RpcResponseParser parser;
        EXPECT_THROW(parser.parse(b.text), std::out_of_range) << b.name;
    }
    RpcResponseParser parser;
    try {
        parser.parse(answer("<value><struct>" + member("faultCode", "<i4>1</i4>") + "</struct></value>"));
        ADD_FAILURE() << "no exception";
    } catch (const XmlRpcError &e) {
        EXPECT_STREQ(e.what(), "Key [faultString] not found");
    }
}

// The scanner reads runs sixteen bytes at a time and two-byte sequences on a
// short path; its content must be what the codec makes of the same UTF-8.
TEST(RpcScanner, ContentIsTheCodecsReading)
{
    const char *pieces[] = {"abcdefghijklmnopqrstuvwxyz",
                            "caf\xc3\xa9",
                            "\xe2\x82\xac",
                            "\xc5\x92\xc5\x82",
                            "\xe4\xb8\xad\xe6\x96\x87",
                            "\xf0\x9f\x98\x80",
                            "\xc3(",
                            "\xe9",
                            "\xc2\x80\xc2\x9f",
                            " \t\r\n",
                            "0123456789012345",
                            "\xed\xa0\x80",
                            "\xc0\xaf",
                            ">\"'",
                            "\xe0\x80\x80",
                            "\xe0\xa0\x80\xef\xbf\xbd"};
    uint32_t seed = 99;
    for (int t = 0; t < 400; ++t) {
        std::string text;
        for (int k = 0; k < 1 + t % 30; ++k) {
            seed = seed * 1103515245u + 12345u;
            text += pieces[(seed >> 16) % std::size(pieces)];
        }
        const std::string doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><v>" + text + "</v>";
        xmlscan::XmlScanner scanner(doc);
        ASSERT_EQ(scanner.next(), xmlscan::XmlScanner::Part::StartTag);
        ASSERT_EQ(scanner.next(), xmlscan::XmlScanner::Part::Content) << text;
        std::string content;
        scanner.appendContent(content);
        ASSERT_EQ(content, cp1252::fromUtf8Html(text)) << text;
    }
}

TEST(RpcParser, EachAnswerStartsAfresh)
{
    RpcResponseParser parser;
    parser.parse("<?xml version=\"1.0\"?><methodResponse><params><param><value><struct><member><name>a</name>"
                 "<value><array><data><value>1</value>");
    const RpcResultPtr first = parser.result();
    parser.parse(answer("<value><i4>2</i4></value>"));
    EXPECT_EQ(dumpResult(*parser.result()), "int 2") << "nothing left open by the broken answer";
    EXPECT_NE(first, parser.result());
}

} // namespace

namespace {

// What a listing makes of an answer: the items handed on, one per line,
// then the result.
std::string listed(const std::string &text, std::vector<std::string> members, size_t piece = 0)
{
    RpcResponseParser parser;
    parser.listMembers = members;
    std::string out;
    parser.onListItem = [&out](const RpcItem &item) { out += dumpItem(item) + "\n"; };
    if (piece == 0) {
        parser.parse(text);
    } else {
        parser.begin();
        for (size_t at = 0; at < text.size(); at += piece)
            parser.feed(std::string_view(text).substr(at, piece));
        parser.finish();
    }
    const std::string result = out + "= " + dumpResult(*parser.result());
    if (piece == 0) {
        // Read while it arrives, the listing hands on the same items.
        for (size_t p : {1, 3, 16})
            EXPECT_EQ(listed(text, members, p), result) << "in pieces of " << p;
    }
    return result;
}

} // namespace

TEST(RpcParser, AListingTakesItemByItemWithTheNamedMembersOnly)
{
    const std::string post1 = "<struct>" + member("postid", "<int>1</int>") + member("description", "Body &lt;b&gt;")
                              + member("TITLE", "One")
                              + member("categories", "<array><data><value>A</value><value>B</value></data></array>")
                              + "</struct>";
    // A skipped value that holds members of the kept names, nested.
    const std::string post2 = "<struct>"
                              + member("mt_ext", "<struct>" + member("postid", "99") + member("title", "no")
                                                     + member("x", "<struct>" + member("title", "no") + "</struct>")
                                                     + "</struct>")
                              + member("postid", "2") + member("title", "") + "</struct>";
    const std::vector<std::string> kept = {"postid", "title"};
    const Row rows[] = {
        {"structs keep the named members, any case",
         answer("<value><array><data><value>" + post1 + "</value><value>" + post2 + "</value></data></array></value>"),
         "{postid: int 1, TITLE: string \"One\"}\n{postid: string \"2\", title: string \"\"}\n= []"},
        {"items that are no struct keep their place",
         answer("<value><array><data><value>x</value><value>" + post1
                + "</value><value><int>5</int></value>"
                  "<value><array><data><value>y</value></data></array></value></data></array></value>"),
         "string \"x\"\n{postid: int 1, TITLE: string \"One\"}\nint 5\n[string \"y\"]\n= []"},
        {"a skipped member that lacks its end tag ends with its struct",
         answer("<value><array><data><value><struct>" + member("postid", "3")
                + "<member><name>description</name><value><string>cut</string></value></struct></value><value>" + post1
                + "</value></data></array></value>"),
         "{postid: string \"3\"}\n{postid: int 1, TITLE: string \"One\"}\n= []"},
        {"a fault is read whole",
         answer("<fault><value><struct>" + member("faultCode", "<int>4</int>") + member("faultString", "No")
                + "</struct></value></fault>"),
         "= fault 4 \"No\""},
        {"a struct answer is no list",
         answer("<value><struct>" + member("postid", "8") + member("description", "kept") + "</struct></value>"),
         "= {postid: string \"8\", description: string \"kept\"}"},
    };
    for (const Row &r : rows)
        EXPECT_EQ(listed(r.text, kept), r.dump) << r.name;
    // Without names every member is kept.
    EXPECT_EQ(listed(answer("<value><array><data><value>" + post1 + "</value></data></array></value>"), {}),
              "{postid: int 1, description: string \"Body <b>\", TITLE: string \"One\", categories: [string \"A\", "
              "string \"B\"]}\n= []");

    // Cut inside a skipped value, the answer is no result.
    const std::string whole = answer("<value><array><data><value>" + post1 + "</value><value>" + post2
                                     + "</value></data></array></value>");
    const size_t inside = whole.find("Body");
    EXPECT_EQ(listed(whole.substr(0, inside), kept), "= fault 601 \"Invalid payload received from xml-rpc server\"");
    EXPECT_EQ(listed(whole.substr(0, whole.rfind("</data>")), kept),
              "{postid: int 1, TITLE: string \"One\"}\n{postid: string \"2\", title: string \"\"}\n"
              "= fault 601 \"Invalid payload received from xml-rpc server\"");
}
