#pragma once

#include "platform/text/FormatSettings.h"

#include <string>
#include <string_view>

// Days since 1899-12-30; the fraction is the time of day.
using TDateTime = double;

// Raise EConvertError for an impossible date (year 1..9999) or time.
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int millisecond);
bool TryEncodeDate(int year, int month, int day, TDateTime& value);
bool TryEncodeTime(int hour, int minute, int second, int millisecond, TDateTime& value);

void DecodeDate(TDateTime value, int& year, int& month, int& day);
void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& millisecond);

// Local date and time of the clock; Date() is today at midnight.
TDateTime Now();
TDateTime Date();

// Reads a date written as the short date format orders it: day, month and
// year in that format's order with the date separator between them, a year of
// one to four digits (one or two digits by a sliding century window around
// the current year) and nothing else.
bool TryStrToDate(std::string_view text, const TFormatSettings& settings, TDateTime& value);
bool TryStrToDate(std::string_view text, TDateTime& value);
// Raises EConvertError ("'<text>' no es una fecha válida").
TDateTime StrToDate(std::string_view text, const TFormatSettings& settings = FormatSettings());

// Formats under a picture: d dd m mm yy yyyy h hh n nn s ss z zzz, "c" (short
// date, then a blank and the long time unless the time is midnight), "/" and
// ":" as the settings' separators, text in quotes as it stands; any other
// character is copied. "m"/"mm" right after an hour means minutes. The empty
// picture formats as "c".
std::string FormatDateTime(std::string_view mask, TDateTime value, const TFormatSettings& settings = FormatSettings());
std::string DateToStr(TDateTime value, const TFormatSettings& settings = FormatSettings());
std::string TimeToStr(TDateTime value, const TFormatSettings& settings = FormatSettings());
