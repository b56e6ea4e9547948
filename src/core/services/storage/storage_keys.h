#pragma once

#include <QString>
#include <QStringList>

// Every preferences-store key the storage service reads or writes. Per-user keys are resolved for the
// data owner ("u:<owner>:<key>", bare for "local"); owner-suffixed keys take ":<owner>" from the caller.
struct StorageKeys {
    // Per-user keys.
    static inline const QString items = QStringLiteral("items_v1");
    static inline const QString routines = QStringLiteral("routines_v1");
    static inline const QString specialDays = QStringLiteral("special_days_v1");
    static inline const QString lifeGoals = QStringLiteral("life_goals_v1");
    static inline const QString wishPlans = QStringLiteral("wish_plans_v1");
    static inline const QString wishPlanDrafts = QStringLiteral("wish_plan_drafts_v1");
    static inline const QString inspirations = QStringLiteral("inspirations_v1");
    static inline const QString focusSessions = QStringLiteral("focus_sessions_v1");
    static inline const QString routineCheckins = QStringLiteral("routine_checkins_v1");
    static inline const QString routineCheckinTimes = QStringLiteral("routine_checkin_times_v1");
    static inline const QString routineCheckinSync = QStringLiteral("routine_checkin_sync_v1");
    static inline const QString trashSettings = QStringLiteral("trash_settings_v1");
    static inline const QString pendingPurges = QStringLiteral("pending_purges_v1");
    static inline const QString lastSyncCursor = QStringLiteral("last_sync_cursor_v1");
    static inline const QString lastSyncedAt = QStringLiteral("last_synced_at_v1");
    // What the pull set aside: the keys told and where to pull again (SetAsideLedger's text).
    static inline const QString pulledSetAside = QStringLiteral("pulled_set_aside_v1");
    static inline const QString sampleIds = QStringLiteral("sample_ids_v1");
    static inline const QString lifeBirthDate = QStringLiteral("life_birth_date_v1");
    static inline const QString lifeExpectancyYears = QStringLiteral("life_expectancy_years_v1");
    static inline const QString lifeCustomQuote = QStringLiteral("life_custom_quote_v1");
    static inline const QString lifePinCustomQuote = QStringLiteral("life_pin_custom_quote_v1");
    static inline const QString lifeQuotes = QStringLiteral("life_quotes_v1");
    static inline const QString aiBaseUrl = QStringLiteral("ai_base_url_v1");
    static inline const QString aiModel = QStringLiteral("ai_model_v1");
    static inline const QString aiApiKey = QStringLiteral("ai_api_key_v1"); // also the secure-store key

    // Global keys.
    static inline const QString dataOwner = QStringLiteral("data_owner_v1");
    static inline const QString storageNsMigrated = QStringLiteral("storage_ns_migrated_v1");
    static inline const QString seeded = QStringLiteral("seeded_v1");
    static inline const QString themeMode = QStringLiteral("theme_mode_v1");
    static inline const QString themePack = QStringLiteral("theme_pack_v1");
    static inline const QString digestEnabled = QStringLiteral("digest_enabled_v1");
    static inline const QString digestMinutes = QStringLiteral("digest_minutes_v1");
    static inline const QString checkinTabEnabled = QStringLiteral("checkin_tab_enabled_v1");
    static inline const QString checkinDaysStyle = QStringLiteral("checkin_days_style_v1");
    static inline const QString checkinCelebrationLevel = QStringLiteral("checkin_celebration_level_v1");
    static inline const QString checkinHaptics = QStringLiteral("checkin_haptics_v1");
    static inline const QString checkinDoneCollapsed = QStringLiteral("checkin_done_collapsed_v1");
    static inline const QString lifeDiscCollapsed = QStringLiteral("life_disc_collapsed_v1");
    static inline const QString wishPlanEnabled = QStringLiteral("wish_plan_enabled_v1");
    static inline const QString focusConfig = QStringLiteral("focus_config_v1");
    static inline const QString checkinCache = QStringLiteral("checkin_cache_v1");
    static inline const QString checkinPending = QStringLiteral("checkin_pending_v1");

    // Owner-suffixed keys.
    static inline const QString focusRun = QStringLiteral("focus_run_v1");
    static inline const QString checkinFeedSeen = QStringLiteral("checkin_feed_seen_v1");
    static inline const QString dayStartMinute = QStringLiteral("day_start_minute_v1");
    static inline const QString sharedCache = QStringLiteral("shared_cache_v1");
    static inline const QString sharedPending = QStringLiteral("shared_pending_v1");

    static inline const QString localOwner = QStringLiteral("local");

    // The kept copies of a stored value that could not be read whole: this prefix and the value's full key for
    // the first, then "#2", "#3", ... for each later damage.
    static inline const QString keptCopyPrefix = QStringLiteral("kept_copy_v1:");
    static QString keptCopyKey(const QString& fullKey, int number = 1)
    {
        if (number <= 1)
            return keptCopyPrefix + fullKey;
        return keptCopyPrefix + fullKey + QStringLiteral("#%1").arg(number);
    }

    // A stored entry the store could not read at all, set aside as it was (its rows too): this prefix and the
    // entry's key for the first, then "#2", "#3", ...
    static inline const QString keptEntryPrefix = QStringLiteral("kept_entry_v1:");
    // Left by whichever process set an entry aside, this prefix and the entry's key (the value: the name it went
    // aside under), until a load of that key has told the user and restarted its account's pull.
    static inline const QString entrySetAsideMarkPrefix = QStringLiteral("entry_set_aside_v1:");

    // The 25 per-user keys, in the order the hand-over, purge and clearing walk them.
    static const QStringList& userScopedKeys();
    // The owner's life settings, quotes and AI settings, removed as one group.
    static const QStringList& deviceOwnedPersonalKeys();
};
