#pragma once

#include "models/trash_entry.h"
#include "utils/date_time.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

// What the trash page writes about its entries. Ages count calendar dates (the date of the deletion to
// today's date), so a clock change for daylight saving never moves an entry by a day.
namespace TrashTexts {

// 事项, 例行, 日子, 愿望, 灵感.
QString kindLabel(TrashKind kind);
// 从不, 30 天, 90 天, 1 年 (none and any other value: 从不).
QString autoCleanLabel(std::optional<int> days);

// Whole calendar days from the deletion's date to today.
int ageDays(const DateTime& deletedAt, QDate today);
// 今天删除, 昨天删除, 5 天前删除, 3月2日删除, 2024年3月2日删除.
QString deletedText(const DateTime& deletedAt, QDate today);
// 20 天后清理, or 明天清理 when at most one day is left.
QString cleanupText(const DateTime& deletedAt, QDate today, int periodDays);
// The row's second line: kind, sub-items or the parent, the deletion, and the clean-up while auto-clean is on.
QString subtitle(const TrashEntry& entry, QDate today, std::optional<int> autoCleanDays);

// The entries of that kind (none: every kind) whose title contains the trimmed query, ignoring case; the
// order stays.
QList<TrashEntry> filter(const QList<TrashEntry>& entries, std::optional<TrashKind> kind, const QString& query);
// How many entries were deleted longer ago than the period (days of 24 hours before now).
int countOlderThan(const QList<TrashEntry>& entries, const DateTime& now, int periodDays);

} // namespace TrashTexts
