#pragma once

// The local store: the SQLite file, item rows, preferences, secrets, kept blobs and back-ups.

#include "models/ai_config.h"
#include "models/checkin.h"
#include "models/checkin_prefs.h"
#include "models/focus_config.h"
#include "models/focus_run.h"
#include "models/focus_session.h"
#include "models/inspiration.h"
#include "models/item.h"
#include "models/life_goal.h"
#include "models/plan_draft.h"
#include "models/routine.h"
#include "models/routine_checkin.h"
#include "models/special_day.h"
#include "models/theme_mode.h"
#include "models/wish_plan.h"
#include "services/storage/backup_summary.h"
#include "services/storage/imported_lists.h"
#include "services/storage/storage_keys.h"
#include "sync/set_aside_ledger.h"
#include "utils/date_time.h"

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QHash>
#include <QJsonArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class ListRowMirror;
class PrefsStore;
struct PrefWrite;
class SecureStore;
struct StoredListRows;

// The auto-clean period of the trash and whether a local choice still awaits upload.
struct TrashSettings {
    std::optional<int> days; // none: never cleaned automatically
    bool dirty = false;
    friend bool operator==(const TrashSettings&, const TrashSettings&) = default;
};

// The check-in day start of one owner: the minute in effect and the one the user chose.
struct DayStart {
    int effective = 0;
    int setting = 0;
    friend bool operator==(const DayStart&, const DayStart&) = default;
};

// The check-in cache as stored: the logical day it was taken for, the goals and the owner it belongs to.
struct CheckinCache {
    QString day;
    QList<CheckinGoal> goals;
    QString ownerId = StorageKeys::localOwner;
    // Goals archived on archivedDay after that day's check-in, as they were: the day's record keeps them.
    QString archivedDay;
    QList<CheckinGoal> archivedToday;
};

// The offline check-in queue as stored, oldest first, with the owner it belongs to.
struct PendingCheckins {
    QList<PendingCheckin> entries;
    QString ownerId = StorageKeys::localOwner;
};

// The only path between the observable states and the two platform stores. It knows every key, keeps each
// data owner's records apart (per-user keys "u:<owner>:<key>", bare for "local"), turns record lists into
// JSON text and back, moves and clears data when the owner changes, and writes and reads backups.
//
// Record lists, the secure store, owner changes and backups are asynchronous; saves of one list through
// one instance land in call order. Single values are read and written at once: the preferences store
// answers from memory and a write returns once it is on disk. Saves throw StorageError when the store
// fails; loads never fail (a missing or bad value gives its default). A stored list or blob that a load
// cannot read whole is kept under a key of its own first, so the next save never loses it. In a record list an
// element that cannot be read costs that element alone: the others load and it is kept the same way; in the
// item list kept one row per item it also stays stored in place, where no later save of the list removes it. A list the
// store could not give at all loads as empty, and its next save first reads it again: kept as above when
// the read now works, else the save fails and the stored list stays as it was.
class StorageService final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StorageService)
public:
    // Over the process's stores.
    explicit StorageService(QObject* parent = nullptr);
    StorageService(PrefsStore& prefs, SecureStore& secure, QObject* parent = nullptr);
    ~StorageService() override;

    static const QStringList& userScopedKeys() { return StorageKeys::userScopedKeys(); }

    // --- Owner and key forms -------------------------------------------------------------------------
    const QString& owner() const { return m_owner; }
    // Trimmed; blank means "local". A different owner takes effect after every queued save has landed.
    QCoro::Task<void> setOwner(QString owner);
    // The per-user form of a key for the current owner.
    QString _uk(const QString& key) const;
    static QString _focusRunKeyFor(const QString& owner);

    // --- Record lists --------------------------------------------------------------------------------
    // Queues the write of a list under a full key behind earlier writes of that key; the returned task
    // completes once this text is stored, or fails with its error.
    QCoro::Task<void> _saveListJson(QString key, QJsonArray records);
    // The stored array; empty when missing or empty text; none when undecodable or not an array.
    QCoro::Task<std::optional<QJsonArray>> _loadListJson(QString key);
    // Completes once every save queued so far has finished. Never fails.
    QCoro::Task<void> _flushPendingSaves();

    QCoro::Task<void> saveItems(const QList<Item>& items) { return saveItems(items, std::nullopt); }
    // As saveItems, where only the items at `changed` (positions, appended ones included) differ from the
    // list this service last saved or loaded under the same key; none: any may. A store that keeps row
    // lists then writes those items alone.
    QCoro::Task<void> saveItems(const QList<Item>& items, std::optional<QList<qsizetype>> changed);
    QCoro::Task<QList<Item>> loadItems();
    // A long item list can be read in two stages, so that a first screen shows before the whole list is
    // decoded. The first stage gives the records at the stored positions `pick` chooses (called on a pool
    // thread with the stored rows; ascending positions); it gives the whole list instead (`whole`) when the
    // list is short, not kept one row per item, or has an element only the whole reading takes as it should.
    using ItemRowPicker = std::function<QList<qsizetype>(const StoredListRows& rows)>;
    struct FirstItems {
        QList<Item> records; // in stored order
        bool whole = true;
    };
    QCoro::Task<FirstItems> loadItemsFirst(ItemRowPicker pick);
    // The records the first stage left, decoded on the pool threads. None when no first stage is waiting
    // for its rest, or when the list was written or the owner changed since: loadItems then reads it whole.
    struct RestItems {
        qsizetype total = 0;             // records of both stages
        QList<qsizetype> firstPositions; // ascending, as picked
        QStringList firstIds;            // the id of the record at each first position
        QList<Item> records;             // the other positions' records, in stored order
    };
    QCoro::Task<std::optional<RestItems>> loadItemsRest();
    static constexpr qsizetype kStagedItemsMinimum = 2000;
    QCoro::Task<void> saveRoutines(const QList<Routine>& routines);
    QCoro::Task<QList<Routine>> loadRoutines();
    QCoro::Task<void> saveSpecialDays(const QList<SpecialDay>& days);
    QCoro::Task<QList<SpecialDay>> loadSpecialDays();
    QCoro::Task<void> saveLifeGoals(const QList<LifeGoal>& goals);
    QCoro::Task<QList<LifeGoal>> loadLifeGoals();
    QCoro::Task<void> saveWishPlans(const QList<WishPlan>& plans);
    QCoro::Task<QList<WishPlan>> loadWishPlans();
    QCoro::Task<void> saveInspirations(const QList<Inspiration>& notes);
    QCoro::Task<QList<Inspiration>> loadInspirations();
    QCoro::Task<void> saveFocusSessions(const QList<FocusSession>& sessions);
    QCoro::Task<QList<FocusSession>> loadFocusSessions();

    // The names of the record lists ("事项", "例行", ...) in which a load since the last call found what it
    // could not read and had not met before: the list unreadable as a whole (not read from the store, or not a
    // list) or damaged elements in it. What could not be read is kept aside and the user is told once.
    // listNotRead() says so as it happens.
    QStringList takeListsNotReadNotice();
    // Each entry an open of the file set aside as unreadable (in this process or another, under any account) that
    // is the owner's or nobody's: told once by its list's name, a per-user one with the owner's pull restarted.
    // Another owner's waits for that owner's load. An owner's load calls it before it reads anything. Gives the
    // keys told now (StorageKeys' names, without owner).
    QStringList noteEntriesSetAside();

    // The original text kept last for a full key whose stored value could not be read whole (a list that did
    // not decode, records or entries that were skipped, a blob that fell back to its default), if any. Each
    // damage met keeps a copy of its own; an earlier copy is never written over.
    std::optional<QString> keptCopyText(const QString& fullKey) const;

    // What the owner's pulls set aside, past what the device holds (bounded; the records stay on the service).
    SetAsideLedger loadSetAsideLedger() const;
    void saveSetAsideLedger(const SetAsideLedger& ledger);
    // Earlier builds kept each pulled record they set aside whole, as a kept copy of its list's text that every
    // start read back: the owner's such copies go (the records are on the service), the damaged lists' copies
    // stay, and the owner's pull starts again from the beginning, so that the records are weighed again, what
    // still does not fit is noted, and what was told then is not told again. True when there were any.
    bool retireRecordCopiesSetAside();
    // How many pulled records were set aside since the last call; recordsSetAside() says so as it happens.
    void noteRecordsSetAside(int count);
    int takeRecordsSetAsideNotice();

    // --- Secure store --------------------------------------------------------------------------------
    // The secret, or none when unset or unreadable; an unreadable entry is left in place.
    QCoro::Task<std::optional<QString>> _readSecure(QString key);

    // --- Per-user single values ----------------------------------------------------------------------
    void saveRoutineCheckins(const QStringList& keys);
    QStringList loadRoutineCheckins() const;
    void saveRoutineCheckinTimes(const QMap<QString, QString>& times);
    QMap<QString, QString> loadRoutineCheckinTimes() const;
    void saveRoutineCheckinSync(const QMap<QString, CheckinSync>& states);
    QMap<QString, CheckinSync> loadRoutineCheckinSync() const;
    void saveTrashSettings(std::optional<int> days, bool dirty);
    TrashSettings loadTrashSettings() const;
    // Stored in the given order; loaded without repeats, in stored order.
    void savePendingPurges(const QStringList& keys);
    QStringList loadPendingPurges() const;
    void saveLastSyncCursor(qint64 cursor);
    std::optional<qint64> loadLastSyncCursor() const;
    void saveLastSyncedAt(const DateTime& at);
    OptDateTime loadLastSyncedAt() const;
    void saveSampleIds(const QStringList& ids);
    QStringList loadSampleIds() const;
    // No date removes the key.
    void saveLifeBirthDate(const OptDateTime& date);
    OptDateTime loadLifeBirthDate() const;
    void saveLifeExpectancyYears(int years);
    int loadLifeExpectancyYears() const;
    void saveLifeCustomQuote(const QString& quote);
    QString loadLifeCustomQuote() const;
    void saveLifePinCustomQuote(bool pinned);
    // None (or an empty list) removes the key; none on load means the built-in quotes apply.
    void saveLifeQuotes(const std::optional<QStringList>& quotes);
    std::optional<QStringList> loadLifeQuotes() const;
    QCoro::Task<void> saveAiConfig(AiConfig config);
    QCoro::Task<AiConfig> loadAiConfig();

    // Wish-plan drafts, one per wish. Reading drops drafts saved more than 7 days ago (and unreadable
    // ones) and writes the map back without them.
    QMap<QString, PendingPlan> _loadPendingPlans();
    // An empty map removes the key.
    void _savePendingPlans(const QMap<QString, PendingPlan>& drafts);
    std::optional<PendingPlan> loadPendingPlan(const QString& wishId);
    void savePendingPlan(const PendingPlan& draft);
    void clearPendingPlan(const QString& wishId);

    // --- Global single values ------------------------------------------------------------------------
    void saveDataOwner(const QString& owner);
    QString loadDataOwner() const;
    void markSeeded();
    bool isSeeded() const;
    void saveThemeMode(ThemeMode mode);
    ThemeMode loadThemeMode() const;
    void saveThemePackId(const QString& id);
    std::optional<QString> loadThemePackId() const;
    void saveDigestEnabled(bool enabled);
    bool loadDigestEnabled() const;
    void saveDigestMinutes(int minutes);
    int loadDigestMinutes() const;
    void saveCheckinTabEnabled(bool enabled);
    bool loadCheckinTabEnabled() const;
    void saveCheckinDaysStyle(CheckinDaysStyle style);
    std::optional<CheckinDaysStyle> loadCheckinDaysStyle() const;
    void saveCheckinCelebrationLevel(CheckinCelebrationLevel level);
    std::optional<CheckinCelebrationLevel> loadCheckinCelebrationLevel() const;
    void saveCheckinHaptics(bool enabled);
    bool loadCheckinHaptics() const;
    void saveCheckinDoneCollapsed(bool collapsed);
    bool loadCheckinDoneCollapsed() const;
    void saveLifeDiscCollapsed(bool collapsed);
    bool loadLifeDiscCollapsed() const;
    void saveWishPlanEnabled(bool enabled);
    bool loadWishPlanEnabled() const;
    void saveFocusConfig(const FocusConfig& config);
    FocusConfig loadFocusConfig() const;
    // Both write the live blob when `ownerId` is the owner last switched to (or none was yet), and otherwise
    // the one parked for that owner: a save made before a switch stays with the owner it was made for.
    void saveCheckinCache(const QString& day, const QList<CheckinGoal>& goals, const QString& ownerId,
                          const QString& archivedDay = {}, const QList<CheckinGoal>& archivedToday = {});
    CheckinCache loadCheckinCache() const;
    void savePendingCheckins(const QList<PendingCheckin>& entries, const QString& ownerId);
    PendingCheckins loadPendingCheckins() const;

    // --- Owner-suffixed values -----------------------------------------------------------------------
    // No run removes the owner's key.
    void saveFocusRun(const std::optional<FocusRun>& run, const QString& ownerId = StorageKeys::localOwner);
    std::optional<FocusRun> loadFocusRun(const QString& ownerId) const;
    void saveCheckinFeedSeenAt(const QString& seenAt, const QString& ownerId);
    QString loadCheckinFeedSeenAt(const QString& ownerId) const;
    // Writes ":effective", then ":setting".
    void saveDayStart(int effective, const QString& ownerId, int setting);
    DayStart loadDayStart(const QString& ownerId) const;
    void saveSharedCache(const QString& ownerId, const QString& text);
    std::optional<QString> loadSharedCache(const QString& ownerId) const;
    void saveSharedPending(const QString& ownerId, const QString& text);
    std::optional<QString> loadSharedPending(const QString& ownerId) const;

    // --- Owner switching, hand-over and clearing -----------------------------------------------------
    // Hands the bare per-user data to the first signed-in owner, once per machine.
    QCoro::Task<void> adoptLegacyDataFor(QString owner);
    // Copies one value keeping its kind.
    static void _copyPref(PrefsStore& store, const QString& from, const QString& to);
    // Once the hand-over happened, bare per-user data belongs to nobody and is removed.
    QCoro::Task<void> purgeOrphanLocalData();
    // Everything of one owner (blank: the current owner).
    QCoro::Task<void> clearUserData(QString owner);
    QCoro::Task<void> clearDeviceOwnedPersonalData(QString owner);
    // The owner named in a check-in cache or queue text; "local" when it names none.
    static QString _blobOwner(const QString& text);
    // Parks another owner's live check-in cache and queue and brings back this owner's parked ones.
    void switchCheckinOwner(const QString& owner);
    // Where a check-in blob of this owner is written: the live key, or the one parked for the owner.
    QString _checkinBlobKey(const QString& key, const QString& ownerId) const;

    // --- Backups -------------------------------------------------------------------------------------
    // The current owner's records as one backup document, each list with the records it reads to, in the form
    // this build writes (rows set aside and records this build cannot take are left out). Fails when a list
    // kept as one text does not read at all.
    QCoro::Task<QString> exportJson();
    static std::optional<BackupSummary> inspectBackup(const QString& text);
    // The same look, answered at once.
    static BackupInspection inspectBackupText(const QString& text);
    // The same look on a pool thread, so that a large file leaves the window responsive.
    static QCoro::Task<BackupInspection> inspectBackupInBackground(QString text);
    static bool _looksLikeBackup(const QJsonValue& value);
    // Checks the whole document before anything is written: false when it is refused (nothing changed), and
    // fails with StorageError naming the list and the bound when a list holds more than the program holds
    // (RecordLimits; a record past them is left out), or when it would take no record at all for leaving every one
    // out. Writes all of it or nothing: fails with StorageError, naming the store's failure, when the store could
    // not keep it. Writes under the owner it started under, or fails with kImportOwnerChanged.
    // `landed` is given what was written, as a load would read it back, on this thread in the very step in which
    // the write lands (nothing else runs here in between): whoever holds the lists in memory replaces them there
    // and then, so that no save made after the write holds a list it replaced.
    using ImportLanded = std::function<void(ImportedLists&& written)>;
    QCoro::Task<bool> importJson(QString text, ImportLanded landed = {});
    // Why an import wrote nothing: the owner it was started for is no longer the current one.
    static inline const QString kImportOwnerChanged = QStringLiteral("导入期间账号已切换，这次没有导入");

    // Writes the preferences store held while a job of its own wrote elsewhere (an import) go to the file now;
    // throws StorageError when it does not take them (they stay held, and reads see them).
    void storeHeldWrites();

signals:
    void listNotRead();
    // The store holds writes that could not go to the file once the import had written: whoever tells of failed
    // saves tries them again (storeHeldWrites).
    void heldWritesNotStored();
    void recordsSetAside();

private:
    void noteListNotRead(const QString& listName);
    // storeHeldWrites; a failure is logged and told through heldWritesNotStored.
    void flushHeldWritesOrTell();
    using TextProducer = std::function<QCoro::Task<QByteArray>()>; // UTF-8
    using WriteStep = std::function<QCoro::Task<void>()>;
    // The chain behind every list save: a step starts once the previous write of the key has finished,
    // whatever its outcome; it is dropped when an import wrote the key meanwhile. A list a load could not
    // read is first kept (checkNotRead).
    QCoro::Task<void> enqueueWrite(QString key, WriteStep step, bool checkNotRead = true);
    QCoro::Task<void> enqueueRowsWrite(QString key, WriteStep step, std::shared_ptr<ListRowMirror> mirror);
    // `setAside`: the stored positions of rows that gave no record (none in items or ids); they stay stored.
    void noteItemRowsLoaded(const QString& key, const StoredListRows& rows, QList<quint64> hashes,
                            const QList<Item>& items, quint64 revision, const QList<qsizetype>& setAside = {});
    // The rows are not known one by one; rows set aside before (and the slots given) still stay stored.
    void noteItemsLoadedWithoutRows(const QString& key, const QList<qint64>& setAsideSlots = {});
    void noteItemRowIdsLoaded(const QString& key, const StoredListRows& rows, QList<quint64> hashes, QStringList ids,
                              quint64 revision, const QList<qsizetype>& setAside = {});
    // Elements of a stored list that gave no record: logged, their text `kept` unless kept before, and the user
    // told when one of them is damaged.
    void keepElementsSetAside(const QString& key, const QString& owner, const QString& kept, const QStringList& errors,
                              bool damaged, const QString& skipPrefix, const QString& listName);
    // The elements at these positions as an array text, for the kept copy of rows that stay stored.
    static QString joinedElements(const StoredListRows& rows, const QList<qsizetype>& positions);
    // The chain behind every list save: the text is produced only once the previous write of the key
    // has finished, then stored.
    QCoro::Task<void> enqueueListWrite(QString key, TextProducer produce);
    template <typename R> QCoro::Task<void> saveRecords(const QString& key, const QList<R>& records);
    // `listName` names the list to the user when what it held could not be read.
    template <typename R>
    QCoro::Task<QList<R>> loadRecords(QString key, QString listName, QString undecodableLine, QString skipPrefix);
    QString ownerKey(const QString& owner, const QString& key) const;
    QString resolveOwner(const QString& owner) const;
    void setOrRemoveText(const QString& key, const QString& text);
    std::optional<QJsonValue> readJson(const QString& key, QString* error = nullptr) const;
    // Keeps the text under a kept-copy key of its own (with the time) before a save replaces it, unless one of
    // the key's copies holds it already; a copy it keeps of a signed-in owner's list clears that owner's cursor.
    // True when the text was not kept before (also when keeping it failed). Never throws.
    bool keepUnreadText(const QString& fullKey, const QString& text,
                        const std::optional<QString>& cursorOwner = std::nullopt) const;
    // keepUnreadText's work; throws StorageError when the copy could not be kept.
    bool keepCopyOrThrow(const QString& fullKey, const QString& text, const std::optional<QString>& cursorOwner) const;
    // Clears the sync cursor of a signed-in owner, so that the next pass pulls every record again.
    void restartPullOf(const std::optional<QString>& cursorOwner) const;
    // Whether an open of the file set the full key's entry aside since a load last told it; the mark goes once
    // the pull of the cursor's owner (if any) is restarted.
    bool takeEntrySetAsideMark(const QString& key, const std::optional<QString>& cursorOwner);
    // The name the user knows a key's data by ("事项", "打卡记录", "共享清单", "设置", ...).
    static QString entryListName(const QString& key);
    // Whose data a full key holds: the key without owner, the owner (none for a global key), and whether it is
    // a per-user key (one the service's pull can give back).
    struct EntryOwner {
        QString key;
        QString owner;
        bool perUser = false;
    };
    static EntryOwner entryOwner(const QString& fullKey);
    // The writes that retire the owner's kept copies of pulled records (retireRecordCopiesSetAside).
    QList<PrefWrite> retiringWrites() const;
    // The text of the kept copy under this kept-copy key, if it holds one.
    std::optional<QString> keptTextAt(const QString& keptKey) const;
    // Before a list whose load could not read it is replaced: its stored text is kept, or StorageError
    // when it still cannot be read or kept.
    void keepListNotReadBeforeSave(const QString& key);

    PrefsStore& m_prefs;
    SecureStore& m_secure;
    QString m_owner = StorageKeys::localOwner;
    // Whose check-in blobs are live: the owner last switched to; none before the first switch.
    QString m_checkinOwner;
    QHash<QString, QFuture<void>> m_pendingSaves;
    // How many imports wrote each full key: a save queued before an import wrote its key, and due after it,
    // holds the list the import replaced. Shared with the queued saves, which may outlive the service.
    std::shared_ptr<QHash<QString, quint64>> m_importWrites = std::make_shared<QHash<QString, quint64>>();
    QStringList m_listsNotReadNotice;
    int m_recordsSetAsideNotice = 0;
    // What each row-kept item list holds, by full key, and the key the last item save or load was for.
    QHash<QString, std::shared_ptr<ListRowMirror>> m_rowMirrors;
    QString m_lastItemsKey;
    // Full keys of lists a load could not read from the store (it gave them as empty), with their owner.
    QHash<QString, QString> m_listsNotRead;
    // The rows a first stage of the item list was read from, until its rest is read.
    struct StagedItemRows;
    std::shared_ptr<StagedItemRows> m_stagedItems;
};
