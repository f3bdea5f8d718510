#pragma once

#include <utility>

// Runs a cleanup when the scope ends, whether by its end, a return or an
// exception. The cleanup must not throw: it runs in a destructor.
template <class Cleanup> class ScopeGuard {
public:
    explicit ScopeGuard(Cleanup cleanup) : cleanup_(std::move(cleanup)) {}
    ~ScopeGuard() { cleanup_(); }
    ScopeGuard(const ScopeGuard&) = delete;
    ScopeGuard& operator=(const ScopeGuard&) = delete;

private:
    Cleanup cleanup_;
};

// Sets flag for the rest of the scope: true now, false when the scope ends.
[[nodiscard]] inline auto FlagForScope(bool& flag)
{
    flag = true;
    return ScopeGuard([&flag] { flag = false; });
}
