/*
 * Gives the log tests a program in a sandbox with a command line of its own, and splits what the
 * log wrote into lines. A test calls StartWith before it opens the log; TearDown closes the log
 * and clears the command line, so neither reaches the next test.
 */
#include "LogSupport.h"

#include "base/nxlogger.h"
#include "platform/system/CommandLine.h"

const char* const StampPattern = "[0-9]{2}/[0-9]{2}/[0-9]{4} - [0-9]{2}:[0-9]{2}:[0-9]{2}";
const char* const DateTimePattern = "[0-9]{2}/[0-9]{2}/[0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}";

void ProgramLogTest::SetUp()
{
    std::filesystem::create_directories(sandbox.Path() / "tmp");
    std::filesystem::create_directories(sandbox.Path() / "prog");
    StartWith({});
}

void ProgramLogTest::TearDown()
{
    DoneLog();
    SetCommandLine(std::vector<std::string>{});
}

void ProgramLogTest::StartWith(const std::vector<std::string>& arguments)
{
    // Argument 0 is the program's path, so the given arguments start at 1.
    std::vector<std::string> all{Program()};
    all.insert(all.end(), arguments.begin(), arguments.end());
    SetCommandLine(all);
}

std::vector<std::string> ProgramLogTest::TempFiles() const
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(sandbox.Path() / "tmp"))
        names.push_back(entry.path().filename().string());
    return names;
}

std::vector<std::string> SplitCrLf(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    // The search goes on two characters past each end found, so "a\r\n\r\nb" gives "a", "" and
    // "b", while "a\r\n" gives only "a".
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}
