#pragma once

#include "fake_clock.h"
#include "fakes/failing_prefs_store.h"
#include "fakes/fake_notification_service.h"
#include "fakes/task_result.h"
#include "services/storage/in_memory_secure_store.h"
#include "services/storage/sqlite_prefs_store.h"
#include "services/storage/storage_service.h"
#include "state/app_state.h"
#include "state/item_query_index.h"
#include "utils/logical_day.h"

#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <memory>

Q_DECLARE_METATYPE(DateTime)

// Lets tests stand where a sync pass would: the pass itself comes with the sync side of the state.
struct AppStateTestAccess {
    static void setSyncing(AppState& state, bool syncing) { state.m_syncing = syncing; }
    // Writable: counts as a change of every item for the queries that keep results.
    static QList<Item>& items(AppState& state) { return state.m_items.edit(); }
    static const QList<Item>& itemList(const AppState& state) { return state.m_items.list(); }
    static bool queryIndexFilled(const AppState& state)
    {
        return state.m_itemQueryIndex && !state.m_itemQueryIndex->isEmpty();
    }
    static QList<LifeGoal>& lifeGoals(AppState& state) { return state.m_lifeGoals; }
    static QList<WishPlan>& wishPlans(AppState& state) { return state.m_wishPlans; }
    static const QList<Routine>& routines(const AppState& state) { return state.m_routines; }
    static const QList<FocusSession>& focusSessions(const AppState& state) { return state.m_focusSessions; }
    static QList<Routine>& mutableRoutines(AppState& state) { return state.m_routines; }
    static QList<SpecialDay>& specialDays(AppState& state) { return state.m_specialDays; }
    static QList<Inspiration>& inspirations(AppState& state) { return state.m_inspirations; }
    static QList<FocusSession>& mutableFocusSessions(AppState& state) { return state.m_focusSessions; }
    // The wish-plan shared steps.
    static int phaseMarker(const WishPlan& plan, QDate day) { return AppState::_phaseMarker(plan, day); }
    static bool switchPlanRoutines(AppState& state, const WishPlan& plan, QDate day)
    {
        return state._switchPlanRoutines(plan, day);
    }
    static void pushRevision(WishPlan& plan, const DateTime& moment, const QString& reason, const QString& summary,
                             QList<QJsonObject> undo)
    {
        AppState::_pushRevision(plan, moment, reason, summary, std::move(undo));
    }
    static QJsonObject planUndoEntry(const WishPlan& plan) { return AppState::_planUndoEntry(plan); }
    static QCoro::Task<void> savePlanChange(AppState& state) { return state._savePlanChange(); }
    // How long an owner switch waits for an import under way.
    static void setImportWaitBound(AppState& state, std::chrono::milliseconds bound)
    {
        state.m_importWaitBound = bound;
    }
};

// Runs a task of the state to its end; a failure stops the test binary with its message, since every
// operation used through this helper is expected to succeed.
template <typename T> T await(QCoro::Task<T> task)
{
    auto result = runTask(std::move(task));
    if (!result.ok())
        qFatal("task failed: %s", qPrintable(*result.error));
    return std::move(*result.value);
}

inline void await(QCoro::Task<void> task)
{
    const auto result = runTask(std::move(task));
    if (!result.ok())
        qFatal("task failed: %s", qPrintable(*result.error));
}

// A state over an in-memory preferences store (whose writes can be made to fail) and secure store, the recording
// notification service and a clock standing at Monday 10 March 2025, 09:00.
struct AppStateFixture {
    FakeClock clock{FakeClock::at(2025, 3, 10, 9, 0)};
    std::unique_ptr<SqlitePrefsStore> prefs = SqlitePrefsStore::open(QStringLiteral(":memory:"));
    FailingPrefsStore failing{*prefs}; // writes of chosen keys can be made to fail
    InMemorySecureStore secure;
    FakeNotificationService notifications;
    std::unique_ptr<StorageService> storage = std::make_unique<StorageService>(failing, secure);
    std::unique_ptr<AppState> state = std::make_unique<AppState>(*storage);

    AppStateFixture() { LogicalDay::setDayStartMinute(0); }
    // Over a SQLite file, where the store writes long batches on other threads as the program does.
    explicit AppStateFixture(const QString& path) : prefs(SqlitePrefsStore::open(path))
    {
        LogicalDay::setDayStartMinute(0);
    }
    ~AppStateFixture()
    {
        // A save the state queued may still be on its way to the stores, which die with the fixture.
        state.reset();
        if (storage)
            runTask(storage->_flushPendingSaves());
        LogicalDay::setDayStartMinute(0);
    }

    // A start on a machine that already created its samples once.
    void loadWithoutSamples(bool signedIn = false)
    {
        prefs->setBool(QStringLiteral("seeded_v1"), true);
        await(state->load(signedIn));
    }

    // A second process over the same stores.
    void restart(bool signedIn = false)
    {
        state.reset();
        storage = std::make_unique<StorageService>(failing, secure);
        state = std::make_unique<AppState>(*storage);
        await(state->load(signedIn));
    }

    Item add(const QString& title, NewItemFields fields = {}) { return await(state->addItem(title, fields)); }
    // An item as held from before the record limits (a title, note or tags of any length): put in the list as it
    // is, past the ways items come in now.
    Item hold(const QString& title, const std::function<void(Item&)>& shape = {})
    {
        Item item(QStringLiteral("held-%1").arg(AppStateTestAccess::itemList(*state).size()), title, clock.now(),
                  clock.now());
        if (shape)
            shape(item);
        AppStateTestAccess::items(*state).append(item);
        return item;
    }

    Item item(const QString& id) const
    {
        const auto found = state->itemById(id);
        if (!found)
            qFatal("no visible item %s", qPrintable(id));
        return *found;
    }

    // Which of an item's reminders are scheduled now: "id" (remind time), "sc" (schedule), "dl" (deadline).
    QStringList remindersOf(const QString& id) const
    {
        QStringList out;
        if (notifications.reminderFor(id))
            out << QStringLiteral("id");
        if (notifications.reminderFor(QString(u"sc:" + id)))
            out << QStringLiteral("sc");
        if (notifications.reminderFor(QString(u"dl:" + id)))
            out << QStringLiteral("dl");
        return out;
    }

    // The items as a later start would read them.
    QList<Item> storedItems() { return await(storage->loadItems()); }

    static DateTime at(int month, int day, int hour = 0, int minute = 0, int second = 0)
    {
        return FakeClock::at(2025, month, day, hour, minute, second);
    }
};

inline QStringList titlesOf(const QList<Item>& items)
{
    QStringList out;
    for (const Item& item : items)
        out.append(item.title);
    return out;
}

// A backup of 300 items with long titles: long enough that the store keeps the list in its file and reads it
// back on a worker.
inline QString longItemsBackup()
{
    QString backup = QStringLiteral(R"({"routines":[],"items":[)");
    for (int i = 0; i < 300; ++i)
        backup += QStringLiteral(R"(%1{"id":"b%2","title":"%3"})")
                      .arg(i ? QStringLiteral(",") : QString())
                      .arg(i)
                      .arg(QString(120, u'备'));
    backup += QStringLiteral("]}");
    return backup;
}
