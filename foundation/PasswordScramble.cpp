#include "foundation/PasswordScramble.h"

#include <bit>
#include <utility>

namespace {

// A shuffle of 0 to 95 drawn once at random, then frozen.
constexpr std::array<uint8_t, 96> kScramble = {
    80, 8,  22, 79, 73, 3,  68, 13, 25, 2,  83, 78, 48, 89, 4,  11, 12, 14, 49, 33, 7,  45, 5,  0,
    43, 30, 75, 64, 69, 32, 57, 59, 10, 21, 16, 35, 27, 36, 61, 34, 41, 87, 74, 15, 88, 50, 92, 24,
    1,  93, 85, 18, 72, 91, 54, 31, 65, 47, 20, 19, 26, 63, 51, 86, 17, 94, 53, 70, 71, 29, 55, 81,
    95, 42, 66, 28, 40, 46, 77, 67, 58, 52, 62, 23, 39, 37, 82, 56, 9,  84, 44, 90, 6,  60, 76, 38,
};

constexpr std::array<uint8_t, 96> inverse(const std::array<uint8_t, 96> &p)
{
    std::array<uint8_t, 96> inv{};
    for (size_t i = 0; i < p.size(); ++i)
        inv[p[i]] = static_cast<uint8_t>(i);
    return inv;
}

constexpr bool isPermutation(const std::array<uint8_t, 96> &p)
{
    std::array<bool, 96> seen{};
    for (uint8_t v : p) {
        if (v >= 96 || seen[v])
            return false;
        seen[v] = true;
    }
    return true;
}
static_assert(isPermutation(kScramble));
constexpr std::array<uint8_t, 96> kUnscramble = inverse(kScramble);

// Walks the characters 32 to 127 of a text with the rolling key. For each,
// `step` gets the character's value (0 to 95) and the key's mask, and returns
// the scrambled value (which advances the key, in both directions) and the
// value to store.
template<typename Step>
void walk(std::string &text, Step step)
{
    const size_t length = text.size();
    uint32_t key = static_cast<uint32_t>(length);
    for (size_t p = 0; p < length; ++p) {
        const auto c = static_cast<unsigned char>(text[p]);
        if (c < 32 || c > 127)
            continue;
        const size_t n = length - p; // characters from here to the end
        if (n % 4 != 0)
            key = std::rotl(key, 3);
        key &= 0xFFFFFF1Fu;
        const auto [scrambledValue, result] = step(c - 32u, key & 31u);
        key += static_cast<uint32_t>(n) + scrambledValue;
        text[p] = static_cast<char>(result + 32);
    }
}

} // namespace

const std::array<uint8_t, 96> scrambleTable = kScramble;
const std::array<uint8_t, 96> unscrambleTable = kUnscramble;

void scramblePassword(std::string &text)
{
    walk(text, [](uint32_t value, uint32_t mask) {
        const uint32_t v = kScramble[value] ^ mask;
        return std::pair{v, v};
    });
}

void unscramblePassword(std::string &text)
{
    walk(text, [](uint32_t s, uint32_t mask) { return std::pair{s, uint32_t(kUnscramble[s ^ mask])}; });
}
