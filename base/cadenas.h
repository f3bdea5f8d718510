#pragma once

#include "platform/data/StringList.h"
#include "platform/text/FormatSettings.h"

#include <bitset>
#include <memory>
#include <string>
#include <string_view>

// Text routines shared by every unit. A character is one byte.

// A set over the 256 byte values.
using TCharSet = std::bitset<256>;

// The set of the bytes of chars.
TCharSet CharSetOf(std::string_view chars);
// '0'..'9'.
TCharSet DigitChars();
// '0'..'9', 'A'..'Z', 'a'..'z'.
TCharSet AlphaNumChars();

// The parts of text between occurrences of separator (exact, case-sensitive):
// an empty text gives no item, a separator at the end adds no empty item, an
// empty separator never matches.
std::unique_ptr<TStringList> SplitToList(std::string_view text, std::string_view separator);

// The bytes of text that belong to chars, in order.
std::string KeepChars(std::string_view text, const TCharSet& chars);

// value under format (FormatFloat), blanks on the left up to the length of
// format; never cut.
std::string FormatFloatRight(std::string_view format, long double value,
                             const TFormatSettings& settings = FormatSettings());

// text with ch repeated on its left up to width bytes; never cut.
std::string PadLeft(char ch, std::string_view text, int width);

// Every field of text (split at separator) filled on the left with the first
// byte of padText up to width, joined again with separator.
std::string PadFields(std::string_view text, std::string_view separator, std::string_view padText, int width);

// The five XML special characters and their entities.
std::string XmlEscape(std::string_view text);
std::string XmlUnescape(std::string_view text);
