/*
 * Exercises TDouble and its rounding variant TDoubleF, which hold a double together with a number
 * of decimals, under both locales. The decimals shape the default mask and the XML text, and a
 * second mask for editing is derived from the display mask. The two classes part ways on
 * assignment: TDouble stores the number as given and raises on an unreadable text, while TDoubleF
 * rounds to its decimals and blanks. Expected texts are written in English form and pass through
 * L, except for XML, which keeps its point in either locale.
 */
#include "FieldTestSupport.h"

#include "platform/ByteOrder.h"
#include "typedfields/uodat_double.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

class DoubleTest : public LocaleTest {};
GD_LOCALE_SUITE(DoubleTest);

// A stored TDouble description: TODAT's values with the given mask, the
// bounds 0..9999.99 and the decimals.
std::string doubleDescription(const std::string& mask, std::int32_t decimales)
{
    const auto base = TODAT::Create("importe", 8, 0, 5);
    base->SetMascara(mask);
    TMemoryStream stream(StoreOf(*base));
    // Writing has to go on behind the base values, since otherwise the three values below would
    // overwrite them.
    stream.SetPosition(stream.Size());
    TWriter writer(stream);
    // The order is part of the stored format: lower bound, upper bound, then decimals, as the
    // loader reads them.
    writer.WriteFloat(0);
    writer.WriteFloat(9999.99);
    writer.WriteInteger(decimales);
    return stream.Bytes();
}

TEST_P(DoubleTest, DefaultMaskCarriesTheDecimals)
{
    struct Case {
        double maximo;
        std::int32_t decimales;
        std::string mask;
    };
    // The integer part follows the upper bound: 9999.99 brings a thousands group, 9 a single
    // digit. Zero or negative decimals leave out the point altogether.
    const std::vector<Case> cases = {
        {9999.99, 2, "#,###.##"},
        {9999.99, 0, "#,###"},
        {9, 3, "#.###"},
        {9999.99, -1, "#,###"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TDouble::Create("x", 0, c.maximo, c.decimales, 0, "")->GetMascara(), c.mask);
        // An empty mask argument asks this overload for the default mask, so it has to agree with
        // the one above.
        EXPECT_EQ(TDoubleF::Create("x", "", 0, c.maximo, c.decimales, 0)->GetMascara(), c.mask);
    }
    const auto field = TDouble::Create("importe", 0, 9999.99, 2, 0, "Importe");
    EXPECT_EQ(field->Comentario, "Importe");
    EXPECT_EQ(field->Size, 8);
    EXPECT_EQ(field->VarTipo, 5);
    EXPECT_EQ(field->Getdecimales(), 2);
    // A given mask wins over the decimals: it stays at one decimal although the field has four.
    EXPECT_EQ(TDouble::Create("x", "0.0", 0, 1, 4, 0)->GetMascara(), "0.0");
}

TEST_P(DoubleTest, EditMaskMakesTheDigitBeforeThePointAndEveryDecimalRequired)
{
    struct Case {
        std::string mask;
        std::string edit;
    };
    // The rewrite starts from the point, so "#,###" and "abc", which have none, stay as they are.
    // A mask that begins with the point gains a 0 before it, and "#" after a point becomes 0, even
    // past a second point: "##.#.#" gives "#0.0.0".
    const std::vector<Case> cases = {
        {"#,###.##", "#,##0.00"}, {"#,###", "#,###"}, {".##", "0.00"}, {"#.##", "0.00"},
        {"##.#.#", "#0.0.0"},     {"", ""},           {"abc", "abc"},  {"#,##0.0#", "#,##0.00"},
    };
    for (const Case& c : cases) {
        const auto field = TDouble::Create("x", 0, 1, 0, 0, "");
        field->BuildEditMascara(c.mask);
        EXPECT_EQ(field->EditMascara, c.edit) << c.mask;
    }
}

TEST_P(DoubleTest, TheEditMaskIsKeptWhileTheDisplayMaskKeepsItsLength)
{
    auto field = Holding(TDouble::Create("x", 0, 9999.99, 2, 0, ""), 1234.5);
    // The edit mask in force here is "#,##0.00", derived from the eight characters of "#,###.##".
    EXPECT_EQ(field->GTexEdit(), L("1,234.50"));
    field->SetMascara("####.###"); // same length as #,###.##
    // The display text follows the new mask at once and is filled with two spaces to the mask's
    // eight characters.
    EXPECT_EQ(field->GTex(), L("1234.5").insert(0, 2, ' '));
    EXPECT_EQ(field->GTexEdit(), L("1,234.50"));
    // Seven characters instead of eight make the edit mask be derived anew, as "##0.000", which
    // gives three decimals and no thousands group.
    field->SetMascara("###.###");
    EXPECT_EQ(field->GTexEdit(), L("1234.500"));
}

TEST_P(DoubleTest, TextsThroughTheDisplayEditAndGivenMasks)
{
    struct Case {
        std::uint32_t options;
        double value;
        std::string gtex;
        std::string edit;
        std::string masked; // under "0.000"
    };
    // Display and edit texts are right-aligned to the eight characters of "#,###.##", and a longer
    // number is written in full instead of being cut. With opShowBlank a zero has no digits under
    // the display mask, which leaves eight spaces, while the edit mask still shows 0.00.
    const std::vector<Case> cases = {
        {0, 0.5, "      .5", "    0.50", "0.500"},
        {0, 1234.5, " 1,234.5", "1,234.50", "1234.500"},
        {0, -3.25, "   -3.25", "   -3.25", "-3.250"},
        {0, 0.0, "", "", ""},
        {opShowBlank, 0.0, "        ", "    0.00", "0.000"},
        {0, 12345678.9, "12,345,678.9", "12,345,678.90", "12345678.900"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        auto field = Holding(TDouble::Create("x", 0, 9999.99, 2, c.options, ""), c.value);
        EXPECT_EQ(field->GTex(), L(c.gtex));
        EXPECT_EQ(field->GTexEdit(), L(c.edit));
        EXPECT_EQ(field->GTexMask("0.000"), L(c.masked));
    }
}

TEST_P(DoubleTest, AnEmptyStoredMaskFormatsWithTheGeneralFormat)
{
    TMemoryStream stream(doubleDescription("", 2));
    TReader reader(stream);
    // The loader keeps the empty mask instead of building one from the decimals, so 1234.5 shows
    // neither a thousands group nor a second decimal.
    auto field = Bind(TDouble::CreateFromReader(reader));
    EXPECT_EQ(field->GetMascara(), "");
    EXPECT_EQ(field->decimales, 2);
    field->SetVal(Variant(1234.5));
    EXPECT_EQ(field->GTex(), L("1234.5"));
    EXPECT_EQ(field->GTexEdit(), L("1234.5"));
    EXPECT_EQ(field->EditMascara, "");
}

TEST_P(DoubleTest, XmlAlwaysWritesAPointAndTheFieldsDecimals)
{
    struct Case {
        std::int32_t decimales;
        double value;
        std::string text;
    };
    // Halves go away from zero, so 1234.5 without decimals is 1235 and -0.125 is -0.13. Negative
    // decimals count as none. The very large values come out in exponent form whatever the
    // decimals, and zero is written, unlike a blank date.
    const std::vector<Case> cases = {
        {2, 1234.5, "1234.50"}, {0, 1234.5, "1235"}, {-3, 2.5, "3"},        {2, -0.125, "-0.13"},
        {2, 0.0, "0.00"},       {3, 1e20, "1E20"},   {1, 1.5e20, "1.5E20"},
    };
    // Taken before the first ToXml call, so separators changed by a call and not put back would
    // show.
    const TFormatSettings before = FormatSettings();
    for (const Case& c : cases) {
        auto field = Holding(TDouble::Create("importe", 0, 9999.99, c.decimales, 0, ""), c.value);
        EXPECT_EQ(field->ToXml(), "<IMPORTE>" + c.text + "</IMPORTE>");
        // The locale's separators are as they were.
        EXPECT_EQ(FormatSettings().DecimalSeparator, before.DecimalSeparator);
        EXPECT_EQ(FormatSettings().ThousandSeparator, before.ThousandSeparator);
    }
}

TEST_P(DoubleTest, FromXmlReadsAPointNumberWhateverTheLocaleAndBlanksOtherwise)
{
    struct Case {
        bool rounding;
        std::string text;
        double stored;
    };
    // Spaces are accepted before the number but not after it. A comma does not read even where the
    // locale writes decimals with one, and 1e400 is beyond a double, so both store 0. The empty
    // text blanks as well, whereas a date ignores it.
    const std::vector<Case> cases = {
        {false, "12.5", 12.5}, {false, "1.5E3", 1500}, {false, "1.5e+3", 1500}, {false, "  -7", -7},
        {false, "+.5", 0.5},   {false, "12,5", 0},     {false, "7 ", 0},        {false, "", 0},
        {false, "-", 0},       {false, "1e", 0},       {false, "1e400", 0},     {false, "0x10", 0},
        {true, "1.236", 1.24}, {true, "abc", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("'" + c.text + "'");
        TestRecord record;
        TDouble* field = c.rounding ? record.Add(TDoubleF::Create("x", 0, 99, 2, 0, ""))
                                    : record.Add(TDouble::Create("x", 0, 99, 2, 0, ""));
        record.Bind();
        // No case expects 3.0, so each one must report a change, including those that blank the
        // field.
        StoreLittleEndian(record.bytes->Data(), 3.0);
        field->FromXml(c.text);
        EXPECT_EQ(StoredAs<double>(*record.bytes), c.stored);
        EXPECT_EQ(record.ChangesOf(field), 1);
    }
    // The unreadable text would store 0, which opNoBlank refuses, so 3.0 stays.
    auto kept = Holding(TDouble::Create("x", 0, 99, 2, opNoBlank, ""), 3.0);
    kept->FromXml("tres");
    EXPECT_EQ(StoredAs<double>(kept.bytes), 3.0);
}

TEST_P(DoubleTest, AssignmentOfNullTheStoredValueAndAnUnreadableText)
{
    auto field = Holding(TDouble::Create("x", 0, 99, 2, 0, ""), 4.5);
    EXPECT_TRUE(field->SetValInt(Variant::Null()));
    EXPECT_EQ(StoredAs<double>(field.bytes), 0.0);

    // The field already holds 0 from the Null above; raising the flag shows that assigning an
    // equal value lowers it again.
    field->Modified = true;
    EXPECT_FALSE(field->SetValInt(Variant(0)));
    EXPECT_FALSE(field->Modified);

    // Assigned text is read with the locale's separators, so the comma locale gets "2,25" here,
    // unlike in FromXml.
    EXPECT_TRUE(field->SetValInt(Variant(L("2.25"))));
    EXPECT_EQ(StoredAs<double>(field.bytes), 2.25);

    EXPECT_THROW(field->SetVal(Variant("abc")), EConvertError);
    EXPECT_EQ(StoredAs<double>(field.bytes), 2.25);
    // Still raised from the assignment of 2.25: the exception leaves both the value and the flag
    // alone.
    EXPECT_TRUE(field->Modified);

    auto rounding = Holding(TDoubleF::Create("x", 0, 99, 2, 0, ""), 4.5);
    rounding->Modified = false;
    // Where TDouble raises, the rounding class takes the unreadable text as zero and reports the
    // change from 4.5.
    EXPECT_TRUE(rounding->SetValInt(Variant("abc")));
    EXPECT_EQ(StoredAs<double>(rounding.bytes), 0.0);
    EXPECT_TRUE(rounding->Modified);
    EXPECT_FALSE(rounding->SetValInt(Variant::Null()));
}

TEST_P(DoubleTest, RoundingFieldRoundsHalvesAwayFromZeroAndTestsTheValueBeforeRounding)
{
    struct Case {
        std::int32_t decimales;
        double stored;
        Variant value;
        bool changed;
        double after;
    };
    // The value 0.125 is exact in binary and thus a true half, giving 0.13, whereas 1.005 is held
    // slightly too small and drops to 1. A negative half moves away from zero too, from -2.5 to
    // -3.
    const std::vector<Case> cases = {
        {.decimales = 2, .stored = 0, .value = Variant(1.236), .changed = true, .after = 1.24},
        // differs before rounding: a change
        {.decimales = 2, .stored = 1.24, .value = Variant(1.2449), .changed = true, .after = 1.24},
        {.decimales = 2, .stored = 1.24, .value = Variant(1.24), .changed = false, .after = 1.24},
        {.decimales = 0, .stored = 0, .value = Variant(2.5), .changed = true, .after = 3},
        {.decimales = 0, .stored = 0, .value = Variant(-2.5), .changed = true, .after = -3},
        {.decimales = 2, .stored = 0, .value = Variant(0.125), .changed = true, .after = 0.13},
        // the double just below 1.005
        {.decimales = 2, .stored = 0, .value = Variant(1.005), .changed = true, .after = 1},
        // too large to round: kept
        {.decimales = 2, .stored = 0, .value = Variant(1e300), .changed = true, .after = 1e300},
        {.decimales = 2, .stored = 5, .value = Variant(L("7.777")), .changed = true, .after = 7.78},
    };
    for (const Case& c : cases) {
        auto field = Holding(TDoubleF::Create("x", 0, 99, c.decimales, 0, ""), c.stored);
        EXPECT_EQ(field->SetValInt(c.value), c.changed);
        EXPECT_EQ(StoredAs<double>(field.bytes), c.after);
        EXPECT_EQ(field->Modified, c.changed);
    }
}

TEST_P(DoubleTest, CloneIsAPlainDoubleThatDoesNotRound)
{
    // The clone takes over the mask and decimals, but neither the rounding nor the comment.
    const auto source = TDoubleF::Create("x", "#.#", 0, 9, 1, 0x4);
    source->Comentario = "no se copia";
    std::unique_ptr<TODAT> copy = source->Clone();
    EXPECT_EQ(copy->ClassName(), "TDouble");
    EXPECT_EQ(copy->GetMascara(), "#.#");
    EXPECT_EQ(copy->Getdecimales(), 1);
    EXPECT_EQ(copy->Comentario, "");
    auto bound = Bind(std::move(copy));
    // With one decimal the source would have rounded this to 1.3; the clone keeps 1.26.
    bound->SetVal(Variant(1.26));
    EXPECT_EQ(StoredAs<double>(bound.bytes), 1.26);
}

TEST_P(DoubleTest, SchemaIsADoubleElement)
{
    const auto field = TDouble::Create("precio", 0, 99, 2, 0, "Precio \"neto\"");
    // The comment becomes the caption attribute, so its quotes must be escaped or they would end
    // the attribute early.
    EXPECT_EQ(field->ToEsquemaXML(), "<xs:element name=\"PRECIO\" msdata:Caption=\"Precio &quot;neto&quot;\" "
                                     "type=\"xs:double\" default=\"0\" minOccurs=\"0\" />");
}

TEST_P(DoubleTest, BlankStoresZeroThroughTheClassesAssignment)
{
    TestRecord record;
    TDouble* plain = record.Add(TDouble::Create("a", 0, 99, 2, 0, ""));
    TDouble* kept = record.Add(TDouble::Create("b", 0, 99, 2, opNoBlank, ""));
    record.Bind();
    StoreLittleEndian(record.bytes->Data(), 1.5);
    // The second field starts at byte 8, right behind the first double.
    StoreLittleEndian(record.bytes->Data() + 8, 2.5);
    plain->Blank();
    kept->Blank();
    EXPECT_EQ(plain->GetVal().AsDouble(), 0.0);
    EXPECT_TRUE(plain->IsBlank());
    EXPECT_EQ(kept->GetVal().AsDouble(), 2.5);
    EXPECT_EQ(record.ChangesOf(plain), 1);
    EXPECT_EQ(record.ChangesOf(kept), 0);
    // The field is zero by now, so blanking it again is no change and the count stays at 1.
    plain->Blank();
    EXPECT_EQ(record.ChangesOf(plain), 1);
}

TEST_P(DoubleTest, ACorruptDescriptionNeitherWritesOutsideTheFieldNorBuildsAHugeMask)
{
    // Four bytes where the value takes eight.
    const auto narrowBase = TODAT::Create("x", 4, 0, 5);
    TMemoryStream stream(StoreOf(*narrowBase));
    stream.SetPosition(stream.Size());
    {
        TWriter writer(stream);
        writer.WriteFloat(0);
        writer.WriteFloat(99);
        // An absurd number of decimals; a mask or XML text that followed it literally would need
        // two billion characters.
        writer.WriteInteger(2000000000);
    }
    // Writing left the position at the end, and the loader has to start at the base values.
    stream.SetPosition(0);
    TReader reader(stream);
    auto field = Bind(TDoubleF::CreateFromReader(reader), 0x66);
    // Refused because eight bytes do not fit into four; the fill and the guard bytes then show
    // that nothing was written.
    EXPECT_FALSE(field->SetVal(Variant(1.5)));
    EXPECT_EQ(field.bytes.Bytes(), std::string(4, '\x66'));
    EXPECT_TRUE(field.bytes.GuardsIntact());
    field->SetMascara("");
    EXPECT_LT(field->GetMascara().size(), 300u);
    EXPECT_LT(field->ToXml().size(), 300u);
}

} // namespace
