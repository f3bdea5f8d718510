#pragma once

#include "typedfields/uodat.h"
#include "typedfields/uodat_make.h"

#include <cstdint>
#include <memory>
#include <string>

// A text of at most Len characters held as a short string: one length byte,
// then the characters (at most 255). Size is Len + 1. The bytes after the
// text are left as they were when a shorter text is stored.
class TCadena : public TODAT {
    GD_PERSISTENT_CLASS(TCadena, TODAT)

public:
    static std::unique_ptr<TCadena> Create(const std::string& idName, std::int32_t Len, std::uint32_t Options);
    static std::unique_ptr<TCadena> CreateFromReader(TReader& reader);

    std::unique_ptr<TODAT> Clone() override;
    bool BlankInt() override;
    void Blank() override;
    bool IsBlank() override;
    std::string GTex() override;
    bool SetValInt(const Variant& value) override;
    Variant GetVal() override;
    // No element at all for an empty text.
    std::string ToXml() override;
    void FromXml(const std::string& text) override;
    std::string ToEsquemaXML() override;

protected:
    friend struct FieldMaker<TCadena>;
    TCadena() = default;
    void InitCreate(const std::string& idName, std::int32_t Len, std::uint32_t Options);

    // The stored text; a length byte above what the field can hold is cut
    // to the field, an unbound field reads empty.
    std::string storedText() const;
};

// A text of at most Len characters followed by a zero byte; Size is Len + 1.
// The text ends at the first zero byte.
class TLongString : public TODAT {
    GD_PERSISTENT_CLASS(TLongString, TODAT)

public:
    static std::unique_ptr<TLongString> Create(const std::string& idName, std::int32_t Len, std::uint32_t Options);
    // The same, with the schema caption.
    static std::unique_ptr<TLongString> Create(const std::string& idName, const std::string& Comentario,
                                               std::int32_t Len, std::uint32_t Options);
    static std::unique_ptr<TLongString> CreateFromReader(TReader& reader);

    std::unique_ptr<TODAT> Clone() override;
    // Zeroes every byte of the field; Modified and opNoBlank play no part.
    bool BlankInt() override;
    // Stores the empty text through SetVal (only the first byte changes).
    void Blank() override;
    bool IsBlank() override;
    std::string GTex() override;
    bool SetValInt(const Variant& value) override;
    Variant GetVal() override;
    // Always an element, empty for an empty text.
    std::string ToXml() override;
    void FromXml(const std::string& text) override;
    std::string ToEsquemaXML() override;

protected:
    friend struct FieldMaker<TLongString>;
    TLongString() = default;
    void InitCreate(const std::string& idName, std::int32_t Len, std::uint32_t Options);

    std::string storedText() const;
};

// Schema element of a string field: seven lines joined by CR LF.
std::string StringSchemaXml(const std::string& idName, const std::string& comentario, std::int32_t len);

std::unique_ptr<TitemAbstract> LoadCadena(TReader& reader);
std::unique_ptr<TitemAbstract> LoadLongString(TReader& reader);
