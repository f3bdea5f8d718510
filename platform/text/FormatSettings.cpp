#include "platform/text/FormatSettings.h"

#include <langinfo.h>
#include <locale.h> // NOLINT(modernize-deprecated-headers): newlocale and locale_t are POSIX, not in <clocale>

#include <string_view>

namespace {

// A locale object of one category, freed on every path.
class LocaleHandle {
public:
    LocaleHandle(int mask, const std::string& name) : handle_(::newlocale(mask, name.c_str(), nullptr)) {}
    ~LocaleHandle()
    {
        if (handle_)
            ::freelocale(handle_);
    }
    LocaleHandle(const LocaleHandle&) = delete;
    LocaleHandle& operator=(const LocaleHandle&) = delete;

    explicit operator bool() const { return handle_ != nullptr; }
    std::string Item(nl_item item) const
    {
        const char* text = ::nl_langinfo_l(item, handle_);
        return text ? text : "";
    }

private:
    locale_t handle_;
};

bool isPlainLocaleName(std::string_view name)
{
    return name == "C" || name == "POSIX" || name.substr(0, 2) == "C.";
}

// The category's own locale, or nothing where it is C/POSIX or not installed.
bool usable(const LocaleHandle& locale, nl_item nameItem)
{
    return locale && !isPlainLocaleName(locale.Item(nameItem));
}

bool isFieldLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The composite fields spelt out: %D, %T and %R in their numeric parts.
std::string expandCompositeFields(std::string_view format)
{
    std::string expanded;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size()) {
            char c = format[i + 1];
            if (c == 'D') {
                expanded += "%m/%d/%y";
                ++i;
                continue;
            }
            if (c == 'T') {
                expanded += "%H:%M:%S";
                ++i;
                continue;
            }
            if (c == 'R') {
                expanded += "%H:%M";
                ++i;
                continue;
            }
        }
        expanded += format[i];
    }
    return expanded;
}

// The picture letters of one numeric strftime field, or null where the field
// is not one of the wanted kind.
const char* pictureLetters(char field, bool dateFields)
{
    if (dateFields) {
        switch (field) {
        case 'd':
            return "dd";
        case 'e':
            return "d";
        case 'm':
            return "mm";
        case 'y':
            return "yy";
        case 'Y':
            return "yyyy";
        default:
            return nullptr;
        }
    }
    switch (field) {
    case 'H':
        return "hh";
    case 'k':
        return "h";
    case 'M':
        return "nn";
    case 'S':
        return "ss";
    default:
        return nullptr;
    }
}

// A strftime format written in picture letters ("%d/%m/%Y" -> "dd/mm/yyyy").
// Only numeric fields of the wanted kind map; anything else (names, 12-hour
// clock, non-ASCII text) leaves the result empty.
std::string toPicture(std::string_view format, bool dateFields)
{
    const std::string expanded = expandCompositeFields(format);
    std::string picture;
    for (std::size_t i = 0; i < expanded.size(); ++i) {
        char c = expanded[i];
        if (static_cast<unsigned char>(c) >= 0x80)
            return {};
        if (c != '%') {
            // A letter outside a field would read as a picture letter.
            if (isFieldLetter(c) || c == '"' || c == '\'')
                return {};
            picture += c;
            continue;
        }
        if (++i >= expanded.size())
            return {};
        // glibc's flags and widths ("%-d", "%0e", "%Ey") are not mapped.
        const char* letters = pictureLetters(expanded[i], dateFields);
        if (!letters)
            return {};
        picture += letters;
    }
    return picture;
}

// Each field kind of the picture exactly once, and the first separator.
bool checkFields(const std::string& picture, std::string_view kinds, bool allKinds, char& separator)
{
    separator = 0;
    std::string seen;
    char last = 0;
    for (char c : picture) {
        if (isFieldLetter(c)) {
            if (c != last && seen.find(c) != std::string::npos)
                return false;
            if (c != last)
                seen += c;
        } else if (separator == 0) {
            separator = c;
        }
        last = isFieldLetter(c) ? c : '\0';
    }
    if (allKinds)
        return seen.size() == kinds.size();
    return seen.size() >= 2 && seen.substr(0, 2) == kinds.substr(0, 2);
}

// A single-byte separator of the locale; 0 when it is empty or multi-byte.
char singleByte(const std::string& text)
{
    return text.size() == 1 ? text[0] : '\0';
}

} // namespace

TFormatSettings& FormatSettings()
{
    static TFormatSettings settings;
    return settings;
}

TFormatSettings FormatSettingsForLocale(const std::string& localeName)
{
    TFormatSettings settings; // the Spanish defaults

    LocaleHandle time(LC_TIME_MASK, localeName);
    if (usable(time, _NL_LOCALE_NAME(LC_TIME))) {
        std::string picture;
        char separator = 0;
        if (PictureOfLocaleFormat(time.Item(D_FMT), true, picture, separator)) {
            settings.ShortDateFormat = picture;
            settings.DateSeparator = separator;
        }
        if (PictureOfLocaleFormat(time.Item(T_FMT), false, picture, separator)) {
            settings.LongTimeFormat = picture;
            settings.TimeSeparator = separator;
        }
    }

    LocaleHandle numeric(LC_NUMERIC_MASK, localeName);
    if (usable(numeric, _NL_LOCALE_NAME(LC_NUMERIC))) {
        if (char decimal = singleByte(numeric.Item(RADIXCHAR)))
            settings.DecimalSeparator = decimal;
        if (char thousands = singleByte(numeric.Item(THOUSEP)))
            settings.ThousandSeparator = thousands;
        // A fallback must not make both separators the same character.
        if (settings.ThousandSeparator == settings.DecimalSeparator)
            settings.ThousandSeparator = settings.DecimalSeparator == '.' ? ',' : '.';
    }
    return settings;
}

bool PictureOfLocaleFormat(const std::string& format, bool date, std::string& picture, char& separator)
{
    std::string mapped = toPicture(format, date);
    char first = 0;
    // Without a separator a date could not be read back.
    if (mapped.empty() || !checkFields(mapped, date ? "dmy" : "hns", date, first) || first == 0)
        return false;
    picture = mapped;
    separator = first;
    return true;
}

void LoadFormatSettings()
{
    FormatSettings() = FormatSettingsForLocale("");
}
