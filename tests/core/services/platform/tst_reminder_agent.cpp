#include "fake_clock.h"
#include "fakes/fake_notification_presenter.h"
#include "fakes/manual_timer_source.h"
#include "services/platform/linux_notification_facility.h"
#include "services/platform/notification_link.h"
#include "services/platform/reminder_agent.h"
#include "services/platform/reminder_agent_setup.h"
#include "services/platform/reminder_duty.h"
#include "services/storage/pending_notification_store.h"
#include "services/storage/sqlite_prefs_store.h"
#include "test_registry.h"
#include "utils/app_link.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// The reminder agent's rules, in-process: what it takes over from the program's pending list, that it
// stands down for the program, and the link a click hands to the program.
class TstReminderAgent : public QObject {
    Q_OBJECT

    struct Rig {
        Rig()
            : agent(
                  dir.filePath(QStringLiteral("prefs.sqlite")), markPath(),
                  std::unique_ptr<NotificationPresenter>(presenter), [this](const QString& link) { links << link; },
                  &timers)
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
        ManualTimerSource timers;
        ReminderAgent agent;
    };

    // Another connection holding the SQLite file locked until it goes, as a tool reading the store whole does.
    struct LockedStoreFile {
        explicit LockedStoreFile(const QString& path)
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kConnection);
            db.setDatabaseName(path);
            QSqlQuery query(db);
            locked = db.open() && query.exec(QStringLiteral("PRAGMA locking_mode=EXCLUSIVE")) &&
                     query.exec(QStringLiteral("BEGIN EXCLUSIVE"));
        }
        ~LockedStoreFile()
        {
            QSqlDatabase::database(kConnection, false).close();
            QSqlDatabase::removeDatabase(kConnection);
        }
        Q_DISABLE_COPY_MOVE(LockedStoreFile)
        static constexpr QLatin1String kConnection{"locked-store-holder"};
        bool locked = false;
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
        // Still pending too when the program ended before writing its list (a crash): it is not rung again.
        const PendingNotification missed = reminder(6, clock.now().addSecs(-60));
        rig.leavePending({shownByProgram, missed});
        {
            auto* presenter = new FakeNotificationPresenter;
            ReminderAgent atLogin(rig.dir.filePath(QStringLiteral("prefs.sqlite")), rig.dir.filePath(QStringLiteral("other")),
                                  std::unique_ptr<NotificationPresenter>(presenter), [](const QString&) {});
            atLogin.takeOver();
            QVERIFY(presenter->shownAgain.isEmpty());
        }
        rig.agent.standDown();
        rig.agent.takeOverFromProgram();
        QCOMPARE(rig.presenter->shownAgain, QList<PendingNotification>{shownByProgram});
        QCOMPARE(rig.presenter->shown, QList<PendingNotification>{missed});
        // Once: the list stays until a program starts (which then knows the agent showed it), and the agent
        // taking over again from a program meanwhile does not show it a second time.
        rig.agent.standDown();
        rig.agent.takeOverFromProgram();
        QCOMPARE(rig.presenter->shownAgain.size(), 1);

        rig.presenter->press(4, shownByProgram.buttons.first().argument);
        QCOMPARE(rig.links.size(), 1);
        const LinkRoute route = LinkRoute::of(AppLink::parse(rig.links.first()));
        QCOMPARE(route.notificationArgument, shownByProgram.buttons.first().argument);
        QVERIFY(NotificationLink::proves(route.notificationArgument, route.notificationProof, secret));
        QVERIFY(!NotificationLink::proves(route.notificationArgument, route.notificationProof, QByteArray(32, 'x')));
        QVERIFY(!NotificationLink::proves(shownByProgram.launchArgument, route.notificationProof, secret));
    }

    // No program shows more than a hundred reminders at once: a longer hand-over list is taken only as far
    // as its latest hundred.
    void aHandOverListIsTakenOnlyAsFarAsAProgramCouldShow()
    {
        FakeClock clock(FakeClock::at(2025, 3, 7, 9, 0));
        Rig rig;
        QList<PendingNotification> list;
        for (int id = 1; id <= 5000; ++id)
            list.append(reminder(id, clock.now().addSecs(-6000 + id)));
        QVERIFY(!rig.leaveHandedOver(list).isEmpty());
        rig.agent.takeOverFromProgram();
        QCOMPARE(rig.presenter->shownAgain.size(), PendingNotificationStore::kMaxHandedOver);
        QCOMPARE(rig.presenter->shownAgain.first().id, 5000 - PendingNotificationStore::kMaxHandedOver + 1);
        QCOMPARE(rig.presenter->shownAgain.last().id, 5000);
    }

    // Reminders falling due together while the program is closed: the agent shows each on its own while the
    // desktop holds fewer than a hundred of them, then one summary that counts the rest, whose click opens
    // Today in the program.
    void manyDueTogetherAreCountedInOneSummary()
    {
        FakeClock clock(FakeClock::at(2025, 3, 7, 9, 0));
        Rig rig;
        QList<PendingNotification> list;
        constexpr int kDue = 300;
        for (int id = 1; id <= kDue; ++id)
            list.append(reminder(id, clock.now().addSecs(30)));
        rig.leavePending(list);
        const QByteArray secret = rig.leaveHandedOver({});
        rig.agent.takeOver();
        clock.advanceSecs(60);
        rig.agent.scheduler().checkDue();
        QTest::qWait(0);
        const qsizetype bound = PendingNotificationStore::kMaxHandedOver;
        QCOMPARE(rig.presenter->shown.size(), bound);
        const PendingNotification summary = rig.presenter->shown.last();
        QCOMPARE(summary.title, QStringLiteral("另有 %1 条提醒到时间").arg(kDue - bound + 1));
        QVERIFY(rig.presenter->shownAgain.isEmpty());

        rig.presenter->press(summary.id, QStringLiteral("default"));
        QCOMPARE(rig.links.size(), 1);
        const LinkRoute route = LinkRoute::of(AppLink::parse(rig.links.first()));
        QCOMPARE(route.notificationArgument, QStringLiteral("today"));
        QVERIFY(NotificationLink::proves(route.notificationArgument, route.notificationProof, secret));
    }

    // A mark later than the clock was written by a clock that was ahead (a start before network time
    // corrected it): it silences nothing that falls due from now on, with the program closed.
    void aMarkAheadOfTheClockSilencesNothing_data()
    {
        QTest::addColumn<qint64>("aheadSecs");
        QTest::addColumn<bool>("byAProgramsStart");
        QTest::addRow("a mark an hour ahead") << qint64(3600) << false;
        QTest::addRow("a mark a day ahead") << qint64(86400) << false;
        QTest::addRow("a program's start with the clock 8 hours ahead") << qint64(8 * 3600) << true;
    }
    void aMarkAheadOfTheClockSilencesNothing()
    {
        QFETCH(qint64, aheadSecs);
        QFETCH(bool, byAProgramsStart);
        FakeClock clock(FakeClock::at(2025, 3, 7, 9, 0));
        Rig rig;
        const DateTime now = clock.now();
        if (byAProgramsStart) {
            // The duty taken, a reminder shown at the start (due 10 minutes ago by that clock), all by the
            // clock ahead; the program then runs on with the true clock.
            const auto prefs = SqlitePrefsStore::open(rig.dir.filePath(QStringLiteral("prefs.sqlite")));
            QVERIFY(prefs);
            clock.set(now.addSecs(aheadSecs));
            QVERIFY(PendingNotificationStore(*prefs).save({reminder(9, clock.now().addSecs(-600))}));
            {
                auto* presenter = new FakeNotificationPresenter;
                LinuxNotificationFacility program(*prefs, std::unique_ptr<NotificationPresenter>(presenter),
                                                  std::make_unique<BusReminderDuty>(rig.markPath()));
                QVERIFY(!program.initialize({"Plindo", {}, {}}));
                QTRY_COMPARE(presenter->shown.size(), 1);
                clock.set(now);
            }
        } else {
            ReminderShownMark::State state;
            state.shownUpTo = now.addSecs(aheadSecs).toMSecsSinceEpoch();
            rig.mark().store(state);
        }
        rig.leavePending({reminder(1, now.addSecs(40)), reminder(2, now.addSecs(55))});
        rig.agent.takeOverFromProgram();
        clock.advanceSecs(60);
        rig.agent.scheduler().checkDue();
        QCOMPARE(idsOf(rig.presenter->shown), (QList<int>{1, 2}));
        QCOMPARE(rig.mark().read(), now.addSecs(55).toMSecsSinceEpoch());
    }

    // The mark and its lock are small files of our own: a link is never followed (and a link at the mark's
    // path is replaced by the file, its target left alone), a FIFO or device is never opened for reading or
    // waited on, a long file is not read.
    void theMarkAndItsLockAreSmallFilesOfOurOwn_data()
    {
        QTest::addColumn<QString>("kind");
        for (const char* kind : {"fifo", "link to /dev/zero", "link to a file", "long file", "directory"})
            QTest::addRow("%s", kind) << QString::fromLatin1(kind);
    }
    void theMarkAndItsLockAreSmallFilesOfOurOwn()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("elsewhere"));
        const QByteArray targetText = QByteArray::number(QDateTime::currentMSecsSinceEpoch());
        {
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(targetText);
        }
        const auto make = [&](const QString& path) {
            const QByteArray name = QFile::encodeName(path);
            if (kind == u"fifo")
                return ::mkfifo(name.constData(), 0600) == 0;
            if (kind == u"link to /dev/zero")
                return QFile::link(QStringLiteral("/dev/zero"), path);
            if (kind == u"link to a file")
                return QFile::link(target, path);
            if (kind == u"directory")
                return QDir().mkdir(path);
            QFile file(path);
            return file.open(QIODevice::WriteOnly) &&
                   file.write(QByteArray(ReminderShownMark::kMaxFileSize - 10, ' ') + targetText) > 0;
        };
        const QString markPath = dir.filePath(QStringLiteral("shown"));
        QVERIFY(make(markPath));
        QVERIFY(make(markPath + QStringLiteral(".lock")));
        const ReminderShownMark mark(markPath);
        QElapsedTimer took;
        took.start();
        {
            // A long file is a lock like any other.
            const ReminderShownMark::Lock lock = mark.lock();
            QCOMPARE(lock.held(), kind == u"long file");
        }
        QCOMPARE(mark.load().shownUpTo, std::numeric_limits<qint64>::min());
        QCOMPARE(mark.read(), std::numeric_limits<qint64>::min());
        QVERIFY2(took.elapsed() < 500, qPrintable(QString::number(took.elapsed())));
        if (kind == u"directory")
            return;
        mark.advanceTo(1234);
        QCOMPARE(mark.read(), qint64(1234));
        QVERIFY(!QFileInfo(markPath).isSymLink());
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), targetText);
    }

    // Another process holding the lock for good holds nobody up for more than about a second: the waiting
    // side goes on without it.
    void aLockHeldForGoodIsWaitedOnBriefly()
    {
        QTemporaryDir dir;
        const QString markPath = dir.filePath(QStringLiteral("shown"));
        const int other = ::open(QFile::encodeName(markPath + QStringLiteral(".lock")).constData(),
                                 O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        QVERIFY(other >= 0);
        QCOMPARE(::flock(other, LOCK_EX), 0);
        QElapsedTimer took;
        took.start();
        const ReminderShownMark::Lock lock = ReminderShownMark(markPath).lock();
        const qint64 waited = took.elapsed();
        ::close(other);
        QVERIFY(!lock.held());
        QVERIFY2(waited >= ReminderShownMark::Lock::kWaitMs - 50 && waited < 3 * ReminderShownMark::Lock::kWaitMs,
                 qPrintable(QString::number(waited)));
    }

    // The agent asks the bus whether the program runs without holding the lock a starting program waits
    // for; a program that takes the duty between that answer and the lock is still seen, by its take
    // counted under the lock, and the reminder left to it.
    void theBusIsNeverAskedUnderTheLock_data()
    {
        QTest::addColumn<bool>("programTakesMeanwhile");
        QTest::addRow("no program") << false;
        QTest::addRow("a program takes the duty right after the answer") << true;
    }
    void theBusIsNeverAskedUnderTheLock()
    {
        QFETCH(bool, programTakesMeanwhile);
        FakeClock clock(FakeClock::at(2025, 3, 7, 9, 0));
        Rig rig;
        rig.leaveHandedOver({reminder(5, clock.now().addSecs(-60))});
        rig.leavePending({reminder(1, clock.now().addSecs(30))});
        QList<bool> lockFreeWhenAsked;
        rig.agent.setProgramCheck([&] {
            const int fd = ::open(QFile::encodeName(rig.markPath() + QStringLiteral(".lock")).constData(),
                                  O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            lockFreeWhenAsked.append(fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0);
            ::close(fd);
            if (programTakesMeanwhile) {
                // As BusReminderDuty::take does once its name is on the bus.
                const ReminderShownMark::Lock held = rig.mark().lock();
                ReminderShownMark::State state = rig.mark().load();
                ++state.takes;
                rig.mark().store(state);
            }
            return false;
        });
        rig.agent.takeOverFromProgram();
        if (!programTakesMeanwhile) {
            clock.advanceSecs(30);
            rig.agent.scheduler().checkDue();
        }
        QVERIFY(!lockFreeWhenAsked.isEmpty());
        QVERIFY(!lockFreeWhenAsked.contains(false));
        QCOMPARE(idsOf(rig.presenter->shownAgain), programTakesMeanwhile ? QList<int>{} : QList<int>{5});
        QCOMPARE(idsOf(rig.presenter->shown), programTakesMeanwhile ? QList<int>{} : QList<int>{1});
        QCOMPARE(rig.agent.onDuty(), !programTakesMeanwhile);
    }

    // A list the agent cannot read when it takes over (the file held locked by another connection, or not
    // written yet) is read a little later, however long it stays unreadable, and its reminders shown then;
    // unless a program has taken the duty meanwhile.
    void aListNotReadableAtTheTakeOverIsReadOnceItIs_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QList<int>>("shown");
        QTest::addRow("held locked") << "locked" << QList<int>{1, 2, 3};
        QTest::addRow("not written yet") << "missing" << QList<int>{1, 2, 3};
        QTest::addRow("not written yet, a program starts meanwhile") << "program starts" << QList<int>{};
    }
    void aListNotReadableAtTheTakeOverIsReadOnceItIs()
    {
        QFETCH(QString, kind);
        QFETCH(QList<int>, shown);
        FakeClock clock(FakeClock::at(2025, 3, 7, 9, 0));
        Rig rig;
        const DateTime now = clock.now();
        const QList<PendingNotification> list{reminder(1, now.addSecs(-60)), reminder(2, now.addSecs(-30)),
                                              reminder(3, now.addSecs(-10)), reminder(4, now.addSecs(600))};
        std::optional<LockedStoreFile> held;
        if (kind == u"locked") {
            rig.leavePending(list);
            held.emplace(rig.dir.filePath(QStringLiteral("prefs.sqlite")));
            QVERIFY(held->locked);
        }
        rig.agent.takeOver();
        QVERIFY(rig.presenter->shown.isEmpty());
        if (kind != u"locked") {
            rig.timers.advance(std::chrono::minutes(2));
            QVERIFY(rig.presenter->shown.isEmpty());
        }
        if (kind == u"program starts")
            rig.agent.standDown();
        if (held)
            held.reset();
        else
            rig.leavePending(list);
        rig.timers.advance(ReminderAgent::kLongestRetry);
        QCOMPARE(idsOf(rig.presenter->shown), shown);
        QCOMPARE(idsOf(rig.agent.scheduler().pending()), shown.isEmpty() ? QList<int>{} : QList<int>{4});
        // Read once: no attempt is left.
        QCOMPARE(rig.timers.pendingCount(), 0);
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
