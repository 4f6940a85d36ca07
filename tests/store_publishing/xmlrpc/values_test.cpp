// The value model and its text conversions, without any wire.
#include "RpcDump.h"
#include "store_publishing/xmlrpc/XmlRpcCommon.h"
#include "store_publishing/xmlrpc/XmlRpcTypes.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

namespace {

std::string exceptionText(const std::function<void()> &f)
{
    try {
        f();
    } catch (const std::exception &e) {
        return e.what();
    }
    return "(nothing thrown)";
}

TEST(RpcText, EntitiesEncodeAmpersandFirstAndDecodeItLast)
{
    EXPECT_EQ(XmlEncode("a<b & 'c' \"d\" >"), "a&lt;b &amp; &apos;c&apos; &quot;d&quot; &gt;");
    EXPECT_EQ(XmlEncode("&lt;"), "&amp;lt;");
    struct Row { const char *in, *out; };
    const Row rows[] = {
        {"&amp;lt;", "&lt;"},        // not "<"
        {"&#60;", "&#60;"},          // numeric references stay
        {"&nbsp;&LT;", "&nbsp;&LT;"}, // other entities, and matching is case-sensitive
        {"&amp;amp;", "&amp;"},
        {"&l&gt;t;", "&l>t;"},
        {"x&quot;y&apos;z&", "x\"y'z&"},
    };
    for (const Row &r : rows)
        EXPECT_EQ(XmlDecode(r.in), r.out) << r.in;
}

TEST(RpcText, DateTimeBothWays)
{
    const RpcDateTime dt{2005, 1, 2, 10, 20, 30};
    EXPECT_EQ(DateTimeToISO8601(dt), "20050102T10:20:30");
    EXPECT_EQ(DateTimeToISO8601({987, 12, 31, 0, 0, 5}), "09871231T00:00:05");
    for (const char *text : {"2005-01-02T10:20:30", "20050102T10:20:30", "20050102T10:20:30Z",
                             "2005-01-02T10:20:30+01:00", "20050102T10:20:30.123"})
        EXPECT_EQ(ISO8601ToDateTime(text), dt) << text;
    // Characters 9, 12 and 15 are not examined.
    EXPECT_EQ(ISO8601ToDateTime("20050102 10.20.30"), dt);
    for (const char *bad : {"20051302T10:20:30", "2005010", "20050230T10:20:30", "20050102T24:00:00",
                            "2005AB02T10:20:30", "", "00000102T10:20:30"})
        EXPECT_THROW(ISO8601ToDateTime(bad), RpcConvertError) << bad;
}

TEST(RpcText, Base64LinesOf76JoinedByCrLf)
{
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
    for (int i = 0; i < 1000; ++i)
        all += static_cast<char>(i * 7);
    const std::string text = encodeBase64(all);
    EXPECT_EQ(decodeBase64(text), all);
    std::string noisy;
    for (char c : text)
        noisy += std::string(1, c) + (c == 'A' ? " \t\n" : "");
    EXPECT_EQ(decodeBase64(noisy), all);
    // Final groups: three characters give two bytes, two give one, one gives nothing.
    EXPECT_EQ(decodeBase64("TWE"), "Ma");
    EXPECT_EQ(decodeBase64("TQ"), "M");
    EXPECT_EQ(decodeBase64("TWFuT"), "Man");
}

TEST(RpcText, FloatsHaveFifteenDigitsAndAPointWhateverTheLocale)
{
    struct Row { double v; const char *text; };
    const Row rows[] = {
        {0, "0"}, {1.5, "1.5"}, {-2.25, "-2.25"}, {0.1, "0.1"}, {100, "100"},
        {1.0 / 3, "0.333333333333333"}, {2.0 / 3, "0.666666666666667"},
        {999999999999999, "999999999999999"}, {1e15, "1E15"}, {-1.5e20, "-1.5E20"},
        {12345678901234567.0, "1.23456789012346E16"},
        {0.00001, "0.00001"}, {0.000015, "0.000015"}, {0.000001, "1E-6"}, {1.5e-6, "1.5E-6"},
        {123.456, "123.456"},
    };
    for (const Row &r : rows) {
        EXPECT_EQ(floatToText(r.v), r.text) << r.text;
        EXPECT_EQ(floatToText(textToFloat(r.text)), r.text) << "reads back";
    }
    EXPECT_THROW(textToFloat("1,5"), RpcConvertError);
    EXPECT_THROW(textToFloat(""), RpcConvertError);
    EXPECT_DOUBLE_EQ(textToFloat(" +2.5e1 "), 25);
}

TEST(RpcItem, StringsAreHeldEncoded)
{
    TRpcCustomItem item;
    item.SetString("a<b & 'c'");
    EXPECT_EQ(item.GetStoredString(), "a&lt;b &amp; &apos;c&apos;");
    EXPECT_EQ(item.GetString(), "a<b & 'c'");
    item.SetStoredString("x&amp;lt;y");
    EXPECT_EQ(item.GetString(), "x&lt;y");
}

TEST(RpcItem, GettersOfAnotherTypeRaiseTheirMessages)
{
    TRpcStruct s;
    TRpcCustomItem &fresh = s.AddItem("x");
    EXPECT_TRUE(fresh.IsFloat());
    EXPECT_EQ(fresh.GetFloat(), 0);
    EXPECT_EQ(exceptionText([&] { fresh.GetString(); }), "Item is not a string type");

    TRpcResult item;
    item.SetInteger(5);
    item.Clear();
    EXPECT_EQ(item.GetDataType(), TRpcDataType::None);
    struct Row { const char *message; std::function<void()> get; };
    const Row rows[] = {
        {"Item is not a string type", [&] { item.GetString(); }},
        {"Item is not a string type", [&] { item.GetStoredString(); }},
        {"Item is not a integer type", [&] { item.GetInteger(); }},
        {"Item is not a double type", [&] { item.GetFloat(); }},
        {"Item is not a boolean type", [&] { item.GetBoolean(); }},
        {"Item is not a date type", [&] { item.GetDateTime(); }},
        {"Item is not a base64 type", [&] { item.GetBinary(); }},
        {"Item is not a base64 type", [&] { item.GetBase64Text(); }},
        {"Item is not a array type", [&] { item.GetArray(); }},
        {"Item is not a struct type", [&] { item.GetStruct(); }},
        {"Item is not an error type", [&] { item.GetErrorCode(); }},
        {"Item is not an error type", [&] { item.GetErrorMessage(); }},
    };
    for (const Row &r : rows) {
        try {
            r.get();
            ADD_FAILURE() << "no exception for " << r.message;
        } catch (const EXmlRpcError &e) {
            EXPECT_STREQ(e.what(), r.message);
        }
    }
    EXPECT_EQ(item.GetDataType(), TRpcDataType::None) << "a failed getter changes nothing";
}

TEST(RpcItem, BinaryThroughStreamsAndFiles)
{
    const std::string bytes("\x00\x01\xfe\xff payload", 12);
    std::istringstream in(bytes);
    in.seekg(5);
    TRpcCustomItem item;
    item.LoadFromStream(in);
    EXPECT_EQ(item.GetBinary(), bytes) << "the whole stream, from its start";

    std::ostringstream out;
    out << "head:";
    item.SaveToStream(out);
    EXPECT_EQ(out.str(), "head:" + bytes);

    QTemporaryDir dir;
    const std::string file = dir.path().toStdString() + "/b.bin";
    item.SaveToFile(file);
    TRpcCustomItem back;
    back.LoadFromFile(file);
    EXPECT_EQ(back.GetBinary(), bytes);

    TRpcArray a;
    EXPECT_THROW(a.AddFile(dir.path().toStdString() + "/missing"), RpcFileError);
    ASSERT_EQ(a.Count(), 1) << "the add leaves its item behind";
    EXPECT_EQ(dumpItem(a.GetItem(0)), "double 0");
}

TEST(RpcContainers, ArrayPositions)
{
    TRpcArray a;
    a.AddString("a");
    a.AddInteger(2);
    a.AddBoolean(true);
    a.Delete(0);
    EXPECT_EQ(dumpArray(a), "[int 2, bool 1]");
    auto item = std::make_unique<TRpcCustomItem>();
    item->SetString("new");
    a.SetItem(1, std::move(item));
    EXPECT_EQ(dumpArray(a), "[int 2, string \"new\"]");
    EXPECT_THROW(a.GetItem(2), std::out_of_range);
    EXPECT_THROW(a.Delete(-1), std::out_of_range);
    EXPECT_EQ(a.Count(), 2);
}

TEST(RpcContainers, StructNamesIgnoreCaseAndTheFirstWins)
{
    TRpcStruct s;
    s.AddString("Title", "first");
    s.AddString("title", "second");
    EXPECT_TRUE(s.HasName("TITLE"));
    EXPECT_EQ(s.GetItemByName("TITLE").GetString(), "first");
    EXPECT_EQ(s.IndexOfName("title"), 0);
    EXPECT_EQ(exceptionText([&] { s.GetItemByName("body"); }), "Key [body] not found");
    EXPECT_EQ(exceptionText([&] { s.DeleteByName("body"); }), "Key [body] not found");
    s.DeleteByName("title");
    EXPECT_EQ(dumpStruct(s), "{title: string \"second\"}");
    EXPECT_FALSE(s.HasName("\xc9t\xe9")) << "only ASCII letters fold";
}

TEST(RpcContainers, AddFromTextConvertsOrAddsNothing)
{
    struct Row { TRpcDataType type; const char *text; const char *added; };
    const Row rows[] = {
        {TRpcDataType::Boolean, "1", "bool 1"},
        {TRpcDataType::Boolean, "0", "bool 0"},
        {TRpcDataType::Boolean, "true", "bool 1"},
        {TRpcDataType::Boolean, "FALSE", "bool 0"},
        {TRpcDataType::Boolean, "2.5", "bool 1"},
        {TRpcDataType::Boolean, "yes", nullptr},
        {TRpcDataType::Integer, "-42", "int -42"},
        {TRpcDataType::Integer, "4x", nullptr},
        {TRpcDataType::Integer, "99999999999", nullptr},
        // Decimal only, and never wrapped: 2^64 + 1 once read as 1.
        {TRpcDataType::Integer, " +007\n", "int 7"},
        {TRpcDataType::Integer, "2147483647", "int 2147483647"},
        {TRpcDataType::Integer, "-2147483648", "int -2147483648"},
        {TRpcDataType::Integer, "2147483648", nullptr},
        {TRpcDataType::Integer, "-2147483649", nullptr},
        {TRpcDataType::Integer, "18446744073709551617", nullptr},
        {TRpcDataType::Integer, "4294967297", nullptr},
        {TRpcDataType::Integer, "0x10", nullptr},
        {TRpcDataType::Integer, "$10", nullptr},
        {TRpcDataType::Integer, "1e3", nullptr},
        {TRpcDataType::Integer, "- 1", nullptr},
        {TRpcDataType::Integer, "", nullptr},
        {TRpcDataType::Float, "1.5E3", "double 1500"},
        {TRpcDataType::Float, "one", nullptr},
        {TRpcDataType::String, "a&amp;b<", "string \"a&amp;b<\""},
        {TRpcDataType::DateTime, "2005-01-02T10:20:30", "date 20050102T10:20:30"},
        {TRpcDataType::DateTime, "yesterday", nullptr},
        {TRpcDataType::Base64, "TWFu\r\n", "base64 TWFu\r\n"},
        {TRpcDataType::Array, "x", ""},
        {TRpcDataType::Struct, "x", ""},
        {TRpcDataType::None, "x", ""},
    };
    for (const Row &r : rows) {
        TRpcArray a;
        TRpcStruct s;
        if (!r.added) {
            EXPECT_THROW(a.AddFromText(r.type, r.text), RpcConvertError) << r.text;
            EXPECT_THROW(s.AddFromText(r.type, "m", r.text), RpcConvertError) << r.text;
            EXPECT_EQ(a.Count() + s.Count(), 0) << r.text;
            continue;
        }
        a.AddFromText(r.type, r.text);
        s.AddFromText(r.type, "m", r.text);
        const std::string added = r.added;
        EXPECT_EQ(dumpArray(a), added.empty() ? "[]" : "[" + added + "]") << r.text;
        EXPECT_EQ(dumpStruct(s), added.empty() ? "{}" : "{m: " + added + "}") << r.text;
    }
}

TEST(RpcResultTest, AStructWithFaultCodeIsAFault)
{
    struct Row { const char *name; std::function<void(TRpcStruct &)> fill; const char *dump; };
    const Row rows[] = {
        {"int code", [](TRpcStruct &s) { s.AddInteger("faultCode", 4); s.AddString("faultString", "x"); },
         "fault 4 \"x\""},
        {"any case", [](TRpcStruct &s) { s.AddString("FAULTSTRING", "a&b"); s.AddInteger("faultcode", -1); },
         "fault -1 \"a&b\""},
        {"numeric string code", [](TRpcStruct &s) { s.AddString("faultCode", " 403 "); s.AddString("faultString", "no"); },
         "fault 403 \"no\""},
        {"text code", [](TRpcStruct &s) { s.AddString("faultCode", "Server.Auth"); s.AddString("faultString", "no"); },
         "fault 0 \"no\""},
        {"no fault", [](TRpcStruct &s) { s.AddInteger("code", 4); }, "{code: int 4}"},
    };
    for (const Row &r : rows) {
        auto s = std::make_shared<TRpcStruct>();
        r.fill(*s);
        TRpcResult result;
        result.SetStruct(s);
        EXPECT_EQ(dumpResult(result), r.dump) << r.name;
    }

    // A fault without its message raises, and the result keeps its value.
    auto broken = std::make_shared<TRpcStruct>();
    broken->AddInteger("faultCode", 4);
    TRpcResult result;
    result.SetInteger(7);
    EXPECT_EQ(exceptionText([&] { result.SetStruct(broken); }), "Key [faultString] not found");
    EXPECT_EQ(dumpResult(result), "int 7");

    // Items of containers never test.
    TRpcArray a;
    a.AddStruct(broken);
    EXPECT_EQ(dumpArray(a), "[{faultCode: int 4}]");
}

} // namespace
