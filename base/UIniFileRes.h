#pragma once

#include "platform/data/StringList.h"
#include "platform/files/CustomIniFile.h"

#include <string>

// Read-only ini view over text lines held in memory: every ini text a server
// returns is read through it. Sections are kept in text order, duplicates
// included, each with its lines verbatim; the first of duplicate sections
// wins on lookup. Writing, erasing and saving raise EAbstractError.
class TIniFileRes : public TCustomIniFile {
public:
    // The input list is not kept.
    explicit TIniFileRes(const TStringList& lines);
    ~TIniFileRes() override;

    // The value after the first "=" of the first line whose name part equals
    // key (ASCII case ignored), verbatim; defaultValue when missing.
    std::string GetValue(const std::string& section, const std::string& key, const std::string& defaultValue) const;
    // Name parts of the section's lines ("" for a line without "=").
    void GetKeyNames(const std::string& section, TStringList& target) const;
    // All section names in text order, each with its line list attached
    // (still owned by this object).
    void GetSectionNames(TStringList& target) const;
    // Copy of the section's lines.
    void GetSectionLines(const std::string& section, TStringList& target) const;

    std::string ReadString(const std::string& section, const std::string& ident,
                           const std::string& defaultValue) const override;
    void ReadSection(const std::string& section, TStringList& target) const override;
    void ReadSections(TStringList& target) const override;
    void ReadSectionValues(const std::string& section, TStringList& target) const override;

private:
    void ParseLines(const TStringList& lines);
    TStringList* AddSection(const std::string& name);
    void ClearSections();
    const TStringList* findSection(const std::string& name) const;

    TStringList Sections;
};
