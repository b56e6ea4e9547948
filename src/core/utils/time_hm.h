#pragma once

#include "date_time.h"

#include <QString>

// The hour and minute of a time, both zero-filled on the 24-hour clock: "09:05". The day timeline, the focus
// session editor and the focus statistics write times of day this way.
QString formatHm(const DateTime& time);
