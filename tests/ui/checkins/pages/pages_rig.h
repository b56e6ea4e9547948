#pragma once

#include "../../../core/checkin/checkin_state_rig.h"
#include "../checkin_rig.h"

#include <QJsonArray>
#include <QJsonDocument>

// The check-in state of a signed-in phone account against the in-process service, on a fake clock that
// stands at Wednesday 12 March 2025, 20:00, with a shown window to put the pages in.
struct PagesRig : CheckinStateRig {
    CheckinWindow window;

    PagesRig() : CheckinStateRig(FakeClock::at(2025, 3, 12, 20, 0)) { bind(me); }

    // A goal made on the service on `day` (at 09:00) by the account; its id. The clock is put back after.
    QString goalOn(const LocalServiceFixture::Account& account, QDate day, const QString& title,
                   const QString& icon = {}, qint64 color = 0, QJsonArray weekdays = {}, bool shared = false)
    {
        const DateTime was = clock.now();
        clock.set(FakeClock::at(day.year(), day.month(), day.day(), 9, 0));
        const auto reply =
            fixture.post(QStringLiteral("/checkin/create"),
                         QJsonObject{{QStringLiteral("title"), title},
                                     {QStringLiteral("icon"), icon},
                                     {QStringLiteral("colorValue"), color},
                                     {QStringLiteral("freqType"),
                                      weekdays.isEmpty() ? QStringLiteral("daily") : QStringLiteral("weekly")},
                                     {QStringLiteral("weekdays"), weekdays},
                                     {QStringLiteral("shared"), shared}},
                         account.token);
        clock.set(was);
        return reply.json.value(QStringLiteral("goal")).toObject().value(QStringLiteral("id")).toString();
    }

    // Check-ins made on each day at 21:00, as the account.
    void checkOn(const LocalServiceFixture::Account& account, const QString& goalId, const QList<QDate>& days)
    {
        const DateTime was = clock.now();
        for (QDate day : days) {
            clock.set(FakeClock::at(day.year(), day.month(), day.day(), 21, 0));
            fixture.post(QStringLiteral("/checkin/check"), QJsonObject{{QStringLiteral("goalId"), goalId}},
                         account.token);
        }
        clock.set(was);
    }

    void post(const QString& path, const QString& goalId, const LocalServiceFixture::Account& account)
    {
        fixture.post(path, QJsonObject{{QStringLiteral("goalId"), goalId}}, account.token);
    }

    void inject(const QString& path, int count, const InjectedFault& fault)
    {
        fixture.service().injectFaults(path, count, fault);
    }
    // The next reply of `path` is this JSON instead of the service's.
    void serve(const QString& path, const QJsonObject& body)
    {
        inject(path, 1, InjectedFault::reply(200, QJsonDocument(body).toJson(QJsonDocument::Compact)));
    }
    static InjectedFault refusal(int status, const QString& message)
    {
        return InjectedFault::reply(status,
                                    QJsonDocument(QJsonObject{{QStringLiteral("error"), message},
                                                              {QStringLiteral("code"), QStringLiteral("refused")}})
                                        .toJson(QJsonDocument::Compact));
    }
    int requestCount(const QString& path) { return int(fixture.service().requests(path).size()); }
};
