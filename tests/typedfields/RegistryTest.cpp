/*
 * Checks the start-up and end steps that create and free the globals ClassRegistry and ListAccess,
 * and the loader functions that rebuild items from a stream. The fixture brings both globals up
 * through StartTypedFields before a test body and takes them down through EndTypedFields
 * afterwards; the plain tests call the steps they need themselves and leave both globals null. The
 * registry maps a class name to a loader and also feeds the streaming class list that GetClass
 * reads. The item tests need no start-up: they write with store, rewind the stream and pass a
 * reader straight to the loader.
 */
#include "support/ScriptedUi.h"
#include "typedfields/Access.h"
#include "typedfields/TypedFields.h"
#include "typedfields/collection.h"
#include "typedfields/listclass.h"
#include "typedfields/recursos.h"
#include "typedfields/uodat.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Runs the framework's start-up steps in the program's order and the end
// steps in reverse.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override { StartTypedFields(ui); }
    void TearDown() override { EndTypedFields(); }

    // StartTypedFields receives this object, so it is a member of the fixture, which is destroyed
    // after TearDown has run.
    ScriptedUi ui;
};

// Keeps the registry's own iteration order, so comparing the result checks the sorting as well as
// the contents. ClassRegistry is dereferenced without a test, so call this between start and end.
std::vector<std::string> registeredNames()
{
    std::vector<std::string> names;
    for (const auto& entry : *ClassRegistry)
        names.push_back(entry.Text);
    return names;
}

TEST_F(RegistryTest, StartUpRegistersTheBaseClassesWithTheirLoaders)
{
    // The typed descendants of TODAT come with uodat's step (sorted here).
    EXPECT_EQ(registeredNames(), (std::vector<std::string>{"TBinary", "TBOOLEAN", "TBOOLEANX", "TCadena", "TDouble",
                                                           "TDoubleF", "TFecha", "TInt64", "TINTEGER", "TINTEGERCMBX",
                                                           "TitemAbstract", "TItemFileRes", "TLongString", "TMoneda",
                                                           "TMonedaDef", "TMonedaE", "TMoney", "TODAT", "TTime"}));
    // Loaders are compared by function address. Upper and lower case make no difference in a name,
    // and a name that is not registered, the empty one included, gives LoadNone instead of a null
    // pointer, so a caller can call the result directly.
    EXPECT_EQ(ClassRegistry->getLoadStream("TODAT"), &LoadODAT);
    EXPECT_EQ(ClassRegistry->getLoadStream("todat"), &LoadODAT);
    EXPECT_EQ(ClassRegistry->getLoadStream("TItemFileRes"), &LoadItemFileRes);
    EXPECT_EQ(ClassRegistry->getLoadStream("TITEMABSTRACT"), &LoadItemAbstract);
    EXPECT_EQ(ClassRegistry->getLoadStream("TNoRegistrada"), &LoadNone);
    EXPECT_EQ(ClassRegistry->getLoadStream(""), &LoadNone);
    // Registering goes through to the streaming class list too.
    EXPECT_EQ(GetClass("TODAT"), &TODAT::StaticClassInfo());
    EXPECT_EQ(GetClass("TItemFileRes"), &TItemFileRes::StaticClassInfo());
    // An ASSERT, because the next lines dereference the pointer.
    ASSERT_NE(ListAccess, nullptr);
    EXPECT_TRUE(ListAccess->List->Sorted());
    EXPECT_EQ(ListAccess->List->Duplicates(), TDuplicates::dupAccept);
}

TEST_F(RegistryTest, ASecondRegistrationIsRefusedAndLeavesTheRegistryAsItWas)
{
    const std::vector<std::string> before = registeredNames();
    try {
        // The second attempt passes another loader on purpose: had the refused call replaced the
        // entry, the look-up below would return LoadItemAbstract.
        ClassRegistry->registerClass(&TODAT::StaticClassInfo(), &LoadItemAbstract);
        FAIL() << "the duplicate was accepted";
    } catch (const EStringListError& error) {
        EXPECT_EQ(error.Message(), "String list does not allow duplicates");
    }
    EXPECT_EQ(registeredNames(), before);
    EXPECT_EQ(ClassRegistry->getLoadStream("TODAT"), &LoadODAT);
    EXPECT_EQ(GetClass("TODAT"), &TODAT::StaticClassInfo());
}

// The registry's names are short strings of at most 255 characters.
const std::string longName = std::string(255, 'L') + "_tail";

// longName has 260 characters, 255 times L and a tail of five. Looking it up cuts it to the 255
// registered ones and matches, while a name of 254 L is a different, shorter name and falls
// through to LoadNone.
TEST_F(RegistryTest, LookUpCountsTheFirst255CharactersOfAName)
{
    // Registered under its 255 leading characters only, it is found by any
    // name that starts with them.
    const std::string shortName = longName.substr(0, 255);
    static const TClassInfo truncated{shortName.c_str(), &TitemAbstract::StaticClassInfo()};
    ClassRegistry->registerClass(&truncated, &LoadItemAbstract);
    EXPECT_EQ(ClassRegistry->getLoadStream(longName), &LoadItemAbstract);
    EXPECT_EQ(ClassRegistry->getLoadStream(shortName + "anything"), &LoadItemAbstract);
    EXPECT_EQ(ClassRegistry->getLoadStream(shortName.substr(0, 254)), &LoadNone);
}

TEST_F(RegistryTest, EndStepsFreeTheGlobalsAndAStartOutOfOrderIsRefused)
{
    EndAccess();
    EndListClass();
    EXPECT_EQ(ListAccess, nullptr);
    EXPECT_EQ(ClassRegistry, nullptr);
    // Both globals are gone here, so uodat's step has no registry to add its classes to and must
    // raise.
    EXPECT_THROW(StartUodat(ui), Exception);
    StartListClass(); // for TearDown
}

// Classes that take the names of the framework's own classes in the
// streaming class list, so that a start-up step that registers that name fails.
struct ImpostorItem : TPersistent {
    static const TClassInfo& StaticClassInfo()
    {
        // A local static has one address for the whole run, so the class list can go on holding a
        // pointer to it.
        static const TClassInfo info{"TitemAbstract", nullptr};
        return info;
    }
};

TEST(TypedFieldsStartUp, RegistersTheUnitsClassesInTheirOrder)
{
    // With the name of collection's class taken, start-up stops at that
    // step: recursos has registered before it, uodat not yet.
    ScriptedUi ui;
    // Emptying the list first lets the impostor take the name whatever earlier tests registered.
    UnRegisterAllClasses();
    RegisterClass(&ImpostorItem::StaticClassInfo());
    EXPECT_THROW(StartTypedFields(ui), EFilerError);
    // A failed start is not rolled back: both globals exist, so EndTypedFields is still due before
    // the next start.
    ASSERT_NE(ClassRegistry, nullptr);
    ASSERT_NE(ListAccess, nullptr);
    EXPECT_EQ(registeredNames(), (std::vector<std::string>{"TItemFileRes"}));
    EndTypedFields();
    // Drops the impostor; otherwise the second start would fail at the same name.
    UnRegisterAllClasses();

    StartTypedFields(ui);
    EXPECT_EQ(ClassRegistry->Count(), 19);
    EndTypedFields();
    EXPECT_EQ(ClassRegistry, nullptr);
    EXPECT_EQ(ListAccess, nullptr);
}

// The list takes ownership of attached objects. Four entries go in, one of them with a null
// object, so three destructors run. "b" and "B" both stay because duplicates are accepted, and "a"
// moves to the front although it was added second.
TEST(ListAccessHolder, FreesEachAttachedObjectOnceAtTheEnd)
{
    struct Counted : TObject {
        explicit Counted(int& freed) : freed(freed) {}
        ~Counted() override { ++freed; }
        int& freed;
    };
    int freed = 0;
    StartAccess();
    ListAccess->List->AddObject("b", new Counted(freed));
    ListAccess->List->AddObject("a", new Counted(freed));
    ListAccess->List->AddObject("B", new Counted(freed));
    ListAccess->List->AddObject("c", nullptr);
    EXPECT_EQ(ListAccess->List->Count(), 4);
    EXPECT_EQ(ListAccess->List->Strings(0), "a");
    EndAccess();
    EXPECT_EQ(freed, 3);
    EXPECT_EQ(ListAccess, nullptr);
}

// Five bytes are on offer and the position stays 0, so whoever called the loader finds the stream
// where it was.
TEST(LoadNoneLoader, ReadsNothingAndGivesNoItem)
{
    TMemoryStream stream("\x01\x02\x03\x04\x05");
    TReader reader(stream);
    EXPECT_EQ(LoadNone(reader), nullptr);
    EXPECT_EQ(stream.Position(), 0);
}

TEST(PersistentItems, AbstractItemWritesAndReadsAFourByteBlock)
{
    TMemoryStream stream;
    TWriter writer(stream);
    TitemAbstract().store(writer);
    EXPECT_EQ(stream.Size(), 4);
    stream.SetPosition(0);
    TReader reader(stream);
    std::unique_ptr<TitemAbstract> item = LoadItemAbstract(reader);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->ClassName(), "TitemAbstract");
    EXPECT_EQ(stream.Remaining(), 0);

    // One byte less than the block's four must raise instead of giving a half-read item.
    TMemoryStream shortStream(std::string(3, '\0'));
    TReader shortReader(shortStream);
    EXPECT_THROW(LoadItemAbstract(shortReader), EReadError);
}

// The two texts and the three numbers all differ, so members swapped on the way through the stream
// would show. Number3 is the largest signed 32-bit value and Date carries half a day as its
// fraction.
TItemFileRes sampleFileRes()
{
    TItemFileRes item;
    item.Date = 45429.5;
    item.Text1 = "primero";
    item.Text2 = "segundo";
    item.Number1 = 1;
    item.Number2 = -2;
    item.Number3 = 2147483647;
    return item;
}

TEST(PersistentItems, FileResourceComesBackWholeWithTheSecondTextFirstOnTheStream)
{
    TItemFileRes item = sampleFileRes();
    TMemoryStream stream;
    TWriter writer(stream);
    item.store(writer);

    stream.SetPosition(0);
    // Reading with the plain reader calls fixes the order on the stream; a round trip alone would
    // also pass if store and loader changed their order together.
    TReader raw(stream);
    EXPECT_EQ(raw.ReadString(), "segundo");
    EXPECT_EQ(raw.ReadString(), "primero");
    EXPECT_EQ(raw.ReadInteger(), -2);
    EXPECT_EQ(raw.ReadInteger(), 1);
    EXPECT_EQ(raw.ReadDate(), 45429.5);
    EXPECT_EQ(raw.ReadInteger(), 2147483647);

    stream.SetPosition(0);
    TReader reader(stream);
    std::unique_ptr<TitemAbstract> loaded = LoadItemFileRes(reader);
    auto* back = dynamic_cast<TItemFileRes*>(loaded.get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->ClassName(), "TItemFileRes");
    EXPECT_EQ(back->Date, item.Date);
    EXPECT_EQ(back->Text1, item.Text1);
    EXPECT_EQ(back->Text2, item.Text2);
    EXPECT_EQ(back->Number1, item.Number1);
    EXPECT_EQ(back->Number2, item.Number2);
    EXPECT_EQ(back->Number3, item.Number3);
}

// Every cut of a stored item makes its loader raise, and frees what it built.
TEST(PersistentItems, TruncatedStreamsRaiseAReadErrorForEveryLoader)
{
    struct Case {
        const char* name;
        std::function<void(TWriter&)> store;
        TLoadStreamFunc load;
    };
    const std::vector<Case> cases = {
        {"TItemFileRes", [](TWriter& w) { sampleFileRes().store(w); }, &LoadItemFileRes},
        {"TitemAbstract", [](TWriter& w) { TitemAbstract().store(w); }, &LoadItemAbstract},
        {"TODAT",
         [](TWriter& w) {
             auto field = TODAT::Create("campo", 4, opNoBlank, 3);
             field->Help = "ayuda";
             field->store(w);
         },
         &LoadODAT},
    };
    for (const Case& c : cases) {
        TMemoryStream stream;
        TWriter writer(stream);
        c.store(writer);
        const std::string whole = stream.Bytes();
        // A four-byte item, for example, is tried with 0, 1, 2 and 3 bytes.
        for (std::size_t cut = 0; cut < whole.size(); ++cut) {
            TMemoryStream truncated(whole.substr(0, cut));
            TReader reader(truncated);
            EXPECT_THROW(c.load(reader), EReadError) << c.name << " cut at " << cut;
        }
        // The uncut bytes must load, which shows that the errors above came from the cuts.
        TMemoryStream full(whole);
        TReader reader(full);
        EXPECT_NE(c.load(reader), nullptr) << c.name;
    }
}

} // namespace
