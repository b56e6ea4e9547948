#include "services/platform/linux_notification_facility.h"
#include "services/platform/notification_service.h"
#include "services/platform/platform_notification_service.h"
#include "services/platform/reminder_duty.h"
#include "services/storage/pending_notification_store.h"
#include "services/storage/sqlite_prefs_store.h"
#include "test_registry.h"
#include "utils/app_link.h"
#include "utils/clock.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// The reminder agent as its own process on the test's session bus and notification daemon (dunst, from
// scripts/with-notify-daemon.sh): it stands down while the program holds the reminder duty and shows what
// the program left pending once the program has gone; a click on its reminder opens the program with a
// link (here a stand-in script that notes its arguments).
class TstReminderAgentSession : public QObject {
    Q_OBJECT

    struct Session {
        Session()
        {
            QFile script(dir.filePath(QStringLiteral("program.sh")));
            if (script.open(QIODevice::WriteOnly)) {
                script.write("#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"$(dirname \"$0\")/launched.txt\"\n");
                script.close();
                script.setPermissions(script.permissions() | QFile::ExeOwner);
            }
        }
        ~Session()
        {
            for (QProcess* agent : agents) {
                agent->terminate();
                agent->waitForFinished(5000);
                delete agent;
            }
        }
        QString prefsPath() const { return dir.filePath(QStringLiteral("prefs.sqlite")); }
        QString launched() const
        {
            QFile file(dir.filePath(QStringLiteral("launched.txt")));
            return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
        }
        QProcess* startAgent()
        {
            auto* agent = new QProcess;
            agent->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            agent->start(QStringLiteral(PLINDO_REMINDER_AGENT),
                         {QStringLiteral("--program"), dir.filePath(QStringLiteral("program.sh")),
                          QStringLiteral("--prefs"), prefsPath()});
            agents.append(agent);
            return agent;
        }
        QTemporaryDir dir;
        QList<QProcess*> agents;
    };

    static QString dunstctl(const QStringList& args)
    {
        QProcess p;
        p.start(QStringLiteral("dunstctl"), args);
        if (!p.waitForFinished(10'000))
            return QStringLiteral("timeout");
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }
    static int displayed() { return dunstctl({QStringLiteral("count"), QStringLiteral("displayed")}).toInt(); }
    // The titles of the notifications closed so far in this daemon, newest first.
    static QStringList historyTitles()
    {
        const QJsonObject history =
            QJsonDocument::fromJson(dunstctl({QStringLiteral("history")}).toUtf8()).object();
        QStringList titles;
        for (const QJsonValue& group : history.value(QStringLiteral("data")).toArray()) {
            for (const QJsonValue& entry : group.toArray())
                titles << entry[QStringLiteral("summary")][QStringLiteral("data")].toString();
        }
        return titles;
    }
    static bool agentOnBus()
    {
        return QDBusConnection::sessionBus().interface()->isServiceRegistered(ReminderBus::kAgentService).value();
    }
    static void pick(const QString& text)
    {
        QFile file(qEnvironmentVariable("PLINDO_NOTIFY_PICK_FILE"));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
    }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("PLINDO_NOTIFY_PICK_FILE"))
            QSKIP("needs the notification daemon of scripts/with-notify-daemon.sh");
    }

    void cleanup()
    {
        dunstctl({QStringLiteral("close-all")});
        QTRY_COMPARE_WITH_TIMEOUT(agentOnBus(), false, 5'000);
    }

    void remindersRingOnceWhetherOrNotTheProgramRuns()
    {
        Session session;
        std::unique_ptr<SqlitePrefsStore> prefs = SqlitePrefsStore::open(session.prefsPath());
        QVERIFY(prefs);
        session.startAgent();
        QTRY_VERIFY_WITH_TIMEOUT(agentOnBus(), 10'000);

        auto program = std::make_unique<PlatformNotificationService>(
            std::make_unique<LinuxNotificationFacility>(*prefs, nullptr, std::make_unique<BusReminderDuty>(ReminderShownMark::besidePrefs(session.prefsPath()))));
        program->init();
        QVERIFY(program->isReady());
        const DateTime soon = clockNow().addSecs(2);
        const DateTime later = clockNow().addSecs(6);
        QVERIFY(program->schedule(NotificationService::idFor(u"sc:a"), QStringLiteral("程序在时"), QStringLiteral("A"),
                                  soon, QStringLiteral("item:a")));
        const int changed = NotificationService::idFor(u"sc:b");
        QVERIFY(program->schedule(changed, QStringLiteral("改期前"), QStringLiteral("B"), later.addSecs(60),
                                  QStringLiteral("item:b")));
        program->cancel(changed);
        QVERIFY(program->schedule(changed, QStringLiteral("改期后"), QStringLiteral("B"), later,
                                  QStringLiteral("item:b")));
        const int cancelled = NotificationService::idFor(u"sc:c");
        QVERIFY(program->schedule(cancelled, QStringLiteral("已取消"), QStringLiteral("C"), later,
                                  QStringLiteral("item:c")));
        program->cancel(cancelled);

        // While the program runs it shows its reminders, and the agent does not show them a second time.
        QTRY_COMPARE_WITH_TIMEOUT(displayed(), 1, 10'000);
        QTest::qWait(1500);
        QCOMPARE(displayed(), 1);
        dunstctl({QStringLiteral("close-all")});
        QTRY_COMPARE_WITH_TIMEOUT(displayed(), 0, 5'000);
        // The program hears that it was closed, so it has nothing on the desktop to hand over.
        QTest::qWait(300);

        // The program quits: the changed reminder still rings, once, as changed; the cancelled one never.
        program.reset();
        QTRY_COMPARE_WITH_TIMEOUT(displayed(), 1, 15'000);
        QTest::qWait(1500);
        QCOMPARE(displayed(), 1);
        dunstctl({QStringLiteral("close-all")});
        QTRY_COMPARE_WITH_TIMEOUT(displayed(), 0, 5'000);
        const QStringList titles = historyTitles();
        QCOMPARE(titles.mid(0, 2), (QStringList{QStringLiteral("改期后"), QStringLiteral("程序在时")}));
        QVERIFY(!titles.contains(QStringLiteral("已取消")) && !titles.contains(QStringLiteral("改期前")));
    }

    void aClickOpensTheProgramWithTheNotificationsLink()
    {
        Session session;
        const int id = NotificationService::idFor(u"dl:5b1c");
        {
            // Left pending by a program that is no longer running.
            std::unique_ptr<SqlitePrefsStore> prefs = SqlitePrefsStore::open(session.prefsPath());
            QVERIFY(prefs);
            PendingNotification reminder;
            reminder.id = id;
            reminder.title = QStringLiteral("交报告");
            reminder.body = QStringLiteral("今天 18:30 截止");
            reminder.at = clockNow().addSecs(2).toUtc();
            reminder.launchArgument = QStringLiteral("item:5b|1c");
            for (const NotificationAction& action : NotificationService::itemActions())
                reminder.buttons.append(
                    {action.label, u"act:" + action.id + u'|' + QString::number(id) + u'|' + reminder.launchArgument});
            QVERIFY(PendingNotificationStore(*prefs).save({reminder}));
        }
        QProcess* agent = session.startAgent();
        QTRY_VERIFY_WITH_TIMEOUT(agentOnBus(), 10'000);
        // One copy only: a second start ends at once and leaves the first on duty.
        QProcess* second = session.startAgent();
        QVERIFY(second->waitForFinished(10'000));
        QCOMPARE(second->exitCode(), 0);
        QCOMPARE(agent->state(), QProcess::Running);

        QTRY_COMPARE_WITH_TIMEOUT(displayed(), 1, 10'000);
        pick(QStringLiteral("act:tomorrow|"));
        dunstctl({QStringLiteral("context")});
        QTRY_VERIFY_WITH_TIMEOUT(!session.launched().isEmpty(), 10'000);

        const LinkRoute route = LinkRoute::of(AppLink::parse(session.launched()));
        QCOMPARE(route.destination, LinkDestination::notification);
        const NotificationResponse response = NotificationService::normalizeResponse(
            route.notificationArgument, route.notificationArgument, std::nullopt, true);
        QCOMPARE(response, (NotificationResponse{QStringLiteral("tomorrow"), id, QStringLiteral("item:5b|1c")}));
    }
};

PLINDO_TEST(TstReminderAgentSession)
#include "tst_reminder_agent_session.moc"
