#pragma once

#include "models/checkin_prefs.h"

#include <QDate>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

struct CheckinGoal;
struct CheckinMember;

// What the check-in posters draw, worked out from their inputs. "Today" here is the clock's calendar date,
// not the logical day: a poster is dated like a photo.

// The lead figure of the personal poster.
struct PosterDays {
    QString unitLabel;
    int number = 0;
    std::optional<QString> subLine;
    friend bool operator==(const PosterDays&, const PosterDays&) = default;
};

PosterDays posterDaysOf(const CheckinGoal& goal, CheckinDaysStyle style);

// The month a poster shows.
struct PosterMonth {
    int year = 0;
    int month = 0;
    int daysInMonth = 0;
    std::optional<int> todayDay; // only when the month is today's
    friend bool operator==(const PosterMonth&, const PosterMonth&) = default;
};

// From a "yyyy-MM" text; a part that cannot be read is today's year or month.
PosterMonth posterMonthOf(const QString& month, QDate today);

// The days of the month with a check-in, each once: the number after the first 8 characters of each entry
// of 10 characters or more. Year and month of the entries are not compared.
QSet<int> posterMarkedDays(const QStringList& monthDays);

// The members by streak (absent counts as 0), then by their number of month days, both high to low; the
// first `limit` of them.
QList<CheckinMember> circlePosterRanking(const QList<CheckinMember>& members, int limit = 8);
