/*
 * Checks how TODAT, a field bound to some bytes of a record, is built, stored, cloned and
 * destroyed, and how it spreads the news of a change; TAccess, the descriptor that owns the fields
 * and lays them out, is checked with it. TProbe overrides virtual operations to count calls, write
 * to a log or fail on request. ChangeFixture joins a probe, a descriptor and two FakeEditors to
 * one shared log, so the order of notifications can be compared as a list of strings. Tests clear
 * that log between phases, since set-up calls may write to it too.
 */
#include "support_typedfields/TypedFieldFakes.h"
#include "typedfields/Access.h"
#include "typedfields/uodat.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// A descendant that overrides the two operations construction calls, and
// records what the base does through its hooks.
class TProbe : public TODAT {
    GD_PERSISTENT_CLASS(TProbe, TODAT)

public:
    // Builds in two steps: the object is complete before InitCreate runs, so the virtual calls
    // inside it reach TProbe's overrides. Made from a base constructor, the same calls would stop
    // at TODAT's versions. Plain new is used because the constructor is protected and make_unique
    // could not call it. Size 4 with type code 3 is a 32-bit integer.
    static std::unique_ptr<TProbe> Create(const std::string& name, std::uint32_t options = 0)
    {
        std::unique_ptr<TProbe> probe(new TProbe);
        probe->InitCreate(name, 4, options, 3);
        return probe;
    }
    static std::unique_ptr<TProbe> CreateFromReader(TReader& reader)
    {
        std::unique_ptr<TProbe> probe(new TProbe);
        probe->InitFromReader(reader);
        return probe;
    }

    // Counts the call and then lets the base do the binding, so a probe still works as a normal
    // field.
    void SetData(std::uint8_t* address) override
    {
        ++setDataCalls;
        TODAT::SetData(address);
    }
    // Turns an empty mask into a default one. A test that wants the mask really empty has to call
    // TODAT::SetMascara by its qualified name.
    void SetMascara(const std::string& mask) override { TODAT::SetMascara(mask.empty() ? "#,##0" : mask); }
    void DoChanged() override
    {
        // The log is attached after construction, so a probe without one must be able to change
        // silently.
        if (log != nullptr)
            log->push_back("DoChanged");
    }
    // Raises on request, to check what callers restore when a read fails half-way.
    Variant GetVal() override
    {
        if (failGetVal)
            throw EConvertError("lectura fallida");
        return TODAT::GetVal();
    }

    int setDataCalls = 0;
    bool failGetVal = false;
    std::vector<std::string>* log = nullptr;

protected:
    TProbe() = default;
};

// Gives the stored form as plain bytes, which a test can wrap in a new stream that starts at
// position 0.
std::string storeOf(TitemAbstract& item)
{
    TMemoryStream stream;
    TWriter writer(stream);
    item.store(writer);
    return stream.Bytes();
}

// The mask "#,##0" and the one counted SetData call can only come from TProbe's overrides, which
// proves that construction reached them. Creating a field also puts its name in upper case:
// "importe" becomes "IMPORTE".
TEST(TODATConstruction, VirtualCallsDuringConstructionReachTheClassBeingMade)
{
    auto probe = TProbe::Create("importe");
    EXPECT_EQ(probe->idName, "IMPORTE");
    EXPECT_EQ(probe->GetMascara(), "#,##0");
    EXPECT_EQ(probe->setDataCalls, 1);
    EXPECT_EQ(probe->Data, nullptr);
    EXPECT_EQ(probe->ClassName(), "TProbe");

    // The plain class has no default mask, and OrigOptions starts as a copy of Options, while
    // Opciones is a separate value that starts at 0.
    auto plain = TODAT::Create("nombre", 10, opNoBlank | 0x40, 256);
    EXPECT_EQ(plain->idName, "NOMBRE");
    EXPECT_EQ(plain->GetMascara(), "");
    EXPECT_EQ(plain->Size, 10);
    EXPECT_EQ(plain->VarTipo, 256);
    EXPECT_EQ(plain->Options, opNoBlank | 0x40);
    EXPECT_EQ(plain->OrigOptions, plain->Options);
    EXPECT_EQ(plain->GetOpciones(), 0);
    EXPECT_FALSE(plain->Modified);
    EXPECT_FALSE(plain->Addressed);
    EXPECT_EQ(plain->Access, nullptr);
    EXPECT_EQ(plain->Field, nullptr);
    EXPECT_TRUE(plain->Components.empty());
    EXPECT_FALSE(plain->OnModified);
}

TEST(TODATConstruction, StoredDescriptionComesBackAsWritten)
{
    // The options have their highest bit set, so they come back equal only if all 32 bits survive
    // the stream.
    auto field = TODAT::Create("x", 8, 0x80000202u, 5);
    field->SetidName("nombre en minúsculas");
    field->Help = "ayuda";
    field->Comentario = "Título & <pie>";
    field->Tag = -77;
    // Set so that its loss is visible: Recurso, like the binding to the record, is not part of the
    // stored description and comes back empty.
    field->Recurso = "no se guarda";
    field->SetOpciones(5);
    field->SetMascara("##.##");
    std::array<std::uint8_t, 8> record{};
    field->SetData(record.data());

    TMemoryStream stream(storeOf(*field));
    TReader reader(stream);
    std::unique_ptr<TitemAbstract> item = LoadODAT(reader);
    auto* back = dynamic_cast<TODAT*>(item.get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(stream.Remaining(), 0);
    EXPECT_EQ(back->ClassName(), "TODAT");
    EXPECT_EQ(back->Size, 8);
    EXPECT_EQ(back->Options, 0x80000202u);
    // OrigOptions is filled from the loaded options, as it is when a field is created.
    EXPECT_EQ(back->OrigOptions, 0x80000202u);
    EXPECT_EQ(back->GetOpciones(), 5);
    // SetidName and loading both keep the case as given, unlike Create.
    EXPECT_EQ(back->idName, "nombre en minúsculas");
    EXPECT_EQ(back->Help, "ayuda");
    EXPECT_EQ(back->Comentario, "Título & <pie>");
    EXPECT_EQ(back->Tag, -77);
    EXPECT_EQ(back->VarTipo, 5);
    EXPECT_EQ(back->GetMascara(), "##.##");
    EXPECT_EQ(back->Recurso, "");
    EXPECT_EQ(back->Data, nullptr);
    EXPECT_EQ(back->Offset, 0);
    EXPECT_FALSE(back->Modified);
}

TEST(TODATConstruction, AnEmptyStoredMaskStaysEmptyAndANegativeSizeIsRefused)
{
    auto probe = TProbe::Create("p");
    // The qualified call goes round TProbe's override, which would put "#,##0" in place of the
    // empty text.
    probe->TODAT::SetMascara("");
    TMemoryStream stream(storeOf(*probe));
    TReader reader(stream);
    // Loading has to set the stored mask as it is. Sent through the override, the empty mask would
    // come back as "#,##0".
    EXPECT_EQ(TProbe::CreateFromReader(reader)->GetMascara(), "");

    TMemoryStream bad;
    TWriter writer(bad);
    writer.WriteInteger(-1);
    bad.SetPosition(0);
    TReader badReader(bad);
    EXPECT_THROW(TODAT::CreateFromReader(badReader), EReadError);
}

// The source gets values that differ from those of a new field, so a member the clone forgets
// shows up. The clone points at the same record bytes as the source and has no copy of them, so a
// write through either field is seen by both.
TEST(TODATClone, CopiesTheDescriptionAndBindingButNotTheEditors)
{
    std::vector<std::string> log;
    FakeEditor editor("E", log);
    TAccess access("REG");
    TDataSet dataSet;
    TField& dataField = dataSet.AddField("F");
    std::array<std::uint8_t, 16> record{};

    TMemoryStream stream(storeOf(*TODAT::Create("x", 4, 0x10, 3)));
    TReader reader(stream);
    auto source = TODAT::CreateFromReader(reader);
    source->SetidName("precio");
    source->SetData(record.data() + 4);
    source->Offset = 4;
    source->Tag = 9;
    source->Addressed = true;
    // Differs from Options, which stays 0x10, so a clone that filled OrigOptions from Options
    // would be caught.
    source->OrigOptions = 0x11;
    source->SetOpciones(3);
    source->Recurso = "rec";
    source->Help = "h";
    source->Comentario = "c";
    source->Access = &access;
    source->RelAccess = &access;
    source->Field = &dataField;
    source->Modified = true;
    source->SetMascara("0.00");
    source->EditMascara = "0.00";
    TObject* sender = nullptr;
    source->OnModified = [&sender](TObject* s) { sender = s; };
    source->Components.push_back(&editor);
    log.clear();

    std::unique_ptr<TODAT> copy = source->Clone();
    ASSERT_NE(copy.get(), source.get());
    EXPECT_EQ(copy->ClassName(), "TODAT");
    // The source's name is "precio" in lower case; the clone's comes out in upper case, as with
    // Create.
    EXPECT_EQ(copy->idName, "PRECIO");
    EXPECT_EQ(copy->Data, source->Data);
    EXPECT_EQ(copy->Offset, 4);
    EXPECT_EQ(copy->Tag, 9);
    EXPECT_TRUE(copy->Addressed);
    EXPECT_EQ(copy->Options, 0x10u);
    EXPECT_EQ(copy->OrigOptions, 0x11u);
    EXPECT_EQ(copy->GetOpciones(), 3);
    EXPECT_EQ(copy->Recurso, "rec");
    EXPECT_EQ(copy->Help, "h");
    EXPECT_EQ(copy->Comentario, "c");
    EXPECT_EQ(copy->Access, &access);
    EXPECT_EQ(copy->RelAccess, &access);
    EXPECT_EQ(copy->Field, &dataField);
    EXPECT_TRUE(copy->Modified);
    EXPECT_EQ(copy->GetMascara(), "0.00");
    EXPECT_EQ(copy->EditMascara, "0.00");
    EXPECT_TRUE(copy->Components.empty());
    ASSERT_EQ(source->Components.size(), 1u);
    EXPECT_TRUE(log.empty()) << "cloning told the source's editors something";

    // The copied handler runs with the clone as sender. It gets that far because the clone also
    // carries the descriptor: a field without Access only sets its own flag. The editor stays
    // silent because the clone's Components are empty.
    copy->Changed();
    EXPECT_EQ(sender, copy.get());
    EXPECT_TRUE(log.empty()) << "the clone's change reached the source's editors";
}

// TODAT's Clone makes a TODAT, so a descendant's overrides and extra members are lost. A
// descendant that must keep them needs a Clone of its own.
TEST(TODATClone, ADescendantWithoutItsOwnCloneClonesIntoTODAT)
{
    auto probe = TProbe::Create("p");
    EXPECT_EQ(probe->Clone()->ClassName(), "TODAT");
}

TEST(TODATLifetime, DestructionDetachesEveryBoundEditorOnceInOrder)
{
    std::vector<std::string> log;
    FakeEditor first("A", log);
    FakeEditor second("B", log);
    {
        auto field = TODAT::Create("f", 1, 0, 17);
        // The null entry must be skipped. The editors are declared outside the block, so they are
        // still alive when the field's destructor calls Detach on them.
        field->Components = {&first, nullptr, &second};
    }
    EXPECT_EQ(log, (std::vector<std::string>{"A:Detach", "B:Detach"}));
}

// A record of one probe field bound to a descriptor, with editors and
// handlers that write into one log.
class ChangeFixture : public ::testing::Test {
protected:
    // The descriptor takes ownership of the probe, and the raw pointer kept here stays valid as
    // long as the descriptor does. Bind comes after AddField so that the new field gets its
    // address in the record. The log and the editors are attached last, so building the fixture
    // leaves no entries for the tests to trip over.
    ChangeFixture()
    {
        auto made = TProbe::Create("campo");
        probe = made.get();
        access.AddField(std::move(made));
        access.Bind(record.data());
        probe->log = &log;
        probe->Components = {&editorA, &editorB};
        probe->OnModified = [this](TObject* sender) {
            log.emplace_back(sender == probe ? "field:OnModified" : "field:OnModified(other)");
        };
        access.OnModified = [this](TObject* sender) {
            log.emplace_back(sender == &access ? "access:OnModified" : "access:OnModified(other)");
        };
    }

    // The order of these members matters. The editors hold a reference to the log, so it is built
    // first. The descriptor is destroyed before the editors and the log, which its field still
    // uses when it detaches the editors.
    std::vector<std::string> log;
    FakeEditor editorA{"A", log};
    FakeEditor editorB{"B", log};
    TAccess access{"REGISTRO"};
    std::array<std::uint8_t, 4> record{};
    TProbe* probe = nullptr;
};

// The descriptor's handler fires only when its flag goes from false to true, and it does so even
// while NotifyEnabled is off. NotifyEnabled governs the rest: the editors in their order, then
// DoChanged, then the field's own handler. Both flags are set in all four cases.
TEST_F(ChangeFixture, ChangedSetsBothFlagsThenTellsEditorsHookAndHandlerInOrder)
{
    struct Case {
        const char* name;
        bool notifyEnabled;
        bool accessModified;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"notifying, record unmodified",
         true,
         false,
         {"access:OnModified", "A:Refresh", "B:Refresh", "DoChanged", "field:OnModified"}},
        {"notifying, record already modified", true, true, {"A:Refresh", "B:Refresh", "DoChanged", "field:OnModified"}},
        {"silenced, record unmodified", false, false, {"access:OnModified"}},
        {"silenced, record already modified", false, true, {}},
    };
    for (const Case& c : cases) {
        access.NotifyEnabled = c.notifyEnabled;
        // Assigned directly, because SetModified would fire the descriptor's handler during
        // set-up.
        access.Modified = c.accessModified;
        probe->Modified = false;
        log.clear();
        probe->Changed();
        EXPECT_TRUE(probe->Modified) << c.name;
        EXPECT_TRUE(access.Modified) << c.name;
        EXPECT_EQ(log, c.expected) << c.name;
    }
}

TEST_F(ChangeFixture, AFieldWithoutDescriptorOnlySetsItsOwnFlag)
{
    probe->Access = nullptr;
    probe->Changed();
    EXPECT_TRUE(probe->Modified);
    EXPECT_FALSE(access.Modified);
    EXPECT_TRUE(log.empty());
}

TEST_F(ChangeFixture, SetValReportsOnlyRealChanges)
{
    EXPECT_TRUE(probe->SetVal(Variant(5)));
    // The five entries are the descriptor's handler, the two editors, DoChanged and the field's
    // handler.
    EXPECT_EQ(log.size(), 5u);
    log.clear();
    EXPECT_FALSE(probe->SetVal(Variant(5)));
    EXPECT_TRUE(log.empty());
}

TEST_F(ChangeFixture, SetBufferAlwaysReportsAChangeAndSetBufferIntNever)
{
    const std::array<std::uint8_t, 4> same = record;
    // Passing the bytes the record already holds still returns true: the buffer calls do not
    // compare. SetBufferInt is the silent form, which leaves flag and log alone, while SetBuffer
    // goes on to report the change.
    EXPECT_TRUE(probe->SetBufferInt(same.data()));
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(probe->Modified);

    EXPECT_TRUE(probe->SetBuffer(same.data()));
    EXPECT_TRUE(probe->Modified);
    EXPECT_EQ(log.size(), 5u);

    const std::array<std::uint8_t, 4> other = {1, 2, 3, 4};
    probe->SetBuffer(other.data());
    EXPECT_EQ(record, other);
    // Two bytes more than the field's four; the last two must stay 9, so GetBuffer copies exactly
    // the field's size.
    std::array<std::uint8_t, 6> out = {9, 9, 9, 9, 9, 9};
    probe->GetBuffer(out.data());
    EXPECT_EQ(out, (std::array<std::uint8_t, 6>{1, 2, 3, 4, 9, 9}));
}

TEST_F(ChangeFixture, NotifyComponentsSkipsTheEditorThatCausedTheChange)
{
    // The argument names the editor to leave out, which already shows the value it has just set.
    probe->NotifyComponents(&editorA);
    EXPECT_EQ(log, (std::vector<std::string>{"B:Refresh"}));
    log.clear();
    probe->RefreshComponents();
    EXPECT_EQ(log, (std::vector<std::string>{"A:Refresh", "B:Refresh"}));
}

TEST_F(ChangeFixture, AnEditorThatUnbindsItselfWhileToldStopsTheRoundSafely)
{
    struct Unbinding : FakeEditor {
        Unbinding(std::vector<std::string>& log, TODAT& field) : FakeEditor("U", log), field(field) {}
        void Refresh() override
        {
            FakeEditor::Refresh();
            // Empties the list while the field is walking through it. The loop has to look at the
            // list again after each call, or it would read an entry that is gone; editorA is
            // therefore not told. It also leaves no pointer to this local editor behind for the
            // field's destructor to detach.
            field.Components.clear();
        }
        TODAT& field;
    } unbinding(log, *probe);
    probe->Components = {&unbinding, &editorA};
    probe->RefreshComponents();
    EXPECT_EQ(log, (std::vector<std::string>{"U:Refresh"}));
}

// 6 is binary 110, so bit 0 is clear and the editors get false; 7 is 111 and gives true.
TEST_F(ChangeFixture, OpcionesPassBitZeroToTheEditors)
{
    probe->SetOpciones(6);
    probe->SetOpciones(7);
    EXPECT_EQ(probe->GetOpciones(), 7);
    EXPECT_EQ(log, (std::vector<std::string>{"A:Opciones 0", "B:Opciones 0", "A:Opciones 1", "B:Opciones 1"}));
}

TEST_F(ChangeFixture, ReadOnlyEditGoesBackOnlyWhenEveryEditorIsReadOnly)
{
    const std::string color = "SetColor " + std::to_string(clWindow);
    editorA.readOnly = true;
    EXPECT_FALSE(probe->GetReadOnlyEdit());
    log.clear();
    // Leaving read-only first asks the editors. B is not read-only, so the group does not count as
    // read-only and nothing is set. Entering read-only, further down, sets the editors without
    // asking.
    probe->SetReadOnlyEdit(false);
    EXPECT_EQ(log, (std::vector<std::string>{"A:GetReadOnly", "B:GetReadOnly"}));

    log.clear();
    probe->Components = {&editorA, nullptr, &editorB};
    probe->SetReadOnlyEdit(true);
    EXPECT_EQ(log, (std::vector<std::string>{"A:SetReadOnly 1", "A:" + color, "B:SetReadOnly 1", "B:" + color}));
    EXPECT_TRUE(probe->GetReadOnlyEdit());

    log.clear();
    probe->SetReadOnlyEdit(false);
    EXPECT_EQ(log, (std::vector<std::string>{"A:GetReadOnly", "B:GetReadOnly", "A:SetReadOnly 0", "A:" + color,
                                             "B:SetReadOnly 0", "B:" + color}));

    probe->Components.clear();
    // With no editors there is none that can be edited, so the answer is true, and setting has
    // nothing to act on.
    EXPECT_TRUE(probe->GetReadOnlyEdit());
    log.clear();
    probe->SetReadOnlyEdit(true);
    EXPECT_TRUE(log.empty());
}

TEST_F(ChangeFixture, GetValFromReadsAnotherRecordAndPutsDataBackEvenWhenTheReadFails)
{
    // 0x2A in the lowest byte is 42. GetValFrom points Data at the other record for the length of
    // the read, so it must put the old address back on both the normal and the exception path, or
    // later writes would land in the wrong record.
    std::array<std::uint8_t, 4> other = {0x2A, 0, 0, 0};
    std::uint8_t* bound = probe->Data;
    EXPECT_EQ(probe->GetValFrom(other.data()), Variant(42));
    EXPECT_EQ(probe->Data, bound);

    probe->failGetVal = true;
    EXPECT_THROW(probe->GetValFrom(other.data()), EConvertError);
    EXPECT_EQ(probe->Data, bound);
}

TEST(TAccessDescriptor, SetModifiedFiresOnlyOnAChangeOfTheFlag)
{
    struct Case {
        bool initial;
        bool value;
        bool fires;
    };
    const std::vector<Case> cases = {
        {false, false, false}, {false, true, true}, {true, true, false}, {true, false, true}};
    for (const Case& c : cases) {
        TAccess access;
        access.Modified = c.initial;
        int fired = 0;
        access.OnModified = [&fired](TObject*) { ++fired; };
        access.SetModified(c.value);
        EXPECT_EQ(access.Modified, c.value);
        EXPECT_EQ(fired, c.fires ? 1 : 0) << c.initial << " -> " << c.value;
    }
}

TEST(TAccessDescriptor, LaysFieldsBackToBackAndFindsThemByNameOrPosition)
{
    // Sizes 4, 8 and 1 give offsets 0, 4 and 12 and a record of 13 bytes, with no padding for
    // alignment. The refused "B", a duplicate of "b" when case is ignored, must add neither to the
    // count nor to the size.
    TAccess access("REG");
    access.AddField(TODAT::Create("a", 4, 0, 3));
    access.AddField(TODAT::Create("b", 8, 0, 5));
    access.AddField(TODAT::Create("c", 1, 0, 11));
    EXPECT_THROW(access.AddField(TODAT::Create("B", 2, 0, 2)), EStringListError);
    ASSERT_EQ(access.Count(), 3);
    EXPECT_EQ(access.Fields(1)->Offset, 4);
    EXPECT_EQ(access.Fields(2)->Offset, 12);
    EXPECT_EQ(access.Fields(2)->Access, &access);
    EXPECT_EQ(access.RecordSize(), 13);

    std::array<std::uint8_t, 13> record{};
    access.Bind(record.data());
    EXPECT_EQ(access.Fields(1)->Data, record.data() + 4);

    struct Case {
        const char* name;
        int index;
    };
    // After a colon comes a position, which FieldIndex returns without checking it against the
    // count: ":99" gives 99 although there are three fields. A position that is not a whole number
    // gives -1, as an unknown name does. A blank is accepted before the number, but a name is not
    // trimmed, so "b " is not found.
    const std::vector<Case> cases = {
        {":3", 3},    {":0", 0}, {": 2", 2}, {":99", 99}, {":x", -1}, {":", -1},
        {":1.5", -1}, {"", -1},  {"b", 1},   {"C", 2},    {"Z", -1},  {"b ", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(access.FieldIndex(c.name), c.index) << c.name;

    EXPECT_EQ(access.FieldOfName("B"), access.Fields(1));
    EXPECT_EQ(access.FieldOfName(":2"), access.Fields(2));
    // An unknown name gives null, but a position past the end raises, so a caller has to be ready
    // for both.
    EXPECT_EQ(access.FieldOfName("Z"), nullptr);
    EXPECT_THROW(access.FieldOfName(":3"), EListError);
    EXPECT_THROW(access.Fields(-1), EListError);
}

TEST(TODATOperations, BaseAnswersOfTheVirtualOperations)
{
    struct Case {
        std::int32_t varTipo;
        bool testVarTipo;
    };
    const std::vector<Case> cases = {{0, false}, {1, true},  {2, false}, {3, true},  {4, true},
                                     {5, true},  {8, false}, {11, true}, {32, true}, {256, false}};
    for (const Case& c : cases)
        EXPECT_EQ(TODAT::Create("f", 4, 0, c.varTipo)->TestVarTipo(), c.testVarTipo) << c.varTipo;

    auto field = TODAT::Create("f", 4, 0, 3);
    std::array<std::uint8_t, 4> record = {1, 0, 0, 0};
    field->SetData(record.data());
    EXPECT_FALSE(field->BlankInt());
    // The base class has no idea of a blank value: Blank leaves the bytes alone and sets no flag,
    // and IsBlank answers false. Descendants supply the real behaviour by overriding.
    field->Blank();
    EXPECT_EQ(record[0], 1);
    EXPECT_FALSE(field->Modified);
    EXPECT_FALSE(field->IsBlank());
    EXPECT_EQ(field->Getdecimales(), 0);
    EXPECT_FALSE(field->Check(Variant(1)));
    EXPECT_FALSE(field->CheckInt(Variant(1)));
    EXPECT_EQ(field->GetData(), record.data());
}

} // namespace
