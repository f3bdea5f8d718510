/*
 * Collects a run's lines in a temporary file through a root logger; closing the log adds that file
 * to the lasting one and deletes it. A line is written only while LogEnabled is set and rootLogger
 * exists. The functions here change both, and the two file names, under logMutex, which is not
 * recursive: a function holding it must not call another that locks it.
 */
#include "base/nxlogger.h"

#include "base/LibUtils.h"
#include "base/aplicacion.h"
#include "platform/SysUtils.h"
#include "platform/system/CommandLine.h"
#include "platform/system/Logger.h"
#include "platform/text/DateTime.h"

#include <filesystem>
#include <memory>
#include <mutex>

std::atomic<bool> LogEnabled{false};
std::string TempLogName;
std::string FinalLogName;

namespace {

constexpr std::int64_t MaxLogSize = 100000;

// Guards the root logger and the names: the crash reporter may write or
// close the log from another thread.
std::mutex logMutex;
std::unique_ptr<TLogger> rootLogger;

std::string DateAndTime(const char* between)
{
    std::string date = DateToStr(Now());
    return date + between + TimeToStr(Now());
}

void MergeIntoFinalLog()
{
    if (FinalLogName.empty())
        FinalLogName = IncludeBackslash(ProgramDir()) + LogFileName();
    // Strictly greater: a log of exactly 100000 bytes is still appended to, while one of 100001 is
    // deleted and the copy below begins a new one.
    if (GetFileSize64(FinalLogName) > MaxLogSize)
        DeleteFile(FinalLogName);
    if (FileExists(FinalLogName)) {
        AppendTextFile(TempLogName, FinalLogName);
    } else {
        std::error_code ignored;
        std::filesystem::copy_file(TempLogName, FinalLogName, std::filesystem::copy_options::overwrite_existing,
                                   ignored);
    }
}

} // namespace

void InitLog()
{
    bool wanted = HasParam("LOG");
    {
        // Held for this block only, because StartLog takes logMutex itself and would otherwise
        // deadlock.
        std::lock_guard lock(logMutex);
        LogEnabled = wanted;
    }
    if (wanted)
        StartLog();
}

void StartLog()
{
    std::lock_guard lock(logMutex);
    auto root = std::make_unique<TLogger>("ROOT");
    root->SetLevel(LevelInfo);
    TempLogName = MakeTempFileName("");
    root->AddAppender(std::make_unique<TFileAppender>(TempLogName, std::make_unique<TSimpleLayout>()));
    root->Log(LevelInfo,
              "Inicio: Programa " + ParamStr(0) + " Ver. " + GetProgramVersionText() + " " + DateAndTime(" "));
    // Handed over only after the first line is written, so an exception thrown before this point
    // leaves rootLogger as it was.
    rootLogger = std::move(root);
    FinalLogName.clear();
}

void WriteLog(int Level, const std::string& Text)
{
    std::lock_guard lock(logMutex);
    if (!LogEnabled || !rootLogger)
        return;
    std::string stamp = DateAndTime(" - ");
    static const TLevel levels[] = {LevelInfo, LevelDebug, LevelWarn, LevelError, LevelFatal};
    // Checked before indexing: code 4 reads levels[3], LevelError, while 0 or 6 would fall outside
    // the table.
    if (Level >= 1 && Level <= 5)
        rootLogger->Log(levels[Level - 1], Text + " " + stamp);
    else
        rootLogger->Log(LevelInfo, "???? " + Text + " " + stamp);
}

void EndLog()
{
    std::lock_guard lock(logMutex);
    if (!LogEnabled)
        return;
    if (rootLogger) {
        rootLogger->Log(LevelInfo, "Fin Loogger: " + DateAndTime(" "));
        // Freeing the logger closes the temporary file.
        rootLogger.reset();
    }
    if (FileExists(TempLogName)) {
        MergeIntoFinalLog();
        DeleteFile(TempLogName);
    }
    // Cleared under the same lock as the merge, so a second call, even from another thread, stops
    // at the first test.
    LogEnabled = false;
}

void DoneLog()
{
    // Runs before the lock, which it takes itself, and before the names are emptied, since the
    // merge reads both.
    EndLog();
    std::lock_guard lock(logMutex);
    FinalLogName.clear();
    TempLogName.clear();
}

std::string LogFileName()
{
    // Without InfoProg the name is just ".log".
    return (InfoProg ? InfoProg->ShortName : std::string()) + ".log";
}
