#pragma once

#include "typedfields/uodat_double.h"
#include "typedfields/uodat_string.h"

#include <cstdint>
#include <memory>
#include <string>

// An amount of money held as a double and shown in pesetas ("P", with
// decimalesPeseta decimals) or in euros ("E", with decimales decimals). It
// starts in pesetas; a switch to euros appends AddMascara to the stored
// display mask and tells the bound editors the new mask.
class TMoneda : public TDouble {
    GD_PERSISTENT_CLASS(TMoneda, TDouble)

public:
    // In pesetas, with the default mask built with the peseta decimals.
    static std::unique_ptr<TMoneda> Create(const std::string& idName, double minimo, double maximo,
                                           std::int32_t decimales, std::int32_t decimalesPeseta, std::uint32_t Options);
    // In pesetas whatever the currency when it was written.
    static std::unique_ptr<TMoneda> CreateFromReader(TReader& reader);

    // TDouble's values, then decimalesPeseta.
    void store(TWriter& writer) override;

    // Always a TMoneda, with the stored mask, AddMascara and currency copied.
    std::unique_ptr<TODAT> Clone() override;
    // Through the edit mask of GetMascara (the euro suffix included).
    std::string GTexEdit() override;
    // In euros a mask without a point gets AddMascara.
    std::string GTexMask(const std::string& mask) override;
    // decimalesPeseta while the currency is exactly "P", else decimales.
    std::int32_t Getdecimales() override;
    // The stored display mask followed by AddMascara.
    std::string GetMascara() override;

    // The currency letter ("" or one character).
    const std::string& GetMoneda() const { return FMoneda; }
    // Takes the first character of text, rebuilds AddMascara and gives every
    // bound editor the new display mask. The value is left alone.
    void SetMoneda(const std::string& text);
    // "." and decimales "#" when the currency is exactly "E" and decimales
    // is above 0, else empty.
    void UpdateAddMascara();
    const std::string& AddMascara() const { return FAddMascara; }

    std::int32_t decimalesPeseta = 0;

protected:
    friend struct FieldMaker<TMoneda>;
    TMoneda() = default;
    void InitCreate(const std::string& idName, double minimo, double maximo, std::int32_t decimales,
                    std::int32_t decimalesPeseta, std::uint32_t Options);
    void InitFromReader(TReader& reader);

private:
    std::string FMoneda = "P";
    std::string FAddMascara;
};

// A TMoneda that rounds every value it takes to decimales decimals, in
// either currency.
class TMonedaE : public TMoneda {
    GD_PERSISTENT_CLASS(TMonedaE, TMoneda)

public:
    static std::unique_ptr<TMonedaE> Create(const std::string& idName, double minimo, double maximo,
                                            std::int32_t decimales, std::int32_t decimalesPeseta,
                                            std::uint32_t Options);
    static std::unique_ptr<TMonedaE> CreateFromReader(TReader& reader);

    bool SetValInt(const Variant& value) override;

protected:
    friend struct FieldMaker<TMonedaE>;
    TMonedaE() = default;
};

// An amount held as a 64-bit count of ten-thousandths (the currency
// layout), rounded to decimales decimals when it changes. The constructors
// with arguments give Size 8 and the currency code 6; a description whose
// Size is not at least 8 holds no value.
class TMoney : public TDouble {
    GD_PERSISTENT_CLASS(TMoney, TDouble)

public:
    static std::unique_ptr<TMoney> Create(const std::string& idName, double minimo, double maximo,
                                          std::int32_t decimales, std::uint32_t Options, const std::string& Comentario);
    static std::unique_ptr<TMoney> Create(const std::string& idName, const std::string& Mascara, double minimo,
                                          double maximo, std::int32_t decimales, std::uint32_t Options);
    static std::unique_ptr<TMoney> CreateFromReader(TReader& reader);

    bool SetValInt(const Variant& value) override;
    // A currency variant.
    Variant GetVal() override;

protected:
    friend struct FieldMaker<TMoney>;
    TMoney() = default;
    void InitCreate(const std::string& idName, double minimo, double maximo, std::int32_t decimales,
                    std::uint32_t Options, const std::string& Comentario);
    void InitCreate(const std::string& idName, const std::string& Mascara, double minimo, double maximo,
                    std::int32_t decimales, std::uint32_t Options);
};

// The record's currency letter as a short string; when its value changes
// every TMoneda of its record is switched to it before the change is told.
class TMonedaDef : public TCadena {
    GD_PERSISTENT_CLASS(TMonedaDef, TCadena)

public:
    static std::unique_ptr<TMonedaDef> Create(const std::string& idName, std::int32_t Len, std::uint32_t Options);
    static std::unique_ptr<TMonedaDef> CreateFromReader(TReader& reader);

    // "Peseta" for "P", "Euro" for "E", else empty.
    std::string GTex() override;
    // PropagateMoneda, then TODAT's Changed.
    void Changed() override;

    // SetMoneda of every TMoneda of the record with this field's text; a
    // field whose switch fails is named in a message and the others go on.
    void PropagateMoneda();

protected:
    friend struct FieldMaker<TMonedaDef>;
    TMonedaDef() = default;
};

std::unique_ptr<TitemAbstract> LoadMoneda(TReader& reader);
std::unique_ptr<TitemAbstract> LoadMonedaE(TReader& reader);
std::unique_ptr<TitemAbstract> LoadMoney(TReader& reader);
std::unique_ptr<TitemAbstract> LoadMonedaDef(TReader& reader);
