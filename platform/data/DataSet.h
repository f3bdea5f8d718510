#pragma once

#include "platform/Exception.h"
#include "platform/data/Streams.h"
#include "platform/data/Variant.h"

#include <memory>
#include <string>
#include <vector>

// A data-set field refused an operation (a read-only field written, a blob
// stream of the wrong kind).
GD_DECLARE_EXCEPTION(EDatabaseError, Exception)

class TDataSet;

// One field of the data set's current record: a value that is Null or a
// variant, and a read-only flag. The data set owns its fields.
class TField {
public:
    TField(TDataSet* dataSet, std::string fieldName);
    virtual ~TField() = default;
    TField(const TField&) = delete;
    TField& operator=(const TField&) = delete;

    const std::string& FieldName() const { return fieldName_; }
    TDataSet* DataSet() const { return dataSet_; }
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }

    // Null when the field holds nothing.
    virtual Variant Value() const;
    // Empty and Null clear the field; writing a read-only field raises
    // EDatabaseError.
    virtual void SetValue(const Variant& value);
    virtual bool IsNull() const { return value_.IsNull(); }
    void Clear() { SetValue(Variant::Null()); }

    // The empty text when Null.
    virtual std::string AsString() const;
    virtual void SetAsString(const std::string& text);
    // False when Null; otherwise the value's Boolean conversion.
    virtual bool AsBoolean() const;

protected:
    void checkWritable() const;

    Variant value_ = Variant::Null();

private:
    TDataSet* dataSet_;
    std::string fieldName_;
    bool readOnly_ = false;
};

// A text field: every value given is kept as its text.
class TStringField : public TField {
public:
    using TField::TField;

    void SetValue(const Variant& value) override;
    // False when Null; true when the text starts with "T", "t", "Y" or "y".
    bool AsBoolean() const override;
};

// A field of raw bytes, read and written whole or through a blob stream.
class TBlobField : public TField {
public:
    using TField::TField;

    Variant Value() const override;
    void SetValue(const Variant& value) override;
    bool IsNull() const override { return bytes_.empty(); }
    std::string AsString() const override { return bytes_; }

    const std::string& Bytes() const { return bytes_; }
    std::int64_t BlobSize() const { return static_cast<std::int64_t>(bytes_.size()); }

private:
    friend class TBlobStreamBase;
    std::string bytes_;
};

// A minimal data set: its fields with one current record, held in memory.
class TDataSet {
public:
    TDataSet() = default;
    virtual ~TDataSet() = default;
    TDataSet(const TDataSet&) = delete;
    TDataSet& operator=(const TDataSet&) = delete;

    TField& AddField(std::string fieldName);
    TStringField& AddStringField(std::string fieldName);
    TBlobField& AddBlobField(std::string fieldName);

    int FieldCount() const { return static_cast<int>(fields_.size()); }
    TField& Fields(int index) const { return *fields_.at(index); }
    // nullptr when no field has that name (compared without case).
    TField* FindField(const std::string& fieldName) const;

private:
    std::vector<std::unique_ptr<TField>> fields_;
};

// The data set kind whose blobs go through TClientBlobStream.
class TCustomClientDataSet : public TDataSet {
public:
    using TDataSet::TDataSet;
};

enum class TBlobStreamMode { bmRead, bmWrite, bmReadWrite };

// Stream over a blob field's content. Opening for writing empties the blob;
// what is written reaches the field when the stream is destroyed.
class TBlobStreamBase : public TStream {
public:
    ~TBlobStreamBase() override;

    std::size_t Read(void* buffer, std::size_t count) override;
    std::size_t Write(const void* buffer, std::size_t count) override;
    std::int64_t Size() const override { return buffer_.Size(); }
    std::int64_t Position() const override { return buffer_.Position(); }
    void SetPosition(std::int64_t position) override { buffer_.SetPosition(position); }

protected:
    // clientKind: the stream serves only fields of a client data set (true)
    // or only the others (false); the wrong field raises EDatabaseError.
    TBlobStreamBase(TBlobField* field, TBlobStreamMode mode, bool clientKind);

private:
    TBlobField* field_;
    TBlobStreamMode mode_;
    TMemoryStream buffer_;
};

// Blob stream of a field whose data set is not a client data set (or has
// none); refuses the field of a client data set with EDatabaseError.
class TBlobStream : public TBlobStreamBase {
public:
    TBlobStream(TBlobField* field, TBlobStreamMode mode);
};

// Blob stream of a field of a client data set; refuses any other field
// with EDatabaseError.
class TClientBlobStream : public TBlobStreamBase {
public:
    TClientBlobStream(TBlobField* field, TBlobStreamMode mode);
};
