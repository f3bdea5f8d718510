#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <deque>
#include <functional>
#include <string>

class QAbstractButton;
class QWidget;

// Fails the test and hides every modal window when a test has not finished
// within its time, so that a window left waiting for an answer ends the test
// instead of hanging the suite. CTest's TIMEOUT stays the last net.
class ModalWatchdog : public QObject {
    Q_OBJECT
public:
    explicit ModalWatchdog(int milliseconds = 20000);
    bool Fired() const { return fired_; }

private:
    void fire();

    QTimer timer_;
    bool fired_ = false;
};

// Drives modal windows in a test: each step waits, on a short repeating
// timer, until the active modal window is active and matches, then acts on
// it. Steps run in order, one per window state. The action runs outside the
// timer's own call, so an action that starts work pumping events (a download
// run, a nested box) does not stop the following steps.
class ModalDriver : public QObject {
    Q_OBJECT
public:
    explicit ModalDriver(int watchdogMilliseconds = 20000);
    // Fails the test for steps that never ran.
    ~ModalDriver() override;

    using Match = std::function<bool(QWidget&)>;
    using Action = std::function<void(QWidget&)>;

    // what names the step in failure messages.
    ModalDriver& When(std::string what, Match match, Action action);
    // A step for the first active modal window of class T.
    template <class T> ModalDriver& When(std::string what, std::function<void(T&)> action)
    {
        return When(
            std::move(what), [](QWidget& w) { return dynamic_cast<T*>(&w) != nullptr; },
            [action = std::move(action)](QWidget& w) { action(dynamic_cast<T&>(w)); });
    }

    bool Done() const { return steps_.empty() && !pending_; }
    const ModalWatchdog& Watchdog() const { return watchdog_; }

private:
    struct Step {
        std::string What;
        Match Matches;
        Action Act;
    };
    void tick();

    std::deque<Step> steps_;
    QTimer timer_;
    ModalWatchdog watchdog_;
    bool pending_ = false;
};

// Pumps events until condition holds; fails the test and gives false after
// timeoutMilliseconds.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMilliseconds = 10000,
               const std::string& what = "condition");

// The button of window whose text is text (mnemonic "&" included); nullptr
// when none.
QAbstractButton* FindButton(QWidget& window, const QString& text);
// Clicks that button; fails the test when there is none.
void ClickButton(QWidget& window, const QString& text);
