#include "services/platform/single_instance.h"
#include "test_registry.h"

#include <QCryptographicHash>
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
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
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
    socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
    socket.connectToServer(running.socketName());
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

// The name an earlier build listened on, which anyone could work out from the user id and the folder's path.
QString nameAnyoneCanWorkOut(const QString& folder)
{
    const QByteArray digest =
        QCryptographicHash::hash(QFile::encodeName(QFileInfo(folder).canonicalFilePath()), QCryptographicHash::Sha256);
    return QStringLiteral("norvane-%1-%2").arg(::getuid()).arg(QString::fromLatin1(digest.toHex().left(24)));
}

// A holder of the lock that keeps a socket name for later launches, as a running instance does.
bool keepSocketName(const SingleInstance& launch, const QString& name)
{
    QFile file(launch.namePath());
    return file.open(QIODevice::WriteOnly) && file.write(name.toLatin1() + '\n') > 0;
}

bool someoneListensOn(const QString& socketName)
{
    QLocalSocket socket;
    socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
    socket.connectToServer(socketName);
    return socket.waitForConnected(1000);
}

// What a process running as `uid` hears first when it connects to the abstract socket (raw calls only, in a
// forked child of this threaded process); "<no connection>" when it could not connect.
QByteArray greetingHeardBy(uid_t uid, const QString& socketName)
{
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return "<no pipe>";
    const QByteArray name = socketName.toUtf8();
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        if (uid != ::getuid() && (::setgid(uid) != 0 || ::setuid(uid) != 0))
            ::_exit(1);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        ::memcpy(address.sun_path + 1, name.constData(), size_t(name.size()));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const auto size = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + size_t(name.size()));
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), size) != 0) {
            (void)::write(pipeEnds[1], "<no connection>", 15);
            ::_exit(0);
        }
        char heard[16];
        pollfd wait{fd, POLLIN, 0};
        const ssize_t got = ::poll(&wait, 1, 3000) == 1 ? ::read(fd, heard, sizeof heard) : 0;
        if (got > 0)
            (void)::write(pipeEnds[1], heard, size_t(got));
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    QByteArray heard;
    char buffer[64];
    for (ssize_t got; (got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        heard.append(buffer, got);
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return heard;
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

    // The lock folder is the user's alone; the socket has no file to guard it, so the instance greets only
    // processes of this user.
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
        QVERIFY(instance.socketName().contains(QString::number(::getuid())));

        QCOMPARE(greetingHeardBy(::getuid(), instance.socketName()), QByteArray("norvane\n"));
        if (::geteuid() != 0)
            return; // only root can be another user here
        QCOMPARE(greetingHeardBy(65534, instance.socketName()), QByteArray());
    }

    void aLockFolderThatIsNotOursIsRefused_data()
    {
        QTest::addColumn<QString>("kind");
        for (const char* kind : {"link to a folder", "link to nowhere", "file", "another user's folder"})
            QTest::addRow("%s", kind) << QString::fromLatin1(kind);
    }
    void aLockFolderThatIsNotOursIsRefused()
    {
        QFETCH(QString, kind);
        QTemporaryDir data;
        const QString elsewhere = data.filePath(QStringLiteral("elsewhere"));
        const QString folder = data.filePath(QStringLiteral("norvane"));
        if (kind == u"link to a folder") {
            QVERIFY(QDir().mkdir(elsewhere));
            QVERIFY(QFile::link(elsewhere, folder));
        } else if (kind == u"link to nowhere") {
            QVERIFY(QFile::link(elsewhere, folder));
        } else if (kind == u"file") {
            QFile file(folder);
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else {
            if (::geteuid() != 0)
                QSKIP("only root can hand a folder to another user here");
            QVERIFY(QDir().mkdir(folder));
            QCOMPARE(::chown(QFile::encodeName(folder).constData(), 65534, 65534), 0);
        }
        SingleInstance instance(folder);
        QCOMPARE(instance.claim(), SingleInstance::Claim::refused);
        // Nothing is made through what is there.
        QVERIFY(!QFileInfo::exists(elsewhere) || QDir(elsewhere).isEmpty());
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/instance.lock")));
    }

    // The lock sits beside the store whatever the session: a launch from the desktop (with its runtime folder)
    // and one from a terminal reached by su or ssh (without) meet on it, and a later launch reaches the running
    // one however long the data folder's path is.
    void theLockFollowsTheStoreWhateverTheSession_data()
    {
        QTest::addColumn<bool>("firstHasRuntimeFolder");
        QTest::addColumn<bool>("laterHasRuntimeFolder");
        QTest::addColumn<int>("dataPathLength");
        QTest::addRow("desktop, then a terminal") << true << false << 0;
        QTest::addRow("terminal, then the desktop") << false << true << 0;
        QTest::addRow("no runtime folder, a long data path") << false << false << 160;
        QTest::addRow("runtime folders, a long data path") << true << true << 160;
    }
    void theLockFollowsTheStoreWhateverTheSession()
    {
        QFETCH(bool, firstHasRuntimeFolder);
        QFETCH(bool, laterHasRuntimeFolder);
        QFETCH(int, dataPathLength);
        QTemporaryDir tmp;
        QTemporaryDir runtime;
        QTemporaryDir dataRoot;
        QString dataHome = dataRoot.path();
        if (dataPathLength > 0)
            dataHome += u'/' + QString(dataPathLength - dataHome.size() - 1, u'd');
        // Qt's own fallback for a missing runtime folder stays inside the test.
        const EnvironmentValue tmpDir("TMPDIR", QFile::encodeName(tmp.path()));
        const EnvironmentValue data("XDG_DATA_HOME", QFile::encodeName(dataHome));
        const auto folderWith = [&runtime](bool runtimeFolder) {
            const EnvironmentValue session("XDG_RUNTIME_DIR",
                                           runtimeFolder ? QFile::encodeName(runtime.path()) : QByteArray());
            return SingleInstance::defaultDirectory();
        };
        SingleInstance first(folderWith(firstHasRuntimeFolder));
        SingleInstance later(folderWith(laterHasRuntimeFolder));
        QCOMPARE(later.directory(), first.directory());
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

    // The running instance's end removes lock, socket and the name it kept; the next launch is the instance
    // again, under a name of its own.
    void theInstanceEndsCleanly()
    {
        QTemporaryDir runtime;
        const QString folder = runtime.filePath(QStringLiteral("norvane"));
        QString socket;
        {
            SingleInstance first(folder);
            QCOMPARE(first.claim(), SingleInstance::Claim::primary);
            QVERIFY(first.listen());
            socket = first.socketName();
            QVERIFY(someoneListensOn(socket));
        }
        QVERIFY(!someoneListensOn(socket));
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/instance.lock")));
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/instance.name")));
        SingleInstance next(folder);
        QCOMPARE(next.claim(), SingleInstance::Claim::primary);
        QVERIFY(next.listen());
        QVERIFY(next.socketName() != socket);
    }

    // Another user (here: anyone) who binds the name an instance could be expected on before it starts does not
    // keep later launches from reaching it: the instance listens under a name drawn at random, kept only where
    // this user can read it.
    void aNameBoundFirstBySomeoneElseSilencesNothing()
    {
        TwoLaunches t;
        const QString folder = t.runtime.filePath(QStringLiteral("norvane"));
        QVERIFY(QDir().mkdir(folder));
        QLocalServer squatter; // accepts and never says a word
        squatter.setSocketOptions(QLocalServer::AbstractNamespaceOption);
        QVERIFY(squatter.listen(nameAnyoneCanWorkOut(folder)));

        QCOMPARE(t.first.claim(), SingleInstance::Claim::primary);
        QVERIFY(t.first.listen());
        QVERIFY(t.first.socketName() != squatter.serverName());
        struct stat nameStat {};
        QCOMPARE(::stat(QFile::encodeName(t.first.namePath()).constData(), &nameStat), 0);
        QCOMPARE(nameStat.st_mode & 0777, 0600u);

        QCOMPARE(t.later.claim(), SingleInstance::Claim::secondary);
        QCOMPARE(t.later.socketName(), t.first.socketName());
        QSignalSpy activated(&t.first, &SingleInstance::activated);
        QCOMPARE(t.later.handOver(QStringLiteral("tavrel://moments")), SingleInstance::HandOver::delivered);
        QVERIFY(activated.wait(2000));
        QCOMPARE(activated.constFirst().at(0).toString(), QStringLiteral("tavrel://moments"));
    }

    // A holder that accepts but never greets counts as hung: the launch ends after its answer wait.
    void aSilentInstanceDoesNotHoldTheLaunch()
    {
        LaunchBehindAHeldLock t;
        QVERIFY(t.holding);
        QLocalServer silent;
        silent.setSocketOptions(QLocalServer::AbstractNamespaceOption);
        const QString name = QStringLiteral("norvane-%1-%2").arg(::getuid()).arg(QString(32, u'5'));
        QVERIFY(silent.listen(name));
        QVERIFY(keepSocketName(t.launch, name));
        QCOMPARE(t.launch.socketName(), name);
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
