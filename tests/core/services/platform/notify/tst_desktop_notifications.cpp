/*
 * Schedules reminders through the notification service and watches them on a running daemon. Each
 * test builds its own service, waits for the daemon to report a shown notification, then presses,
 * clicks or cancels it and compares the recorded taps. The daemon is shared between the tests, so
 * each one ends by waiting until nothing is displayed. Appearance and taps arrive with a delay,
 * which is why most checks poll with a time limit.
 */
#include "fakes/memory_prefs_store.h"
#include "services/platform/linux_notification_facility.h"
#include "services/platform/platform_notification_service.h"
#include "test_registry.h"
#include "utils/clock.h"

#include <QFile>
#include <QProcess>
#include <QTest>

// Real reminders on a real notification daemon (dunst, started by scripts/with-notify-daemon.sh): a
// reminder set a few seconds ahead appears, and pressing it reaches the tap callback.
class TstDesktopNotifications : public QObject {
    Q_OBJECT

    struct Fixture {
        // The callback keeps a pointer to this fixture, so the object must stay where it was
        // built. It receives the payload first, while the recorded response takes the action, the
        // id and then the payload.
        Fixture()
        {
            service.init();
            service.onNotificationTap = [this](const auto& payload, const auto& action, auto id) {
                taps.append({action, id, payload});
            };
        }
        // Declared before the service because the facility is constructed with it, and so
        // destroyed after the service.
        MemoryPrefsStore prefs;
        PlatformNotificationService service{std::make_unique<LinuxNotificationFacility>(prefs)};
        QList<NotificationResponse> taps;
    };

    static QString dunstctl(const QStringList& args)
    {
        QProcess p;
        p.start(QStringLiteral("dunstctl"), args);
        if (!p.waitForFinished(10'000))
            return QStringLiteral("timeout");
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }
    // Asks the daemon and not the service. The count covers whatever is on display, so a
    // notification left over from another source would upset the tests.
    static int displayed() { return dunstctl({QStringLiteral("count"), QStringLiteral("displayed")}).toInt(); }
    // The file is closed on return, so the choice is in place before the caller opens the daemon's
    // menu. A failed open marks the test as failed but leaves only this helper.
    static void pick(const QString& text)
    {
        QFile file(qEnvironmentVariable("PLINDO_NOTIFY_PICK_FILE"));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
    }

private slots:
    void initTestCase()
    {
        // A skip in initTestCase skips all tests of the class.
        if (qEnvironmentVariableIsEmpty("PLINDO_NOTIFY_PICK_FILE"))
            QSKIP("needs the notification daemon of scripts/with-notify-daemon.sh");
    }

    void buttonPressReachesTheCallback()
    {
        Fixture f;
        QVERIFY(f.service.isReady());
        QCOMPARE(displayed(), 0);
        const int id = NotificationService::idFor(u"dl:5b1c");
        const QString payload = QStringLiteral("item:5b1c");
        // The title carries markup characters. Two seconds ahead leaves time for the next check,
        // which shows that scheduling alone displays nothing.
        QVERIFY(f.service.schedule(id, QStringLiteral("交报告 <b>&</b>"), QStringLiteral("今天 18:30 截止"),
                                   clockNow().addSecs(2), payload, NotificationService::itemActions()));
        QCOMPARE(displayed(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(displayed(), 1, 10'000);

        // Must come before the context command, which makes the daemon offer the actions for
        // choosing.
        pick(QStringLiteral("act:tomorrow|"));
        dunstctl({QStringLiteral("context")});
        QTRY_COMPARE_WITH_TIMEOUT(f.taps.size(), 1, 5'000);
        // The action name comes back without "act:" and the bar, together with the id and payload
        // given to schedule().
        QCOMPARE(f.taps.first(), (NotificationResponse{QStringLiteral("tomorrow"), id, payload}));
        QTRY_COMPARE_WITH_TIMEOUT(displayed(), 0, 5'000);
        QCOMPARE(f.service.lastError(), std::nullopt);
    }

    void bodyClickReportsThePayloadOnly()
    {
        Fixture f;
        const int id = NotificationService::idFor(u"daily-digest");
        QVERIFY(f.service.schedule(id, QStringLiteral("今日"), QStringLiteral("看看今天"), clockNow().addSecs(1),
                                   QStringLiteral("today")));
        QTRY_COMPARE_WITH_TIMEOUT(displayed(), 1, 10'000);
        // Invokes the notification's action 0. No buttons were scheduled here, and the response
        // carries neither an action nor an id.
        dunstctl({QStringLiteral("action"), QStringLiteral("0")});
        QTRY_COMPARE_WITH_TIMEOUT(f.taps.size(), 1, 5'000);
        QCOMPARE(f.taps.first(), (NotificationResponse{std::nullopt, std::nullopt, QStringLiteral("today")}));
        // Clears the display whatever the click did to it, so the next test starts from zero.
        dunstctl({QStringLiteral("close-all")});
        QTRY_COMPARE_WITH_TIMEOUT(displayed(), 0, 5'000);
    }

    void cancelTakesAShownReminderOffTheDesktop()
    {
        Fixture f;
        const int id = NotificationService::idFor(u"sc:77");
        QVERIFY(f.service.schedule(id, QStringLiteral("开会"), QStringLiteral("10:00"), clockNow().addSecs(1),
                                   QStringLiteral("item:77"), NotificationService::itemActions()));
        QTRY_COMPARE_WITH_TIMEOUT(displayed(), 1, 10'000);
        // The cancel comes after the reminder is on display, so it has to close a notification and
        // not just drop a pending one.
        f.service.cancel(id);
        QTRY_COMPARE_WITH_TIMEOUT(displayed(), 0, 5'000);
        // Checked once the notification has gone: closing it by cancel must not count as a tap.
        QVERIFY(f.taps.isEmpty());
    }
};

PLINDO_TEST(TstDesktopNotifications)
#include "tst_desktop_notifications.moc"
