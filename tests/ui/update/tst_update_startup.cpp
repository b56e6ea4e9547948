/*
 * Checks when the program looks for updates and what it then shows, against a local service that
 * serves a manifest from its data folder. The startup path begins with gateCreated, which
 * schedules a check on a hand-driven timer; the settings tile asks the service directly on a
 * click. Both end in an update dialog or a feedback bar in the test window. The wiring, service
 * settings and platform are process-wide, so init sets them up and cleanup takes the wiring and
 * platform down again.
 */
#include "app/update_wiring.h"
#include "fakes/local_service_fixture.h"
#include "fakes/manual_timer_source.h"
#include "fakes/update_test_kit.h"
#include "kit/pages/feedback_bar.h"
#include "settings/settings_tiles.h"
#include "test_registry.h"
#include "theme/motion.h"
#include "update/update_dialog.h"
#include "update/update_platform.h"
#include "update/update_service.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// Gives the update service a temporary folder and nothing else: running a program reports 1, a
// detached start reports false, and no process is launched. Files the service puts in its temp
// folder land in the test's own directory.
class TempOnlyPlatform final : public UpdatePlatform {
public:
    explicit TempOnlyPlatform(QString temp) : m_temp(std::move(temp)) {}
    RunResult runAndWait(const QString&, const QStringList&) override { return {1, QStringLiteral("not here")}; }
    bool startDetached(const QString&, const QStringList&) override { return false; }
    qint64 processId() const override { return 0; }
    QString executablePath() const override { return QString(); }
    QString tempFolder() const override { return m_temp; }

private:
    QString m_temp;
};

QStringList barTextsUpdateStartup(QWidget* window)
{
    QStringList texts;
    for (FeedbackBar* bar : window->findChildren<FeedbackBar*>()) {
        if (!bar->isClosed())
            texts.append(bar->messageText());
    }
    return texts;
}

} // namespace

class TstUpdateStartup final : public QObject {
    Q_OBJECT

    std::unique_ptr<LocalServiceFixture> m_service;
    std::unique_ptr<UpdateTestKit> m_kit;
    std::unique_ptr<ManualTimerSource> m_timers;
    std::unique_ptr<QTemporaryDir> m_temp;
    std::unique_ptr<QWidget> m_window;

    // Writes the manifest the service hands out, with the signed entry under platforms.windows.
    // Until it is called there is no offer. QVERIFY returns from this helper alone, so a failed
    // open is recorded but the calling test runs on.
    void offerBuild71()
    {
        const UpdateInfo info = UpdateTestKit::signedEntry(71, QStringLiteral("https://dl.example.com/p.zip"),
                                                           packageBytes(4096));
        // The entry is turned into JSON text and parsed back, so that it can be nested as an
        // object and not as a quoted string.
        const QJsonObject windows = QJsonDocument::fromJson(info.toJson().toUtf8()).object();
        // The file is closed and flushed when this local object goes out of scope, so the manifest
        // is complete before a check can ask for it.
        QFile file(QDir(m_service->dataDir()).filePath(QStringLiteral("app_manifest.json")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(QJsonObject{{QStringLiteral("platforms"),
                                              QJsonObject{{QStringLiteral("windows"), windows}}}})
                       .toJson());
    }

private slots:
    void init()
    {
        motion::setReduceMotion(true);
        m_service = std::make_unique<LocalServiceFixture>();
        m_kit = std::make_unique<UpdateTestKit>();
        UpdateService::settings().baseUrl = m_service->baseUrl();
        m_temp = std::make_unique<QTemporaryDir>();
        UpdateService::setPlatform(std::make_unique<TempOnlyPlatform>(m_temp->path()));
        m_timers = std::make_unique<ManualTimerSource>();
        // The startup check runs once per process. Without this reset, the tests after the first
        // would schedule nothing.
        UpdateWiring::resetStartupCheckForTests();
        UpdateWiring::install(m_timers.get());
        m_window = std::make_unique<QWidget>();
        m_window->resize(900, 700);
        m_window->show();
    }
    void cleanup()
    {
        m_window.reset();
        // The wiring holds a raw pointer to the timer source, so it is uninstalled before the next
        // init replaces m_timers.
        UpdateWiring::uninstall();
        UpdateService::setPlatform(nullptr);
        m_kit.reset();
        m_service.reset();
    }

    void firstGateChecksOnceAfterThreeSeconds()
    {
        offerBuild71();
        // An empty file is enough, as its presence alone marks a failed install. The path is asked
        // for after init has set the platform, and the check must report the failure and remove
        // the file.
        QFile marker(UpdateService::failureMarkerPath());
        QVERIFY(marker.open(QIODevice::WriteOnly));
        marker.close();

        auto* gate = new QWidget(m_window.get());
        gate->resize(m_window->size());
        gate->show();
        UpdateWiring::gateCreated(gate);
        UpdateWiring::gateCreated(gate); // a later gate (sign out and in again) schedules nothing
        QCOMPARE(m_timers->pendingCount(), 1);
        // 2999 ms must not fire the timer and 1 ms more, 3000 in all, must. The dialog is then
        // polled for, since the request to the local service takes real time.
        m_timers->advance(2999ms);
        QVERIFY(!m_window->findChild<UpdateDialog*>());
        m_timers->advance(1ms);
        QTRY_VERIFY(m_window->findChild<UpdateDialog*>());
        QVERIFY(barTextsUpdateStartup(m_window.get()).contains(QStringLiteral("安装没有成功，请重试")));
        QVERIFY(!QFile::exists(UpdateService::failureMarkerPath()));
    }

    void goneGateChecksNothing()
    {
        offerBuild71();
        auto* gate = new QWidget(m_window.get());
        gate->show();
        UpdateWiring::gateCreated(gate);
        // Deleted while its check is still pending; the timer firing later must cope with a gate
        // that no longer exists.
        delete gate;
        m_timers->advance(3s);
        // Real time, unlike the hand-driven timer: a request sent by mistake would need it to come
        // back and open a dialog.
        QTest::qWait(200);
        QVERIFY(!m_window->findChild<UpdateDialog*>());
    }

    void settingsTileAsksTheService()
    {
        auto* tile = new CheckUpdateTile(QStringLiteral("1.18.0"), m_window.get());
        tile->show();
        tile->click();
        // No manifest has been written yet, and the tile reports that as being up to date.
        QTRY_VERIFY(barTextsUpdateStartup(m_window.get()).contains(QStringLiteral("已是最新版本")));
        // A new click is made only after the tile has left its checking state, so that it starts a
        // check of its own.
        QTRY_VERIFY(!tile->checking());

        offerBuild71();
        tile->click();
        QTRY_VERIFY(m_window->findChild<UpdateDialog*>());

        // With the service stopped, the third click must end in the network message, not in the
        // "up to date" one.
        m_service->stop();
        m_window->findChild<UpdateDialog*>()->dismiss();
        QTRY_VERIFY(!tile->checking());
        tile->click();
        QTRY_VERIFY(barTextsUpdateStartup(m_window.get()).contains(QStringLiteral("网络连接失败，无法检查更新")));
    }
};

PLINDO_TEST(TstUpdateStartup)
#include "tst_update_startup.moc"
