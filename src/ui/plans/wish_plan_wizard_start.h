#pragma once

#include "models/life_goal.h"
#include "models/plan_draft.h"
#include "services/wish_plan_replies.h"

#include <QCoroTask>
#include <optional>

class AppState;
class QWidget;

// The one entry into wish planning, from the wish tile and the wish editor: an achieved wish does nothing,
// a wish with an open plan opens that plan, three running plans are refused, a draft kept from earlier is
// offered, then the service is asked whether planning is open before the wizard page opens. After an
// adoption the plan's page opens.
QCoro::Task<void> startWishPlanning(QWidget* context, AppState& state, LifeGoal wish);

// Pushes the wizard on the navigator the calling screen stands in (else the root one) and waits for it.
QCoro::Task<void> _pushWizard(QWidget* context, AppState& state, LifeGoal wish, std::optional<PlanAiStatus> status,
                              std::optional<PendingPlan> pending);
