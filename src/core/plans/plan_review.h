#pragma once

#include "models/item.h"
#include "models/routine.h"
#include "plan_snapshot.h"

#include <QList>
#include <QString>
#include <optional>

// lighten, replan, advance and wrapUp call for action; cheer and steady only report.
enum class PlanAdviceKind { wrapUp, advance, replan, lighten, cheer, steady };

struct PlanAdvice {
    PlanAdviceKind kind = PlanAdviceKind::steady;
    QString headline;
    QStringList reasons;

    bool callsForAction() const
    {
        return kind == PlanAdviceKind::lighten || kind == PlanAdviceKind::replan || kind == PlanAdviceKind::advance ||
               kind == PlanAdviceKind::wrapUp;
    }
};

enum class PlanChangeKind { fewerDays, shorter, retime, postpone };

// One proposed adjustment of one task: the complete replacement routine (fewerDays, shorter, retime) or
// item (postpone), and the line shown to the user and written into the revision summary.
struct PlanChange {
    QString taskKey;
    PlanChangeKind kind = PlanChangeKind::fewerDays;
    QString line;
    std::optional<Routine> routine;
    std::optional<Item> item;
    std::optional<int> minutes; // shorter only: the task's new minutes each time
};

struct PlanReview {
    PlanSnapshot snapshot;
    PlanAdvice advice;
    QList<PlanChange> changes;
    bool weekly = false; // the weekly review was due (false for an event review or a forced one not due)
};
