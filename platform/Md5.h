#pragma once

#include "platform/Exception.h"

#include <string>
#include <string_view>

// A file whose digest cannot be taken (missing, unreadable).
GD_DECLARE_EXCEPTION(EMd5Error, Exception)

// MD5 digest of the bytes, as 32 lower-case hexadecimal digits.
std::string Md5String(std::string_view bytes);
// MD5 digest of a file's bytes, as 32 lower-case hexadecimal digits; raises
// EMd5Error when the file cannot be read.
std::string Md5File(const std::string& path);
