#pragma once

#include "platform/Exception.h"
#include "platform/files/CustomIniFile.h"

#include <string>
#include <vector>

// The settings file could not be written; the message is Spanish and names
// the file and the reason.
GD_DECLARE_EXCEPTION(EIniFileError, Exception)

// Ini file on disk with the behaviour of the Windows ini API: section and key
// names compare without regard to ASCII case and blanks around them, values
// are read trimmed, the first of duplicate sections or keys wins, a key is
// rewritten in place and a missing section or key is added at the end.
// Lines it does not understand (comments, text without "=") are kept.
// Changes stay in memory until UpdateFile.
class TIniFile : public TCustomIniFile {
public:
    // Reads the file when it exists; a missing or unreadable file is empty.
    explicit TIniFile(std::string fileName);

    std::string ReadString(const std::string& section, const std::string& ident,
                           const std::string& defaultValue) const override;
    void WriteString(const std::string& section, const std::string& ident, const std::string& value) override;
    void ReadSection(const std::string& section, TStringList& target) const override;
    void ReadSections(TStringList& target) const override;
    void ReadSectionValues(const std::string& section, TStringList& target) const override;
    void EraseSection(const std::string& section) override;
    void DeleteKey(const std::string& section, const std::string& ident) override;

    // Saves the changes: a temporary file beside the file, renamed over it
    // (keeping the file's mode); where the folder refuses a new file, the
    // file is rewritten in place. Nothing is written when nothing changed.
    // Raises EIniFileError when the file cannot be written.
    void UpdateFile() override;

    bool Modified() const { return modified_; }
    // The file's text as UpdateFile would write it.
    std::string Text() const;

private:
    // Line index of the first header of the section; -1 when missing.
    int findSection(const std::string& name) const;
    // Index just past the section's last line.
    int sectionEnd(int header) const;
    // Line index of the first key line of the section; -1 when missing.
    int findKey(int header, const std::string& ident) const;
    // The section's key names, or "key=value" lines.
    void listKeys(const std::string& section, bool withValues, TStringList& target) const;

    std::vector<std::string> lines_; // the file, line by line, verbatim
    std::string lineBreak_ = "\n";
    bool modified_ = false;
};
