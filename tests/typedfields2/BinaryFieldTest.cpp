/*
 * Checks a span field that has no storage of its own: it names a first and a last field of the
 * same record and treats the bytes of the fields from one to the other as a single block. SetData
 * turns the two names into indexes and a byte count, and the later calls work from that result, so
 * a test that alters a name calls SetData again before it looks. Byte copies, blob transfers,
 * blanking and change notices then go through the covered fields one by one, and the tests tell
 * apart the operations that notify those fields from the ones that stay silent.
 */
#include "FieldTestSupport.h"

#include "platform/data/DataSet.h"
#include "support/ScriptedUi.h"
#include "support_typedfields/TypedFieldFakes.h"
#include "typedfields/uodat_binary.h"
#include "typedfields/uodat_integer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class BinaryTest : public LocaleTest {
protected:
    // A (4 bytes), B (8), C (1) and the span RAW last, bound back to back.
    void SetUp() override
    {
        // The order of the Add calls fixes both the positions, A at 0 up to RAW at 3, and the
        // offsets: A starts at byte 0, B at 4 and C at 12.
        a = record.Add(TINTEGERCMBX::Create("a", 0, 9, 0));
        b = record.Add(TODAT::Create("b", 8, 0, 5));
        c = record.Add(TODAT::Create("c", 1, 0, 17));
        raw = record.Add(TBinary::Create("raw", "A", "C", 0));
        // Binding also resolves the span, so each test starts with RAW covering 13 bytes without a
        // SetData call of its own.
        record.Bind();
    }

    // NOLINTNEXTLINE(readability-make-member-function-const): fills the record
    void fillRecord()
    {
        // No byte is zero and no two are equal, so a cleared or misplaced byte shows up: A gets 1
        // to 4, B 5 to 12 and C 13.
        std::string bytes;
        for (int i = 1; i <= 13; ++i)
            bytes += static_cast<char>(i);
        record.bytes->SetBytes(bytes);
    }

    TestRecord record;
    TINTEGERCMBX* a = nullptr;
    TODAT* b = nullptr;
    TODAT* c = nullptr;
    TBinary* raw = nullptr;
};
GD_LOCALE_SUITE(BinaryTest);

TEST_P(BinaryTest, SpanSizeComesFromTheDescriptorsFields)
{
    struct Case {
        std::string first;
        std::string last;
        std::int32_t size;
        int indexIni;
        int indexFin;
    };
    // Names match in either case, and a colon introduces a zero-based position: ":1" to ":2" is B
    // plus C, 8 + 1 = 9 bytes. A reversed pair, an unknown or empty name and a position that is
    // not a number all give the range 0 to -1, over which a loop runs zero times.
    const std::vector<Case> cases =
        {
            {"A", "C", 13, 0, 2},  {"b", "B", 8, 1, 1},   {"C", "A", 0, 0, -1},
            {":1", ":2", 9, 1, 2}, {"A", "Z", 0, 0, -1},  {"Z", "C", 0, 0, -1},
            {"", "C", 0, 0, -1},   {":x", "C", 0, 0, -1}, {"A", ":3", 13, 0, 3}, // the span itself adds no byte
        };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first + ".." + c.last);
        raw->IdNameIni = c.first;
        raw->IdNameFin = c.last;
        // The names are looked up here, not when they are assigned. The null pointer does not
        // matter, because the bytes belong to the covered fields.
        raw->SetData(nullptr);
        EXPECT_EQ(raw->SizeData(), c.size);
        EXPECT_EQ(raw->IndexIni, c.indexIni);
        EXPECT_EQ(raw->IndexFin, c.indexFin);
    }
}

TEST_P(BinaryTest, APositionOutsideTheDescriptorFailsAndLeavesTheSpanUnresolved)
{
    EXPECT_EQ(raw->SizeData(), 13);
    raw->IdNameFin = ":9";
    // The record has positions 0 to 3, so 9 is an error, whereas an unknown name just gives an
    // empty span. The size drops from 13 to 0 even though the call throws, so the old range does
    // not linger.
    EXPECT_THROW(raw->SetData(nullptr), EListError);
    EXPECT_EQ(raw->SizeData(), 0);
    // The last name is still ":9", so both ends are out of range in this second call.
    raw->IdNameIni = ":-2";
    EXPECT_THROW(raw->SetData(nullptr), EListError);
    EXPECT_EQ(raw->GetVal().AsString(), "");
}

TEST_P(BinaryTest, SizeDataKeepsItsSumUntilTheNextSetData)
{
    // The sum is held rather than recomputed: it stays 13 after C grows, and becomes 4 + 8 + 3 =
    // 15 once the span is resolved again.
    c->Size = 3;
    EXPECT_EQ(raw->SizeData(), 13);
    raw->SetData(nullptr);
    EXPECT_EQ(raw->SizeData(), 15);
}

TEST_P(BinaryTest, HexadecimalValueAndTheInertOperations)
{
    record.bytes->SetBytes(BytesOf({0, 0x0A, 0xFF, 0x10}));
    raw->IdNameFin = "A";
    raw->SetData(nullptr);
    // Each byte becomes two upper-case hexadecimal digits and a dash, the last byte included, so
    // the text is three characters per byte.
    EXPECT_EQ(raw->GetVal().AsString(), "00-0A-FF-10-");
    EXPECT_EQ(raw->GetVal().Type(), VarType::String);
    EXPECT_TRUE(raw->GetValFrom(record.bytes->Data()).IsNull());
    EXPECT_EQ(raw->GTex(), "");
    EXPECT_EQ(raw->GTexEdit(), "");
    EXPECT_EQ(raw->GTexMask("#"), "");
    EXPECT_EQ(raw->ToXml(), "<RAW></RAW>");
    EXPECT_EQ(raw->ToEsquemaXML(), "");
    EXPECT_FALSE(raw->IsBlank());
    EXPECT_FALSE(raw->TestVarTipo());
    EXPECT_EQ(raw->Getdecimales(), 0);
    raw->SetMascara("#,###");
    EXPECT_EQ(raw->GetMascara(), "");

    // The value can be read as text but not set from it: assignment, XML input and blanking all
    // leave the bytes and the change counts as they were.
    const std::string before = record.bytes->Bytes();
    EXPECT_FALSE(raw->SetVal(Variant("FF")));
    raw->FromXml("00-00-");
    raw->Blank();
    EXPECT_EQ(record.bytes->Bytes(), before);
    for (TODAT* field : {static_cast<TODAT*>(a), b, c})
        EXPECT_EQ(record.ChangesOf(field), 0);

    raw->IdNameFin = "nadie";
    raw->SetData(nullptr);
    EXPECT_EQ(raw->GetVal().AsString(), "");
}

TEST_P(BinaryTest, ByteCopiesMoveTheWholeSpanWithoutTellingAnyone)
{
    std::string in;
    for (int i = 0; i < 13; ++i)
        in += static_cast<char>(0x40 + i);
    EXPECT_TRUE(raw->SetBuffer(reinterpret_cast<const std::uint8_t*>(in.data())));
    EXPECT_EQ(record.bytes->Bytes(), in);
    const std::string other(13, '\x07');
    // Both calls copy all 13 bytes, yet this one returns false and SetBuffer returns true, so the
    // result does not tell whether bytes were written.
    EXPECT_FALSE(raw->SetBufferInt(reinterpret_cast<const std::uint8_t*>(other.data())));
    EXPECT_EQ(record.bytes->Bytes(), other);
    for (TODAT* field : {static_cast<TODAT*>(a), b, c})
        EXPECT_EQ(record.ChangesOf(field), 0);

    GuardedBytes out(13);
    raw->GetBuffer(out.Data());
    EXPECT_EQ(out.Bytes(), other);
    EXPECT_TRUE(out.GuardsIntact());
    EXPECT_TRUE(record.bytes->GuardsIntact());
    // The pointer is the address of the first covered field object, not of its bytes.
    EXPECT_EQ(raw->GetData(), static_cast<void*>(a));
}

TEST_P(BinaryTest, FieldsThatDoNotLieBackToBackSeeOnlyTheirOwnBytesTouched)
{
    // Each covered field bound to bytes of its own, apart from the others.
    GuardedBytes first(4), second(8), third(1);
    // With separate buffers, one 13-byte copy starting at A would run past its 4 bytes into the
    // guards. The span has to copy field by field, each to its own address.
    a->SetData(first.Data());
    b->SetData(second.Data());
    c->SetData(third.Data());
    const std::string in(13, '\x5C');
    raw->SetBuffer(reinterpret_cast<const std::uint8_t*>(in.data()));
    EXPECT_EQ(first.Bytes() + second.Bytes() + third.Bytes(), in);
    for (const GuardedBytes* bytes : {&first, &second, &third})
        EXPECT_TRUE(bytes->GuardsIntact());
    EXPECT_EQ(raw->GetVal().AsString().size(), 13u * 3);
    a->SetData(nullptr); // an unbound covered field is skipped, the rest still lines up
    // The filler 0x11 marks what was not written. A is skipped but still takes up its 4 bytes of
    // the buffer, so B starts at offset 4.
    GuardedBytes out(13, 0x11);
    raw->GetBuffer(out.Data());
    EXPECT_EQ(out.Bytes(), std::string(4, '\x11') + std::string(9, '\x5C'));
}

TEST_P(BinaryTest, FieldToDataOfALargerBlobReadsNothingButStillTellsTheFields)
{
    fillRecord();
    TDataSet dataSet;
    TBlobField& blob = dataSet.AddBlobField("DATOS");
    // 20 bytes do not fit a span of 13, so none are taken, not even the first 13, and the user
    // gets a message instead.
    blob.SetValue(Variant(std::string(20, 'z')));
    raw->Field = &blob;
    ScriptedUi ui;
    raw->MessageUi = &ui;
    ui.ExpectMessage("Tamaño de buffer 20 incorrecto, no se pueden leer los datos del fichero 13, CLIENTES ");
    const std::string before = record.bytes->Bytes();
    raw->FieldToData();
    EXPECT_EQ(record.bytes->Bytes(), before);
    for (TODAT* field : {static_cast<TODAT*>(a), b, c})
        EXPECT_EQ(record.ChangesOf(field), 1);
    // The notices go to the covered fields only; the span does not count a change for itself.
    EXPECT_EQ(record.ChangesOf(raw), 0);
}

TEST_P(BinaryTest, FieldToDataOfAShorterBlobZeroesTheRest)
{
    fillRecord();
    TCustomClientDataSet dataSet; // read through the client data set's stream
    TBlobField& blob = dataSet.AddBlobField("DATOS");
    blob.SetValue(Variant(std::string("\x09\x08\x07\x06\x05", 5)));
    raw->Field = &blob;
    raw->FieldToData();
    // A takes 09 08 07 06 and B starts with 05. The other 7 bytes of B and the one of C, 8 in all,
    // become zero instead of keeping their old content.
    EXPECT_EQ(record.bytes->Bytes(), std::string("\x09\x08\x07\x06\x05", 5) + std::string(8, '\0'));
    EXPECT_EQ(record.ChangesOf(b), 1);
}

TEST_P(BinaryTest, FieldToDataOfAnEmptyBlobLeavesEachFieldAtItsBlankValue)
{
    fillRecord();
    TDataSet dataSet;
    TBlobField& blob = dataSet.AddBlobField("DATOS");
    raw->Field = &blob;
    a->Modified = false;
    raw->FieldToData();
    // Each field is blanked in its own way, and blank for A is -1 rather than zero. That is why
    // the zero check below starts at byte 4.
    EXPECT_EQ(a->GetVal().AsInteger(), -1);
    EXPECT_EQ(b->GetVal().AsDouble(), 0.0);
    EXPECT_EQ(record.bytes->Bytes().substr(4), std::string(9, '\0'));
    for (TODAT* field : {static_cast<TODAT*>(a), b, c})
        EXPECT_EQ(record.ChangesOf(field), 1);
}

TEST_P(BinaryTest, ClearRangeBlanksWithoutTellingAnyone)
{
    fillRecord();
    // The resulting bytes are the same as after reading an empty blob, but there the fields are
    // told and here they are not.
    raw->ClearRange();
    EXPECT_EQ(a->GetVal().AsInteger(), -1);
    EXPECT_EQ(record.bytes->Bytes().substr(4), std::string(9, '\0'));
    for (TODAT* field : {static_cast<TODAT*>(a), b, c})
        EXPECT_EQ(record.ChangesOf(field), 0);
}

TEST_P(BinaryTest, DataToFieldWritesOnlyBlobsReadOnlyOrNot)
{
    fillRecord();
    TDataSet dataSet;
    TBlobField& blob = dataSet.AddBlobField("DATOS");
    blob.SetReadOnly(true);
    raw->Field = &blob;
    raw->DataToField();
    // The read-only flag does not hold back a span: all 13 bytes reach the blob.
    EXPECT_EQ(blob.Bytes(), record.bytes->Bytes());

    // With a target that is not a blob, both directions do nothing: the text stays and no field is
    // told of a change.
    TField& plain = dataSet.AddField("PLANO");
    plain.SetValue(Variant("antes"));
    raw->Field = &plain;
    raw->DataToField();
    raw->FieldToData();
    EXPECT_EQ(plain.Value().RawString(), "antes");
    EXPECT_EQ(record.ChangesOf(a), 0);

    raw->IdNameFin = "nadie";
    raw->SetData(nullptr);
    raw->Field = &blob;
    raw->DataToField();
    // An unresolved span still writes, and replaces the 13 bytes stored above with an empty blob.
    EXPECT_EQ(blob.BlobSize(), 0);
}

// An editor whose first refresh fails.
class FailingOnce : public FakeEditor {
public:
    using FakeEditor::FakeEditor;
    void Refresh() override
    {
        // The base call comes first so that the failing refresh is logged too. The flag is set
        // before the throw, which lets the second refresh succeed.
        FakeEditor::Refresh();
        if (!failed_) {
            failed_ = true;
            throw Exception("el editor falla");
        }
    }

private:
    bool failed_ = false;
};

TEST_P(BinaryTest, AFieldWhoseChangeFailsIsBlankedAndTheOthersAreStillTold)
{
    fillRecord();
    std::vector<std::string> log;
    FailingOnce editor("a", log);
    a->Components = {&editor};
    // The exception from A's editor does not leave this call. A is blanked, which refreshes the
    // editor a second time, and the span goes on to B and C.
    raw->Changed();
    EXPECT_EQ(a->GetVal().AsInteger(), -1);
    EXPECT_EQ(record.ChangesOf(a), 1); // from its Blank
    EXPECT_EQ(record.ChangesOf(b), 1);
    EXPECT_EQ(record.ChangesOf(c), 1);
    EXPECT_EQ(log, (std::vector<std::string>{"a:Refresh", "a:Refresh"}));
    // The editor is a local object while the record lives on in the fixture, so the pointer is
    // removed before the editor is destroyed.
    a->Components.clear();
}

TEST_P(BinaryTest, ASpanAmongItsOwnFieldsIsNotToldAgain)
{
    TestRecord own;
    TODAT* first = own.Add(TODAT::Create("x", 2, 0, 2));
    TBinary* middle = own.Add(TBinary::Create("m", ":0", ":3", 0));
    TBinary* inner = own.Add(TBinary::Create("n", ":1", ":3", 0));
    TODAT* last = own.Add(TODAT::Create("y", 2, 0, 2));
    own.Bind();
    // M covers X, itself, N and Y; N covers M, itself and Y. M tells X, then N, which tells Y, and
    // then M tells Y itself. A span already passing on a change is skipped, otherwise M and N
    // would call each other without end.
    middle->Changed();
    EXPECT_EQ(own.ChangesOf(first), 1);
    EXPECT_EQ(own.ChangesOf(last), 2); // once from each span
    inner->Changed();                  // through the span that covers it, then its own fields
    // N first tells M, which reaches X and Y, and then N tells Y again: X goes from 1 to 2 and Y
    // from 2 to 4.
    EXPECT_EQ(own.ChangesOf(first), 2);
    EXPECT_EQ(own.ChangesOf(last), 4);
}

TEST_P(BinaryTest, CloneAndStreamGiveAnUnresolvedSpan)
{
    const std::unique_ptr<TODAT> copy = raw->Clone();
    // The class is asserted first because the static_cast below does not check it.
    ASSERT_EQ(copy->ClassName(), "TBinary");
    const auto* span = static_cast<const TBinary*>(copy.get());
    // The copy keeps the names but neither the size nor the link to a record, so it covers nothing
    // until it is attached and resolved.
    EXPECT_EQ(span->SizeData(), 0);
    EXPECT_EQ(span->idName, "RAW");
    EXPECT_EQ(span->IdNameIni, "A");
    EXPECT_EQ(span->IdNameFin, "C");
    EXPECT_EQ(span->Access, nullptr);
    EXPECT_EQ(copy->Size, 0);
    EXPECT_EQ(copy->VarTipo, vtBinarySpan);
}

} // namespace
