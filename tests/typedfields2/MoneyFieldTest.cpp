/*
 * Checks the fields that hold amounts of money and the selector that switches their currency.
 * TMoneda and TMonedaE change mask and decimals with the currency letter, TMoney stores a 64-bit
 * count of ten-thousandths, and TMonedaDef holds the letter itself. When the selector's value
 * changes, it first calls on the TMoneda fields of its record, which pass their new masks to their
 * editors, and only then reports its own change. The tests follow that order through one log
 * shared by fake editors and event handlers.
 */
#include "FieldTestSupport.h"

#include "platform/ByteOrder.h"
#include "platform/data/DataSet.h"
#include "support/ScriptedUi.h"
#include "support_typedfields/TypedFieldFakes.h"
#include "typedfields/uodat_money.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class MoneyTest : public LocaleTest {};
GD_LOCALE_SUITE(MoneyTest);

// The mask is built from the bounds plus the peseta decimals, and a capital E adds the euro
// suffix. The text is filled to the mask's length: ten characters for ###,###.##, so 1234.25 gets
// two leading spaces. With one peseta decimal the same value shows as 1,234.3.
TEST_P(MoneyTest, MasksAndTextsFollowTheCurrency)
{
    struct Case {
        std::int32_t decimalesPeseta;
        std::string moneda;
        std::string display;
        std::string gtex; // of 1234.25
        std::string edit;
    };
    const std::vector<Case> cases = {
        {0, "P", "###,###", "  1,234", "  1,234"},       {0, "E", "###,###.##", "  1,234.25", "  1,234.25"},
        {0, "e", "###,###", "  1,234", "  1,234"},       {0, "", "###,###", "  1,234", "  1,234"},
        {1, "P", "###,###.#", "  1,234.3", "  1,234.3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.moneda + " " + std::to_string(c.decimalesPeseta));
        auto field = Holding(TMoneda::Create("importe", 0, 999999, 2, c.decimalesPeseta, 0), 1234.25);
        field->SetMoneda(c.moneda);
        EXPECT_EQ(field->GetMascara(), c.display);
        EXPECT_EQ(field->GTex(), L(c.gtex));
        EXPECT_EQ(field->GTexEdit(), L(c.edit));
    }
    // In euros a mask built with peseta decimals keeps its point, and the
    // euro suffix follows it; the edit mask follows the longer mask.
    auto field = Holding(TMoneda::Create("importe", 0, 999999, 2, 1, 0), 1234.25);
    // The call is made for its side effect: GTexEdit rebuilds EditMascara from the current mask,
    // with zeros for the last whole digit and the decimals. It has to be called again after the
    // currency changes.
    field->GTexEdit();
    EXPECT_EQ(field->EditMascara, "###,##0.0");
    field->SetMoneda("E");
    EXPECT_EQ(field->GetMascara(), "###,###.#.##");
    field->GTexEdit();
    EXPECT_EQ(field->EditMascara, "###,##0.0.00");
}

// Only the first letter of the given name is kept. P takes the peseta decimals, here 0, and the
// other letters take the ordinary 2. The suffix is stricter and needs a capital E, so "e" has two
// decimals but no suffix.
TEST_P(MoneyTest, DecimalsAndSuffixByCurrencyLetter)
{
    struct Case {
        std::string given;
        std::string moneda;
        std::int32_t decimales;
        std::string suffix;
    };
    const std::vector<Case> cases = {
        {"P", "P", 0, ""}, {"Peseta", "P", 0, ""}, {"E", "E", 2, ".##"}, {"Euro", "E", 2, ".##"},
        {"e", "e", 2, ""}, {"", "", 2, ""},        {"D", "D", 2, ""},
    };
    for (const Case& c : cases) {
        const auto field = TMoneda::Create("importe", 0, 999999, 2, 0, 0);
        field->SetMoneda(c.given);
        EXPECT_EQ(field->GetMoneda(), c.moneda);
        EXPECT_EQ(field->Getdecimales(), c.decimales);
        EXPECT_EQ(field->AddMascara(), c.suffix);
    }
    // Euros without decimals add nothing.
    const auto whole = TMoneda::Create("importe", 0, 999, 0, 0, 0);
    whole->SetMoneda("E");
    EXPECT_EQ(whole->AddMascara(), "");
}

// In euros #,### becomes #,###.## and shows both decimals, while #,###.0 already has a point and
// is used as it is, rounding to 1,234.3. The field's own mask has no such check and takes the
// suffix even after a point.
TEST_P(MoneyTest, GivenMaskGetsTheSuffixOnlyInEurosAndWithoutAPoint)
{
    struct Case {
        std::string moneda;
        std::string mask;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"E", "#,###", "1,234.25"},
        {"E", "#,###.0", "1,234.3"},
        {"P", "#,###", "1,234"},
        {"e", "#,###", "1,234"},
    };
    for (const Case& c : cases) {
        auto field = Holding(TMoneda::Create("importe", 0, 999999, 2, 0, 0), 1234.25);
        field->SetMoneda(c.moneda);
        EXPECT_EQ(field->GTexMask(c.mask), L(c.text));
    }
}

// Editors are told in the order of Components and receive the finished mask, suffix included. No
// Refresh is logged, as the stored bytes do not change.
TEST_P(MoneyTest, SwitchingTellsEveryEditorTheNewMaskAndLeavesTheValueAlone)
{
    std::vector<std::string> log;
    FakeEditor first("uno", log);
    FakeEditor second("dos", log);
    auto field = Holding(TMoneda::Create("importe", 0, 999999, 2, 0, 0), 5.5);
    field->Components = {&first, &second};
    const std::string bytes = field.bytes.Bytes();
    field->SetMoneda("E");
    field->SetMoneda("P");
    EXPECT_EQ(log, (std::vector<std::string>{"uno:SetMascara ###,###.##", "dos:SetMascara ###,###.##",
                                             "uno:SetMascara ###,###", "dos:SetMascara ###,###"}));
    EXPECT_EQ(field.bytes.Bytes(), bytes);
    EXPECT_FALSE(field->Modified);
    field->Components.clear();
}

// TMonedaE rounds on assignment to two decimals even in pesetas, where the display shows none:
// 10.456 is stored as 10.46. An unreadable text is stored as 0 and raises nothing, unlike in
// TMoney.
TEST_P(MoneyTest, RoundingMoneyUsesTheEuroDecimalsInEitherCurrency)
{
    for (const std::string moneda : {"P", "E"}) {
        auto field = Holding(TMonedaE::Create("importe", 0, 999, 2, 0, 0), 0);
        field->SetMoneda(moneda);
        EXPECT_TRUE(field->SetValInt(Variant(10.456)));
        EXPECT_EQ(field->GetVal().AsDouble(), 10.46);
        EXPECT_TRUE(field->SetValInt(Variant("no es un número")));
        EXPECT_EQ(field->GetVal().AsDouble(), 0.0);
    }
}

// The stored number is the amount times 10000, rounded to the field's decimals: 12.3456 becomes
// 12.35 and is stored as 123500. Halves go away from zero, so -2.5 without decimals becomes -3,
// stored as -30000, where TINTEGER would give -2.
TEST_P(MoneyTest, CountOfTenThousandthsRoundsToTheDecimals)
{
    struct Case {
        std::int32_t decimales;
        std::int64_t stored;
        Variant value;
        bool changed;
        std::int64_t after;
    };
    const std::vector<Case> cases = {
        {2, 0, Variant(12.3456), true, 123500},
        {2, 123500, Variant(12.35), false, 123500},
        {2, 123500, Variant(12.3456), true, 123500}, // differs before rounding
        {2, 5, Variant::Null(), true, 0},
        {4, 0, Variant(1.23456), true, 12346},
        {0, 0, Variant(-2.5), true, -30000},
        {2, 0, Variant(L("7.125")), true, 71300},
        {2, 0, Variant::FromCurrencyCount(12345), true, 12300},
    };
    for (const Case& c : cases) {
        Bound<TMoney> field(TMoney::Create("total", 0, 999, c.decimales, 0, ""));
        StoreLittleEndian(field.bytes.Data(), c.stored);
        EXPECT_EQ(field->SetValInt(c.value), c.changed);
        EXPECT_EQ(StoredAs<std::int64_t>(field.bytes), c.after);
        // Modified follows the result of SetValInt, so it is also set when the value differed
        // before rounding but the same count is stored again.
        EXPECT_EQ(field->Modified, c.changed);
        EXPECT_TRUE(field.bytes.GuardsIntact());
    }
}

// The value leaves as a Currency, here 1234.5 times 10000, while the texts are those of a double.
// The display mask drops the trailing zero and fills to eight characters; the XML text keeps two
// decimals.
TEST_P(MoneyTest, MoneyHandsOutACurrencyAndKeepsTheDoubleTexts)
{
    Bound<TMoney> field(TMoney::Create("total", 0, 9999.99, 2, 0, "Total"));
    EXPECT_EQ(field->Size, 8);
    EXPECT_EQ(field->VarTipo, 6);
    field->SetVal(Variant(1234.5));
    EXPECT_EQ(field->GetVal().Type(), VarType::Currency);
    EXPECT_EQ(field->GetVal().AsCurrencyCount(), 12345000);
    EXPECT_EQ(field->GTex(), L(" 1,234.5"));
    EXPECT_EQ(field->ToXml(), "<TOTAL>1234.50</TOTAL>");
    EXPECT_NE(field->ToEsquemaXML().find("type=\"xs:double\""), std::string::npos);

    TDataSet dataSet;
    TField& target = dataSet.AddField("TOTAL");
    field->Field = &target;
    field->DataToField();
    EXPECT_EQ(target.Value().Type(), VarType::Currency);
    field->SetVal(Variant::Null());
    EXPECT_TRUE(field->IsBlank());
    EXPECT_EQ(field->GTex(), "");
    field->DataToField();
    EXPECT_TRUE(target.IsNull());

    // Both failing calls must raise before anything is written, whether the text is no number or
    // the amount does not fit the count.
    const std::string before = field.bytes.Bytes();
    EXPECT_THROW(field->SetVal(Variant("abc")), EConvertError);
    EXPECT_THROW(field->SetVal(Variant(1e300)), ERangeError);
    EXPECT_EQ(field.bytes.Bytes(), before);
}

// Only the exact capitals P and E have a name. Other values show an empty text but stay stored
// unchanged, and GTexMask ignores the mask it is given.
TEST_P(MoneyTest, CurrencySelectorShowsTheCurrencyName)
{
    struct Case {
        std::string value;
        std::string text;
    };
    const std::vector<Case> cases = {{"P", "Peseta"}, {"E", "Euro"}, {"p", ""}, {"e", ""}, {"", ""}, {"X", ""}};
    for (const Case& c : cases) {
        auto field = Bind(TMonedaDef::Create("moneda", 1, 0));
        field->SetVal(Variant(c.value));
        EXPECT_EQ(field->GTex(), c.text);
        EXPECT_EQ(field->GTexEdit(), c.text);
        EXPECT_EQ(field->GTexMask("#"), c.text);
        EXPECT_EQ(field->GetVal().AsString(), c.value);
    }
}

// An editor that notes whether the record was already told of a change
// when its field is switched.
class FlagProbe : public FakeEditor {
public:
    // The probe keeps a reference to the record's access object, so the record must outlive it;
    // the test declares the record first.
    FlagProbe(std::vector<std::string>& log, const TAccess& record) : FakeEditor("dinero", log), record_(record) {}
    void SetMascara(const std::string& mask) override
    {
        FakeEditor::SetMascara(mask);
        recordModifiedThen = record_.Modified;
    }
    // It starts as true, so a probe that is never called fails the test's check for false.
    bool recordModifiedThen = true;

private:
    const TAccess& record_;
};

// One money field is added before the selector and one after it, so the switch has to go through
// the whole record and not just the fields on one side.
TEST_P(MoneyTest, SelectorSwitchesEveryMoneyFieldOfItsRecordBeforeTellingItsOwnChange)
{
    std::vector<std::string> log;
    TestRecord record;
    FlagProbe probe(log, record.access);
    TMoneda* amount = record.Add(TMoneda::Create("importe", 0, 999999, 2, 0, 0));
    TMonedaDef* selector = record.Add(TMonedaDef::Create("moneda", 1, 0));
    TMonedaE* rounded = record.Add(TMonedaE::Create("neto", 0, 999, 2, 0, 0));
    TMoney* other = record.Add(TMoney::Create("otro", 0, 999, 2, 0, ""));
    record.Bind();
    amount->Components = {&probe};
    selector->OnModified = [&log](TObject*) { log.emplace_back("selector:changed"); };

    // Setting P first gives a known start. The flag and the log are then cleared, so what follows
    // comes from the change to E alone.
    selector->SetVal(Variant("P"));
    record.access.SetModified(false);
    log.clear();
    EXPECT_TRUE(selector->SetVal(Variant("E")));
    EXPECT_EQ(amount->GetMoneda(), "E");
    EXPECT_EQ(rounded->GetMoneda(), "E");
    EXPECT_EQ(log, (std::vector<std::string>{"dinero:SetMascara ###,###.##", "selector:changed"}));
    EXPECT_FALSE(probe.recordModifiedThen);
    EXPECT_TRUE(record.access.Modified);
    EXPECT_TRUE(selector->Modified);
    EXPECT_EQ(selector->GTex(), "Euro");
    EXPECT_EQ(other->GetMascara(), "###.##"); // not a TMoneda: untouched
    amount->Components.clear();
}

// The editor of the first field fails while it is given the new mask. The selector reports this
// through MessageUi with the field's name in capitals, goes on to the second field and still
// completes its own change.
TEST_P(MoneyTest, ASwitchThatFailsIsNamedAndTheOthersStillSwitch)
{
    std::vector<std::string> log;
    RefusingEditor refusing("malo", log);
    ScriptedUi ui;
    ui.ExpectMessage("PRIMERO");

    TestRecord record;
    TMoneda* first = record.Add(TMoneda::Create("primero", 0, 99, 2, 0, 0));
    TMoneda* second = record.Add(TMoneda::Create("segundo", 0, 99, 2, 0, 0));
    TMonedaDef* selector = record.Add(TMonedaDef::Create("moneda", 1, 0));
    record.Bind();
    selector->MessageUi = &ui;
    first->Components = {&refusing};
    EXPECT_TRUE(selector->SetVal(Variant("E")));
    // The failed field keeps what was set before its editor failed.
    EXPECT_EQ(first->GetMoneda(), "E");
    EXPECT_EQ(second->GetMoneda(), "E");
    EXPECT_EQ(record.ChangesOf(selector), 1);
    first->Components.clear();
}

// Being bound to a buffer is not enough to link the two fields: without a common record the amount
// stays in P, the currency a TMoneda starts with.
TEST_P(MoneyTest, SelectorWithoutARecordOnlyChangesItself)
{
    auto money = Holding(TMoneda::Create("importe", 0, 99, 2, 0, 0), 1);
    auto selector = Bind(TMonedaDef::Create("moneda", 1, 0));
    EXPECT_TRUE(selector->SetVal(Variant("E")));
    EXPECT_EQ(selector->GTex(), "Euro");
    EXPECT_TRUE(selector->Modified);
    EXPECT_EQ(money->GetMoneda(), "P");
}

// A copy is made as the more general class: TMoneda for TMonedaE, TDouble for TMoney and TCadena
// for the selector. The currency and the peseta decimals go along, so the copied mask is ###,###
// with .# for pesetas and .## for euros.
TEST_P(MoneyTest, ClonesKeepTheirClassRules)
{
    const auto euros = TMonedaE::Create("importe", 0, 999999, 2, 1, 0x10);
    euros->SetMoneda("E");
    const std::unique_ptr<TODAT> copy = euros->Clone();
    // This check has to stop the test on failure, because the cast below relies on the class.
    ASSERT_EQ(copy->ClassName(), "TMoneda");
    const auto* money = static_cast<const TMoneda*>(copy.get());
    EXPECT_EQ(money->GetMoneda(), "E");
    EXPECT_EQ(money->AddMascara(), ".##");
    EXPECT_EQ(money->decimalesPeseta, 1);
    EXPECT_EQ(copy->GetMascara(), "###,###.#.##");

    EXPECT_EQ(TMoney::Create("t", 0, 9, 2, 0, "")->Clone()->ClassName(), "TDouble");
    const std::unique_ptr<TODAT> selectorCopy = TMonedaDef::Create("moneda", 1, 0)->Clone();
    EXPECT_EQ(selectorCopy->ClassName(), "TCadena");
    EXPECT_EQ(selectorCopy->Size, 2);
}

} // namespace
