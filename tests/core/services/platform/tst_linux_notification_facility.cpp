#include "fake_clock.h"
#include "fakes/failing_prefs_store.h"
#include "fakes/fake_notification_presenter.h"
#include "fakes/memory_prefs_store.h"
#include "services/platform/linux_notification_facility.h"
#include "services/platform/platform_notification_service.h"
#include "services/storage/sqlite_prefs_store.h"
#include "test_registry.h"

#include <QSemaphore>
#include <QThread>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

// The desktop facility: keeps what is pending across a restart, shows what falls due and turns the
// presenter's clicks into the facility's argument form.
class TstLinuxNotificationFacility : public QObject {
    Q_OBJECT

    struct Fixture {
        explicit Fixture(PrefsStore& prefs) : facility(prefs, std::unique_ptr<NotificationPresenter>(presenter)) {}
        FakeNotificationPresenter* presenter = new FakeNotificationPresenter;
        LinuxNotificationFacility facility;
    };

    static PendingNotification reminder(int id, const DateTime& when)
    {
        PendingNotification n;
        n.id = id;
        n.title = QStringLiteral("交报告");
        n.body = QStringLiteral("今天 18:30 截止 & <b>别忘</b>");
        n.at = when.toUtc();
        n.launchArgument = QStringLiteral("item:a|1");
        n.buttons = {{"完成", QStringLiteral("act:done|%1|item:a|1").arg(id)},
                     {"改到明天", QStringLiteral("act:tomorrow|%1|item:a|1").arg(id)}};
        return n;
    }

    // The timer's save encodes on the pool and writes when that is done: lets both happen.
    static void settleSaves()
    {
        QTest::qWait(0);
        QThreadPool::globalInstance()->waitForDone();
        QTest::qWait(0);
    }

    // Keeps every pool thread busy until released, so that a background save stays on its way.
    struct PoolHold {
        PoolHold()
        {
            for (int i = 0; i < QThreadPool::globalInstance()->maxThreadCount(); ++i)
                QThreadPool::globalInstance()->start([this] { gate.acquire(); });
        }
        ~PoolHold()
        {
            gate.release(QThreadPool::globalInstance()->maxThreadCount());
            QThreadPool::globalInstance()->waitForDone();
        }
        QSemaphore gate;
    };

    // The preferences as a file, or in memory (no write elsewhere): what a fresh reader finds stored.
    struct StoreUnderTest {
        explicit StoreUnderTest(const QString& kind)
        {
            if (kind == u"file")
                file = SqlitePrefsStore::open(path());
        }
        QString path() const { return dir.filePath(QStringLiteral("prefs.sqlite")); }
        PrefsStore& store() { return file ? static_cast<PrefsStore&>(*file) : memory; }
        QList<PendingNotification> stored()
        {
            if (!file)
                return PendingNotificationStore(memory).load();
            return PendingNotificationStore(*SqlitePrefsStore::open(path())).load();
        }
        QTemporaryDir dir;
        MemoryPrefsStore memory;
        std::unique_ptr<SqlitePrefsStore> file;
    };

    // A file store that notes the threads its writes of texts run on, here and elsewhere; its writes
    // elsewhere can be made to fail.
    struct WriteWatch final : PrefsStore {
        explicit WriteWatch(SqlitePrefsStore& inner) : inner(inner) {}
        std::optional<PrefValue> value(const QString& key) const override { return inner.value(key); }
        void setValue(const QString& key, const PrefValue& value) override
        {
            writers.append(QThread::currentThread());
            inner.setValue(key, value);
        }
        void remove(const QString& key) override
        {
            writers.append(QThread::currentThread());
            inner.remove(key);
        }
        QStringList keys() const override { return inner.keys(); }
        std::optional<quint64> revision(const QString& key) const override { return inner.revision(key); }
        std::optional<QByteArray> utf8Text(const QString& key) const override { return inner.utf8Text(key); }
        void setUtf8Text(const QString& key, const QByteArray& utf8) override
        {
            writers.append(QThread::currentThread());
            inner.setUtf8Text(key, utf8);
        }
        Utf8TextWriter utf8TextWriter(const QString& key) const override
        {
            return [this, write = inner.utf8TextWriter(key)](const std::optional<QByteArray>& utf8) {
                elsewhere.append(QThread::currentThread());
                return failing ? std::optional<QString>(QStringLiteral("disk full")) : write(utf8);
            };
        }
        void noteUtf8TextWritten(const QString& key, const std::optional<QByteArray>& utf8) override
        {
            inner.noteUtf8TextWritten(key, utf8);
        }
        SqlitePrefsStore& inner;
        QList<QThread*> writers;
        mutable QList<QThread*> elsewhere; // appended to on the pool, read once the pool is done
        std::atomic<bool> failing = false;
    };

    // The agent's side of the hand-over as the program sees it, by what it was asked.
    struct StubDuty final : ReminderDuty {
        struct Calls {
            qint64 shownUpTo = std::numeric_limits<qint64>::min();
            QByteArray handedOverShown;
            bool agentRuns = true;
            DateTime takenAt;
            std::optional<qint64> markedShown;
            int releases = 0;
            int handedOverAgain = 0;
        };
        explicit StubDuty(Calls& calls) : calls(calls) {}
        Taken take(const DateTime& now) override
        {
            calls.takenAt = now;
            return {calls.shownUpTo, calls.handedOverShown};
        }
        void markShown(qint64 ms) override { calls.markedShown = ms; }
        bool agentRuns() const override { return calls.agentRuns; }
        void release() override { ++calls.releases; }
        void handOverAgain() override { ++calls.handedOverAgain; }
        Calls& calls;
    };

    // Preferences in memory that note each write of the list of shown reminders kept for the agent.
    struct ShownListWrites final : PrefsStore {
        std::optional<PrefValue> value(const QString& key) const override { return inner.value(key); }
        void setValue(const QString& key, const PrefValue& value) override { inner.setValue(key, value); }
        void remove(const QString& key) override { inner.remove(key); }
        QStringList keys() const override { return inner.keys(); }
        void setUtf8Text(const QString& key, const QByteArray& utf8) override
        {
            if (key == QLatin1String(PendingNotificationStore::kHandedOverKey))
                lengths.append(PendingNotificationStore::decodeUtf8(utf8).size());
            if (key == QLatin1String(PendingNotificationStore::kKey))
                ++pendingWrites;
            inner.setUtf8Text(key, utf8);
        }
        MemoryPrefsStore inner;
        QList<qsizetype> lengths; // of each list of shown reminders written
        int pendingWrites = 0;    // of the pending list, whole each time
    };

    static QList<int> idsOf(const QList<PendingNotification>& list)
    {
        QList<int> ids;
        for (const PendingNotification& n : list)
            ids << n.id;
        return ids;
    }

private slots:
    void pendingSurviveARestart()
    {
        FakeClock clock(FakeClock::at(2025, 3, 7, 9, 0));
        MemoryPrefsStore prefs;
        {
            Fixture f(prefs);
            QCOMPARE(f.facility.initialize({"Plindo", {}, {}}), std::nullopt);
            QCOMPARE(f.presenter->appName, QStringLiteral("Plindo"));
            QCOMPARE(f.facility.schedule(reminder(1, clock.now().addSecs(3600))), std::nullopt);
            QCOMPARE(f.facility.schedule(reminder(2, clock.now().addSecs(7200))), std::nullopt);
            QCOMPARE(f.facility.cancel(2), std::nullopt);
            // Saved on the next turn of the event loop.
            QTRY_VERIFY(prefs.contains(PendingNotificationStore::kKey));
        }
        Fixture again(prefs);
        QVERIFY(again.facility.scheduler().pending().isEmpty());
        QCOMPARE(again.facility.initialize({"Plindo", {}, {}}), std::nullopt);
        QCOMPARE(again.facility.scheduler().pending(),
                 QList<PendingNotification>{reminder(1, clock.now().addSecs(3600))});
    }

    void onRestartOnlyRecentlyMissedOnesAreShown()
    {
        FakeClock clock(FakeClock::at(2025, 3, 7, 9, 0));
        MemoryPrefsStore prefs;
        PendingNotificationStore(prefs).save({reminder(1, clock.now().addSecs(-10 * 60)),
                                              reminder(2, clock.now().addSecs(-3 * 3600)),
                                              reminder(3, clock.now().addSecs(600))});
        Fixture f(prefs);
        QCOMPARE(f.facility.initialize({"Plindo", {}, {}}), std::nullopt);
        QTRY_COMPARE(f.presenter->shown.size(), 1);
        QCOMPARE(f.presenter->shown.first().id, 1);
        QCOMPARE(f.facility.scheduler().pending().size(), 1);
        f.facility.flush();
        QCOMPARE(PendingNotificationStore(prefs).load().size(), 1);
    }

    // At its start the program shows what fell due while it was not running, unless the agent has shown it
    // already (the shown mark the duty gives back).
    void whatTheAgentShowedIsNotShownAgain_data()
    {
        QTest::addColumn<int>("markMinutes"); // the mark, in minutes from now; 0 for none
        QTest::addColumn<QList<int>>("shownAtStart");
        QTest::addRow("no mark") << 0 << QList<int>{1, 2};
        QTest::addRow("the agent showed the first") << -10 << QList<int>{2};
        QTest::addRow("the agent showed both") << -1 << QList<int>{};
        QTest::addRow("the agent was on duty, showed neither") << -30 << QList<int>{1, 2};
    }
    void whatTheAgentShowedIsNotShownAgain()
    {
        QFETCH(int, markMinutes);
        QFETCH(QList<int>, shownAtStart);
        FakeClock clock(FakeClock::at(2025, 3, 7, 9, 0));
        MemoryPrefsStore prefs;
        PendingNotificationStore(prefs).save({reminder(1, clock.now().addSecs(-10 * 60)),
                                              reminder(2, clock.now().addSecs(-5 * 60)),
                                              reminder(3, clock.now().addSecs(600))});
        StubDuty::Calls calls;
        if (markMinutes != 0)
            calls.shownUpTo = clock.now().addSecs(markMinutes * 60).toMSecsSinceEpoch();
        {
            auto* presenter = new FakeNotificationPresenter;
            LinuxNotificationFacility facility(prefs, std::unique_ptr<NotificationPresenter>(presenter),
                                               std::make_unique<StubDuty>(calls));
            QCOMPARE(facility.initialize({"Plindo", {}, {}}), std::nullopt);
            QCOMPARE(calls.takenAt, clock.now());
            // Marked by the due time of the latest one shown, never by the clock.
            const std::optional<qint64> latest =
                shownAtStart.isEmpty() ? std::nullopt
                                       : std::optional(clock.now().addSecs(-5 * 60).toMSecsSinceEpoch());
            QCOMPARE(calls.markedShown, latest);
            QTRY_COMPARE(idsOf(presenter->shown), shownAtStart);
            QCOMPARE(idsOf(facility.scheduler().pending()), QList<int>{3});
            QCOMPARE(facility.schedule(reminder(5, clock.now().addSecs(900))), std::nullopt);
            QCOMPARE(calls.releases, 0);
        }
        // Gone with the list written first, for the agent to read.
        QCOMPARE(calls.releases, 1);
        QCOMPARE(idsOf(PendingNotificationStore(prefs).load()), (QList<int>{3, 5}));
    }

    // Quitting, the program withdraws the reminders it shows and hands them to the agent, which shows them
    // again: a click on one left on the desktop would otherwise go to a process that is gone. Without an agent
    // to take them they stay where they are.
    void shownRemindersGoToTheAgentOnQuitting_data()
    {
        QTest::addColumn<bool>("agentRuns");
        QTest::addRow("agent runs") << true;
        QTest::addRow("no agent") << false;
    }
    void shownRemindersGoToTheAgentOnQuitting()
    {
        QFETCH(bool, agentRuns);
        FakeClock clock(FakeClock::at(2025, 3, 7, 9, 0));
        MemoryPrefsStore prefs;
        const QList<PendingNotification> takenEarlier{reminder(8, clock.now().addSecs(-3600))};
        PendingNotificationStore(prefs).saveHandedOver(takenEarlier);
        StubDuty::Calls calls;
        calls.handedOverShown = PendingNotificationStore::digest(takenEarlier);
        calls.agentRuns = agentRuns;
        auto* presenter = new FakeNotificationPresenter;
        int withdrawals = 0;
        presenter->withdrawAllCounter = &withdrawals;
        auto facility = std::make_unique<LinuxNotificationFacility>(
            prefs, std::unique_ptr<NotificationPresenter>(presenter), std::make_unique<StubDuty>(calls));
        QVERIFY(!facility->initialize({"Plindo", {}, {}}));
        QVERIFY(PendingNotificationStore(prefs).loadHandedOver().isEmpty());
        QVERIFY(presenter->shownAgain.isEmpty());
        for (int id : {1, 2, 3})
            QVERIFY(!facility->schedule(reminder(id, clock.now().addSecs(10 * id))));
        clock.advanceSecs(25);
        facility->scheduler().checkDue();
        QCOMPARE(idsOf(presenter->shown), (QList<int>{1, 2}));
        presenter->dismiss(1); // closed by the user: nothing to hand over
        facility.reset();

        QCOMPARE(calls.releases, 1);
        const QList<PendingNotification> handedOver = PendingNotificationStore(prefs).loadHandedOver();
        QCOMPARE(idsOf(handedOver), agentRuns ? QList<int>{2} : QList<int>{});
        QCOMPARE(withdrawals, agentRuns ? 1 : 0);
        if (agentRuns)
            QCOMPARE(handedOver.first(), reminder(2, FakeClock::at(2025, 3, 7, 9, 0, 20)));
        QCOMPARE(idsOf(PendingNotificationStore(prefs).load()), QList<int>{3});
    }

    // A thousand reminders falling due within one minute: each is shown on its own until the desktop
    // holds as many as the agent takes, the rest are counted in one summary that opens Today; the list kept
    // for the agent is written at most once a turn and never longer than that, so each reminder costs what
    // the first did, and the pending list is not written whole again each turn; the quit withdraws and hands
    // over no more. Closing one makes room for the next, and closing the summary starts its count again.
    void remindersDueTogetherStayWithinWhatTheDesktopHolds()
    {
        FakeClock clock(FakeClock::at(2025, 3, 7, 9, 0));
        ShownListWrites prefs;
        StubDuty::Calls calls;
        auto* presenter = new FakeNotificationPresenter;
        int withdrawals = 0;
        presenter->withdrawAllCounter = &withdrawals;
        auto facility = std::make_unique<LinuxNotificationFacility>(
            prefs, std::unique_ptr<NotificationPresenter>(presenter), std::make_unique<StubDuty>(calls));
        QVERIFY(!facility->initialize({"Plindo", {}, {}}));
        constexpr int kDue = 1000;
        constexpr int kTurns = 60;
        for (int i = 0; i < kDue; ++i)
            QVERIFY(!facility->schedule(reminder(i + 1, clock.now().addMSecs(1 + qint64(i) * kTurns * 1000 / kDue))));
        QTest::qWait(0);
        const int pendingWritesBefore = prefs.pendingWrites;
        const qsizetype bound = PendingNotificationStore::kMaxHandedOver;
        const auto turn = [&] {
            clock.advanceSecs(1);
            facility->scheduler().checkDue();
            QTest::qWait(0);
        };
        for (int second = 0; second < kTurns; ++second)
            turn();

        QCOMPARE(presenter->shown.size(), bound);
        const PendingNotification summary = presenter->shown.last();
        QCOMPARE(summary.launchArgument, QStringLiteral("today"));
        QCOMPARE(presenter->shown.at(bound - 2).id, int(bound - 1));
        QVERIFY(presenter->shownAgain.size() < kTurns);
        const QString counted = QStringLiteral("另有 %1 条提醒到时间").arg(kDue - bound + 1);
        QCOMPARE(presenter->shownAgain.last().title, counted);
        QVERIFY2(prefs.lengths.size() <= kTurns + 1, qPrintable(QString::number(prefs.lengths.size())));
        // The pending list, which a hundred thousand items make long, is not written whole again for each
        // turn that hands reminders out.
        QVERIFY2(prefs.pendingWrites - pendingWritesBefore < kTurns / 4,
                 qPrintable(QString::number(prefs.pendingWrites - pendingWritesBefore)));
        // They leave it within a moment all the same.
        QTRY_VERIFY(PendingNotificationStore(prefs).load().isEmpty());
        QCOMPARE(*std::max_element(prefs.lengths.cbegin(), prefs.lengths.cend()), bound);
        QCOMPARE(PendingNotificationStore(prefs).loadHandedOver().size(), bound);

        // A click on the summary opens Today.
        QStringList opened;
        connect(facility.get(), &NotificationFacility::responded, this,
                [&opened](const NotificationResponse& raw) { opened << raw.payload.value_or(QString()); });
        presenter->press(summary.id, QStringLiteral("default"));
        QCOMPARE(opened, QStringList{QStringLiteral("today")});

        // One closed makes room for the next on its own; the one after it is counted.
        presenter->dismiss(1);
        for (int id : {kDue + 1, kDue + 2})
            QVERIFY(!facility->schedule(reminder(id, clock.now().addMSecs(500))));
        turn();
        QCOMPARE(presenter->shown.last().id, kDue + 1);
        QCOMPARE(presenter->shownAgain.last().title, QStringLiteral("另有 %1 条提醒到时间").arg(kDue - bound + 2));
        // The summary closed: the next one counted starts a new one, heard again.
        presenter->dismiss(summary.id);
        QVERIFY(!facility->schedule(reminder(kDue + 3, clock.now().addMSecs(500))));
        turn();
        QCOMPARE(presenter->shown.last().id, summary.id);
        QCOMPARE(presenter->shown.last().title, QStringLiteral("另有 1 条提醒到时间"));

        facility.reset();
        QCOMPARE(withdrawals, 1);
        const QList<PendingNotification> handedOver = PendingNotificationStore(prefs).loadHandedOver();
        QCOMPARE(handedOver.size(), bound);
        QCOMPARE(handedOver.last().id, summary.id);
    }

    // A rebuild of the reminders (cancel all, ask for each again; a time already past is not scheduled)
    // leaves on the desktop what is shown, unless its item is done or deleted (not asked for again) or its
    // texts changed (replaced, quietly); what stays is handed over at quitting as before.
    void aRebuildKeepsWhatIsShown_data()
    {
        QTest::addColumn<QString>("askedAgain"); // "as it was", "none", "new title", "next time"
        QTest::addColumn<bool>("stays");
        QTest::addRow("item unchanged") << "as it was" << true;
        QTest::addRow("item done or deleted") << "none" << false;
        QTest::addRow("title changed") << "new title" << true;
        QTest::addRow("repeats: its next time") << "next time" << true;
    }
    void aRebuildKeepsWhatIsShown()
    {
        QFETCH(QString, askedAgain);
        QFETCH(bool, stays);
        FakeClock clock(FakeClock::at(2025, 3, 7, 9, 0));
        MemoryPrefsStore prefs;
        StubDuty::Calls calls;
        auto* presenter = new FakeNotificationPresenter;
        auto service = std::make_unique<PlatformNotificationService>(std::make_unique<LinuxNotificationFacility>(
            prefs, std::unique_ptr<NotificationPresenter>(presenter), std::make_unique<StubDuty>(calls)));
        service->init();
        QVERIFY(service->isReady());
        auto& facility = static_cast<LinuxNotificationFacility&>(service->facility());
        const int id = NotificationService::idFor(u"sc:9f");
        const DateTime due = clock.now().addSecs(30);
        const auto ask = [&](const QString& title, const DateTime& at) {
            return service->schedule(id, title, QStringLiteral("「写周报」排在现在"), at, QStringLiteral("item:9f"),
                                     NotificationService::itemActions());
        };
        QVERIFY(ask(QStringLiteral("排期到了"), due));
        clock.advanceSecs(45);
        facility.scheduler().checkDue();
        QCOMPARE(presenter->shown.size(), 1);
        // Another one shown, never asked for again: it goes.
        const int other = NotificationService::idFor(u"sc:77");
        QVERIFY(service->schedule(other, QStringLiteral("别的"), QString(), clock.now().addSecs(5), QStringLiteral("item:77")));
        clock.advanceSecs(10);
        facility.scheduler().checkDue();
        QCOMPARE(presenter->shown.size(), 2);

        for (int pass = 0; pass < 3; ++pass) {
            service->cancelAll();
            if (askedAgain == u"as it was")
                QVERIFY(!ask(QStringLiteral("排期到了"), due)); // past: not scheduled
            else if (askedAgain == u"new title")
                QVERIFY(!ask(QStringLiteral("排期改了"), due));
            else if (askedAgain == u"next time")
                QVERIFY(ask(QStringLiteral("排期到了"), due.addDays(7)));
            QTest::qWait(0);
        }
        QCOMPARE(presenter->closeAllCalls, 0);
        const QList<int> closed = presenter->closedIds;
        QCOMPARE(QSet<int>(closed.begin(), closed.end()), stays ? QSet<int>{other} : (QSet<int>{other, id}));
        QCOMPARE(closed.size(), stays ? 1 : 2);
        QCOMPARE(idsOf(presenter->shownAgain), askedAgain == u"new title" ? QList<int>{id} : QList<int>{});
        if (askedAgain == u"new title")
            QCOMPARE(presenter->shownAgain.first().title, QStringLiteral("排期改了"));
        // Kept for the agent as it changes, and handed over at quitting.
        QCOMPARE(idsOf(PendingNotificationStore(prefs).loadHandedOver()), stays ? QList<int>{id} : QList<int>{});
        service.reset();
        QCOMPARE(calls.releases, 1);
        const QList<PendingNotification> handedOver = PendingNotificationStore(prefs).loadHandedOver();
        QCOMPARE(idsOf(handedOver), stays ? QList<int>{id} : QList<int>{});
        if (askedAgain == u"new title")
            QCOMPARE(handedOver.first().title, QStringLiteral("排期改了"));
    }

    // What the program shows is kept in the preferences as it changes: a program that ended without the
    // agent showing it (a crash, or a start again before the agent read it) leaves it, and the next start
    // shows it again, quietly and once, unless the agent showed it when the program's name left the bus (the
    // duty says which list the agent showed last).
    void aStartShowsAgainWhatNobodyShowedAgain_data()
    {
        QTest::addColumn<bool>("agentShowedIt");
        QTest::addRow("the agent showed it") << true;
        QTest::addRow("nobody showed it") << false;
    }
    void aStartShowsAgainWhatNobodyShowedAgain()
    {
        QFETCH(bool, agentShowedIt);
        FakeClock clock(FakeClock::at(2025, 3, 7, 9, 0));
        MemoryPrefsStore prefs;
        StubDuty::Calls calls;
        {
            auto* presenter = new FakeNotificationPresenter;
            auto crashed = std::make_unique<LinuxNotificationFacility>(
                prefs, std::unique_ptr<NotificationPresenter>(presenter), std::make_unique<StubDuty>(calls));
            QVERIFY(!crashed->initialize({"Plindo", {}, {}}));
            for (int id : {1, 2, 3})
                QVERIFY(!crashed->schedule(reminder(id, clock.now().addSecs(10 * id))));
            clock.advanceSecs(25);
            crashed->scheduler().checkDue();
            // Written down at the end of the turn.
            QTRY_COMPARE(idsOf(PendingNotificationStore(prefs).loadHandedOver()), (QList<int>{1, 2}));
            presenter->dismiss(1);
            QTRY_COMPARE(idsOf(PendingNotificationStore(prefs).loadHandedOver()), QList<int>{2});
            // Ends before the agent has shown its list (a crash leaves the same list).
            crashed.reset();
        }
        const QList<PendingNotification> left = PendingNotificationStore(prefs).loadHandedOver();
        if (agentShowedIt)
            calls.handedOverShown = PendingNotificationStore::digest(left);
        for (int start = 0; start < 2; ++start) {
            auto* presenter = new FakeNotificationPresenter;
            calls.agentRuns = false; // quits without handing over, and its list is not shown a second time
            LinuxNotificationFacility next(prefs, std::unique_ptr<NotificationPresenter>(presenter),
                                           std::make_unique<StubDuty>(calls));
            QVERIFY(!next.initialize({"Plindo", {}, {}}));
            const bool showsIt = !agentShowedIt && start == 0;
            QCOMPARE(presenter->shownAgain, showsIt ? left : QList<PendingNotification>{});
            QVERIFY(presenter->shown.isEmpty());
            QCOMPARE(PendingNotificationStore(prefs).loadHandedOver(), showsIt ? left : QList<PendingNotification>{});
            if (showsIt) {
                // Its own now: a click on it answers.
                QSignalSpy responded(&next, &NotificationFacility::responded);
                presenter->press(2, QStringLiteral("default"));
                QCOMPARE(responded.count(), 1);
            }
        }
    }

    // A change to the pending list after the hand-over (the quit's own sync pass) is written and handed over
    // again, so that the agent reads it.
    void aChangeAfterTheHandOverIsHandedOverAgain()
    {
        FakeClock clock(FakeClock::at(2025, 3, 7, 9, 0));
        MemoryPrefsStore prefs;
        StubDuty::Calls calls;
        auto* presenter = new FakeNotificationPresenter;
        auto facility = std::make_unique<LinuxNotificationFacility>(
            prefs, std::unique_ptr<NotificationPresenter>(presenter), std::make_unique<StubDuty>(calls));
        QVERIFY(!facility->initialize({"Plindo", {}, {}}));
        QVERIFY(!facility->schedule(reminder(1, clock.now().addSecs(600))));
        facility->handOverAtQuit();
        QCOMPARE(calls.releases, 1);
        QCOMPARE(idsOf(PendingNotificationStore(prefs).load()), QList<int>{1});
        QTest::qWait(0);
        QCOMPARE(calls.handedOverAgain, 0);

        QVERIFY(!facility->cancel(1));
        QVERIFY(!facility->schedule(reminder(2, clock.now().addSecs(900))));
        QTRY_COMPARE(calls.handedOverAgain, 1);
        QCOMPARE(idsOf(PendingNotificationStore(prefs).load()), QList<int>{2});
        // One made just before the facility goes is handed over as it goes.
        QVERIFY(!facility->schedule(reminder(3, clock.now().addSecs(900))));
        facility.reset();
        QCOMPARE(calls.handedOverAgain, 2);
        QCOMPARE(calls.releases, 1);
        QCOMPARE(idsOf(PendingNotificationStore(prefs).load()), (QList<int>{2, 3}));
    }

    // A stored list the store could not give back is not an empty one: nothing replaces it while it stays
    // unreadable, and once it reads again the entries this run never saw are saved along.
    void anUnreadableListIsNotSavedOver()
    {
        FakeClock clock(FakeClock::at(2025, 3, 7, 9, 0));
        MemoryPrefsStore memory;
        FailingPrefsStore prefs(memory);
        PendingNotificationStore(prefs).save(
            {reminder(1, clock.now().addSecs(600)), reminder(2, clock.now().addSecs(900))});
        prefs.failingReads.insert(QString::fromLatin1(PendingNotificationStore::kKey));
        PendingNotificationStore store(prefs);
        QVERIFY(store.load().isEmpty());
        QVERIFY(!store.save({reminder(3, clock.now().addSecs(300))}));
        prefs.failingReads.clear();
        QCOMPARE(PendingNotificationStore(prefs).load().size(), 2);
        QVERIFY(store.save({reminder(3, clock.now().addSecs(300)), reminder(2, clock.now().addSecs(1200))}));
        QCOMPARE(
            PendingNotificationStore(prefs).load(),
            (QList<PendingNotification>{reminder(3, clock.now().addSecs(300)), reminder(2, clock.now().addSecs(1200)),
                                        reminder(1, clock.now().addSecs(600))}));
        // Merged once: the next save is the list as given.
        QVERIFY(store.save({reminder(3, clock.now().addSecs(300))}));
        QCOMPARE(PendingNotificationStore(prefs).load().size(), 1);
    }

    // A start reads the stored list, then the reminder rebuild cancels everything and schedules it again:
    // the list is written only when the set changed in net, or when the stored text is not known to be
    // exactly what a save would write (another spelling, another order, an id twice, written since).
    void rebuildWritesOnlyANetChange_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("writes");
        for (const char* change : {"none", "title", "body", "argument", "button label", "button argument",
                                   "button dropped", "a millisecond later", "another id", "one more", "one fewer"})
            QTest::addRow("%s", change) << QString::fromLatin1(change) << (QByteArrayView(change) != "none");
        for (const char* stored : {"stored in another spelling", "stored out of order", "stored with an id twice",
                                   "written by another store since"})
            QTest::addRow("%s", stored) << QString::fromLatin1(stored) << true;
    }
    void rebuildWritesOnlyANetChange()
    {
        QFETCH(QString, change);
        QFETCH(bool, writes);
        FakeClock clock(FakeClock::at(2025, 3, 7, 9, 0));
        const QList<PendingNotification> list{reminder(1, clock.now().addSecs(3600)),
                                              reminder(2, clock.now().addSecs(7200)),
                                              reminder(3, clock.now().addSecs(9000))};
        QByteArray stored = PendingNotificationStore::encodeUtf8(list);
        if (change == "stored in another spelling")
            stored.insert(1, ' ');
        else if (change == "stored out of order")
            stored = PendingNotificationStore::encodeUtf8({list.at(1), list.at(0), list.at(2)});
        else if (change == "stored with an id twice")
            stored = PendingNotificationStore::encodeUtf8({list.at(0), list.at(0), list.at(1), list.at(2)});
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("prefs.sqlite"));
        const QString key = QString::fromLatin1(PendingNotificationStore::kKey);
        SqlitePrefsStore::open(path)->setUtf8Text(key, stored);

        const auto prefs = SqlitePrefsStore::open(path);
        Fixture f(*prefs);
        QVERIFY(!f.facility.initialize({"Plindo", {}, {}}));
        QCOMPARE(f.facility.scheduler().pending(), list);
        if (change == "written by another store since")
            PendingNotificationStore(*prefs).save(list.mid(1));
        const quint64 before = prefs->revision(key).value_or(0);

        QList<PendingNotification> rebuilt = list;
        PendingNotification& second = rebuilt[1];
        if (change == "title")
            second.title += u'!';
        else if (change == "body")
            second.body.chop(1);
        else if (change == "argument")
            second.launchArgument += u'2';
        else if (change == "button label")
            second.buttons[1].label = QStringLiteral("推迟");
        else if (change == "button argument")
            second.buttons[0].argument.replace(QStringLiteral("done"), QStringLiteral("Done"));
        else if (change == "button dropped")
            second.buttons.removeLast();
        else if (change == "a millisecond later")
            second.at = second.at.addMSecs(1);
        else if (change == "another id")
            second.id = 22;
        else if (change == "one more")
            rebuilt.append(reminder(4, clock.now().addSecs(600)));
        else if (change == "one fewer")
            rebuilt.removeLast();
        QVERIFY(!f.facility.cancelAll());
        for (const PendingNotification& n : std::as_const(rebuilt))
            QVERIFY(!f.facility.schedule(n));
        settleSaves();
        QCOMPARE(prefs->revision(key).value_or(0) != before, writes);
        QCOMPARE(PendingNotificationStore(*prefs).load(), f.facility.scheduler().pending());
        if (!writes)
            QCOMPARE(prefs->utf8Text(key), stored);
    }

    // A save still on its way (its pool thread held) when the list changes again, is written at once or the
    // facility goes: the list stored once the saves have settled is the last one, never the older one the
    // late save holds, also when the set went back to the stored one meanwhile; in a file (written on the
    // pool) as in memory (written on this thread once encoded).
    void aSaveOnItsWayNeverStoresAnOlderList_data()
    {
        QTest::addColumn<QString>("store");
        QTest::addColumn<QString>("then");
        for (const char* store : {"memory", "file"}) {
            QTest::addRow("%s, written at once", store) << store << "flush";
            QTest::addRow("%s, saved again", store) << store << "timer";
            QTest::addRow("%s, the facility goes", store) << store << "destroy";
            QTest::addRow("%s, a new reminder cancelled again", store) << store << "cancelled again";
            QTest::addRow("%s, a cancelled reminder set again", store) << store << "set again";
        }
    }
    void aSaveOnItsWayNeverStoresAnOlderList()
    {
        QFETCH(QString, store);
        QFETCH(QString, then);
        FakeClock clock(FakeClock::at(2025, 3, 7, 9, 0));
        StoreUnderTest prefs(store);
        const PendingNotification first = reminder(1, clock.now().addSecs(600));
        const PendingNotification second = reminder(2, clock.now().addSecs(900));
        const bool fromStored = then == "cancelled again" || then == "set again";
        if (fromStored)
            QVERIFY(PendingNotificationStore(prefs.store()).save({first}));
        {
            auto f = std::make_unique<Fixture>(prefs.store());
            QVERIFY(!f->facility.initialize({"Plindo", {}, {}}));
            {
                PoolHold hold;
                if (then == "set again")
                    QVERIFY(!f->facility.cancel(1));
                else
                    QVERIFY(!f->facility.schedule(fromStored ? second : first));
                QTest::qWait(0); // the save timer: its save waits for a pool thread
                QCOMPARE(prefs.stored(), fromStored ? QList<PendingNotification>{first} : QList<PendingNotification>{});
                if (then == "destroy") {
                    f.reset();
                } else if (then == "cancelled again") {
                    QVERIFY(!f->facility.cancel(2));
                    QTest::qWait(0);
                } else if (then == "set again") {
                    QVERIFY(!f->facility.schedule(first));
                    QTest::qWait(0);
                } else {
                    QVERIFY(!f->facility.schedule(second));
                    QVERIFY(!f->facility.cancel(1));
                    if (then == "flush")
                        f->facility.flush();
                    else
                        QTest::qWait(0);
                }
            }
            settleSaves();
            if (f)
                QCOMPARE(f->facility.scheduler().pending(), prefs.stored());
        }
        const QList<PendingNotification> expected =
            then == "destroy" || fromStored ? QList<PendingNotification>{first} : QList<PendingNotification>{second};
        QCOMPARE(prefs.stored(), expected);
    }

    // The list goes to the file on a pool thread, over a connection of its own: the thread that changed it
    // only hears that it was written. A write that fails there is tried again with the next change.
    void theListIsWrittenOffThisThread()
    {
        FakeClock clock(FakeClock::at(2025, 3, 7, 9, 0));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("prefs.sqlite"));
        const auto file = SqlitePrefsStore::open(path);
        WriteWatch prefs(*file);
        const QString key = QString::fromLatin1(PendingNotificationStore::kKey);
        Fixture f(prefs);
        QVERIFY(!f.facility.initialize({"Plindo", {}, {}}));
        QVERIFY(!f.facility.schedule(reminder(1, clock.now().addSecs(600))));
        settleSaves();
        QVERIFY(prefs.writers.isEmpty());
        QCOMPARE(prefs.elsewhere.size(), 1);
        QVERIFY(prefs.elsewhere.first() != QThread::currentThread());
        QCOMPARE(PendingNotificationStore(*SqlitePrefsStore::open(path)).load().size(), 1);

        prefs.failing = true;
        QVERIFY(!f.facility.schedule(reminder(2, clock.now().addSecs(900))));
        settleSaves();
        QCOMPARE(PendingNotificationStore(*SqlitePrefsStore::open(path)).load().size(), 1);
        prefs.failing = false;
        QVERIFY(!f.facility.cancel(1));
        QVERIFY(!f.facility.schedule(reminder(1, clock.now().addSecs(600))));
        settleSaves();
        QCOMPARE(PendingNotificationStore(*SqlitePrefsStore::open(path)).load(), f.facility.scheduler().pending());
        QVERIFY(prefs.writers.isEmpty());
        // What this store knows of the key is what the file holds.
        QCOMPARE(file->utf8Text(key), SqlitePrefsStore::open(path)->utf8Text(key));
    }

    void clicksComeBackInTheArgumentForm()
    {
        FakeClock clock(FakeClock::at(2025, 3, 7, 9, 0));
        MemoryPrefsStore prefs;
        Fixture f(prefs);
        QVERIFY(!f.facility.initialize({"Plindo", {}, {}}));
        QSignalSpy responded(&f.facility, &NotificationFacility::responded);
        QVERIFY(!f.facility.schedule(reminder(5, clock.now().addSecs(30))));
        clock.advanceSecs(31);
        f.facility.scheduler().checkDue();
        QCOMPARE(f.presenter->shown, QList<PendingNotification>{reminder(5, FakeClock::at(2025, 3, 7, 9, 0, 30))});

        f.presenter->press(5, QStringLiteral("act:tomorrow|5|item:a|1"));
        f.presenter->press(5, QStringLiteral("default"));
        f.presenter->press(5, QStringLiteral("act:forged|5|item:zzz")); // not one of its buttons
        f.presenter->press(6, QStringLiteral("default"));               // not one of ours
        QCOMPARE(responded.count(), 2);
        const auto press = responded.at(0).at(0).value<NotificationResponse>();
        QCOMPARE(press, (NotificationResponse{"act:tomorrow|5|item:a|1", std::nullopt, "act:tomorrow|5|item:a|1"}));
        const auto body = responded.at(1).at(0).value<NotificationResponse>();
        QCOMPARE(body, (NotificationResponse{"item:a|1", std::nullopt, "item:a|1"}));

        // Cancelling a shown notification takes it off the desktop (once this turn of the event loop is
        // over); once closed it no longer answers.
        QVERIFY(!f.facility.cancel(5));
        QTRY_COMPARE(f.presenter->closedIds, QList<int>{5});
        f.presenter->press(5, QStringLiteral("default"));
        QCOMPARE(responded.count(), 2);
    }

    void refusals()
    {
        FakeClock clock(FakeClock::at(2025, 3, 7, 9, 0));
        MemoryPrefsStore prefs;
        {
            Fixture f(prefs);
            f.presenter->initError = QStringLiteral("无法连接到会话总线");
            QCOMPARE(f.facility.initialize({"Plindo", {}, {}}), QStringLiteral("无法连接到会话总线"));
            QVERIFY(f.facility.schedule(reminder(1, clock.now().addSecs(60))).has_value());
        }
        Fixture f(prefs);
        QVERIFY(!f.facility.initialize({"Plindo", {}, {}}));
        PendingNotification crowded = reminder(1, clock.now().addSecs(60));
        for (int i = 0; i < 4; ++i)
            crowded.buttons.append(ToastButton{"x", "act:x|1|p"});
        QVERIFY(f.facility.schedule(crowded).has_value());
        QVERIFY(f.facility.scheduler().pending().isEmpty());
    }

    // The pending list is written straight into UTF-8: the same bytes as through QJsonDocument, and read
    // back the same, for texts that need escapes, CJK, emoji, a lone surrogate and empty parts.
    void directTextMatchesTheJsonDocumentForm()
    {
        QList<PendingNotification> list;
        const QStringList texts{QString(), QStringLiteral("交报告 \"引号\" \\ / \t\n\r\b\f"),
                                QString::fromUtf16(u"\x01\x1f\x7f 😀 é"), QString(QChar(0xd800)) + u"x" + QChar(0xdc00),
                                QStringLiteral("act:done|12|item:a|1")};
        for (int i = 0; i < 40; ++i) {
            PendingNotification n;
            n.id = i * 53'687'091;
            n.title = texts.at(i % texts.size());
            n.body = texts.at((i + 1) % texts.size());
            n.launchArgument = texts.at((i + 2) % texts.size());
            n.at = DateTime::utcFromMSecs(1'741'000'000'000 + qint64(i) * 3'600'123);
            for (int b = 0; b < i % 3; ++b)
                n.buttons.append({texts.at((i + b) % texts.size()), QStringLiteral("act:x|%1|p").arg(b)});
            list.append(n);
        }
        for (const auto& part : {QList<PendingNotification>{}, list.mid(0, 1), list}) {
            const QByteArray direct = PendingNotificationStore::encodeUtf8(part);
            const QString reference = PendingNotificationStore::encode(part);
            QCOMPARE(direct, reference.toUtf8());
            QCOMPARE(PendingNotificationStore::decodeUtf8(direct), PendingNotificationStore::decode(reference));
        }
        QCOMPARE(PendingNotificationStore::decodeUtf8(PendingNotificationStore::encodeUtf8(list)).size(), list.size());
    }

    void unreadableStoredTextGivesNothing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("kept");
        QTest::addRow("not json") << "{[" << 0;
        QTest::addRow("object") << "{}" << 0;
        QTest::addRow("bad entries skipped")
            << R"([1, {"id": -3, "at": "2025-03-07T02:00:00Z"}, {"id": 4, "at": "soon"},
                  {"id": 2.5, "at": "2025-03-07T02:00:00Z"}, {"id": 9, "at": "2025-03-07T02:00:00Z", "title": "ok"}])"
            << 1;
    }
    void unreadableStoredTextGivesNothing()
    {
        QFETCH(QString, text);
        QFETCH(int, kept);
        QCOMPARE(PendingNotificationStore::decode(text).size(), kept);
    }
};

PLINDO_TEST(TstLinuxNotificationFacility)
#include "tst_linux_notification_facility.moc"
