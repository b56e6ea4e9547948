#include "app_state.h"

#include "config/life_quotes.h"
#include "config/theme_pack_ids.h"
#include "first_screen_rows.h"
#include "item_query_index.h"
#include "services/platform/notification_service.h"
#include "services/storage/storage_service.h"
#include "utils/clock.h"
#include "utils/heap_trim.h"
#include "utils/ids.h"
#include "utils/logical_day.h"

#include <QCoro/QCoroFuture>
#include <QDebug>
#include <QPointer>
#include <QScopeGuard>
#include <QSet>

namespace {

constexpr qint64 kHoursPerDay = 24;

// A stored digest minute outside the day counts as missing.
int validDigestMinutes(int minutes)
{
    return minutes >= 0 && minutes < 24 * 60 ? minutes : AppState::kDefaultDigestMinutes;
}

std::optional<int> normalizedAutoCleanDays(std::optional<int> days)
{
    if (days && (*days == 30 || *days == 90 || *days == 365))
        return days;
    return std::nullopt;
}

// The day of a check-in key; none when it has no readable day.
OptDateTime checkinDay(const QString& key)
{
    OptDateTime day = CheckinSync::dayOf(key);
    if (day && day->isNull())
        return std::nullopt;
    return day;
}

} // namespace

AppState::AppState(StorageService& storage, QObject* parent)
    : QObject(parent), m_storage(storage), m_themePackId(knownThemePackId(QString()))
{
    // What the store held while an import wrote and could not write after it is owed as any value's save.
    connect(&m_storage, &StorageService::heldWritesNotStored, this, [this] {
        watchValueSave(QStringLiteral("heldWrites"), [storage = &m_storage] { storage->storeHeldWrites(); });
    });
}

AppState::~AppState() = default;

QCoro::Task<void> AppState::load(bool signedIn, SignedOutItems signedOutItems, LoadTail tail)
{
    StorageService& st = m_storage;
    m_themeMode = st.loadThemeMode();
    m_themePackId = knownThemePackId(st.loadThemePackId().value_or(QString()));
    m_digestEnabled = st.loadDigestEnabled();
    m_digestMinutes = validDigestMinutes(st.loadDigestMinutes());
    m_checkinTabEnabled = st.loadCheckinTabEnabled();
    m_checkinDaysStyle = st.loadCheckinDaysStyle().value_or(CheckinDaysStyle::kept);
    m_checkinCelebration = st.loadCheckinCelebrationLevel().value_or(CheckinCelebrationLevel::full);
    m_checkinHaptics = st.loadCheckinHaptics();
    m_checkinDoneCollapsed = st.loadCheckinDoneCollapsed();
    m_wishPlanEnabled = st.loadWishPlanEnabled();
    m_lifeDiscCollapsed = st.loadLifeDiscCollapsed();

    m_dataOwner = st.loadDataOwner();
    if (!signedIn && m_dataOwner != localOwner) {
        m_dataOwner = localOwner;
        watchValueSave(QStringLiteral("dataOwner"), [storage = &st] { storage->saveDataOwner(localOwner); });
    }

    QPointer<AppState> self(this);
    co_await st.setOwner(m_dataOwner);
    if (!self)
        co_return;
    if (m_dataOwner == localOwner) {
        co_await st.purgeOrphanLocalData();
        if (!self)
            co_return;
    }
    const bool deferTail = tail == LoadTail::deferred;
    const bool stillHeld = co_await _loadOwnerData(signedIn || signedOutItems == SignedOutItems::read || !st.isSeeded(),
                                                   !deferTail, deferTail);
    if (!self || !stillHeld)
        co_return;
    m_loadTailOwed = deferTail;

    if (!st.isSeeded() && m_dataOwner == localOwner && m_items.isEmpty() && !m_itemsPartial && m_routines.isEmpty()) {
        _seedSampleData();
        QStringList sampleIds;
        for (const Item& item : std::as_const(m_items))
            sampleIds.append(item.id);
        for (const Routine& routine : std::as_const(m_routines))
            sampleIds.append(routine.id);
        // Saves that fail are told and tried again like any other, not thrown at the start: the ids, then the
        // mark that the samples were made, then the samples.
        watchValueSave(QStringLiteral("sampleIds"), [storage = &st, sampleIds] {
            storage->saveSampleIds(sampleIds);
            storage->markSeeded();
        });
        try {
            QCoro::Task<void> items = _watchedSave(SavedList::items, st.saveItems(m_items));
            co_await std::move(items);
        } catch (...) {
            // Told, and tried again, by the watch.
        }
        if (!self)
            co_return;
        try {
            QCoro::Task<void> routines = _watchedSave(SavedList::routines, st.saveRoutines(m_routines));
            co_await std::move(routines);
        } catch (...) {
        }
        if (!self)
            co_return;
    }

    m_loaded = true;
    // A partial list is indexed once it is whole.
    if (!m_itemsPartial)
        warmQueryIndex();
    emit changed();
    co_await refreshWishPlans();
    if (!self)
        co_return;
    if (!m_loadTailOwed)
        co_await _rebuildAllReminders();
    returnFreedHeapMemoryLater();
}

QCoro::Task<void> AppState::finishLoad()
{
    QFuture<void> tail = _loadTail();
    if (!tail.isFinished())
        co_await tail;
}

QCoro::Task<AiConfig> AppState::loadedAiConfig()
{
    QPointer<AppState> self(this);
    co_await finishLoad();
    co_return self ? m_aiConfig : AiConfig();
}

QFuture<void> AppState::_loadTail()
{
    if (std::exchange(m_loadTailOwed, false)) {
        auto done = std::make_shared<QPromise<void>>();
        done->start();
        m_loadTailDone = done->future();
        (void)_runLoadTail(std::move(done));
    }
    return m_loadTailDone;
}

QCoro::Task<void> AppState::_runLoadTail(std::shared_ptr<QPromise<void>> done)
{
    // Whoever waits for the tail goes on however it ends, the state's going included.
    struct TailFinished {
        std::shared_ptr<QPromise<void>> promise;
        ~TailFinished() { promise->finish(); }
    } finished{std::move(done)};
    QPointer<AppState> self(this);
    const quint64 loads = m_ownerDataLoads;
    // The items and the reminders before the AI settings: a secure store that does not answer holds up only
    // what it keeps.
    if (m_itemsPartial) {
        co_await _completeItems();
        // A sign-in or sign-out meanwhile read or dropped the owner's data and rebuilt the reminders itself.
        if (!self || loads != m_ownerDataLoads)
            co_return;
    }
    co_await _rebuildAllReminders();
    if (!self || loads != m_ownerDataLoads)
        co_return;
    const quint64 sets = m_aiConfigSets;
    auto aiConfig = co_await m_storage.loadAiConfig();
    // The user's own setting meanwhile has the newer word.
    if (self && loads == m_ownerDataLoads && sets == m_aiConfigSets) {
        m_aiConfig = std::move(aiConfig);
        emit changed();
    }
}

QCoro::Task<void> AppState::_completeItems()
{
    QPointer<AppState> self(this);
    const quint64 loads = m_ownerDataLoads;
    auto reading = m_storage.loadItemsRest();
    std::optional<StorageService::RestItems> rest = co_await std::move(reading);
    if (!self || loads != m_ownerDataLoads || !m_itemsPartial)
        co_return;
    std::optional<QList<Item>> whole;
    if (!rest) {
        // The rows could not be taken up where the first part left them: the list is read again whole.
        auto again = m_storage.loadItems();
        whole = co_await std::move(again);
        if (!self || loads != m_ownerDataLoads || !m_itemsPartial)
            co_return;
    }
    const bool edited = m_items.revision() != m_partialRevision;
    QList<Item> partial = std::exchange(m_items.edit(), QList<Item>());
    // Each id of the first part to the positions it holds in the list as edited; each is taken once.
    QHash<QString, QList<qsizetype>> partialAt;
    for (qsizetype i = 0; i < partial.size(); ++i)
        partialAt[partial.at(i).id].append(i);
    QList<bool> used(partial.size(), false);
    QList<Item> items;
    // Each stored record once, and each of the first part's at most once.
    items.reserve((rest ? rest->records.size() : whole->size()) + partial.size());
    // The first part's record as edited, or nothing when it was removed meanwhile.
    const auto takePartial = [&](const QString& id) {
        const auto at = partialAt.constFind(id);
        if (at == partialAt.cend())
            return;
        for (qsizetype i : *at) {
            if (!used.at(i)) {
                used[i] = true;
                items.append(std::move(partial[i]));
                return;
            }
        }
    };
    if (rest) {
        qsizetype first = 0;
        qsizetype other = 0;
        for (qsizetype position = 0; position < rest->total; ++position) {
            if (first < rest->firstPositions.size() && rest->firstPositions.at(first) == position)
                takePartial(rest->firstIds.at(first++));
            else
                items.append(std::move(rest->records[other++]));
        }
    } else {
        const QSet<QString> firstIds(m_partialIds.cbegin(), m_partialIds.cend());
        for (Item& stored : *whole) {
            if (firstIds.contains(stored.id))
                takePartial(stored.id);
            else
                items.append(std::move(stored));
        }
    }
    // Items added meanwhile follow, as they were appended.
    for (qsizetype i = 0; i < partial.size(); ++i) {
        if (!used.at(i))
            items.append(std::move(partial[i]));
    }
    m_items = std::move(items);
    m_itemsPartial = false;
    m_partialIds = QStringList(); // clear() would keep its room
    const bool settled = _settleItemTree();
    // Before the save's wait: a query meanwhile would otherwise index the whole list on this thread.
    warmQueryIndex();
    if (edited || settled) {
        // Saves of the partial list were held back: the whole list goes now.
        try {
            co_await _persistItems();
        } catch (const std::exception& e) {
            qWarning().noquote() << QStringLiteral("保存事项失败：") + QString::fromUtf8(e.what());
        }
        if (!self)
            co_return;
    } else {
        m_items.markSaved();
    }
    emit changed();
    returnFreedHeapMemoryLater();
}

QCoro::Task<bool> AppState::_awaitWholeItems()
{
    if (!m_itemsPartial)
        co_return true;
    QPointer<AppState> self(this);
    QFuture<void> tail = _loadTail();
    if (!tail.isFinished())
        co_await tail;
    co_return self && !m_itemsPartial;
}

QCoro::Task<bool> AppState::_awaitWholeItemsStillHere()
{
    QPointer<AppState> self(this);
    co_await _awaitWholeItems();
    co_return !self.isNull();
}

QCoro::Task<bool> AppState::_loadOwnerData(bool withItems, bool withAiConfig, bool itemsInStages)
{
    StorageService& st = m_storage;
    QPointer<AppState> self(this);
    const quint64 loads = ++m_ownerDataLoads;
    // What is read for an owner after the state moved on (a sign-out) is not the state's any more.
    const auto tookOver = [&self, this, loads] { return !self || loads != m_ownerDataLoads; };
    m_loadTailOwed = false;
    m_itemsPartial = false;
    m_partialIds.clear();
    // Before the sync cursor is read, so that a pull restarted for an entry set aside is this load's.
    const QStringList setAside = st.noteEntriesSetAside();
    st.retireRecordCopiesSetAside();
    if (withItems && itemsInStages) {
        // A long list shows the Today tab's records first; the deferred tail reads the rest.
        const FirstScreenRows::Bounds bounds = FirstScreenRows::boundsFor(LogicalDay::today());
        auto pick = [bounds](const StoredListRows& rows) { return FirstScreenRows::pick(rows, bounds); };
        auto reading = st.loadItemsFirst(pick);
        StorageService::FirstItems first = co_await std::move(reading);
        if (tookOver())
            co_return false;
        m_items = std::move(first.records);
        m_items.markSaved();
        m_itemsPartial = !first.whole;
        m_partialRevision = m_items.revision();
        if (m_itemsPartial) {
            m_partialIds.reserve(m_items.size());
            for (const Item& item : m_items)
                m_partialIds.append(item.id);
        }
    } else if (withItems) {
        auto items = co_await st.loadItems();
        if (tookOver())
            co_return false;
        m_items = std::move(items);
        m_items.markSaved();
    } else {
        m_items = QList<Item>();
    }
    m_itemsNotLoaded = !withItems;
    // A list another build wrote may hold parent links the tree's rule drops (a loop, past the levels): repaired
    // here, saved and pushed. A partial list is repaired once it is whole.
    if (withItems && !m_itemsPartial && _settleItemTree()) {
        try {
            co_await _persistItems();
        } catch (...) {
            // Told, and tried again, by the watch.
        }
        if (tookOver())
            co_return false;
    }
    auto routines = co_await st.loadRoutines();
    if (tookOver())
        co_return false;
    m_routines = std::move(routines);
    auto specialDays = co_await st.loadSpecialDays();
    if (tookOver())
        co_return false;
    m_specialDays = std::move(specialDays);
    auto lifeGoals = co_await st.loadLifeGoals();
    if (tookOver())
        co_return false;
    m_lifeGoals = std::move(lifeGoals);
    auto wishPlans = co_await st.loadWishPlans();
    if (tookOver())
        co_return false;
    m_wishPlans = std::move(wishPlans);
    auto inspirations = co_await st.loadInspirations();
    if (tookOver())
        co_return false;
    m_inspirations = std::move(inspirations);
    auto focusSessions = co_await st.loadFocusSessions();
    if (tookOver())
        co_return false;
    m_focusSessions = std::move(focusSessions);

    if (withAiConfig) {
        auto aiConfig = co_await st.loadAiConfig();
        if (tookOver())
            co_return false;
        m_aiConfig = std::move(aiConfig);
    } else {
        m_aiConfig = AiConfig();
    }
    const OptDateTime birth = st.loadLifeBirthDate();
    m_lifeBirthDate = birth ? std::optional<QDate>(birth->toLocal().date()) : std::nullopt;
    m_lifeExpectancyYears = st.loadLifeExpectancyYears();
    m_customLifeQuotes = st.loadLifeQuotes();

    // The single quote of older versions becomes the head of a quote list once, then is retired.
    const QString legacyQuote = st.loadLifeCustomQuote().trimmed();
    if (!legacyQuote.isEmpty()) {
        if (!m_customLifeQuotes) {
            m_customLifeQuotes = QStringList{legacyQuote} + LifeQuotes::builtIn();
            _saveOwnerValue(QStringLiteral("lifeQuotes"),
                            [storage = &st, quotes = m_customLifeQuotes] { storage->saveLifeQuotes(quotes); });
        }
        _saveOwnerValue(QStringLiteral("legacyQuote"), [storage = &st] {
            storage->saveLifeCustomQuote(QString());
            storage->saveLifePinCustomQuote(false);
        });
    }

    m_lastSyncCursor = st.loadLastSyncCursor();
    m_lastSyncedAt = st.loadLastSyncedAt();

    _readRoutineCheckins();
    const bool leftToPull =
        (setAside.contains(StorageKeys::routineCheckins) || setAside.contains(StorageKeys::routineCheckinTimes)) &&
        _leaveSyncedCheckinsToPull();
    const bool pruned = _pruneRoutineCheckins();
    const bool backfilled = _backfillCheckinSync();
    if (leftToPull || pruned || backfilled)
        _saveCheckinsWithoutCounting();

    co_await _purgeExpiredTombstones();
    if (tookOver())
        co_return false;

    const TrashSettings trash = st.loadTrashSettings();
    m_trashAutoCleanDays = normalizedAutoCleanDays(trash.days);
    m_trashSettingDirty = trash.dirty;
    m_pendingPurges = OrderedStringSet(st.loadPendingPurges());

    // What the clean-up writes is owed like any save when the disk does not take it: a load never fails on a
    // write, or the data it read would be left half shown and its edits held for good.
    try {
        co_await runTrashAutoClean();
    } catch (...) {
        // Told, and tried again, by the save's watch.
    }
    co_return !tookOver();
}

void AppState::_readRoutineCheckins()
{
    const StorageService& st = m_storage;
    m_routineCheckins = OrderedStringSet(st.loadRoutineCheckins());
    m_routineCheckinTimes.clear();
    const QMap<QString, QString> times = st.loadRoutineCheckinTimes();
    for (auto it = times.cbegin(); it != times.cend(); ++it) {
        if (const auto at = DateTime::parse(it.value()))
            m_routineCheckinTimes.insert(it.key(), *at);
    }
    m_routineCheckinSync = st.loadRoutineCheckinSync();
}

bool AppState::_leaveSyncedCheckinsToPull()
{
    // The check-ins or their times went aside: a synced state kept alone would stand for a check-in this device
    // no longer holds whole, and the pull from the start would pass it over. The service gives all three back;
    // only what is still to be sent stays.
    QSet<QString> synced;
    m_routineCheckinSync.removeIf([&synced](const auto& entry) {
        if (entry.value().dirty)
            return false;
        synced.insert(entry.key());
        return true;
    });
    m_routineCheckins.removeIf([&synced](const QString& key) { return synced.contains(key); });
    m_routineCheckinTimes.removeIf([&synced](const auto& entry) { return synced.contains(entry.key()); });
    return !synced.isEmpty();
}

bool AppState::_pruneRoutineCheckins()
{
    const DateTime cutoff = DateTime::local(LogicalDay::today()).addHours(-kCheckinKeepDays * kHoursPerDay);
    auto expired = [&cutoff](const QString& key) {
        const OptDateTime day = checkinDay(key);
        return !day || *day < cutoff;
    };
    const qsizetype checkinsBefore = m_routineCheckins.size();
    const qsizetype timesBefore = m_routineCheckinTimes.size();
    const qsizetype syncBefore = m_routineCheckinSync.size();
    m_routineCheckins.removeIf(expired);
    m_routineCheckinTimes.removeIf([this](const auto& entry) { return !m_routineCheckins.contains(entry.key()); });
    m_routineCheckinSync.removeIf([&expired](const auto& entry) { return expired(entry.key()); });
    return m_routineCheckins.size() != checkinsBefore || m_routineCheckinTimes.size() != timesBefore ||
           m_routineCheckinSync.size() != syncBefore;
}

bool AppState::_backfillCheckinSync()
{
    bool added = false;
    for (const QString& key : m_routineCheckins) {
        if (m_routineCheckinSync.contains(key))
            continue;
        const OptDateTime day = checkinDay(key);
        if (!day)
            continue;
        const auto time = m_routineCheckinTimes.constFind(key);
        const DateTime updatedAt =
            time != m_routineCheckinTimes.cend() ? *time : DateTime::local(day->toLocal().date(), QTime(12, 0));
        // Check-ins of older versions had no sync state: the next pass pushes them.
        m_routineCheckinSync.insert(key, CheckinSync(updatedAt, false, true));
        added = true;
    }
    return added;
}

void AppState::_saveCheckinsWithoutCounting()
{
    _saveOwnerValue(QStringLiteral("routineCheckins"), [storage = &m_storage, keys = m_routineCheckins.values()] {
        storage->saveRoutineCheckins(keys);
    });
    _saveRoutineCheckinTimes();
    _saveOwnerValue(QStringLiteral("routineCheckinSync"),
                    [storage = &m_storage, states = m_routineCheckinSync] { storage->saveRoutineCheckinSync(states); });
}

bool AppState::_purgeableTombstone(const OptDateTime& deletedAt, bool dirty, const DateTime& cutoff) const
{
    if (!deletedAt || !(*deletedAt < cutoff))
        return false;
    // A dirty tombstone may go unpushed only while nobody is signed in: a user's deletion must reach the
    // service even when a backup import removed the sync cursor, or the next pull brings the record back.
    return !dirty || (!m_lastSyncCursor && m_dataOwner == localOwner);
}

QCoro::Task<void> AppState::_purgeExpiredTombstones()
{
    const DateTime cutoff = clockNow().addHours(-kTombstoneKeepDays * kHoursPerDay);
    QPointer<AppState> self(this);
    // A save that fails is owed and tried again by its watch, as any save: the load goes on.
    const qsizetype sessionsRemoved = m_focusSessions.removeIf(
        [&](const FocusSession& session) { return _purgeableTombstone(session.deletedAt, session.dirty, cutoff); });
    if (sessionsRemoved > 0) {
        try {
            co_await _persistFocusSessions();
        } catch (...) {
        }
        if (!self)
            co_return;
    }
    const qsizetype plansRemoved = m_wishPlans.removeIf(
        [&](const WishPlan& plan) { return _purgeableTombstone(plan.deletedAt, plan.dirty, cutoff); });
    if (plansRemoved > 0) {
        try {
            co_await _persistWishPlans();
        } catch (...) {
        }
    }
}

QCoro::Task<void> AppState::bindDataOwner(QString userId)
{
    const QString trimmed = userId.trimmed();
    const QString owner = trimmed.isEmpty() ? localOwner : trimmed;
    // An owner whose data failed to load is bound again.
    if (owner == m_dataOwner && m_loaded)
        co_return;
    QPointer<AppState> self(this);
    // An import under way belongs to the owner it was confirmed for.
    co_await _letImportsEnd();
    if (!self)
        co_return;
    // Edits made while the list was partial are saved under the owner they were made for.
    co_await _awaitWholeItems();
    if (!self)
        co_return;
    if (owner == m_dataOwner && m_loaded)
        co_return;
    if (m_dataOwner == localOwner && owner != localOwner) {
        co_await m_storage.adoptLegacyDataFor(owner);
        if (!self)
            co_return;
    }
    // Saves still owed land under the owner they were made for: the switch waits for them.
    if (savesOwed())
        _retryFailedSaves();
    co_await m_storage.setOwner(owner);
    if (!self)
        co_return;
    watchValueSave(QStringLiteral("dataOwner"), [storage = &m_storage, owner] { storage->saveDataOwner(owner); });
    m_dataOwner = owner;
    std::exception_ptr failure;
    try {
        co_await _loadOwnerData();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        // Part of the new owner's data over part of the old one's is no one's to show or save: the state holds
        // nothing and counts as not loaded (no pass sends from it) until a bind of the owner succeeds.
        _resetOwnerDataInMemory();
        m_loaded = false;
        emit changed();
        std::rethrow_exception(failure);
    }
    m_loaded = true;
    warmQueryIndex();
    emit changed();
    co_await refreshWishPlans();
    if (!self)
        co_return;
    co_await _rebuildAllReminders();
    returnFreedHeapMemoryLater();
}

QCoro::Task<void> AppState::detachLocalData()
{
    QPointer<AppState> self(this);
    co_await _letImportsEnd();
    if (!self)
        co_return;
    co_await _awaitWholeItems();
    if (!self)
        co_return;
    if (savesOwed())
        _retryFailedSaves();
    co_await m_storage.setOwner(localOwner);
    if (!self)
        co_return;
    watchValueSave(QStringLiteral("dataOwner"), [storage = &m_storage] { storage->saveDataOwner(localOwner); });
    m_dataOwner = localOwner;
    _resetOwnerDataInMemory();
    NotificationService::instance()->cancelAll();
    emit changed();
}

QCoro::Task<void> AppState::clearLocalData(QString userId)
{
    QPointer<AppState> self(this);
    const QString owner = userId.trimmed().isEmpty() ? m_storage.owner() : userId.trimmed();
    // A retry of a save the owner's data still owed would write some of it back: none is owed from here on,
    // whatever fails while the clear waits.
    _dropSavesOwedFor(owner);
    m_ownersClearing.insert(owner);
    const auto cleared = qScopeGuard([self, owner] {
        if (self)
            self->m_ownersClearing.remove(owner);
    });
    // An import that ended after the clearing would bring the data back.
    co_await _letImportsEnd();
    if (!self)
        co_return;
    co_await _awaitWholeItems();
    if (!self)
        co_return;
    co_await m_storage.clearUserData(userId);
    if (!self)
        co_return;
    co_await detachLocalData();
}

void AppState::_resetOwnerDataInMemory()
{
    m_items = QList<Item>();
    m_itemsPartial = false;
    m_partialIds.clear();
    m_routines = {};
    m_specialDays = {};
    m_lifeGoals = {};
    m_wishPlans = {};
    m_inspirations = {};
    m_focusSessions = {};
    m_routineCheckins.clear();
    m_routineCheckinTimes.clear();
    m_routineCheckinSync.clear();
    m_lastSyncCursor.reset();
    m_lastSyncedAt.reset();
    m_trashAutoCleanDays.reset();
    m_trashSettingDirty = false;
    m_pendingPurges.clear();
    _resetPersonalDataInMemory();
}

void AppState::_resetPersonalDataInMemory()
{
    m_lifeBirthDate.reset();
    m_lifeExpectancyYears = kDefaultLifeExpectancyYears;
    m_customLifeQuotes.reset();
    m_aiConfig = AiConfig();
    ++m_ownerDataLoads;
    m_loadTailOwed = false;
}

QCoro::Task<void> AppState::clearUntouchedSampleData()
{
    const bool whole = co_await _awaitWholeItems();
    if (!whole)
        co_return;
    const QStringList stored = m_storage.loadSampleIds();
    if (stored.isEmpty())
        co_return;
    const QSet<QString> sampleIds(stored.cbegin(), stored.cend());
    // A sample the user changed is dirty and stays.
    const qsizetype itemsRemoved =
        m_items.removeIf([&](const Item& item) { return sampleIds.contains(item.id) && !item.dirty; });
    const qsizetype routinesRemoved =
        m_routines.removeIf([&](const Routine& routine) { return sampleIds.contains(routine.id) && !routine.dirty; });
    watchValueSave(QStringLiteral("sampleIds"), [storage = &m_storage] { storage->saveSampleIds({}); });
    if (itemsRemoved == 0 && routinesRemoved == 0)
        co_return;
    QPointer<AppState> self(this);
    co_await _persistItems();
    if (!self)
        co_return;
    co_await _persistRoutines();
    if (!self)
        co_return;
    co_await _rebuildAllReminders();
    if (!self)
        co_return;
    emit changed();
}

QCoro::Task<void> AppState::onLogicalDayChanged()
{
    emit changed();
    if (!m_loaded)
        co_return;
    QPointer<AppState> self(this);
    co_await refreshWishPlans();
    if (!self)
        co_return;
    co_await _rebuildAllReminders();
}

void AppState::_seedSampleData()
{
    const DateTime now = clockNow();
    const QDate today = now.toLocal().date();
    auto sample = [&](const QString& title, Quadrant quadrant, const std::optional<QString>& parentId,
                      std::optional<int> dueInDays, int order) {
        Item item(newUuidV4(), title, now, now);
        item.quadrant = quadrant;
        item.parentId = parentId;
        if (dueInDays)
            item.deadline = DateTime::local(today.addDays(*dueInDays), QTime(18, 0));
        item.order = order;
        m_items.append(item);
        return item.id;
    };
    const QString project =
        sample(QStringLiteral("完成产品 Demo（示例项目）"), Quadrant::importantNotUrgent, std::nullopt, 7, 0);
    sample(QStringLiteral("梳理需求清单"), Quadrant::importantNotUrgent, project, 2, 0);
    sample(QStringLiteral("画核心界面原型"), Quadrant::importantNotUrgent, project, 4, 1);
    sample(QStringLiteral("回复重要邮件"), Quadrant::importantUrgent, std::nullopt, 0, 1);
    sample(QStringLiteral("整理桌面文件"), Quadrant::notImportantNotUrgent, std::nullopt, std::nullopt, 2);
    sample(QStringLiteral("随手记：想看的一本书"), Quadrant::unsorted, std::nullopt, std::nullopt, 3);

    Routine routine(newUuidV4(), QStringLiteral("每周回顾与计划"), RecurrenceType::weekly, {7}, 20, 0, now);
    routine.advanceMinutes = 60;
    routine.quadrant = Quadrant::importantNotUrgent;
    routine.enabled = true;
    m_routines.append(routine);
}
