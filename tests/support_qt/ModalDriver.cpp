/*
 * Answers modal windows while the test itself is blocked in their exec(). A repeating timer looks
 * at the active modal window and, when it matches the front step, posts that step's action; the
 * watchdog ends the wait by hiding the windows if time runs out. WaitUntil and the button helpers
 * serve the conditions and actions that tests write themselves.
 */
#include "support_qt/ModalDriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <utility>

namespace {

std::string describe(const QWidget& w)
{
    return std::string(w.metaObject()->className()) + " \"" + w.windowTitle().toStdString() + "\"";
}

} // namespace

ModalWatchdog::ModalWatchdog(int milliseconds)
{
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &ModalWatchdog::fire);
    timer_.start(milliseconds);
}

void ModalWatchdog::fire()
{
    // Set before the windows close, so the driver's tick posts no further step while the test
    // unwinds.
    fired_ = true;
    std::string open;
    // Hiding a modal window ends its exec(), also under a running work
    // dialog, whose done() would refuse.
    while (QWidget* w = QApplication::activeModalWidget()) {
        open += " " + describe(*w);
        w->hide();
    }
    ADD_FAILURE() << "watchdog: the test did not finish in time; modal windows hidden:"
                  << (open.empty() ? " none" : open);
}

ModalDriver::ModalDriver(int watchdogMilliseconds) : watchdog_(watchdogMilliseconds)
{
    connect(&timer_, &QTimer::timeout, this, &ModalDriver::tick);
    timer_.start(10);
}

ModalDriver::~ModalDriver()
{
    for (const Step& step : steps_)
        ADD_FAILURE() << "modal step \"" << step.What << "\" never ran";
}

ModalDriver& ModalDriver::When(std::string what, Match match, Action action)
{
    steps_.push_back({std::move(what), std::move(match), std::move(action)});
    return *this;
}

void ModalDriver::tick()
{
    if (pending_ || steps_.empty() || watchdog_.Fired())
        return;
    QWidget* w = QApplication::activeModalWidget();
    if (!w || !w->isVisible() || !w->isActiveWindow() || !steps_.front().Matches(*w))
        return;
    // Until the posted call runs, later ticks must not post the same step again.
    pending_ = true;
    // A timer's slot is never re-entered while it runs; acting from a posted
    // call keeps this timer ticking inside whatever the action starts.
    QMetaObject::invokeMethod(
        this,
        [this, target = QPointer<QWidget>(w)] {
            // The step leaves the queue before it acts, so ticks inside a nested loop already wait
            // for the next one. Done() can thus be true while the last action still runs.
            Step step = std::move(steps_.front());
            steps_.pop_front();
            pending_ = false;
            if (!target) {
                ADD_FAILURE() << "modal step \"" << step.What << "\": the window closed before it ran";
                return;
            }
            step.Act(*target);
        },
        Qt::QueuedConnection);
}

bool WaitUntil(const std::function<bool()>& condition, int timeoutMilliseconds, const std::string& what)
{
    QDeadlineTimer deadline(timeoutMilliseconds);
    // Checked before the deadline, so a condition that comes true during the last wait still
    // counts.
    while (!condition()) {
        if (deadline.hasExpired()) {
            ADD_FAILURE() << "timed out waiting for " << what;
            return false;
        }
        QTest::qWait(5);
    }
    return true;
}

QAbstractButton* FindButton(QWidget& window, const QString& text)
{
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>())
        if (button->text() == text)
            return button;
    return nullptr;
}

void ClickButton(QWidget& window, const QString& text)
{
    QAbstractButton* button = FindButton(window, text);
    if (!button) {
        ADD_FAILURE() << "no button \"" << text.toStdString() << "\" in " << describe(window);
        return;
    }
    // click() does nothing on a disabled button, and no failure is recorded for that.
    button->click();
}
