// Byte-exact request, response, struct and array texts.
#include "platform/text/Cp1252.h"
#include "store_publishing/xmlrpc/XmlRpcClient.h"
#include "store_publishing/xmlrpc/XmlRpcTypes.h"
#include "support/TempDir.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <initializer_list>

namespace {

// The text of a list of lines, each followed by CR LF ("" is an empty line).
std::string crlfLines(std::initializer_list<const char *> lines)
{
    // Each line, the empty ones included, gets its own CR LF, so {"a", ""} gives "a\r\n\r\n"; the
    // expected texts below end with "" for the blank line the writer puts after its last tag.
    std::string out;
    for (const char *l : lines)
        out += std::string(l) + "\r\n";
    return out;
}

// A call with an integer, a string that needs escaping, a boolean, a one-member struct and a
// two-item array, in that order; the byte-exact fixture and the fault test both start from it.
RpcFunctionPtr sampleCall()
{
    auto call = std::make_shared<RpcFunction>();
    call->setMethodName("sample.echo");
    call->addInteger(5);
    call->addString("a<b");
    call->addBoolean(true);
    auto s = std::make_shared<RpcStruct>();
    s->addString("title", "Hi");
    call->addStruct(s);
    auto a = std::make_shared<RpcArray>();
    a->addString("x");
    a->addInteger(2);
    call->addArray(a);
    return call;
}

TEST(RpcWriter, SampleRequestIsByteExact)
{
    const QByteArray fixture = readFileBytes(
        QStringLiteral(PELORA_TESTS_DIR "/store_publishing/xmlrpc/fixtures/sample_request.xml"));
    // Checked first: readFileBytes gives an empty array for a file it cannot read, so a wrong path
    // fails here on size 0 instead of as a long text mismatch.
    ASSERT_EQ(fixture.size(), 677);
    const std::string text = sampleCall()->buildRequest();
    EXPECT_EQ(text, toStd(fixture));
}

// What the old two passes gave (entity encoding, then every byte to UTF-8),
// with carried references turned into their characters and the controls
// XML 1.0 forbids dropped.
std::string expectedWire(const std::string &text)
{
    // After this conversion every byte at 0x80 or above belongs to a multi-byte UTF-8 sequence,
    // which the loop below copies unchanged, since it drops or escapes only ASCII bytes.
    std::string utf8 = cp1252::toUtf8(text);
    for (const char *nonCharacter : {"\xef\xbf\xbe", "\xef\xbf\xbf"}) // U+FFFE, U+FFFF
        for (size_t at = utf8.find(nonCharacter); at != std::string::npos; at = utf8.find(nonCharacter))
            utf8.erase(at, 3);
    std::string out;
    for (char c : utf8) {
        const auto u = static_cast<unsigned char>(c);
        // Of the controls below 0x20 only tab, LF and CR are kept; 0x7F is not below 0x20 and
        // passes through, as the forbidden-controls row expects.
        if (u < 0x20 && c != '\t' && c != '\n' && c != '\r')
            continue;
        // Any '&' still in the text, including that of a reference the conversion kept, becomes
        // "&amp;", so "&#233;" ends up as "&amp;#233;".
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// The string's wire text in each place a string can stand, given as
// characters and given in stored form: all six must be the same bytes.
std::vector<std::string> wireForms(const std::string &text)
{
    // Six results in order: request parameter, struct member and array item, first set from the
    // characters and then from the stored form.
    std::vector<std::string> out;
    for (bool stored : {false, true}) {
        // The stored form is whatever xmlEncode makes of the text, so each place is checked
        // through both setString and setStoredString.
        auto set = [&](RpcItem &item) { stored ? item.setStoredString(xmlEncode(text)) : item.setString(text); };
        auto call = std::make_shared<RpcFunction>();
        call->setMethodName("m");
        // An empty parameter is added first so that getItem(0) has an item to overwrite; the array
        // below does the same.
        call->addString("");
        set(call->getItem(0));
        auto s = std::make_shared<RpcStruct>();
        set(s->addItem("n"));
        auto a = std::make_shared<RpcArray>();
        a->addString("");
        set(a->getItem(0));
        const std::string texts[] = {call->buildRequest(), s->getXml(), a->getXml()};
        for (const std::string &t : texts) {
            // 8 is the length of "<string>"; the slice runs from just after it to the first
            // "</string>", which is enough because each built text holds exactly one string value.
            const size_t open = t.find("<string>") + 8;
            out.push_back(t.substr(open, t.find("</string>") - open));
        }
    }
    return out;
}

TEST(RpcWriter, StringsLeaveAsUtf8WithTheirCharacters)
{
    struct Row
    {
        const char *name;
        std::string text;
        std::string wire;
    };
    // Each row pairs a text as the program holds it with the exact bytes expected between the
    // <string> tags; the control row gives its length, 14, because the text holds a NUL.
    const Row rows[] = {
        {"code page", "Caf\xe9 \x80 \x8c \x9f \x81", "Caf\xc3\xa9 \xe2\x82\xac \xc5\x92 \xc5\xb8 \xc2\x81"},
        {"carried characters", "&#322;&#1046; &#20013;&#25991; &#128512;",
         "\xc5\x82\xd0\x96 \xe4\xb8\xad\xe6\x96\x87 \xf0\x9f\x98\x80"},
        {"references the code page holds stay", "&#233; &#60; &#128; &#159; &#38;",
         "&amp;#233; &amp;#60; &amp;#128; &amp;#159; &amp;#38;"},
        {"other references stay", "&#x4E2D; &#020013; &#20013 &#55357; &amp;#20013;",
         "&amp;#x4E2D; &amp;#020013; &amp;#20013 &amp;#55357; &amp;amp;#20013;"},
        {"special characters", "<a href=\"x\">Tom & Jerry's</a>",
         "&lt;a href=&quot;x&quot;&gt;Tom &amp; Jerry&apos;s&lt;/a&gt;"},
        {"forbidden controls are dropped", std::string("a\0b\x01\x08\x0b\x0c\x1f\tc\r\nd\x7f", 14), "ab\tc\r\nd\x7f"},
        {"forbidden characters are dropped", "x&#65534;&#65535;y", "xy"},
    };
    for (const Row &r : rows) {
        // The reference is checked against the row as well, so that the random texts below are
        // compared with a reference that is itself known to be right.
        EXPECT_EQ(expectedWire(r.text), r.wire) << r.name << ": the reference itself";
        for (const std::string &got : wireForms(r.text))
            EXPECT_EQ(got, r.wire) << r.name;
    }

    // Every byte value, and mixes of the pieces above long enough for the
    // sixteen-byte runs, against the reference.
    std::string all;
    // All 256 byte values, used once and then three times over, so every byte, NUL and the
    // forbidden controls included, passes through each writer path.
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    const char *pieces[] = {"&#20013;",   "&#233;", "&", "<",  "\x80",     "\xe9", "abcdefghijklmnopq", "\x0c", "\n",
                            "&#1114111;", "&amp;",  "'", "\"", "&#65535;", ">",    "0123456789"};
    std::vector<std::string> texts = {all, all + all + all};
    // A fixed seed and a linear congruential step make the 300 mixed texts the same on every run;
    // text t has 1 + t % 40 pieces, so 1 to 40, and the bits from 16 up choose each piece.
    uint32_t seed = 12345;
    for (int t = 0; t < 300; ++t) {
        std::string text;
        for (int k = 0; k < 1 + t % 40; ++k) {
            seed = seed * 1103515245u + 12345u;
            text += pieces[(seed >> 16) % std::size(pieces)];
        }
        texts.push_back(text);
    }
    // ASSERT rather than EXPECT ends the test at the first text that differs, and the message
    // prints that text, instead of reporting hundreds of failures.
    for (const std::string &text : texts)
        for (const std::string &got : wireForms(text))
            ASSERT_EQ(got, expectedWire(text)) << text;
}

TEST(RpcWriter, NamesAndOtherTextsLeaveAsUtf8)
{
    auto call = std::make_shared<RpcFunction>();
    // The 0xE9 byte in the method name has to come out as the same two UTF-8 bytes that a string
    // value gets.
    call->setMethodName("caf\xe9.m");
    auto s = std::make_shared<RpcStruct>();
    // The member name holds both a code-page byte and a reference; only the byte is converted.
    s->addInteger("n\xe9&#20013;", 1);
    call->addStruct(s);
    const std::string text = call->buildRequest();
    EXPECT_NE(text.find("<methodName>caf\xc3\xa9.m</methodName>"), std::string::npos) << text;
    // A name is written unchanged: its reference is one in the XML too.
    EXPECT_NE(text.find("<name>n\xc3\xa9&#20013;</name>"), std::string::npos) << text;

    // A fault string goes through the same conversion as a parameter string.
    call->setFault(3, "no \x80");
    EXPECT_NE(call->buildFaultResponse().find("<value><string>no \xe2\x82\xac</string></value>"), std::string::npos);
}

TEST(RpcWriter, ParamLinesOfEachType)
{
    auto call = std::make_shared<RpcFunction>();
    call->setMethodName("m");
    // Each add call gives one param block: the value line at column 0, param tags indented by
    // three spaces, and an empty line after every tag line.
    call->addString("Tom & Jerry's");
    call->addBoolean(false);
    // The fields are year, month, day, hour, minute and second, written as yyyymmddThh:mm:ss with
    // two-digit zero padding, as the expected line shows.
    call->addDateTime({2005, 1, 2, 10, 20, 30});
    call->addFloat(-0.5);
    // "Man" is one three-byte group, so it encodes to "TWFu" without padding.
    call->addBinary("Man");
    call->addInteger(-7);
    const std::string expected = crlfLines({"<?xml version=\"1.0\"?>",
                                            "",
                                            "<methodCall>",
                                            "",
                                            "   <methodName>m</methodName>",
                                            "",
                                            "   <params>",
                                            "",
                                            "   <param>",
                                            "",
                                            "<value><string>Tom &amp; Jerry&apos;s</string></value>",
                                            "",
                                            "   </param>",
                                            "",
                                            "   <param>",
                                            "",
                                            "<value><boolean>0</boolean></value>",
                                            "",
                                            "   </param>",
                                            "",
                                            "   <param>",
                                            "",
                                            "<value><dateTime.iso8601>20050102T10:20:30</dateTime.iso8601></value>",
                                            "",
                                            "   </param>",
                                            "",
                                            "   <param>",
                                            "",
                                            "<value><double>-0.5</double></value>",
                                            "",
                                            "   </param>",
                                            "",
                                            "   <param>",
                                            "",
                                            "<value><base64>TWFu</base64></value>",
                                            "",
                                            "   </param>",
                                            "",
                                            "   <param>",
                                            "",
                                            "<value><int>-7</int></value>",
                                            "",
                                            "   </param>",
                                            "",
                                            "   </params>",
                                            "",
                                            "</methodCall>",
                                            ""});
    EXPECT_EQ(call->buildRequest(), expected);

    // A call without parameters still writes an empty params element.
    auto empty = std::make_shared<RpcFunction>();
    empty->setMethodName("system.listMethods");
    EXPECT_EQ(empty->buildRequest(), crlfLines({"<?xml version=\"1.0\"?>", "", "<methodCall>", "",
                                                "   <methodName>system.listMethods</methodName>", "", "   <params>", "",
                                                "   </params>", "", "</methodCall>", ""}));
}

TEST(RpcWriter, StructAndArrayTexts)
{
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/hundred.bin");
    writeFileBytes(file, QByteArray(100, '\x5a'));
    // 100 bytes make 34 groups of four characters, 136 in all: the first line holds 76 and ends
    // with CR LF, the second holds 60 and ends in "==" because the last group carries a single
    // byte (100 = 33 × 3 + 1).
    const std::string b64 = "WlpaWlpaWlpaWlpaWlpaWlpaWlpaWlpaWlpaWlpaWlpaWlpaWlpaWlpaWlpaWlpaWlpaWlpaWlpa\r\n"
                            "WlpaWlpaWlpaWlpaWlpaWlpaWlpaWlpaWlpaWlpaWlpaWlpaWlpaWlpaWg==";

    auto inner = std::make_shared<RpcStruct>();
    inner->addInteger("n", 1);
    auto s = std::make_shared<RpcStruct>();
    s->addString("Tom", "Tom & Jerry's");
    // An item that is added but never set is written as a double 0.
    s->addItem("unset");
    // A cleared item keeps its member tags but writes neither a name nor a value.
    s->addItem("cleared").clear();
    s->addFile("file", file.toStdString());
    // The nested struct comes out in the layout of a struct written on its own, with its <value>
    // at column 0 and an empty line after it inside the member.
    s->addStruct("inner", inner);
    s->addDateTime("when", {2024, 2, 29, 23, 59, 58});
    EXPECT_EQ(s->getXml(),
              crlfLines({"<value>", "  <struct>", "    <member>", "      <name>Tom</name>",
                         "      <value><string>Tom &amp; Jerry&apos;s</string></value>", "    </member>",
                         "    <member>", "      <name>unset</name>", "      <value><double>0</double></value>",
                         "    </member>", "    <member>", "    </member>", "    <member>", "      <name>file</name>"})
                  + "      <value><base64>" + b64 + "</base64></value>\r\n"
                  + crlfLines({"    </member>", "    <member>", "      <name>inner</name>", "<value>", "  <struct>",
                               "    <member>", "      <name>n</name>", "      <value><int>1</int></value>",
                               "    </member>", "  </struct>", "</value>", "", "    </member>", "    <member>",
                               "      <name>when</name>",
                               "      <value><dateTime.iso8601>20240229T23:59:58</dateTime.iso8601></value>",
                               "    </member>", "  </struct>", "</value>"}));

    auto nested = std::make_shared<RpcArray>();
    nested->addBoolean(true);
    auto a = std::make_shared<RpcArray>();
    a->addString("Tom & Jerry's");
    a->addFile(file.toStdString());
    // The nested array and the empty struct below each appear in full standalone layout, followed
    // by an empty line.
    a->addArray(nested);
    a->addStruct(std::make_shared<RpcStruct>());
    a->addInteger(3);
    // Index 4 is the integer 3, after the string, file, array and struct; once cleared it writes
    // nothing, so the text ends right after the struct.
    a->getItem(4).clear();
    // Unlike the struct member, the array item puts six spaces before the closing base64 tag.
    EXPECT_EQ(a->getXml(),
              crlfLines({"<value>", "  <array>", "    <data>",
                         "      <value><string>Tom &amp; Jerry&apos;s</string></value>"})
                  + "      <value><base64>" + b64 + "      </base64></value>\r\n"
                  + crlfLines({"<value>", "  <array>", "    <data>", "      <value><boolean>1</boolean></value>",
                               "  </data>", "</array>", "</value>", "", "<value>", "  <struct>", "  </struct>",
                               "</value>", "", "  </data>", "</array>", "</value>"}));
}

TEST(RpcWriter, ResponsesAndFaults)
{
    auto call = sampleCall();
    // A non-zero fault code discards the parameters and the method name, as the next two checks
    // show, and makes buildResponse write the fault struct.
    call->setFault(3, "x");
    EXPECT_EQ(call->count(), 0);
    EXPECT_EQ(call->getMethodName(), "");
    EXPECT_EQ(call->buildResponse(), crlfLines({"<?xml version=\"1.0\"?>",
                                                "",
                                                "<methodResponse>",
                                                "",
                                                "   <fault>",
                                                "",
                                                "      <value>",
                                                "",
                                                "        <struct>",
                                                "",
                                                "            <member>",
                                                "",
                                                "               <name>faultCode</name>",
                                                "",
                                                "               <value><int>3</int></value>",
                                                "",
                                                "               </member>",
                                                "",
                                                "            <member>",
                                                "",
                                                "               <name>faultString</name>",
                                                "",
                                                "               <value><string>x</string></value>",
                                                "",
                                                "               </member>",
                                                "",
                                                "            </struct>",
                                                "",
                                                "         </value>",
                                                "",
                                                "      </fault>",
                                                "",
                                                "   </methodResponse>",
                                                ""}));

    // With code 0 the response is an ordinary params one again, holding the parameter added after
    // it.
    call->setFault(0, "x");
    call->addString("ok");
    EXPECT_EQ(call->buildResponse(), crlfLines({"<?xml version=\"1.0\"?>", "", "<methodResponse>", "", "   <params>",
                                                "", "   <param>", "", "<value><string>ok</string></value>", "",
                                                "   </param>", "", "   </params>", "", "</methodResponse>", ""}));
}

// Qt sets the user's locale at start-up; a comma-decimal one must not turn
// 1.5 into "1,5" on the wire.
TEST(RpcWriter, FloatsKeepThePointUnderACommaLocale)
{
    QTemporaryDir dir;
    int status = -1;
    // localedef builds the de_DE locale in the temporary folder, so the test does not depend on
    // the locales the machine has installed; its status is only reported if the switch below
    // fails.
    runCommand(QStringLiteral("localedef"),
               {QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"), QStringLiteral("UTF-8"),
                dir.path() + QStringLiteral("/de_DE.UTF-8")},
               &status);
    const QByteArray oldLocPath = qgetenv("LOCPATH");
    // LOCPATH makes the C library look for locales in that folder; the old value is kept so it can
    // be put back.
    qputenv("LOCPATH", dir.path().toLocal8Bit());
    // Copied into a std::string because a later setlocale call may overwrite the text the returned
    // pointer refers to.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "localedef status " << status;
    char probe[16];
    // The probe shows that printf now really writes a comma, so a pass cannot come from a locale
    // that never took effect.
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    EXPECT_STREQ(probe, "1,5") << "the locale is in effect";

    auto call = std::make_shared<RpcFunction>();
    call->setMethodName("m");
    call->addFloat(1.5);
    auto s = std::make_shared<RpcStruct>();
    s->addFloat("f", 1234.25);
    call->addStruct(s);
    // The request is built while the comma locale is active and covers both a parameter float and
    // a struct member float.
    const std::string text = call->buildRequest();

    // The locale and LOCPATH are put back before the checks, so the rest of the process runs under
    // its previous settings whatever these expectations find.
    std::setlocale(LC_ALL, previous.c_str());
    if (oldLocPath.isNull())
        qunsetenv("LOCPATH");
    else
        qputenv("LOCPATH", oldLocPath);
    EXPECT_NE(text.find("<value><double>1.5</double></value>"), std::string::npos) << text;
    // The six-space indent picks out the struct member's value line.
    EXPECT_NE(text.find("      <value><double>1234.25</double></value>"), std::string::npos) << text;
}

} // namespace
