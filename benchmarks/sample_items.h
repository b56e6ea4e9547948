/*
 * Builds a repeatable list of items: one generator with a fixed seed makes the random choices, so
 * two runs draw the same statuses, parents and tags, while the dates move with the clock.
 */
#pragma once

// A planner's mix of items for the benchmarks: most open, a third done, some sub-tasks, dates spread
// around now, a few tags and deletions.
#include "models/item.h"
#include "utils/clock.h"

#include <QList>
#include <random>

inline QString sampleItemId(int i)
{
    return QStringLiteral("00000000-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0'));
}

inline QList<Item> sampleItems(int count)
{
    // Each draw depends on those before it, so adding or removing one changes the items that
    // follow.
    std::mt19937 random(20250310);
    const DateTime now = clockNow().toLocal();
    const Quadrant quadrants[] = {Quadrant::importantUrgent, Quadrant::importantNotUrgent, Quadrant::notImportantUrgent,
                                  Quadrant::notImportantNotUrgent, Quadrant::unsorted};
    QList<Item> items;
    items.reserve(count);
    for (int i = 0; i < count; ++i) {
        Item item(sampleItemId(i), QStringLiteral("整理第 %1 份会议纪要").arg(i), now.addDays(-60),
                  now.addDays(-int(random() % 60)).addSecs(i % 3600));
        item.quadrant = quadrants[random() % 5];
        const unsigned kind = random() % 10;
        item.status = kind < 3 ? ItemStatus::done : (kind == 3 ? ItemStatus::doing : ItemStatus::todo);
        if (item.status == ItemStatus::done)
            item.completedAt = item.updatedAt;
        // Item 7 gets 6, 5 or 4 as parent: already in the list and never itself a sub-task, so
        // nesting stays one level deep.
        if (i % 4 == 3)
            item.parentId = sampleItemId(i - 1 - int(random() % 3));
        // The cast comes before the subtraction, which would otherwise wrap in unsigned
        // arithmetic; the result lies within 30 days either side of now.
        if (random() % 10 < 3)
            item.scheduledAt = now.addSecs(qint64(random() % (60 * 86400)) - 30 * 86400);
        if (random() % 10 < 4)
            item.deadline = now.addSecs(qint64(random() % (60 * 86400)) - 20 * 86400);
        if (random() % 10 == 0)
            item.note = QStringLiteral("带上上周的数据，和小王核对一下");
        item.order = int(random() % 200);
        if (random() % 5 == 0)
            item.tags = {QStringLiteral("工作")};
        if (random() % 50 == 0)
            item.deletedAt = now.addDays(-3);
        items.append(std::move(item));
    }
    return items;
}
