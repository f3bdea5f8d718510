/*
 * Starts an action inside the message loop and tells by the loop's exit code whether a quit or the
 * grace timer ended it.
 */
#include "support_qt/AppQuit.h"

#include <QApplication>
#include <QTimer>

bool EndsApplication(const std::function<void()>& action, int graceMilliseconds)
{
    // Reserved for the grace timer: a quit with this code would read as still running.
    constexpr int kStillRunning = 77;
    QTimer grace;
    grace.setSingleShot(true);
    QObject::connect(&grace, &QTimer::timeout, [] { QCoreApplication::exit(kStillRunning); });
    QTimer start;
    start.setSingleShot(true);
    QObject::connect(&start, &QTimer::timeout, [&] {
        action();
        grace.start(graceMilliseconds);
    });
    start.start(0);
    const int result = QApplication::exec();
    // Neither timer may outlive this run and end a later one.
    grace.stop();
    start.stop();
    return result != kStillRunning;
}
