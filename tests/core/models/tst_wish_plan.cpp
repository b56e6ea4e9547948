/*
 * Checks reading and writing of WishPlan, PlanDraft with its tasks, and PendingPlan, which wraps a
 * draft. The tests pin down how bad input is treated at each level: some values are clamped or
 * replaced by a default, a bad list element is dropped, and a wrong type in certain plain fields
 * refuses the whole object. A refused WishPlan or PlanDraft also leaves an error text. The clock
 * is fixed at 2025-03-07 09:30 for each test call, because a plan without dates takes them from
 * the current time.
 */
#include "fake_clock.h"
#include "json_test_util.h"
#include "models/plan_draft.h"
#include "models/wish_plan.h"
#include "test_registry.h"

class TstWishPlan : public QObject {
    Q_OBJECT
private slots:
    // Must run before fromJson: the plan that holds only an id expects its dates and times to be
    // this moment. The _data functions run before it and so hold fixed texts only.
    void init() { m_clock = std::make_unique<FakeClock>(FakeClock::at(2025, 3, 7, 9, 30)); }
    void cleanup() { m_clock.reset(); }

    void planWithOnlyAnId()
    {
        QString error;
        // The whole object is compared, so this is the full list of defaults. An unset
        // lastReviewAt or deletedAt is written as null, while unset reviewSnoozedUntil and
        // autoNoticeAt are not written at all. A new field that is always written has to be added
        // here.
        const auto plan = WishPlan::fromJson(jsonObject(uR"({"id": "p1"})"_s), &error);
        QVERIFY2(plan, qPrintable(error));
        QCOMPARE(plan->toJson(), jsonObject(uR"({
            "id": "p1", "wishId": "", "version": 1, "status": "active", "startDate": "2025-03-07",
            "targetDate": "2025-03-07", "weeklyBudgetMinutes": 120, "preferredSlots": [], "answers": [],
            "summary": "", "phases": [], "tasks": [], "progress": [], "autoAdjust": false, "reviewWeekday": 7,
            "lastReviewAt": null, "history": [], "pauses": [], "activatedPhase": -1, "feedback": [],
            "deletedAt": null, "dirty": false, "createdAt": "2025-03-07T09:30:00.000",
            "updatedAt": "2025-03-07T09:30:00.000"})"_s));
    }

    void fullPlanRoundTrip()
    {
        // Covers the optional parts both present and missing: the second task has no refId or
        // milestone, and the second pause has no "to". Those keys must stay out when written
        // again, not come back as null or false. "fromServer" is no field of the plan and must
        // survive, nested list included. The times keep their Z and microseconds.
        const QJsonObject input = jsonObject(uR"({
            "fromServer": {"k": [1]},
            "id": "p1", "wishId": "w1", "version": 3, "status": "paused", "startDate": "2025-03-03",
            "targetDate": "2025-06-30", "weeklyBudgetMinutes": 150, "preferredSlots": ["morning", "weekend"],
            "answers": [{"question": "为什么？", "answer": "健康"}], "summary": "三个阶段",
            "phases": [{"index": 0, "title": "起步", "goal": "习惯", "start": "2025-03-03", "end": "2025-03-31"}],
            "tasks": [{"key": "run", "kind": "routine", "phase": 0, "title": "跑步", "refId": "r1", "minutes": 30,
                       "milestone": true},
                      {"key": "shoes", "kind": "item", "phase": 0, "title": "买鞋", "minutes": 0}],
            "progress": [{"weekStart": "2025-03-03", "due": {"run": 3}, "done": {"run": 2}}],
            "autoAdjust": true, "reviewWeekday": 5, "lastReviewAt": "2025-03-07T20:00:00.000",
            "reviewSnoozedUntil": "2025-03-08T09:00:00.000Z",
            "history": [{"version": 2, "at": "2025-03-05T10:00:00.000", "reason": "feedback", "summary": "减量",
                         "undo": [{"entity": "routine", "id": "r2", "created": true}]}],
            "pauses": [{"from": "2025-03-10", "to": "2025-03-12"}, {"from": "2025-04-01"}],
            "activatedPhase": 0,
            "feedback": [{"taskKey": "run", "kind": "hard", "at": "2025-03-06T07:00:00.000123"}],
            "autoNoticeAt": "2025-03-07T08:00:00.000", "deletedAt": null, "dirty": true,
            "createdAt": "2025-03-01T08:00:00.000", "updatedAt": "2025-03-07T08:00:00.000"})"_s);
        QString error;
        const auto plan = WishPlan::fromJson(input, &error);
        QVERIFY2(plan, qPrintable(error));
        QCOMPARE(plan->toJson(), input);
    }

    void lenientReading_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        // Keys that must not be written at all. The expected object can't say this, as it can only
        // ask for a value such as null.
        QTest::addColumn<QStringList>("absent");
        // A number outside 1 to 7 is moved to the nearest end: 0 gives 1, and 9.5 in the next row
        // gives 7. Only a value that is no number refuses the plan.
        QTest::addRow("review weekday clamped low") << R"({"id": "p", "reviewWeekday": 0})"
                                                    << R"({"reviewWeekday": 1})" << QStringList();
        QTest::addRow("review weekday clamped high") << R"({"id": "p", "reviewWeekday": 9.5})"
                                                     << R"({"reviewWeekday": 7})" << QStringList();
        // An unknown status becomes active, so such a plan stays readable.
        QTest::addRow("unknown status") << R"({"id": "p", "status": "archived"})"
                                        << R"({"status": "active"})" << QStringList();
        // The time of day is dropped, and a missing targetDate takes the start date, not the
        // clock's day.
        QTest::addRow("day cut to its date")
            << R"({"id": "p", "startDate": "2025-03-04T18:30:00"})"
            << R"({"startDate": "2025-03-04", "targetDate": "2025-03-04"})" << QStringList();
        // A startDate of the wrong type is treated as missing, unlike the plain number and text
        // fields. The fallback runs from createdAt to startDate to targetDate, and updatedAt takes
        // the full creation moment.
        QTest::addRow("start falls back to the creation day")
            << R"({"id": "p", "createdAt": "2025-01-02T23:00:00", "startDate": 5})"
            << R"({"startDate": "2025-01-02", "targetDate": "2025-01-02", "updatedAt": "2025-01-02T23:00:00.000"})"
            << QStringList();
        // Each list mixes good and bad elements, and a bad one must not take its neighbours along.
        // A phase needs both start and end, and its index must not be text; a task needs a key and
        // a known kind; a pause needs "from"; an answer needs both texts; a history entry needs
        // "at". What is missing beyond that gets a default, such as version 1 and reason manual.
        // In progress, 2.7 is cut to 2, and the text "x" costs only its own entry, not the week.
        QTest::addRow("bad elements dropped")
            << R"({"id": "p",
                   "phases": [{"index": 0, "start": "2025-03-01"}, {"index": 1, "start": "2025-03-01", "end": "2025-03-09"},
                              {"index": "2", "start": "2025-03-01", "end": "2025-03-09"}, 7],
                   "tasks": [{"key": "a", "kind": "habit"}, {"key": "b", "kind": "item"}, {"kind": "item"}],
                   "pauses": [{"to": "2025-03-05"}, {"from": "2025-03-03"}],
                   "feedback": [{"taskKey": "b", "kind": "easy"}, {"taskKey": "b", "kind": "busy", "at": "2025-03-03"}],
                   "answers": [{"question": "q"}, {"question": "q", "answer": "a"}],
                   "history": [{"summary": "no time"}, {"at": "2025-03-02"}],
                   "progress": [{"due": {}}, {"weekStart": "2025-03-03", "due": {"a": 2.7, "b": "x"}}]})"
            << R"({"phases": [{"index": 1, "title": "", "goal": "", "start": "2025-03-01", "end": "2025-03-09"}],
                   "tasks": [{"key": "b", "kind": "item", "phase": 0, "title": "", "minutes": 0}],
                   "pauses": [{"from": "2025-03-03"}],
                   "feedback": [{"taskKey": "b", "kind": "busy", "at": "2025-03-03T00:00:00.000"}],
                   "answers": [{"question": "q", "answer": "a"}],
                   "history": [{"version": 1, "at": "2025-03-02T00:00:00.000", "reason": "manual", "summary": ""}],
                   "progress": [{"weekStart": "2025-03-03", "due": {"a": 2}, "done": {}}]})"
            << QStringList();
        // For these lists a value of another type counts as empty. preferredSlots differs: a text
        // in its place refuses the plan.
        QTest::addRow("lists that are no lists are empty")
            << R"({"id": "p", "phases": {}, "tasks": "x", "history": 3})"
            << R"({"phases": [], "tasks": [], "history": []})" << QStringList();
        // Inside the list, elements that are not text are skipped and the order of the rest is
        // kept.
        QTest::addRow("slots keep only texts") << R"({"id": "p", "preferredSlots": ["noon", 3, null, "evening"]})"
                                               << R"({"preferredSlots": ["noon", "evening"]})" << QStringList();
        // A moment that can't be read is none, whether it is a number or a text, and the plan is
        // still accepted. lastReviewAt and deletedAt then show as null, and the other two leave no
        // key.
        QTest::addRow("unreadable moments are none")
            << R"({"id": "p", "lastReviewAt": 5, "autoNoticeAt": "later", "deletedAt": "x"})"
            << R"({"lastReviewAt": null, "deletedAt": null})" << QStringList{"autoNoticeAt", "reviewSnoozedUntil"};
    }
    void lenientReading()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QFETCH(QStringList, absent);
        QString error;
        const auto plan = WishPlan::fromJson(jsonObject(input), &error);
        QVERIFY2(plan, qPrintable(error));
        QVERIFY(jsonHolds(plan->toJson(), jsonObject(expected), absent));
    }

    void planWrongTypesFail_data()
    {
        QTest::addColumn<QString>("input");
        // Only the id is required; in the other rows it is there or of the wrong type, so each
        // refusal has a single cause.
        QTest::addRow("no id") << R"({"wishId": "w"})";
        QTest::addRow("id number") << R"({"id": 1})";
        QTest::addRow("wishId number") << R"({"id": "p", "wishId": 1})";
        QTest::addRow("version text") << R"({"id": "p", "version": "2"})";
        // The text "7" is refused although the number 7 is valid: texts are not converted to
        // numbers.
        QTest::addRow("reviewWeekday text") << R"({"id": "p", "reviewWeekday": "7"})";
        QTest::addRow("budget text") << R"({"id": "p", "weeklyBudgetMinutes": "120"})";
        QTest::addRow("activatedPhase bool") << R"({"id": "p", "activatedPhase": false})";
        QTest::addRow("summary list") << R"({"id": "p", "summary": []})";
        QTest::addRow("slots text") << R"({"id": "p", "preferredSlots": "morning"})";
        QTest::addRow("dirty text") << R"({"id": "p", "dirty": "true"})";
    }
    void planWrongTypesFail()
    {
        QFETCH(QString, input);
        QString error;
        QVERIFY(!WishPlan::fromJson(jsonObject(input), &error));
        // Callers get the reason only through this text, so a refusal must not leave it empty.
        QVERIFY(!error.isEmpty());
    }

    void draftTask_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("written"); // empty: dropped
        // A routine is written with recurrence, weekdays, monthDay and time even if the input had
        // none of them.
        QTest::addRow("routine defaults")
            << R"({"key": "a", "kind": "routine"})"
            << R"({"key": "a", "kind": "routine", "phase": 0, "title": "", "minutes": 0, "recurrence": "weekly",
                   "weekdays": [], "monthDay": 1, "time": "20:00"})";
        // Hour and minute are read as numbers and written with two digits each: "7:5" becomes
        // 07:05.
        QTest::addRow("short time padded") << R"({"key": "a", "kind": "routine", "time": "7:5"})"
                                           << R"({"key": "a", "kind": "routine", "phase": 0, "title": "", "minutes": 0,
                                                  "recurrence": "weekly", "weekdays": [], "monthDay": 1, "time": "07:05"})";
        // Hour and minute are limited separately, with no carry: 25 becomes 23 and 70 becomes 59.
        // A monthDay of 40 becomes 31.
        QTest::addRow("time and month day limited")
            << R"({"key": "a", "kind": "routine", "time": "25:70", "monthDay": 40, "recurrence": "daily"})"
            << R"({"key": "a", "kind": "routine", "phase": 0, "title": "", "minutes": 0, "recurrence": "daily",
                   "weekdays": [], "monthDay": 31, "time": "23:59"})";
        // A text without a readable time gives the default 20:00, and a monthDay of -2 is raised
        // to 1.
        QTest::addRow("time that is no number")
            << R"({"key": "a", "kind": "routine", "time": "evening", "monthDay": -2})"
            << R"({"key": "a", "kind": "routine", "phase": 0, "title": "", "minutes": 0, "recurrence": "weekly",
                   "weekdays": [], "monthDay": 1, "time": "20:00"})";
        // 0 and 8 lie outside 1 to 7 and the text "2" is no number, so they are left out. 6.9 is
        // cut to 6, and the double 3 stays double: code that uses the list can't count on distinct
        // days.
        QTest::addRow("weekdays filtered") << R"({"key": "a", "kind": "routine", "weekdays": [0, 3, 3, 8, "2", 6.9]})"
                                           << R"({"key": "a", "kind": "routine", "phase": 0, "title": "", "minutes": 0,
                                                  "recurrence": "weekly", "weekdays": [3, 3, 6], "monthDay": 1,
                                                  "time": "20:00"})";
        // recurrence and time are given but not written, since they belong to routines. The date
        // loses its time of day, and milestone is written because it is true.
        QTest::addRow("item writes no routine keys")
            << R"({"key": "b", "kind": "item", "title": "报名", "minutes": 60, "recurrence": "daily", "time": "08:00",
                   "date": "2025-03-20T10:00:00", "milestone": true})"
            << R"({"key": "b", "kind": "item", "phase": 0, "title": "报名", "minutes": 60, "date": "2025-03-20",
                   "milestone": true})";
        QTest::addRow("no key") << R"({"kind": "item"})"
                                << "";
        QTest::addRow("unknown kind") << R"({"key": "a", "kind": "habit"})"
                                      << "";
        // A number refuses the task, while the unreadable text "evening" only led to the default
        // time.
        QTest::addRow("time number") << R"({"key": "a", "kind": "routine", "time": 8})"
                                     << "";
        // The field must be a list: an object in its place refuses the task, though single bad
        // weekdays are merely filtered out.
        QTest::addRow("weekdays object") << R"({"key": "a", "kind": "routine", "weekdays": {}})"
                                         << "";
        QTest::addRow("monthDay text") << R"({"key": "a", "kind": "routine", "monthDay": "1"})"
                                       << "";
        QTest::addRow("title number") << R"({"key": "a", "kind": "item", "title": 1})"
                                      << "";
        QTest::addRow("minutes text") << R"({"key": "a", "kind": "item", "minutes": "30"})"
                                      << "";
        QTest::addRow("phase text") << R"({"key": "a", "kind": "item", "phase": "0"})"
                                    << "";
    }
    void draftTask()
    {
        QFETCH(QString, input);
        QFETCH(QString, written);
        // There is no error text at this level; a refused task is simply none, which lets the list
        // around it drop the element.
        const auto task = PlanDraftTask::fromJson(jsonObject(input));
        if (written.isEmpty()) {
            QVERIFY(!task);
            return;
        }
        QVERIFY(task);
        QCOMPARE(task->toJson(), jsonObject(written));
    }

    void draftNeedsPhasesAndTasks_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("valid");
        // The smallest phase and task that can still be read, so a refused row fails for the
        // reason in its name.
        const QString phase = uR"({"index": 0, "start": "2025-03-01", "end": "2025-03-31"})"_s;
        const QString task = uR"({"key": "a", "kind": "item"})"_s;
        QTest::addRow("both") << u"{\"phases\": [" + phase + u"], \"tasks\": [" + task + u"]}" << true;
        // The list has an element, but a task without a kind is dropped and nothing is left. What
        // counts is the list after reading, and the second phase doesn't make up for it.
        QTest::addRow("no readable task")
            << u"{\"phases\": [" + phase + u", " + phase + u"], \"tasks\": [{\"key\": \"a\"}]}" << false;
        // The phase has no start or end, so it is dropped and the draft has no phases.
        QTest::addRow("no readable phase") << u"{\"phases\": [{\"index\": 0}], \"tasks\": [" + task + u"]}" << false;
        // Both lists are good here; the wrong type of summary alone refuses the draft.
        QTest::addRow("summary of a wrong type")
            << u"{\"summary\": 5, \"phases\": [" + phase + u"], \"tasks\": [" + task + u"]}" << false;
    }
    void draftNeedsPhasesAndTasks()
    {
        QFETCH(QString, input);
        QFETCH(bool, valid);
        QString error;
        const auto draft = PlanDraft::fromJson(jsonObject(input), &error);
        QCOMPARE(draft.has_value(), valid);
        // The error text must be empty exactly when a draft came back, so a good read leaves no
        // message behind.
        QCOMPARE(error.isEmpty(), valid);
    }

    void pendingPlanRoundTrip()
    {
        // The draft is nested whole, and its tasks follow the same writing rules as above: an item
        // with a date but no routine keys.
        const QJsonObject input = jsonObject(uR"({
            "wishId": "w1",
            "draft": {"summary": "s", "phases": [{"index": 0, "title": "一", "goal": "g", "start": "2025-03-10",
                      "end": "2025-03-31"}], "tasks": [{"key": "a", "kind": "item", "phase": 0, "title": "t",
                      "minutes": 5, "date": "2025-03-12"}]},
            "startDate": "2025-03-10", "targetDate": "2025-05-01", "weeklyBudgetMinutes": 90,
            "preferredSlots": ["evening"], "answers": [{"question": "q", "answer": "a"}],
            "savedAt": "2025-03-07T09:00:00.000"})"_s);
        QString error;
        const auto pending = PendingPlan::fromJson(input, &error);
        QVERIFY2(pending, qPrintable(error));
        // Checked by itself, because the written JSON compared below has no key for it.
        QCOMPARE(pending->shiftedDays, 0);
        QCOMPARE(pending->toJson(), input);
    }

    void pendingPlanRefusals_data()
    {
        QTest::addColumn<QString>("change"); // a key replaced in a valid pending plan, "-key" to remove it
        // JSON source text, not a plain string: a text value carries its own quotes, as in "soon".
        // Unused when the key is removed.
        QTest::addColumn<QString>("value");
        QTest::addRow("no wish id") << "-wishId"
                                    << "";
        QTest::addRow("no draft") << "-draft"
                                  << "";
        // A draft without phases and tasks is refused on its own, and the refusal carries over to
        // the pending plan around it.
        QTest::addRow("invalid draft") << "draft"
                                       << R"({"phases": [], "tasks": []})";
        QTest::addRow("no start") << "-startDate"
                                  << "";
        QTest::addRow("unreadable target") << "targetDate"
                                           << R"("soon")";
        QTest::addRow("no savedAt") << "-savedAt"
                                    << "";
        QTest::addRow("budget text") << "weeklyBudgetMinutes"
                                     << R"("90")";
        QTest::addRow("slots text") << "preferredSlots"
                                    << R"("evening")";
    }
    void pendingPlanRefusals()
    {
        QFETCH(QString, change);
        QFETCH(QString, value);
        // Holds just enough to be read: budget, slots and answers are left out, and the phase has
        // no index.
        QJsonObject json = jsonObject(uR"({"wishId": "w1",
            "draft": {"phases": [{"start": "2025-03-10", "end": "2025-03-31"}], "tasks": [{"key": "a", "kind": "item"}]},
            "startDate": "2025-03-10", "targetDate": "2025-05-01", "savedAt": "2025-03-07T09:00:00"})"_s);
        // Shows that the base is valid before the change, so the refusal below can come only from
        // that change.
        QVERIFY(PendingPlan::fromJson(json));
        // A leading "-" is cut off to get the key to remove. Otherwise the value is wrapped as
        // {"v": value} and taken out again, because jsonObject returns an object and the value may
        // be a bare text. insert replaces draft and targetDate, and adds the budget and slots that
        // the base lacks.
        if (change.startsWith(u'-'))
            json.remove(change.mid(1));
        else
            json.insert(change, jsonObject(u"{\"v\": " + value + u"}").value(u"v"));
        QVERIFY(!PendingPlan::fromJson(json));
        // A value that is no object must be refused too, even if it looks like a wish id.
        QVERIFY(!PendingPlan::fromJson(QJsonValue(u"w1"_s)));
    }

private:
    // Empty outside a test call: init() fills it and cleanup() clears it, so no clock carries
    // over.
    std::unique_ptr<FakeClock> m_clock;
};

// As the class is defined in this source file, its moc output is included after it, where the
// complete type is known.
PLINDO_TEST(TstWishPlan)
#include "tst_wish_plan.moc"
