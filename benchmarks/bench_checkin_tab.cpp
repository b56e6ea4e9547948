// The check-in tab after one check-in: 100 goals of the signed-in account on the local service (its own thread,
// so replies come as from the service process), 20 of them circles of 10 members, held by the real check-in
// state and shown by the real tab offscreen. Each iteration checks one personal goal in through the state (a
// real request) and measures only what the tab does with the state's change notifications: choosing the
// sections, updating the cards and placing them, and the layout pass that follows. Target: 16 ms (Release, on a
// loaded 8-core machine: 2.4 ms; 21 ms before the cards' texts stopped asking for height-for-width).
#include "bench_main.h"
#include "checkins/tab/checkin_screen.h"
#include "service_thread.h"
#include "services/checkin_api.h"
#include "services/storage/in_memory_secure_store.h"
#include "services/storage/sqlite_prefs_store.h"
#include "services/storage/storage_service.h"
#include "state/app_state.h"
#include "state/checkin_state.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int kGoals = 100;
constexpr int kCircles = 20;
constexpr int kCircleSize = 10;

QJsonObject send(QNetworkAccessManager& network, const QString& url, const QJsonObject& body, const QString& token)
{
    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    std::unique_ptr<QNetworkReply> reply(network.post(request, QJsonDocument(body).toJson()));
    QCoro::waitFor(qCoro(reply.get()).waitForFinished());
    return QJsonDocument::fromJson(reply->readAll()).object();
}

struct TabWorld {
    QTemporaryDir dir;
    ServiceThread service{dir.filePath(QStringLiteral("service"))};
    QNetworkAccessManager network;
    ServiceThread::Account me = service.registerPhoneAccount(QStringLiteral("13900000000"));
    QList<ServiceThread::Account> partners;
    std::unique_ptr<SqlitePrefsStore> prefs = SqlitePrefsStore::open(dir.filePath(QStringLiteral("prefs.sqlite")));
    InMemorySecureStore secure;
    StorageService storage{*prefs, secure};
    CheckinApi api{service.baseUrl(), [this] { return std::optional<QString>(me.token); }};
    CheckinState state{api, storage};
    AppState app{storage};
    QStringList personal;
    std::unique_ptr<CheckinScreen> screen;
    QElapsedTimer clock;
    qint64 spentNs = 0;
    qint64 rebuildNs = 0; // of which the tab's own handler, before the layout pass
    int notifications = 0;

    TabWorld()
    {
        for (int p = 1; p < kCircleSize; ++p)
            partners.append(service.registerPhoneAccount(QStringLiteral("139000000%1").arg(p, 2, 10, QLatin1Char('0'))));
        const QString base = service.baseUrl();
        for (int g = 0; g < kGoals; ++g) {
            const bool circle = g < kCircles;
            QJsonObject body{{QStringLiteral("title"), QStringLiteral("目标 %1").arg(g)},
                             {QStringLiteral("icon"), g % 3 ? QStringLiteral("🏃") : QString()},
                             {QStringLiteral("colorValue"), 0},
                             {QStringLiteral("freqType"), QStringLiteral("daily")},
                             {QStringLiteral("weekdays"), QJsonArray()},
                             {QStringLiteral("shared"), circle}};
            const QJsonObject goal =
                send(network, base + QStringLiteral("/checkin/create"), body, me.token).value(QStringLiteral("goal")).toObject();
            const QString id = goal.value(QStringLiteral("id")).toString();
            if (!circle) {
                personal.append(id);
                continue;
            }
            const QString code = goal.value(QStringLiteral("inviteCode")).toString();
            for (int p = 0; p < partners.size(); ++p) {
                send(network, base + QStringLiteral("/checkin/join"), {{QStringLiteral("inviteCode"), code}},
                     partners[p].token);
                if (p % 2 == 0)
                    send(network, base + QStringLiteral("/checkin/check"), {{QStringLiteral("goalId"), id}},
                         partners[p].token);
            }
        }
        QCoro::waitFor(state.bindOwner(me.userId));
        QCoro::waitFor(state.refresh());
        if (state.goals().size() != kGoals) {
            std::fprintf(stderr, "expected %d goals, got %d\n", kGoals, int(state.goals().size()));
            std::exit(1);
        }
        app.setCheckinCelebration(CheckinCelebrationLevel::none);
        // Bracket the tab's own handler: one slot before it, one after it (slots run in connection order).
        QObject::connect(&state, &CheckinState::changed, [this] { clock.start(); });
        CheckinScreen::Deps deps;
        deps.checkins = &state;
        deps.app = &app;
        deps.userId = [this] { return me.userId; };
        screen = std::make_unique<CheckinScreen>(std::move(deps));
        QObject::connect(&state, &CheckinState::changed, [this] {
            rebuildNs += clock.nsecsElapsed();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            spentNs += clock.nsecsElapsed();
            ++notifications;
        });
        screen->resize(900, 800);
        screen->show();
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
    }
};

void BM_CheckinTabAfterOneCheck(benchmark::State& s)
{
    TabWorld world;
    int next = 0;
    for (auto _ : s) {
        const QString id = world.personal.at(next++ % world.personal.size());
        world.spentNs = 0;
        QCoro::waitFor(world.state.check(id));
        s.SetIterationTime(double(world.spentNs) / 1e9);
        s.PauseTiming();
        QCoro::waitFor(world.state.uncheck(id));
        s.ResumeTiming();
    }
    s.counters["cards"] = double(world.state.goals().size());
    s.counters["handler_ms"] = benchmark::Counter(double(world.rebuildNs) / 1e6 / double(s.iterations() * 2));
    s.counters["notifications"] = benchmark::Counter(double(world.notifications) / double(s.iterations() * 2));
}
BENCHMARK(BM_CheckinTabAfterOneCheck)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(40);

} // namespace

int main(int argc, char** argv)
{
    return runBenchmarksIn<QApplication>(argc, argv);
}
