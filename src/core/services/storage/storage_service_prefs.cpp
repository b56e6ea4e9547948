// The single-value keys: settings, sync bookkeeping, life settings, AI settings and owner-suffixed values.
#include "json_worker.h"
#include "ordered_json.h"
#include "prefs_store.h"
#include "secure_store.h"
#include "storage_error.h"
#include "storage_log.h"
#include "storage_service.h"

#include <QJsonObject>
#include <algorithm>
#include <climits>
#include <cmath>

namespace {
// Maps typed settings to single preference entries and back. Savers write through at once, while
// loaders turn a missing or unusable value into a default or an empty optional, so callers need no
// error handling for damaged JSON. Structured values pass through readJson, which separates text
// that does not decode from text of the wrong shape. The AI key lives in the secure store, with a
// fallback that moves an older copy out of the preferences. Values at the end take the owner from
// the caller and put it in the key as a suffix.
template <typename E> std::optional<E> storedEnum(const PrefsStore& prefs, const QString& key)
{
    const auto name = prefs.text(key);
    return name ? enumFromName<E>(*name) : std::nullopt;
}
} // namespace

// The stored JSON value of a text key: none when missing or empty; none with the parser's message in
// error when the text does not decode.
std::optional<QJsonValue> StorageService::readJson(const QString& key, QString* error) const
{
    const QString text = m_prefs.text(key).value_or(QString());
    if (text.isEmpty())
        return std::nullopt;
    // decodeNow reports bad text by throwing StorageError; it is caught here so that loaders see
    // an empty optional instead.
    try {
        const QJsonDocument doc = JsonWorker::decodeNow(text);
        if (doc.isArray())
            return QJsonValue(doc.array());
        if (doc.isObject())
            return QJsonValue(doc.object());
        // A document that is neither array nor object gives a JSON null. The optional is then
        // filled but fails isObject and isArray, which lets callers tell a wrong shape from a
        // decoding failure.
        return QJsonValue();
    } catch (const StorageError& e) {
        // Callers that treat damaged and missing text alike pass no error pointer.
        if (error)
            *error = e.message();
        return std::nullopt;
    }
}

// An empty text is stored as the absence of the key, which the loaders' value_or reads back as the
// same empty text.
void StorageService::setOrRemoveText(const QString& key, const QString& text)
{
    if (text.isEmpty())
        m_prefs.remove(key);
    else
        m_prefs.setText(key, text);
}

// --- Routine check-ins -------------------------------------------------------------------------------

void StorageService::saveRoutineCheckins(const QStringList& keys)
{
    m_prefs.setTextList(_uk(StorageKeys::routineCheckins), keys);
}

QStringList StorageService::loadRoutineCheckins() const
{
    return m_prefs.textList(_uk(StorageKeys::routineCheckins)).value_or(QStringList());
}

void StorageService::saveRoutineCheckinTimes(const QMap<QString, QString>& times)
{
    QJsonObject object;
    for (auto it = times.cbegin(); it != times.cend(); ++it)
        object.insert(it.key(), it.value());
    m_prefs.setText(_uk(StorageKeys::routineCheckinTimes), compactJsonText(object));
}

// Text that is missing, damaged or not an object gives an empty map, with nothing logged. Inside a
// good object a non-string value costs just its own entry.
QMap<QString, QString> StorageService::loadRoutineCheckinTimes() const
{
    QMap<QString, QString> out;
    const auto value = readJson(_uk(StorageKeys::routineCheckinTimes));
    if (!value || !value->isObject())
        return out;
    const QJsonObject object = value->toObject();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (it.value().isString())
            out.insert(it.key(), it.value().toString());
    }
    return out;
}

void StorageService::saveRoutineCheckinSync(const QMap<QString, CheckinSync>& states)
{
    QJsonObject object;
    for (auto it = states.cbegin(); it != states.cend(); ++it)
        object.insert(it.key(), it.value().toJson());
    m_prefs.setText(_uk(StorageKeys::routineCheckinSync), compactJsonText(object));
}

QMap<QString, CheckinSync> StorageService::loadRoutineCheckinSync() const
{
    QMap<QString, CheckinSync> out;
    const auto value = readJson(_uk(StorageKeys::routineCheckinSync));
    if (!value || !value->isObject())
        return out;
    const QJsonObject object = value->toObject();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        // An entry that CheckinSync cannot parse is left out and the others still load.
        if (auto state = CheckinSync::fromJson(it.value()))
            out.insert(it.key(), *state);
    }
    return out;
}

// --- Trash, purges, sync bookkeeping -----------------------------------------------------------------

void StorageService::saveTrashSettings(std::optional<int> days, bool dirty)
{
    // An unset number of days is written as an explicit null, which loadTrashSettings reads back
    // as unset.
    const QJsonObject object{{QStringLiteral("days"), days ? QJsonValue(*days) : QJsonValue(QJsonValue::Null)},
                             {QStringLiteral("dirty"), dirty}};
    m_prefs.setText(_uk(StorageKeys::trashSettings), compactJsonText(object));
}

// Missing text gives the defaults silently; damaged text, a non-object or a days value of another
// type gives the defaults with a log line. The fallback has no day count, which the log describes
// as never cleaning up.
TrashSettings StorageService::loadTrashSettings() const
{
    QString error;
    const QString key = _uk(StorageKeys::trashSettings);
    // Checked ahead of readJson, which returns nothing for empty as well as for damaged text; past
    // this point an empty result means damage.
    if (m_prefs.text(key).value_or(QString()).isEmpty())
        return {};
    const auto value = readJson(key, &error);
    if (value && value->isObject()) {
        const QJsonObject object = value->toObject();
        const QJsonValue days = object.value(u"days");
        // Null and a missing field both mean no day count. A text such as "30" is refused, and the
        // dirty flag beside it is then not used either.
        if (days.isDouble() || days.isNull() || days.isUndefined()) {
            TrashSettings out;
            // Fractions are cut and the range is clamped before the cast, since converting an
            // out-of-range double to int is undefined: 30.9 gives 30 and 1e12 gives INT_MAX. The
            // finite check keeps NaN out, which clamp would let through.
            if (days.isDouble() && std::isfinite(days.toDouble()))
                out.days = int(std::clamp(std::trunc(days.toDouble()), double(INT_MIN), double(INT_MAX)));
            // Just a JSON true counts; 1, "true" or a missing field reads as false.
            out.dirty = object.value(u"dirty") == QJsonValue(true);
            return out;
        }
        error = QStringLiteral("days 不是数字");
    } else if (value) {
        error = QStringLiteral("不是 JSON 对象");
    }
    qCInfo(lcStorage).noquote() << QStringLiteral("读取回收站设置失败，按从不清理处理：") + error;
    return {};
}

void StorageService::savePendingPurges(const QStringList& keys)
{
    m_prefs.setTextList(_uk(StorageKeys::pendingPurges), keys);
}

QStringList StorageService::loadPendingPurges() const
{
    QStringList out = m_prefs.textList(_uk(StorageKeys::pendingPurges)).value_or(QStringList());
    // Duplicates are dropped on load, keeping the first of each, so the order of the list holds.
    out.removeDuplicates();
    return out;
}

void StorageService::saveLastSyncCursor(qint64 cursor)
{
    m_prefs.setInt(_uk(StorageKeys::lastSyncCursor), cursor);
}

// An empty result differs from a stored 0: restartPullOf removes this entry to make the next sync
// pull from the start.
std::optional<qint64> StorageService::loadLastSyncCursor() const
{
    return m_prefs.integer(_uk(StorageKeys::lastSyncCursor));
}

void StorageService::saveLastSyncedAt(const DateTime& at)
{
    m_prefs.setText(_uk(StorageKeys::lastSyncedAt), at.toIsoString());
}

OptDateTime StorageService::loadLastSyncedAt() const
{
    return DateTime::parse(m_prefs.text(_uk(StorageKeys::lastSyncedAt)).value_or(QString()));
}

void StorageService::saveSampleIds(const QStringList& ids)
{
    m_prefs.setTextList(_uk(StorageKeys::sampleIds), ids);
}

QStringList StorageService::loadSampleIds() const
{
    return m_prefs.textList(_uk(StorageKeys::sampleIds)).value_or(QStringList());
}

// --- Life settings and quotes ------------------------------------------------------------------------

void StorageService::saveLifeBirthDate(const OptDateTime& date)
{
    const QString key = _uk(StorageKeys::lifeBirthDate);
    // Without a date the key is removed. Otherwise the time of day is cut, so 1990-05-04 15:30 is
    // stored as the start of 1990-05-04.
    if (!date || date->isNull())
        m_prefs.remove(key);
    else
        m_prefs.setText(key, date->startOfDay().toIsoString());
}

OptDateTime StorageService::loadLifeBirthDate() const
{
    return DateTime::parse(m_prefs.text(_uk(StorageKeys::lifeBirthDate)).value_or(QString()));
}

void StorageService::saveLifeExpectancyYears(int years)
{
    m_prefs.setInt(_uk(StorageKeys::lifeExpectancyYears), years);
}

int StorageService::loadLifeExpectancyYears() const
{
    const auto years = m_prefs.integer(_uk(StorageKeys::lifeExpectancyYears));
    // The store holds 64-bit integers, so the range is checked before narrowing: 3000000000 gives
    // 78, as does a missing value. A number that fits an int comes back as stored, whether or not
    // it is plausible.
    if (!years || *years < INT_MIN || *years > INT_MAX)
        return 78;
    return int(*years);
}

void StorageService::saveLifeCustomQuote(const QString& quote)
{
    // Trimmed first, so a quote of nothing but spaces removes the entry.
    setOrRemoveText(_uk(StorageKeys::lifeCustomQuote), quote.trimmed());
}

QString StorageService::loadLifeCustomQuote() const
{
    return m_prefs.text(_uk(StorageKeys::lifeCustomQuote)).value_or(QString());
}

void StorageService::saveLifePinCustomQuote(bool pinned)
{
    m_prefs.setBool(_uk(StorageKeys::lifePinCustomQuote), pinned);
}

// No list and an empty list are stored alike, by removing the key, and loadLifeQuotes returns
// nullopt for both.
void StorageService::saveLifeQuotes(const std::optional<QStringList>& quotes)
{
    const QString key = _uk(StorageKeys::lifeQuotes);
    if (!quotes || quotes->isEmpty())
        m_prefs.remove(key);
    else
        m_prefs.setText(key, compactJsonText(QJsonArray::fromStringList(*quotes)));
}

std::optional<QStringList> StorageService::loadLifeQuotes() const
{
    const QString key = _uk(StorageKeys::lifeQuotes);
    // A missing entry is the normal case and returns before the log line below, which is for text
    // that does not decode.
    if (m_prefs.text(key).value_or(QString()).isEmpty())
        return std::nullopt;
    QString error;
    const auto value = readJson(key, &error);
    if (!value) {
        qCInfo(lcStorage).noquote() << QStringLiteral("寄语库解析失败，回落内置：") + error;
        return std::nullopt;
    }
    if (!value->isArray())
        return std::nullopt;
    QStringList out;
    // Elements are filtered one by one: ["a", 3, "  "] loads as ["a"].
    for (const QJsonValue& element : value->toArray()) {
        if (!element.isString())
            continue;
        const QString quote = element.toString().trimmed();
        if (!quote.isEmpty())
            out.append(quote);
    }
    // A list with nothing usable in it counts as no list, so callers have one case for falling
    // back and a returned list holds at least one quote.
    if (out.isEmpty())
        return std::nullopt;
    return out;
}

// --- AI settings -------------------------------------------------------------------------------------

QCoro::Task<AiConfig> StorageService::loadAiConfig()
{
    // The key is worked out once, before the first suspension, so the read, the write and the
    // removal below concern the same entry.
    const QString keyKey = _uk(StorageKeys::aiApiKey);
    AiConfig config;
    config.baseUrl = m_prefs.text(_uk(StorageKeys::aiBaseUrl)).value_or(QString());
    config.model = m_prefs.text(_uk(StorageKeys::aiModel)).value_or(QString());
    PrefsStore* prefs = &m_prefs;
    SecureStore* secure = &m_secure;

    config.apiKey = (co_await _readSecure(keyKey)).value_or(QString());
    // The secure store wins; the preferences are looked at just when it yields no key.
    if (config.apiKey.isEmpty()) {
        // An older build kept the key among the preferences: move it into the secure store.
        const QString legacy = prefs->text(keyKey).value_or(QString());
        if (!legacy.isEmpty()) {
            // Set before the move is tried, so the caller gets a working configuration even if the
            // secure store refuses the write.
            config.apiKey = legacy;
            try {
                co_await secure->write(keyKey, legacy);
                // Removed after the write has succeeded; the other order could lose the key when
                // the write fails.
                prefs->remove(keyKey);
            } catch (const std::exception& e) {
                // The copy stays where it is until a later load can move it.
                qCInfo(lcStorage).noquote()
                    << QStringLiteral("迁移 AI 密钥到安全存储失败，暂留原处：") + QString::fromUtf8(e.what());
            }
        }
    }
    co_return config;
}

// The address and model are stored before the secure store is asked. If that call throws, the
// exception reaches the caller with those two already saved and the preference copy of the key
// still in place.
QCoro::Task<void> StorageService::saveAiConfig(AiConfig config)
{
    const QString keyKey = _uk(StorageKeys::aiApiKey);
    m_prefs.setText(_uk(StorageKeys::aiBaseUrl), config.baseUrl);
    m_prefs.setText(_uk(StorageKeys::aiModel), config.model);
    PrefsStore* prefs = &m_prefs;
    // An empty key means the user has none, so the stored secret is removed rather than
    // overwritten with an empty one.
    if (!config.apiKey.isEmpty())
        co_await m_secure.write(keyKey, config.apiKey);
    else
        co_await m_secure.remove(keyKey);
    // A copy left among the preferences would be picked up by loadAiConfig once the secure entry
    // is empty, bringing back a key that was cleared.
    prefs->remove(keyKey);
}

// --- Global settings ---------------------------------------------------------------------------------

void StorageService::saveDataOwner(const QString& owner)
{
    m_prefs.setText(StorageKeys::dataOwner, owner);
}

QString StorageService::loadDataOwner() const
{
    // A missing or blank owner reads as the local owner, so the result is not empty as long as
    // localOwner is not.
    const QString owner = m_prefs.text(StorageKeys::dataOwner).value_or(QString()).trimmed();
    return owner.isEmpty() ? StorageKeys::localOwner : owner;
}

void StorageService::markSeeded()
{
    m_prefs.setBool(StorageKeys::seeded, true);
}

bool StorageService::isSeeded() const
{
    return m_prefs.boolean(StorageKeys::seeded).value_or(false);
}

void StorageService::saveThemeMode(ThemeMode mode)
{
    m_prefs.setText(StorageKeys::themeMode, enumName(mode));
}

ThemeMode StorageService::loadThemeMode() const
{
    // Both a missing entry and a name that matches no theme mode fall back to system.
    return storedEnum<ThemeMode>(m_prefs, StorageKeys::themeMode).value_or(ThemeMode::system);
}

void StorageService::saveThemePackId(const QString& id)
{
    m_prefs.setText(StorageKeys::themePack, id);
}

// Empty when no pack was stored, which leaves the choice of a default to the caller.
std::optional<QString> StorageService::loadThemePackId() const
{
    return m_prefs.text(StorageKeys::themePack);
}

void StorageService::saveDigestEnabled(bool enabled)
{
    m_prefs.setBool(StorageKeys::digestEnabled, enabled);
}

bool StorageService::loadDigestEnabled() const
{
    // On until it is switched off: a store without this entry reads as true.
    return m_prefs.boolean(StorageKeys::digestEnabled).value_or(true);
}

void StorageService::saveDigestMinutes(int minutes)
{
    m_prefs.setInt(StorageKeys::digestMinutes, minutes);
}

int StorageService::loadDigestMinutes() const
{
    const auto minutes = m_prefs.integer(StorageKeys::digestMinutes);
    // A missing value, or one that does not fit an int, gives 480. No other range is enforced
    // here, on saving or loading.
    if (!minutes || *minutes < INT_MIN || *minutes > INT_MAX)
        return 480;
    return int(*minutes);
}

void StorageService::saveCheckinTabEnabled(bool enabled)
{
    m_prefs.setBool(StorageKeys::checkinTabEnabled, enabled);
}

bool StorageService::loadCheckinTabEnabled() const
{
    return m_prefs.boolean(StorageKeys::checkinTabEnabled).value_or(true);
}

void StorageService::saveCheckinDaysStyle(CheckinDaysStyle style)
{
    m_prefs.setText(StorageKeys::checkinDaysStyle, enumName(style));
}

// Unlike loadThemeMode, this sets no default: a missing or unknown name comes back empty and the
// caller decides.
std::optional<CheckinDaysStyle> StorageService::loadCheckinDaysStyle() const
{
    return storedEnum<CheckinDaysStyle>(m_prefs, StorageKeys::checkinDaysStyle);
}

void StorageService::saveCheckinCelebrationLevel(CheckinCelebrationLevel level)
{
    m_prefs.setText(StorageKeys::checkinCelebrationLevel, enumName(level));
}

std::optional<CheckinCelebrationLevel> StorageService::loadCheckinCelebrationLevel() const
{
    return storedEnum<CheckinCelebrationLevel>(m_prefs, StorageKeys::checkinCelebrationLevel);
}

void StorageService::saveCheckinHaptics(bool enabled)
{
    m_prefs.setBool(StorageKeys::checkinHaptics, enabled);
}

bool StorageService::loadCheckinHaptics() const
{
    return m_prefs.boolean(StorageKeys::checkinHaptics).value_or(true);
}

void StorageService::saveCheckinDoneCollapsed(bool collapsed)
{
    m_prefs.setBool(StorageKeys::checkinDoneCollapsed, collapsed);
}

bool StorageService::loadCheckinDoneCollapsed() const
{
    return m_prefs.boolean(StorageKeys::checkinDoneCollapsed).value_or(false);
}

void StorageService::saveLifeDiscCollapsed(bool collapsed)
{
    m_prefs.setBool(StorageKeys::lifeDiscCollapsed, collapsed);
}

bool StorageService::loadLifeDiscCollapsed() const
{
    return m_prefs.boolean(StorageKeys::lifeDiscCollapsed).value_or(false);
}

void StorageService::saveWishPlanEnabled(bool enabled)
{
    m_prefs.setBool(StorageKeys::wishPlanEnabled, enabled);
}

bool StorageService::loadWishPlanEnabled() const
{
    // Off until it is switched on, in contrast to the digest and the check-in tab.
    return m_prefs.boolean(StorageKeys::wishPlanEnabled).value_or(false);
}

// --- Owner-suffixed values ---------------------------------------------------------------------------

void StorageService::saveCheckinFeedSeenAt(const QString& seenAt, const QString& ownerId)
{
    // The suffix is the owner passed in, not the service's current one. entryOwner and
    // clearUserData rely on this "<key>:<owner>" form, so a change here has to be made there too.
    m_prefs.setText(StorageKeys::checkinFeedSeen + QStringLiteral(":") + ownerId, seenAt);
}

QString StorageService::loadCheckinFeedSeenAt(const QString& ownerId) const
{
    return m_prefs.text(StorageKeys::checkinFeedSeen + QStringLiteral(":") + ownerId).value_or(QString());
}

// Two separate entries are written under one base. clearUserData removes both by the same
// suffixes.
void StorageService::saveDayStart(int effective, const QString& ownerId, int setting)
{
    const QString base = StorageKeys::dayStartMinute + QStringLiteral(":") + ownerId;
    m_prefs.setInt(base + QStringLiteral(":effective"), effective);
    m_prefs.setInt(base + QStringLiteral(":setting"), setting);
}

DayStart StorageService::loadDayStart(const QString& ownerId) const
{
    const QString base = StorageKeys::dayStartMinute + QStringLiteral(":") + ownerId;
    // Values outside the int range are treated as missing rather than truncated.
    const auto toInt = [](std::optional<qint64> v) -> std::optional<int> {
        if (!v || *v < INT_MIN || *v > INT_MAX)
            return std::nullopt;
        return int(*v);
    };
    DayStart out;
    out.effective = toInt(m_prefs.integer(base + QStringLiteral(":effective"))).value_or(0);
    // A missing setting takes the effective value: 240 stored as effective alone loads as 240 and
    // 240. With neither stored, both are 0.
    out.setting = toInt(m_prefs.integer(base + QStringLiteral(":setting"))).value_or(out.effective);
    return out;
}

void StorageService::saveSharedCache(const QString& ownerId, const QString& text)
{
    m_prefs.setText(StorageKeys::sharedCache + QStringLiteral(":") + ownerId, text);
}

// The text is handed over undecoded, and an empty optional tells a cache that was not stored from
// one stored as empty text.
std::optional<QString> StorageService::loadSharedCache(const QString& ownerId) const
{
    return m_prefs.text(StorageKeys::sharedCache + QStringLiteral(":") + ownerId);
}

void StorageService::saveSharedPending(const QString& ownerId, const QString& text)
{
    m_prefs.setText(StorageKeys::sharedPending + QStringLiteral(":") + ownerId, text);
}

std::optional<QString> StorageService::loadSharedPending(const QString& ownerId) const
{
    return m_prefs.text(StorageKeys::sharedPending + QStringLiteral(":") + ownerId);
}

// Passes straight to the preferences store, which owns the held writes; the service keeps no state
// of its own about them.
void StorageService::storeHeldWrites()
{
    m_prefs.flushHeldWrites();
}
