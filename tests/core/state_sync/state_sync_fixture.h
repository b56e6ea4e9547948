#pragma once

#include "fake_clock.h"
#include "fakes/fake_notification_service.h"
#include "fakes/local_service_fixture.h"
#include "fakes/memory_prefs_store.h"
#include "fakes/task_result.h"
#include "services/storage/in_memory_secure_store.h"
#include "services/storage/storage_service.h"
#include "state/app_state.h"
#include "sync/api_remote_data_source.h"
#include "sync/sync_engine.h"
#include "utils/logical_day.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QTest>
#include <memory>

// Reaches the record lists the way the kinds' own operations would, for kinds whose operations live
// elsewhere (routines, special days, life goals, notes, sessions, plans, routine check-ins).
struct AppStateTestAccess {
    static QList<Item>& items(AppState& s) { return s.m_items.edit(); }
    static QList<Routine>& routines(AppState& s) { return s.m_routines; }
    static QList<SpecialDay>& specialDays(AppState& s) { return s.m_specialDays; }
    static QList<LifeGoal>& lifeGoals(AppState& s) { return s.m_lifeGoals; }
    static QList<Inspiration>& inspirations(AppState& s) { return s.m_inspirations; }
    static QList<FocusSession>& focusSessions(AppState& s) { return s.m_focusSessions; }
    static QList<WishPlan>& wishPlans(AppState& s) { return s.m_wishPlans; }
    static QCoro::Task<void> persistAll(AppState& s) { return s._persistAll(); }
    static QMap<QString, CheckinSync>& checkinSync(AppState& s) { return s.m_routineCheckinSync; }
    static OrderedStringSet& checkins(AppState& s) { return s.m_routineCheckins; }
    static QMap<QString, DateTime>& checkinTimes(AppState& s) { return s.m_routineCheckinTimes; }

    // The check-in toggle of the routines screen: checked <-> unchecked, stamped and dirty.
    static QCoro::Task<void> toggleCheckin(AppState& s, const QString& key)
    {
        const DateTime now = clockNow();
        const bool wasDone = s.m_routineCheckins.contains(key);
        if (wasDone) {
            s.m_routineCheckins.remove(key);
            s.m_routineCheckinTimes.remove(key);
        } else {
            s.m_routineCheckins.insert(key);
            s.m_routineCheckinTimes.insert(key, now);
        }
        s.m_routineCheckinSync.insert(key, CheckinSync(now, wasDone, true));
        return s._persistCheckins();
    }
};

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

// Every record (trash included) as its JSON form without the dirty mark, and every routine check-in,
// sorted: two devices in step give equal lists.
inline QStringList snapshotOf(AppState& state)
{
    QStringList out;
    auto add = [&out](const QString& kind, QJsonObject json) {
        json.remove(QStringLiteral("dirty"));
        out.append(kind + u' ' + QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact)));
    };
    for (const Item& r : AppStateTestAccess::items(state))
        add(QStringLiteral("item"), r.toJson());
    for (const Routine& r : AppStateTestAccess::routines(state))
        add(QStringLiteral("routine"), r.toJson());
    for (const SpecialDay& r : AppStateTestAccess::specialDays(state))
        add(QStringLiteral("specialDay"), r.toJson());
    for (const LifeGoal& r : AppStateTestAccess::lifeGoals(state))
        add(QStringLiteral("lifeGoal"), r.toJson());
    for (const Inspiration& r : AppStateTestAccess::inspirations(state))
        add(QStringLiteral("inspiration"), r.toJson());
    for (const FocusSession& r : AppStateTestAccess::focusSessions(state))
        add(QStringLiteral("focusSession"), r.toJson());
    for (const WishPlan& r : AppStateTestAccess::wishPlans(state))
        add(QStringLiteral("wishPlan"), r.toJson());
    for (const QString& key : state.routineCheckins())
        out.append(u"checked " + key + u' ' + isoOrEmpty(state.routineCheckinTimes().value(key)));
    for (auto it = state.routineCheckinSync().cbegin(); it != state.routineCheckinSync().cend(); ++it)
        out.append(u"checkinSync " + it.key() + u' ' + it->updatedAt.toUtcIsoString() +
                   (it->deleted ? u" deleted" : u""));
    out.sort();
    return out;
}

// One installation of the app: its own preferences store and storage, its central state and its sync
// client, signed in to an account of the service.
struct Device {
    MemoryPrefsStore prefs;
    InMemorySecureStore secure;
    StorageService storage{prefs, secure};
    AppState state{storage};
    QString token;
    ApiRemoteDataSource remote;
    SyncEngine engine{remote};

    Device(const QString& baseUrl, const LocalServiceFixture::Account& account)
        : token(account.token),
          remote([]() -> QCoro::Task<bool> { co_return false; }, [this]() -> AccessToken { return token; }, baseUrl)
    {
        prefs.setBool(QStringLiteral("seeded_v1"), true);
        await(state.load(false));
        await(state.bindDataOwner(account.userId));
    }

    // What the background sync does: pending purges, one pass, then retryable rejections marked again.
    TaskResult<void> pass()
    {
        return runTask([](Device* d) -> QCoro::Task<void> {
            co_await d->state.flushPendingPurges(d->remote);
            co_await d->state.runSync(d->engine);
            co_await d->state.markDirtyByKeys(d->remote.lastRejected());
        }(this));
    }

    // What 立即同步 does: the manual pass, then the rejected records marked again.
    void syncNow()
    {
        const TaskResult<void> result = runTask([](Device* d) -> QCoro::Task<void> {
            co_await d->state.runSyncWhenIdle(d->engine, &d->remote);
            co_await d->state.markDirtyByKeys(d->remote.lastRejected());
        }(this));
        if (!result.ok())
            qFatal("manual sync failed: %s", qPrintable(*result.error));
    }

    void passOrFail()
    {
        const TaskResult<void> result = pass();
        if (!result.ok())
            qFatal("sync pass failed: %s", qPrintable(*result.error));
    }

    QStringList snapshot() { return snapshotOf(state); }

    // Titles of the visible items, sorted.
    QStringList visibleTitles() const
    {
        QStringList out;
        for (const Item& item : state.items())
            out.append(item.title);
        out.sort();
        return out;
    }

    // Adds an item with a chosen id (so that runs of one scenario can be compared), as addItem would.
    void addItem(const QString& id, const QString& title, const std::optional<QString>& parentId = std::nullopt)
    {
        const DateTime now = clockNow();
        Item item(id, title, now, now);
        item.parentId = parentId;
        item.dirty = true;
        for (const Item& other : AppStateTestAccess::items(state)) {
            if (!other.deletedAt && other.parentId == parentId)
                item.order = std::max(item.order, other.order + 1);
        }
        AppStateTestAccess::items(state).append(item);
        await(AppStateTestAccess::persistAll(state));
    }

    // Changes one record of a list as its kind's operation would: stamped now and dirty.
    template <typename Record, typename Change> void touch(QList<Record>& records, const QString& id, Change change)
    {
        for (Record& record : records) {
            if (record.id == id) {
                change(record);
                record.updatedAt = clockNow();
                record.dirty = true;
            }
        }
        await(AppStateTestAccess::persistAll(state));
    }

    void addRoutine(const QString& id, const QString& title)
    {
        Routine routine(id, title, RecurrenceType::daily, {}, 7, 30, clockNow());
        routine.dirty = true;
        AppStateTestAccess::routines(state).append(routine);
        await(AppStateTestAccess::persistAll(state));
    }

    void deleteRoutine(const QString& id)
    {
        touch(AppStateTestAccess::routines(state), id, [](Routine& r) { r.deletedAt = clockNow(); });
    }

    void addNote(const QString& id, const QString& text)
    {
        Inspiration note(id, text, clockNow());
        note.dirty = true;
        AppStateTestAccess::inspirations(state).append(note);
        await(AppStateTestAccess::persistAll(state));
    }

    void deleteNote(const QString& id)
    {
        touch(AppStateTestAccess::inspirations(state), id, [](Inspiration& n) { n.deletedAt = clockNow(); });
    }

    void toggleCheckin(const QString& routineId)
    {
        await(AppStateTestAccess::toggleCheckin(state, CheckinSync::keyFor(LogicalDay::today(), routineId)));
    }

    std::optional<TrashEntry> trashEntry(const QString& id) const
    {
        for (const TrashEntry& entry : state.trashEntries()) {
            if (entry.id == id)
                return entry;
        }
        return std::nullopt;
    }
};

// The service and the clock every scenario starts from: Monday 10 March 2025, 09:00 local time.
struct SyncWorld {
    FakeClock clock{FakeClock::at(2025, 3, 10, 9, 0)};
    FakeNotificationService notifications;
    LocalServiceFixture service;
    LocalServiceFixture::Account account;

    explicit SyncWorld(std::function<QDateTime()> serviceClock = {})
    {
        LogicalDay::setDayStartMinute(0);
        if (serviceClock)
            service.service().setClock(std::move(serviceClock));
        account = service.registerPhoneAccount();
    }

    std::unique_ptr<Device> device() { return std::make_unique<Device>(service.baseUrl(), account); }

    // Moves the shared clock on, so that every change of a scenario has its own instant.
    void tick(int seconds = 1) { clock.advanceSecs(seconds); }
};

// A wire record as another client would push it.
inline QJsonObject envelope(const QString& entity, const QString& id, const QJsonObject& data,
                            const DateTime& updatedAt, bool deleted = false)
{
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("entity"), entity},
                       {QStringLiteral("data"), data},
                       {QStringLiteral("updatedAt"), updatedAt.toUtcIsoString()},
                       {QStringLiteral("deleted"), deleted}};
}

// Lets the tests see the debug lines of "plindo.sync" whatever QT_LOGGING_RULES says.
inline void enableSyncDebugLog()
{
    static QLoggingCategory::CategoryFilter previous = nullptr;
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    previous = QLoggingCategory::installFilter([](QLoggingCategory* category) {
        if (previous)
            previous(category);
        if (qstrcmp(category->categoryName(), "plindo.sync") == 0)
            category->setEnabled(QtDebugMsg, true);
    });
}

// Pushes wire records straight to the service, as another client of the account would.
inline QJsonObject pushRemote(SyncWorld& world, const QList<QJsonObject>& records)
{
    QJsonArray array;
    for (const QJsonObject& record : records)
        array.append(record);
    return world.service
        .post(QStringLiteral("/sync/push"), QJsonObject{{QStringLiteral("records"), array}}, world.account.token)
        .json;
}
