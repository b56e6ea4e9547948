/*
 * Turns check-in goals into a compact JSON snapshot, stores it through the bridge in force and
 * asks for the widgets that show it to be redrawn. Then the stored Today object is read back, its
 * check-in share is swapped for the new counts, and it is stored and redrawn in turn. The steps
 * run in that order and the first bridge error ends the push with a warning, so a failed snapshot
 * leaves the Today object alone. Building and patching work on their arguments alone.
 */
#include "home_widget_service.h"

#include "home_widget_bridge.h"
#include "utils/clock.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <cmath>

namespace {

QJsonObject row(const WidgetCheckinGoal& goal)
{
    QJsonObject r{{QStringLiteral("id"), goal.id},
                  {QStringLiteral("t"), goal.title},
                  {QStringLiteral("icon"), goal.icon.trimmed()},
                  {QStringLiteral("c"), goal.colorValue},
                  {QStringLiteral("k"), goal.streak},
                  {QStringLiteral("f"), goal.freqText}};
    // The key is left out when there is no day count, so a reader can tell that from a count of 0.
    if (goal.totalDays)
        r.insert(QStringLiteral("n"), *goal.totalDays);
    return r;
}

// None for a missing key, a value that is not a number, a fraction such as 2.5, or a size beyond
// 9e15. Up to there a double holds whole numbers exactly, so the cast loses nothing.
std::optional<qint64> wholeNumber(const QJsonObject& o, const QString& key)
{
    const QJsonValue v = o.value(key);
    if (!v.isDouble())
        return std::nullopt;
    const double d = v.toDouble();
    if (std::floor(d) != d || std::abs(d) > 9e15)
        return std::nullopt;
    return static_cast<qint64>(d);
}

// The day starts dayStartMinute after midnight: with 240, 03:30 on 2 May goes back to 23:30 and
// still counts as 1 May.
QDate logicalDate(const DateTime& now, int dayStartMinute)
{
    return now.addMinutes(-dayStartMinute).date();
}

} // namespace

QJsonObject HomeWidgetService::buildCheckinSnapshot(const QList<WidgetCheckinGoal>& goals, const DateTime& now,
                                                    const QString& daysStyle, int dayStartMinute)
{
    QJsonArray pending;
    QJsonArray doneRows;
    QJsonArray restRows;
    int total = 0;
    int done = 0;
    int pendingCount = 0;
    for (const WidgetCheckinGoal& goal : goals) {
        // Goals resting today stay out of total, done and pendingCount, though they still make
        // hasGoals true.
        if (!goal.scheduledToday) {
            if (restRows.size() < kMaxRestRows)
                restRows.append(row(goal));
            continue;
        }
        ++total;
        if (goal.checkedToday) {
            ++done;
            if (doneRows.size() < kMaxDoneRows) {
                QJsonObject r = row(goal);
                r.insert(QStringLiteral("at"), goal.checkedAt.value_or(QString()));
                doneRows.append(r);
            }
        } else {
            // Counted before the cap: 25 open goals give 20 rows and a pendingCount of 25.
            ++pendingCount;
            if (pending.size() < kMaxPendingRows) {
                QJsonObject r = row(goal);
                // A time span is written whole or not at all; a start without an end is dropped.
                if (goal.startMinute && goal.endMinute) {
                    r.insert(QStringLiteral("s"), *goal.startMinute);
                    r.insert(QStringLiteral("e"), *goal.endMinute);
                }
                pending.append(r);
            }
        }
    }
    return {{QStringLiteral("date"), logicalDate(now, dayStartMinute).toString(QStringLiteral("yyyy-MM-dd"))},
            {QStringLiteral("dayStart"), dayStartMinute},
            {QStringLiteral("daysStyle"), daysStyle},
            {QStringLiteral("hasGoals"), !goals.isEmpty()},
            {QStringLiteral("total"), total},
            {QStringLiteral("done"), done},
            {QStringLiteral("pending"), pending},
            {QStringLiteral("pendingCount"), pendingCount},
            {QStringLiteral("doneRows"), doneRows},
            {QStringLiteral("restRows"), restRows}};
}

std::optional<QJsonObject> HomeWidgetService::patchTodayCheckin(const QJsonObject& today, int done, int total,
                                                                const QString& dateKey)
{
    // The type is checked too, as toString() gives an empty text for a missing date, which would
    // equal an empty dateKey.
    if (today.value(QStringLiteral("date")).toString() != dateKey || !today.value(QStringLiteral("date")).isString())
        return std::nullopt;
    const auto ckDone = wholeNumber(today, QStringLiteral("ckDone"));
    const auto ckTotal = wholeNumber(today, QStringLiteral("ckTotal"));
    const auto oldDone = wholeNumber(today, QStringLiteral("done"));
    const auto oldTotal = wholeNumber(today, QStringLiteral("total"));
    if (!ckDone || !ckTotal || !oldDone || !oldTotal)
        return std::nullopt;
    if (*ckDone == done && *ckTotal == total)
        return std::nullopt;

    QJsonObject patched = today;
    // done and total may count more than check-ins; ckDone and ckTotal record the check-in share
    // within them. Only that share is exchanged: done 5 with ckDone 2 becomes 6 when 3 are now
    // done. Storing the new share below keeps the next patch from adding it twice.
    patched.insert(QStringLiteral("done"), *oldDone + done - *ckDone);
    patched.insert(QStringLiteral("total"), *oldTotal + total - *ckTotal);
    patched.insert(QStringLiteral("ckDone"), done);
    patched.insert(QStringLiteral("ckTotal"), total);
    if (total - done >= 1)
        patched.insert(QStringLiteral("checkinPending"), total - done);
    else
        patched.remove(QStringLiteral("checkinPending"));
    return patched;
}

void HomeWidgetService::pushCheckinSnapshot(const QList<WidgetCheckinGoal>& goals, int todayDone, int todayTotal,
                                            const std::optional<QString>& daysStyle, int dayStartMinute)
{
    HomeWidgetBridge& bridge = HomeWidgetBridge::current();
    const auto fail = [](const QString& error) {
        qWarning().noquote() << QStringLiteral("小部件后台快照回写失败：") + error;
    };
    // Read once, so that the snapshot and the Today comparison use the same day even when the push
    // runs across the day's start.
    const DateTime now = clockNow();
    const QJsonObject snapshot =
        buildCheckinSnapshot(goals, now, daysStyle.value_or(QStringLiteral("kept")), dayStartMinute);
    if (const PlatformError error = bridge.saveData(
            QStringLiteral("checkin_data"), QString::fromUtf8(QJsonDocument(snapshot).toJson(QJsonDocument::Compact))))
        return fail(*error);
    for (const char* widget : {"CheckinWidgetProvider", "CheckinHabitsWidgetProvider", "HabitSingleWidgetProvider"}) {
        if (const PlatformError error = bridge.updateWidget(QString::fromLatin1(widget)))
            return fail(*error);
    }

    QString todayText;
    if (const PlatformError error = bridge.readData(QStringLiteral("today_data"), todayText))
        return fail(*error);
    const QJsonDocument todayDoc = QJsonDocument::fromJson(todayText.toUtf8());
    // Nothing stored, or text that does not parse to an object, ends the push quietly: a Today
    // object is only patched here, never created.
    if (todayText.isEmpty() || !todayDoc.isObject())
        return;
    const QString dateKey = logicalDate(now, dayStartMinute).toString(QStringLiteral("yyyy-MM-dd"));
    const auto patched = patchTodayCheckin(todayDoc.object(), todayDone, todayTotal, dateKey);
    if (!patched)
        return;
    if (const PlatformError error = bridge.saveData(
            QStringLiteral("today_data"), QString::fromUtf8(QJsonDocument(*patched).toJson(QJsonDocument::Compact))))
        return fail(*error);
    if (const PlatformError error = bridge.updateWidget(QStringLiteral("TodayWidgetProvider")))
        fail(*error);
}
