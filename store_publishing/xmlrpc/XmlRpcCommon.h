#pragma once
// Text conversions shared by the XML-RPC values, the request writer and the
// response parser. Every text is a Windows-1252 byte string, characters the
// code page lacks carried as "&#N;". The wire is met at two edges only: the
// writer makes UTF-8 (XmlRpcWriter.cpp) and the scanner reads the encoding an
// answer declares (XmlScanner).
#include <cstdint>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <string_view>

class QDateTime;

// A text that does not convert to the value its type asks for (an "int" that
// is not a number, a malformed date).
class RpcConvertError : public std::invalid_argument
{
public:
    using std::invalid_argument::invalid_argument;
};

// A calendar date and a time of day to the second, without a time zone: the
// blog APIs send their dates that way.
struct RpcDateTime
{
    int year = 1899;
    int month = 12;
    int day = 30;
    int hour = 0;
    int minute = 0;
    int second = 0;

    bool isValid() const;
    // The same date and time of day; `toQDateTime` takes them as local time.
    QDateTime toQDateTime() const;

    friend bool operator==(const RpcDateTime &, const RpcDateTime &) = default;
};

// Replaces & < > " ' by their named entities, "&" first.
std::string xmlEncode(std::string_view text);
// Replaces the five named entities by their characters, "&amp;" last, so
// "&amp;lt;" gives "&lt;". Numeric references and other entities stay.
std::string xmlDecode(std::string_view text);

// "yyyymmddThh:mm:ss", 17 characters.
std::string dateTimeToIso8601(const RpcDateTime &dt);
// Every "-" removed, then the fixed positions of "yyyymmddThh:mm:ss"; anything
// after the seconds (a time zone, a fraction) is ignored. Throws
// RpcConvertError for a short text, a field that is no number or a date or
// time that does not exist.
RpcDateTime iso8601ToDateTime(std::string_view text);

// Standard Base64 (RFC 2045 alphabet, "=" padding), lines of 76 characters
// separated by CR LF, none after the last line.
std::string encodeBase64(std::string_view bytes);
// Characters outside the alphabet (line breaks, blanks, "=") are skipped; a
// final group of 3 gives 2 bytes, of 2 gives 1 byte, of 1 gives nothing.
std::string decodeBase64(std::string_view text);

// The whole stream from its start, as bytes.
std::string streamToText(std::istream &stream);
// The bytes written at the stream's current position.
void textToStream(std::string_view text, std::ostream &stream);

// Wire forms of numbers and booleans, independent of the C locale (Qt sets
// the user's locale at start-up, and a comma-decimal locale must not leak into
// a request).
// At most 15 significant digits; fixed notation unless the value needs more
// than 15 digits before the point or is below 0.00001, then "1.5E-6".
std::string floatToText(double value);
// Throw RpcConvertError for a text that does not convert.
double textToFloat(std::string_view text);
// Integers are decimal (an optional sign and digits, blanks around them); a
// number out of the 32-bit range is an error, never wrapped.
int32_t textToInteger(std::string_view text);
// An "i8" value: its decimal text, checked to be a 64-bit integer and written
// without sign "+" or leading zeros.
std::string int64Text(std::string_view text);
// A number (0 is false, anything else true) or "true"/"false" in any case.
bool textToBoolean(std::string_view text);
