#pragma once

#include "fakes/local_service_fixture.h"
#include "services/checkin_api.h"
#include "services/checkin_exception.h"

#include <QJsonDocument>
#include <optional>
#include <qcoro/qcorotask.h>
#include <stdexcept>
#include <type_traits>

// What one client call ended with: its value, the CheckinException it threw, or the reading error of a
// reply of the wrong shape.
template <typename T> struct CheckinOutcome {
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    std::optional<CheckinException> failure;
    std::optional<QString> formatError;
    QString other;
};

// The failure's code and status, with stand-ins when the call did not fail, so a check never dereferences
// a missing failure.
template <typename O> QString codeOf(const O& outcome)
{
    return outcome.failure ? outcome.failure->code() : QStringLiteral("<no failure>");
}
template <typename O> int statusOf(const O& outcome)
{
    return outcome.failure ? outcome.failure->statusCode() : -1;
}

// The value of a call that must have succeeded; otherwise throws, which QtTest reports as the test's failure
// with what went wrong.
template <typename O> auto valueOf(const O& outcome)
{
    if (!outcome.value) {
        const QString why = outcome.failure       ? outcome.failure->message()
                            : outcome.formatError ? *outcome.formatError
                                                  : outcome.other;
        throw std::runtime_error("call failed: " + why.toStdString());
    }
    return *outcome.value;
}

namespace checkin_outcome_detail {
template <typename T> QCoro::Task<CheckinOutcome<T>> capture(QCoro::Task<T> task)
{
    CheckinOutcome<T> out;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            out.value = true;
        } else {
            out.value = co_await task;
        }
    } catch (const CheckinException& failure) {
        out.failure = failure;
    } catch (const FormatException& error) {
        out.formatError = QString::fromUtf8(error.what());
    } catch (const std::exception& error) {
        out.other = QString::fromUtf8(error.what());
    }
    co_return out;
}
} // namespace checkin_outcome_detail

// Runs a client call to its end on a nested event loop, while the in-process service keeps serving.
template <typename T> CheckinOutcome<T> outcomeOf(QCoro::Task<T>&& task)
{
    return QCoro::waitFor(checkin_outcome_detail::capture<T>(std::move(task)));
}

// The check-in client wired to an in-process local service and one account, with a refresh callback the
// test controls.
struct CheckinApiHarness {
    LocalServiceFixture fixture;
    LocalServiceFixture::Account account = fixture.registerPhoneAccount();
    std::optional<QString> token = account.token;
    int refreshCalls = 0;
    // What the refresh does: the token it stores (none: leaves it) and whether it reports success.
    std::optional<QString> refreshedToken = account.token;
    bool refreshSucceeds = true;

    CheckinApi api{fixture.baseUrl(), [this] { return token; },
                   [this]() -> QCoro::Task<bool> {
                       ++refreshCalls;
                       if (refreshSucceeds && refreshedToken) {
                           token = refreshedToken;
                       }
                       co_return refreshSucceeds;
                   }};

    QList<RecordedRequest> requests(const QString& path) { return fixture.service().requests(path); }
    void inject(const QString& path, int count, const InjectedFault& fault)
    {
        fixture.service().injectFaults(path, count, fault);
    }
    QJsonObject lastBody(const QString& path)
    {
        const auto sent = requests(path);
        return sent.isEmpty() ? QJsonObject() : QJsonDocument::fromJson(sent.last().body).object();
    }
};
