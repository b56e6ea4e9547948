/*
 * Runs a client call to its end from a plain, non-coroutine test and turns whatever it threw into
 * data. The rig starts an in-process service, registers one account there and points a client at
 * it. The client asks the rig for its token and for a refresh through two callbacks, so a test
 * steers sign-in by setting `token` and `nextToken`.
 */
#pragma once

#include "fakes/local_service_fixture.h"
#include "services/shared_list_api.h"
#include "services/shared_list_exception.h"

#include <QCoro/QCoroTask>
#include <optional>

// How a client call ended: its value, the shared-list refusal, or another failure's what().
template <typename T> struct SharedOutcome {
    std::optional<T> value;
    std::optional<SharedListException> error;
    QString otherError;
};

template <typename T> SharedOutcome<T> waitShared(QCoro::Task<T>&& task)
{
    // The task is a parameter, not a capture, so it lives in the coroutine's own frame while it is
    // awaited.
    auto capture = [](QCoro::Task<T> inner) -> QCoro::Task<SharedOutcome<T>> {
        SharedOutcome<T> out;
        try {
            out.value = co_await inner;
        } catch (const SharedListException& error) {
            out.error = error;
        } catch (const std::exception& error) {
            out.otherError = QString::fromUtf8(error.what());
        }
        co_return out;
    };
    return QCoro::waitFor(capture(std::move(task)));
}

struct Done {};

inline SharedOutcome<Done> waitShared(QCoro::Task<void>&& task)
{
    auto capture = [](QCoro::Task<void> inner) -> QCoro::Task<SharedOutcome<Done>> {
        SharedOutcome<Done> out;
        try {
            co_await inner;
            // A void call has no result to keep, so an engaged `value` is what marks success.
            out.value = Done{};
        } catch (const SharedListException& error) {
            out.error = error;
        } catch (const std::exception& error) {
            out.otherError = QString::fromUtf8(error.what());
        }
        co_return out;
    };
    return QCoro::waitFor(capture(std::move(task)));
}

// A shared-list client of one account against the in-process service; the refresh hands out `nextToken`.
struct SharedClientRig {
    LocalServiceFixture fixture;
    LocalServiceFixture::Account account = fixture.registerAccount();
    std::optional<QString> token = account.token;
    std::optional<QString> nextToken;
    int refreshCalls = 0;
    // Both callbacks hold `this`, so the rig must stay where it was built. The client comes last
    // because its base URL needs the running fixture.
    SharedListApi api{[this]() -> QCoro::Task<bool> {
                          ++refreshCalls;
                          if (!nextToken)
                              co_return false;
                          token = nextToken;
                          co_return true;
                      },
                      [this] { return token; }, fixture.baseUrl()};

    QList<RecordedRequest> requests(const QString& path) { return fixture.service().requests(path); }
    void inject(const QString& path, int count, const InjectedFault& fault)
    {
        fixture.service().injectFaults(path, count, fault);
    }
};
