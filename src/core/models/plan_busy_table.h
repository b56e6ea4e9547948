#pragma once

#include <QMap>
#include <QString>

// Minutes already taken per weekday (1 = Monday .. 7 = Sunday) and part of the day ("morning", "noon",
// "evening"). Only weekdays, slots and minutes: never what the user's items or routines say.
using PlanBusyTable = QMap<int, QMap<QString, int>>;
