#pragma once

#include "platform/net/NetTransfer.h"

#include <chrono>
#include <functional>
#include <string>
#include <vector>

// Records the events of a network client as short texts ("resolving",
// "begin 120", "end"), with the count and the time of each work event.
struct EventLog {
    std::vector<std::string> events;
    std::vector<std::int64_t> counts;
    std::vector<std::chrono::steady_clock::time_point> workTimes;
    // Where the work events' times are read: the client's own clock when a
    // test gives it one.
    NetClock clock = [] { return std::chrono::steady_clock::now(); };
    // Runs inside every work event, after it is recorded.
    std::function<void(std::int64_t count)> onWork;

    void Attach(NetEvents& client)
    {
        client.OnStatus = [this](TIdStatus status, const std::string&) { events.push_back(Name(status)); };
        client.OnWorkBegin = [this](TWorkMode, std::int64_t max) { events.push_back("begin " + std::to_string(max)); };
        client.OnWork = [this](TWorkMode, std::int64_t count) {
            counts.push_back(count);
            workTimes.push_back(clock());
            if (onWork)
                onWork(count);
        };
        client.OnWorkEnd = [this](TWorkMode) { events.emplace_back("end"); };
    }

    static std::string Name(TIdStatus status)
    {
        switch (status) {
        case TIdStatus::hsResolving:
            return "resolving";
        case TIdStatus::hsConnecting:
            return "connecting";
        case TIdStatus::hsConnected:
            return "connected";
        case TIdStatus::hsDisconnecting:
            return "disconnecting";
        case TIdStatus::hsDisconnected:
            return "disconnected";
        }
        return "?";
    }
};
