#pragma once

#include "platform/text/DateTime.h"
#include "typedfields/uodat.h"
#include "typedfields/uodat_make.h"

#include <cstdint>
#include <memory>
#include <string>

// A date-time in 8 bytes (a double of days since 1899-12-30). The value 0
// is blank. The bounds minimo and maximo are kept and persisted; nothing
// checks a value against them. Default mask "c".
class TFecha : public TODAT {
    GD_PERSISTENT_CLASS(TFecha, TODAT)

public:
    static std::unique_ptr<TFecha> Create(const std::string& idName, TDateTime minimo, TDateTime maximo,
                                          std::uint32_t Options);
    static std::unique_ptr<TFecha> CreateFromReader(TReader& reader);

    // TODAT's description, then minimo and maximo as dates.
    void store(TWriter& writer) override;

    // A new TFecha from the name, bounds and options only (mask "c").
    std::unique_ptr<TODAT> Clone() override;
    bool BlankInt() override;
    void Blank() override;
    bool IsBlank() override;
    std::string GTex() override;
    std::string GTexMask(const std::string& mask) override;
    // A value that is not a number (or a stored one that is not) stores 0
    // and counts as a change.
    bool SetValInt(const Variant& value) override;
    Variant GetVal() override;
    // Null for 0, else the value as a double.
    void DataToField() override;
    void SetMascara(const std::string& mask) override;
    // "yyyy-mm-ddThh:nn:ss+01:00"; no element for 0.
    std::string ToXml() override;
    // Reads "yyyy-mm-dd[Thh:nn:ss[+zone]]"; a text that does not read blanks
    // the field, an empty text changes nothing.
    void FromXml(const std::string& text) override;
    std::string ToEsquemaXML() override;

    TDateTime minimo = 0.0;
    TDateTime maximo = 0.0;

protected:
    friend struct FieldMaker<TFecha>;
    TFecha() = default;
    void InitCreate(const std::string& idName, TDateTime minimo, TDateTime maximo, std::uint32_t Options);
    void InitFromReader(TReader& reader);
};

// A time of day in 8 bytes (a date-time double); midnight (0) is blank.
// Made with TODAT's arguments; default mask "hh:nn:ss". Keeps TODAT's
// Clone (a plain TODAT) and blanking (which leaves the value).
class TTime : public TODAT {
    GD_PERSISTENT_CLASS(TTime, TODAT)

public:
    // TODAT.Create on this class; the record must give it Size 8.
    static std::unique_ptr<TTime> Create(const std::string& idName, std::int32_t Size, std::uint32_t Options,
                                         std::int32_t VarTipo);
    static std::unique_ptr<TTime> CreateFromReader(TReader& reader);

    bool IsBlank() override;
    std::string GTex() override;
    std::string GTexMask(const std::string& mask) override;
    // A value or stored value that is not a number raises EInvalidOp.
    bool SetValInt(const Variant& value) override;
    Variant GetVal() override;
    // Null when blank, else the date variant.
    void DataToField() override;
    void SetMascara(const std::string& mask) override;
    // "hh:nn:ss+01:00", also for midnight.
    std::string ToXml() override;
    // Reads "hh:nn:ss[+zone]"; a text that does not read keeps the value.
    void FromXml(const std::string& text) override;
    std::string ToEsquemaXML() override;

protected:
    friend struct FieldMaker<TTime>;
    TTime() = default;
};

std::unique_ptr<TitemAbstract> LoadFecha(TReader& reader);
std::unique_ptr<TitemAbstract> LoadTime(TReader& reader);
