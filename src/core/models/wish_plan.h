#pragma once

#include "wish_plan_parts.h"

#include <QStringList>
#include <QStringView>
#include <array>

// A plan that turns one wish (a LifeGoal) into dated phases and tasks, each carried out by a routine or
// an item the plan created. A syncable record; its one JSON form is stored, backed up and synchronised.
class WishPlan final {
public:
    static constexpr int defaultWeeklyBudgetMinutes = 120;
    static constexpr std::array<QStringView, 26> knownKeys{u"id",
                                                           u"wishId",
                                                           u"version",
                                                           u"status",
                                                           u"startDate",
                                                           u"targetDate",
                                                           u"weeklyBudgetMinutes",
                                                           u"preferredSlots",
                                                           u"answers",
                                                           u"summary",
                                                           u"phases",
                                                           u"tasks",
                                                           u"progress",
                                                           u"autoAdjust",
                                                           u"reviewWeekday",
                                                           u"lastReviewAt",
                                                           u"reviewSnoozedUntil",
                                                           u"history",
                                                           u"pauses",
                                                           u"activatedPhase",
                                                           u"feedback",
                                                           u"autoNoticeAt",
                                                           u"deletedAt",
                                                           u"dirty",
                                                           u"createdAt",
                                                           u"updatedAt"};

    // startDate and targetDate start on the day of createdAt; updatedAt equals createdAt.
    WishPlan(QString id, QString wishId, DateTime createdAt);

    // Fails on a missing or non-text id and on a wrong JSON type in a top-level field; unreadable list
    // elements are dropped.
    static std::optional<WishPlan> fromJson(const QJsonObject& json, QString* error = nullptr);
    QJsonObject toJson() const;

    // The end of the last phase; the target day while the plan has no phases.
    QDate endDate() const;
    bool isActive() const { return !deletedAt && status == WishPlanStatus::active; }
    bool isOpen() const { return !deletedAt && (status == WishPlanStatus::active || status == WishPlanStatus::paused); }
    // The first phase holding the day; outside every phase the first phase before the plan begins and the
    // last one after it or in a gap. None only without phases.
    std::optional<PlanPhase> phaseOn(QDate day) const;
    bool pausedOn(QDate day) const;
    std::optional<PlanTask> taskByKey(QStringView key) const;

    friend bool operator==(const WishPlan&, const WishPlan&) = default;

    QString id;
    QString wishId;
    int version = 1;
    WishPlanStatus status = WishPlanStatus::active;
    QDate startDate;
    QDate targetDate;
    int weeklyBudgetMinutes = defaultWeeklyBudgetMinutes;
    QStringList preferredSlots; // "morning", "noon", "evening", "weekend"
    QList<PlanAnswer> answers;
    QString summary;
    QList<PlanPhase> phases;
    QList<PlanTask> tasks;
    QList<PlanWeek> progress;
    bool autoAdjust = false;
    int reviewWeekday = 7; // 1 = Monday .. 7 = Sunday
    OptDateTime lastReviewAt;
    OptDateTime reviewSnoozedUntil;
    QList<PlanRevision> history; // oldest first
    QList<PlanPause> pauses;
    int activatedPhase = -1;
    QList<PlanFeedback> feedback; // oldest first
    OptDateTime autoNoticeAt;
    OptDateTime deletedAt;
    bool dirty = false;
    QJsonObject extra;
    DateTime createdAt;
    DateTime updatedAt;
};
