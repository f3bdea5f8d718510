/*
 * Follows the program's log through its whole life. InitLog looks for the switch in the arguments
 * and opens a temporary file, WriteLog and RunCommand add lines to it, and EndLog appends it to
 * the final log and removes it; DoneLog also forgets the names. The state is global (LogEnabled,
 * TempLogName, FinalLogName), so StartWith must come before InitLog, and a test reads the final
 * log only after EndLog or DoneLog. The rest covers levels, size, files that cannot be written and
 * several threads.
 */
#include "LogSupport.h"

#include "base/LibUtils.h"
#include "base/aplicacion.h"
#include "base/nxlogger.h"
#include "support/EnvGuard.h"
#include "support/ScriptedUi.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <latch>
#include <regex>
#include <sys/stat.h>
#include <thread>

namespace {

// The pattern must fit the whole line, so anything extra before or after it fails.
bool Matches(const std::string& line, const std::string& pattern)
{
    return std::regex_match(line, std::regex(pattern));
}

// Takes a full path, as TempLogName is one, where the sandbox's own Read takes a name inside it. A
// file that cannot be opened reads as empty text.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Puts a backslash before each character that has a meaning in a pattern, so "a.b" becomes "a\.b"
// and matches only itself. Needed for paths and version texts placed inside a pattern.
std::string Escaped(const std::string& text)
{
    return std::regex_replace(text, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
}

TEST_F(ProgramLogTest, LowerCaseSwitchLogsFirstLineCommandAndLastLineBesideTheProgram)
{
    StartWith({"SN=1-2-3-4", "log"});
    InitLog();
    ASSERT_TRUE(LogEnabled);
    // Stops the test if the count is wrong, because the next lines use the first element.
    ASSERT_EQ(TempFiles().size(), 1u);
    EXPECT_TRUE(Matches(TempFiles()[0], "nxt[A-Za-z0-9]{6}\\.tmp"));
    EXPECT_EQ(TempLogName, sandbox.File("tmp/" + TempFiles()[0]));
    struct stat st {};
    ASSERT_EQ(::stat(TempLogName.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    ScriptedUi ui;
    RunCommand(ui, "/bin/true \"un argumento\"");
    EndLog();

    // EndLog turns the log off, sets the final name to the file beside the program and removes the
    // temporary file.
    EXPECT_FALSE(LogEnabled);
    EXPECT_EQ(FinalLogName, LogFile());
    EXPECT_TRUE(TempFiles().empty());
    std::string text = ReadLog();
    // With fewer than two characters the substr below would throw.
    ASSERT_GE(text.size(), 2u);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    std::vector<std::string> lines = SplitCrLf(text);
    // The start line, the command and the end line. The start and end carry the date and time
    // without the dash that follows a logged text.
    ASSERT_EQ(lines.size(), 3u) << text;
    EXPECT_TRUE(Matches(lines[0], "INFO - Inicio: Programa " + Escaped(Program()) + " Ver\\. " +
                                      Escaped(GetProgramVersionText()) + " " + DateTimePattern))
        << lines[0];
    EXPECT_TRUE(
        Matches(lines[1], std::string("INFO - Ejecuta comando: cpsw /bin/true \"un argumento\" ") + StampPattern))
        << lines[1];
    EXPECT_TRUE(Matches(lines[2], std::string("INFO - Fin Loogger: ") + DateTimePattern)) << lines[2];
}

TEST_F(ProgramLogTest, FailedCommandIsLoggedBeforeTheErrorShows)
{
    StartWith({"log"});
    InitLog();
    std::string loggedBeforeTheBox;
    ScriptedUi ui;
    ScriptedUi::Expected box;
    box.Plain = true;
    box.Answer = ModalResult::OK;
    box.Text = "CreateProcess. Error: 2 No such file or directory";
    // Runs while the error box is showing and takes the last line of the temporary file at that
    // moment. Reading it after RunCommand would not show which came first, the line or the box.
    box.OnShow = [&loggedBeforeTheBox] { loggedBeforeTheBox = SplitCrLf(ReadFile(TempLogName)).back(); };
    ui.Expect(box);
    RunCommand(ui, "gd-no-such-program --x");
    EXPECT_TRUE(
        Matches(loggedBeforeTheBox, std::string("INFO - Ejecuta comando: cpsw gd-no-such-program --x ") + StampPattern))
        << loggedBeforeTheBox;
}

// Expected is a regular expression without the stamp, so the brackets of the text are escaped in
// it.
struct LevelCase {
    int Code;
    std::string Expected; // pattern of the line, "" when nothing is written
};

void PrintTo(const LevelCase& c, std::ostream* os)
{
    *os << "code " << c.Code;
}

class WriteLogLevelTest : public ProgramLogTest, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(WriteLogLevelTest, CodeChoosesTheLevel)
{
    StartWith({"LOG"});
    InitLog();
    WriteLog(GetParam().Code, "texto [1]");
    EndLog();
    std::vector<std::string> lines = SplitCrLf(ReadLog());
    if (GetParam().Expected.empty()) {
        // Only the start and end lines are left when the code writes nothing.
        EXPECT_EQ(lines.size(), 2u);
        return;
    }
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(Matches(lines[1], GetParam().Expected + " " + StampPattern)) << lines[1];
}

INSTANTIATE_TEST_SUITE_P(
    Codes, WriteLogLevelTest,
    ::testing::Values(LevelCase{1, R"(INFO - texto \[1\])"}, LevelCase{2, ""}, LevelCase{3, R"(WARN - texto \[1\])"},
                      LevelCase{4, R"(ERROR - texto \[1\])"}, LevelCase{5, R"(FATAL - texto \[1\])"},
                      LevelCase{0, R"(INFO - \?\?\?\? texto \[1\])"}, LevelCase{9, R"(INFO - \?\?\?\? texto \[1\])"},
                      LevelCase{-4, R"(INFO - \?\?\?\? texto \[1\])"}));

// OldKept tells whether the earlier content must still stand before the new lines.
struct SizeCase {
    std::size_t OldSize; // 0: no log file yet
    bool OldKept;
};

void PrintTo(const SizeCase& c, std::ostream* os)
{
    *os << "Old" << c.OldSize << (c.OldKept ? ", kept" : ", started afresh");
}

class LogSizeTest : public ProgramLogTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(LogSizeTest, LargeLogStartsAfreshOthersGrow)
{
    std::string old;
    if (GetParam().OldSize > 0) {
        old.assign(GetParam().OldSize, 'x');
        // Replaces the last two characters instead of adding two, so the file keeps exactly the
        // size under test and still ends in a whole line. A size other than 0 must therefore be at
        // least 2.
        old.replace(old.size() - 2, 2, "\r\n");
        sandbox.Write("prog/.log", old);
    }
    StartWith({"log"});
    InitLog();
    WriteLog(1, "esta ejecución");
    EndLog();

    std::string text = ReadLog();
    std::string added = text;
    if (GetParam().OldKept) {
        ASSERT_GE(text.size(), old.size());
        EXPECT_EQ(text.substr(0, old.size()), old);
        // With the old content cut off, a kept log and a fresh one are checked alike: this run
        // added three lines.
        added = text.substr(old.size());
    }
    std::vector<std::string> lines = SplitCrLf(added);
    ASSERT_EQ(lines.size(), 3u) << added.substr(0, 200);
    EXPECT_EQ(lines[0].rfind("INFO - Inicio: Programa ", 0), 0u);
    EXPECT_EQ(lines[1].rfind("INFO - esta ejecución ", 0), 0u);
    EXPECT_EQ(lines[2].rfind("INFO - Fin Loogger: ", 0), 0u);
}

// The limit itself still counts as small: 100000 bytes are kept and one more starts the log
// afresh.
INSTANTIATE_TEST_SUITE_P(Sizes, LogSizeTest,
                         ::testing::Values(SizeCase{.OldSize = 0, .OldKept = false},
                                           SizeCase{.OldSize = 100000, .OldKept = true},
                                           SizeCase{.OldSize = 100001, .OldKept = false},
                                           SizeCase{.OldSize = 50, .OldKept = true}),
                         [](const auto& info) { return "Old" + std::to_string(info.param.OldSize); });

struct SwitchCase {
    std::vector<std::string> Arguments;
    bool Enabled;
};

void PrintTo(const SwitchCase& c, std::ostream* os)
{
    *os << "arguments " << ::testing::PrintToString(c.Arguments);
}

class LogSwitchTest : public ProgramLogTest, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(LogSwitchTest, AnyArgumentHoldingLogInAnyCaseTurnsItOn)
{
    StartWith(GetParam().Arguments);
    InitLog();
    EXPECT_EQ(LogEnabled, GetParam().Enabled);
    // The temporary file is made by InitLog itself, before any text is logged, and only when the
    // switch is there.
    EXPECT_EQ(TempFiles().size(), GetParam().Enabled ? 1u : 0u);
}

// The three letters count anywhere in an argument, so "CATALOGO=1" turns the log on as well,
// through the LOG in its middle.
INSTANTIATE_TEST_SUITE_P(Arguments, LogSwitchTest,
                         ::testing::Values(SwitchCase{{}, false}, SwitchCase{{"SN=1-2-3-4"}, false},
                                           SwitchCase{{"log"}, true}, SwitchCase{{"/Log"}, true},
                                           SwitchCase{{"CATALOGO=1"}, true}, SwitchCase{{"DIR=/x", "lOg"}, true}));

TEST_F(ProgramLogTest, RunWithoutSwitchTouchesNoFile)
{
    sandbox.Write("prog/.log", "antes\r\n");
    // No StartWith is needed: SetUp has already started the program without arguments.
    InitLog();
    WriteLog(4, "nada");
    ScriptedUi ui;
    RunCommand(ui, "/bin/true");
    EndLog();
    DoneLog();
    EXPECT_FALSE(LogEnabled);
    EXPECT_TRUE(TempFiles().empty());
    EXPECT_EQ(ReadLog(), "antes\r\n");
}

TEST_F(ProgramLogTest, RunWithoutSwitchMakesNoLogFile)
{
    InitLog();
    WriteLog(1, "nada");
    EndLog();
    EXPECT_FALSE(std::filesystem::exists(LogFile()));
}

TEST_F(ProgramLogTest, ClosedExactlyOnce)
{
    StartWith({"log"});
    InitLog();
    EndLog();
    const std::string closed = ReadLog();
    // Closing again, writing after the close and closing once more must change nothing; a second
    // merge would repeat lines or add another end line.
    EndLog();
    WriteLog(4, "después del cierre");
    EndLog();
    EXPECT_EQ(ReadLog(), closed);
    EXPECT_EQ(SplitCrLf(closed).size(), 2u);
    EXPECT_TRUE(TempFiles().empty());
}

TEST_F(ProgramLogTest, UnitEndClosesAndForgetsTheNames)
{
    StartWith({"log"});
    InitLog();
    // Called without EndLog, it must do the closing itself: the start and end lines are in the
    // file. Unlike EndLog, it also empties both names.
    DoneLog();
    EXPECT_FALSE(LogEnabled);
    EXPECT_EQ(TempLogName, "");
    EXPECT_EQ(FinalLogName, "");
    EXPECT_EQ(SplitCrLf(ReadLog()).size(), 2u);
}

TEST_F(ProgramLogTest, FinalLogNameSetBeforeTheEndIsKept)
{
    StartWith({"log"});
    InitLog();
    // Must be set after InitLog and before EndLog, which fills in the default name only when none
    // has been chosen.
    FinalLogName = sandbox.File("otro.log");
    EndLog();
    EXPECT_EQ(SplitCrLf(sandbox.Read("otro.log")).size(), 2u);
    EXPECT_FALSE(std::filesystem::exists(LogFile()));
}

class UnwritableLogTest : public ProgramLogTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(UnwritableLogTest, MergeIsLostQuietly)
{
    sandbox.Write("blocker", "a file where a folder should be");
    std::filesystem::create_directories(sandbox.Path() / "folder.log");
    StartWith({"log"});
    InitLog();
    FinalLogName = sandbox.File(GetParam());
    WriteLog(1, "se pierde");
    EndLog();
    EXPECT_FALSE(LogEnabled);
    // The temporary file goes even though its lines could not be appended, so they are lost and no
    // file stays behind.
    EXPECT_TRUE(TempFiles().empty());
    EXPECT_EQ(sandbox.Read("blocker"), "a file where a folder should be");
    EXPECT_TRUE(std::filesystem::is_empty(sandbox.Path() / "folder.log"));
}

// In turn: a parent that is a plain file, a target that is a folder, and a parent that does not
// exist.
INSTANTIATE_TEST_SUITE_P(Targets, UnwritableLogTest,
                         ::testing::Values("blocker/.log", "folder.log", "missing/dir/.log"));

TEST_F(ProgramLogTest, NoTemporaryFileLeavesTheLogAsItWas)
{
    sandbox.Write("prog/.log", "antes\r\n");
    sandbox.Write("tmpfile", "a file where the temporary folder should be");
    // Takes the place of the fixture's TMPDIR and must be set before InitLog, which makes the
    // temporary file.
    EnvGuard badTmp("TMPDIR", sandbox.File("tmpfile"));
    StartWith({"log"});
    InitLog();
    // An empty name marks that there is no temporary file; WriteLog and EndLog must cope with that
    // and leave the old log alone.
    EXPECT_EQ(TempLogName, "");
    WriteLog(1, "se pierde");
    EndLog();
    EXPECT_FALSE(LogEnabled);
    EXPECT_EQ(ReadLog(), "antes\r\n");
}

TEST_F(ProgramLogTest, LinesFromSeveralThreadsStayWhole)
{
    StartWith({"log"});
    InitLog();
    std::vector<std::thread> writers;
    writers.reserve(4);
    // The number is captured by value, since the loop changes t while the threads run.
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([t] {
            for (int i = 0; i < 200; ++i)
                WriteLog(3, "hilo " + std::to_string(t) + " línea " + std::to_string(i) + std::string(100, '.'));
        });
    // The writers must be done before EndLog, as a line logged after the close is dropped and the
    // count below would fall short.
    for (auto& writer : writers)
        writer.join();
    EndLog();
    std::vector<std::string> lines = SplitCrLf(ReadLog());
    // 4 threads with 200 lines each, and the start and end lines: 802.
    ASSERT_EQ(lines.size(), 802u);
    const std::regex whole("WARN - hilo [0-3] línea [0-9]+\\.{100} " + std::string(StampPattern));
    // Leaves out the first and last lines, which have their own form. The order of the threads is
    // not checked, only that no line is broken or mixed with another.
    for (std::size_t i = 1; i + 1 < lines.size(); ++i)
        ASSERT_TRUE(std::regex_match(lines[i], whole)) << lines[i];
}

TEST_F(ProgramLogTest, ClosingWhileAnotherThreadWritesEndsWithTheLastLine)
{
    StartWith({"log"});
    InitLog();
    std::atomic<bool> stop{false};
    // The log is closed only once the writer is in its loop, so the close
    // always meets a writer at work.
    std::latch writing(1);
    std::thread writer([&stop, &writing] {
        // Written before the latch opens, so at least one line is in the log when the close
        // begins; the count below relies on it.
        WriteLog(4, "Exception, 3.0c EAccessViolation mientras se cierra");
        writing.count_down();
        while (!stop)
            WriteLog(4, "Exception, 3.0c EAccessViolation mientras se cierra");
    });
    writing.wait();
    EndLog();
    // Set only after EndLog has returned, so the writer may also call WriteLog on the closed log.
    // Such lines must not appear after the end line or bring back a temporary file.
    stop = true;
    writer.join();
    std::vector<std::string> lines = SplitCrLf(ReadLog());
    ASSERT_GE(lines.size(), 3u); // start, the first line written, end
    EXPECT_EQ(lines.back().rfind("INFO - Fin Loogger: ", 0), 0u);
    for (std::size_t i = 1; i + 1 < lines.size(); ++i)
        ASSERT_EQ(lines[i].rfind("ERROR - Exception, 3.0c EAccessViolation mientras se cierra ", 0), 0u) << lines[i];
    EXPECT_TRUE(TempFiles().empty());
}

TEST_F(ProgramLogTest, LogFileIsNamedAfterTheShortName)
{
    // Without application data, and with a short name not yet set, the name is just the extension.
    // InfoProg is used only between StartAplicacion and EndAplicacion.
    EXPECT_EQ(LogFileName(), ".log");
    StartAplicacion();
    EXPECT_EQ(LogFileName(), ".log");
    InfoProg->ShortName = "gd";
    EXPECT_EQ(LogFileName(), "gd.log");
    EndAplicacion();
}

} // namespace
