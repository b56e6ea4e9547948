#pragma once

#include "models/checkin.h"

#include <QList>

// The goals a focus can be for: the active ones, those still to check in today first, then those checked
// today, then those not due today; the order within each group stays.
QList<CheckinGoal> focusableGoals(const QList<CheckinGoal>& goals);
