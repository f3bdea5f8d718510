#pragma once

#include "typedfields/uodat.h"
#include "typedfields/uodat_make.h"

#include <cstdint>
#include <memory>
#include <string>

// A view of the raw bytes of a run of consecutive fields of one record,
// from the field named IdNameIni to the one named IdNameFin (":n" names the
// field at position n), in the descriptor's order. It owns no bytes (Size
// 0): it moves the run as one block to and from a blob field or a caller's
// buffer, and shows it in hexadecimal. The run is resolved by SetData from
// the descriptor and kept until the next SetData.
//
// Every copy goes field by field to the covered fields' own bytes, so a
// record whose fields do not lie back to back still sees no byte outside
// them touched.
class TBinary : public TODAT {
    GD_PERSISTENT_CLASS(TBinary, TODAT)

public:
    static std::unique_ptr<TBinary> Create(const std::string& idName, const std::string& IdNameIni,
                                           const std::string& IdNameFin, std::uint32_t Options);
    // The span is unresolved until SetData.
    static std::unique_ptr<TBinary> CreateFromReader(TReader& reader);

    // TODAT's description, then IdNameIni and IdNameFin.
    void store(TWriter& writer) override;

    // A new unresolved TBinary with the same names and options.
    std::unique_ptr<TODAT> Clone() override;
    void Blank() override;
    bool TestVarTipo() override;
    bool IsBlank() override;
    std::string GTex() override;
    bool SetVal(const Variant& value) override;
    bool SetValInt(const Variant& value) override;
    // The span's bytes as "0A-FF-" (two upper-case digits and "-" each).
    Variant GetVal() override;
    Variant GetValFrom(std::uint8_t* buffer) override;
    // Copy SizeData bytes into the span; true, without Changed.
    bool SetBuffer(const std::uint8_t* buffer) override;
    // The same copy; false.
    bool SetBufferInt(const std::uint8_t* buffer) override;
    void GetBuffer(std::uint8_t* buffer) override;
    // Resolves the span from the descriptor; the address is not used. A
    // ":n" outside the descriptor raises its index error.
    void SetData(std::uint8_t* address) override;
    // The first covered field (a TODAT*), not an address.
    void* GetData() override;
    // Only into a blob field, read-only or not.
    void DataToField() override;
    // Only from a blob field; then the covered fields' Changed.
    void FieldToData() override;
    void Release() override;
    // Changed of every covered field; one that fails is blanked instead.
    void Changed() override;
    void RefreshComponents() override;
    void NotifyComponents(IUoDat* except) override;
    void DoChanged() override;
    void SetMascara(const std::string& mask) override;

    // Zeroes the span and blanks every covered field without notifying.
    void ClearRange();

    std::int32_t SizeData() const { return FSizeData; }

    std::string IdNameIni;
    std::string IdNameFin;
    // The resolved run; no field (IndexFin below IndexIni) when unresolved.
    TODAT* FirstField = nullptr;
    std::int32_t IndexIni = 0;
    std::int32_t IndexFin = -1;

protected:
    friend struct FieldMaker<TBinary>;
    TBinary() = default;
    void InitCreate(const std::string& idName, const std::string& IdNameIni, const std::string& IdNameFin,
                    std::uint32_t Options);
    void InitFromReader(TReader& reader);

private:
    // Visits the covered fields' bytes in order as (bytes, place in the
    // span, count), adding up to at most SizeData.
    template <class Visit> void forEachRun(Visit visit) const;
    std::string spanBytes() const;
    void writeSpan(const std::uint8_t* bytes);

    std::int32_t FSizeData = 0;
    // Set while telling the covered fields, so a span among them (itself or
    // another that covers it) does not tell them again.
    bool telling_ = false;
};

std::unique_ptr<TitemAbstract> LoadBinary(TReader& reader);
