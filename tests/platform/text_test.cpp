/*
 * These tests cover conversion between Windows-1252 bytes, QString and UTF-8, and the string
 * helpers. Characters the code page lacks travel as decimal references "&#N;" and turn back into
 * characters on the way out, so any byte string survives a round trip. The strings helpers fold
 * only ASCII letters for case. They also trim, split and join lines ending in CR, LF or CRLF, and
 * parse integers into std::optional, empty when refused.
 */
#include "platform/text/Cp1252.h"
#include "platform/text/StringUtils.h"

#include <gtest/gtest.h>

namespace {

// Every byte value goes through both the QString and the UTF-8 paths. toUnicode yields one UTF-16
// unit per byte, and the UTF-8 it produces is valid.
TEST(Cp1252, EveryByteSurvivesTheRoundTrip)
{
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    const QString u = cp1252::toUnicode(all);
    ASSERT_EQ(u.size(), 256);
    EXPECT_EQ(cp1252::fromUnicode(u), all);
    EXPECT_EQ(cp1252::fromUtf8Html(cp1252::toUtf8(all)), all);
    EXPECT_TRUE(cp1252::isValidUtf8(cp1252::toUtf8(all)));
}

TEST(Cp1252, TableEdges)
{
    EXPECT_EQ(cp1252::toCodePoint(0x80), U'\u20AC');
    EXPECT_EQ(cp1252::fromCodePoint(U'\u20AC'), 0x80);
    EXPECT_EQ(cp1252::toCodePoint(0x9F), U'\u0178');
    EXPECT_EQ(cp1252::toCodePoint(0xE9), U'\u00E9');
    // The five undefined bytes map to the C1 control of the same value.
    for (unsigned char b : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) {
        EXPECT_EQ(cp1252::toCodePoint(b), char32_t(b));
        EXPECT_EQ(cp1252::fromCodePoint(b), b);
    }
    // Other C1 controls have no byte: 0x80 is the euro sign, not U+0080.
    EXPECT_EQ(cp1252::fromCodePoint(0x80), -1);
    EXPECT_EQ(cp1252::fromCodePoint(0x9F), -1);
}

TEST(Cp1252, MissingCharacters)
{
    const QString text = QStringLiteral("Caf\u00e9 \u20ac \u4e2d \U0001F600");
    // Each missing character becomes one decimal reference of its code point: U+4E2D is 20013.
    // U+1F600 is 128512, one reference even though it takes two UTF-16 units.
    EXPECT_EQ(cp1252::fromUnicode(text), "Caf\xe9 \x80 &#20013; &#128512;");
    EXPECT_EQ(cp1252::fromUtf8Html("Caf\xc3\xa9 \xe2\x82\xac \xe4\xb8\xad \xf0\x9f\x98\x80"),
              "Caf\xe9 \x80 &#20013; &#128512;");
    // A broken sequence is kept as bytes rather than lost.
    EXPECT_EQ(cp1252::fromUtf8Html("a\xc3(b\xe2\x82"), "a\xc3(b\xe2\x82");
    EXPECT_FALSE(cp1252::isValidUtf8("a\xc3(b"));
    EXPECT_FALSE(cp1252::isValidUtf8("\xed\xa0\x80")); // a lone surrogate
    EXPECT_FALSE(cp1252::isValidUtf8("\xc0\xaf"));     // an over-long "/"
}

TEST(Cp1252, CarriedReferencesLeaveAsCharacters)
{
    // Only references to characters the code page lacks turn back into the
    // character; held characters, the 128-159 range browsers read as
    // Windows-1252, malformed and out-of-range references stay as written.
    struct Row
    {
        const char *in;
        const char *utf8;
    };
    // In the rows, &#322; (U+0142) is outside the code page, so it leaves as UTF-8. The third
    // row's references name characters the code page holds or the 128-159 range, so they stay. The
    // fourth row shows that only decimal form without leading zeros is read; a leading zero would
    // come back as &#20013; and break the round trip. It also shows that surrogates (55296) and
    // values past 1114111 stay as written.
    const Row rows[] = {
        {"Caf\xe9 &#20013;&#25991; &#128512;", "Caf\xc3\xa9 \xe4\xb8\xad\xe6\x96\x87 \xf0\x9f\x98\x80"},
        {"&#322;", "\xc5\x82"},
        {"&#60;&#233;&#8364;&#133;&#255;", "&#60;&#233;&#8364;&#133;&#255;"},
        {"&#20013 &#x4E2D; &#020013; &#; &#55296; &#1114112; &#99999999999;",
         "&#20013 &#x4E2D; &#020013; &#; &#55296; &#1114112; &#99999999999;"},
        {"&amp;#20013;", "&amp;#20013;"},
        {"a&#", "a&#"},
    };
    for (const auto &r : rows) {
        EXPECT_EQ(cp1252::toUtf8(r.in), r.utf8) << r.in;
        EXPECT_EQ(cp1252::toUnicode(r.in), QString::fromUtf8(r.utf8)) << r.in;
        // Back in, the text is what it was (references are the canonical form).
        EXPECT_EQ(cp1252::fromUtf8Html(cp1252::toUtf8(r.in)), r.in) << r.in;
        EXPECT_EQ(cp1252::fromUnicode(cp1252::toUnicode(r.in)), r.in) << r.in;
    }
    // toUnicodeRaw leaves references as written instead of turning them into characters.
    EXPECT_EQ(cp1252::toUnicodeRaw("&#20013;"), QStringLiteral("&#20013;"));
}

TEST(StringUtils, FindIgnoringCase)
{
    // Each miss, including an empty needle, is npos rather than 0 or the start position.
    constexpr size_t none = std::string_view::npos;
    struct Row
    {
        const char *name;
        std::string_view text, needle;
        size_t from, found;
    };
    const Row rows[] = {
        {"first occurrence", "abcdcd", "cd", 0, 2},
        {"from a later position", "abcdcd", "cd", 3, 4},
        {"from the match itself", "abcdcd", "cd", 2, 2},
        {"empty needle", "abc", "", 0, none},
        {"empty text", "", "x", 0, none},
        {"from past the end", "abc", "c", 9, none},
        {"needle longer than the text", "ab", "abc", 0, none},
        {"ASCII letters fold", "abcd", "CD", 0, 2},
        {"only ASCII letters fold", "\xe9", "\xc9", 0, none},
    };
    for (const auto &r : rows)
        EXPECT_EQ(strings::findIgnoringCase(r.text, r.needle, r.from), r.found) << r.name;
}

TEST(StringUtils, TrimAndCase)
{
    // The leading \x01 is trimmed along with the tab and blank, so control bytes count as blanks
    // here.
    EXPECT_EQ(strings::trimmed(std::string("\x01\t a b \r\n\x1f", 9)), "a b");
    EXPECT_EQ(strings::trimmedStart("  a "), "a ");
    EXPECT_EQ(strings::trimmedEnd("  a "), "  a");
    EXPECT_EQ(strings::trimmed("\xa0x\xa0"), "\xa0x\xa0") << "0xA0 is not a blank here";
    EXPECT_EQ(strings::toUpperAscii("ab\xe9z"), "AB\xe9Z");
    EXPECT_TRUE(strings::equalsIgnoringCase("Grabbox", "gRABBOX"));
    EXPECT_FALSE(strings::equalsIgnoringCase("\xe9", "\xc9"));
    // Only the sign of the result is fixed: "abc" sorts before "abd" once case is ignored.
    EXPECT_LT(strings::compareIgnoringCase("abc", "ABD"), 0);
}

TEST(StringUtils, ReplaceAll)
{
    struct Row
    {
        const char *name;
        std::string_view text, from, to;
        strings::Case matching;
        const char *out;
    };
    // Replaced text is not searched again, so "aaa" with a to aa gives six letters instead of
    // looping forever. An empty searched text returns the text unchanged.
    const Row rows[] = {
        {"ignoring case", "aXbxc", "x", "-", strings::Case::Insensitive, "a-b-c"},
        {"with case", "aXbxc", "x", "-", strings::Case::Sensitive, "aXb-c"},
        {"replacement holds the searched text", "aaa", "a", "aa", strings::Case::Sensitive, "aaaaaa"},
        {"only ASCII letters fold", "\xe9\xc9", "\xe9", "e", strings::Case::Insensitive, "e\xc9"},
        {"empty searched text changes nothing", "abc", "", "-", strings::Case::Sensitive, "abc"},
    };
    for (const auto &r : rows)
        EXPECT_EQ(strings::replaceAll(r.text, r.from, r.to, r.matching), r.out) << r.name;
}

TEST(StringUtils, LinesEndWithAnyBreak)
{
    using V = std::vector<std::string>;
    // Any of CRLF, LF or CR ends a line, and a break at the very end adds no empty line, so
    // "a\r\n" is one line and "" is none.
    EXPECT_EQ(strings::splitLines("a\r\nb\nc\rd"), (V{"a", "b", "c", "d"}));
    EXPECT_EQ(strings::splitLines("a\r\n"), (V{"a"}));
    EXPECT_EQ(strings::splitLines("a\n\nb"), (V{"a", "", "b"}));
    EXPECT_EQ(strings::splitLines("\r\n"), (V{""}));
    EXPECT_EQ(strings::splitLines(""), V{});
    // joinLines ends every line with CRLF, and splitting "a\r\nb\r\n" gives {"a", "b"} back.
    EXPECT_EQ(strings::joinLines({"a", "b"}), "a\r\nb\r\n");
}

// toInt32 accepts a leading blank but not a trailing one, a + or - sign, and hex after "0x" or
// "$". Hex takes all 32 bits, so "$FFFFFFFF" is -1, while decimal 2147483648 is out of range and
// refused. Exponents and a lone sign are refused.
TEST(StringUtils, IntegersAreReadAsTheSettingsFilesAlwaysHaveBeen)
{
    struct Row
    {
        const char *text;
        std::optional<int32_t> value;
    };
    const Row rows[] = {
        {"5", 5},
        {"-17", -17},
        {"+3", 3},
        {" 5", 5},
        {"5 ", {}},
        {"abc", {}},
        {"", {}},
        {"0x10", 16},
        {"$ff", 255},
        {"$FFFFFFFF", -1},
        {"2147483647", 2147483647},
        {"2147483648", {}},
        {"-2147483648", INT32_MIN},
        {"1e3", {}},
        {"-", {}},
        // Too long for any integer: refused, never wrapped around.
        {"18446744073709551617", {}},
        {"-18446744073709551617", {}},
        {"$10000000000000001", {}},
    };
    for (const auto &r : rows) {
        EXPECT_EQ(strings::toInt32(r.text), r.value) << '"' << r.text << '"';
    }
    // A refused text gives an empty optional, so callers pick their own default with value_or.
    EXPECT_EQ(strings::toInt32("x").value_or(42), 42);

    struct Row64
    {
        const char *text;
        std::optional<int64_t> value;
    };
    // toInt64 keeps the same rules at 64 bits, with both limits accepted and one past them
    // refused.
    const Row64 rows64[] = {
        {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"9223372036854775808", {}},
        {"18446744073709551617", {}},
        {"$7FFFFFFFFFFFFFFF", INT64_MAX},
        {" -5", -5},
        {"5 ", {}},
        {"", {}},
    };
    for (const auto &r : rows64)
        EXPECT_EQ(strings::toInt64(r.text), r.value) << '"' << r.text << '"';
}

} // namespace
