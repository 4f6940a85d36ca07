// The value model and its text conversions, without any wire.
#include "RpcDump.h"
#include "store_publishing/xmlrpc/XmlRpcCommon.h"
#include "store_publishing/xmlrpc/XmlRpcTypes.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

namespace {

// Runs f and returns the what() text of any std::exception it throws, or "(nothing thrown)" when
// it returns normally, so a test can compare an error message in one EXPECT_EQ; exceptions not
// derived from std::exception pass straight out.
std::string exceptionText(const std::function<void()> &f)
{
    try {
        f();
    } catch (const std::exception &e) {
        return e.what();
    }
    return "(nothing thrown)";
}

// Encoding must turn '&' into "&amp;" before adding any other entity, or the '&' of a fresh "&lt;"
// would be encoded again. Decoding handles only the five named entities, case-sensitively, in a
// single pass whose output is not rescanned: "&amp;lt;" gives "&lt;", and "&l&gt;t;" gives
// "&l>t;".
TEST(RpcText, EntitiesEncodeAmpersandFirstAndDecodeItLast)
{
    EXPECT_EQ(xmlEncode("a<b & 'c' \"d\" >"), "a&lt;b &amp; &apos;c&apos; &quot;d&quot; &gt;");
    EXPECT_EQ(xmlEncode("&lt;"), "&amp;lt;");
    struct Row
    {
        const char *in, *out;
    };
    const Row rows[] = {
        {"&amp;lt;", "&lt;"},         // not "<"
        {"&#60;", "&#60;"},           // numeric references stay
        {"&nbsp;&LT;", "&nbsp;&LT;"}, // other entities, and matching is case-sensitive
        {"&amp;amp;", "&amp;"},       {"&l&gt;t;", "&l>t;"}, {"x&quot;y&apos;z&", "x\"y'z&"},
    };
    for (const Row &r : rows)
        EXPECT_EQ(xmlDecode(r.in), r.out) << r.in;
}

TEST(RpcText, DateTimeBothWays)
{
    // The year is zero-padded to four digits, so 987 is written as "0987".
    const RpcDateTime dt{2005, 1, 2, 10, 20, 30};
    EXPECT_EQ(dateTimeToIso8601(dt), "20050102T10:20:30");
    EXPECT_EQ(dateTimeToIso8601({987, 12, 31, 0, 0, 5}), "09871231T00:00:05");
    // Dashes are optional. A trailing Z, a zone offset or fractional seconds are accepted and
    // ignored, because each of these inputs gives the same fields as dt.
    for (const char *text : {"2005-01-02T10:20:30", "20050102T10:20:30", "20050102T10:20:30Z",
                             "2005-01-02T10:20:30+01:00", "20050102T10:20:30.123"})
        EXPECT_EQ(iso8601ToDateTime(text), dt) << text;
    // Characters 9, 12 and 15 are not examined.
    EXPECT_EQ(iso8601ToDateTime("20050102 10.20.30"), dt);
    // These are refused: month 13, a text too short for the date, February 30, hour 24, letters
    // inside the date, empty text and year zero.
    for (const char *bad : {"20051302T10:20:30", "2005010", "20050230T10:20:30", "20050102T24:00:00",
                            "2005AB02T10:20:30", "", "00000102T10:20:30"})
        EXPECT_THROW(iso8601ToDateTime(bad), RpcConvertError) << bad;
}

TEST(RpcText, Base64LinesOf76JoinedByCrLf)
{
    // 57 bytes is exactly 19 three-byte groups, which fill one 76-character line. 58 bytes spill a
    // single byte onto a second line after CRLF, and that byte (0x01) encodes as "AQ==".
    const std::string b57(57, '\xff');
    const std::string b58(58, '\x01');
    EXPECT_EQ(encodeBase64(""), "");
    EXPECT_EQ(encodeBase64(b57).size(), 76u);
    const std::string e58 = encodeBase64(b58);
    ASSERT_EQ(e58.size(), 76u + 2 + 4);
    EXPECT_EQ(e58.substr(76, 2), "\r\n");
    EXPECT_EQ(e58.substr(78), "AQ==");
    EXPECT_EQ(encodeBase64("Man"), "TWFu");
    EXPECT_EQ(encodeBase64("Ma"), "TWE=");
    EXPECT_EQ(encodeBase64("M"), "TQ==");

    std::string all;
    // i * 7 wraps through the char range, so the 1000 bytes cover a wide spread of byte values for
    // the round trip.
    for (int i = 0; i < 1000; ++i)
        all += static_cast<char>(i * 7);
    const std::string text = encodeBase64(all);
    EXPECT_EQ(decodeBase64(text), all);
    std::string noisy;
    // A space, a tab and a newline go after every 'A', to show that the decoder skips whitespace
    // anywhere in the text.
    for (char c : text)
        noisy += std::string(1, c) + (c == 'A' ? " \t\n" : "");
    EXPECT_EQ(decodeBase64(noisy), all);
    // Final groups: three characters give two bytes, two give one, one gives nothing.
    EXPECT_EQ(decodeBase64("TWE"), "Ma");
    EXPECT_EQ(decodeBase64("TQ"), "M");
    // After the full group "TWFu", the lone trailing "T" adds no byte.
    EXPECT_EQ(decodeBase64("TWFuT"), "Man");
}

// Values are printed with at most 15 significant digits, so 2/3 rounds to ...667. Exponent form
// uses 'E' with no '+' and no padded exponent. It starts at 1e15 and below 1e-5: 0.00001 stays
// plain, while 0.000001 becomes "1E-6".
TEST(RpcText, FloatsHaveFifteenDigitsAndAPointWhateverTheLocale)
{
    struct Row
    {
        double v;
        const char *text;
    };
    const Row rows[] = {
        {0, "0"},
        {1.5, "1.5"},
        {-2.25, "-2.25"},
        {0.1, "0.1"},
        {100, "100"},
        {1.0 / 3, "0.333333333333333"},
        {2.0 / 3, "0.666666666666667"},
        {999999999999999, "999999999999999"},
        {1e15, "1E15"},
        {-1.5e20, "-1.5E20"},
        {12345678901234567.0, "1.23456789012346E16"},
        {0.00001, "0.00001"},
        {0.000015, "0.000015"},
        {0.000001, "1E-6"},
        {1.5e-6, "1.5E-6"},
        {123.456, "123.456"},
    };
    for (const Row &r : rows) {
        EXPECT_EQ(floatToText(r.v), r.text) << r.text;
        // Parsing each expected text and formatting it again must give the same text.
        EXPECT_EQ(floatToText(textToFloat(r.text)), r.text) << "reads back";
    }
    // A comma is refused as the decimal separator. Surrounding spaces, a '+' sign and a lowercase
    // 'e' are accepted.
    EXPECT_THROW(textToFloat("1,5"), RpcConvertError);
    EXPECT_THROW(textToFloat(""), RpcConvertError);
    EXPECT_DOUBLE_EQ(textToFloat(" +2.5e1 "), 25);
}

TEST(RpcItem, StringsAreHeldEncoded)
{
    RpcItem item;
    // The item keeps the entity-encoded form. setStoredString takes text that is already encoded,
    // and getString decodes it once, so "x&amp;lt;y" reads back as "x&lt;y".
    item.setString("a<b & 'c'");
    EXPECT_EQ(item.getStoredString(), "a&lt;b &amp; &apos;c&apos;");
    EXPECT_EQ(item.getString(), "a<b & 'c'");
    item.setStoredString("x&amp;lt;y");
    EXPECT_EQ(item.getString(), "x&lt;y");
}

TEST(RpcItem, GettersOfAnotherTypeRaiseTheirMessages)
{
    RpcStruct s;
    // An item just added to a struct is a double holding 0.
    RpcItem &fresh = s.addItem("x");
    EXPECT_TRUE(fresh.isFloat());
    EXPECT_EQ(fresh.getFloat(), 0);
    EXPECT_EQ(exceptionText([&] { fresh.getString(); }), "Item is not a string type");

    // clear() resets the type to None, so every typed getter below must throw.
    RpcResult item;
    item.setInteger(5);
    item.clear();
    EXPECT_EQ(item.getDataType(), RpcDataType::None);
    struct Row
    {
        const char *message;
        std::function<void()> get;
    };
    const Row rows[] = {
        {"Item is not a string type", [&] { item.getString(); }},
        {"Item is not a string type", [&] { item.getStoredString(); }},
        {"Item is not a integer type", [&] { item.getInteger(); }},
        {"Item is not a double type", [&] { item.getFloat(); }},
        {"Item is not a boolean type", [&] { item.getBoolean(); }},
        {"Item is not a date type", [&] { item.getDateTime(); }},
        {"Item is not a base64 type", [&] { item.getBinary(); }},
        {"Item is not a base64 type", [&] { item.getBase64Text(); }},
        {"Item is not a array type", [&] { item.getArray(); }},
        {"Item is not a struct type", [&] { item.getStruct(); }},
        {"Item is not an error type", [&] { item.getErrorCode(); }},
        {"Item is not an error type", [&] { item.getErrorMessage(); }},
    };
    // Each getter must throw XmlRpcError with exactly its message. Any other exception type
    // escapes the loop and fails the test.
    for (const Row &r : rows) {
        try {
            r.get();
            ADD_FAILURE() << "no exception for " << r.message;
        } catch (const XmlRpcError &e) {
            EXPECT_STREQ(e.what(), r.message);
        }
    }
    EXPECT_EQ(item.getDataType(), RpcDataType::None) << "a failed getter changes nothing";
}

TEST(RpcItem, BinaryThroughStreamsAndFiles)
{
    // The explicit length of 12 is needed because the bytes begin with a NUL; without it the
    // string would stop there.
    const std::string bytes("\x00\x01\xfe\xff payload", 12);
    std::istringstream in(bytes);
    // Moving the read position to 5 shows that loadFromStream still takes the whole stream from
    // its start.
    in.seekg(5);
    RpcItem item;
    item.loadFromStream(in);
    EXPECT_EQ(item.getBinary(), bytes) << "the whole stream, from its start";

    std::ostringstream out;
    out << "head:";
    // saveToStream writes at the stream's current position, after the "head:" already written.
    item.saveToStream(out);
    EXPECT_EQ(out.str(), "head:" + bytes);

    QTemporaryDir dir;
    const std::string file = dir.path().toStdString() + "/b.bin";
    item.saveToFile(file);
    RpcItem back;
    back.loadFromFile(file);
    EXPECT_EQ(back.getBinary(), bytes);

    RpcArray a;
    // A missing file raises RpcFileError, yet the array keeps the default item (double 0) that the
    // add had already appended.
    EXPECT_THROW(a.addFile(dir.path().toStdString() + "/missing"), RpcFileError);
    ASSERT_EQ(a.count(), 1) << "the add leaves its item behind";
    EXPECT_EQ(dumpItem(a.getItem(0)), "double 0");
}

TEST(RpcContainers, ArrayPositions)
{
    // Positions are zero-based. setItem replaces the item at position 1 and takes ownership of the
    // pointer. Index 2 and index -1 both throw std::out_of_range, and the count stays at 2.
    RpcArray a;
    a.addString("a");
    a.addInteger(2);
    a.addBoolean(true);
    a.remove(0);
    EXPECT_EQ(dumpArray(a), "[int 2, bool 1]");
    auto item = std::make_unique<RpcItem>();
    item->setString("new");
    a.setItem(1, std::move(item));
    EXPECT_EQ(dumpArray(a), "[int 2, string \"new\"]");
    EXPECT_THROW(a.getItem(2), std::out_of_range);
    EXPECT_THROW(a.remove(-1), std::out_of_range);
    EXPECT_EQ(a.count(), 2);
}

TEST(RpcContainers, StructNamesIgnoreCaseAndTheFirstWins)
{
    RpcStruct s;
    // Duplicate names differing only in case are both kept. Lookups ignore ASCII case and return
    // the first match, at index 0, so deleting "title" removes "Title" and leaves "second".
    s.addString("Title", "first");
    s.addString("title", "second");
    EXPECT_TRUE(s.hasName("TITLE"));
    EXPECT_EQ(s.getItemByName("TITLE").getString(), "first");
    EXPECT_EQ(s.indexOfName("title"), 0);
    EXPECT_EQ(exceptionText([&] { s.getItemByName("body"); }), "Key [body] not found");
    EXPECT_EQ(exceptionText([&] { s.deleteByName("body"); }), "Key [body] not found");
    s.deleteByName("title");
    EXPECT_EQ(dumpStruct(s), "{title: string \"second\"}");
    EXPECT_FALSE(s.hasName("\xc9t\xe9")) << "only ASCII letters fold";
}

TEST(RpcContainers, AddFromTextConvertsOrAddsNothing)
{
    struct Row
    {
        RpcDataType type;
        const char *text;
        const char *added;
    };
    // A null added means the conversion must throw. An empty added means the call succeeds but
    // adds nothing, as for Array, Struct and None. Boolean takes 0, 1, true or false in any case,
    // and "2.5" gives true. Integer takes decimal only, within the 32-bit signed range, allowing
    // surrounding whitespace, a sign and leading zeros. So 4294967297, which is 2^32 + 1, is
    // refused rather than read as 1, and hex, '$', exponents and a space after the minus are
    // refused too.
    const Row rows[] = {
        {RpcDataType::Boolean, "1", "bool 1"},
        {RpcDataType::Boolean, "0", "bool 0"},
        {RpcDataType::Boolean, "true", "bool 1"},
        {RpcDataType::Boolean, "FALSE", "bool 0"},
        {RpcDataType::Boolean, "2.5", "bool 1"},
        {RpcDataType::Boolean, "yes", nullptr},
        {RpcDataType::Integer, "-42", "int -42"},
        {RpcDataType::Integer, "4x", nullptr},
        {RpcDataType::Integer, "99999999999", nullptr},
        // Decimal only, and never wrapped: 2^64 + 1 once read as 1.
        {RpcDataType::Integer, " +007\n", "int 7"},
        {RpcDataType::Integer, "2147483647", "int 2147483647"},
        {RpcDataType::Integer, "-2147483648", "int -2147483648"},
        {RpcDataType::Integer, "2147483648", nullptr},
        {RpcDataType::Integer, "-2147483649", nullptr},
        {RpcDataType::Integer, "18446744073709551617", nullptr},
        {RpcDataType::Integer, "4294967297", nullptr},
        {RpcDataType::Integer, "0x10", nullptr},
        {RpcDataType::Integer, "$10", nullptr},
        {RpcDataType::Integer, "1e3", nullptr},
        {RpcDataType::Integer, "- 1", nullptr},
        {RpcDataType::Integer, "", nullptr},
        {RpcDataType::Float, "1.5E3", "double 1500"},
        {RpcDataType::Float, "one", nullptr},
        {RpcDataType::String, "a&amp;b<", "string \"a&amp;b<\""},
        {RpcDataType::DateTime, "2005-01-02T10:20:30", "date 20050102T10:20:30"},
        {RpcDataType::DateTime, "yesterday", nullptr},
        {RpcDataType::Base64, "TWFu\r\n", "base64 TWFu\r\n"},
        {RpcDataType::Array, "x", ""},
        {RpcDataType::Struct, "x", ""},
        {RpcDataType::None, "x", ""},
    };
    for (const Row &r : rows) {
        RpcArray a;
        RpcStruct s;
        if (!r.added) {
            EXPECT_THROW(a.addFromText(r.type, r.text), RpcConvertError) << r.text;
            EXPECT_THROW(s.addFromText(r.type, "m", r.text), RpcConvertError) << r.text;
            // A zero total proves that a failed conversion leaves nothing behind in either
            // container, unlike addFile.
            EXPECT_EQ(a.count() + s.count(), 0) << r.text;
            continue;
        }
        a.addFromText(r.type, r.text);
        s.addFromText(r.type, "m", r.text);
        const std::string added = r.added;
        EXPECT_EQ(dumpArray(a), added.empty() ? "[]" : "[" + added + "]") << r.text;
        EXPECT_EQ(dumpStruct(s), added.empty() ? "{}" : "{m: " + added + "}") << r.text;
    }
}

// A struct holding faultCode and faultString, found in any case, becomes a fault. The code may be
// an integer or a numeric string with spaces (" 403 " gives 403); non-numeric text gives code 0.
TEST(RpcResultTest, AStructWithFaultCodeIsAFault)
{
    struct Row
    {
        const char *name;
        std::function<void(RpcStruct &)> fill;
        const char *dump;
    };
    const Row rows[] = {
        {"int code",
         [](RpcStruct &s) {
             s.addInteger("faultCode", 4);
             s.addString("faultString", "x");
         },
         "fault 4 \"x\""},
        {"any case",
         [](RpcStruct &s) {
             s.addString("FAULTSTRING", "a&b");
             s.addInteger("faultcode", -1);
         },
         "fault -1 \"a&b\""},
        {"numeric string code",
         [](RpcStruct &s) {
             s.addString("faultCode", " 403 ");
             s.addString("faultString", "no");
         },
         "fault 403 \"no\""},
        {"text code",
         [](RpcStruct &s) {
             s.addString("faultCode", "Server.Auth");
             s.addString("faultString", "no");
         },
         "fault 0 \"no\""},
        {"no fault", [](RpcStruct &s) { s.addInteger("code", 4); }, "{code: int 4}"},
    };
    for (const Row &r : rows) {
        auto s = std::make_shared<RpcStruct>();
        r.fill(*s);
        RpcResult result;
        result.setStruct(s);
        EXPECT_EQ(dumpResult(result), r.dump) << r.name;
    }

    // A fault without its message raises, and the result keeps its value.
    auto broken = std::make_shared<RpcStruct>();
    broken->addInteger("faultCode", 4);
    RpcResult result;
    result.setInteger(7);
    // The missing faultString is detected before anything is stored, so the earlier int 7 survives
    // the throw.
    EXPECT_EQ(exceptionText([&] { result.setStruct(broken); }), "Key [faultString] not found");
    EXPECT_EQ(dumpResult(result), "int 7");

    // Items of containers never test.
    RpcArray a;
    // The struct with faultCode stays a plain struct inside the array.
    a.addStruct(broken);
    EXPECT_EQ(dumpArray(a), "[{faultCode: int 4}]");
}

} // namespace
