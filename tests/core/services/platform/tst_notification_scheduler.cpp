#include "fake_clock.h"
#include "services/platform/notification_scheduler.h"
#include "services/storage/pending_notification_store.h"
#include "test_registry.h"

#include <QSignalSpy>
#include <QTest>

// The in-process scheduler on a fake wall clock: what is due fires, what is far away waits, and a jump
// of the clock (or a sleep) is caught at the next check.
class TstNotificationScheduler : public QObject {
    Q_OBJECT

    static PendingNotification at(int id, const DateTime& when)
    {
        PendingNotification n;
        n.id = id;
        n.title = QStringLiteral("提醒 %1").arg(id);
        n.at = when.toUtc();
        return n;
    }

    static QList<int> ids(const QSignalSpy& spy)
    {
        QList<int> result;
        for (const auto& args : spy)
            result << args.at(0).value<PendingNotification>().id;
        return result;
    }

private slots:
    void dueOnesFireInTimeOrderAndLeave()
    {
        FakeClock clock(FakeClock::at(2025, 3, 7, 9, 0));
        NotificationScheduler scheduler;
        QSignalSpy due(&scheduler, &NotificationScheduler::due);
        scheduler.add(at(3, clock.now().addSecs(20)));
        scheduler.add(at(1, clock.now().addSecs(10)));
        scheduler.add(at(2, clock.now().addSecs(3600)));
        QCOMPARE(scheduler.armedIntervalMs(), 10'000);

        clock.advanceSecs(25);
        scheduler.checkDue();
        QCOMPARE(ids(due), (QList<int>{1, 3}));
        QCOMPARE(scheduler.pending().size(), 1);
        QVERIFY(scheduler.contains(2));
        // Far away: the wall clock is read again within 30 s.
        QCOMPARE(scheduler.armedIntervalMs(), 30'000);
    }

    void pastOnesFireOnTheNextTurnNotInsideAdd()
    {
        FakeClock clock(FakeClock::at(2025, 3, 7, 9, 0));
        NotificationScheduler scheduler;
        QSignalSpy due(&scheduler, &NotificationScheduler::due);
        scheduler.add(at(7, clock.now().addSecs(-5)));
        QCOMPARE(due.count(), 0);
        QCOMPARE(scheduler.armedIntervalMs(), 0);
        QTRY_COMPARE(due.count(), 1);
        QCOMPARE(scheduler.armedIntervalMs(), -1);
    }

    void clockJumpsAreCaughtAtTheNextCheck()
    {
        FakeClock clock(FakeClock::at(2025, 3, 7, 9, 0));
        NotificationScheduler scheduler;
        QSignalSpy due(&scheduler, &NotificationScheduler::due);
        scheduler.add(at(1, FakeClock::at(2025, 3, 7, 10, 0)));
        scheduler.add(at(2, FakeClock::at(2025, 3, 7, 9, 0, 40)));
        QCOMPARE(scheduler.armedIntervalMs(), 30'000);

        // Clock set back an hour: nothing fires, the wait is worked out again from the new time.
        clock.set(FakeClock::at(2025, 3, 7, 8, 0));
        scheduler.checkDue();
        QCOMPARE(due.count(), 0);
        QCOMPARE(scheduler.armedIntervalMs(), 30'000);
        clock.set(FakeClock::at(2025, 3, 7, 9, 0, 30));
        scheduler.checkDue();
        QCOMPARE(scheduler.armedIntervalMs(), 10'000);

        // The machine slept past both: both fire at the first check after waking.
        clock.set(FakeClock::at(2025, 3, 7, 11, 30));
        scheduler.checkDue();
        QCOMPARE(ids(due), (QList<int>{2, 1}));
        QCOMPARE(scheduler.armedIntervalMs(), -1);
    }

    void replacingAndRemovingRearm()
    {
        FakeClock clock(FakeClock::at(2025, 3, 7, 9, 0));
        NotificationScheduler scheduler;
        QSignalSpy changed(&scheduler, &NotificationScheduler::changed);
        scheduler.add(at(1, clock.now().addSecs(5)));
        scheduler.add(at(1, clock.now().addSecs(15)));
        QCOMPARE(scheduler.pending().size(), 1);
        QCOMPARE(scheduler.armedIntervalMs(), 15'000);
        QVERIFY(scheduler.remove(1));
        QVERIFY(!scheduler.remove(1));
        QCOMPARE(scheduler.armedIntervalMs(), -1);
        scheduler.clear(); // nothing to clear: no change reported
        QCOMPARE(changed.count(), 3);
    }

    void listenersMayScheduleWhileNotified()
    {
        FakeClock clock(FakeClock::at(2025, 3, 7, 9, 0));
        NotificationScheduler scheduler;
        QList<int> fired;
        connect(&scheduler, &NotificationScheduler::due, this, [&](const PendingNotification& n) {
            fired << n.id;
            if (n.id == 1)
                scheduler.add(at(10, clock.now().addSecs(60)));
            scheduler.remove(2);
        });
        scheduler.add(at(1, clock.now().addSecs(1)));
        scheduler.add(at(2, clock.now().addSecs(1)));
        clock.advanceSecs(2);
        scheduler.checkDue();
        // Both were due and already taken out before the first listener ran.
        QCOMPARE(fired, (QList<int>{1, 2}));
        QVERIFY(scheduler.contains(10));
    }

    // Whatever the texts, the scheduler hands back exactly what it was given: in the pending list, in the
    // notification that fires, and in the stored text.
    void keptNotificationsComeBackUnchanged_data()
    {
        QTest::addColumn<PendingNotification>("notification");
        const auto make = [](int id, const QString& launch, const QList<ToastButton>& buttons) {
            PendingNotification n;
            n.id = id;
            n.title = QStringLiteral("排期到了");
            n.body = QStringLiteral("「写周报」排在现在");
            n.launchArgument = launch;
            n.buttons = buttons;
            return n;
        };
        const QString item = QStringLiteral("item:0b6c3f7e");
        QTest::addRow("service buttons") << make(41, item,
                                                 {{QStringLiteral("完成"), u"act:done|41|" + item},
                                                  {QStringLiteral("改到明天"), u"act:tomorrow|41|" + item}});
        QTest::addRow("another id in the argument")
            << make(41, item, {{QStringLiteral("完成"), u"act:done|42|" + item}});
        QTest::addRow("another click argument")
            << make(7, item, {{QStringLiteral("完成"), QStringLiteral("act:done|7|x")}});
        QTest::addRow("bars in the action") << make(7, item, {{QStringLiteral("完成"), u"act:a|b|7|" + item}});
        QTest::addRow("empty action and click argument")
            << make(-3, QString(), {{QString(), QStringLiteral("act:|-3|")}});
        QTest::addRow("plain argument") << make(5, item, {{QStringLiteral("好"), QStringLiteral("ok")}});
        QTest::addRow("no texts") << make(0, QString(), {});
        // Texts of Latin-1 characters alone are kept a byte each: odd and even lengths, the top of the range,
        // and one character past it.
        QTest::addRow("latin-1 texts") << make(12, QStringLiteral("é:ÿ"),
                                               {{QStringLiteral("ok"), QStringLiteral("act:donë|12|é:ÿ")},
                                                {QStringLiteral("x"), QStringLiteral("\u00ff\u0001ab")}});
        QTest::addRow("one character past latin-1")
            << make(13, QStringLiteral("item:\u0100"), {{QStringLiteral("a"), QStringLiteral("act:b|13|item:\u0100")}});
        PendingNotification longTexts =
            make(9, QString(70'000, u'长'), {{QStringLiteral("完成"), QString(65'536, u'x')}});
        longTexts.body = QString(65'535, u'体') + QStringLiteral("😀");
        QTest::addRow("texts past 16 bits of length") << longTexts;
    }

    void keptNotificationsComeBackUnchanged()
    {
        QFETCH(PendingNotification, notification);
        FakeClock clock(FakeClock::at(2025, 3, 7, 9, 0));
        notification.at = clock.now().addSecs(60).toUtc();
        NotificationScheduler scheduler;
        QSignalSpy due(&scheduler, &NotificationScheduler::due);
        scheduler.add(notification);
        QCOMPARE(scheduler.pending(), QList<PendingNotification>{notification});
        QVERIFY(scheduler.markStoredIfPendingIs({notification}));
        QCOMPARE(PendingNotificationStore::encodeUtf8(scheduler.snapshot()),
                 PendingNotificationStore::encodeUtf8(QList<PendingNotification>{notification}));
        clock.advanceSecs(61);
        scheduler.checkDue();
        QCOMPARE(due.count(), 1);
        QCOMPARE(due.at(0).at(0).value<PendingNotification>(), notification);
    }
};

PLINDO_TEST(TstNotificationScheduler)
#include "tst_notification_scheduler.moc"
