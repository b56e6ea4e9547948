/*
 * Gathers the bare per-user key names into two fixed lists, the second a subset of the first, for
 * code that treats one owner's values as a group. The names carry no owner, so the caller adds
 * that form itself.
 */
#include "storage_keys.h"

const QStringList& StorageKeys::userScopedKeys()
{
    // Built on the first call and shared by later ones. A per-user key added to the header must be
    // entered here by hand too, or walks over this list pass it by.
    static const QStringList keys{items,
                                  routines,
                                  specialDays,
                                  lifeGoals,
                                  wishPlans,
                                  wishPlanDrafts,
                                  inspirations,
                                  focusSessions,
                                  routineCheckins,
                                  routineCheckinTimes,
                                  routineCheckinSync,
                                  trashSettings,
                                  pendingPurges,
                                  lastSyncCursor,
                                  lastSyncedAt,
                                  pulledSetAside,
                                  sampleIds,
                                  lifeBirthDate,
                                  lifeExpectancyYears,
                                  lifeCustomQuote,
                                  lifePinCustomQuote,
                                  lifeQuotes,
                                  aiBaseUrl,
                                  aiModel,
                                  aiApiKey};
    return keys;
}

const QStringList& StorageKeys::deviceOwnedPersonalKeys()
{
    // The same eight keys close the list in userScopedKeys(), so a key added here belongs in both.
    static const QStringList keys{lifeBirthDate, lifeExpectancyYears, lifeCustomQuote, lifePinCustomQuote,
                                  lifeQuotes,    aiBaseUrl,           aiModel,         aiApiKey};
    return keys;
}
