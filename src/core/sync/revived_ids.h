#pragma once

#include "utils/date_time.h"

#include <QHash>
#include <QString>
#include <QStringList>

// How many times a revived id may itself turn out purged before the search gives up on the chain.
constexpr int kMaxRevivalHops = 8;

// The id a purged record lives on under when a live copy of it is kept: derived from its key alone, so that
// every device and every pass arrives at the same one, and a second restore of the same record meets its
// first revival instead of making another copy. An id the service reports purged too (`purgedAt`, by key)
// is passed over. `prefix` is the entity name and a colon.
QString revivedIdOf(const QString& prefix, const QString& id, const QHash<QString, DateTime>& purgedAt);

// Every key the record of `key` ("<entity>:<id>") may come to live on under through revivals, in order:
// what bringing that record back brings back too.
QStringList revivedKeysOf(const QString& key);
