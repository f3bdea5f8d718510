/*
 * Keeps one process-wide argument list, replaced as a whole by either setter and read by index.
 * Until it is set, the count is 0 and argument 0 is looked up from the program file.
 */
#include "platform/system/CommandLine.h"

#include "platform/system/FileVersion.h"

#include <utility>

namespace {

std::vector<std::string>& arguments()
{
    static std::vector<std::string> args;
    return args;
}

} // namespace

void SetCommandLine(int argc, const char* const* argv)
{
    std::vector<std::string> args;
    args.reserve(static_cast<std::size_t>(argc));
    for (int i = 0; i < argc; ++i)
        args.emplace_back(argv[i] ? argv[i] : "");
    // argv[0] may be relative or a bare name; the program file's path is not.
    std::string program = ProgramFilePath();
    // Without a known program path, argument 0 stays as the system passed it.
    if (!program.empty()) {
        if (args.empty())
            args.push_back(program);
        else
            args[0] = program;
    }
    SetCommandLine(std::move(args));
}

void SetCommandLine(std::vector<std::string> args)
{
    arguments() = std::move(args);
}

int ParamCount()
{
    const auto& args = arguments();
    // Argument 0 is not counted, and an empty list must not give -1.
    return args.empty() ? 0 : static_cast<int>(args.size()) - 1;
}

std::string ParamStr(int index)
{
    const auto& args = arguments();
    if (index == 0 && args.empty())
        return ProgramFilePath();
    if (index < 0 || index >= static_cast<int>(args.size()))
        return {};
    return args[index];
}
