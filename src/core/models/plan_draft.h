#pragma once

#include "enums.h"
#include "wish_plan_parts.h"

#include <QStringList>
#include <QTime>

// One task of a plan proposal and how it should be carried out: a routine with its recurrence and time,
// or an item with an optional date.
struct PlanDraftTask {
    QString key;
    PlanTaskKind kind = PlanTaskKind::item;
    int phase = 0;
    QString title;
    int minutes = 0; // per occurrence
    RecurrenceType recurrence = RecurrenceType::weekly;
    QList<int> weekdays; // 1..7, duplicates kept
    int monthDay = 1;    // 1..31
    QTime time{20, 0};
    std::optional<QDate> date;
    bool milestone = false;

    static std::optional<PlanDraftTask> fromJson(const QJsonObject& json, QString* error = nullptr);
    QJsonObject toJson() const;

    // Minutes a week the task asks for: items none, a monthly routine a quarter of its minutes rounded up.
    int weeklyMinutes() const;
    PlanDraftTask withKey(QString newKey) const;

    friend bool operator==(const PlanDraftTask&, const PlanDraftTask&) = default;
};

// A plan proposal from the service: valid only with at least one readable phase and one readable task.
struct PlanDraft {
    QString summary;
    QList<PlanPhase> phases;
    QList<PlanDraftTask> tasks;

    static std::optional<PlanDraft> fromJson(const QJsonObject& json, QString* error = nullptr);
    QJsonObject toJson() const;

    // The busiest phase's weekly minutes; 0 without phases.
    int weeklyMinutesPeak() const;
    // Phases and dated tasks moved by that many calendar days.
    PlanDraft shifted(int days) const;

    friend bool operator==(const PlanDraft&, const PlanDraft&) = default;
};

// A generated draft the user has not adopted yet, kept on the device per wish.
struct PendingPlan {
    QString wishId;
    PlanDraft draft;
    QDate startDate;
    QDate targetDate;
    int weeklyBudgetMinutes = 120;
    QStringList preferredSlots;
    QList<PlanAnswer> answers;
    DateTime savedAt;
    int shiftedDays = 0; // not stored

    // Nothing when the value is not an object or a required field is missing or unreadable.
    static std::optional<PendingPlan> fromJson(const QJsonValue& value, QString* error = nullptr);
    QJsonObject toJson() const;

    // A plan that would start before the day is moved forward by whole calendar days to start on it (so a
    // change of daylight-saving time never loses a day); a later start is kept as it is.
    PendingPlan startingOn(QDate day) const;

    friend bool operator==(const PendingPlan&, const PendingPlan&) = default;
};
