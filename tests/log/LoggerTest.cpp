/*
 * Checks the logger with a file appender and the simple layout, which writes the level's name, " -
 * ", the text and CR LF. A line goes from the logger's threshold to the appender and from there to
 * the file, which the tests read back from the sandbox. They cover the choice by level, the
 * emptying of an old file, writing without delay and a file that cannot be opened.
 */
#include "platform/system/Logger.h"

#include "support/Sandbox.h"

#include <gtest/gtest.h>

namespace {

struct ThresholdCase {
    TLevel Threshold;
    TLevel Level;
    bool Passes;
};

void PrintTo(const ThresholdCase& c, std::ostream* os)
{
    *os << c.Level.Name << " line under threshold " << c.Threshold.Name;
}

class LoggerThresholdTest : public SandboxedTest, public ::testing::WithParamInterface<ThresholdCase> {};

TEST_P(LoggerThresholdTest, LinePassesWhenItsLevelReachesTheThreshold)
{
    const std::string file = sandbox.File("out.log");
    {
        // The logger lives in a block of its own, so that it and its appender are gone before the
        // file is read.
        TLogger root("ROOT");
        root.SetLevel(GetParam().Threshold);
        root.AddAppender(std::make_unique<TFileAppender>(file, std::make_unique<TSimpleLayout>()));
        root.Log(GetParam().Level, "texto");
    }
    // A line held back leaves an empty file rather than none, as the appender has already made it.
    std::string expected = GetParam().Passes ? std::string(GetParam().Level.Name) + " - texto\r\n" : "";
    EXPECT_EQ(sandbox.Read("out.log"), expected);
}

// A level equal to the threshold passes. LevelOff holds back even a fatal line, and LevelAll lets
// a debug line through.
INSTANTIATE_TEST_SUITE_P(Levels, LoggerThresholdTest,
                         ::testing::Values(ThresholdCase{.Threshold = LevelInfo, .Level = LevelDebug, .Passes = false},
                                           ThresholdCase{.Threshold = LevelInfo, .Level = LevelInfo, .Passes = true},
                                           ThresholdCase{.Threshold = LevelInfo, .Level = LevelWarn, .Passes = true},
                                           ThresholdCase{.Threshold = LevelInfo, .Level = LevelError, .Passes = true},
                                           ThresholdCase{.Threshold = LevelInfo, .Level = LevelFatal, .Passes = true},
                                           ThresholdCase{.Threshold = LevelError, .Level = LevelWarn, .Passes = false},
                                           ThresholdCase{.Threshold = LevelOff, .Level = LevelFatal, .Passes = false},
                                           ThresholdCase{.Threshold = LevelAll, .Level = LevelDebug, .Passes = true}));

class FileAppenderTest : public SandboxedTest {};

TEST_F(FileAppenderTest, EmptiesTheFileAndWritesEachLineAtOnce)
{
    sandbox.Write("out.log", "old content that must go\r\n");
    TLogger root("ROOT");
    root.AddAppender(std::make_unique<TFileAppender>(sandbox.File("out.log"), std::make_unique<TSimpleLayout>()));
    // Read before anything is logged: opening the file is what empties it.
    EXPECT_EQ(sandbox.Read("out.log"), "");
    root.Log(LevelWarn, "uno");
    // The logger is still open here, so the line must have reached the file without waiting for a
    // close. The second line below must then be added, not replace the first.
    EXPECT_EQ(sandbox.Read("out.log"), "WARN - uno\r\n");
    root.Log(LevelError, "dos");
    EXPECT_EQ(sandbox.Read("out.log"), "WARN - uno\r\nERROR - dos\r\n");
}

TEST_F(FileAppenderTest, FileThatCannotBeOpenedTakesNothing)
{
    sandbox.Write("blocker", "a file where a folder should be");
    auto appender = std::make_unique<TFileAppender>(sandbox.File("blocker/out.log"), std::make_unique<TSimpleLayout>());
    // Asked before the move below, after which this pointer is null.
    EXPECT_FALSE(appender->IsOpen());
    TLogger root("ROOT");
    root.AddAppender(std::move(appender));
    // Logging through an appender with no open file must simply return; the blocker keeps its
    // content.
    root.Log(LevelInfo, "perdido");
    EXPECT_EQ(sandbox.Read("blocker"), "a file where a folder should be");
}

} // namespace
