/*
 * Drives one reminder from the in-process service to a click on the desktop. The clock is shifted
 * so that the next whole minute is about eight seconds away, a daily check-in due at that minute
 * is created on the service, and a stored session lets the started program sign in without input.
 * The test then polls dunst through its command line until the reminder shows, invokes its action,
 * and waits for the home shell to change tab. Process-wide instances are set before start-up and
 * cleared after the program object is gone.
 */
#include "account/auth_gate.h"
#include "app/app_startup.h"
#include "fakes/fake_secure_store.h"
#include "fakes/local_service_fixture.h"
#include "fakes/memory_prefs_store.h"
#include "services/platform/deep_link_service.h"
#include "services/platform/linux_notification_facility.h"
#include "services/platform/platform_notification_service.h"
#include "services/platform/window_service.h"
#include "shell/home_shell.h"
#include "state/checkin_state.h"
#include "test_registry.h"
#include "theme/motion.h"
#include "utils/clock.h"

#include <QJsonArray>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

namespace {

// The system clock moved by a fixed amount: time runs, so the notification timers fire, but "now" sits
// just before the minute a reminder asks for.
class ShiftedClock final : public Clock {
public:
    // Clock holds this object's address from here until the destructor installs nullptr, so
    // copying is deleted and the object has to outlive the code that reads the time through it.
    explicit ShiftedClock(qint64 shiftMs) : m_shiftMs(shiftMs) { Clock::install(this); }
    ~ShiftedClock() override { Clock::install(nullptr); }
    ShiftedClock(const ShiftedClock&) = delete;
    ShiftedClock& operator=(const ShiftedClock&) = delete;
    DateTime now() const override { return m_system.now().addMSecs(m_shiftMs); }

private:
    SystemClock m_system;
    qint64 m_shiftMs;
};

// Gives the trimmed standard output, or "timeout" when the wait ends without success, which
// includes a program that could not be started. displayed() turns non-numeric text into 0 through
// toInt().
QString dunstctl(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("dunstctl"), args);
    if (!p.waitForFinished(10'000))
        return QStringLiteral("timeout");
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

int displayed()
{
    return dunstctl({QStringLiteral("count"), QStringLiteral("displayed")}).toInt();
}

// How far to move the clock so that the next whole minute comes `lead` from now.
qint64 shiftBefore(std::chrono::seconds lead)
{
    // At 10:15:42.300 with a lead of 8 s, next is 10:16:00.000, 17,700 ms away, so the shift is
    // 9,700 ms and the moved clock reads 10:15:52. At 10:15:57 the shift is negative, 3,000 -
    // 8,000 = -5,000 ms, and again gives 10:15:52.
    const QDateTime real = QDateTime::currentDateTime();
    QDateTime next = real.addSecs(60);
    next.setTime(QTime(next.time().hour(), next.time().minute()));
    return real.msecsTo(next) - std::chrono::milliseconds(lead).count();
}

} // namespace

// A check-in reminder on the real notification daemon (scripts/with-notify-daemon.sh): the signed-in
// program plans it from the service's goal list, it appears at its minute, and clicking it opens the
// check-in tab.
class TstCheckinReminderClick : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("PLINDO_NOTIFY_PICK_FILE"))
            QSKIP("needs the notification daemon of scripts/with-notify-daemon.sh");
        motion::setReduceMotion(true);
    }

    void reminderClickOpensTheCheckinTab()
    {
        ShiftedClock clock(shiftBefore(std::chrono::seconds(8)));
        // The moved clock already reads slightly past eight seconds before the minute, so adding
        // eight seconds lands just after it and the truncation gives the minute itself.
        const DateTime due = clockNow().addSecs(8).truncatedToMinute();
        LocalServiceFixture service;
        // The service has to share the moved time, otherwise it and the program could disagree
        // about the day or minute.
        service.setClock([&clock] { return clock.now().toQDateTime().toUTC(); });
        const LocalServiceFixture::Account account = service.registerPhoneAccount();
        // remindMinute counts minutes from midnight: a reminder due at 10:16 is sent as 616.
        service.post(QStringLiteral("/checkin/create"),
                     QJsonObject{{QStringLiteral("title"), QStringLiteral("喝水")},
                                 {QStringLiteral("icon"), QString()},
                                 {QStringLiteral("colorValue"), 0},
                                 {QStringLiteral("freqType"), QStringLiteral("daily")},
                                 {QStringLiteral("weekdays"), QJsonArray()},
                                 {QStringLiteral("startMinute"), QJsonValue()},
                                 {QStringLiteral("endMinute"), QJsonValue()},
                                 {QStringLiteral("remindMinute"), due.hour() * 60 + due.minute()},
                                 {QStringLiteral("shared"), false}},
                     account.token);

        MemoryPrefsStore prefs;
        FakeSecureStore secure;
        PlatformNotificationService notifications{std::make_unique<LinuxNotificationFacility>(prefs)};
        NotificationService::setInstance(&notifications);
        WindowService window{prefs};
        DeepLinkService links;
        PrefsStore::setInstance(&prefs);
        SecureStore::setInstance(&secure);
        WindowService::setInstance(&window);
        DeepLinkService::setInstance(&links);
        HomeShell::tabRequest().set(-1);
        // The session must be in the secure store before start(), which is how the gate comes to
        // restore it instead of asking for a sign-in.
        QCoro::waitFor(secure.write(QStringLiteral("api_token_v1"), account.token));
        QCoro::waitFor(secure.write(QStringLiteral("api_refresh_v1"), account.refreshToken));
        QCoro::waitFor(secure.write(
            QStringLiteral("api_user_v1"),
            QStringLiteral(R"({"id":"%1","phone":"%2","status":"active"})").arg(account.userId, account.phone)));

        {
            // The inner block destroys the program while the instances installed above still
            // exist.
            AppStartup::Options options;
            options.serviceBaseUrl = service.baseUrl();
            AppStartup startup(options);
            startup.start();
            // Connected after start(), so the wait relies on the pass ending later, from the event
            // loop.
            QSignalSpy passes(startup.gate().driver(), &AuthGateDriver::passEnded);
            QVERIFY(passes.wait(15'000));
            QCOMPARE(startup.checkins().goals().size(), 1);
            auto* shell = qobject_cast<HomeShell*>(startup.gate().currentScreen());
            QVERIFY(shell);
            QCOMPARE(shell->currentTab(), int(HomeShell::todayTab));

            QCOMPARE(displayed(), 0);
            // The limit of 30 s leaves ample room over the lead of eight seconds; the check after
            // it rules out a reminder shown too early.
            QTRY_COMPARE_WITH_TIMEOUT(displayed(), 1, 30'000);
            QVERIFY(clockNow() >= due);
            dunstctl({QStringLiteral("action"), QStringLiteral("0")});
            QTRY_COMPARE_WITH_TIMEOUT(shell->currentTab(), int(HomeShell::checkinTab), 10'000);
            QTRY_COMPARE_WITH_TIMEOUT(displayed(), 0, 5'000);
            // The popup is closed by now, so its title and text are read from the daemon's
            // history.
            const QString history = dunstctl({QStringLiteral("history")});
            QVERIFY2(history.contains(QStringLiteral("打卡提醒")), qPrintable(history));
            QVERIFY2(history.contains(QStringLiteral("该打卡「喝水」了，今天也要坚持哦")), qPrintable(history));
        }
        DeepLinkService::setInstance(nullptr);
        WindowService::setInstance(nullptr);
        SecureStore::setInstance(nullptr);
        PrefsStore::setInstance(nullptr);
        NotificationService::setInstance(nullptr);
    }
};

PLINDO_TEST(TstCheckinReminderClick)
#include "tst_checkin_reminder_click.moc"
