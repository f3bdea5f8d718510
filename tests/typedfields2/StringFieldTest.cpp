/*
 * Pins down the two text fields byte by byte: TCadena, which keeps a length byte before its
 * characters, and TLongString, which ends its text with a zero. Most tests bind a field to a small
 * buffer with guard bytes around it, assign a value, then compare the raw bytes, the change result
 * and the guards. Both layouts take Len + 1 bytes, and a shorter value leaves the old characters
 * behind its end in place. Further tests cover blanking, XML, the schema, cloning, data set
 * transfer and extreme lengths.
 */
#include "FieldTestSupport.h"

#include "platform/data/DataSet.h"
#include "typedfields/uodat_string.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

class StringTest : public LocaleTest {};
GD_LOCALE_SUITE(StringTest);

// A short string's bytes: the length byte, then the characters.
std::string shortString(const std::string& text, std::size_t width)
{
    // The length must fit in one byte, so this helper serves texts of up to 255 characters.
    std::string bytes(1, static_cast<char>(text.size()));
    bytes += text;
    // Pads with zeros up to the width: "ABC" with width 4 gives 3, A, B, C, and an empty text
    // gives four zeros.
    bytes.resize(width, '\0');
    return bytes;
}

TEST_P(StringTest, ShortStringCutsToLenAndTestsTheChangeBeforeTheCut)
{
    struct Case {
        std::string stored;
        Variant value;
        bool changed;
        std::string bytes; // the four bytes after
    };
    // With "ABC" stored in a field of Len 3, "ABCD" is compared uncut and so counts as a change,
    // though the bytes end up the same. "AB" writes the length 2 and two characters, leaving the
    // old C behind them. The literals are split after the length byte because a hex escape would
    // swallow the A, B and C as further digits, and the explicit size of 4 keeps the zero bytes.
    const std::vector<Case> cases = {
        {"ABC", Variant("ABCD"), true, shortString("ABC", 4)}, // longer than Len: always a change
        {"ABC", Variant("ABC"), false, shortString("ABC", 4)},
        {"ABC", Variant("AB"), true,
         std::string("\x02"
                     "ABC",
                     4)}, // the third character stays
        {"ABC", Variant::Null(), true,
         std::string("\x00"
                     "ABC",
                     4)},
        {"", Variant::Null(), false, shortString("", 4)},
        {"", Variant(12), true, shortString("12", 4)},
    };
    for (const Case& c : cases) {
        auto field = Bind(TCadena::Create("nombre", 3, 0));
        field.bytes.SetBytes(shortString(c.stored, 4));
        // Set beforehand to show that SetValInt writes the flag both ways: an equal value must
        // turn it back to false.
        field->Modified = true;
        EXPECT_EQ(field->SetValInt(c.value), c.changed);
        EXPECT_EQ(field.bytes.Bytes(), c.bytes);
        EXPECT_EQ(field->Modified, c.changed);
        EXPECT_TRUE(field.bytes.GuardsIntact());
    }
    auto number = Bind(TCadena::Create("n", 10, 0));
    number->SetVal(Variant(1.5));
    // A number becomes text with the decimal separator of the locale, so the expected text goes
    // through L as well.
    EXPECT_EQ(number->GTex(), L("1.5"));
}

TEST_P(StringTest, ShortStringHoldsAtMost255Characters)
{
    // Len 255 is the most that one length byte can count; Len 400 shows that a wider field holds
    // no more than that.
    for (const std::int32_t len : {255, 400}) {
        auto field = Bind(TCadena::Create("texto", len, 0));
        const std::string text(300, 'x');
        EXPECT_TRUE(field->SetValInt(Variant(text)));
        EXPECT_EQ(field->GTex(), std::string(255, 'x'));
        // Read as unsigned, since a signed char would turn the byte 255 into -1.
        EXPECT_EQ(static_cast<unsigned char>(field.bytes.Bytes()[0]), 255);
        // The limit of 255 is applied before the comparison, unlike the cut to Len: the 300
        // characters are first reduced to 255, which equal the stored ones even when Len is 255
        // itself.
        EXPECT_FALSE(field->SetValInt(Variant(text))); // the same 255 characters
        EXPECT_TRUE(field.bytes.GuardsIntact());
    }
}

TEST_P(StringTest, ALengthByteNoAssignmentWroteIsCutToTheField)
{
    auto field = Bind(TCadena::Create("nombre", 3, 0));
    // The length byte says 200 while the field has room for three characters. Reading must stop at
    // Len, or it would run past the end of the buffer.
    field.bytes.SetBytes(std::string("\xC8"
                                     "XYZ",
                                     4));
    EXPECT_EQ(field->GTex(), "XYZ");
    EXPECT_EQ(field->GetVal().AsString(), "XYZ");
    // The comparison uses the same cut length, so the stored text counts as "XYZ" and assigning it
    // again is no change.
    EXPECT_FALSE(field->SetValInt(Variant("XYZ")));
    EXPECT_TRUE(field.bytes.GuardsIntact());
}

TEST_P(StringTest, ZeroEndedStringCutsToLenAndWritesItsEnd)
{
    struct Case {
        std::string before;
        Variant value;
        bool changed;
        std::string bytes;
    };
    // Six bytes are Len 5 plus the closing zero. "XY" over "ABCDE" writes X, Y and a zero, and the
    // old D and E stay behind it. In the last case no zero is found, so the text is read as the
    // five characters "ABCDE": the same value is no change, yet the sixth byte is still
    // overwritten with the zero.
    const std::vector<Case> cases = {
        {std::string(6, '\0'), Variant("ABCDEFG"), true, std::string("ABCDE\0", 6)},
        {std::string("ABCDE\0", 6), Variant("ABCDE"), false, std::string("ABCDE\0", 6)},
        {std::string("ABCDE\0", 6), Variant("XY"), true, std::string("XY\0DE\0", 6)},
        {std::string("ABCDE\0", 6), Variant::Null(), true, std::string("\0BCDE\0", 6)},
        {std::string("ABCDEF", 6), Variant("ABCDE"), false, std::string("ABCDE\0", 6)}, // no end: read as Len
    };
    for (const Case& c : cases) {
        auto field = Bind(TLongString::Create("notas", 5, 0));
        field.bytes.SetBytes(c.before);
        EXPECT_EQ(field->SetValInt(c.value), c.changed);
        EXPECT_EQ(field.bytes.Bytes(), c.bytes);
        EXPECT_EQ(field->Modified, c.changed);
        EXPECT_TRUE(field.bytes.GuardsIntact());
    }
}

TEST_P(StringTest, ZeroEndedStringReadsUpToTheFirstZero)
{
    auto field = Bind(TLongString::Create("notas", 5, 0));
    // The value carries a zero in its middle. Whatever is stored behind it, reading ends there, so
    // only "AB" comes back.
    field->SetValInt(Variant(std::string("AB\0CD", 5)));
    EXPECT_EQ(field->GetVal().AsString(), "AB");
    EXPECT_EQ(field->GTex(), "AB");
}

TEST_P(StringTest, BlankingOfBothLayouts)
{
    struct Case {
        bool longString;
        std::uint32_t options;
        bool viaBlankInt;
        std::string bytesAfter;
        int changes;
    };
    // Blank zeroes the first byte, which empties either layout: a length of 0 for TCadena, an
    // immediate end for TLongString. With opNoBlank, TCadena keeps its text and reports nothing.
    // BlankInt on the long string clears all six bytes and reports no change to the record.
    const std::vector<Case> cases = {
        {false, 0, false, std::string("\0BCDE\0", 6), 1},
        {false, opNoBlank, false,
         std::string("\x05"
                     "BCDE\0",
                     6),
         0},
        {true, 0, false, std::string("\0BCDE\0", 6), 1},         // Blank: only the first byte
        {true, opNoBlank, false, std::string("\0BCDE\0", 6), 1}, // opNoBlank does not count
        {true, 0, true, std::string(6, '\0'), 0},                // BlankInt: every byte, no change told
    };
    for (const Case& c : cases) {
        TestRecord record;
        // One arm is cast to TODAT* to give the conditional a type that both field classes convert
        // to.
        TODAT* field = c.longString ? static_cast<TODAT*>(record.Add(TLongString::Create("t", 5, c.options)))
                                    : record.Add(TCadena::Create("t", 5, c.options));
        record.Bind();
        record.bytes->SetBytes(c.longString ? std::string("ABCDE\0", 6)
                                            : std::string("\x05"
                                                          "BCDE\0",
                                                          6));
        // Starts from a known flag, so the check after BlankInt can tell that it was not touched.
        field->Modified = false;
        if (c.viaBlankInt)
            EXPECT_TRUE(field->BlankInt());
        else
            field->Blank();
        EXPECT_EQ(record.bytes->Bytes(), c.bytesAfter);
        EXPECT_EQ(record.ChangesOf(field), c.changes);
        if (c.viaBlankInt) {
            EXPECT_FALSE(field->Modified); // left alone
        }
        // The first byte alone decides whether the field reads as empty, whichever layout it has.
        EXPECT_EQ(field->GetVal().AsString().empty(), c.bytesAfter[0] == '\0');
    }
}

TEST_P(StringTest, XmlEscapesAndReadsBackTheSameText)
{
    const std::string text = "a<b & 'c' \"d\">";
    const std::string escaped = "a&lt;b &amp; &apos;c&apos; &quot;d&quot;&gt;";
    auto shortField = Bind(TCadena::Create("nombre", 40, 0));
    auto longField = Bind(TLongString::Create("notas", 40, 0));
    // An empty TCadena writes no element at all, while an empty TLongString still writes its tags.
    EXPECT_EQ(shortField->ToXml(), "");
    EXPECT_EQ(longField->ToXml(), "<NOTAS></NOTAS>");
    for (TODAT* field : {static_cast<TODAT*>(shortField.field.get()), static_cast<TODAT*>(longField.field.get())}) {
        field->SetVal(Variant(text));
        EXPECT_EQ(field->ToXml(), "<" + field->idName + ">" + escaped + "</" + field->idName + ">");
        // Emptied first, so the text checked next can only have come from FromXml.
        field->SetVal(Variant::Null());
        field->FromXml(escaped);
        EXPECT_EQ(field->GTex(), text);
        // Entities are resolved in a single pass: "&amp;lt;" gives "&lt;", not "<". A second pass
        // would alter text that really contains an entity.
        field->FromXml("&amp;lt;");
        EXPECT_EQ(field->GTex(), "&lt;");
    }
}

TEST_P(StringTest, SchemaOfBothClasses)
{
    // The maximum length is Len, 40, without the extra byte the field takes for its length or its
    // end. The caption is escaped as XML, and the name appears in capitals although it was given
    // in lower case.
    const std::string expected =
        "<xs:element name=\"NOMBRE\" msdata:Caption=\"Nombre &amp; apellidos\" default=\"\">\r\n"
        "  <xs:simpleType>\r\n"
        "    <xs:restriction base=\"xs:string\">\r\n"
        "      <xs:maxLength value=\"40\" />\r\n"
        "    </xs:restriction>\r\n"
        "  </xs:simpleType>\r\n"
        "</xs:element>";
    const auto shortField = TCadena::Create("nombre", 40, 0);
    shortField->Comentario = "Nombre & apellidos";
    EXPECT_EQ(shortField->ToEsquemaXML(), expected);
    // The long string takes its caption as an argument of Create and must give the same schema,
    // character for character.
    EXPECT_EQ(TLongString::Create("nombre", "Nombre & apellidos", 40, 0)->ToEsquemaXML(), expected);
}

TEST_P(StringTest, ClonesKeepWidthAndCaptionOnly)
{
    const auto longField = TLongString::Create("notas", "Notas", 10, 0x2);
    longField->Help = "no se copia";
    const std::unique_ptr<TODAT> copy = longField->Clone();
    EXPECT_EQ(copy->ClassName(), "TLongString");
    // Size counts the extra byte: Len 10 gives 11 here, and Len 20 gives 21 for the short string
    // below. A clone that passed Size on as Len would grow by one each time.
    EXPECT_EQ(copy->Size, 11);
    EXPECT_EQ(copy->Comentario, "Notas");
    EXPECT_EQ(copy->Options, 0x2u);
    EXPECT_EQ(copy->Help, "");

    const auto shortField = TCadena::Create("nombre", 20, 0);
    shortField->Comentario = "Nombre";
    const std::unique_ptr<TODAT> shortCopy = shortField->Clone();
    EXPECT_EQ(shortCopy->ClassName(), "TCadena");
    EXPECT_EQ(shortCopy->Size, 21);
    // The short string's clone leaves the caption out, in contrast to the long string above.
    EXPECT_EQ(shortCopy->Comentario, "");
}

TEST_P(StringTest, UnboundFieldsReadEmptyAndTakeNothing)
{
    // These fields are never bound to a buffer. Reads must give empty results and writes must
    // report false instead of reaching for memory.
    const auto longField = TLongString::Create("notas", 5, 0);
    EXPECT_TRUE(longField->GetVal().IsEmpty());
    EXPECT_EQ(longField->GTex(), "");
    EXPECT_FALSE(longField->SetValInt(Variant("x")));
    EXPECT_FALSE(longField->BlankInt());
    const auto shortField = TCadena::Create("nombre", 5, 0);
    EXPECT_EQ(shortField->GTex(), "");
    EXPECT_FALSE(shortField->SetValInt(Variant("x")));
    EXPECT_TRUE(shortField->IsBlank());
}

TEST_P(StringTest, EmptyTextGoesToTheDataSetAsNullAndNullComesBackEmpty)
{
    TDataSet dataSet;
    TStringField& target = dataSet.AddStringField("NOMBRE");
    // With no options an empty text becomes null in the data set; with opBlankAsValue it is sent
    // as an empty string, which is not null.
    for (const std::uint32_t options : {0u, opBlankAsValue}) {
        auto field = Bind(TCadena::Create("nombre", 10, options));
        field->Field = &target;
        field->DataToField();
        EXPECT_EQ(target.IsNull(), options == 0);
        field->SetVal(Variant("Ana"));
        field->DataToField();
        EXPECT_EQ(target.AsString(), "Ana");
        // The field still holds "Ana" at this point, so a null that was ignored on the way back
        // would show.
        target.Clear();
        field->FieldToData();
        EXPECT_EQ(field->GTex(), "");
    }
}

TEST_P(StringTest, ANegativeOrHugeLenNeverWritesOutsideTheField)
{
    // A negative Len gives a field of size 0, without even a length byte, so nothing may be
    // written.
    auto none = Bind(TCadena::Create("x", -1, 0));
    EXPECT_EQ(none->Size, 0);
    EXPECT_FALSE(none->SetVal(Variant("abc")));
    EXPECT_EQ(none->GTex(), "");
    // Len 0 still leaves one byte, for the closing zero. The field can hold just the empty text,
    // and that byte must be zero after the refused assignment.
    auto zero = Bind(TLongString::Create("y", 0, 0), 0x7F);
    EXPECT_FALSE(zero->SetVal(Variant("abc")));
    EXPECT_EQ(zero.bytes.Bytes(), std::string(1, '\0'));
    EXPECT_TRUE(zero.bytes.GuardsIntact());
    // Len + 1 would overflow a 32-bit integer here, so the size stays at the largest value instead
    // of turning negative.
    EXPECT_EQ(TCadena::Create("z", std::numeric_limits<std::int32_t>::max(), 0)->Size,
              std::numeric_limits<std::int32_t>::max());
}

} // namespace
