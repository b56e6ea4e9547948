/*
 * Checks how CheckinState keeps its list, its stored cache and the process-wide day start in step
 * with the logical day. Goals are created on the fake service or served as ready JSON, the owner
 * is bound, and a refresh brings the list in; the tests then compare the state in memory with what
 * the storage holds and with the requests the service received. Later starts of the program are
 * played by a second CheckinState on the same storage. The day start lives in LogicalDay and not
 * in the state object, so binding, detaching and changing the setting all have to move it.
 */
#include "checkin_state_rig.h"
#include "models/record_limits.h"
#include "test_registry.h"

#include <QSignalSpy>
#include <QTest>

namespace {

const QString kSettings = QStringLiteral("/checkin/settings");

// One goal of mine made on the service, then bound and refreshed: gives its id.
QString myGoalShown(CheckinStateRig& rig, const QString& title, std::optional<int> remindMinute = std::nullopt)
{
    // Created before the refresh, since the refresh is what brings the goal into rig.state.
    const QString id = rig.createGoal(rig.me, title, remindMinute);
    rig.bind(rig.me);
    rig.refresh();
    return id;
}

} // namespace

// The logical day: the service's day start applied for the whole process, today's fields reset when the
// day turned (by the service's day or after a failed refresh), and the owner's stored values on binding.
class TstCheckinStateDay : public QObject {
    Q_OBJECT
private slots:
    void serviceDayOtherThanTodayResetsTodaysFields()
    {
        CheckinStateRig rig;
        rig.bind(rig.me);
        // The last argument is the day the service believes it is, March 9, while the device's
        // clock says March 10. The check-in, its time and its note therefore belong to yesterday.
        rig.serveList({goalJson(QStringLiteral("g1"), QStringLiteral("早起"),
                                {{QStringLiteral("checkedToday"), true},
                                 {QStringLiteral("checkedAt"), QStringLiteral("06:10")},
                                 {QStringLiteral("todayNote"), QStringLiteral("困")},
                                 {QStringLiteral("streak"), 4}})},
                      {}, QStringLiteral("2024-03-09"));
        rig.refresh();
        const CheckinGoal goal = *rig.state.goalById(QStringLiteral("g1"));
        // All three of today's fields have to go together; a leftover time or note would describe
        // a check-in that no longer shows.
        QVERIFY(!goal.checkedToday);
        QCOMPARE(goal.checkedAt, std::nullopt);
        QCOMPARE(goal.todayNote, std::nullopt);
        QCOMPARE(rig.state.cacheDay(), QStringLiteral("2024-03-10"));
        // The cache is stored under the device's day with the fields already reset. If it kept the
        // served values under March 10, the next start would show yesterday's check-in as today's.
        const CheckinCache cache = rig.storage.loadCheckinCache();
        QCOMPARE(cache.day, QStringLiteral("2024-03-10"));
        QCOMPARE(cache.ownerId, rig.me.userId);
        QVERIFY(!cache.goals[0].checkedToday);
    }

    void failedRefreshStillTurnsTheDay()
    {
        CheckinStateRig rig;
        const QString run = myGoalShown(rig, QStringLiteral("跑步"), 21 * 60);
        QVERIFY(outcomeOf(rig.state.check(run)).value);
        // Kept to show below that a failed refresh does not pass for a successful one.
        const OptDateTime loadedAt = rig.state.lastRefreshedAt();
        QVERIFY(loadedAt);

        rig.goOffline();
        // The clock goes past midnight after the connection is lost, so the state has to notice
        // the new day without any answer from the service.
        rig.clock.set(FakeClock::at(2024, 3, 11, 8, 0));
        QList<bool> loadingSeen;
        // Takes down loading() at each changed signal, which shows what a page listening to the
        // state would have seen on the way and not just the final value.
        QObject::connect(&rig.state, &CheckinState::changed, &rig.state, [&] { loadingSeen << rig.state.loading(); });
        rig.refresh(true);
        QVERIFY(!loadingSeen.contains(true)); // silent: never shows loading
        QCOMPARE(rig.state.error(), std::optional(QStringLiteral("网络连接失败，请检查网络后重试")));
        QCOMPARE(rig.state.lastRefreshedAt(), loadedAt);
        // The check-in was made on March 10, so on March 11 the goal is open again although no new
        // list arrived. The cache moves to the new day as well.
        QVERIFY(!rig.state.goalById(run)->checkedToday);
        QCOMPARE(rig.state.cacheDay(), QStringLiteral("2024-03-11"));
        QCOMPARE(rig.storage.loadCheckinCache().day, QStringLiteral("2024-03-11"));
        // The day's reminder is back on today.
        QCOMPARE(rig.notifications.reminderFor(QString(u"ck:" + run + u":d"))->time, FakeClock::at(2024, 3, 11, 21, 0));

        // Emptied so that the first and last values below belong to the second refresh, which is
        // not silent: it has to show loading at the start and take it back at the end, even though
        // it fails.
        loadingSeen.clear();
        rig.refresh();
        QCOMPARE(loadingSeen.first(), true);
        QCOMPARE(loadingSeen.last(), false);
        QVERIFY(rig.state.error());
    }

    void aRunningRefreshKeepsAnotherOut()
    {
        CheckinStateRig rig;
        rig.bind(rig.me);
        // The delay holds the first request open long enough for the two further calls to arrive
        // while it runs.
        rig.fixture.service().injectFaults(QStringLiteral("/checkin/list"), 1,
                                           InjectedFault::delayed(std::chrono::milliseconds(200)));
        // A QCoro task starts running when it is called, so the request is under way and loading()
        // is already true before anything waits for it.
        QCoro::Task<void> running = rig.state.refresh();
        QVERIFY(rig.state.loading());
        rig.refresh(true); // returns at once
        rig.refresh();
        QCoro::waitFor(std::move(running));
        // One request for three calls: while a visible refresh runs, neither a silent nor a
        // visible one sends its own. Binding asks for no list either.
        QCOMPARE(rig.fixture.service().requests(QStringLiteral("/checkin/list")).size(), 1);
        QVERIFY(!rig.state.loading());
        QVERIFY(rig.state.lastRefreshedAt());
        // Silent refreshes may overlap.
        rig.fixture.service().injectFaults(QStringLiteral("/checkin/list"), 1,
                                           InjectedFault::delayed(std::chrono::milliseconds(200)));
        QCoro::Task<void> quiet = rig.state.refresh(true);
        rig.refresh(true);
        QCoro::waitFor(std::move(quiet));
        // The request from before plus two overlapping silent ones make 3.
        QCOMPARE(rig.fixture.service().requests(QStringLiteral("/checkin/list")).size(), 3);
    }

    // Others write into circles through the service's API (or a service of another version): what is past
    // what the device shows is left out, told once, and not in the cache a later start reads.
    void othersCirclesPastTheTableAreSetAsideAndToldOnce()
    {
        CheckinStateRig rig;
        rig.bind(rig.me);
        QJsonArray members;
        // The <= is deliberate: it makes one member more than the limit. The other loops and
        // strings below go past their limits in the same way.
        for (int i = 0; i <= RecordLimits::kMembers; ++i)
            members.append(QJsonObject{{QStringLiteral("userId"), QStringLiteral("m%1").arg(i)}});
        QJsonObject busy = members.at(0).toObject();
        busy.insert(QStringLiteral("name"), QString(RecordLimits::kNameChars + 1, u'名'));
        busy.insert(QStringLiteral("todayNote"), QString(RecordLimits::kNoteChars + 1, u'字'));
        QJsonArray days;
        QJsonObject records;
        // Forty entries for a month that can show 31. The keys run on to 2024-03-40, so the last
        // ones are not even real dates.
        for (int d = 0; d < 40; ++d) {
            const QString day = QStringLiteral("2024-03-%1").arg(d + 1, 2, 10, QLatin1Char('0'));
            days.append(day);
            records.insert(day, QJsonObject{{QStringLiteral("at"), "08:00"}});
        }
        busy.insert(QStringLiteral("monthDays"), days);
        busy.insert(QStringLiteral("monthRecords"), records);
        QJsonObject reactions;
        for (int r = 0; r <= RecordLimits::kEntriesPerList; ++r)
            reactions.insert(QStringLiteral("e%1").arg(r), 1);
        busy.insert(QStringLiteral("reactionCounts"), reactions);
        members[0] = busy;
        // The goal with the long title comes first on purpose. It is dropped as a whole and must
        // not use up one of the places, so g000 to g199 still fill all 200 and only g200 is left
        // over.
        QJsonArray goals{goalJson(QStringLiteral("long"), QString(RecordLimits::kTitleChars + 1, u'长'))};
        goals.append(goalJson(QStringLiteral("g000"), QStringLiteral("一起跑"),
                              {{QStringLiteral("shared"), true}, {QStringLiteral("members"), members}}));
        for (int i = 1; i <= RecordLimits::kCircleGoals; ++i)
            goals.append(goalJson(QStringLiteral("g%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("读书")));
        const QJsonArray nudges{
            QJsonObject{{QStringLiteral("id"), 7},
                        {QStringLiteral("goalTitle"), "读书"},
                        {QStringLiteral("fromName"), QString(RecordLimits::kNameChars + 1, u'名')}}};
        rig.serveList(goals, nudges);
        rig.refresh();

        QVERIFY(!rig.state.error());
        const QList<CheckinGoal> shown = rig.state.goals();
        QCOMPARE(shown.size(), RecordLimits::kCircleGoals);
        QCOMPARE(shown.constFirst().id, QStringLiteral("g000"));
        QCOMPARE(shown.constLast().id, QStringLiteral("g199"));
        const CheckinMember first = shown.constFirst().members.constFirst();
        QCOMPARE(shown.constFirst().members.size(), RecordLimits::kMembers);
        // A name that is too long is replaced by the default of an empty CheckinMember, and a note
        // that is too long is dropped; neither is cut to fit. The member itself stays.
        QCOMPARE(first.name, CheckinMember().name);
        QVERIFY(!first.todayNote);
        // Lists are cut to their limit and keep the rest, unlike the texts above.
        QCOMPARE(first.monthDays.size(), 31);
        QCOMPARE(first.monthRecords.size(), 31);
        QCOMPARE(first.reactionCounts.size(), RecordLimits::kEntriesPerList);
        QVERIFY(rig.state.pendingNudges().isEmpty());
        // The long title, the 201st goal, a member, a name, a note, days, records, reactions and a nudge.
        QCOMPARE(rig.state.pendingError(), QStringLiteral("打卡里有 9 项他人写的内容超出本机能显示的范围，未显示"));
        CheckinApi api{rig.fixture.baseUrl(), [&rig] { return rig.token; }};
        // Binding without a refresh fills the second state from the storage alone, so the goals it
        // shows are those the first one saved.
        CheckinState again{api, rig.storage};
        QCoro::waitFor(again.bindOwner(rig.me.userId));
        QCOMPARE(again.goals().size(), RecordLimits::kCircleGoals);

        // Once the message has been cleared, the same excess served again must stay quiet, or each
        // refresh would repeat it. The list is still cut to the limit.
        rig.state.clearPendingError();
        rig.serveList(goals, nudges);
        rig.refresh();
        QVERIFY(!rig.state.pendingError());
        QCOMPARE(rig.state.goals().size(), RecordLimits::kCircleGoals);
    }

    void dayStartIsProcessWide_data()
    {
        QTest::addColumn<int>("chosen");
        QTest::addColumn<int>("sent");
        // 45 and 250 come down to 30 and 240, both multiples of 30, while 400 is held at 360 and
        // -10 at 0.
        QTest::addRow("45") << 45 << 30;
        QTest::addRow("400") << 400 << 360;
        QTest::addRow("-10") << -10 << 0;
        QTest::addRow("250") << 250 << 240;
    }

    void dayStartIsProcessWide()
    {
        QFETCH(int, chosen);
        QFETCH(int, sent);
        // 02:00 is minute 120, which separates the rows: with a day start of 240 or 360 it still
        // belongs to March 10, with 0 or 30 it is already March 11.
        CheckinStateRig rig(FakeClock::at(2024, 3, 11, 2, 0));
        rig.bind(rig.me);
        rig.refresh();
        QCOMPARE(LogicalDay::today(), QDate(2024, 3, 11));
        QVERIFY(outcomeOf(rig.state.setDayStart(chosen)).value);
        // The service must receive the adjusted minute and not the chosen one, or it would
        // disagree with the device about the day.
        QCOMPARE(rig.sentBodies(kSettings).last().value(QStringLiteral("dayStartMinute")).toInt(), sent);
        QCOMPARE(LogicalDay::dayStartMinute(), sent);
        QCOMPARE(rig.state.dayStartSetting(), sent);
        // In the -10 row the result is 0, which was already in force, so no change is reported.
        QCOMPARE(rig.dayStartChanges, sent == 0 ? 0 : 1);
        QCOMPARE(rig.storage.loadDayStart(rig.me.userId), (DayStart{sent, sent}));
        QCOMPARE(LogicalDay::today(), sent > 120 ? QDate(2024, 3, 10) : QDate(2024, 3, 11));
        QCOMPARE(rig.state._todayKey(), sent > 120 ? QStringLiteral("2024-03-10") : QStringLiteral("2024-03-11"));

        // The minute in force again: no change to report.
        QVERIFY(outcomeOf(rig.state.setDayStart(sent)).value);
        QCOMPARE(rig.dayStartChanges, sent == 0 ? 0 : 1);
    }

    void bindingAppliesTheOwnersDayStart()
    {
        CheckinStateRig rig(FakeClock::at(2024, 3, 11, 2, 0));
        rig.bind(rig.me);
        QVERIFY(outcomeOf(rig.state.setDayStart(240)).value);
        QCOMPARE(rig.dayStartChanges, 1);

        // The other owner has no day start of their own here, so the minute falls back to 0
        // instead of keeping 240 from the previous owner.
        rig.bind(rig.other);
        QCOMPARE(LogicalDay::dayStartMinute(), 0);
        QCOMPARE(rig.dayStartChanges, 2);
        // Counted after the other owner is bound, so that any request found below could only come
        // from binding the first owner again.
        const int requests = int(rig.fixture.service().requests().size());
        rig.bind(rig.me); // from the store, without asking the service
        QCOMPARE(LogicalDay::dayStartMinute(), 240);
        QCOMPARE(rig.state.dayStartSetting(), 240);
        QCOMPARE(rig.dayStartChanges, 3);
        QCOMPARE(int(rig.fixture.service().requests().size()), requests);

        QVERIFY(outcomeOf(rig.state.detach()).value);
        // Detaching takes the minute out of force for the process but leaves it in the store, so
        // the owner finds 240 again at the next binding.
        QCOMPARE(LogicalDay::dayStartMinute(), 0);
        QCOMPARE(rig.dayStartChanges, 4);
        QCOMPARE(rig.storage.loadDayStart(rig.me.userId), (DayStart{240, 240}));
        QCOMPARE(rig.state.ownerId(), CheckinState::kLocalOwner);
    }

    void rebindingTheSameOwner()
    {
        CheckinStateRig rig;
        myGoalShown(rig, QStringLiteral("读书"));
        QCOMPARE(rig.titles(), QStringList{QStringLiteral("读书")});
        // With a list in memory the same owner is kept as it is...
        rig.storage.saveCheckinCache(QStringLiteral("2024-03-10"), {}, rig.me.userId);
        // The store now holds an empty list for this owner. If binding read it, the goal in memory
        // would disappear.
        rig.bind(rig.me);
        QCOMPARE(rig.titles(), QStringList{QStringLiteral("读书")});
        QVERIFY(rig.state.lastRefreshedAt());
        // ...with an empty one the store is read again.
        QVERIFY(outcomeOf(rig.state.archive(rig.state.goals()[0].id)).value);
        QVERIFY(rig.state.goals().isEmpty());
        CheckinGoal stored;
        stored.id = QStringLiteral("c1");
        stored.title = QStringLiteral("缓存里的");
        // The stored title differs from anything created on the service, so finding it after the
        // binding proves that it came from the store.
        rig.storage.saveCheckinCache(QStringLiteral("2024-03-10"), {stored}, rig.me.userId);
        rig.bind(rig.me);
        QCOMPARE(rig.titles(), QStringList{QStringLiteral("缓存里的")});
        // Reading the store is not a refresh: the old time must go, or the cached list would look
        // freshly loaded.
        QCOMPARE(rig.state.lastRefreshedAt(), std::nullopt);
    }

    // A goal archived after today's check-in keeps that check-in in today's record, as the yearly summary
    // and the service's view of the day count it; restoring the goal does not count it twice, and the
    // next day starts without it while its view of the day before still holds both.
    void checkinOfAGoalArchivedTodayStaysInTodaysRecord()
    {
        CheckinStateRig rig;
        const QString read = rig.createGoal(rig.me, QStringLiteral("读书"));
        const QString run = rig.createGoal(rig.me, QStringLiteral("跑步"));
        rig.bind(rig.me);
        rig.refresh();
        QVERIFY(outcomeOf(rig.state.check(read)).value);
        QVERIFY(outcomeOf(rig.state.check(run, QStringLiteral("五公里"))).value);
        QVERIFY(outcomeOf(rig.state.archive(run)).value);
        const auto titlesOf = [](const QList<CheckinDayEntry>& entries) {
            QStringList out;
            for (const CheckinDayEntry& entry : entries)
                out.append(entry.title);
            return out;
        };
        QCOMPARE(titlesOf(rig.state.todayEntries()), (QStringList{QStringLiteral("读书"), QStringLiteral("跑步")}));
        QCOMPARE(rig.state.todayEntries().last().note, std::optional(QStringLiteral("五公里")));
        // The yearly count, the service's view of the day and todayEntries have to agree on 2,
        // although only one of the two goals is still in the list.
        QCOMPARE(outcomeOf(rig.state.annual(2024)).value->checks, 2);
        QCOMPARE(outcomeOf(rig.state.entriesOn(QDate(2024, 3, 10))).value->size(), 2);

        // The check-in comes back with the restored goal while also being kept from the archiving.
        // It has to count once, both now and after the second archiving.
        QVERIFY(outcomeOf(rig.state.restore(run)).value);
        QCOMPARE(rig.state.todayEntries().size(), 2);
        QVERIFY(outcomeOf(rig.state.archive(run)).value);
        QCOMPARE(rig.state.todayEntries().size(), 2);

        rig.clock.advanceDays(1);
        rig.refresh();
        QVERIFY(rig.state.todayEntries().isEmpty());
        // March 10 is now a past day, and its entries still include the archived goal, while
        // today's record has started empty.
        QCOMPARE(titlesOf(*outcomeOf(rig.state.entriesOn(QDate(2024, 3, 10))).value),
                 (QStringList{QStringLiteral("读书"), QStringLiteral("跑步")}));
    }

    // The same after the program starts again that day, before and after the list comes from the service;
    // the next day the record of today starts empty.
    void checkinOfAGoalArchivedTodayOutlastsARestart()
    {
        CheckinStateRig rig;
        const QString run = myGoalShown(rig, QStringLiteral("跑步"));
        QVERIFY(outcomeOf(rig.state.check(run, QStringLiteral("五公里"))).value);
        QVERIFY(outcomeOf(rig.state.archive(run)).value);
        QCOMPARE(rig.state.todayEntries().size(), 1);

        const auto restarted = [&rig] {
            // A separate state on the same storage stands in for the program starting again: what
            // it knows after bindOwner can only come from what was saved.
            auto state = std::make_unique<CheckinState>(rig.api, rig.storage);
            QCoro::waitFor(state->bindOwner(rig.me.userId));
            return state;
        };
        std::unique_ptr<CheckinState> again = restarted();
        QCOMPARE(again->todayEntries().size(), 1);
        QCOMPARE(again->todayEntries().first().title, QStringLiteral("跑步"));
        QCOMPARE(again->todayEntries().first().note, std::optional(QStringLiteral("五公里")));
        // The service's list no longer contains the archived goal. Merging it must not wipe the
        // kept check-in, and the yearly count must stay at 1 and not add it a second time.
        QCoro::waitFor(again->refresh(false));
        QVERIFY(again->goals().isEmpty());
        QCOMPARE(again->todayEntries().size(), 1);
        QCOMPARE(outcomeOf(again->annual(2024)).value->checks, 1);
        again.reset();

        rig.clock.advanceDays(1);
        // The stored record carries over only within its own day, so a start on March 11 ignores
        // it.
        QVERIFY(restarted()->todayEntries().isEmpty());
    }

    void entriesOfPastDays()
    {
        CheckinStateRig rig;
        const QString read = myGoalShown(rig, QStringLiteral("读书"));
        QVERIFY(outcomeOf(rig.state.check(read, QStringLiteral("一章"))).value);
        const QString day = QStringLiteral("/checkin/day");
        const auto today = outcomeOf(rig.state.entriesOn(QDate(2024, 3, 10)));
        QCOMPARE(today.value->size(), 1);
        QCOMPARE(today.value->first().note, std::optional(QStringLiteral("一章")));
        // Today's entries come from the state itself, so the service is not asked for the day.
        QCOMPARE(rig.fixture.service().requests(day).size(), 0);
        // March 9 is asked for on each pass and March 5 only on the first, which makes 2 + 1 = 3
        // requests. The answer for the older day is kept and used again.
        for (int i = 0; i < 2; ++i) {
            QVERIFY(outcomeOf(rig.state.entriesOn(QDate(2024, 3, 9))).value);
            QVERIFY(outcomeOf(rig.state.entriesOn(QDate(2024, 3, 5))).value);
        }
        // Yesterday both times, the older day once.
        QCOMPARE(rig.fixture.service().requests(day).size(), 3);
    }
};

PLINDO_TEST(TstCheckinStateDay)
#include "tst_checkin_state_day.moc"
