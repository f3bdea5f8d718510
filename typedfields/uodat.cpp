/*
 * Gives typed record fields their shared behaviour: a field stands for some bytes of a record
 * buffer, changes them and tells the editors bound to it. SetVal and SetBuffer hand the work to
 * their Int counterparts, which touch the bytes and return whether to announce it; Changed then
 * marks the field and its Access and, if Access lets notices through, refreshes editors and fires
 * OnModified. The bytes, Access and editors belong to others and must be bound before they matter.
 * StartUodat registers the loaders and supplies the fallback Ui for messages.
 */
#include "typedfields/uodat.h"

#include "platform/ScopeGuard.h"
#include "platform/SysUtils.h"
#include "platform/Ui.h"
#include "typedfields/Access.h"
#include "typedfields/listclass.h"
#include "typedfields/uodat_register.h"

#include <cstring>

namespace {

// The Ui the framework was started with; fields without their own show their
// messages there.
Ui* frameworkUi = nullptr;

// Runs a visit on the bound editors present when it starts; an editor that
// drops entries from the list while being told does not make it read past
// the end, and empty entries are skipped.
template <class Visit> void forEachEditor(std::vector<IUoDat*>& editors, Visit visit)
{
    // The starting count leaves out editors bound during the visit, and the live size ends the
    // loop early when the list shrinks. Indexing is used because growth or removal would
    // invalidate iterators.
    const std::size_t count = editors.size();
    for (std::size_t i = 0; i < count && i < editors.size(); ++i) {
        if (IUoDat* editor = editors[i])
            visit(editor);
    }
}

} // namespace

std::unique_ptr<TODAT> TODAT::Create(const std::string& idName, std::int32_t Size, std::uint32_t Options,
                                     std::int32_t VarTipo)
{
    // The constructor is protected, so std::make_unique could not reach it; a member function can
    // call new directly.
    std::unique_ptr<TODAT> field(new TODAT);
    field->InitCreate(idName, Size, Options, VarTipo);
    return field;
}

std::unique_ptr<TODAT> TODAT::CreateFromReader(TReader& reader)
{
    std::unique_ptr<TODAT> field(new TODAT);
    field->InitFromReader(reader);
    return field;
}

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the system's signature
void TODAT::InitCreate(const std::string& name, std::int32_t size, std::uint32_t options, std::int32_t varTipo)
{
    Size = size;
    Options = options;
    OrigOptions = options;
    // This virtual call runs while Access still has its null initialiser, so an override that
    // resolves itself through Access, as TBinary's does, ends up unresolved.
    SetData(nullptr);
    idName = UpperCase(name);
    Offset = 0;
    Addressed = false;
    Tag = 0;
    Recurso.clear();
    Help.clear();
    Comentario.clear();
    Access = nullptr;
    Components.clear();
    Field = nullptr;
    Modified = false;
    VarTipo = varTipo;
    SetMascara(std::string());
    OnModified = nullptr;
}

void TODAT::InitFromReader(TReader& reader)
{
    // The read order must match store value for value, and a descendant's own values follow these
    // nine. A change to one side needs the same change on the other.
    Size = reader.ReadInteger();
    if (Size < 0)
        throw EReadError("Descripción de campo no válida: tamaño negativo");
    Options = static_cast<std::uint32_t>(reader.ReadInteger());
    // Components is still empty on a new object, so no editor is told here.
    SetOpciones(reader.ReadInteger());
    idName = reader.ReadString();
    Help = reader.ReadString();
    Comentario = reader.ReadString();
    Tag = reader.ReadInteger();
    VarTipo = reader.ReadInteger();
    // Assigned directly and not through the virtual SetMascara, so no override can alter or drop
    // the stored mask.
    FMascara = reader.ReadString();
    // OrigOptions is not in the stream; the options just read become the original ones.
    OrigOptions = Options;
    Access = nullptr;
    Components.clear();
    Field = nullptr;
    Modified = false;
    OnModified = nullptr;
}

TODAT::~TODAT()
{
    // An editor's failure must not escape a destructor; the others are
    // still told.
    forEachEditor(Components, [](IUoDat* editor) {
        try {
            editor->Detach();
        } catch (...) {
        }
    });
}

// Only the description is written. Data, Offset, Access and Field are not, so a loaded field has
// to be bound again before it can reach any bytes.
void TODAT::store(TWriter& writer)
{
    writer.WriteInteger(Size);
    writer.WriteInteger(static_cast<std::int32_t>(Options));
    writer.WriteInteger(FOpciones);
    writer.WriteString(idName);
    writer.WriteString(Help);
    writer.WriteString(Comentario);
    writer.WriteInteger(Tag);
    writer.WriteInteger(VarTipo);
    writer.WriteString(FMascara);
}

std::unique_ptr<TODAT> TODAT::Clone()
{
    // The copy shares Data, Access and Field with this field, so a write through either one shows
    // in both. Components is left empty: destroying the copy detaches none of this field's
    // editors.
    std::unique_ptr<TODAT> copy = TODAT::Create(idName, Size, Options, VarTipo);
    copy->Data = Data;
    copy->Tag = Tag;
    copy->Offset = Offset;
    copy->Addressed = Addressed;
    copy->OrigOptions = OrigOptions;
    copy->FOpciones = FOpciones;
    copy->Recurso = Recurso;
    copy->Help = Help;
    copy->Comentario = Comentario;
    copy->Access = Access;
    copy->RelAccess = RelAccess;
    copy->Field = Field;
    copy->Modified = Modified;
    copy->FMascara = FMascara;
    copy->EditMascara = EditMascara;
    copy->OnModified = OnModified;
    return copy;
}

void TODAT::Prepare() {}

bool TODAT::BlankInt()
{
    return false;
}

void TODAT::Blank() {}

bool TODAT::TestVarTipo()
{
    // True when bit 0, 2 or 5 of the code is set. Code 12 (0x0C) gives 0x0C & 0x25 = 4, so true;
    // code 72 (0x48) gives 0, so false.
    return (VarTipo & 0x25) != 0;
}

bool TODAT::IsBlank()
{
    return false;
}

std::string TODAT::GTex()
{
    return GetVal().AsString();
}

std::string TODAT::GTexEdit()
{
    // GTexEdit and GTexMask both fall back on GTex, so a descendant that overrides only GTex
    // changes all three texts.
    return GTex();
}

std::string TODAT::GTexMask(const std::string&)
{
    return GTex();
}

std::int32_t TODAT::Getdecimales()
{
    return 0;
}

bool TODAT::SetVal(const Variant& value)
{
    const bool changed = SetValInt(value);
    // Storing a value that SetValInt reports as unchanged raises no notice, which also stops an
    // editor's echo of the same value from going round again.
    if (changed)
        Changed();
    return changed;
}

Variant TODAT::GetValFrom(std::uint8_t* buffer)
{
    // Data goes back to the bound bytes on every path.
    std::uint8_t* const bound = Data;
    const ScopeGuard restore([this, bound] { Data = bound; });
    // GetVal reads through Data, so pointing Data at another record makes it decode that record
    // instead. The buffer is the start of a record: with Offset 8 the field is read from buffer +
    // 8. A null buffer makes the field look unbound.
    Data = buffer != nullptr ? buffer + Offset : nullptr;
    return GetVal();
}

bool TODAT::SetBuffer(const std::uint8_t* buffer)
{
    const bool changed = SetBufferInt(buffer);
    if (changed)
        Changed();
    return changed;
}

bool TODAT::SetBufferInt(const std::uint8_t* buffer)
{
    // Here buffer holds just this field's bytes, so no Offset is added, unlike in GetValFrom.
    // memmove allows the source to overlap the field. The result is true without comparing the
    // bytes, so SetBuffer announces each call.
    if (Data != nullptr && buffer != nullptr && byteCount() != 0)
        std::memmove(Data, buffer, byteCount());
    return true;
}

void TODAT::GetBuffer(std::uint8_t* buffer)
{
    if (Data != nullptr && buffer != nullptr && byteCount() != 0)
        std::memmove(buffer, Data, byteCount());
}

void TODAT::SetData(std::uint8_t* address)
{
    Data = address;
}

void* TODAT::GetData()
{
    return Data;
}

void TODAT::Release() {}

bool TODAT::Check(const Variant& value)
{
    return CheckInt(value);
}

bool TODAT::CheckInt(const Variant&)
{
    return false;
}

void TODAT::SetAccessModified(bool value)
{
    if (Access != nullptr)
        Access->SetModified(value);
}

void TODAT::Changed()
{
    Modified = true;
    SetAccessModified(true);
    // With notices switched off, or no Access, the Modified mark is still set but nobody is told.
    // Editors refresh first, so OnModified runs when they already show the new value.
    if (Access != nullptr && Access->NotifyEnabled) {
        RefreshComponents();
        DoChanged();
        if (OnModified)
            OnModified(this);
    }
}

void TODAT::RefreshComponents()
{
    // Null excludes nobody, because empty entries are never visited.
    NotifyComponents(nullptr);
}

void TODAT::NotifyComponents(IUoDat* except)
{
    forEachEditor(Components, [except](IUoDat* editor) {
        if (editor != except)
            editor->Refresh();
    });
}

void TODAT::DoChanged() {}

void TODAT::SetMascara(const std::string& mask)
{
    FMascara = mask;
}

std::string TODAT::GetMascara()
{
    return FMascara;
}

std::string TODAT::XmlTag(const std::string& text)
{
    return "<" + idName + ">" + text + "</" + idName + ">";
}

std::string TODAT::ToXml()
{
    return XmlTag(std::string());
}

void TODAT::FromXml(const std::string& text)
{
    SetVal(Variant(text));
}

std::string TODAT::ToEsquemaXML()
{
    return std::string();
}

void TODAT::SetOpciones(std::int32_t value)
{
    FOpciones = value;
    // Editors receive only bit 0, and they receive it on each call, even when the value is the
    // same as before.
    const bool bit0 = (value & 1) != 0;
    forEachEditor(Components, [bit0](IUoDat* editor) { editor->OpcionesChanged(bit0); });
}

bool TODAT::GetReadOnlyEdit()
{
    const std::size_t count = Components.size();
    for (std::size_t i = 0; i < count && i < Components.size(); ++i) {
        if (Components[i] != nullptr && !Components[i]->GetReadOnly())
            return false;
    }
    // Read-only means that no bound editor accepts input, so a field without editors counts as
    // read-only too.
    return true;
}

void TODAT::SetReadOnlyEdit(bool value)
{
    if (Components.empty())
        return;
    // One writable editor is enough for the field to count as writable; the request then changes
    // nothing, and other editors keep their read-only state.
    if (!value && !GetReadOnlyEdit())
        return;
    forEachEditor(Components, [value](IUoDat* editor) {
        editor->SetReadOnly(value);
        editor->SetColor(clWindow);
    });
}

std::unique_ptr<TitemAbstract> LoadODAT(TReader& reader)
{
    return TODAT::CreateFromReader(reader);
}

void StartUodat(Ui& ui)
{
    // Only the address is kept, so ui must outlive its use here, until EndUodat.
    frameworkUi = &ui;
    RegisterInClassRegistry(&TODAT::StaticClassInfo(), &LoadODAT);
    RegisterTypedFieldClasses();
}

void EndUodat()
{
    // A field with its own MessageUi still shows its messages after this.
    frameworkUi = nullptr;
}

void TODAT::ShowFieldMessage(const std::string& text) const
{
    // With neither Ui set, the text is dropped silently.
    if (Ui* ui = MessageUi != nullptr ? MessageUi : frameworkUi)
        ui->ShowMessage(text);
}
