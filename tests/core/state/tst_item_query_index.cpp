/*
 * Compares the state's indexed item queries with slow, direct versions written out here. The plain
 * functions rebuild each answer from the whole list, RandomItems supplies items and changes, and
 * ZoneGuard switches the time zone for a block. The tests alternate a change with a comparison, so
 * an index entry left stale by any kind of change shows up as a different list of titles. Titles
 * stand for items in these comparisons, which is why the generator never gives the same title
 * twice.
 */
#include "app_state_fixture.h"
#include "test_registry.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <array>
#include <ctime>
#include <limits>
#include <random>
#include <tuple>

// The unscheduled, top-level, archive and plan queries keep what they read of each item between calls. After
// every random change (through the state's calls or written straight into the list, as a sync apply does;
// one item or many; a zone switch; another day start) each must equal a plain recomputation over the list.
namespace {

// The largest key, so that items without a deadline sort behind those that have one.
constexpr qint64 kNoTime = std::numeric_limits<qint64>::max();

// Treats a time that is present but null like a missing one. The key follows the local wall clock,
// so for an instant stored in UTC it changes with the zone.
qint64 wallKey(const OptDateTime& time)
{
    return !time || time->isNull() ? kNoTime : wallClockKey(*time);
}

QStringList plainUnscheduled(const QList<Item>& items)
{
    // Only visible children count here: a parent whose children are all deleted is a leaf again
    // and may be listed.
    QSet<QString> parents;
    for (const Item& item : items) {
        if (!item.deletedAt && item.parentId)
            parents.insert(*item.parentId);
    }
    QList<const Item*> picked;
    for (const Item& item : items) {
        // Tests whether the optional is set, not whether its time is valid: a scheduledAt that is
        // present but null still counts as scheduled, unlike a null deadline, which counts as
        // none.
        if (!item.deletedAt && item.status != ItemStatus::done && !item.scheduledAt && !parents.contains(item.id))
            picked.append(&item);
    }
    // Sorts by quadrant, then deadline, then order. The sort is stable, so items equal in all
    // three keep their list order, which the indexed query has to reproduce.
    std::stable_sort(picked.begin(), picked.end(), [](const Item* a, const Item* b) {
        const auto keyOf = [](const Item* item) {
            return std::make_tuple(int(item->quadrant), wallKey(item->deadline), item->order);
        };
        return keyOf(a) < keyOf(b);
    });
    QStringList out;
    for (const Item* item : std::as_const(picked))
        out.append(item->title);
    return out;
}

// Whether a visible item stands at the top level: no parent, or none of that id among the visible items.
std::function<bool(const Item&)> standsAtTopLevel(const QList<Item>& items)
{
    QSet<QString> visible;
    for (const Item& item : items) {
        if (!item.deletedAt)
            visible.insert(item.id);
    }
    // Captures the set by value, because the returned function outlives this one. An item naming
    // itself as parent, or two visible items naming each other, are not at the top level, since
    // the parent id is found among the visible ones.
    return [visible](const Item& item) { return !item.parentId || !visible.contains(*item.parentId); };
}

QStringList plainTopLevel(const QList<Item>& items)
{
    const auto atTop = standsAtTopLevel(items);
    QList<const Item*> picked;
    for (const Item& item : items) {
        if (!item.deletedAt && atTop(item))
            picked.append(&item);
    }
    // false sorts before true, so open items come first and done ones after, each group by order
    // and then by list position.
    std::stable_sort(picked.begin(), picked.end(), [](const Item* a, const Item* b) {
        const auto keyOf = [](const Item* item) {
            return std::make_pair(item->status == ItemStatus::done, item->order);
        };
        return keyOf(a) < keyOf(b);
    });
    QStringList out;
    for (const Item* item : std::as_const(picked))
        out.append(item->title);
    return out;
}

struct PlainArchive {
    QStringList older;
    QStringList recent;
};

// Lists the done top-level items with the time at which the last part of each tree was finished,
// then splits them into recent and older. It walks the whole tree under every item on each call,
// which makes it slow but leaves nothing to keep up to date.
PlainArchive plainArchive(const QList<Item>& items)
{
    // Grouped by parent id, so items that share an id also share the children found under it.
    QHash<QString, QList<const Item*>> children;
    for (const Item& item : items) {
        if (!item.deletedAt && item.parentId)
            children[*item.parentId].append(&item);
    }
    // updatedAt steps in only when completedAt is missing; one that is present but null is taken
    // as it is.
    const auto finishedAt = [](const Item& item) { return item.completedAt.value_or(item.updatedAt); };
    // last is the latest finish found in the tree so far, and open tells whether some descendant
    // is not done.
    struct Entry {
        const Item* item;
        DateTime last;
        bool open = false;
    };
    QList<Entry> entries;
    const auto atTop = standsAtTopLevel(items);
    for (const Item& item : items) {
        if (item.deletedAt || !atTop(item) || item.status != ItemStatus::done)
            continue;
        Entry entry{&item, finishedAt(item)};
        // Parent links can form a loop and ids can repeat; without this set the walk might never
        // end. The top item's own id is in it from the start, so a link back to it is ignored.
        QSet<QString> visited{item.id};
        QList<const Item*> pending = children.value(item.id);
        while (!pending.isEmpty()) {
            const Item* child = pending.takeLast();
            if (visited.contains(child->id))
                continue;
            visited.insert(child->id);
            if (child->status != ItemStatus::done)
                entry.open = true;
            else if (finishedAt(*child) > entry.last)
                entry.last = finishedAt(*child);
            // Goes on below an open child as well, so a done grandchild under it can still move
            // the finish time.
            pending.append(children.value(child->id));
        }
        entries.append(entry);
    }
    // Newest finish first, with ties left in list order.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.last.toMicrosSinceEpoch() > b.last.toMicrosSinceEpoch();
    });
    // Today and the 59 logical days before it make 60. With today on 10 March 2025 the recent part
    // begins at the start of 10 January.
    const qint64 recentFrom = LogicalDay::startOf(LogicalDay::today().addDays(-59)).toMicrosSinceEpoch();
    PlainArchive out;
    // A tree with an open descendant stays in the recent part however old it is, and a finish
    // exactly on the boundary is recent too. Both parts keep the newest-first order.
    for (const Entry& entry : std::as_const(entries))
        (entry.open || entry.last.toMicrosSinceEpoch() >= recentFrom ? out.recent : out.older)
            .append(entry.item->title);
    return out;
}

// No sorting and no filter on status: the plan's items come in list order, done ones included.
QStringList plainPlanItems(const QList<Item>& items, const QString& planId)
{
    QStringList out;
    for (const Item& item : items) {
        if (!item.deletedAt && item.planLink && item.planLink->planId == planId)
            out.append(item.title);
    }
    return out;
}

// Random items over a small id pool, so parents, orphans, duplicate ids and cycles all occur.
struct RandomItems {
    // A constant seed gives the generator the same stream on each run, so a failing step can be
    // reached again.
    std::mt19937 random{20251215};
    // Numbers the titles. The test also draws from it when it adds items through the state, which
    // keeps the titles unique across both ways.
    int made = 0;
    DateTime base = FakeClock::at(2025, 3, 10, 9, 0);

    // The bound must be above zero, as it is the divisor of the remainder.
    int below(int n) { return int(random() % unsigned(n)); }
    // Forty ids for far more items make repeats likely. They start with another letter than the
    // titles, so an id taken from a title never equals one from the pool.
    QString poolId() { return QStringLiteral("i%1").arg(below(40)); }
    static const QStringList& planIds()
    {
        static const QStringList ids{QStringLiteral("p0"), QStringLiteral("p1"), QStringLiteral("p2")};
        return ids;
    }

    OptDateTime someTime()
    {
        // Hours apart near now, so a zone switch reorders instants read with "Z" among wall-clock times;
        // months apart further out, on both sides of the archive's 60 days.
        switch (below(7)) {
        // Cases 0 to 3 have one chance in seven each: no time, a null time, a UTC instant and a
        // wall-clock time, the last two within about 50 hours of the base. The other three chances
        // reach from 150 days back to 49 days ahead.
        case 0:
            return std::nullopt;
        case 1:
            return DateTime(); // present but null, as an unreadable stored value gives
        case 2:
            return DateTime::utcFromMSecs(base.toMSecsSinceEpoch() + qint64(below(100) - 50) * 3'600'000);
        case 3:
            return base.addSecs(qint64(below(100) - 50) * 3600);
        default:
            return base.addSecs(qint64(below(200) - 150) * 86'400 + below(4) * 3600);
        }
    }

    // Changes one field, picked at random; the new value may equal the old one. The fields are
    // ones the plain functions read, as filter, sort key or link, so each kind of change can move
    // an item in, out of or within a result.
    void change(Item& item)
    {
        switch (below(11)) {
        case 0:
            item.status = ItemStatus(below(3));
            break;
        case 1:
            // Mostly clears the mark, so that deleted items come back and the list does not slowly
            // turn invisible.
            item.deletedAt = below(3) == 0 ? someTime() : std::nullopt;
            break;
        case 2:
            // Parents come from the pool whether or not an item with that id exists, which yields
            // orphans as well as loops.
            item.parentId = below(3) == 0 ? std::nullopt : std::optional<QString>(poolId());
            break;
        case 3:
            item.deadline = someTime();
            break;
        case 4:
            item.completedAt = someTime();
            break;
        case 5:
            // updatedAt is not optional, so a missing time turns into a null one.
            item.updatedAt = someTime().value_or(DateTime());
            break;
        case 6:
            item.scheduledAt = below(3) == 0 ? someTime() : std::nullopt;
            break;
        case 7:
            item.quadrant = Quadrant(below(5));
            break;
        case 8:
            item.order = below(4);
            break;
        case 9:
            item.planLink = below(4) == 0 ? std::nullopt
                                          : std::optional(PlanLink(planIds().at(below(3)), QStringLiteral("w"), 0,
                                                                   QStringLiteral("t%1").arg(below(3))));
            break;
        default:
            // A new id can cut an item off from its children, give it others or make it a
            // duplicate of another item.
            item.id = poolId();
            break;
        }
    }

    Item next()
    {
        const QString title = QStringLiteral("t%1").arg(made++);
        // One item in eight takes an id from the pool and can become a parent through a random
        // link; the rest use their own title as id.
        Item item(below(8) == 0 ? poolId() : title, title, base, base);
        item.status = below(2) == 0 ? ItemStatus::done : ItemStatus::todo;
        // Applies none to three changes, so plain items stay in the mix.
        for (int k = below(4); k > 0; --k)
            change(item);
        return item;
    }
};

// A block in another time zone.
struct ZoneGuard {
    // Initialised before the constructor's body runs, so it holds the zone from before the switch.
    QByteArray saved = qgetenv("TZ");
    explicit ZoneGuard(const char* zone)
    {
        qputenv("TZ", zone);
        // Makes the C library read TZ again; setting the variable alone may leave the old zone in
        // use.
        tzset();
    }
    // Going back on scope exit also covers the early return of a failed check, and nested guards
    // unwind in reverse order.
    ~ZoneGuard()
    {
        qputenv("TZ", saved);
        tzset();
    }
};

} // namespace

class TstItemQueryIndex : public QObject {
    Q_OBJECT
private slots:
    void queriesMatchAPlainRecomputationAfterEveryChange()
    {
        AppStateFixture f;
        f.loadWithoutSamples();
        RandomItems r;
        for (int k = 0; k < 80; ++k)
            AppStateTestAccess::items(*f.state).append(r.next());

        // Runs every query against one copy of the list. A failing QVERIFY2 leaves only this
        // lambda, so the loop has to ask after each call whether the test has failed.
        const auto check = [&f](int step, const char* what) {
            const QList<Item> list = AppStateTestAccess::itemList(*f.state);
            const QStringList unscheduled = titlesOf(f.state->unscheduledItems());
            const CompletedItems archive = f.state->completedTopLevel();
            const PlainArchive plain = plainArchive(list);
            // Names the step and the kind of change; with the constant seed that is enough to find
            // the failing change again.
            const QByteArray where = QByteArray::number(step) + ' ' + what;
            QVERIFY2(unscheduled == plainUnscheduled(list), where.constData());
            QVERIFY2(titlesOf(f.state->topLevelItems()) == plainTopLevel(list), where.constData());
            QVERIFY2(titlesOf(archive.recent) == plain.recent, where.constData());
            QVERIFY2(titlesOf(archive.older) == plain.older, where.constData());
            for (const QString& plan : RandomItems::planIds())
                QVERIFY2(titlesOf(f.state->planItems(plan)) == plainPlanItems(list, plan), where.constData());
        };
        check(0, "start");

        for (int step = 1; step <= 600; ++step) {
            // Four kinds in sixteen work only through the state. Kinds 0 to 6 have one chance each
            // for a special change, and the remaining five alter a single field.
            const int kind = r.below(16);
            if (kind >= 12) {
                // Only the state's own calls, which note the items they write, between two checks.
                for (int k = r.below(3) + 1; k > 0; --k) {
                    // Fetched anew each time round, as the call before may have changed which
                    // items are visible.
                    const ItemView visible = f.state->items();
                    if (visible.isEmpty())
                        break;
                    // A copy, so changing it below does not touch the list before updateItem is
                    // called.
                    Item item = visible.at(r.below(int(visible.size())));
                    NewItemFields under;
                    under.parentId = item.id;
                    if (kind == 12)
                        await(f.state->toggleDone(item.id));
                    else if (kind == 13)
                        await(f.state->addItem(QStringLiteral("t%1").arg(r.made++), under));
                    else if (kind == 14 && r.below(4) == 0)
                        await(f.state->deleteItem(item.id));
                    else {
                        // Reached by kind 15 and by three out of four rounds of kind 14, so
                        // updates are far more common than deletions.
                        r.change(item);
                        await(f.state->updateItem(item));
                    }
                }
                check(step, "state calls");
                if (QTest::currentTestFailed())
                    return;
                continue;
            }
            QList<Item>& items = AppStateTestAccess::items(*f.state);
            const qsizetype at = r.below(int(items.size()));
            const char* what = "";
            switch (kind) {
            case 0:
                what = "append";
                items.append(r.next());
                break;
            case 1:
                what = "remove";
                items.removeAt(at);
                items.append(r.next()); // the same size, other items at every later position
                break;
            case 2:
                what = "replace";
                items[at] = r.next();
                break;
            case 3: {
                what = "many";
                // Thirty draws with repeats allowed: the same item can be changed several times
                // before the next query sees it.
                for (int k = 0; k < 30; ++k)
                    r.change(items[r.below(int(items.size()))]);
                break;
            }
            case 4: {
                what = "through the state";
                // Copies the id, because the calls below may change the list it comes from.
                const QString id = items.at(at).id;
                // A deleted item is written back unchanged, while a visible one is toggled or
                // deleted.
                if (items.at(at).deletedAt)
                    await(f.state->updateItem(items.at(at)));
                else if (r.below(2) == 0)
                    await(f.state->toggleDone(id));
                else
                    await(f.state->deleteItem(id));
                break;
            }
            case 5: {
                what = "zone";
                const ZoneGuard zone(r.below(2) == 0 ? "UTC" : "America/New_York");
                // Checked while the guard is alive. It ends with this block, so the check after
                // the switch statement covers the way back to the first zone too.
                check(step, "in another zone");
                break;
            }
            case 6:
                what = "day start";
                // Moves the 60-day edge of the archive without writing any item: the day starts at
                // 00:00 or 05:00, and the clock jumps between 1000 minutes back and 1999 forward.
                LogicalDay::setDayStartMinute(r.below(2) == 0 ? 0 : 5 * 60);
                f.clock.advanceMinutes(r.below(3000) - 1000);
                break;
            default:
                what = "one field";
                r.change(items[at]);
                break;
            }
            check(step, what);
            if (QTest::currentTestFailed())
                return;
        }
    }

    // Instants read with "Z" sort by their local time, so a zone switch moves them among wall-clock deadlines.
    // When the item holding one was written just before the switch (through the state, or straight into
    // the list), the next queries still equal a plain recomputation in the new zone.
    void zoneSwitchRightAfterAnInstantDeadlineItemIsWritten_data()
    {
        QTest::addColumn<int>("change");
        QTest::addColumn<bool>("throughState");
        // The position in this array is the number the test switches on, so names and cases must
        // stay in the same order.
        const std::array<const char*, 5> changes{"another instant", "a wall-clock deadline", "no deadline", "done",
                                                 "reopened"};
        for (int c = 0; c < int(changes.size()); ++c) {
            QTest::addRow("%s through the state", changes[c]) << c << true;
            QTest::addRow("%s into the list", changes[c]) << c << false;
        }
    }
    void zoneSwitchRightAfterAnInstantDeadlineItemIsWritten()
    {
        QFETCH(int, change);
        QFETCH(bool, throughState);
        // Pins the starting zone before the fixture and its times exist; the hours below are
        // counted from 09:00 in UTC.
        const ZoneGuard utc("UTC");
        AppStateFixture f;
        f.loadWithoutSamples();
        const DateTime base = FakeClock::at(2025, 3, 10, 9, 0);
        QList<Item>& items = AppStateTestAccess::items(*f.state);
        for (int k = 0; k < 12; ++k) {
            Item item(QStringLiteral("w%1").arg(k), QStringLiteral("w%1").arg(k), base, base);
            // Twelve wall-clock deadlines, one each hour from 09:00 to 20:00, between which the
            // instants can move.
            item.deadline = base.addSecs(k * 3600);
            items.append(item);
        }
        for (int k = 0; k < 2; ++k) {
            Item item(QStringLiteral("u%1").arg(k), QStringLiteral("u%1").arg(k), base, base);
            // 16:00 and 19:00 UTC. New York is four hours behind on this date, so they become
            // 12:00 and 15:00 there and pass several of the wall-clock deadlines.
            item.deadline = DateTime::utcFromMSecs(base.toMSecsSinceEpoch() + qint64(3 * k + 7) * 3'600'000);
            items.append(item);
        }
        // The second instant starts out done, so that the last kind of change has something to
        // reopen.
        items[13].status = ItemStatus::done;
        items[13].completedAt = base;
        const auto matchesPlain = [&f] {
            const QList<Item> list = AppStateTestAccess::itemList(*f.state);
            const CompletedItems archive = f.state->completedTopLevel();
            const PlainArchive plain = plainArchive(list);
            return titlesOf(f.state->unscheduledItems()) == plainUnscheduled(list) &&
                   titlesOf(f.state->topLevelItems()) == plainTopLevel(list) &&
                   titlesOf(archive.recent) == plain.recent && titlesOf(archive.older) == plain.older;
        };
        // Also queries once in UTC, so that an index with keys of this zone exists before the
        // change.
        QVERIFY(matchesPlain());

        // Index 13 is the done item, used only for reopening; the other changes take the open one
        // at 12.
        Item item = AppStateTestAccess::itemList(*f.state).at(change == 4 ? 13 : 12);
        switch (change) {
        case 0:
            // 11:00 UTC is 07:00 in New York, so this deadline goes from the middle of the list to
            // before all the wall-clock ones.
            item.deadline = DateTime::utcFromMSecs(base.toMSecsSinceEpoch() + 2 * 3'600'000);
            break;
        case 1:
            // 14:30 falls between two of the hourly deadlines and, as a wall-clock time, stays
            // there in both zones.
            item.deadline = base.addSecs(5 * 3600 + 1800);
            break;
        case 2:
            item.deadline = std::nullopt;
            break;
        case 3:
            item.status = ItemStatus::done;
            item.completedAt = base.addSecs(60);
            break;
        default:
            item.status = ItemStatus::todo;
            item.completedAt = std::nullopt;
            break;
        }
        if (throughState)
            await(f.state->updateItem(item));
        else
            AppStateTestAccess::items(*f.state)[change == 4 ? 13 : 12] = item;
        // No query may run between the write and this switch: it would take in the change under
        // the old zone, and the case of both arriving together would go untested.
        const ZoneGuard newYork("America/New_York");
        QVERIFY(matchesPlain());
    }

    // The index built on a worker from a copy of a long list is put to use only if no query built one in
    // the meantime; either way the queries then equal a plain recomputation, changes made while the worker
    // ran (through the state and straight into the list) included.
    void indexWarmedOnAWorkerAnswersLikeAPlainRecomputation_data()
    {
        QTest::addColumn<bool>("queriedMeanwhile");
        QTest::addRow("warmed index used") << false;
        QTest::addRow("a query came first") << true;
    }
    void indexWarmedOnAWorkerAnswersLikeAPlainRecomputation()
    {
        QFETCH(bool, queriedMeanwhile);
        AppStateFixture f;
        f.loadWithoutSamples();
        RandomItems r;
        QList<Item>& items = AppStateTestAccess::items(*f.state);
        // Long enough for warming to go to a worker, which the check after the call confirms.
        for (int k = 0; k < 3000; ++k)
            items.append(r.next());
        f.state->warmQueryIndex();
        QVERIFY(f.state->isWarmingQueryIndex());
        // The result is thrown away; the call is there so that a query needs an index while the
        // worker is still busy.
        if (queriedMeanwhile)
            (void)f.state->topLevelItems();
        // From here on the list differs from the copy the worker got. An index put to use as it
        // was built would miss these changes.
        for (int k = 0; k < 20; ++k)
            r.change(AppStateTestAccess::items(*f.state)[r.below(3000)]);
        AppStateTestAccess::items(*f.state).append(r.next());
        const ItemView visible = f.state->items();
        await(f.state->toggleDone(visible.at(0).id));
        await(f.state->deleteItem(visible.at(1).id));
        // Keeps the event loop running while it waits, so that the end of the worker's job can be
        // delivered to the state.
        QTRY_VERIFY(!f.state->isWarmingQueryIndex());

        // Taken only after the changes and the worker are done, so both sides describe the same
        // final list.
        const QList<Item> list = AppStateTestAccess::itemList(*f.state);
        QCOMPARE(titlesOf(f.state->unscheduledItems()), plainUnscheduled(list));
        QCOMPARE(titlesOf(f.state->topLevelItems()), plainTopLevel(list));
        const CompletedItems archive = f.state->completedTopLevel();
        const PlainArchive plain = plainArchive(list);
        QCOMPARE(titlesOf(archive.recent), plain.recent);
        QCOMPARE(titlesOf(archive.older), plain.older);
    }
};

PLINDO_TEST(TstItemQueryIndex)
#include "tst_item_query_index.moc"
