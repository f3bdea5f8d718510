/*
 * Lays out a record's fields one after another, finds them by name or position and points them at
 * a record buffer. AddField fixes each offset from the fields already present, so fields must be
 * added in record order before Bind is used. The file also creates and ends the single list
 * holder.
 */
#include "typedfields/Access.h"

#include "base/aplicacion.h"
#include "platform/SysUtils.h"
#include "platform/text/NumberFormat.h"
#include "typedfields/uodat.h"

TListAccess* ListAccess = nullptr;

TListAccess::TListAccess() : List(new TStringList(true))
{
    List->SetSorted(true);
    List->SetDuplicates(TDuplicates::dupAccept);
}

TListAccess::~TListAccess()
{
    FreeListWithObjects(List);
}

// A second call keeps the existing holder; EndAccess clears the pointer, so a later start makes a
// new one.
void StartAccess()
{
    if (ListAccess == nullptr)
        ListAccess = new TListAccess;
}

void EndAccess()
{
    delete ListAccess;
    ListAccess = nullptr;
}

TAccess::TAccess(std::string name) : NameIndex(true), Name(std::move(name))
{
    NameIndex.SetSorted(true);
    NameIndex.SetDuplicates(TDuplicates::dupError);
}

// Defined here because the header only forward-declares TODAT, and deleting the owned fields needs
// the complete type.
TAccess::~TAccess() = default;

int TAccess::AddField(std::unique_ptr<TODAT> field)
{
    if (!field)
        return -1;
    const int position = Count();
    auto index = std::make_unique<TFieldPosition>(position);
    // Comes before any change to the field or the list: if a duplicate name raises, index still
    // frees its object.
    NameIndex.AddObject(field->idName, index.get());
    (void)index.release(); // the name index owns it now
    // Must run before push_back, while the sum covers only earlier fields: after widths 4 and 10
    // the new offset is 14.
    field->Offset = RecordSize();
    field->Access = this;
    fields_.push_back(std::move(field));
    return position;
}

TODAT* TAccess::Fields(int index) const
{
    if (index < 0 || index >= Count())
        throw EListError(FormatText("Índice de lista fuera de límites (%d)", {IntToStr(index)}));
    return fields_[static_cast<std::size_t>(index)].get();
}

std::int32_t TAccess::RecordSize() const
{
    std::int32_t size = 0;
    for (const auto& field : fields_)
        size += field->Size > 0 ? field->Size : 0;
    return size;
}

void TAccess::Bind(std::uint8_t* record)
{
    for (const auto& field : fields_)
        field->SetData(record != nullptr ? record + field->Offset : nullptr);
}

int TAccess::FieldIndex(const std::string& name) const
{
    try {
        if (name.empty())
            return -1;
        // The number is not checked against Count: with three fields ":7" gives 7, and FieldOfName
        // then raises through Fields.
        if (name.front() == ':') {
            std::int32_t position = 0;
            return TryStrToInt(std::string_view(name).substr(1), position) ? position : -1;
        }
        int index = 0;
        if (!NameIndex.Find(name, index))
            return -1;
        const auto* position = dynamic_cast<const TFieldPosition*>(NameIndex.Objects(index));
        return position != nullptr ? position->Position : -1;
    } catch (...) {
        return -1;
    }
}

TODAT* TAccess::FieldOfName(const std::string& name) const
{
    const int index = FieldIndex(name);
    return index == -1 ? nullptr : Fields(index);
}

void TAccess::SetModified(bool value)
{
    if (value == Modified)
        return;
    // Set before the event fires, so the handler sees the new value.
    Modified = value;
    if (OnModified)
        OnModified(this);
}
