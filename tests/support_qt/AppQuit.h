#pragma once

#include <functional>

// Runs action from inside the application's own message loop (exec) and
// tells whether the code under test asked the application to end: true when
// the loop ended by a quit, false when it was still running graceMilliseconds
// after action returned.
bool EndsApplication(const std::function<void()>& action, int graceMilliseconds = 300);
