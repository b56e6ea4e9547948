// A full first pull of 100,000 records from the local service: the requests, the replies parsed into
// records, the engine's decisions and the records applied to an in-memory store. Target: under 2 s.
#include "local_service.h"
#include "sync/api_remote_data_source.h"
#include "sync/sync_engine.h"
#include "utils/date_time.h"

#include <QCoreApplication>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <qcoro/qcoronetworkreply.h>

namespace {

constexpr int kRecordCount = 100'000;

struct Setup {
    QTemporaryDir dir;
    std::unique_ptr<LocalService> service;
    QString token;
};

QCoro::Task<QString> registerAccount(const QString& baseUrl)
{
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(baseUrl + QStringLiteral("/auth/register")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    std::unique_ptr<QNetworkReply> reply(
        network.post(request, R"({"email":"bench@example.com","password":"secret-1"})"));
    co_await qCoro(reply.get()).waitForFinished();
    co_return QJsonDocument::fromJson(reply->readAll()).object().value(QStringLiteral("token")).toString();
}

QList<SyncRecord> sampleItems()
{
    QList<SyncRecord> records;
    records.reserve(kRecordCount);
    const DateTime base = DateTime::local(QDate(2024, 5, 1), QTime(9, 0));
    for (int i = 0; i < kRecordCount; ++i) {
        const QString id = QStringLiteral("00000000-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0'));
        const DateTime at = base.addSecs(i);
        const QJsonObject data{{QStringLiteral("id"), id},
                               {QStringLiteral("title"), QStringLiteral("整理第 %1 份会议纪要").arg(i)},
                               {QStringLiteral("note"), QStringLiteral("带上上周的数据，和小王核对一下")},
                               {QStringLiteral("quadrant"), QStringLiteral("importantNotUrgent")},
                               {QStringLiteral("status"), QStringLiteral("todo")},
                               {QStringLiteral("deadline"), at.addDays(3).toIsoString()},
                               {QStringLiteral("order"), i % 50},
                               {QStringLiteral("tags"), QJsonArray{QStringLiteral("工作")}},
                               {QStringLiteral("createdAt"), at.toIsoString()},
                               {QStringLiteral("updatedAt"), at.toIsoString()}};
        records.append(SyncRecord(id, SyncEntity::Item, data, at, false));
    }
    return records;
}

Setup& setup()
{
    static Setup s = [] {
        Setup made;
        made.service = std::make_unique<LocalService>(LocalService::Options{made.dir.path(), PasswordHashCost::Fast});
        if (!made.service->start()) {
            std::fprintf(stderr, "local service did not start\n");
            std::exit(1);
        }
        made.token = QCoro::waitFor(registerAccount(made.service->baseUrl()));
        ApiRemoteDataSource source([]() -> QCoro::Task<bool> { co_return false; }, [] { return AccessToken(); },
                                   made.service->baseUrl());
        QCoro::waitFor(source.push(sampleItems(), made.token));
        return made;
    }();
    return s;
}

void BM_FullPull100k(benchmark::State& state)
{
    Setup& s = setup();
    const QString token = s.token;
    ApiRemoteDataSource source([]() -> QCoro::Task<bool> { co_return false; }, [token] { return AccessToken(token); },
                               s.service->baseUrl());
    SyncEngine engine(source);
    for (auto _ : state) {
        QHash<QString, SyncRecord> applied;
        const auto lookup = [&applied](SyncEntity entity, const QString& id) -> std::optional<SyncRecord> {
            const auto found = applied.constFind(syncEntityName(entity) + u':' + id);
            return found == applied.cend() ? std::nullopt : std::optional(*found);
        };
        const SyncResult result = QCoro::waitFor(engine.sync(std::nullopt, {}, lookup));
        for (const SyncRecord& record : result.toApply) {
            applied.insert(record.key(), record);
        }
        if (applied.size() != kRecordCount) {
            state.SkipWithError("not every record arrived");
            break;
        }
        benchmark::DoNotOptimize(applied);
    }
    state.counters["records"] = kRecordCount;
}
BENCHMARK(BM_FullPull100k)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
