#pragma once

#include "models/wish_plan.h"
#include "services/wish_plan_api.h"

#include <QDate>
#include <optional>

// A wish's age deadline ("35 岁前") is the birthday in the target year, and no request to the planning service
// carries the birthday. A plan kept to that day is sent with every date on it moved to the birthday-free date
// (WishPlanWizardRules::birthdayFreeTarget, counted from today), and what the reply plans to that date is
// carried back to the plan's own. Any other plan is sent and taken back as it is.
namespace BirthdayFreeRequest {

// The target date the planning service is told for a plan: birthday-free when the plan's target is the wish's
// age deadline (`ageDeadline`, none for a wish without a target age or a user without a birth date).
QDate sentTarget(QDate planTarget, const std::optional<QDate>& ageDeadline, QDate today);

// The plan and the request as the adjust call carries them, sent to `sent` in place of the plan's target: the
// target, the phase days and the task dates on it move there (a phase never ending before it starts), the
// summary's leading "N 天" follows, and so do the days overdue of a milestone that fell due on it.
struct AdjustCall {
    WishPlan plan;
    PlanAdjustRequest request;
};
AdjustCall sentAdjust(const WishPlan& plan, const PlanAdjustRequest& request, QDate sent);

// The reply as the plan takes it: a target the reply kept at `sent` is the plan's own `target` again, and the
// draft reaches it (WishPlanWizardRules::reachingTarget). A reply that moved the target elsewhere is kept.
PlanAdjustResult reachingPlanTarget(const PlanAdjustResult& reply, QDate target, QDate sent);

} // namespace BirthdayFreeRequest
