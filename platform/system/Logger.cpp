/*
 * Filters messages by level and sends those that pass through a layout to the appenders.
 * TLogger::Log tests the threshold and calls the appenders under the mutex that SetLevel, Level
 * and AddAppender also take, so a change takes effect between two messages.
 */
#include "platform/system/Logger.h"

#include "platform/SysUtils.h"

#include <fcntl.h>
#include <unistd.h>

std::string TSimpleLayout::Format(const TLevel& level, const std::string& message) const
{
    std::string line = level.Name;
    line += " - ";
    line += message;
    line += "\r\n";
    return line;
}

void TAppender::Append(const TLevel& level, const std::string& message)
{
    Write(layout_->Format(level, message));
}

TFileAppender::TFileAppender(const std::string& fileName, std::unique_ptr<TLayout> layout)
    : TAppender(std::move(layout))
{
    // With an empty name the descriptor stays invalid and Write drops its lines.
    if (!fileName.empty())
        fd_.Reset(::open(fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600));
}

void TFileAppender::Write(const std::string& line)
{
    if (!fd_.Valid())
        return;
    // One write per line, repeated only for what a short write left; a
    // failing log never stops the program.
    WriteAll(fd_.Get(), line.data(), line.size());
}

void TLogger::SetLevel(const TLevel& level)
{
    std::lock_guard lock(mutex_);
    threshold_ = level;
}

TLevel TLogger::Level() const
{
    std::lock_guard lock(mutex_);
    return threshold_;
}

void TLogger::AddAppender(std::unique_ptr<TAppender> appender)
{
    std::lock_guard lock(mutex_);
    appenders_.push_back(std::move(appender));
}

void TLogger::Log(const TLevel& level, const std::string& message)
{
    // Held while the appenders write. The mutex is not recursive, so an appender must not call
    // back into the same logger.
    std::lock_guard lock(mutex_);
    if (level.Value < threshold_.Value)
        return;
    for (auto& appender : appenders_)
        appender->Append(level, message);
}
