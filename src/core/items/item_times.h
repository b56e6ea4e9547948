#pragma once

#include "utils/date_time.h"

#include <QDate>
#include <QString>

// The quick choices of the item forms: today, tomorrow, the day after and the coming weekend.
enum class QuickDay { today, tomorrow, dayAfter, weekend };

// Times as the item forms show them: "3月5日 09:00" (month and day without leading zeros).
QString monthDayTime(const DateTime& time);
// The date of the quick choice counted in calendar days from now's date; the weekend is the coming
// Saturday (today on a Saturday, six days on from a Sunday).
QDate quickDayDate(QuickDay day, const DateTime& now);
// A quick deadline lands at 18:00, a quick schedule at 09:00.
DateTime quickDeadline(QuickDay day, const DateTime& now);
DateTime quickSchedule(QuickDay day, const DateTime& now);
// A day chosen without a time of day is planned at 09:00.
DateTime atNineOn(QDate day);
