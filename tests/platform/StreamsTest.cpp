/*
 * Checks that values written by TWriter come back unchanged through TReader over the same
 * TMemoryStream. Writer and reader share the stream's single position, so the tests rewind it
 * between writing and reading. Typed values carry a tag, and the reader raises EReadError when the
 * tag is of another kind or the bytes run out; raw blocks have no such mark. The remaining tests
 * cover the class list, which maps names to class descriptions, and the stream's own reading and
 * writing at its edges.
 */
#include "platform/data/Streams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

TEST(TaggedStream, IntegersStringsAndDatesComeBackExactly)
{
    const std::vector<std::int32_t> integers = {
        0, -1, 1, 255, 256, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()};
    // The cases cover an empty text, an embedded NUL (the 10 counts it), a length that does not
    // fit in 16 bits and bytes that are not valid UTF-8. Strings must pass through as plain bytes.
    const std::vector<std::string> strings = {"", "a", std::string("nul\0inside", 10), std::string(70000, 'x'),
                                              "eñe \xff\x80"};
    const std::vector<double> dates = {0.0, -1.5, 45429.430902777778, std::numeric_limits<double>::denorm_min(),
                                       std::numeric_limits<double>::max()};
    TMemoryStream stream;
    TWriter writer(stream);
    for (auto i : integers)
        writer.WriteInteger(i);
    for (const auto& s : strings)
        writer.WriteString(s);
    for (auto d : dates)
        writer.WriteDate(d);

    // Writing left the position at the end, so without this the first read would find nothing.
    stream.SetPosition(0);
    TReader reader(stream);
    for (auto i : integers)
        EXPECT_EQ(reader.ReadInteger(), i);
    for (const auto& s : strings)
        EXPECT_EQ(reader.ReadString(), s);
    // Exact equality is meant: a date goes through as its binary value, so even the smallest
    // subnormal must survive without rounding.
    for (auto d : dates)
        EXPECT_EQ(reader.ReadDate(), d);
    EXPECT_EQ(stream.Remaining(), 0);
}

TEST(TaggedStream, ExtendedFloatsComeBackExactly)
{
    using L = std::numeric_limits<long double>;
    // L::min() / 3 is a subnormal with many significant bits, which a conversion that assumes a
    // normal number would spoil. The largest double checks a value at the edge of the narrower
    // type.
    const std::vector<long double> values = {
        0.0L,
        1.0L,
        -1.5L,
        0.1L,
        3.14159265358979323846264338327950288L,
        1e300L,
        -1e-300L,
        L::max(),
        L::lowest(),
        L::min(),
        L::denorm_min(),
        L::min() / 3.0L,
        L::infinity(),
        -L::infinity(),
        static_cast<long double>(std::numeric_limits<double>::max()),
        2147483647.0L,
    };
    TMemoryStream stream;
    TWriter writer(stream);
    for (auto v : values)
        writer.WriteFloat(v);
    // These two stay out of the table because == cannot check them: -0.0 equals 0.0, and NaN does
    // not equal itself.
    writer.WriteFloat(-0.0L);
    writer.WriteFloat(L::quiet_NaN());

    stream.SetPosition(0);
    TReader reader(stream);
    for (auto v : values)
        EXPECT_EQ(reader.ReadFloat(), v) << static_cast<double>(v);
    const long double negativeZero = reader.ReadFloat();
    EXPECT_EQ(negativeZero, 0.0L);
    EXPECT_TRUE(std::signbit(negativeZero));
    EXPECT_TRUE(std::isnan(reader.ReadFloat()));
}

TEST(TaggedStream, RawBlockIsUntagged)
{
    TMemoryStream stream;
    TWriter writer(stream);
    const std::uint8_t block[4] = {1, 2, 3, 4};
    writer.Write(block, sizeof block);
    // Exactly the four bytes given, with no tag or length, so the reader must know the size
    // beforehand.
    EXPECT_EQ(stream.Bytes(), std::string("\x01\x02\x03\x04", 4));

    stream.SetPosition(0);
    std::uint8_t back[4] = {};
    TReader(stream).Read(back, sizeof back);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(back), 4), std::string("\x01\x02\x03\x04", 4));
}

// Writes one value of each kind, in this order, and reads them back.
std::string oneOfEach()
{
    TMemoryStream stream;
    TWriter writer(stream);
    writer.WriteInteger(-7);
    writer.WriteString("texto");
    writer.WriteFloat(2.5L);
    writer.WriteDate(45000.25);
    const char raw[3] = {'r', 'a', 'w'};
    writer.Write(raw, sizeof raw);
    return stream.Bytes();
}

// Must read the same kinds in the same order as oneOfEach() writes them, with the same raw size; a
// change to one needs the same change to the other.
void readOneOfEach(TReader& reader)
{
    reader.ReadInteger();
    reader.ReadString();
    reader.ReadFloat();
    reader.ReadDate();
    char raw[3];
    reader.Read(raw, sizeof raw);
}

TEST(TaggedStream, EveryTruncationRaisesAReadError)
{
    const std::string whole = oneOfEach();
    {
        // The uncut data must be read to its last byte first. That proves every shorter prefix
        // lacks something the reader needs, which the loop below relies on.
        TMemoryStream stream(whole);
        TReader reader(stream);
        readOneOfEach(reader);
        EXPECT_EQ(stream.Remaining(), 0);
    }
    // Runs from the empty stream to one byte short, so cuts fall inside tags, lengths and values
    // as well as between them.
    for (std::size_t cut = 0; cut < whole.size(); ++cut) {
        TMemoryStream stream(whole.substr(0, cut));
        TReader reader(stream);
        EXPECT_THROW(readOneOfEach(reader), EReadError) << "cut at " << cut;
    }
}

TEST(TaggedStream, AValueOfAnotherKindRaisesAReadError)
{
    // The kinds are paired so that the bytes could be taken for the other type, as with a float
    // and a date. The tag is what tells them apart.
    struct Case {
        const char* written;
        std::function<void(TWriter&)> write;
        std::function<void(TReader&)> read;
    };
    const std::vector<Case> cases = {
        {"integer read as string", [](TWriter& w) { w.WriteInteger(1); }, [](TReader& r) { r.ReadString(); }},
        {"string read as integer", [](TWriter& w) { w.WriteString("1"); }, [](TReader& r) { r.ReadInteger(); }},
        {"float read as date", [](TWriter& w) { w.WriteFloat(1); }, [](TReader& r) { r.ReadDate(); }},
        {"date read as float", [](TWriter& w) { w.WriteDate(1); }, [](TReader& r) { r.ReadFloat(); }},
        {"raw zeros read as integer", [](TWriter& w) { w.Write("\0\0\0\0\0", 5); },
         [](TReader& r) { r.ReadInteger(); }},
    };
    for (const Case& c : cases) {
        TMemoryStream stream;
        TWriter writer(stream);
        c.write(writer);
        stream.SetPosition(0);
        TReader reader(stream);
        EXPECT_THROW(c.read(reader), EReadError) << c.written;
    }
}

TEST(TaggedStream, AStringLengthBeyondTheStreamIsRefusedBeforeAllocating)
{
    // Tag, then a length of 4 GiB - 1 followed by three bytes.
    TMemoryStream stream(std::string("\x02\xff\xff\xff\xff"
                                     "abc",
                                     8));
    TReader reader(stream);
    // The claimed length has to be compared with what the stream still holds; trusting it would
    // first ask for almost 4 GiB.
    EXPECT_THROW(reader.ReadString(), EReadError);

    // The length is little-endian, so this claims 4 bytes where 3 follow. The literal is split
    // before "abc" because a hex escape takes in every hex digit after it, and the size of 8 keeps
    // the zero bytes.
    TMemoryStream justShort(std::string("\x02\x04\x00\x00\x00"
                                        "abc",
                                        8));
    TReader shortReader(justShort);
    EXPECT_THROW(shortReader.ReadString(), EReadError);
}

struct FirstClass : TPersistent {
    GD_PERSISTENT_CLASS(FirstClass, TPersistent)
};
struct SecondClass : FirstClass {
    GD_PERSISTENT_CLASS(SecondClass, FirstClass)
};
namespace other {
// Another class reporting the same name as FirstClass.
struct FirstClass : TPersistent {
    // The C++ type differs but the reported name is the same, which is the clash the class list
    // must refuse.
    GD_PERSISTENT_CLASS(FirstClass, TPersistent)
};
} // namespace other

TEST(ClassList, RegistersByNameAndFindsWithoutRegardToCase)
{
    RegisterClass(&FirstClass::StaticClassInfo());
    RegisterClass(&FirstClass::StaticClassInfo()); // the same class again: nothing happens
    RegisterClass(&SecondClass::StaticClassInfo());

    EXPECT_EQ(GetClass("FIRSTCLASS"), &FirstClass::StaticClassInfo());
    EXPECT_EQ(FindClass("secondclass"), &SecondClass::StaticClassInfo());
    EXPECT_EQ(GetClass("ThirdClass"), nullptr);
    // GetClass answers an unknown name with null, while FindClass raises, so only the first needs
    // its result checked.
    EXPECT_THROW(FindClass("ThirdClass"), EFilerError);
    EXPECT_THROW(RegisterClass(&other::FirstClass::StaticClassInfo()), EFilerError);
    // The refused registration must not have displaced the first one.
    EXPECT_EQ(GetClass("FirstClass"), &FirstClass::StaticClassInfo());
}

TEST(ClassList, ObjectsReportTheirOwnClass)
{
    SecondClass second;
    // Asked through a base reference, so the answer has to come from the object's real class and
    // not from the variable's type.
    const TPersistent& asBase = second;
    EXPECT_EQ(asBase.ClassName(), "SecondClass");
    EXPECT_TRUE(asBase.ClassInfo().InheritsFrom(FirstClass::StaticClassInfo()));
    EXPECT_TRUE(asBase.ClassInfo().InheritsFrom(TPersistent::StaticClassInfo()));
    EXPECT_FALSE(FirstClass::StaticClassInfo().InheritsFrom(SecondClass::StaticClassInfo()));
}

TEST(MemoryStream, ReadsStopAtTheEndAndWritesGrowIt)
{
    TMemoryStream stream("abc");
    char buffer[8] = {};
    EXPECT_EQ(stream.Read(buffer, sizeof buffer), 3u);
    EXPECT_EQ(stream.Read(buffer, sizeof buffer), 0u);
    EXPECT_THROW(stream.ReadBuffer(buffer, 1), EReadError);
    // A position past the end is accepted, and a read from there returns 0 bytes instead of
    // raising.
    stream.SetPosition(10);
    EXPECT_EQ(stream.Read(buffer, 1), 0u);
    stream.SetPosition(1);
    // Overwrites "bc" and adds one byte: three bytes from position 1 turn "abc" into "aXYZ".
    stream.WriteBuffer("XYZ", 3);
    EXPECT_EQ(stream.Bytes(), "aXYZ");
}

} // namespace
