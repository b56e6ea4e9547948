#pragma once

#include "fakes/fake_secure_store.h"
#include "fakes/local_service_fixture.h"
#include "fakes/memory_prefs_store.h"
#include "services/checkin_api.h"
#include "services/storage/storage_service.h"
#include "state/checkin_state.h"
#include "today_rig.h"
#include "utils/clock.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <chrono>

// The check-in state of a signed-in phone account against the in-process service, which keeps the
// test's clock. Built before the Today rig, so the screen can be given it.
struct CheckinService {
    MemoryPrefsStore prefs;
    FakeSecureStore secure;
    StorageService storage{prefs, secure};
    LocalServiceFixture fixture;
    LocalServiceFixture::Account me = fixture.registerPhoneAccount();
    CheckinApi api{fixture.baseUrl(), [this] { return std::optional<QString>(me.token); }};
    CheckinState checkins{api, storage};

    CheckinService()
    {
        api.setRetryWait([](int) { return std::chrono::milliseconds(1); });
        // Registered on the real clock: the token stays valid on the test's day.
        fixture.setClock([] { return clockNow().toQDateTime().toUTC(); });
    }
};

// The Today tab with the check-in state beside the central state.
struct CheckinTodayRig : CheckinService, TodayRig {
    explicit CheckinTodayRig(int width = 600) : TodayRig(width, &checkins)
    {
        QCoro::waitFor(checkins.bindOwner(me.userId));
    }

    // A daily goal made on the service; its id.
    QString createGoal(const QString& title)
    {
        const auto reply = fixture.post(QStringLiteral("/checkin/create"),
                                        QJsonObject{{QStringLiteral("title"), title},
                                                    {QStringLiteral("colorValue"), 0},
                                                    {QStringLiteral("freqType"), QStringLiteral("daily")},
                                                    {QStringLiteral("weekdays"), QJsonArray()},
                                                    {QStringLiteral("shared"), false}},
                                        me.token);
        return reply.json.value(QStringLiteral("goal")).toObject().value(QStringLiteral("id")).toString();
    }
    void checkOnService(const QString& goalId)
    {
        fixture.post(QStringLiteral("/checkin/check"), QJsonObject{{QStringLiteral("goalId"), goalId}}, me.token);
    }
    // The next goal list is this one instead of the service's; then the state takes it.
    void serveGoals(const QJsonArray& goals)
    {
        const QJsonObject body{{QStringLiteral("goals"), goals}, {QStringLiteral("pendingNudges"), QJsonArray()}};
        fixture.service().injectFaults(QStringLiteral("/checkin/list"), 1,
                                       InjectedFault::reply(200, QJsonDocument(body).toJson(QJsonDocument::Compact)));
        refresh();
    }
    void refresh()
    {
        QCoro::waitFor(checkins.refresh(true));
        settle();
    }

    static QJsonObject goal(const QString& id, bool scheduled, bool checked, QJsonObject extra = {})
    {
        QJsonObject out{{QStringLiteral("id"), id},
                        {QStringLiteral("title"), id},
                        {QStringLiteral("scheduledToday"), scheduled},
                        {QStringLiteral("checkedToday"), checked}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            out.insert(it.key(), it.value());
        return out;
    }
};
