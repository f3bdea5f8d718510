/*
 * Exercises the date field TFecha and the time field TTime through their texts, XML, assignment,
 * blanking, data set transfer, streaming and cloning, once under each of the two locales. Where a
 * value matters, the field is bound to a little-endian double in a buffer that the test also
 * writes and reads directly, which separates what a field reports from what it stores. Whole days
 * and fractions of a day share that double; zero is the blank of a date, while a time also uses it
 * for midnight. Locale-dependent expectations pass through Local, and fixed XML texts are spelled
 * out.
 */
#include "FieldTestSupport.h"

#include "platform/ByteOrder.h"
#include "platform/data/DataSet.h"
#include "platform/text/DateTime.h"
#include "typedfields/uodat_date.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

class DateTest : public LocaleTest {
protected:
    // The locale's text: the point locale writes "-" between date parts and
    // "." between time parts, the comma locale "/" and ":".
    std::string Local(const std::string& pointText, const std::string& commaText) const
    {
        // The decimal separator is enough to tell the two locales apart, so it selects the date
        // and time separators too.
        return Locale().DecimalSeparator == '.' ? pointText : commaText;
    }
};
GD_LOCALE_SUITE(DateTest);

const TDateTime may17 = EncodeDate(2024, 5, 17);
// Day 45429 counted from 30-12-1899 plus 37230 of 86400 seconds, about 45429.4309. The stored
// values are compared exactly, so a parsed text has to arrive at this very double.
const TDateTime may17At = EncodeDate(2024, 5, 17) + EncodeTime(10, 20, 30, 0);

std::unique_ptr<TTime> newTime(std::uint32_t options = 0)
{
    // The second argument becomes Size, and eight bytes are what a double takes; the last test
    // passes 4 to see a value that does not fit.
    return TTime::Create("hora", 8, options, 7);
}

TEST_P(DateTest, DisplayTextsUnderTheDefaultAndGivenMasks)
{
    struct Case {
        bool time;
        std::uint32_t options;
        double value;
        std::string gtex;
        std::string masked; // under "dd/mm/yyyy hh:nn"
    };
    // The default date mask drops a time of zero, while the given mask prints it as 00.00.
    // opShowBlank leaves the default text of a zero empty but lets the given mask format it as day
    // zero, 30-12-1899.
    const std::vector<Case> cases = {
        {false, 0, may17At, Local("05-17-2024 10.20.30", "17/05/2024 10:20:30"),
         Local("17-05-2024 10.20", "17/05/2024 10:20")},
        {false, 0, may17, Local("05-17-2024", "17/05/2024"), Local("17-05-2024 00.00", "17/05/2024 00:00")},
        {false, 0, 0, "", ""},
        {false, opShowBlank, 0, "", Local("30-12-1899 00.00", "30/12/1899 00:00")},
        {true, 0, EncodeTime(10, 20, 30, 0), Local("10.20.30", "10:20:30"),
         Local("30-12-1899 10.20", "30/12/1899 10:20")},
        {true, 0, 0, "", ""}, // midnight is blank
        {true, opShowBlank, 0, "", Local("30-12-1899 00.00", "30/12/1899 00:00")},
    };
    for (const Case& c : cases) {
        std::unique_ptr<TODAT> made = c.time ? std::unique_ptr<TODAT>(newTime(c.options))
                                             : std::unique_ptr<TODAT>(TFecha::Create("fecha", 0, 0, c.options));
        auto field = Holding(std::move(made), c.value);
        EXPECT_EQ(field->GTex(), c.gtex);
        EXPECT_EQ(field->GTexEdit(), c.gtex);
        EXPECT_EQ(field->GTexMask("dd/mm/yyyy hh:nn"), c.masked);
        // Blankness follows from the stored zero, so opShowBlank alters a text above but not this
        // answer.
        EXPECT_EQ(field->IsBlank(), c.value == 0);
    }
}

TEST_P(DateTest, DefaultMasksAndAnEmptyMaskReadFromAStream)
{
    EXPECT_EQ(TFecha::Create("f", 0, 0, 0)->GetMascara(), "c");
    const auto time = newTime();
    EXPECT_EQ(time->GetMascara(), "hh:nn:ss");
    EXPECT_EQ(time->Size, 8);
    time->SetMascara("hh");
    EXPECT_EQ(time->GetMascara(), "hh");

    // A time described with an empty mask formats as "c" does.
    TMemoryStream stream(StoreOf(*TODAT::Create("hora", 8, 0, 7)));
    TReader reader(stream);
    // The time loader accepts a plain TODAT description and keeps its empty mask instead of
    // putting hh:nn:ss in its place. The text therefore gains a date, and a value below one day
    // falls on day zero.
    auto read = Holding(TTime::CreateFromReader(reader), EncodeTime(10, 20, 30, 0));
    EXPECT_EQ(read->GetMascara(), "");
    EXPECT_EQ(read->GTex(), Local("12-30-1899 10.20.30", "30/12/1899 10:20:30"));
}

TEST_P(DateTest, XmlTextsAreFixedWhateverTheLocale)
{
    auto date = Holding(TFecha::Create("fecha", 0, 0, 0), may17At);
    EXPECT_EQ(date->ToXml(), "<FECHA>2024-05-17T10:20:30+01:00</FECHA>");
    // The 400 milliseconds are cut off, and the zone is a fixed suffix that does not shift the
    // hour.
    StoreLittleEndian(date.bytes.Data(), EncodeDate(2024, 5, 17) + EncodeTime(23, 59, 59, 400));
    EXPECT_EQ(date->ToXml(), "<FECHA>2024-05-17T23:59:59+01:00</FECHA>"); // no milliseconds
    StoreLittleEndian(date.bytes.Data(), EncodeDate(987, 1, 2));
    EXPECT_EQ(date->ToXml(), "<FECHA>0987-01-02T00:00:00+01:00</FECHA>");
    StoreLittleEndian(date.bytes.Data(), 0.0);
    EXPECT_EQ(date->ToXml(), "");

    // Zero is a real midnight for a time, so an element is written where the zero date gave an
    // empty text.
    auto time = Holding(newTime(), 0);
    EXPECT_EQ(time->ToXml(), "<HORA>00:00:00+01:00</HORA>");
    StoreLittleEndian(time.bytes.Data(), EncodeTime(7, 5, 9, 0));
    EXPECT_EQ(time->ToXml(), "<HORA>07:05:09+01:00</HORA>");
}

TEST_P(DateTest, DateFromXmlReadsItsPiecesAndBlanksWhatDoesNotRead)
{
    struct Case {
        std::string text;
        double stored; // -1: unchanged
    };
    // A text that does not read stores 0, the blank date, and counts as a change; the empty text
    // alone leaves the field as it was. Both the date and a time that follows it need three
    // pieces, so "2024-05" and "T10:20" blank the field. A piece starting with "$" is read as
    // hexadecimal: 7E8 is 2024.
    const std::vector<Case> cases = {
        {"2024-05-17T10:20:30+01:00", may17At},
        {"2024-05-17 10:20:30", may17At},
        {"2024-05-17 10:20:30 x", may17At},
        {"2024-05-17T10:20:30:99", may17At}, // only the first three time pieces count
        {"2024-05-17T10:20:30-05:00", 0},    // only a zone after "+" is dropped
        {"2024-05-17", may17},
        {"$7E8-5-17", may17},
        {"2024-05-17T65546:20:30", may17At}, // 65536 + 10 counts as 10
        {"2024-02-30", 0},
        {"2024-05", 0},
        {"2024-05-17T10:20", 0},
        {"2024-05-17T-1:20:30", 0}, // -1 counts as 65535
        {"2024-05-17T10:20:30.5", 0},
        {" 2024-05-17", 0},
        {"t2024", 0},
        {"", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("'" + c.text + "'");
        TestRecord record;
        TFecha* field = record.Add(TFecha::Create("fecha", 0, 0, 0));
        record.Bind();
        // The start value 1.5 is none of the expected results, so each case that stores something
        // must show exactly one change. It has to come after Bind, which creates the buffer.
        StoreLittleEndian(record.bytes->Data(), 1.5);
        field->FromXml(c.text);
        EXPECT_EQ(StoredAs<double>(*record.bytes), c.stored == -1 ? 1.5 : c.stored);
        EXPECT_EQ(record.ChangesOf(field), c.stored == -1 ? 0 : 1);
        EXPECT_EQ(field->Modified, c.stored != -1);
    }
    // Month 13 would blank the field, but opNoBlank refuses the blank and the old value stays.
    auto kept = Holding(TFecha::Create("fecha", 0, 0, opNoBlank), 1.5);
    kept->FromXml("2024-13-01");
    EXPECT_EQ(StoredAs<double>(kept.bytes), 1.5);
}

TEST_P(DateTest, DatesBeforeTheEpochTakeTheirTimeBackwards)
{
    auto field = Holding(TFecha::Create("fecha", 0, 0, 0), 0);
    // The day part is -1 and the time is taken away from it: 06:00 is a quarter day, giving -1.25.
    // Adding the quarter would give -0.75, which stands for 18:00 on day zero.
    field->FromXml("1899-12-29T06:00:00");
    EXPECT_EQ(StoredAs<double>(field.bytes), -1.25);
    EXPECT_EQ(field->ToXml(), "<FECHA>1899-12-29T06:00:00+01:00</FECHA>");
}

TEST_P(DateTest, TimeFromXmlKeepsItsValueOnATextThatDoesNotRead)
{
    struct Case {
        std::string text;
        double stored; // -1: unchanged
    };
    // Unlike a date, a time that does not read is left alone, because storing 0 would turn it into
    // midnight. The text "00:00:00" does store 0, as a proper value.
    const std::vector<Case> cases = {
        {"10:20:30+01:00", EncodeTime(10, 20, 30, 0)},
        {"10:20:30", EncodeTime(10, 20, 30, 0)},
        {"00:00:00", 0},
        {"25:00:00", -1},
        {"10:20", -1},
        {"a:b:c", -1},
        {"", -1},
        {"+01:00", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("'" + c.text + "'");
        auto field = Holding(newTime(), 0.25);
        field->FromXml(c.text);
        EXPECT_EQ(StoredAs<double>(field.bytes), c.stored == -1 ? 0.25 : c.stored);
    }
}

TEST_P(DateTest, AssignmentOfTheStoredValueNullAndValuesThatAreNoNumbers)
{
    for (const bool time : {false, true}) {
        std::unique_ptr<TODAT> made =
            time ? std::unique_ptr<TODAT>(newTime()) : std::unique_ptr<TODAT>(TFecha::Create("fecha", 0, 0, 0));
        auto field = Holding(std::move(made), 0);
        // Raised by hand so the next call shows two things: Null over a stored zero is no change,
        // and an assignment without change lowers the flag.
        field->Modified = true;
        EXPECT_FALSE(field->SetValInt(Variant::Null()));
        EXPECT_FALSE(field->Modified);
        EXPECT_TRUE(field->SetValInt(Variant::FromDate(may17)));
        // The comparison is by number, so a plain double equal to the stored date changes nothing.
        EXPECT_FALSE(field->SetValInt(Variant(may17)));
        EXPECT_EQ(field->GetVal().Type(), VarType::Date);
        // The conversion fails before anything is written, which the stored value below confirms.
        EXPECT_THROW(field->SetVal(Variant("mañana")), EConvertError);
        EXPECT_EQ(StoredAs<double>(field.bytes), may17);
    }
}

TEST_P(DateTest, AValueThatIsNotANumberBlanksADateAndRaisesForATime)
{
    const double nan = std::nan("");
    auto date = Holding(TFecha::Create("fecha", 0, 0, 0), may17);
    EXPECT_TRUE(date->SetValInt(Variant(nan)));
    EXPECT_EQ(StoredAs<double>(date.bytes), 0.0);
    // With a NaN already stored, even a valid date ends as 0, and the call still reports a change.
    StoreLittleEndian(date.bytes.Data(), nan);
    EXPECT_TRUE(date->SetValInt(Variant(may17)));
    EXPECT_EQ(StoredAs<double>(date.bytes), 0.0);
    EXPECT_TRUE(date->Modified);

    auto time = Holding(newTime(), 0.5);
    // Lowered first, so that the check after the exception can tell whether the failed assignment
    // touched the flag.
    time->Modified = false;
    EXPECT_THROW(time->SetValInt(Variant(nan)), EInvalidOp);
    EXPECT_EQ(StoredAs<double>(time.bytes), 0.5);
    EXPECT_FALSE(time->Modified);
}

TEST_P(DateTest, BlankClearsADateButNotATime)
{
    TestRecord record;
    TFecha* date = record.Add(TFecha::Create("fecha", 0, 0, 0));
    TFecha* kept = record.Add(TFecha::Create("fija", 0, 0, opNoBlank));
    TTime* time = record.Add(newTime());
    record.Bind();
    // The three fields lie in the order they were added, eight bytes each, at offsets 0, 8 and 16.
    for (std::size_t i = 0; i < 3; ++i)
        StoreLittleEndian(record.bytes->Data() + 8 * i, 2.5);
    date->Blank();
    kept->Blank();
    time->Blank();
    EXPECT_EQ(date->GetVal().AsDouble(), 0.0);
    EXPECT_EQ(kept->GetVal().AsDouble(), 2.5);
    EXPECT_EQ(time->GetVal().AsDouble(), 2.5);
    EXPECT_EQ(record.ChangesOf(date), 1);
    EXPECT_EQ(record.ChangesOf(kept) + record.ChangesOf(time), 0);
    // Blanking a date that is already zero reports no second change and leaves Modified lowered.
    date->Blank();
    EXPECT_EQ(record.ChangesOf(date), 1);
    EXPECT_FALSE(date->Modified);
}

TEST_P(DateTest, DataSetTransferWritesNullForBlankAndTheValueOtherwise)
{
    TDataSet dataSet;
    TField& target = dataSet.AddField("F");
    auto date = Holding(TFecha::Create("fecha", 0, 0, opNoWriteField), 0);
    date->Field = &target;
    // A value is put in first, so the Null that follows must have been written by DataToField.
    target.SetValue(Variant(1));
    date->DataToField(); // neither opNoWriteField nor opBlankAsValue counts here
    EXPECT_TRUE(target.IsNull());
    StoreLittleEndian(date.bytes.Data(), may17);
    date->DataToField();
    EXPECT_EQ(target.Value().Type(), VarType::Double);
    EXPECT_EQ(target.Value().AsDouble(), may17);

    auto time = Holding(newTime(opBlankAsValue), 0);
    time->Field = &target;
    time->DataToField();
    EXPECT_TRUE(target.IsNull());
    StoreLittleEndian(time.bytes.Data(), 0.75);
    time->DataToField();
    // A time hands over a Date variant, where the date field above handed over a Double.
    EXPECT_EQ(target.Value().Type(), VarType::Date);

    target.SetReadOnly(true);
    EXPECT_THROW(time->DataToField(), EDatabaseError);

    target.SetReadOnly(false);
    // The field still holds 0.75 here, so reading the Null back has a visible effect: it stores 0.
    target.Clear();
    time->FieldToData();
    EXPECT_EQ(StoredAs<double>(time.bytes), 0.0);
}

TEST_P(DateTest, ClonesAndSchema)
{
    const auto written = TFecha::Create("x", may17, may17 + 30, 0x4);
    // SetidName keeps the case it is given, while Create stores capitals. The loaded field keeps
    // "fecha", but its clone carries "FECHA" and the default mask; the bounds and options are
    // copied.
    written->SetidName("fecha");
    written->SetMascara("dd/mm/yyyy");
    TMemoryStream stream(StoreOf(*written));
    TReader reader(stream);
    const auto read = TFecha::CreateFromReader(reader);
    EXPECT_EQ(read->idName, "fecha");
    const std::unique_ptr<TODAT> copy = read->Clone();
    ASSERT_EQ(copy->ClassName(), "TFecha");
    EXPECT_EQ(copy->idName, "FECHA");
    EXPECT_EQ(copy->GetMascara(), "c");
    EXPECT_EQ(static_cast<TFecha*>(copy.get())->maximo, may17 + 30);
    EXPECT_EQ(copy->Options, 0x4u);

    // A time does not keep its class when cloned; the copy is a plain TODAT.
    EXPECT_EQ(newTime()->Clone()->ClassName(), "TODAT");
    EXPECT_EQ(read->ToEsquemaXML(), "<xs:element name=\"fecha\" type=\"xs:dateTime\" minOccurs=\"0\" />");
    EXPECT_EQ(newTime()->ToEsquemaXML(), "<xs:element name=\"HORA\" type=\"xs:dateTime\" minOccurs=\"0\" />");
}

TEST_P(DateTest, ATimeDescribedNarrowerThanEightBytesHoldsNothing)
{
    // A double does not fit in four bytes, so assignment and FromXml write nothing and the value
    // reads as zero. The fill 0x21 makes a partial write visible inside the field, and the guard
    // bytes show one outside it.
    auto narrow = Bind(TTime::Create("hora", 4, 0, 7), 0x21);
    EXPECT_FALSE(narrow->SetVal(Variant(0.5)));
    narrow->FromXml("10:20:30");
    EXPECT_EQ(narrow.bytes.Bytes(), std::string(4, '\x21'));
    EXPECT_TRUE(narrow.bytes.GuardsIntact());
    EXPECT_EQ(narrow->ToXml(), "<HORA>00:00:00+01:00</HORA>");
}

} // namespace
