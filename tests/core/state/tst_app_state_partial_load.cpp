// A deferred start over a long item list: the Today tab's records first, the rest by the load's tail.
#include "app_state_fixture.h"
#include "fakes/manual_timer_source.h"
#include "services/storage/prefs_store.h"
#include "services/storage/storage_keys.h"
#include "state/first_screen_rows.h"
#include "test_registry.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

constexpr int kStoredItems = 3000;

QString partialItemId(int i)
{
    return QStringLiteral("item-%1").arg(i, 5, 10, QLatin1Char('0'));
}

// A planner's mix around the clock's day: open and done, sub-tasks, schedules, deadlines and completions
// spread over weeks, a few deleted.
QList<Item> mixedItems(int count, const DateTime& now)
{
    QList<Item> items;
    items.reserve(count);
    for (int i = 0; i < count; ++i) {
        Item item(partialItemId(i), QStringLiteral("事项 %1").arg(i), now.addDays(-90), now.addDays(-(i % 50)));
        item.status = i % 3 == 0 ? ItemStatus::done : (i % 17 == 0 ? ItemStatus::doing : ItemStatus::todo);
        if (item.status == ItemStatus::done && i % 9 != 0)
            item.completedAt = now.addSecs(qint64(i % 45) * -86400 + (i * 997) % 86400 - 43200);
        if (i % 5 == 1)
            item.scheduledAt = now.addSecs(qint64(i % 40 - 20) * 86400 + (i * 131) % 86400);
        if (i % 7 == 2)
            item.deadline = now.addSecs(qint64(i % 30 - 10) * 86400 + (i * 71) % 86400);
        if (i % 4 == 3)
            item.parentId = partialItemId(i - 1 - i % 3);
        if (i % 61 == 0)
            item.deletedAt = now.addDays(-(i % 40));
        item.order = i % 97;
        items.append(std::move(item));
    }
    return items;
}

QStringList partialTestIds(const ItemView& view)
{
    QStringList out;
    for (const Item& item : view)
        out.append(item.id);
    return out;
}

QStringList partialTestIds(const QList<Item>& items)
{
    QStringList out;
    for (const Item& item : items)
        out.append(item.id);
    return out;
}

// The Today tab's reading of a state, to compare a partial list's with a whole one's.
QStringList todayReading(const AppState& state)
{
    QStringList out{u"today " + partialTestIds(state.todayItems()).join(u','),
                    u"done " + partialTestIds(state.todayDoneItems()).join(u','),
                    QStringLiteral("streak %1 overdue %2 doneToday %3 trash %4")
                        .arg(state.currentStreak())
                        .arg(state.overdueCount())
                        .arg(state.todayDoneCount())
                        .arg(state.trashEntries().size())};
    for (const Item& item : state.todayItems())
        out.append(QStringLiteral("%1 children %2 progress %3")
                       .arg(item.id, partialTestIds(state.childrenOf(item.id)).join(u','))
                       .arg(state.progressOf(item.id)));
    return out;
}

StoredListRows rowsOf(const QList<QByteArray>& elements)
{
    StoredListRows rows;
    rows.text = "[";
    for (qsizetype i = 0; i < elements.size(); ++i) {
        if (i > 0)
            rows.text += ',';
        rows.spans.append({rows.text.size(), rows.text.size() + elements.at(i).size()});
        rows.text += elements.at(i);
        rows.rowSlots.append(i);
    }
    rows.text += ']';
    return rows;
}

QByteArray rowOf(const Item& item)
{
    QByteArray out;
    item.appendJson(out);
    return out;
}

// An open item of the Today tab without sub-tasks, which a tick changes alone.
QString aLeafOnToday(const AppState& state)
{
    for (const Item& item : state.todayItems()) {
        if (!state.hasChildren(item.id) && item.status != ItemStatus::done)
            return item.id;
    }
    return {};
}

} // namespace

class TstAppStatePartialLoad : public QObject {
    Q_OBJECT

    // The stored list read whole by a second state over the same store, as a start that does not defer
    // reads it: what a deferred start's reading is held to.
    struct WholeReading {
        StorageService storage;
        AppState state{storage};
        explicit WholeReading(AppStateFixture& f) : storage(f.failing, f.secure) { await(state.load(true)); }
    };

    // Stores the mix and starts the fixture's state again as the program's start does.
    static void startDeferred(AppStateFixture& f)
    {
        f.prefs->setBool(QStringLiteral("seeded_v1"), true);
        f.state.reset();
        f.storage = std::make_unique<StorageService>(f.failing, f.secure);
        f.state = std::make_unique<AppState>(*f.storage);
        await(f.state->load(true, AppState::SignedOutItems::read, AppState::LoadTail::deferred));
    }

private slots:
    void theFirstPartReadsAsTheWholeListOnToday_data()
    {
        QTest::addColumn<int>("dayStartMinute");
        QTest::addRow("day starts at midnight") << 0;
        QTest::addRow("day starts at 04:00") << 4 * 60;
    }

    void theFirstPartReadsAsTheWholeListOnToday()
    {
        QFETCH(int, dayStartMinute);
        AppStateFixture f;
        LogicalDay::setDayStartMinute(dayStartMinute);
        await(f.storage->saveItems(mixedItems(kStoredItems, f.clock.now())));
        WholeReading whole(f);

        startDeferred(f);
        QVERIFY(f.state->itemsPartial());
        QVERIFY(AppStateTestAccess::itemList(*f.state).size() < kStoredItems / 2);
        QCOMPARE(todayReading(*f.state), todayReading(whole.state));

        QSignalSpy changed(f.state.get(), &AppState::changed);
        await(f.state->finishLoad());
        QVERIFY(!f.state->itemsPartial());
        QVERIFY(!changed.isEmpty());
        QCOMPARE(partialTestIds(AppStateTestAccess::itemList(*f.state)),
                 partialTestIds(AppStateTestAccess::itemList(whole.state)));
        QCOMPARE(todayReading(*f.state), todayReading(whole.state));

        // Sub-tasks read after their parents share the parent's id text, and each still names its own.
        const QList<Item>& loaded = AppStateTestAccess::itemList(*f.state);
        const QList<Item>& wholeItems = AppStateTestAccess::itemList(whole.state);
        QHash<QString, const Item*> byId;
        for (const Item& item : loaded)
            byId.insert(item.id, &item);
        qsizetype sharing = 0;
        for (qsizetype i = 0; i < loaded.size(); ++i) {
            QCOMPARE(loaded.at(i).parentId, wholeItems.at(i).parentId);
            const Item* parent = loaded.at(i).parentId ? byId.value(*loaded.at(i).parentId) : nullptr;
            sharing += parent && parent->id.constData() == loaded.at(i).parentId->constData() ? 1 : 0;
        }
        QVERIFY(sharing > 0);
    }

    // Today asks for its tiles' sub-task counts on every rebuild, a partial load's too: the answers are the
    // whole list's, and the partial list fills no index, which the warm-up would skip and the first Today of
    // the whole list would then bring up to date on the window's thread.
    void childCountsWhilePartialLeaveTheIndexToTheWarmUp()
    {
        AppStateFixture f;
        await(f.storage->saveItems(mixedItems(kStoredItems, f.clock.now())));
        WholeReading whole(f);

        startDeferred(f);
        QVERIFY(f.state->itemsPartial());
        const QStringList onToday = partialTestIds(f.state->todayItems());
        const QHash<QString, std::pair<int, int>> counts = f.state->childCounts(onToday);
        QVERIFY(!counts.isEmpty());
        QCOMPARE(counts, whole.state.childCounts(onToday));
        QVERIFY(!AppStateTestAccess::queryIndexFilled(*f.state));

        await(f.state->finishLoad());
        QVERIFY(!f.state->itemsPartial());
        QCOMPARE(f.state->childCounts(onToday), counts);
        QTRY_VERIFY(!f.state->isWarmingQueryIndex());
        QVERIFY(AppStateTestAccess::queryIndexFilled(*f.state));
        const QStringList all = partialTestIds(AppStateTestAccess::itemList(whole.state));
        QCOMPARE(f.state->childCounts(all), whole.state.childCounts(all));
    }

    void editsWhilePartialAreKeptAndTheStoredListIsNeverCut()
    {
        AppStateFixture f;
        const QList<Item> stored = mixedItems(kStoredItems, f.clock.now());
        await(f.storage->saveItems(stored));
        startDeferred(f);
        QVERIFY(f.state->itemsPartial());
        const QStringList partialIds = partialTestIds(AppStateTestAccess::itemList(*f.state));
        QString ticked;
        for (const Item& item : f.state->todayItems()) {
            if (!f.state->hasChildren(item.id))
                ticked = item.id;
        }
        QString deleted;
        for (const Item& item : f.state->todayItems()) {
            if (f.state->hasChildren(item.id))
                deleted = item.id;
        }
        QString outside;
        for (const Item& item : stored) {
            if (!item.deletedAt && !partialIds.contains(item.id))
                outside = item.id;
        }
        QVERIFY(!ticked.isEmpty() && !deleted.isEmpty() && !outside.isEmpty());

        // A tick on the Today tab applies at once; the partial list never goes over the stored one.
        await(f.state->toggleDone(ticked));
        QCOMPARE(f.item(ticked).status, ItemStatus::done);
        QVERIFY(f.state->itemsPartial());
        const QList<Item> meanwhile = f.storedItems();
        QCOMPARE(partialTestIds(meanwhile), partialTestIds(stored));
        QVERIFY(meanwhile.at(partialTestIds(meanwhile).indexOf(ticked)).status != ItemStatus::done);

        // An item the partial list does not hold is edited once the rest is read, the tick kept.
        const DateTime when = f.clock.now().addDays(3);
        await(f.state->scheduleItem(outside, when));
        QVERIFY(!f.state->itemsPartial());
        QCOMPARE(f.item(outside).scheduledAt, OptDateTime(when));
        QCOMPARE(f.item(ticked).status, ItemStatus::done);

        const QJsonObject backup = QJsonDocument::fromJson(await(f.state->exportBackup()).toUtf8()).object();
        QCOMPARE(backup.value(QStringLiteral("items")).toArray().size(), kStoredItems);
        await(f.state->deleteItem(deleted));
        const Item added = f.add(QStringLiteral("启动时记下的事"));

        f.restart(true);
        const QList<Item> after = AppStateTestAccess::itemList(*f.state);
        QCOMPARE(after.size(), kStoredItems + 1);
        QCOMPARE(after.last().id, added.id);
        for (qsizetype i = 0; i < stored.size(); ++i) {
            const Item& was = stored.at(i);
            const Item& now = after.at(i);
            QCOMPARE(now.id, was.id);
            if (was.id == ticked)
                QCOMPARE(now.status, ItemStatus::done);
            else if (was.id == outside)
                QCOMPARE(now.scheduledAt, OptDateTime(when));
            else if (was.id == deleted || was.parentId == deleted)
                QVERIFY(now.deletedAt.has_value());
            else
                QCOMPARE(now.toJson(), was.toJson());
        }
    }

    // A stored row the record reader refuses, in the first part or in the rest: the list is read whole as it
    // always is (that row skipped and reported), and the state ends as a whole load's.
    void aRowTheReaderRefusesIsReadAsByTheWholeReading_data()
    {
        QTest::addColumn<QByteArray>("refused");
        QTest::addRow("in the first part") << QByteArray(R"({"id":"refused","status":"doing","title":5})");
        QTest::addRow("in the rest") << QByteArray(R"({"id":"refused","status":"todo","title":5})");
    }

    void aRowTheReaderRefusesIsReadAsByTheWholeReading()
    {
        QFETCH(QByteArray, refused);
        AppStateFixture f;
        await(f.storage->saveItems(mixedItems(kStoredItems, f.clock.now())));
        QString key;
        for (const QString& stored : f.prefs->keys()) {
            if (stored.endsWith(StorageKeys::items))
                key = stored;
        }
        const std::optional<StoredListRows> rows = f.prefs->listRows(key);
        QVERIFY(rows && rows->rowSlots.size() == kStoredItems);
        f.prefs->writeListRows(key, ListRowsWrite{false, {ListRow{rows->rowSlots.at(kStoredItems / 2), refused}}, {}});
        WholeReading whole(f);
        QCOMPARE(AppStateTestAccess::itemList(whole.state).size(), kStoredItems - 1);

        startDeferred(f);
        await(f.state->finishLoad());
        QVERIFY(!f.state->itemsPartial());
        QCOMPARE(partialTestIds(AppStateTestAccess::itemList(*f.state)),
                 partialTestIds(AppStateTestAccess::itemList(whole.state)));
        QCOMPARE(todayReading(*f.state), todayReading(whole.state));
    }

    // A damaged row (cut short by bytes that are not UTF-8) costs that row alone, at the start's whole reading
    // and in the rest of a long list alike: the user is told, an item added meanwhile is saved, and a later
    // start finds every other item.
    void aDamagedRowCostsThatRowAlone_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("damaged");
        QTest::addRow("200 items, row 2") << 200 << 2;
        QTest::addRow("3,000 items, row 2,500") << kStoredItems << 2500;
    }
    void aDamagedRowCostsThatRowAlone()
    {
        QFETCH(int, count);
        QFETCH(int, damaged);
        AppStateFixture f;
        const QList<Item> stored = mixedItems(count, f.clock.now());
        await(f.storage->saveItems(stored));
        const QString key = StorageKeys::items;
        const std::optional<StoredListRows> rows = f.prefs->listRows(key);
        QVERIFY(rows && rows->rowSlots.size() == count);
        f.prefs->writeListRows(
            key,
            ListRowsWrite{false, {ListRow{rows->rowSlots.at(damaged), "{\"id\":\"broken\",\"title\":\"\xFF\xFE"}}, {}});

        startDeferred(f);
        const Item added = f.add(QStringLiteral("坏行之后加的"));
        await(f.state->finishLoad());
        QVERIFY(!f.state->itemsPartial());
        QCOMPARE(f.storage->takeListsNotReadNotice(), QStringList{QStringLiteral("事项")});
        QStringList expected = partialTestIds(stored);
        expected.removeAt(damaged);
        expected.append(added.id);
        QCOMPARE(partialTestIds(AppStateTestAccess::itemList(*f.state)), expected);
        QCOMPARE(f.prefs->listRows(key)->rowSlots.size(), count + 1);

        f.restart();
        QCOMPARE(partialTestIds(AppStateTestAccess::itemList(*f.state)), expected);
    }

    // The whole list saved once the rest is read (edits were made meanwhile) fails: the user is told and the
    // save is tried again until it lands; quitting before then saves it too.
    void theSaveOfTheCompletedListIsToldAndTriedAgain_data()
    {
        QTest::addColumn<bool>("quitFirst");
        QTest::addRow("tried again later") << false;
        QTest::addRow("quitting before the retry") << true;
    }
    void theSaveOfTheCompletedListIsToldAndTriedAgain()
    {
        QFETCH(bool, quitFirst);
        AppStateFixture f;
        await(f.storage->saveItems(mixedItems(kStoredItems, f.clock.now())));
        startDeferred(f);
        QVERIFY(f.state->itemsPartial());
        ManualTimerSource timers;
        f.state->setSaveRetryTimers(&timers);
        int told = 0;
        QObject::connect(f.state.get(), &AppState::saveFailed, f.state.get(), [&told] { ++told; });
        const QString ticked = aLeafOnToday(*f.state);
        QVERIFY(!ticked.isEmpty());
        await(f.state->toggleDone(ticked));
        QVERIFY(f.state->itemsPartial());
        f.failing.failingKeys.insert(StorageKeys::items);
        await(f.state->finishLoad());
        QVERIFY(!f.state->itemsPartial());
        QCOMPARE(told, 1);
        f.failing.failingKeys.clear();
        if (quitFirst)
            QVERIFY(await(f.state->flushSaves(std::chrono::seconds(5))));
        else
            timers.advance(AppState::kSaveRetryFirstDelay);
        QTRY_VERIFY(!f.state->savesOwed());

        f.restart();
        QCOMPARE(AppStateTestAccess::itemList(*f.state).size(), kStoredItems);
        QCOMPARE(f.item(ticked).status, ItemStatus::done);
    }

    // A start on a full disk with something to clean up (a focus session's tombstone past its 30 days, a routine
    // past the trash's auto-clean): the clean-up's save is owed like any save and the load goes on, so the long list
    // becomes whole and takes edits; once the disk has room the owed saves land, and the next start reads the
    // state as it was held.
    void aSaveTheLoadOwesOnAFullDiskLeavesTheLoadWhole_data()
    {
        QTest::addColumn<bool>("focusTombstone");
        QTest::addRow("a focus session's tombstone past 30 days") << true;
        QTest::addRow("a routine past the trash's auto-clean") << false;
    }
    void aSaveTheLoadOwesOnAFullDiskLeavesTheLoadWhole()
    {
        QFETCH(bool, focusTombstone);
        AppStateFixture f;
        const DateTime now = f.clock.now();
        await(f.storage->saveItems(mixedItems(kStoredItems, now)));
        if (focusTombstone) {
            FocusSessionInit init;
            init.id = QStringLiteral("gone");
            init.completedAt = now.addDays(-41);
            init.minutes = 25;
            init.deletedAt = now.addDays(-40);
            init.updatedAt = now.addDays(-40);
            await(f.storage->saveFocusSessions({FocusSession(init)}));
        } else {
            Routine routine(QStringLiteral("gone"), QStringLiteral("旧例行"), RecurrenceType::daily, {}, 7, 0,
                            now.addDays(-60));
            routine.deletedAt = now.addDays(-40);
            await(f.storage->saveRoutines({routine}));
            f.storage->saveTrashSettings(30, false);
        }
        f.prefs->setBool(QStringLiteral("seeded_v1"), true);
        f.failing.writesBeforeFailure = 0;
        f.state.reset();
        f.storage = std::make_unique<StorageService>(f.failing, f.secure);
        f.state = std::make_unique<AppState>(*f.storage);
        ManualTimerSource timers;
        f.state->setSaveRetryTimers(&timers);
        int told = 0;
        QObject::connect(f.state.get(), &AppState::saveFailed, f.state.get(), [&told] { ++told; });

        const TaskResult<void> loaded =
            runTask(f.state->load(true, AppState::SignedOutItems::read, AppState::LoadTail::deferred));
        QVERIFY2(loaded.ok(), qPrintable(loaded.error.value_or(QString())));
        QVERIFY(f.state->loaded());
        await(f.state->finishLoad());
        QVERIFY(!f.state->itemsPartial());
        QCOMPARE(told, 1);
        QVERIFY(f.state->savesOwed());
        QVERIFY(AppStateTestAccess::focusSessions(*f.state).isEmpty());
        QVERIFY(AppStateTestAccess::routines(*f.state).isEmpty());
        const QString ticked = aLeafOnToday(*f.state);
        QVERIFY(!ticked.isEmpty());
        (void)runTask(f.state->toggleDone(ticked)); // owed as well: the disk is still full
        QCOMPARE(f.item(ticked).status, ItemStatus::done);
        const QStringList held = partialTestIds(AppStateTestAccess::itemList(*f.state));

        f.failing.writesBeforeFailure = -1;
        timers.advance(AppState::kSaveRetryFirstDelay);
        QTRY_VERIFY(!f.state->savesOwed());
        f.restart(true);
        QCOMPARE(partialTestIds(AppStateTestAccess::itemList(*f.state)), held);
        QCOMPARE(f.item(ticked).status, ItemStatus::done);
        QVERIFY(await(f.storage->loadFocusSessions()).isEmpty());
        QVERIFY(await(f.storage->loadRoutines()).isEmpty());
    }

    // Quitting while the rest of a long list is still unread: the edits made meanwhile are saved with it.
    void quittingWhilePartialSavesTheEdits()
    {
        AppStateFixture f;
        await(f.storage->saveItems(mixedItems(kStoredItems, f.clock.now())));
        startDeferred(f);
        const QString ticked = aLeafOnToday(*f.state);
        QVERIFY(!ticked.isEmpty());
        await(f.state->toggleDone(ticked));
        QVERIFY(f.state->itemsPartial());
        QVERIFY(await(f.state->flushSaves(std::chrono::seconds(5))));
        f.restart();
        QCOMPARE(AppStateTestAccess::itemList(*f.state).size(), kStoredItems);
        QCOMPARE(f.item(ticked).status, ItemStatus::done);
    }

    void aShortListIsReadWhole()
    {
        AppStateFixture f;
        await(f.storage->saveItems(mixedItems(50, f.clock.now())));
        startDeferred(f);
        QVERIFY(!f.state->itemsPartial());
        QCOMPARE(f.state->items().size(), mixedItems(50, f.clock.now()).size() - 1); // item 0 is deleted
    }

    void aiSettingsAreTheStoredOnesBeforeTheTailRan()
    {
        AppStateFixture f;
        const AiConfig stored{QStringLiteral("https://ai.example.com/v1"), QStringLiteral("sk-stored"),
                              QStringLiteral("model-a")};
        await(f.storage->saveAiConfig(stored));
        startDeferred(f);
        // The deferred load has not read them yet; whoever asks for them gets them read.
        QVERIFY(!f.state->aiConfigured());
        const AiConfig seen = await(f.state->loadedAiConfig());
        QCOMPARE(seen.apiKey, stored.apiKey);
        QCOMPARE(seen.baseUrl, stored.baseUrl);
        QVERIFY(f.state->aiConfigured());
        // The tail ran once: finishing the load again changes nothing.
        await(f.state->finishLoad());
        QCOMPARE(f.state->aiConfig().model, stored.model);
    }

    void rowsTheTodayTabNeedsArePicked()
    {
        const DateTime now = DateTime::local(QDate(2025, 3, 10), QTime(9, 0));
        const auto item = [&now](const char* id, ItemStatus status) {
            Item made(QString::fromLatin1(id), QStringLiteral("标题"), now.addDays(-30), now.addDays(-20));
            made.status = status;
            return made;
        };
        const auto at = [](int day, int hour) { return DateTime::local(QDate(2025, 3, day), QTime(hour, 0)); };
        QList<QByteArray> elements;
        QList<Item> made;
        made.append(item("open-undated", ItemStatus::todo));
        Item scheduledYesterday = item("scheduled-yesterday", ItemStatus::todo);
        scheduledYesterday.scheduledAt = at(9, 15);
        made.append(scheduledYesterday);
        Item dueTomorrow = item("due-tomorrow", ItemStatus::todo);
        dueTomorrow.deadline = at(11, 23);
        made.append(dueTomorrow);
        Item scheduledLater = item("scheduled-later", ItemStatus::todo);
        scheduledLater.scheduledAt = at(20, 9);
        made.append(scheduledLater);
        made.append(item("doing", ItemStatus::doing));
        Item doneToday = item("done-today", ItemStatus::done);
        doneToday.completedAt = at(10, 8);
        made.append(doneToday);
        for (const auto& [id, hour] :
             {std::pair{"done-first-morning", 8}, {"done-first-noon", 12}, {"done-first-night", 20}}) {
            Item done = item(id, ItemStatus::done);
            done.completedAt = at(1, hour);
            made.append(done);
        }
        Item doneUnstamped = item("done-unstamped", ItemStatus::done);
        doneUnstamped.updatedAt = at(10, 7);
        made.append(doneUnstamped);
        Item deleted = item("deleted", ItemStatus::todo);
        deleted.deletedAt = at(2, 9);
        made.append(deleted);
        Item childOfShown = item("child-of-shown", ItemStatus::todo);
        childOfShown.parentId = QStringLiteral("scheduled-yesterday");
        made.append(childOfShown);
        Item childOfHidden = item("child-of-hidden", ItemStatus::todo);
        childOfHidden.parentId = QStringLiteral("open-undated");
        made.append(childOfHidden);
        for (const Item& one : std::as_const(made))
            elements.append(rowOf(one));
        // Texts the scan does not read plainly are taken, to be decoded and judged as items.
        elements.append("{\"id\":\"zoned\",\"scheduledAt\":\"2025-03-20T10:00:00Z\",\"status\":\"todo\"}");
        elements.append("{\"id\":\"esc\\u0061ped\",\"status\":\"todo\"}");
        elements.append("{\"id\":\"odd-status\",\"status\":\"someday\"}");
        elements.append("[1,2]");
        elements.append(
            "{\"id\":\"later-keys\",\"note\":\"a \\\"quoted\\\", {braced} "
            "note\",\"scheduledAt\":\"2025-04-01T10:00:00.000\",\"status\":\"todo\",\"tags\":[\"x\",{\"y\":[1]}]}");

        const StoredListRows rows = rowsOf(elements);
        const QList<qsizetype> picked = FirstScreenRows::pick(rows, FirstScreenRows::boundsFor(QDate(2025, 3, 10)));
        QStringList pickedNames;
        for (qsizetype position : picked) {
            pickedNames.append(position < made.size() ? made.at(position).id
                                                      : QStringLiteral("raw-%1").arg(position - made.size()));
        }
        QCOMPARE(pickedNames, (QStringList{QStringLiteral("scheduled-yesterday"), QStringLiteral("due-tomorrow"),
                                           QStringLiteral("doing"), QStringLiteral("done-today"),
                                           QStringLiteral("done-first-morning"), QStringLiteral("done-first-night"),
                                           QStringLiteral("done-unstamped"), QStringLiteral("deleted"),
                                           QStringLiteral("child-of-shown"), QStringLiteral("raw-0"),
                                           QStringLiteral("raw-1"), QStringLiteral("raw-2"), QStringLiteral("raw-3")}));
    }
};

PLINDO_TEST(TstAppStatePartialLoad)
#include "tst_app_state_partial_load.moc"
