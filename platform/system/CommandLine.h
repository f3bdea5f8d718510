#pragma once

#include <string>
#include <vector>

// The program's argument list: argument 0 is the full path of the program's
// file, 1..ParamCount() the arguments given at start.

// From main(): argument 0 becomes the program file's full path.
void SetCommandLine(int argc, const char* const* argv);
// Sets the whole list as given (tests); args[0] is argument 0.
void SetCommandLine(std::vector<std::string> args);

int ParamCount();
// The empty text for an index out of range.
std::string ParamStr(int index);
