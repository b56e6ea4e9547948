/*
 * Tests the update download controller from start to install and exit, with downloads, timers,
 * preferences and screen replaced by fakes. init() wires a new controller to them for each test. A
 * test then starts a download, ends it through m_ops and reads phase, error and the counters. App
 * lifecycle reports play the part of the user leaving and returning, which decides whether an
 * install is asked for or a download restarted. The lifecycle object is shared by the tests, so it
 * is set to resumed before and after each one.
 */
#include "fake_update_operations.h"
#include "fakes/manual_timer_source.h"
#include "fakes/memory_prefs_store.h"
#include "test_registry.h"
#include "update/update_download_controller.h"
#include "utils/app_lifecycle.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// The build number is what tells one update from another in these tests; the version and file name
// stay the same.
UpdateInfo entry(qint64 build = 71, qint64 minSupported = 0)
{
    UpdateInfo info;
    info.version = QStringLiteral("1.19.0");
    info.build = build;
    info.minSupportedBuild = minSupported;
    info.url = QStringLiteral("https://dl.example.com/norvane-1.19.0.zip");
    info.sha256 = QStringLiteral("ab12");
    info.size = 5 * 1048576;
    return info;
}

} // namespace

class TstUpdateController final : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeUpdateOperations> m_ops;
    std::unique_ptr<MemoryPrefsStore> m_prefs;
    std::unique_ptr<ManualTimerSource> m_timers;
    // Declared after the fakes it is built on, so it is destroyed before them.
    std::unique_ptr<UpdateDownloadController> m_controller;
    int m_exits = 0;
    QList<UpdateInfo> m_asked;
    // Read by the hook at the moment of the question, so a test can change its answer half way.
    // The default is no.
    bool m_answer = false;
    QStringList m_bars;
    bool m_screen = true;

    UpdateDownloadController& c() { return *m_controller; }

private slots:
    void init()
    {
        AppLifecycle::instance().report(AppLifecycleState::resumed);
        m_ops = std::make_unique<FakeUpdateOperations>();
        m_prefs = std::make_unique<MemoryPrefsStore>();
        m_timers = std::make_unique<ManualTimerSource>();
        m_controller = std::make_unique<UpdateDownloadController>(m_ops->operations(), *m_prefs);
        // With this source, time passes only when a test calls advance().
        m_controller->setTimers(m_timers.get());
        m_exits = 0;
        m_controller->setExit([this] { ++m_exits; });
        m_asked.clear();
        m_bars.clear();
        m_answer = false;
        m_screen = true;
        UpdateDownloadController::ScreenHooks hooks;
        hooks.hasCurrentScreen = [this] { return m_screen; };
        hooks.showRetryBar = [this](const QString& message) { m_bars.append(message); };
        // Notes the question and answers at once, so no dialog has to be driven and the length of
        // m_asked is the number of questions.
        hooks.confirmInstall = [this](const UpdateInfo& info) -> QCoro::Task<bool> {
            m_asked.append(info);
            co_return m_answer;
        };
        m_controller->setScreenHooks(std::move(hooks));
    }
    void cleanup()
    {
        // The controller goes first. Otherwise the report below would look like a return to the
        // app, and a failed download could start again or an install be asked for.
        m_controller.reset();
        AppLifecycle::instance().report(AppLifecycleState::resumed);
    }

    void foregroundDownloadInstallsWithoutAskingAndEnds()
    {
        (void)c().start(entry());
        // Holds as soon as start() has returned, without any events being processed.
        QCOMPARE(c().phase(), UpdateDownloadPhase::downloading);
        m_ops->progress(0, 100);
        QCOMPARE(c().progress(), 0.0);
        m_ops->progress(40, 100);
        QCOMPARE(c().progress(), 0.4);
        // A count above the total, 400 of 100, is held at 1.0 and does not become 4.0.
        m_ops->progress(400, 100);
        QCOMPARE(c().progress(), 1.0);
        (void)c().start(entry()); // the same build while it downloads: ignored
        QCOMPARE(m_ops->downloads, 1);

        m_ops->finish();
        QCOMPARE(c().phase(), UpdateDownloadPhase::done);
        QCOMPARE(m_ops->installs, 1);
        QVERIFY(m_asked.isEmpty());
        // The stored task survives the install, with the build and the path of the package in it.
        const QJsonObject task =
            QJsonDocument::fromJson(m_prefs->text(QString::fromLatin1(UpdateDownloadController::kTaskKey))->toUtf8())
                .object();
        QCOMPARE(task.value(QStringLiteral("info")).toObject().value(QStringLiteral("build")).toInt(), 71);
        QVERIFY(task.contains(QStringLiteral("dmId")) && task.value(QStringLiteral("dmId")).isNull());
        QCOMPARE(task.value(QStringLiteral("package")).toString(), QStringLiteral("/tmp/tavrel_update/norvane-1.19.0.zip"));
        // The exit comes 600 ms after the install: at 599 it has not happened, and one more
        // millisecond brings it.
        m_timers->advance(599ms);
        QCOMPARE(m_exits, 0);
        m_timers->advance(1ms);
        QCOMPARE(m_exits, 1);
    }

    void backgroundedInFrontAsksAndLaterKeepsThePackage()
    {
        (void)c().start(entry());
        c().moveToBackground();
        m_ops->finish();
        // The answer is no by default, so the question leaves the package ready and not installed.
        QCOMPARE(m_asked.size(), 1);
        QCOMPARE(c().phase(), UpdateDownloadPhase::ready);
        QCOMPARE(m_ops->installs, 0);
        // Finished in front: coming back does not ask again; the package waits for the dialog or a retry.
        AppLifecycle::instance().report(AppLifecycleState::paused);
        AppLifecycle::instance().report(AppLifecycleState::resumed);
        QCOMPARE(m_asked.size(), 1);
        // Installs the package already there; no question is put this time, although the answer
        // would still be no.
        c().retry();
        QCOMPARE(m_ops->installs, 1);
        QCOMPARE(m_asked.size(), 1); // a retry is not from the background
        QCOMPARE(c().phase(), UpdateDownloadPhase::done);
    }

    void finishedInTheBackgroundAsksAtEveryReturn()
    {
        (void)c().start(entry());
        c().moveToBackground();
        AppLifecycle::instance().report(AppLifecycleState::hidden);
        m_ops->finish();
        // Nothing can be asked while the app is hidden, so the install is kept as pending until
        // the return.
        QVERIFY(c().pendingInstall());
        QVERIFY(m_asked.isEmpty());
        AppLifecycle::instance().report(AppLifecycleState::resumed);
        QCOMPARE(m_asked.size(), 1);
        QCOMPARE(c().phase(), UpdateDownloadPhase::ready);
        AppLifecycle::instance().report(AppLifecycleState::paused);
        AppLifecycle::instance().report(AppLifecycleState::resumed);
        // A no leaves the install pending, so the next return asks once more.
        QCOMPARE(m_asked.size(), 2);
        m_answer = true;
        // The way back from inactive counts as a return too. This time the answer is yes, which
        // installs and ends the pending state.
        AppLifecycle::instance().report(AppLifecycleState::inactive);
        AppLifecycle::instance().report(AppLifecycleState::resumed);
        QCOMPARE(m_ops->installs, 1);
        QVERIFY(!c().pendingInstall());
    }

    void withoutAScreenTheAnswerIsYes()
    {
        // m_answer is still false, so the install below cannot have come from asking.
        m_screen = false;
        (void)c().start(entry());
        c().moveToBackground();
        m_ops->finish();
        QVERIFY(m_asked.isEmpty());
        QCOMPARE(m_ops->installs, 1);
    }

    void interruptedBackgroundDownloadResumesOnReturn()
    {
        (void)c().start(entry());
        c().moveToBackground();
        AppLifecycle::instance().report(AppLifecycleState::paused);
        const QString interrupted = QStringLiteral("下载中断，已下载部分已保留，回到应用或点重试可继续");
        // Failing while backgrounded and retryable does two things: the message goes to the retry
        // bar now, and the next return starts the download again.
        m_ops->failWith(interrupted, true);
        QCOMPARE(c().phase(), UpdateDownloadPhase::failed);
        QCOMPARE(c().error(), std::optional<QString>(interrupted));
        QCOMPARE(m_bars, QStringList{interrupted});
        AppLifecycle::instance().report(AppLifecycleState::resumed);
        QCOMPARE(m_ops->downloads, 2);
        QCOMPARE(c().phase(), UpdateDownloadPhase::downloading);
        // The restarted download stays in the background, as the one it replaces was.
        QVERIFY(c().backgrounded());

        // Not retryable: no automatic restart, in front no bar either.
        m_ops->failWith(QStringLiteral("安装包校验失败（可能下载损坏），请重试"), false);
        AppLifecycle::instance().report(AppLifecycleState::paused);
        AppLifecycle::instance().report(AppLifecycleState::resumed);
        QCOMPARE(m_ops->downloads, 2);
    }

    void missingPackageFailsAndRetryDownloadsAgain()
    {
        (void)c().start(entry());
        c().moveToBackground();
        m_ops->finish(); // asked, answered no: ready
        QCOMPARE(c().phase(), UpdateDownloadPhase::ready);
        // The verifier now rejects the file, as if it had been damaged or removed since the
        // download.
        m_ops->fileIntact = false;
        c().retry();
        QCOMPARE(c().phase(), UpdateDownloadPhase::failed);
        QCOMPARE(c().error(), std::optional<QString>(QStringLiteral("安装包已不在或已损坏，请重新下载")));
        // The path and the stored task are dropped with the failure, so neither a retry nor a
        // later start can pick up the bad package.
        QVERIFY(!c().retryable());
        QVERIFY(!c().file());
        QVERIFY(!m_prefs->contains(QString::fromLatin1(UpdateDownloadController::kTaskKey)));
        c().retry();
        // retryable() is false, yet an explicit retry works: with no file left it downloads
        // instead of installing.
        QCOMPARE(m_ops->downloads, 2);
        QCOMPARE(c().phase(), UpdateDownloadPhase::downloading);
    }

    void installFailuresKeepTheirMessages()
    {
        m_ops->installFailure = UpdateException(QStringLiteral("更新包内容异常（未找到主程序）"));
        (void)c().start(entry());
        m_ops->finish();
        QCOMPARE(c().phase(), UpdateDownloadPhase::failed);
        QCOMPARE(c().error(), std::optional<QString>(QStringLiteral("更新包内容异常（未找到主程序）")));
        m_ops->installFailure.reset();
        c().retry(); // the file is there: installs
        // The fake counts a call before it throws, so the failed attempt is the first and the
        // retry the second.
        QCOMPARE(m_ops->installs, 2);
        QCOMPARE(c().phase(), UpdateDownloadPhase::done);
    }

    void anotherBuildReplacesTheEntry()
    {
        (void)c().start(entry(71));
        (void)c().start(entry(72));
        // Unlike a second start with the same build, another build begins its own download at
        // once, while the first is still waiting.
        QCOMPARE(m_ops->downloads, 2);
        QCOMPARE(c().info()->build, 72);
        m_ops->failWith(QStringLiteral("下载失败（HTTP 500）"), false); // ends both; 71's result is dropped
        QCOMPARE(c().error(), std::optional<QString>(QStringLiteral("下载失败（HTTP 500）")));
        QCOMPARE(c().info()->build, 72);
    }
};

PLINDO_TEST(TstUpdateController)
#include "tst_update_controller.moc"
