#include "platform/SessionStop.h"

#include <atomic>

namespace {

// A signal handler may only touch a lock-free atomic.
static_assert(std::atomic<bool>::is_always_lock_free);

std::atomic<bool> stopRequested{false};

} // namespace

void RequestSessionStop() noexcept
{
    stopRequested.store(true, std::memory_order_relaxed);
}

bool SessionStopRequested() noexcept
{
    return stopRequested.load(std::memory_order_relaxed);
}

void ResetSessionStop() noexcept
{
    stopRequested.store(false, std::memory_order_relaxed);
}
