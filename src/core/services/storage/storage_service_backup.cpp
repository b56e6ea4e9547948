// The backup document: export of the current owner's records, recognising a backup, and import after
// checking the whole document.
#include "items/item_tree.h"
#include "json_worker.h"
#include "list_rows_reading.h"
#include "models/record_limits.h"
#include "ordered_json.h"
#include "prefs_store.h"
#include "record_list_codec.h"
#include "storage_error.h"
#include "storage_log.h"
#include "storage_service.h"
#include "sync/revived_ids.h"
#include "sync/sync_record.h"
#include "utils/clock.h"
#include "utils/heap_trim.h"
#include "utils/logical_day.h"

#include <QCoro/QCoroFuture>
#include <QJsonObject>
#include <QJsonParseError>
#include <QPointer>
#include <QPromise>
#include <QScopeGuard>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>
#include <functional>

namespace {
constexpr int kBackupVersion = 6;

// What the import makes of an element its kind's reader accepts: the record as every device holds it once
// imported and synced (stamped `restoredAt` when alive), measured as every way in measures it
// (RecordLimits::measure): its size in the push's form, and what of it is past what the program holds, if anything.
struct ReadRecord {
    qsizetype pushBytes = 0;
    std::optional<QString> over;
    // An item's place in the tree, as the program holds it.
    QString id;
    std::optional<QString> parentId;
    bool live = true;
    int order = 0;
};

// The reader that must accept an element of a record array; none when the element is refused.
using RecordReader = std::function<std::optional<ReadRecord>(const QJsonObject&, const DateTime&, QString*)>;

// Reads the text an import writes of a list back into records, as a load of it would, into its place among
// what the import wrote; false when it does not give back `records` of them.
using ListTaker = QCoro::Task<bool> (*)(QByteArray text, qsizetype records, ImportedLists* into);

template <typename R, std::optional<QList<R>> ImportedLists::*list>
QCoro::Task<bool> takeWritten(QByteArray text, qsizetype records, ImportedLists* into)
{
    QCoro::Task<RecordListCodec::Decoded<R>> decoding = RecordListCodec::decode<R>(std::move(text));
    RecordListCodec::Decoded<R> decoded = co_await std::move(decoding);
    if (!decoded.records || decoded.records->size() != records)
        co_return false;
    into->*list = std::move(*decoded.records);
    co_return true;
}

// A record array of the document, its stored key, its reader, its count in the summary, its bounds, and how
// what the import writes of it is read back.
struct RecordSection {
    QString documentKey;
    QString storageKey;
    RecordReader accepts;
    SyncEntity entity;
    int BackupSummary::*count;
    RecordLimits::ListLimits limits;
    ListTaker takeWritten;
};

template <typename R> RecordReader readerOf()
{
    return [](const QJsonObject& json, const DateTime& restoredAt, QString* error) -> std::optional<ReadRecord> {
        std::optional<R> record = R::fromJson(json, error);
        if (!record)
            return std::nullopt;
        if (!record->deletedAt)
            record->updatedAt = restoredAt;
        RecordLimits::RecordMeasure measured = RecordLimits::measure(*record);
        ReadRecord read{measured.bytes, std::move(measured.over)};
        if constexpr (std::is_same_v<R, Item>) {
            read.id = record->id;
            read.parentId = record->parentId;
            read.live = !record->deletedAt;
            read.order = record->order;
        }
        return read;
    };
}

// In import order: items, routines, focus, special days, life goals, wish plans, inspirations.
const QList<RecordSection>& recordSections()
{
    static const QList<RecordSection> sections{
        {QStringLiteral("items"), StorageKeys::items, readerOf<Item>(), SyncEntity::Item, &BackupSummary::items,
         RecordLimits::kItems, &takeWritten<Item, &ImportedLists::items>},
        {QStringLiteral("routines"), StorageKeys::routines, readerOf<Routine>(), SyncEntity::Routine,
         &BackupSummary::routines, RecordLimits::kRoutines, &takeWritten<Routine, &ImportedLists::routines>},
        {QStringLiteral("focus"), StorageKeys::focusSessions, readerOf<FocusSession>(), SyncEntity::FocusSession,
         &BackupSummary::focus, RecordLimits::kFocusSessions,
         &takeWritten<FocusSession, &ImportedLists::focusSessions>},
        {QStringLiteral("specialDays"), StorageKeys::specialDays, readerOf<SpecialDay>(), SyncEntity::SpecialDay,
         &BackupSummary::specialDays, RecordLimits::kSpecialDays,
         &takeWritten<SpecialDay, &ImportedLists::specialDays>},
        {QStringLiteral("lifeGoals"), StorageKeys::lifeGoals, readerOf<LifeGoal>(), SyncEntity::LifeGoal,
         &BackupSummary::lifeGoals, RecordLimits::kLifeGoals, &takeWritten<LifeGoal, &ImportedLists::lifeGoals>},
        {QStringLiteral("wishPlans"), StorageKeys::wishPlans, readerOf<WishPlan>(), SyncEntity::WishPlan,
         &BackupSummary::wishPlans, RecordLimits::kWishPlans, &takeWritten<WishPlan, &ImportedLists::wishPlans>},
        {QStringLiteral("inspirations"), StorageKeys::inspirations, readerOf<Inspiration>(), SyncEntity::Inspiration,
         &BackupSummary::inspirations, RecordLimits::kInspirations,
         &takeWritten<Inspiration, &ImportedLists::inspirations>},
    };
    return sections;
}

// Present: not missing and not null.
std::optional<QJsonValue> present(const QJsonObject& document, const QString& key)
{
    const QJsonValue v = document.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    return v;
}

// What an export made of the stored lists, for a pool thread to make the document of.
struct BackupTexts {
    QString exportedAt;
    struct List {
        QString documentKey;
        QByteArray text; // a JSON array as UTF-8, in the form this build writes
    };
    QList<List> lists;
    QStringList checkins;
    QMap<QString, QString> times;
};

QString buildBackup(const BackupTexts& texts)
{
    QByteArray out = "{\"version\":" + QByteArray::number(kBackupVersion);
    out += ",\"exportedAt\":" + compactJsonText(texts.exportedAt).toUtf8();
    for (const BackupTexts::List& list : texts.lists)
        out += ',' + compactJsonText(list.documentKey).toUtf8() + ':' + list.text;
    out += ",\"routineCheckins\":" +
           QJsonDocument(QJsonArray::fromStringList(texts.checkins)).toJson(QJsonDocument::Compact);
    QJsonObject times;
    for (auto it = texts.times.cbegin(); it != texts.times.cend(); ++it)
        times.insert(it.key(), it.value());
    out += ",\"routineCheckinTimes\":" + QJsonDocument(times).toJson(QJsonDocument::Compact) + '}';
    return QString::fromUtf8(out);
}

// One stored list as this build writes it: the records it can read, in stored order. An element that cannot
// be read is left out (a row stays set aside where it is stored, a text's element in its kept copy), and so is
// a record this build cannot take, so that the backup holds what the program shows and any import takes it
// back. Fails on a list kept as one text that does not read at all.
template <typename R> QCoro::Task<QByteArray> exportableList(QByteArray text, std::optional<StoredListRows> rows)
{
    QCoro::Task<RecordListCodec::Decoded<R>> decoding = RecordListCodec::decode<R>(text);
    RecordListCodec::Decoded<R> decoded = co_await std::move(decoding);
    if (!decoded.records && !rows)
        rows = elementRowsOf(text);
    if (!decoded.records && rows) {
        auto byElement = [rows = std::move(*rows)] { return readListRowsNow<R>(rows).records; };
        QFuture<QList<R>> reading = QtConcurrent::run(std::move(byElement));
        decoded.records = co_await reading;
    }
    // A list kept as one text that does not read at all would make a backup without it.
    if (!decoded.records)
        throw StorageError(decoded.decodeError.isEmpty() ? QStringLiteral("存储的数据不是列表") : decoded.decodeError);
    QList<R> records = std::move(*decoded.records);
    QCoro::Task<QByteArray> encoding = RecordListCodec::encodeUtf8<R>(std::move(records));
    QByteArray encoded = co_await std::move(encoding);
    co_return encoded;
}

// A record array of the backup, its stored key, and how its stored text is written into the backup.
struct ExportedList {
    QString documentKey;
    QString storageKey;
    QCoro::Task<QByteArray> (*exportable)(QByteArray text, std::optional<StoredListRows> rows);
};

// An accepted document as it is to be written: each list's text by its bare key, with every check done,
// and the counts of what it takes; or why it is refused whole.
struct PreparedImport {
    bool accepted = false;
    QString refusal; // a document refused for holding more than the program holds, said to the user
    BackupSummary summary;
    QList<std::pair<const RecordSection*, QByteArray>> lists; // UTF-8 texts
    std::optional<QStringList> checkins;                      // present in the document
    QByteArray times;                                         // written with the check-ins
    QSet<QString> restoredKeys;                               // "<entity>:<id>" of the records brought back alive
};

PreparedImport refusedFor(QString why)
{
    PreparedImport refused;
    refused.refusal = std::move(why);
    return refused;
}

// The days whose check-ins an import takes: those a load keeps, up to tomorrow (another device's clock may run
// a little ahead).
struct CheckinDays {
    QDate first;
    QDate last;
};

CheckinDays checkinDaysFrom(const QDate& today)
{
    return {today.addDays(-CheckinSync::kKeepDays), today.addDays(1)};
}

// What the import takes of a backup document, in the order the format gives its checks; touches no store.
// A record past what the program holds (RecordLimits: its parts, its size in the push's form) is left out and
// counted; a list longer or larger than the program holds refuses the document; check-in keys and times only in
// the form the program writes are taken. With `withTexts` false only the counts are made, through the same
// readers and checks: what a look before the import tells.
// The lists' bounds keep what the import takes within what its export writes and a later import reads
// (backup_summary.h): the export form is at most two bytes a record longer, "dirty":false and a comma.
PreparedImport takeDocument(const QJsonObject& document, const QString& restoredAt, bool withTexts,
                            const CheckinDays& checkinDays)
{
    QList<std::pair<const RecordSection*, QJsonArray>> sections;
    for (const RecordSection& section : recordSections()) {
        const auto value = present(document, section.documentKey);
        if (!value)
            continue;
        if (!value->isArray())
            return {};
        sections.append({&section, value->toArray()});
    }
    const auto checkins = present(document, QStringLiteral("routineCheckins"));
    const auto times = present(document, QStringLiteral("routineCheckinTimes"));
    if ((checkins && !checkins->isArray()) || (times && !times->isObject()))
        return {};

    const DateTime::ZoneHold zone;
    const DateTime restoredTime = DateTime::parseOrNull(restoredAt);
    PreparedImport prepared;
    QSet<QString> routineIds; // of the routines taken, which the check-ins taken must name
    for (const auto& [section, array] : sections) {
        // What the list takes, by position in the document; an item's place in the tree beside it.
        QList<qsizetype> taken;
        QList<ReadRecord> treeOf;
        qsizetype listBytes = 0;
        for (qsizetype i = 0; i < array.size(); ++i) {
            const QJsonValue value = array.at(i);
            if (!value.isObject())
                return {};
            const QJsonObject element = value.toObject();
            QString error;
            std::optional<ReadRecord> read = section->accepts(element, restoredTime, &error);
            if (!read) {
                qCInfo(lcStorage).noquote()
                    << QStringLiteral("备份里的 %1 第 %2 条无法解析：").arg(section->documentKey).arg(i + 1) + error;
                return {};
            }
            // Past what the program holds: a screen would freeze on it, or the service refuse it for good.
            if (read->over) {
                qCInfo(lcStorage).noquote() << QStringLiteral("备份里的 %1 第 %2 条%3，不导入")
                                                   .arg(section->documentKey)
                                                   .arg(i + 1)
                                                   .arg(*read->over);
                ++prepared.summary.leftOut;
                continue;
            }
            // Which records of a list too long to hold to keep is the user's choice, not the import's.
            if (taken.size() + 1 > section->limits.records)
                return refusedFor(BackupSummary::overRecords(section->count, array.size(), section->limits.records));
            taken.append(i);
            listBytes += read->pushBytes;
            if (listBytes > section->limits.bytes)
                return refusedFor(BackupSummary::overBytes(section->count, section->limits.bytes));
            if (section->entity == SyncEntity::Routine)
                routineIds.insert(element.value(u"id").toString());
            if (section->entity == SyncEntity::Item && withTexts)
                treeOf.append(std::move(*read));
        }
        prepared.summary.*section->count = int(taken.size());
        if (!withTexts)
            continue;
        // A parent link the tree's rule drops (a loop, past the levels or what one item holds) is dropped here: the
        // item stands at the top level, changed at this moment as the records the import brings back.
        QSet<qsizetype> unlinked;
        if (!treeOf.isEmpty()) {
            QList<ItemTree::Link> links;
            links.reserve(treeOf.size());
            for (const ReadRecord& read : std::as_const(treeOf)) {
                links.append(ItemTree::Link{read.id,
                                            read.parentId ? std::optional<QStringView>(*read.parentId) : std::nullopt,
                                            read.live, read.order});
            }
            for (qsizetype k : ItemTree::brokenLinks(links))
                unlinked.insert(k);
            if (!unlinked.isEmpty())
                qCInfo(lcStorage).noquote()
                    << QStringLiteral("备份里有 %1 条事项的上级成环或超出层数、条数，导入为顶层事项")
                           .arg(unlinked.size());
        }
        // Each element is written on its own, so the document's arrays are never copied whole.
        QByteArray text = "[";
        for (qsizetype k = 0; k < taken.size(); ++k) {
            QJsonObject element = array.at(taken.at(k)).toObject();
            // Imported records must reach the service, focus sessions included.
            element.insert(QStringLiteral("dirty"), true);
            // A record the backup brings back alive is this moment's change, whatever its old stamp: the
            // service's deletion since the export would otherwise win the next sync and undo the restore.
            const QJsonValue deletedAt = element.value(u"deletedAt");
            const bool restored = deletedAt.isUndefined() || deletedAt.isNull();
            if (restored) {
                element.insert(QStringLiteral("updatedAt"), restoredAt);
                prepared.restoredKeys.insert(syncEntityName(section->entity) + u':' + element.value(u"id").toString());
            }
            if (unlinked.contains(k)) {
                element.remove(QStringLiteral("parentId"));
                element.insert(QStringLiteral("updatedAt"), restoredAt);
            }
            if (k > 0)
                text += ',';
            text += QJsonDocument(element).toJson(QJsonDocument::Compact);
        }
        text += ']';
        prepared.lists.append({section, std::move(text)});
    }
    QStringList checkinKeys;
    QSet<QString> keptKeys;
    if (checkins) {
        for (const QJsonValue& key : checkins->toArray()) {
            if (!key.isString())
                return {};
            // Each key once, of a routine the backup brings and a day a load keeps, as the program holds them:
            // any other would never show and only cost every start.
            const QString text = key.toString();
            if (!CheckinSync::isKey(text) || keptKeys.contains(text) ||
                !routineIds.contains(text.mid(text.indexOf(u'|') + 1)))
                continue;
            const QDate day = QDate::fromString(text.left(text.indexOf(u'|')), QStringLiteral("yyyy-MM-dd"));
            if (day < checkinDays.first || day > checkinDays.last)
                continue;
            keptKeys.insert(text);
            checkinKeys.append(text);
        }
    }
    const QJsonObject timesObject = times ? times->toObject() : QJsonObject();
    QJsonObject keptTimes;
    for (auto it = timesObject.constBegin(); it != timesObject.constEnd(); ++it) {
        if (!it.value().isString())
            return {};
        // Times of kept keys only, written as the program writes them.
        if (!keptKeys.contains(it.key()))
            continue;
        if (const OptDateTime at = DateTime::parse(it.value().toString()))
            keptTimes.insert(it.key(), at->toIsoString());
    }

    if (checkins) {
        prepared.times = QJsonDocument(keptTimes).toJson(QJsonDocument::Compact);
        qsizetype checkinBytes = 0;
        for (const QString& key : checkinKeys)
            checkinBytes += RecordLimits::checkinBytes(key, keptTimes.contains(key));
        if (checkinBytes > RecordLimits::kCheckinBytes)
            return refusedFor(BackupSummary::overCheckinBytes(RecordLimits::kCheckinBytes));
        prepared.checkins = std::move(checkinKeys);
    }
    prepared.accepted = true;
    return prepared;
}

// The import of a document: every check, and the texts to be written. The text is let go once read.
PreparedImport prepareImport(QString text, const QString& restoredAt, const CheckinDays& checkinDays)
{
    QJsonParseError parseError{};
    QByteArray utf8 = text.toUtf8();
    text = QString();
    const QJsonDocument doc = QJsonDocument::fromJson(utf8, &parseError);
    utf8 = QByteArray();
    if (parseError.error != QJsonParseError::NoError || !doc.isObject() ||
        !StorageService::_looksLikeBackup(doc.object()))
        return {};
    PreparedImport prepared = takeDocument(doc.object(), restoredAt, true, checkinDays);
    if (prepared.accepted && prepared.summary.takesNothing())
        return refusedFor(prepared.summary.nothingTaken());
    return prepared;
}
// A look at a backup text: what the import at `restoredAt` would take of it, or why it would refuse it.
BackupInspection inspectDocument(const QString& text, const QString& restoredAt, const CheckinDays& checkinDays)
{
    QJsonDocument doc;
    try {
        doc = JsonWorker::decodeNow(text);
    } catch (const StorageError&) {
        return {};
    }
    if (!doc.isObject() || !StorageService::_looksLikeBackup(doc.object()))
        return {};
    // Neither "version" nor "exportedAt" is looked at: a document of any version is read by its content.
    // The counts are those of what the import would take.
    const PreparedImport taken = takeDocument(doc.object(), restoredAt, false, checkinDays);
    if (!taken.accepted)
        return {std::nullopt, taken.refusal};
    // Refused, and counted whole: what it would leave out is known.
    if (taken.summary.takesNothing())
        return {taken.summary, taken.summary.nothingTaken()};
    return {taken.summary, {}};
}

// The queued purges (`queued`) of the records a backup brings back (`restored`), under their own keys or
// under any id a revival gives them: each would remove the restored record for good.
QSet<QString> purgesOfRestored(const QSet<QString>& restored, const QStringList& queued)
{
    const QSet<QString> queuedKeys(queued.cbegin(), queued.cend());
    QSet<QString> queuedKinds;
    for (const QString& key : queued)
        queuedKinds.insert(key.left(key.indexOf(u':') + 1));
    QSet<QString> out;
    for (const QString& key : restored) {
        if (!queuedKinds.contains(key.left(key.indexOf(u':') + 1)))
            continue;
        if (queuedKeys.contains(key))
            out.insert(key);
        for (const QString& revived : revivedKeysOf(key)) {
            if (queuedKeys.contains(revived))
                out.insert(revived);
        }
    }
    return out;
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
    // The document read for the look is let go before the import reads it again: the memory its many small
    // blocks held goes back to the system rather than stay with this pool thread.
    // The moment and the days are read here: the logical day's start belongs to this thread.
    const QString restoredAt = clockNow().toIsoString();
    const CheckinDays checkinDays = checkinDaysFrom(LogicalDay::today());
    QFuture<BackupInspection> job = QtConcurrent::run([text = std::move(text), restoredAt, checkinDays] {
        BackupInspection inspection = inspectDocument(text, restoredAt, checkinDays);
        returnFreedHeapMemory();
        return inspection;
    });
    BackupInspection inspection = co_await job;
    co_return inspection;
}

BackupInspection StorageService::inspectBackupText(const QString& text)
{
    return inspectDocument(text, clockNow().toIsoString(), checkinDaysFrom(LogicalDay::today()));
}

QCoro::Task<QString> StorageService::exportJson()
{
    QPointer<StorageService> self(this);
    co_await _flushPendingSaves();
    if (!self)
        throw StorageError(QStringLiteral("存储已关闭"));

    BackupTexts texts;
    texts.exportedAt = clockNow().toIsoString();
    // Written in this order, which differs from the import order.
    const ExportedList lists[] = {
        {QStringLiteral("items"), StorageKeys::items, &exportableList<Item>},
        {QStringLiteral("routines"), StorageKeys::routines, &exportableList<Routine>},
        {QStringLiteral("focus"), StorageKeys::focusSessions, &exportableList<FocusSession>},
        {QStringLiteral("specialDays"), StorageKeys::specialDays, &exportableList<SpecialDay>},
        {QStringLiteral("lifeGoals"), StorageKeys::lifeGoals, &exportableList<LifeGoal>},
        {QStringLiteral("wishPlans"), StorageKeys::wishPlans, &exportableList<WishPlan>},
        {QStringLiteral("inspirations"), StorageKeys::inspirations, &exportableList<Inspiration>},
    };
    for (const auto& [documentKey, storageKey, exportable] : lists) {
        const QString key = _uk(storageKey);
        std::optional<QByteArray> text;
        std::optional<StoredListRows> rows;
        // A row list is read over a connection of its own on a pool thread: a long one takes a while.
        if (std::function<std::optional<StoredListRows>()> reader = m_prefs.listRowsReader(key)) {
            QFuture<std::optional<StoredListRows>> reading = QtConcurrent::run(std::move(reader));
            rows = co_await reading;
            if (!self)
                throw StorageError(QStringLiteral("存储已关闭"));
            if (rows)
                text = rows->text;
        }
        // So is a long text kept in the file only, unless it was written meanwhile.
        if (std::function<std::optional<QByteArray>()> reader = m_prefs.utf8TextReader(key); !text && reader) {
            const std::optional<quint64> before = m_prefs.revision(key);
            QFuture<std::optional<QByteArray>> reading = QtConcurrent::run(std::move(reader));
            std::optional<QByteArray> read = co_await reading;
            if (!self)
                throw StorageError(QStringLiteral("存储已关闭"));
            if (before && m_prefs.revision(key) == before)
                text = std::move(read);
        }
        if (!text)
            text = m_prefs.utf8Text(key);
        QCoro::Task<QByteArray> writing = exportable(text.value_or(QByteArray()), std::move(rows));
        QByteArray written = co_await std::move(writing);
        if (!self)
            throw StorageError(QStringLiteral("存储已关闭"));
        texts.lists.append({documentKey, std::move(written)});
    }
    texts.checkins = loadRoutineCheckins();
    texts.times = loadRoutineCheckinTimes();
    // Writing a document of many megabytes is long work: a pool thread does it.
    JsonWorker::countBackgroundJob();
    QFuture<QString> building = QtConcurrent::run([texts = std::move(texts)] { return buildBackup(texts); });
    QString built = co_await building;
    co_return built;
}

QCoro::Task<bool> StorageService::importJson(QString text, ImportLanded landed)
{
    // The keys are those of the owner the import started under, whatever switches meanwhile.
    const QString owner = m_owner;
    // Every check, and the texts to be written, on a pool thread: a long document takes seconds to read.
    const QString restoredAt = clockNow().toIsoString();
    const CheckinDays checkinDays = checkinDaysFrom(LogicalDay::today());
    JsonWorker::countBackgroundJob();
    // The memory the document's many small blocks held goes back to the system before its records are read
    // back and the store is written.
    QFuture<PreparedImport> preparing = QtConcurrent::run([text = std::move(text), restoredAt, checkinDays]() mutable {
        PreparedImport prepared = prepareImport(std::move(text), restoredAt, checkinDays);
        returnFreedHeapMemory();
        return prepared;
    });
    const PreparedImport prepared = co_await preparing;
    // A refused document leaves the store as it was.
    if (!prepared.refusal.isEmpty())
        throw StorageError(prepared.refusal);
    if (!prepared.accepted)
        co_return false;

    PrefsStore* prefs = &m_prefs;
    QPointer<StorageService> self(this);
    // The records as a load reads the texts back, on the pool threads, before anything is written: whoever holds
    // the lists in memory takes them in the step in which they land.
    ImportedLists written;
    for (const auto& [section, list] : prepared.lists) {
        QCoro::Task<bool> reading = section->takeWritten(list, prepared.summary.*section->count, &written);
        if (!co_await std::move(reading))
            throw StorageError(QStringLiteral("现有数据没有改动（备份里的记录没能读回）"));
    }
    written.checkins = prepared.checkins.has_value();
    if (!self)
        co_return false;
    co_await _flushPendingSaves();
    if (!self)
        co_return false;
    // Working out the revived ids of a long backup takes a while: a pool thread does it, only when purges wait.
    QSet<QString> cancelledPurges;
    if (const QStringList queued = loadPendingPurges(); !queued.isEmpty()) {
        QFuture<QSet<QString>> matching =
            QtConcurrent::run([&prepared, queued] { return purgesOfRestored(prepared.restoredKeys, queued); });
        cancelledPurges = co_await matching;
        if (!self)
            co_return false;
    }
    // The write takes its turn in the chain of every list it writes (the other keys are written at once, not
    // through it): saves queued before it land first, and those queued meanwhile wait for it (and are dropped
    // once it landed: they hold the lists it replaced).
    auto turn = std::make_shared<QPromise<void>>();
    turn->start();
    const auto turnEnded = qScopeGuard([turn] { turn->finish(); });
    QList<QFuture<void>> earlier;
    for (const auto& [section, list] : prepared.lists) {
        earlier.append(m_pendingSaves.value(_uk(section->storageKey)));
        m_pendingSaves.insert(_uk(section->storageKey), turn->future());
    }
    for (QFuture<void>& save : earlier) {
        if (!save.isFinished())
            co_await save;
    }
    if (!self)
        co_return false;
    if (m_owner != owner)
        throw StorageError(kImportOwnerChanged);

    // One batch: a store that fails part way (a full disk) keeps none of it, and the next start finds the
    // data as it was rather than half a backup.
    QList<PrefWrite> writes;
    // Items and routines are written always (the document has both); the others only when present.
    for (const auto& [section, list] : prepared.lists)
        writes.append({_uk(section->storageKey), list});
    if (prepared.checkins) {
        writes.append({_uk(StorageKeys::routineCheckins), PrefValue(*prepared.checkins)});
        writes.append({_uk(StorageKeys::routineCheckinTimes), prepared.times});
        writes.append({_uk(StorageKeys::routineCheckinSync), {}});
    }
    writes.append({_uk(StorageKeys::lastSyncCursor), {}});
    writes.append({_uk(StorageKeys::lastSyncedAt), {}});
    // A purge of a restored record that has not reached the service yet would remove it there for good.
    QStringList purges = loadPendingPurges();
    if (purges.removeIf([&](const QString& key) {
            return prepared.restoredKeys.contains(key) || cancelledPurges.contains(key);
        }) > 0) {
        writes.append({_uk(StorageKeys::pendingPurges), PrefValue(purges)});
        written.pendingPurges = true;
    }
    const std::shared_ptr<QHash<QString, quint64>> importWrites = m_importWrites;
    std::optional<QString> failure;
    if (PrefsStore::WritesApplier apply = prefs->writesApplier(writes)) {
        // SQLite takes a second or more to write a large backup: a pool thread does it, over its own connection,
        // while this thread's writes are held by the store rather than wait for its lock.
        QFuture<std::optional<QString>> applying = QtConcurrent::run(std::move(apply));
        failure = co_await applying;
        // A value written here meanwhile of a key the import wrote gives way to the import's (what the state
        // changed meanwhile goes on top of what it takes below); the others go to the file once it has taken it.
        if (!failure)
            prefs->noteWritesApplied(writes);
    } else {
        try {
            prefs->applyWrites(writes);
        } catch (const StorageError& e) {
            failure = e.message();
        }
    }
    if (!failure) {
        // Saves queued before this moment hold the lists the import replaced; those queued from now on hold what
        // the state took of it.
        for (const PrefWrite& write : writes)
            ++(*importWrites)[write.key];
        if (self) {
            // The user chose the backup over a list that could not be read: nothing of it to keep now.
            for (const PrefWrite& write : writes)
                m_listsNotRead.remove(write.key);
            // The item list is one text now, as a load of it would find.
            noteItemsLoadedWithoutRows(ownerKey(owner, StorageKeys::items));
            if (landed)
                landed(std::move(written));
        }
    }
    if (self)
        flushHeldWritesOrTell();
    if (failure) {
        qCInfo(lcStorage).noquote() << QStringLiteral("导入备份写入失败：") + *failure;
        throw StorageError(QStringLiteral("现有数据没有改动（%1）").arg(*failure));
    }
    co_return true;
}
