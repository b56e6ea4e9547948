/*
 * Checks what the app state's read queries return and in which order: today's items, quadrants,
 * unscheduled work, calendar days, the completed archive, children, tags and the to-do list. Tests
 * put items directly into the state's list through a small builder, then compare titles, with a
 * fake clock fixing what today means. Two queries cache their results, so one test alternates
 * changes and queries, including a change of time zone. The last test calls the date predicates on
 * items that never enter the state.
 */
#include "app_state_fixture.h"
#include "state/capture_list.h"
#include "test_registry.h"

#include <ctime>

namespace {

// Builds items straight into the state: the queries read nothing else.
struct Items {
    // Held by reference, so a builder must not outlive its fixture.
    AppStateFixture& f;

    // The title doubles as the id, which is what child() and the lookups by id rely on. The
    // returned reference points into the live list and may dangle after the next put, so tests use
    // it at once and reach the newest item again through last().
    Item& put(const QString& title, Quadrant quadrant = Quadrant::unsorted, int order = 0)
    {
        Item item(title, title, f.at(3, 1), f.at(3, 1));
        item.quadrant = quadrant;
        item.order = order;
        AppStateTestAccess::items(*f.state).append(item);
        return AppStateTestAccess::items(*f.state).last();
    }
    // The parent is named by its id, which here equals its title. Nothing checks that such an item
    // exists, and the child lands in the unsorted quadrant whatever its parent's quadrant is.
    Item& child(const QString& title, const QString& parent, int order = 0)
    {
        Item& item = put(title, Quadrant::unsorted, order);
        item.parentId = parent;
        return item;
    }
    // Sets the status together with the completion time. A test that needs a finished item without
    // a completion time has to set the status by hand.
    static void finish(Item& item, const DateTime& at)
    {
        item.status = ItemStatus::done;
        item.completedAt = at;
    }
};

// Runs a block with the machine in another time zone.
struct ZoneGuardAppStateQueries {
    // This initialiser runs before the constructor body, so it captures the zone before TZ is
    // overwritten.
    QByteArray saved = qgetenv("TZ");
    explicit ZoneGuardAppStateQueries(const char* zone)
    {
        qputenv("TZ", zone);
        // Changing the environment variable is not enough: tzset makes the C library read it
        // again.
        tzset();
    }
    // Restores the zone when the scope ends, also when a failing QCOMPARE returns early from the
    // test, so later tests do not run in the wrong zone.
    ~ZoneGuardAppStateQueries()
    {
        qputenv("TZ", saved);
        tzset();
    }
};

} // namespace

class TstAppStateQueries : public QObject {
    Q_OBJECT
private slots:
    void todayMembership()
    {
        AppStateFixture f;
        f.loadWithoutSamples();
        Items s{f};
        // An item in progress belongs to today even without a date.
        s.put(QStringLiteral("进行中")).status = ItemStatus::doing;
        // The schedule alone would put this item on tomorrow, but a deadline in the last second of
        // today brings it in. Either date is enough.
        s.put(QStringLiteral("明天排期今天截止")).scheduledAt = f.at(3, 11, 10);
        AppStateTestAccess::items(*f.state).last().deadline = f.at(3, 10, 23, 59, 59);
        s.put(QStringLiteral("明天排期")).scheduledAt = f.at(3, 11, 10);
        // Midnight at the start of 11 March already belongs to tomorrow, so this item stays out,
        // one second after the deadline above that is let in.
        s.put(QStringLiteral("明天截止")).deadline = f.at(3, 11, 0, 0);
        s.put(QStringLiteral("过期")).deadline = f.at(3, 1, 18);
        s.put(QStringLiteral("昨天排期")).scheduledAt = f.at(3, 9, 20);
        // Finished and deleted items are left out even with a date today, while open items from
        // earlier days stay in until they are dealt with.
        Items::finish(s.put(QStringLiteral("已完成")), f.at(3, 10, 8));
        AppStateTestAccess::items(*f.state).last().scheduledAt = f.at(3, 10, 8);
        s.put(QStringLiteral("已删除")).deadline = f.at(3, 10, 12);
        AppStateTestAccess::items(*f.state).last().deletedAt = f.at(3, 10, 8);
        s.child(QStringLiteral("子任务"), QStringLiteral("过期")).scheduledAt = f.at(3, 10, 15);
        s.put(QStringLiteral("无日期"));

        const QStringList today = titlesOf(f.state->todayItems());
        // Compared as a set because order is the subject of todayOrder.
        QCOMPARE(QSet<QString>(today.begin(), today.end()),
                 (QSet<QString>{QStringLiteral("进行中"), QStringLiteral("明天排期今天截止"), QStringLiteral("过期"),
                                QStringLiteral("昨天排期"), QStringLiteral("子任务")}));
    }

    void todayOrder()
    {
        AppStateFixture f;
        f.loadWithoutSamples();
        Items s{f};
        // Within a quadrant, items sort by key time, and an undated one comes after those with a
        // time.
        s.put(QStringLiteral("无日期进行中"), Quadrant::importantUrgent).status = ItemStatus::doing;
        s.put(QStringLiteral("10点排期"), Quadrant::importantUrgent).scheduledAt = f.at(3, 10, 10);
        s.put(QStringLiteral("9点截止"), Quadrant::importantUrgent).deadline = f.at(3, 10, 9);
        // The schedule is the key time even when the deadline is earlier.
        s.put(QStringLiteral("11点排期8点截止"), Quadrant::importantUrgent).scheduledAt = f.at(3, 10, 11);
        AppStateTestAccess::items(*f.state).last().deadline = f.at(3, 10, 8);
        // Due at 07:00, and the next item at 06:00, yet both come after the 11:00 item: the
        // quadrant is compared before the time, and unsorted comes last.
        s.put(QStringLiteral("不重要"), Quadrant::notImportantUrgent).deadline = f.at(3, 10, 7);
        s.put(QStringLiteral("收集箱"), Quadrant::unsorted).deadline = f.at(3, 10, 6);
        QCOMPARE(titlesOf(f.state->todayItems()),
                 (QStringList{QStringLiteral("9点截止"), QStringLiteral("10点排期"), QStringLiteral("11点排期8点截止"),
                              QStringLiteral("无日期进行中"), QStringLiteral("不重要"), QStringLiteral("收集箱")}));
    }

    void todayFollowsTheDayStart()
    {
        AppStateFixture f;
        f.loadWithoutSamples();
        Items s{f};
        s.put(QStringLiteral("昨晚23点")).scheduledAt = f.at(3, 10, 23);
        s.put(QStringLiteral("今晨0点半")).scheduledAt = f.at(3, 11, 0, 30);
        // The day now starts at 02:00, so at 01:00 on 11 March today is still the 10th. The shift
        // applies to the clock and not to the items: 00:30 on 11 March counts as the 11th and is
        // not listed yet.
        LogicalDay::setDayStartMinute(120);
        f.clock.set(f.at(3, 11, 1));
        QCOMPARE(titlesOf(f.state->todayItems()), QStringList{QStringLiteral("昨晚23点")});
        QVERIFY(AppState::isScheduledToday(f.item(QStringLiteral("昨晚23点"))));
        QVERIFY(!AppState::isPastScheduled(f.item(QStringLiteral("昨晚23点"))));

        // Once the day has started, both belong to today.
        f.clock.set(f.at(3, 11, 2));
        // 02:00 itself already opens the new day. The 23:00 item is now carried over as past its
        // schedule, while the 00:30 item is scheduled for today.
        QCOMPARE(titlesOf(f.state->todayItems()),
                 (QStringList{QStringLiteral("昨晚23点"), QStringLiteral("今晨0点半")}));
        QVERIFY(AppState::isPastScheduled(f.item(QStringLiteral("昨晚23点"))));
        QVERIFY(AppState::isScheduledToday(f.item(QStringLiteral("今晨0点半"))));
    }

    void quadrantsInboxAndTopLevel()
    {
        AppStateFixture f;
        f.loadWithoutSamples();
        Items s{f};
        // Added before "a" but with a higher order, so the expected result shows sorting by order
        // and not by insertion.
        s.put(QStringLiteral("b"), Quadrant::unsorted, 5);
        s.put(QStringLiteral("a"), Quadrant::unsorted, 2);
        // Has the lowest order of the unsorted items, yet it must come last in topLevelItems,
        // because open items precede finished ones. The inbox leaves it out.
        Items::finish(s.put(QStringLiteral("done"), Quadrant::unsorted, 0), f.at(3, 9));
        s.child(QStringLiteral("child"), QStringLiteral("a"));
        s.put(QStringLiteral("u"), Quadrant::importantUrgent, 1);
        s.put(QStringLiteral("gone"), Quadrant::importantUrgent, 0).deletedAt = f.at(3, 9);

        QCOMPARE(titlesOf(f.state->inboxItems()), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
        QCOMPARE(titlesOf(f.state->itemsInQuadrant(Quadrant::importantUrgent)), QStringList{QStringLiteral("u")});
        QVERIFY(f.state->itemsInQuadrant(Quadrant::notImportantUrgent).isEmpty());
        QCOMPARE(titlesOf(f.state->topLevelItems()),
                 (QStringList{QStringLiteral("u"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("done")}));
        QCOMPARE(*f.state->quadrantOfItem(QStringLiteral("u")), Quadrant::importantUrgent);
        // A deleted item is still in the raw list but has no quadrant and cannot be found by id.
        QVERIFY(!f.state->quadrantOfItem(QStringLiteral("gone")));
        QVERIFY(!f.state->itemById(QStringLiteral("gone")));
        // Six records were added and one is deleted. Sub-tasks and finished items count towards
        // the five.
        QCOMPARE(f.state->items().size(), 5);
    }

    void unscheduledLeavesOutProjects()
    {
        AppStateFixture f;
        f.loadWithoutSamples();
        Items s{f};
        // An item with a live sub-task is a project and is left out; its open sub-task is listed
        // instead.
        s.put(QStringLiteral("项目"), Quadrant::importantNotUrgent);
        s.child(QStringLiteral("子任务"), QStringLiteral("项目"));
        s.put(QStringLiteral("空项目"), Quadrant::importantUrgent, 3);
        // The sole sub-task is deleted, so the parent no longer counts as a project and is listed
        // again.
        s.child(QStringLiteral("删掉的子任务"), QStringLiteral("空项目")).deletedAt = f.at(3, 9);
        s.put(QStringLiteral("已排期"), Quadrant::importantUrgent).scheduledAt = f.at(3, 12, 9);
        // The orders 9 and 8 would put these two behind the others in the quadrant. They come
        // first because items with a deadline precede those without, the earlier deadline first.
        s.put(QStringLiteral("晚截止"), Quadrant::importantUrgent, 9).deadline = f.at(3, 20, 9);
        s.put(QStringLiteral("早截止"), Quadrant::importantUrgent, 8).deadline = f.at(3, 15, 9);
        s.put(QStringLiteral("无截止"), Quadrant::importantUrgent, 1);
        Items::finish(s.put(QStringLiteral("完成"), Quadrant::importantUrgent), f.at(3, 9));

        // After the deadlines, order decides: 1 before 3. The sub-task comes last because it is
        // unsorted, not because of its parent's quadrant.
        QCOMPARE(titlesOf(f.state->unscheduledItems()),
                 (QStringList{QStringLiteral("早截止"), QStringLiteral("晚截止"), QStringLiteral("无截止"),
                              QStringLiteral("空项目"), QStringLiteral("子任务")}));
    }

    // Both queries keep their sorted results between changes: each change must reach the next query, whether
    // made through the state's own calls or written straight into the list (as a sync apply does).
    void unscheduledAndCompletedSeeTheNextChange()
    {
        AppStateFixture f;
        f.loadWithoutSamples();
        Items s{f};
        s.put(QStringLiteral("甲"), Quadrant::importantUrgent, 1);
        s.put(QStringLiteral("乙"), Quadrant::importantUrgent, 2);
        s.put(QStringLiteral("丙"), Quadrant::importantUrgent, 3);
        // Changes a copy and hands it to updateItem, so these edits take the state's own path.
        // Other steps below write into the list directly, and both ways must make the cached
        // results stale.
        auto edit = [&f](const QString& id, const std::function<void(Item&)>& change) {
            Item item = f.item(id);
            change(item);
            await(f.state->updateItem(item));
        };
        QCOMPARE(titlesOf(f.state->unscheduledItems()),
                 (QStringList{QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")}));
        // Querying both before the first change fills the caches; without this the next checks
        // could not reveal a stale result.
        QVERIFY(f.state->completedTopLevel().recent.isEmpty());

        await(f.state->setStatus(QStringLiteral("甲"), ItemStatus::done));
        QCOMPARE(titlesOf(f.state->unscheduledItems()), (QStringList{QStringLiteral("乙"), QStringLiteral("丙")}));
        QCOMPARE(titlesOf(f.state->completedTopLevel().recent), QStringList{QStringLiteral("甲")});

        // By order 丙 is behind 乙, 3 against 2; the new deadline moves it to the front.
        edit(QStringLiteral("丙"), [&f](Item& item) { item.deadline = f.at(3, 20, 9); });
        QCOMPARE(titlesOf(f.state->unscheduledItems()), (QStringList{QStringLiteral("丙"), QStringLiteral("乙")}));

        // 丙 becomes a project; 乙, an open sub-task of the finished 甲, keeps 甲 among the recent ones.
        edit(QStringLiteral("乙"), [](Item& item) { item.parentId = QStringLiteral("丙"); });
        QCOMPARE(titlesOf(f.state->unscheduledItems()), QStringList{QStringLiteral("乙")});
        // Written straight into the list, where index 0 is 甲. A hundred days is past the sixty-day
        // limit, and with its open sub-task moved away nothing keeps 甲 among the recent ones.
        AppStateTestAccess::items(*f.state)[0].completedAt = f.clock.now().addDays(-100);
        QCOMPARE(titlesOf(f.state->completedTopLevel().older), QStringList{QStringLiteral("甲")});
        // One move changes both results: 甲 has an open sub-task again and returns to the recent
        // ones, and 丙 has lost its sub-task and is listed as unscheduled.
        edit(QStringLiteral("乙"), [](Item& item) { item.parentId = QStringLiteral("甲"); });
        QCOMPARE(titlesOf(f.state->completedTopLevel().recent), QStringList{QStringLiteral("甲")});
        QCOMPARE(titlesOf(f.state->unscheduledItems()), (QStringList{QStringLiteral("丙"), QStringLiteral("乙")}));

        // A deadline read with "Z" sorts by its local clock time, which moves with the zone.
        AppStateTestAccess::items(*f.state)[1].deadline = *DateTime::parse(u"2025-03-20T02:00:00Z");
        // The local zone is eight hours ahead of UTC, so 乙's deadline reads 10:00 and falls after
        // 丙's 09:00.
        QCOMPARE(titlesOf(f.state->unscheduledItems()), (QStringList{QStringLiteral("丙"), QStringLiteral("乙")}));
        {
            // Under UTC the same deadline reads 02:00 and comes before 09:00. No item changes
            // here, so a cache that watched just the list would return the old order.
            const ZoneGuardAppStateQueries utc("UTC");
            QCOMPARE(titlesOf(f.state->unscheduledItems()), (QStringList{QStringLiteral("乙"), QStringLiteral("丙")}));
        }
        // The guard's scope has ended and the zone is back, so the first order must return, again
        // without any change to an item.
        QCOMPARE(titlesOf(f.state->unscheduledItems()), (QStringList{QStringLiteral("丙"), QStringLiteral("乙")}));
    }

    void calendarDays()
    {
        AppStateFixture f;
        f.loadWithoutSamples();
        Items s{f};
        s.put(QStringLiteral("晚")).scheduledAt = f.at(3, 12, 20);
        // Finished items stay on the calendar, unlike in today's list, and sub-tasks appear beside
        // their parents.
        Items::finish(s.put(QStringLiteral("早-完成")), f.at(3, 9));
        AppStateTestAccess::items(*f.state).last().scheduledAt = f.at(3, 12, 8);
        s.child(QStringLiteral("子"), QStringLiteral("晚")).scheduledAt = f.at(3, 12, 12);
        // Midnight belongs to the day it begins, so this item must not appear on 12 March.
        s.put(QStringLiteral("次日零点")).scheduledAt = f.at(3, 13, 0);
        s.put(QStringLiteral("截止")).deadline = f.at(3, 12, 23, 59, 59);
        // A time read with "Z" counts on its local date: 20:00 UTC is 04:00 the next day here.
        s.put(QStringLiteral("协调时")).deadline = *DateTime::parse(u"2025-03-11T20:00:00Z");

        QCOMPARE(titlesOf(f.state->scheduledOn(QDate(2025, 3, 12))),
                 (QStringList{QStringLiteral("早-完成"), QStringLiteral("子"), QStringLiteral("晚")}));
        // Sorted by local time: 04:00 for the converted deadline, then 23:59:59.
        QCOMPARE(titlesOf(f.state->deadlinesOn(QDate(2025, 3, 12))),
                 (QStringList{QStringLiteral("协调时"), QStringLiteral("截止")}));
        // The deadline's UTC date is 11 March, so a result here would mean the date was taken
        // without converting to local time.
        QVERIFY(f.state->deadlinesOn(QDate(2025, 3, 11)).isEmpty());
    }

    void completedArchive()
    {
        AppStateFixture f;
        f.loadWithoutSamples();
        Items s{f};
        const DateTime now = f.clock.now();
        // Fifty-nine days counts as recent, and exactly sixty is already older.
        Items::finish(s.put(QStringLiteral("59天前")), now.addDays(-59));
        Items::finish(s.put(QStringLiteral("60天前")), now.addDays(-60));
        Items::finish(s.put(QStringLiteral("一年前的项目")), now.addDays(-365));
        // The sub-task finished a week ago keeps its year-old project among the recent ones and
        // also gives the project its place in the order.
        Items::finish(s.child(QStringLiteral("上周的子任务"), QStringLiteral("一年前的项目")), now.addDays(-7));
        Items::finish(s.put(QStringLiteral("还有未完成子任务")), now.addDays(-200));
        // An open sub-task keeps its finished parent recent however long ago the parent was
        // completed.
        s.child(QStringLiteral("未完成"), QStringLiteral("还有未完成子任务"));
        // Without a completion time the last change counts.
        Item& noTime = s.put(QStringLiteral("无完成时间"));
        // finish() is not used because it would fill in the completion time that this case needs
        // to be absent.
        noTime.status = ItemStatus::done;
        noTime.updatedAt = now.addDays(-1);
        s.put(QStringLiteral("未完成顶层"));

        const CompletedItems archive = f.state->completedTopLevel();
        // Newest first: 1 day, 7 days through the sub-task, 59 days, then 200 days. The open
        // sub-task keeps its parent in this list but does not move it up.
        QCOMPARE(titlesOf(archive.recent), (QStringList{QStringLiteral("无完成时间"), QStringLiteral("一年前的项目"),
                                                        QStringLiteral("59天前"), QStringLiteral("还有未完成子任务")}));
        QCOMPARE(titlesOf(archive.older), QStringList{QStringLiteral("60天前")});
    }

    void completedArchiveSurvivesAParentCycle()
    {
        AppStateFixture f;
        f.loadWithoutSamples();
        Items s{f};
        // The chain is a, b, c, then b again. Sub-tasks are found by parent id, so a walk down
        // from "a" would go round b and c for ever unless it remembers what it has visited. The
        // top-level "a" must still be returned, once.
        Items::finish(s.put(QStringLiteral("a")), f.at(3, 1));
        Items::finish(s.child(QStringLiteral("b"), QStringLiteral("a")), f.at(3, 2));
        Items::finish(s.child(QStringLiteral("c"), QStringLiteral("b")), f.at(3, 3));
        // A damaged store: a second record "b" hangs under "c", closing a loop.
        Items::finish(s.child(QStringLiteral("b"), QStringLiteral("c")), f.at(3, 4));
        const CompletedItems archive = f.state->completedTopLevel();
        QCOMPARE(titlesOf(archive.recent), QStringList{QStringLiteral("a")});
        QVERIFY(archive.older.isEmpty());
    }

    void childrenAndProgress()
    {
        AppStateFixture f;
        f.loadWithoutSamples();
        Items s{f};
        s.put(QStringLiteral("p"));
        // Has the lowest order but is expected last: childrenOf lists open children by order
        // first, then the finished ones.
        Items::finish(s.child(QStringLiteral("done"), QStringLiteral("p"), 0), f.at(3, 9));
        s.child(QStringLiteral("second"), QStringLiteral("p"), 2);
        s.child(QStringLiteral("first"), QStringLiteral("p"), 1);
        // Finished, but a child of "first", so it does not count towards the progress of "p".
        Items::finish(s.child(QStringLiteral("grandchild"), QStringLiteral("first")), f.at(3, 9));
        s.child(QStringLiteral("trashed"), QStringLiteral("p")).deletedAt = f.at(3, 9);
        Items::finish(s.put(QStringLiteral("lone done")), f.at(3, 9));

        QCOMPARE(titlesOf(f.state->childrenOf(QStringLiteral("p"))),
                 (QStringList{QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("done")}));
        QVERIFY(f.state->hasChildren(QStringLiteral("p")));
        QVERIFY(!f.state->hasChildren(QStringLiteral("second")));
        // Progress is taken from direct, undeleted children: one of three is done. The trashed
        // child would have made it one of four.
        QCOMPARE(f.state->progressOf(QStringLiteral("p")), 1.0 / 3.0);
        // With children, the item's own status does not matter: "first" is open, yet its one child
        // is done. Without children the status decides, giving 1 or 0, and an unknown id gives 0.
        QCOMPARE(f.state->progressOf(QStringLiteral("first")), 1.0);
        QCOMPARE(f.state->progressOf(QStringLiteral("lone done")), 1.0);
        QCOMPARE(f.state->progressOf(QStringLiteral("second")), 0.0);
        QCOMPARE(f.state->progressOf(QStringLiteral("unknown")), 0.0);
    }

    void tags()
    {
        AppStateFixture f;
        f.loadWithoutSamples();
        Items s{f};
        s.put(QStringLiteral("1"), Quadrant::unsorted, 1).tags = {QStringLiteral("家"), QStringLiteral("工作")};
        // The repeated tag counts twice, which brings 读书 level with the tags found on two items.
        s.put(QStringLiteral("2"), Quadrant::unsorted, 0).tags = {QStringLiteral("工作"), QStringLiteral("读书"),
                                                                  QStringLiteral("读书")};
        // The finished item's tag counts in allTags, lifting 家 to two, but itemsWithTag does not
        // return the item. The deleted item's tag appears in neither.
        Items::finish(s.put(QStringLiteral("3")), f.at(3, 9));
        AppStateTestAccess::items(*f.state).last().tags = {QStringLiteral("家")};
        s.put(QStringLiteral("4")).tags = {QStringLiteral("旧")};
        AppStateTestAccess::items(*f.state).last().deletedAt = f.at(3, 9);
        s.child(QStringLiteral("5"), QStringLiteral("1")).tags = {QStringLiteral("Work")};

        // 工作 2, 家 2, 读书 2 (twice on one item), Work 1; ties keep their first appearance.
        QCOMPARE(f.state->allTags(), (QStringList{QStringLiteral("家"), QStringLiteral("工作"), QStringLiteral("读书"),
                                                  QStringLiteral("Work")}));
        // Item "2" comes first because of its order, 0 against 1.
        QCOMPARE(titlesOf(f.state->itemsWithTag(QStringLiteral("工作"))),
                 (QStringList{QStringLiteral("2"), QStringLiteral("1")}));
        QCOMPARE(titlesOf(f.state->itemsWithTag(QStringLiteral("家"))), QStringList{QStringLiteral("1")});
        // Tags match by exact case, so "work" does not find the sub-task tagged "Work".
        QCOMPARE(titlesOf(f.state->itemsWithTag(QStringLiteral("work"))), QStringList{});
        QCOMPARE(titlesOf(f.state->itemsWithTag(QStringLiteral("Work"))), QStringList{QStringLiteral("5")});
    }

    // The to-do list describes cards only as far as asked: every open id stays for reordering, and the done
    // section comes after the last open card.
    void todoListDescribesTheCardsAskedFor()
    {
        AppStateFixture f;
        f.loadWithoutSamples();
        Items s{f};
        for (int i = 0; i < 5; ++i)
            s.put(QStringLiteral("开%1").arg(i), Quadrant::unsorted, i);
        Items::finish(s.put(QStringLiteral("完")), f.at(3, 1));
        // With a limit of two, two of the five open cards are described and three are held back.
        // The done count is still reported, but its header does not appear while open cards are
        // held.
        const CaptureList some = CaptureList::build(*f.state, {}, 2);
        QCOMPARE(some.openIds.size(), 5);
        QCOMPARE(some.entries.size(), 2);
        QCOMPARE(some.held, 3);
        QCOMPARE(some.entries.at(1).node.item.title, QStringLiteral("开1"));
        QCOMPARE(some.doneCount, 1);
        const CaptureList all = CaptureList::build(*f.state, {}, 5);
        QCOMPARE(all.held, 0);
        // Five cards plus the header of the done section. The finished item is counted but gets no
        // entry of its own.
        QCOMPARE(all.entries.size(), 6);
        QCOMPARE(all.entries.last().kind, CaptureEntryKind::doneHeader);
        // Without a limit every open card is described, giving the same six entries.
        QCOMPARE(CaptureList::build(*f.state, {}).entries.size(), 6);
        CaptureFilters tagged;
        // No item has this tag, so even a limit of zero holds nothing back: held counts the cards
        // that pass the filter.
        tagged.tag = QStringLiteral("无此标签");
        QCOMPARE(CaptureList::build(*f.state, tagged, 0).held, 0);
    }

    void predicates()
    {
        AppStateFixture f;
        f.loadWithoutSamples();
        // The item is never added to the state: the predicates are static and judge it by its own
        // fields and the clock.
        Item item(QStringLiteral("i"), QStringLiteral("i"), f.at(3, 1), f.at(3, 1));
        // A deadline equal to the current time is not overdue yet; one second later it is.
        item.deadline = f.clock.now();
        QVERIFY(!AppState::isOverdue(item));
        f.clock.advanceSecs(1);
        QVERIFY(AppState::isOverdue(item));
        QVERIFY(AppState::isBehind(item));
        item.status = ItemStatus::done;
        QVERIFY(!AppState::isOverdue(item));

        Item scheduled(QStringLiteral("s"), QStringLiteral("s"), f.at(3, 1), f.at(3, 1));
        // Schedules are judged by day and not by hour: half past midnight today is not past, while
        // 21:00 yesterday is.
        scheduled.scheduledAt = f.at(3, 10, 0, 30);
        QVERIFY(!AppState::isPastScheduled(scheduled));
        QVERIFY(AppState::isScheduledToday(scheduled));
        QVERIFY(!AppState::isBehind(scheduled));
        scheduled.scheduledAt = f.at(3, 9, 21);
        QVERIFY(AppState::isPastScheduled(scheduled));
        // An item is behind when its schedule day has passed, even with no deadline; the overdue
        // item above is behind as well.
        QVERIFY(AppState::isBehind(scheduled));
        QVERIFY(!AppState::isScheduledToday(scheduled));
        scheduled.status = ItemStatus::done;
        QVERIFY(!AppState::isPastScheduled(scheduled));
    }
};

PLINDO_TEST(TstAppStateQueries)
#include "tst_app_state_queries.moc"
