#pragma once

#include <string>

// The locale's date, time and number conventions, in the picture letters the
// system uses ("dd/mm/yyyy", "hh:nn:ss"). One process-wide instance is filled
// from the locale at start-up; tests may set it freely.
struct TFormatSettings {
    std::string ShortDateFormat = "dd/mm/yyyy";
    std::string LongTimeFormat = "hh:nn:ss";
    char DateSeparator = '/';
    char TimeSeparator = ':';
    char ThousandSeparator = '.';
    char DecimalSeparator = ',';
};

// The process-wide settings (Spanish defaults until LoadFormatSettings runs).
TFormatSettings& FormatSettings();

// Settings of the named locale (as LC_ALL would name it, "" for the
// environment's); the C and POSIX locales, and anything that does not map,
// give the Spanish defaults. Never changes the process locale.
TFormatSettings FormatSettingsForLocale(const std::string& localeName);

// A locale's D_FMT (date) or T_FMT (time) in picture letters, with its first
// separator: "%d/%m/%Y" gives "dd/mm/yyyy" and '/'; %D, %T and %R are
// expanded. False where it does not map: names, a 12-hour clock, flags,
// non-ASCII text, a missing field or no separator.
bool PictureOfLocaleFormat(const std::string& format, bool date, std::string& picture, char& separator);

// Fills FormatSettings() from the environment's locale.
void LoadFormatSettings();
