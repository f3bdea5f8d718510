#pragma once

#include "platform/data/StringList.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// Command line, paths, files and numbers.

// The value after "=" of the first argument (1..ParamCount) that starts with
// name, ignoring ASCII case; the empty text when none.
std::string GetParamValue(std::string_view name);
// The text after the first occurrence of separator; the empty text when it
// does not occur or is empty.
std::string ValueAfter(std::string_view text, std::string_view separator);
// True when some argument contains text, ignoring ASCII case.
bool HasParam(std::string_view text);

// path ending in "/" (the folder delimiter); the empty text stays empty.
std::string IncludeBackslash(std::string_view path);
// URL path ending in "/"; the empty text stays empty.
std::string IncludeSlash(std::string_view path);
// Folder of the running program's file (argument 0), ending in "/".
std::string ProgramDir();

// Size of the file at path; 0 for a folder, a missing or unreadable path.
std::int64_t GetFileSize64(const std::string& path);

// value rounded to decimals decimals, halves away from zero (on the double's
// value); any failure gives value back unchanged.
long double RoundDecimals(std::uint16_t decimals, long double value);

// Frees every object attached to list, then the list itself; nullptr does
// nothing. Works whether or not the list owns its objects.
void FreeListWithObjects(TStringList* list);
void FreeListWithObjects(std::unique_ptr<TStringList> list);

// "major.minor.release.build" of the file's version section; the empty text
// when the file is missing or has none.
std::string GetFileVersionText(const std::string& fileName);
std::string GetProgramVersionText();

// Program information: the maker's identity and contact data, the program's
// name and short name, and a four-part version. One instance, InfoProg,
// lives from StartAplicacion to EndAplicacion.
class TInfoProg : public TObject {
public:
    std::string TradeName;
    std::string Name;
    std::string ShortName;
    std::int32_t VersionMajor = 0;
    std::int32_t VersionMinor = 0;
    std::int32_t VersionRelease = 0;
    std::int32_t VersionBuild = 0;
    std::string RightsNotice;
    std::string CompanyName;
    std::string Phone;
    std::string Fax;
    std::string Street;
    std::string Town;
    std::string PostCode;
    std::string Province;
    std::string EMail;
    std::string Web;
    std::string FaqUrl;
    std::string SupportMail;
    std::string PhoneText;
    std::string FaxText;

    // Four whole numbers joined by "."; a part that is not a whole number
    // becomes 1.
    void SetVersion(std::string_view versionText);
};

// Valid between StartAplicacion and EndAplicacion; nullptr otherwise.
extern TInfoProg* InfoProg;

// Start of the unit: creates and fills InfoProg, then sets the floating-point
// rounding mode to nearest.
void StartAplicacion();
// End of the unit: frees InfoProg.
void EndAplicacion();

// The serial number as typed and its four groups split at "-"; all four are
// empty unless there are exactly four groups. Texts are cut to 255 bytes.
class TSerial : public TObject {
public:
    explicit TSerial(std::string_view serial);

    void SplitSerial();

    std::string Serial;
    std::string Group1;
    std::string Group2;
    std::string Group3;
    std::string Group4;
};
