#pragma once

#include "typedfields/uodat_integer.h"

#include <cstdint>
#include <memory>
#include <string>

// A floating-point number in 8 bytes (an IEEE double), shown through a
// numeric mask with decimales decimals. The bounds only size the default
// mask; the money fields build on it.
class TDouble : public TINTEGER {
    GD_PERSISTENT_CLASS(TDouble, TINTEGER)

public:
    // With the default display mask and a caption.
    static std::unique_ptr<TDouble> Create(const std::string& idName, double minimo, double maximo,
                                           std::int32_t decimales, std::uint32_t Options,
                                           const std::string& Comentario);
    // With the given display mask (the default one when empty), no caption.
    static std::unique_ptr<TDouble> Create(const std::string& idName, const std::string& Mascara, double minimo,
                                           double maximo, std::int32_t decimales, std::uint32_t Options);
    static std::unique_ptr<TDouble> CreateFromReader(TReader& reader);

    // TINTEGER's values, then decimales.
    void store(TWriter& writer) override;

    // Always a TDouble (so the copy of a TDoubleF does not round).
    std::unique_ptr<TODAT> Clone() override;
    // GTex, GTexMask, IsBlank and the blanking are TINTEGER's with the blank
    // value 0, working on this class's value.
    // Through the edit mask of the stored display mask.
    std::string GTexEdit() override;
    std::int32_t Getdecimales() override;
    bool SetValInt(const Variant& value) override;
    Variant GetVal() override;
    // An empty text gives the integer mask of the bounds, then "." and one
    // "#" per decimal (Getdecimales).
    void SetMascara(const std::string& mask) override;
    // decimales decimals after a "." whatever the locale.
    std::string ToXml() override;
    // A text that does not read as a number blanks the field.
    void FromXml(const std::string& text) override;
    std::string ToEsquemaXML() override;

    // Fills EditMascara from a display mask: the digit before the point and
    // every decimal become required. Kept while its length matches mask's.
    void BuildEditMascara(const std::string& mask);

    std::int32_t decimales = 0;

protected:
    friend struct FieldMaker<TDouble>;
    TDouble() = default;
    void InitCreate(const std::string& idName, double minimo, double maximo, std::int32_t decimales,
                    std::uint32_t Options, const std::string& Comentario);
    void InitCreate(const std::string& idName, const std::string& Mascara, double minimo, double maximo,
                    std::int32_t decimales, std::uint32_t Options);
    void InitFromReader(TReader& reader);

    // The edit text through BuildEditMascara of displayMask.
    std::string editText(const std::string& displayMask);
    // TDoubleF's assignment: a value that does not convert counts as 0, the
    // change test uses the value before rounding, the stored value is
    // rounded to decimales decimals.
    bool SetValRounded(const Variant& value);
    // Compares compared with the stored double and, when they differ,
    // stores stored; Modified follows. An unbound field takes nothing.
    bool assignDouble(double compared, double stored);
};

// A TDouble that rounds every value it takes to decimales decimals.
class TDoubleF : public TDouble {
    GD_PERSISTENT_CLASS(TDoubleF, TDouble)

public:
    static std::unique_ptr<TDoubleF> Create(const std::string& idName, double minimo, double maximo,
                                            std::int32_t decimales, std::uint32_t Options,
                                            const std::string& Comentario);
    static std::unique_ptr<TDoubleF> Create(const std::string& idName, const std::string& Mascara, double minimo,
                                            double maximo, std::int32_t decimales, std::uint32_t Options);
    static std::unique_ptr<TDoubleF> CreateFromReader(TReader& reader);

    bool SetValInt(const Variant& value) override;

protected:
    friend struct FieldMaker<TDoubleF>;
    TDoubleF() = default;
};

// "count" times ch, with count cut to what a mask can sensibly hold (a
// description read from a stream may carry any number of decimals).
std::string RepeatedMaskChar(char ch, std::int32_t count);

std::unique_ptr<TitemAbstract> LoadDouble(TReader& reader);
std::unique_ptr<TitemAbstract> LoadDoubleF(TReader& reader);
