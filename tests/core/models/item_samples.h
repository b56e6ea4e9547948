#pragma once

#include "models/item.h"

#include <QString>
#include <random>

// Random items for the tests of the item's JSON text: every field set or left out by turns, texts made of
// the characters JSON writers and readers trip over.

// Text that exercises every escape: quotes, backslashes, control characters, DEL, CJK, line separators,
// a surrogate pair and lone surrogates of both kinds.
inline QString awkwardText(std::mt19937& random)
{
    static const char16_t pieces[][4] = {u"\"", u"\\", u"\n",     u"\t",         u"\x01",   u"\x1f",   u"\x7f", u"/",
                                         u"中", u"é",  u"\u2028", u"\U0001F600", u"\xd800", u"\xdc00", u"a"};
    QString out;
    const int length = int(random() % 12);
    for (int i = 0; i < length; ++i)
        out += QString::fromUtf16(pieces[random() % std::size(pieces)]);
    return out;
}

inline Item sampleItem(std::mt19937& random, int i)
{
    const DateTime at = DateTime::local(QDate(2025, 3, 1), QTime(9, 0)).addSecs(qint64(random() % 1'000'000));
    Item item(QStringLiteral("id-%1").arg(i) + awkwardText(random), awkwardText(random), at, at.addSecs(60));
    if (random() % 2)
        item.note = awkwardText(random);
    if (random() % 2)
        item.deadline = at.addDays(2);
    if (random() % 3 == 0)
        item.deadline = DateTime::parse(u"2025-03-01T01:30:00.000123Z");
    item.quadrant = Quadrant(random() % 5);
    if (random() % 2)
        item.parentId = QStringLiteral("p-%1").arg(i);
    item.status = ItemStatus(random() % 3);
    if (random() % 3 == 0)
        item.remindAt = at.addSecs(-600);
    if (random() % 3 == 0)
        item.remindAnchor = random() % 2 ? Item::anchorSchedule : Item::anchorDeadline;
    item.remindLeadMinutes = int(random() % 200) - 20;
    if (random() % 2)
        item.completedAt = at.addSecs(3600);
    if (random() % 2)
        item.scheduledAt = at.addDays(1);
    item.order = int(random() % 100000) - 50;
    for (int t = int(random() % 3); t > 0; --t)
        item.tags.append(awkwardText(random));
    if (random() % 4 == 0)
        item.planLink = PlanLink(awkwardText(random), QStringLiteral("wish"), int(random() % 4), QStringLiteral("k"),
                                 random() % 2 == 0);
    if (random() % 5 == 0)
        item.deletedAt = at.addDays(3);
    item.dirty = random() % 2;
    return item;
}
