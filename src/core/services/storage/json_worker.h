#pragma once

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QString>

// JSON coding for stored record lists. Long work runs on a pool thread that receives its own copy of
// the input and touches no store; short work stays on the calling thread.
namespace JsonWorker {
inline constexpr qsizetype kBackgroundEncodeRecords = 200;
inline constexpr qsizetype kBackgroundDecodeChars = 65536; // UTF-16 code units

// The list as compact JSON text; lists of kBackgroundEncodeRecords elements or more are encoded on a worker.
QCoro::Task<QString> encodeList(QJsonArray list);

// The decoded document; texts of kBackgroundDecodeChars or more are decoded on a worker. Fails with
// StorageError carrying the parser's message when the text is not JSON.
QCoro::Task<QJsonDocument> decode(QString text);

// The same coding done inline, whatever the size.
QString encodeNow(const QJsonArray& list);
QJsonDocument decodeNow(const QString& text);

// How many codings have run on a worker in this process.
int backgroundJobs();
void countBackgroundJob();
} // namespace JsonWorker
