#include "storage_service.h"

#include "items_read_ahead.h"
#include "json_worker.h"
#include "list_row_mirror.h"
#include "list_rows_reading.h"
#include "prefs_store.h"
#include "record_list_codec.h"
#include "secure_store.h"
#include "storage_error.h"
#include "storage_log.h"

#include <QCoro/QCoroFuture>
#include <QJsonObject>
#include <QPointer>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>
#include <memory>

namespace {
QCoro::Task<QByteArray> encodeListUtf8(QJsonArray records)
{
    const QString text = co_await JsonWorker::encodeList(std::move(records));
    co_return text.toUtf8();
}

QCoro::Task<void> storeText(PrefsStore* prefs, QString key, std::function<QCoro::Task<QByteArray>()> produce)
{
    const QByteArray text = co_await produce();
    prefs->setUtf8Text(key, text);
}

QString normalisedOwner(const QString& owner)
{
    const QString trimmed = owner.trimmed();
    return trimmed.isEmpty() ? StorageKeys::localOwner : trimmed;
}

// Records decoded earlier, handed on in the form of a decoding still to be awaited.
template <typename R> QCoro::Task<RecordListCodec::Decoded<R>> readyDecodedStorage(RecordListCodec::Decoded<R> decoded)
{
    co_return decoded;
}
} // namespace

StorageService::StorageService(QObject* parent)
    : StorageService(PrefsStore::instance(), SecureStore::instance(), parent)
{
}

StorageService::StorageService(PrefsStore& prefs, SecureStore& secure, QObject* parent)
    : QObject(parent), m_prefs(prefs), m_secure(secure)
{
}

StorageService::~StorageService() = default;

QCoro::Task<void> StorageService::setOwner(QString owner)
{
    const QString next = normalisedOwner(owner);
    if (next == m_owner)
        co_return;
    QPointer<StorageService> self(this);
    co_await _flushPendingSaves();
    if (self)
        m_owner = next;
}

QString StorageService::_uk(const QString& key) const
{
    return ownerKey(m_owner, key);
}

QString StorageService::ownerKey(const QString& owner, const QString& key) const
{
    if (owner == StorageKeys::localOwner)
        return key;
    return QStringLiteral("u:") + owner + QStringLiteral(":") + key;
}

QString StorageService::resolveOwner(const QString& owner) const
{
    const QString trimmed = owner.trimmed();
    return trimmed.isEmpty() ? m_owner : trimmed;
}

QString StorageService::_focusRunKeyFor(const QString& owner)
{
    if (owner == StorageKeys::localOwner)
        return StorageKeys::focusRun;
    return StorageKeys::focusRun + QStringLiteral(":") + owner;
}

QCoro::Task<void> StorageService::_saveListJson(QString key, QJsonArray records)
{
    TextProducer produce = [records = std::move(records)] { return encodeListUtf8(records); };
    return enqueueListWrite(std::move(key), std::move(produce));
}

template <typename R> QCoro::Task<void> StorageService::saveRecords(const QString& key, const QList<R>& records)
{
    // The list is copied now (shared until the caller changes its own), so later changes never reach
    // this save.
    TextProducer produce = [records] { return RecordListCodec::encodeUtf8<R>(records); };
    return enqueueListWrite(key, std::move(produce));
}

QCoro::Task<void> StorageService::enqueueListWrite(QString key, TextProducer produce)
{
    PrefsStore* prefs = &m_prefs;
    WriteStep step = [prefs, key, produce = std::move(produce)] { return storeText(prefs, key, produce); };
    return enqueueWrite(std::move(key), std::move(step));
}

QCoro::Task<void> StorageService::enqueueWrite(QString key, WriteStep step, bool checkNotRead)
{
    if (checkNotRead)
        keepListNotReadBeforeSave(key);
    // The chain: this write starts when the previous write of the key has finished, whatever its
    // outcome, and the next one waits for this one the same way.
    QFuture<void> previous = m_pendingSaves.value(key);
    const std::shared_ptr<const QHash<QString, quint64>> importWrites = m_importWrites;
    const quint64 importsBefore = importWrites->value(key);
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    m_pendingSaves.insert(key, done->future());
    struct FinishOnExit {
        std::shared_ptr<QPromise<void>> promise;
        ~FinishOnExit() { promise->finish(); }
    } finishOnExit{done};

    // Only the process-wide store is touched after a suspension, so the service may go away meanwhile.
    QPointer<StorageService> self(this);
    if (!previous.isFinished())
        co_await previous;
    // An import wrote the key since this save was made: it would put the replaced list back.
    if (importWrites->value(key) != importsBefore)
        co_return;
    std::exception_ptr failure;
    try {
        co_await step();
    } catch (...) {
        failure = std::current_exception();
    }
    // A step that wrote elsewhere had the store hold what this thread wrote meanwhile.
    if (self)
        self->flushHeldWritesOrTell();
    if (failure)
        std::rethrow_exception(failure);
}

void StorageService::flushHeldWritesOrTell()
{
    if (!m_prefs.holdsWrites())
        return;
    try {
        m_prefs.flushHeldWrites();
    } catch (const StorageError& e) {
        qCWarning(lcStorage).noquote() << QStringLiteral("暂存的偏好没能写入：") + e.message();
        emit heldWritesNotStored();
    }
}

QCoro::Task<std::optional<QJsonArray>> StorageService::_loadListJson(QString key)
{
    const QString text = m_prefs.text(key).value_or(QString());
    if (text.isEmpty())
        co_return QJsonArray();
    try {
        const QJsonDocument doc = co_await JsonWorker::decode(text);
        if (!doc.isArray())
            co_return std::nullopt;
        co_return doc.array();
    } catch (const StorageError& e) {
        qCInfo(lcStorage).noquote() << QStringLiteral("读取 ") + key + QStringLiteral(" 失败：") + e.message();
        co_return std::nullopt;
    }
}

QCoro::Task<void> StorageService::_flushPendingSaves()
{
    const QList<QFuture<void>> tails = m_pendingSaves.values();
    for (QFuture<void> tail : tails) {
        if (!tail.isFinished())
            co_await tail;
    }
}

template <typename R>
QCoro::Task<QList<R>> StorageService::loadRecords(QString key, QString listName, QString undecodableLine,
                                                  QString skipPrefix)
{
    QPointer<StorageService> self(this);
    const QString owner = m_owner;
    QByteArray text;
    std::optional<QCoro::Task<RecordListCodec::Decoded<R>>> decoding;
    // An item list kept one row per item: where each one lies in the text, and the store's revision then.
    std::optional<StoredListRows> rows;
    quint64 revision = 0;
    // Rows read while a save is on its way are not what that save's successors build on.
    bool rowsAreTheList = true;
    if constexpr (std::is_same_v<R, Item>) {
        // The items start-up read ahead, when nothing has written them since.
        // Declared outside the condition: g++ 12 mishandles a condition variable that lives across a co_await.
        std::optional<ItemsReadAhead::Taken> taken = ItemsReadAhead::take(key, m_prefs);
        if (taken) {
            QPointer<StorageService> guard(this);
            ItemsReadAhead::Read read = co_await std::move(taken->reading);
            if (!guard)
                co_return QList<R>();
            // A reading that failed, or a write of the key while it finished, leaves it to be read again.
            if (!read.failed() && m_prefs.revision(key) == taken->revision) {
                text = std::move(read.text);
                if (read.decoded)
                    decoding.emplace(readyDecodedStorage(std::move(*read.decoded)));
                else
                    decoding.emplace(RecordListCodec::decode<R>(text));
                rows = std::move(read.rows);
                revision = taken->revision;
                m_listsNotRead.remove(key);
            }
        }
    }
    if (!decoding) {
        // A long text kept in the file only is read on a pool thread, unless a write of the key meanwhile
        // leaves it to be read here.
        std::optional<QByteArray> readElsewhere;
        if (std::function<std::optional<QByteArray>()> reader = m_prefs.utf8TextReader(key)) {
            const std::optional<quint64> before = m_prefs.revision(key);
            QFuture<std::optional<QByteArray>> reading = QtConcurrent::run(std::move(reader));
            std::optional<QByteArray> read = co_await reading;
            if (!self)
                co_return QList<R>();
            if (before && m_prefs.revision(key) == before)
                readElsewhere = std::move(read);
        }
        try {
            if constexpr (std::is_same_v<R, Item>) {
                revision = m_prefs.revision(key).value_or(0);
                rows = m_prefs.listRows(key);
                rowsAreTheList = m_pendingSaves.value(key).isFinished();
            }
            if (rows)
                text = rows->text;
            else if (readElsewhere)
                text = std::move(*readElsewhere);
            else
                text = m_prefs.utf8Text(key).value_or(QByteArray());
            m_listsNotRead.remove(key);
        } catch (const StorageError& e) {
            // Not an empty list: the records are still stored, and a save must not replace them unseen.
            qCWarning(lcStorageRecovery).noquote() << QStringLiteral("读取 ") + key +
                                                          QStringLiteral(" 失败，本次按空列表载入，原数据保留：") +
                                                          e.message();
            m_listsNotRead.insert(key, owner);
            if constexpr (std::is_same_v<R, Item>)
                noteItemsLoadedWithoutRows(key);
            noteListNotRead(listName);
            co_return QList<R>();
        }
        decoding.emplace(RecordListCodec::decode<R>(text));
    }
    std::optional<QFuture<QList<quint64>>> hashing;
    if (rows) {
        auto hash = [rows = *rows] { return ListRowMirror::hashesOf(rows); };
        hashing.emplace(QtConcurrent::run(hash));
    }
    const RecordListCodec::Decoded<R> decoded = co_await std::move(*decoding);
    QList<quint64> hashes;
    if (hashing)
        hashes = co_await *hashing;
    // An element the whole reading could not take costs that element alone: the list is read one element
    // at a time and the rest loads. Rows of a list kept one row per item stay stored as they are; a list kept
    // as one text loses them at its next save, so its text is kept whole.
    const bool wholeRefused = !decoded.records || !decoded.rejected.isEmpty();
    std::optional<StoredListRows> elements = rows;
    if (!rows && wholeRefused)
        elements = elementRowsOf(text);
    if (elements && (wholeRefused || decoded.records->size() != elements->spans.size())) {
        auto reading = readListRows<R>(*elements);
        ListRowsRead<R> read = co_await std::move(reading);
        if (!self)
            co_return read.records;
        if (!read.unread.isEmpty()) {
            const QString kept = rows ? joinedElements(*rows, read.unread) : QString::fromUtf8(text);
            keepElementsSetAside(key, owner, kept, read.errors, read.damaged, skipPrefix, listName);
        }
        if constexpr (std::is_same_v<R, Item>) {
            if (rows && rowsAreTheList && !rows->rowSlots.isEmpty())
                noteItemRowsLoaded(key, *rows, std::move(hashes), read.records, revision, read.unread);
            else if (rows)
                noteItemsLoadedWithoutRows(key, ListRowMirror::slotsAt(*rows, read.unread));
            else
                noteItemsLoadedWithoutRows(key);
        }
        co_return read.records;
    }
    if constexpr (std::is_same_v<R, Item>) {
        if (self) {
            if (rows && rowsAreTheList && !rows->rowSlots.isEmpty() && decoded.records)
                noteItemRowsLoaded(key, *rows, std::move(hashes), *decoded.records, revision);
            else
                noteItemsLoadedWithoutRows(key);
        }
    }
    if (!decoded.records) {
        if (!decoded.decodeError.isEmpty())
            qCInfo(lcStorage).noquote() << QStringLiteral("读取 ") + key + QStringLiteral(" 失败：") +
                                               decoded.decodeError;
        if (!undecodableLine.isEmpty())
            qCInfo(lcStorage).noquote() << undecodableLine;
        if (self && keepUnreadText(key, QString::fromUtf8(text), owner))
            noteListNotRead(listName);
        co_return QList<R>();
    }
    co_return *decoded.records;
}

void StorageService::noteListNotRead(const QString& listName)
{
    if (!m_listsNotReadNotice.contains(listName))
        m_listsNotReadNotice.append(listName);
    emit listNotRead();
}

QStringList StorageService::takeListsNotReadNotice()
{
    return std::exchange(m_listsNotReadNotice, {});
}

// The item list's save for stores that keep no row lists lives with the row saving.
template QCoro::Task<void> StorageService::saveRecords<Item>(const QString& key, const QList<Item>& records);

QCoro::Task<QList<Item>> StorageService::loadItems()
{
    return loadRecords<Item>(_uk(StorageKeys::items), entryListName(StorageKeys::items),
                             QStringLiteral("读取事项数据失败，返回空列表"), QStringLiteral("跳过无法解析的事项："));
}

QCoro::Task<void> StorageService::saveRoutines(const QList<Routine>& routines)
{
    return saveRecords(_uk(StorageKeys::routines), routines);
}

QCoro::Task<QList<Routine>> StorageService::loadRoutines()
{
    return loadRecords<Routine>(_uk(StorageKeys::routines), entryListName(StorageKeys::routines),
                                QStringLiteral("读取例行数据失败，返回空列表"), QStringLiteral("跳过无法解析的例行："));
}

QCoro::Task<void> StorageService::saveSpecialDays(const QList<SpecialDay>& days)
{
    return saveRecords(_uk(StorageKeys::specialDays), days);
}

QCoro::Task<QList<SpecialDay>> StorageService::loadSpecialDays()
{
    return loadRecords<SpecialDay>(_uk(StorageKeys::specialDays), entryListName(StorageKeys::specialDays),
                                   QStringLiteral("读取时光数据失败，返回空列表"),
                                   QStringLiteral("跳过无法解析的时光日子："));
}

QCoro::Task<void> StorageService::saveLifeGoals(const QList<LifeGoal>& goals)
{
    return saveRecords(_uk(StorageKeys::lifeGoals), goals);
}

QCoro::Task<QList<LifeGoal>> StorageService::loadLifeGoals()
{
    return loadRecords<LifeGoal>(_uk(StorageKeys::lifeGoals), entryListName(StorageKeys::lifeGoals),
                                 QStringLiteral("读取人生愿望失败，返回空列表"),
                                 QStringLiteral("跳过无法解析的人生愿望："));
}

QCoro::Task<void> StorageService::saveWishPlans(const QList<WishPlan>& plans)
{
    return saveRecords(_uk(StorageKeys::wishPlans), plans);
}

QCoro::Task<QList<WishPlan>> StorageService::loadWishPlans()
{
    return loadRecords<WishPlan>(_uk(StorageKeys::wishPlans), entryListName(StorageKeys::wishPlans), QString(),
                                 QStringLiteral("跳过无法解析的心愿计划："));
}

QCoro::Task<void> StorageService::saveInspirations(const QList<Inspiration>& notes)
{
    return saveRecords(_uk(StorageKeys::inspirations), notes);
}

QCoro::Task<QList<Inspiration>> StorageService::loadInspirations()
{
    return loadRecords<Inspiration>(_uk(StorageKeys::inspirations), entryListName(StorageKeys::inspirations),
                                    QStringLiteral("读取灵感数据失败，返回空列表"),
                                    QStringLiteral("跳过无法解析的灵感："));
}

QCoro::Task<void> StorageService::saveFocusSessions(const QList<FocusSession>& sessions)
{
    return saveRecords(_uk(StorageKeys::focusSessions), sessions);
}

QCoro::Task<QList<FocusSession>> StorageService::loadFocusSessions()
{
    return loadRecords<FocusSession>(_uk(StorageKeys::focusSessions), entryListName(StorageKeys::focusSessions),
                                     QStringLiteral("读取专注记录失败，返回空列表"),
                                     QStringLiteral("跳过无法解析的专注记录："));
}

QCoro::Task<std::optional<QString>> StorageService::_readSecure(QString key)
{
    try {
        co_return co_await m_secure.read(key);
    } catch (const std::exception& e) {
        // A locked or unavailable keyring is not an empty one: the entry stays for the next read.
        qCInfo(lcStorage).noquote() << QStringLiteral("安全存储读取失败（") + key +
                                           QStringLiteral("），按未设置处理：") + QString::fromUtf8(e.what());
        co_return std::nullopt;
    }
}
