/*
 * Keeps the told keys as a list, a set and a byte count, which must change together: the list
 * gives the age order, the set quick lookup and the count the size bound. fromText and toText
 * carry this state through compact JSON, while the note and forget methods change it during a pass
 * and mark it as changed. For each kind, the waiting entries merge to the earliest cursor and the
 * least room needed, so one entry stands for all the refused records of that kind.
 */
#include "set_aside_ledger.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// A key's share of the stored text: the key, its quotes and a comma.
qsizetype storedBytesOf(const QString& key)
{
    // Counted in UTF-8 bytes, as the text is stored: "a:12" takes 4 + 3 = 7.
    return key.toUtf8().size() + 3;
}

std::optional<qint64> cursorOf(const QJsonValue& value)
{
    // A missing or null value gives no cursor, which stands for the start.
    if (!value.isDouble())
        return std::nullopt;
    return qint64(value.toDouble());
}

QJsonValue cursorValue(const std::optional<qint64>& cursor)
{
    return cursor ? QJsonValue(double(*cursor)) : QJsonValue(QJsonValue::Null);
}

// The earlier of two pull starts; none (the start) is the earliest.
std::optional<qint64> earlier(const std::optional<qint64>& a, const std::optional<qint64>& b)
{
    if (!a || !b)
        return std::nullopt;
    return std::min(*a, *b);
}

// A negative `held` means nothing is noted yet; a plain minimum would keep the -1 forever.
qsizetype leastOf(qsizetype held, qsizetype bytes)
{
    return held < 0 ? bytes : std::min(held, bytes);
}

} // namespace

SetAsideLedger SetAsideLedger::fromText(const QString& text)
{
    SetAsideLedger ledger;
    const QJsonObject object = QJsonDocument::fromJson(text.toUtf8()).object();
    qsizetype bytes = 0;
    for (const QJsonValue& key : object.value(u"told").toArray()) {
        // A duplicate would stand twice in the list but once in the set, and dropping one copy
        // would make the key count as untold.
        if (!key.isString() || ledger.m_toldSet.contains(key.toString()))
            continue;
        bytes += storedBytesOf(key.toString());
        if (ledger.m_told.size() >= kToldKeys || bytes > kTextBytes)
            break;
        ledger.m_told.append(key.toString());
        ledger.m_toldSet.insert(key.toString());
        ledger.m_toldBytes = bytes;
    }
    const QJsonObject waiting = object.value(u"waiting").toObject();
    for (auto it = waiting.begin(); it != waiting.end(); ++it) {
        const SyncEntity entity = syncEntityFromName(it.key());
        const QJsonObject entry = it.value().toObject();
        // An unknown kind or an empty entry is skipped, so it cannot pass for a record waiting
        // from the start.
        if (entity == SyncEntity::Unknown || entry.isEmpty())
            continue;
        Waiting& held = ledger.m_waiting[entity];
        held.since = cursorOf(entry.value(u"since"));
        // A missing number reads as -1, meaning that none of that sort waits.
        held.newBytes = qsizetype(entry.value(u"newBytes").toDouble(-1));
        held.growBytes = qsizetype(entry.value(u"growBytes").toDouble(-1));
    }
    ledger.m_quietThrough = cursorOf(object.value(u"quietThrough"));
    return ledger;
}

QString SetAsideLedger::toText() const
{
    QJsonObject waiting;
    for (const auto& [entity, held] : m_waiting) {
        waiting.insert(syncEntityName(entity), QJsonObject{{QStringLiteral("since"), cursorValue(held.since)},
                                                           {QStringLiteral("newBytes"), double(held.newBytes)},
                                                           {QStringLiteral("growBytes"), double(held.growBytes)}});
    }
    const QJsonObject object{{QStringLiteral("told"), QJsonArray::fromStringList(m_told)},
                             {QStringLiteral("waiting"), waiting},
                             {QStringLiteral("quietThrough"), cursorValue(m_quietThrough)}};
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

bool SetAsideLedger::noteSetAside(const QString& key, const std::optional<qint64>& cursor)
{
    if (m_toldSet.contains(key))
        return false;
    m_changed = true;
    m_told.append(key);
    m_toldSet.insert(key);
    m_toldBytes += storedBytesOf(key);
    // The oldest keys give way: one of them set aside again is told again, and nothing else is lost.
    while (m_told.size() > kToldKeys || m_toldBytes > kTextBytes) {
        m_toldBytes -= storedBytesOf(m_told.constFirst());
        m_toldSet.remove(m_told.takeFirst());
    }
    // With the quiet mark at 50, a new key on a page ending at 40 or 50 is recorded without
    // telling the user, and one at 60 is told. Without a mark or a page cursor it is told.
    return !(m_quietThrough && cursor && *cursor <= *m_quietThrough);
}

void SetAsideLedger::noteWaiting(SyncEntity entity, const std::optional<qint64>& since, bool newRecord, qsizetype bytes)
{
    m_changed = true;
    const auto found = m_waiting.find(entity);
    Waiting& held = found != m_waiting.end() ? found->second : m_waiting[entity];
    // A new entry takes `since` as it is. Merging it with the empty default would always give the
    // start, since no cursor counts as the earliest.
    held.since = found != m_waiting.end() ? earlier(held.since, since) : since;
    if (newRecord)
        held.newBytes = leastOf(held.newBytes, bytes);
    else
        held.growBytes = leastOf(held.growBytes, bytes);
}

void SetAsideLedger::forget(const QString& key)
{
    // An unknown key leaves the byte count and the changed flag alone, so no needless save
    // follows.
    if (!m_toldSet.remove(key))
        return;
    m_told.removeOne(key);
    m_toldBytes -= storedBytesOf(key);
    m_changed = true;
}

void SetAsideLedger::stopWaiting(SyncEntity entity)
{
    if (m_waiting.erase(entity) > 0)
        m_changed = true;
}

void SetAsideLedger::pulledAgainUpTo(qint64 cursor)
{
    // The mark only moves forward: going back from 80 and later from 60 leaves it at 80.
    if (m_quietThrough && *m_quietThrough >= cursor)
        return;
    m_quietThrough = cursor;
    m_changed = true;
}
