/*
 * Covers the focus timer's records: its configuration, finished sessions, session targets and the
 * run in progress. Table rows pair an input with the keys expected in the written JSON and, for
 * sessions and runs, the keys that must be absent, so reading and writing are tested together. The
 * accepted inputs are also written and read once more to show that the result no longer changes. A
 * fake clock is set up around each test because a session without a completion time takes the
 * current one. Further tests call the copying, comparing and segment-length helpers directly.
 */
#include "fake_clock.h"
#include "json_test_util.h"
#include "models/focus_config.h"
#include "models/focus_run.h"
#include "models/focus_session.h"
#include "test_registry.h"

#include <QSet>

class TstFocusRecords : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init() and cleanup() around each data row as well as each plain test, so every
    // row starts at 09:30 on 7 March 2025 whatever ran before it.
    void init() { m_clock = std::make_unique<FakeClock>(FakeClock::at(2025, 3, 7, 9, 30)); }
    void cleanup() { m_clock.reset(); }

    void configReadsClampedNumbers_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected"); // empty: the whole config is unreadable
        // Range and type are handled differently: 3 is raised to the minimum of 5 and 12.9 lowered
        // to the maximum of 8, but the text "40" is discarded for the default of 30. The remaining
        // expected values are the defaults of keys not given.
        QTest::addRow("clamped, text is no number")
            << R"({"focusMinutes": 3, "roundLength": 12.9, "countdownMinutes": "40"})"
            << R"({"focusMinutes": 5, "shortBreakMinutes": 5, "longBreakMinutes": 15, "roundLength": 8,
                   "autoStartBreak": true, "countdownMinutes": 30, "stopwatchRemindHours": 3,
                   "liveNotification": true})";
        // Apart from the focus length of 500, the inputs lie one above their maximum, which would
        // expose a limit that is off by one.
        QTest::addRow("upper bounds") << R"({"focusMinutes": 500, "shortBreakMinutes": 31, "longBreakMinutes": 61,
                                             "countdownMinutes": 181, "stopwatchRemindHours": 9})"
                                      << R"({"focusMinutes": 90, "shortBreakMinutes": 30, "longBreakMinutes": 60,
                                             "countdownMinutes": 180, "stopwatchRemindHours": 8})";
        // A zero or negative length goes to the minimum of its own key, so -1 gives a long break
        // of 5 and a round length of 1 becomes 2.
        QTest::addRow("lower bounds") << R"({"shortBreakMinutes": 0, "longBreakMinutes": -1, "roundLength": 1,
                                             "stopwatchRemindHours": 0})"
                                      << R"({"shortBreakMinutes": 1, "longBreakMinutes": 5, "roundLength": 2,
                                             "stopwatchRemindHours": 1})";
        QTest::addRow("switches kept") << R"({"autoStartBreak": false, "liveNotification": false})"
                                       << R"({"autoStartBreak": false, "liveNotification": false})";
        // A switch is strict where numbers are lenient: one that is no boolean makes the whole
        // config unreadable, and the valid 40 beside it is lost too.
        QTest::addRow("switch holding text") << R"({"autoStartBreak": "no", "focusMinutes": 40})"
                                             << "";
        QTest::addRow("switch holding a number") << R"({"liveNotification": 0})"
                                                 << "";
    }
    void configReadsClampedNumbers()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        const auto config = FocusConfig::fromJson(jsonObject(input));
        // The empty text marks rows that must not read. Leaving here matters, because the lines
        // below dereference config.
        if (expected.isEmpty()) {
            QVERIFY(!config);
            return;
        }
        QVERIFY(config);
        QVERIFY(jsonHolds(config->toJson(), jsonObject(expected)));
        QCOMPARE(FocusConfig::fromJson(config->toJson()), config);
    }

    void configHelpers()
    {
        // Only the named fields change. Those left out, such as the long break, keep the value of
        // the config being copied.
        const FocusConfig custom = FocusConfig().copyWith({.focusMinutes = 50,
                                                           .roundLength = 6,
                                                           .autoStartBreak = false,
                                                           .countdownMinutes = 45,
                                                           .liveNotification = false});
        QVERIFY(custom != FocusConfig());
        // Two of the three are equal defaults and must collapse into one, which works only if the
        // hash agrees with the equality operator.
        QCOMPARE(QSet<FocusConfig>({custom, FocusConfig(), FocusConfig().copyWith()}).size(), 2);
        // Going back to the classic pomodoro resets focus length, round length and automatic
        // breaks, but leaves the countdown length and the notification switch as the user set
        // them.
        const FocusConfig classic = custom.withClassicPomodoro();
        QCOMPARE(classic.focusMinutes, 25);
        QCOMPARE(classic.roundLength, 4);
        QVERIFY(classic.autoStartBreak);
        QCOMPARE(classic.countdownMinutes, 45);
        QVERIFY(!classic.liveNotification);
        QCOMPARE(custom.segmentOf(FocusMode::pomodoro, FocusPhase::focus), std::chrono::minutes(50));
        // The long break was not customised, so this is the default of 15 minutes.
        QCOMPARE(custom.segmentOf(FocusMode::pomodoro, FocusPhase::longBreak), std::chrono::minutes(15));
        // The phase matters only for a pomodoro. A countdown gives its own length even when asked
        // for a break.
        QCOMPARE(custom.segmentOf(FocusMode::countdown, FocusPhase::shortBreak), std::chrono::minutes(45));
        // A stopwatch has no planned end, which is expressed as a length of zero.
        QCOMPARE(custom.segmentOf(FocusMode::stopwatch, FocusPhase::focus), std::chrono::minutes(0));
    }

    void sessionReads_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QStringList>("absent");
        // Without a start time it is worked out backwards: 09:00 less 25 minutes is 08:35. A
        // missing updatedAt marks the session dirty, and the edit time takes its place.
        QTest::addRow("no updatedAt: dirty, updatedAt from editedAt")
            << R"({"id": "s", "completedAt": "2025-03-07T09:00:00", "minutes": 25,
                   "editedAt": "2025-03-07T10:00:00"})"
            << R"({"startedAt": "2025-03-07T08:35:00.000", "dirty": true, "updatedAt": "2025-03-07T10:00:00.000",
                   "editedAt": "2025-03-07T10:00:00.000", "deletedAt": null, "mode": "pomodoro"})"
            << QStringList{"quadrant", "targetType", "itemId"};
        // With no edit time either, the completion time is next in line for updatedAt.
        QTest::addRow("no updatedAt nor editedAt: updatedAt from completedAt")
            << R"({"id": "s", "completedAt": "2025-03-07T09:00:00", "minutes": 10})"
            << R"({"dirty": true, "updatedAt": "2025-03-07T09:00:00.000"})" << QStringList{"editedAt"};
        QTest::addRow("with updatedAt: clean") << R"({"id": "s", "updatedAt": "2025-03-07T09:00:00"})"
                                               << R"({"dirty": false})" << QStringList();
        // The completion time comes from the fake clock, 09:30. The 900 minutes are first capped
        // at 720, and twelve hours earlier is 21:30 on the day before, so the start uses the
        // capped length.
        QTest::addRow("completedAt absent is now")
            << R"({"minutes": 900})"
            << R"({"id": "", "minutes": 720, "completedAt": "2025-03-07T09:30:00.000",
                   "startedAt": "2025-03-06T21:30:00.000"})"
            << QStringList();
        QTest::addRow("negative minutes") << R"({"id": "s", "minutes": -5})"
                                          << R"({"minutes": 0})" << QStringList();
        QTest::addRow("mode and quadrant by name")
            << R"({"id": "s", "mode": "manual", "quadrant": "importantUrgent"})"
            << R"({"mode": "manual", "quadrant": "importantUrgent"})" << QStringList();
        // Mode names are case-sensitive and an unknown one becomes pomodoro. A quadrant has no
        // default, so an unknown one is dropped.
        QTest::addRow("unknown mode and quadrant") << R"({"id": "s", "mode": "Stopwatch", "quadrant": "urgent"})"
                                                   << R"({"mode": "pomodoro"})" << QStringList{"quadrant"};
        // The expected "{}" demands nothing by itself, as this row is about the keys that must be
        // absent.
        QTest::addRow("blank legacy title: no target") << R"({"id": "s", "itemTitle": "   "})"
                                                       << "{}" << QStringList{"targetType", "itemTitle", "itemId"};
        // Blanks are ignored only when deciding whether there is a title. The title itself keeps
        // them, and an item target is written under both the target keys and the older item keys.
        QTest::addRow("legacy title kept untrimmed")
            << R"({"id": "s", "itemTitle": " 读书 "})"
            << R"({"targetType": "item", "targetId": "", "targetTitle": " 读书 ", "itemId": "", "itemTitle": " 读书 "})"
            << QStringList();
        // The older item keys are written for items only, so a check-in goal never shows up as an
        // item there.
        QTest::addRow("check-in target without title")
            << R"({"id": "s", "targetType": "checkin", "targetId": "g1"})"
            << R"({"targetType": "checkin", "targetId": "g1", "targetTitle": ""})"
            << QStringList{"itemId", "itemTitle"};
        // An unknown type discards the whole new-style target, including its id "h", and the item
        // keys are used instead.
        QTest::addRow("unknown target type falls back to legacy keys")
            << R"({"id": "s", "targetType": "habit", "targetId": "h", "itemId": "i1", "itemTitle": "写作"})"
            << R"({"targetType": "item", "targetId": "i1", "targetTitle": "写作"})" << QStringList();
        // A target id that is a number does not fail the session but sends the reader to the item
        // keys. No title is given there, so it becomes empty.
        QTest::addRow("target id of another type falls back")
            << R"({"id": "s", "targetType": "item", "targetId": 5, "itemId": "i2"})"
            << R"({"targetType": "item", "targetId": "i2", "targetTitle": ""})" << QStringList();
        // Keys the session does not know are carried through, nested objects included, so
        // rewriting a session does not lose them.
        QTest::addRow("unknown keys kept") << R"({"id": "s", "device": "pc", "mood": {"v": 1}})"
                                           << R"({"device": "pc", "mood": {"v": 1}})" << QStringList();
        // The UTC mark and the microseconds survive. A shorter fraction is padded to three digits,
        // so ".5" is written as ".500".
        QTest::addRow("utc and micros kept")
            << R"({"id": "s", "completedAt": "2025-03-07T01:00:00.000001Z", "startedAt": "2025-03-07T08:30:00.5"})"
            << R"({"completedAt": "2025-03-07T01:00:00.000001Z", "startedAt": "2025-03-07T08:30:00.500"})"
            << QStringList();
    }
    void sessionReads()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QFETCH(QStringList, absent);
        QString error;
        const auto session = FocusSession::fromJson(jsonObject(input), &error);
        QVERIFY2(session, qPrintable(error));
        QVERIFY(jsonHolds(session->toJson(), jsonObject(expected), absent));
        // Defaults filled in by the first read, such as the dirty flag, must not change when the
        // written session is read again.
        QCOMPARE(FocusSession::fromJson(session->toJson())->toJson(), session->toJson());
    }

    void sessionWrongTypesFail_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addRow("id") << R"({"id": 1})";
        QTest::addRow("startedAt") << R"({"startedAt": 1})";
        QTest::addRow("completedAt") << R"({"completedAt": []})";
        QTest::addRow("editedAt") << R"({"editedAt": true})";
        QTest::addRow("deletedAt") << R"({"deletedAt": 0})";
        QTest::addRow("updatedAt") << R"({"updatedAt": {}})";
        QTest::addRow("minutes") << R"({"minutes": "25"})";
        QTest::addRow("dirty") << R"({"dirty": "yes"})";
        // Type and id are valid here so that the target keys are used and the title is reached.
        // Unlike a numeric id, a numeric title is an error.
        QTest::addRow("targetTitle") << R"({"targetType": "item", "targetId": "a", "targetTitle": 1})";
        QTest::addRow("itemId") << R"({"itemId": 7})";
        QTest::addRow("itemTitle") << R"({"itemTitle": false})";
    }
    void sessionWrongTypesFail()
    {
        QFETCH(QString, input);
        QString error;
        QVERIFY(!FocusSession::fromJson(jsonObject(input), &error));
        QVERIFY(!error.isEmpty());
    }

    void sessionConstructionAndCopy()
    {
        const DateTime end = FakeClock::at(2025, 3, 7, 10);
        // The constructor fills the gaps as the reader does: 40 minutes before 10:00 gives a 09:20
        // start, updatedAt takes the completion time, and the item id and title become a target.
        const FocusSession s(
            {.id = u"s"_s, .completedAt = end, .minutes = 40, .itemId = u"i1"_s, .itemTitle = u"报告"_s});
        QCOMPARE(s.startedAt, FakeClock::at(2025, 3, 7, 9, 20));
        QCOMPARE(s.updatedAt, end);
        QCOMPARE(*s.target, FocusTarget(FocusTargetKind::item, u"i1"_s, u"报告"_s));
        QVERIFY(!FocusSession({.completedAt = end}).target);

        const FocusSession deleted = s.copyWith({.quadrant = Quadrant::importantUrgent, .deletedAt = end});
        QCOMPARE(deleted.quadrant, Quadrant::importantUrgent);
        QCOMPARE(deleted.deletedAt, end);
        // In copyWith an absent field means "keep", so clearing a deletion needs its own flag. The
        // flag wins even when a deletion time is passed along with it.
        const FocusSession restored = deleted.copyWith({.deletedAt = end, .clearDeleted = true, .dirty = true});
        QVERIFY(!restored.deletedAt);
        QCOMPARE(restored.quadrant, Quadrant::importantUrgent); // an absent quadrant keeps the old one
        QVERIFY(restored.dirty);
    }

    void targetKeysAndSameness()
    {
        const FocusTarget a(FocusTargetKind::item, u"i1"_s, u"旧标题"_s);
        const FocusTarget b(FocusTargetKind::item, u"i1"_s, u"新标题"_s);
        // sameAs() compares kind and id and ignores the title, so a renamed item is still the same
        // target, while plain equality sees the change.
        QVERIFY(a.sameAs(b));
        QVERIFY(a != b);
        QVERIFY(!a.sameAs(std::nullopt));
        QVERIFY(!a.sameAs(FocusTarget(FocusTargetKind::checkin, u"i1"_s, u"旧标题"_s)));
        QCOMPARE(a.key(), u"item:i1"_s);
        // Without an id the title identifies the target, untrimmed. The "#" in place of ":" keeps
        // such a key apart from one built from an id with the same text.
        QCOMPARE(FocusTarget(FocusTargetKind::item, QString(), u" 读书 "_s).key(), u"item# 读书 "_s);
    }

    void runReads_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QStringList>("absent");
        QTest::addRow("defaults") << "{}"
                                  << R"({"mode": "pomodoro", "phase": "focus", "running": false, "endAt": null,
                                         "remainingSeconds": 0, "completedInRound": 0, "roundDay": null,
                                         "startedAt": null, "elapsedSeconds": 0, "resumedAt": null})"
                                  << QStringList{"segmentSeconds", "targetType"};
        // "manual" is a valid mode for a finished session but not for a running timer, where it
        // reads as pomodoro. The unknown phase "rest" becomes focus.
        QTest::addRow("manual mode reads as pomodoro") << R"({"mode": "manual", "phase": "rest"})"
                                                       << R"({"mode": "pomodoro", "phase": "focus"})" << QStringList();
        // Elapsed time is capped at 86400 seconds, one full day, and the round count at 99.
        // Remaining seconds may go negative and are cut toward zero, so -3.7 gives -3. A segment
        // of 0 counts as none and is not written.
        QTest::addRow("clamps and no segment")
            << R"({"segmentSeconds": 0, "elapsedSeconds": 90000, "completedInRound": 150, "remainingSeconds": -3.7})"
            << R"({"elapsedSeconds": 86400, "completedInRound": 99, "remainingSeconds": -3})"
            << QStringList{"segmentSeconds"};
        // A plain date for the round day is written back as midnight of that day, and 1800.9
        // seconds are cut to 1800.
        QTest::addRow("full run")
            << R"({"mode": "countdown", "phase": "focus", "running": true, "endAt": "2025-03-07T10:00:00.000",
                   "remainingSeconds": 1500, "segmentSeconds": 1800.9, "completedInRound": 2,
                   "roundDay": "2025-03-07", "startedAt": "2025-03-07T09:30:00.000", "elapsedSeconds": 0,
                   "resumedAt": null, "targetType": "checkin", "targetId": "g", "targetTitle": "喝水"})"
            << R"({"mode": "countdown", "running": true, "endAt": "2025-03-07T10:00:00.000", "segmentSeconds": 1800,
                   "roundDay": "2025-03-07T00:00:00.000", "targetType": "checkin", "targetId": "g",
                   "targetTitle": "喝水"})"
            << QStringList{"itemId"};
        // Text that is no date reads as no date. A date key holding a number is refused instead,
        // as the wrong-type rows for runs show.
        QTest::addRow("unreadable dates are none") << R"({"endAt": "soon", "roundDay": "today"})"
                                                   << R"({"endAt": null, "roundDay": null})" << QStringList();
    }
    void runReads()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QFETCH(QStringList, absent);
        QString error;
        const auto run = FocusRun::fromJson(jsonObject(input), &error);
        // A failure prints the reader's own error text, which names the problem better than a bare
        // failed check.
        QVERIFY2(run, qPrintable(error));
        QVERIFY(jsonHolds(run->toJson(), jsonObject(expected), absent));
        QCOMPARE(FocusRun::fromJson(run->toJson())->toJson(), run->toJson());
    }

    void runWrongTypesFail_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addRow("mode") << R"({"mode": 1})";
        QTest::addRow("phase") << R"({"phase": true})";
        QTest::addRow("running") << R"({"running": "true"})";
        QTest::addRow("endAt") << R"({"endAt": 5})";
        QTest::addRow("roundDay") << R"({"roundDay": 20250307})";
        QTest::addRow("remainingSeconds") << R"({"remainingSeconds": "60"})";
        QTest::addRow("segmentSeconds") << R"({"segmentSeconds": "60"})";
        QTest::addRow("completedInRound") << R"({"completedInRound": []})";
        QTest::addRow("elapsedSeconds") << R"({"elapsedSeconds": false})";
        QTest::addRow("itemTitle") << R"({"itemTitle": 3})";
    }
    void runWrongTypesFail()
    {
        QFETCH(QString, input);
        // The error pointer is left out here, so these rows also show that a run can be refused
        // without one.
        QVERIFY(!FocusRun::fromJson(jsonObject(input)));
    }

private:
    // Created in init() and released in cleanup(), so no fake time is carried over from one test
    // to the next.
    std::unique_ptr<FakeClock> m_clock;
};

PLINDO_TEST(TstFocusRecords)
#include "tst_focus_records.moc"
