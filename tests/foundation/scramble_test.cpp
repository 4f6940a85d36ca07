// Stored-password scrambling.
#include "foundation/PasswordScramble.h"
#include "foundation/Schema.h"
#include "schema_fixture.h"

#include <random>

namespace {

std::string scrambled(std::string s)
{
    scramblePassword(s);
    return s;
}

std::string unscrambled(std::string s)
{
    unscramblePassword(s);
    return s;
}

TEST(PasswordScramble, TablesArePermutationsAndInverse)
{
    std::array<bool, 96> seen{};
    for (size_t i = 0; i < 96; ++i) {
        ASSERT_LT(scrambleTable[i], 96);
        EXPECT_FALSE(seen[scrambleTable[i]]);
        seen[scrambleTable[i]] = true;
        EXPECT_EQ(unscrambleTable[scrambleTable[i]], i);
    }
}

// Stored passwords depend on these: they were worked out from the algorithm
// by a separate implementation and must never change.
TEST(PasswordScramble, FrozenVectors)
{
    struct Row
    {
        std::string clear, stored;
    };
    const Row rows[] = {
        {"a", "v"},
        {"password", "Rn??TcNg"},
        {"password1", "R}7'P~Fo&"},
        {"Secret-123!", "*5~A=Gq0AA0"},
        {"  ", "``"},
        {"~~~~", "hlt|"},
        {"\x7f", "N"},
        {"ab\xe9"
         "cd",
         "vV\xe9"
         "ng"},
        {"tab\x09"
         "here",
         "Of]\x09"
         "t%^="},
        {"0123456789012345678901234567890123456789", "$.YY1U%8Z&$?\\H$G/+B59?HZ!W$9T'6<FK%E7+C4"},
        {" !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~\x7f",
         "p(.oe+t=?*{cUj >(-LZ%V <J#qj|JEA6!2P;_P_\\|~,|Pv*,qv.\x7f"
         "oC+iD !\"KG{8r^}r'VxeQx>]]v\x7f"
         "VET4C^v[.\x7f"
         "@h9^vW"},
    };
    for (const auto &r : rows) {
        EXPECT_EQ(scrambled(r.clear), r.stored) << r.clear;
        EXPECT_EQ(unscrambled(r.stored), r.clear) << r.clear;
    }
}

TEST(PasswordScramble, EdgeCases)
{
    EXPECT_EQ(scrambled(""), "");
    EXPECT_EQ(unscrambled(""), "");

    // One character: n = 1 is no multiple of 4, so the key 1 rotates to 8;
    // "a" is entry 65, scrambleTable[65] = 94, 94 xor 8 = 86, stored as 'v'.
    EXPECT_EQ(scrambled("a"), std::string(1, char(scrambleTable[65] ^ 8) + 32));

    // Characters outside 32 to 127 pass through both ways.
    std::string outside;
    for (int c = 0; c < 32; ++c)
        outside += static_cast<char>(c);
    for (int c = 128; c < 256; ++c)
        outside += static_cast<char>(c);
    EXPECT_EQ(scrambled(outside), outside);
    EXPECT_EQ(unscrambled(outside), outside);

    // A character above 127 keeps its place and value. It still counts in
    // the length, so the characters before it scramble as in any other text
    // of five characters with the same start (see the frozen vectors for the
    // key passing over it unchanged).
    const std::string withHigh = scrambled("ab\xe9"
                                           "cd");
    EXPECT_EQ(withHigh[2], '\xe9');
    EXPECT_EQ(withHigh.substr(0, 2), scrambled("ab!cd").substr(0, 2));
    EXPECT_NE(withHigh.substr(0, 2), scrambled("abcd").substr(0, 2)) << "another length, another key";

    // The same clear text always gives the same stored text; a change in the
    // last character changes only the last stored character.
    EXPECT_EQ(scrambled("hunter2"), scrambled("hunter2"));
    const std::string a = scrambled("hunter2"), b = scrambled("hunter3");
    EXPECT_EQ(a.substr(0, 6), b.substr(0, 6));
    EXPECT_NE(a[6], b[6]);
}

TEST(PasswordScramble, EveryByteValueRoundTripsAtEveryLength)
{
    std::mt19937 random(1252);
    for (size_t length = 0; length <= 64; ++length) {
        std::vector<std::string> texts;
        for (int b = 0; b < 256; ++b) {
            texts.emplace_back(length, static_cast<char>(b));
            std::string sweep;
            for (size_t i = 0; i < length; ++i)
                sweep += static_cast<char>((b + int(i)) & 0xff);
            texts.push_back(sweep);
        }
        std::string mixed;
        for (size_t i = 0; i < length; ++i)
            mixed += static_cast<char>(random() & 0xff);
        texts.push_back(mixed);

        for (const auto &clear : texts) {
            const std::string stored = scrambled(clear);
            ASSERT_EQ(stored.size(), clear.size());
            for (size_t i = 0; i < clear.size(); ++i) {
                const auto c = static_cast<unsigned char>(clear[i]);
                const auto s = static_cast<unsigned char>(stored[i]);
                if (c < 32 || c > 127)
                    ASSERT_EQ(s, c);
                else
                    ASSERT_TRUE(s >= 32 && s <= 127) << int(s);
            }
            ASSERT_EQ(unscrambled(stored), clear) << "length " << length;
        }
    }
}

// The stored form goes through the Publishers table and comes back whole,
// although the column is declared VarChar(30).
TEST_F(SchemaDb, AForty_CharacterPasswordSurvivesTheDatabase)
{
    createOrUpgradeSchema();
    const std::string clear = "Pa$$w0rd with 'quotes', \"more\" and \\ \x80\xe9!";
    ASSERT_EQ(clear.size(), 40u);
    const std::string stored = scrambled(clear);

    SqliteStatement insert(db(), "INSERT INTO Publishers (UniqueID, PWD) VALUES (?1, ?2)");
    insert.bindInt(1, nextAutoNumber());
    insert.bindText(2, stored);
    insert.execute();

    const std::string back = text("SELECT PWD FROM Publishers");
    EXPECT_EQ(back, stored);
    EXPECT_EQ(unscrambled(back), clear);
}

} // namespace
