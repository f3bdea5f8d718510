#pragma once

#include "typedfields/uodat.h"
#include "typedfields/uodat_make.h"

#include <cstdint>
#include <memory>
#include <string>

// A yes/no value in one byte: every assignment writes 0 or 1, and any byte
// other than 0 reads as true. Shown "Si"/"No", written to XML as "T"/"F".
class TBOOLEAN : public TODAT {
    GD_PERSISTENT_CLASS(TBOOLEAN, TODAT)

public:
    static std::unique_ptr<TBOOLEAN> Create(const std::string& idName, std::uint32_t Options);
    // TODAT's description; Size and VarTipo are the stream's.
    static std::unique_ptr<TBOOLEAN> CreateFromReader(TReader& reader);

    // Always a TBOOLEAN with this field's name and options, nothing else.
    std::unique_ptr<TODAT> Clone() override;
    bool BlankInt() override;
    void Blank() override;
    bool IsBlank() override;
    std::string GTex() override;
    // Only the texts "X", "Si", "S", "Yes" and "T" (exactly) are true; other
    // values go through the variant's Boolean conversion. Null is false.
    bool SetValInt(const Variant& value) override;
    Variant GetVal() override;
    // "T"/"F" into a string field, the Boolean into any other; false is
    // never written as Null.
    void DataToField() override;
    void FieldToData() override;
    std::string ToXml() override;
    // "T", "TRUE", "1" and "X" in any case are true, anything else false.
    void FromXml(const std::string& text) override;
    std::string ToEsquemaXML() override;

protected:
    friend struct FieldMaker<TBOOLEAN>;
    TBOOLEAN() = default;

    bool storedValue() const;
};

// A TBOOLEAN shown "X" or a single blank.
class TBOOLEANX : public TBOOLEAN {
    GD_PERSISTENT_CLASS(TBOOLEANX, TBOOLEAN)

public:
    static std::unique_ptr<TBOOLEANX> Create(const std::string& idName, std::uint32_t Options);
    static std::unique_ptr<TBOOLEANX> CreateFromReader(TReader& reader);

    std::string GTex() override;

protected:
    friend struct FieldMaker<TBOOLEANX>;
    TBOOLEANX() = default;
};

std::unique_ptr<TitemAbstract> LoadBOOLEAN(TReader& reader);
std::unique_ptr<TitemAbstract> LoadBOOLEANX(TReader& reader);
