// Saves that failed: told once, tried again until they land, and waited for before the process ends.
#include "app_state.h"
#include "services/storage/storage_service.h"
#include "utils/timer_source.h"

#include <QCoro/QCoroFuture>
#include <QDebug>
#include <QPointer>
#include <QPromise>
#include <algorithm>

void AppState::setSaveRetryTimers(TimerSource* timers)
{
    m_saveRetryTimers = timers;
}

QCoro::Task<void> AppState::_watchedSave(SavedList list, QCoro::Task<void> save)
{
    QPointer<AppState> self(this);
    const quint64 attempt = ++m_saveAttempts[int(list)];
    const quint64 loads = m_ownerDataLoads;
    std::exception_ptr failure;
    try {
        co_await std::move(save);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (self)
            _noteSaveFailed(list, attempt, loads, failure);
        std::rethrow_exception(failure);
    }
    // The latest save of the collection landed: nothing of it is owed any more.
    if (self && m_saveAttempts.value(int(list)) == attempt && m_failedSaves.remove(int(list)) && !self->savesOwed())
        m_saveRetryDelay = kSaveRetryFirstDelay;
}

void AppState::_noteSaveFailed(SavedList list, quint64 attempt, quint64 loads, const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("保存失败：") + QString::fromUtf8(e.what());
    } catch (...) {
        qWarning().noquote() << QStringLiteral("保存失败");
    }
    // A later save of the collection is on its way with everything this one held: it tells for itself.
    if (m_saveAttempts.value(int(list)) != attempt)
        return;
    // The collection in memory is another owner's since, or a clear is removing it: there is nothing to try again.
    if (loads != m_ownerDataLoads || !_owesSavesFor(m_dataOwner)) {
        emit saveFailed(error);
        return;
    }
    const bool firstOwed = !savesOwed();
    m_failedSaves.insert(int(list));
    m_failedSavesLoads = loads;
    _scheduleSaveRetry();
    if (firstOwed)
        emit saveFailed(error);
}

const QSet<int>& AppState::_owedSaves()
{
    // Saves owed for an owner's data that has since been replaced in memory cannot be made any more.
    if (m_failedSavesLoads != m_ownerDataLoads)
        m_failedSaves.clear();
    return m_failedSaves;
}

void AppState::_scheduleSaveRetry()
{
    if (m_saveRetryTimer != 0)
        return;
    TimerSource& timers = m_saveRetryTimers ? *m_saveRetryTimers : TimerSource::qtTimers();
    QPointer<AppState> self(this);
    m_saveRetryTimer = timers.start(m_saveRetryDelay, [self] {
        if (!self)
            return;
        self->m_saveRetryTimer = 0;
        self->m_saveRetryDelay = std::min(self->m_saveRetryDelay * 2, kSaveRetryLongestDelay);
        self->_retryFailedSaves();
    });
}

bool AppState::savesOwed()
{
    return !_owedSaves().isEmpty() || !m_owedValueSaves.isEmpty();
}

void AppState::watchValueSave(const QString& name, ValueSave save)
{
    try {
        save();
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        try {
            throw;
        } catch (const std::exception& e) {
            qWarning().noquote() << QStringLiteral("保存失败：") + QString::fromUtf8(e.what());
        } catch (...) {
            qWarning().noquote() << QStringLiteral("保存失败");
        }
        // A value of data a clear is removing is not tried again.
        if (!_owesSavesFor(ownerOfValueSave(name))) {
            emit saveFailed(error);
            return;
        }
        const bool firstOwed = !savesOwed();
        m_owedValueSaves.insert(name, std::move(save));
        _scheduleSaveRetry();
        if (firstOwed)
            emit saveFailed(error);
        return;
    }
    // The value's latest save landed: nothing of it is owed any more.
    if (m_owedValueSaves.remove(name) && !savesOwed())
        m_saveRetryDelay = kSaveRetryFirstDelay;
}

void AppState::_saveOwnerValue(const QString& what, ValueSave save)
{
    watchValueSave(valueSaveName(what, m_dataOwner),
                   [self = QPointer<AppState>(this), loads = m_ownerDataLoads, save = std::move(save)] {
                       if (self && self->m_ownerDataLoads == loads)
                           save();
                   });
}

ValueSaveWatch AppState::valueSaveWatch()
{
    return [self = QPointer<AppState>(this)](const QString& name, ValueSave save) {
        if (self)
            self->watchValueSave(name, std::move(save));
        else
            save();
    };
}

void AppState::_retryFailedSaves()
{
    if (m_saveRetryTimer != 0) {
        TimerSource& timers = m_saveRetryTimers ? *m_saveRetryTimers : TimerSource::qtTimers();
        timers.cancel(std::exchange(m_saveRetryTimer, 0));
    }
    const QHash<QString, ValueSave> owedValues = m_owedValueSaves;
    for (auto it = owedValues.cbegin(); it != owedValues.cend(); ++it)
        watchValueSave(it.key(), it.value());
    const QSet<int> owed = _owedSaves();
    for (const int list : owed) {
        // A partial item list is saved whole once the rest is read; an unread one is never written.
        if (SavedList(list) == SavedList::items && (m_itemsPartial || m_itemsNotLoaded))
            continue;
        (void)_saveListAgain(SavedList(list));
    }
}

void AppState::_dropSavesOwedFor(const QString& owner)
{
    m_owedValueSaves.removeIf([&owner](const auto& entry) { return ownerOfValueSave(entry.key()) == owner; });
    if (owner == m_dataOwner)
        m_failedSaves.clear();
}

QCoro::Task<void> AppState::_storedCollection(SavedList list)
{
    switch (list) {
    case SavedList::items:
        return m_storage.saveItems(m_items);
    case SavedList::routines:
        return m_storage.saveRoutines(m_routines);
    case SavedList::specialDays:
        return m_storage.saveSpecialDays(m_specialDays);
    case SavedList::lifeGoals:
        return m_storage.saveLifeGoals(m_lifeGoals);
    case SavedList::wishPlans:
        return m_storage.saveWishPlans(m_wishPlans);
    case SavedList::inspirations:
        return m_storage.saveInspirations(m_inspirations);
    case SavedList::focusSessions:
        break;
    }
    return m_storage.saveFocusSessions(m_focusSessions);
}

QCoro::Task<void> AppState::_saveListAgain(SavedList list)
{
    // The collection as it is now, whole; not a change of its own, so the change counter stays.
    QCoro::Task<void> save = _watchedSave(list, _storedCollection(list));
    try {
        co_await std::move(save);
    } catch (...) {
        // Told, and tried again, by the watch.
    }
}

QCoro::Task<bool> AppState::flushSaves(std::chrono::milliseconds bound)
{
    QPointer<AppState> self(this);
    // An import under way has the store hold what is saved meanwhile until it has landed (seconds for a large
    // backup), and the lists queued behind it: nothing of that is stored before it ends.
    const bool importsEnded = co_await _importsEndWithin(m_importWaitBound);
    if (!self || !importsEnded)
        co_return false;
    auto stored = std::make_shared<bool>(false);
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    QFuture<void> finished = done->future();
    const auto finish = [done] {
        if (!done->future().isFinished())
            done->finish();
    };
    TimerSource& timers = m_saveRetryTimers ? *m_saveRetryTimers : TimerSource::qtTimers();
    const int deadline = timers.start(bound, finish);
    (void)[](QPointer<AppState> state, std::shared_ptr<bool> result, std::function<void()> end)->QCoro::Task<void>
    {
        if (state) {
            QCoro::Task<void> work = state->_flushSavesWork(result);
            co_await std::move(work);
        }
        end();
    }
    (self, stored, finish);
    if (!finished.isFinished())
        co_await finished;
    if (self)
        timers.cancel(deadline);
    co_return *stored;
}

QCoro::Task<void> AppState::_flushSavesWork(std::shared_ptr<bool> stored)
{
    QPointer<AppState> self(this);
    try {
        // Edits made while the item list was partial are saved with the whole list.
        if (m_itemsPartial) {
            co_await _awaitWholeItems();
            if (!self)
                co_return;
        }
        // Owed saves are tried again now, and waited for with every other queued save.
        if (savesOwed())
            _retryFailedSaves();
        co_await m_storage._flushPendingSaves();
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("退出前保存失败：") + QString::fromUtf8(e.what());
    }
    if (self)
        *stored = !m_itemsPartial && !savesOwed();
}

QSet<QString> AppState::pendingChangeKeys() const
{
    QSet<QString> keys = dirtyRecordKeys();
    for (const QString& key : m_pendingPurges.values())
        keys.insert(u"purge " + key);
    return keys;
}
