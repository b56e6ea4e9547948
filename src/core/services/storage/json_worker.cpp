/*
 * Turns JSON lists into text and text into documents, inline or on a pool thread depending on
 * size. tryDecode reports a parse failure as a value, and unwrap turns that value into a
 * StorageError on the awaiting side, so inline and background decoding fail in the same way. Both
 * background paths raise one process-wide counter before they start their job.
 */
#include "json_worker.h"

#include "storage_error.h"

#include <QAtomicInt>
#include <QCoro/QCoroFuture>
#include <QJsonParseError>
#include <QtConcurrent/QtConcurrentRun>
#include <variant>

namespace {
// Relaxed order is enough for this counter, since it guards no other data.
QAtomicInt g_backgroundJobs;

using DecodeOutcome = std::variant<QJsonDocument, QString>; // the document, or the parser's message

DecodeOutcome tryDecode(const QString& text)
{
    QJsonParseError error{};
    QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        return QStringLiteral("%1（位置 %2）").arg(error.errorString()).arg(error.offset);
    return doc;
}

QJsonDocument unwrap(DecodeOutcome outcome)
{
    if (auto* message = std::get_if<QString>(&outcome))
        throw StorageError(*message);
    return std::get<QJsonDocument>(std::move(outcome));
}
} // namespace

namespace JsonWorker {

QString encodeNow(const QJsonArray& list)
{
    return QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact));
}

QJsonDocument decodeNow(const QString& text)
{
    return unwrap(tryDecode(text));
}

QCoro::Task<QString> encodeList(QJsonArray list)
{
    if (list.size() < kBackgroundEncodeRecords)
        co_return encodeNow(list);
    g_backgroundJobs.fetchAndAddRelaxed(1);
    // The future is named: g++ 12 destroys a temporary lambda inside a co_await expression twice.
    QFuture<QString> job = QtConcurrent::run([list = std::move(list)] { return encodeNow(list); });
    QString text = co_await job;
    co_return text;
}

QCoro::Task<QJsonDocument> decode(QString text)
{
    // The size counts UTF-16 units: a text of 65535 is decoded here, one of 65536 goes to the
    // pool.
    if (text.size() < kBackgroundDecodeChars)
        co_return decodeNow(text);
    g_backgroundJobs.fetchAndAddRelaxed(1);
    QFuture<DecodeOutcome> job = QtConcurrent::run([text = std::move(text)] { return tryDecode(text); });
    DecodeOutcome outcome = co_await job;
    co_return unwrap(std::move(outcome));
}

void countBackgroundJob()
{
    g_backgroundJobs.fetchAndAddRelaxed(1);
}

int backgroundJobs()
{
    return g_backgroundJobs.loadRelaxed();
}

} // namespace JsonWorker
