#pragma once

#include <QDate>

// The date n months on (or back) with the same day of the month; a day the target month lacks carries into
// the next month (30 November plus 3 months is 2 March, or 1 March in a leap year), unlike QDate::addMonths,
// which clamps. Invalid for an invalid date or a result outside the years 1 to 9999.
QDate addCalendarMonths(QDate date, qint64 months);
