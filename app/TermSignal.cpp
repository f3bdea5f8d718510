/*
 * Carries SIGTERM from signal context into the Qt event loop through a pipe: onSignal writes a
 * byte, and the notifier's slot drains the pipe before running the action.
 */
#include "app/TermSignal.h"

#include "platform/SessionStop.h"

#include <QObject>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int pipeEnds[2] = {-1, -1};

void onSignal(int)
{
    // Requests that process no window message stop on this; the window
    // hears of it through the pipe.
    RequestSessionStop();
    // write may change errno, which the interrupted code could be about to read.
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] ssize_t written = write(pipeEnds[1], &byte, 1);
    errno = saved;
}

} // namespace

void OnTermSignal(QObject& owner, std::function<void()> action)
{
    // Non-blocking ends keep a full pipe from stalling the handler, and let the draining loop stop
    // once the pipe is empty.
    if (pipeEnds[0] < 0 && pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto* notifier = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, &owner);
    QObject::connect(notifier, &QSocketNotifier::activated, &owner, [action = std::move(action)] {
        char buffer[16];
        while (read(pipeEnds[0], buffer, sizeof buffer) > 0) {
        }
        action();
    });
    // Installed last, when the pipe and its reader already exist.
    struct sigaction sa = {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
}
