/*
 * Keeps the settings, exports and imports backups, and starts the saves of the record lists. A
 * value setter changes its member, gives the write to watchValueSave and emits changed at once,
 * whereas the AI config is awaited. importBackup waits for a whole item list and an idle sync,
 * then takes the imported lists into memory in the step in which the storage has written them. The
 * persist methods count a local change, and those for lists wrap the storage's task in
 * _watchedSave, so a failed write is noted and can be tried again.
 */
#include "app_state.h"
#include "config/theme_pack_ids.h"
#include "services/storage/storage_error.h"
#include "services/storage/storage_service.h"
#include "utils/clock.h"
#include "utils/heap_trim.h"

#include <QDebug>
#include <QPointer>
#include <QScopeGuard>

void AppState::setThemeMode(ThemeMode mode)
{
    m_themeMode = mode;
    // The closure holds its own copy of the value, here and in the setters below, because
    // watchValueSave keeps it after a failure and runs it again later. A newer save under the same
    // name replaces it, so the name must stay unique to the setting.
    watchValueSave(QStringLiteral("themeMode"), [storage = &m_storage, mode] { storage->saveThemeMode(mode); });
    emit changed();
}

void AppState::setThemePack(const QString& packId)
{
    // Memory and storage both get the id that knownThemePackId returns, not the argument as
    // passed.
    m_themePackId = knownThemePackId(packId);
    watchValueSave(QStringLiteral("themePack"), [storage = &m_storage, id = m_themePackId] { storage->saveThemePackId(id); });
    emit changed();
}

void AppState::setDigestEnabled(bool enabled)
{
    m_digestEnabled = enabled;
    watchValueSave(QStringLiteral("digestEnabled"), [storage = &m_storage, enabled] { storage->saveDigestEnabled(enabled); });
    _syncDailyDigest();
    emit changed();
}

void AppState::setDigestTime(QTime time)
{
    if (!time.isValid())
        return;
    // Minutes since midnight, with seconds dropped: 21:30:45 becomes 21 * 60 + 30 = 1290.
    m_digestMinutes = time.hour() * 60 + time.minute();
    watchValueSave(QStringLiteral("digestMinutes"),
                   [storage = &m_storage, minutes = m_digestMinutes] { storage->saveDigestMinutes(minutes); });
    _syncDailyDigest();
    emit changed();
}

void AppState::setCheckinTabEnabled(bool enabled)
{
    m_checkinTabEnabled = enabled;
    watchValueSave(QStringLiteral("checkinTab"), [storage = &m_storage, enabled] { storage->saveCheckinTabEnabled(enabled); });
    emit changed();
}

void AppState::setCheckinDaysStyle(CheckinDaysStyle style)
{
    m_checkinDaysStyle = style;
    watchValueSave(QStringLiteral("checkinDaysStyle"), [storage = &m_storage, style] { storage->saveCheckinDaysStyle(style); });
    emit changed();
}

void AppState::setCheckinCelebration(CheckinCelebrationLevel level)
{
    m_checkinCelebration = level;
    watchValueSave(QStringLiteral("checkinCelebration"),
                   [storage = &m_storage, level] { storage->saveCheckinCelebrationLevel(level); });
    emit changed();
}

void AppState::setCheckinHaptics(bool enabled)
{
    m_checkinHaptics = enabled;
    watchValueSave(QStringLiteral("checkinHaptics"), [storage = &m_storage, enabled] { storage->saveCheckinHaptics(enabled); });
    emit changed();
}

void AppState::setCheckinDoneCollapsed(bool collapsed)
{
    m_checkinDoneCollapsed = collapsed;
    watchValueSave(QStringLiteral("checkinDoneCollapsed"),
                   [storage = &m_storage, collapsed] { storage->saveCheckinDoneCollapsed(collapsed); });
    emit changed();
}

QCoro::Task<void> AppState::setAiConfig(AiConfig config)
{
    m_aiConfig = config;
    ++m_aiConfigSets; // a stored setting still being read at start-up must not replace this one
    QPointer<AppState> self(this);
    // Not under watchValueSave: a failure is thrown to whoever awaits this, and changed is emitted
    // only once the save has landed.
    co_await m_storage.saveAiConfig(config);
    if (self)
        emit changed();
}

void AppState::setLifeDiscCollapsed(bool collapsed)
{
    // An unchanged value causes neither a write nor a signal.
    if (collapsed == m_lifeDiscCollapsed)
        return;
    m_lifeDiscCollapsed = collapsed;
    watchValueSave(QStringLiteral("lifeDiscCollapsed"),
                   [storage = &m_storage, collapsed] { storage->saveLifeDiscCollapsed(collapsed); });
    emit changed();
}

QCoro::Task<QString> AppState::exportBackup()
{
    // Edits made while the item list was partial are stored once it is whole.
    const bool here = co_await _awaitWholeItemsStillHere();
    if (!here)
        co_return QString();
    co_return co_await m_storage.exportJson();
}

AppState::ImportMark AppState::importMark() const
{
    return {clockNow(), m_pendingPurges};
}

QCoro::Task<bool> AppState::importBackup(QString text, std::optional<QString> owner, std::optional<ImportMark> since)
{
    QPointer<AppState> self(this);
    const QString confirmedFor = owner.value_or(m_dataOwner);
    if (confirmedFor != m_dataOwner)
        throw StorageError(StorageService::kImportOwnerChanged);
    // Without since, the mark is taken here, ahead of the waits, so it dates from the call and not
    // from the moment the import is written.
    const ImportMark mark = since ? std::move(*since) : importMark();
    // Owner switches and the quit wait for it from here on.
    _importStarts();
    // Balances _importStarts on every way out, the early returns and exceptions included. Without
    // it, whoever waits for imports to end would go on waiting.
    const auto ended = qScopeGuard([self] {
        if (self)
            self->_importEnds();
    });
    const bool whole = co_await _awaitWholeItems();
    if (!whole)
        co_return false;
    const bool idle = co_await _waitUntilSyncIdle();
    if (!idle)
        co_return false;
    // Checked a second time because the owner may have been switched during the two waits above;
    // the backup must only go to the owner it was confirmed for.
    if (confirmedFor != m_dataOwner)
        throw StorageError(StorageService::kImportOwnerChanged);
    m_importing = true;
    // Taken in the step in which the write lands: no save made after it holds a list it replaced. Written under
    // its owner; a switch that came right after has the state to itself once it has taken it.
    std::optional<std::vector<QCoro::Task<void>>> putBackSaves;
    // mark and putBackSaves are captured by reference, which holds because this coroutine awaits
    // the import and keeps both until it ends. If the owner no longer matches, putBackSaves stays
    // empty and the steps after the import are skipped.
    StorageService::ImportLanded take = [self, &mark, &putBackSaves, confirmedFor](ImportedLists&& written) {
        if (self && self->m_dataOwner == confirmedFor)
            putBackSaves = self->_takeImport(std::move(written), mark);
    };
    bool imported = false;
    try {
        QCoro::Task<bool> importing = m_storage.importJson(std::move(text), std::move(take));
        imported = co_await std::move(importing);
    } catch (...) {
        // m_importing has to be reset on each path that leaves after it was set: here, after the
        // follow-up steps, and at the end.
        if (self)
            m_importing = false;
        throw;
    }
    if (!self)
        co_return imported;
    if (putBackSaves) {
        // The import has happened: what fails from here on is a save of its own, told and tried again as any
        // save is, and the import stands (with its undo).
        const quint64 loads = m_ownerDataLoads;
        // self is tested first, so m_ownerDataLoads is not read from an object that is gone. A
        // changed load count means another load has replaced the data, and the remaining steps are
        // not meant for that.
        const auto stillHeld = [&self, this, loads] { return self && loads == m_ownerDataLoads; };
        try {
            for (QCoro::Task<void>& save : *putBackSaves)
                co_await std::move(save);
            // What a load does once it has read the lists.
            if (stillHeld())
                co_await _purgeExpiredTombstones();
            if (stillHeld())
                co_await runTrashAutoClean();
            if (stillHeld())
                co_await refreshWishPlans();
            if (stillHeld())
                co_await _rebuildAllReminders();
        } catch (const std::exception& e) {
            qWarning().noquote() << QStringLiteral("导入之后保存失败：") + QString::fromUtf8(e.what());
        }
        if (!self)
            co_return true;
        m_importing = false;
        // Pushed as soon as an edit would be.
        _bumpLocalChangeEpoch();
        returnFreedHeapMemoryLater();
        co_return true;
    }
    m_importing = false;
    co_return imported;
}

// Counts a change only when loading is done and no sync is running, so records written by a sync
// are not taken for edits by the user. The persist methods call it before the save has landed, so
// a change counts even if its write fails.
void AppState::_bumpLocalChangeEpoch()
{
    if (!m_loaded || m_syncing)
        return;
    ++m_localChangeEpoch;
    emit localChangeEpochChanged();
}

namespace {
// The co_return is never reached, but it makes this a coroutine: the error is kept in the task and
// thrown where it is awaited, not out of the call to _persistItems.
QCoro::Task<void> refuseUnreadItems()
{
    throw StorageError(QStringLiteral("事项尚未载入，未保存"));
    co_return;
}

QCoro::Task<void> itemsSavedWhenWhole()
{
    co_return;
}
} // namespace

// Has three outcomes: a list not loaded is refused with an error, a partial one counts as changed
// but is not written, and a whole one is saved.
QCoro::Task<void> AppState::_persistItems()
{
    if (m_itemsNotLoaded)
        return refuseUnreadItems();
    // The partial list never goes over the stored one: it is saved whole once the rest is read.
    if (m_itemsPartial) {
        _bumpLocalChangeEpoch();
        return itemsSavedWhenWhole();
    }
    _bumpLocalChangeEpoch();
    // Called only past both early returns, so a refused or postponed save leaves the list's record
    // of unsaved changes untouched.
    std::optional<QList<qsizetype>> changed = m_items.takeUnsaved();
    return _watchedSave(SavedList::items, m_storage.saveItems(m_items, std::move(changed)));
}

QCoro::Task<void> AppState::_persistRoutines()
{
    _bumpLocalChangeEpoch();
    // The storage's task goes through the watch, which numbers this attempt. If it fails while a
    // later save of the routines has begun, that later one answers for the data.
    return _watchedSave(SavedList::routines, m_storage.saveRoutines(m_routines));
}

QCoro::Task<void> AppState::_persistSpecialDays()
{
    _bumpLocalChangeEpoch();
    return _watchedSave(SavedList::specialDays, m_storage.saveSpecialDays(m_specialDays));
}

QCoro::Task<void> AppState::_persistLifeGoals()
{
    _bumpLocalChangeEpoch();
    return _watchedSave(SavedList::lifeGoals, m_storage.saveLifeGoals(m_lifeGoals));
}

QCoro::Task<void> AppState::_persistWishPlans()
{
    _bumpLocalChangeEpoch();
    return _watchedSave(SavedList::wishPlans, m_storage.saveWishPlans(m_wishPlans));
}

QCoro::Task<void> AppState::_persistInspirations()
{
    _bumpLocalChangeEpoch();
    return _watchedSave(SavedList::inspirations, m_storage.saveInspirations(m_inspirations));
}

QCoro::Task<void> AppState::_persistFocusSessions()
{
    _bumpLocalChangeEpoch();
    return _watchedSave(SavedList::focusSessions, m_storage.saveFocusSessions(m_focusSessions));
}

QCoro::Task<void> AppState::_persistCheckins()
{
    _bumpLocalChangeEpoch();
    // The change has been counted just above, hence the variant that does not count it again.
    _saveCheckinsWithoutCounting();
    co_return;
}

// Turns the times into ISO text and moves that map into the closure, so a retry writes the times
// as they were at this call. _saveOwnerValue ties the write to the current owner and skips it once
// other data has been loaded.
void AppState::_saveRoutineCheckinTimes()
{
    QMap<QString, QString> texts;
    for (auto it = m_routineCheckinTimes.cbegin(); it != m_routineCheckinTimes.cend(); ++it)
        texts.insert(it.key(), it.value().toIsoString());
    _saveOwnerValue(QStringLiteral("routineCheckinTimes"),
                    [storage = &m_storage, texts = std::move(texts)] { storage->saveRoutineCheckinTimes(texts); });
}
