#pragma once

#include "models/item.h"
#include "prefs_store.h"
#include "record_list_codec.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QStringList>
#include <optional>
#include <type_traits>

// The records of a stored list read one element at a time, so that an element that cannot be read (a
// damaged text, or a record this build cannot take) costs that element alone.
template <typename R> struct ListRowsRead {
    QList<R> records;        // of the elements read, in stored order
    QList<qsizetype> unread; // the stored positions of the elements that gave no record, ascending
    QStringList errors;      // why the reader refused them (elements that are not objects say nothing)
    bool damaged = false;    // one of them is not even JSON text
};
using ItemRowsRead = ListRowsRead<Item>;

// The item list on the pool threads, side by side.
QCoro::Task<ItemRowsRead> readItemRows(StoredListRows rows);

// A list kept as one text, cut into its elements (no row slots); none when the text is not one array.
std::optional<StoredListRows> elementRowsOf(const QByteArray& text);

template <typename R> ListRowsRead<R> readListRowsNow(const StoredListRows& rows)
{
    const DateTime::ZoneHold zone;
    TextBlocks blocks;
    ListRowsRead<R> read;
    for (qsizetype i = 0; i < rows.spans.size(); ++i) {
        const auto [from, to] = rows.spans.at(i);
        RecordListCodec::detail::ElementFault fault;
        std::optional<R> record = RecordListCodec::detail::readElement<R>(rows.text.constData() + from,
                                                                          rows.text.constData() + to, blocks, fault);
        if (record) {
            read.records.append(std::move(*record));
            continue;
        }
        read.unread.append(i);
        if (!fault.error.isEmpty())
            read.errors.append(fault.error);
        read.damaged = read.damaged || fault.damaged;
    }
    return read;
}

// Items go through their own reading; the other lists are short and read here.
template <typename R> QCoro::Task<ListRowsRead<R>> readListRows(StoredListRows rows)
{
    if constexpr (std::is_same_v<R, Item>) {
        auto reading = readItemRows(std::move(rows));
        ListRowsRead<R> read = co_await std::move(reading);
        co_return read;
    } else {
        co_return readListRowsNow<R>(rows);
    }
}
