#pragma once

#include "models/shared_list.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QList>
#include <QMap>
#include <QString>
#include <qcoro/qcorotask.h>

// What the shared-list state keeps of one owner: the lists, each cached list's tasks by id, the seq up to
// which each list is known, names of people seen in pulls, the list limit and the last good refresh.
struct SharedListCache {
    QList<SharedList> lists;
    QMap<QString, QMap<QString, SharedTask>> tasks; // a list with an entry here counts as cached
    QMap<QString, qint64> seqs;
    QHash<QString, QString> people;
    int maxLists = 5;
    OptDateTime syncedAt;
};

// The cache object's text: "lists", "tasks", "seqs", "people", "maxLists" and, when set, "syncedAt" (ms
// since the epoch), in that order.
QString encodeSharedCache(const SharedListCache& cache);

// Reads a decoded cache into `into` in key order. On a failure (not an object, a record of the wrong type)
// it empties lists, tasks and seqs, keeps what else was read, and returns the reason.
std::optional<QString> readSharedCache(const QJsonDocument& document, SharedListCache& into);

struct SharedCacheRead {
    SharedListCache data;
    std::optional<QString> failure; // set: nothing of the cache counts
};

// The same read from the stored text, with each list's tasks read on pool threads; a text not of the
// shape encodeSharedCache writes is decoded whole. The result is the same either way.
QCoro::Task<SharedCacheRead> readSharedCacheText(QString text);

QString encodeSharedQueue(const QList<SharedPendingDone>& queue);
// Object elements become ticks, those without a task id are dropped; throws FormatException when the
// document is not an array or an element has a value of the wrong type.
QList<SharedPendingDone> readSharedQueue(const QJsonDocument& document);
