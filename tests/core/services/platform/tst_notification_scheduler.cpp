#include "fake_clock.h"
#include "services/platform/notification_scheduler.h"
#include "services/platform/packed_notification.h"
#include "services/storage/pending_notification_store.h"
#include "test_registry.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <functional>
#include <limits>
#include <random>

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

    // As the service makes them: one of three kinds for an item, the item's two buttons.
    static PendingNotification serviceReminder(int i, int kind)
    {
        static const QStringList titles{QStringLiteral("日程提醒"), QStringLiteral("排期到了"),
                                        QStringLiteral("临近截止")};
        static const QStringList sentences{QStringLiteral("%1"), QStringLiteral("「%1」排在现在"),
                                           QStringLiteral("「%1」将在 60 分钟后截止")};
        PendingNotification n;
        n.id = i * 7 + kind;
        n.title = titles.at(kind);
        n.body = sentences.at(kind).arg(QStringLiteral("事项 %1").arg(i));
        n.at = DateTime::utcFromMSecs(1'741'000'000'000 + qint64(i) * 60'000);
        n.launchArgument = QStringLiteral("item:0b6c3f7e-5d1a-4c2b-9e8f-%1").arg(i, 12, 10, QLatin1Char('0'));
        n.buttons = {{QStringLiteral("完成"), QStringLiteral("act:done|%1|").arg(n.id) + n.launchArgument},
                     {QStringLiteral("改到明天"), QStringLiteral("act:tomorrow|%1|").arg(n.id) + n.launchArgument}};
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

    // Through random adds (one or many, ids met before among them), removals, clears and checks, every check
    // hands out exactly what a plain list holds due by then, in due order, and arms for the first one left.
    void checksAgreeWithAPlainListThroughAnyChanges()
    {
        FakeClock clock(FakeClock::at(2025, 3, 7, 9, 0));
        NotificationScheduler scheduler;
        QSignalSpy due(&scheduler, &NotificationScheduler::due);
        QHash<int, DateTime> plain;
        std::mt19937 random(93);
        const auto below = [&random](int n) { return int(random() % unsigned(n)); };
        const auto someTime = [&] { return clock.now().addMSecs(qint64(below(240'000)) - 20'000).toUtc(); };
        for (int step = 0; step < 4000; ++step) {
            const int id = below(80);
            const int kind = below(12);
            if (kind < 4) {
                const DateTime when = someTime();
                scheduler.add(at(id, when));
                plain.insert(id, when);
            } else if (kind < 5) {
                QList<PendingNotification> many;
                for (int k = below(30); k > 0; --k) {
                    many.append(at(below(80), someTime()));
                    plain.insert(many.last().id, many.last().at);
                }
                scheduler.add(many);
            } else if (kind < 7) {
                QCOMPARE(scheduler.remove(id), plain.remove(id));
            } else if (kind < 8 && below(30) == 0) {
                scheduler.clear();
                plain.clear();
            } else {
                clock.set(clock.now().addMSecs(below(8000)));
                due.clear();
                scheduler.checkDue();
                QList<std::pair<DateTime, int>> expected;
                for (auto it = plain.cbegin(); it != plain.cend(); ++it) {
                    if (it.value() <= clock.now())
                        expected.append({it.value(), it.key()});
                }
                std::sort(expected.begin(), expected.end());
                QList<int> expectedIds;
                for (const auto& [when, dueId] : std::as_const(expected)) {
                    expectedIds.append(dueId);
                    plain.remove(dueId);
                }
                QCOMPARE(ids(due), expectedIds);
                qint64 wait = -1;
                if (!plain.isEmpty()) {
                    const DateTime first = *std::min_element(plain.cbegin(), plain.cend());
                    wait = std::clamp<qint64>(clock.now().msecsTo(first), 0, NotificationScheduler::kMaxWaitMs);
                }
                QCOMPARE(scheduler.armedIntervalMs(), int(wait));
            }
            QCOMPARE(scheduler.pending().size(), plain.size());
        }
    }

    // A check takes out what is due without looking at what waits: with a hundred thousand reminders ahead,
    // two thousand checks that each find one due cost less than two hundred passes over the pending set (each
    // check looking at every one would cost two thousand).
    void aCheckLooksOnlyAtWhatIsDue()
    {
        FakeClock clock(FakeClock::at(2025, 3, 7, 9, 0));
        NotificationScheduler scheduler;
        QList<PendingNotification> ahead;
        constexpr int kPending = 100'000;
        for (int i = 0; i < kPending; ++i)
            ahead.append(at(i + 1, clock.now().addSecs(i + 1)));
        scheduler.add(ahead);
        ahead.clear();
        double pass = std::numeric_limits<double>::max();
        for (int k = 0; k < 3; ++k) {
            QElapsedTimer timer;
            timer.start();
            qint64 sum = 0;
            for (const PackedNotification& packed : scheduler.snapshot())
                sum += packed.at().toMSecsSinceEpoch() & 1;
            pass = std::min(pass, double(timer.nsecsElapsed()) + double(sum & 1));
        }
        int fired = 0;
        connect(&scheduler, &NotificationScheduler::due, this, [&fired] { ++fired; });
        QElapsedTimer timer;
        timer.start();
        for (int check = 0; check < 2000; ++check) {
            clock.advanceSecs(1);
            scheduler.checkDue();
        }
        const double checks = double(timer.nsecsElapsed());
        QCOMPARE(fired, 2000);
        QVERIFY2(checks < 200 * pass, qPrintable(QStringLiteral("%1 passes").arg(checks / pass)));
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
        const auto withBody = [](PendingNotification n, const QString& body) {
            n.body = body;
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
        // Item ids are kept as their 16 bytes only in the exact lower-case form; anything near it as text.
        const QString uuid = QStringLiteral("0b6c3f7e-5d1a-4c2b-9e8f-00000000002a");
        QTest::addRow("item id") << make(
            21, u"item:" + uuid,
            {{QStringLiteral("完成"), u"act:done|21|item:" + uuid}, {QStringLiteral("打开"), uuid}});
        QTest::addRow("upper-case id") << make(22, u"item:" + uuid.toUpper(), {});
        QTest::addRow("id with a misplaced dash")
            << make(23, QStringLiteral("item:0b6c3f7e5-d1a-4c2b-9e8f-00000000002a"), {});
        QTest::addRow("id with a letter past f")
            << make(24, QStringLiteral("item:0b6c3f7e-5d1a-4c2b-9e8f-00000000002g"), {});
        QTest::addRow("id one longer") << make(25, u"item:" + uuid + u'0', {});
        QTest::addRow("colons only") << make(26, QStringLiteral("::"), {});
        // The sentence around a quoted title is shared, the quoted part kept: every placing of the quotes.
        QTest::addRow("empty quotes") << withBody(make(31, item, {}), QStringLiteral("「」将在 60 分钟后截止"));
        QTest::addRow("quotes reversed") << withBody(make(32, item, {}), QStringLiteral("」写周报「"));
        QTest::addRow("opening quote alone") << withBody(make(33, item, {}), QStringLiteral("「写周报"));
        QTest::addRow("nested quotes") << withBody(make(34, item, {}), QStringLiteral("前「a「b」c」后"));
        QTest::addRow("no quotes") << withBody(make(35, item, {}), QStringLiteral("写周报"));
        // Mostly ASCII with some wider characters goes as UTF-8; a lone surrogate cannot, and stays UTF-16.
        QTest::addRow("mixed texts") << withBody(make(36, item, {}),
                                                 QStringLiteral("「Review PR 第3版 draft Ā」 ok 😀"));
        QTest::addRow("lone surrogates among ASCII")
            << withBody(make(37, item, {{QStringLiteral("a"), u"abcdef" + QString(QChar(0xdc00)) + u"ghij"}}),
                        u"「abcdef" + QString(QChar(0xd800)) + u"ghijkl」" + QString(QChar(0xd83d)));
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

    // Two packings of the same notification are the same whether or not they share texts; one differing
    // text, shared or kept, makes them differ.
    void packedNotificationsCompareByTheirTexts_data()
    {
        QTest::addColumn<PendingNotification>("changed");
        const PendingNotification base = serviceReminder(7, 1);
        const auto change = [&](const std::function<void(PendingNotification&)>& edit) {
            PendingNotification n = base;
            edit(n);
            return n;
        };
        QTest::addRow("same") << base;
        QTest::addRow("title") << change([](PendingNotification& n) { n.title += u'!'; });
        QTest::addRow("quoted title") << change(
            [](PendingNotification& n) { n.body.replace(QStringLiteral("事项"), QStringLiteral("事情")); });
        QTest::addRow("sentence") << change(
            [](PendingNotification& n) { n.body.replace(QStringLiteral("排在现在"), QStringLiteral("到期了")); });
        QTest::addRow("click argument kind") << change([](PendingNotification& n) {
            n.launchArgument.replace(QStringLiteral("item:"), QStringLiteral("plan:"));
            for (ToastButton& button : n.buttons)
                button.argument.replace(QStringLiteral("item:"), QStringLiteral("plan:"));
        });
        QTest::addRow("item id") << change([](PendingNotification& n) {
            n.launchArgument.back() = u'f';
            for (ToastButton& button : n.buttons)
                button.argument.back() = u'f';
        });
        QTest::addRow("label") << change([](PendingNotification& n) { n.buttons[1].label = QStringLiteral("改天"); });
        QTest::addRow("action") << change([](PendingNotification& n) {
            n.buttons[0].argument.replace(QStringLiteral("done"), QStringLiteral("undo"));
        });
        QTest::addRow("argument of another form")
            << change([](PendingNotification& n) { n.buttons[0].argument = QStringLiteral("x"); });
        QTest::addRow("one button fewer") << change([](PendingNotification& n) { n.buttons.removeLast(); });
        QTest::addRow("time by a microsecond") << change([](PendingNotification& n) {
            n.at = DateTime(QDateTime::fromMSecsSinceEpoch(n.at.toMSecsSinceEpoch(), Qt::UTC), 1);
        });
    }

    void packedNotificationsCompareByTheirTexts()
    {
        QFETCH(PendingNotification, changed);
        const PendingNotification base = serviceReminder(7, 1);
        const bool same = changed == base;
        NotificationShapes shapes;
        NotificationShapes otherShapes;
        const PackedNotification packed(base, &shapes);
        QCOMPARE(packed.sameAs(PackedNotification(changed, &shapes)), same);
        QCOMPARE(packed.sameAs(PackedNotification(changed, &otherShapes)), same);
        QCOMPARE(packed.sameAs(PackedNotification(changed)), same);
        QCOMPARE(PackedNotification(changed, &otherShapes).unpacked(), changed);
    }

    // Reminders of a few kinds share their common texts however many there are; texts no notification
    // uses any longer are let go.
    void sharedTextsAreKeptOnceAndLetGo()
    {
        NotificationShapes shapes;
        QList<PackedNotification> kept;
        for (int i = 0; i < 300; ++i)
            kept.append(PackedNotification(serviceReminder(i, i % 3), &shapes));
        QCOMPARE(shapes.size(), 3);
        for (int i = 0; i < 300; ++i)
            QCOMPARE(kept.at(i).unpacked(), serviceReminder(i, i % 3));

        for (int i = 0; i < 1000; ++i) {
            PendingNotification n = serviceReminder(i, 0);
            n.title = QStringLiteral("心愿 · 目标 %1").arg(i);
            QCOMPARE(PackedNotification(n, &shapes).unpacked(), n);
        }
        QVERIFY2(shapes.size() <= 64, qPrintable(QString::number(shapes.size())));
        // What is still held stays shared and whole after the others are let go.
        QCOMPARE(kept.at(299).unpacked(), serviceReminder(299, 2));
    }
};

PLINDO_TEST(TstNotificationScheduler)
#include "tst_notification_scheduler.moc"
