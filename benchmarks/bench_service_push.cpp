// The local service taking pushes: batches of 100 new item records sent over HTTP to the service on its own
// thread, four requests in flight as several devices would, each record checked, stored and acknowledged.
// Reported as records per second (target: at least 60,000).
#include "sample_items.h"
#include "service_thread.h"

#include "sync/sync_record.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <QEventLoop>
#include <functional>

namespace {

constexpr int kBatchRecords = 100;
constexpr int kBatchesPerRound = 100;
constexpr int kInFlight = 4;

struct Setup {
    QTemporaryDir dir;
    ServiceThread thread{dir.path()};
    ServiceThread::Account account = thread.registerPhoneAccount(QStringLiteral("13900001234"));
    QList<Item> items = sampleItems(kBatchRecords * kBatchesPerRound);
    QNetworkAccessManager network;
    int round = 0;
};

std::unique_ptr<Setup>& setup()
{
    static std::unique_ptr<Setup> made;
    if (!made)
        made = std::make_unique<Setup>();
    return made;
}

// One round's request bodies: every record new to the service.
QList<QByteArray> roundBodies(Setup& s)
{
    const QString prefix = QStringLiteral("r%1-").arg(++s.round);
    QList<QByteArray> bodies;
    for (int batch = 0; batch < kBatchesPerRound; ++batch) {
        QByteArray body("{\"records\":[");
        for (int i = 0; i < kBatchRecords; ++i) {
            const Item& item = s.items.at(batch * kBatchRecords + i);
            const SyncRecord record(prefix + item.id, SyncEntity::Item, item.toJson(), item.updatedAt,
                                    item.deletedAt.has_value());
            if (i > 0)
                body.append(',');
            body.append(record.toJson());
        }
        body.append("]}");
        bodies.append(body);
    }
    return bodies;
}

// Sends every body with a few requests in flight; false when a reply was not a success.
bool sendAll(Setup& s, const QList<QByteArray>& bodies)
{
    QNetworkRequest request(QUrl(s.thread.baseUrl() + QStringLiteral("/sync/push")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setRawHeader("Authorization", "Bearer " + s.account.token.toUtf8());
    qsizetype next = 0;
    int running = 0;
    bool ok = true;
    QEventLoop loop;
    std::function<void()> sendNext = [&] {
        while (running < kInFlight && next < bodies.size()) {
            QNetworkReply* reply = s.network.post(request, bodies.at(next++));
            ++running;
            QObject::connect(reply, &QNetworkReply::finished, &loop, [&, reply] {
                const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                ok = ok && status == 200 && !reply->readAll().contains("\"rejected\":[{");
                reply->deleteLater();
                --running;
                sendNext();
                if (running == 0)
                    loop.quit();
            });
        }
    };
    sendNext();
    if (running > 0)
        loop.exec();
    return ok;
}

void BM_ServicePush100RecordBatches(benchmark::State& state)
{
    Setup& s = *setup();
    for (auto _ : state) {
        state.PauseTiming();
        const QList<QByteArray> bodies = roundBodies(s);
        state.ResumeTiming();
        if (!sendAll(s, bodies)) {
            state.SkipWithError("a push was refused");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kBatchRecords * kBatchesPerRound);
}
BENCHMARK(BM_ServicePush100RecordBatches)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    setup().reset();
    return 0;
}
