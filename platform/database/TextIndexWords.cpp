/*
 * Turns the word rules into a 256-entry byte class table and walks text with it, both for the FTS5
 * tokenizer that SQLite calls and for textIndexWords, so both produce the same words. UTF-8 input
 * is decoded character by character and each character is classed by its Windows-1252 byte.
 * textIndexTokenizeOption writes the rules into an index definition with encodeByteSet, and
 * tokenizerCreate reads them back with decodeByteSet, so the two formats must stay in step. The
 * tokenizer object owns its CompiledRules from tokenizerCreate until tokenizerDelete.
 */
#include "platform/database/TextIndexWords.h"

#include "platform/text/Cp1252.h"
#include "platform/text/StringUtils.h"

#include <sqlite3.h>

#include <array>
#include <cstdio>
#include <set>

std::vector<std::string> splitAtBlanks(std::string_view text)
{
    std::vector<std::string> out;
    std::string cur;
    for (char c : text) {
        // The cast keeps bytes 0x80 and up from counting as blanks where char is signed; runs of
        // blanks give no empty pieces.
        if (static_cast<unsigned char>(c) <= ' ') {
            if (!cur.empty())
                out.push_back(std::move(cur));
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty())
        out.push_back(std::move(cur));
    return out;
}

namespace {

enum class CharClass : unsigned char { Dropped, Separator, Word };

// The rules as the tokenizer applies them: one class per byte.
struct CompiledRules
{
    std::array<CharClass, 256> classes{};
    std::set<std::string> stopWords; // folded to lower case

    CompiledRules(std::string_view separators, std::string_view wordChars, const std::vector<std::string> &stops)
    {
        // Bytes named in neither list stay Dropped.
        classes.fill(CharClass::Dropped);
        for (char c : wordChars)
            classes[static_cast<unsigned char>(c)] = CharClass::Word;
        // A byte named in both lists separates: a word can never span it.
        for (char c : separators)
            classes[static_cast<unsigned char>(c)] = CharClass::Separator;
        for (const auto &w : stops)
            stopWords.insert(strings::toLowerAscii(w));
    }

    // A negative value is classed as Dropped, so it neither joins nor ends a word.
    CharClass classOf(int byte) const { return byte < 0 ? CharClass::Dropped : classes[static_cast<size_t>(byte)]; }
};

// Length of the UTF-8 sequence that starts with `lead` in text already known
// to be valid.
size_t sequenceLength(unsigned char lead)
{
    // Valid UTF-8 has no lead byte from 0x80 to 0xBF, so below 0xE0 means a 2-byte lead.
    return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

char32_t decodeValid(const unsigned char *p, size_t n)
{
    if (n == 1)
        return p[0];
    // The mask keeps the lead's payload bits: 0x1F, 0x0F or 0x07 for n = 2, 3 or 4. Example: C3 A9
    // gives (0x03 << 6) | 0x29 = 0xE9.
    char32_t cp = p[0] & (0x7F >> n);
    for (size_t i = 1; i < n; ++i)
        cp = (cp << 6) | (p[i] & 0x3F);
    return cp;
}

// Calls onWord(word, start, end) for every indexed word of a UTF-8 text, with
// the word in Windows-1252 and the byte offsets of its span in the text. Text
// that is not valid UTF-8 (written by some other tool) is taken byte by byte.
template<typename OnWord>
int forEachWord(const CompiledRules &rules, std::string_view utf8, OnWord onWord)
{
    const bool valid = cp1252::isValidUtf8(utf8);
    const auto *data = reinterpret_cast<const unsigned char *>(utf8.data());
    std::string word;
    size_t start = 0;
    bool inWord = false;
    auto finish = [&](size_t end) -> int {
        inWord = false;
        // A span of only dropped bytes leaves an empty word and yields no token; stop words are
        // compared after folding, matching the folded stop word set.
        const int rc = word.empty() || rules.stopWords.count(word) ? SQLITE_OK : onWord(word, start, end);
        word.clear();
        return rc;
    };
    size_t p = 0;
    while (p < utf8.size()) {
        size_t n = 1;
        int byte = data[p];
        // Only valid text is decoded; otherwise each byte is classed as a Windows-1252 byte
        // itself.
        if (valid && data[p] >= 0x80) {
            n = sequenceLength(data[p]);
            byte = cp1252::fromCodePoint(decodeValid(data + p, n));
        }
        const CharClass cls = rules.classOf(byte);
        if (cls == CharClass::Separator) {
            if (inWord) {
                // A non-OK result from onWord stops the walk and is passed back to the caller.
                if (const int rc = finish(p); rc != SQLITE_OK)
                    return rc;
            }
        } else {
            // Dropped bytes also open a word, so its span starts at the first non-separator byte
            // even when that byte is left out of the word.
            if (!inWord) {
                inWord = true;
                start = p;
            }
            if (cls == CharClass::Word)
                word += strings::toLowerAscii(static_cast<char>(byte));
        }
        p += n;
    }
    // The end offset is exclusive: the separator's position, or the text length for a word at the
    // end.
    return inWord ? finish(p) : SQLITE_OK;
}

// --- Tokenizer arguments ----------------------------------------------------
// The index definition carries the rules as
//   separators '01-20 2a-2f a0' words '30-39 41-5a' stopwords 'A AN AND'
// (byte sets as hexadecimal ranges, stop words as text).

std::string encodeByteSet(std::string_view bytes)
{
    std::array<bool, 256> in{};
    for (char c : bytes)
        in[static_cast<unsigned char>(c)] = true;
    std::string out;
    // Example: bytes 0x01 to 0x20 plus 0x2a give "01-20 2a", always in lower-case hex, the only
    // form decodeByteSet accepts.
    for (int b = 0; b < 256;) {
        if (!in[static_cast<size_t>(b)]) {
            ++b;
            continue;
        }
        int e = b;
        while (e + 1 < 256 && in[static_cast<size_t>(e + 1)])
            ++e;
        // Eight bytes hold the longest entry, "ff-ff", with its terminating null.
        char buf[8];
        if (e == b)
            std::snprintf(buf, sizeof buf, "%02x", b);
        else
            std::snprintf(buf, sizeof buf, "%02x-%02x", b, e);
        if (!out.empty())
            out += ' ';
        out += buf;
        b = e + 1;
    }
    return out;
}

// Appends to `bytes` rather than replacing them; false on upper-case or odd hex, a reversed range,
// or a '-' with no second byte after it.
bool decodeByteSet(std::string_view text, std::string &bytes)
{
    size_t p = 0;
    auto hexByte = [&](int &value) {
        if (p + 2 > text.size())
            return false;
        unsigned v = 0;
        for (int i = 0; i < 2; ++i) {
            const char c = text[p++];
            v <<= 4;
            if (c >= '0' && c <= '9')
                v |= unsigned(c - '0');
            else if (c >= 'a' && c <= 'f')
                v |= unsigned(c - 'a' + 10);
            else
                return false;
        }
        value = int(v);
        return true;
    };
    while (p < text.size()) {
        if (text[p] == ' ') {
            ++p;
            continue;
        }
        int first = 0, last = 0;
        if (!hexByte(first))
            return false;
        last = first;
        // A range needs '-' directly after the first byte; "01 -20" fails on the '-'.
        if (p < text.size() && text[p] == '-') {
            ++p;
            if (!hexByte(last) || last < first)
                return false;
        }
        for (int b = first; b <= last; ++b)
            bytes += static_cast<char>(b);
    }
    return true;
}

struct Tokenizer
{
    CompiledRules rules;
};

// Null is written first, so any failed return leaves no tokenizer behind.
int tokenizerCreate(void *, const char **azArg, int nArg, Fts5Tokenizer **out)
{
    *out = nullptr;
    std::string separators, words;
    std::vector<std::string> stops;
    try {
        // FTS5 passes the arguments as key, value pairs; an odd count or an unknown key fails the
        // index's creation.
        for (int i = 0; i < nArg; i += 2) {
            if (i + 1 >= nArg)
                return SQLITE_ERROR;
            const std::string_view key = azArg[i];
            // Each value passes through cp1252::fromUtf8Html before it is parsed, so the rules are
            // read in the same byte form the walk classes text by.
            const std::string value = cp1252::fromUtf8Html(azArg[i + 1]);
            if (key == "separators") {
                if (!decodeByteSet(value, separators))
                    return SQLITE_ERROR;
            } else if (key == "words") {
                if (!decodeByteSet(value, words))
                    return SQLITE_ERROR;
            } else if (key == "stopwords") {
                stops = splitAtBlanks(value);
            } else {
                return SQLITE_ERROR;
            }
        }
        *out = reinterpret_cast<Fts5Tokenizer *>(new Tokenizer{CompiledRules(separators, words, stops)});
        return SQLITE_OK;
    } catch (...) {
        // Exceptions must not cross SQLite's C callbacks; any one, bad_alloc included, is reported
        // as out of memory.
        return SQLITE_NOMEM;
    }
}

void tokenizerDelete(Fts5Tokenizer *t)
{
    delete reinterpret_cast<Tokenizer *>(t);
}

// The flags and locale arguments are ignored, so documents and queries are split alike.
int tokenizerTokenize(Fts5Tokenizer *t, void *ctx, int, const char *text, int size,
                      int (*xToken)(void *, int, const char *, int, int, int))
{
    const auto *tok = reinterpret_cast<const Tokenizer *>(t);
    try {
        return forEachWord(tok->rules, std::string_view(text, static_cast<size_t>(size)),
                           [&](const std::string &word, size_t start, size_t end) {
                               // Tokens go back to FTS5 in UTF-8, with the offsets of their span
                               // in the original text.
                               const std::string utf8 = cp1252::toUtf8(word);
                               return xToken(ctx, 0, utf8.data(), static_cast<int>(utf8.size()),
                                             static_cast<int>(start), static_cast<int>(end));
                           });
    } catch (...) {
        return SQLITE_NOMEM;
    }
}

} // namespace

std::vector<std::string> textIndexWords(const TextIndexRules &rules, std::string_view text)
{
    const CompiledRules compiled(rules.separators, rules.wordChars, rules.stopWords);
    std::vector<std::string> out;
    // The Windows-1252 input is converted to UTF-8 first, so it takes the same decoding path as
    // the tokenizer's input.
    forEachWord(compiled, cp1252::toUtf8(text), [&](const std::string &word, size_t, size_t) {
        out.push_back(word);
        return SQLITE_OK;
    });
    return out;
}

std::string textIndexTokenizeOption(const TextIndexRules &rules)
{
    std::string stops;
    // Stop words are written as given, one space apart; they are folded only when compiled.
    for (const auto &w : rules.stopWords)
        stops += (stops.empty() ? "" : " ") + w;
    return std::string(kTextIndexTokenizerName) + " separators '" + encodeByteSet(rules.separators) + "' words '"
           + encodeByteSet(rules.wordChars) + "' stopwords '" + stops + "'";
}

fts5_tokenizer *textIndexTokenizer()
{
    // A function-local static outlives every connection that registers it; the order is xCreate,
    // xDelete, xTokenize.
    static fts5_tokenizer tokenizer = {tokenizerCreate, tokenizerDelete, tokenizerTokenize};
    return &tokenizer;
}
