// Our requests against two independent XML-RPC implementations: WordPress's
// own parser (IXR_Message under php-cli) and Python's xmlrpc.client. Both
// parse strictly, so a byte that is not UTF-8 or a broken entity fails here.
#include "RpcDump.h"
#include "platform/text/Cp1252.h"
#include "store_publishing/xmlrpc/XmlRpcClient.h"
#include "support/TempDir.h"

#include <QDir>
#include <QStringEncoder>

#include <gtest/gtest.h>

namespace {

// Folder of the helper scripts (ixr_parse.php and pyrpc.py) that every test runs as child
// processes, feeding them a message on standard input and reading their dump from standard output.
const QString kPeers = QStringLiteral(PELORA_TESTS_DIR "/store_publishing/xmlrpc/peers");
// Folder of the IXR parser files; it is passed to ixr_parse.php as its second argument, and the
// first test stops at once if it is absent.
const char *kIxrDir = "/usr/share/wordpress/wp-includes/IXR";

// The writer's text as it is posted: its bytes, UTF-8.
QByteArray bytes(const std::string &text)
{
    // Copies the bytes unchanged, because buildRequest and buildResponse already return UTF-8, so
    // no conversion belongs here.
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

// Program text (Windows-1252, other characters carried as "&#N;") as the
// UTF-8 a reference prints.
QByteArray wire(const std::string &text)
{
    // Both the mapping of bytes above 0x7F and the handling of "&#N;" references are left to
    // cp1252::toUtf8. The expected dumps therefore go through the same conversion that the
    // program's text would.
    const std::string utf8 = cp1252::toUtf8(text);
    return QByteArray(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// The lines of a dump given in Windows-1252, as the UTF-8 a reference prints.
QByteArray expectedLines(std::initializer_list<std::string> lines)
{
    // Every line, the last one included, ends in "\n", matching a helper that prints one item per
    // line. The joined text is converted once at the end.
    std::string out;
    for (const std::string &l : lines)
        out += l + "\n";
    return wire(out);
}

// An ASCII word next to three bytes above 0x7F. Posted without conversion, these bytes are not
// valid UTF-8, so a strict parser must refuse them, as the end of the first test shows.
const std::string kCafe = "Caf\xe9 \x80 \x8c";
// Characters outside the code page travel as references and leave as the
// characters; a reference to a character the code page holds stays as text.
const std::string kWorld = "Caf\xe9 \x80 \x8c &#322; &#1046; &#20013;&#25991; &#128512; &#233;";

// Requests with every kind of value, with non-ASCII text and every character
// the writer has to escape.
std::vector<std::pair<RpcFunctionPtr, QByteArray>> requests()
{
    // Each pair holds a call and the exact dump the IXR helper must print for it: the message
    // type, then the method name, then one line per parameter.
    std::vector<std::pair<RpcFunctionPtr, QByteArray>> out;

    // Between them, the struct, its array and its nested struct cover string, array, dateTime,
    // int, struct, boolean and double values.
    auto post = std::make_shared<RpcStruct>();
    post->addString("title", kCafe);
    // The text already contains "&amp;" and must be escaped a second time. The dump keeps "&amp;"
    // as written, so the parser returns the writer's text rather than a once-decoded one.
    post->addString("description", "<p>" + kCafe + " &amp; \"q\" 'a' > b</p>");
    auto cats = std::make_shared<RpcArray>();
    cats->addString(kCafe);
    cats->addString("News");
    post->addArray("categories", cats);
    // The fields {2005, 1, 2, 10, 20, 30} come out of the dump as "date 20050102T10:20:30".
    post->addDateTime("dateCreated", {2005, 1, 2, 10, 20, 30});
    post->addInteger("mt_allow_comments", 1);
    auto deep = std::make_shared<RpcArray>();
    deep->addBoolean(true);
    deep->addFloat(1.5);
    auto nested = std::make_shared<RpcStruct>();
    nested->addArray("deep", deep);
    post->addStruct("nested", nested);
    auto newPost = std::make_shared<RpcFunction>();
    newPost->setMethodName("metaWeblog.newPost");
    newPost->addString("1");
    newPost->addString("admin");
    // The password's "&" and "<" must be escaped inside the parameter, yet reappear as-is in the
    // dump.
    newPost->addString("pw & <" + kCafe + ">");
    newPost->addStruct(post);
    // A trailing false boolean is dumped as "bool 0".
    newPost->addBoolean(false);
    // Members appear in the order they were added, in the "{name: type value, ...}" form the
    // helper prints.
    const std::string postDump = "{title: string \"" + kCafe + "\", description: string \"<p>" + kCafe
                                 + " &amp; \"q\" 'a' > b</p>\", categories: [string \"" + kCafe
                                 + "\", string \"News\"], dateCreated: date 20050102T10:20:30, "
                                   "mt_allow_comments: int 1, nested: {deep: [bool 1, double 1.5]}}";
    out.emplace_back(newPost, expectedLines({"methodCall", "metaWeblog.newPost", "string \"1\"", "string \"admin\"",
                                             "string \"pw & <" + kCafe + ">\"", postDump, "bool 0"}));

    // Base64 written as a struct member and as an array element (which puts
    // blanks before the closing tag), longer than one line.
    const std::string text(100, 'Z');
    auto media = std::make_shared<RpcStruct>();
    media->addString("name", kCafe + ".txt");
    // The 100 bytes encode to more base64 characters than fit on one line. The IXR dump shows the
    // decoded 100 'Z's as a string.
    media->addBinary("bits", text);
    auto blobs = std::make_shared<RpcArray>();
    blobs->addBinary(text);
    auto upload = std::make_shared<RpcFunction>();
    upload->setMethodName("metaWeblog.newMediaObject");
    upload->addStruct(media);
    upload->addArray(blobs);
    // A negative integer checks that the sign survives: "int -5".
    upload->addInteger(-5);
    out.emplace_back(upload, expectedLines({"methodCall", "metaWeblog.newMediaObject",
                                            "{name: string \"" + kCafe + ".txt\", bits: string \"" + text + "\"}",
                                            "[string \"" + text + "\"]", "int -5"}));
    // Controls that XML 1.0 forbids are dropped on the way out.
    auto world = std::make_shared<RpcFunction>();
    // The string kWorld, its struct member and its array element all go through the same escaping
    // and conversion.
    world->setMethodName("pelora.world");
    world->addString(kWorld);
    // The worked case: "form\x0cfeed\x01 and\x1f end" must arrive as "formfeed and end". The three
    // control bytes vanish without a replacement, and the spaces stay.
    world->addString("form\x0c"
                     "feed\x01 and\x1f end");
    auto titled = std::make_shared<RpcStruct>();
    titled->addString("title", kWorld + " <&>");
    world->addStruct(titled);
    auto tags = std::make_shared<RpcArray>();
    // References written as literal text in an array element. Next to it is an element that
    // consists only of a forbidden control and so ends up as an empty string.
    tags->addString("&#20013;&#25991;");
    tags->addString("\x0c");
    world->addArray(tags);
    out.emplace_back(world, expectedLines({"methodCall", "pelora.world", "string \"" + kWorld + "\"",
                                           "string \"formfeed and end\"", "{title: string \"" + kWorld + " <&>\"}",
                                           "[string \"&#20013;&#25991;\", string \"\"]"}));
    return out;
}

// Runs php on ixr_parse.php with the IXR folder and the message as input, and returns the helper's
// exit status. The tests expect 0 for an accepted message and 2 for a refused one.
int runIxr(const QByteArray &message, QByteArray &output)
{
    int status = -1;
    output = runCommand(QStringLiteral("php"), {kPeers + QStringLiteral("/ixr_parse.php"), QString::fromUtf8(kIxrDir)},
                        &status, 60000, message);
    return status;
}

TEST(RpcReference, WordPressParserAcceptsEveryRequest)
{
    // Stops before the loop, so a missing parser is reported once instead of every request failing
    // on its own.
    ASSERT_TRUE(QDir(QString::fromUtf8(kIxrDir)).exists()) << "Debian's wordpress package is missing";
    for (const auto &[call, expected] : requests()) {
        const QByteArray message = bytes(call->buildRequest());
        QByteArray output;
        // The method name is streamed with each failure, so the failing request can be identified.
        EXPECT_EQ(runIxr(message, output), 0) << call->getMethodName();
        EXPECT_EQ(output.toStdString(), expected.toStdString()) << call->getMethodName();
    }

    // The response and fault texts the same object writes.
    auto response = std::make_shared<RpcFunction>();
    response->addString(kCafe);
    QByteArray output;
    EXPECT_EQ(runIxr(bytes(response->buildResponse()), output), 0);
    EXPECT_EQ(output, expectedLines({"methodResponse", "string \"" + kCafe + "\""}));
    // After setFault, the same object writes a fault instead. The helper prints three lines: the
    // type, then the code and string, then the fault struct with faultCode and faultString.
    response->setFault(7, kCafe);
    EXPECT_EQ(runIxr(bytes(response->buildResponse()), output), 0);
    EXPECT_EQ(output, expectedLines({"fault", "fault 7 \"" + kCafe + "\"",
                                     "{faultCode: int 7, faultString: string \"" + kCafe + "\"}"}));

    // The check has teeth: Windows-1252 bytes, or a form feed, are refused.
    const std::string utf8 = requests().front().first->buildRequest();
    const std::string cafe = cp1252::toUtf8(kCafe);
    // The UTF-8 form of kCafe must be found, since the replacement below uses its position.
    ASSERT_NE(utf8.find(cafe), std::string::npos);
    // There are two corruptions: raw Windows-1252 bytes, which are invalid UTF-8, and a lone form
    // feed, which XML 1.0 forbids. Each must make the helper exit with 2.
    for (const std::string &bad : {kCafe, std::string("\x0c")}) {
        std::string broken = utf8;
        // Only the first occurrence, the title, is replaced; one bad spot is enough for a strict
        // parser to refuse the message.
        broken.replace(broken.find(cafe), cafe.size(), bad);
        EXPECT_EQ(runIxr(bytes(broken), output), 2) << bad;
    }
}

TEST(RpcReference, PythonLoadsEveryRequest)
{
    // Python writes base64 and doubles its own way; otherwise the dumps agree.
    const QByteArray expectedUpload = expectedLines(
        {"metaWeblog.newMediaObject",
         "{name: string \"" + kCafe + ".txt\", bits: base64 "
             + std::string(encodeBase64(std::string(100, 'Z'))).erase(76, 2) + "}",
         "[base64 " + std::string(encodeBase64(std::string(100, 'Z'))).erase(76, 2) + "]", "int -5"});
    // The IXR expectations are reused here, since Python's dumps agree with them except for the
    // upload.
    for (const auto &[call, ixrExpected] : requests()) {
        int status = -1;
        const QByteArray output = runCommand(QStringLiteral("python3"),
                                             {kPeers + QStringLiteral("/pyrpc.py"), QStringLiteral("load")}, &status,
                                             60000, bytes(call->buildRequest()));
        EXPECT_EQ(status, 0) << call->getMethodName();
        // The "load" mode prints no message-type line, so everything up to and including the first
        // newline is cut off the IXR expectation.
        QByteArray expected = ixrExpected.mid(ixrExpected.indexOf('\n') + 1); // no message type line
        // The upload is the one request where the two dumps differ, so its expectation is replaced
        // as a whole.
        if (call->getMethodName() == "metaWeblog.newMediaObject")
            expected = expectedUpload;
        EXPECT_EQ(output.toStdString(), expected.toStdString()) << call->getMethodName();
    }
}

TEST(RpcReference, WeReadWhatPythonWrites)
{
    int status = -1;
    // In "dumps" mode the script writes a response itself and reads no input.
    const QByteArray bytes = runCommand(QStringLiteral("python3"),
                                        {kPeers + QStringLiteral("/pyrpc.py"), QStringLiteral("dumps")}, &status);
    ASSERT_EQ(status, 0);
    RpcResponseParser parser;
    parser.parse(toStd(bytes));
    const RpcResultPtr &r = parser.result();
    // The dump is printed on failure so the unexpected type can be seen.
    ASSERT_TRUE(r->isStruct()) << dumpResult(*r);
    RpcStructPtr s = r->getStruct();
    std::string all;
    // All 256 byte values, sent twice, so 0, the controls and every high byte must survive base64
    // decoding: 512 bytes in all.
    for (int i = 0; i < 256; ++i)
        all += static_cast<char>(i);
    EXPECT_EQ(s->getItemByName("bits").getBinary(), all + all);
    // The binary member is removed so the rest of the struct can be compared as readable text.
    s->deleteByName("bits");
    // Our parser returns program text: kCafe in Windows-1252, and a character outside the code
    // page kept as "&#20013;".
    EXPECT_EQ(dumpStruct(*s), "{title: string \"" + kCafe
                                  + " <b> & \"q\" '&#20013;'\", postid: int 17, "
                                    "publish: bool 1, ratio: double 0.25, dateCreated: date 20050102T10:20:30, "
                                    "categories: [string \"News\", string \"\", {nested: []}], empty: string \"\"}");

    const QByteArray fault = runCommand(QStringLiteral("python3"),
                                        {kPeers + QStringLiteral("/pyrpc.py"), QStringLiteral("fault")}, &status);
    parser.parse(toStd(fault));
    // The fault string comes back in Windows-1252, its non-ASCII letter as the single byte \xe9.
    EXPECT_EQ(dumpResult(*parser.result()), "fault 4 \"Caf\xe9 & co\"");
}

// Answers in the encoding they declare, read by us and by Python's reader
// from the same bytes: the same values, with the characters the code page
// lacks carried as references on our side.
TEST(RpcReference, AnswersInTheirDeclaredEncodingReadAsPythonReadsThem)
{
    // One answer per row: the encoding it declares, how its bytes are produced, the text placed in
    // its values, and a non-ASCII member name.
    struct Row
    {
        const char *name;
        QString declared;
        // System serves as the marker for "not UTF-16": the encoder is then looked up by the
        // declared name instead.
        QStringConverter::Encoding utf16 = QStringConverter::System; // System: encode by the declared name
        bool bom = false;
        QString text;
        QString memberName;
    };
    // There are three single-byte code pages and three UTF-16 forms: little- and big-endian with a
    // byte-order mark, and little-endian without one, which only its declaration identifies.
    const Row rows[] = {
        {"windows-1251", QStringLiteral("windows-1251"), QStringConverter::System, false,
         QStringLiteral(
             "\u041f\u0440\u0438\u0432\u0435\u0442, \u043c\u0438\u0440 \u2014 \u00ab\u0446\u0438\u0442\u0430\u0442\u0430\u00bb \u2116 5 \u20ac \u0451"),
         QStringLiteral("\u0438\u043c\u044f")},
        {"ISO-8859-2", QStringLiteral("ISO-8859-2"), QStringConverter::System, false,
         QStringLiteral(
             "Za\u017c\u00f3\u0142\u0107 g\u0119\u015bl\u0105 ja\u017a\u0144 \u0141\u0104\u015a \u0151\u0171"),
         QStringLiteral("p\u00f3\u0142")},
        {"KOI8-R", QStringLiteral("KOI8-R"), QStringConverter::System, false,
         QStringLiteral("\u041f\u0440\u0438\u0432\u0435\u0442 \u0451\u0401"), QStringLiteral("\u0438\u043c\u044f")},
        {"UTF-16LE with a byte-order mark", QStringLiteral("UTF-16"), QStringConverter::Utf16LE, true,
         QStringLiteral("Caf\u00e9 \u4e2d\u6587 \U0001F600 \u0416 \u0142"), QStringLiteral("\u540d")},
        {"UTF-16BE with a byte-order mark", QStringLiteral("UTF-16"), QStringConverter::Utf16BE, true,
         QStringLiteral("Caf\u00e9 \u4e2d\u6587 \U0001F600 \u0416 \u0142"), QStringLiteral("\u540d")},
        {"UTF-16LE by its declaration", QStringLiteral("UTF-16"), QStringConverter::Utf16LE, false,
         QStringLiteral("\u20ac \u0152 \u00ff \u4e2d"), QStringLiteral("n")},
    };
    for (const Row &r : rows) {
        // The text %2 appears in a typed string, in an untyped value and in an array element. %3
        // is the member name. The title adds entity and character references, so both readers must
        // decode all three kinds.
        const QString doc
            = QStringLiteral(
                  "<?xml version=\"1.0\" encoding=\"%1\"?>\n<methodResponse><params><param><value><struct>\n"
                  "<member><name>title</name><value><string>%2 &amp; &lt;b&gt; &#20013;</string></value></member>\n"
                  "<member><name>%3</name><value>%2</value></member>\n"
                  "<member><name>id</name><value><int>17</int></value></member>\n"
                  "<member><name>tags</name><value><array><data><value><string>%2</string></value>"
                  "<value><boolean>1</boolean></value></data></array></value></member>\n"
                  "<member><name>when</name><value><dateTime.iso8601>20050102T10:20:30</dateTime.iso8601>"
                  "</value></member>\n</struct></value></param></params></methodResponse>\n")
                  .arg(r.declared, r.text, r.memberName);
        QByteArray answer;
        if (r.utf16 == QStringConverter::System) {
            QStringEncoder encoder(r.declared.toLatin1().constData());
            // This fails if Qt knows no converter under the declared name.
            ASSERT_TRUE(encoder.isValid()) << r.name;
            answer = encoder.encode(doc);
            // Every character of the row's text must exist in the code page. Otherwise the encoded
            // answer would not hold the text that Python is later checked against.
            ASSERT_FALSE(encoder.hasError()) << r.name;
        } else {
            // WriteBom puts the byte-order mark in front; Default writes none, leaving the
            // declaration as the only clue.
            QStringEncoder encoder(r.utf16, r.bom ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
            answer = encoder.encode(doc);
        }

        int status = -1;
        const QByteArray python = runCommand(QStringLiteral("python3"),
                                             {kPeers + QStringLiteral("/pyrpc.py"), QStringLiteral("read")}, &status,
                                             60000, answer);
        ASSERT_EQ(status, 0) << r.name;
        // Python must print the row's text in UTF-8, which shows it decoded the bytes according to
        // the declaration before its dump is used as the reference.
        ASSERT_TRUE(python.contains(r.text.toUtf8())) << r.name << ": " << python.toStdString();

        RpcResponseParser parser;
        parser.parse(toStd(answer));
        // Our dump is program text, so it is converted to UTF-8 first. The "\n" matches the
        // newline that ends Python's output.
        EXPECT_EQ(cp1252::toUtf8(dumpResult(*parser.result())) + "\n", python.toStdString()) << r.name;
    }
}

} // namespace
