#pragma once

#include "checkin.h"

#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

// The read-only views the check-in service computes. Read from its replies, never written or cached.

// The check-ins of one month, per day key.
struct CheckinCalendar {
    QMap<QString, int> days;

    int monthChecks() const;
    int monthDays() const { return int(days.size()); }

    static std::optional<CheckinCalendar> fromJson(const QJsonObject& json, QString* error = nullptr);
};

// One goal with its members' month; fails without a "goal" object.
struct CheckinDetail {
    CheckinGoal goal;
    QString month; // yyyy-MM
    QList<CheckinMember> members;

    static std::optional<CheckinDetail> fromJson(const QJsonObject& json, QString* error = nullptr);
};

struct CheckinGoalStats {
    QString title;
    std::optional<QString> icon;
    qint64 colorValue = 0;
    bool shared = false;
    int currentStreak = 0;
    int bestStreak = 0;
    int totalCount = 0;
    int monthCount = 0;
    CheckinFreq freqType = CheckinFreq::daily;
    QList<int> weekdays;
    std::optional<QString> sinceDay;
    std::optional<QStringList> recentDays; // none when the reply has no list
    QStringList lateDays;

    // Same rule as the goal's: daily, weekly without weekdays, or a listed weekday.
    bool scheduledOn(QDate date) const;

    static std::optional<CheckinGoalStats> fromJson(const QJsonObject& json, QString* error = nullptr);
};

// The achievement statistics over all goals.
struct CheckinStats {
    int checks = 0;
    int daysWithCheck = 0;
    std::optional<QString> firstDay;
    int activeGoals = 0;
    QList<CheckinGoalStats> goals;

    static std::optional<CheckinStats> fromJson(const QJsonObject& json, QString* error = nullptr);
};

// The summary of one calendar year.
struct CheckinAnnual {
    int checks = 0;
    int daysWithCheck = 0;
    int bestStreak = 0;
    std::optional<QString> firstDay;
    std::optional<QString> lastDay;
    QList<int> monthlyDays; // January first
    std::optional<QString> topGoalTitle;
    std::optional<QString> topGoalIcon;
    int topGoalCount = 0;

    // 1 = January; the earlier month on a tie; none when no month has a day.
    std::optional<int> mostActiveMonth() const;

    static std::optional<CheckinAnnual> fromJson(const QJsonObject& json, QString* error = nullptr);
};
