/*
 * Gathers small helpers for arguments, paths, files and numbers, and keeps the program's one
 * identity record, InfoProg. StartAplicacion has to run before that record is read, and it also
 * sets the rounding mode that RoundDecimals depends on; EndAplicacion frees the record but leaves
 * the mode as it is. The lookups report failure through an empty text or 0, so callers cannot tell
 * a missing item from an empty one. TSerial splits its text as soon as it is constructed.
 */
#include "base/aplicacion.h"

#include "base/cadenas.h"
#include "platform/SysUtils.h"
#include "platform/system/CommandLine.h"
#include "platform/system/FileVersion.h"
#include "platform/text/NumberFormat.h"

#include <cfenv>
#include <cmath>
#include <sys/stat.h>

TInfoProg* InfoProg = nullptr;

namespace {

constexpr std::size_t kShortText = 255;

std::string shortText(std::string_view text)
{
    return std::string(text.substr(0, kShortText));
}

} // namespace

std::string GetParamValue(std::string_view name)
{
    for (int i = 1; i <= ParamCount(); ++i) {
        std::string argument = ParamStr(i);
        // The first argument that matches decides: "USER=ana" gives "ana" for "user", but a match
        // without "=" ends the search with the empty text.
        if (SameText(std::string_view(argument).substr(0, name.size()), name))
            return ValueAfter(argument, "=");
    }
    return {};
}

std::string ValueAfter(std::string_view text, std::string_view separator)
{
    if (separator.empty())
        return {};
    std::size_t at = text.find(separator);
    if (at == std::string_view::npos)
        return {};
    // Later separators stay in the result: "a=b=c" split at "=" gives "b=c".
    return std::string(text.substr(at + separator.size()));
}

bool HasParam(std::string_view text)
{
    // An empty text is found inside every string, so without this check the first argument would
    // count as a match.
    if (text.empty())
        return false;
    const std::string wanted = UpperCase(text);
    for (int i = 1; i <= ParamCount(); ++i) {
        if (UpperCase(ParamStr(i)).find(wanted) != std::string::npos)
            return true;
    }
    return false;
}

std::string IncludeBackslash(std::string_view path)
{
    std::string result(path);
    // An empty path is left alone because adding "/" would turn it into the root folder.
    if (!result.empty() && result.back() != '/')
        result += '/';
    return result;
}

std::string IncludeSlash(std::string_view path)
{
    std::string result(path);
    if (!result.empty() && result.back() != '/')
        result += '/';
    return result;
}

std::string ProgramDir()
{
    return ExtractFilePath(ParamStr(0));
}

std::int64_t GetFileSize64(const std::string& path)
{
    struct stat st {};
    // stat follows symbolic links, so a link to a file gives the size of its target; devices and
    // pipes give 0 like folders.
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return 0;
    return static_cast<std::int64_t>(st.st_size);
}

long double RoundDecimals(std::uint16_t decimals, long double value)
{
    // Each step is rounded to a double on purpose: that is what makes 1.005
    // round to 1 and 1.235 to 1.24.
    const int sign = value < 0 ? -1 : 1;
    // The work is done on the magnitude and the sign is put back at the end, so -2.5 with no
    // decimals gives -3, just as 2.5 gives 3.
    auto scaled = static_cast<double>(std::fabs(value));
    const double power = std::pow(10.0, static_cast<double>(decimals));
    scaled = scaled * power;
    // Stops an overflowed product, an infinity or a NaN before it reaches the integer conversion.
    if (!std::isfinite(scaled))
        return value;
    // llrint sends an exact half to the even neighbour, so 2.5 would become 2; adding 0.1 makes it
    // 2.6, which rounds to 3.
    if (scaled - std::trunc(scaled) >= 0.5)
        scaled = scaled + 0.1;
    // The scaled value must fit a 64-bit integer.
    if (!(scaled < 9223372036854775808.0))
        return value;
    const long long rounded = std::llrint(scaled);
    return static_cast<long double>(rounded) / static_cast<long double>(power) * sign;
}

void FreeListWithObjects(TStringList* list)
{
    if (!list)
        return;
    // Taken out first, so a list that owns its objects does not free them twice.
    for (int i = 0; i < list->Count(); ++i)
        delete list->TakeObject(i);
    delete list;
}

void FreeListWithObjects(std::unique_ptr<TStringList> list)
{
    // The other overload deletes the list itself, so the smart pointer must give it up first.
    FreeListWithObjects(list.release());
}

std::string GetFileVersionText(const std::string& fileName)
{
    auto version = ReadFileVersion(fileName);
    if (!version)
        return {};
    return std::to_string((*version)[0]) + "." + std::to_string((*version)[1]) + "." + std::to_string((*version)[2]) +
           "." + std::to_string((*version)[3]);
}

std::string GetProgramVersionText()
{
    return GetFileVersionText(ProgramFilePath());
}

void TInfoProg::SetVersion(std::string_view versionText)
{
    std::string_view rest = versionText;
    std::int32_t* leading[] = {&VersionMajor, &VersionMinor, &VersionRelease};
    for (std::int32_t* field : leading) {
        std::size_t dot = rest.find('.');
        if (dot == std::string_view::npos) {
            // No text before a dot that is not there: not a number.
            *field = 1;
            continue;
        }
        *field = StrToIntDef(rest.substr(0, dot), 1);
        rest.remove_prefix(dot + 1);
    }
    VersionBuild = StrToIntDef(rest, 1);
}

void StartAplicacion()
{
    // A repeated start replaces the record without leaking it, but pointers to the earlier one
    // become invalid.
    delete InfoProg;
    InfoProg = new TInfoProg;
    InfoProg->TradeName = "Norvex";
    InfoProg->Name.clear();
    InfoProg->ShortName.clear();
    InfoProg->SetVersion("01.00.00.00");
    InfoProg->RightsNotice = "Copyright (c) Norvex Software. Todos los derechos reservados.";
    InfoProg->CompanyName = "Norvex Software, S.L.";
    InfoProg->Phone = "+34 900 000 000";
    InfoProg->Fax = "+34 900 000 001";
    InfoProg->Street = "Calle Mayor, 1";
    InfoProg->Town = "Madrid";
    InfoProg->PostCode = "28001";
    InfoProg->Province = "Madrid";
    InfoProg->EMail = "info@norvex.example";
    InfoProg->Web = "https://www.norvex.example";
    InfoProg->FaqUrl = "https://www.norvex.example/faq";
    InfoProg->SupportMail = "soporte@norvex.example";
    // These are copies, so a later change to Phone or Fax does not reach them.
    InfoProg->PhoneText = InfoProg->Phone;
    InfoProg->FaxText = InfoProg->Fax;
    // RoundDecimals relies on rounding to nearest.
    std::fesetround(FE_TONEAREST);
}

void EndAplicacion()
{
    delete InfoProg;
    // Reset so that a later StartAplicacion does not delete the same record again.
    InfoProg = nullptr;
}

// The text is cut before it is split, so the groups come from the first 255 bytes.
TSerial::TSerial(std::string_view serial) : Serial(shortText(serial))
{
    SplitSerial();
}

void TSerial::SplitSerial()
{
    auto groups = SplitToList(Serial, "-");
    // SplitToList adds no entry after a final separator: "a-b-c-" counts as three groups and is
    // refused, while "-b-c-d" counts as four with an empty first one.
    if (groups->Count() != 4)
        return;
    Group1 = shortText((*groups)[0]);
    Group2 = shortText((*groups)[1]);
    Group3 = shortText((*groups)[2]);
    Group4 = shortText((*groups)[3]);
}
