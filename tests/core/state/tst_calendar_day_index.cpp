/*
 * Checks the calendar's per-day index against the app state's own day query. Each test adds items
 * through the fixture, then builds the index from the state's visible items and asks it about
 * single days. The index is built after the last change, so the comparison sees the same items on
 * both sides. Days here are calendar days with their edges at midnight.
 */
#include "app_state_fixture.h"
#include "state/calendar_day_index.h"
#include "test_registry.h"

class TstCalendarDayIndex : public QObject {
    Q_OBJECT
private slots:
    // The index answers as the state's own day query does, day by day.
    void scheduledDaysMatchTheState()
    {
        AppStateFixture f;
        f.loadWithoutSamples();
        // Listed out of time order, so a result in the order of adding would fail. The last two
        // entries are one second apart on either side of midnight.
        const QList<std::pair<QString, DateTime>> plan{
            {QStringLiteral("午饭"), AppStateFixture::at(3, 12, 12, 0)},
            {QStringLiteral("早会"), AppStateFixture::at(3, 12, 9, 30)},
            {QStringLiteral("晚跑"), AppStateFixture::at(3, 12, 19, 0)},
            {QStringLiteral("午夜"), AppStateFixture::at(3, 13, 0, 0)},
            {QStringLiteral("前夜"), AppStateFixture::at(3, 12, 23, 59, 59)},
        };
        for (const auto& [title, when] : plan) {
            NewItemFields fields;
            fields.scheduledAt = when;
            f.add(title, fields);
        }
        // A UTC stamp falls on its local date (16:30 UTC is 00:30 the next day in Shanghai).
        NewItemFields utc;
        utc.scheduledAt = DateTime(QDateTime(QDate(2025, 3, 12), QTime(16, 30), Qt::UTC));
        f.add(QStringLiteral("跨时区"), utc);
        // Would come first on the 12th, at 08:00, if deleted items got into the index.
        const Item gone = f.add(QStringLiteral("删掉的"), [] {
            NewItemFields fields;
            fields.scheduledAt = AppStateFixture::at(3, 12, 8, 0);
            return fields;
        }());
        await(f.state->deleteItem(gone.id));

        const CalendarDayIndex index(f.state->items());
        QCOMPARE(titlesOf(index.scheduledOn(QDate(2025, 3, 12))),
                 (QStringList{"早会", "午饭", "晚跑", "前夜"}));
        // The 11th has no items, which checks that both sides agree on an empty day as well.
        for (const QDate day : {QDate(2025, 3, 11), QDate(2025, 3, 12), QDate(2025, 3, 13)}) {
            QCOMPARE(titlesOf(index.scheduledOn(day)), titlesOf(f.state->scheduledOn(day)));
            QCOMPARE(index.scheduledCount(day), int(f.state->scheduledOn(day).size()));
        }
        // Midnight itself opens the 13th, followed by the UTC item at 00:30 local time.
        QCOMPARE(titlesOf(index.scheduledOn(QDate(2025, 3, 13))), (QStringList{"午夜", "跨时区"}));
    }

    void deadlineRingOnlyForItemsNotScheduledThatDay()
    {
        AppStateFixture f;
        f.loadWithoutSamples();
        NewItemFields sameDay;
        sameDay.scheduledAt = AppStateFixture::at(3, 14, 9, 0);
        sameDay.deadline = AppStateFixture::at(3, 14, 18, 0);
        f.add(QStringLiteral("当天排也当天截止"), sameDay);
        NewItemFields elsewhere;
        elsewhere.scheduledAt = AppStateFixture::at(3, 15, 9, 0);
        elsewhere.deadline = AppStateFixture::at(3, 16, 18, 0);
        f.add(QStringLiteral("排在前一天"), elsewhere);
        NewItemFields dueOnly;
        dueOnly.deadline = AppStateFixture::at(3, 17, 23, 59);
        f.add(QStringLiteral("只有截止"), dueOnly);

        const CalendarDayIndex index(f.state->items());
        // Scheduled and due on the same day: the item already shows there, so no ring.
        QVERIFY(!index.hasDeadlineRing(QDate(2025, 3, 14)));
        // The item scheduled on this day is due on the 16th; a ring belongs to the day of the
        // deadline, not to the scheduled one.
        QVERIFY(!index.hasDeadlineRing(QDate(2025, 3, 15)));
        QVERIFY(index.hasDeadlineRing(QDate(2025, 3, 16)));
        QVERIFY(index.hasDeadlineRing(QDate(2025, 3, 17)));
        // An index built from nothing must answer with an empty list.
        QVERIFY(CalendarDayIndex().scheduledOn(QDate(2025, 3, 14)).isEmpty());
    }
};

PLINDO_TEST(TstCalendarDayIndex)
#include "tst_calendar_day_index.moc"
