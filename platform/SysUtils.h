#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

// Small text and file helpers used everywhere. Texts are bytes; case
// changes and comparisons touch the ASCII letters only.

// One ASCII letter in the other case; every other byte (UTF-8 included)
// unchanged, whatever the process locale.
char AsciiUpper(char c);
char AsciiLower(char c);
std::string UpperCase(std::string_view text);
std::string LowerCase(std::string_view text);
// Equal ignoring the case of ASCII letters.
bool SameText(std::string_view a, std::string_view b);
// <0, 0 or >0 comparing with ASCII letters upper-cased, byte by byte.
int CompareText(std::string_view a, std::string_view b);

// Remove blanks and control characters (every byte <= ' ') at the ends.
std::string Trim(std::string_view text);
std::string TrimLeft(std::string_view text);
std::string TrimRight(std::string_view text);

// Path pieces with "/" as the folder delimiter.
std::string ExtractFileName(std::string_view path); // after the last "/"
std::string ExtractFilePath(std::string_view path); // up to and with the last "/"
std::string ExtractFileExt(std::string_view path);  // from the last "." of the name, "" when none
std::string ChangeFileExt(std::string_view path, std::string_view extension);

// A regular file (or a link to one) exists at path.
bool FileExists(const std::string& path);
// A folder (or a link to one) exists at path.
bool DirectoryExists(const std::string& path);
// Creates the folder and its missing parents; true when it exists afterwards.
bool ForceDirectories(const std::string& path);
// Removes a file (not a folder); true on success.
bool DeleteFile(const std::string& path);
// Writes every byte to the descriptor, going on after short or interrupted
// writes; false with errno set when the descriptor refuses. written, when
// given, receives the bytes it took, also when it refused part-way.
bool WriteAll(int fd, const char* data, std::size_t size, std::size_t* written = nullptr);
// A Spanish text for an errno value of a file operation, for messages that
// the user reads ("No queda espacio en el dispositivo").
std::string ErrorText(int code);

std::string IntToStr(std::int64_t value);

// The system's message texts are written with "%s" (and "%d"): each one is
// replaced, in order, by the next argument; "%%" gives "%". Missing
// arguments leave the rest of the pattern as it is.
std::string FormatText(std::string_view pattern, std::initializer_list<std::string_view> args);
