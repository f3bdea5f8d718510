#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// Statuses of a network client's connection, as the windows show them.
enum class TIdStatus { hsResolving, hsConnecting, hsConnected, hsDisconnecting, hsDisconnected };
enum class TWorkMode { wmRead, wmWrite };

// The events every network client raises, always on the calling thread and
// never from inside libcurl, so a handler may process window messages and
// call Disconnect().
struct NetEvents {
    std::function<void(TIdStatus status, const std::string& text)> OnStatus;
    // The announced length of what follows; -1 when none was announced.
    std::function<void(TWorkMode mode, std::int64_t countMax)> OnWorkBegin;
    std::function<void(TWorkMode mode, std::int64_t count)> OnWork;
    std::function<void(TWorkMode mode)> OnWorkEnd;
    // Raised about every 50 ms while the client waits for the server with no
    // other event to raise (the server's goodbye when a connection closes),
    // so a window can go on processing its messages.
    std::function<void()> OnWait;
};

// Receives the body of a transfer piece by piece.
using DataSink = std::function<void(const char* data, std::size_t size)>;

// The clock a transfer reads its read time-out and its event cadence from.
using NetClock = std::function<std::chrono::steady_clock::time_point()>;
