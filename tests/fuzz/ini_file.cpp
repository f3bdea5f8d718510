// The settings file reader: a file of any bytes, read through every reading
// call, then one key written and read back, and the saved file read again.

#include "FuzzSupport.h"

#include "platform/IniFile.h"
#include "platform/SysUtils.h"

namespace {

bool CleanSection(const std::string& name)
{
    return name.find_first_of("]\r\n") == std::string::npos;
}

bool CleanKey(const std::string& name)
{
    const std::string key = TrimLeft(name);
    return name.find_first_of("=\r\n") == std::string::npos && (key.empty() || (key[0] != '[' && key[0] != ';'));
}

std::string OneLine(std::string value)
{
    for (char& c : value) {
        if (c == '\r' || c == '\n')
            c = ' ';
    }
    return value;
}

} // namespace

GD_FUZZ_ENTRY
{
    FuzzedDataProvider input(data, size);
    const bool save = input.ConsumeBool();
    const std::string section = input.ConsumeRandomLengthString(24);
    const std::string key = input.ConsumeRandomLengthString(24);
    const std::string value = input.ConsumeRandomLengthString(48);
    const std::string path = fuzz::ScratchDir() + "/settings.ini";
    fuzz::WriteFile(path, input.ConsumeRemainingBytesAsString());

    TIniFile ini(path);
    TStringList sections;
    ini.ReadSections(sections);
    for (const auto& entry : sections) {
        TStringList keys;
        TStringList values;
        ini.ReadSection(entry.Text, keys);
        ini.ReadSectionValues(entry.Text, values);
        FUZZ_CHECK(keys.Count() == values.Count());
        FUZZ_CHECK(ini.SectionExists(entry.Text) == (keys.Count() > 0));
        for (const auto& name : keys) {
            FUZZ_CHECK(ini.ValueExists(entry.Text, name.Text));
            (void)ini.ReadInteger(entry.Text, name.Text, 7);
            (void)ini.ReadBool(entry.Text, name.Text, true);
        }
    }
    (void)ini.ReadString(section, key, "");
    (void)ini.ReadInteger(section, key, -1);

    // What is written is what is read, as one trimmed line.
    if (CleanSection(section) && CleanKey(key)) {
        ini.WriteString(section, key, value);
        FUZZ_CHECK(ini.ReadString(section, key, "\x01missing") == Trim(OneLine(value)));
    }
    if (save) {
        ini.UpdateFile();
        FUZZ_CHECK(!ini.Modified());
        const TIniFile again(path);
        FUZZ_CHECK(again.Text() == ini.Text());
    }
    ini.DeleteKey(section, key);
    ini.EraseSection(section);
    FUZZ_CHECK(!ini.SectionExists(section));
    return 0;
}
