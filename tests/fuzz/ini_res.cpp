// The reader of every ini text a server sends: any bytes, split into lines
// as the program splits a reply, read through every reading call.

#include "FuzzSupport.h"

#include "base/UIniFileRes.h"
#include "platform/SysUtils.h"

GD_FUZZ_ENTRY
{
    FuzzedDataProvider input(data, size);
    const std::string section = input.ConsumeRandomLengthString(24);
    const std::string key = input.ConsumeRandomLengthString(24);
    TStringList lines;
    lines.SetText(input.ConsumeRemainingBytesAsString());
    TIniFileRes ini(lines);

    TStringList sections;
    ini.GetSectionNames(sections);
    for (const auto& entry : sections) {
        TStringList names;
        TStringList values;
        ini.GetKeyNames(entry.Text, names);
        ini.GetSectionLines(entry.Text, values);
        FUZZ_CHECK(names.Count() == values.Count());
        for (int i = 0; i < names.Count(); ++i) {
            const std::string& line = values[i];
            const std::size_t eq = line.find('=');
            FUZZ_CHECK(names[i] == (eq == std::string::npos ? std::string() : line.substr(0, eq)));
            if (eq == std::string::npos)
                continue;
            // The first line of the name gives the value, verbatim.
            const std::string value = ini.GetValue(entry.Text, names[i], "a");
            FUZZ_CHECK(value == ini.GetValue(entry.Text, names[i], "b"));
            (void)ini.ReadInteger(entry.Text, names[i], 3);
            (void)ini.ReadBool(entry.Text, names[i], false);
        }
    }
    (void)ini.ReadString(section, key, "");
    (void)ini.ReadInteger(section, key, 0);
    (void)ini.SectionExists(section);
    (void)ini.ValueExists(section, key);
    try {
        ini.WriteString(section, key, "x");
        FUZZ_CHECK(false); // a read-only reader
    } catch (const EAbstractError&) {
    }
    return 0;
}
