/*
 * Encodes and decodes the tagged values of drop packages. The writer appends each value to one
 * growing byte string and picks the tag from the value: the narrowest integer width, a short or
 * long length, or UTF-8 text. The reader walks a borrowed view with a cursor, and every read goes
 * through take, which checks the count against the remaining bytes before moving on. Multi-byte
 * fields are copied with memcpy in machine order, which the static_assert pins to little-endian.
 * Two free functions convert between QDateTime and days counted from 30 December 1899.
 */
#include "foundation/PackageValues.h"

#include "platform/text/Cp1252.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

static_assert(std::endian::native == std::endian::little, "package values are little-endian and copied as they are");

namespace {

constexpr double kMsPerDay = 86400000.0;
const QDate kDayZero(1899, 12, 30);

} // namespace

void PackageValueWriter::put(const void *data, size_t size)
{
    m_out.append(static_cast<const char *>(data), size);
}

void PackageValueWriter::writeInteger(int32_t value)
{
    // Ranges are tried from narrow to wide: 100 is written as Int8 (2 bytes in all), 1000 as Int16
    // (3 bytes), 70000 as Int32 (5 bytes).
    if (value >= std::numeric_limits<int8_t>::min() && value <= std::numeric_limits<int8_t>::max()) {
        const uint8_t out[2] = {uint8_t(ValueTag::Int8), uint8_t(int8_t(value))};
        put(out, 2);
    } else if (value >= std::numeric_limits<int16_t>::min() && value <= std::numeric_limits<int16_t>::max()) {
        const int16_t v = int16_t(value);
        m_out += char(ValueTag::Int16);
        put(&v, 2);
    } else {
        m_out += char(ValueTag::Int32);
        put(&value, 4);
    }
}

void PackageValueWriter::writeString(std::string_view text)
{
    // A single byte of 128 or more switches the whole string to UTF-8. The stored length then
    // counts UTF-8 bytes, so it can exceed the input length.
    const bool plain = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 128; });
    const std::string utf8 = plain ? std::string() : cp1252::toUtf8(text);
    const std::string_view bytes = plain ? text : std::string_view(utf8);
    // The length must fit a non-negative int32, the same range readLength accepts back.
    if (bytes.size() > uint32_t(std::numeric_limits<int32_t>::max()))
        throw std::length_error("text too long for a package value");
    const uint32_t length = uint32_t(bytes.size());
    if (!plain) {
        m_out += char(ValueTag::Utf8String);
        put(&length, 4);
    } else if (length <= 255) {
        m_out += char(ValueTag::String);
        m_out += char(uint8_t(length));
    } else {
        m_out += char(ValueTag::LString);
        put(&length, 4);
    }
    put(bytes.data(), bytes.size());
}

void PackageValueWriter::writeDate(double days)
{
    m_out += char(ValueTag::Date);
    put(&days, 8);
}

void PackageValueWriter::writeRaw(std::string_view bytes)
{
    put(bytes.data(), bytes.size());
}

const char *PackageValueReader::take(uint64_t count)
{
    // The check runs before any memory is touched, so a corrupt length such as 0x7FFFFFFF throws
    // instead of reading past the view; m_pos never exceeds m_data.size().
    if (count > remaining())
        throw PackageReadError("package value runs past the end of the data");
    const char *p = m_data.data() + m_pos;
    m_pos += size_t(count);
    return p;
}

template<typename T>
T PackageValueReader::readLittleEndian()
{
    // memcpy reads from any offset, since the view's bytes carry no alignment.
    T v;
    std::memcpy(&v, take(sizeof v), sizeof v);
    return v;
}

uint8_t PackageValueReader::readTag()
{
    return readLittleEndian<uint8_t>();
}

uint32_t PackageValueReader::readLength()
{
    // Lengths are stored signed; one with the top bit set reads as negative and is rejected, so
    // the result is at most INT32_MAX.
    const int32_t n = readLittleEndian<int32_t>();
    if (n < 0)
        throw PackageReadError("negative length in a package value");
    return uint32_t(n);
}

int32_t PackageValueReader::readInteger()
{
    switch (ValueTag(readTag())) {
    case ValueTag::Int8:
        return readLittleEndian<int8_t>();
    case ValueTag::Int16:
        return readLittleEndian<int16_t>();
    case ValueTag::Int32:
        return readLittleEndian<int32_t>();
    default:
        throw PackageReadError("package value is not an integer");
    }
}

std::string PackageValueReader::readString()
{
    switch (ValueTag(readTag())) {
    case ValueTag::String: {
        const uint8_t n = readLittleEndian<uint8_t>();
        // The one-byte count limits this form to 255 bytes; take still checks that they are
        // present.
        return std::string(take(n), n);
    }
    case ValueTag::LString: {
        const uint32_t n = readLength();
        return std::string(take(n), n);
    }
    case ValueTag::Utf8String: {
        const uint32_t n = readLength();
        return cp1252::fromUtf8Html(std::string_view(take(n), n));
    }
    case ValueTag::WString: {
        const uint32_t units = readLength();
        // Doubling the unit count in 64 bits keeps a huge count from wrapping before take checks
        // it.
        const char *p = take(uint64_t(units) * 2);
        // The QString is filled directly from the stored UTF-16 units, which matches its own
        // layout on a little-endian machine.
        QString text(qsizetype(units), Qt::Uninitialized);
        std::memcpy(text.data(), p, size_t(units) * 2);
        return cp1252::fromUnicode(text);
    }
    default:
        throw PackageReadError("package value is not a text");
    }
}

double PackageValueReader::readDate()
{
    // Remembers where the tag began, so an integer tag can be read again from its start by
    // readInteger.
    const size_t start = m_pos;
    switch (ValueTag(readTag())) {
    case ValueTag::Date: {
        const double d = readLittleEndian<double>();
        // NaN or infinity reads as 0, day zero itself.
        return std::isfinite(d) ? d : 0.0;
    }
    case ValueTag::Int64:
        return double(readLittleEndian<int64_t>());
    case ValueTag::Int8:
    case ValueTag::Int16:
    case ValueTag::Int32:
        m_pos = start;
        return readInteger();
    default:
        throw PackageReadError("package value is not a date");
    }
}

std::string_view PackageValueReader::readRaw(int64_t count)
{
    // A negative count would become a huge unsigned one, so it is rejected before take.
    if (count < 0)
        throw PackageReadError("negative length in a package");
    return std::string_view(take(uint64_t(count)), size_t(count));
}

double dateTimeToDays(const QDateTime &value)
{
    if (!value.isValid())
        return 0.0;
    // Converts to local time first, so the day number and the fraction describe the local wall
    // clock.
    const QDateTime local = value.toLocalTime();
    const double days = double(kDayZero.daysTo(local.date()));
    const double fraction = local.time().msecsSinceStartOfDay() / kMsPerDay;
    // Before day zero the whole part counts back while the fraction still
    // counts forward from midnight: -1.25 is 29 December 1899, 06:00.
    return days >= 0 ? days + fraction : days - fraction;
}

QDateTime daysToDateTime(double days)
{
    // QDate holds about ±2^37 days; far beyond any real date.
    if (!std::isfinite(days) || std::fabs(days) > 1e11)
        return {};
    // trunc keeps the sign: -1.25 splits into whole -1 and a fraction of 0.25, counted forward
    // from midnight as dateTimeToDays stores it.
    const double whole = std::trunc(days);
    // Rounding to the millisecond can reach a full day: 0.9999999999 × 86400000 rounds to
    // 86400000, which becomes the next midnight below.
    auto ms = static_cast<int64_t>(std::llround(std::fabs(days - whole) * kMsPerDay));
    qint64 dayCount = static_cast<qint64>(whole);
    if (ms >= static_cast<int64_t>(kMsPerDay)) { // rounded up to the next midnight
        ms = 0;
        ++dayCount; // the time of day counts forward, also before day zero
    }
    // addDays can still land outside QDate's range; the result is then an invalid QDateTime.
    const QDate date = kDayZero.addDays(dayCount);
    if (!date.isValid())
        return {};
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(int(ms)));
}
