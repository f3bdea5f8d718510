#pragma once

#include "platform/ByteOrder.h"
#include "platform/data/Streams.h"
#include "platform/text/FormatSettings.h"
#include "support/FormatSettingsScope.h"
#include "typedfields/Access.h"
#include "typedfields/uodat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The two locales every table of cases runs under: one writes decimals
// after a point (with "-" between date parts and "." between time parts,
// so fixed XML texts show they do not follow the locale), the other after a
// comma (the Spanish conventions).
struct LocaleCase {
    std::string name;
    TFormatSettings settings;
};

inline void PrintTo(const LocaleCase& c, std::ostream* os)
{
    *os << c.name << " (thousands '" << c.settings.ThousandSeparator << "', decimals '" << c.settings.DecimalSeparator
        << "', dates " << c.settings.ShortDateFormat << ")";
}

inline LocaleCase PointLocale()
{
    TFormatSettings settings;
    settings.ShortDateFormat = "mm/dd/yyyy";
    settings.LongTimeFormat = "hh:nn:ss";
    settings.DateSeparator = '-';
    settings.TimeSeparator = '.';
    settings.ThousandSeparator = ',';
    settings.DecimalSeparator = '.';
    return {"Point", settings};
}

inline LocaleCase CommaLocale()
{
    return {"Comma", FormatSettingsScope::Spanish()};
}

// A fixture run once per locale; the locale is set for the whole test.
class LocaleTest : public ::testing::TestWithParam<LocaleCase> {
protected:
    const TFormatSettings& Locale() const { return GetParam().settings; }

    // A number text written with "," for thousands and "." for decimals,
    // in the separators of the running locale.
    std::string L(std::string_view english) const
    {
        std::string text(english);
        for (char& c : text) {
            if (c == ',')
                c = Locale().ThousandSeparator;
            else if (c == '.')
                c = Locale().DecimalSeparator;
        }
        return text;
    }

    FormatSettingsScope scope_{GetParam().settings};
};

#define GD_LOCALE_SUITE(Suite)                                                                                         \
    INSTANTIATE_TEST_SUITE_P(Locales, Suite, ::testing::Values(PointLocale(), CommaLocale()),                          \
                             [](const ::testing::TestParamInfo<LocaleCase>& info) { return info.param.name; })

// A field's bytes inside a buffer with guard bytes on both sides, so a test
// sees any write outside them.
class GuardedBytes {
public:
    static constexpr std::size_t guard = 8;
    static constexpr std::uint8_t guardByte = 0xA5;

    explicit GuardedBytes(std::size_t size, std::uint8_t fill = 0) : buffer_(size + 2 * guard, guardByte)
    {
        std::fill(buffer_.begin() + guard, buffer_.end() - guard, fill);
    }

    std::uint8_t* Data() { return buffer_.data() + guard; }
    std::size_t Size() const { return buffer_.size() - 2 * guard; }
    std::string Bytes() const { return std::string(reinterpret_cast<const char*>(buffer_.data() + guard), Size()); }
    void SetBytes(const std::string& bytes) { std::copy(bytes.begin(), bytes.end(), buffer_.begin() + guard); }
    bool GuardsIntact() const
    {
        for (std::size_t i = 0; i < guard; ++i) {
            if (buffer_[i] != guardByte || buffer_[buffer_.size() - 1 - i] != guardByte)
                return false;
        }
        return true;
    }

private:
    std::vector<std::uint8_t> buffer_;
};

// A typed field bound to its own guarded bytes.
template <class Field> struct Bound {
    explicit Bound(std::unique_ptr<Field> made, std::uint8_t fill = 0)
        : field(std::move(made)), bytes(static_cast<std::size_t>(std::max(field->Size, 0)), fill)
    {
        field->SetData(bytes.Data());
    }
    Field* operator->() { return field.get(); }

    std::unique_ptr<Field> field;
    GuardedBytes bytes;
};

template <class Field> Bound<Field> Bind(std::unique_ptr<Field> field, std::uint8_t fill = 0)
{
    return Bound<Field>(std::move(field), fill);
}

// A typed field bound to its own guarded bytes, which first hold value.
template <class Field, class T> Bound<Field> Holding(std::unique_ptr<Field> made, T value)
{
    Bound<Field> field(std::move(made));
    StoreLittleEndian(field.bytes.Data(), value);
    return field;
}

// The little-endian value at the start of the bytes.
template <class T> T StoredAs(const GuardedBytes& bytes)
{
    return LoadLittleEndian<T>(reinterpret_cast<const std::uint8_t*>(bytes.Bytes().data()));
}

// What store writes.
inline std::string StoreOf(TitemAbstract& item)
{
    TMemoryStream stream;
    TWriter writer(stream);
    item.store(writer);
    return stream.Bytes();
}

// Bytes from a list of values 0..255.
inline std::string BytesOf(std::initializer_list<int> values)
{
    std::string bytes;
    for (int v : values)
        bytes += static_cast<char>(v);
    return bytes;
}

// A record descriptor whose fields are bound to one guarded buffer, with a
// count of the Changed calls each field reported (through OnModified).
class TestRecord {
public:
    explicit TestRecord(std::string name = "CLIENTES") : access(std::move(name)) {}

    template <class F> F* Add(std::unique_ptr<F> field)
    {
        F* raw = field.get();
        raw->OnModified = [this, raw](TObject*) { ++changes[raw]; };
        access.AddField(std::move(field));
        return raw;
    }
    // Binds every field in record order to a new buffer of the record's size.
    void Bind(std::uint8_t fill = 0)
    {
        bytes = std::make_unique<GuardedBytes>(static_cast<std::size_t>(access.RecordSize()), fill);
        access.Bind(bytes->Data());
    }
    int ChangesOf(TODAT* field) { return changes[field]; }

    TAccess access;
    std::unique_ptr<GuardedBytes> bytes;
    std::map<TODAT*, int> changes;
};
