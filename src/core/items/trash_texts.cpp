/*
 * Composes the lines of a trash row and picks or counts entries. The age in calendar days is the
 * shared basis: the deletion phrase and the clean-up countdown both derive from it, and the
 * subtitle joins them with the kind. Counting entries past a period works on exact moments
 * instead, so its answer can differ from the displayed age by part of a day.
 */
#include "trash_texts.h"

namespace {

QDate localDateTrashTexts(const DateTime& time)
{
    // A UTC moment must become local before its date is taken: 23:30 UTC is already the next day
    // at UTC+8.
    return time.isUtc() ? time.toLocal().date() : time.date();
}

} // namespace

namespace TrashTexts {

QString kindLabel(TrashKind kind)
{
    switch (kind) {
    case TrashKind::item:
        return QStringLiteral("事项");
    case TrashKind::routine:
        return QStringLiteral("例行");
    case TrashKind::specialDay:
        return QStringLiteral("日子");
    case TrashKind::lifeGoal:
        return QStringLiteral("愿望");
    case TrashKind::inspiration:
        return QStringLiteral("灵感");
    }
    return {};
}

QString autoCleanLabel(std::optional<int> days)
{
    // An empty optional equals no number, so it passes all three tests and ends at 从不.
    if (days == 30)
        return QStringLiteral("30 天");
    if (days == 90)
        return QStringLiteral("90 天");
    if (days == 365)
        return QStringLiteral("1 年");
    return QStringLiteral("从不");
}

int ageDays(const DateTime& deletedAt, QDate today)
{
    // A missing deletion time counts as age 0, which the deletion phrase shows as today.
    if (deletedAt.isNull())
        return 0;
    return int(localDateTrashTexts(deletedAt).daysTo(today));
}

QString deletedText(const DateTime& deletedAt, QDate today)
{
    const int age = ageDays(deletedAt, today);
    // Below 1 also covers a negative age, when the deletion's date lies after today.
    if (age < 1)
        return QStringLiteral("今天删除");
    if (age == 1)
        return QStringLiteral("昨天删除");
    if (age < 30)
        return QString::number(age) + QStringLiteral(" 天前删除");
    const QDate day = localDateTrashTexts(deletedAt);
    const QString date = day.year() == today.year()
                             ? QStringLiteral("%1月%2日").arg(day.month()).arg(day.day())
                             : QStringLiteral("%1年%2月%3日").arg(day.year()).arg(day.month()).arg(day.day());
    return date + QStringLiteral("删除");
}

QString cleanupText(const DateTime& deletedAt, QDate today, int periodDays)
{
    // With a period of 30, age 10 leaves 20 days; age 29 leaves 1 and reads as tomorrow, and so
    // does an entry already overdue.
    const int remaining = periodDays - ageDays(deletedAt, today);
    if (remaining > 1)
        return QString::number(remaining) + QStringLiteral(" 天后清理");
    return QStringLiteral("明天清理");
}

QString subtitle(const TrashEntry& entry, QDate today, std::optional<int> autoCleanDays)
{
    QStringList parts{kindLabel(entry.kind)};
    // The entry's own id is among the ids, hence the minus one: three ids mean two sub-items.
    // Sub-items take precedence over naming the parent.
    if (entry.ids.size() > 1)
        parts.append(QStringLiteral("含 ") + QString::number(entry.ids.size() - 1) + QStringLiteral(" 个子事项"));
    else if (entry.parentTitle)
        parts.append(QStringLiteral("来自「") + *entry.parentTitle + QStringLiteral("」"));
    parts.append(deletedText(entry.deletedAt, today));
    if (autoCleanDays)
        parts.append(cleanupText(entry.deletedAt, today, *autoCleanDays));
    return parts.join(QStringLiteral(" · "));
}

QList<TrashEntry> filter(const QList<TrashEntry>& entries, std::optional<TrashKind> kind, const QString& query)
{
    const QString needle = query.trimmed().toLower();
    QList<TrashEntry> out;
    for (const TrashEntry& entry : entries) {
        if (kind && entry.kind != *kind)
            continue;
        if (!needle.isEmpty() && !entry.title.contains(needle, Qt::CaseInsensitive))
            continue;
        out.append(entry);
    }
    return out;
}

int countOlderThan(const QList<TrashEntry>& entries, const DateTime& now, int periodDays)
{
    // The period is widened to 64 bits before the multiplication, so a large one cannot overflow
    // int.
    const DateTime limit = now.addHours(-qint64(periodDays) * 24);
    int count = 0;
    for (const TrashEntry& entry : entries) {
        // Strictly earlier: an entry deleted exactly one period ago is not counted yet.
        if (entry.deletedAt < limit)
            ++count;
    }
    return count;
}

} // namespace TrashTexts
