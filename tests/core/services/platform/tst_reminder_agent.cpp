#include "fake_clock.h"
#include "fakes/fake_notification_presenter.h"
#include "services/platform/notification_link.h"
#include "services/platform/reminder_agent.h"
#include "services/platform/reminder_agent_setup.h"
#include "services/platform/reminder_duty.h"
#include "services/storage/pending_notification_store.h"
#include "services/storage/sqlite_prefs_store.h"
#include "test_registry.h"
#include "utils/app_link.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The reminder agent's rules, in-process: what it takes over from the program's pending list, that it
// stands down for the program, and the link a click hands to the program.
class TstReminderAgent : public QObject {
    Q_OBJECT

    struct Rig {
        Rig()
            : agent(dir.filePath(QStringLiteral("prefs.sqlite")), markPath(),
                    std::unique_ptr<NotificationPresenter>(presenter), [this](const QString& link) { links << link; })
        {
        }
        QString markPath() const { return dir.filePath(QStringLiteral("shown")); }
        void leavePending(const QList<PendingNotification>& list)
        {
            const auto prefs = SqlitePrefsStore::open(dir.filePath(QStringLiteral("prefs.sqlite")));
            QVERIFY(prefs);
            QVERIFY(PendingNotificationStore(*prefs).save(list));
        }
        // As the program leaves it quitting: the reminders it withdrew from the desktop; and its link secret.
        QByteArray leaveHandedOver(const QList<PendingNotification>& list)
        {
            const auto prefs = SqlitePrefsStore::open(dir.filePath(QStringLiteral("prefs.sqlite")));
            if (!prefs || !PendingNotificationStore(*prefs).saveHandedOver(list))
                return {};
            return NotificationLink::ensureSecret(*prefs);
        }
        ReminderShownMark mark() const { return ReminderShownMark(markPath()); }
        QTemporaryDir dir;
        FakeNotificationPresenter* presenter = new FakeNotificationPresenter;
        QStringList links;
        ReminderAgent agent;
    };

    static PendingNotification reminder(int id, const DateTime& when)
    {
        PendingNotification n;
        n.id = id;
        n.title = QStringLiteral("提醒 %1").arg(id);
        n.at = when.toUtc();
        n.launchArgument = QStringLiteral("item:a|%1").arg(id);
        n.buttons = {{"完成", QStringLiteral("act:done|%1|item:a|%1").arg(id)}};
        return n;
    }
    static QList<int> idsOf(const QList<PendingNotification>& list)
    {
        QList<int> ids;
        for (const PendingNotification& n : list)
            ids << n.id;
        return ids;
    }

private slots:
    void takesOverWhatTheProgramLeftAndStandsDownForIt()
    {
        FakeClock clock(FakeClock::at(2025, 3, 7, 9, 0));
        Rig rig;
        const DateTime now = clock.now();
        rig.leavePending({reminder(1, now.addSecs(-5 * 60)), reminder(2, now.addSecs(-3 * 3600)),
                          reminder(3, now.addSecs(-8 * 60)), reminder(4, now.addSecs(600))});
        // Number 3 was shown by an earlier run of the agent (and so was everything due before it).
        QFile mark(rig.markPath());
        QVERIFY(mark.open(QIODevice::WriteOnly));
        mark.write(QByteArray::number(now.addSecs(-8 * 60).toMSecsSinceEpoch()));
        mark.close();

        QVERIFY(!rig.agent.onDuty());
        rig.agent.takeOver();
        QTRY_COMPARE(idsOf(rig.presenter->shown), QList<int>{1});
        QCOMPARE(idsOf(rig.agent.scheduler().pending()), QList<int>{4});

        // The program starts: it shows number 4 itself.
        rig.agent.standDown();
        QVERIFY(rig.agent.scheduler().pending().isEmpty());
        clock.advanceMinutes(11);
        QTest::qWait(50);
        QCOMPARE(rig.presenter->shown.size(), 1);

        // The program quits with number 4 still in its list, a minute late: the agent shows it, and a
        // restarted agent does not show it again.
        rig.agent.takeOver();
        QTRY_COMPARE(idsOf(rig.presenter->shown), (QList<int>{1, 4}));
        ReminderAgent restarted(rig.dir.filePath(QStringLiteral("prefs.sqlite")), rig.markPath(),
                                std::make_unique<FakeNotificationPresenter>(), [](const QString&) {});
        restarted.takeOver();
        QVERIFY(restarted.scheduler().pending().isEmpty());
    }

    // A reminder falling due is shown by the agent only while the program has not taken the duty (asked of
    // the bus each time) and has not shown it already (the mark), and the agent marks what it shows; those
    // due at the same time are all shown.
    void aDueReminderIsShownByOneSideOnly_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QList<int>>("shown");
        QTest::addRow("not running") << "none" << QList<int>{1, 2, 3};
        QTest::addRow("has taken the duty") << "runs" << QList<int>{};
        QTest::addRow("took the duty after they fell due, and quit") << "came and went" << QList<int>{};
        QTest::addRow("took the duty between them, and quit") << "came between" << QList<int>{3};
    }
    void aDueReminderIsShownByOneSideOnly()
    {
        QFETCH(QString, program);
        QFETCH(QList<int>, shown);
        FakeClock clock(FakeClock::at(2025, 3, 7, 9, 0));
        Rig rig;
        const DateTime now = clock.now();
        rig.leavePending({reminder(1, now.addSecs(60)), reminder(2, now.addSecs(60)), reminder(3, now.addSecs(120))});
        bool programRuns = false;
        rig.agent.setProgramCheck([&programRuns] { return programRuns; });
        rig.agent.takeOver();
        QVERIFY(rig.presenter->shown.isEmpty());

        // As the program's start does it under the lock: its name is on the bus, the mark moved on.
        if (program == u"runs")
            programRuns = true;
        else if (program == u"came and went")
            rig.mark().advanceTo(now.addSecs(150).toMSecsSinceEpoch());
        else if (program == u"came between")
            rig.mark().advanceTo(now.addSecs(90).toMSecsSinceEpoch());
        // The agent has not heard of the program yet: its timer hands out what it had scheduled.
        clock.advanceSecs(150);
        rig.agent.scheduler().checkDue();
        QCOMPARE(idsOf(rig.presenter->shown), shown);
        QCOMPARE(rig.agent.onDuty(), program != u"runs");
        if (program == u"none")
            QCOMPARE(rig.mark().read(), now.addSecs(120).toMSecsSinceEpoch());
    }

    // The reminders the program withdrew from the desktop as it quit are shown again, quietly, when the agent
    // takes the duty back from it (never from a list left from an earlier session), and a click on one
    // reaches the program with a link that proves it came from our notification.
    void whatTheProgramHandedOverIsShownAgain()
    {
        FakeClock clock(FakeClock::at(2025, 3, 7, 9, 0));
        Rig rig;
        const PendingNotification shownByProgram = reminder(4, clock.now().addSecs(-120));
        const QByteArray secret = rig.leaveHandedOver({shownByProgram});
        QVERIFY(!secret.isEmpty());
        rig.agent.takeOver();
        QVERIFY(rig.presenter->shownAgain.isEmpty());
        rig.agent.standDown();
        rig.agent.takeOverFromProgram();
        QCOMPARE(rig.presenter->shownAgain, QList<PendingNotification>{shownByProgram});
        QVERIFY(rig.presenter->shown.isEmpty());

        rig.presenter->press(4, shownByProgram.buttons.first().argument);
        QCOMPARE(rig.links.size(), 1);
        const LinkRoute route = LinkRoute::of(AppLink::parse(rig.links.first()));
        QCOMPARE(route.notificationArgument, shownByProgram.buttons.first().argument);
        QVERIFY(NotificationLink::proves(route.notificationArgument, route.notificationProof, secret));
        QVERIFY(!NotificationLink::proves(route.notificationArgument, route.notificationProof, QByteArray(32, 'x')));
        QVERIFY(!NotificationLink::proves(shownByProgram.launchArgument, route.notificationProof, secret));
    }

    void withoutTheProgramsFileThereIsNothingToShow()
    {
        FakeClock clock(FakeClock::at(2025, 3, 7, 9, 0));
        Rig rig;
        rig.agent.takeOver();
        QVERIFY(rig.agent.scheduler().pending().isEmpty());
        QVERIFY(!QFile::exists(rig.dir.filePath(QStringLiteral("prefs.sqlite"))));
    }

    void clicksBecomeTheProgramsLink_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("argument");
        QTest::addRow("body") << "default" << "item:a|7";
        QTest::addRow("button") << "act:done|7|item:a|7" << "act:done|7|item:a|7";
        QTest::addRow("unknown button") << "act:evil|7|item:x" << "";
    }
    void clicksBecomeTheProgramsLink()
    {
        QFETCH(QString, key);
        QFETCH(QString, argument);
        FakeClock clock(FakeClock::at(2025, 3, 7, 9, 0));
        Rig rig;
        rig.leavePending({reminder(7, clock.now())});
        rig.agent.takeOver();
        QTRY_COMPARE(rig.presenter->shown.size(), 1);
        rig.presenter->press(7, key);
        if (argument.isEmpty()) {
            QVERIFY(rig.links.isEmpty());
            return;
        }
        QCOMPARE(rig.links.size(), 1);
        const LinkRoute route = LinkRoute::of(AppLink::parse(rig.links.first()));
        QCOMPARE(route.destination, LinkDestination::notification);
        QCOMPARE(route.notificationArgument, argument);
        // The program left no secret (an older program): nothing to prove with.
        QVERIFY(route.notificationProof.isEmpty());
    }

    void linksCarryAnyArgumentWhole_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addRow("separators") << "act:tomorrow|12|item:a|b&c=d";
        QTest::addRow("escapes and plus") << "plan:%41 +x#y?z";
        QTest::addRow("chinese") << "specialday:生日";
        QTest::addRow("empty") << "";
    }
    void linksCarryAnyArgumentWhole()
    {
        QFETCH(QString, argument);
        const QByteArray secret(32, '\x7f');
        const QString link = NotificationLink::make(argument, secret);
        QVERIFY(!link.contains(u'\n') && !link.contains(u' '));
        const LinkRoute route = LinkRoute::of(AppLink::parse(link));
        QCOMPARE(route.notificationArgument, argument);
        QVERIFY(NotificationLink::proves(route.notificationArgument, route.notificationProof, secret));
    }

    void theAutostartEntryRunsTheAgentBesideTheProgram()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("my apps"));
        QVERIFY(QDir().mkpath(folder));
        const QString program = folder + QStringLiteral("/norvane");
        const QString autostart = dir.filePath(QStringLiteral("autostart"));
        const QString entryPath = autostart + QStringLiteral("/plindo-reminders.desktop");

        // Not installed beside the program: nothing is written, and the program shows reminders alone.
        QVERIFY(!ReminderAgentSetup::install(program, autostart));
        QVERIFY(!QFile::exists(entryPath));

        QFile agent(folder + QStringLiteral("/plindo-reminders"));
        QVERIFY(agent.open(QIODevice::WriteOnly));
        agent.write("#!/bin/sh\nexit 0\n");
        agent.close();
        QVERIFY(agent.setPermissions(agent.permissions() | QFile::ExeOwner));
        QVERIFY(ReminderAgentSetup::install(program, autostart));
        QFile entry(entryPath);
        QVERIFY(entry.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(entry.readAll());
        QVERIFY2(text.contains(u"\nExec=\"" + folder + u"/plindo-reminders\" --program \"" + program + u"\"\n"),
                 qPrintable(text));
        QVERIFY(text.startsWith(QStringLiteral("[Desktop Entry]\nType=Application\n")));
    }
};

PLINDO_TEST(TstReminderAgent)
#include "tst_reminder_agent.moc"
