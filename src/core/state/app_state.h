#pragma once

#include "models/ai_config.h"
#include "models/checkin_prefs.h"
#include "models/focus_session.h"
#include "models/inspiration.h"
#include "models/item.h"
#include "models/life_goal.h"
#include "models/plan_busy_table.h"
#include "models/plan_draft.h"
#include "models/routine.h"
#include "models/routine_checkin.h"
#include "models/special_day.h"
#include "models/theme_mode.h"
#include "models/trash_entry.h"
#include "models/wish_plan.h"
#include "plans/plan_review.h"
#include "services/storage/imported_lists.h"
#include "state/item_list.h"
#include "state/item_plan_index.h"
#include "state/item_view.h"
#include "state/list_weight.h"
#include "state/ordered_string_set.h"
#include "state/plan_abandon_undo.h"
#include "state/value_save_watch.h"
#include "sync/sync_engine.h"
#include "sync/sync_local_store.h"
#include "utils/date_time.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QFuture>
#include <QHash>
#include <QJsonArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPromise>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTime>
#include <array>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ApiRemoteDataSource;
class TimerSource;
class ItemQueryIndex;
class BreakdownService;
class StorageService;
struct BreakdownResult;

// The named arguments of AppState::addItem; everything not given stays empty.
struct NewItemFields {
    OptDateTime deadline;
    std::optional<QString> note;
    std::optional<QString> parentId;
    Quadrant quadrant = Quadrant::unsorted;
    OptDateTime remindAt;
    OptDateTime scheduledAt;
    QStringList tags;
};

// Done top-level items of the To-do tab's archive, each list newest first.
struct CompletedItems {
    ItemView older;  // finished 60 logical days ago or earlier
    ItemView recent; // finished since, or still with an open sub-task
};

// Completions of one logical day; day is the local midnight of its date.
struct DayCount {
    int count = 0;
    DateTime day;
    friend bool operator==(const DayCount&, const DayCount&) = default;
};

// Deadlines of a range: how many of them are done, out of how many.
struct DeadlineCompletion {
    int done = 0;
    int total = 0;
    friend bool operator==(const DeadlineCompletion&, const DeadlineCompletion&) = default;
};

// The named arguments of AppState::addLifeGoal; no colour takes the next free one of the palette.
struct NewLifeGoalFields {
    std::optional<qint64> colorValue;
    std::optional<QString> note;
    std::optional<int> targetAge;
};

// What turning a note into an item made and removed, for the undo bar.
struct InspirationConversion {
    Item item;
    Inspiration removed;
};

// The named arguments of AppState::addFocusSession, as the focus timer reports a finished session. Without
// completedAt the session ends now; without startedAt it started minutes before its end; without a target
// the legacy itemId and itemTitle make one.
struct NewFocusSession {
    int minutes = 0;
    OptDateTime startedAt;
    OptDateTime completedAt;
    FocusMode mode = FocusMode::pomodoro;
    std::optional<FocusTarget> target;
    std::optional<QString> itemId;
    std::optional<QString> itemTitle;
};

// The one observable state of the user's personal data while the process runs: the record collections,
// the routine check-ins, the personal settings and the bookkeeping of sync and trash. Screens read it and
// call its operations; it is the only writer of these preference keys. Every change of personal records
// stamps the record, saves the whole collection, moves the local-change counter and emits changed().
//
// The implementation is split by concern: app_state.cpp (loading and data owner), app_state_settings.cpp
// (settings, persistence, backup), app_state_items.cpp (item operations), app_state_queries.cpp (item
// queries), app_state_stats.cpp (statistics), app_state_routines.cpp (routines and check-ins),
// app_state_life.cpp (special days, life goals, life settings, quotes), app_state_notes.cpp (inspiration
// notes, focus sessions), app_state_reminders.cpp and app_state_routine_reminders.cpp (reminder planning),
// app_state_plan_hooks.cpp (what the other operations need of wish plans), app_state_wish_plans.cpp and
// app_state_plan_*.cpp (the wish-plan lookups, shared steps, reminders and operations), app_state_sync.cpp (sync passes
// and purges), app_state_trash.cpp (the trash).
class AppState final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppState)
public:
    static inline const QString localOwner = QStringLiteral("local");
    static constexpr int kDefaultDigestMinutes = 480;
    static constexpr int kDefaultLifeExpectancyYears = 78;
    static constexpr int kCheckinKeepDays = CheckinSync::kKeepDays;
    static constexpr int kTombstoneKeepDays = 30;
    static constexpr int kDeadlineLeadMinutes = 60;

    // The storage handle is not owned and must outlive the state.
    explicit AppState(StorageService& storage, QObject* parent = nullptr);
    ~AppState() override;

    StorageService& storage() const { return m_storage; }

    // ---- Loading and data owner ----------------------------------------------------------------------

    // Whether a load without a session reads the "local" item list. The program's start leaves it unread
    // once the samples were seeded: only the sign-in screen shows until a user binds their own data (as
    // after a sign-out). Saving the unread list meanwhile is refused, so it is never written over.
    enum class SignedOutItems { read, leftUnread };
    // What load() leaves for finishLoad(): nothing, or what the first screen does not show (the AI settings
    // from the secure store, every reminder, and of a long item list the items the Today tab does not
    // show), so the program's start paints its window sooner.
    enum class LoadTail { now, deferred };
    // Reads the device-wide settings and the stored owner's data; seeds the samples on a first empty start.
    // Without a session (signedIn false) the data owner falls back to "local".
    QCoro::Task<void> load(bool signedIn = true, SignedOutItems signedOutItems = SignedOutItems::read,
                           LoadTail tail = LoadTail::now);
    // Does what a load with a deferred tail left, or waits for it when it runs already; nothing when nothing
    // is left (or a later load of the owner's data or a sign-out has done or dropped it since).
    QCoro::Task<void> finishLoad();
    // While the rest of a long item list is still being read after a deferred load: the list then holds
    // only what the Today tab shows. Its edits are kept and saved with the whole list; whatever needs every
    // item (sync, backups, an owner change) waits for it; changed() tells when it is whole.
    bool itemsPartial() const { return m_itemsPartial; }
    // The AI settings as stored, once a deferred load has read them (waiting for it when needed).
    QCoro::Task<AiConfig> loadedAiConfig();
    // Switches to a user's data (blank: "local"); the first user on this machine takes over the bare data.
    // When the owner's data cannot be read the state holds nobody's data and is not loaded() until a later
    // bind of the owner succeeds; the failure is thrown.
    QCoro::Task<void> bindDataOwner(QString userId);
    // Sign-out: back to "local" with nothing in memory and every notification cancelled.
    QCoro::Task<void> detachLocalData();
    // Removes the user's stored data, then detaches.
    QCoro::Task<void> clearLocalData(QString userId);
    // After the first sign-in: removes the sample items and routines the user never changed.
    QCoro::Task<void> clearUntouchedSampleData();
    QCoro::Task<void> onLogicalDayChanged();

    // The data of dataOwner() is read whole enough to show and save (a load or a bind succeeded).
    bool loaded() const { return m_loaded; }
    const QString& dataOwner() const { return m_dataOwner; }
    std::optional<qint64> lastSyncCursor() const { return m_lastSyncCursor; }
    const OptDateTime& lastSyncedAt() const { return m_lastSyncedAt; }
    bool syncing() const { return m_syncing; }
    std::optional<int> trashAutoCleanDays() const { return m_trashAutoCleanDays; }
    bool trashSettingDirty() const { return m_trashSettingDirty; }
    const OrderedStringSet& pendingPurges() const { return m_pendingPurges; }
    const OrderedStringSet& routineCheckins() const { return m_routineCheckins; }
    const QMap<QString, CheckinSync>& routineCheckinSync() const { return m_routineCheckinSync; }
    const QMap<QString, DateTime>& routineCheckinTimes() const { return m_routineCheckinTimes; }
    const std::optional<QDate>& lifeBirthDate() const { return m_lifeBirthDate; }
    int lifeExpectancyYears() const { return m_lifeExpectancyYears; }
    const std::optional<QStringList>& customLifeQuotes() const { return m_customLifeQuotes; }
    bool wishPlanEnabled() const { return m_wishPlanEnabled; }
    const std::optional<QDate>& lastWishPlanRefreshDay() const { return m_lastWishPlanRefreshDay; }
    const QHash<QString, DateTime>& planAutoNoticeTimes() const { return m_planAutoNoticeTimes; }
    int skippedRemoteTotal() const { return m_skippedRemoteTotal; }

    // ---- Settings and persistence ----------------------------------------------------------------------

    // Moves by one after each local change to personal records (not while loading or syncing); the
    // background sync starts a pass a while after the last move.
    int localChangeEpoch() const { return m_localChangeEpoch; }

    // A collection whose save failed is saved again, whole, a while later (kSaveRetryFirstDelay, doubling up
    // to kSaveRetryLongestDelay) until a save of it lands; saveFailed() tells of the first failure after the
    // last save that landed. The caller of the failed save still sees its failure.
    static constexpr std::chrono::milliseconds kSaveRetryFirstDelay{5'000};
    static constexpr std::chrono::milliseconds kSaveRetryLongestDelay{60'000};
    // The timers those retries wait on; Qt's own unless a test gives its own (not owned).
    void setSaveRetryTimers(TimerSource* timers);
    // Whether a collection's or a watched value's last save failed and is still owed.
    bool savesOwed();
    // A single value of another state, saved by `save` now: a failure is told and tried again as a
    // collection's is (by calling `save` again), and before the process ends; a later save under the same name
    // that lands settles it. Never throws.
    void watchValueSave(const QString& name, ValueSave save);
    // watchValueSave for a value of the data owner, owed under the name `what` carries with the owner (so that
    // clearing that owner's data drops it); a try that comes after that owner's data left memory (a switch, a
    // clearing) writes nothing.
    void _saveOwnerValue(const QString& what, ValueSave save);
    // watchValueSave for as long as this state lives; a plain save after.
    ValueSaveWatch valueSaveWatch();
    // Before the process ends: an import under way is waited for (what was changed meanwhile is held until it has
    // landed), up to kImportWaitBound; then the rest of a partial item list is read and the edits made meanwhile
    // saved, owed saves are tried again at once, and every queued save is waited for; or `bound` passes first.
    // True when everything was stored. Never fails.
    QCoro::Task<bool> flushSaves(std::chrono::milliseconds bound);

    ThemeMode themeMode() const { return m_themeMode; }
    const QString& themePackId() const { return m_themePackId; }
    bool digestEnabled() const { return m_digestEnabled; }
    int digestMinutes() const { return m_digestMinutes; }
    QTime digestTime() const { return QTime(m_digestMinutes / 60, m_digestMinutes % 60); }
    bool checkinTabEnabled() const { return m_checkinTabEnabled; }
    CheckinDaysStyle checkinDaysStyle() const { return m_checkinDaysStyle; }
    CheckinCelebrationLevel checkinCelebration() const { return m_checkinCelebration; }
    bool checkinHaptics() const { return m_checkinHaptics; }
    bool checkinDoneCollapsed() const { return m_checkinDoneCollapsed; }
    const AiConfig& aiConfig() const { return m_aiConfig; }
    bool aiConfigured() const { return m_aiConfig.isConfigured(); }
    bool lifeDiscCollapsed() const { return m_lifeDiscCollapsed; }

    // Settings are not synchronised records: they save and notify, and never move the change counter.
    void setThemeMode(ThemeMode mode);
    // An unknown id selects the first pack.
    void setThemePack(const QString& packId);
    void setDigestEnabled(bool enabled);
    void setDigestTime(QTime time);
    void setCheckinTabEnabled(bool enabled);
    void setCheckinDaysStyle(CheckinDaysStyle style);
    void setCheckinCelebration(CheckinCelebrationLevel level);
    void setCheckinHaptics(bool enabled);
    void setCheckinDoneCollapsed(bool collapsed);
    QCoro::Task<void> setAiConfig(AiConfig config);
    void setLifeDiscCollapsed(bool collapsed);

    // The current owner's records as a backup document.
    QCoro::Task<QString> exportBackup();
    // False, with nothing changed, for text that is not an acceptable backup; true once it is stored and
    // held in memory. Waits until no sync pass runs, and no pass starts until the import is done: a pass
    // ending after the import would clear the imported records' dirty marks and save its cursor over theirs.
    // The import belongs to `owner` (the current one when none is given): a sign-out or sign-in waits up to
    // kImportWaitBound for it; when the data owner is another one by then, nothing is written and it fails
    // with StorageService::kImportOwnerChanged.
    // The lists in memory are replaced by what the import wrote in the step in which its write lands, and what
    // the user changed after `since` (the import's own start when none is given) is put back on top of them there:
    // a page that confirms the import and then reads its undo snapshot first marks the moment of the confirmation
    // (importMark). A backup that would take nothing (every record left out) is refused as one past the bounds.
    struct ImportMark {
        DateTime at;
        OrderedStringSet purges;
    };
    ImportMark importMark() const;
    QCoro::Task<bool> importBackup(QString text, std::optional<QString> owner = std::nullopt,
                                   std::optional<ImportMark> since = std::nullopt);
    static constexpr std::chrono::milliseconds kImportWaitBound{30'000};
    bool importing() const { return m_importing; }
    // A sign-out or sign-in waits for the import under way: what the import lands goes with the account.
    bool ownerChangeWaiting() const { return m_ownerChangesWaiting > 0; }

    // ---- Item operations ---------------------------------------------------------------------------------

    QCoro::Task<Item> addItem(QString title, NewItemFields fields = {});
    // Replaces the stored item with the same id (trashed ones too) by this one; false when none is stored or the
    // list refused it (addRefused).
    QCoro::Task<bool> updateItem(Item item);
    QCoro::Task<void> toggleDone(QString id);
    QCoro::Task<void> setStatus(QString id, ItemStatus status);
    QCoro::Task<void> setQuadrant(QString id, Quadrant quadrant);
    // Drops an item into a quadrant, behind (or before) the anchor item when one is given.
    QCoro::Task<void> placeInQuadrant(QString id, Quadrant quadrant, bool after, std::optional<QString> anchorId);
    QCoro::Task<void> reorderItem(QString id, int index);
    QCoro::Task<void> moveItem(QString id, int delta);
    // No time leaves the schedule as it is; clearing is clearSchedule.
    QCoro::Task<void> scheduleItem(QString id, OptDateTime when);
    // Moves the item to the day at its old time of day (09:00 when it had none); gives the old schedule.
    QCoro::Task<OptDateTime> scheduleOnDay(QString id, QDate day);
    static DateTime scheduleTimeOn(QDate day, const OptDateTime& time);
    // The bulk move; gives each moved item's old schedule for restoreSchedules.
    QCoro::Task<QHash<QString, OptDateTime>> scheduleItemsOn(QStringList ids, QDate day);
    QCoro::Task<void> restoreSchedules(QHash<QString, OptDateTime> previous);
    QCoro::Task<void> clearSchedule(QString id);
    // Moves the item and its descendants to the trash; gives them for restoreItems.
    QCoro::Task<QList<Item>> deleteItem(QString id);
    QCoro::Task<void> restoreItems(QList<Item> items);
    // One child per title, due evenly before the parent's deadline when it lies ahead.
    QCoro::Task<void> applyBreakdown(QString parentId, QStringList titles);
    // Suggested steps of the item from the user's chat service (with a key), else the built-in templates;
    // never fails (app_state_breakdown.cpp).
    QCoro::Task<BreakdownResult> aiBreakdown(Item item);
    // The one breakdown client of the process, made on first use.
    BreakdownService& breakdownService();

    // ---- Item queries (visible items only; views share the state's list instead of copying items) ---------

    ItemView items() const;
    std::optional<Item> itemById(const QString& id) const;
    ItemView todayItems() const;
    ItemView inboxItems() const;
    ItemView unscheduledItems() const;
    ItemView scheduledOn(QDate day) const;
    ItemView deadlinesOn(QDate day) const;
    CompletedItems completedTopLevel() const;
    ItemView childrenOf(const QString& id) const;
    // childrenOf for many items at once, in one pass over the items; ids without a visible child are left out.
    QHash<QString, ItemView> childrenOf(const QSet<QString>& ids) const;
    bool hasChildren(const QString& id) const;
    QStringList allTags() const;
    ItemView itemsWithTag(const QString& tag) const;
    ItemView topLevelItems() const;
    // Builds what the unscheduled, top-level and archive queries keep on a worker thread, from a copy of
    // the items, so the first of them after a long list is loaded answers at once; loading starts it. A
    // query asked before it is done builds its own and the worker's is dropped.
    void warmQueryIndex();
    // Moves on with every write to the item list: a view of the items alone need not redraw while it stays.
    quint64 itemsRevision() const { return m_items.revision(); }
    // The list every item view is taken from, hidden items included: for taking a view back
    // (ItemView::takeBack). A copy held would make the next change copy every item.
    const QList<Item>& itemSource() const { return m_items.list(); }
    bool isWarmingQueryIndex() const { return m_queryIndexWarming; }
    ItemView itemsInQuadrant(Quadrant quadrant) const;
    std::optional<Quadrant> quadrantOfItem(const QString& id) const;
    double progressOf(const QString& id) const;
    // progressOf for many items at once, from the query index (a pass over all items for each would cost
    // milliseconds apiece with a long list): visible children and done children by id, for the ids that
    // have visible children.
    QHash<QString, std::pair<int, int>> childCounts(const QStringList& ids) const;
    // These look at the item as given, visible or not.
    static bool isOverdue(const Item& item);
    static bool isPastScheduled(const Item& item);
    static bool isBehind(const Item& item);
    static bool isScheduledToday(const Item& item);

    // ---- Statistics (visible records only; days are logical days, years calendar years) ------------------

    // Done items finished within the logical today, most recently finished first.
    ItemView todayDoneItems() const;
    int todayDoneCount() const;
    int overdueCount() const;
    // Done items finished in [from, to).
    int doneBetween(const DateTime& from, const DateTime& to) const;
    // The week runs from the logical Monday of the time's logical day, at the day start, for seven days.
    int doneInWeekOf(const DateTime& time) const;
    int doneThisWeek() const;
    int createdInWeekOf(const DateTime& time) const;
    // Open items with at least one visible child.
    int activeProjectCount() const;
    // Open leaf items per quadrant; every quadrant is present.
    QMap<Quadrant, int> activeQuadrantCounts() const;
    // Consecutive logical days with a completion, ending today or, while today has none yet, yesterday.
    int currentStreak() const;
    // Monday .. Sunday of the week of the time.
    QList<DayCount> dailyDoneInWeekOf(const DateTime& time) const;
    // Today - 6 .. today, oldest first.
    QList<DayCount> last7DaysDone() const;
    // Leaf items due within the week (or calendar month, from the day start of its first day) of the time.
    DeadlineCompletion weekCompletionFor(const DateTime& time) const;
    DeadlineCompletion monthCompletionFor(const DateTime& time) const;
    int doneInYear(int year) const;
    int todayFocusCount() const;
    int weekFocusMinutes() const;
    int focusCountInYear(int year) const;
    int focusMinutesInYear(int year) const;
    QList<LifeGoal> lifeGoalsAchievedInYear(int year) const;

    // ---- Routines and routine check-ins ------------------------------------------------------------------

    QList<Routine> routines() const;
    // Enabled routines that fall on the logical today, by their time that day.
    QList<Routine> todayRoutines() const;
    bool isRoutineDoneOn(const QString& routineId, QDate day) const;
    OptDateTime routineDoneAt(const QString& routineId, QDate day) const;
    bool isRoutineDoneToday(const QString& routineId) const;
    int todayRoutineDoneCount() const;
    // Marks the routine done for the logical day of now, or takes that back; any id is accepted.
    QCoro::Task<void> toggleRoutineCheckin(QString routineId);
    QCoro::Task<Routine> addRoutine(Routine routine);
    // Replaces the stored routine with the same id (trashed ones too); unknown ids change nothing. False when
    // nothing changed (an unknown id, or the list refused it: addRefused).
    QCoro::Task<bool> updateRoutine(Routine routine);
    QCoro::Task<void> toggleRoutine(QString id);
    // Moves the routine to the trash; gives it for restoreRoutine.
    QCoro::Task<std::optional<Routine>> deleteRoutine(QString id);
    QCoro::Task<void> restoreRoutine(Routine routine);

    // ---- Special days ------------------------------------------------------------------------------------

    // By days until the next occurrence, soonest first (passed one-off days first).
    QList<SpecialDay> specialDays() const;
    std::optional<SpecialDay> featuredSpecialDay() const;
    std::optional<SpecialDay> specialDayById(const QString& id) const;
    QCoro::Task<SpecialDay> addSpecialDay(SpecialDay day);
    // The edits of a day, a wish and a note: false when nothing changed (an unknown id, or the list refused it:
    // addRefused).
    QCoro::Task<bool> updateSpecialDay(SpecialDay day);
    QCoro::Task<void> togglePinSpecialDay(QString id);
    QCoro::Task<std::optional<SpecialDay>> deleteSpecialDay(QString id);
    QCoro::Task<void> restoreSpecialDay(SpecialDay day);

    // ---- Life goals ----------------------------------------------------------------------------------------

    static const std::array<qint64, 8>& lifeGoalPalette();
    // Open goals by target age, then achieved goals, most recently achieved first.
    QList<LifeGoal> lifeGoals() const;
    std::optional<LifeGoal> lifeGoalById(const QString& id) const;
    int lifeGoalCount() const;
    int achievedLifeGoalCount() const;
    qint64 nextLifeGoalColor() const;
    QCoro::Task<LifeGoal> addLifeGoal(LifeGoalCategory category, QString title, NewLifeGoalFields fields = {});
    QCoro::Task<bool> updateLifeGoal(LifeGoal goal);
    QCoro::Task<void> toggleLifeGoalAchieved(QString id);
    QCoro::Task<std::optional<LifeGoal>> deleteLifeGoal(QString id);
    QCoro::Task<void> restoreLifeGoal(LifeGoal goal);
    // The birthday on which the user reaches the goal's target age.
    std::optional<QDate> lifeGoalTargetDate(const LifeGoal& goal) const;
    std::optional<qint64> lifeGoalDaysLeft(const LifeGoal& goal) const;

    // ---- Life settings and quotes --------------------------------------------------------------------------

    // No birth date keeps the stored one; a span of 0 or less keeps the stored span.
    void setLifeSettings(std::optional<QDate> birthDate, int years);
    void clearLifeSettings();
    std::optional<int> currentAgeYears() const;
    std::optional<QDate> lifeEndDate() const;
    std::optional<double> lifeProgress() const;
    std::optional<qint64> lifeDaysLeft() const;
    QStringList lifeQuotes() const;
    bool lifeQuotesCustomized() const { return m_customLifeQuotes.has_value(); }
    static constexpr qsizetype kMaxQuoteLength = 40;
    void setLifeQuotes(const QStringList& quotes);
    void resetLifeQuotes();
    QString lifeCardQuote() const;

    // ---- Inspiration notes ---------------------------------------------------------------------------------

    // Newest first.
    QList<Inspiration> inspirations() const;
    std::optional<Inspiration> inspirationById(const QString& id) const;
    int inspirationCount() const;
    QCoro::Task<Inspiration> addInspiration(QString text);
    QCoro::Task<bool> updateInspiration(QString id, QString text);
    QCoro::Task<std::optional<Inspiration>> deleteInspiration(QString id);
    QCoro::Task<void> restoreInspiration(Inspiration note);
    // The first line becomes the item's title, the rest its note; the note goes to the trash.
    QCoro::Task<std::optional<InspirationConversion>> convertInspirationToItem(QString id);

    // ---- Focus sessions ------------------------------------------------------------------------------------

    QList<FocusSession> focusSessions() const;
    QCoro::Task<FocusSession> addFocusSession(NewFocusSession session);
    QCoro::Task<FocusSession> addManualFocusSession(int minutes, DateTime startedAt, std::optional<FocusTarget> target);
    // False when nothing changed (an unknown id, or the list refused it: addRefused).
    QCoro::Task<bool> updateFocusSession(QString id, int minutes, DateTime startedAt,
                                         std::optional<FocusTarget> target);
    // Gives the session as it was before the delete, for restoreFocusSession.
    QCoro::Task<std::optional<FocusSession>> deleteFocusSession(QString id);
    QCoro::Task<void> restoreFocusSession(FocusSession session);

    // ---- Reminders ---------------------------------------------------------------------------------------

    // Awaited at the end of every full reminder rebuild (start-up re-plans the check-in and focus
    // notifications through it).
    std::function<QCoro::Task<void>()> onRemindersRebuilt;

    // ---- Wish plans ----------------------------------------------------------------------------------------
    // The plan operations live in app_state_wish_plans*.cpp; the hooks the other operations call in
    // app_state_plan_hooks.cpp.

    // The daily bookkeeping of every active plan: weekly progress rolled up, the routines of the current phase
    // switched on and the others off, and an autoAdjust plan lightened when its weekly review advises it.
    // Saves and notifies only when something changed; runs after load, each sync, an owner or day change.
    QCoro::Task<void> refreshWishPlans();
    // refreshWishPlans once per logical day, only while loaded and no sync runs (the Today tab's call).
    QCoro::Task<void> refreshWishPlansIfStale();
    // The wish's generated, not yet adopted plan, moved to start no earlier than the logical today; none when
    // the device keeps none for it (kept for 7 days).
    QCoro::Task<std::optional<PendingPlan>> pendingPlanFor(QString wishId);
    // Replaces any pending plan of the same wish.
    QCoro::Task<void> savePendingPlan(PendingPlan plan);
    QCoro::Task<void> clearPendingPlan(QString wishId);

    // Plan lookups (app_state_plan_lookups.cpp); visible records only, copies in stored order.
    QList<WishPlan> wishPlans() const;
    // Every plan operation that takes a plan id starts here and does nothing when this finds none.
    std::optional<WishPlan> wishPlanById(const QString& id) const;
    std::optional<WishPlan> planOf(const std::optional<PlanLink>& link) const;
    std::optional<LifeGoal> wishOfPlan(const WishPlan& plan) const;
    // The wish's first active or paused plan.
    std::optional<WishPlan> openPlanForWish(const QString& wishId) const;
    // The wish's most recently created plan (the earlier one in the list on equal times).
    std::optional<WishPlan> latestPlanForWish(const QString& wishId) const;
    // The plan's entries, its container item included.
    QList<Item> planItems(const QString& planId) const;
    QList<Routine> planRoutines(const QString& planId) const;
    // Linked to a live plan and not its container item.
    bool isPlanTaskItem(const Item& item) const;
    bool isPlanRoutine(const Routine& routine) const;
    // Open task items of active or paused plans, by schedule (else deadline), undated last.
    QList<Item> openPlanTaskItems() const;

    // Plan lifecycle (app_state_plan_lifecycle.cpp). Every operation taking a plan id does nothing (false,
    // none) for a plan wishPlanById does not find; refusals are results, never exceptions.
    // Only an active plan pauses: from the logical today, its routines switched off.
    QCoro::Task<void> pauseWishPlan(QString planId);
    // Only a paused plan while another may run; the open pause ends yesterday (dropped when it began today)
    // and the next weekly review waits for the next review moment.
    QCoro::Task<bool> resumeWishPlan(QString planId);
    // Any status. With deleteEntries every plan routine and item goes; without, routines outside their range
    // go, the others and the items become ordinary ones. Gives what restoreAbandonedPlan needs; none when
    // the plan is not found.
    QCoro::Task<std::optional<PlanAbandonUndo>> abandonWishPlan(QString planId, bool deleteEntries);
    // The snapshot's status (paused instead of active when three already run); none when the plan is no
    // longer abandoned or its wish has another open plan meanwhile.
    QCoro::Task<std::optional<WishPlanStatus>> restoreAbandonedPlan(PlanAbandonUndo undo);
    static constexpr int kMaxRunningPlans = 3;
    // Active plans whose end day is not before the logical today.
    int runningPlanCount() const;
    bool canRunAnotherPlan() const { return runningPlanCount() < kMaxRunningPlans; }
    // The newest revision carries undo entries.
    bool canUndoPlanRevision(const QString& planId) const;
    // Puts back what the newest revision changed (a completed item stays completed) and records an "undo"
    // revision in its place, which cannot itself be undone.
    QCoro::Task<bool> undoLastPlanRevision(QString planId);
    // The 20 newest entries are kept.
    QCoro::Task<void> addPlanFeedback(QString planId, QString taskKey, PlanFeedbackKind kind);
    // A review weekday is limited to 1..7; the plan is touched even when neither is given.
    QCoro::Task<void> updateWishPlanSettings(QString planId, std::optional<bool> autoAdjust,
                                             std::optional<int> reviewWeekday);
    // The account's wish-plan switch (stored under wish_plan_enabled_v1); an equal value changes nothing.
    void setWishPlanEnabled(bool enabled);
    // A plan entry becomes an ordinary one and its task leaves the plan.
    QCoro::Task<void> detachPlanItem(QString itemId);
    QCoro::Task<void> detachPlanRoutine(QString routineId);

    // Plan reviews (app_state_plan_reviews.cpp, app_state_plan_refresh.cpp).
    // The engine's review of the plan's own routines, items and check-ins; without force only a due weekly
    // review or an event review that calls for action. None when the plan is not found.
    std::optional<PlanReview> planReview(const QString& planId, bool force = false,
                                         const OptDateTime& now = std::nullopt) const;
    // The due review of each active plan, in list order (the Today tab's review cards).
    QList<PlanReview> planReviewsDue() const;
    // Active plans that lightened themselves and have not been looked at since.
    QList<WishPlan> plansWithAutoNotice() const;
    std::optional<PlanSnapshot> planSnapshot(const QString& planId) const;
    // Reviewed now; with snooze the weekly review waits for the next review moment.
    QCoro::Task<void> markPlanReviewed(QString planId, bool snooze = false);
    // One revision with a line per change that applied; changes naming a missing entry are skipped.
    QCoro::Task<void> applyPlanChanges(QString planId, QList<PlanChange> changes, QString reason);
    // Ends the current phase today and moves the later ones (and their open dated items) as many whole
    // days earlier; false outside a phase, on its last day or in the last phase.
    QCoro::Task<bool> advancePlanPhase(QString planId);
    // Whether the wish offers planning: never once achieved; with the switch off only with an open plan.
    bool showPlanEntryFor(const LifeGoal& wish) const;
    // Minutes taken per weekday and part of day by enabled routines active today and open items scheduled in
    // the next 14 days; entries of excludePlanId left out.
    PlanBusyTable planBusyTable(const std::optional<QString>& excludePlanId = std::nullopt) const;
    // The "tasks" of an adjustment request; empty when the plan is not found.
    QJsonArray planTaskSpecs(const QString& planId) const;

    // Adopting and applying drafts (app_state_plan_adopt.cpp, app_state_plan_apply.cpp).
    // A new active plan with one routine per routine task, one item per item task and, when there are item
    // tasks, a container item titled like the wish; the routines of the phase holding today are enabled. A plan
    // with an empty id when a list could not take it (addRefused).
    QCoro::Task<WishPlan> adoptWishPlan(QList<PlanAnswer> answers, PlanDraft draft, QStringList preferredSlots,
                                        QDate startDate, QDate targetDate, int weeklyBudgetMinutes, LifeGoal wish);
    // Merges a service-adjusted draft into the running plan as one undoable revision; ended phases and
    // entries the user edited stay. Gives the change lines; empty when the plan is gone or nothing applies.
    QCoro::Task<QStringList> applyPlanDraft(QString planId, PlanDraft draft, QString reason, QDate targetDate,
                                            int weeklyBudgetMinutes);

    // ---- Sync ------------------------------------------------------------------------------------------

    // One pass through the engine, each pulled page applied, weighed against what the device holds and saved
    // with its cursor before the next is pulled. Gives the empty result when a pass or a backup import runs
    // already or when the data owner changed while this one ran (its records belonged to the previous
    // account); fails with the pass's failure, the pages saved before it kept, every dirty mark left as it was.
    // Records set aside are told once, and those refused for a full list are pulled again once it has room.
    QCoro::Task<SyncResult> runSync(SyncEngine& engine);
    // Waits until no pass and no import runs, then, like the background pass, sends the queued purges (when
    // given the service) and runs a pass of its own, so the caller reports the outcome of a pass that really
    // ran (not the last finished push's).
    QCoro::Task<SyncResult> runSyncWhenIdle(SyncEngine& engine, ApiRemoteDataSource* remote);
    QList<SyncRecord> collectDirtyRecords() const;
    // The keys of the dirty records, without building their data: what a pass would push.
    QSet<QString> dirtyRecordKeys() const;
    // The record changes and purges not yet on the service, by record key, and their count.
    QSet<QString> pendingChangeKeys() const;
    qsizetype pendingChanges() const { return pendingChangeKeys().size(); }
    std::optional<SyncRecord> lookupRecord(SyncEntity entity, const QString& id) const;
    // Marks the records of these keys ("<entity>:<id>") dirty again, without a new updatedAt, and saves.
    QCoro::Task<void> markDirtyByKeys(QStringList keys);
    // Tells the service of the records purged here, 500 keys per request; a failed batch stays pending.
    QCoro::Task<void> flushPendingPurges(ApiRemoteDataSource& remote);

    // ---- Trash -----------------------------------------------------------------------------------------

    // Deleted items (each with the descendants deleted together with it), routines, special days, life
    // goals and inspiration notes, newest deletion first. Computed anew on every call.
    QList<TrashEntry> trashEntries() const;
    // With ancestors, the entries of the deleted parents come back too; without, an item whose parent stays
    // in the trash becomes top-level.
    QCoro::Task<TrashRestoreResult> restoreFromTrash(TrashEntry entry, bool withAncestors = false);
    // Removes the entries' records for good and queues their keys for the service.
    QCoro::Task<void> purgeFromTrash(QList<TrashEntry> entries);
    QCoro::Task<void> emptyTrash();
    // Purges the entries deleted longer ago than the auto-clean period; gives how many.
    QCoro::Task<int> runTrashAutoClean();
    // The user's choice (30, 90, 365; anything else means never); dirty until the service has it.
    QCoro::Task<void> setTrashAutoCleanDays(std::optional<int> days);
    // The account's value; ignored while a local choice awaits upload.
    QCoro::Task<void> applyAccountTrashSetting(std::optional<int> days);
    void markTrashSettingSynced();

signals:
    void changed();
    void localChangeEpochChanged();
    // A save of a collection failed while none was owed; it is tried again (above).
    void saveFailed(std::exception_ptr error);
    // An addition or an edit was refused: the record, or its list with it, would be past what the program holds
    // (RecordLimits), or the list at its bounds could not take back a change made during an import. A refused
    // addition comes back with an empty id, a refused edit as false; the message says which list and what makes
    // room.
    void addRefused(const QString& message);

private:
    friend struct AppStateTestAccess;

    // The editors' weighing, as every way in weighs (ListWeight, RecordLimits::measure), app_state_limits.cpp:
    // whether the record's list takes `record` in place of the one at `at` (or as one more, < 0), or `added` as
    // more records; otherwise tells addRefused why.
    template <typename Record> bool _takes(qsizetype at, const Record& record);
    template <typename Record> bool _takesAll(const QList<Record>& added);
    // Whether the check-ins can hold `key` done with a time now; otherwise tells addRefused.
    bool _takesCheckin(const QString& key);
    // Says why a list refused a record (added, or an edit), naming the list and what makes room; `deleted`: how
    // many of its records are in the trash or deleted and not yet purged (they count).
    void _tellRefused(SyncEntity entity, const ListRefusal& refusal, qsizetype deleted, bool adding);
    // Says how many changes made during an import the imported lists did not take, and why.
    void _tellKeptOut(SyncEntity entity, const ListRefusal& refusal, int count);
    QString _refusalText(SyncEntity entity, const ListRefusal& refusal, qsizetype deleted, bool adding) const;
    template <typename Record> const QList<Record>& _recordsOf() const;

    // Loading and data owner
    // False when a sign-out or another read of the owner's data took the state over while it read: it then
    // leaves the state to that one.
    QCoro::Task<bool> _loadOwnerData(bool withItems = true, bool withAiConfig = true, bool itemsInStages = false);
    // The deferred tail, started once; later calls give the same future.
    QFuture<void> _loadTail();
    QCoro::Task<void> _runLoadTail(std::shared_ptr<QPromise<void>> done);
    // Reads the rest of a partial item list and puts the edits made meanwhile over it.
    QCoro::Task<void> _completeItems();
    // Waits until the item list is whole; false when the state went away or the owner's data was dropped.
    QCoro::Task<bool> _awaitWholeItems();
    // The same wait for an operation that goes on either way; false only when the state itself went away.
    QCoro::Task<bool> _awaitWholeItemsStillHere();
    void _resetOwnerDataInMemory();
    void _resetPersonalDataInMemory();
    QCoro::Task<void> _purgeExpiredTombstones();
    bool _purgeableTombstone(const OptDateTime& deletedAt, bool dirty, const DateTime& cutoff) const;
    // Drops the check-ins the service holds as they are, with their times and states; true when there were any.
    bool _leaveSyncedCheckinsToPull();
    bool _pruneRoutineCheckins();
    bool _backfillCheckinSync();
    void _seedSampleData();
    void _saveCheckinsWithoutCounting();

    // Persistence
    // The collections a save covers, for the retry of one that failed.
    enum class SavedList { items, routines, specialDays, lifeGoals, wishPlans, inspirations, focusSessions };
    // The save as given; a failure of the latest save of that collection is told and the save retried.
    QCoro::Task<void> _watchedSave(SavedList list, QCoro::Task<void> save);
    void _noteSaveFailed(SavedList list, quint64 attempt, quint64 loads, const std::exception_ptr& error);
    const QSet<int>& _owedSaves();
    void _scheduleSaveRetry();
    // Saves every owed collection again, whole.
    void _retryFailedSaves();
    // Forgets the saves owed for the owner's data: the values owed under its name, the collections when they are
    // its own.
    void _dropSavesOwedFor(const QString& owner);
    // Whether a failed save for the owner's data is owed (tried again): not while a clear removes that data.
    bool _owesSavesFor(const QString& owner) const { return !m_ownersClearing.contains(owner); }
    QCoro::Task<void> _storedCollection(SavedList list);
    QCoro::Task<void> _saveListAgain(SavedList list);
    QCoro::Task<void> _flushSavesWork(std::shared_ptr<bool> stored);
    void _bumpLocalChangeEpoch();
    QCoro::Task<void> _persistItems();
    QCoro::Task<void> _persistRoutines();
    QCoro::Task<void> _persistSpecialDays();
    QCoro::Task<void> _persistLifeGoals();
    QCoro::Task<void> _persistWishPlans();
    QCoro::Task<void> _persistInspirations();
    QCoro::Task<void> _persistFocusSessions();
    QCoro::Task<void> _persistCheckins();
    void _saveRoutineCheckinTimes();

    // Items
    qsizetype _indexOfVisibleItem(const QString& id) const;
    qsizetype _indexOfStoredItem(const QString& id) const;
    // The visible item's position for an edit of it alone: at once when a partial list holds it, else once
    // the list is whole; -1 when there is none (or the state went away meanwhile).
    QCoro::Task<qsizetype> _visibleItemForEdit(QString id);
    ItemQueryIndex& _itemQueryIndex() const;
    // Indexes into m_items of the item's siblings, itself included, open before done, then by order.
    QList<qsizetype> _siblingsOf(const Item& item) const;
    int _nextOrder(const std::optional<QString>& parentId) const;
    // Whether the item stands at the top level (ItemTree): without a parent, or with one that is not a visible item.
    // `parents` keeps the answers for the parents looked up, for a caller asking of many items.
    bool _standsAtTopLevel(const Item& item, QHash<QString, bool>& parents) const;
    // Drops from the whole list every parent link the tree's rule drops (ItemTree: a loop, past the levels or past
    // what one item holds): each such item stands at the top level, after the items there, changed now so that it
    // is saved and pushed and every device takes the same tree. True when any was dropped. Only for a whole list.
    bool _settleItemTree();
    // Whether one more sub-item of `parentId` may be added (`more` of them); otherwise tells addRefused.
    bool _roomUnder(const QString& parentId, qsizetype more);
    // True when an item holding `held` sub-items takes `more`; otherwise tells addRefused.
    bool _subItemsFit(qsizetype held, qsizetype more);
    QCoro::Task<void> _renumberSiblings(QList<qsizetype> siblings);
    // Saves the items and notifies.
    QCoro::Task<void> _itemsChanged();

    // Reminders
    QCoro::Task<void> _rebuildAllReminders();
    void _syncReminder(const Item& item);
    void _syncDailyDigest();
    std::optional<QString> _planReminderTitle(const std::optional<PlanLink>& link) const;
    void _syncSpecialDayReminders(const SpecialDay& day);
    // Cancels the editor's offsets and every offset the record itself holds.
    void _cancelSpecialDayReminders(const SpecialDay& day);
    void _refreshRoutineReminders();
    void _syncRoutineReminders(const Routine& routine, bool handledByCalendar);
    void _cancelRoutineReminders(const QString& id);
    bool _syncRoutineCalendar();
    void _syncRoutineCalendarOrApp();
    DateTime _nextDailyReminder(const Routine& routine) const;
    // None for a weekday outside 1..7.
    OptDateTime _nextWeeklyReminder(const Routine& routine, int weekday) const;
    DateTime _nextMonthlyReminder(const Routine& routine) const;
    DateTime _monthlyOccurrence(int year, int month, const Routine& routine) const;
    static DateTime _rollFuture(DateTime time, int stepDays);
    QList<DateTime> _windowedReminderTimes(const Routine& routine, int count) const;
    QString _routineReminderTitle(const Routine& routine) const;
    bool _pendingPlanRoutine(const Routine& routine) const;
    // Every plan's weekly review notification and the notice of a plan that just lightened itself
    // (app_state_plan_reminders.cpp).
    void _syncPlanReviewReminders();

    // Statistics
    static DateTime _startOfWeek(const DateTime& time);
    DeadlineCompletion _completion(const DateTime& from, const DateTime& to) const;

    // Routines, special days, life goals, notes, focus sessions
    qsizetype _indexOfVisibleRoutine(const QString& id) const;
    qsizetype _indexOfStoredRoutine(const QString& id) const;
    qsizetype _indexOfVisibleSpecialDay(const QString& id) const;
    qsizetype _indexOfStoredSpecialDay(const QString& id) const;
    qsizetype _indexOfVisibleLifeGoal(const QString& id) const;
    qsizetype _indexOfStoredLifeGoal(const QString& id) const;
    qsizetype _indexOfVisibleInspiration(const QString& id) const;
    qsizetype _indexOfVisibleFocusSession(const QString& id) const;
    std::optional<Quadrant> _quadrantOfTarget(const std::optional<FocusTarget>& target) const;

    // Wish plans
    bool _notePlanItemEdit(const Item& stored, Item& changed);
    // The mark of a plan entry whose time the user changed, as the notes above set it.
    static void _markPlanEdit(const Item& stored, Item& changed);
    static void _markPlanEdit(const Routine& stored, Routine& changed);
    bool _planStillOwns(const PlanLink& link) const;
    bool _notePlanRoutineEdit(const Routine& stored, Routine& changed);
    bool _renamePlanTask(const PlanLink& link, const QString& title);
    void _detachRestoredRoutine(Routine& routine) const;
    QCoro::Task<void> _onWishAchievedChanged(QString wishId, bool achieved);
    // Removes the visible plan's tasks of that key; touches the plan only when one went.
    void _removePlanTask(const QString& planId, const QString& taskKey);
    // Open pauses end yesterday; one that began today or later is dropped.
    static void _closePauses(QList<PlanPause>& pauses, QDate today);
    // Replaces each change's routine or item, renames its task and gives the lines of those applied; a
    // revision is pushed when at least one applied.
    QStringList _applyChanges(WishPlan& plan, const QList<PlanChange>& changes, const DateTime& now,
                              const QString& reason);

    // Wish-plan shared steps (app_state_plan_steps.cpp). Pointers into the lists are only good until the
    // next co_await: an operation looks its records up again by id after each wait.
    WishPlan* _findPlan(const QString& id);
    const WishPlan* _findPlan(const QString& id) const;
    static void _touchPlan(WishPlan& plan);
    static void _touchItem(Item& item);
    static void _touchRoutine(Routine& routine);
    // The index of the phase holding the day; between phases or past the last, 1000 plus the last phase
    // begun; -1 before the first.
    static int _phaseMarker(const WishPlan& plan, QDate day);
    // Plan routines run only while their plan is active and the day lies in their range; true when any changed.
    bool _switchPlanRoutines(const WishPlan& plan, QDate day);
    // Saves routines, items and plans, re-plans routine and plan review reminders and notifies.
    QCoro::Task<void> _savePlanChange();
    // Appends a revision (the 30 newest kept, only the newest undoable) and touches the plan.
    static void _pushRevision(WishPlan& plan, const DateTime& moment, const QString& reason, const QString& summary,
                              QList<QJsonObject> undo);
    static QJsonObject _planUndoEntry(const WishPlan& plan);
    // New plan entries (app_state_plan_adopt.cpp): fresh ids, created and updated now, dirty.
    Item _newPlanProject(const LifeGoal& wish, const QString& planId, const DateTime& now) const;
    Item _newPlanItem(const PlanDraftTask& task, const PlanPhase& phase, const QString& planId, const QString& wishId,
                      const std::optional<QString>& parentId, const DateTime& now) const;
    static Routine _newPlanRoutine(const PlanDraftTask& task, const PlanPhase& phase, const QString& planId,
                                   const QString& wishId, QDate today, const DateTime& now, bool activate);

    // Sync
    struct DroppedRecords {
        QList<SyncEntity> kinds; // the kinds from which something was removed, for _persistEntities
        QStringList keys;        // the keys of the removed records, in the order given
    };
    struct SyncIndexes;
    class PassStore;
    // Where the pass pulls from: the cursor, or further back for records set aside whose list now has room.
    std::optional<qint64> _pullStartFor(SyncIndexes& indexes);
    // Applies one page and saves it, then what it set aside, then its cursor; false when the owner changed.
    QCoro::Task<bool> _keepPulledPage(PulledPage page, std::shared_ptr<SyncIndexes> indexes, QString owner);
    // A record taken after having been set aside: told again should it be set aside later.
    static void _notSetAsideAnyMore(const SyncRecord& record, SyncIndexes& indexes);
    // Runs `visit(list, index)` on the record list of one of the seven record kinds (the item list as ItemList,
    // which notes the positions written).
    template <typename Visit> auto _withRecords(SyncEntity entity, SyncIndexes& indexes, Visit visit);
    static bool _isRecordKind(SyncEntity entity);
    std::optional<SyncRecord> _lookupEnvelope(SyncEntity entity, const QString& id, SyncIndexes& indexes);
    SyncRecord _checkinRecord(const QString& key, const CheckinSync& state) const;
    // Each gives the kinds whose lists it changed.
    QSet<SyncEntity> _applyRemoteRecords(const QList<SyncRecord>& records, SyncIndexes& indexes);
    bool _applyRemoteRecord(const SyncRecord& record, SyncIndexes& indexes);
    // False when the check-in was set aside, past what the device holds of check-ins.
    bool _applyRemoteCheckin(const SyncRecord& record, SyncIndexes& indexes);
    QSet<SyncEntity> _clearDirty(const QList<SyncRecord>& accepted, SyncIndexes& indexes);
    DroppedRecords _dropLocalRecords(const QStringList& keys, bool onlyDeleted);
    // What the user changed while an import ran, which the lists it wrote do not hold: the records (check-ins too)
    // changed since `since`, and the purges queued since.
    struct ChangesMeanwhile {
        QList<SyncRecord> records;
        QStringList purges;
        bool isEmpty() const { return records.isEmpty() && purges.isEmpty(); }
    };
    ChangesMeanwhile _changesSince(const DateTime& since, const OrderedStringSet& purgesBefore) const;
    // Puts them back over the lists the import wrote, still to be pushed; gives the kinds to save.
    QList<SyncEntity> _putBackChanges(const ChangesMeanwhile& changes);
    // Replaces the lists in memory by those an import has just written, at once, with what changed since the mark
    // put back over them; gives the saves of what it put back, already on their way.
    std::vector<QCoro::Task<void>> _takeImport(ImportedLists written, const ImportMark& mark);
    // Reads the check-ins, their times and their sync states as stored.
    void _readRoutineCheckins();
    QCoro::Task<void> _persistEntities(QList<SyncEntity> kinds);
    // The save of one kind's list (or the check-ins); it is on its way when this returns.
    QCoro::Task<void> _persistKind(SyncEntity kind);
    QCoro::Task<void> _persistAll();
    // False when the state went away while waiting.
    QCoro::Task<bool> _waitUntilSyncIdle();
    // Until no import is under way, or m_importWaitBound has passed.
    QCoro::Task<void> _letImportsEnd();
    // The same wait for the process's end, timed on the save timers; false when an import is still under way.
    QCoro::Task<bool> _importsEndWithin(std::chrono::milliseconds bound);
    void _importStarts();
    void _importEnds();
    void _savePendingPurges();

    // Trash
    QList<TrashEntry> _itemTrashEntries() const;

    StorageService& m_storage;

    ItemList m_items;
    // Each record list as its bounds count it, by kind, followed at each weighing of the editors.
    std::array<ListWeight, size_t(SyncEntity::RoutineCheckin)> m_listWeights;
    QList<Routine> m_routines;
    QList<SpecialDay> m_specialDays;
    QList<LifeGoal> m_lifeGoals;
    QList<WishPlan> m_wishPlans;
    QList<Inspiration> m_inspirations;
    QList<FocusSession> m_focusSessions;

    bool m_loaded = false;
    bool m_itemsNotLoaded = false; // signed out: the stored list was left unread
    bool m_loadTailOwed = false;   // a load deferred its tail and finishLoad() has not run it yet
    QFuture<void> m_loadTailDone;  // the running or last deferred tail
    bool m_itemsPartial = false;   // the rest of the item list is still being read
    quint64 m_partialRevision = 0; // the item list's revision when its first part was set
    QStringList m_partialIds;      // the ids of that first part, in order
    quint64 m_ownerDataLoads = 0;  // moves on whenever the owner's data is read or dropped
    quint64 m_aiConfigSets = 0;    // moves on with each setAiConfig
    ThemeMode m_themeMode = ThemeMode::system;
    QString m_themePackId;
    bool m_digestEnabled = true;
    int m_digestMinutes = kDefaultDigestMinutes;
    bool m_checkinTabEnabled = true;
    CheckinDaysStyle m_checkinDaysStyle = CheckinDaysStyle::kept;
    CheckinCelebrationLevel m_checkinCelebration = CheckinCelebrationLevel::full;
    bool m_checkinHaptics = true;
    bool m_checkinDoneCollapsed = false;
    AiConfig m_aiConfig;
    std::optional<qint64> m_lastSyncCursor;
    OptDateTime m_lastSyncedAt;
    bool m_syncing = false;
    bool m_importing = false;
    // Imports started and not yet ended, from their first wait on; owner switches and the quit wait for them.
    int m_importsUnderWay = 0;
    std::shared_ptr<QPromise<void>> m_importsEnded; // finished when the count comes back to 0
    int m_ownerChangesWaiting = 0; // owner changes in _letImportsEnd
    std::chrono::milliseconds m_importWaitBound = kImportWaitBound;
    QString m_dataOwner = localOwner;
    std::optional<int> m_trashAutoCleanDays;
    bool m_trashSettingDirty = false;
    OrderedStringSet m_pendingPurges;
    OrderedStringSet m_routineCheckins;
    QMap<QString, CheckinSync> m_routineCheckinSync;
    QMap<QString, DateTime> m_routineCheckinTimes;
    std::optional<QDate> m_lifeBirthDate;
    int m_lifeExpectancyYears = kDefaultLifeExpectancyYears;
    std::optional<QStringList> m_customLifeQuotes;
    bool m_lifeDiscCollapsed = false;
    bool m_wishPlanEnabled = false;
    std::optional<QDate> m_lastWishPlanRefreshDay;
    QHash<QString, DateTime> m_planAutoNoticeTimes;
    int m_skippedRemoteTotal = 0;
    int m_localChangeEpoch = 0;
    BreakdownService* m_breakdownService = nullptr; // a child, made on first use
    // Saves of each collection queued so far, and the collections whose latest save failed.
    QHash<int, quint64> m_saveAttempts;
    QSet<int> m_failedSaves;
    QHash<QString, ValueSave> m_owedValueSaves; // by name, which carries the owner of a value of an owner's data
    QSet<QString> m_ownersClearing;             // owners whose data a clear is removing
    quint64 m_failedSavesLoads = 0;             // m_ownerDataLoads when they failed
    TimerSource* m_saveRetryTimers = nullptr;
    int m_saveRetryTimer = 0;
    std::chrono::milliseconds m_saveRetryDelay = kSaveRetryFirstDelay;
    // What the archive and unscheduled queries keep between calls, brought up to m_items by its changes.
    mutable std::unique_ptr<ItemQueryIndex> m_itemQueryIndex;
    // The index was filled from a partial list: once the list is whole it is dropped and warmed anew, as
    // bringing it up to the whole list would cost the window's thread a pass over every item read since.
    mutable bool m_queryIndexOfPartial = false;
    bool m_queryIndexWarming = false;
    // The items of each plan, brought up to m_items by its changes: a screen asking for every plan's items
    // reads the list once.
    mutable ItemPlanIndex m_itemPlanIndex;
};
