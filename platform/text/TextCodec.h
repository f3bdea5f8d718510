#pragma once

#include <string>
#include <string_view>

// Servers keep their texts in the Windows code page they were written for;
// the program shows texts in UTF-8. A text that is already valid UTF-8 is
// used as it is; any other is read as Windows-1252 and converted.
std::string DisplayText(std::string_view serverText);

// True when text is well-formed UTF-8 (no overlong forms, no surrogates).
bool IsValidUtf8(std::string_view text);
