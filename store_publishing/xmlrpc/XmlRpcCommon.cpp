/*
 * Converts between the values XML-RPC carries and their wire text: entity escaping and unescaping,
 * the date form, Base64, numbers and booleans, plus whole-stream reads and writes. The functions
 * keep no state and do not depend on one another's order. The conversions that read wire text
 * throw RpcConvertError with the given text quoted, so a caller can report it as received. Number
 * texts go through std::to_chars and std::from_chars, which do not consult the C locale.
 */
#include "store_publishing/xmlrpc/XmlRpcCommon.h"

#include "platform/text/StringUtils.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <istream>
#include <iterator>
#include <limits>
#include <optional>
#include <ostream>

// Besides Qt's calendar and clock checks, the year is held to 1..9999, so the two two-digit halves
// written by dateTimeToIso8601 cover it.
bool RpcDateTime::isValid() const
{
    return QDate::isValid(year, month, day) && year >= 1 && year <= 9999 && QTime::isValid(hour, minute, second);
}

QDateTime RpcDateTime::toQDateTime() const
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second));
}

std::string xmlEncode(std::string_view text)
{
    // Extra bytes each character needs; posts are long and full of markup,
    // so the output is sized first and then written in one go.
    static constexpr auto extra = [] {
        // Each entry must be one less than the length of the entity the switch below writes for
        // that byte, or the size computed in the first pass and the bytes written in the second
        // would disagree.
        std::array<uint8_t, 256> t{};
        t['&'] = 4;  // &amp;
        t['<'] = 3;  // &lt;
        t['>'] = 3;  // &gt;
        t['"'] = 5;  // &quot;
        t['\''] = 5; // &apos;
        return t;
    }();
    const auto *p = reinterpret_cast<const unsigned char *>(text.data());
    size_t size = text.size();
    // First pass: the output size. For "a<b" that is 3 + 3 = 6 bytes, giving "a&lt;b".
    for (size_t i = 0; i < text.size(); ++i)
        size += extra[p[i]];
    std::string out(size, '\0');
    char *w = out.data();
    auto put = [&w](const char *s, size_t n) {
        std::memcpy(w, s, n);
        w += n;
    };
    for (size_t i = 0; i < text.size(); ++i) {
        switch (text[i]) {
        case '&':
            put("&amp;", 5);
            break;
        case '<':
            put("&lt;", 4);
            break;
        case '>':
            put("&gt;", 4);
            break;
        case '"':
            put("&quot;", 6);
            break;
        case '\'':
            put("&apos;", 6);
            break;
        default:
            *w++ = text[i];
        }
    }
    return out;
}

// One pass gives the same text as replacing the five entities one after the
// other: no replacement character can form or break another entity.
std::string xmlDecode(std::string_view text)
{
    struct Named
    {
        std::string_view entity;
        char ch;
    };
    // At each '&' the entities are tried in turn. A match copies the text since the last match
    // plus its character, and the search resumes after the entity. An '&' that starts none of them
    // is kept, and the search goes on from the next byte. Copied text is never rescanned, so an
    // '&' produced here never joins the following bytes into a new entity.
    static constexpr Named named[] = {{"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}, {"&amp;", '&'}};
    std::string out;
    out.reserve(text.size());
    size_t start = 0;
    size_t i = text.find('&');
    while (i != std::string_view::npos) {
        size_t next = i + 1;
        for (const Named &n : named) {
            if (text.compare(i, n.entity.size(), n.entity) == 0) {
                out.append(text.substr(start, i - start));
                out += n.ch;
                next = i + n.entity.size();
                start = next;
                break;
            }
        }
        i = text.find('&', next);
    }
    out.append(text.substr(start));
    return out;
}

namespace {

// Writes the last two decimal digits of v; the year is written as its hundreds and then its rest,
// so 1899 gives "18" then "99".
void appendTwoDigits(std::string &out, int v)
{
    out += static_cast<char>('0' + v / 10 % 10);
    out += static_cast<char>('0' + v % 10);
}

} // namespace

std::string dateTimeToIso8601(const RpcDateTime &dt)
{
    std::string out;
    out.reserve(17);
    appendTwoDigits(out, dt.year / 100);
    appendTwoDigits(out, dt.year % 100);
    appendTwoDigits(out, dt.month);
    appendTwoDigits(out, dt.day);
    out += 'T';
    appendTwoDigits(out, dt.hour);
    out += ':';
    appendTwoDigits(out, dt.minute);
    out += ':';
    appendTwoDigits(out, dt.second);
    return out;
}

RpcDateTime iso8601ToDateTime(std::string_view text)
{
    std::string s;
    s.reserve(text.size());
    // Dropping every '-' puts both "yyyy-mm-dd" and "yyyymmdd" dates on the same positions. The
    // time's 'T' and colons then sit at 8, 11 and 14; they are passed over, not checked.
    for (char c : text)
        if (c != '-')
            s += c;
    const std::string quoted = "'" + std::string(text) + "' is not a valid date and time";
    // Shorter than the 17 characters of the fixed layout.
    if (s.size() < 17)
        throw RpcConvertError(quoted);
    // Each field is read by strings::toInt32 over exactly its span; a field it rejects throws with
    // the caller's original text quoted.
    auto field = [&](size_t pos, size_t len) {
        const auto v = strings::toInt32(std::string_view(s).substr(pos, len));
        if (!v)
            throw RpcConvertError(quoted);
        return *v;
    };
    RpcDateTime dt;
    dt.year = field(0, 4);
    dt.month = field(4, 2);
    dt.day = field(6, 2);
    dt.hour = field(9, 2);
    dt.minute = field(12, 2);
    dt.second = field(15, 2);
    // Fields that parse but name no real date or time, such as month 13 or second 60, are refused
    // here.
    if (!dt.isValid())
        throw RpcConvertError(quoted);
    return dt;
}

namespace {

constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<int8_t, 256> makeBase64Values()
{
    std::array<int8_t, 256> t{};
    for (auto &v : t)
        v = -1;
    for (int i = 0; i < 64; ++i)
        t[static_cast<unsigned char>(kBase64Alphabet[i])] = static_cast<int8_t>(i);
    return t;
}
constexpr std::array<int8_t, 256> kBase64Values = makeBase64Values();

} // namespace

std::string encodeBase64(std::string_view bytes)
{
    // 57 bytes are 19 groups of 3, giving 76 characters. Since i moves by 3, a CR LF lands before
    // each group that starts at a multiple of 57.
    constexpr size_t lineBytes = 57; // 76 characters
    std::string out;
    const size_t groups = (bytes.size() + 2) / 3;
    out.reserve(groups * 4 + groups * 4 / 76 * 2);
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    for (size_t i = 0; i < bytes.size(); i += 3) {
        if (i > 0 && i % lineBytes == 0)
            out += "\r\n";
        // n is the 1, 2 or 3 bytes left for this group. Missing bytes count as zero and their
        // characters become '=', so 1 byte gives two characters and "==", and 2 bytes give three
        // characters and "=".
        const size_t n = std::min<size_t>(3, bytes.size() - i);
        const uint32_t v = (uint32_t(p[i]) << 16) | (n > 1 ? uint32_t(p[i + 1]) << 8 : 0)
                           | (n > 2 ? uint32_t(p[i + 2]) : 0);
        out += kBase64Alphabet[(v >> 18) & 63];
        out += kBase64Alphabet[(v >> 12) & 63];
        out += n > 1 ? kBase64Alphabet[(v >> 6) & 63] : '=';
        out += n > 2 ? kBase64Alphabet[v & 63] : '=';
    }
    return out;
}

std::string decodeBase64(std::string_view text)
{
    std::string out;
    out.reserve(text.size() / 4 * 3 + 2);
    uint32_t acc = 0;
    int count = 0;
    // Bytes with no value, among them '=', CR and LF, are skipped, so padding and line breaks need
    // no handling of their own; every 4 values give 3 bytes.
    for (char c : text) {
        const int8_t v = kBase64Values[static_cast<unsigned char>(c)];
        if (v < 0)
            continue;
        acc = (acc << 6) | uint32_t(v);
        if (++count == 4) {
            out += static_cast<char>(acc >> 16);
            out += static_cast<char>(acc >> 8);
            out += static_cast<char>(acc);
            acc = 0;
            count = 0;
        }
    }
    // A trailing group of 3 values holds 18 bits, whose top 16 are two bytes; a group of 2 holds
    // 12 bits, whose top 8 are one byte. The low bits left over are dropped.
    if (count == 3) {
        out += static_cast<char>(acc >> 10);
        out += static_cast<char>(acc >> 2);
    } else if (count == 2) {
        out += static_cast<char>(acc >> 4);
    }
    return out;
}

std::string streamToText(std::istream &stream)
{
    // Clearing the state first lets seekg work on a stream that is already at its end or failed;
    // the whole stream is read from its start, whatever its position was.
    stream.clear();
    stream.seekg(0, std::ios::beg);
    std::string out{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    if (stream.bad())
        throw std::ios_base::failure("Stream read error");
    return out;
}

void textToStream(std::string_view text, std::ostream &stream)
{
    stream.write(text.data(), static_cast<std::streamsize>(text.size()));
    // The state is checked after the write, so a stream that had already failed also throws.
    if (!stream)
        throw std::ios_base::failure("Stream write error");
}

std::string floatToText(double value)
{
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value < 0 ? "-INF" : "INF";
    if (value == 0)
        return "0";
    // 15 significant digits, rounded, as d.dddddddddddddde±x.
    char buf[64];
    // Precision 14 gives one digit, a point, 14 more digits and an exponent: 15 significant
    // digits, rounded, e.g. 1234.5 gives "1.23450000000000e+03". The sign is taken from value
    // separately.
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, 14);
    const std::string_view sci(buf, static_cast<size_t>(res.ptr - buf));
    const size_t e = sci.find('e');
    std::string digits;
    digits += sci[0];
    // The digits without the point and with trailing zeros dropped: "12345", with exponent 3.
    digits.append(sci.substr(2, e - 2));
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    int exponent = 0;
    std::from_chars(sci.data() + e + (sci[e + 1] == '+' ? 2 : 1), sci.data() + sci.size(), exponent);

    std::string out = value < 0 ? "-" : "";
    // An exponent of 15 or more, or below -5, gives the E form: 1.5e-6 has digits "15" and
    // exponent -6, giving "1.5E-6".
    if (exponent >= 15 || exponent < -5) {
        out += digits[0];
        if (digits.size() > 1) {
            out += '.';
            out.append(digits, 1);
        }
        out += 'E';
        out += std::to_string(exponent);
    } else if (exponent < 0) {
        // An exponent of -1 to -5 gives leading zeros after the point: 0.00012 has digits "12" and
        // exponent -4, giving "0." + "000" + "12".
        out += "0.";
        out.append(static_cast<size_t>(-exponent - 1), '0');
        out += digits;
    } else {
        const auto intDigits = static_cast<size_t>(exponent) + 1;
        // The first exponent+1 digits are the integer part, padded with zeros when there are fewer
        // (1.2e3 gives "1200"); otherwise the rest follow the point (1234.5 gives "1234.5").
        if (digits.size() <= intDigits) {
            out += digits;
            out.append(intDigits - digits.size(), '0');
        } else {
            out.append(digits, 0, intDigits);
            out += '.';
            out.append(digits, intDigits);
        }
    }
    return out;
}

double textToFloat(std::string_view text)
{
    std::string s = strings::trimmed(text);
    std::string_view v = s;
    // std::from_chars takes no leading '+', so one is removed after trimming. A blank text, or one
    // with anything after the number, is refused.
    if (!v.empty() && v.front() == '+')
        v.remove_prefix(1);
    double out = 0;
    const auto res = std::from_chars(v.data(), v.data() + v.size(), out);
    if (v.empty() || res.ec != std::errc() || res.ptr != v.data() + v.size())
        throw RpcConvertError("'" + std::string(text) + "' is not a valid floating point value");
    return out;
}

namespace {

// Decimal only: an optional sign and digits, blanks around them allowed. A
// number outside the range is no number: it never wraps.
std::optional<int64_t> decimalInteger(std::string_view text, int64_t max)
{
    std::string_view v = text;
    while (!v.empty() && static_cast<unsigned char>(v.front()) <= ' ')
        v.remove_prefix(1);
    while (!v.empty() && static_cast<unsigned char>(v.back()) <= ' ')
        v.remove_suffix(1);
    bool negative = false;
    if (!v.empty() && (v.front() == '+' || v.front() == '-')) {
        negative = v.front() == '-';
        v.remove_prefix(1);
    }
    // A text with no digits after the sign, or longer than 40 characters, is refused before
    // parsing.
    if (v.empty() || v.size() > 40)
        return std::nullopt;
    uint64_t magnitude = 0;
    // The magnitude is read unsigned, so a second sign does not parse, and a magnitude beyond 64
    // bits makes from_chars fail.
    const auto res = std::from_chars(v.data(), v.data() + v.size(), magnitude, 10);
    if (res.ec != std::errc() || res.ptr != v.data() + v.size())
        return std::nullopt;
    if (negative) {
        // |min| is max + 1 for both widths used here.
        if (magnitude > static_cast<uint64_t>(max) + 1)
            return std::nullopt;
        // Computed as -(m - 1) - 1, so the lowest value is reached without negating a number above
        // max. For int32, "-2147483648" gives m = 2147483648, then -2147483647 - 1.
        return magnitude == 0 ? 0 : -static_cast<int64_t>(magnitude - 1) - 1;
    }
    if (magnitude > static_cast<uint64_t>(max))
        return std::nullopt;
    return static_cast<int64_t>(magnitude);
}

} // namespace

int32_t textToInteger(std::string_view text)
{
    // The int32 range is already checked, so the cast keeps the value; "2147483648" throws instead
    // of wrapping.
    const auto v = decimalInteger(text, std::numeric_limits<int32_t>::max());
    if (!v)
        throw RpcConvertError("'" + std::string(text) + "' is not a valid integer value");
    return static_cast<int32_t>(*v);
}

std::string int64Text(std::string_view text)
{
    const auto v = decimalInteger(text, std::numeric_limits<int64_t>::max());
    if (!v)
        throw RpcConvertError("'" + std::string(text) + "' is not a valid 64-bit integer value");
    // Written back through std::to_string, which drops a '+' and leading zeros: " +007" gives "7".
    return std::to_string(*v);
}

bool textToBoolean(std::string_view text)
{
    const std::string s = strings::trimmed(text);
    if (strings::equalsIgnoringCase(s, "true"))
        return true;
    if (strings::equalsIgnoringCase(s, "false"))
        return false;
    // Any other text must be a number: "1" and "2.5" are true, and "0" and "0.0" are false. A text
    // such as "yes" throws with the boolean message and the caller's original text.
    try {
        return textToFloat(s) != 0;
    } catch (const RpcConvertError &) {
        throw RpcConvertError("'" + std::string(text) + "' is not a valid boolean value");
    }
}
