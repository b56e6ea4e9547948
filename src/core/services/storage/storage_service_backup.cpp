// The backup document: export of the current owner's records, recognising a backup, and import after
// checking the whole document.
#include "json_worker.h"
#include "ordered_json.h"
#include "prefs_store.h"
#include "storage_error.h"
#include "storage_log.h"
#include "storage_service.h"
#include "sync/sync_record.h"
#include "utils/clock.h"

#include <QCoro/QCoroFuture>
#include <QJsonObject>
#include <QPointer>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>
#include <functional>

namespace {
constexpr int kBackupVersion = 6;

// A record array of the document, its stored key, and the reader that must accept each element.
struct RecordSection {
    QString documentKey;
    QString storageKey;
    std::function<bool(const QJsonObject&, QString*)> accepts;
    SyncEntity entity;
};

template <typename R> std::function<bool(const QJsonObject&, QString*)> readerOf()
{
    return [](const QJsonObject& json, QString* error) { return R::fromJson(json, error).has_value(); };
}

// In import order: items, routines, focus, special days, life goals, wish plans, inspirations.
const QList<RecordSection>& recordSections()
{
    static const QList<RecordSection> sections{
        {QStringLiteral("items"), StorageKeys::items, readerOf<Item>(), SyncEntity::Item},
        {QStringLiteral("routines"), StorageKeys::routines, readerOf<Routine>(), SyncEntity::Routine},
        {QStringLiteral("focus"), StorageKeys::focusSessions, readerOf<FocusSession>(), SyncEntity::FocusSession},
        {QStringLiteral("specialDays"), StorageKeys::specialDays, readerOf<SpecialDay>(), SyncEntity::SpecialDay},
        {QStringLiteral("lifeGoals"), StorageKeys::lifeGoals, readerOf<LifeGoal>(), SyncEntity::LifeGoal},
        {QStringLiteral("wishPlans"), StorageKeys::wishPlans, readerOf<WishPlan>(), SyncEntity::WishPlan},
        {QStringLiteral("inspirations"), StorageKeys::inspirations, readerOf<Inspiration>(), SyncEntity::Inspiration},
    };
    return sections;
}

int arraySize(const QJsonObject& document, QStringView key)
{
    const QJsonValue v = document.value(key);
    return v.isArray() ? int(v.toArray().size()) : 0;
}

// Present: not missing and not null.
std::optional<QJsonValue> present(const QJsonObject& document, const QString& key)
{
    const QJsonValue v = document.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    return v;
}
} // namespace

bool StorageService::_looksLikeBackup(const QJsonValue& value)
{
    if (!value.isObject())
        return false;
    const QJsonObject object = value.toObject();
    return object.value(u"items").isArray() && object.value(u"routines").isArray();
}

std::optional<BackupSummary> StorageService::inspectBackup(const QString& text)
{
    return inspectBackupText(text).summary;
}

QCoro::Task<BackupInspection> StorageService::inspectBackupInBackground(QString text)
{
    JsonWorker::countBackgroundJob();
    // The future is named: g++ 12 destroys a temporary lambda inside a co_await expression twice.
    QFuture<BackupInspection> job =
        QtConcurrent::run([text = std::move(text)] { return StorageService::inspectBackupText(text); });
    BackupInspection inspection = co_await job;
    co_return inspection;
}

BackupInspection StorageService::inspectBackupText(const QString& text)
{
    QJsonDocument doc;
    try {
        doc = JsonWorker::decodeNow(text);
    } catch (const StorageError&) {
        return {};
    }
    if (!doc.isObject() || !_looksLikeBackup(doc.object()))
        return {};
    // Neither "version" nor "exportedAt" is looked at: a document of any version is read by its content.
    const QJsonObject o = doc.object();
    BackupSummary summary;
    summary.items = arraySize(o, u"items");
    summary.routines = arraySize(o, u"routines");
    summary.specialDays = arraySize(o, u"specialDays");
    summary.lifeGoals = arraySize(o, u"lifeGoals");
    summary.wishPlans = arraySize(o, u"wishPlans");
    summary.inspirations = arraySize(o, u"inspirations");
    summary.focus = arraySize(o, u"focus");
    return {summary};
}

QCoro::Task<QString> StorageService::exportJson()
{
    QPointer<StorageService> self(this);
    co_await _flushPendingSaves();
    if (!self)
        throw StorageError(QStringLiteral("存储已关闭"));

    QList<std::pair<QString, QJsonValue>> members{
        {QStringLiteral("version"), kBackupVersion},
        {QStringLiteral("exportedAt"), clockNow().toIsoString()},
    };
    // Written in this order, which differs from the import order.
    const std::pair<QString, QString> lists[] = {
        {QStringLiteral("items"), StorageKeys::items},
        {QStringLiteral("routines"), StorageKeys::routines},
        {QStringLiteral("focus"), StorageKeys::focusSessions},
        {QStringLiteral("specialDays"), StorageKeys::specialDays},
        {QStringLiteral("lifeGoals"), StorageKeys::lifeGoals},
        {QStringLiteral("wishPlans"), StorageKeys::wishPlans},
        {QStringLiteral("inspirations"), StorageKeys::inspirations},
    };
    for (const auto& [documentKey, storageKey] : lists) {
        const QString key = _uk(storageKey);
        QString text = m_prefs.text(key).value_or(QString());
        if (text.isEmpty())
            text = QStringLiteral("[]");
        const QJsonDocument doc = JsonWorker::decodeNow(text);
        // A list that is not an array would make a file that no import accepts.
        if (!doc.isArray())
            throw StorageError(QStringLiteral("%1 不是列表").arg(key));
        members.append({documentKey, doc.array()});
    }
    members.append({QStringLiteral("routineCheckins"), QJsonArray::fromStringList(loadRoutineCheckins())});
    QJsonObject times;
    const QMap<QString, QString> storedTimes = loadRoutineCheckinTimes();
    for (auto it = storedTimes.cbegin(); it != storedTimes.cend(); ++it)
        times.insert(it.key(), it.value());
    members.append({QStringLiteral("routineCheckinTimes"), times});
    co_return orderedJsonObject(members);
}

QCoro::Task<bool> StorageService::importJson(QString text)
{
    QJsonObject document;
    try {
        // A large document is decoded on a pool thread, as its inspection was.
        QCoro::Task<QJsonDocument> decoding = JsonWorker::decode(std::move(text));
        const QJsonDocument doc = co_await decoding;
        if (!doc.isObject() || !_looksLikeBackup(doc.object()))
            co_return false;
        document = doc.object();
    } catch (const StorageError&) {
        co_return false;
    }

    // Every check comes before the first write: a refused document leaves the store as it was.
    QList<std::pair<const RecordSection*, QJsonArray>> sections;
    for (const RecordSection& section : recordSections()) {
        const auto value = present(document, section.documentKey);
        if (!value)
            continue;
        if (!value->isArray())
            co_return false;
        sections.append({&section, value->toArray()});
    }
    const auto checkins = present(document, QStringLiteral("routineCheckins"));
    const auto times = present(document, QStringLiteral("routineCheckinTimes"));
    if ((checkins && !checkins->isArray()) || (times && !times->isObject()))
        co_return false;

    const QString restoredAt = clockNow().toIsoString();
    QSet<QString> restoredKeys;
    for (auto& [section, array] : sections) {
        for (qsizetype i = 0; i < array.size(); ++i) {
            if (!array.at(i).isObject())
                co_return false;
            QJsonObject element = array.at(i).toObject();
            QString error;
            if (!section->accepts(element, &error)) {
                qCInfo(lcStorage).noquote()
                    << QStringLiteral("备份里的 %1 第 %2 条无法解析：").arg(section->documentKey).arg(i + 1) + error;
                co_return false;
            }
            // Imported records must reach the service, focus sessions included.
            element.insert(QStringLiteral("dirty"), true);
            // A record the backup brings back alive is this moment's change, whatever its old stamp: the
            // service's deletion since the export would otherwise win the next sync and undo the restore.
            const QJsonValue deletedAt = element.value(u"deletedAt");
            if (deletedAt.isUndefined() || deletedAt.isNull()) {
                element.insert(QStringLiteral("updatedAt"), restoredAt);
                restoredKeys.insert(syncEntityName(section->entity) + u':' + element.value(u"id").toString());
            }
            array.replace(i, element);
        }
    }
    QStringList checkinKeys;
    if (checkins) {
        for (const QJsonValue& key : checkins->toArray()) {
            if (!key.isString())
                co_return false;
            checkinKeys.append(key.toString());
        }
    }
    const QJsonObject timesObject = times ? times->toObject() : QJsonObject();
    for (auto it = timesObject.constBegin(); it != timesObject.constEnd(); ++it) {
        if (!it.value().isString())
            co_return false;
    }

    PrefsStore* prefs = &m_prefs;
    QPointer<StorageService> self(this);
    co_await _flushPendingSaves();
    if (!self)
        co_return false;

    try {
        for (const auto& [section, array] : sections) {
            // Items and routines are written always (the document has both); the others only when present.
            prefs->setText(_uk(section->storageKey), compactJsonText(array));
            // The user chose the backup over a list that could not be read: nothing of it to keep now.
            m_listsNotRead.remove(_uk(section->storageKey));
        }
        if (checkins) {
            prefs->setTextList(_uk(StorageKeys::routineCheckins), checkinKeys);
            prefs->setText(_uk(StorageKeys::routineCheckinTimes), compactJsonText(timesObject));
            prefs->remove(_uk(StorageKeys::routineCheckinSync));
        }
        prefs->remove(_uk(StorageKeys::lastSyncCursor));
        prefs->remove(_uk(StorageKeys::lastSyncedAt));
        // A purge of a restored record that has not reached the service yet would remove it there for good.
        QStringList purges = loadPendingPurges();
        if (purges.removeIf([&](const QString& key) { return restoredKeys.contains(key); }) > 0)
            savePendingPurges(purges);
    } catch (const StorageError& e) {
        qCInfo(lcStorage).noquote() << QStringLiteral("导入备份写入失败：") + e.message();
        co_return false;
    }
    co_return true;
}
