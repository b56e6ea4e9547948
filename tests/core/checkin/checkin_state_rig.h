#pragma once

#include "checkin_api_harness.h"
#include "fake_clock.h"
#include "fakes/failing_prefs_store.h"
#include "fakes/fake_notification_service.h"
#include "fakes/fake_secure_store.h"
#include "fakes/memory_prefs_store.h"
#include "services/storage/storage_service.h"
#include "state/checkin_state.h"
#include "utils/logical_day.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <chrono>

// A check-in state over its own client and an in-memory store, against the in-process service whose clock
// follows the test's fake clock, with two phone accounts. Reminders land in the notification fake.
struct CheckinStateRig {
    FakeClock clock;
    FakeNotificationService notifications;
    MemoryPrefsStore prefs;
    FailingPrefsStore failing{prefs}; // writes of chosen keys can be made to fail
    FakeSecureStore secure;
    StorageService storage{failing, secure};
    LocalServiceFixture fixture;
    // Registered before the service follows the fake clock: their tokens stay valid over the fake days.
    LocalServiceFixture::Account me = fixture.registerPhoneAccount();
    LocalServiceFixture::Account other = fixture.registerPhoneAccount();
    std::optional<QString> token = me.token;
    CheckinApi api{fixture.baseUrl(), [this] { return token; }};
    CheckinState state{api, storage};
    int dayStartChanges = 0;

    explicit CheckinStateRig(const DateTime& start = FakeClock::at(2024, 3, 10, 20, 0)) : clock(start)
    {
        LogicalDay::setDayStartMinute(0);
        fixture.setClock([this] { return clock.now().toQDateTime().toUTC(); });
        api.setRetryWait([](int) { return std::chrono::milliseconds(1); });
        api.setAttemptTimeout(std::chrono::milliseconds(3000));
        state.onDayStartChanged = [this] { ++dayStartChanges; };
    }
    ~CheckinStateRig() { LogicalDay::setDayStartMinute(0); }

    // The service is unreachable until it comes back on the same port.
    void goOffline() { fixture.stop(); }
    void comeBack() { fixture.resume(); }

    void bind(const LocalServiceFixture::Account& account)
    {
        token = account.token;
        QCoro::waitFor(state.bindOwner(account.userId));
    }
    void refresh(bool silent = false) { QCoro::waitFor(state.refresh(silent)); }

    // A goal of the account made on the service directly; its id.
    QString createGoal(const LocalServiceFixture::Account& account, const QString& title,
                       std::optional<int> remindMinute = std::nullopt, QJsonArray weekdays = {})
    {
        const auto reply = fixture.post(
            QStringLiteral("/checkin/create"),
            QJsonObject{
                {QStringLiteral("title"), title},
                {QStringLiteral("icon"), QString()},
                {QStringLiteral("colorValue"), 0},
                {QStringLiteral("freqType"), weekdays.isEmpty() ? QStringLiteral("daily") : QStringLiteral("weekly")},
                {QStringLiteral("weekdays"), weekdays},
                {QStringLiteral("startMinute"), QJsonValue()},
                {QStringLiteral("endMinute"), QJsonValue()},
                {QStringLiteral("remindMinute"), remindMinute ? QJsonValue(*remindMinute) : QJsonValue()},
                {QStringLiteral("shared"), false}},
            account.token);
        return reply.json.value(QStringLiteral("goal")).toObject().value(QStringLiteral("id")).toString();
    }

    // The next goal list comes from the test instead of the service.
    void serveList(const QJsonArray& goals, const QJsonArray& nudges = {}, const QString& serverDay = {})
    {
        QJsonObject body{{QStringLiteral("goals"), goals}, {QStringLiteral("pendingNudges"), nudges}};
        if (!serverDay.isEmpty())
            body.insert(QStringLiteral("serverDay"), serverDay);
        fixture.service().injectFaults(QStringLiteral("/checkin/list"), 1,
                                       InjectedFault::reply(200, QJsonDocument(body).toJson(QJsonDocument::Compact)));
    }

    QList<QJsonObject> sentBodies(const QString& path)
    {
        QList<QJsonObject> out;
        for (const RecordedRequest& request : fixture.service().requests(path))
            out.append(QJsonDocument::fromJson(request.body).object());
        return out;
    }

    QStringList titles() const
    {
        QStringList out;
        for (const CheckinGoal& goal : state.goals())
            out << goal.title;
        return out;
    }
};

// A goal as the service's list would carry it.
inline QJsonObject goalJson(const QString& id, const QString& title, QJsonObject extra = {})
{
    QJsonObject goal{{QStringLiteral("id"), id}, {QStringLiteral("title"), title}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        goal.insert(it.key(), it.value());
    return goal;
}
