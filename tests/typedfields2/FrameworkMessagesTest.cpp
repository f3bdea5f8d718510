// Where the fields' messages go: the Ui the framework was started with,
// unless a field is bound to one of its own.
#include "FieldTestSupport.h"

#include "platform/data/DataSet.h"
#include "support/ScriptedUi.h"
#include "support_typedfields/TypedFieldFakes.h"
#include "typedfields/TypedFields.h"
#include "typedfields/listclass.h"
#include "typedfields/uodat_binary.h"
#include "typedfields/uodat_integer.h"
#include "typedfields/uodat_money.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

// How a field came to be. None of them binds a Ui.
enum class Origin { Made, Loaded, Cloned };

// GoogleTest finds this overload through the argument's namespace and uses it to print the
// parameter in its reports.
void PrintTo(Origin origin, std::ostream* os)
{
    *os << (origin == Origin::Made ? "made" : origin == Origin::Loaded ? "loaded by its class's loader" : "cloned");
}

// Takes over the field and returns it unchanged, rebuilt from its stored bytes, or cloned. In the
// last two cases the original is destroyed on return.
std::unique_ptr<TODAT> Remade(std::unique_ptr<TODAT> field, Origin origin)
{
    switch (origin) {
    case Origin::Made:
        return field;
    case Origin::Loaded: {
        const std::string bytes = StoreOf(*field);
        TMemoryStream stream(bytes);
        TReader reader(stream);
        // The loader is looked up by the class name the field reports, so a loaded field comes
        // back through its own class's loader.
        std::unique_ptr<TitemAbstract> item = ClassRegistry->getLoadStream(field->ClassName())(reader);
        auto* loaded = dynamic_cast<TODAT*>(item.get());
        // On a failed cast the item still owns the object and frees it; ownership moves only after
        // this check.
        if (loaded == nullptr)
            return nullptr;
        (void)item.release(); // now owned by the unique_ptr returned
        return std::unique_ptr<TODAT>(loaded);
    }
    case Origin::Cloned:
        return field->Clone();
    }
    return nullptr;
}

class FrameworkMessagesTest : public ::testing::TestWithParam<Origin> {
protected:
    // The framework is handed a member of this fixture, and TearDown ends it before the members
    // are destroyed, so the Ui outlives its use.
    void SetUp() override { StartTypedFields(framework); }
    void TearDown() override { EndTypedFields(); }

    template <class F> F* Add(std::unique_ptr<F> field)
    {
        std::unique_ptr<TODAT> remade = Remade(std::move(field), GetParam());
        // The typed pointer is taken before the move and stays valid, since the record then owns
        // the same object. It is null if the origin changed the class.
        auto* typed = dynamic_cast<F*>(remade.get());
        EXPECT_NE(typed, nullptr) << "the class did not survive";
        record.Add(std::move(remade));
        return typed;
    }
    TBlobField& BlobOf(std::size_t bytes)
    {
        TBlobField& blob = dataSet.AddBlobField("DATOS");
        blob.SetValue(Variant(std::string(bytes, 'x')));
        return blob;
    }

    FormatSettingsScope settings{FormatSettingsScope::Spanish()};
    ScriptedUi framework;
    TestRecord record{"REG"};
    TDataSet dataSet;
};
INSTANTIATE_TEST_SUITE_P(Origins, FrameworkMessagesTest,
                         ::testing::Values(Origin::Made, Origin::Loaded, Origin::Cloned));

TEST_P(FrameworkMessagesTest, AnOversizedBlobIsToldInTheFrameworksUi)
{
    TODAT* field = Add(TODAT::Create("dato", 8, 0, 0));
    ASSERT_NE(field, nullptr);
    record.Bind(0x5A);
    // Ten bytes for a field of eight: both sizes appear in the expected message.
    field->Field = &BlobOf(10);
    framework.ExpectMessage("Tamaño de buffer 10 incorrecto, no se pueden leer los datos del fichero 8. REG");
    field->FieldToData();
    EXPECT_EQ(framework.PendingBoxes(), 0u);
    EXPECT_EQ(record.bytes->Bytes(), std::string(8, '\x5A')); // nothing read
}

TEST_P(FrameworkMessagesTest, AnOversizedBlobOfASpanIsToldInTheFrameworksUi)
{
    // These two go in unchanged, since only the span is under test. It runs from A to B, the
    // integer's 4 bytes and the 8 after it, which makes the 12 in the message.
    record.Add(TINTEGERCMBX::Create("a", 0, 9, 0));
    record.Add(TODAT::Create("b", 8, 0, 5));
    TBinary* span = Add(TBinary::Create("raw", "A", "B", 0));
    ASSERT_NE(span, nullptr);
    record.Bind();
    span->Field = &BlobOf(20);
    framework.ExpectMessage("Tamaño de buffer 20 incorrecto, no se pueden leer los datos del fichero 12, REG ");
    span->FieldToData();
    EXPECT_EQ(framework.PendingBoxes(), 0u);
}

TEST_P(FrameworkMessagesTest, AFieldsOwnUiTakesItsMessages)
{
    TODAT* field = Add(TODAT::Create("dato", 8, 0, 0));
    ASSERT_NE(field, nullptr);
    record.Bind();
    field->Field = &BlobOf(9);
    ScriptedUi own;
    // No box is announced to the framework's Ui, so the message must go to this one alone.
    field->MessageUi = &own;
    own.ExpectMessage("Tamaño de buffer 9 incorrecto, no se pueden leer los datos del fichero 8. REG");
    field->FieldToData(); // the framework's Ui fails the test on any box
    EXPECT_EQ(own.PendingBoxes(), 0u);
}

// A currency selector clones into a plain text field, so only made and
// loaded selectors propagate.
class CurrencySwitchMessageTest : public FrameworkMessagesTest {};
// Tests of a derived fixture do not take over the base suite's parameters, so this suite needs its
// own list.
INSTANTIATE_TEST_SUITE_P(Origins, CurrencySwitchMessageTest, ::testing::Values(Origin::Made, Origin::Loaded));

TEST_P(CurrencySwitchMessageTest, AFailedSwitchNamesItsFieldInTheFrameworksUi)
{
    std::vector<std::string> log;
    RefusingEditor refusing("malo", log);

    TMoneda* first = Add(TMoneda::Create("primero", 0, 99, 2, 0, 0));
    TMoneda* second = Add(TMoneda::Create("segundo", 0, 99, 2, 0, 0));
    TMonedaDef* selector = Add(TMonedaDef::Create("moneda", 1, 0));
    ASSERT_TRUE(first && second && selector);
    record.Bind();
    // Only the first field has an editor that refuses. The switch names that field, goes on to the
    // second one and still returns true.
    first->Components = {&refusing};
    framework.ExpectMessage("PRIMERO");
    EXPECT_TRUE(selector->SetVal(Variant("E")));
    EXPECT_EQ(framework.PendingBoxes(), 0u);
    EXPECT_EQ(second->GetMoneda(), "E");
    // The editor is a local and dies before the record, which must not keep a pointer to it.
    first->Components.clear();
}

} // namespace
