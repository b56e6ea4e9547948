#include "fake_clock.h"
#include "fakes/fake_notification_presenter.h"
#include "services/platform/notification_link.h"
#include "services/platform/reminder_agent.h"
#include "services/platform/reminder_agent_setup.h"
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
        const QString link = NotificationLink::make(argument, {});
        QVERIFY(!link.contains(u'\n') && !link.contains(u' '));
        QCOMPARE(LinkRoute::of(AppLink::parse(link)).notificationArgument, argument);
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
