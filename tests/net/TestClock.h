#pragma once

#include "platform/net/NetTransfer.h"

#include <chrono>

// A network client's clock as a test drives it. Running, it shows the
// machine's time plus the jumps the test made; stepped, it moves a fixed step
// at each reading and nothing else, so what it shows does not depend on the
// machine's speed. Outlives the client it is given to.
class TestClock {
public:
    using Clock = std::chrono::steady_clock;

    static TestClock Running() { return TestClock(Clock::duration::zero()); }
    static TestClock Stepped(Clock::duration step) { return TestClock(step); }

    void Jump(Clock::duration by) { offset_ += by; }
    Clock::time_point Read()
    {
        if (step_ == Clock::duration::zero())
            return Clock::now() + offset_;
        offset_ += step_;
        return Clock::time_point{} + offset_;
    }
    NetClock Now()
    {
        return [this] { return Read(); };
    }

private:
    explicit TestClock(Clock::duration step) : step_(step) {}

    Clock::duration step_;
    Clock::duration offset_{};
};
