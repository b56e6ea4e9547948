/*
 * Splits an index range into adjoining, nearly equal pieces and blocks the calling thread until
 * the pool has worked through them.
 */
#include "pooled_runs.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>
#include <utility>
#include <vector>

void inPooledRuns(qsizetype count, const std::function<void(qsizetype, qsizetype)>& work)
{
    const qsizetype runs = qMax(1, QThreadPool::globalInstance()->maxThreadCount()) * 4;
    std::vector<std::pair<qsizetype, qsizetype>> ranges;
    // With fewer items than runs some ranges are empty, so work must accept begin == end.
    for (qsizetype i = 0; i < runs; ++i)
        ranges.emplace_back(count * i / runs, count * (i + 1) / runs);
    QtConcurrent::blockingMap(ranges,
                              [&work](const std::pair<qsizetype, qsizetype>& range) { work(range.first, range.second); });
}
