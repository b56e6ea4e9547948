/*
 * Exercises how AppState loads, prunes and migrates stored data and how it changes owner, checking
 * both the state in memory and what ends up in the store. Each test works on an AppStateFixture of
 * its own, which brings the storage, preferences, secure store, clock and a log of notifications.
 * Where the stored input matters, it is written before the load, because the load is what reads
 * and repairs it. Signal spies and cleared logs are set up just before the step under test, so
 * that their counts belong to that step. The change epoch is compared to tell user edits from
 * housekeeping.
 */
#include "app_state_fixture.h"
#include "config/life_quotes.h"
#include "test_registry.h"

#include <QSignalSpy>

namespace {

// Builds a tombstone whose deletedAt and updatedAt are the same moment, so its age is the same
// whichever of the two is measured. Completion is put a day earlier to keep the record plausible:
// completed first, deleted later.
FocusSession session(const QString& id, const DateTime& deletedAt, bool dirty)
{
    FocusSessionInit init;
    init.id = id;
    init.completedAt = deletedAt.addDays(-1);
    init.minutes = 25;
    init.deletedAt = deletedAt;
    init.dirty = dirty;
    init.updatedAt = deletedAt;
    return FocusSession(init);
}

// Keeps the order of the list, so comparing the result also checks that pruning does not reorder
// the records that stay.
QStringList idsOfSessions(const QList<FocusSession>& sessions)
{
    QStringList out;
    for (const FocusSession& s : sessions)
        out.append(s.id);
    return out;
}

} // namespace

// Qt Test runs the private slots as tests and calls expiredTombstones once for each row that
// expiredTombstones_data adds. As the class is declared in a .cpp file, the moc output has to be
// included at the end for Q_OBJECT to link.
class TstAppStateLoad : public QObject {
    Q_OBJECT
private slots:
    void firstStartSeedsTheSamples()
    {
        AppStateFixture f;
        // Connected before the load, so the count shows that seeding and loading together emit a
        // single changed signal.
        QSignalSpy changed(f.state.get(), &AppState::changed);
        await(f.state->load(false));

        QVERIFY(f.state->loaded());
        QCOMPARE(changed.count(), 1);
        // Seeding is not a user edit: the epoch stays at 0 and, as checked below, the samples are
        // not dirty.
        QCOMPARE(f.state->localChangeEpoch(), 0);
        const QList<Item> items = f.state->items();
        QCOMPARE(titlesOf(items),
                 (QStringList{QStringLiteral("完成产品 Demo（示例项目）"), QStringLiteral("梳理需求清单"),
                              QStringLiteral("画核心界面原型"), QStringLiteral("回复重要邮件"),
                              QStringLiteral("整理桌面文件"), QStringLiteral("随手记：想看的一本书")}));
        // This list and the two after it run parallel to items: index 0 is the sample project, 1
        // and 2 are its children, 3 to 5 stand on their own.
        const QList<Quadrant> quadrants{Quadrant::importantNotUrgent,    Quadrant::importantNotUrgent,
                                        Quadrant::importantNotUrgent,    Quadrant::importantUrgent,
                                        Quadrant::notImportantNotUrgent, Quadrant::unsorted};
        const QList<OptDateTime> deadlines{f.at(3, 17, 18), f.at(3, 12, 18), f.at(3, 14, 18),
                                           f.at(3, 10, 18), std::nullopt,    std::nullopt};
        // Order counts separately under each parent. The top-level items 0, 3, 4 and 5 get 0, 1,
        // 2, 3, while the children 1 and 2 start again at 0 and get 0, 1.
        const QList<int> orders{0, 0, 1, 1, 2, 3};
        for (int i = 0; i < items.size(); ++i) {
            const Item& item = items.at(i);
            QCOMPARE(item.quadrant, quadrants.at(i));
            QCOMPARE(item.deadline, deadlines.at(i));
            QCOMPARE(item.order, orders.at(i));
            QCOMPARE(item.parentId, (i == 1 || i == 2) ? std::optional<QString>(items.first().id) : std::nullopt);
            QCOMPARE(item.status, ItemStatus::todo);
            QVERIFY(!item.dirty);
            QVERIFY(!item.note);
            QVERIFY(item.tags.isEmpty());
            QCOMPARE(item.createdAt, f.clock.now());
            QCOMPARE(item.updatedAt, f.clock.now());
        }
        const QList<Routine>& routines = AppStateTestAccess::routines(*f.state);
        QCOMPARE(routines.size(), 1);
        const Routine& routine = routines.first();
        QCOMPARE(routine.title, QStringLiteral("每周回顾与计划"));
        QCOMPARE(routine.recurrenceType, RecurrenceType::weekly);
        QCOMPARE(routine.weekdays, QList<int>{7});
        QCOMPARE(routine.hour, 20);
        QCOMPARE(routine.minute, 0);
        QCOMPARE(routine.advanceMinutes, 60);
        QCOMPARE(routine.quadrant, Quadrant::importantNotUrgent);
        QVERIFY(routine.enabled);
        QVERIFY(!routine.dirty);
        QVERIFY(!routine.activeFrom && !routine.activeUntil && !routine.planLink);

        QVERIFY(f.storage->isSeeded());
        // The stored sample ids list the items in order and then the routine.
        // clearUntouchedSampleData empties this list later, so a sample missing here could not be
        // recognised as one.
        QStringList expectedIds;
        for (const Item& item : items)
            expectedIds.append(item.id);
        expectedIds.append(routine.id);
        QCOMPARE(f.storage->loadSampleIds(), expectedIds);
        QCOMPARE(f.storedItems().size(), 6);
        QCOMPARE(await(f.storage->loadRoutines()).size(), 1);

        // The samples' deadlines and the digest are planned at the end of the load.
        QVERIFY(f.notifications.reminderFor(QString(u"dl:" + items.at(3).id)));
        // The default digest time is 480 minutes, or 08:00. The fixture's day is 10 March, and the
        // first digest planned is the one on the morning after.
        QCOMPARE(f.notifications.reminderFor(u"daily-digest")->time, f.at(3, 11, 8));

        // A later start seeds nothing, even with every record gone.
        f.prefs->remove(QStringLiteral("items_v1"));
        f.prefs->remove(QStringLiteral("routines_v1"));
        // The seeded flag set by the first load is still in the preferences; only the records were
        // removed.
        f.restart();
        QVERIFY(f.state->items().isEmpty());
        QVERIFY(AppStateTestAccess::routines(*f.state).isEmpty());
    }

    // A single routine is enough to stop the seeding, even with no items at all. The flag stays
    // unset too, so it records an actual seeding and not merely a finished load.
    void noSamplesForAStoreThatHoldsRecords()
    {
        AppStateFixture f;
        await(f.storage->saveRoutines(
            {Routine(QStringLiteral("r"), QStringLiteral("跑步"), RecurrenceType::daily, {}, 7, 0, f.clock.now())}));
        await(f.state->load(false));
        QVERIFY(f.state->items().isEmpty());
        QVERIFY(!f.storage->isSeeded());
    }

    void startWithoutSessionFallsBackToLocal()
    {
        AppStateFixture f;
        // With the flag set, the fall back to the local owner shows an empty list; otherwise the
        // samples could appear there and hide the result.
        f.prefs->setBool(QStringLiteral("seeded_v1"), true);
        f.storage->saveDataOwner(QStringLiteral("u1"));
        // Written raw under the user's key prefix, with just an id and a title, so the load also
        // has to cope with the absent fields.
        f.prefs->setText(QStringLiteral("u:u1:items_v1"), QStringLiteral("[{\"id\":\"x\",\"title\":\"用户的\"}]"));

        f.restart(true);
        QCOMPARE(f.state->dataOwner(), QStringLiteral("u1"));
        QCOMPARE(f.storage->owner(), QStringLiteral("u1"));
        QCOMPARE(titlesOf(f.state->items()), QStringList{QStringLiteral("用户的")});

        // Without a session the owner goes back to local in three places: the state, the storage
        // in use and the owner stored for the next start. Were one of them left at u1, local edits
        // could land under that user's keys.
        f.restart(false);
        QCOMPARE(f.state->dataOwner(), AppState::localOwner);
        QCOMPARE(f.storage->owner(), AppState::localOwner);
        QCOMPARE(f.storage->loadDataOwner(), AppState::localOwner);
        QVERIFY(f.state->items().isEmpty());
    }

    // Signed out, only the sign-in screen shows: the stored list is not read, and cannot be saved over.
    void aSignedOutStartLeavesTheStoredItemsUnread()
    {
        AppStateFixture f;
        f.prefs->setBool(QStringLiteral("seeded_v1"), true);
        const DateTime at = f.clock.now();
        await(f.storage->saveItems({Item(QStringLiteral("a"), QStringLiteral("甲"), at, at),
                                    Item(QStringLiteral("b"), QStringLiteral("乙"), at, at)}));
        // The state is built on *f.storage, so it is destroyed before that storage is replaced,
        // and the new state is created last.
        f.state.reset();
        f.storage = std::make_unique<StorageService>(f.failing, f.secure);
        f.state = std::make_unique<AppState>(*f.storage);
        await(f.state->load(false, AppState::SignedOutItems::leftUnread));
        QVERIFY(f.state->loaded());
        QVERIFY(f.state->items().isEmpty());
        // The add has to fail, not just do nothing visible: the list in memory is empty, so saving
        // it with one new item would overwrite the two stored ones.
        QVERIFY(!runTask(f.state->addItem(QStringLiteral("不该写进去"))).ok());
        QCOMPARE(titlesOf(f.storedItems()), (QStringList{QStringLiteral("甲"), QStringLiteral("乙")}));

        // The first user still takes them over.
        await(f.state->bindDataOwner(QStringLiteral("u1")));
        QCOMPARE(titlesOf(f.state->items()), (QStringList{QStringLiteral("甲"), QStringLiteral("乙")}));
        // Binding has read the list, so adding works again and the store grows from two items to
        // three.
        f.add(QStringLiteral("丙"));
        QCOMPARE(f.storedItems().size(), 3);
    }

    // Mixes unusable values with valid ones and leaves other keys unset. A bad value falls back to
    // its own default without disturbing its neighbours, such as the valid streak style.
    void settingsLoadWithTheirDefaults()
    {
        AppStateFixture f;
        f.prefs->setText(QStringLiteral("theme_pack_v1"), QStringLiteral("no-such-pack"));
        // A day has 1440 minutes, so 5000 is no time of day and the load uses 480 instead.
        f.prefs->setInt(QStringLiteral("digest_minutes_v1"), 5000);
        f.prefs->setText(QStringLiteral("checkin_days_style_v1"), QStringLiteral("streak"));
        f.prefs->setText(QStringLiteral("checkin_celebration_level_v1"), QStringLiteral("everything"));
        f.prefs->setText(QStringLiteral("trash_settings_v1"), QStringLiteral("{\"days\":7,\"dirty\":true}"));
        f.loadWithoutSamples();
        QCOMPARE(f.state->themeMode(), ThemeMode::system);
        QCOMPARE(f.state->themePackId(), QStringLiteral("indigo"));
        QCOMPARE(f.state->digestMinutes(), 480);
        QVERIFY(f.state->digestEnabled());
        QVERIFY(f.state->checkinTabEnabled());
        QCOMPARE(f.state->checkinDaysStyle(), CheckinDaysStyle::streak);
        QCOMPARE(f.state->checkinCelebration(), CheckinCelebrationLevel::full);
        QVERIFY(f.state->checkinHaptics());
        QVERIFY(!f.state->checkinDoneCollapsed());
        QVERIFY(!f.state->lifeDiscCollapsed());
        QVERIFY(!f.state->wishPlanEnabled());
        QCOMPARE(f.state->lifeExpectancyYears(), 78);
        QVERIFY(!f.state->trashAutoCleanDays()); // 7 is not a choice: never cleaned
        // The dirty flag survives although the number of days next to it was rejected.
        QVERIFY(f.state->trashSettingDirty());
        QVERIFY(!f.state->lastSyncCursor());
    }

    // Check-ins are spread over three stores that share one key made of day and routine: the list
    // of keys, the times and the sync records. The load prunes all three and then creates a sync
    // record for each check-in that lacks one.
    void checkinsArePrunedAndBackfilled()
    {
        AppStateFixture f;
        const QDate today = QDate(2025, 3, 10);
        // The limit is inclusive at 92 days. Counted back from 10 March 2025, 8 December 2024 is
        // kept and 7 December is dropped.
        const QString kept = CheckinSync::keyFor(today.addDays(-92), QStringLiteral("r1"));
        const QString expired = CheckinSync::keyFor(today.addDays(-93), QStringLiteral("r1"));
        const QString timed = CheckinSync::keyFor(today, QStringLiteral("r2"));
        const QString synced = CheckinSync::keyFor(today.addDays(-1), QStringLiteral("r2"));
        // Three malformed keys go in as well: one without the separator, one with an empty day and
        // one whose day cannot be parsed. They are dropped like the expired one.
        f.storage->saveRoutineCheckins({kept, expired, QStringLiteral("no-bar"), QStringLiteral("|r3"),
                                        QStringLiteral("bad-day|r3"), timed, synced});
        // The time of the expired check-in has to go with it. The loose entry belongs to no
        // check-in and holds no readable time either.
        f.storage->saveRoutineCheckinTimes({{expired, f.at(3, 1).addDays(-93).toIsoString()},
                                            {timed, f.at(3, 10, 7, 15).toIsoString()},
                                            {QStringLiteral("loose"), QStringLiteral("not a time")}});
        // The keys kept and timed have no sync record here, so the load must create theirs. The
        // one for synced exists and must come through unchanged.
        f.storage->saveRoutineCheckinSync(
            {{expired, CheckinSync(f.at(1, 1), false, false)},
             {synced, CheckinSync(f.at(3, 9, 21), false, false)},
             {CheckinSync::keyFor(today.addDays(-5), QStringLiteral("gone")), CheckinSync(f.at(3, 5), true, false)}});
        f.loadWithoutSamples();

        // The stored order is kept rather than sorted by day: timed is from 10 March and comes
        // before synced from 9 March.
        QCOMPARE(f.state->routineCheckins().values(), (QStringList{kept, timed, synced}));
        QCOMPARE(f.state->routineCheckinTimes().keys(), QStringList{timed});
        const auto& sync = f.state->routineCheckinSync();
        QVERIFY(!sync.contains(expired));
        QVERIFY(sync.contains(CheckinSync::keyFor(today.addDays(-5), QStringLiteral("gone")))); // unchecked, kept
        // A check-in without a stored time is given noon of its own day, here 8 December 2024 at
        // 12:00. It is marked dirty so that the new record still gets pushed.
        QCOMPARE(sync.find(kept)->updatedAt, DateTime::local(today.addDays(-92), QTime(12, 0)));
        QVERIFY(sync.find(kept)->dirty);
        // Where a time is stored, the new record takes it, 07:15 here, instead of noon.
        QCOMPARE(sync.find(timed)->updatedAt, f.at(3, 10, 7, 15));
        QVERIFY(sync.find(timed)->dirty);
        QVERIFY(!sync.find(synced)->dirty);

        // The clean-up is stored without counting as a local change.
        QCOMPARE(f.storage->loadRoutineCheckins(), (QStringList{kept, timed, synced}));
        QCOMPARE(f.storage->loadRoutineCheckinTimes().keys(), QStringList{timed});
        QVERIFY(f.storage->loadRoutineCheckinSync().find(kept)->dirty);
        QCOMPARE(f.state->localChangeEpoch(), 0);
    }

    void checkinPruningFollowsTheLogicalDay()
    {
        AppStateFixture f;
        // At 01:00 with the day starting at 02:00, the logical today is still 9 March.
        LogicalDay::setDayStartMinute(120);
        f.clock.set(f.at(3, 10, 1));
        // Counted from the logical 9 March this key is exactly 92 days old and stays. Counted from
        // the calendar's 10 March it would be 93 days old and be pruned.
        const QString edge = CheckinSync::keyFor(QDate(2025, 3, 9).addDays(-92), QStringLiteral("r"));
        f.storage->saveRoutineCheckins({edge});
        f.loadWithoutSamples();
        QVERIFY(f.state->routineCheckins().contains(edge));
    }

    // The rows show that age alone removes a tombstone only for the local owner, who has nowhere
    // to push it. For a user a dirty tombstone outlives the limit, which lies between 29 and 31
    // days, and only the clean s31 goes. The ids in kept follow the order in which the sessions
    // are saved.
    void expiredTombstones_data()
    {
        QTest::addColumn<QString>("owner");
        QTest::addColumn<bool>("withCursor");
        QTest::addColumn<QStringList>("kept");
        // s31: deleted 31 days ago, clean; d31: 31 days, dirty; d29: 29 days, dirty.
        QTest::addRow("local, never synced") << QStringLiteral("local") << false << QStringList{"d29"};
        QTest::addRow("user with a cursor") << QStringLiteral("u1") << true << QStringList{"d31", "d29"};
        // A backup import removes the cursor: the user's unsent deletion must still be pushed.
        QTest::addRow("user without a cursor") << QStringLiteral("u1") << false << QStringList{"d31", "d29"};
    }
    void expiredTombstones()
    {
        QFETCH(QString, owner);
        QFETCH(bool, withCursor);
        QFETCH(QStringList, kept);
        AppStateFixture f;
        f.prefs->setBool(QStringLiteral("seeded_v1"), true);
        f.storage->saveDataOwner(owner);
        // The owner is set before anything is saved, so the cursor and the records land under that
        // owner's keys. saveDataOwner alone only stores which owner the load should pick.
        await(f.storage->setOwner(owner));
        if (withCursor)
            f.storage->saveLastSyncCursor(41);
        const DateTime now = f.clock.now();
        await(f.storage->saveFocusSessions({session(QStringLiteral("s31"), now.addDays(-31), false),
                                            session(QStringLiteral("d31"), now.addDays(-31), true),
                                            session(QStringLiteral("d29"), now.addDays(-29), true)}));
        // Has the same age and dirty flag as d31, so the plan must share that session's fate in
        // each row.
        WishPlan plan(QStringLiteral("p31"), QStringLiteral("w"), now.addDays(-60));
        plan.deletedAt = now.addDays(-31);
        plan.dirty = true;
        await(f.storage->saveWishPlans({plan}));
        Item oldTrash(QStringLiteral("i"), QStringLiteral("一年前删的"), now.addDays(-400), now.addDays(-365));
        oldTrash.deletedAt = now.addDays(-365);
        await(f.storage->saveItems({oldTrash}));

        // Passing true keeps the stored owner; with false the load would fall back to local and
        // never see the records of u1.
        await(f.state->load(true));
        QCOMPARE(idsOfSessions(AppStateTestAccess::focusSessions(*f.state)), kept);
        // Pruning is written back to the store, not just applied in memory.
        QCOMPARE(idsOfSessions(await(f.storage->loadFocusSessions())), kept);
        // One plan remains in the two user rows and none in the local row, just as for d31.
        QCOMPARE(AppStateTestAccess::wishPlans(*f.state).size(), kept.contains(QStringLiteral("d31")) ? 1 : 0);
        // Trashed items wait for the trash's own clean-up.
        QCOMPARE(f.storedItems().size(), 1);
        QCOMPARE(f.state->localChangeEpoch(), 0);
    }

    void legacyQuoteBecomesTheHeadOfTheList()
    {
        AppStateFixture f;
        // The surrounding spaces check that the quote is trimmed on its way into the list.
        f.storage->saveLifeCustomQuote(QStringLiteral("  慢慢来  "));
        f.loadWithoutSamples();
        // The old quote is put in front of the built-in ones, so the list is one longer than they
        // are. The result is stored as the user's own list and the old key is removed, which keeps
        // a later load from adding the quote again.
        QCOMPARE(f.state->customLifeQuotes()->size(), LifeQuotes::builtIn().size() + 1);
        QCOMPARE(f.state->customLifeQuotes()->first(), QStringLiteral("慢慢来"));
        QCOMPARE(*f.storage->loadLifeQuotes(), *f.state->customLifeQuotes());
        QVERIFY(!f.prefs->contains(QStringLiteral("life_custom_quote_v1")));
        QCOMPARE(f.prefs->boolean(QStringLiteral("life_pin_custom_quote_v1")), std::optional<bool>(false));

        // With a list of its own the list stays as it is.
        f.storage->saveLifeQuotes(QStringList{QStringLiteral("我的")});
        // The old key is set again next to an existing list. Its text is discarded instead of
        // merged, but the key is still removed.
        f.storage->saveLifeCustomQuote(QStringLiteral("旧的"));
        f.restart();
        QCOMPARE(*f.state->customLifeQuotes(), QStringList{QStringLiteral("我的")});
        QVERIFY(!f.prefs->contains(QStringLiteral("life_custom_quote_v1")));
    }

    void bindingAUserAdoptsTheLocalDataOnce()
    {
        AppStateFixture f;
        await(f.state->load(false)); // seeds the samples under the bare keys
        const Item mine = f.add(QStringLiteral("登录前记的"));
        QSignalSpy changed(f.state.get(), &AppState::changed);
        f.notifications.clearLog();

        // A blank id and the local owner's id are no sign-in: nothing is emitted and no reminder
        // is touched.
        await(f.state->bindDataOwner(QStringLiteral("  ")));
        await(f.state->bindDataOwner(QStringLiteral("local")));
        QCOMPARE(changed.count(), 0);
        QVERIFY(f.notifications.log().isEmpty());

        // The id is trimmed first; otherwise the spaces would end up in the key prefix and the
        // data would be out of reach for u1.
        await(f.state->bindDataOwner(QStringLiteral(" u1 ")));
        QCOMPARE(f.state->dataOwner(), QStringLiteral("u1"));
        QCOMPARE(f.storage->owner(), QStringLiteral("u1"));
        QCOMPARE(f.storage->loadDataOwner(), QStringLiteral("u1"));
        QCOMPARE(changed.count(), 1);
        // Six samples and the item added before signing in. They are moved, not copied: the bare
        // key is gone afterwards, so no second user can adopt them.
        QCOMPARE(f.state->items().size(), 7);
        QCOMPARE(f.item(mine.id).title, QStringLiteral("登录前记的"));
        QVERIFY(f.prefs->contains(QStringLiteral("u:u1:items_v1")));
        QVERIFY(!f.prefs->contains(QStringLiteral("items_v1")));
        QCOMPARE(f.notifications.log().first(), QStringLiteral("cancelAll")); // reminders rebuilt
        QVERIFY(f.notifications.reminderFor(u"daily-digest"));
        QCOMPARE(*f.state->lastWishPlanRefreshDay(), QDate(2025, 3, 10));

        // Binding the current owner again does nothing, so the signal count stays at 1.
        await(f.state->bindDataOwner(QStringLiteral("u1")));
        QCOMPARE(changed.count(), 1);

        // Another user starts from nothing of the first one's.
        await(f.state->bindDataOwner(QStringLiteral("u2")));
        QVERIFY(f.state->items().isEmpty());
        // Coming back finds the seven items as they were, since u2 had storage keys of its own.
        await(f.state->bindDataOwner(QStringLiteral("u1")));
        QCOMPARE(f.state->items().size(), 7);
    }

    void signOutEmptiesTheOwnerDataButKeepsDeviceSettings()
    {
        AppStateFixture f;
        f.loadWithoutSamples();
        await(f.state->bindDataOwner(QStringLiteral("u1")));
        // Everything from here to the switch to u2 is set up while u1 is bound, a mix of data that
        // belongs to the user and settings that belong to the device.
        f.add(QStringLiteral("x"), {.deadline = f.at(3, 20)});
        f.storage->saveLastSyncCursor(9);
        f.storage->saveTrashSettings(30, false);
        f.storage->saveLifeExpectancyYears(90);
        await(f.state->setAiConfig({QStringLiteral("https://ai.example"), QStringLiteral("key"), QStringLiteral("m")}));
        f.state->setThemePack(QStringLiteral("ink"));
        f.state->setDigestTime(QTime(7, 0));
        // The cursor, trash setting and life expectancy were written straight to the storage, past
        // the state. Going to u2 and back makes the state read them again; binding u1 directly
        // would be a no-op.
        await(f.state->bindDataOwner(QStringLiteral("u2")));
        await(f.state->bindDataOwner(QStringLiteral("u1")));
        QCOMPARE(*f.state->lastSyncCursor(), 9);
        QCOMPARE(*f.state->trashAutoCleanDays(), 30);
        QCOMPARE(f.state->lifeExpectancyYears(), 90);
        QVERIFY(f.state->aiConfigured());
        const int epoch = f.state->localChangeEpoch();
        QSignalSpy changed(f.state.get(), &AppState::changed);
        f.notifications.clearLog();

        await(f.state->detachLocalData());
        QCOMPARE(f.state->dataOwner(), AppState::localOwner);
        QCOMPARE(f.storage->owner(), AppState::localOwner);
        QCOMPARE(f.storage->loadDataOwner(), AppState::localOwner);
        QVERIFY(f.state->items().isEmpty());
        QVERIFY(!f.state->lastSyncCursor());
        QVERIFY(!f.state->trashAutoCleanDays());
        QVERIFY(!f.state->aiConfigured());
        QCOMPARE(f.state->aiConfig(), AiConfig());
        // Life expectancy returns to its default of 78, so it belongs to the user. The theme pack
        // and the digest time of 07:00, or 420 minutes, belong to the device and stay.
        QCOMPARE(f.state->lifeExpectancyYears(), 78);
        QCOMPARE(f.state->themePackId(), QStringLiteral("ink"));
        QCOMPARE(f.state->digestMinutes(), 420);
        // Emptying the state on sign-out is not an edit, so the epoch must not move.
        QCOMPARE(f.state->localChangeEpoch(), epoch);
        QVERIFY(f.state->loaded());
        // Reminders are cancelled and not rebuilt, so cancelAll is the whole log and no digest is
        // planned after it.
        QCOMPARE(f.notifications.log(), QStringList{QStringLiteral("cancelAll")});
        QCOMPARE(changed.count(), 1);
        // The user's data stays stored for the next sign-in.
        QVERIFY(f.prefs->contains(QStringLiteral("u:u1:items_v1")));

        await(f.state->bindDataOwner(QStringLiteral("u1")));
        // Unlike detaching, this erases the user's stored items and the API key in the secure
        // store. It also leaves the state with the local owner.
        await(f.state->clearLocalData(QStringLiteral("u1")));
        QVERIFY(!f.prefs->contains(QStringLiteral("u:u1:items_v1")));
        QVERIFY(!f.secure.contains(QStringLiteral("u:u1:ai_api_key_v1")));
        QCOMPARE(f.state->dataOwner(), AppState::localOwner);
        QVERIFY(f.state->items().isEmpty());
    }

    void untouchedSamplesLeaveAfterSignIn()
    {
        AppStateFixture f;
        await(f.state->load(false));
        const QList<Item> samples = f.state->items();
        const QString project = samples.at(0).id;
        const QString editedChild = samples.at(1).id;
        // Toggling one child makes it the user's own, so it is the only sample that must survive
        // the clean-up.
        await(f.state->toggleDone(editedChild));
        await(f.state->bindDataOwner(QStringLiteral("u1")));
        QSignalSpy changed(f.state.get(), &AppState::changed);
        const int epoch = f.state->localChangeEpoch();

        await(f.state->clearUntouchedSampleData());
        QCOMPARE(f.state->items().size(), 1);
        // The survivor keeps the id of the removed project as its parent, so code that follows
        // parentId has to expect that no such item exists.
        QCOMPARE(f.item(editedChild).parentId, project); // its parent is gone for good
        QVERIFY(!f.state->itemById(project));
        QVERIFY(AppStateTestAccess::routines(*f.state).isEmpty());
        QVERIFY(f.storage->loadSampleIds().isEmpty());
        QCOMPARE(f.storedItems().size(), 1);
        QCOMPARE(changed.count(), 1);
        // Removing samples counts as a local change, whereas seeding them did not.
        QVERIFY(f.state->localChangeEpoch() > epoch);

        // Later sign-ins find an empty list and change nothing.
        const int after = f.state->localChangeEpoch();
        await(f.state->clearUntouchedSampleData());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(f.state->localChangeEpoch(), after);
    }

    void logicalDayChangeRebuildsRemindersOnceLoaded()
    {
        AppStateFixture f;
        QSignalSpy changed(f.state.get(), &AppState::changed);
        // Before the load a new day is still announced, but no reminder may be touched, as there
        // are no records yet to plan from.
        await(f.state->onLogicalDayChanged());
        QCOMPARE(changed.count(), 1);
        QVERIFY(f.notifications.log().isEmpty());

        f.loadWithoutSamples();
        // Drops what the load itself logged, so that the first entry checked below comes from the
        // day change.
        f.notifications.clearLog();
        await(f.state->onLogicalDayChanged());
        QCOMPARE(f.notifications.log().first(), QStringLiteral("cancelAll"));
        QVERIFY(f.notifications.reminderFor(u"daily-digest"));
    }

    void rebuildEndsWithTheCallback()
    {
        AppStateFixture f;
        int calls = 0;
        // The captures live in the closure held by the state, not in the coroutine's frame, so the
        // callback must not be replaced while it is running. It counts only when the digest is
        // already planned, so a call made too early would show up as a missing count.
        f.state->onRemindersRebuilt = [&calls, &f]() -> QCoro::Task<void> {
            // Runs after everything else of the rebuild.
            if (f.notifications.reminderFor(u"daily-digest"))
                ++calls;
            co_return;
        };
        // The callback is set before the load because the load does a rebuild of its own, which
        // gives the first call. The day change gives the second.
        f.loadWithoutSamples();
        QCOMPARE(calls, 1);
        await(f.state->onLogicalDayChanged());
        QCOMPARE(calls, 2);
    }
};

PLINDO_TEST(TstAppStateLoad)
#include "tst_app_state_load.moc"
