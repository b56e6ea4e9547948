#pragma once

#include "models/item.h"
#include "prefs_store.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QStringList>

// The item records of a row list read one stored row at a time on the pool threads, so that a row that
// cannot be read (a damaged text, or a record this build cannot take) costs that row alone.
struct ItemRowsRead {
    QList<Item> records;     // of the rows read, in stored order
    QList<qsizetype> unread; // the stored positions of the rows that gave no record, ascending
    QStringList errors;      // why the reader refused them (elements that are not objects say nothing)
    bool damaged = false;    // one of them is not even JSON text
};

QCoro::Task<ItemRowsRead> readItemRows(StoredListRows rows);
