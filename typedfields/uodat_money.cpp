/*
 * Money fields of two kinds: TMoneda and TMonedaE keep an amount as a double and switch its
 * display between two currencies, while TMoney stores a fixed-point count and has no such switch.
 * TMonedaDef holds the currency letter; its Changed calls PropagateMoneda, which walks the record
 * through Access and calls SetMoneda on each TMoneda it finds. SetMoneda stores the letter,
 * rebuilds FAddMascara and passes the combined mask to the editors in Components. A switch changes
 * masks and decimals and converts no amount.
 */
#include "typedfields/uodat_money.h"

#include "base/aplicacion.h"
#include "platform/ByteOrder.h"
#include "platform/Ui.h"
#include "typedfields/Access.h"

#include <algorithm>

// TMoneda

std::unique_ptr<TMoneda> TMoneda::Create(const std::string& idName, double minimo, double maximo,
                                         std::int32_t decimales, std::int32_t decimalesPeseta, std::uint32_t Options)
{
    return FieldMaker<TMoneda>::Create(idName, minimo, maximo, decimales, decimalesPeseta, Options);
}

std::unique_ptr<TMoneda> TMoneda::CreateFromReader(TReader& reader)
{
    return FieldMaker<TMoneda>::FromReader(reader);
}

void TMoneda::InitCreate(const std::string& idName, double minimo_, double maximo_, std::int32_t decimales_,
                         std::int32_t decimalesPeseta_, std::uint32_t Options)
{
    // Both before the base builds the default mask, which asks Getdecimales.
    FMoneda = "P";
    decimalesPeseta = decimalesPeseta_;
    // The last argument is the field's Comentario, which starts empty here.
    TDouble::InitCreate(idName, minimo_, maximo_, decimales_, Options, std::string());
}

void TMoneda::InitFromReader(TReader& reader)
{
    // store does not write the letter, so a field read back starts again in pesetas.
    // decimalesPeseta comes after the TDouble part, as store writes it.
    FMoneda = "P";
    TDouble::InitFromReader(reader);
    decimalesPeseta = reader.ReadInteger();
}

void TMoneda::store(TWriter& writer)
{
    TDouble::store(writer);
    writer.WriteInteger(decimalesPeseta);
}

std::unique_ptr<TODAT> TMoneda::Clone()
{
    // Create starts the copy in pesetas with a default mask, so the three texts are overwritten
    // afterwards. FMoneda is set directly, as SetMoneda would also rebuild the suffix and walk
    // Components.
    std::unique_ptr<TMoneda> copy = TMoneda::Create(idName, minimo, maximo, decimales, decimalesPeseta, Options);
    copy->FMascara = FMascara;
    copy->FAddMascara = FAddMascara;
    copy->FMoneda = FMoneda;
    return copy;
}

std::string TMoneda::GTexEdit()
{
    return editText(GetMascara());
}

std::string TMoneda::GTexMask(const std::string& mask)
{
    // In euros with decimales 2, "#,###" becomes "#,###.##"; a mask with its own point is used as
    // given.
    if (FMoneda == "E" && mask.find('.') == std::string::npos)
        return TDouble::GTexMask(mask + FAddMascara);
    return TDouble::GTexMask(mask);
}

std::int32_t TMoneda::Getdecimales()
{
    // An empty or other letter also takes decimales, while UpdateAddMascara asks for exactly "E"
    // before it adds a suffix.
    return FMoneda == "P" ? decimalesPeseta : decimales;
}

std::string TMoneda::GetMascara()
{
    return FMascara + FAddMascara;
}

void TMoneda::UpdateAddMascara()
{
    // Cleared first, so that leaving euros removes the suffix. With decimales 2 the result is
    // ".##"; the test for more than 0 keeps a lone point out of the mask.
    FAddMascara.clear();
    if (FMoneda == "E" && decimales > 0)
        FAddMascara = "." + RepeatedMaskChar('#', decimales);
}

void TMoneda::SetMoneda(const std::string& text)
{
    // "Euro" gives "E", and an empty text gives an empty letter, which substr allows. Later
    // comparisons are case-sensitive, so "e" does not select euros.
    FMoneda = text.substr(0, 1);
    // Has to precede the walk, because GetMascara appends this suffix to the mask the editors
    // receive.
    UpdateAddMascara();
    // An editor that drops itself from the list while told ends the walk
    // early rather than reading past the list.
    const std::size_t count = Components.size();
    // The count taken at the start keeps the walk finite if editors are added meanwhile.
    for (std::size_t i = 0; i < count && i < Components.size(); ++i) {
        if (IUoDat* editor = Components[i])
            editor->SetMascara(GetMascara());
    }
}

// TMonedaE

std::unique_ptr<TMonedaE> TMonedaE::Create(const std::string& idName, double minimo, double maximo,
                                           std::int32_t decimales, std::int32_t decimalesPeseta, std::uint32_t Options)
{
    return FieldMaker<TMonedaE>::Create(idName, minimo, maximo, decimales, decimalesPeseta, Options);
}

std::unique_ptr<TMonedaE> TMonedaE::CreateFromReader(TReader& reader)
{
    return FieldMaker<TMonedaE>::FromReader(reader);
}

bool TMonedaE::SetValInt(const Variant& value)
{
    return SetValRounded(value);
}

// TMoney

namespace {

// Storage code of the currency layout.
constexpr std::int32_t vtCurrency = 6;

} // namespace

// The second argument tells the two Create forms apart: a number here, the mask text in the other.
// Each one reaches the InitCreate with the same parameters.
std::unique_ptr<TMoney> TMoney::Create(const std::string& idName, double minimo, double maximo, std::int32_t decimales,
                                       std::uint32_t Options, const std::string& Comentario)
{
    return FieldMaker<TMoney>::Create(idName, minimo, maximo, decimales, Options, Comentario);
}

std::unique_ptr<TMoney> TMoney::Create(const std::string& idName, const std::string& Mascara, double minimo,
                                       double maximo, std::int32_t decimales, std::uint32_t Options)
{
    return FieldMaker<TMoney>::Create(idName, Mascara, minimo, maximo, decimales, Options);
}

std::unique_ptr<TMoney> TMoney::CreateFromReader(TReader& reader)
{
    return FieldMaker<TMoney>::FromReader(reader);
}

void TMoney::InitCreate(const std::string& idName, double minimo, double maximo, std::int32_t decimales,
                        std::uint32_t Options, const std::string& Comentario)
{
    TDouble::InitCreate(idName, minimo, maximo, decimales, Options, Comentario);
    // After the base step, so that the currency code is the one that stays.
    VarTipo = vtCurrency;
}

void TMoney::InitCreate(const std::string& idName, const std::string& Mascara, double minimo, double maximo,
                        std::int32_t decimales, std::uint32_t Options)
{
    TDouble::InitCreate(idName, Mascara, minimo, maximo, decimales, Options);
    VarTipo = vtCurrency;
}

bool TMoney::SetValInt(const Variant& value)
{
    // A count of whole ten-thousandths: 12.3456 is 123456.
    const std::int64_t count = value.IsNull() ? 0 : value.AsCurrencyCount();
    if (!holds(8)) {
        Modified = false;
        return false;
    }
    // The count as given, before rounding, is compared with the rounded one stored. With decimales
    // 2, assigning 12.3456 stores 123500, and assigning 12.3456 again still counts as a change.
    const bool changed = count != LoadLittleEndian<std::int64_t>(Data);
    if (changed) {
        const long double rounded = RoundDecimals(static_cast<std::uint16_t>(decimales), count / 10000.0L);
        // Rounding to a whole count removes the binary error of the division, so 12.35 is stored
        // as exactly 123500.
        StoreLittleEndian(Data, RoundToInt64HalfEven(rounded * 10000.0L));
    }
    Modified = changed;
    return changed;
}

Variant TMoney::GetVal()
{
    return Variant::FromCurrencyCount(holds(8) ? LoadLittleEndian<std::int64_t>(Data) : 0);
}

// TMonedaDef

std::unique_ptr<TMonedaDef> TMonedaDef::Create(const std::string& idName, std::int32_t Len, std::uint32_t Options)
{
    return FieldMaker<TMonedaDef>::Create(idName, Len, Options);
}

std::unique_ptr<TMonedaDef> TMonedaDef::CreateFromReader(TReader& reader)
{
    return FieldMaker<TMonedaDef>::FromReader(reader);
}

std::string TMonedaDef::GTex()
{
    const std::string letter = storedText();
    if (letter == "P")
        return "Peseta";
    if (letter == "E")
        return "Euro";
    return {};
}

void TMonedaDef::Changed()
{
    // The fields switch before the notice goes out, so whoever hears of the change finds them
    // already in the new currency.
    PropagateMoneda();
    TODAT::Changed();
}

void TMonedaDef::PropagateMoneda()
{
    if (Access == nullptr)
        return;
    // The stored letter itself, not the display word that GTex makes of it.
    const std::string letter = GetVal().AsString();
    const int count = Access->Count();
    // Count is read again at each step, so the walk stops in time if the record loses fields while
    // editors are being told.
    for (int i = 0; i < count && i < Access->Count(); ++i) {
        // Matches TMoneda and its descendant TMonedaE; TMoney derives from TDouble and is passed
        // over.
        auto* money = dynamic_cast<TMoneda*>(Access->Fields(i));
        if (money == nullptr)
            continue;
        try {
            // SetMoneda sets the letter and suffix before it tells the editors, so a field whose
            // editor throws has itself switched already.
            money->SetMoneda(letter);
        } catch (...) {
            // One field's failure (an editor's, say) must not keep the
            // others in the old currency.
            ShowFieldMessage(money->idName);
        }
    }
}

std::unique_ptr<TitemAbstract> LoadMoneda(TReader& reader)
{
    return TMoneda::CreateFromReader(reader);
}

std::unique_ptr<TitemAbstract> LoadMonedaE(TReader& reader)
{
    return TMonedaE::CreateFromReader(reader);
}

std::unique_ptr<TitemAbstract> LoadMoney(TReader& reader)
{
    return TMoney::CreateFromReader(reader);
}

std::unique_ptr<TitemAbstract> LoadMonedaDef(TReader& reader)
{
    return TMonedaDef::CreateFromReader(reader);
}
