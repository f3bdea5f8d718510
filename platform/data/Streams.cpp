/*
 * Moves bytes and tagged values through streams, and keeps a program-wide list of class references
 * by name. TWriter puts a tag byte before each typed value and TReader checks it before reading
 * the payload, so values must be read back in the order and kinds they were written. Both go
 * through ReadBuffer and WriteBuffer, which turn a short transfer into an exception. Raw bytes
 * carry neither tag nor length, so their reader must already know the count.
 */
#include "platform/data/Streams.h"

#include "platform/ByteOrder.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

// Tag bytes of the values.
constexpr std::uint8_t tagInteger = 0x01;
constexpr std::uint8_t tagString = 0x02;
constexpr std::uint8_t tagExtended = 0x03;
constexpr std::uint8_t tagDate = 0x04;

// 8 bytes of mantissa and 2 of sign and exponent.
constexpr std::size_t extendedBytes = 10;

// The 10-byte extended format (64-bit mantissa with its leading bit, 15-bit
// biased exponent, sign), built arithmetically so that it is the same on
// every processor whatever its long double is.
void encodeExtended(long double value, std::uint8_t* out)
{
    std::uint64_t mantissa = 0;
    // signbit, unlike a comparison with zero, keeps the sign of -0.0.
    std::uint16_t signExponent = std::signbit(value) ? 0x8000 : 0;
    if (std::isnan(value)) {
        signExponent |= 0x7FFF;
        mantissa = 0xC000000000000000ull;
    } else if (std::isinf(value)) {
        signExponent |= 0x7FFF;
        mantissa = 0x8000000000000000ull;
    } else if (value != 0.0L) {
        int exponent = 0;
        const long double fraction = std::frexp(std::fabs(value), &exponent); // [0.5, 1)
        // frexp gives a fraction in [0.5, 1) where the format counts from 1, hence the 1 taken
        // off. For 1.0, which is 0.5 * 2^1, biased is 16383 and the mantissa 0x8000000000000000.
        int biased = exponent - 1 + 16383;
        long double scaled = std::ldexp(fraction, 64);
        if (biased <= 0) {
            // Below the normal range: the mantissa loses its leading bit.
            scaled = std::ldexp(scaled, biased - 1);
            // Field 0 has the same weight as field 1, so a biased value of 0 was shifted by one
            // bit and one of -3 by four.
            biased = 0;
        }
        // Too large for the format: stored as infinity, with the sign kept.
        if (biased >= 0x7FFF) {
            signExponent |= 0x7FFF;
            mantissa = 0x8000000000000000ull;
        } else {
            // A long double with more than 64 mantissa bits can round up to 2^64, which does not
            // fit the integer, so it is held at the largest mantissa.
            mantissa = static_cast<std::uint64_t>(std::min(std::nearbyint(scaled), 18446744073709551615.0L));
            signExponent |= static_cast<std::uint16_t>(biased);
        }
    }
    StoreLittleEndian(out, mantissa);
    StoreLittleEndian(out + 8, signExponent);
}

long double decodeExtended(const std::uint8_t* in)
{
    const auto mantissa = LoadLittleEndian<std::uint64_t>(in);
    const auto signExponent = LoadLittleEndian<std::uint16_t>(in + 8);
    const bool negative = (signExponent & 0x8000) != 0;
    const int biased = signExponent & 0x7FFF;
    long double value = 0.0L;
    if (biased == 0x7FFF) {
        // The shift drops the leading bit, so only the fraction decides: 0x8000000000000000 is
        // infinity, 0xC000000000000000 is NaN.
        value = (mantissa << 1) == 0 ? std::numeric_limits<long double>::infinity()
                                     : std::numeric_limits<long double>::quiet_NaN();
    } else {
        // The mantissa is taken as a whole number, hence the further 63. For 1.0 the exponent is
        // 16383 - 16383 - 63 = -63, and 2^63 * 2^-63 gives 1.
        const int exponent = (biased == 0 ? 1 : biased) - 16383 - 63;
        value = std::ldexp(static_cast<long double>(mantissa), exponent);
    }
    return negative ? -value : value;
}

struct ClassList {
    std::vector<TPersistentClass> classes;
};

ClassList& classList()
{
    // Built on the first call, so classes can be registered from static initialisers in any order.
    static ClassList list;
    return list;
}

} // namespace

void TStream::ReadBuffer(void* buffer, std::size_t count)
{
    if (count != 0 && Read(buffer, count) != count)
        throw EReadError("Error de lectura: el flujo de datos termina antes de tiempo");
}

void TStream::WriteBuffer(const void* buffer, std::size_t count)
{
    // A zero count never reaches Write, so the null data of an empty string_view does no harm.
    if (count != 0 && Write(buffer, count) != count)
        throw EWriteError("Error de escritura en el flujo de datos");
}

std::size_t TMemoryStream::Read(void* buffer, std::size_t count)
{
    // The position may lie past the end; without this test the unsigned subtraction would wrap.
    const std::size_t available = position_ < bytes_.size() ? bytes_.size() - position_ : 0;
    const std::size_t n = std::min(count, available);
    if (n != 0)
        std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += n;
    return n;
}

std::size_t TMemoryStream::Write(const void* buffer, std::size_t count)
{
    if (count == 0)
        return 0;
    // Writing past the end fills the gap with zeros: with 3 bytes held, 2 written at position 5
    // make 7, and bytes 3 and 4 are zero.
    if (position_ + count > bytes_.size())
        bytes_.resize(position_ + count);
    std::memcpy(bytes_.data() + position_, buffer, count);
    position_ += count;
    return count;
}

void TMemoryStream::SetPosition(std::int64_t position)
{
    // A negative position becomes 0, while one past the end is kept and matters only to the next
    // Read or Write.
    position_ = position < 0 ? 0 : static_cast<std::size_t>(position);
}

void TMemoryStream::SetBytes(std::string bytes)
{
    bytes_ = std::move(bytes);
    position_ = 0;
}

bool TClassInfo::InheritsFrom(const TClassInfo& other) const
{
    // Classes are compared by address, which works because each has a single static TClassInfo. A
    // class inherits from itself.
    for (const TClassInfo* c = this; c != nullptr; c = c->Parent) {
        if (c == &other)
            return true;
    }
    return false;
}

void RegisterClass(TPersistentClass aClass)
{
    if (aClass == nullptr)
        return;
    // The lookup ignores case, so two classes whose names differ only in case also collide.
    if (const TPersistentClass known = GetClass(aClass->Name)) {
        if (known == aClass)
            return;
        throw EFilerError(std::string("Ya existe una clase llamada ") + aClass->Name);
    }
    classList().classes.push_back(aClass);
}

TPersistentClass GetClass(std::string_view name)
{
    for (const TPersistentClass c : classList().classes) {
        if (SameText(c->Name, name))
            return c;
    }
    return nullptr;
}

TPersistentClass FindClass(std::string_view name)
{
    const TPersistentClass found = GetClass(name);
    if (found == nullptr)
        throw EFilerError("Clase " + std::string(name) + " no encontrada");
    return found;
}

void UnRegisterAllClasses()
{
    classList().classes.clear();
}

void TWriter::WriteInteger(std::int32_t value)
{
    // The tag fills byte 0 and the value the other four: 258 is written as 01 02 01 00 00.
    std::uint8_t bytes[5] = {tagInteger};
    StoreLittleEndian(bytes + 1, value);
    stream_.WriteBuffer(bytes, sizeof bytes);
}

void TWriter::WriteString(std::string_view value)
{
    // The length field has 32 bits; checking before the header goes out leaves the stream
    // untouched on failure.
    if (value.size() > std::numeric_limits<std::uint32_t>::max())
        throw EWriteError("Texto demasiado largo para el flujo de datos");
    std::uint8_t header[5] = {tagString};
    StoreLittleEndian(header + 1, static_cast<std::uint32_t>(value.size()));
    // "Ana" becomes 02 03 00 00 00 and then its three bytes.
    stream_.WriteBuffer(header, sizeof header);
    stream_.WriteBuffer(value.data(), value.size());
}

void TWriter::WriteFloat(long double value)
{
    std::uint8_t bytes[1 + extendedBytes] = {tagExtended};
    encodeExtended(value, bytes + 1);
    stream_.WriteBuffer(bytes, sizeof bytes);
}

void TWriter::WriteDate(double value)
{
    std::uint8_t bytes[9] = {tagDate};
    StoreLittleEndian(bytes + 1, value);
    stream_.WriteBuffer(bytes, sizeof bytes);
}

void TWriter::Write(const void* buffer, std::size_t count)
{
    stream_.WriteBuffer(buffer, count);
}

void TReader::readTag(std::uint8_t expected)
{
    std::uint8_t tag = 0;
    stream_.ReadBuffer(&tag, 1);
    // The tag has been consumed by now, so a caller wanting to try another kind must first move
    // the stream back one byte.
    if (tag != expected)
        throw EReadError("Valor de propiedad no válido en el flujo de datos");
}

std::int32_t TReader::ReadInteger()
{
    readTag(tagInteger);
    std::uint8_t bytes[4];
    stream_.ReadBuffer(bytes, sizeof bytes);
    return LoadLittleEndian<std::int32_t>(bytes);
}

std::string TReader::ReadString()
{
    readTag(tagString);
    std::uint8_t header[4];
    stream_.ReadBuffer(header, sizeof header);
    const auto length = LoadLittleEndian<std::uint32_t>(header);
    // A length beyond what the stream still holds is a damaged stream: check
    // before allocating anything for it.
    if (static_cast<std::int64_t>(length) > stream_.Remaining())
        throw EReadError("Error de lectura: el flujo de datos termina antes de tiempo");
    std::string value(static_cast<std::size_t>(length), '\0');
    stream_.ReadBuffer(value.data(), value.size());
    return value;
}

long double TReader::ReadFloat()
{
    readTag(tagExtended);
    std::uint8_t bytes[extendedBytes];
    stream_.ReadBuffer(bytes, sizeof bytes);
    return decodeExtended(bytes);
}

double TReader::ReadDate()
{
    readTag(tagDate);
    std::uint8_t bytes[8];
    stream_.ReadBuffer(bytes, sizeof bytes);
    return LoadLittleEndian<double>(bytes);
}

void TReader::Read(void* buffer, std::size_t count)
{
    stream_.ReadBuffer(buffer, count);
}
