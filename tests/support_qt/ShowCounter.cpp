/*
 * Counts matching show events through a filter on the whole application; a window shown twice
 * counts twice.
 */
#include "support_qt/ShowCounter.h"

#include <QCoreApplication>
#include <QEvent>

#include <utility>

ShowCounter::ShowCounter(std::function<bool(QObject&)> match) : match_(std::move(match))
{
    QCoreApplication::instance()->installEventFilter(this);
}

ShowCounter::~ShowCounter()
{
    QCoreApplication::instance()->removeEventFilter(this);
}

bool ShowCounter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show && match_(*watched))
        ++shown_;
    // The event goes on to its receiver.
    return false;
}
