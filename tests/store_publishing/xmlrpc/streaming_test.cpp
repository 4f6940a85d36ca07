// Answers read while they arrive: fed in pieces of every size and at random
// split points, the scanner gives the parts and the parser the result (and
// the listing its items, and both what they throw) that they give for the
// whole answer.
#include "RpcDump.h"
#include "ScanInPieces.h"
#include "store_publishing/xmlrpc/XmlRpcClient.h"
#include "store_publishing/xmlrpc/XmlScanner.h"
#include "support/TempDir.h"

#include <QDir>
#include <QStringEncoder>

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace {

using scaninpieces::FedScan;
using scaninpieces::feedInPieces;
using scaninpieces::scannedWhole;
using scaninpieces::Splits;

// Cut points at n, 2n, ... strictly below size: size 10 with n 4 gives {4, 8}. There are none when
// n is at least size, so the text is fed whole.
Splits everyBytes(size_t size, size_t n)
{
    Splits s;
    for (size_t at = n; at < size; at += n)
        s.push_back(at);
    return s;
}

// Gives between 1 and min(size, 12) cut points, each in [1, size-1], so no piece is ever empty.
// Below 2 bytes there is no inner point, and the text stays whole.
Splits randomSplits(size_t size, std::mt19937 &random)
{
    Splits s;
    if (size < 2)
        return s;
    const size_t count = random() % std::min<size_t>(size, 12) + 1;
    for (size_t i = 0; i < count; ++i)
        s.push_back(random() % (size - 1) + 1);
    // Sorting and removing duplicates turns the random points into increasing, distinct offsets,
    // in the form the feeders take.
    std::sort(s.begin(), s.end());
    s.erase(std::unique(s.begin(), s.end()), s.end());
    return s;
}

// The scanner's parts fed in pieces; a document held whole is then read whole.
std::string scannedFed(const std::string &text, const Splits &splits)
{
    // When the scanner held the document back whole, as it does while a declaration may still
    // come, it must have produced no parts before that point. The held bytes must then scan to the
    // same parts as the whole text.
    const FedScan scan = scaninpieces::scannedFed(text, splits);
    if (scan.heldWhole) {
        EXPECT_EQ(scan.parts, "") << "parts before the document was held whole";
        return scannedWhole(scan.held);
    }
    return scan.parts;
}

// ---- The parser's result ----

enum class Reading { Plain, FixEmptyString, Listing, ListingThatThrows };

// The item string is captured by reference. In readWhole and readFed it is the same string that
// the exception and the result are appended to, so items, throw and result are compared as one
// text.
void setUp(RpcResponseParser &parser, Reading reading, std::string &items)
{
    parser.fixEmptyString = reading == Reading::FixEmptyString;
    if (reading == Reading::Listing || reading == Reading::ListingThatThrows) {
        // Only members named "postid" and "title" are listed; "description" and "categories" in
        // kList are left out.
        parser.listMembers = {"postid", "title"};
        parser.onListItem = [&items, reading](const RpcItem &item) {
            items += dumpItem(item) + "\n";
            // The callback throws once the items exceed 40 bytes, in the middle of a listing. Fed
            // and whole readings must stop at the same item with the same exception.
            if (reading == Reading::ListingThatThrows && items.size() > 40)
                throw std::runtime_error("the list is full");
        };
    }
}

std::string thrown(const std::exception &e)
{
    // Records the kind and message, so the readings must agree on which exception was thrown and
    // not only that one was. Any other type becomes "other".
    const char *kind = dynamic_cast<const RpcConvertError *>(&e)     ? "RpcConvertError"
                       : dynamic_cast<const std::out_of_range *>(&e) ? "out_of_range"
                       : dynamic_cast<const XmlRpcError *>(&e)       ? "XmlRpcError"
                                                                     : "other";
    return std::string("throws ") + kind + ": " + e.what() + "\n";
}

std::string readWhole(const std::string &text, Reading reading)
{
    // The result is dumped even after an exception, so the partial result left behind is compared
    // too.
    RpcResponseParser parser;
    std::string out;
    setUp(parser, reading, out);
    try {
        parser.parse(text);
    } catch (const std::exception &e) {
        out += thrown(e);
    }
    return out + "= " + dumpResult(*parser.result());
}

std::string readFed(const std::string &text, const Splits &splits, Reading reading)
{
    RpcResponseParser parser;
    std::string out;
    setUp(parser, reading, out);
    // The parser must be called in the order begin, feed for every piece, then finish. finish sits
    // inside the try because a cut-off answer may only throw there.
    parser.begin();
    try {
        feedInPieces(text, splits, [&](std::string_view piece) { parser.feed(piece); });
        parser.finish();
    } catch (const std::exception &e) {
        out += thrown(e);
    }
    return out + "= " + dumpResult(*parser.result());
}

// The order of this array is the index that sameInPieces uses for the results of each reading.
constexpr Reading kReadings[] = {Reading::Plain, Reading::FixEmptyString, Reading::Listing, Reading::ListingThatThrows};

// Where two texts part, with some of each from there.
std::string difference(const std::string &a, const std::string &b)
{
    // The mismatch over both ranges gives the length of the common prefix. The excerpt starts up
    // to 200 characters before that point and spans 400, so both texts show the place where they
    // part.
    const size_t at = size_t(std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin());
    const size_t from = at > 200 ? at - 200 : 0;
    return "at " + std::to_string(at) + "\nwhole: " + a.substr(from, 400) + "\nfed:   " + b.substr(from, 400);
}

// Compares every reading and the scanner's parts for the given splits;
// false after the first difference (reported).
bool sameInPieces(const std::string &name, const std::string &text, const std::vector<Splits> &splittings)
{
    // The reference results are computed once from the whole text; every splitting is then
    // compared with them.
    const std::string parts = scannedWhole(text);
    std::string results[std::size(kReadings)];
    for (size_t r = 0; r < std::size(kReadings); ++r)
        results[r] = readWhole(text, kReadings[r]);
    for (const Splits &splits : splittings) {
        std::string where;
        // Only the first 20 cut points go into the message, which keeps it short for small piece
        // sizes.
        for (size_t i = 0; i < splits.size() && i < 20; ++i)
            where += std::to_string(splits[i]) + " ";
        const std::string fedParts = scannedFed(text, splits);
        // It returns at the first difference, so a broken answer is reported once instead of for
        // every splitting.
        if (fedParts != parts) {
            ADD_FAILURE() << name << ": parts differ, cut at " << where << difference(parts, fedParts);
            return false;
        }
        for (size_t r = 0; r < std::size(kReadings); ++r) {
            const std::string fed = readFed(text, splits, kReadings[r]);
            if (fed != results[r]) {
                ADD_FAILURE() << name << ": reading " << r << " differs, cut at " << where
                              << difference(results[r], fed);
                return false;
            }
        }
    }
    return true;
}

// Every piece size from 1 up to everySizeUpTo (never beyond the text's size), plus randomOnes
// random splittings. The fixed seed makes a failure reproducible.
std::vector<Splits> splittings(size_t size, size_t everySizeUpTo, int randomOnes, uint32_t seed)
{
    std::vector<Splits> out;
    for (size_t n = 1; n <= std::min(size, everySizeUpTo); ++n)
        out.push_back(everyBytes(size, n));
    std::mt19937 random(seed);
    for (int i = 0; i < randomOnes; ++i)
        out.push_back(randomSplits(size, random));
    return out;
}

// Wraps one param value in a methodResponse. An empty declaration leaves only the newline in
// front, so the callers can prepend their own.
std::string answer(const std::string &value,
                   const std::string &declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>")
{
    return declaration + "\n<methodResponse><params><param>" + value + "</param></params></methodResponse>\n";
}

std::string member(const std::string &name, const std::string &value)
{
    return "<member><name>" + name + "</name><value>" + value + "</value></member>";
}

// Unlike the reference test, this does not check for encoder errors, so characters the encoding
// lacks are not caught here.
std::string encoded(const std::string &utf8, const char *encoding)
{
    QStringEncoder encoder(encoding);
    EXPECT_TRUE(encoder.isValid()) << encoding;
    const QByteArray bytes = encoder.encode(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
    return std::string(bytes.constData(), size_t(bytes.size()));
}

std::string utf16(const std::string &utf8, bool bigEndian, bool bom)
{
    QStringEncoder encoder(bigEndian ? QStringConverter::Utf16BE : QStringConverter::Utf16LE,
                           bom ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
    const QByteArray bytes = encoder.encode(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
    return std::string(bytes.constData(), size_t(bytes.size()));
}

// Three listed structs, with postid as an int, as a string and untyped. Their titles cover raw
// UTF-8, escaped markup, CDATA that holds "]]" and an empty value. The second struct also nests an
// array.
const std::string kList = "<value><array><data>"
                          "<value><struct>"
                          + member("postid", "<int>1</int>") + member("description", "B&amp;ody &#233;")
                          + member("title", "Caf\xc3\xa9 \xe4\xb8\xad &lt;one&gt;")
                          + "</struct></value>"
                            "<value><struct>"
                          + member("postid", "<string>2</string>") + member("title", "<![CDATA[Two ]] ]]>")
                          + member("categories", "<array><data><value>A</value></data></array>")
                          + "</struct></value>"
                            "<value><struct>"
                          + member("postid", "3") + member("title", "")
                          + "</struct></value>"
                            "</data></array></value>";

// A named answer whose bytes are fed whole and in pieces.
struct Row
{
    const char *name;
    std::string text;
};

// Answers whose every byte boundary matters: encodings decided by their
// first bytes, the declaration, references, sequences and markup of every
// kind cut anywhere, and the errors.
std::vector<Row> edgeAnswers()
{
    // Multi-byte sequences, named, hexadecimal and decimal references, a four-byte sequence,
    // "&nbsp;" (not an XML entity) and a bare "<". A cut can fall inside each of these.
    const std::string text
        = "<value><string>Caf\xc3\xa9 \xe2\x82\xac &amp;&lt;&#x20AC;&#20013;&#32; &#128512; \xf0\x9f\x98\x80 "
          "&nbsp; a < b</string></value>";
    // Raw high bytes that are not valid UTF-8, next to a reference, for the cases where the
    // encoding must be guessed or declared.
    const std::string latin = "<value><string>caf\xe9 \x80 &#233;</string></value>";
    // HTML that a PHP server may print ahead of the declaration.
    const std::string notice = "<br />\n<b>Notice</b>: Undefined index in <b>x.php</b><br />\n";
    return {
        {"declared UTF-8", answer(text)},
        {"declared UTF-8, single quotes and blanks", answer(text, "<?xml version='1.0' encoding = ' utf-8 ' ?>")},
        {"a listing", answer(kList)},
        {"a listing in capitals", answer("<VALUE><ARRAY><DATA><VALUE><STRUCT><MEMBER><NAME>title</NAME><VALUE>X"
                                         "</VALUE></MEMBER></STRUCT></VALUE></DATA></ARRAY></VALUE>")},
        {"UTF-8 byte-order mark", "\xEF\xBB\xBF" + answer(text, "<?xml version=\"1.0\"?>")},
        {"byte-order mark, no declaration",
         "\xEF\xBB\xBF<methodResponse><params><param>" + text + "</param></params></methodResponse> xml"},
        {"no declaration, UTF-8",
         "<methodResponse><params><param>" + text + "</param></params></methodResponse><!--xml-->"},
        {"no declaration, not UTF-8",
         "<methodResponse><params><param>" + latin + "</param></params></methodResponse>xml"},
        {"declaration without encoding, UTF-8", answer(text, "<?xml version=\"1.0\"?>")},
        {"declaration without encoding, not UTF-8", answer(latin, "<?xml version=\"1.0\"?>")},
        {"declared ISO-8859-1", answer(latin, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>")},
        {"declared windows-1251",
         answer(encoded("<value>\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82 &#233;</value>", "windows-1251"),
                "<?xml version=\"1.0\" encoding=\"windows-1251\"?>")},
        {"declared Shift_JIS",
         answer(encoded("<value>\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e \xef\xbd\xb1 a</value>", "Shift_JIS"),
                "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>")},
        {"declared EUC-KR", answer(encoded("<value>\xed\x95\x9c\xea\xb5\xad\xec\x96\xb4</value>", "EUC-KR"),
                                   "<?xml version=\"1.0\" encoding=\"EUC-KR\"?>")},
        {"declared GB18030", answer(encoded("<value>\xe4\xb8\xad\xe6\x96\x87 \xf0\x9f\x98\x80</value>", "GB18030"),
                                    "<?xml version=\"1.0\" encoding=\"GB18030\"?>")},
        {"a name of Qt's own UTF-8 over invalid sequences",
         answer("<value>a\xe5\xe5\xe5\xe5;\xe4\xb8 \xf0\x9f\x98;\xe5\xe5\xe5\xe5\xe5\xe5\xe5\xe5\xe5\xe5</value>",
                "<?xml version=\"1.0\" encoding=\"utf_8\"?>")},
        {"declared ISO-2022-JP",
         answer(encoded("<value>\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e a \xe3\x83\x86</value>", "ISO-2022-JP"),
                "<?xml version=\"1.0\" encoding=\"ISO-2022-JP\"?>")},
        {"declared UTF-7", answer(encoded("<value>Caf\xc3\xa9 \xe4\xb8\xad a+b</value>", "UTF-7"),
                                  "<?xml version=\"1.0\" encoding=\"UTF-7\"?>")},
        {"unknown encoding, UTF-8", answer(text, "<?xml version=\"1.0\" encoding=\"x-nobody\"?>")},
        {"unknown encoding, not UTF-8", answer(latin, "<?xml version=\"1.0\" encoding=\"x-nobody\"?>")},
        {"UTF-16 named over UTF-8", answer(text, "<?xml version=\"1.0\" encoding=\"UTF-16\"?>")},
        {"UTF-16LE with byte-order mark",
         utf16(answer(text, "<?xml version=\"1.0\" encoding=\"UTF-16\"?>"), false, true)},
        {"UTF-16BE with byte-order mark", utf16(answer(kList, "<?xml version=\"1.0\"?>"), true, true)},
        {"UTF-16LE without byte-order mark", utf16(answer(text, "<?xml version=\"1.0\"?>"), false, false)},
        {"UTF-16BE without declaration",
         "\xFE\xFF"
             + utf16("<methodResponse><params><param>" + text + "</param></params></methodResponse>", true, false)},
        {"UTF-16 with an odd last byte", utf16(answer(text), false, true) + "x"},
        {"UTF-16 byte-order mark only", "\xFF\xFE"},
        {"PHP notice before the declaration", notice + answer(text)},
        {"a stylesheet before the declaration", "<?xml-stylesheet href=\"a\"?>" + answer(text)},
        {"no end of the declaration", "<?xml version=\"1.0\" encoding=\"UTF-8\" <methodResponse>"},
        {"CDATA of every shape", answer("<value><string>a <![CDATA[<b>&amp;]]]]><![CDATA[>]]> <![CDATA[]]>"
                                        "<![CDATA[\xc3\xa9\xe4\xb8\xad]]] ]]>c</string></value>")},
        {"CDATA without an end", answer("<value><string><![CDATA[abc ]] ] \xc3\xa9")},
        {"comments, instructions, a DOCTYPE",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><!DOCTYPE methodResponse [ "
         "<!ELEMENT a \"]>\"> ]><methodResponse><params><param><value><!-- <i4>1</i4> "
         "-- --><?pi x?><i4>2</i4></value></param></params></methodResponse>"},
        {"entity declarations refused",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><!DOCTYPE r [<!ENTITY a \"b\">]>"
         "<methodResponse><params><param><value>&a;</value></param></params></methodResponse>"},
        {"attributes with markup in quotes", answer("<value kind=\"a>b\" other='</value>'><i4>3</i4></value><empty/>")},
        {"blank references",
         answer("<value><struct>" + member("a", "<string>&#32;&#x0A;\t</string>") + member("b", "<string> </string>")
                + member("c", "<string></string>") + member("d", "&#32;&amp;") + "</struct></value>")},
        {"references that are none", answer("<value>&#; &#x; &#12345678901; &#xD800; &amp &unknown; &#0; &</value>")},
        {"a value cut off", answer("<value><i4>3</i4></value>") + "<valu"},
        {"cut inside a tag", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><methodResponse><params><param><value><str"},
        {"cut inside a value", answer("<value><int>17</int></value>").substr(0, 98)},
        {"a bad int in a closed answer", answer("<value><struct>" + member("a", "<int>4x</int>") + "</struct></value>")},
        {"a bad int in a cut answer", answer("<value><array><data><value><int>4x</int></value>").substr(0, 120)},
        {"a stray closing struct", answer("<value><i4>1</i4></value></struct>")},
        {"a fault", answer("<value><struct>" + member("faultCode", "<int>4</int>") + member("faultString", "x")
                           + "</struct></value>")},
        {"a fault without a string",
         answer("<value><struct>" + member("faultCode", "<int>4</int>") + "</struct></value>")},
        {"too deeply nested", answer([] {
             // Opens 300 nested arrays and never closes them, to test the nesting limit at every
             // cut.
             std::string s;
             for (int i = 0; i < 300; ++i)
                 s += "<array><data><value>";
             return s;
         }())},
        {"blank", " \r\n\t "},
        {"not XML-RPC", "<html>Service unavailable</html>"},
        {"tags split by blanks", answer("<value\n><i4\t>5</i4 ></value >")},
        {"a text without markup", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>just text &amp; \xc3\xa9"},
    };
}

// Each row gets its own seed, so its random cuts differ from the other rows' cuts but stay the
// same between runs. There are 80 fixed piece sizes and 40 random splittings per row.
TEST(RpcStreaming, EdgeAnswersCutAtEveryPlace)
{
    uint32_t seed = 1;
    for (const Row &row : edgeAnswers())
        ASSERT_TRUE(sameInPieces(row.name, row.text, splittings(row.text.size(), 80, 40, seed++)));
}

// Saved answers of real servers and the fuzz corpus: a few piece sizes and
// random cuts each.
TEST(RpcStreaming, SavedAnswersAndTheFuzzCorpus)
{
    QStringList files;
    for (const QString &folder : {QStringLiteral(PELORA_TESTS_DIR "/store_publishing/xmlrpc/fixtures"),
                                  QStringLiteral(PELORA_TESTS_DIR "/store_publishing/fixtures/answers"),
                                  QStringLiteral(PELORA_SOURCE_DIR "/fuzz/corpus/xmlrpc_parse"),
                                  QStringLiteral(PELORA_SOURCE_DIR "/fuzz/corpus/xmlrpc_parse/found")}) {
        const QDir dir(folder);
        ASSERT_TRUE(dir.exists()) << folder.toStdString();
        for (const QString &name : dir.entryList(QDir::Files, QDir::Name))
            files << dir.filePath(name);
    }
    // Requiring more than 2000 files keeps a moved or empty corpus from passing unnoticed.
    ASSERT_GT(files.size(), 2000);
    uint32_t seed = 7;
    for (const QString &file : files) {
        const QByteArray bytes = readFileBytes(file);
        const std::string text(bytes.constData(), size_t(bytes.size()));
        // Files get only piece sizes 1 to 3 and four random splittings, then the fixed sizes 5,
        // 16, 17, 64 and 1000 below.
        std::vector<Splits> cuts = splittings(text.size(), 3, 4, seed++);
        for (size_t n : {5, 16, 17, 64, 1000})
            cuts.push_back(everyBytes(text.size(), n));
        ASSERT_TRUE(sameInPieces(file.toStdString(), text, cuts));
    }
}

// Answers made up from the pieces that matter, in the encodings servers use.
TEST(RpcStreaming, GeneratedAnswers)
{
    // Each piece is a unit that a cut can fall inside: multi-byte sequences, references, CRLF,
    // CDATA, a comment, a "]]>" outside CDATA and a bare "<".
    const char *pieces[] = {"abc",        "caf\xc3\xa9", "\xe2\x82\xac", "\xe4\xb8\xad", "\xf0\x9f\x98\x80",
                            "&amp;",      "&lt;b&gt;",   "&#233;",       "&#x20AC;",     "&#20013;",
                            " ",          "\r\n",        "&quot;",       "]]>",          "<![CDATA[x<y]]>",
                            "<!-- c -->", "&#32;",       "a < b"};
    std::mt19937 random(2026);
    std::function<std::string(int)> value = [&](int depth) -> std::string {
        // Below depth 4, all seven kinds are possible. Deeper down, only kinds 0 to 3 (scalars)
        // remain, which bounds the recursion.
        const unsigned kind = random() % (depth > 3 ? 4 : 7);
        switch (kind) {
        case 0:
            return "<int>" + std::to_string(int(random() % 2000) - 1000) + "</int>";
        case 1:
            // One value in ten is a double holding "x", so conversion errors are generated as
            // well.
            return random() % 10 ? "<dateTime.iso8601>20261212T13:52:44</dateTime.iso8601>" : "<double>x</double>";
        case 2:
        case 3: {
            std::string s;
            for (unsigned n = random() % 12; n > 0; --n)
                s += pieces[random() % std::size(pieces)];
            // Half of the strings lose their <string> tag and become untyped values.
            return random() % 2 ? "<string>" + s + "</string>" : s;
        }
        case 4:
        case 5: {
            std::string s = "<struct>";
            for (unsigned n = random() % 5; n > 0; --n)
                s += member(random() % 3 ? "title" : "description", value(depth + 1));
            return s + "</struct>";
        }
        default: {
            std::string s = "<array><data>";
            for (unsigned n = random() % 5; n > 0; --n)
                s += "<value>" + value(depth + 1) + "</value>";
            return s + "</data></array>";
        }
        }
    };
    for (int i = 0; i < 300; ++i) {
        const std::string body = answer("<value>" + value(0) + "</value>", "");
        std::string text;
        // i % 5 rotates through five encodings: declared UTF-8, UTF-16 with a mark, ISO-8859-5, a
        // Latin-1 declaration over windows-1252 bytes, and a UTF-8 byte-order mark without an
        // encoding name.
        switch (i % 5) {
        case 0:
            text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + body;
            break;
        case 1:
            text = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + body;
            // Case 1 falls on i = 1, 6, 11, ..., whose parity alternates, so big- and
            // little-endian forms alternate.
            text = utf16(text, i % 2 == 1, true);
            break;
        case 2:
            text = encoded("<?xml version=\"1.0\" encoding=\"ISO-8859-5\"?>" + body, "ISO-8859-5");
            break;
        case 3:
            // Only the body is converted; the declaration is ASCII and reads the same in both.
            text = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + encoded(body, "windows-1252");
            break;
        default:
            text = "\xEF\xBB\xBF<?xml version=\"1.0\"?>" + body;
            break;
        }
        // The seed i makes each generated answer's random cuts reproducible.
        ASSERT_TRUE(sameInPieces("generated " + std::to_string(i), text, splittings(text.size(), 20, 12, i)));
    }
}

// Values of megabytes are put together from pieces set aside while they
// arrive: text, CDATA and a struct member, with references and sequences
// wherever the pieces part.
TEST(RpcStreaming, LongValues)
{
    std::string text;
    // Grows to at least 3 << 20 = 3,145,728 bytes of escaped paragraphs. References and sequences
    // recur throughout, so piece boundaries keep landing inside them.
    for (int i = 0; text.size() < (size_t{3} << 20); ++i)
        text += "&lt;p&gt;Paragraph " + std::to_string(i)
                + " caf\xc3\xa9 \xe4\xb8\xad &#128512; &amp;amp;&lt;/p&gt;\r\n";
    std::string cdata;
    // Grows to at least 3 << 19 = 1,572,864 bytes. The "]] ]" inside puts near-terminators
    // throughout the CDATA section.
    for (int i = 0; cdata.size() < (size_t{3} << 19); ++i)
        cdata += "<b>" + std::to_string(i) + " \xc3\xa9]] ]</b>\n";
    const Row rows[] = {
        {"a long string", answer("<value><string>" + text + "</string></value>")},
        {"a long CDATA section", answer("<value><string>a<![CDATA[" + cdata + "]]>b</string></value>")},
        {"a long member", answer("<value><struct>" + member("postid", "7") + member("description", text)
                                 + member("title", "T") + "</struct></value>")},
        {"a long Latin-1 string", answer("<value>" + encoded(text, "windows-1252") + "</value>",
                                         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>")},
        {"a long KOI8-R string", answer("<value>" + encoded("\xd0\x9f\xd1\x80\xd0\xb8 " + text, "KOI8-R") + "</value>",
                                        "<?xml version=\"1.0\" encoding=\"KOI8-R\"?>")},
    };
    std::mt19937 random(5);
    for (const Row &row : rows) {
        // Three fixed piece sizes and one random splitting per row, fewer splittings than the
        // short answers get.
        std::vector<Splits> cuts = {everyBytes(row.text.size(), 997), everyBytes(row.text.size(), 16384),
                                    everyBytes(row.text.size(), 65543), randomSplits(row.text.size(), random)};
        ASSERT_TRUE(sameInPieces(row.name, row.text, cuts));
    }
}

// The point of it: an answer is read while it arrives, item by item, before
// its end is in, whatever its declaration names (nothing is UTF-8); only one
// without a declaration is held, since the declaration may still come.
TEST(RpcStreaming, DeclaredAnswersAreReadBeforeTheyEnd)
{
    // The field streams tells whether list items must be reported before the last bytes arrive.
    struct Case
    {
        const char *name;
        std::string text;
        bool streams;
    };
    const std::string list = answer(kList, "");
    const Case cases[] = {
        {"UTF-8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + list, true},
        {"ISO-8859-1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + list, true},
        {"KOI8-R", "<?xml version=\"1.0\" encoding=\"KOI8-R\"?>" + list, true},
        {"UTF-8 byte-order mark", "\xEF\xBB\xBF<?xml version=\"1.0\"?>" + list, true},
        {"UTF-16 byte-order mark", utf16("<?xml version=\"1.0\"?>" + list, false, true), true},
        {"PHP notice first", "<b>Notice</b>: x<br />\n<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + list, true},
        {"no encoding named", "<?xml version=\"1.0\"?>" + list, true},
        {"an encoding nobody knows", "<?xml version=\"1.0\" encoding=\"x-nobody\"?>" + list, true},
        {"no declaration", list + "<!-- xml -->", false},
    };
    for (const Case &c : cases) {
        RpcResponseParser parser;
        int items = 0;
        parser.listMembers = {"title"};
        parser.onListItem = [&items](const RpcItem &) { ++items; };
        parser.begin();
        // All but the closing tags.
        const size_t tail = c.text.size() - c.text.size() / 20;
        parser.feed(std::string_view(c.text).substr(0, tail));
        // Items must have arrived by now exactly when streams is true.
        EXPECT_EQ(items > 0, c.streams) << c.name << ": " << items << " items before the end";
        parser.feed(std::string_view(c.text).substr(tail));
        parser.finish();
        // Whether it streamed or not, the complete answer gives three items, one per struct in
        // kList, and an array result.
        EXPECT_EQ(items, 3) << c.name;
        EXPECT_TRUE(parser.result()->isArray()) << c.name << ": " << dumpResult(*parser.result());
    }
}

} // namespace
