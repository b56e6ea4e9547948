#include "state_sync_fixture.h"
#include "test_registry.h"

namespace {

// The visible titles of every item with that title, on a device.
QStringList aliveTitled(const Device& device, const QString& title)
{
    QStringList out;
    for (const Item& item : device.state.items()) {
        if (item.title == title)
            out.append(item.title);
    }
    return out;
}

// The visible items with that title, on a device.
QList<Item> itemsTitled(const Device& device, const QString& title)
{
    QList<Item> out;
    for (const Item& item : device.state.items()) {
        if (item.title == title)
            out.append(item);
    }
    return out;
}

// What another device of the account does when it empties its trash: the service drops the keys for good.
void purgeOnService(SyncWorld& world, const QList<std::pair<QString, QString>>& keys)
{
    QJsonArray records;
    for (const auto& [entity, id] : keys)
        records.append(QJsonObject{{QStringLiteral("entity"), entity}, {QStringLiteral("id"), id}});
    const auto reply = world.service.post(QStringLiteral("/sync/purge"),
                                          QJsonObject{{QStringLiteral("records"), records}}, world.account.token);
    if (reply.json.value(u"purged").toInt() != int(keys.size()))
        qFatal("the purge was not taken");
}

// The ids of every record of the revivable kinds, sorted.
QStringList recordIds(AppState& state)
{
    QStringList ids;
    const auto add = [&ids](const auto& records) {
        for (const auto& record : records)
            ids.append(record.id);
    };
    add(AppStateTestAccess::items(state));
    add(AppStateTestAccess::routines(state));
    add(AppStateTestAccess::lifeGoals(state));
    add(AppStateTestAccess::wishPlans(state));
    ids.sort();
    return ids;
}

template <typename Record> const Record* byId(const QList<Record>& records, const QString& id)
{
    for (const Record& record : records) {
        if (record.id == id)
            return &record;
    }
    return nullptr;
}

} // namespace

// A backup brought back after the service heard of a deletion, or of a purge, stays brought back: the next
// syncs push it instead of undoing it, and a fresh sign-in finds it.
class RestoredBackupTest final : public QObject {
    Q_OBJECT

private slots:
    void restoreSurvivesSyncAndASignInElsewhere_data()
    {
        QTest::addColumn<bool>("purged");
        QTest::addRow("deleted, then restored") << false;
        QTest::addRow("deleted and purged, then restored") << true;
    }

    void restoreSurvivesSyncAndASignInElsewhere()
    {
        QFETCH(bool, purged);
        // The service stamps a purge with its own clock, which here is the scenario's.
        SyncWorld world([] { return clockNow().toQDateTime().toUTC(); });
        auto a = world.device();
        const QString rent = QStringLiteral("交房租");
        a->addItem(QStringLiteral("p"), rent);
        a->addItem(QStringLiteral("c"), QStringLiteral("转账"), QStringLiteral("p"));
        a->passOrFail();
        world.tick();
        const QString backup = await(a->state.exportBackup());
        world.tick();

        (void)await(a->state.deleteItem(QStringLiteral("p")));
        if (purged) {
            world.tick();
            await(a->state.purgeFromTrash({*a->trashEntry(QStringLiteral("p"))}));
        }
        a->passOrFail();
        QVERIFY(aliveTitled(*a, rent).isEmpty());
        world.tick();

        QVERIFY(await(a->state.importBackup(backup)));
        QCOMPARE(aliveTitled(*a, rent), QStringList{rent});
        // Two passes, as the background sync runs them: whatever the first one settles, the second pushes.
        for (int pass = 0; pass < 2; ++pass) {
            a->passOrFail();
            world.tick();
        }
        QCOMPARE(aliveTitled(*a, rent), QStringList{rent});
        QVERIFY(!a->trashEntry(QStringLiteral("p")));
        std::optional<Item> step;
        for (const Item& item : a->state.items()) {
            if (item.title == QStringLiteral("转账"))
                step = item;
        }
        QVERIFY(step && step->parentId);
        QVERIFY(a->state.itemById(*step->parentId));
        QCOMPARE(a->state.itemById(*step->parentId)->title, rent);

        // Signed out, local data cleared, signed in again: a fresh installation of the same account.
        auto fresh = world.device();
        fresh->passOrFail();
        QCOMPARE(aliveTitled(*fresh, rent), QStringList{rent});
        QCOMPARE(fresh->visibleTitles(), a->visibleTitles());
        QVERIFY(fresh->state.trashEntries().isEmpty());

        // And it stays so through further passes on both.
        a->passOrFail();
        fresh->passOrFail();
        QCOMPARE(aliveTitled(*a, rent), QStringList{rent});
        QCOMPARE(aliveTitled(*fresh, rent), QStringList{rent});
    }

    // The same backup restored again and again after a purge, on one device or on two: every restore meets
    // the first one's revival, so each device and a fresh sign-in hold the record (and its step) once. The
    // service's clock may run ahead of the device's: a restore a second after the purge still keeps it.
    void repeatedRestoresAfterAPurgeKeepOneCopy_data()
    {
        QTest::addColumn<int>("restoresOnA");
        QTest::addColumn<int>("restoresOnB");
        QTest::addColumn<int>("serviceAheadMinutes");
        QTest::addRow("three restores on one device") << 3 << 0 << 0;
        QTest::addRow("one restore on each of two devices") << 1 << 1 << 0;
        QTest::addRow("service clock five minutes ahead") << 2 << 1 << 5;
    }

    void repeatedRestoresAfterAPurgeKeepOneCopy()
    {
        QFETCH(int, restoresOnA);
        QFETCH(int, restoresOnB);
        QFETCH(int, serviceAheadMinutes);
        SyncWorld world([serviceAheadMinutes] {
            return clockNow().toQDateTime().toUTC().addSecs(qint64(serviceAheadMinutes) * 60);
        });
        auto a = world.device();
        auto b = world.device();
        const QString rent = QStringLiteral("交房租");
        const QString transfer = QStringLiteral("转账");
        a->addItem(QStringLiteral("p"), rent);
        a->addItem(QStringLiteral("c"), transfer, QStringLiteral("p"));
        a->passOrFail();
        b->passOrFail();
        world.tick();
        const QString backup = await(a->state.exportBackup());
        world.tick();
        (void)await(a->state.deleteItem(QStringLiteral("p")));
        world.tick();
        await(a->state.purgeFromTrash({*a->trashEntry(QStringLiteral("p"))}));
        a->passOrFail();
        b->passOrFail();
        QVERIFY(itemsTitled(*b, rent).isEmpty());

        const auto restore = [&](Device& device) {
            world.tick();
            QVERIFY(await(device.state.importBackup(backup)));
            for (int pass = 0; pass < 2; ++pass) {
                device.passOrFail();
                world.tick();
            }
        };
        for (int i = 0; i < restoresOnA; ++i)
            restore(*a);
        for (int i = 0; i < restoresOnB; ++i)
            restore(*b);
        auto fresh = world.device();
        for (Device* device : {a.get(), b.get(), fresh.get(), a.get(), b.get()})
            device->passOrFail();

        for (Device* device : {a.get(), b.get(), fresh.get()}) {
            const QList<Item> parents = itemsTitled(*device, rent);
            const QList<Item> steps = itemsTitled(*device, transfer);
            QCOMPARE(parents.size(), 1);
            QCOMPARE(steps.size(), 1);
            QCOMPARE(steps.constFirst().parentId, std::optional<QString>(parents.constFirst().id));
            QVERIFY(parents.constFirst().id != QStringLiteral("p"));
            QVERIFY(device->state.trashEntries().isEmpty());
        }
        QCOMPARE(a->snapshot(), fresh->snapshot());
        QCOMPARE(b->snapshot(), fresh->snapshot());
    }

    // A record revived under its new id takes what names it along: steps, plan links of items and routines,
    // the plan's wish and its tasks' records, focus sessions and routine check-ins; on the device and for
    // a fresh sign-in, and the same again after a second restore.
    void referencesFollowTheRevivedIds()
    {
        SyncWorld world([] { return clockNow().toQDateTime().toUTC(); });
        auto a = world.device();
        const DateTime now = clockNow();
        a->addItem(QStringLiteral("p"), QStringLiteral("办游泳卡"));
        a->addRoutine(QStringLiteral("r"), QStringLiteral("游泳"));
        a->toggleCheckin(QStringLiteral("r"));
        const QString checkinKey = CheckinSync::keyFor(LogicalDay::today(), QStringLiteral("r"));
        LifeGoal wish(QStringLiteral("g"), QStringLiteral("学会游泳"), LifeGoalCategory::health, 0xff3366, now);
        wish.dirty = true;
        AppStateTestAccess::lifeGoals(a->state).append(wish);
        WishPlan plan(QStringLiteral("w"), QStringLiteral("g"), now);
        plan.tasks = {PlanTask{QStringLiteral("swim"), PlanTaskKind::routine, 0, QStringLiteral("游泳"),
                               QStringLiteral("r"), 45, false},
                      PlanTask{QStringLiteral("card"), PlanTaskKind::item, 0, QStringLiteral("办游泳卡"),
                               QStringLiteral("p"), 0, true}};
        plan.dirty = true;
        AppStateTestAccess::wishPlans(a->state).append(plan);
        const PlanLink link(QStringLiteral("w"), QStringLiteral("g"), 0, QStringLiteral("kick"));
        a->addItem(QStringLiteral("i"), QStringLiteral("练打腿"));
        a->touch(AppStateTestAccess::items(a->state), QStringLiteral("i"), [&](Item& item) { item.planLink = link; });
        a->addRoutine(QStringLiteral("r2"), QStringLiteral("拉伸"));
        a->touch(AppStateTestAccess::routines(a->state), QStringLiteral("r2"),
                 [&](Routine& routine) { routine.planLink = link; });
        FocusSession session(FocusSessionInit{
            .id = QStringLiteral("f"),
            .completedAt = now,
            .minutes = 25,
            .target = FocusTarget(FocusTargetKind::item, QStringLiteral("p"), QStringLiteral("办游泳卡")),
            .dirty = true});
        AppStateTestAccess::focusSessions(a->state).append(session);
        await(AppStateTestAccess::persistAll(a->state));
        a->passOrFail();
        world.tick();
        const QString backup = await(a->state.exportBackup());
        world.tick();

        // Another device empties its trash of the card item, the routine, the wish and the plan.
        purgeOnService(world, {{QStringLiteral("item"), QStringLiteral("p")},
                               {QStringLiteral("routine"), QStringLiteral("r")},
                               {QStringLiteral("lifeGoal"), QStringLiteral("g")},
                               {QStringLiteral("wishPlan"), QStringLiteral("w")}});
        a->passOrFail();
        QVERIFY(!a->state.itemById(QStringLiteral("p")));

        std::optional<QStringList> firstRestore;
        for (int round = 0; round < 2; ++round) {
            world.tick();
            QVERIFY(await(a->state.importBackup(backup)));
            a->passOrFail();
            world.tick();
            a->passOrFail();
            auto fresh = world.device();
            fresh->passOrFail();
            for (Device* device : {a.get(), fresh.get()}) {
                AppState& state = device->state;
                const QList<Item> cards = itemsTitled(*device, QStringLiteral("办游泳卡"));
                QCOMPARE(cards.size(), 1);
                const QString card = cards.constFirst().id;
                const LifeGoal* goal = nullptr;
                for (const LifeGoal& g : AppStateTestAccess::lifeGoals(state)) {
                    if (g.title == QStringLiteral("学会游泳"))
                        goal = goal ? nullptr : &g;
                }
                QVERIFY(goal && goal->id != QStringLiteral("g"));
                QCOMPARE(AppStateTestAccess::wishPlans(state).size(), 1);
                const WishPlan& revivedPlan = AppStateTestAccess::wishPlans(state).constFirst();
                QVERIFY(revivedPlan.id != QStringLiteral("w"));
                QCOMPARE(revivedPlan.wishId, goal->id);
                const Routine* swim = nullptr;
                for (const Routine& routine : AppStateTestAccess::routines(state)) {
                    if (routine.title == QStringLiteral("游泳"))
                        swim = swim ? nullptr : &routine;
                }
                QVERIFY(swim && swim->id != QStringLiteral("r"));
                QCOMPARE(revivedPlan.tasks.at(0).refId, std::optional<QString>(swim->id));
                QCOMPARE(revivedPlan.tasks.at(1).refId, std::optional<QString>(card));

                const PlanLink moved(revivedPlan.id, goal->id, 0, QStringLiteral("kick"));
                QCOMPARE(state.itemById(QStringLiteral("i"))->planLink, std::optional<PlanLink>(moved));
                QCOMPARE(byId(AppStateTestAccess::routines(state), QStringLiteral("r2"))->planLink,
                         std::optional<PlanLink>(moved));
                const FocusSession* focus = byId(AppStateTestAccess::focusSessions(state), QStringLiteral("f"));
                QVERIFY(focus && focus->target);
                QCOMPARE(focus->target->id, card);
                const QString movedKey = CheckinSync::keyFor(LogicalDay::today(), swim->id);
                QVERIFY(state.routineCheckins().contains(movedKey));
                QVERIFY(!state.routineCheckins().contains(checkinKey));
            }
            QCOMPARE(a->snapshot(), fresh->snapshot());
            // The second restore lands on the first one's ids.
            if (firstRestore)
                QCOMPARE(recordIds(a->state), *firstRestore);
            firstRestore = recordIds(a->state);
        }
    }

    // A record purged elsewhere and kept here under its revived id takes what names it along; a follower
    // that another device changed meanwhile moves with that change, not over it: the child renamed on b
    // (or the plan's item) keeps b's title on every device and points at the revived record.
    void aFollowerChangedElsewhereKeepsTheChange_data()
    {
        QTest::addColumn<bool>("wish");
        QTest::addRow("step of a revived parent") << false;
        QTest::addRow("plan item of a revived wish") << true;
    }

    void aFollowerChangedElsewhereKeepsTheChange()
    {
        QFETCH(bool, wish);
        SyncWorld world([] { return clockNow().toQDateTime().toUTC(); });
        auto a = world.device();
        auto b = world.device();
        const QString edited = wish ? QStringLiteral("学会蝶泳") : QStringLiteral("交房租（六月）");
        const QString renamed = wish ? QStringLiteral("练蝶泳打腿") : QStringLiteral("转账给房东");
        if (wish) {
            LifeGoal goal(QStringLiteral("g"), QStringLiteral("学会游泳"), LifeGoalCategory::health, 0xff3366,
                          clockNow());
            goal.dirty = true;
            AppStateTestAccess::lifeGoals(a->state).append(goal);
            WishPlan plan(QStringLiteral("w"), QStringLiteral("g"), clockNow());
            plan.dirty = true;
            AppStateTestAccess::wishPlans(a->state).append(plan);
            a->addItem(QStringLiteral("c"), QStringLiteral("练打腿"));
            a->touch(AppStateTestAccess::items(a->state), QStringLiteral("c"), [](Item& item) {
                item.planLink = PlanLink(QStringLiteral("w"), QStringLiteral("g"), 0, QStringLiteral("kick"));
            });
        } else {
            a->addItem(QStringLiteral("p"), QStringLiteral("交房租"));
            a->addItem(QStringLiteral("c"), QStringLiteral("转账"), QStringLiteral("p"));
        }
        a->passOrFail();
        b->passOrFail();
        world.tick();
        if (wish)
            purgeOnService(world, {{QStringLiteral("lifeGoal"), QStringLiteral("g")}});
        else
            purgeOnService(world, {{QStringLiteral("item"), QStringLiteral("p")}});
        world.tick();
        if (wish)
            a->touch(AppStateTestAccess::lifeGoals(a->state), QStringLiteral("g"),
                     [&](LifeGoal& goal) { goal.title = edited; });
        else
            a->touch(AppStateTestAccess::items(a->state), QStringLiteral("p"), [&](Item& item) { item.title = edited; });
        world.tick();
        b->touch(AppStateTestAccess::items(b->state), QStringLiteral("c"), [&](Item& item) { item.title = renamed; });
        b->passOrFail();
        world.tick();
        a->passOrFail();
        world.tick();
        a->passOrFail();
        world.tick();
        b->passOrFail();
        auto fresh = world.device();
        fresh->passOrFail();

        for (Device* device : {a.get(), b.get(), fresh.get()}) {
            const std::optional<Item> child = device->state.itemById(QStringLiteral("c"));
            QVERIFY(child);
            QCOMPARE(child->title, renamed);
            if (wish) {
                const QList<LifeGoal>& goals = AppStateTestAccess::lifeGoals(device->state);
                QCOMPARE(goals.size(), 1);
                QCOMPARE(goals.constFirst().title, edited);
                QVERIFY(goals.constFirst().id != QStringLiteral("g"));
                QVERIFY(child->planLink);
                QCOMPARE(child->planLink->wishId, goals.constFirst().id);
                QCOMPARE(AppStateTestAccess::wishPlans(device->state).constFirst().wishId, goals.constFirst().id);
            } else {
                const QList<Item> parents = itemsTitled(*device, edited);
                QCOMPARE(parents.size(), 1);
                QVERIFY(parents.constFirst().id != QStringLiteral("p"));
                QCOMPARE(child->parentId, std::optional<QString>(parents.constFirst().id));
            }
        }
        QCOMPARE(a->snapshot(), fresh->snapshot());
        QCOMPARE(b->snapshot(), fresh->snapshot());
        // Nothing was edited after b's rename went out: nothing is left to push.
        QVERIFY(a->state.collectDirtyRecords().isEmpty());
        QVERIFY(b->state.collectDirtyRecords().isEmpty());
    }

    // A restore on a revives a purged parent and re-points its step; b, which has not pulled since, renames
    // the step later, so b's copy wins while it still names the purged parent. The step comes back under the
    // revived parent with b's title on every device: whether the step was purged with its parent (b's own
    // pass revives it) or only the parent was (a takes b's copy as it arrives).
    void aLaterEditNamingThePurgedParentFollowsTheRevival_data()
    {
        QTest::addColumn<bool>("stepPurgedToo");
        QTest::addRow("parent and step purged from the trash") << true;
        QTest::addRow("only the parent purged") << false;
    }

    void aLaterEditNamingThePurgedParentFollowsTheRevival()
    {
        QFETCH(bool, stepPurgedToo);
        SyncWorld world([] { return clockNow().toQDateTime().toUTC(); });
        auto a = world.device();
        auto b = world.device();
        const QString rent = QStringLiteral("交房租");
        const QString renamed = QStringLiteral("转账给房东");
        a->addItem(QStringLiteral("p"), rent);
        a->addItem(QStringLiteral("c"), QStringLiteral("转账"), QStringLiteral("p"));
        a->passOrFail();
        b->passOrFail();
        world.tick();
        const QString backup = await(a->state.exportBackup());
        world.tick();
        if (stepPurgedToo) {
            (void)await(a->state.deleteItem(QStringLiteral("p")));
            world.tick();
            await(a->state.purgeFromTrash({*a->trashEntry(QStringLiteral("p"))}));
        } else {
            purgeOnService(world, {{QStringLiteral("item"), QStringLiteral("p")}});
        }
        a->passOrFail();
        world.tick();
        QVERIFY(await(a->state.importBackup(backup)));
        for (int pass = 0; pass < 2; ++pass) {
            a->passOrFail();
            world.tick();
        }

        b->touch(AppStateTestAccess::items(b->state), QStringLiteral("c"), [&](Item& item) { item.title = renamed; });
        world.tick();
        for (Device* device : {b.get(), b.get(), a.get(), a.get(), b.get()}) {
            device->passOrFail();
            world.tick();
        }
        auto fresh = world.device();
        fresh->passOrFail();

        for (Device* device : {a.get(), b.get(), fresh.get()}) {
            const QList<Item> parents = itemsTitled(*device, rent);
            const QList<Item> steps = itemsTitled(*device, renamed);
            QCOMPARE(parents.size(), 1);
            QCOMPARE(steps.size(), 1);
            QVERIFY(parents.constFirst().id != QStringLiteral("p"));
            QCOMPARE(steps.constFirst().parentId, std::optional<QString>(parents.constFirst().id));
        }
        QCOMPARE(a->snapshot(), fresh->snapshot());
        QCOMPARE(b->snapshot(), fresh->snapshot());
        QVERIFY(a->state.collectDirtyRecords().isEmpty());
        QVERIFY(b->state.collectDirtyRecords().isEmpty());
    }

    // Restore, purge the revived copy, restore the same backup again, with 立即同步 between the steps (or
    // none between the second purge and the restore): the record stays, no purge waits for it, and the
    // background pass leaves it alone.
    void aRestoreAfterItsRevivalWasPurgedStays_data()
    {
        QTest::addColumn<bool>("syncBeforeRestore");
        QTest::addRow("synced after the purge") << true;
        QTest::addRow("restored with the purge still queued") << false;
    }

    void aRestoreAfterItsRevivalWasPurgedStays()
    {
        QFETCH(bool, syncBeforeRestore);
        SyncWorld world([] { return clockNow().toQDateTime().toUTC(); });
        auto a = world.device();
        const QString title = QStringLiteral("续保险");
        a->addItem(QStringLiteral("x"), title);
        a->syncNow();
        world.tick();
        const QString backup = await(a->state.exportBackup());
        world.tick();

        QString id = QStringLiteral("x");
        for (int round = 0; round < 3; ++round) {
            (void)await(a->state.deleteItem(id));
            world.tick();
            await(a->state.purgeFromTrash({*a->trashEntry(id)}));
            if (syncBeforeRestore || round == 0) {
                a->syncNow();
                QVERIFY(a->state.pendingPurges().isEmpty());
            }
            world.tick();
            QVERIFY(await(a->state.importBackup(backup)));
            QVERIFY(a->state.pendingPurges().isEmpty());
            a->syncNow();
            world.tick();
            const QList<Item> copies = itemsTitled(*a, title);
            QCOMPARE(copies.size(), 1);
            QVERIFY(copies.constFirst().id != QStringLiteral("x"));
            id = copies.constFirst().id;
        }
        for (int pass = 0; pass < 2; ++pass) {
            a->passOrFail();
            world.tick();
        }
        QCOMPARE(itemsTitled(*a, title).size(), 1);
        QCOMPARE(itemsTitled(*a, title).constFirst().id, id);
        auto fresh = world.device();
        fresh->passOrFail();
        QCOMPARE(itemsTitled(*fresh, title).size(), 1);
        QCOMPARE(a->snapshot(), fresh->snapshot());
    }

    // A purge that had not reached the service when the backup came back is dropped with it.
    void restoreCancelsAPurgeNotYetSent()
    {
        SyncWorld world;
        auto a = world.device();
        a->addItem(QStringLiteral("p"), QStringLiteral("续保险"));
        a->passOrFail();
        world.tick();
        const QString backup = await(a->state.exportBackup());
        world.tick();
        (void)await(a->state.deleteItem(QStringLiteral("p")));
        await(a->state.purgeFromTrash({*a->trashEntry(QStringLiteral("p"))}));
        QCOMPARE(a->state.pendingPurges().values(), QStringList{QStringLiteral("item:p")});
        world.tick();

        QVERIFY(await(a->state.importBackup(backup)));
        QVERIFY(a->state.pendingPurges().isEmpty());
        a->passOrFail();
        auto fresh = world.device();
        fresh->passOrFail();
        QVERIFY(fresh->state.itemById(QStringLiteral("p")).has_value());
    }
};

PLINDO_TEST(RestoredBackupTest)
#include "tst_restored_backup.moc"
