#pragma once

#include "platform/data/StringList.h"

#include <cstdint>
#include <string>
#include <utility>

// Abstract ini file: reading goes through ReadString, the typed reads are
// built on it. Writing, erasing and saving raise EAbstractError unless a
// descendant supports them (the read-only server ini reader does not).
class TCustomIniFile : public TObject {
public:
    explicit TCustomIniFile(std::string fileName = {}) : fileName_(std::move(fileName)) {}
    ~TCustomIniFile() override = default;
    TCustomIniFile(const TCustomIniFile&) = delete;
    TCustomIniFile& operator=(const TCustomIniFile&) = delete;

    const std::string& FileName() const { return fileName_; }

    virtual std::string ReadString(const std::string& section, const std::string& ident,
                                   const std::string& defaultValue) const = 0;
    virtual void WriteString(const std::string& section, const std::string& ident, const std::string& value);

    // Whole-number reading of the text; defaultValue when it is not one.
    virtual std::int32_t ReadInteger(const std::string& section, const std::string& ident,
                                     std::int32_t defaultValue) const;
    virtual void WriteInteger(const std::string& section, const std::string& ident, std::int32_t value);
    // A number other than 0 is true; "1"/"0" are written.
    virtual bool ReadBool(const std::string& section, const std::string& ident, bool defaultValue) const;
    virtual void WriteBool(const std::string& section, const std::string& ident, bool value);

    // Key names of a section, in order (target is emptied first).
    virtual void ReadSection(const std::string& section, TStringList& target) const = 0;
    // Section names, in order.
    virtual void ReadSections(TStringList& target) const = 0;
    // The section's lines ("key=value").
    virtual void ReadSectionValues(const std::string& section, TStringList& target) const = 0;

    // A section counts as present when it lists at least one key name.
    bool SectionExists(const std::string& section) const;
    virtual bool ValueExists(const std::string& section, const std::string& ident) const;

    virtual void EraseSection(const std::string& section);
    virtual void DeleteKey(const std::string& section, const std::string& ident);
    virtual void UpdateFile();

private:
    std::string fileName_;
};
