/*
 * Checks a boolean field kept in a single byte, along the ways a value gets in and out:
 * assignment, blanking, display text, XML, data set fields, cloning and stream descriptions. Any
 * non-zero byte reads as true, while writing stores exactly 0 or 1 and sets Modified according to
 * whether the byte changed. Each way has its own spelling of true and false, so the tables list
 * accepted and rejected texts side by side. Tests that count change notices put the field in a
 * TestRecord; the others bind it alone to guarded bytes.
 */
#include "FieldTestSupport.h"

#include "platform/data/DataSet.h"
#include "typedfields/uodat_boolean.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The fixture adds no state: each test makes its own fields, and table tests make a new one per
// row so that no row inherits a byte or a Modified flag.
class BooleanTest : public LocaleTest {};
GD_LOCALE_SUITE(BooleanTest);

TEST_P(BooleanTest, AssignmentStoresOneOnlyForTheTrueTextsAndNonZeroValues)
{
    struct Case {
        Variant value;
        int byte;
    };
    // Texts must match exactly, with no trimming and no change of case: "Si" is true, while "si",
    // "S " and "1" are false. Numbers are true when not zero, and 0.5 counts, so the value is not
    // cut to an integer first. Null and unassigned values store false.
    const std::vector<Case> cases = {
        {Variant("Si"), 1},   {Variant("S"), 1},   {Variant("X"), 1}, {Variant("Yes"), 1},  {Variant("T"), 1},
        {Variant("si"), 0},   {Variant("yes"), 0}, {Variant("x"), 0}, {Variant("TRUE"), 0}, {Variant("1"), 0},
        {Variant(" S"), 0},   {Variant("S "), 0},  {Variant(""), 0},  {Variant(2), 1},      {Variant(-1), 1},
        {Variant(0), 0},      {Variant(0.5), 1},   {Variant(0.0), 0}, {Variant(true), 1},   {Variant(false), 0},
        {Variant::Null(), 0}, {Variant(), 0},
    };
    for (const Case& c : cases) {
        auto field = Bind(TBOOLEAN::Create("activo", 0));
        // The quotes keep leading and trailing spaces visible in a failure message.
        SCOPED_TRACE(c.value.Type() == VarType::String ? "'" + c.value.RawString() + "'" : VarTypeName(c.value.Type()));
        // The result says whether the byte changed, not whether the text was understood. The field
        // starts at 0, so only the rows that store 1 return true.
        EXPECT_EQ(field->SetValInt(c.value), c.byte == 1);
        EXPECT_EQ(field.bytes.Bytes(), BytesOf({c.byte}));
        EXPECT_EQ(field->Modified, c.byte == 1);
        EXPECT_TRUE(field.bytes.GuardsIntact());
    }
}

TEST_P(BooleanTest, AnyNonZeroByteReadsTrueAndTheNextAssignmentWritesOne)
{
    auto field = Bind(TBOOLEAN::Create("activo", 0), 2);
    EXPECT_TRUE(field->GetVal().AsBoolean());
    EXPECT_EQ(field->GetVal().Type(), VarType::Boolean);
    EXPECT_EQ(field->GTex(), "Si");
    EXPECT_FALSE(field->IsBlank());
    // The stored 2 already reads as true, yet this counts as a change: the comparison is with the
    // byte, and 2 differs from the 1 about to be written.
    EXPECT_TRUE(field->SetValInt(Variant(true)));
    EXPECT_EQ(field.bytes.Bytes(), BytesOf({1}));
}

TEST_P(BooleanTest, AssigningTheStoredValueReportsNoChangeAndClearsModified)
{
    for (const bool value : {false, true}) {
        auto field = Bind(TBOOLEAN::Create("activo", 0), value ? 1 : 0);
        // Starting from true shows that an assignment without effect actively clears the flag
        // rather than leaving it alone.
        field->Modified = true;
        EXPECT_FALSE(field->SetValInt(Variant(value)));
        EXPECT_FALSE(field->Modified);
    }
}

TEST_P(BooleanTest, BlankStoresFalseAndReportsOnlyARealChange)
{
    struct Case {
        int stored;
        std::uint32_t options;
        int byteAfter;
        bool modifiedAfter;
        int changes;
    };
    const std::vector<Case> cases = {
        {.stored = 1, .options = 0, .byteAfter = 0, .modifiedAfter = true, .changes = 1},
        // Modified cleared through the assignment
        {.stored = 0, .options = 0, .byteAfter = 0, .modifiedAfter = false, .changes = 0},
        // nothing at all, Modified included
        {.stored = 1, .options = opNoBlank, .byteAfter = 1, .modifiedAfter = true, .changes = 0},
        {.stored = 0, .options = opNoBlank, .byteAfter = 0, .modifiedAfter = true, .changes = 0},
    };
    for (const Case& c : cases) {
        TestRecord record;
        TBOOLEAN* field = record.Add(TBOOLEAN::Create("activo", c.options));
        record.Bind(static_cast<std::uint8_t>(c.stored));
        // Setting the flag first separates the two cases that tell no one: blanking a byte that is
        // already 0 clears it, while opNoBlank returns before touching it.
        field->Modified = true;
        field->Blank();
        EXPECT_EQ(record.bytes->Bytes(), BytesOf({c.byteAfter}));
        EXPECT_EQ(field->Modified, c.modifiedAfter);
        EXPECT_EQ(record.ChangesOf(field), c.changes);
    }
}

TEST_P(BooleanTest, TextsNeverEmptyAndTheMaskIsIgnored)
{
    struct Case {
        bool x;
        int byte;
        std::string text;
    };
    // False in the X form is one space, not an empty text, even with opShowBlank. Byte 7 gives the
    // same "X" as byte 1.
    const std::vector<Case> cases = {
        {false, 1, "Si"}, {false, 0, "No"}, {true, 1, "X"}, {true, 0, " "}, {true, 7, "X"},
    };
    for (const Case& c : cases) {
        std::unique_ptr<TBOOLEAN> made = c.x ? TBOOLEANX::Create("a", opShowBlank) : TBOOLEAN::Create("a", 0);
        auto field = Bind(std::move(made), static_cast<std::uint8_t>(c.byte));
        EXPECT_EQ(field->GTex(), c.text);
        EXPECT_EQ(field->GTexEdit(), c.text);
        EXPECT_EQ(field->GTexMask("#,##0.00"), c.text);
        EXPECT_EQ(field->GTexMask(""), c.text);
    }
}

TEST_P(BooleanTest, XmlTextsAndTheSevenLineSchema)
{
    auto field = Bind(TBOOLEAN::Create("activo", 0));
    field->Comentario = "Activo & \"vigente\"";
    // XML uses T and F, not the display words, and the element takes the upper-case name.
    EXPECT_EQ(field->ToXml(), "<ACTIVO>F</ACTIVO>");
    field->SetVal(Variant(true));
    EXPECT_EQ(field->ToXml(), "<ACTIVO>T</ACTIVO>");
    // The comment becomes the caption attribute, so its ampersand and quotes have to be escaped.
    // Lines are separated by CR LF, with none after the last.
    EXPECT_EQ(field->ToEsquemaXML(),
              "<xs:element name=\"ACTIVO\" msdata:Caption=\"Activo &amp; &quot;vigente&quot;\" default=\"F\">\r\n"
              "<xs:simpleType>\r\n"
              "<xs:restriction base=\"xs:string\">\r\n"
              "<xs:maxLength value=\"1\" />\r\n"
              "</xs:restriction>\r\n"
              "</xs:simpleType>\r\n"
              "</xs:element>");
}

TEST_P(BooleanTest, FromXmlReadsTrueWordsInAnyCase)
{
    struct Case {
        std::string text;
        int byte;
    };
    // This word list differs from the one for assignment: "1", "x" and "true" are true here but
    // false there, and "Yes" and "Si" the other way round. Case is ignored, but spaces are not
    // trimmed and "11" does not pass for "1".
    const std::vector<Case> cases = {
        {"T", 1},   {"t", 1},   {"true", 1}, {"TrUe", 1}, {"x", 1},  {"X", 1}, {"1", 1}, {"", 0},
        {"yes", 0}, {"YES", 0}, {"Si", 0},   {" T", 0},   {"T ", 0}, {"F", 0}, {"0", 0}, {"11", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("'" + c.text + "'");
        // Start from the other value, so every row is a change.
        auto field = Bind(TBOOLEAN::Create("activo", 0), static_cast<std::uint8_t>(1 - c.byte));
        field->FromXml(c.text);
        EXPECT_EQ(field.bytes.Bytes(), BytesOf({c.byte}));
        EXPECT_TRUE(field->Modified);
    }
}

TEST_P(BooleanTest, DataToFieldWritesTextOrBooleanAndFalseIsNeverNull)
{
    TDataSet dataSet;
    TStringField& text = dataSet.AddStringField("TEXTO");
    TField& plain = dataSet.AddField("PLANO");
    // The true pass reuses both data set fields, so it also has to overwrite the false left by the
    // first pass.
    for (const bool value : {false, true}) {
        auto field = Bind(TBOOLEAN::Create("activo", 0), value ? 1 : 0);
        field->Field = &text;
        field->DataToField();
        // A string field receives the XML letters; another kind of field receives a real boolean.
        EXPECT_EQ(text.Value().RawString(), value ? "T" : "F");
        field->Field = &plain;
        field->DataToField();
        // The type is asserted first, so that a null or a text that merely converts to the
        // expected boolean cannot pass.
        ASSERT_EQ(plain.Value().Type(), VarType::Boolean);
        EXPECT_EQ(plain.Value().AsBoolean(), value);
    }
}

TEST_P(BooleanTest, DataToFieldLeavesAReadOnlyOrExcludedFieldAlone)
{
    TDataSet dataSet;
    TField& target = dataSet.AddField("PLANO");
    target.SetValue(Variant("antes"));
    // Two separate conditions stop the write. Here the option blocks it although the target is
    // writable; below, the target is read-only although the field has no options. Both fields hold
    // true, so a write would replace "antes".
    auto excluded = Bind(TBOOLEAN::Create("a", opNoWriteField), 1);
    excluded->Field = &target;
    excluded->DataToField();
    EXPECT_EQ(target.Value().RawString(), "antes");

    target.SetReadOnly(true);
    auto readOnly = Bind(TBOOLEAN::Create("b", 0), 1);
    readOnly->Field = &target;
    readOnly->DataToField();
    EXPECT_EQ(target.Value().RawString(), "antes");
}

TEST_P(BooleanTest, FieldToDataTakesTheFieldsBooleanAndReportsTheChange)
{
    TDataSet dataSet;
    TStringField& text = dataSet.AddStringField("TEXTO");
    TestRecord record;
    TBOOLEAN* field = record.Add(TBOOLEAN::Create("activo", 0));
    // The byte starts at 0, so reading "T" is the first real change. Three reads follow in all,
    // but only two alter the byte, and the count ends at 2.
    record.Bind();
    field->Field = &text;

    text.SetAsString("T");
    field->FieldToData();
    EXPECT_EQ(record.bytes->Bytes(), BytesOf({1}));
    EXPECT_EQ(record.ChangesOf(field), 1);

    field->FieldToData(); // the same value: no change told
    EXPECT_EQ(record.ChangesOf(field), 1);

    text.SetAsString("F");
    field->FieldToData();
    EXPECT_EQ(record.bytes->Bytes(), BytesOf({0}));
    EXPECT_EQ(record.ChangesOf(field), 2);
}

TEST_P(BooleanTest, CloneIsAlwaysAPlainBooleanWithOnlyNameAndOptions)
{
    auto source = Bind(TBOOLEANX::Create("marca", 0x40), 1);
    source->Options = 0x41; // the current options, not the original ones
    source->Comentario = "Marca";
    source->Tag = 9;
    const std::unique_ptr<TODAT> copy = source->Clone();
    // The X form is lost in the copy, along with comment, tag and data pointer. Only the name and
    // the current options carry over, and those options also become the copy's original ones.
    EXPECT_EQ(copy->ClassName(), "TBOOLEAN");
    EXPECT_EQ(copy->idName, "MARCA");
    EXPECT_EQ(copy->Options, 0x41u);
    EXPECT_EQ(copy->OrigOptions, 0x41u);
    EXPECT_EQ(copy->Comentario, "");
    EXPECT_EQ(copy->Tag, 0);
    EXPECT_EQ(copy->Data, nullptr);
    // The copy has no data of its own and needs bytes before it can be read. A zero byte then
    // gives "No", where the X form would give a space.
    GuardedBytes bytes(1, 0);
    copy->SetData(bytes.Data());
    EXPECT_EQ(copy->GTex(), "No");
}

TEST_P(BooleanTest, ADescriptionTooNarrowForItsByteNeitherReadsNorWritesOutsideIt)
{
    // A stream may describe the field with any width; with none it holds nothing.
    auto field = Bind(TODAT::Create("x", 0, 0, 11));
    // A plain field of size 0 is written to the stream and read back as a boolean, which takes its
    // size from the description instead of the usual one byte.
    TMemoryStream stream(StoreOf(*field.field));
    TReader reader(stream);
    auto narrow = Bind(TBOOLEAN::CreateFromReader(reader));
    EXPECT_EQ(narrow->Size, 0);
    // With no byte to hold the value nothing is stored, so no change is reported and the field
    // goes on reading as false.
    EXPECT_FALSE(narrow->SetVal(Variant(true)));
    EXPECT_EQ(narrow->GTex(), "No");
    narrow->FromXml("T");
    // Checked last, after both the assignment and the XML input have had the chance to write past
    // a width of zero.
    EXPECT_TRUE(narrow.bytes.GuardsIntact());
}

} // namespace
