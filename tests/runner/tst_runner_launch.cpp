#include "fakes/local_service_fixture.h"
#include "fakes/wait_outcome.h"
#include "services/platform/single_instance.h"
#include "services/platform/url_scheme_registration.h"
#include "services/storage/keychain_secure_store.h"
#include "test_registry.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLockFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <pwd.h>
#include <unistd.h>

namespace {

// A sanitised start on a busy machine.
constexpr int kStartWaitMs = 60'000;

const QString kNorvane = QStringLiteral(PLINDO_NORVANE_PATH);

// One user's desktop: private runtime, data and config folders, the service the program talks to.
struct Desktop {
    QTemporaryDir root;
    QString serviceUrl;
    QString dataName = QStringLiteral("data");
    // Without one: a terminal reached by su or ssh, where the session's runtime folder is not set (and Qt's
    // stand-in for it is taken, so there is none at all).
    bool runtimeFolder = true;

    QString runtimeDir() const { return root.filePath(QStringLiteral("run")); }
    QString tmpDir() const { return root.filePath(QStringLiteral("tmp")); }
    QString dataHome() const { return root.filePath(dataName); }
    QString configHome() const { return root.filePath(QStringLiteral("config")); }
    QString desktopFile() const { return dataHome() + QStringLiteral("/applications/norvane.desktop"); }
    QString dataFolder() const { return dataHome() + QStringLiteral("/Norvane/Plindo"); }
    // The single-instance folder the program uses beside its store.
    SingleInstance instanceFolder() const { return SingleInstance(dataFolder() + QStringLiteral("/norvane")); }

    explicit Desktop(QString service = {}) : serviceUrl(std::move(service))
    {
        QDir().mkpath(runtimeDir());
        QFile::setPermissions(runtimeDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QDir().mkpath(root.filePath(QStringLiteral("home")));
        QDir().mkpath(tmpDir());
        QFile standIn(tmpDir() + QStringLiteral("/runtime-") +
                      QString::fromLocal8Bit(::getpwuid(::geteuid())->pw_name));
        standIn.open(QIODevice::WriteOnly);
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), root.filePath(QStringLiteral("home")));
        if (runtimeFolder) {
            env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir());
        } else {
            env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
            env.insert(QStringLiteral("TMPDIR"), tmpDir());
        }
        env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome());
        env.insert(QStringLiteral("XDG_DATA_DIRS"), root.filePath(QStringLiteral("none")));
        env.insert(QStringLiteral("XDG_CONFIG_DIRS"), root.filePath(QStringLiteral("none")));
        env.remove(QStringLiteral("XDG_CURRENT_DESKTOP"));
        env.remove(QStringLiteral("DESKTOP_SESSION"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QT_LOGGING_RULES"),
                   QStringLiteral("*.debug=false\nplindo.shell.debug=true\nplindo.runner.debug=true"));
        env.insert(QStringLiteral("PLINDO_REDUCE_MOTION"), QStringLiteral("1"));
        if (!serviceUrl.isEmpty())
            env.insert(QStringLiteral("PLINDO_SERVICE_BASE_URL"), serviceUrl);
        return env;
    }
};

// Waits while the test's own event loop keeps running (the in-process service answers the programs).
template <typename Condition> bool waitUntil(Condition condition, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(20);
    }
    return true;
}

// One run of the built program.
class Launch final {
public:
    Launch(const Desktop& desktop, const QStringList& arguments, const QString& program = kNorvane)
    {
        m_process.setProcessEnvironment(desktop.environment());
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(program, arguments);
        m_process.waitForStarted(10'000);
    }
    ~Launch()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10'000);
        }
    }
    Launch(const Launch&) = delete;
    Launch& operator=(const Launch&) = delete;

    QString output()
    {
        m_output += QString::fromUtf8(m_process.readAll());
        return m_output;
    }
    bool running() const { return m_process.state() != QProcess::NotRunning; }
    bool waitForOutput(const QString& text, int timeoutMs = kStartWaitMs)
    {
        return waitUntil([&] { return output().contains(text); }, timeoutMs);
    }
    // True when the program ended by itself with exit code 0 within the time.
    bool endsWithZero(int timeoutMs = kStartWaitMs)
    {
        waitUntil([&] { return !running(); }, timeoutMs);
        output();
        return !running() && m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    }
    void killHard()
    {
        m_process.kill(); // SIGKILL: nothing of the program's own clean-up runs
        m_process.waitForFinished(10'000);
    }

private:
    QProcess m_process;
    QString m_output;
};

// The session a previous sign-in left in the keyring, for an account of the in-process service.
bool storeSession(LocalServiceFixture& service)
{
    const LocalServiceFixture::Account account = service.registerPhoneAccount();
    KeychainSecureStore store;
    const QString user = QStringLiteral(R"({"id":"%1","phone":"%2","status":"active"})")
                             .arg(account.userId, account.phone);
    return !waitOutcome(store.write(QStringLiteral("api_token_v1"), account.token)).failed() &&
           !waitOutcome(store.write(QStringLiteral("api_refresh_v1"), account.refreshToken)).failed() &&
           !waitOutcome(store.write(QStringLiteral("api_user_v1"), user)).failed();
}

// What a later launch says when the running program does not take its link.
const QString kNotHandedOver = QStringLiteral("程序已经在运行，但没有应答");

const QString kMomentsShown = QStringLiteral("plindo.shell: tab 4");
const QString kScheduleShown = QStringLiteral("plindo.shell: tab 2");
const QString kHandedOver = QStringLiteral("plindo.runner: handed over to the running instance");
const QString kReceived = QStringLiteral("plindo.runner: a later launch handed over");

} // namespace

class TstRunnerLaunch : public QObject {
    Q_OBJECT

    LocalServiceFixture m_service;

private slots:
    void initTestCase() { QVERIFY(QFileInfo(kNorvane).isExecutable()); }

    // The first launch's own link opens its screen; a later launch's link reaches the running window and
    // the later launch ends with 0.
    void aLaterLaunchHandsItsLinkToTheRunningProgram()
    {
        QVERIFY(storeSession(m_service));
        Desktop desktop(m_service.baseUrl());
        Launch first(desktop, {QStringLiteral("tavrel://schedule")});
        QVERIFY2(first.waitForOutput(kScheduleShown), qPrintable(first.output()));

        Launch later(desktop, {QStringLiteral("tavrel://moments")});
        QVERIFY2(later.endsWithZero(), qPrintable(later.output()));
        QVERIFY2(later.output().contains(kHandedOver), qPrintable(later.output()));
        QVERIFY2(first.waitForOutput(kMomentsShown), qPrintable(first.output()));
        QVERIFY(first.running());
        QCOMPARE(first.output().count(kReceived), 1);
    }

    // The lock follows the store: a launch from a terminal without the session's runtime folder reaches the
    // program started from the desktop, and a data folder with a long path changes nothing.
    void launchesFromAnySessionShareOneProgramPerStore_data()
    {
        QTest::addColumn<bool>("firstHasRuntimeFolder");
        QTest::addColumn<bool>("laterHasRuntimeFolder");
        QTest::addColumn<QString>("dataName");
        QTest::addRow("desktop, then a terminal reached by su") << true << false << QStringLiteral("data");
        QTest::addRow("a long home without a runtime folder") << false << false << QString(100, u'd');
    }
    void launchesFromAnySessionShareOneProgramPerStore()
    {
        QFETCH(bool, firstHasRuntimeFolder);
        QFETCH(bool, laterHasRuntimeFolder);
        QFETCH(QString, dataName);
        QVERIFY(storeSession(m_service));
        Desktop desktop(m_service.baseUrl());
        desktop.dataName = dataName;
        desktop.runtimeFolder = firstHasRuntimeFolder;
        Launch first(desktop, {QStringLiteral("tavrel://schedule")});
        QVERIFY2(first.waitForOutput(kScheduleShown), qPrintable(first.output()));

        desktop.runtimeFolder = laterHasRuntimeFolder;
        Launch later(desktop, {QStringLiteral("tavrel://moments")});
        QVERIFY2(later.endsWithZero(), qPrintable(later.output()));
        QVERIFY2(later.output().contains(kHandedOver), qPrintable(later.output()));
        QVERIFY2(first.waitForOutput(kMomentsShown), qPrintable(first.output()));
        QVERIFY(first.running());
    }

    // A link planted in place of the lock folder beside the store: the program opens no store, and says why.
    void aPlantedLockFolderKeepsTheProgramOffTheStore()
    {
        Desktop desktop(m_service.baseUrl());
        const SingleInstance folder = desktop.instanceFolder();
        const QString elsewhere = desktop.root.filePath(QStringLiteral("elsewhere"));
        QVERIFY(QDir().mkpath(elsewhere));
        QVERIFY(QDir().mkpath(desktop.dataFolder()));
        QVERIFY(QFile::link(elsewhere, folder.directory()));

        Launch launch(desktop, {});
        QVERIFY2(launch.waitForOutput(QStringLiteral("程序没有启动")), qPrintable(launch.output()));
        QVERIFY2(launch.output().contains(folder.directory()), qPrintable(launch.output()));
        QVERIFY(!QFileInfo::exists(desktop.dataFolder() + QStringLiteral("/prefs.sqlite")));
        QVERIFY(QDir(elsewhere).isEmpty());
        QVERIFY(!QFileInfo::exists(desktop.desktopFile()));
    }

    // A data folder that cannot be made (a full disk, a file in its place): neither the lock nor the store can be
    // had, so the program opens nothing, not even a store in memory beside another copy; it says why and offers
    // to try again.
    void aDataFolderThatCannotBeMadeOpensNothing()
    {
        QVERIFY(storeSession(m_service));
        Desktop desktop(m_service.baseUrl());
        QVERIFY(QDir().mkpath(QFileInfo(desktop.dataFolder()).path()));
        QFile inTheWay(desktop.dataFolder());
        QVERIFY(inTheWay.open(QIODevice::WriteOnly));
        inTheWay.close();

        Launch launch(desktop, {QStringLiteral("tavrel://moments")});
        QVERIFY2(launch.waitForOutput(QStringLiteral("无法确保只有一个程序在使用你的数据")), qPrintable(launch.output()));
        QVERIFY(!launch.endsWithZero(1000));
        QVERIFY2(!launch.output().contains(QStringLiteral("plindo.shell: tab")), qPrintable(launch.output()));
        QVERIFY(QFileInfo(desktop.dataFolder()).isFile());
        QVERIFY(!QFileInfo::exists(desktop.desktopFile()));
    }

    // Launched while the first is still starting: the link waits for the running program's screens.
    void aLaunchDuringStartUpIsHandedOverOnceTheInstanceListens()
    {
        QVERIFY(storeSession(m_service));
        Desktop desktop(m_service.baseUrl());
        Launch first(desktop, {});
        const QString lock = desktop.instanceFolder().lockPath();
        QVERIFY(waitUntil([&] { return QFileInfo::exists(lock); }, kStartWaitMs));
        Launch later(desktop, {QStringLiteral("tavrel://moments")});
        QVERIFY2(later.endsWithZero(), qPrintable(later.output()));
        QVERIFY2(later.output().contains(kHandedOver), qPrintable(later.output()));
        QVERIFY2(first.waitForOutput(kMomentsShown), qPrintable(first.output()));
    }

    // What a killed instance leaves (its lock) does not keep the next launch from being the instance.
    void afterSigkillTheNextLaunchIsTheInstance()
    {
        Desktop desktop(m_service.baseUrl());
        const SingleInstance folder = desktop.instanceFolder();
        {
            Launch first(desktop, {});
            QVERIFY(waitUntil([&] { return QFileInfo::exists(desktop.desktopFile()); }, kStartWaitMs));
            first.killHard();
        }
        QVERIFY(QFileInfo::exists(folder.lockPath()));
        QVERIFY(QFile::remove(desktop.desktopFile())); // written again by whichever launch becomes the instance

        Launch second(desktop, {QStringLiteral("tavrel://moments")});
        QVERIFY(waitUntil([&] { return QFileInfo::exists(desktop.desktopFile()); }, kStartWaitMs));
        QVERIFY2(second.running(), qPrintable(second.output()));
        Launch third(desktop, {});
        QVERIFY2(third.endsWithZero(), qPrintable(third.output()));
        QVERIFY2(third.output().contains(kHandedOver), qPrintable(third.output()));
        QVERIFY2(second.waitForOutput(kReceived, 10'000), qPrintable(second.output()));
    }

    // A holder of the lock that accepts and never answers, or one with no socket at all: the launch says that the
    // running program does not answer, after its waits, opens nothing and does not end with 0.
    void aHungInstanceNeverHoldsALaunchBeyondItsWaits()
    {
        Desktop desktop;
        const SingleInstance folder = desktop.instanceFolder();
        QVERIFY(QDir().mkpath(folder.directory()));
        QLockFile held(folder.lockPath());
        QVERIFY(held.tryLock(0));
        {
            QLocalServer silent; // listens, so connections are accepted, but never says a word
            silent.setSocketOptions(QLocalServer::AbstractNamespaceOption);
            const QString name = QStringLiteral("norvane-%1-%2").arg(::getuid()).arg(QString(32, u'7'));
            QVERIFY(silent.listen(name));
            QFile kept(folder.namePath());
            QVERIFY(kept.open(QIODevice::WriteOnly) && kept.write(name.toLatin1() + '\n') > 0);
            kept.close();
            QElapsedTimer clock;
            clock.start();
            Launch launch(desktop, {QStringLiteral("tavrel://moments")});
            QVERIFY2(launch.waitForOutput(kNotHandedOver), qPrintable(launch.output()));
            QVERIFY2(launch.output().contains(QStringLiteral("does not answer")), qPrintable(launch.output()));
            // The 1 s answer wait, plus the program's own loading.
            QVERIFY2(clock.elapsed() < 1000 + 8000, qPrintable(QString::number(clock.elapsed())));
            // Its message box waits to be read: the launch has not ended, with 0 or otherwise.
            QVERIFY(!launch.endsWithZero(500));
            QVERIFY(QFile::remove(folder.namePath()));
        }
        QElapsedTimer clock;
        clock.start();
        Launch launch(desktop, {QStringLiteral("tavrel://moments")});
        QVERIFY2(launch.waitForOutput(kNotHandedOver), qPrintable(launch.output()));
        QVERIFY2(launch.output().contains(QStringLiteral("no running instance answered")),
                 qPrintable(launch.output()));
        QVERIFY2(clock.elapsed() >= 2800 && clock.elapsed() < 3000 + 8000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!launch.endsWithZero(500));
        QVERIFY(!QFileInfo::exists(desktop.desktopFile()));
    }

    // Another local user who binds the socket name the program could be expected on (here as this user, so that
    // the launches cannot tell it apart by its owner) does not silence it: later launches and their links still
    // reach the running program.
    void aNameTakenBeforeTheProgramStartsSilencesNothing()
    {
        QVERIFY(storeSession(m_service));
        Desktop desktop(m_service.baseUrl());
        const SingleInstance folder = desktop.instanceFolder();
        QVERIFY(QDir().mkpath(folder.directory()));
        const QByteArray digest = QCryptographicHash::hash(
            QFile::encodeName(QFileInfo(folder.directory()).canonicalFilePath()), QCryptographicHash::Sha256);
        QLocalServer squatter; // accepts and never answers
        squatter.setSocketOptions(QLocalServer::AbstractNamespaceOption);
        QVERIFY(squatter.listen(
            QStringLiteral("norvane-%1-%2").arg(::getuid()).arg(QString::fromLatin1(digest.toHex().left(24)))));

        Launch first(desktop, {QStringLiteral("tavrel://schedule")});
        QVERIFY2(first.waitForOutput(kScheduleShown), qPrintable(first.output()));
        Launch later(desktop, {QStringLiteral("tavrel://moments")});
        QVERIFY2(later.endsWithZero(), qPrintable(later.output()));
        QVERIFY2(later.output().contains(kHandedOver), qPrintable(later.output()));
        QVERIFY2(first.waitForOutput(kMomentsShown), qPrintable(first.output()));
        QVERIFY(first.running());
    }

    // Installed in a folder with a space: the desktop entry quotes the path, the desktop's defaults name it,
    // and launching the entry as a desktop does hands the link to the running program.
    void theDesktopEntryQuotesAPathWithSpaces()
    {
        Desktop desktop(m_service.baseUrl());
        const QString folder = desktop.root.filePath(QStringLiteral("My Apps"));
        QVERIFY(QDir().mkpath(folder));
        const QString program = folder + QStringLiteral("/norvane");
        QVERIFY(QFile::copy(kNorvane, program));

        Launch first(desktop, {}, program);
        QVERIFY(waitUntil([&] { return QFileInfo::exists(desktop.desktopFile()); }, kStartWaitMs));
        QFile entry(desktop.desktopFile());
        QVERIFY(entry.open(QIODevice::ReadOnly));
        const QByteArray content = entry.readAll();
        QVERIFY2(content.contains(QByteArray("\nExec=\"" + program.toUtf8() + "\" %u\n")), content.constData());

        QProcess query;
        query.setProcessEnvironment(desktop.environment());
        query.start(QStringLiteral("xdg-mime"),
                    {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("x-scheme-handler/tavrel")});
        QVERIFY(query.waitForFinished(10'000));
        QCOMPARE(QString::fromUtf8(query.readAllStandardOutput()).trimmed(), QStringLiteral("norvane.desktop"));

        if (QStandardPaths::findExecutable(QStringLiteral("gio")).isEmpty())
            QSKIP("gio is missing (scripts/install.sh installs libglib2.0-bin)");
        QProcess launcher;
        launcher.setProcessEnvironment(desktop.environment());
        launcher.start(QStringLiteral("gio"), {QStringLiteral("launch"), desktop.desktopFile(),
                                               QStringLiteral("tavrel://moments")});
        QVERIFY(launcher.waitForFinished(10'000));
        QVERIFY2(first.waitForOutput(kReceived), qPrintable(first.output()));
    }

    // xdg-open, as from a terminal: it finds the registered entry and the running program gets the link.
    void xdgOpenReachesTheRunningProgram()
    {
        QVERIFY(storeSession(m_service));
        Desktop desktop(m_service.baseUrl());
        Launch first(desktop, {});
        QVERIFY(waitUntil([&] { return QFileInfo::exists(desktop.desktopFile()); }, kStartWaitMs));

        QProcess open;
        QProcessEnvironment env = desktop.environment();
        env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":0")); // xdg-open asks for a display; Qt runs offscreen
        open.setProcessEnvironment(env);
        open.start(QStringLiteral("xdg-open"), {QStringLiteral("tavrel://moments")});
        QVERIFY(waitUntil([&] { return open.state() == QProcess::NotRunning; }, kStartWaitMs));
        QCOMPARE(open.exitCode(), 0);
        QVERIFY2(first.waitForOutput(kMomentsShown), qPrintable(first.output()));
    }
};

PLINDO_TEST(TstRunnerLaunch)
#include "tst_runner_launch.moc"
