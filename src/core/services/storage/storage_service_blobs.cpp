// The JSON values of other areas kept under single keys: focus settings and running timer, wish-plan
// drafts, and the owner-tagged check-in cache and offline queue.
#include "json_worker.h"
#include "ordered_json.h"
#include "prefs_store.h"
#include "storage_error.h"
#include "storage_log.h"
#include "storage_service.h"
#include "utils/clock.h"

#include <QJsonObject>

namespace {
// Seven days: 604,800 seconds times 1,000,000 gives 604,800,000,000 microseconds. That does not
// fit in 32 bits, hence the LL factors.
constexpr qint64 kDraftLifetimeMicros = 604'800LL * 1'000'000LL;

// The decoded value of a text: none when the text is empty; throws StorageError when it is not JSON.
std::optional<QJsonValue> decodeText(const QString& text)
{
    // Empty text is told apart here, before decoding, so that callers can treat "nothing stored"
    // as normal and not as an error.
    if (text.isEmpty())
        return std::nullopt;
    const QJsonDocument doc = JsonWorker::decodeNow(text);
    if (doc.isObject())
        return QJsonValue(doc.object());
    if (doc.isArray())
        return QJsonValue(doc.array());
    // A document that is neither object nor array becomes a JSON null inside a filled optional.
    // Callers therefore see a value that fails isObject(), which differs from the empty optional
    // for no text.
    return QJsonValue();
}

// "ownerId" of a check-in blob: a trimmed text, "local" when missing, null or blank.
QString blobOwnerField(const QJsonObject& object)
{
    const QJsonValue owner = object.value(u"ownerId");
    if (owner.isUndefined() || owner.isNull())
        return StorageKeys::localOwner;
    // A number, for example, throws here, and the calling loader then gives up the whole blob
    // instead of filing it under the local owner.
    if (!owner.isString())
        throw StorageError(QStringLiteral("ownerId 不是文本"));
    const QString trimmed = owner.toString().trimmed();
    return trimmed.isEmpty() ? StorageKeys::localOwner : trimmed;
}
} // namespace

// --- Focus settings and running timer ----------------------------------------------------------------

void StorageService::saveFocusConfig(const FocusConfig& config)
{
    m_prefs.setText(StorageKeys::focusConfig, compactJsonText(config.toJson()));
}

// Always returns a usable configuration: a missing key, empty text, a wrong JSON shape and
// rejected fields all end in a default FocusConfig. Only the last three kinds of trouble with
// non-empty text go through keepUnreadText.
FocusConfig StorageService::loadFocusConfig() const
{
    // A missing key and an empty text are folded together, so both take the quiet path to the
    // defaults below.
    const QString text = m_prefs.text(StorageKeys::focusConfig).value_or(QString());
    try {
        const auto value = decodeText(text);
        if (!value)
            return FocusConfig();
        if (!value->isObject()) {
            keepUnreadText(StorageKeys::focusConfig, text);
            return FocusConfig();
        }
        QString error;
        if (auto config = FocusConfig::fromJson(value->toObject(), &error))
            return *config;
        // Thrown to the catch just below, so that rejected fields and undecodable text share one
        // path: log, keep the text, return defaults.
        throw StorageError(error);
    } catch (const StorageError& e) {
        qCInfo(lcStorage).noquote() << QStringLiteral("读取番茄钟设置失败，用默认值：") + e.message();
        keepUnreadText(StorageKeys::focusConfig, text);
        return FocusConfig();
    }
}

// An empty run means that no timer is going, and it deletes the key instead of storing an empty
// value. The key depends on the owner, so saving or clearing one run must use the same ownerId
// that loadFocusRun will be given.
void StorageService::saveFocusRun(const std::optional<FocusRun>& run, const QString& ownerId)
{
    const QString key = _focusRunKeyFor(ownerId);
    if (!run)
        m_prefs.remove(key);
    else
        m_prefs.setText(key, compactJsonText(run->toJson()));
}

// An empty result covers both "no run stored" and "stored run unreadable"; a caller cannot tell
// them apart, and only the log and keepUnreadText mark the second case.
std::optional<FocusRun> StorageService::loadFocusRun(const QString& ownerId) const
{
    const QString key = _focusRunKeyFor(ownerId);
    const QString text = m_prefs.text(key).value_or(QString());
    try {
        const auto value = decodeText(text);
        if (!value)
            return std::nullopt;
        if (!value->isObject()) {
            keepUnreadText(key, text);
            return std::nullopt;
        }
        QString error;
        if (auto run = FocusRun::fromJson(value->toObject(), &error))
            return run;
        throw StorageError(error);
    } catch (const StorageError& e) {
        qCInfo(lcStorage).noquote() << QStringLiteral("读取番茄钟进度失败，已忽略：") + e.message();
        keepUnreadText(key, text);
        return std::nullopt;
    }
}

// --- Wish-plan drafts --------------------------------------------------------------------------------

QMap<QString, PendingPlan> StorageService::_loadPendingPlans()
{
    // Collects the drafts that parse and are still young enough. Every public draft method starts
    // from this map, so expired drafts are cleared out on any access, and even a plain read may
    // write to the store.
    QMap<QString, PendingPlan> kept;
    QJsonObject stored;
    try {
        const auto value = decodeText(m_prefs.text(_uk(StorageKeys::wishPlanDrafts)).value_or(QString()));
        // Returning here skips the clean-up further down, so reading alone does not alter a stored
        // text that is not an object.
        if (!value || !value->isObject())
            return kept;
        stored = value->toObject();
    } catch (const StorageError&) {
        return kept;
    }
    // Read once, so that all drafts are judged against the same instant.
    const DateTime now = clockNow();
    for (auto it = stored.constBegin(); it != stored.constEnd(); ++it) {
        const auto draft = PendingPlan::fromJson(it.value());
        // The comparison is strict. A draft saved eight days ago is 691,200,000,000 microseconds
        // old and is dropped, while one exactly seven days old is still kept.
        if (!draft || draft->savedAt.microsTo(now) > kDraftLifetimeMicros)
            continue;
        kept.insert(it.key(), *draft);
    }
    // Keys are unique on both sides, so a smaller map means that something was dropped. With three
    // stored and one expired, 2 < 3 triggers the rewrite; when nothing was dropped, no write
    // happens.
    if (kept.size() < stored.size()) {
        try {
            _savePendingPlans(kept);
        } catch (const StorageError& e) {
            // Reading still gives the live drafts; the stale ones go with the next successful write.
            qCInfo(lcStorage).noquote() << QStringLiteral("清理过期计划草稿失败：") + e.message();
        }
    }
    return kept;
}

// Replaces the whole stored set, so callers must pass every draft that should survive, not just
// the changed one. An empty map removes the key.
void StorageService::_savePendingPlans(const QMap<QString, PendingPlan>& drafts)
{
    const QString key = _uk(StorageKeys::wishPlanDrafts);
    if (drafts.isEmpty()) {
        m_prefs.remove(key);
        return;
    }
    QJsonObject object;
    for (auto it = drafts.cbegin(); it != drafts.cend(); ++it)
        object.insert(it.key(), it.value().toJson());
    m_prefs.setText(key, compactJsonText(object));
}

// Because the lookup runs on the filtered map, an expired draft is reported as absent even if
// removing it from the store failed.
std::optional<PendingPlan> StorageService::loadPendingPlan(const QString& wishId)
{
    const QMap<QString, PendingPlan> drafts = _loadPendingPlans();
    const auto it = drafts.constFind(wishId);
    if (it == drafts.cend())
        return std::nullopt;
    return *it;
}

// Loads, changes and rewrites the full map, which keeps the drafts of other wishes. A draft
// already held for the same wishId is replaced. Unlike the clean-up during loading, a StorageError
// from this write reaches the caller.
void StorageService::savePendingPlan(const PendingPlan& draft)
{
    QMap<QString, PendingPlan> drafts = _loadPendingPlans();
    drafts.insert(draft.wishId, draft);
    _savePendingPlans(drafts);
}

void StorageService::clearPendingPlan(const QString& wishId)
{
    QMap<QString, PendingPlan> drafts = _loadPendingPlans();
    // remove() returns how many entries went, so clearing a wish without a draft causes no write
    // here.
    if (drafts.remove(wishId) > 0)
        _savePendingPlans(drafts);
}

// --- Check-in cache and offline queue ----------------------------------------------------------------

void StorageService::saveCheckinCache(const QString& day, const QList<CheckinGoal>& goals, const QString& ownerId,
                                      const QString& archivedDay, const QList<CheckinGoal>& archivedToday)
{
    QJsonArray goalArray;
    for (const CheckinGoal& goal : goals)
        goalArray.append(goal.toJson());
    // A list of pairs holds the fields in the order given, whereas a QJsonObject would sort them
    // by key.
    QList<std::pair<QString, QJsonValue>> fields{{QStringLiteral("ownerId"), ownerId},
                                                 {QStringLiteral("day"), day},
                                                 {QStringLiteral("goals"), goalArray}};
    // The archived day and its goals are written together or not at all. With no archived goals,
    // archivedDay is left out as well, and loading gives back its default.
    if (!archivedToday.isEmpty()) {
        QJsonArray archivedArray;
        for (const CheckinGoal& goal : archivedToday)
            archivedArray.append(goal.toJson());
        fields.append({QStringLiteral("archivedDay"), archivedDay});
        fields.append({QStringLiteral("archivedToday"), archivedArray});
    }
    m_prefs.setText(_checkinBlobKey(StorageKeys::checkinCache, ownerId), orderedJsonObject(fields));
}

CheckinCache StorageService::loadCheckinCache() const
{
    const QString text = m_prefs.text(StorageKeys::checkinCache).value_or(QString());
    try {
        const auto value = decodeText(text);
        if (!value)
            return {};
        if (!value->isObject()) {
            keepUnreadText(StorageKeys::checkinCache, text);
            return {};
        }
        const QJsonObject object = value->toObject();
        CheckinCache cache;
        cache.ownerId = blobOwnerField(object);
        const QJsonValue day = object.value(u"day");
        // A missing or null day leaves the default in place; any other non-text value rejects the
        // whole cache through the catch below.
        if (day.isString())
            cache.day = day.toString().trimmed();
        else if (!day.isUndefined() && !day.isNull())
            throw StorageError(QStringLiteral("day 不是文本"));
        bool skipped = false;
        // Shared by both goal lists. A missing or non-array field leaves the target list empty,
        // and a goal that fails to parse is logged and passed over without losing its neighbours.
        const auto readGoals = [&](QStringView key, QList<CheckinGoal>& into) {
            const QJsonValue goals = object.value(key);
            if (!goals.isArray())
                return;
            for (const QJsonValue& element : goals.toArray()) {
                if (!element.isObject())
                    continue;
                QString error;
                if (auto goal = CheckinGoal::fromJson(element.toObject(), &error)) {
                    into.append(std::move(*goal));
                } else {
                    qCInfo(lcStorage).noquote() << QStringLiteral("跳过无法解析的打卡缓存：") + error;
                    skipped = true;
                }
            }
        };
        readGoals(u"goals", cache.goals);
        // Archived goals are read only when their day is present as text, since they belong to
        // that day.
        if (const QJsonValue archivedDay = object.value(u"archivedDay"); archivedDay.isString()) {
            cache.archivedDay = archivedDay.toString().trimmed();
            readGoals(u"archivedToday", cache.archivedToday);
        }
        // Checked once after both lists. With five goals of which one fails to parse, the caller
        // gets four, and the full original text goes to keepUnreadText.
        if (skipped)
            keepUnreadText(StorageKeys::checkinCache, text);
        return cache;
    } catch (const StorageError& e) {
        qCInfo(lcStorage).noquote() << QStringLiteral("读取打卡缓存失败，已忽略：") + e.message();
        keepUnreadText(StorageKeys::checkinCache, text);
        return {};
    }
}

// An empty list is still written, as a blob with its owner and an empty entries array; the key is
// not removed as it is for an ended focus run.
void StorageService::savePendingCheckins(const QList<PendingCheckin>& entries, const QString& ownerId)
{
    QJsonArray entryArray;
    for (const PendingCheckin& entry : entries)
        entryArray.append(entry.toJson());
    m_prefs.setText(_checkinBlobKey(StorageKeys::checkinPending, ownerId),
                    orderedJsonObject({{QStringLiteral("ownerId"), ownerId}, {QStringLiteral("entries"), entryArray}}));
}

// There are two levels of failure: an entry that tryFromJson refuses is left out alone, while a
// field of the wrong kind empties the entire result.
PendingCheckins StorageService::loadPendingCheckins() const
{
    const QString text = m_prefs.text(StorageKeys::checkinPending).value_or(QString());
    try {
        const auto value = decodeText(text);
        if (!value)
            return {};
        if (!value->isObject()) {
            keepUnreadText(StorageKeys::checkinPending, text);
            return {};
        }
        const QJsonObject object = value->toObject();
        PendingCheckins queue;
        queue.ownerId = blobOwnerField(object);
        const QJsonValue entries = object.value(u"entries");
        bool skipped = false;
        if (entries.isArray()) {
            for (const QJsonValue& element : entries.toArray()) {
                if (!element.isObject())
                    continue;
                // A field of the wrong kind means the queue was not written by us: none of it is trusted.
                const QJsonObject entry = element.toObject();
                // Runs before tryFromJson, so a wrong kind is caught as an error and not as a mere
                // skip. Missing and null fields pass. If the third entry has a number as its day,
                // the throw also discards the two entries already collected and the owner.
                for (const char16_t* field : {u"goalId", u"day", u"at", u"note"}) {
                    const QJsonValue v = entry.value(QStringView(field));
                    if (!v.isUndefined() && !v.isNull() && !v.isString())
                        throw StorageError(QStringView(field).toString() + QStringLiteral(" 不是文本"));
                }
                if (auto pending = PendingCheckin::tryFromJson(entry))
                    queue.entries.append(std::move(*pending));
                else
                    skipped = true;
            }
        }
        // The entries that did parse are still returned; the complete text is handed over so that
        // the refused ones are not represented only by their absence.
        if (skipped)
            keepUnreadText(StorageKeys::checkinPending, text);
        return queue;
    } catch (const StorageError& e) {
        qCInfo(lcStorage).noquote() << QStringLiteral("读取离线打卡队列失败，已忽略：") + e.message();
        keepUnreadText(StorageKeys::checkinPending, text);
        return {};
    }
}
