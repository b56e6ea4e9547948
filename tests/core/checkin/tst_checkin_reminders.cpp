/*
 * Checks CheckinState from the outside: a rig binds an owner, serves a chosen list or creates
 * goals on the fake service, refreshes, and the tests then read the reminder plan, the visible
 * banners or the unseen count. Nothing is expected to change before the refresh, so the list is
 * always prepared first. Time comes from the rig's fake clock, which stands at 2024-03-10 20:00
 * unless a test sets it, and the expected first times, the forgotten dismissals and the reset
 * count all follow from moving it. Reminders are looked up by ids derived from text keys such as
 * ck:g:d (daily) and ck:g:w3 (weekly).
 */
#include "checkin_state_rig.h"
#include "test_registry.h"

#include <QSignalSpy>
#include <QTest>

using Reminder = FakeNotificationService::Reminder;

namespace {

using KeyTimes = QMap<QString, DateTime>;

// Only the id and the sender vary, because the banner tests tell nudges apart by id alone.
QJsonObject nudge(int id, const QString& from)
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("goalTitle"), QStringLiteral("早起")},
            {QStringLiteral("fromName"), from}};
}

QList<qint64> idsOf(const QList<CheckinNudge>& nudges)
{
    // Keeps the order of the nudges, so comparing with {1, 2} checks both which banners are shown
    // and their sequence.
    QList<qint64> out;
    for (const CheckinNudge& n : nudges)
        out << n.id;
    return out;
}

// The time is a QJsonValue rather than a QString so that a caller can pass JSON null, or text that
// is not a valid time.
QJsonObject member(const QString& userId, bool checked, const QJsonValue& at)
{
    return {{QStringLiteral("userId"), userId},
            {QStringLiteral("checkedToday"), checked},
            {QStringLiteral("checkedAt"), at}};
}

} // namespace

// The check-in reminders (ids from the goal's keys, first times on the logical day, the three bodies),
// the nudge banners of the day and the count of partner check-ins since the page was last seen.
class TstCheckinReminders : public QObject {
    Q_OBJECT
private slots:
    void firstTimesAndIds_data()
    {
        QTest::addColumn<DateTime>("now");
        QTest::addColumn<int>("dayStart");
        QTest::addColumn<QJsonObject>("fields");
        QTest::addColumn<KeyTimes>("expected");
        // remindMinute counts minutes from midnight, so 21 * 60 = 1260 stands for 21:00.
        const QJsonObject at21{{QStringLiteral("remindMinute"), 21 * 60}};
        QJsonObject checked = at21;
        checked.insert(QStringLiteral("checkedToday"), true);
        checked.insert(QStringLiteral("checkedAt"), QStringLiteral("08:00"));
        // At 20:00 the 21:00 reminder is still an hour ahead, yet today's check-in makes it
        // pointless, so the first time moves on to the 11th.
        QTest::addRow("daily, checked in at 08:00")
            << FakeClock::at(2024, 3, 10, 20, 0) << 0 << checked
            << KeyTimes{{QStringLiteral("ck:g:d"), FakeClock::at(2024, 3, 11, 21, 0)}};
        QTest::addRow("daily, open at 20:00")
            << FakeClock::at(2024, 3, 10, 20, 0) << 0 << at21
            << KeyTimes{{QStringLiteral("ck:g:d"), FakeClock::at(2024, 3, 10, 21, 0)}};
        // Still open, but 21:00 passed half an hour ago: a first time in the past is no use, so
        // the reminder starts tomorrow.
        QTest::addRow("daily, open at 21:30")
            << FakeClock::at(2024, 3, 10, 21, 30) << 0 << at21
            << KeyTimes{{QStringLiteral("ck:g:d"), FakeClock::at(2024, 3, 11, 21, 0)}};
        // With the day starting at minute 240, minute 60 lies before the start and so belongs to
        // the tail of the logical day. For the logical day of March 10 that is 01:00 on calendar
        // March 11, five hours after now, and not 01:00 on March 10.
        QTest::addRow("01:00 with the day starting at 04:00")
            << FakeClock::at(2024, 3, 10, 20, 0) << 240 << QJsonObject{{QStringLiteral("remindMinute"), 60}}
            << KeyTimes{{QStringLiteral("ck:g:d"), FakeClock::at(2024, 3, 11, 1, 0)}};
        // 2024-03-13 is a Wednesday.
        QTest::addRow("Monday and Wednesday, rebuilt Wednesday 21:00")
            << FakeClock::at(2024, 3, 13, 21, 0) << 0
            << QJsonObject{{QStringLiteral("remindMinute"), 20 * 60},
                           {QStringLiteral("freqType"), QStringLiteral("weekly")},
                           {QStringLiteral("weekdays"), QJsonArray{1, 3}}}
            << KeyTimes{{QStringLiteral("ck:g:w1"), FakeClock::at(2024, 3, 18, 20, 0)},
                        {QStringLiteral("ck:g:w3"), FakeClock::at(2024, 3, 20, 20, 0)}};
        // At 09:00 the 20:00 reminder of this Wednesday is still to come, but the check-in skips
        // it, so the first time is a week later, on the 20th. Weekday 9 does not exist and must
        // add no reminder, which the comparison of plan sizes catches.
        QTest::addRow("Wednesday, checked in on Wednesday morning")
            << FakeClock::at(2024, 3, 13, 9, 0) << 0
            << QJsonObject{{QStringLiteral("remindMinute"), 20 * 60},
                           {QStringLiteral("freqType"), QStringLiteral("weekly")},
                           {QStringLiteral("weekdays"), QJsonArray{3, 9}},
                           {QStringLiteral("checkedToday"), true}}
            << KeyTimes{{QStringLiteral("ck:g:w3"), FakeClock::at(2024, 3, 20, 20, 0)}};
        // A weekly goal takes its reminders from its weekdays, so with none given it gets no
        // reminder at all instead of falling back to a daily one.
        QTest::addRow("weekly without weekdays") << FakeClock::at(2024, 3, 10, 20, 0) << 0
                                                 << QJsonObject{{QStringLiteral("remindMinute"), 20 * 60},
                                                                {QStringLiteral("freqType"), QStringLiteral("weekly")}}
                                                 << KeyTimes{};
        QTest::addRow("archived") << FakeClock::at(2024, 3, 10, 20, 0) << 0
                                  << QJsonObject{{QStringLiteral("remindMinute"), 21 * 60},
                                                 {QStringLiteral("status"), QStringLiteral("archived")}}
                                  << KeyTimes{};
    }

    void firstTimesAndIds()
    {
        QFETCH(DateTime, now);
        QFETCH(int, dayStart);
        QFETCH(QJsonObject, fields);
        // The KeyTimes alias is needed here: written out, the comma in QMap<QString, DateTime>
        // would split the type into two macro arguments.
        QFETCH(KeyTimes, expected);
        CheckinStateRig rig(now);
        rig.bind(rig.me);
        QJsonObject reply{
            {QStringLiteral("goals"), QJsonArray{goalJson(QStringLiteral("g"), QStringLiteral("早起"), fields)}},
            {QStringLiteral("dayStartMinute"), dayStart}};
        // The whole reply is handed over for one list request, so the row decides dayStartMinute
        // as well as the goal, without going through the service's own settings.
        rig.fixture.service().injectFaults(QStringLiteral("/checkin/list"), 1,
                                           InjectedFault::reply(200, QJsonDocument(reply).toJson()));
        rig.refresh();
        // The day start from the reply has to be in force by the end of the refresh, since the
        // first times below are worked out on the logical day.
        QCOMPARE(LogicalDay::dayStartMinute(), dayStart);
        const QList<Reminder> plan = rig.notifications.plan();
        // Sizes are compared first because the loop only looks up expected keys; a surplus
        // reminder would otherwise go unnoticed. For the rows with an empty map this is the whole
        // check.
        QCOMPARE(plan.size(), expected.size());
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            // The id is computed from the key again rather than read from the plan, so a change in
            // how keys are built or turned into ids fails here.
            const std::optional<Reminder> reminder =
                rig.notifications.reminderWithId(NotificationService::idFor(it.key()));
            QVERIFY2(reminder, qPrintable(it.key()));
            QCOMPARE(reminder->time, it.value());
            QCOMPARE(reminder->kind, it.key().endsWith(u":d") ? FakeNotificationService::Kind::Daily
                                                              : FakeNotificationService::Kind::Weekly);
            QCOMPARE(reminder->title, QStringLiteral("打卡提醒"));
            QCOMPARE(reminder->payload, QStringLiteral("checkin"));
        }
    }

    void bodies_data()
    {
        QTest::addColumn<QJsonObject>("fields");
        QTest::addColumn<QString>("body");
        QTest::addRow("streak 5") << QJsonObject{{QStringLiteral("streak"), 5}, {QStringLiteral("totalDays"), 40}}
                                  << QStringLiteral("该打卡「读书」了，别断了连续 5 天的记录");
        // Both numbers are present, but a streak of 1 is not worth protecting, so the text speaks
        // of the 12 days in total. The last row has neither number and gets the general sentence.
        QTest::addRow("streak 1, 12 days")
            << QJsonObject{{QStringLiteral("streak"), 1}, {QStringLiteral("totalDays"), 12}}
            << QStringLiteral("该打卡「读书」了，已经坚持 12 天，今天也来一下");
        QTest::addRow("new") << QJsonObject{} << QStringLiteral("该打卡「读书」了，今天也要坚持哦");
    }

    void bodies()
    {
        QFETCH(QJsonObject, fields);
        QFETCH(QString, body);
        CheckinStateRig rig;
        rig.bind(rig.me);
        // Without a remindMinute there would be no reminder to read a body from, so it is added to
        // each row's fields here.
        fields.insert(QStringLiteral("remindMinute"), 21 * 60);
        rig.serveList({goalJson(QStringLiteral("g"), QStringLiteral("读书"), fields)});
        rig.refresh();
        QCOMPARE(rig.notifications.reminderFor(u"ck:g:d")->body, body);
    }

    void goneGoalsLoseTheirReminders()
    {
        CheckinStateRig rig;
        const QString weekly = rig.createGoal(rig.me, QStringLiteral("健身"), 18 * 60, QJsonArray{1, 3, 5});
        const QString daily = rig.createGoal(rig.me, QStringLiteral("读书"), 21 * 60);
        rig.bind(rig.me);
        rig.refresh();
        // Three weekly reminders for weekdays 1, 3 and 5 plus one daily reminder make 4.
        QCOMPARE(rig.notifications.plan().size(), 4);
        // The set holds goal ids, not notification ids. The extra parentheses keep the comma
        // inside the braces from being taken as a separator of macro arguments.
        QCOMPARE(rig.state.scheduledReminderIds(), (QSet<QString>{weekly, daily}));

        // Cleared so that the cancels counted below come from the archiving alone and not from the
        // first scheduling.
        rig.notifications.clearLog();
        QVERIFY(outcomeOf(rig.state.archive(weekly)).value);
        QCOMPARE(rig.notifications.plan().size(), 1);
        QVERIFY(rig.notifications.reminderFor(QString(u"ck:" + daily + u":d")));
        // Exactly the ids of the goals scheduled last time: their daily key and all seven weekly keys.
        QStringList cancels = rig.notifications.log().filter(QStringLiteral("cancel:"));
        // Two goals with 1 daily and 7 weekly keys each give 2 * 8 = 16. The goal that stays is
        // cancelled too and then scheduled again, which is why the plan still holds it.
        QCOMPARE(cancels.size(), 16);
        // Weekday 7 was never scheduled for this goal. Its cancel shows that all the possible keys
        // are covered, so a weekday removed from a goal cannot leave a reminder behind.
        QVERIFY(cancels.contains(u"cancel:" +
                                 QString::number(NotificationService::idFor(QString(u"ck:" + weekly + u":w7")))));

        // Detaching must leave neither planned reminders nor remembered goal ids, or the former
        // owner's goals would go on reminding.
        QVERIFY(outcomeOf(rig.state.detach()).value);
        QVERIFY(rig.notifications.plan().isEmpty());
        QVERIFY(rig.state.scheduledReminderIds().isEmpty());
    }

    void bannersStayDismissedForTheDay()
    {
        CheckinStateRig rig;
        rig.bind(rig.me);
        const QJsonArray both{nudge(1, QStringLiteral("小林")), nudge(2, QStringLiteral("阿杰"))};
        rig.serveList({}, both);
        rig.refresh();
        QCOMPARE(idsOf(rig.state.visibleNudges()), (QList<qint64>{1, 2}));

        QSignalSpy changed(&rig.state, &CheckinState::changed);
        // An id that is not shown changes nothing, so no changed signal may be sent either.
        rig.state.dismissNudge(99);
        QCOMPARE(changed.size(), 0);
        rig.state.dismissNudge(1);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(idsOf(rig.state.visibleNudges()), QList<qint64>{2});

        // The service still reports nudge 1 as unseen, so the dismissal has to be remembered on
        // the device and applied again when the new list is merged.
        rig.serveList({}, both);
        rig.refresh();
        QCOMPARE(idsOf(rig.state.visibleNudges()), QList<qint64>{2});
        rig.state.clearVisibleNudges(); // left the tab: shown again at the next merge
        QVERIFY(rig.state.visibleNudges().isEmpty());
        rig.serveList({}, both);
        rig.refresh();
        // Nudge 2 returns because it was only cleared from view; nudge 1 stays away because it was
        // dismissed. Clearing and dismissing must therefore be kept apart.
        QCOMPARE(idsOf(rig.state.visibleNudges()), QList<qint64>{2});

        // The dismissal holds for one day only: the same two nudges served on the next day are
        // both shown again.
        rig.clock.advanceDays(1);
        rig.serveList({}, both);
        rig.refresh();
        QCOMPARE(idsOf(rig.state.visibleNudges()), (QList<qint64>{1, 2}));

        QVERIFY(outcomeOf(rig.state.markCheckinPageSeen()).value);
        const auto sent = rig.sentBodies(QStringLiteral("/checkin/nudges/seen"));
        QCOMPARE(sent.size(), 1);
        // What is reported as seen is every pending nudge, sent together in one request. The
        // pending list empties afterwards while the banners already on screen stay, so they do not
        // vanish as the page opens.
        QCOMPARE(sent[0].value(QStringLiteral("ids")).toArray(), (QJsonArray{1, 2}));
        QVERIFY(rig.state.pendingNudges().isEmpty());
        QCOMPARE(idsOf(rig.state.visibleNudges()), (QList<qint64>{1, 2}));
    }

    void pageSeenOfflineStillResetsTheFeed()
    {
        CheckinStateRig rig;
        rig.bind(rig.me);
        rig.serveList({}, {nudge(3, QStringLiteral("小林"))});
        rig.refresh();
        rig.goOffline();
        // Moved five minutes past the starting time so that the stored visit can be told from any
        // moment before it.
        rig.clock.set(FakeClock::at(2024, 3, 10, 20, 5));
        QVERIFY(outcomeOf(rig.state.markCheckinPageSeen()).value);
        QCOMPARE(rig.state.unseenFeedCount(), 0);
        QCOMPARE(rig.state.feedSeenAt(), FakeClock::at(2024, 3, 10, 20, 5).toIsoString());
        QCOMPARE(rig.storage.loadCheckinFeedSeenAt(rig.me.userId), rig.state.feedSeenAt());
        // The visit is recorded locally, but the service could not be told about nudge 3, so it
        // stays pending and is not lost.
        QCOMPARE(idsOf(rig.state.pendingNudges()), QList<qint64>{3});
    }

    void unseenFeedCountsPartnersSinceTheVisit()
    {
        CheckinStateRig rig;
        rig.bind(rig.me);
        QVERIFY(outcomeOf(rig.state.markCheckinPageSeen()).value); // 20:00
        // Against a visit at 20:00, my own 20:30 does not count, p2 at 19:59 came before it and p4
        // has not checked in. A check-in without a readable time counts, since it cannot be shown
        // to be older than the visit.
        const QJsonArray members{member(rig.me.userId, true, QStringLiteral("20:30")),
                                 member(QStringLiteral("p1"), true, QStringLiteral("20:00")),
                                 member(QStringLiteral("p2"), true, QStringLiteral("19:59")),
                                 member(QStringLiteral("p3"), true, QJsonValue()),
                                 member(QStringLiteral("p4"), false, QStringLiteral("21:00")),
                                 member(QStringLiteral("p5"), true, QStringLiteral("8:5"))};
        // The second goal is not marked as shared, so p6 at 21:00 adds nothing even though the
        // time is after the visit.
        const QJsonArray goals{goalJson(QStringLiteral("circle"), QStringLiteral("早起"),
                                        {{QStringLiteral("shared"), true}, {QStringLiteral("members"), members}}),
                               goalJson(QStringLiteral("alone"), QStringLiteral("读书"),
                                        {{QStringLiteral("members"),
                                          QJsonArray{member(QStringLiteral("p6"), true, QStringLiteral("21:00"))}}})};
        rig.serveList(goals);
        rig.refresh();
        QCOMPARE(rig.state.unseenFeedCount(), 3); // p1 at the very minute, p3 without a time, p5 unreadable

        // Seen on an earlier logical day: nothing counts until the next visit.
        rig.clock.advanceDays(1);
        rig.serveList(goals);
        rig.refresh();
        QCOMPARE(rig.state.unseenFeedCount(), 0);
    }
};

// A Q_OBJECT class defined in a .cpp needs the moc file included below it: it holds the
// meta-object through which Qt Test finds and runs the private slots.
PLINDO_TEST(TstCheckinReminders)
#include "tst_checkin_reminders.moc"
