#pragma once
// The tagged value stream of binary drop packages: each value starts with a
// one-byte tag that says its kind and size, little-endian throughout. The
// format is the one of the object streams of Pascal class libraries (Free
// Pascal's TWriter and TReader read and write it too), so packages written by
// older releases of the program keep loading.
//
// Reading treats every byte as untrusted: a length or count is checked against
// the bytes that remain before anything is copied, so a truncated or corrupted
// package is a read error, never a large allocation or a read past the end.
#include <QDateTime>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

enum class ValueTag : uint8_t {
    Int8 = 2,
    Int16 = 3,
    Int32 = 4,
    String = 6,      // up to 255 bytes, 1-byte length
    LString = 12,    // 4-byte length
    Date = 17,       // 8-byte IEEE double
    WString = 18,    // 4-byte count of UTF-16 code units (read only)
    Int64 = 19,      // read only, as a date
    Utf8String = 20, // 4-byte byte count
};

class PackageReadError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class PackageValueWriter
{
public:
    // The smallest of the three integer tags that holds the value.
    void writeInteger(int32_t value);
    // Windows-1252 text: plain ASCII goes as its bytes; text with any byte
    // above 127 goes as UTF-8, so a reader on another code page still gets
    // the same characters.
    void writeString(std::string_view text);
    void writeDate(double days);
    // Bytes without a tag.
    void writeRaw(std::string_view bytes);

    const std::string &bytes() const { return m_out; }
    std::string take() { return std::move(m_out); }

private:
    void put(const void *data, size_t size);

    std::string m_out;
};

class PackageValueReader
{
public:
    explicit PackageValueReader(std::string_view data)
        : m_data(data)
    {}

    // Each throws PackageReadError on a tag of the wrong kind, a negative
    // length or the end of the data inside the value.
    int32_t readInteger();
    // Tags 6, 12, 18 and 20; wide and UTF-8 text comes back as Windows-1252,
    // with "&#N;" for a character the code page lacks.
    std::string readString();
    // A date value, or an integer counting whole days. A date that is not a
    // finite number reads as 0.
    double readDate();
    std::string_view readRaw(int64_t count);

    size_t remaining() const { return m_data.size() - m_pos; }

private:
    uint8_t readTag();
    const char *take(uint64_t count);
    template<typename T>
    T readLittleEndian();
    uint32_t readLength();

    std::string_view m_data;
    size_t m_pos = 0;
};

// Date-times as days since 30 December 1899 with the time of day as the
// fraction, in local time: the form packages store them in.
double dateTimeToDays(const QDateTime &value);
// An invalid QDateTime for a value that is no date (not finite, or out of
// QDateTime's range).
QDateTime daysToDateTime(double days);
