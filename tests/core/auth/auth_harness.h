#pragma once

#include "auth/api_auth_service.h"
#include "auth/auth_exception.h"
#include "fakes/local_service_fixture.h"
#include "fakes/recording_secure_store.h"

#include <QJsonDocument>
#include <QList>
#include <exception>
#include <optional>

// The account client wired to an in-process local service and a recording secure store, with every
// emitted session change collected.
struct AuthHarness {
    LocalServiceFixture fixture;
    RecordingSecureStore store;
    ApiAuthService auth{fixture.baseUrl(), &store};
    QList<std::optional<AuthUser>> events;

    AuthHarness()
    {
        QObject::connect(&auth, &AuthService::authStateChanges,
                         [this](const std::optional<AuthUser>& user) { events.append(user); });
    }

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
    QJsonObject storedUser() const
    {
        return QJsonDocument::fromJson(store.values.value(QStringLiteral("api_user_v1")).toUtf8()).object();
    }
    // A code the service sent to this phone (it sends no SMS; it keeps the code for tests).
    QString smsCode(const QString& phone) { return fixture.service().lastSmsCode(phone).value_or(QString()); }
};

// The result of one operation: its value, or the failure's message (a client exception), or what() of any
// other failure.
template <typename T> struct Outcome {
    std::optional<T> value;
    std::optional<QString> message; // the message of an AuthException (or another client's exception)
    std::optional<QString> other;   // what() of any other failure
    bool ok() const { return !message && !other; }
};

namespace outcome_detail {
template <typename T> QCoro::Task<Outcome<T>> capture(QCoro::Task<T> task)
{
    Outcome<T> out;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
        } else {
            out.value = co_await task;
        }
    } catch (const AppException& error) {
        out.message = error.message();
    } catch (const std::exception& error) {
        out.other = QString::fromUtf8(error.what());
    }
    co_return out;
}
} // namespace outcome_detail

struct Done {};

template <typename T> Outcome<T> outcomeOf(QCoro::Task<T> task)
{
    return QCoro::waitFor(outcome_detail::capture<T>(std::move(task)));
}

inline Outcome<Done> outcomeOf(QCoro::Task<void> task)
{
    auto wrap = [](QCoro::Task<void> inner) -> QCoro::Task<Done> {
        co_await inner;
        co_return Done{};
    };
    return QCoro::waitFor(outcome_detail::capture<Done>(wrap(std::move(task))));
}
