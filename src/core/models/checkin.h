#pragma once

#include "enum_names.h"
#include "utils/date_time.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

enum class CheckinFreq { daily, weekly };

enum class CheckinWindowState { none, open, notYet, passed };

template <> struct EnumNames<CheckinFreq> {
    static constexpr std::array names{u"daily", u"weekly"};
};

template <> struct EnumNames<CheckinWindowState> {
    static constexpr std::array names{u"none", u"open", u"notYet", u"passed"};
};

// The check-in records mirror what the check-in service keeps; they are read from its replies and from
// the local cache. Integers are truncated, a key of the wrong JSON type fails the record, absent keys and
// nulls give the defaults.

// One member's check-in of one day; only read, never written.
struct CheckinDayRecord {
    std::optional<QString> at; // HH:MM
    std::optional<QString> note;
    bool late = false;

    static std::optional<CheckinDayRecord> fromJson(const QJsonObject& json, QString* error = nullptr);
};

// One member of a circle with the member's state today.
struct CheckinMember {
    QString userId;
    QString name = QStringLiteral("伙伴");
    std::optional<QString> avatar;
    std::optional<QString> avatarUrl;
    QString role = QStringLiteral("member");
    bool checkedToday = false;
    std::optional<QString> checkedAt; // HH:MM
    bool checkedLate = false;
    std::optional<QString> todayNote;
    std::optional<int> streak;
    QStringList monthDays;                        // day keys of the shown month with a check-in
    QMap<QString, CheckinDayRecord> monthRecords; // never written to the cache
    QMap<QString, int> reactionCounts;            // emoji to count
    std::optional<QString> myReaction;

    static std::optional<CheckinMember> fromJson(const QJsonObject& json, QString* error = nullptr);
    QJsonObject toJson() const;
};

// One check-in goal with the user's state today.
struct CheckinGoal {
    QString id;
    QString title;
    std::optional<QString> icon;
    qint64 colorValue = 0; // ARGB; 0 means the theme's colour
    CheckinFreq freqType = CheckinFreq::daily;
    QList<int> weekdays;            // 1 = Monday .. 7 = Sunday; empty for a weekly goal means every day
    std::optional<int> startMinute; // time window, minutes of the logical day
    std::optional<int> endMinute;
    std::optional<int> remindMinute;
    bool shared = false;
    std::optional<QString> inviteCode;
    QString status = QStringLiteral("active");
    QString role = QStringLiteral("member");
    int memberCount = 1;
    bool scheduledToday = true;
    bool checkedToday = false;
    std::optional<QString> todayNote;
    std::optional<QString> checkedAt; // HH:MM
    bool checkedLate = false;
    int streak = 0;
    std::optional<int> totalDays;
    int circleStreak = 0;
    QList<CheckinMember> members;
    std::optional<QString> updatedAt; // the service's change time, kept as its text

    static std::optional<CheckinGoal> fromJson(const QJsonObject& json, QString* error = nullptr);
    QJsonObject toJson() const;
};

// One check-in waiting in the offline queue.
struct PendingCheckin {
    QString goalId;
    QString day; // yyyy-MM-dd
    DateTime at; // local time of the attempt
    std::optional<QString> note;

    // None (the entry is dropped) without a goal id, a well-formed day key and a readable time.
    static std::optional<PendingCheckin> tryFromJson(const QJsonValue& value);
    QJsonObject toJson() const;
};
