/*
 * Exercises integer fields from mask to storage: TINTEGER, TINTEGERCMBX, whose blank value is -1
 * instead of 0, and the eight-byte TInt64. Tests that read or set a value first put the field on a
 * byte buffer through Bind, Holding or a TestRecord; those that look only at masks or sizes leave
 * it unbound. They then act through the field's methods and compare the raw little-endian bytes,
 * the Modified flag and the guards round the buffer. Expected texts are written with English
 * separators and go through L before they are compared under the suite's locale.
 */
#include "FieldTestSupport.h"

#include "platform/ByteOrder.h"
#include "platform/data/DataSet.h"
#include "typedfields/uodat_integer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

class IntegerTest : public LocaleTest {};
GD_LOCALE_SUITE(IntegerTest);

// A stored integer description with an empty mask and the bounds 0..9999.
std::string integerDescription(std::int32_t size, std::int32_t varTipo)
{
    // The base description is stored first and the stream moved to its end, so the two floats land
    // behind it, where CreateFromReader looks for the bounds. Without the move they could
    // overwrite the description.
    TMemoryStream stream(StoreOf(*TODAT::Create("g", size, 0, varTipo)));
    stream.SetPosition(stream.Size());
    TWriter writer(stream);
    writer.WriteFloat(0);
    writer.WriteFloat(9999);
    return stream.Bytes();
}

// Each bound asks for its digits plus one place for a minus sign, and the wider bound decides. For
// -999 .. 99 that is four places against two, hence #,###; for -1 .. 10 both need two, hence ##. A
// bound of 0 still counts as one digit, but 0.001 needs none.
TEST_P(IntegerTest, DefaultMaskIsSizedByTheBounds)
{
    struct Case {
        double minimo;
        double maximo;
        std::string mask;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<Case> cases = {
        {0, 0, "#"},     {0, 9, "#"},        {0, 10, "##"},          {0, 9999, "#,###"},        {-999, 99, "#,###"},
        {-5, 0, "##"},   {-1, 10, "##"},     {0, 999999, "###,###"}, {0, 1234567, "#,###,###"}, {-1000, 10, "##,###"},
        {0, 0.5, "#"},   {0, 1000, "#,###"}, {0.001, 0.001, ""}, // no digit needed on either side
        {0, inf, "inf"},                                         // checked below: long, but bounded
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.minimo) + " .. " + std::to_string(c.maximo));
        const auto field = TINTEGER::Create("n", c.minimo, c.maximo, 0);
        // The infinite bound is judged by length alone, and continue skips the exact comparison,
        // for which "inf" is only a placeholder in the table.
        if (std::isinf(c.maximo)) {
            // About as many digits as the largest double has.
            EXPECT_GT(field->GetMascara().size(), 300u);
            // The upper limit leaves room for the thousands separators: 309 digits take 102 of
            // them, 411 characters together.
            EXPECT_LT(field->GetMascara().size(), 500u);
            continue;
        }
        EXPECT_EQ(field->GetMascara(), c.mask);
        // The second form with an empty mask builds the same one.
        EXPECT_EQ(TINTEGER::Create("n", "", c.minimo, c.maximo, 0)->GetMascara(), c.mask);
    }
    // Bounds that are not numbers fall back to a single digit place.
    EXPECT_EQ(TINTEGER::Create("n", std::nan(""), std::nan(""), 0)->GetMascara(), "#");
}

TEST_P(IntegerTest, AGivenMaskIsKeptAndAnEmptyOneIsRebuiltFromTheBoundsAsTheyAreNow)
{
    const auto field = TINTEGER::Create("n", "0000", 0, 9, 0);
    EXPECT_EQ(field->GetMascara(), "0000");
    // Widening a bound does not touch the mask. It is worked out again only when an empty mask is
    // set, and then from the new 99999, five digits, not from the 9 passed to Create.
    field->maximo = 99999;
    EXPECT_EQ(field->GetMascara(), "0000");
    field->SetMascara("");
    EXPECT_EQ(field->GetMascara(), "##,###");
}

// The mask #,### is five characters long, so shorter texts are filled with spaces up to five. A
// blank value gives an empty text unless opShowBlank is set. A 0 in a TINTEGERCMBX is not blank
// for GTex, yet # shows no digit for it, which leaves five spaces.
TEST_P(IntegerTest, DisplayTextsFillOnTheLeftToTheMasksLength)
{
    struct Case {
        bool cmbx;
        std::uint32_t options;
        std::int32_t value;
        std::string gtex;     // under #,###, in English separators
        std::string gtexMask; // under the mask passed in: #,###
    };
    const std::vector<Case> cases = {
        {false, 0, 5, "    5", "    5"},
        {false, 0, 1234, "1,234", "1,234"},
        {false, 0, -42, "  -42", "  -42"},
        {false, 0, 123456, "123,456", "123,456"}, // longer than the mask: not cut
        {false, 0, 0, "", ""},
        {false, opShowBlank, 0, "     ", "     "},
        {true, 0, -1, "", "   -1"}, // the blank of GTex is -1, of GTexMask 0
        {true, 0, 0, "     ", ""},
        {true, opShowBlank, -1, "   -1", "   -1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + (c.cmbx ? " cmbx" : ""));
        // The conditional turns the TINTEGERCMBX pointer into one to its base, so the calls below
        // reach the derived rules through TINTEGER.
        std::unique_ptr<TINTEGER> made =
            c.cmbx ? TINTEGERCMBX::Create("n", 0, 9999, c.options) : TINTEGER::Create("n", 0, 9999, c.options);
        auto field = Holding(std::move(made), c.value);
        EXPECT_EQ(field->GTex(), L(c.gtex));
        EXPECT_EQ(field->GTexEdit(), L(c.gtex));
        EXPECT_EQ(field->GTexMask("#,###"), L(c.gtexMask));
    }
}

// The stream carries the bounds 0..9999, but reading does not build a mask from them as Create
// would. The mask stays empty, and the number is written without separators or filling.
TEST_P(IntegerTest, AnEmptyMaskReadFromAStreamFormatsWithTheGeneralFormat)
{
    TMemoryStream stream(integerDescription(4, 3));
    TReader reader(stream);
    auto field = Bind(TINTEGER::CreateFromReader(reader));
    EXPECT_EQ(field->GetMascara(), "");
    // The value lies far above the stored maximum of 9999 and is still accepted: SetVal does not
    // enforce the bounds.
    field->SetVal(Variant(1234567));
    EXPECT_EQ(field->GTex(), "1234567");

    TMemoryStream stream64(integerDescription(8, vtInt64));
    TReader reader64(stream64);
    auto big = Bind(TInt64::CreateFromReader(reader64));
    // 2 to the power 60 is 1152921504606846976. The general format keeps 15 significant digits, so
    // the text ends in 685E18, and the XML element carries the same text.
    big->SetVal(Variant(std::ldexp(1.0, 60)));
    EXPECT_EQ(big->GTex(), L("1.15292150460685E18"));
    EXPECT_EQ(big->ToXml(), "<G>" + L("1.15292150460685E18") + "</G>");
}

// Halves go to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4. A true boolean counts as -1,
// and a text may be hexadecimal after a dollar sign.
TEST_P(IntegerTest, AssignmentRoundsHalfToEvenAndTakesNullAsTheBlankValue)
{
    struct Case {
        bool cmbx;
        Variant value;
        std::int32_t stored;
    };
    const std::vector<Case> cases = {
        {false, Variant(2.5), 2},    {false, Variant(3.5), 4},   {false, Variant(-2.5), -2},
        {false, Variant(2.4), 2},    {false, Variant(-0.5), 0},  {false, Variant::Null(), 0},
        {true, Variant::Null(), -1}, {false, Variant("12"), 12}, {false, Variant("$1F"), 31},
        {false, Variant(true), -1},  {false, Variant(false), 0}, {false, Variant(2147483647.0), 2147483647},
    };
    for (const Case& c : cases) {
        std::unique_ptr<TINTEGER> made = c.cmbx ? TINTEGERCMBX::Create("n", 0, 9, 0) : TINTEGER::Create("n", 0, 9, 0);
        // Starting from 77, which no case stores, makes each assignment a real change, so
        // SetValInt has to return true and set Modified even where the result is 0.
        auto field = Holding(std::move(made), 77);
        EXPECT_TRUE(field->SetValInt(c.value));
        EXPECT_EQ(StoredAs<std::int32_t>(field.bytes), c.stored);
        EXPECT_TRUE(field->Modified);
        EXPECT_TRUE(field.bytes.GuardsIntact());
    }
    // A text is read with the locale's decimal separator.
    auto field = Holding(TINTEGER::Create("n", 0, 9, 0), 0);
    field->SetValInt(Variant(L("2.5")));
    EXPECT_EQ(StoredAs<std::int32_t>(field.bytes), 2);
}

// A number that does not fit raises ERangeError, and a text that is no number raises
// EConvertError. NaN counts as out of range. The 32-bit cases lie one step outside the type's
// limits, while 1e19 exceeds the 64-bit maximum of about 9.22e18.
TEST_P(IntegerTest, OutOfRangeAndUnreadableValuesRaiseAndChangeNothing)
{
    struct Case {
        bool wide;
        Variant value;
        bool range;
    };
    const std::vector<Case> cases = {
        {.wide = false, .value = Variant(2147483648.0), .range = true},
        {.wide = false, .value = Variant(-2147483649.0), .range = true},
        {.wide = false, .value = Variant("abc"), .range = false},
        {.wide = false, .value = Variant(std::nan("")), .range = true},
        {.wide = true, .value = Variant(1e19), .range = true},
        {.wide = true, .value = Variant(std::numeric_limits<double>::infinity()), .range = true},
        {.wide = true, .value = Variant("abc"), .range = false},
    };
    for (const Case& c : cases) {
        std::unique_ptr<TINTEGER> made =
            c.wide ? std::unique_ptr<TINTEGER>(TInt64::Create("n", 0, 9, 0)) : TINTEGER::Create("n", 0, 9, 0);
        auto field = Bind(std::move(made), 0x11);
        const std::string before = field.bytes.Bytes();
        // The flag is set beforehand because a successful assignment of an equal value would clear
        // it. Finding it still set shows that the failed call left before touching the flag.
        field->Modified = true;
        if (c.range)
            EXPECT_THROW(field->SetVal(c.value), ERangeError);
        else
            EXPECT_THROW(field->SetVal(c.value), EConvertError);
        EXPECT_EQ(field.bytes.Bytes(), before);
        EXPECT_TRUE(field->Modified);
    }
}

// Unlike TINTEGER, which rounds, TInt64 cuts towards zero: 2.7 becomes 2 and -2.7 becomes -2.
// GetVal returns a double as well, so the 2^53 limit on exact whole numbers holds in both
// directions.
TEST_P(IntegerTest, Int64TruncatesThroughADoubleAndHandsOutADouble)
{
    struct Case {
        Variant value;
        std::int64_t stored;
    };
    const std::vector<Case> cases = {
        {Variant(2.7), 2},
        {Variant(-2.7), -2},
        {Variant(2147483648.0), 2147483648LL},
        {Variant::Null(), 0},
        {Variant(L("-1.5")), -1},
        // Beyond 2^53 the value only passes as its nearest double.
        {Variant(9007199254740993.0), 9007199254740992LL},
    };
    for (const Case& c : cases) {
        // The buffer starts filled with 0x33 bytes, so a stored 0 shows that all eight bytes were
        // written.
        auto field = Bind(TInt64::Create("n", 0, 9, 0), 0x33);
        field->SetValInt(c.value);
        EXPECT_EQ(StoredAs<std::int64_t>(field.bytes), c.stored);
        EXPECT_EQ(field->GetVal().Type(), VarType::Double);
        EXPECT_EQ(field->GetVal().AsDouble(), static_cast<double>(c.stored));
        EXPECT_TRUE(field.bytes.GuardsIntact());
    }
}

TEST_P(IntegerTest, Int64MadeWithArgumentsTakesEightBytesAndANarrowerDescriptionHoldsNothing)
{
    const auto made = TInt64::Create("n", 0, 9, 0);
    EXPECT_EQ(made->Size, 8);
    EXPECT_EQ(made->VarTipo, vtInt64);

    // A description of 4 bytes (as TINTEGER's own would give it).
    TMemoryStream stream(StoreOf(*TINTEGER::Create("n", 0, 9, 0)));
    TReader reader(stream);
    auto narrow = Bind(TInt64::CreateFromReader(reader), 0x44);
    EXPECT_EQ(narrow->Size, 4);
    EXPECT_FALSE(narrow->SetVal(Variant(5)));
    EXPECT_EQ(narrow.bytes.Bytes(), std::string(4, '\x44'));
    EXPECT_EQ(narrow->GetVal().AsDouble(), 0.0);
    EXPECT_TRUE(narrow.bytes.GuardsIntact());
}

// Modified tells the outcome of the latest assignment and does not add up earlier ones. The
// comparison uses the converted value: 8.4 rounds to the stored 8 and is no change.
TEST_P(IntegerTest, AssigningTheStoredValueClearsModified)
{
    auto field = Holding(TINTEGER::Create("n", 0, 9, 0), 8);
    field->Modified = true;
    EXPECT_FALSE(field->SetValInt(Variant(8)));
    EXPECT_FALSE(field->Modified);
    EXPECT_FALSE(field->SetValInt(Variant(8.4)));
}

// Leading spaces, a sign and the hexadecimal prefixes $, 0x and X are read; a trailing space, a
// decimal part or a bare sign blanks the field. TInt64 also blanks on 2147483648, so its XML
// reader is held to the 32-bit range.
TEST_P(IntegerTest, FromXmlReadsWholeNumbersAndBlanksOnAnythingElse)
{
    struct Case {
        bool cmbx;
        bool wide;
        std::string text;
        std::int64_t stored;
    };
    const std::vector<Case> cases = {
        {false, false, " 12", 12},
        {false, false, "$1F", 31},
        {false, false, "0x1f", 31},
        {false, false, "X1F", 31},
        {false, false, "-7", -7},
        {false, false, "+7", 7},
        {false, false, "-2147483648", std::numeric_limits<std::int32_t>::min()},
        {false, false, "12 ", 0},
        {false, false, "1.5", 0},
        {false, false, "1,5", 0},
        {false, false, "", 0},
        {false, false, "-", 0},
        {false, false, "2147483648", 0},
        {false, false, "$", 0},
        {true, false, "12 ", -1},
        {true, false, "", -1},
        {true, false, "3", 3},
        {false, true, "2147483648", 0},
        {false, true, "-99", -99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("'" + c.text + "'");
        std::unique_ptr<TINTEGER> made;
        if (c.wide)
            made = TInt64::Create("n", 0, 9, 0);
        else if (c.cmbx)
            made = TINTEGERCMBX::Create("n", 0, 9, 0);
        else
            made = TINTEGER::Create("n", 0, 9, 0);
        TestRecord record;
        TINTEGER* field = record.Add(std::move(made));
        record.Bind();
        // The start value 555 differs from each expected result, so exactly one change must be
        // reported, also when a bad text leads to the blank value.
        StoreLittleEndian(record.bytes->Data(), static_cast<std::int32_t>(555)); // low bytes of the 64-bit one too
        field->FromXml(c.text);
        const std::string bytes = record.bytes->Bytes();
        const auto* raw = reinterpret_cast<const std::uint8_t*>(bytes.data());
        EXPECT_EQ(c.wide ? LoadLittleEndian<std::int64_t>(raw) : LoadLittleEndian<std::int32_t>(raw), c.stored);
        EXPECT_EQ(record.ChangesOf(field), 1);
    }
}

// A bad text normally leads to blanking, which opNoBlank refuses. The stored 4 stays, and no
// change is flagged.
TEST_P(IntegerTest, FromXmlOfABadTextLeavesAFieldThatMayNotBlank)
{
    auto field = Holding(TINTEGER::Create("n", 0, 9, opNoBlank), 4);
    field->FromXml("cuatro");
    EXPECT_EQ(StoredAs<std::int32_t>(field.bytes), 4);
    EXPECT_FALSE(field->Modified);
}

// The display text hides the blank -1, but the XML element writes it out. Element names are the
// field name in capitals, and the caption is escaped. The schema default is 0 even for
// TINTEGERCMBX.
TEST_P(IntegerTest, XmlTextHasNoBlankRuleAndTheSchemaIsAnInt)
{
    auto cmbx = Holding(TINTEGERCMBX::Create("opcion", 0, 9, 0), -1);
    EXPECT_EQ(cmbx->GTex(), "");
    EXPECT_EQ(cmbx->ToXml(), "<OPCION>-1</OPCION>");
    auto plain = Holding(TINTEGER::Create("total", 0, 99999, 0), 0);
    EXPECT_EQ(plain->ToXml(), "<TOTAL>0</TOTAL>");
    // Writing to the buffer directly passes by SetVal. The XML text is neither cut to the five
    // digits of the mask nor given separators.
    StoreLittleEndian(plain.bytes.Data(), 123456);
    EXPECT_EQ(plain->ToXml(), "<TOTAL>123456</TOTAL>");
    plain->Comentario = "Total <neto>";
    EXPECT_EQ(plain->ToEsquemaXML(), "<xs:element name=\"TOTAL\" msdata:Caption=\"Total &lt;neto&gt;\" "
                                     "type=\"xs:int\" default=\"0\" minOccurs=\"0\" />");
    EXPECT_EQ(cmbx->ToEsquemaXML(),
              "<xs:element name=\"OPCION\" msdata:Caption=\"\" type=\"xs:int\" default=\"0\" minOccurs=\"0\" />");
}

// Blanking a field that is already blank clears Modified and tells nobody. With opNoBlank the call
// does nothing at all, so the flag set before it survives.
TEST_P(IntegerTest, BlankSetsTheClassesBlankValueAndReportsOnlyARealChange)
{
    struct Case {
        bool cmbx;
        std::uint32_t options;
        std::int32_t stored;
        std::int32_t after;
        bool modified;
        int changes;
    };
    const std::vector<Case> cases = {
        {false, 0, 7, 0, true, 1},   {false, 0, 0, 0, false, 0}, {true, 0, 7, -1, true, 1},
        {true, 0, -1, -1, false, 0}, {true, 0, 0, -1, true, 1},  {false, opNoBlank, 7, 7, true, 0},
    };
    for (const Case& c : cases) {
        TestRecord record;
        std::unique_ptr<TINTEGER> made =
            c.cmbx ? TINTEGERCMBX::Create("n", 0, 9, c.options) : TINTEGER::Create("n", 0, 9, c.options);
        TINTEGER* field = record.Add(std::move(made));
        record.Bind();
        StoreLittleEndian(record.bytes->Data(), c.stored);
        field->Modified = true;
        field->Blank();
        EXPECT_EQ(StoredAs<std::int32_t>(*record.bytes), c.after);
        EXPECT_EQ(field->Modified, c.modified);
        EXPECT_EQ(record.ChangesOf(field), c.changes);
        // IsBlank compares with the blank value of the class: a 0 is blank in TINTEGER but not in
        // TINTEGERCMBX.
        EXPECT_EQ(field->IsBlank(), c.after == (c.cmbx ? -1 : 0));
    }
}

// The value -1 of a TINTEGERCMBX is sent as null, while its 0 goes out as an ordinary number. With
// opBlankAsValue even the blank value is sent as a number.
TEST_P(IntegerTest, BlankValuesGoToTheDataSetAsNullUnlessAsked)
{
    TDataSet dataSet;
    TField& target = dataSet.AddField("N");
    auto cmbx = Holding(TINTEGERCMBX::Create("n", 0, 9, 0), -1);
    cmbx->Field = &target;
    cmbx->DataToField();
    EXPECT_TRUE(target.IsNull());
    StoreLittleEndian(cmbx.bytes.Data(), 0);
    cmbx->DataToField();
    EXPECT_EQ(target.Value().AsInteger(), 0);

    auto asValue = Holding(TINTEGER::Create("m", 0, 9, opBlankAsValue), 0);
    asValue->Field = &target;
    asValue->DataToField();
    EXPECT_FALSE(target.IsNull());
    EXPECT_EQ(target.Value().AsInteger(), 0);
}

// Clone builds a plain TINTEGER from any of the three classes. Mask and options go along, but
// Comentario and the blank value of the derived class do not, and a TInt64 copy shrinks to four
// bytes.
TEST_P(IntegerTest, CloneIsAlwaysAFourByteIntegerWithTheStoredMask)
{
    const auto cmbx = TINTEGERCMBX::Create("opcion", "0#", -1, 9, 0x8);
    cmbx->Comentario = "no se copia";
    std::unique_ptr<TODAT> copy = cmbx->Clone();
    EXPECT_EQ(copy->ClassName(), "TINTEGER");
    EXPECT_EQ(copy->GetMascara(), "0#");
    EXPECT_EQ(copy->Options, 0x8u);
    EXPECT_EQ(copy->Comentario, "");
    auto bound = Bind(std::move(copy));
    bound->SetVal(Variant::Null());
    EXPECT_EQ(StoredAs<std::int32_t>(bound.bytes), 0); // the blank of TINTEGER, not -1

    const auto wide = TInt64::Create("grande", 0, 99999, 0);
    const std::unique_ptr<TODAT> wideCopy = wide->Clone();
    EXPECT_EQ(wideCopy->ClassName(), "TINTEGER");
    EXPECT_EQ(wideCopy->Size, 4);
    EXPECT_EQ(wideCopy->VarTipo, 3);
    EXPECT_EQ(wideCopy->GetMascara(), "##,###");
}

} // namespace
