#include "services/platform/single_instance.h"
#include "test_registry.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// A running instance and a later launch in one process: the lock file knows its holder by process id, so
// a second claim from here counts as another launch.
struct TwoLaunches {
    QTemporaryDir runtime;
    SingleInstance first{runtime.filePath(QStringLiteral("norvane"))};
    SingleInstance later{runtime.filePath(QStringLiteral("norvane"))};
};

// A launch that finds the instance's lock held by another (an instance quitting, hung or without a socket).
struct LaunchBehindAHeldLock {
    QTemporaryDir runtime;
    SingleInstance launch{runtime.filePath(QStringLiteral("norvane"))};
    QLockFile held{launch.lockPath()};
    bool holding = QDir().mkdir(runtime.filePath(QStringLiteral("norvane"))) && held.tryLock(0);
};

// One environment variable set (or, with a null value, unset) for the life of a test.
struct EnvironmentValue {
    const char* name;
    std::optional<QByteArray> saved;
    EnvironmentValue(const char* variable, const QByteArray& value)
        : name(variable), saved(qEnvironmentVariableIsSet(variable) ? std::optional(qgetenv(variable)) : std::nullopt)
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~EnvironmentValue() { saved ? qputenv(name, *saved) : qunsetenv(name); }
    Q_DISABLE_COPY_MOVE(EnvironmentValue)
};

// Sends raw bytes as a later launch would after the greeting; gives the running instance's reports.
QStringList sendRaw(SingleInstance& running, const QByteArray& bytes)
{
    QSignalSpy activated(&running, &SingleInstance::activated);
    QLocalSocket socket;
    socket.connectToServer(running.socketPath());
    if (!socket.waitForConnected(1000) || !socket.waitForReadyRead(1000) || socket.readAll() != "norvane\n")
        return {QStringLiteral("<no greeting>")};
    socket.write(bytes);
    socket.waitForBytesWritten(1000);
    // The running instance either reports the line or closes the connection without it.
    if (socket.state() == QLocalSocket::ConnectedState)
        socket.waitForDisconnected(3000);
    activated.wait(300);
    QStringList links;
    for (const QList<QVariant>& args : activated)
        links << args.at(0).toString();
    return links;
}

} // namespace

class TstSingleInstance : public QObject {
    Q_OBJECT
private slots:
    void aLaterLaunchHandsItsLinkToTheRunningInstance()
    {
        TwoLaunches t;
        QCOMPARE(t.first.claim(), SingleInstance::Claim::primary);
        QVERIFY(t.first.listen());
        QCOMPARE(t.later.claim(), SingleInstance::Claim::secondary);

        QSignalSpy activated(&t.first, &SingleInstance::activated);
        const QString link = QStringLiteral("tavrel://shared?code=AB12CD34&title=周末采购");
        QCOMPARE(t.later.handOver(link), SingleInstance::HandOver::delivered);
        QVERIFY(activated.wait(2000));
        QCOMPARE(activated.constFirst().at(0).toString(), link);

        // Without a link the running window is still brought forward: an empty line.
        QCOMPARE(t.later.handOver(QString()), SingleInstance::HandOver::delivered);
        QVERIFY(activated.wait(2000));
        QCOMPARE(activated.at(1).at(0).toString(), QString());
    }

    void aLinkThatCannotTravelAsOneLineOnlyBringsTheWindowForward_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addRow("longer than 8 KiB") << QStringLiteral("tavrel://moments?x=") + QString(8200, u'a');
        QTest::addRow("line break") << QStringLiteral("tavrel://moments\ntavrel://checkin?code=EVIL2345");
    }
    void aLinkThatCannotTravelAsOneLineOnlyBringsTheWindowForward()
    {
        QFETCH(QString, link);
        TwoLaunches t;
        QCOMPARE(t.first.claim(), SingleInstance::Claim::primary);
        QVERIFY(t.first.listen());
        QSignalSpy activated(&t.first, &SingleInstance::activated);
        QCOMPARE(t.later.handOver(link), SingleInstance::HandOver::delivered);
        QVERIFY(activated.wait(2000));
        QCOMPARE(activated.size(), 1);
        QCOMPARE(activated.constFirst().at(0).toString(), QString());
    }

    void theRunningInstanceReadsOneBoundedUtf8Line_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("reported");
        const QByteArray exact = "tavrel://moments?x=" + QByteArray(8192 - 19, 'a');
        QTest::addRow("8 KiB exactly") << exact + '\n' << QStringList{QString::fromLatin1(exact)};
        QTest::addRow("one byte more") << exact + "a\n" << QStringList{};
        QTest::addRow("much more, no line end") << QByteArray(64 * 1024, 'a') << QStringList{};
        QTest::addRow("not UTF-8") << QByteArray("tavrel://moments?x=\xff\xfe\n") << QStringList{};
        QTest::addRow("overlong UTF-8") << QByteArray("tavrel://moments?x=\xc0\xaf\n") << QStringList{};
        QTest::addRow("only the first line")
            << QByteArray("tavrel://today\ntavrel://checkin\n") << QStringList{QStringLiteral("tavrel://today")};
        QTest::addRow("Chinese") << QStringLiteral("tavrel://moments?t=纪念日\n").toUtf8()
                                 << QStringList{QStringLiteral("tavrel://moments?t=纪念日")};
    }
    void theRunningInstanceReadsOneBoundedUtf8Line()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, reported);
        TwoLaunches t;
        QCOMPARE(t.first.claim(), SingleInstance::Claim::primary);
        QVERIFY(t.first.listen());
        QCOMPARE(sendRaw(t.first, bytes), reported);
        // The instance keeps answering after a dropped line.
        QCOMPARE(sendRaw(t.first, "tavrel://focus\n"), QStringList{QStringLiteral("tavrel://focus")});
    }

    void theLockFolderAndSocketAreTheUsersAlone()
    {
        QTemporaryDir runtime;
        const QString folder = runtime.filePath(QStringLiteral("norvane"));
        QVERIFY(QDir().mkdir(folder));
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                  QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                                  QFile::ExeOther | QFile::WriteOther));
        SingleInstance instance(folder);
        QCOMPARE(instance.claim(), SingleInstance::Claim::primary);
        QVERIFY(instance.listen());
        struct stat folderStat {};
        QCOMPARE(::stat(QFile::encodeName(folder).constData(), &folderStat), 0);
        QCOMPARE(folderStat.st_mode & 0777, 0700u);
        struct stat socketStat {};
        QCOMPARE(::stat(QFile::encodeName(instance.socketPath()).constData(), &socketStat), 0);
        QVERIFY(S_ISSOCK(socketStat.st_mode));
        QCOMPARE(socketStat.st_mode & 0077, 0u);
        QVERIFY(instance.socketPath().contains(QString::number(::getuid())));
    }

    void aFolderThatIsNotOursIsNotUsed()
    {
        QTemporaryDir runtime;
        const QString elsewhere = runtime.filePath(QStringLiteral("elsewhere"));
        QVERIFY(QDir().mkdir(elsewhere));
        const QString planted = runtime.filePath(QStringLiteral("planted"));
        QVERIFY(QFile::link(elsewhere, planted));
        SingleInstance linked(planted);
        QCOMPARE(linked.claim(), SingleInstance::Claim::unavailable);
        QVERIFY(!QFileInfo::exists(elsewhere + QStringLiteral("/instance.lock")));

        if (::geteuid() != 0)
            return; // only root can hand a folder to another user here
        const QString foreign = runtime.filePath(QStringLiteral("foreign"));
        QVERIFY(QDir().mkdir(foreign));
        QCOMPARE(::chown(QFile::encodeName(foreign).constData(), 65534, 65534), 0);
        SingleInstance other(foreign);
        QCOMPARE(other.claim(), SingleInstance::Claim::unavailable);
    }

    // A session without XDG_RUNTIME_DIR whose shared fallback folder another user made first: the lock and
    // socket go to the program's data folder, and a later launch still reaches the running one.
    void withoutAPrivateRuntimeFolderTheDataFolderHoldsTheLock()
    {
        QTemporaryDir tmp;
        QTemporaryDir dataHome;
        const EnvironmentValue noRuntime("XDG_RUNTIME_DIR", QByteArray());
        const EnvironmentValue tmpDir("TMPDIR", QFile::encodeName(tmp.path()));
        const EnvironmentValue data("XDG_DATA_HOME", QFile::encodeName(dataHome.path()));
        QFile taken(
            tmp.filePath(QStringLiteral("runtime-") + QString::fromLocal8Bit(::getpwuid(::geteuid())->pw_name)));
        QVERIFY(taken.open(QIODevice::WriteOnly));
        QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation), QString());

        SingleInstance first;
        SingleInstance later;
        QCOMPARE(QFileInfo(first.directory()).path(),
                 QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
        QCOMPARE(first.claim(), SingleInstance::Claim::primary);
        QVERIFY(first.listen());
        QCOMPARE(later.claim(), SingleInstance::Claim::secondary);
        QSignalSpy activated(&first, &SingleInstance::activated);
        QCOMPARE(later.handOver(QStringLiteral("tavrel://today")), SingleInstance::HandOver::delivered);
        QVERIFY(activated.wait(2000));
        QCOMPARE(activated.constFirst().at(0).toString(), QStringLiteral("tavrel://today"));
    }

    // Once the window has closed the instance takes no link: a launch hears that it is quitting and keeps
    // its link. What was taken before is reported at once, ahead of the quit's own work.
    void aQuittingInstanceTakesNoMoreLinks()
    {
        TwoLaunches t;
        QCOMPARE(t.first.claim(), SingleInstance::Claim::primary);
        QVERIFY(t.first.listen());
        QCOMPARE(t.later.claim(), SingleInstance::Claim::secondary);
        QSignalSpy activated(&t.first, &SingleInstance::activated);
        QCOMPARE(t.later.handOver(QStringLiteral("tavrel://today")), SingleInstance::HandOver::delivered);

        t.first.stopTakingLinks();
        QCOMPARE(activated.size(), 1);
        QCOMPARE(activated.constFirst().at(0).toString(), QStringLiteral("tavrel://today"));
        QCOMPARE(t.later.handOver(QStringLiteral("tavrel://moments")), SingleInstance::HandOver::quitting);
        QCOMPARE(t.later.handOver(QString()), SingleInstance::HandOver::quitting);
        QVERIFY(!activated.wait(300));
        QCOMPARE(activated.size(), 1);
    }

    // A launch that met a quitting instance becomes the instance once the holder has let go, within the
    // wait; a holder that stays longer keeps it out.
    void aLaunchWaitsForTheQuittingInstanceToEnd()
    {
        LaunchBehindAHeldLock t;
        QVERIFY(t.holding);

        QElapsedTimer clock;
        clock.start();
        QCOMPARE(t.launch.claim(300ms), SingleInstance::Claim::secondary);
        QVERIFY2(clock.elapsed() >= 300, qPrintable(QString::number(clock.elapsed())));

        std::thread ending([&held = t.held] {
            QThread::msleep(500);
            held.unlock();
        });
        clock.restart();
        const SingleInstance::Claim claim = t.launch.claim(SingleInstance::kQuitWait);
        const qint64 waited = clock.elapsed();
        ending.join();
        QCOMPARE(claim, SingleInstance::Claim::primary);
        QVERIFY2(waited >= 450 && waited < 2000, qPrintable(QString::number(waited)));
    }

    // The running instance's end removes lock and socket; the next launch is the instance again.
    void theInstanceEndsCleanly()
    {
        QTemporaryDir runtime;
        const QString folder = runtime.filePath(QStringLiteral("norvane"));
        QString socket;
        {
            SingleInstance first(folder);
            QCOMPARE(first.claim(), SingleInstance::Claim::primary);
            QVERIFY(first.listen());
            socket = first.socketPath();
            QVERIFY(QFileInfo::exists(socket));
        }
        QVERIFY(!QFileInfo::exists(socket));
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/instance.lock")));
        SingleInstance next(folder);
        QCOMPARE(next.claim(), SingleInstance::Claim::primary);
    }

    // A holder that accepts but never greets counts as hung: the launch ends after its answer wait.
    void aSilentInstanceDoesNotHoldTheLaunch()
    {
        LaunchBehindAHeldLock t;
        QVERIFY(t.holding);
        QLocalServer silent;
        QVERIFY(silent.listen(t.launch.socketPath()));
        QCOMPARE(t.launch.claim(), SingleInstance::Claim::secondary);

        QElapsedTimer clock;
        clock.start();
        QCOMPARE(t.launch.handOver(QStringLiteral("tavrel://moments")), SingleInstance::HandOver::hung);
        QVERIFY2(clock.elapsed() >= 900 && clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
    }

    // A lock holder with no socket: about 3 s of attempts, then the launch gives up.
    void noAnsweringInstanceEndsTheLaunchAfterItsAttempts()
    {
        LaunchBehindAHeldLock t;
        QVERIFY(t.holding);
        QCOMPARE(t.launch.claim(), SingleInstance::Claim::secondary);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(t.launch.handOver(QStringLiteral("tavrel://moments")), SingleInstance::HandOver::noInstance);
        QVERIFY2(clock.elapsed() >= 2800 && clock.elapsed() < 8000, qPrintable(QString::number(clock.elapsed())));
    }
};

PLINDO_TEST(TstSingleInstance)
#include "tst_single_instance.moc"
