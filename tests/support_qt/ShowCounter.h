#pragma once

#include <QObject>

#include <functional>

class QEvent;

// Counts, while it lives, the windows shown that match: a test's proof that
// a box or a window never appeared.
class ShowCounter : public QObject {
public:
    explicit ShowCounter(std::function<bool(QObject&)> match);
    ~ShowCounter() override;
    ShowCounter(const ShowCounter&) = delete;
    ShowCounter& operator=(const ShowCounter&) = delete;

    int Shown() const { return shown_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<bool(QObject&)> match_;
    int shown_ = 0;
};
