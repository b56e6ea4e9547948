/*
 * Gives the check-in UI tests a shown window, a way to let queued work finish, and a check-in
 * whose outcome the test decides. A test passes a gate to waitOnGate, looks at the UI while the
 * coroutine is suspended, then calls answer to resume it.
 */
#pragma once

#include "../moments/life/overlay_find.h"
#include "kit/pages/feedback_bar.h"
#include "kit/pages/feedback_host.h"
#include "theme/motion.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QCoroTask>
#include <QFuture>
#include <QPromise>
#include <QWidget>
#include <memory>
#include <stdexcept>

inline void settle()
{
    // Handling one round can queue more events, so several are run. Deferred deletes are sent
    // explicitly because processEvents alone leaves them queued here.
    for (int i = 0; i < 6; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A shown window the check-in controls open their dialogs and bars over.
struct CheckinWindow {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();

    explicit CheckinWindow(bool reduceMotion = true)
    {
        motion::setReduceMotion(reduceMotion);
        window->resize(900, 760);
        window->show();
        settle();
    }
    // The setting outlives the window, so it goes back to false.
    ~CheckinWindow() { motion::setReduceMotion(false); }

    FeedbackBar* bar() const
    {
        FeedbackBar* bar = FeedbackHost::of(window.get())->currentBar();
        // A closed bar can still be the current one; it counts as none.
        return bar && !bar->isClosed() ? bar : nullptr;
    }
    QString barText() const { return bar() ? bar()->messageText() : QString(); }
};

// A check-in the test answers by hand: true, false, or a thrown error.
struct CheckGate {
    QPromise<int> promise; // 1 true, 0 false, -1 throws
    QFuture<int> future = promise.future();
    int calls = 0;

    CheckGate() { promise.start(); }
    void answer(int outcome)
    {
        promise.addResult(outcome);
        promise.finish();
    }
};

// Holding the gate by shared pointer keeps its promise alive while the coroutine is suspended.
inline QCoro::Task<bool> waitOnGate(std::shared_ptr<CheckGate> gate)
{
    ++gate->calls;
    QFuture<int> future = gate->future;
    const int outcome = co_await future;
    if (outcome < 0)
        throw std::runtime_error("check-in failed");
    co_return outcome == 1;
}
