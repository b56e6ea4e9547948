// Load-and-kill check of the local service, run by hand (not by ctest):
//
//   service_storm [--service PATH] [--clients 50] [--accounts 10] [--seconds 60] [--kill-seconds 20]
//                 [--think-ms 250]
//
// Starts plindo-service over a fresh data folder, signs in `accounts` phone accounts (each with a shared
// list and a check-in circle, joined by the next account) and lets `clients` devices (several per account)
// push new and changed records and pull each other's, add and tick shared tasks and check in for
// `seconds`, timing every request. Then a second storm, in which the service is killed with SIGKILL halfway and
// started again over the same folder; devices keep retrying through the outage. At the end every record
// the service acknowledged is looked for in a full pull of its account: present exactly once, never older
// than acknowledged; and every shared task it created in a full pull of its list, once, ticked when the
// tick was answered.
#include "device.h"
#include "service_process.h"
#include "storm_report.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTextStream>
#include <memory>
#include <qcoro/qcorotimer.h>

namespace {

QCoro::Task<int> run(const QCommandLineParser& args)
{
    QTextStream out(stdout);
    const int clientCount = args.value(QStringLiteral("clients")).toInt();
    const int accountCount = args.value(QStringLiteral("accounts")).toInt();
    const int seconds = args.value(QStringLiteral("seconds")).toInt();
    const int killSeconds = args.value(QStringLiteral("kill-seconds")).toInt();
    const std::chrono::milliseconds think(args.value(QStringLiteral("think-ms")).toInt());
    QTemporaryDir data;
    ServiceProcess service(args.value(QStringLiteral("service")), data.path());
    if (!co_await service.start()) {
        out << "service did not start: " << service.lastError() << Qt::endl;
        co_return 2;
    }
    out << "service at " << service.baseUrl() << ", data in " << data.path() << Qt::endl;

    QList<Account> accounts;
    for (int i = 0; i < accountCount; ++i) {
        const QString phone = QStringLiteral("1390000%1").arg(i, 4, 10, QLatin1Char('0'));
        const auto account = co_await signInByPhone(service, phone);
        if (!account) {
            out << "could not sign in " << phone << Qt::endl;
            co_return 2;
        }
        accounts.append(*account);
    }
    const QList<Team> teams = co_await formTeams(service.baseUrl(), accounts);
    for (const Team& team : teams) {
        if (team.listId.isEmpty() || team.goalId.isEmpty()) {
            out << "could not set up the shared lists and circles" << Qt::endl;
            co_return 2;
        }
    }
    std::vector<std::unique_ptr<Device>> devices;
    for (int i = 0; i < clientCount; ++i) {
        const int account = i % accountCount;
        devices.push_back(std::make_unique<Device>(i, service.baseUrl(), accounts[account], think));
        // Every other round of devices writes to the list and circle its account joined, the rest to its own.
        devices.back()->joinTeam(teams[(i / accountCount) % 2 == 0 ? account : (account + 1) % accountCount]);
    }

    // The steady storm: every request must succeed.
    StormReport steady;
    {
        std::vector<QCoro::Task<>> running;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        for (auto& device : devices) {
            running.push_back(device->storm(deadline, steady));
        }
        for (auto& task : running) {
            co_await task;
        }
    }
    steady.print(out, QStringLiteral("steady storm, %1 clients, %2 s").arg(clientCount).arg(seconds));

    // The storm with a SIGKILL halfway: failures while the service is down are expected and retried.
    StormReport killed;
    {
        std::vector<QCoro::Task<>> running;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(killSeconds);
        for (auto& device : devices) {
            running.push_back(device->storm(deadline, killed));
        }
        co_await QCoro::sleepFor(std::chrono::milliseconds(killSeconds * 500));
        qint64 before = 0;
        for (const auto& device : devices) {
            before += device->acknowledged().size();
        }
        service.kill();
        out << "SIGKILL after " << killSeconds / 2 << " s with " << before << " records acknowledged" << Qt::endl;
        co_await QCoro::sleepFor(std::chrono::milliseconds(500));
        if (!co_await service.start()) {
            out << "service did not restart: " << service.lastError() << Qt::endl;
            co_return 2;
        }
        for (auto& task : running) {
            co_await task;
        }
    }
    killed.print(out, QStringLiteral("storm with a kill, %1 clients, %2 s").arg(clientCount).arg(killSeconds));

    const Verification check = co_await verifyAcknowledged(service.baseUrl(), accounts, devices);
    out << "acknowledged records: " << check.acknowledged << ", found once: " << check.foundOnce
        << ", missing: " << check.missing << ", duplicated: " << check.duplicated << ", older than acknowledged: "
        << check.older << Qt::endl;
    const SharedVerification shared = co_await verifySharedTasks(service.baseUrl(), teams, devices);
    out << "shared tasks created: " << shared.created << ", found once: " << shared.foundOnce
        << ", missing: " << shared.missing << ", duplicated: " << shared.duplicated
        << ", ticked but not done: " << shared.notDone << Qt::endl;
    const bool ok = steady.errors == 0 && steady.sharedRefused == 0 && steady.checkinsRefused == 0 &&
                    steady.percentile(99) < 200 && check.ok() && shared.ok();
    out << (ok ? "PASS" : "FAIL") << Qt::endl;
    service.stop();
    co_return ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Load-and-kill check of plindo-service."));
    parser.addHelpOption();
    parser.addOptions({
        {QStringLiteral("service"), QStringLiteral("The plindo-service program."), QStringLiteral("path"),
         QCoreApplication::applicationDirPath() + QStringLiteral("/../../service/plindo-service")},
        {QStringLiteral("clients"), QStringLiteral("Devices storming at once."), QStringLiteral("n"),
         QStringLiteral("50")},
        {QStringLiteral("accounts"), QStringLiteral("Accounts the devices share."), QStringLiteral("n"),
         QStringLiteral("10")},
        {QStringLiteral("seconds"), QStringLiteral("Length of the steady storm."), QStringLiteral("s"),
         QStringLiteral("60")},
        {QStringLiteral("kill-seconds"), QStringLiteral("Length of the storm with a kill halfway."),
         QStringLiteral("s"), QStringLiteral("20")},
        {QStringLiteral("think-ms"), QStringLiteral("Mean pause of a device between its sync rounds."),
         QStringLiteral("ms"), QStringLiteral("250")},
    });
    parser.process(app);
    return QCoro::waitFor(run(parser));
}
