/*
 * Builds the typed reads and writes of an ini file on a few text operations that a descendant
 * supplies. Integers and Booleans pass through ReadString and WriteString, and the existence
 * checks through ReadSection. The modifying operations that are not overridden end in
 * abstractOperation, which raises.
 */
#include "platform/files/CustomIniFile.h"

#include "platform/Exception.h"
#include "platform/SysUtils.h"
#include "platform/text/NumberFormat.h"

namespace {

[[noreturn]] void abstractOperation()
{
    throw EAbstractError("Error abstracto: operación no disponible en este fichero ini");
}

} // namespace

void TCustomIniFile::WriteString(const std::string&, const std::string&, const std::string&)
{
    abstractOperation();
}

std::int32_t TCustomIniFile::ReadInteger(const std::string& section, const std::string& ident,
                                         std::int32_t defaultValue) const
{
    return StrToIntDef(ReadString(section, ident, ""), defaultValue);
}

void TCustomIniFile::WriteInteger(const std::string& section, const std::string& ident, std::int32_t value)
{
    // A descendant that overrides WriteString gets this and WriteBool working as well.
    WriteString(section, ident, IntToStr(value));
}

bool TCustomIniFile::ReadBool(const std::string& section, const std::string& ident, bool defaultValue) const
{
    // The default travels as 1 or 0, so a text that is not a whole number gives it back unchanged.
    return ReadInteger(section, ident, defaultValue ? 1 : 0) != 0;
}

void TCustomIniFile::WriteBool(const std::string& section, const std::string& ident, bool value)
{
    WriteString(section, ident, value ? "1" : "0");
}

bool TCustomIniFile::SectionExists(const std::string& section) const
{
    TStringList keys;
    ReadSection(section, keys);
    return keys.Count() > 0;
}

bool TCustomIniFile::ValueExists(const std::string& section, const std::string& ident) const
{
    TStringList keys;
    ReadSection(section, keys);
    // The temporary list is unsorted, so this scans the names in turn, ignoring the case of ASCII
    // letters.
    return keys.IndexOf(ident) >= 0;
}

void TCustomIniFile::EraseSection(const std::string&)
{
    abstractOperation();
}

void TCustomIniFile::DeleteKey(const std::string&, const std::string&)
{
    abstractOperation();
}

void TCustomIniFile::UpdateFile()
{
    abstractOperation();
}
