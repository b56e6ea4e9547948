#include "fake_clock.h"
#include "services/platform/linux_notification_facility.h"
#include "services/platform/notification_link.h"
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
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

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
            prefs.reset();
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
        // The program's store open and the agent started and on the bus, as most cases begin. Gives the
        // agent, or nullptr when the store did not open or the agent did not take its name in time.
        QProcess* openPrefsAndStartAgent()
        {
            prefs = SqlitePrefsStore::open(prefsPath());
            if (!prefs)
                return nullptr;
            QProcess* agent = startAgent();
            return QTest::qWaitFor([] { return agentOnBus(); }, 10'000) ? agent : nullptr;
        }
        // The program's side on the open store.
        std::unique_ptr<LinuxNotificationFacility> program() const { return programOn(*prefs, prefsPath()); }
        // The program's notification service over its side on the open store, initialised as start-up does.
        std::unique_ptr<PlatformNotificationService> startService() const
        {
            auto service = std::make_unique<PlatformNotificationService>(program());
            service->init();
            return service;
        }
        QTemporaryDir dir;
        QList<QProcess*> agents;
        std::unique_ptr<SqlitePrefsStore> prefs;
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
    // The CPU time a process has used so far, in clock ticks; -1 once it is gone.
    static qint64 cpuTicks(qint64 pid)
    {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return -1;
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        return fields.size() > 12 ? fields.at(11).toLongLong() + fields.at(12).toLongLong() : -1;
    }
    // Until the process has used no CPU for a few tenths of a second (it waits in its event loop), while
    // this process's events go on.
    static bool settled(qint64 pid)
    {
        QElapsedTimer waited;
        waited.start();
        qint64 last = cpuTicks(pid);
        for (int quiet = 0; quiet < 3 && waited.elapsed() < 30'000;) {
            QTest::qWait(100);
            const qint64 now = cpuTicks(pid);
            quiet = now == last ? quiet + 1 : 0;
            last = now;
        }
        return waited.elapsed() < 30'000;
    }
    static int historyCount(const QString& title) { return int(historyTitles().count(title)); }
    // The program's side as start-up makes it, on this process's bus connection.
    static std::unique_ptr<LinuxNotificationFacility> programOn(SqlitePrefsStore& prefs, const QString& prefsPath)
    {
        return std::make_unique<LinuxNotificationFacility>(
            prefs, nullptr, std::make_unique<BusReminderDuty>(ReminderShownMark::besidePrefs(prefsPath)));
    }

    // A large pending list as a reminder rebuild leaves it, with one reminder that fell due a minute ago
    // (while nothing ran); the rest is due hours ahead.
    QTemporaryDir m_largeListDir;
    QString largeListPath() const { return m_largeListDir.filePath(QStringLiteral("prefs.sqlite")); }
    static constexpr int kLargeList = 50'000;

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("PLINDO_NOTIFY_PICK_FILE"))
            QSKIP("needs the notification daemon of scripts/with-notify-daemon.sh");
    }

    void cleanup()
    {
        QVERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(ReminderBus::kProgramService).value());
        dunstctl({QStringLiteral("close-all")});
        QTRY_COMPARE_WITH_TIMEOUT(agentOnBus(), false, 5'000);
    }

    // The program takes the duty while the agent it has just started is still starting (or before it
    // starts): a reminder that fell due while nothing ran rings once, from one of the two, whatever the
    // delay, with a large pending list the agent takes a while to read.
    void aReminderDueWhileNothingRanRingsOnce_data()
    {
        QTest::addColumn<int>("delayMs"); // after the agent took its name; -1: the program first, -2: at once
        QTest::addRow("the program first") << -1;
        QTest::addRow("0 ms after the agent's start") << -2;
        for (int delay : {0, 5, 20, 50})
            QTest::addRow("%d ms after the agent took its name", delay) << delay;
    }
    void aReminderDueWhileNothingRanRingsOnce()
    {
        QFETCH(int, delayMs);
        const QString title = QStringLiteral("晨会");
        if (!QFile::exists(largeListPath())) {
            QList<PendingNotification> list;
            list.reserve(kLargeList);
            const DateTime later = clockNow().addSecs(3 * 3600);
            for (int i = 0; i < kLargeList; ++i) {
                PendingNotification n;
                n.id = NotificationService::idFor(QStringLiteral("sc:%1").arg(i));
                n.title = i == 0 ? title : QStringLiteral("排期到了");
                n.body = QStringLiteral("「第 %1 件事」排在现在").arg(i);
                // Still within the quarter of an hour a late reminder is shown in, in every row.
                n.at = i == 0 ? clockNow().addSecs(-60).toUtc() : later.addSecs(i).toUtc();
                n.launchArgument = QStringLiteral("item:%1").arg(i);
                list.append(n);
            }
            std::unique_ptr<SqlitePrefsStore> prefs = SqlitePrefsStore::open(largeListPath());
            QVERIFY(prefs && PendingNotificationStore(*prefs).save(list));
        }
        const int rungBefore = historyCount(title);
        Session session;
        QVERIFY(QFile::copy(largeListPath(), session.prefsPath()));
        std::unique_ptr<SqlitePrefsStore> prefs = SqlitePrefsStore::open(session.prefsPath());
        QVERIFY(prefs);

        std::unique_ptr<LinuxNotificationFacility> program = programOn(*prefs, session.prefsPath());
        QProcess* agent = nullptr;
        if (delayMs == -1) {
            QVERIFY(!program->initialize({QStringLiteral("Plindo"), {}, {}}));
            QThread::msleep(20);
            agent = session.startAgent();
        } else {
            agent = session.startAgent();
            if (delayMs >= 0) {
                QElapsedTimer waited;
                waited.start();
                while (!agentOnBus() && waited.elapsed() < 20'000) {
                }
                QThread::msleep(delayMs);
            }
            QVERIFY(!program->initialize({QStringLiteral("Plindo"), {}, {}}));
        }
        QTRY_VERIFY_WITH_TIMEOUT(displayed() >= 1, 20'000);
        // Both sides have done what they do at their start: nothing more rings.
        QTRY_VERIFY_WITH_TIMEOUT(agentOnBus(), 10'000);
        QVERIFY(settled(agent->processId()));
        QCOMPARE(displayed(), 1);
        dunstctl({QStringLiteral("close-all")});
        QTRY_COMPARE_WITH_TIMEOUT(displayed(), 0, 5'000);
        QCOMPARE(historyCount(title) - rungBefore, 1);

        // Gone before the program, which then has nobody to hand its shown reminders to.
        agent->terminate();
        QVERIFY(agent->waitForFinished(10'000));
        program.reset();
    }

    // A reminder the program showed is still on the desktop after the program quit, once (the program
    // withdrew it, the agent shows it again), and a click on it opens the program with its link, whose
    // action proves that it came from our own notification. Also when the program quits at once after
    // showing it, before the desktop has told it the notification's id.
    void aReminderTheProgramShowedStillWorksAfterItQuit_data()
    {
        QTest::addColumn<bool>("quitAtOnce");
        QTest::addRow("shown a while before quitting") << false;
        QTest::addRow("shown just before quitting") << true;
    }
    void aReminderTheProgramShowedStillWorksAfterItQuit()
    {
        QFETCH(bool, quitAtOnce);
        const QString title = quitAtOnce ? QStringLiteral("交周报") : QStringLiteral("交月报");
        Session session;
        QVERIFY(session.openPrefsAndStartAgent());

        std::unique_ptr<PlatformNotificationService> program = session.startService();
        QVERIFY(program->isReady());
        const int id = NotificationService::idFor(u"sc:7e2a");
        const DateTime due = clockNow().addSecs(1);
        QVERIFY(program->schedule(id, title, u"「" + title + u"」排在现在", due,
                                  QStringLiteral("item:7e2a"), NotificationService::itemActions()));
        if (quitAtOnce) {
            // Shown and gone without a turn of the event loop between: the show's answer is still on its way.
            QThread::msleep(std::max<qint64>(0, clockNow().msecsTo(due)) + 50);
            static_cast<LinuxNotificationFacility&>(program->facility()).scheduler().checkDue();
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(displayed(), 1, 10'000);
            QTest::qWait(300);
            QCOMPARE(historyCount(title), 0);
        }

        program.reset();
        // The program's copy went to the history, the agent's is on the desktop.
        QTRY_COMPARE_WITH_TIMEOUT(historyCount(title), 1, 10'000);
        QTRY_COMPARE_WITH_TIMEOUT(displayed(), 1, 10'000);
        QTest::qWait(500);
        QCOMPARE(displayed(), 1);

        pick(QStringLiteral("act:done|"));
        dunstctl({QStringLiteral("context")});
        QTRY_VERIFY_WITH_TIMEOUT(!session.launched().isEmpty(), 10'000);
        const LinkRoute route = LinkRoute::of(AppLink::parse(session.launched()));
        QCOMPARE(route.destination, LinkDestination::notification);
        const NotificationResponse response = NotificationService::normalizeResponse(
            route.notificationArgument, route.notificationArgument, std::nullopt, true);
        QCOMPARE(response, (NotificationResponse{QStringLiteral("done"), id, QStringLiteral("item:7e2a")}));
        const QByteArray secret = NotificationLink::secret(*session.prefs);
        QVERIFY(!secret.isEmpty());
        QVERIFY(NotificationLink::proves(route.notificationArgument, route.notificationProof, secret));
    }

    void remindersRingOnceWhetherOrNotTheProgramRuns()
    {
        Session session;
        QVERIFY(session.openPrefsAndStartAgent());

        std::unique_ptr<PlatformNotificationService> program = session.startService();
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

    // A reminder the program shows stays on the desktop through the rebuilds of the sync passes, and is
    // handed over when the program quits after them.
    void aShownReminderOutlastsRebuilds()
    {
        const QString title = QStringLiteral("交季报");
        Session session;
        QVERIFY(session.openPrefsAndStartAgent());
        std::unique_ptr<PlatformNotificationService> program = session.startService();
        QVERIFY(program->isReady());
        const int id = NotificationService::idFor(u"sc:4d");
        const DateTime due = clockNow().addSecs(1);
        const auto ask = [&] {
            return program->schedule(id, title, u"「" + title + u"」排在现在", due, QStringLiteral("item:4d"),
                                     NotificationService::itemActions());
        };
        QVERIFY(ask());
        QTRY_COMPARE_WITH_TIMEOUT(displayed(), 1, 10'000);
        for (int pass = 0; pass < 3; ++pass) {
            program->cancelAll();
            QVERIFY(!ask());
            QTest::qWait(300);
        }
        QCOMPARE(displayed(), 1);
        QCOMPARE(historyCount(title), 0);

        program.reset();
        QTRY_COMPARE_WITH_TIMEOUT(historyCount(title), 1, 10'000);
        QTRY_COMPARE_WITH_TIMEOUT(displayed(), 1, 10'000);
    }

    // One start with the clock hours ahead (before network time corrects it) leaves the agent able to ring
    // what falls due once the program has quit with the true clock.
    void aStartWithTheClockAheadSilencesNothing()
    {
        Session session;
        QVERIFY(session.openPrefsAndStartAgent());
        std::unique_ptr<LinuxNotificationFacility> program = session.program();
        {
            FakeClock ahead(clockNow().addSecs(8 * 3600));
            QVERIFY(!program->initialize({QStringLiteral("Plindo"), {}, {}}));
        }
        const QStringList titles{QStringLiteral("四十秒后"), QStringLiteral("五十五秒后")};
        for (int i = 0; i < titles.size(); ++i) {
            PendingNotification n;
            n.id = NotificationService::idFor(QStringLiteral("sc:ahead%1").arg(i));
            n.title = titles.at(i);
            n.at = clockNow().addSecs(3 + i).toUtc();
            n.launchArgument = QStringLiteral("item:ahead%1").arg(i);
            QVERIFY(!program->schedule(n));
        }
        program.reset();
        QTRY_COMPARE_WITH_TIMEOUT(displayed(), 2, 15'000);
        dunstctl({QStringLiteral("close-all")});
        QTRY_COMPARE_WITH_TIMEOUT(historyCount(titles.at(0)) + historyCount(titles.at(1)), 2, 5'000);
    }

    // A schedule or cancel made after the program handed the duty over (the quit's own sync pass) reaches
    // the agent: the cancelled reminder never rings, the new one does.
    void aChangeAfterTheHandOverReachesTheAgent()
    {
        Session session;
        QProcess* agent = session.openPrefsAndStartAgent();
        QVERIFY(agent);
        std::unique_ptr<LinuxNotificationFacility> program = session.program();
        QVERIFY(!program->initialize({QStringLiteral("Plindo"), {}, {}}));
        const auto make = [](const QString& key, const QString& title) {
            PendingNotification n;
            n.id = NotificationService::idFor(key);
            n.title = title;
            n.at = clockNow().addSecs(4).toUtc();
            n.launchArgument = u"item:" + key;
            return n;
        };
        const PendingNotification completedElsewhere = make(QStringLiteral("sc:a"), QStringLiteral("别处已完成"));
        QVERIFY(!program->schedule(completedElsewhere));
        program->handOverAtQuit();
        // The agent has read the list the program handed over.
        QVERIFY(settled(agent->processId()));
        QVERIFY(!program->cancel(completedElsewhere.id));
        QVERIFY(!program->schedule(make(QStringLiteral("sc:b"), QStringLiteral("别处新加"))));
        QTest::qWait(100);
        QTRY_COMPARE_WITH_TIMEOUT(displayed(), 1, 15'000);
        QTest::qWait(1500);
        QCOMPARE(displayed(), 1);
        dunstctl({QStringLiteral("close-all")});
        QTRY_COMPARE_WITH_TIMEOUT(historyCount(QStringLiteral("别处新加")), 1, 5'000);
        QCOMPARE(historyCount(QStringLiteral("别处已完成")), 0);
        program.reset();
    }

    // A program that ends without handing over (a crash: its name leaves the bus, nothing else happens)
    // leaves the list of what it showed, and the agent shows those again, once: not again when a program
    // starts and quits.
    void whatACrashedProgramShowedIsShownAgainOnce()
    {
        const QString title = QStringLiteral("交年报");
        Session session;
        QProcess* agent = session.openPrefsAndStartAgent();
        QVERIFY(agent);
        std::unique_ptr<LinuxNotificationFacility> crashing = session.program();
        QVERIFY(!crashing->initialize({QStringLiteral("Plindo"), {}, {}}));
        PendingNotification n;
        n.id = NotificationService::idFor(u"sc:5e");
        n.title = title;
        n.at = clockNow().addSecs(1).toUtc();
        n.launchArgument = QStringLiteral("item:5e");
        QVERIFY(!crashing->schedule(n));
        QTRY_COMPARE_WITH_TIMEOUT(displayed(), 1, 10'000);

        QVERIFY(QDBusConnection::sessionBus().interface()->unregisterService(ReminderBus::kProgramService).value());
        // The dead program's copy stays on the desktop (its buttons answer nobody), the agent's beside it.
        QTRY_COMPARE_WITH_TIMEOUT(displayed(), 2, 10'000);
        QVERIFY(settled(agent->processId()));
        crashing.reset(); // only to let this test go on: it withdraws its own copy
        QTRY_COMPARE_WITH_TIMEOUT(displayed(), 1, 10'000);

        std::unique_ptr<LinuxNotificationFacility> next = session.program();
        QVERIFY(!next->initialize({QStringLiteral("Plindo"), {}, {}}));
        QTest::qWait(500);
        next.reset();
        QVERIFY(settled(agent->processId()));
        QCOMPARE(displayed(), 1);
        QCOMPARE(historyCount(title), 1);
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
