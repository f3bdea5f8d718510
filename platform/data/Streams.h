#pragma once

#include "platform/Exception.h"
#include "platform/data/StringList.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Failures of streams and of the tagged-value reader and writer.
GD_DECLARE_EXCEPTION(EStreamError, Exception)
GD_DECLARE_EXCEPTION(EReadError, EStreamError)
GD_DECLARE_EXCEPTION(EWriteError, EStreamError)
// A second, different class under a name the class list already holds.
GD_DECLARE_EXCEPTION(EFilerError, EStreamError)

// Byte stream with a position. Read returns the bytes it could read;
// ReadBuffer and WriteBuffer raise when the whole count cannot be moved.
class TStream {
public:
    virtual ~TStream() = default;

    virtual std::size_t Read(void* buffer, std::size_t count) = 0;
    virtual std::size_t Write(const void* buffer, std::size_t count) = 0;
    virtual std::int64_t Size() const = 0;
    virtual std::int64_t Position() const = 0;
    virtual void SetPosition(std::int64_t position) = 0;

    void ReadBuffer(void* buffer, std::size_t count);
    void WriteBuffer(const void* buffer, std::size_t count);
    std::int64_t Remaining() const { return Size() - Position(); }
};

// Stream over bytes it owns; a write past the end grows it.
class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::string bytes) : bytes_(std::move(bytes)) {}

    std::size_t Read(void* buffer, std::size_t count) override;
    std::size_t Write(const void* buffer, std::size_t count) override;
    std::int64_t Size() const override { return static_cast<std::int64_t>(bytes_.size()); }
    std::int64_t Position() const override { return static_cast<std::int64_t>(position_); }
    void SetPosition(std::int64_t position) override;

    const std::string& Bytes() const { return bytes_; }
    void SetBytes(std::string bytes);
    void Clear() { SetBytes({}); }

private:
    std::string bytes_;
    std::size_t position_ = 0;
};

// Class reference of the streaming system: a class's name and its parent.
// Each persistent class gives one with GD_PERSISTENT_CLASS.
struct TClassInfo {
    const char* Name;
    const TClassInfo* Parent;

    bool InheritsFrom(const TClassInfo& other) const;
};
using TPersistentClass = const TClassInfo*;

// Base of the objects the streaming system knows by class.
class TPersistent : public TObject {
public:
    static const TClassInfo& StaticClassInfo()
    {
        static const TClassInfo info{"TPersistent", nullptr};
        return info;
    }
    virtual const TClassInfo& ClassInfo() const { return StaticClassInfo(); }
    std::string ClassName() const { return ClassInfo().Name; }
};

// Inside a class body: the class's own class reference, reported by the
// object whatever constructor made it.
#define GD_PERSISTENT_CLASS(Name, Parent)                                                                              \
public:                                                                                                                \
    static const TClassInfo& StaticClassInfo()                                                                         \
    {                                                                                                                  \
        static const TClassInfo info{#Name, &Parent::StaticClassInfo()};                                               \
        return info;                                                                                                   \
    }                                                                                                                  \
    const TClassInfo& ClassInfo() const override                                                                       \
    {                                                                                                                  \
        return StaticClassInfo();                                                                                      \
    }

// The streaming system's class list: classes registered by name, looked up
// without regard to case. Registering the same class again does nothing; a
// different class under a name already held raises EFilerError.
void RegisterClass(TPersistentClass aClass);
// The class registered under name, or nullptr.
TPersistentClass GetClass(std::string_view name);
// As GetClass, raising EFilerError when the name is unknown.
TPersistentClass FindClass(std::string_view name);
// Empties the list; for the program's very end and for tests.
void UnRegisterAllClasses();

// Tagged-value writer: each value is one tag byte and a little-endian
// payload; strings carry a 32-bit length. Write adds raw bytes untagged.
class TWriter {
public:
    explicit TWriter(TStream& stream) : stream_(stream) {}

    void WriteInteger(std::int32_t value);
    void WriteString(std::string_view value);
    // Extended precision, stored as the 10-byte extended format.
    void WriteFloat(long double value);
    void WriteDate(double value);
    void Write(const void* buffer, std::size_t count);

private:
    TStream& stream_;
};

// Reader of what TWriter writes. A value of another kind than the one asked
// for, or a stream that ends early, raises EReadError; nothing is read past
// the end and no length larger than the rest of the stream is allocated.
class TReader {
public:
    explicit TReader(TStream& stream) : stream_(stream) {}

    std::int32_t ReadInteger();
    std::string ReadString();
    long double ReadFloat();
    double ReadDate();
    void Read(void* buffer, std::size_t count);

private:
    void readTag(std::uint8_t expected);

    TStream& stream_;
};
