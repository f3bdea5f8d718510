#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

// The four version numbers (major, minor, release, build) kept in the ELF
// section ".gd_version" of an executable file; none when the file is
// missing, not ELF, damaged or without that section.
std::optional<std::array<std::uint32_t, 4>> ReadFileVersion(const std::string& fileName);

// Full path of the running program's file (from /proc/self/exe).
std::string ProgramFilePath();
