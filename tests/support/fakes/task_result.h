#pragma once

#include "utils/app_exception.h"

#include <QString>
#include <exception>
#include <optional>
#include <qcoro/qcorotask.h>

// Runs a task to its end on a nested event loop (the local service keeps serving meanwhile) and turns a
// thrown exception into its message (an AppException's user text, else what()), since QCoro::waitFor never returns when
// the task throws.
template <typename T> struct TaskResult {
    std::optional<T> value;
    std::optional<QString> error;
    bool ok() const { return !error.has_value(); }
};

namespace task_result_detail {
template <typename T> QCoro::Task<TaskResult<T>> capture(QCoro::Task<T> task)
{
    TaskResult<T> result;
    try {
        result.value = co_await task;
    } catch (const AppException& error) {
        result.error = error.message();
    } catch (const std::exception& error) {
        result.error = QString::fromUtf8(error.what());
    } catch (...) {
        result.error = QStringLiteral("<non-standard exception>");
    }
    co_return result;
}
} // namespace task_result_detail

template <typename T> TaskResult<T> runTask(QCoro::Task<T> task)
{
    return QCoro::waitFor(task_result_detail::capture(std::move(task)));
}

template <> struct TaskResult<void> {
    std::optional<QString> error;
    bool ok() const { return !error.has_value(); }
};

inline TaskResult<void> runTask(QCoro::Task<void> task)
{
    auto capture = [](QCoro::Task<void> inner) -> QCoro::Task<TaskResult<void>> {
        TaskResult<void> result;
        try {
            co_await inner;
        } catch (const AppException& error) {
            result.error = error.message();
        } catch (const std::exception& error) {
            result.error = QString::fromUtf8(error.what());
        }
        co_return result;
    };
    return QCoro::waitFor(capture(std::move(task)));
}
