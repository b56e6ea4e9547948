#pragma once

#include "utils/date_time.h"

#include <QCoroTask>

class QWidget;

// The two-step pick of the item forms, starting from `start` (else now): a date from 1 January of last
// year to 1 January five years on, then a time of day (09:00 when that step is cancelled). None when the
// date is cancelled or the calling form is gone before the time step.
QCoro::Task<OptDateTime> pickItemDateTime(QWidget* context, OptDateTime start);
