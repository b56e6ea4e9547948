/*
 * Drives the check-in routes of an in-process service as several signed-in accounts that share one
 * hand-moved clock. A test registers people, sets the time with setLocal, then posts or reads as
 * one of them; each such request first puts that person's offset in the X-TZ-Offset header. The
 * goal helpers unwrap the "goal" object of the reply, so a reply without one comes back as an
 * empty object, and a test that needs the status uses post itself.
 */
#pragma once

#include "fakes/local_service_fixture.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

// Accounts talking to the check-in area of one in-process service, each from a device at its own UTC
// offset, at a service time the test sets.
struct CheckinPeople {
    struct Person {
        LocalServiceFixture::Account account;
        // Minutes east of UTC: 480 is UTC+8, and a place to the west takes a negative number.
        int offsetMinutes = 480;
        QString id() const { return account.userId; }
    };

    LocalServiceFixture fixture;
    QDateTime now = QDateTime(QDate(2024, 3, 11), QTime(2, 0), Qt::UTC); // Monday 10:00 at UTC+8

    CheckinPeople()
    {
        // The lambda keeps this and reads now when it is called, so assigning now is enough to
        // move the service's time. The object must stay at one address while the service runs.
        fixture.service().setClock([this] { return now; });
        // The tests move the clock over days and years.
        fixture.service().settings().accessTokenLifetime = std::chrono::hours(24 * 365 * 10);
    }

    // Registration comes first because the name is saved with the new account's token.
    Person person(const QString& name, int offsetMinutes = 480)
    {
        Person p{fixture.registerPhoneAccount(), offsetMinutes};
        fixture.post(QStringLiteral("/me/profile"), QJsonObject{{QStringLiteral("displayName"), name}},
                     p.account.token);
        return p;
    }

    // The service's clock set to this local time of a device at `offsetMinutes`.
    void setLocal(QDate day, QTime time, int offsetMinutes = 480)
    {
        // Qt takes the offset in seconds. 10:00 at 480 is 28800 seconds ahead and becomes 02:00
        // UTC; 20:00 at -300 becomes 01:00 UTC of the next day.
        now = QDateTime(day, time, Qt::OffsetFromUTC, offsetMinutes * 60).toUTC();
    }

    LocalServiceFixture::HttpResult post(const Person& p, const QString& path, const QJsonObject& body)
    {
        // Set before the request because people with different offsets share one fixture.
        fixture.setHeader("X-TZ-Offset", QByteArray::number(p.offsetMinutes));
        return fixture.post(path, body, p.account.token);
    }
    LocalServiceFixture::HttpResult get(const Person& p, const QString& pathAndQuery)
    {
        fixture.setHeader("X-TZ-Offset", QByteArray::number(p.offsetMinutes));
        return fixture.get(pathAndQuery, p.account.token);
    }

    QJsonObject createGoal(const Person& p, const QString& title, bool shared, QJsonObject extra = {})
    {
        // The defaults make a daily goal without times: an empty QJsonValue is sent as JSON null,
        // not left out.
        QJsonObject body{{QStringLiteral("title"), title},
                         {QStringLiteral("icon"), QString()},
                         {QStringLiteral("colorValue"), 0xFF4DABF7LL},
                         {QStringLiteral("freqType"), QStringLiteral("daily")},
                         {QStringLiteral("weekdays"), QJsonArray()},
                         {QStringLiteral("startMinute"), QJsonValue()},
                         {QStringLiteral("endMinute"), QJsonValue()},
                         {QStringLiteral("remindMinute"), QJsonValue()},
                         {QStringLiteral("shared"), shared}};
        // insert replaces an equal key, so the caller's entry wins: an extra of {"remindMinute":
        // 540} replaces the null and leaves the other fields alone.
        for (auto it = extra.begin(); it != extra.end(); ++it) {
            body.insert(it.key(), it.value());
        }
        const auto reply = post(p, QStringLiteral("/checkin/create"), body);
        return reply.json.value(QStringLiteral("goal")).toObject();
    }

    QJsonObject goalReply(const Person& p, const QString& path, const QJsonObject& body)
    {
        const auto reply = post(p, path, body);
        // A refusal does not stop the test here; the log line keeps the reason, which the returned
        // object cannot show.
        if (reply.status != 200)
            qWarning("%s: %d %s", qPrintable(path), reply.status, reply.body.constData());
        return reply.json.value(QStringLiteral("goal")).toObject();
    }
    QJsonObject check(const Person& p, const QString& goalId, QJsonObject extra = {})
    {
        // Put in last, so a goalId already in extra is overwritten.
        extra.insert(QStringLiteral("goalId"), goalId);
        return goalReply(p, QStringLiteral("/checkin/check"), extra);
    }
    QJsonObject join(const Person& p, const QString& code)
    {
        return goalReply(p, QStringLiteral("/checkin/join"), QJsonObject{{QStringLiteral("inviteCode"), code}});
    }

    // The goal as the person's list shows it; empty when it is not listed.
    QJsonObject listed(const Person& p, const QString& goalId)
    {
        // Asks the service anew on each call, so the answer follows the current clock and this
        // person's offset.
        const QJsonArray goals = get(p, QStringLiteral("/checkin/list")).json.value(QStringLiteral("goals")).toArray();
        for (const QJsonValue& goal : goals) {
            if (goal.toObject().value(QStringLiteral("id")).toString() == goalId) {
                return goal.toObject();
            }
        }
        return {};
    }

    // Searches a goal already fetched and sends no request; empty when the user is not a member.
    static QJsonObject memberOf(const QJsonObject& goal, const QString& userId)
    {
        for (const QJsonValue& member : goal.value(QStringLiteral("members")).toArray()) {
            if (member.toObject().value(QStringLiteral("userId")).toString() == userId) {
                return member.toObject();
            }
        }
        return {};
    }
};
