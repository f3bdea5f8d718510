/*
 * Checks how data set fields hold and convert values, and how blob streams move bytes in and out
 * of a blob field. A value set on a field is read back as text or as a boolean, with null giving
 * an empty text and false. A blob stream opened for writing empties its field at once and stores
 * the new content only when it is destroyed, so the tests set stream lifetimes with inner blocks.
 */
#include "platform/data/DataSet.h"
#include "support/FormatSettingsScope.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

TEST(DataSetField, HoldsNullOrAValueAndRefusesWritesWhenReadOnly)
{
    // The decimal comma expected below comes from these settings.
    FormatSettingsScope settings(FormatSettingsScope::Spanish());
    TDataSet dataSet;
    TField& field = dataSet.AddField("Importe");
    EXPECT_TRUE(field.IsNull());
    EXPECT_EQ(field.AsString(), "");
    EXPECT_FALSE(field.AsBoolean());

    field.SetValue(Variant(1.5));
    EXPECT_EQ(field.AsString(), "1,5");
    EXPECT_TRUE(field.AsBoolean());
    field.SetValue(Variant());
    EXPECT_TRUE(field.IsNull());

    field.SetValue(Variant(3));
    field.SetReadOnly(true);
    EXPECT_THROW(field.SetValue(Variant(4)), EDatabaseError);
    EXPECT_THROW(field.Clear(), EDatabaseError);
    // Neither refused write has touched the value.
    EXPECT_EQ(field.Value(), Variant(3));
    // Names are found whatever their case, and the result is the very field AddField returned.
    EXPECT_EQ(dataSet.FindField("IMPORTE"), &field);
    EXPECT_EQ(dataSet.FindField("otro"), nullptr);
}

TEST(DataSetField, StringFieldKeepsTextsAndReadsBooleansByFirstLetter)
{
    TDataSet dataSet;
    TStringField& field = dataSet.AddStringField("Activo");
    // A string field turns what it is given into text, so the boolean is held as True.
    field.SetValue(Variant(true));
    EXPECT_EQ(field.Value().Type(), VarType::String);
    EXPECT_EQ(field.AsString(), "True");

    struct Case {
        const char* text;
        bool expected;
    };
    // Only a leading T or Y, in either case, reads as true: 1 is false, and the blank before T is
    // not skipped.
    const std::vector<Case> cases = {{"T", true},  {"true", true}, {"Yes", true}, {"y", true},
                                     {"F", false}, {"1", false},   {"", false},   {" T", false}};
    for (const Case& c : cases) {
        field.SetAsString(c.text);
        EXPECT_EQ(field.AsBoolean(), c.expected) << c.text;
    }
    field.Clear();
    EXPECT_FALSE(field.AsBoolean());
}

// One kind of data set with the stream class that fits it and the one it must refuse, so the same
// steps run on both kinds.
struct BlobKind {
    const char* name;
    bool clientDataSet;
    std::function<std::unique_ptr<TStream>(TBlobField*, TBlobStreamMode)> open;
    std::function<std::unique_ptr<TStream>(TBlobField*, TBlobStreamMode)> openWrong;
};

std::vector<BlobKind> blobKinds()
{
    auto plain = [](TBlobField* f, TBlobStreamMode m) -> std::unique_ptr<TStream> {
        return std::make_unique<TBlobStream>(f, m);
    };
    auto client = [](TBlobField* f, TBlobStreamMode m) -> std::unique_ptr<TStream> {
        return std::make_unique<TClientBlobStream>(f, m);
    };
    return {{"plain data set", false, plain, client}, {"client data set", true, client, plain}};
}

TEST(BlobStreams, WriteOnCloseReadTheWholeContentAndRefuseTheOtherKindOfDataSet)
{
    for (const BlobKind& kind : blobKinds()) {
        std::unique_ptr<TDataSet> dataSet =
            kind.clientDataSet ? std::make_unique<TCustomClientDataSet>() : std::make_unique<TDataSet>();
        TBlobField& blob = dataSet->AddBlobField("Datos");
        {
            // The block ends the stream's life before the bytes are checked, since its destructor
            // is what stores them.
            auto stream = kind.open(&blob, TBlobStreamMode::bmWrite);
            stream->WriteBuffer("\x00\x01\x02", 3);
            EXPECT_TRUE(blob.IsNull()) << kind.name << ": written on close";
        }
        EXPECT_EQ(blob.Bytes(), std::string("\x00\x01\x02", 3)) << kind.name;
        {
            auto stream = kind.open(&blob, TBlobStreamMode::bmRead);
            EXPECT_EQ(stream->Size(), 3) << kind.name;
            char buffer[3];
            stream->ReadBuffer(buffer, 3);
            // The three bytes are used up, so asking for one more throws instead of returning a
            // short read.
            EXPECT_THROW(stream->ReadBuffer(buffer, 1), EReadError) << kind.name;
            EXPECT_THROW(stream->WriteBuffer("x", 1), EWriteError) << kind.name;
        }
        EXPECT_EQ(blob.BlobSize(), 3) << kind.name;

        // The wrong stream kind is refused and does not empty the blob.
        EXPECT_THROW(kind.openWrong(&blob, TBlobStreamMode::bmWrite), EDatabaseError) << kind.name;
        EXPECT_EQ(blob.BlobSize(), 3) << kind.name;

        // Opening for writing alone empties it.
        kind.open(&blob, TBlobStreamMode::bmWrite);
        EXPECT_TRUE(blob.IsNull()) << kind.name;
    }
}

TEST(BlobStreams, ReadOnlyBlobFieldsStillTakeAStream)
{
    TDataSet dataSet;
    TBlobField& blob = dataSet.AddBlobField("Datos");
    blob.SetReadOnly(true);
    {
        // The read-only flag stops SetValue but not a stream, whose content still reaches the
        // field at the end of the block.
        TBlobStream stream(&blob, TBlobStreamMode::bmWrite);
        stream.WriteBuffer("abc", 3);
    }
    EXPECT_EQ(blob.AsString(), "abc");
    EXPECT_THROW(blob.SetValue(Variant("x")), EDatabaseError);
}

} // namespace
