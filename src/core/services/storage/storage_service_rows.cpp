// Saving the item list into a store that keeps it one row per item: a change writes its own rows only.
#include "json_worker.h"
#include "list_row_mirror.h"
#include "list_rows_reading.h"
#include "prefs_store.h"
#include "record_list_codec.h"
#include "storage_error.h"
#include "storage_log.h"
#include "storage_service.h"

#include <QCoro/QCoroFuture>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

namespace {
using Element = ListRowMirror::Element;

// Written into scratch, whose room is kept from item to item, and copied out at its exact size: grown in
// place, each text was reallocated on its way and kept room it never used.
Element encodeElement(const Item& item, qsizetype position, QByteArray& scratch)
{
    scratch.resize(0);
    item.appendJson(scratch);
    return Element{position, item.id, QByteArray(scratch.constData(), scratch.size())};
}

QByteArray encodeScratch()
{
    QByteArray scratch;
    scratch.reserve(4096);
    return scratch;
}

QList<Element> encodeRange(const QList<Item>& items, qsizetype begin, qsizetype end)
{
    QList<Element> out;
    out.reserve(end - begin);
    QByteArray scratch = encodeScratch();
    for (qsizetype i = begin; i < end; ++i)
        out.append(encodeElement(items.at(i), i, scratch));
    return out;
}

// Every item as its own element text; long lists on the pool threads, in runs.
QCoro::Task<QList<Element>> encodeAll(QList<Item> items)
{
    if (items.size() < JsonWorker::kBackgroundEncodeRecords)
        co_return encodeRange(items, 0, items.size());
    JsonWorker::countBackgroundJob();
    const int runs = RecordListCodec::runsFor(items.size());
    const qsizetype size = items.size();
    QList<QFuture<QList<Element>>> jobs;
    for (int i = 0; i < runs; ++i) {
        const qsizetype begin = size * i / runs;
        const qsizetype end = size * (i + 1) / runs;
        auto job = [items, begin, end] { return encodeRange(items, begin, end); };
        jobs.append(QtConcurrent::run(job));
    }
    QList<Element> out;
    out.reserve(size);
    for (QFuture<QList<Element>>& job : jobs) {
        QList<Element> part = co_await job;
        out.append(std::move(part));
    }
    co_return out;
}

StorageError listChangedElsewhere(const QString& key)
{
    return StorageError(QStringLiteral("保存 %1 失败：列表在别处被改写，改动将随下一次保存整体写入").arg(key));
}

// A write of many rows takes SQLite a second or more: a pool thread does it, over a connection of its own, while
// the window's thread goes on (and its own writes are held by the store meanwhile). Throws StorageError.
QCoro::Task<void> writeListRowsAnywhere(PrefsStore* prefs, QString key, ListRowsWrite write)
{
    PrefsStore::RowsWriter writer;
    if (write.upserts.size() + write.removed.size() >= JsonWorker::kBackgroundEncodeRecords)
        writer = prefs->listRowsWriter(key, write);
    if (!writer) {
        prefs->writeListRows(key, write);
        co_return;
    }
    QFuture<std::optional<QString>> writing = QtConcurrent::run(std::move(writer));
    const std::optional<QString> failure = co_await writing;
    if (failure)
        throw StorageError(*failure);
    prefs->noteListRowsWritten(key);
}

QCoro::Task<void> writeRows(PrefsStore* prefs, QString key, std::shared_ptr<ListRowMirror> mirror, ListRowsWrite write,
                            ListRowMirror next)
{
    if (write.upserts.isEmpty() && write.removed.isEmpty() && !write.replaceAll) {
        *mirror = std::move(next);
        co_return;
    }
    std::exception_ptr failure;
    try {
        QCoro::Task<void> writing = writeListRowsAnywhere(prefs, key, write);
        co_await std::move(writing);
    } catch (...) {
        failure = std::current_exception();
    }
    *mirror = std::move(next);
    if (failure) {
        mirror->failed(write);
        std::rethrow_exception(failure);
    }
    mirror->stored(prefs->revision(key).value_or(0));
}

// The steps below run in the key's write chain, after every earlier write of it; they touch only the
// process-wide store and the mirror they share with the service, so the service may be gone by then.
QCoro::Task<void> writeChangedRows(PrefsStore* prefs, QString key, std::shared_ptr<ListRowMirror> mirror,
                                   QList<Element> changed, qsizetype newSize)
{
    if (!mirror->matches(prefs->revision(key))) {
        mirror->invalidate();
        throw listChangedElsewhere(key);
    }
    const std::optional<ListRowsWrite> write = mirror->applyChanged(changed, newSize);
    if (!write) {
        mirror->invalidate();
        throw listChangedElsewhere(key);
    }
    if (write->upserts.isEmpty())
        co_return;
    std::exception_ptr failure;
    try {
        QCoro::Task<void> writing = writeListRowsAnywhere(prefs, key, *write);
        co_await std::move(writing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        mirror->failed(*write);
        std::rethrow_exception(failure);
    }
    mirror->stored(prefs->revision(key).value_or(0));
}

// The changed items' texts, made on a pool thread when there are many (a pass that synced every item marks them
// all), then written as writeChangedRows does.
QCoro::Task<void> encodeAndWriteChangedRows(PrefsStore* prefs, QString key, std::shared_ptr<ListRowMirror> mirror,
                                            QList<Item> items, QList<qsizetype> positions)
{
    auto encode = [items, positions] {
        QList<Element> elements;
        elements.reserve(positions.size());
        QByteArray scratch = encodeScratch();
        for (const qsizetype p : positions) {
            if (p >= 0 && p < items.size())
                elements.append(encodeElement(items.at(p), p, scratch));
        }
        return elements;
    };
    QList<Element> elements;
    if (positions.size() < JsonWorker::kBackgroundEncodeRecords) {
        elements = encode();
    } else {
        QFuture<QList<Element>> encoding = QtConcurrent::run(std::move(encode));
        elements = co_await encoding;
    }
    QCoro::Task<void> writing = writeChangedRows(prefs, std::move(key), std::move(mirror), std::move(elements),
                                                 items.size());
    co_await std::move(writing);
}

QCoro::Task<void> writeAllRows(PrefsStore* prefs, QString key, std::shared_ptr<ListRowMirror> mirror, QList<Item> items)
{
    QList<Element> elements = co_await encodeAll(std::move(items));
    if (!mirror->matches(prefs->revision(key)))
        mirror->invalidate();
    const ListRowMirror known = *mirror;
    using Plan = std::pair<ListRowsWrite, ListRowMirror>;
    auto plan = [known, elements = std::move(elements)] {
        ListRowMirror next;
        ListRowsWrite write = known.planAll(elements, next);
        return Plan{std::move(write), std::move(next)};
    };
    Plan planned;
    if (known.size() < JsonWorker::kBackgroundEncodeRecords) {
        planned = plan();
    } else {
        QFuture<Plan> planning = QtConcurrent::run(plan);
        planned = co_await planning;
    }
    QCoro::Task<void> writing = writeRows(prefs, key, mirror, std::move(planned.first), std::move(planned.second));
    co_await std::move(writing);
}
} // namespace

QCoro::Task<void> StorageService::saveItems(const QList<Item>& items, std::optional<QList<qsizetype>> changed)
{
    const QString key = _uk(StorageKeys::items);
    if (!m_prefs.keepsListRows())
        return saveRecords(key, items);
    std::shared_ptr<ListRowMirror>& slot = m_rowMirrors[key];
    if (!slot)
        slot = std::make_shared<ListRowMirror>();
    std::shared_ptr<ListRowMirror> mirror = slot;
    // Positions count from the list this service last saved or loaded; under another key they mean nothing.
    const bool sameList = m_lastItemsKey == key;
    m_lastItemsKey = key;
    PrefsStore* prefs = &m_prefs;
    WriteStep step;
    // Every write of the key through rows moves the mirror with the store, so a revision that differs now
    // means someone else wrote it.
    if (changed && sameList && mirror->matches(m_prefs.revision(key))) {
        QList<qsizetype> positions = std::move(*changed);
        std::sort(positions.begin(), positions.end());
        positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
        // The list is copied now (shared until the caller changes its own), so later changes never reach
        // this save.
        step = [prefs, key, mirror, items, positions = std::move(positions)] {
            return encodeAndWriteChangedRows(prefs, key, mirror, items, positions);
        };
    } else {
        // The list is copied now (shared until the caller changes its own), so later changes never reach
        // this save.
        step = [prefs, key, mirror, items] { return writeAllRows(prefs, key, mirror, items); };
    }
    return enqueueRowsWrite(key, std::move(step), mirror);
}

QCoro::Task<void> StorageService::enqueueRowsWrite(QString key, WriteStep step, std::shared_ptr<ListRowMirror> mirror)
{
    try {
        keepListNotReadBeforeSave(key);
    } catch (...) {
        // This save's changes never reach the mirror: the next save writes the whole list.
        mirror->invalidate();
        throw;
    }
    co_await enqueueWrite(std::move(key), std::move(step), false);
}

void StorageService::noteItemRowsLoaded(const QString& key, const StoredListRows& rows, QList<quint64> hashes,
                                        const QList<Item>& items, quint64 revision, const QList<qsizetype>& setAside)
{
    // Rows a failed write still owes are not in what was read: the next save writes the list whole.
    if (const std::shared_ptr<ListRowMirror> known = m_rowMirrors.value(key); known && known->owesRows()) {
        noteItemsLoadedWithoutRows(key, ListRowMirror::slotsAt(rows, setAside));
        return;
    }
    QStringList ids;
    ids.reserve(items.size());
    for (const Item& item : items)
        ids.append(item.id);
    noteItemRowIdsLoaded(key, rows, std::move(hashes), std::move(ids), revision, setAside);
}

void StorageService::noteItemRowIdsLoaded(const QString& key, const StoredListRows& rows, QList<quint64> hashes,
                                          QStringList ids, quint64 revision, const QList<qsizetype>& setAside)
{
    if (const std::shared_ptr<ListRowMirror> known = m_rowMirrors.value(key); known && known->owesRows()) {
        noteItemsLoadedWithoutRows(key, ListRowMirror::slotsAt(rows, setAside));
        return;
    }
    m_rowMirrors.insert(key, std::make_shared<ListRowMirror>(
                                 ListRowMirror::fromStored(rows, std::move(hashes), ids, revision, setAside)));
    m_lastItemsKey = key;
}

void StorageService::noteItemsLoadedWithoutRows(const QString& key, const QList<qint64>& setAsideSlots)
{
    QList<qint64> keep = setAsideSlots;
    if (const std::shared_ptr<ListRowMirror> known = m_rowMirrors.value(key))
        keep.append(known->setAside());
    m_lastItemsKey = key;
    if (keep.isEmpty()) {
        m_rowMirrors.remove(key);
        return;
    }
    std::sort(keep.begin(), keep.end());
    keep.erase(std::unique(keep.begin(), keep.end()), keep.end());
    m_rowMirrors.insert(key, std::make_shared<ListRowMirror>(ListRowMirror::unknownKeeping(std::move(keep))));
}

void StorageService::keepElementsSetAside(const QString& key, const QString& owner, const QString& kept,
                                          const QStringList& errors, bool damaged, const QString& skipPrefix,
                                          const QString& listName)
{
    for (const QString& error : errors)
        qCInfo(lcStorage).noquote() << skipPrefix + error;
    // A later load that meets the same elements again has nothing new to keep or tell.
    if (keepUnreadText(key, kept, owner) && damaged)
        noteListNotRead(listName);
}

QString StorageService::joinedElements(const StoredListRows& rows, const QList<qsizetype>& positions)
{
    QByteArray text(1, '[');
    for (qsizetype i = 0; i < positions.size(); ++i) {
        if (i > 0)
            text.append(',');
        const auto [from, to] = rows.spans.at(positions.at(i));
        text.append(rows.text.constData() + from, to - from);
    }
    text.append(']');
    return QString::fromUtf8(text);
}
