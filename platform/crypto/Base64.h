#pragma once

#include <string>
#include <string_view>

// Base64 of RFC 4648: standard alphabet, "=" padding, no line breaks.

std::string Base64Encode(std::string_view bytes);

// Strict: only the standard alphabet, "=" padding to a multiple of four, no
// blanks or line breaks, and the bits the padding drops must be zero, so
// every byte text has exactly one accepted form. False (bytes empty) for any
// other text; the empty text is the encoding of no bytes.
bool Base64Decode(std::string_view text, std::string& bytes);
