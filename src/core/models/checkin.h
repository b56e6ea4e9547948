#pragma once

#include "enum_names.h"
#include "utils/date_time.h"

#include <QDate>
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

    friend bool operator==(const CheckinDayRecord&, const CheckinDayRecord&) = default;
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

    friend bool operator==(const CheckinMember&, const CheckinMember&) = default;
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

    // Due on the date: daily goals always, weekly goals on their weekdays (every day when none are set).
    bool scheduledOn(QDate date) const;
    // Where the time (now when absent) stands against the window, both ends inclusive, in logical-day minutes.
    CheckinWindowState windowState(const OptDateTime& at = std::nullopt) const;
    // Order of unchecked goals in lists: checkable now first, then missed, then not yet open.
    int pendingRank() const;
    QString freqText() const; // "每天", "每周" or "周一、三、五"
    // HH:MM of a minute of the day; 1440 and more give hours of 24 and more.
    static QString _minuteText(int minute);
    std::optional<QString> windowStartText() const;
    std::optional<QString> windowText() const; // "08:00 - 09:00"
    std::optional<QString> remindText() const;
    bool isOwner() const;
    int todayMemberDoneCount() const;
    bool allMembersDoneToday() const;
    // The two members who checked in last today, latest first.
    QList<CheckinMember> recentCheckins() const;

    // The goal at the start of a new logical day; the counts wait for the service's next list.
    CheckinGoal withDayRollover(QDate day) const;
    // The goal after the user checked in at the local time, before the service has confirmed it.
    CheckinGoal withLocalCheck(const DateTime& at, const QString& userId, const std::optional<QString>& note) const;
    // The goal after the user took today's check-in back.
    CheckinGoal withLocalUncheck(const QString& userId) const;

    friend bool operator==(const CheckinGoal&, const CheckinGoal&) = default;
};

// The line shown when every member of a circle has kept it up for a milestone number of days; none otherwise.
std::optional<QString> circleMilestoneText(int days);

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
