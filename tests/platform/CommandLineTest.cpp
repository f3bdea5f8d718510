/*
 * Checks what ParamCount and ParamStr report after SetCommandLine replaces the list they read.
 */
#include "platform/system/CommandLine.h"
#include "platform/system/FileVersion.h"

#include <gtest/gtest.h>

namespace {

TEST(CommandLine, ArgumentZeroIsTheProgramFilesFullPath)
{
    const char* argv[] = {"./relative-name", "SN=1-2-3-4", "LOG"};
    SetCommandLine(3, argv);
    // The program itself is not counted: three entries give 2.
    EXPECT_EQ(ParamCount(), 2);
    EXPECT_EQ(ParamStr(0), ProgramFilePath());
    EXPECT_EQ(ParamStr(1), "SN=1-2-3-4");
    EXPECT_EQ(ParamStr(2), "LOG");
    EXPECT_EQ(ParamStr(3), "");
    EXPECT_EQ(ParamStr(-1), "");
    // The list outlives the test, so it is emptied for the tests that follow.
    SetCommandLine({});
}

TEST(CommandLine, TestsCanSetTheWholeList)
{
    SetCommandLine(std::vector<std::string>{"/opt/prog/x", "a"});
    EXPECT_EQ(ParamStr(0), "/opt/prog/x");
    EXPECT_EQ(ParamCount(), 1);
    SetCommandLine({});
    EXPECT_EQ(ParamCount(), 0);
    EXPECT_EQ(ParamStr(0), ProgramFilePath()); // never empty
}

} // namespace
