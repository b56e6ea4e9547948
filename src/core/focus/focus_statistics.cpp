/*
 * Turns a list of focus sessions into figures for a day, week, month or year: totals, shares per
 * target and quadrant, a daily average and poster lines. A period and an anchor date first become
 * a half-open range, sessions are picked by their end, and the picked ones are grouped and summed.
 * The grouping helpers work on pointers into the caller's list, so no session is copied for them.
 * Minutes of sessions are summed in 64 bits, and the totals are capped to int on output. Nothing
 * is kept between calls.
 */
#include "focus_statistics.h"

#include "items/quadrant_info.h"
#include "models/focus_session.h"
#include "utils/logical_day.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {

constexpr qint64 kMicrosPerMinute = 60'000'000;
constexpr qint64 kMicrosPerDay = 1440 * kMicrosPerMinute;

// Year, month and day with the calendar's carries: month 13 is January of the next year, month 0 December of
// the year before, day 0 the last day of the month before.
QDate normalizedDate(qint64 year, qint64 month, qint64 day)
{
    // Counting months from year 0 leaves the carry to one division: month 0 of 2024 gives 24287,
    // so year 2023 and month 12.
    const qint64 months = year * 12 + (month - 1);
    // Integer division truncates toward zero, so a negative count is shifted by 11 first to round
    // down: -1 becomes -12 / 12 = -1, month 12 of year -1.
    const qint64 y = months >= 0 ? months / 12 : (months - 11) / 12;
    const QDate first(int(y), int(months - y * 12 + 1), 1);
    return first.addDays(day - 1);
}

QDate mondayOf(QDate date)
{
    // dayOfWeek runs from 1 for Monday to 7 for Sunday, so a Sunday goes back six days to the
    // Monday that began its week.
    return date.addDays(1 - date.dayOfWeek());
}

// Rounds the quotient down rather than toward zero, so negative values land in the right slot: -7
// by 2 gives -3 with a remainder, hence -4.
qint64 floorDivFocusStatistics(qint64 a, qint64 b)
{
    const qint64 q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// The logical date of a time as a Julian day, computed on the wall clock as LogicalDay::dateOf does.
std::optional<qint64> logicalJulianDay(const DateTime& time)
{
    if (time.isNull())
        return std::nullopt;
    // Moving the clock back by the day-start minute before dividing puts early hours on the
    // previous date: with a start at minute 240, 03:59 counts for the day before and 04:00 for the
    // new one.
    return floorDivFocusStatistics(wallClockKey(time) - LogicalDay::dayStartMinute() * kMicrosPerMinute, kMicrosPerDay);
}

bool inRangeFocusStatistics(qint64 key, qint64 start, qint64 end)
{
    return start <= key && key < end;
}

int roundedHalfAway(double value)
{
    return int(std::lround(value));
}

QString dayLabel(QDate date)
{
    return QStringLiteral("%1/%2").arg(date.month()).arg(date.day());
}

QString bucketTitle(const FocusSession& session)
{
    if (!session.target)
        return QStringLiteral("未指定");
    const QString title = session.target->title.trimmed();
    return title.isEmpty() ? QStringLiteral("（无标题）") : title;
}

bool isQuadrantKind(FocusShareKind kind)
{
    // Relies on the four quadrants being declared first in FocusShareKind; a kind inserted among
    // them would pass as a quadrant.
    return kind <= FocusShareKind::notImportantNotUrgent;
}

// The item-linked total and the quadrant with the most of it (a tie goes to the earlier quadrant).
struct QuadrantShare {
    int total = 0;
    std::optional<FocusShareKind> top;
    int topMinutes = 0;

    // Valid only when top is set: topMinutes is then above 0, and so is the total it is divided
    // by.
    int percent() const { return roundedHalfAway(100.0 * topMinutes / total); }
};

QuadrantShare quadrantShareOf(const QMap<FocusShareKind, int>& minutesByKind)
{
    QuadrantShare share;
    for (auto it = minutesByKind.begin(); it != minutesByKind.end(); ++it) {
        // Check-ins and sessions without a target stay out of the total, unsorted items count: 30
        // minutes importantUrgent, 30 unsorted and 60 check-in give a total of 60 and a top share
        // of 50%.
        if (!isQuadrantKind(it.key()) && it.key() != FocusShareKind::unsorted)
            continue;
        share.total += it.value();
        // QMap iterates in key order, so with the strict comparison a later quadrant wins only
        // with more minutes.
        if (isQuadrantKind(it.key()) && it.value() > 0 && (!share.top || it.value() > share.topMinutes)) {
            share.top = it.key();
            share.topMinutes = it.value();
        }
    }
    return share;
}

// The lookup answers once per item id within one call: many sessions share an item.
class CachedLookup final {
public:
    explicit CachedLookup(const FocusQuadrantLookup& lookup) : m_lookup(lookup) {}

    std::optional<Quadrant> operator()(const QString& id)
    {
        const auto found = m_known.constFind(id);
        if (found != m_known.constEnd())
            return *found;
        // An empty function counts as knowing no quadrant. A miss is stored as well, so an unknown
        // id is not asked for again.
        const std::optional<Quadrant> quadrant = m_lookup ? m_lookup(id) : std::nullopt;
        m_known.insert(id, quadrant);
        return quadrant;
    }

private:
    // Held by reference: the function must outlive this object, so keep instances local to a call.
    const FocusQuadrantLookup& m_lookup;
    QHash<QString, std::optional<Quadrant>> m_known;
};

FocusShareKind shareKindOf(const FocusSession& session, CachedLookup& lookup)
{
    if (!session.target)
        return FocusShareKind::none;
    if (session.target->kind == FocusTargetKind::checkin)
        return FocusShareKind::checkin;
    std::optional<Quadrant> quadrant = session.quadrant;
    // The lookup runs only when the session has no quadrant of its own, so moving an item later
    // does not change records that carry one.
    if (!quadrant && !session.target->id.isEmpty())
        quadrant = lookup(session.target->id);
    if (!quadrant)
        return FocusShareKind::unsorted;
    // The first five share kinds are the quadrants in the same order.
    return FocusShareKind(int(*quadrant));
}

QMap<FocusShareKind, int> byQuadrant(const QList<const FocusSession*>& sessions, const FocusQuadrantLookup& lookup)
{
    CachedLookup cached(lookup);
    // One slot per FocusShareKind value, indexed by the enum; a new kind needs a larger array, or
    // the index runs past the end.
    std::array<qint64, 7> sums{};
    for (const FocusSession* session : sessions) {
        if (session->minutes > 0)
            sums[size_t(shareKindOf(*session, cached))] += session->minutes;
    }
    QMap<FocusShareKind, int> out;
    for (size_t i = 0; i < sums.size(); ++i) {
        if (sums[i] > 0)
            out.insert(FocusShareKind(i), int(std::min<qint64>(sums[i], std::numeric_limits<int>::max())));
    }
    return out;
}

// Gathers the sessions by target key in one pass. Each key remembers its session that ended last,
// because the same target can carry different titles in different sessions and the newest one is
// shown.
QList<FocusBucket> byTarget(const QList<const FocusSession*>& sessions)
{
    struct Acc {
        QString key;
        const FocusSession* latest = nullptr;
        qint64 latestEnd = 0; // wall-clock key of the latest end
        qint64 minutes = 0;
        int count = 0;
    };
    QList<Acc> accs;
    // Maps a key to a position, not a pointer, because accs may move its elements as it grows.
    QHash<QString, qsizetype> indexOfKey;
    for (const FocusSession* session : sessions) {
        QString key = focusTargetKeyOf(*session);
        const qint64 end = wallClockKey(session->completedAt);
        auto found = indexOfKey.constFind(key);
        if (found == indexOfKey.constEnd()) {
            // The hash takes its copy of the key before the key is moved into the new entry, so
            // these two lines must keep their order.
            found = indexOfKey.insert(key, accs.size());
            accs.append({std::move(key), session, end, 0, 0});
        }
        Acc& acc = accs[*found];
        acc.minutes += session->minutes;
        ++acc.count;
        // Strictly later, so among sessions with the same end the first in the list names the
        // bucket.
        if (end > acc.latestEnd) {
            acc.latest = session;
            acc.latestEnd = end;
        }
    }
    QList<FocusBucket> buckets;
    buckets.reserve(accs.size());
    for (const Acc& acc : accs) {
        const auto& target = acc.latest->target;
        buckets.append({acc.key, bucketTitle(*acc.latest),
                        target ? std::optional<FocusTargetKind>(target->kind) : std::nullopt,
                        int(std::min<qint64>(acc.minutes, std::numeric_limits<int>::max())), acc.count});
    }
    // Stable, so buckets equal in minutes and count stay in the order their keys first appeared.
    std::stable_sort(buckets.begin(), buckets.end(), [](const FocusBucket& a, const FocusBucket& b) {
        return a.minutes != b.minutes ? a.minutes > b.minutes : a.count > b.count;
    });
    return buckets;
}

// The pointers hold only while the caller's list is alive and unchanged, so they must not be kept.
QList<const FocusSession*> pointersTo(const QList<FocusSession>& sessions)
{
    QList<const FocusSession*> out;
    out.reserve(sessions.size());
    for (const FocusSession& session : sessions)
        out.append(&session);
    return out;
}

QList<const FocusSession*> pointersBetween(const QList<FocusSession>& sessions, const FocusPeriodRange& range)
{
    // Bounds and ends are compared as wall-clock keys, the same measure logicalJulianDay divides
    // into days, so periods and days are cut on one clock.
    const qint64 start = wallClockKey(range.start);
    const qint64 end = wallClockKey(range.end);
    QList<const FocusSession*> out;
    for (const FocusSession& session : sessions) {
        if (inRangeFocusStatistics(wallClockKey(session.completedAt), start, end))
            out.append(&session);
    }
    return out;
}

} // namespace

QString FocusShareKindInfo::label(FocusShareKind kind)
{
    switch (kind) {
    case FocusShareKind::importantUrgent:
    case FocusShareKind::importantNotUrgent:
    case FocusShareKind::notImportantUrgent:
    case FocusShareKind::notImportantNotUrgent:
        return QuadrantInfo::label(Quadrant(int(kind)));
    case FocusShareKind::unsorted:
        return QStringLiteral("未归类事项");
    case FocusShareKind::checkin:
        return QStringLiteral("打卡习惯");
    case FocusShareKind::none:
        break;
    }
    return QStringLiteral("未指定");
}

FocusPeriodRange focusPeriodRange(FocusPeriod period, QDate anchor)
{
    switch (period) {
    case FocusPeriod::day:
        return {LogicalDay::startOf(anchor), LogicalDay::endOf(anchor)};
    case FocusPeriod::week: {
        const QDate monday = mondayOf(anchor);
        // The end is the start of the next week, so a session ending exactly on that bound falls
        // in the later week and is not counted twice.
        return {LogicalDay::startOf(monday), LogicalDay::startOf(monday.addDays(7))};
    }
    // In December the next month is 13, which normalizedDate carries into January of the following
    // year.
    case FocusPeriod::month:
        return {LogicalDay::startOf(QDate(anchor.year(), anchor.month(), 1)),
                LogicalDay::startOf(normalizedDate(anchor.year(), anchor.month() + 1, 1))};
    case FocusPeriod::year:
        break;
    }
    return {LogicalDay::startOf(QDate(anchor.year(), 1, 1)), LogicalDay::startOf(QDate(anchor.year() + 1, 1, 1))};
}

QDate shiftFocusPeriod(FocusPeriod period, QDate anchor, int n)
{
    switch (period) {
    case FocusPeriod::day:
        return anchor.addDays(n);
    case FocusPeriod::week:
        return anchor.addDays(7 * qint64(n));
    case FocusPeriod::month:
        // Landing on day 1 avoids dates the new month lacks: 31 January plus 1 gives 1 February.
        // Widening to 64 bits keeps a large step from overflowing.
        return normalizedDate(anchor.year(), qint64(anchor.month()) + n, 1);
    case FocusPeriod::year:
        break;
    }
    return normalizedDate(qint64(anchor.year()) + n, 1, 1);
}

bool isCurrentFocusPeriod(FocusPeriod period, QDate anchor, QDate today)
{
    // Comparing the period starts makes all anchors within one period equal, whichever day of it
    // they name.
    return focusPeriodRange(period, anchor).start >= focusPeriodRange(period, today).start;
}

QString focusPeriodLabel(FocusPeriod period, QDate anchor, QDate today)
{
    switch (period) {
    case FocusPeriod::day:
        if (anchor == today)
            return QStringLiteral("今天");
        if (anchor == today.addDays(-1))
            return QStringLiteral("昨天");
        if (anchor.year() == today.year())
            return QStringLiteral("%1月%2日").arg(anchor.month()).arg(anchor.day());
        return QStringLiteral("%1年%2月%3日").arg(anchor.year()).arg(anchor.month()).arg(anchor.day());
    case FocusPeriod::week: {
        const QDate monday = mondayOf(anchor);
        if (monday == mondayOf(today))
            return QStringLiteral("本周");
        if (monday == mondayOf(today).addDays(-7))
            return QStringLiteral("上周");
        return dayLabel(monday) + u" \u2013 " + dayLabel(monday.addDays(6));
    }
    case FocusPeriod::month: {
        if (anchor.year() == today.year() && anchor.month() == today.month())
            return QStringLiteral("本月");
        // In January the month number passed is 0, which normalizedDate turns into December of the
        // year before.
        const QDate previous = normalizedDate(today.year(), today.month() - 1, 1);
        if (anchor.year() == previous.year() && anchor.month() == previous.month())
            return QStringLiteral("上月");
        if (anchor.year() == today.year())
            return QStringLiteral("%1月").arg(anchor.month());
        return QStringLiteral("%1年%2月").arg(anchor.year()).arg(anchor.month());
    }
    case FocusPeriod::year:
        break;
    }
    if (anchor.year() == today.year())
        return QStringLiteral("今年");
    if (anchor.year() + 1 == today.year())
        return QStringLiteral("去年");
    return QStringLiteral("%1年").arg(anchor.year());
}

QList<FocusSession> focusSessionsBetween(const QList<FocusSession>& sessions, const DateTime& start,
                                         const DateTime& end)
{
    QList<FocusSession> out;
    for (const FocusSession* session : pointersBetween(sessions, {start, end}))
        out.append(*session);
    return out;
}

QList<FocusSession> focusSessionsOnDay(const QList<FocusSession>& sessions, QDate day)
{
    // Sessions are picked by their end but ordered by their start, so one begun before this day
    // started can come first.
    QList<FocusSession> out = focusSessionsBetween(sessions, LogicalDay::startOf(day), LogicalDay::endOf(day));
    std::stable_sort(out.begin(), out.end(),
                     [](const FocusSession& a, const FocusSession& b) { return a.startedAt < b.startedAt; });
    return out;
}

FocusTotals focusTotalsOf(const QList<FocusSession>& sessions)
{
    qint64 minutes = 0;
    for (const FocusSession& session : sessions)
        minutes += session.minutes;
    return {int(sessions.size()), int(std::min<qint64>(minutes, std::numeric_limits<int>::max()))};
}

int focusDailyAverage(const QList<FocusSession>& sessions, QDate today)
{
    qint64 sum = 0;
    std::optional<qint64> first;
    for (const FocusSession& session : sessions) {
        sum += session.minutes;
        const auto day = logicalJulianDay(session.completedAt);
        if (day && (!first || *day < *first))
            first = day;
    }
    if (!first || sum == 0)
        return 0;
    // Julian days count calendar dates, so a daylight-saving change never shortens a day.
    const qint64 span = std::max<qint64>(today.toJulianDay() - *first + 1, 1);
    // For example, 100 minutes with a first day three days before today give a span of 4 and an
    // average of 25. A first day after today still gives a span of 1.
    return roundedHalfAway(double(sum) / double(span));
}

QList<int> focusDailyMinutesInMonth(const QList<FocusSession>& sessions, QDate month)
{
    const QDate first(month.year(), month.month(), 1);
    const qint64 firstDay = first.toJulianDay();
    const int days = first.daysInMonth();
    // Index 0 is the first of the month; sessions outside the month are skipped below.
    QList<qint64> sums(days, 0);
    for (const FocusSession& session : sessions) {
        const auto day = logicalJulianDay(session.completedAt);
        if (day && *day >= firstDay && *day - firstDay < days)
            sums[*day - firstDay] += session.minutes;
    }
    QList<int> out;
    out.reserve(days);
    for (qint64 sum : sums)
        out.append(int(std::min<qint64>(sum, std::numeric_limits<int>::max())));
    return out;
}

QString focusTargetKeyOf(const FocusSession& session)
{
    return session.target ? session.target->key() : QStringLiteral("none");
}

QList<FocusBucket> focusByTarget(const QList<FocusSession>& sessions)
{
    return byTarget(pointersTo(sessions));
}

FocusShareKind focusShareKindOf(const FocusSession& session, const FocusQuadrantLookup& lookup)
{
    CachedLookup cached(lookup);
    return shareKindOf(session, cached);
}

QMap<FocusShareKind, int> focusByQuadrant(const QList<FocusSession>& sessions, const FocusQuadrantLookup& lookup)
{
    return byQuadrant(pointersTo(sessions), lookup);
}

QString focusQuadrantInsight(const QMap<FocusShareKind, int>& minutesByKind)
{
    const QuadrantShare share = quadrantShareOf(minutesByKind);
    if (share.total <= 0)
        return QStringLiteral("专注时选一件事项，就能看出时间花在了哪个象限。");
    // There is item time, but all of it is unsorted, so no quadrant can be named.
    if (!share.top)
        return QStringLiteral("这些专注对应的事项还没分象限，去待办里归个类，就能看出时间花在了哪。");
    QString ending;
    switch (*share.top) {
    case FocusShareKind::importantUrgent:
        ending = QStringLiteral("，多半是在救火。试着把事情提前到「重要不紧急」时就处理。");
        break;
    case FocusShareKind::importantNotUrgent:
        ending = QStringLiteral("——这正是最值得投入的地方。");
        break;
    case FocusShareKind::notImportantUrgent:
        ending = QStringLiteral("。这类事可以快速处理，或者交给别人。");
        break;
    // Only notImportantNotUrgent gets here, since top holds a quadrant whenever it is set.
    default:
        ending = QStringLiteral("。想想哪些其实可以不做。");
        break;
    }
    return u"挂了事项的专注里，" + QString::number(share.percent()) + u"% 花在「" +
           FocusShareKindInfo::label(*share.top) + u"」" + ending;
}

FocusPosterData focusPosterData(const QList<FocusSession>& sessions, FocusPeriod period, QDate anchor, QDate today,
                                const FocusQuadrantLookup& lookup)
{
    const QList<const FocusSession*> inPeriod = pointersBetween(sessions, focusPeriodRange(period, anchor));
    FocusPosterData poster;
    poster.periodLabel = focusPeriodLabel(period, anchor, today);
    qint64 minutes = 0;
    QSet<qint64> days;
    for (const FocusSession* session : inPeriod) {
        minutes += session->minutes;
        if (const auto day = logicalJulianDay(session->completedAt))
            days.insert(*day);
    }
    poster.minutes = int(std::min<qint64>(minutes, std::numeric_limits<int>::max()));
    poster.count = int(inPeriod.size());
    poster.activeDays = int(days.size());
    // byTarget has already sorted by minutes, so the first three are the largest; fewer targets
    // give a shorter list.
    poster.topTargets = byTarget(inPeriod).mid(0, 3);
    const QuadrantShare share = quadrantShareOf(byQuadrant(inPeriod, lookup));
    if (share.top)
        poster.quadrantLine =
            QString::number(share.percent()) + u"% 的事项专注花在「" + FocusShareKindInfo::label(*share.top) + u"」";
    return poster;
}

std::optional<FocusSession> overlappingFocusSession(const QList<FocusSession>& sessions, const DateTime& start,
                                                    const DateTime& end, const std::optional<QString>& excludeId)
{
    for (const FocusSession& session : sessions) {
        if (excludeId && session.id == *excludeId)
            continue;
        // Both comparisons are strict: 09:00 to 09:25 and 09:25 to 09:50 only touch and do not
        // match. The result is the first match in list order, not the earliest in time.
        if (session.startedAt < end && start < session.completedAt)
            return session;
    }
    return std::nullopt;
}
