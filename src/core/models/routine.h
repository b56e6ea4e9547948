#pragma once

#include "enums.h"
#include "plan_link.h"
#include "utils/date_time.h"

#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringView>
#include <array>
#include <optional>

struct RoutineChanges {
    std::optional<QString> title;
    std::optional<RecurrenceType> recurrenceType;
    std::optional<QList<int>> weekdays;
    std::optional<int> monthDay;
    std::optional<int> hour;
    std::optional<int> minute;
    std::optional<int> advanceMinutes;
    std::optional<Quadrant> quadrant;
    std::optional<bool> enabled;
    std::optional<bool> dirty;
    OptDateTime updatedAt;
};

// A recurring task: daily, weekly on weekdays (1 = Monday .. 7 = Sunday) or monthly on a day, at a time
// of day, within an optional active date range. A syncable record owned by the central state.
class Routine final {
public:
    static constexpr std::array<QStringView, 17> knownKeys{
        u"id",       u"title",          u"recurrenceType", u"weekdays",  u"monthDay",   u"hour",
        u"minute",   u"advanceMinutes", u"quadrant",       u"enabled",   u"activeFrom", u"activeUntil",
        u"wishPlan", u"deletedAt",      u"dirty",          u"createdAt", u"updatedAt"};

    // updatedAt starts equal to createdAt.
    Routine(QString id, QString title, RecurrenceType recurrenceType, QList<int> weekdays, int hour, int minute,
            DateTime createdAt);

    static std::optional<Routine> fromJson(const QJsonObject& json, QString* error = nullptr);
    QJsonObject toJson() const;

    // id, activeFrom, activeUntil, planLink, deletedAt, extra and createdAt always come from the source.
    Routine copyWith(const RoutineChanges& changes = {}) const;

    // Each tells about the calendar date of the day given (both bounds of the active range inclusive).
    bool activeOn(QDate day) const;
    bool scheduledOn(QDate day) const;
    bool occursOn(QDate day) const; // enabled and scheduled
    bool activeOn(const DateTime& day) const { return activeOn(day.date()); }
    bool scheduledOn(const DateTime& day) const { return scheduledOn(day.date()); }
    bool occursOn(const DateTime& day) const { return occursOn(day.date()); }

    // The routine's time on a logical day; on the next calendar date when the time of day lies before the
    // day-start minute.
    DateTime occurrenceTime(QDate logicalDay) const;

    QString scheduleSummary() const;
    QString advanceSummary() const;

    QString id;
    QString title;
    RecurrenceType recurrenceType;
    QList<int> weekdays; // 1..7; values outside that range (from foreign JSON) are ignored everywhere
    int monthDay = 1;
    int hour;
    int minute;
    int advanceMinutes = 0;
    Quadrant quadrant = Quadrant::importantNotUrgent;
    bool enabled = true;
    std::optional<QDate> activeFrom;
    std::optional<QDate> activeUntil;
    std::optional<PlanLink> planLink;
    OptDateTime deletedAt;
    bool dirty = false;
    QJsonObject extra;
    DateTime createdAt;
    DateTime updatedAt;
};

// "周一" .. "周日" for 1..7; empty for any other value.
QString weekdayName(int weekday);
