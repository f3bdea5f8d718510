/*
 * Checks how a TODAT field moves values between its record bytes and variants, texts, XML,
 * data-set fields and blobs. The field's type code decides how the bytes are read and written, so
 * the main tests are tables of code, size, value and expected bytes. BoundField gives a field its
 * own buffer with a guard byte behind it, which shows a write past the end. Values coming in are
 * compared with the held one first, then converted, and written only if the conversion succeeds.
 * Blob fields take a separate path that copies raw bytes and reports a size mismatch through the
 * scripted UI.
 */
#include "platform/ByteOrder.h"
#include "platform/text/DateTime.h"
#include "support/FormatSettingsScope.h"
#include "support/ScriptedUi.h"
#include "support_typedfields/TypedFieldFakes.h"
#include "typedfields/Access.h"
#include "typedfields/uodat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Takes ints so that a table can mix numbers and characters; 255 becomes the byte 0xFF.
std::string bytesOf(std::initializer_list<int> values)
{
    std::string bytes;
    for (int v : values)
        bytes += static_cast<char>(v);
    return bytes;
}

// Puts the lowest byte first on any machine, so the expected bytes do not depend on where the
// tests run.
template <class T> std::string littleEndian(T value)
{
    std::string bytes(sizeof(T), '\0');
    StoreLittleEndian(reinterpret_cast<std::uint8_t*>(bytes.data()), value);
    return bytes;
}

// A field of one storage code bound to its own bytes, with a guard byte
// after them that no operation may touch.
struct BoundField {
    BoundField(std::int32_t varTipo, std::int32_t size, const std::string& initial = {})
        : field(TODAT::Create("campo", size, 0, varTipo)), buffer(static_cast<std::size_t>(size) + 1, '\0')
    {
        // The initial bytes may be no longer than the field, or they would run into the guard,
        // which is why the guard is written after them. The rest of the field stays zero.
        buffer.replace(0, initial.size(), initial);
        buffer.back() = '\x5A';
        // The field keeps this raw address, so from here on the buffer must not grow and the
        // struct must not be moved.
        field->SetData(reinterpret_cast<std::uint8_t*>(buffer.data()));
    }
    std::string bytes() const { return buffer.substr(0, buffer.size() - 1); }
    bool guardIntact() const { return buffer.back() == '\x5A'; }

    std::unique_ptr<TODAT> field;
    std::string buffer;
};

class ExchangeTest : public ::testing::Test {
protected:
    // Expected texts such as "1,5" and "17/05/2024" depend on these settings, so they are fixed
    // for the whole test.
    FormatSettingsScope settings{FormatSettingsScope::Spanish()};
};

TEST_F(ExchangeTest, GetValReadsEachStorageCode)
{
    struct Case {
        std::int32_t varTipo;
        std::int32_t size;
        std::string bytes;
        VarType type;
        std::string text;
    };
    // Code 6 counts ten-thousandths, so 12345 reads as 1,2345. Code 4 is widened to a double, and
    // for code 11 any byte but zero means true. Codes 256 and 72 hold a length byte and then the
    // characters: 3 followed by "abcde" gives "abc", and a length of 200 in a four-byte field is
    // cut to the three characters there are. A code without storage, or one that needs more bytes
    // than the field has, reads as the byte 0.
    const std::vector<Case> cases = {
        {2, 2, littleEndian<std::int16_t>(-2), VarType::Smallint, "-2"},
        {3, 4, littleEndian<std::int32_t>(7), VarType::Integer, "7"},
        {4, 4, littleEndian<float>(1.5f), VarType::Double, "1,5"},
        {5, 8, littleEndian<double>(-0.25), VarType::Double, "-0,25"},
        {6, 8, littleEndian<std::int64_t>(12345), VarType::Currency, "1,2345"},
        {7, 8, littleEndian<double>(EncodeDate(2024, 5, 17)), VarType::Date, "17/05/2024"},
        {11, 1, bytesOf({0}), VarType::Boolean, "False"},
        {11, 1, bytesOf({2}), VarType::Boolean, "True"},
        {17, 1, bytesOf({255}), VarType::Byte, "255"},
        {256, 6, bytesOf({3, 'a', 'b', 'c', 'd', 'e'}), VarType::String, "abc"},
        {72, 4, bytesOf({0, 'x', 'y', 'z'}), VarType::String, ""},
        // A length byte never written that passes the field's end is cut to it.
        {256, 4, bytesOf({200, 'x', 'y', 'z'}), VarType::String, "xyz"},
        {0, 4, bytesOf({1, 2, 3, 4}), VarType::Byte, "0"},
        {8192, 4, bytesOf({1, 2, 3, 4}), VarType::Byte, "0"},
        // Codes wider than the field hold nothing.
        {5, 4, bytesOf({1, 2, 3, 4}), VarType::Byte, "0"},
        {12, 15, std::string(15, '\0'), VarType::Byte, "0"},
    };
    for (const Case& c : cases) {
        BoundField bound(c.varTipo, c.size, c.bytes);
        const Variant value = bound.field->GetVal();
        EXPECT_EQ(value.Type(), c.type) << "code " << c.varTipo;
        EXPECT_EQ(value.AsString(), c.text) << "code " << c.varTipo;
        EXPECT_EQ(bound.field->GTex(), c.text) << "code " << c.varTipo;
    }
}

TEST_F(ExchangeTest, SetValIntConvertsAndWritesByStorageCode)
{
    struct Case {
        std::int32_t varTipo;
        std::int32_t size;
        Variant value;
        std::string bytes;
    };
    // A two-byte field keeps the low 16 bits, so 70000 becomes 4464, and 513 in one byte becomes
    // 1. Halves round to the even neighbour: 2.5 gives 2 and 3.5 gives 4. True becomes -1 in an
    // integer, while any non-zero number becomes 1 in a boolean. Texts are cut to the field less
    // its length byte, and to 255 characters at most: 400 letters in 300 bytes give one length
    // byte, 255 letters and 44 untouched zeros.
    const std::vector<Case> cases = {
        {2, 2, Variant(70000), littleEndian<std::uint16_t>(70000 & 0xFFFF)},
        {2, 2, Variant("-3"), littleEndian<std::int16_t>(-3)},
        {3, 4, Variant(2.5), littleEndian<std::int32_t>(2)},
        {3, 4, Variant(3.5), littleEndian<std::int32_t>(4)},
        {3, 4, Variant(true), littleEndian<std::int32_t>(-1)},
        {4, 4, Variant("0,5"), littleEndian<float>(0.5f)},
        {5, 8, Variant::FromCurrencyCount(5), littleEndian<double>(0.0005)},
        {6, 8, Variant(1.2345), littleEndian<std::int64_t>(12345)},
        {7, 8, Variant::FromDate(45000.75), littleEndian<double>(45000.75)},
        {7, 8, Variant(3), littleEndian<double>(3.0)},
        {11, 1, Variant(5), bytesOf({1})},
        {11, 1, Variant("true"), bytesOf({1})},
        {17, 1, Variant(513), bytesOf({1})},
        {256, 6, Variant("ABCDEFGH"), bytesOf({5, 'A', 'B', 'C', 'D', 'E'})},
        {72, 4, Variant(12), bytesOf({2, '1', '2', 0})},
        {256, 300, Variant(std::string(400, 'q')), bytesOf({255}) + std::string(255, 'q') + std::string(44, '\0')},
        {256, 1, Variant("abc"), bytesOf({0})},
        // Codes without storage, or wider than the field, write nothing.
        {0, 2, Variant(9), bytesOf({0, 0})},
        {99, 2, Variant("x"), bytesOf({0, 0})},
        {3, 2, Variant(9), bytesOf({0, 0})},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        BoundField bound(c.varTipo, c.size);
        // The result says that the value differs from the held one, not that bytes were written,
        // so the cases that write nothing return true as well.
        EXPECT_TRUE(bound.field->SetValInt(c.value)) << "case " << i;
        EXPECT_TRUE(bound.field->Modified) << "case " << i;
        EXPECT_EQ(bound.bytes(), c.bytes) << "case " << i;
        EXPECT_TRUE(bound.guardIntact()) << "case " << i;
    }
}

TEST_F(ExchangeTest, SetValIntOfTheHeldValueChangesNothingAndAFailedConversionKeepsEverything)
{
    BoundField bound(3, 4, littleEndian<std::int32_t>(7));
    TODAT& field = *bound.field;
    EXPECT_EQ(field.GetVal(), Variant(7));
    EXPECT_EQ(field.GetVal().Type(), VarType::Integer);

    EXPECT_FALSE(field.SetValInt(Variant(7)));
    // The text "7" equals the held number 7, so the comparison converts between types before it
    // calls something a change.
    EXPECT_FALSE(field.SetValInt(Variant("7")));
    EXPECT_FALSE(field.Modified);

    EXPECT_TRUE(field.SetValInt(Variant(8)));
    EXPECT_TRUE(field.Modified);
    EXPECT_EQ(bound.bytes(), littleEndian<std::int32_t>(8));

    // Cleared again, so the checks below can tell whether a failed call set it.
    field.Modified = false;
    struct Bad {
        Variant value;
        const char* why;
    };
    const std::vector<Bad> bad = {{Variant::Null(), "Null"}, {Variant("ocho"), "unreadable text"}};
    for (const Bad& b : bad) {
        // The conversion has to finish before the first byte or the flag changes; otherwise a bad
        // value would leave the record half-written.
        EXPECT_THROW(field.SetValInt(b.value), EConvertError) << b.why;
        EXPECT_EQ(bound.bytes(), littleEndian<std::int32_t>(8)) << b.why;
        EXPECT_FALSE(field.Modified) << b.why;
    }
    // 3e9 is above 2147483647, the largest value of a four-byte signed integer. Unlike the
    // two-byte code, this one raises instead of dropping the high bits. Below, 1e300 is likewise
    // beyond the range of a four-byte float.
    EXPECT_THROW(field.SetValInt(Variant(3e9)), ERangeError);
    EXPECT_EQ(bound.bytes(), littleEndian<std::int32_t>(8));

    BoundField single(4, 4, littleEndian<float>(1.0f));
    EXPECT_THROW(single.field->SetValInt(Variant(1e300)), ERangeError);
    EXPECT_EQ(single.bytes(), littleEndian<float>(1.0f));
}

TEST_F(ExchangeTest, ACodeWithoutStorageReportsEveryOtherValueAsAChange)
{
    BoundField bound(0, 2);
    EXPECT_EQ(bound.field->GetVal().Type(), VarType::Byte);
    // With no storage the field reads as the byte 0, so this is the one value here that counts as
    // unchanged.
    EXPECT_FALSE(bound.field->SetValInt(Variant::FromByte(0)));
    EXPECT_FALSE(bound.field->Modified);
    EXPECT_TRUE(bound.field->SetValInt(Variant("cualquiera")));
    EXPECT_TRUE(bound.field->Modified);
    EXPECT_EQ(bound.bytes(), std::string(2, '\0'));
}

TEST_F(ExchangeTest, AWholeVariantRoundTripsThroughTheRecordBytes)
{
    const std::vector<Variant> values = {
        Variant::Null(),
        Variant::FromSmallint(-5),
        Variant(123456),
        Variant(-2.75),
        Variant::FromCurrencyCount(-98765),
        Variant::FromDate(45000.5),
        Variant(true),
        Variant::FromByte(7),
        Variant("ocho b."),
    };
    for (const Variant& value : values) {
        BoundField bound(12, 24);
        // The zero bytes of a new buffer read as Empty, which is not the same as Null: storing
        // Null is a change.
        EXPECT_EQ(bound.field->GetVal().Type(), VarType::Empty);
        EXPECT_TRUE(bound.field->SetValInt(value)) << VarTypeName(value.Type());
        const Variant back = bound.field->GetVal();
        EXPECT_EQ(back.Type(), value.Type());
        EXPECT_TRUE(back == value) << VarTypeName(value.Type());
        // Storing the same value again must find it equal to what was read back, for every type in
        // the table.
        EXPECT_FALSE(bound.field->SetValInt(value)) << VarTypeName(value.Type());
        EXPECT_TRUE(bound.guardIntact());
    }
    // Never-written bytes hold Empty, which equals the empty text.
    BoundField bound(12, 20);
    EXPECT_FALSE(bound.field->SetValInt(Variant("")));
    // A text longer than the room after the header is cut to the field.
    bound.field->SetValInt(Variant("abcdefghijklmnop"));
    // Twelve of the sixteen letters come back from a field of 20 bytes, so 8 bytes go to the
    // header.
    EXPECT_EQ(bound.field->GetVal(), Variant("abcdefghijkl"));
    EXPECT_TRUE(bound.guardIntact());
    // Null held in the bytes has no text.
    bound.field->SetValInt(Variant::Null());
    EXPECT_THROW(bound.field->GTex(), EConvertError);
}

TEST_F(ExchangeTest, AnUnboundFieldReadsNothingAndWritesNothing)
{
    auto field = TODAT::Create("suelto", 4, 0, 3);
    EXPECT_EQ(field->GetVal().Type(), VarType::Byte);
    // Without an address the value is still compared and converted, so the call returns true and a
    // Null still raises; only the write is left out.
    EXPECT_TRUE(field->SetValInt(Variant(5)));
    EXPECT_THROW(field->SetValInt(Variant::Null()), EConvertError);
    EXPECT_TRUE(field->SetBufferInt(reinterpret_cast<const std::uint8_t*>("abcd")));
    // The field has no data-set field either, so both calls must return without following a null
    // pointer.
    field->DataToField();
    field->FieldToData();
}

TEST_F(ExchangeTest, TextsFollowTheLocaleAndIgnoreTheMask)
{
    BoundField bound(5, 8, littleEndian<double>(1234.5));
    bound.field->SetMascara("#,##0.00");
    EXPECT_EQ(bound.field->GTex(), "1234,5");
    EXPECT_EQ(bound.field->GTexEdit(), "1234,5");
    // The base class ignores masks, both the one that was set and the one passed in: no thousands
    // separator and no extra decimals appear. Descendants that format by mask have to override
    // these calls.
    EXPECT_EQ(bound.field->GTexMask("0.000"), "1234,5");
    // The same bytes now give a point instead of a comma, so the text is made at each call from
    // the settings in force and is not kept.
    FormatSettingsScope english(FormatSettingsScope::English());
    EXPECT_EQ(bound.field->GTex(), "1234.5");
}

TEST_F(ExchangeTest, XmlFrameAndBaseXmlOperations)
{
    BoundField bound(3, 4, littleEndian<std::int32_t>(5));
    TODAT& field = *bound.field;
    field.SetidName("Cantidad<x>");
    EXPECT_EQ(field.XmlTag("a&b"), "<Cantidad<x>>a&b</Cantidad<x>>");
    // The base class writes the frame with an empty body although the field holds 5.
    EXPECT_EQ(field.ToXml(), "<Cantidad<x>></Cantidad<x>>");
    EXPECT_EQ(field.ToEsquemaXML(), "");

    TAccess access;
    // Needed for the handler to run: a field without a descriptor sets its own flag and tells
    // nobody.
    field.Access = &access;
    int changes = 0;
    field.OnModified = [&changes](TObject*) { ++changes; };
    field.FromXml("12");
    EXPECT_EQ(field.GetVal(), Variant(12));
    EXPECT_EQ(changes, 1);
    // The same text again is no change, so the count stays at 1; a text that cannot be converted
    // raises and leaves both value and count as they were.
    field.FromXml("12");
    EXPECT_EQ(changes, 1);
    EXPECT_THROW(field.FromXml("doce"), EConvertError);
    EXPECT_EQ(field.GetVal(), Variant(12));
    EXPECT_EQ(changes, 1);
}

// A field whose blank test the tests set, to reach the Null rule.
class TBlankable : public TODAT {
public:
    // Builds the object first and then initialises it, so virtual calls made by InitCreate reach
    // this class. The field is a four-byte integer.
    static std::unique_ptr<TBlankable> Create(std::uint32_t options)
    {
        std::unique_ptr<TBlankable> field(new TBlankable);
        field->InitCreate("b", 4, options, 3);
        return field;
    }
    // The base class answers false here, so without this override the tests could not reach the
    // branch that writes Null.
    bool IsBlank() override { return blank; }
    bool blank = true;

protected:
    TBlankable() = default;
};

TEST_F(ExchangeTest, DataToFieldWritesTheValueOrNullAndRespectsReadOnlyAndNoWrite)
{
    struct Case {
        const char* name;
        std::uint32_t options;
        bool blank;
        bool readOnly;
        Variant expected; // what the data-set field holds afterwards
    };
    // The target starts as "antes", so a value that is still there afterwards shows that nothing
    // was written. A blank field writes Null unless opBlankAsValue is set, in which case its bytes
    // are read as usual and give 7.
    const std::vector<Case> cases = {
        {"value", 0, false, false, Variant(7)},
        {"blank as Null", 0, true, false, Variant::Null()},
        {"blank as value", opBlankAsValue, true, false, Variant(7)},
        {"read-only data-set field", 0, false, true, Variant("antes")},
        {"no write option", opNoWriteField, false, false, Variant("antes")},
    };
    for (const Case& c : cases) {
        TDataSet dataSet;
        TField& target = dataSet.AddField("destino");
        // Set before the read-only flag, so that the starting value is in place in every case.
        target.SetValue(Variant("antes"));
        target.SetReadOnly(c.readOnly);
        auto field = TBlankable::Create(c.options);
        field->blank = c.blank;
        std::string bytes = littleEndian<std::int32_t>(7);
        field->SetData(reinterpret_cast<std::uint8_t*>(bytes.data()));
        field->Field = &target;
        field->DataToField();
        EXPECT_TRUE(target.Value() == c.expected) << c.name;
        // Variants of different types can compare equal, as the number 7 and the text "7" do, so
        // the type is checked separately.
        EXPECT_EQ(target.Value().Type(), c.expected.Type()) << c.name;
        // Writing out to the data set does not change the record, so the field must not count as
        // modified.
        EXPECT_FALSE(field->Modified) << c.name;
    }
}

TEST_F(ExchangeTest, FieldToDataTakesTheValueThroughSetVal)
{
    TDataSet dataSet;
    TField& source = dataSet.AddField("origen");
    source.SetValue(Variant("41"));
    BoundField bound(3, 4, littleEndian<std::int32_t>(41));
    TAccess access;
    bound.field->Access = &access;
    bound.field->Field = &source;
    // The text "41" equals the stored 41, so neither bytes nor flags change. The double 42.0 below
    // is a real change and marks both the field and its descriptor.
    bound.field->FieldToData();
    EXPECT_FALSE(bound.field->Modified);
    source.SetValue(Variant(42.0));
    bound.field->FieldToData();
    EXPECT_EQ(bound.bytes(), littleEndian<std::int32_t>(42));
    EXPECT_TRUE(bound.field->Modified);
    EXPECT_TRUE(access.Modified);
    source.Clear();
    // A cleared source holds Null, which an integer field cannot take; the record keeps its 42.
    EXPECT_THROW(bound.field->FieldToData(), EConvertError);
    EXPECT_EQ(bound.bytes(), littleEndian<std::int32_t>(42));
}

// Blob exchange through both kinds of data set, and so both blob streams.
class BlobExchangeTest : public ::testing::TestWithParam<bool> {
protected:
    // The parameter picks the kind of data set: true for the client one. Members are initialised
    // in the order of their declaration, so dataSet has to stand before blob, which refers to a
    // field inside it. Type code 0 with size 8 makes the field a plain run of eight bytes.
    BlobExchangeTest()
        : dataSet(GetParam() ? std::make_unique<TCustomClientDataSet>() : std::make_unique<TDataSet>()),
          blob(dataSet->AddBlobField("Datos")), field(TODAT::Create("bin", 8, 0, 0))
    {
        // The field holds the address of the string's buffer. Tests may assign to record only
        // texts of the same eight characters, so that the buffer stays where it is.
        field->SetData(reinterpret_cast<std::uint8_t*>(record.data()));
        field->Field = &blob;
        field->MessageUi = &ui;
        access.Name = "CLIENTES";
    }

    // An empty text is stored as Null, which stands for a blob without content.
    void setBlob(const std::string& bytes) { blob.SetValue(bytes.empty() ? Variant::Null() : Variant(bytes)); }

    FormatSettingsScope settings{FormatSettingsScope::Spanish()};
    ScriptedUi ui;
    std::unique_ptr<TDataSet> dataSet;
    TBlobField& blob;
    std::unique_ptr<TODAT> field;
    TAccess access;
    std::string record = "ABCDEFGH";
};

TEST_P(BlobExchangeTest, DataToFieldWritesExactlyTheFieldsBytes)
{
    // Longer than the field on purpose: the write must replace the whole blob, not just its first
    // eight bytes.
    setBlob("old content that is longer");
    field->DataToField();
    EXPECT_EQ(blob.Bytes(), "ABCDEFGH");

    blob.SetReadOnly(true);
    record = "12345678";
    field->DataToField();
    EXPECT_EQ(blob.Bytes(), "ABCDEFGH");
}

TEST_P(BlobExchangeTest, FieldToDataReadsAFittingBlobIntoTheFirstBytes)
{
    setBlob("wxyz");
    field->FieldToData();
    // Four bytes replace the first four and the rest of the record stays. The blob path does not
    // mark the field as modified, unlike the path for ordinary fields.
    EXPECT_EQ(record, "wxyzEFGH");
    EXPECT_FALSE(field->Modified);
    setBlob("12345678");
    field->FieldToData();
    EXPECT_EQ(record, "12345678");
    setBlob("");
    field->FieldToData();
    // An empty blob leaves the record as it was instead of filling it with zeros.
    EXPECT_EQ(record, "12345678");
    EXPECT_TRUE(ui.Boxes().empty());
}

TEST_P(BlobExchangeTest, FieldToDataShowsTheSizeMessageAndReadsNothingFromALargerBlob)
{
    setBlob("0123456789");
    // Announced before the call that shows it. Ten bytes do not fit in eight, so nothing is
    // copied, not even the part that would fit. The message ends with the descriptor's name, and
    // with a blank when the field has no descriptor.
    ui.ExpectMessage("Tamaño de buffer 10 incorrecto, no se pueden leer los datos del fichero 8. ");
    field->FieldToData();
    EXPECT_EQ(record, "ABCDEFGH");

    field->Access = &access;
    ui.ExpectMessage("Tamaño de buffer 10 incorrecto, no se pueden leer los datos del fichero 8. CLIENTES");
    field->FieldToData();
    EXPECT_EQ(record, "ABCDEFGH");
    EXPECT_EQ(ui.Boxes().size(), 2u);
    EXPECT_FALSE(field->Modified);
}

// Runs each blob test twice, once for each kind of data set; the function gives the runs readable
// names.
INSTANTIATE_TEST_SUITE_P(DataSetKinds, BlobExchangeTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "ClientDataSet" : "PlainDataSet";
                         });

TEST(BlobStreamChoice, FollowsTheKindOfTheFieldsDataSet)
{
    TDataSet plain;
    TCustomClientDataSet client;
    // The streams are declared after the data sets, so they are closed before the fields they were
    // opened on are destroyed.
    auto plainStream = OpenBlobStream(&plain.AddBlobField("a"), TBlobStreamMode::bmRead);
    auto clientStream = OpenBlobStream(&client.AddBlobField("b"), TBlobStreamMode::bmRead);
    EXPECT_NE(dynamic_cast<TBlobStream*>(plainStream.get()), nullptr);
    EXPECT_NE(dynamic_cast<TClientBlobStream*>(clientStream.get()), nullptr);
}

} // namespace
