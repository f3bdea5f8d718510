#pragma once

#include "platform/data/DataSet.h"
#include "platform/data/StringList.h"
#include "platform/data/Variant.h"
#include "typedfields/collection.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TAccess;
class Ui;
class TODAT;

// A colour as the editors take it; clWindow is the system window colour.
using TColor = std::uint32_t;
constexpr TColor clWindow = 0xFF000005u;

// Option bits of TODAT::Options; every other bit is kept and means nothing here.
constexpr std::uint32_t opNoBlank = 0x2u;
constexpr std::uint32_t opShowBlank = 0x200u;
constexpr std::uint32_t opNoWriteField = 0x10000u;
constexpr std::uint32_t opBlankAsValue = 0x80000000u;

// Storage codes of TODAT::VarTipo beyond the variant kinds of VarType.
constexpr std::int32_t vtSingle = 4;
constexpr std::int32_t vtVariant = 12;
constexpr std::int32_t vtShortString = 72;
constexpr std::int32_t vtBinarySpan = 8192;

// Bytes a whole variant takes in a record (storage code 12): a 2-byte kind
// code, 2 zero bytes, a 4-byte text length, then 8 bytes of number, or the
// text's bytes cut to the field's width.
constexpr std::int32_t VariantRecordSize = 16;

// The editor controls that show a field. The field calls seven of the
// fourteen operations (2nd, 6th, 7th, 8th, 9th, 11th, 13th); the others are
// there for the editors' own use and do nothing unless an editor says so.
class IUoDat {
public:
    virtual ~IUoDat() = default;

    virtual TODAT* GetField() { return nullptr; }         // 1st
    virtual void Refresh() = 0;                           // 2nd: the value changed
    virtual void SetField(TODAT* field) {}                // 3rd
    virtual std::string GetText() { return {}; }          // 4th
    virtual void SetText(const std::string& text) {}      // 5th
    virtual void SetMascara(const std::string& mask) = 0; // 6th: new display mask
    virtual void OpcionesChanged(bool value) = 0;         // 7th: bit 0 of Opciones
    virtual bool GetReadOnly() = 0;                       // 8th
    virtual void Detach() = 0;                            // 9th: the field goes away
    virtual void SetFocus() {}                            // 10th
    virtual void SetColor(TColor color) = 0;              // 11th
    virtual TColor GetColor() { return clWindow; }        // 12th
    virtual void SetReadOnly(bool value) = 0;             // 13th
    virtual bool Validate() { return true; }              // 14th
};

// Base of the typed fields: describes one field of a fixed-layout record
// buffer and reads and writes its bytes by storage code. The record's owner
// binds it (SetData, Access, Field, Components); the field owns only its
// Components list, never the descriptor, the data-set field or the editors.
//
// Construction is two-phase: a protected constructor makes the object with
// its final class, then the Init step runs, so that the virtual calls made
// while constructing (SetData, SetMascara) reach the overrides of the class
// being made. The static Create/CreateFromReader factories do both.
class TODAT : public TitemAbstract {
    GD_PERSISTENT_CLASS(TODAT, TitemAbstract)

public:
    static std::unique_ptr<TODAT> Create(const std::string& idName, std::int32_t Size, std::uint32_t Options,
                                         std::int32_t VarTipo);
    static std::unique_ptr<TODAT> CreateFromReader(TReader& reader);
    // Tells every bound editor Detach; frees nothing else.
    ~TODAT() override;

    TODAT(const TODAT&) = delete;
    TODAT& operator=(const TODAT&) = delete;

    // Persisted description: Size, Options, Opciones, idName, Help,
    // Comentario, Tag, VarTipo, Mascara.
    void store(TWriter& writer) override;

    // The virtual operations, in their fixed order.
    virtual std::unique_ptr<TODAT> Clone();
    virtual void Prepare();
    virtual bool BlankInt();
    virtual void Blank();
    virtual bool TestVarTipo();
    virtual bool IsBlank();
    virtual std::string GTex();
    virtual std::string GTexEdit();
    virtual std::string GTexMask(const std::string& mask);
    virtual std::int32_t Getdecimales();
    virtual bool SetVal(const Variant& value);
    virtual bool SetValInt(const Variant& value);
    virtual Variant GetVal();
    virtual Variant GetValFrom(std::uint8_t* buffer);
    virtual bool SetBuffer(const std::uint8_t* buffer);
    virtual bool SetBufferInt(const std::uint8_t* buffer);
    virtual void GetBuffer(std::uint8_t* buffer);
    virtual void SetData(std::uint8_t* address);
    // The field's bytes (a descendant may hand out another object instead).
    virtual void* GetData();
    virtual void DataToField();
    virtual void FieldToData();
    virtual void Release();
    virtual bool Check(const Variant& value);
    virtual bool CheckInt(const Variant& value);
    virtual void SetAccessModified(bool value);
    virtual void Changed();
    virtual void RefreshComponents();
    virtual void NotifyComponents(IUoDat* except);
    virtual void DoChanged();
    virtual void SetMascara(const std::string& mask);
    virtual std::string GetMascara();
    virtual std::string XmlTag(const std::string& text);
    virtual std::string ToXml();
    virtual void FromXml(const std::string& text);
    virtual std::string ToEsquemaXML();

    // Non-virtual accessors of the published properties.
    void SetidName(const std::string& name) { idName = name; }
    std::int32_t GetOpciones() const { return FOpciones; }
    void SetOpciones(std::int32_t value);
    bool GetReadOnlyEdit();
    void SetReadOnlyEdit(bool value);
    // Shows text in the plain message box of MessageUi when set, else of
    // the framework's Ui.
    void ShowFieldMessage(const std::string& text) const;

    // Fields, in declaration order.
    std::uint8_t* Data = nullptr;
    std::int32_t Tag = 0;
    std::int32_t Offset = 0;
    std::int32_t VarTipo = 0;
    bool Addressed = false;
    std::int32_t Size = 0;
    std::uint32_t Options = 0;
    std::uint32_t OrigOptions = 0;
    std::string idName;
    std::string Recurso;
    std::string Help;
    std::string Comentario;
    TAccess* Access = nullptr;
    TAccess* RelAccess = nullptr;
    // Where this field's messages go instead of the framework's Ui.
    Ui* MessageUi = nullptr;
    TField* Field = nullptr;
    bool Modified = false;
    std::string EditMascara;
    // Bound editors, not owned; whoever binds an editor adds it here.
    std::vector<IUoDat*> Components;
    TNotifyEvent OnModified;

protected:
    TODAT() = default;
    // Phase two of TODAT.Create: upper-cases the name, starts unbound and
    // sets the class's default mask through the virtual SetMascara.
    void InitCreate(const std::string& idName, std::int32_t Size, std::uint32_t Options, std::int32_t VarTipo);
    // Phase two of TODAT.CreateFromReader: the nine persisted values, the
    // name and mask kept exactly as read.
    void InitFromReader(TReader& reader);

    // Field width that is safe to copy (a negative Size counts as 0).
    std::size_t byteCount() const { return Size > 0 ? static_cast<std::size_t>(Size) : 0; }
    // True when the field is bound and at least width bytes wide.
    bool holds(std::int32_t width) const { return Data != nullptr && Size >= width; }

    std::string FMascara;

private:
    // SetValInt's numeric and boolean storage codes.
    void storeNumber(const Variant& value);

    std::int32_t FOpciones = 0;
};

std::unique_ptr<TitemAbstract> LoadODAT(TReader& reader);

// A blob stream over the field: a TClientBlobStream when its data set is a
// client data set, otherwise a TBlobStream. Closed when the pointer goes.
std::unique_ptr<TStream> OpenBlobStream(TBlobField* field, TBlobStreamMode mode);

// Start-up step of the unit: keeps ui for the fields' messages, registers
// TODAT, then its sixteen typed descendants in their fixed order
// (RegisterTypedFieldClasses).
void StartUodat(Ui& ui);
// End step: fields show no messages any more.
void EndUodat();
