/*
 * Writes typed fields to a byte stream and reads them back through the loader registered for their
 * class name. The main test takes one field of each class in a table, stores it, loads it and
 * stores the result again: equal bytes mean that nothing persisted was lost. Other tests look at
 * values of single classes, at the currency a money field has after loading, and at a description
 * cut short. The fixture registers the classes before each test, because the loaders are looked up
 * in the global ClassRegistry.
 */
#include "FieldTestSupport.h"

#include "platform/text/DateTime.h"
#include "support/ScriptedUi.h"
#include "typedfields/TypedFields.h"
#include "typedfields/listclass.h"
#include "typedfields/uodat_binary.h"
#include "typedfields/uodat_boolean.h"
#include "typedfields/uodat_date.h"
#include "typedfields/uodat_double.h"
#include "typedfields/uodat_integer.h"
#include "typedfields/uodat_money.h"
#include "typedfields/uodat_string.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Repeats each test for the locales of the suite, with the classes registered for the length of
// one test. The ScriptedUi is a member because StartTypedFields needs one to work with.
class StreamTest : public LocaleTest {
protected:
    void SetUp() override { StartTypedFields(ui); }
    void TearDown() override { EndTypedFields(); }
    ScriptedUi ui;
};
GD_LOCALE_SUITE(StreamTest);

// The description values every class keeps, set away from their defaults.
template <class F> std::unique_ptr<TODAT> described(std::unique_ptr<F> field)
{
    field->SetidName("campo"); // lower case: the stream keeps it as it is
    field->Help = "Ayuda";
    field->Comentario = "Comentario & <más>";
    field->Tag = -7;
    field->SetOpciones(5);
    // Adds a bit to the options passed to Create instead of replacing them, so a TINTEGER made
    // with 0x200 is written with both bits.
    field->Options |= 0x40000;
    return field;
}

// The class name serves both as the key for the registry and as the expected ClassName of what is
// made and loaded.
struct Case {
    std::string className;
    std::function<std::unique_ptr<TODAT>()> make;
};

// One field per class, with class values such as limits, decimals and widths. Each maker builds a
// new field on every call, so tests cannot disturb each other. TItemFileRes and TitemAbstract are
// registered at start-up too but have no entry here.
std::vector<Case> everyClass()
{
    return {
        {"TBOOLEAN", [] { return described(TBOOLEAN::Create("b", 0x2)); }},
        {"TBOOLEANX", [] { return described(TBOOLEANX::Create("b", 0)); }},
        {"TINTEGER", [] { return described(TINTEGER::Create("i", "#0", -5, 123456, 0x200)); }},
        {"TINTEGERCMBX", [] { return described(TINTEGERCMBX::Create("i", -1, 9, 0)); }},
        {"TInt64", [] { return described(TInt64::Create("i", -1e12, 1e15, 0)); }},
        {"TDouble", [] { return described(TDouble::Create("d", 0.5, 9999.99, 3, 0, "c")); }},
        {"TDoubleF", [] { return described(TDoubleF::Create("d", "0.0", -1, 1, 1, 0)); }},
        {"TMoneda", [] { return described(TMoneda::Create("m", 0, 999999, 2, 1, 0)); }},
        {"TMonedaE", [] { return described(TMonedaE::Create("m", 0, 99, 2, 0, 0)); }},
        {"TMoney", [] { return described(TMoney::Create("m", 0, 99, 4, 0, "")); }},
        {"TFecha", [] { return described(TFecha::Create("f", EncodeDate(2000, 1, 1), EncodeDate(2099, 12, 31), 0)); }},
        {"TTime", [] { return described(TTime::Create("t", 8, 0, 7)); }},
        {"TCadena", [] { return described(TCadena::Create("s", 30, 0)); }},
        {"TLongString", [] { return described(TLongString::Create("s", "Notas", 200, 0)); }},
        {"TMonedaDef", [] { return described(TMonedaDef::Create("s", 1, 0)); }},
        {"TBinary", [] { return described(TBinary::Create("r", "primero", ":3", 0)); }},
        {"TODAT", [] { return described(TODAT::Create("o", 12, 0, 256)); }},
    };
}

TEST_P(StreamTest, EveryClassReadsBackThroughItsRegisteredLoaderExactlyAsWritten)
{
    for (const Case& c : everyClass()) {
        SCOPED_TRACE(c.className);
        const std::unique_ptr<TODAT> original = c.make();
        // Guards the table itself: a maker paired with the wrong name would otherwise send the
        // bytes to another class's loader.
        ASSERT_EQ(original->ClassName(), c.className);
        const std::string bytes = StoreOf(*original);

        TMemoryStream stream(bytes);
        TReader reader(stream);
        const TLoadStreamFunc loader = ClassRegistry->getLoadStream(c.className);
        ASSERT_NE(loader, &LoadNone);
        const std::unique_ptr<TitemAbstract> item = loader(reader);
        // The loader must take exactly the bytes that were written. A byte left over would be read
        // as the start of the next item in a longer stream.
        EXPECT_EQ(stream.Remaining(), 0);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->ClassName(), c.className);
        // A view of the loaded item, which the unique_ptr above still owns.
        auto* field = dynamic_cast<TODAT*>(item.get());
        ASSERT_NE(field, nullptr);

        // Everything persisted comes back: the description writes the same bytes.
        EXPECT_EQ(StoreOf(*field), bytes);
        EXPECT_EQ(field->idName, "campo");
        EXPECT_EQ(field->Comentario, "Comentario & <más>");
        EXPECT_EQ(field->GetOpciones(), 5);
        // After loading, the options just read also count as the starting ones, with the extra
        // 0x40000 bit included.
        EXPECT_EQ(field->OrigOptions, field->Options);
        EXPECT_EQ(field->Size, original->Size);
        EXPECT_EQ(field->VarTipo, original->VarTipo);
        EXPECT_EQ(field->GetMascara(), original->GetMascara());
        // Only the description is persisted. The place in a record is not, so a loaded field is
        // unbound and unmodified.
        EXPECT_EQ(field->Data, nullptr);
        EXPECT_FALSE(field->Modified);
    }
}

TEST_P(StreamTest, ClassValuesComeBack)
{
    // Halves have an exact binary form, so the limits can be compared with plain equality after
    // the trip.
    const auto date = TFecha::Create("f", 1.5, 2.5, 0);
    TMemoryStream dateStream(StoreOf(*date));
    TReader dateReader(dateStream);
    const auto readDate = TFecha::CreateFromReader(dateReader);
    EXPECT_EQ(readDate->minimo, 1.5);
    EXPECT_EQ(readDate->maximo, 2.5);

    const auto money = TMoneda::Create("m", -3, 999, 2, 1, 0);
    TMemoryStream moneyStream(StoreOf(*money));
    TReader moneyReader(moneyStream);
    const auto readMoney = TMoneda::CreateFromReader(moneyReader);
    // The four values differ from one another, so two of them read in the wrong order would show.
    EXPECT_EQ(readMoney->minimo, -3);
    EXPECT_EQ(readMoney->maximo, 999);
    EXPECT_EQ(readMoney->decimales, 2);
    EXPECT_EQ(readMoney->decimalesPeseta, 1);

    const auto span = TBinary::Create("r", "uno", "dos", 0);
    TMemoryStream spanStream(StoreOf(*span));
    TReader spanReader(spanStream);
    const auto readSpan = TBinary::CreateFromReader(spanReader);
    EXPECT_EQ(readSpan->IdNameIni, "uno");
    EXPECT_EQ(readSpan->IdNameFin, "dos");
    EXPECT_EQ(readSpan->SizeData(), 0);
}

TEST_P(StreamTest, MoneyIsReadInPesetasWhateverItWasWrittenIn)
{
    const auto money = TMonedaE::Create("m", 0, 999, 2, 0, 0);
    // Switches the field to the other currency before it is stored; the loaded field must come
    // back as "P" all the same.
    money->SetMoneda("E");
    TMemoryStream stream(StoreOf(*money));
    TReader reader(stream);
    const std::unique_ptr<TitemAbstract> item = ClassRegistry->getLoadStream("TMonedaE")(reader);
    auto* read = dynamic_cast<TMoneda*>(item.get());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetMoneda(), "P");
    EXPECT_EQ(read->AddMascara(), "");
    // Three digit places for the maximum of 999 and no decimals, because the peseta decimals
    // passed to Create are 0. The 2 decimals given before them play no part here.
    EXPECT_EQ(read->GetMascara(), "###");
}

TEST_P(StreamTest, ATruncatedDescriptionFailsWithoutLeavingAnItem)
{
    for (const Case& c : everyClass()) {
        SCOPED_TRACE(c.className);
        // The field made here is a temporary that lives until the end of this statement, long
        // enough for its bytes to be copied out.
        const std::string bytes = StoreOf(*c.make());
        // Cut inside the class's own values, after TODAT's nine.
        TMemoryStream stream(bytes.substr(0, bytes.size() - 1));
        TReader reader(stream);
        // A single missing byte must be enough for EReadError. The loader hands its item over only
        // by returning it, so a throw gives the caller nothing to clean up.
        EXPECT_THROW(ClassRegistry->getLoadStream(c.className)(reader), EReadError);
    }
}

} // namespace
