#pragma once

#include "typedfields/uodat.h"
#include "typedfields/uodat_make.h"

#include <cstdint>
#include <memory>
#include <string>

// A signed 32-bit integer in 4 bytes. The bounds minimo and maximo only size
// the default display mask ("#" digits grouped in threes); no value is
// checked against them. Also the base of the floating-point fields, which
// take its bounds, mask rule, constructors and blanking.
class TINTEGER : public TODAT {
    GD_PERSISTENT_CLASS(TINTEGER, TODAT)

public:
    // With the default display mask.
    static std::unique_ptr<TINTEGER> Create(const std::string& idName, double minimo, double maximo,
                                            std::uint32_t Options);
    // With the given display mask, or the default one when it is empty.
    static std::unique_ptr<TINTEGER> Create(const std::string& idName, const std::string& Mascara, double minimo,
                                            double maximo, std::uint32_t Options);
    // The mask is the one read, even when empty.
    static std::unique_ptr<TINTEGER> CreateFromReader(TReader& reader);

    // TODAT's description, then minimo and maximo as floats.
    void store(TWriter& writer) override;

    // Always a TINTEGER made from the name, stored mask, bounds and options.
    std::unique_ptr<TODAT> Clone() override;
    bool BlankInt() override;
    void Blank() override;
    bool IsBlank() override;
    std::string GTex() override;
    // Blank text for 0, whatever the class's blank value.
    std::string GTexMask(const std::string& mask) override;
    bool SetValInt(const Variant& value) override;
    Variant GetVal() override;
    // An empty text builds the default mask from the bounds as they are now.
    void SetMascara(const std::string& mask) override;
    std::string ToXml() override;
    // A text that is not a 32-bit whole number blanks the field.
    void FromXml(const std::string& text) override;
    std::string ToEsquemaXML() override;

    double minimo = 0.0;
    double maximo = 0.0;

protected:
    friend struct FieldMaker<TINTEGER>;
    TINTEGER() = default;
    void InitCreate(const std::string& idName, const std::string& Mascara, double minimo, double maximo,
                    std::uint32_t Options);
    void InitFromReader(TReader& reader);

    // The value GTex, IsBlank, BlankInt and a Null assignment take as blank.
    virtual std::int32_t blankValue() const { return 0; }
    // The integer mask of the bounds: "#" digits with "," every three.
    std::string integerMask() const;
    // value under mask, blanks on the left to the mask's length; the empty
    // text when value equals blank and opShowBlank is not set.
    std::string maskedText(const std::string& mask, double value, double blank) const;
};

// A TINTEGER whose blank value is -1 (a choice list with nothing chosen).
class TINTEGERCMBX : public TINTEGER {
    GD_PERSISTENT_CLASS(TINTEGERCMBX, TINTEGER)

public:
    static std::unique_ptr<TINTEGERCMBX> Create(const std::string& idName, double minimo, double maximo,
                                                std::uint32_t Options);
    static std::unique_ptr<TINTEGERCMBX> Create(const std::string& idName, const std::string& Mascara, double minimo,
                                                double maximo, std::uint32_t Options);
    static std::unique_ptr<TINTEGERCMBX> CreateFromReader(TReader& reader);

protected:
    friend struct FieldMaker<TINTEGERCMBX>;
    TINTEGERCMBX() = default;
    std::int32_t blankValue() const override { return -1; }
};

// A signed 64-bit integer in 8 bytes, handed out as a double and assigned
// through a double truncated toward zero. The constructors with arguments
// give Size 8 and the platform's 64-bit integer code 20; a description
// whose Size is not at least 8 holds no value (reads 0, takes nothing).
class TInt64 : public TINTEGER {
    GD_PERSISTENT_CLASS(TInt64, TINTEGER)

public:
    static std::unique_ptr<TInt64> Create(const std::string& idName, double minimo, double maximo,
                                          std::uint32_t Options);
    static std::unique_ptr<TInt64> Create(const std::string& idName, const std::string& Mascara, double minimo,
                                          double maximo, std::uint32_t Options);
    static std::unique_ptr<TInt64> CreateFromReader(TReader& reader);

    bool SetValInt(const Variant& value) override;
    Variant GetVal() override;

protected:
    friend struct FieldMaker<TInt64>;
    TInt64() = default;
    void InitCreate(const std::string& idName, const std::string& Mascara, double minimo, double maximo,
                    std::uint32_t Options);
};

// Storage code of TInt64 made with arguments (the platform's 64-bit integer).
constexpr std::int32_t vtInt64 = 20;

std::unique_ptr<TitemAbstract> LoadINTEGER(TReader& reader);
std::unique_ptr<TitemAbstract> LoadINTEGERCMBX(TReader& reader);
std::unique_ptr<TitemAbstract> LoadInt64(TReader& reader);
