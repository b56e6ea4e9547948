#include "fake_clock.h"
#include "fakes/task_result.h"
#include "services/storage/json_worker.h"
#include "sync_harness.h"
#include "test_registry.h"
#include "utils/wire_limits.h"

#include <QTest>

namespace {

const QString kPullSyncReplyLimits = QStringLiteral("/sync/pull");
const QString kPushSyncReplyLimits = QStringLiteral("/sync/push");

SyncRecord itemSyncReplyLimits(const QString& id, const QString& note = {})
{
    return SyncRecord(id, SyncEntity::Item, QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("note"), note}},
                      FakeClock::at(2024, 5, 1, 18), false);
}

// A reply the client would read without complaint, but for its size.
QByteArray paddedPage(qsizetype padding)
{
    return R"({"records":[],"cursor":3,"hasMore":false,"pad":")" + QByteArray(padding, 'x') + "\"}";
}

} // namespace

// How the sync client copes with large replies and large pushes.
class TstSyncReplyLimits : public QObject {
    Q_OBJECT
private slots:
    // A reply past the limit is cut off unread and fails as a body that is not JSON would, at once.
    void replyPastTheLimitFailsWithoutRetry()
    {
        SyncHarness h;
        h.source.setReplyLimit(64 * 1024);
        h.inject(kPullSyncReplyLimits, 1, InjectedFault::reply(200, paddedPage(60 * 1024)));
        QVERIFY(runTask(h.source.pull(std::nullopt, h.account.token)).ok());

        h.inject(kPullSyncReplyLimits, 1, InjectedFault::reply(200, paddedPage(200 * 1024)));
        QCOMPARE(runTask(h.source.pull(std::nullopt, h.account.token)).error, QStringLiteral("同步失败（200）"));
        QCOMPARE(h.requests(kPullSyncReplyLimits).size(), 2);

        h.inject(kPushSyncReplyLimits, 1, InjectedFault::reply(200, paddedPage(200 * 1024)));
        QCOMPARE(runTask(h.source.push({itemSyncReplyLimits(QStringLiteral("a"))}, h.account.token)).error,
                 QStringLiteral("同步失败（200）"));
    }

    // A page this large is read on a worker; what it holds, and how it fails, stay the same.
    void largePagesAreReadOnAWorker()
    {
        SyncHarness h;
        QList<SyncRecord> records;
        for (int i = 0; i < 400; ++i) {
            records.append(itemSyncReplyLimits(QStringLiteral("i%1").arg(i), QString(200, u'记')));
        }
        QVERIFY(runTask(h.source.push(records, h.account.token)).ok());
        const int before = JsonWorker::backgroundJobs();
        const auto page = runTask(h.source.pull(std::nullopt, h.account.token));
        QVERIFY(page.ok());
        QCOMPARE(JsonWorker::backgroundJobs(), before + 1);
        QCOMPARE(page.value->records.size(), 400);
        QCOMPARE(page.value->records.last().key(), QStringLiteral("item:i399"));
        QVERIFY(h.source.clockDrift().has_value());

        h.inject(kPullSyncReplyLimits, 1, InjectedFault::reply(200, "<html>" + QByteArray(100 * 1024, 'x') + "</html>"));
        QCOMPARE(runTask(h.source.pull(std::nullopt, h.account.token)).error, QStringLiteral("同步失败（200）"));
        h.inject(kPullSyncReplyLimits, 1, InjectedFault::reply(401, paddedPage(100 * 1024)));
        QCOMPARE(runTask(h.source.pull(std::nullopt, h.account.token)).error, QStringLiteral("登录已失效，请重新登录"));
        QCOMPARE(h.refreshCalls, 1);
    }

    // Large records make a push chunk end before its 500th record, so that no request outgrows the
    // service's limit.
    void pushChunksEndByBytesToo()
    {
        SyncHarness h;
        const int count = 50;
        QList<SyncRecord> records;
        for (int i = 0; i < count; ++i) {
            records.append(itemSyncReplyLimits(QStringLiteral("big%1").arg(i), QString(200 * 1024, u'x')));
        }
        // Ten megabytes through a sanitized client and service: on a loaded machine an attempt can outlast
        // the normal 15 s, and this test is about where chunks end, not about how long they take.
        h.source.setAttemptTimeout(std::chrono::minutes(2));
        const auto pushed = runTask(h.source.push(records, h.account.token));
        QVERIFY2(pushed.ok(), qPrintable(pushed.error.value_or(QString())));
        QCOMPARE(pushed.value->accepted.size(), count);
        const auto chunks = h.requests(kPushSyncReplyLimits);
        QCOMPARE(chunks.size(), 2);
        QVERIFY(chunks.first().body.size() >= WireLimits::kPushChunkBytes);
        QVERIFY(chunks.first().body.size() < WireLimits::kPushChunkBytes + 300 * 1024);
        QCOMPARE(h.sentRecords(kPushSyncReplyLimits).first().size() + h.sentRecords(kPushSyncReplyLimits).last().size(), count);
    }
};

PLINDO_TEST(TstSyncReplyLimits)
#include "tst_sync_reply_limits.moc"
