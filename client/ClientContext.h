#pragma once

#include "client/ServerSettings.h"

#include <chrono>
#include <functional>

class Ui;

// Time-outs of the client's requests, in milliseconds. The file-server
// scripts keep their own 10 s; every other request the client sends (version
// file, self-update, download reports, FTP connect, log-in and change of
// folder) gets 20 s, so none waits for ever. Tests set short ones.
struct NetworkTimeouts {
    int Script = 10000;
    int Server = 20000;
};

// The services the main window and the windows it opens work with. Made once
// by the program's start (or by a test) and handed down by reference; nothing
// in the client reaches for them any other way.
struct ClientContext {
    using Clock = std::chrono::steady_clock;

    explicit ClientContext(Ui& ui) : ui(ui) {}

    Ui& ui;
    // The maker's servers: the defaults until the settings file is read.
    ServerSettings Servers;
    NetworkTimeouts Timeouts;
    // Where the repaint cadence reads the time; tests step it by hand.
    std::function<Clock::time_point()> Now = [] { return Clock::now(); };
};
