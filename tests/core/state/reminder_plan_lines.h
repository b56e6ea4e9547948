/*
 * Works from keys to numbers: a planned reminder carries a numeric id, so the code derives the
 * number of each key an aliased record may have, then looks the planned ids up in that table. The
 * finished lines are sorted as text, which makes the result independent of the order of planning.
 */
#pragma once

#include "fakes/fake_notification_service.h"

#include <QHash>
#include <QStringList>
#include <algorithm>

// The reminder plan as sorted lines "time kind key | title | body | payload [actions]" in which every record id
// (in keys and payloads) is replaced by a readable alias, so a whole plan can be compared with a written list.
inline QStringList planLines(const FakeNotificationService& notifications, const QHash<QString, QString>& aliases)
{
    QHash<int, QString> keyOf;
    keyOf.insert(NotificationService::idFor(u"daily-digest"), QStringLiteral("daily-digest"));
    for (auto it = aliases.cbegin(); it != aliases.cend(); ++it) {
        const QString& id = it.key();
        const QString& alias = it.value();
        // Derives the number from the real id but stores the alias: id "x1" with alias "A" under
        // rt: and :w3 reads back as "rt:A:w3".
        auto add = [&](const QString& prefix, const QString& suffix) {
            keyOf.insert(NotificationService::idFor(QString(prefix + id + suffix)), prefix + alias + suffix);
        };
        add({}, {});
        add(QStringLiteral("sc:"), {});
        add(QStringLiteral("dl:"), {});
        add(QStringLiteral("planreview:"), {});
        add(QStringLiteral("planauto:"), {});
        add(QStringLiteral("rt:"), QStringLiteral(":d"));
        add(QStringLiteral("rt:"), QStringLiteral(":m"));
        for (int n = 0; n <= 9; ++n)
            add(QStringLiteral("rt:"), QStringLiteral(":w%1").arg(n));
        for (int i = 0; i < 20; ++i)
            add(QStringLiteral("rt:"), QStringLiteral(":o%1").arg(i));
        // The loops bound what can be named; a suffix of :61 here would print as "?" and the
        // number.
        for (int n = -5; n <= 60; ++n)
            add(QStringLiteral("sd:"), QStringLiteral(":%1").arg(n));
    }

    QStringList lines;
    for (const auto& reminder : notifications.plan()) {
        QString kind;
        switch (reminder.kind) {
        case FakeNotificationService::Kind::Once:
            kind = QStringLiteral("once");
            break;
        case FakeNotificationService::Kind::Daily:
            kind = QStringLiteral("daily");
            break;
        case FakeNotificationService::Kind::Weekly:
            kind = QStringLiteral("weekly");
            break;
        }
        QString payload = reminder.payload;
        // Plain substring replacement in hash order, so no id may be part of another id or of an
        // alias.
        for (auto it = aliases.cbegin(); it != aliases.cend(); ++it)
            payload.replace(it.key(), it.value());
        // A reminder without a known key still gets its line, so a missing alias fails the
        // comparison instead of hiding the reminder.
        QString line = reminder.time.toQDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + u' ' + kind +
                       u' ' + keyOf.value(reminder.id, QStringLiteral("?%1").arg(reminder.id)) + u" | " +
                       reminder.title + u" | " + reminder.body + u" | " + payload;
        if (!reminder.actions.isEmpty()) {
            QStringList actions;
            for (const auto& action : reminder.actions)
                actions.append(action.id + u' ' + action.label);
            line += u" [" + actions.join(u", ") + u']';
        }
        lines.append(line);
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}
