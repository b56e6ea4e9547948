#pragma once

#include "models/shared_list.h"
#include "utils/app_exception.h"

#include <optional>

// A failed shared-list request: a ready message, the service's code ("network" when no reply came) and the
// status (0 then), and with some refusals the service's current copy of the task.
class SharedListException final : public AppException {
public:
    SharedListException(QString message, QString code, int status, std::optional<SharedTask> task = std::nullopt)
        : AppException(std::move(message), std::move(code), status), m_task(std::move(task))
    {
    }

    int statusCode() const noexcept { return status(); }
    const std::optional<SharedTask>& task() const noexcept { return m_task; }

    bool isConflict() const { return code() == QStringLiteral("version_conflict"); }
    bool isRetryable() const { return code() == QStringLiteral("network") || status() >= 500; }

    const char* kindName() const noexcept override { return "SharedListException"; }

private:
    std::optional<SharedTask> m_task;
};
