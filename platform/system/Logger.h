#pragma once

#include "platform/UniqueFd.h"

#include <climits>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// A small logging pack: named levels with values, a logger with a threshold,
// appenders that format lines through a layout. The program log is its only
// user; one logger, its appenders and layouts are owned by whoever made the
// logger.

// A named level; a line passes a logger when its level's value is at least
// the logger's threshold.
struct TLevel {
    const char* Name;
    int Value;
};

inline constexpr TLevel LevelOff{"OFF", INT_MAX};
inline constexpr TLevel LevelFatal{"FATAL", 50000};
inline constexpr TLevel LevelError{"ERROR", 40000};
inline constexpr TLevel LevelWarn{"WARN", 30000};
inline constexpr TLevel LevelInfo{"INFO", 20000};
inline constexpr TLevel LevelDebug{"DEBUG", 10000};
inline constexpr TLevel LevelAll{"ALL", INT_MIN};

// Turns a level and a message into the bytes of one line.
class TLayout {
public:
    virtual ~TLayout() = default;
    virtual std::string Format(const TLevel& level, const std::string& message) const = 0;
};

// "<level name> - <message>" ended by CR LF.
class TSimpleLayout final : public TLayout {
public:
    std::string Format(const TLevel& level, const std::string& message) const override;
};

// Receives the lines that pass a logger; owns its layout.
class TAppender {
public:
    explicit TAppender(std::unique_ptr<TLayout> layout) : layout_(std::move(layout)) {}
    virtual ~TAppender() = default;
    void Append(const TLevel& level, const std::string& message);

protected:
    virtual void Write(const std::string& line) = 0;

private:
    std::unique_ptr<TLayout> layout_;
};

// Writes each line straight to its file, which it opens afresh (emptied) when
// it is made and closes when it is freed. A file that cannot be opened takes
// nothing.
class TFileAppender final : public TAppender {
public:
    TFileAppender(const std::string& fileName, std::unique_ptr<TLayout> layout);

    bool IsOpen() const { return fd_.Valid(); }

protected:
    void Write(const std::string& line) override;

private:
    UniqueFd fd_;
};

// A named logger with a threshold and its appenders (owned). One mutex
// serialises lines, so two threads never mix their bytes.
class TLogger {
public:
    explicit TLogger(std::string name) : name_(std::move(name)) {}

    const std::string& Name() const { return name_; }
    void SetLevel(const TLevel& level);
    TLevel Level() const;
    void AddAppender(std::unique_ptr<TAppender> appender);
    // Hands the message to every appender when its level passes the threshold.
    void Log(const TLevel& level, const std::string& message);

private:
    std::string name_;
    mutable std::mutex mutex_;
    TLevel threshold_ = LevelAll;
    std::vector<std::unique_ptr<TAppender>> appenders_;
};
