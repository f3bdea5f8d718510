#pragma once

#include "platform/text/FormatSettings.h"

#include <cstdint>
#include <string>
#include <string_view>

// Number under a picture mask: "#" optional digit, "0" required digit, ","
// the thousands separator every three digits, "." the decimal separator
// (both from the settings). A number without significant digits under a
// mask of "#" alone gives the empty text; an empty mask gives the general
// number format.
std::string FormatFloat(std::string_view mask, long double value, const TFormatSettings& settings = FormatSettings());

// The general number format: plain digits up to 15 significant digits,
// exponent form ("1.5E20", "1E-7") beyond, no thousands separator, the
// settings' decimal separator; "NAN", "INF", "-INF".
std::string FloatToStrGeneral(long double value, const TFormatSettings& settings = FormatSettings());

// Whole-number reading of server replies and server ini files: optional
// leading blanks, a sign, decimal digits or "$"/"0x" hexadecimal, the whole
// text consumed, the value within the signed 32-bit range.
bool TryStrToInt(std::string_view text, std::int32_t& value);
std::int32_t StrToIntDef(std::string_view text, std::int32_t defaultValue);
// Raises EConvertError ("'<text>' no es un valor entero válido").
std::int32_t StrToInt(std::string_view text);
