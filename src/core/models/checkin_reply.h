#pragma once

#include "checkin.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// One check-in of a day as the day view lists it. The service's "goalId" is checked but not kept.
struct CheckinDayEntry {
    QString title;
    std::optional<QString> icon;
    qint64 colorValue = 0;
    std::optional<QString> at; // HH:MM
    std::optional<QString> note;
    bool late = false;

    static std::optional<CheckinDayEntry> fromJson(const QJsonObject& json, QString* error = nullptr);
};

// A reminder a partner sent to the user.
struct CheckinNudge {
    qint64 id = 0;
    QString goalTitle;
    QString fromName = QStringLiteral("伙伴");

    static std::optional<CheckinNudge> fromJson(const QJsonObject& json, QString* error = nullptr);
};

// The reply of the goal list. A goal or nudge with a wrong type fails the whole reply.
struct CheckinListSnapshot {
    QList<CheckinGoal> goals;
    QList<CheckinNudge> pendingNudges;
    std::optional<QString> serverDay;
    std::optional<int> dayStartMinute;
    std::optional<int> dayStartSetting;

    static std::optional<CheckinListSnapshot> fromJson(const QJsonObject& json, QString* error = nullptr);
};
