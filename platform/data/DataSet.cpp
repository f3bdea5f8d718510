/*
 * Keeps the fields of one in-memory record and gives blob fields a stream interface. SetValue
 * checks the read-only flag first in all three field kinds, then stores the value in the form of
 * that kind. A blob field keeps its content in bytes_ rather than value_, and no bytes means Null.
 * A blob stream works on its own buffer and stores it in the field on destruction, so the field
 * must outlive the stream.
 */
#include "platform/data/DataSet.h"

#include "platform/SysUtils.h"

TField::TField(TDataSet* dataSet, std::string fieldName) : dataSet_(dataSet), fieldName_(std::move(fieldName)) {}

void TField::checkWritable() const
{
    if (readOnly_)
        throw EDatabaseError("El campo '" + fieldName_ + "' no se puede modificar");
}

Variant TField::Value() const
{
    return value_;
}

void TField::SetValue(const Variant& value)
{
    checkWritable();
    // Empty is turned into Null because IsNull tests for Null alone.
    value_ = value.IsEmpty() ? Variant::Null() : value;
}

std::string TField::AsString() const
{
    return IsNull() ? std::string() : Value().AsString();
}

void TField::SetAsString(const std::string& text)
{
    // SetValue is virtual, so text and blob fields store this through their own override.
    SetValue(Variant(text));
}

bool TField::AsBoolean() const
{
    return IsNull() ? false : Value().AsBoolean();
}

void TStringField::SetValue(const Variant& value)
{
    checkWritable();
    if (value.IsNull() || value.IsEmpty())
        value_ = Variant::Null();
    else
        value_ = Variant(value.AsString());
}

bool TStringField::AsBoolean() const
{
    const std::string text = AsString();
    if (text.empty())
        return false;
    // Only the first character counts: "yes" and "Total" are true, "1" and "false" are not.
    const char first = text.front();
    return first == 'T' || first == 't' || first == 'Y' || first == 'y';
}

Variant TBlobField::Value() const
{
    return bytes_.empty() ? Variant::Null() : Variant(bytes_);
}

void TBlobField::SetValue(const Variant& value)
{
    checkWritable();
    bytes_ = value.IsNull() || value.IsEmpty() ? std::string() : value.AsString();
}

TField& TDataSet::AddField(std::string fieldName)
{
    fields_.push_back(std::make_unique<TField>(this, std::move(fieldName)));
    return *fields_.back();
}

TStringField& TDataSet::AddStringField(std::string fieldName)
{
    auto field = std::make_unique<TStringField>(this, std::move(fieldName));
    // Taken before the pointer moves into the list. It stays valid as the list grows, since growth
    // moves the pointers and not the fields.
    TStringField& result = *field;
    fields_.push_back(std::move(field));
    return result;
}

TBlobField& TDataSet::AddBlobField(std::string fieldName)
{
    auto field = std::make_unique<TBlobField>(this, std::move(fieldName));
    TBlobField& result = *field;
    fields_.push_back(std::move(field));
    return result;
}

TField* TDataSet::FindField(const std::string& fieldName) const
{
    for (const auto& field : fields_) {
        // Adding does not check for duplicates and the first match wins, so a later field of the
        // same name is reached only by index.
        if (SameText(field->FieldName(), fieldName))
            return field.get();
    }
    return nullptr;
}

TBlobStreamBase::TBlobStreamBase(TBlobField* field, TBlobStreamMode mode, bool clientKind) : field_(field), mode_(mode)
{
    if (field == nullptr)
        throw EDatabaseError("No hay campo para el flujo de datos binarios");
    // A field without a data set gives a null cast and so counts as not client.
    const bool client = dynamic_cast<TCustomClientDataSet*>(field->DataSet()) != nullptr;
    if (client != clientKind)
        throw EDatabaseError("El campo '" + field->FieldName() + "' no admite este tipo de flujo de datos binarios");
    // Write mode starts from an empty buffer; the other modes start from a copy of the blob, at
    // position 0.
    if (mode != TBlobStreamMode::bmWrite)
        buffer_.SetBytes(field->bytes_);
}

TBlobStreamBase::~TBlobStreamBase()
{
    // Closing the stream stores what was written; opening for writing alone
    // empties the blob.
    if (mode_ != TBlobStreamMode::bmRead)
        field_->bytes_ = buffer_.Bytes();
}

std::size_t TBlobStreamBase::Read(void* buffer, std::size_t count)
{
    return buffer_.Read(buffer, count);
}

std::size_t TBlobStreamBase::Write(const void* buffer, std::size_t count)
{
    // WriteBuffer turns this 0 into an EWriteError, while a direct caller has to look at the
    // count.
    if (mode_ == TBlobStreamMode::bmRead)
        return 0;
    return buffer_.Write(buffer, count);
}

TBlobStream::TBlobStream(TBlobField* field, TBlobStreamMode mode) : TBlobStreamBase(field, mode, false) {}

TClientBlobStream::TClientBlobStream(TBlobField* field, TBlobStreamMode mode) : TBlobStreamBase(field, mode, true) {}
