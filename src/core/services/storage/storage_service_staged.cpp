// Reading a long item list in two stages: the records a first screen shows, then the rest on the pool
// threads while that screen is already up.
#include "items_read_ahead.h"
#include "list_row_mirror.h"
#include "list_rows_reading.h"
#include "prefs_store.h"
#include "record_list_codec.h"
#include "storage_error.h"
#include "storage_service.h"
#include "utils/heap_trim.h"
#include "utils/text_blocks.h"

#include <QCoro/QCoroFuture>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <numeric>

struct StorageService::StagedItemRows {
    QString key;
    QString owner;
    StoredListRows rows;
    quint64 revision = 0;
    QList<qsizetype> firstPositions;
    QStringList firstIds;
};

namespace {

// The ids a run has read, by hash. A sub-task is mostly added after its parent, so its parent id is usually
// read after the parent's own id: it then shares that text rather than keeping a copy for as long as the
// list. Looked up right after it is read, the copy goes while it is the newest block of the run's heap.
class StagedRunIds final {
public:
    StagedRunIds(const Item* items, qsizetype count) : m_items(items)
    {
        qsizetype size = 16;
        while (size < count * 2)
            size *= 2;
        m_slots = QList<qsizetype>(size, -1);
    }

    // The parent id was read as a text of its own (most are dropped here, and that heap chunk is then
    // taken again at once); one kept goes to the run's blocks.
    void shareParentId(Item& item, TextBlocks& blocks) const
    {
        if (!item.parentId)
            return;
        const QStringView id(*item.parentId);
        const auto mask = size_t(m_slots.size() - 1);
        for (size_t at = qHash(id) & mask; m_slots.at(qsizetype(at)) >= 0; at = (at + 1) & mask) {
            const Item& parent = m_items[m_slots.at(qsizetype(at))];
            if (parent.id == id) {
                item.parentId = parent.id;
                return;
            }
        }
        item.parentId = blocks.copy(*item.parentId);
    }

    // The item at this index has been written.
    void add(qsizetype index)
    {
        const auto mask = size_t(m_slots.size() - 1);
        size_t at = qHash(QStringView(m_items[index].id)) & mask;
        while (m_slots.at(qsizetype(at)) >= 0)
            at = (at + 1) & mask;
        m_slots[qsizetype(at)] = index;
    }

private:
    const Item* m_items;
    QList<qsizetype> m_slots;
};

// A row that gave no record: its index among the positions read, and why (empty for an element that is not
// an object, which the whole list's reading skips without a word).
struct UnreadRow {
    qsizetype index = 0;
    QString error;
    bool damaged = false; // not JSON text at all
};

// Decodes the records at positions[begin, end) of the rows into out[begin, end); a row that is not one the
// whole list's reading takes as a record (not JSON, not an object, or refused by the reader) is left as it
// was in out and named in the result.
QList<UnreadRow> decodeStagedRange(const StoredListRows& rows, const QList<qsizetype>& positions, qsizetype begin,
                                   qsizetype end, Item* out)
{
    const DateTime::ZoneHold zone;
    TextBlocks blocks;
    StagedRunIds ids(out, end - begin);
    QList<UnreadRow> unread;
    for (qsizetype i = begin; i < end; ++i) {
        const auto [from, to] = rows.spans.at(positions.at(i));
        RecordListCodec::detail::ElementFault fault;
        std::optional<Item> item = RecordListCodec::detail::readElement<Item>(
            rows.text.constData() + from, rows.text.constData() + to, blocks, fault);
        if (!item) {
            unread.append(UnreadRow{i, fault.error, fault.damaged});
            continue;
        }
        ids.shareParentId(*item, blocks);
        out[i] = std::move(*item);
        ids.add(i);
    }
    return unread;
}

struct StagedDecoded {
    QList<Item> records;     // one per position given, in that order; an unread row's is empty
    QList<UnreadRow> unread; // ascending
};

// The records at these positions, decoded by the pool threads side by side; in the order given.
QCoro::Task<StagedDecoded> decodeStagedPositions(StoredListRows rows, QList<qsizetype> positions)
{
    const int runs = RecordListCodec::runsFor(positions.size());
    const qsizetype count = positions.size();
    // One list that every run fills in place: its pages are touched once, and not again by joining the
    // runs' own lists. The jobs share it, so it outlives this frame should the load be dropped meanwhile.
    auto decoded = std::make_shared<QList<Item>>();
    decoded->reserve(count);
    preferHugePages(decoded->constData(), count * qsizetype(sizeof(Item)));
    decoded->resize(count, Item(QString(), QString(), DateTime(), DateTime()));
    Item* const places = decoded->data();
    QList<QFuture<QList<UnreadRow>>> jobs;
    for (int i = 0; i < runs; ++i) {
        const qsizetype begin = count * i / runs;
        const qsizetype end = count * (i + 1) / runs;
        auto job = [rows, positions, begin, end, decoded, places] {
            return decodeStagedRange(rows, positions, begin, end, places);
        };
        jobs.append(QtConcurrent::run(job));
    }
    StagedDecoded out;
    for (QFuture<QList<UnreadRow>>& job : jobs) {
        QList<UnreadRow> unread = co_await job;
        out.unread.append(std::move(unread));
    }
    out.records = std::move(*decoded);
    co_return out;
}

// The records without the unread rows' places; on a pool thread when the list is long.
QCoro::Task<QList<Item>> withoutUnread(QList<Item> records, QList<UnreadRow> unread)
{
    auto drop = [records = std::move(records), unread = std::move(unread)]() mutable {
        for (qsizetype i = unread.size() - 1; i >= 0; --i)
            records.removeAt(unread.at(i).index);
        return std::move(records);
    };
    if (records.size() < JsonWorker::kBackgroundEncodeRecords)
        co_return drop();
    QFuture<QList<Item>> dropping = QtConcurrent::run(std::move(drop));
    QList<Item> kept = co_await dropping;
    co_return kept;
}

bool ascendingWithin(const QList<qsizetype>& positions, qsizetype size)
{
    qsizetype previous = -1;
    for (qsizetype position : positions) {
        if (position <= previous || position >= size)
            return false;
        previous = position;
    }
    return true;
}

} // namespace

std::optional<StoredListRows> elementRowsOf(const QByteArray& text)
{
    std::optional<QList<std::pair<qsizetype, qsizetype>>> spans = RecordListCodec::elementSpans(text);
    if (!spans)
        return std::nullopt;
    return StoredListRows{text, {}, std::move(*spans)};
}

QCoro::Task<ItemRowsRead> readItemRows(StoredListRows rows)
{
    QList<qsizetype> positions(rows.spans.size());
    std::iota(positions.begin(), positions.end(), qsizetype(0));
    auto decoding = decodeStagedPositions(std::move(rows), std::move(positions));
    StagedDecoded decoded = co_await std::move(decoding);
    ItemRowsRead read;
    for (const UnreadRow& row : std::as_const(decoded.unread)) {
        read.unread.append(row.index);
        if (!row.error.isEmpty())
            read.errors.append(row.error);
        read.damaged = read.damaged || row.damaged;
    }
    auto dropping = withoutUnread(std::move(decoded.records), std::move(decoded.unread));
    read.records = co_await std::move(dropping);
    co_return read;
}

QCoro::Task<StorageService::FirstItems> StorageService::loadItemsFirst(ItemRowPicker pick)
{
    m_stagedItems.reset();
    const QString key = _uk(StorageKeys::items);
    const QString owner = m_owner;
    QPointer<StorageService> self(this);
    std::optional<StoredListRows> rows;
    quint64 revision = 0;
    // Declared outside the condition: g++ 12 mishandles a condition variable that lives across a co_await.
    std::optional<ItemsReadAhead::Taken> taken = ItemsReadAhead::take(key, m_prefs);
    if (taken) {
        ItemsReadAhead::Read read = co_await std::move(taken->reading);
        if (!self)
            co_return FirstItems{};
        if (read.rows && !read.decoded && m_prefs.revision(key) == taken->revision) {
            rows = std::move(read.rows);
            revision = taken->revision;
        }
    }
    if (!rows && m_pendingSaves.value(key).isFinished()) {
        try {
            revision = m_prefs.revision(key).value_or(0);
            rows = m_prefs.listRows(key);
        } catch (const StorageError&) {
            rows.reset(); // the whole reading below reads it again and reports it
        }
    }
    std::optional<QList<Item>> first;
    std::optional<QList<qsizetype>> positions;
    if (rows && rows->spans.size() >= kStagedItemsMinimum && rows->rowSlots.size() == rows->spans.size()) {
        auto picking = [held = *rows, pick = std::move(pick)] { return pick(held); };
        QFuture<QList<qsizetype>> picked = QtConcurrent::run(picking);
        QList<qsizetype> chosen = co_await picked;
        if (!self)
            co_return FirstItems{};
        if (ascendingWithin(chosen, rows->spans.size())) {
            auto decoding = decodeStagedPositions(*rows, chosen);
            StagedDecoded decoded = co_await std::move(decoding);
            if (!self)
                co_return FirstItems{};
            // A first-screen row that cannot be read: the whole reading sets it aside and reports it.
            if (decoded.unread.isEmpty()) {
                first = std::move(decoded.records);
                positions = std::move(chosen);
            }
        }
    }
    if (!first || m_owner != owner || m_prefs.revision(key) != revision) {
        auto whole = loadItems();
        QList<Item> all = co_await std::move(whole);
        co_return FirstItems{std::move(all), true};
    }
    m_listsNotRead.remove(key);
    QStringList ids;
    ids.reserve(first->size());
    for (const Item& item : std::as_const(*first))
        ids.append(item.id);
    m_stagedItems = std::make_shared<StagedItemRows>(
        StagedItemRows{key, owner, std::move(*rows), revision, std::move(*positions), std::move(ids)});
    co_return FirstItems{std::move(*first), false};
}

QCoro::Task<std::optional<StorageService::RestItems>> StorageService::loadItemsRest()
{
    QPointer<StorageService> self(this);
    const std::shared_ptr<StagedItemRows> staged = std::exchange(m_stagedItems, nullptr);
    if (!staged || staged->owner != m_owner || m_prefs.revision(staged->key) != staged->revision)
        co_return std::nullopt;
    const qsizetype total = staged->rows.spans.size();
    QList<qsizetype> restPositions;
    restPositions.reserve(total - staged->firstPositions.size());
    qsizetype next = 0;
    for (qsizetype position = 0; position < total; ++position) {
        if (next < staged->firstPositions.size() && staged->firstPositions.at(next) == position)
            ++next;
        else
            restPositions.append(position);
    }
    auto hash = [rows = staged->rows] { return ListRowMirror::hashesOf(rows); };
    QFuture<QList<quint64>> hashing = QtConcurrent::run(hash);
    auto decoding = decodeStagedPositions(staged->rows, restPositions);
    StagedDecoded rest = co_await std::move(decoding);
    QList<quint64> hashes = co_await hashing;
    if (!self || staged->owner != m_owner || m_prefs.revision(staged->key) != staged->revision)
        co_return std::nullopt;
    // Rows that cannot be read stay where they are and the others load; positions then count the rows read.
    ItemRowsRead unread;
    for (const UnreadRow& row : std::as_const(rest.unread)) {
        unread.unread.append(restPositions.at(row.index));
        if (!row.error.isEmpty())
            unread.errors.append(row.error);
        unread.damaged = unread.damaged || row.damaged;
    }
    const QList<qsizetype>& setAside = unread.unread;
    if (!setAside.isEmpty()) {
        auto dropping = withoutUnread(std::move(rest.records), rest.unread);
        rest.records = co_await std::move(dropping);
        if (!self || staged->owner != m_owner || m_prefs.revision(staged->key) != staged->revision)
            co_return std::nullopt;
        for (qsizetype u = rest.unread.size() - 1; u >= 0; --u)
            restPositions.removeAt(rest.unread.at(u).index);
    }
    // The ids of the rows read in stored order, for the saves that write changed rows alone.
    const qsizetype readTotal = total - setAside.size();
    QList<qsizetype> firstPositions = staged->firstPositions;
    const auto compacted = [&setAside](qsizetype position) {
        return position - qsizetype(std::lower_bound(setAside.cbegin(), setAside.cend(), position) - setAside.cbegin());
    };
    QStringList ids(readTotal); // sized exactly: kept by the row mirror for as long as the list
    for (qsizetype i = 0; i < firstPositions.size(); ++i) {
        firstPositions[i] = compacted(firstPositions.at(i));
        ids[firstPositions.at(i)] = staged->firstIds.at(i);
    }
    for (qsizetype i = 0; i < restPositions.size(); ++i)
        ids[compacted(restPositions.at(i))] = rest.records.at(i).id;
    if (!setAside.isEmpty())
        keepElementsSetAside(staged->key, staged->owner, joinedElements(staged->rows, setAside), unread.errors,
                             unread.damaged, QStringLiteral("跳过无法解析的事项："), QStringLiteral("事项"));
    noteItemRowIdsLoaded(staged->key, staged->rows, std::move(hashes), std::move(ids), staged->revision, setAside);
    co_return RestItems{readTotal, std::move(firstPositions), staged->firstIds, std::move(rest.records)};
}
