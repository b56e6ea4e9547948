#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <exception>
#include <optional>
#include <type_traits>

// QCoro::waitFor never returns when the task throws (QCoro 0.8 swallows the exception inside its helper
// and the nested loop keeps running): tests wait through these instead, which catch and report it.
template <typename T> struct TaskOutcome {
    std::optional<T> value;
    QString error; // what() of the exception; empty when the task succeeded
    bool failed() const { return !value.has_value(); }
};

struct VoidOutcome {
    bool ok = false;
    QString error;
    bool failed() const { return !ok; }
};

namespace wait_outcome_detail {
template <typename T> QCoro::Task<TaskOutcome<T>> capture(QCoro::Task<T> task)
{
    TaskOutcome<T> out;
    try {
        out.value = co_await task;
    } catch (const std::exception& e) {
        out.error = QString::fromUtf8(e.what());
    } catch (...) {
        out.error = QStringLiteral("unknown exception");
    }
    co_return out;
}

inline QCoro::Task<VoidOutcome> captureVoid(QCoro::Task<void> task)
{
    VoidOutcome out;
    try {
        co_await task;
        out.ok = true;
    } catch (const std::exception& e) {
        out.error = QString::fromUtf8(e.what());
    } catch (...) {
        out.error = QStringLiteral("unknown exception");
    }
    co_return out;
}
} // namespace wait_outcome_detail

template <typename T> TaskOutcome<T> waitOutcome(QCoro::Task<T>&& task)
{
    return QCoro::waitFor(wait_outcome_detail::capture<T>(std::move(task)));
}

inline VoidOutcome waitOutcome(QCoro::Task<void>&& task)
{
    return QCoro::waitFor(wait_outcome_detail::captureVoid(std::move(task)));
}
