// The settings file reader: a file of any bytes, read through every reading
// call, then one key written and read back, and the saved file read again.

#include "FuzzSupport.h"

#include "platform/SysUtils.h"
#include "platform/files/IniFile.h"

#include <algorithm>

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
    // Every lookup scans the file: a few sections and keys tell as much as all.
    for (int s = 0; s < std::min(sections.Count(), 6); ++s) {
        const std::string& name = sections[s];
        TStringList keys;
        TStringList values;
        ini.ReadSection(name, keys);
        ini.ReadSectionValues(name, values);
        FUZZ_CHECK(keys.Count() == values.Count());
        FUZZ_CHECK(ini.SectionExists(name) == (keys.Count() > 0));
        for (int k = 0; k < std::min(keys.Count(), 6); ++k) {
            FUZZ_CHECK(ini.ValueExists(name, keys[k]));
            (void)ini.ReadInteger(name, keys[k], 7);
            (void)ini.ReadBool(name, keys[k], true);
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
