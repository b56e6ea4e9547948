#pragma once

// The rules of focus sessions: statistics, formats, drafts and the goals a session can count for.

#include "models/enum_names.h"
#include "models/enums.h"
#include "models/focus_target.h"
#include "utils/date_time.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QString>
#include <functional>
#include <optional>

class FocusSession;

// Statistics over the visible focus sessions. A session counts wholly, with all its minutes, in the logical
// day of its end; days, weeks, months and years are bounded on logical days. Pure functions, UI thread.

enum class FocusPeriod { day, week, month, year };

// Where a session's time went, in display order.
enum class FocusShareKind {
    importantUrgent,
    importantNotUrgent,
    notImportantUrgent,
    notImportantNotUrgent,
    unsorted, // an item whose quadrant is unsorted or unknown
    checkin,
    none, // no target
};

template <> struct EnumNames<FocusPeriod> {
    static constexpr std::array names{u"day", u"week", u"month", u"year"};
};

template <> struct EnumNames<FocusShareKind> {
    static constexpr std::array names{u"importantUrgent",
                                      u"importantNotUrgent",
                                      u"notImportantUrgent",
                                      u"notImportantNotUrgent",
                                      u"unsorted",
                                      u"checkin",
                                      u"none"};
};

struct FocusShareKindInfo final {
    FocusShareKindInfo() = delete;
    static QString label(FocusShareKind kind);
};

struct FocusTotals {
    int count = 0; // sessions of 0 minutes included
    int minutes = 0;
    friend bool operator==(const FocusTotals&, const FocusTotals&) = default;
};

// One target's share of the time.
struct FocusBucket {
    QString key;
    QString title;                       // as the target was named in its session that ended last
    std::optional<FocusTargetKind> kind; // none for the key "none"
    int minutes = 0;
    int count = 0;
    friend bool operator==(const FocusBucket&, const FocusBucket&) = default;
};

struct FocusPosterData {
    QString periodLabel;
    int minutes = 0;
    int count = 0;
    int activeDays = 0;            // logical dates holding the end of a session
    QList<FocusBucket> topTargets; // at most 3
    std::optional<QString> quadrantLine;
};

// Half open: a session lies in it when start <= completedAt < end.
struct FocusPeriodRange {
    DateTime start;
    DateTime end;
};

// An item id to that item's quadrant, none for items that are gone.
using FocusQuadrantLookup = std::function<std::optional<Quadrant>(const QString& itemId)>;

FocusPeriodRange focusPeriodRange(FocusPeriod period, QDate anchor);
// Month and year steps land on the first day.
QDate shiftFocusPeriod(FocusPeriod period, QDate anchor, int n);
// A later period counts as current too.
bool isCurrentFocusPeriod(FocusPeriod period, QDate anchor, QDate today);
QString focusPeriodLabel(FocusPeriod period, QDate anchor, QDate today);

QList<FocusSession> focusSessionsBetween(const QList<FocusSession>& sessions, const DateTime& start,
                                         const DateTime& end);
// The sessions of the logical day, by start time.
QList<FocusSession> focusSessionsOnDay(const QList<FocusSession>& sessions, QDate day);
FocusTotals focusTotalsOf(const QList<FocusSession>& sessions);
// Minutes per day from the first session's day to today, days without focus counted.
int focusDailyAverage(const QList<FocusSession>& sessions, QDate today);
// One entry per day of the month that holds the date.
QList<int> focusDailyMinutesInMonth(const QList<FocusSession>& sessions, QDate month);

QString focusTargetKeyOf(const FocusSession& session);
// Sorted by minutes, then count, both descending.
QList<FocusBucket> focusByTarget(const QList<FocusSession>& sessions);
// The session's own quadrant snapshot wins over the item's present quadrant.
FocusShareKind focusShareKindOf(const FocusSession& session, const FocusQuadrantLookup& lookup);
// Only kinds with a positive sum are present.
QMap<FocusShareKind, int> focusByQuadrant(const QList<FocusSession>& sessions, const FocusQuadrantLookup& lookup);
QString focusQuadrantInsight(const QMap<FocusShareKind, int>& minutesByKind);
FocusPosterData focusPosterData(const QList<FocusSession>& sessions, FocusPeriod period, QDate anchor, QDate today,
                                const FocusQuadrantLookup& lookup);

// The first session other than excludeId whose span overlaps [start, end); spans that only touch do not.
std::optional<FocusSession> overlappingFocusSession(const QList<FocusSession>& sessions, const DateTime& start,
                                                    const DateTime& end,
                                                    const std::optional<QString>& excludeId = std::nullopt);
