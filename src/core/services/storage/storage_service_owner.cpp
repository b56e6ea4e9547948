// Data owner hand-over, orphan purge, clearing one owner, and the owner-tagged check-in blobs.
#include "json_worker.h"
#include "prefs_store.h"
#include "secure_store.h"
#include "storage_error.h"
#include "storage_log.h"
#include "storage_service.h"

#include <QJsonObject>
#include <QPointer>

namespace {
// Moves stored preferences and secrets between owners and deletes them per owner. Bare keys hold
// data that belongs to no signed-in user; a user's keys have the form "u:<owner>:<key>", and
// check-in blobs are parked under "<key>:<owner>". The hand-over runs once, guarded by a stored
// flag, and afterwards leftover bare keys are deleted instead of moved. Methods that wait on
// pending saves or the secure store take plain pointers first, and check that the service still
// exists before using its members again.
const QString kColon = QStringLiteral(":");

bool isJsonObjectText(const QString& text)
{
    // Text that fails to decode and text such as [1] both give false, so switchCheckinOwner keeps
    // a copy of either; an object without an owner gives true and is dropped.
    try {
        return JsonWorker::decodeNow(text).isObject();
    } catch (const StorageError&) {
        return false;
    }
}
} // namespace

// Each bare key becomes "u:42:<key>" for owner 42. A run cut short can be repeated: keys already
// moved are gone from their bare place and are skipped.
QCoro::Task<void> StorageService::adoptLegacyDataFor(QString owner)
{
    owner = owner.trimmed();
    if (owner.isEmpty() || owner == StorageKeys::localOwner)
        co_return;
    if (m_prefs.boolean(StorageKeys::storageNsMigrated).value_or(false)) {
        co_await purgeOrphanLocalData();
        co_return;
    }
    // Taken before the first suspension, so the steps after a co_await reach the stores without
    // going through this, which may be gone by then.
    PrefsStore* prefs = &m_prefs;
    SecureStore* secure = &m_secure;
    QPointer<StorageService> self(this);
    co_await _flushPendingSaves();

    for (const QString& key : StorageKeys::userScopedKeys()) {
        const QString target = QStringLiteral("u:") + owner + kColon + key;
        if (!prefs->contains(key))
            continue;
        // The user's own data wins over the bare copy.
        if (!prefs->contains(target))
            _copyPref(*prefs, key, target);
        prefs->remove(key);
    }
    if (!self)
        co_return;
    const QString bareSecret = (co_await _readSecure(StorageKeys::aiApiKey)).value_or(QString());
    if (!bareSecret.isEmpty()) {
        // Written before the bare secret is removed. If the write throws, the exception leaves the
        // coroutine with the flag still unset, and the next call tries again.
        co_await secure->write(QStringLiteral("u:") + owner + kColon + StorageKeys::aiApiKey, bareSecret);
        co_await secure->remove(StorageKeys::aiApiKey);
    }
    // Set last, because from then on bare keys are deleted rather than adopted.
    prefs->setBool(StorageKeys::storageNsMigrated, true);
}

void StorageService::_copyPref(PrefsStore& store, const QString& from, const QString& to)
{
    // The store keeps only the five kinds and lists of texts, so a value copies as it stands.
    if (const auto value = store.value(from))
        store.setValue(to, *value);
}

QCoro::Task<void> StorageService::purgeOrphanLocalData()
{
    // Without the flag the bare keys may still be data waiting to be adopted, and deleting them
    // would lose it.
    if (!m_prefs.boolean(StorageKeys::storageNsMigrated).value_or(false))
        co_return;
    for (const QString& key : StorageKeys::userScopedKeys()) {
        if (m_prefs.contains(key))
            m_prefs.remove(key);
    }
    try {
        co_await m_secure.remove(StorageKeys::aiApiKey);
    } catch (const std::exception& e) {
        qCInfo(lcStorage).noquote() << QStringLiteral("清理平铺键上的旧密钥失败，已忽略：") +
                                           QString::fromUtf8(e.what());
    }
}

QCoro::Task<void> StorageService::clearUserData(QString owner)
{
    owner = resolveOwner(owner);
    PrefsStore* prefs = &m_prefs;
    QPointer<StorageService> self(this);
    // Saves still pending are settled first, otherwise one could write a key back after its
    // removal.
    co_await _flushPendingSaves();
    if (!self)
        co_return;

    // A key goes with what was kept of it, and with the mark of an entry of it set aside: the owner's next load
    // would tell of data the user cleared.
    const auto removeWithCopies = [prefs](const QString& fullKey) {
        prefs->remove(fullKey);
        // Copies are numbered from 1 without gaps, so the walk ends at the first missing number.
        for (int number = 1; prefs->contains(StorageKeys::keptCopyKey(fullKey, number)); ++number)
            prefs->remove(StorageKeys::keptCopyKey(fullKey, number));
        for (const QString& setAside : prefs->entriesSetAside(fullKey))
            prefs->remove(setAside);
        prefs->remove(StorageKeys::entrySetAsideMarkPrefix + fullKey);
    };
    for (const QString& key : StorageKeys::userScopedKeys())
        removeWithCopies(ownerKey(owner, key));
    removeWithCopies(_focusRunKeyFor(owner));
    // The live blobs carry no owner in their key, so the ownerId inside decides. Blobs that name
    // nobody count as the local owner's.
    for (const QString& key : {StorageKeys::checkinCache, StorageKeys::checkinPending}) {
        if (prefs->contains(key) && _blobOwner(prefs->text(key).value_or(QString())) == owner)
            prefs->remove(key);
    }
    // The same key form as saveDayStart writes: "<base>:<owner>:effective" and
    // "<base>:<owner>:setting".
    const QString dayStart = StorageKeys::dayStartMinute + kColon + owner;
    removeWithCopies(dayStart + QStringLiteral(":effective"));
    removeWithCopies(dayStart + QStringLiteral(":setting"));
    if (owner != StorageKeys::localOwner) {
        for (const QString& key : {StorageKeys::checkinCache, StorageKeys::checkinPending, StorageKeys::checkinFeedSeen,
                                   StorageKeys::sharedCache, StorageKeys::sharedPending}) {
            removeWithCopies(key + kColon + owner);
        }
    }
    co_await clearDeviceOwnedPersonalData(owner);
}

QCoro::Task<void> StorageService::clearDeviceOwnedPersonalData(QString owner)
{
    owner = resolveOwner(owner);
    for (const QString& key : StorageKeys::deviceOwnedPersonalKeys())
        m_prefs.remove(ownerKey(owner, key));
    // A secure store failure is logged and swallowed, so the preferences stay cleared and the
    // caller still completes.
    try {
        co_await m_secure.remove(ownerKey(owner, StorageKeys::aiApiKey));
    } catch (const std::exception& e) {
        qCInfo(lcStorage).noquote() << QStringLiteral("清除 AI 密钥失败，已忽略：") + QString::fromUtf8(e.what());
    }
}

// The local owner doubles as the answer for nobody: empty or undecodable text, a non-object, and a
// missing, blank or non-string ownerId all end there. An ownerId of " 42 " gives "42".
QString StorageService::_blobOwner(const QString& text)
{
    if (text.isEmpty())
        return StorageKeys::localOwner;
    try {
        const QJsonDocument doc = JsonWorker::decodeNow(text);
        if (!doc.isObject())
            return StorageKeys::localOwner;
        const QJsonValue owner = doc.object().value(u"ownerId");
        if (owner.isString() && !owner.toString().trimmed().isEmpty())
            return owner.toString().trimmed();
    } catch (const StorageError&) {
    }
    return StorageKeys::localOwner;
}

// Swaps the live blobs. Going from A to B, A's text moves to "<key>:A", then the text at "<key>:B"
// moves to the bare key. Each text is written to its new place before the old one is removed.
void StorageService::switchCheckinOwner(const QString& owner)
{
    m_checkinOwner = owner;
    for (const QString& key : {StorageKeys::checkinCache, StorageKeys::checkinPending}) {
        const QString live = m_prefs.text(key).value_or(QString());
        if (!live.isEmpty()) {
            const QString blobOwner = _blobOwner(live);
            if (blobOwner != owner) {
                // Another user's blob waits under its owner's suffix; one of nobody is dropped, but one
                // that cannot be read names nobody only because it cannot be read, and is kept.
                if (blobOwner != StorageKeys::localOwner)
                    m_prefs.setText(key + kColon + blobOwner, live);
                else if (!isJsonObjectText(live))
                    keepUnreadText(key, live);
                m_prefs.remove(key);
            }
        }
        // A parked blob returns only to a free live key; a live blob that already belongs to this
        // owner stays and the parked one is left alone.
        const QString parkedKey = key + kColon + owner;
        const QString parked = m_prefs.text(parkedKey).value_or(QString());
        if (!parked.isEmpty() && !m_prefs.contains(key)) {
            m_prefs.setText(key, parked);
            m_prefs.remove(parkedKey);
        }
    }
}

QString StorageService::_checkinBlobKey(const QString& key, const QString& ownerId) const
{
    // Until switchCheckinOwner has set an owner, every id maps to the live key. After that, other
    // owners' ids map to their parked key.
    return m_checkinOwner.isEmpty() || ownerId == m_checkinOwner ? key : key + kColon + ownerId;
}
