/*
 * Drives the wish plan endpoints over HTTP against a local service and checks the drafts that come
 * back. Each test that sends requests builds its own PlannerRig, so settings and accounts do not
 * carry over between tests or data rows. Most adjustment tests first generate the four phase
 * draft, turn it into a request with adjustBody, change single fields with withTask, then compare
 * the reply with the draft by task key. Loads are recounted here from the returned tasks by
 * weeklyOf and phaseLoad, so the budget checks do not rest on a total reported by the service.
 */
#include "fakes/local_service_fixture.h"
#include "test_registry.h"

#include <QJsonArray>
#include <QSet>
#include <QTest>

namespace {

using HttpWishPlanService = LocalServiceFixture::HttpResult;

const QString kStatus = QStringLiteral("/ai/wish-plan/status");
// The status path is read with GET; this one and the two below are sent with POST.
const QString kQuestions = QStringLiteral("/ai/wish-plan/questions");
const QString kGenerate = QStringLiteral("/ai/wish-plan/generate");
const QString kAdjust = QStringLiteral("/ai/wish-plan/adjust");

QJsonObject wishJson(const QString& title = QStringLiteral("学会弹吉他"),
                     const QString& category = QStringLiteral("experience"))
{
    return QJsonObject{{"title", title}, {"category", category}, {"note", ""}};
}

// The start date is also sent as today, so the plan begins on the day it is asked for. The busy
// object maps a weekday number to minutes already taken per slot, as in {"1": {"evening": 120}}
// for Monday evening.
QJsonObject generateBody(const QString& start, const QString& target, int budget,
                         const QStringList& slotNames = {QStringLiteral("evening")}, const QJsonObject& busy = {})
{
    return QJsonObject{{"wish", wishJson()},
                       {"today", start},
                       {"startDate", start},
                       {"targetDate", target},
                       {"weeklyBudgetMinutes", budget},
                       {"preferredSlots", QJsonArray::fromStringList(slotNames)},
                       {"answers", QJsonArray()},
                       {"busy", busy}};
}

// Minutes a week a routine asks for, as the client counts them.
int weeklyOf(const QJsonObject& task)
{
    // Items are single entries with a date, so they add nothing to the weekly load.
    if (task["kind"] != "routine")
        return 0;
    const int minutes = task["minutes"].toInt();
    if (task["recurrence"] == "daily")
        return minutes * 7;
    // A month counts as four weeks and the share is rounded up, so a monthly routine never counts
    // as free: 30 minutes give 33 / 4 = 8, and 1 to 4 minutes all give 1.
    if (task["recurrence"] == "monthly")
        return (minutes + 3) / 4;
    // The set drops repeated weekdays, so [2, 2, 4] at 30 minutes counts as 60 and not 90. A
    // weekly routine without weekdays counts as 0.
    QSet<int> days;
    for (const QJsonValue& day : task["weekdays"].toArray())
        days.insert(day.toInt());
    return minutes * int(days.size());
}

// Sums what the routines of one phase ask for in a week. The phase argument is matched with the
// task's own phase field, not with a position in the phases list, and a task without that field
// reads as phase 0.
int phaseLoad(const QJsonObject& plan, int phase)
{
    int sum = 0;
    for (const QJsonValue& task : plan["tasks"].toArray()) {
        if (task["phase"].toInt() == phase)
            sum += weeklyOf(task.toObject());
    }
    return sum;
}

// Gives the first task with this key, or an empty object when there is none; fields of that empty
// object then read as 0 or an empty string in the checks that use them.
QJsonObject taskByKey(const QJsonObject& plan, const QString& key)
{
    for (const QJsonValue& task : plan["tasks"].toArray()) {
        if (task["key"] == key)
            return task.toObject();
    }
    return {};
}

// Keeps the order of the tasks in the plan, so comparing two of these lists also compares the
// order.
QStringList keysOfWishPlanService(const QJsonObject& plan)
{
    QStringList out;
    for (const QJsonValue& task : plan["tasks"].toArray())
        out.append(task["key"].toString());
    return out;
}

// The adjust request a client would send for a plan made from this draft; flags written as false.
QJsonObject adjustBody(const QJsonObject& draft, const QString& mode, const QString& today, const QString& target,
                       int budget)
{
    QJsonArray tasks;
    for (const QJsonValue& value : draft["tasks"].toArray()) {
        // This is a copy of the draft's entry; the draft itself stays as generated and can still
        // serve as the expected value after the request is built.
        QJsonObject task = value.toObject();
        task.insert("edited", false);
        if (task["kind"] == "item") {
            // Writes the flag out even where the draft has none: an absent milestone becomes
            // false, a true one stays true. Routines get neither milestone nor done, only edited.
            task.insert("milestone", task["milestone"].toBool());
            task.insert("done", false);
        }
        tasks.append(task);
    }
    return QJsonObject{
        {"wish", wishJson()},
        {"today", today},
        {"targetDate", target},
        {"weeklyBudgetMinutes", budget},
        {"preferredSlots", QJsonArray{"evening"}},
        {"mode", mode},
        {"plan", QJsonObject{{"summary", draft["summary"]}, {"phases", draft["phases"]}, {"tasks", tasks}}},
        {"stats", QJsonArray()},
        {"milestonesOverdue", QJsonArray()},
        {"feedback", QJsonArray()},
        {"reasons", QJsonArray()},
        {"note", ""},
        {"busy", QJsonObject()}};
}

// Sets one field on the tasks with this key, or removes it when the value is undefined. The body
// comes in by value, so the caller's request is unchanged and one base request can serve many
// rows. A key that matches nothing leaves the content as it was.
QJsonObject withTask(QJsonObject body, const QString& key, const QString& field, const QJsonValue& value)
{
    QJsonObject plan = body["plan"].toObject();
    QJsonArray tasks = plan["tasks"].toArray();
    for (qsizetype i = 0; i < tasks.size(); ++i) {
        QJsonObject task = tasks[i].toObject();
        if (task["key"] != key)
            continue;
        if (value.isUndefined())
            task.remove(field);
        else
            task.insert(field, value);
        tasks[i] = task;
    }
    // Qt's JSON containers are values, so the changed array has to be put back into the plan and
    // the plan into the body; without both inserts the edit would be lost.
    plan.insert("tasks", tasks);
    body.insert("plan", plan);
    return body;
}

struct PlannerRig {
    LocalServiceFixture fixture;
    // Has to stay below the fixture: members are initialised in the order they are declared, and
    // registering the account needs a fixture that already exists.
    LocalServiceFixture::Account account = fixture.registerPhoneAccount();

    HttpWishPlanService call(const QString& path, const QJsonObject& body) { return fixture.post(path, body, account.token); }
    QJsonObject generate(const QJsonObject& body)
    {
        const HttpWishPlanService reply = call(kGenerate, body);
        // QCOMPARE returns from the calling function without a value, so it cannot be used in a
        // function that returns a plan. qFatal ends the whole test run instead and prints the
        // reply.
        if (reply.status != 200)
            qFatal("generate failed: %s", reply.body.constData());
        return reply.json["plan"].toObject();
    }
};

// A half-year evening plan of 120 minutes a week from Monday 3 March 2025: four phases, the first until
// 16 April, the second 17 April to 1 June, the last 17 July to 31 August.
QJsonObject fourPhaseBody()
{
    return generateBody(QStringLiteral("2025-03-03"), QStringLiteral("2025-08-31"), 120);
}
// A day of the second phase: the first has ended.
const QString kToday = QStringLiteral("2025-05-01");
// The same day as the target in fourPhaseBody. The two have to change together, because adjustBody
// sends this one as the current target of a plan generated with the other.
const QString kTarget = QStringLiteral("2025-08-31");

} // namespace

class TstWishPlanService : public QObject {
    Q_OBJECT
private slots:
    void statusAndAccess()
    {
        PlannerRig rig;
        const HttpWishPlanService open = rig.fixture.get(kStatus, rig.account.token);
        QCOMPARE(open.status, 200);
        QCOMPARE(open.json["enabled"], QJsonValue(true));
        QCOMPARE(open.json["provider"].toString(), QStringLiteral("本地规划服务"));
        // Changed on the running service, and the next request already has to see it. The status
        // still answers 200 to say the planner is off, while generating is refused with 403.
        rig.fixture.service().settings().wishPlanEnabled = false;
        QCOMPARE(rig.fixture.get(kStatus, rig.account.token).json["enabled"], QJsonValue(false));
        const HttpWishPlanService closed = rig.call(kGenerate, fourPhaseBody());
        QCOMPARE(closed.status, 403);
        QCOMPARE(closed.json["code"].toString(), QStringLiteral("wish_plan_disabled"));

        // No token at all is 401; a known account that lacks something is 403.
        QCOMPARE(rig.fixture.get(kStatus).status, 401);
        // The planner is still switched off here, yet the expected code is phone_required and not
        // wish_plan_disabled: the missing phone is reported ahead of the switch. Turning the
        // planner on again above this line would lose that check of the order.
        const auto mail = rig.fixture.registerAccount();
        const HttpWishPlanService noPhone = rig.fixture.post(kQuestions, QJsonObject{{"wish", wishJson()}}, mail.token);
        QCOMPARE(noPhone.status, 403);
        QCOMPARE(noPhone.json["code"].toString(), QStringLiteral("phone_required"));
    }

    void questionsByCategory_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<int>("count");
        QTest::addRow("health") << "health" << 3;
        QTest::addRow("career") << "career" << 2;
        QTest::addRow("unknown reads as other") << "hobby" << 2;
    }
    // Qt Test runs this once for each row of the function with the same name and the suffix _data.
    // An unknown category is not an error: "hobby" still gets 200 and two questions.
    void questionsByCategory()
    {
        QFETCH(QString, category);
        QFETCH(int, count);
        PlannerRig rig;
        const HttpWishPlanService reply = rig.call(
            kQuestions, QJsonObject{{"wish", wishJson(QStringLiteral("心愿"), category)}, {"timeLeft", "3 个月"}});
        QCOMPARE(reply.status, 200);
        const QJsonArray questions = reply.json["questions"].toArray();
        QCOMPARE(questions.size(), count);
        for (const QJsonValue& question : questions) {
            QVERIFY(!question["text"].toString().isEmpty());
            // A question with fewer than two options would leave nothing to choose.
            QVERIFY(question["options"].toArray().size() >= 2);
        }
        QCOMPARE(reply.json["fallback"], QJsonValue(false));
    }

    void badInputIsRefused_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<QString>("code");
        const QJsonObject good = fourPhaseBody();
        // Takes the request by value and changes one top level field, or removes it for an
        // undefined value. Calls can be nested to change two fields, as the rows for extend and
        // more do.
        auto with = [](QJsonObject body, const QString& key, const QJsonValue& value) {
            if (value.isUndefined())
                body.remove(key);
            else
                body.insert(key, value);
            return body;
        };
        QTest::addRow("no wish") << kGenerate << with(good, "wish", QJsonValue::Undefined) << "invalid_wish";
        QTest::addRow("blank title") << kGenerate << with(good, "wish", wishJson(QStringLiteral("  ")))
                                     << "invalid_wish";
        QTest::addRow("title not text") << kQuestions << QJsonObject{{"wish", QJsonObject{{"title", 3}}}}
                                        << "invalid_wish";
        // Dates need the padded form: 2025-3-3 is refused although it names a real day, and
        // 2025-02-30 is refused although its form is right.
        QTest::addRow("unpadded date") << kGenerate << with(good, "startDate", "2025-3-3") << "invalid_date";
        QTest::addRow("no such day") << kGenerate << with(good, "targetDate", "2025-02-30") << "invalid_date";
        // One day before the start of 2025-03-03. A target equal to the start is accepted, as the
        // "one day" row of phasesSplitTheSpan_data shows.
        QTest::addRow("reversed dates") << kGenerate << with(good, "targetDate", "2025-03-02") << "invalid_date_range";
        QTest::addRow("budget 0") << kGenerate << with(good, "weeklyBudgetMinutes", 0) << "invalid_budget";
        QTest::addRow("budget negative") << kGenerate << with(good, "weeklyBudgetMinutes", -30) << "invalid_budget";
        QTest::addRow("budget as text") << kGenerate << with(good, "weeklyBudgetMinutes", "120") << "invalid_budget";
        // A week has 7 * 1440 = 10080 minutes, so this is the first value past it;
        // budgetIsNeverExceeded_data uses 10080 itself as a valid budget.
        QTest::addRow("longer than a week")
            << kGenerate << with(good, "weeklyBudgetMinutes", 10081) << "invalid_budget";
        QTest::addRow("slotNames not a list") << kGenerate << with(good, "preferredSlots", "evening") << "bad_request";
        QTest::addRow("busy not an object") << kGenerate << with(good, "busy", QJsonArray()) << "bad_request";

        // The smallest plan the adjust rows build on: one phase and one item with the key "a",
        // which the withTask rows below refer to. Renaming the key would make those rows send an
        // unchanged plan.
        const QJsonObject draftPhases{
            {"summary", "s"},
            {"phases", QJsonArray{QJsonObject{{"index", 0}, {"start", "2025-03-03"}, {"end", "2025-04-30"}}}},
            {"tasks", QJsonArray{QJsonObject{{"key", "a"}, {"kind", "item"}, {"phase", 0}, {"title", "t"}}}}};
        const QJsonObject adjust = adjustBody(draftPhases, "replan", "2025-03-10", "2025-04-30", 120);
        QTest::addRow("unknown mode") << kAdjust << with(adjust, "mode", "faster") << "invalid_mode";
        // Each mode that changes a value needs the new value in a field of its own: extend takes
        // newTargetDate, which must not lie before the current target of 2025-04-30, and more
        // takes newWeeklyBudgetMinutes, which must not be below the current 120.
        QTest::addRow("extend without a date") << kAdjust << with(adjust, "mode", "extend") << "invalid_date_range";
        QTest::addRow("extend earlier") << kAdjust
                                        << with(with(adjust, "mode", "extend"), "newTargetDate", "2025-04-01")
                                        << "invalid_date_range";
        QTest::addRow("more without a budget") << kAdjust << with(adjust, "mode", "more") << "invalid_budget";
        QTest::addRow("more but less") << kAdjust << with(with(adjust, "mode", "more"), "newWeeklyBudgetMinutes", 60)
                                       << "invalid_budget";
        QTest::addRow("no phases") << kAdjust
                                   << with(adjust, "plan",
                                           QJsonObject{{"phases", QJsonArray()}, {"tasks", QJsonArray()}})
                                   << "invalid_plan";
        // The text "no" is refused rather than read as a flag, so a client cannot have an entry
        // taken as edited or not by a loose conversion.
        QTest::addRow("edited written as text") << kAdjust << withTask(adjust, "a", "edited", "no") << "invalid_plan";
        QTest::addRow("task without key")
            << kAdjust << withTask(adjust, "a", "key", QJsonValue::Undefined) << "invalid_plan";
        // Bounds that keep the planner's work and its weekly sums small.
        QTest::addRow("task longer than a day") << kAdjust << withTask(adjust, "a", "minutes", 1441) << "invalid_plan";
        QJsonArray manyPhases;
        for (int i = 0; i < 51; ++i)
            manyPhases.append(QJsonObject{{"index", i}, {"start", "2025-03-03"}, {"end", "2025-04-30"}});
        QTest::addRow("51 phases") << kAdjust
                                   << with(adjust, "plan", QJsonObject{{"phases", manyPhases}, {"tasks", QJsonArray()}})
                                   << "invalid_plan";
        QJsonArray manyTasks;
        for (int i = 0; i < 501; ++i)
            manyTasks.append(QJsonObject{{"key", QString::number(i)}, {"kind", "item"}});
        QTest::addRow("501 tasks") << kAdjust
                                   << with(adjust, "plan",
                                           QJsonObject{{"phases", draftPhases["phases"]}, {"tasks", manyTasks}})
                                   << "invalid_plan";
    }
    void badInputIsRefused()
    {
        QFETCH(QString, path);
        QFETCH(QJsonObject, body);
        QFETCH(QString, code);
        PlannerRig rig;
        // The account is valid and has a phone, and the planner is on, so a 400 here comes from
        // the body and not from the access rules.
        const HttpWishPlanService reply = rig.call(path, body);
        QCOMPARE(reply.status, 400);
        QCOMPARE(reply.json["code"].toString(), code);
        QVERIFY(!reply.json["error"].toString().isEmpty());
    }

    void wishesOnTheRefusalListAreRefused()
    {
        PlannerRig rig;
        QJsonObject body = fourPhaseBody();
        body.insert("wish", wishJson(QStringLiteral("学会网络诈骗")));
        // Both paths read the wish from the same field, so one body serves for both. The answer is
        // 422 with a code of its own, apart from the 400 for malformed input, and its text has to
        // name the reason.
        for (const QString& path : {kQuestions, kGenerate}) {
            const HttpWishPlanService reply = rig.call(path, body);
            QCOMPARE(reply.status, 422);
            QCOMPARE(reply.json["code"].toString(), QStringLiteral("refused"));
            QVERIFY(reply.json["error"].toString().contains(QStringLiteral("违法")));
        }
    }

    void phasesSplitTheSpan_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("phases");
        // Spans count both ends: 3 to 29 March is 27 days and 3 to 30 March is 28, which is where
        // a second phase starts to appear. The year row gives four phases, the same number as the
        // half-year plan.
        QTest::addRow("one day") << "2025-03-03" << 1;
        QTest::addRow("27 days") << "2025-03-29" << 1;
        QTest::addRow("28 days") << "2025-03-30" << 2;
        QTest::addRow("12 weeks") << "2025-05-25" << 3;
        QTest::addRow("a year") << "2026-03-02" << 4;
    }
    void phasesSplitTheSpan()
    {
        QFETCH(QString, target);
        QFETCH(int, phases);
        PlannerRig rig;
        const QJsonObject plan = rig.generate(generateBody(QStringLiteral("2025-03-03"), target, 120));
        const QJsonArray list = plan["phases"].toArray();
        QCOMPARE(list.size(), phases);
        // Holds the day the next phase has to start. Moving it to the day after each end makes a
        // gap or an overlap fail at the following start.
        QDate next(2025, 3, 3);
        for (int i = 0; i < phases; ++i) {
            const QJsonObject phase = list[i].toObject();
            QCOMPARE(phase["index"].toInt(), i);
            QCOMPARE(QDate::fromString(phase["start"].toString(), Qt::ISODate), next);
            const QDate end = QDate::fromString(phase["end"].toString(), Qt::ISODate);
            QVERIFY(end >= next);
            next = end.addDays(1);
            // Each phase ends with its milestone.
            int milestones = 0;
            // Walks all tasks for each phase, so a missing milestone and a second one both fail
            // the count. Routines have no true milestone flag and are passed over.
            for (const QJsonValue& task : plan["tasks"].toArray()) {
                if (task["phase"].toInt() == i && task["milestone"] == QJsonValue(true)) {
                    ++milestones;
                    QCOMPARE(task["kind"].toString(), QStringLiteral("item"));
                    QCOMPARE(task["date"], phase["end"]);
                }
            }
            QCOMPARE(milestones, 1);
        }
        // After the loop the variable is one day past the last end, so the day before it has to be
        // the target: the phases cover the whole span and nothing beyond it.
        QCOMPARE(next.addDays(-1), QDate::fromString(target, Qt::ISODate));
    }

    void budgetIsNeverExceeded_data()
    {
        QTest::addColumn<int>("budget");
        QTest::addColumn<QStringList>("slotNames");
        // Runs from a single minute to every minute of a week. The small budgets matter most when
        // four slots share them, since shares rounded up or a minimum length per slot would go
        // past the limit.
        for (int budget : {1, 4, 20, 45, 120, 600, 10080}) {
            QTest::addRow("%d evening", budget) << budget << QStringList{"evening"};
            QTest::addRow("%d all slotNames", budget) << budget << QStringList{"weekend", "noon", "morning", "evening"};
        }
    }
    void budgetIsNeverExceeded()
    {
        QFETCH(int, budget);
        QFETCH(QStringList, slotNames);
        PlannerRig rig;
        const QJsonObject plan = rig.generate(generateBody(QStringLiteral("2025-03-03"), kTarget, budget, slotNames));
        // The span up to kTarget gives four phases. The load must also be above 0, so even a
        // budget of 1 has to leave a routine in every phase; for the first phase the limit below
        // is then max(1, 3 / 4 = 0) = 1.
        for (int phase = 0; phase < 4; ++phase) {
            const int load = phaseLoad(plan, phase);
            QVERIFY2(load > 0 && load <= budget, qPrintable(QStringLiteral("phase %1: %2").arg(phase).arg(load)));
        }
        // The first of several phases starts at three quarters.
        QVERIFY(phaseLoad(plan, 0) <= std::max(1, budget * 3 / 4));
    }

    void slotsGiveTimesAndDays()
    {
        PlannerRig rig;
        // 18 days make a single phase, so every routine key starts with p0. The slots are sent out
        // of order on purpose: the summary checked at the end has to name them as morning, noon,
        // evening, weekend.
        const QJsonObject plan = rig.generate(generateBody(QStringLiteral("2025-03-03"), QStringLiteral("2025-03-20"),
                                                           600, {"weekend", "noon", "morning", "evening"}));
        const QHash<QString, QString> times{
            {"morning", "07:30"}, {"noon", "12:30"}, {"evening", "20:00"}, {"weekend", "10:00"}};
        for (auto it = times.cbegin(); it != times.cend(); ++it) {
            const QJsonObject task = taskByKey(plan, QStringLiteral("p0-") + it.key());
            QCOMPARE(task["time"].toString(), it.value());
            QCOMPARE(task["recurrence"].toString(), QStringLiteral("weekly"));
            // Weekdays run from 1 for Monday to 7 for Sunday. The weekend slot may only use 6 and
            // 7, the other three only 1 to 5.
            for (const QJsonValue& day : task["weekdays"].toArray())
                QVERIFY(it.key() == u"weekend" ? day.toInt() >= 6 : day.toInt() <= 5);
        }
        QCOMPARE(taskByKey(plan, "p0-weekend")["weekdays"].toArray(), (QJsonArray{6, 7}));
        QVERIFY(plan["summary"].toString().contains(QStringLiteral("早上、午休、晚上、周末")));
    }

    void busiestEveningsAreAvoided()
    {
        PlannerRig rig;
        // Monday and Wednesday evenings are taken. Friday is busy only in the morning, which must
        // not count against its evening.
        const QJsonObject busy{{"1", QJsonObject{{"evening", 120}}},
                               {"3", QJsonObject{{"evening", 60}}},
                               {"5", QJsonObject{{"morning", 200}}}};
        const QJsonObject plan = rig.generate(
            generateBody(QStringLiteral("2025-03-03"), QStringLiteral("2025-03-20"), 90, {"evening"}, busy));
        // Without Monday and Wednesday the working days left are 2, 4 and 5. Three evenings of 30
        // minutes use the 90 minutes in full, so the start at three quarters does not apply to a
        // plan with a single phase.
        QCOMPARE(taskByKey(plan, "p0-evening")["weekdays"].toArray(), (QJsonArray{2, 4, 5}));
        QCOMPARE(taskByKey(plan, "p0-evening")["minutes"].toInt(), 30);
        QCOMPARE(taskByKey(plan, "p0-evening")["title"].toString(), QStringLiteral("练习 30 分钟"));
    }

    void sameRequestSameDraft()
    {
        PlannerRig rig;
        const HttpWishPlanService first = rig.call(kGenerate, fourPhaseBody());
        const HttpWishPlanService second = rig.call(kGenerate, fourPhaseBody());
        // The tests that compare an adjusted plan with an earlier draft rely on this: the same
        // request has to give the same plan, for generating and for adjusting.
        QCOMPARE(first.json["plan"], second.json["plan"]);
        QJsonObject adjust = adjustBody(first.json["plan"].toObject(), "smaller", kToday, kTarget, 120);
        QCOMPARE(rig.call(kAdjust, adjust).json["plan"], rig.call(kAdjust, adjust).json["plan"]);
    }

    void replanOfAHealthyPlanChangesNothing()
    {
        PlannerRig rig;
        const QJsonObject draft = rig.generate(fourPhaseBody());
        // The stats, feedback and busy fields are all empty, so there is no reason to move
        // anything, even though the first phase has ended by kToday.
        const HttpWishPlanService reply = rig.call(kAdjust, adjustBody(draft, "replan", kToday, kTarget, 120));
        QCOMPARE(reply.status, 200);
        const QJsonObject plan = reply.json["plan"].toObject();
        QCOMPARE(plan["phases"], draft["phases"]);
        QCOMPARE(keysOfWishPlanService(plan), keysOfWishPlanService(draft));
        for (const QString& key : keysOfWishPlanService(draft)) {
            // Compared with the draft and not with the tasks sent: the edited and done flags that
            // adjustBody adds must not show up in the reply as new fields.
            QJsonObject sent = taskByKey(draft, key);
            QCOMPARE(taskByKey(plan, key), sent);
        }
        QCOMPARE(reply.json["targetDate"].toString(), kTarget);
        QCOMPARE(reply.json["weeklyBudgetMinutes"].toInt(), 120);
    }

    void flagsMayBeFalseOrLeftOut()
    {
        PlannerRig rig;
        const QJsonObject draft = rig.generate(fourPhaseBody());
        QJsonObject written = adjustBody(draft, "smaller", kToday, kTarget, 120);
        QJsonObject left = written;
        for (const QString& key : keysOfWishPlanService(draft)) {
            for (const QString& flag :
                 {QStringLiteral("edited"), QStringLiteral("milestone"), QStringLiteral("done")}) {
                // An absent flag reads as undefined, which is not equal to false, so only flags
                // that were really written are removed. A true milestone is kept, because leaving
                // it out would change its meaning.
                if (taskByKey(written["plan"].toObject(), key)[flag] == QJsonValue(false))
                    left = withTask(left, key, flag, QJsonValue::Undefined);
            }
        }
        // Makes sure at least one flag was removed; otherwise the comparison below would send the
        // same request twice and prove nothing.
        QVERIFY(left != written);
        QCOMPARE(rig.call(kAdjust, left).json["plan"], rig.call(kAdjust, written).json["plan"]);
    }

    void endedPhasesAndEditedTasksStay_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QJsonValue>("newTarget");
        QTest::addColumn<QJsonValue>("newBudget");
        // A default QJsonValue is null, which stands here for "do not send this field"; the test
        // checks isNull before it inserts either one.
        QTest::addRow("replan") << "replan" << QJsonValue() << QJsonValue();
        QTest::addRow("extend") << "extend" << QJsonValue("2025-10-31") << QJsonValue();
        QTest::addRow("more") << "more" << QJsonValue() << QJsonValue(300);
        QTest::addRow("smaller") << "smaller" << QJsonValue() << QJsonValue();
    }
    void endedPhasesAndEditedTasksStay()
    {
        QFETCH(QString, mode);
        QFETCH(QJsonValue, newTarget);
        QFETCH(QJsonValue, newBudget);
        PlannerRig rig;
        const QJsonObject draft = rig.generate(fourPhaseBody());
        QJsonObject body = adjustBody(draft, mode, kToday, kTarget, 120);
        // The third phase has not begun on kToday, so only the edited flag protects this routine.
        // Without it the modes that change loads would be free to rewrite it.
        body = withTask(body, "p2-evening", "edited", true);
        if (!newTarget.isNull())
            body.insert("newTargetDate", newTarget);
        if (!newBudget.isNull())
            body.insert("newWeeklyBudgetMinutes", newBudget);
        const HttpWishPlanService reply = rig.call(kAdjust, body);
        QVERIFY2(reply.status == 200, reply.body.constData());
        const QJsonObject plan = reply.json["plan"].toObject();

        // The first phase ended on 16 April, before kToday, so its dates, its routine and its
        // milestone have to come back exactly as they were in the draft.
        QCOMPARE(plan["phases"].toArray().first(), draft["phases"].toArray().first());
        for (const QString& key : {QStringLiteral("p0-evening"), QStringLiteral("p0-milestone")})
            QCOMPARE(taskByKey(plan, key), taskByKey(draft, key));
        QCOMPARE(taskByKey(plan, "p2-evening"), taskByKey(draft, "p2-evening"));
        // Every key sent comes back.
        for (const QString& key : keysOfWishPlanService(draft))
            QVERIFY2(keysOfWishPlanService(plan).contains(key), qPrintable(key));

        const int budget = newBudget.isNull() ? 120 : newBudget.toInt();
        QCOMPARE(reply.json["weeklyBudgetMinutes"].toInt(), budget);
        QCOMPARE(reply.json["targetDate"].toString(), newTarget.isNull() ? kTarget : newTarget.toString());
        // Starts at 1 because the ended phase is history. The edited routine in phase 2 still
        // counts towards the limit there.
        for (int phase = 1; phase < 4; ++phase)
            QVERIFY2(phaseLoad(plan, phase) <= budget, qPrintable(QString::number(phase)));
        const QJsonArray phases = plan["phases"].toArray();
        // In the extend row the last phase has to reach 2025-10-31 and its milestone has to move
        // along with it; in the other rows both stay on kTarget.
        QCOMPARE(phases.last()["end"], reply.json["targetDate"]);
        QCOMPARE(taskByKey(plan, "p3-milestone")["date"], phases.last()["end"]);
    }

    void modesMoveTheLoad()
    {
        PlannerRig rig;
        const QJsonObject draft = rig.generate(fourPhaseBody());
        const int before = phaseLoad(draft, 1);
        // Returns the whole adjusted plan, so that the checks can look at titles as well as loads.
        // An empty budget leaves the new budget field out.
        const auto loadAfter = [&](const QString& mode, std::optional<int> budget) {
            QJsonObject body = adjustBody(draft, mode, kToday, kTarget, 120);
            if (budget)
                body.insert("newWeeklyBudgetMinutes", *budget);
            return rig.call(kAdjust, body).json["plan"].toObject();
        };
        const QJsonObject more = loadAfter("more", 240);
        QVERIFY(phaseLoad(more, 1) > before);
        QVERIFY(phaseLoad(more, 1) <= 240);
        // The title contains the minutes as text, so it has to be rewritten together with the
        // number.
        QVERIFY(taskByKey(more, "p1-evening")["title"].toString().contains(
            QString::number(taskByKey(more, "p1-evening")["minutes"].toInt()) + QStringLiteral(" 分钟")));
        const QJsonObject smaller = loadAfter("smaller", std::nullopt);
        QVERIFY(phaseLoad(smaller, 1) < before);
        // Smaller also marks the milestones still ahead with a prefix; the one of the ended first
        // phase keeps its title.
        QVERIFY(taskByKey(smaller, "p3-milestone")["title"].toString().startsWith(QStringLiteral("小目标：")));
        QVERIFY(!taskByKey(smaller, "p0-milestone")["title"].toString().startsWith(QStringLiteral("小目标：")));
    }

    void replanMovesStrugglingRoutines()
    {
        PlannerRig rig;
        const QJsonObject draft = rig.generate(fourPhaseBody());
        QJsonObject body = adjustBody(draft, "replan", kToday, kTarget, 120);
        const QJsonArray days = taskByKey(draft, "p1-evening")["weekdays"].toArray();
        QCOMPARE(days, (QJsonArray{1, 2, 3, 5}));
        // Two of eight done and three misses in a row mark the routine as struggling, which lets
        // replan pick new days for it. Compare replanOfAHealthyPlanChangesNothing, where no stats
        // are sent and the days stay.
        body.insert("stats",
                    QJsonArray{QJsonObject{{"key", "p1-evening"}, {"due14", 8}, {"done14", 2}, {"missStreak", 3}}});
        body.insert("feedback", QJsonArray{QJsonObject{{"key", "p2-evening"}, {"kind", "hard"}}});
        body.insert("busy", QJsonObject{{"1", QJsonObject{{"evening", 90}}}, {"2", QJsonObject{{"evening", 90}}}});
        const QJsonObject plan = rig.call(kAdjust, body).json["plan"].toObject();
        const QJsonArray moved = taskByKey(plan, "p1-evening")["weekdays"].toArray();
        // Monday and Tuesday are equally busy with 90 minutes, but only Thursday is unused, so
        // just one of the two can be given up and four days remain.
        QCOMPARE(moved.size(), days.size());
        // Four evenings among five working days: the free Thursday in, the busy Tuesday out.
        QCOMPARE(moved, (QJsonArray{1, 3, 4, 5}));
        QCOMPARE(taskByKey(plan, "p1-evening")["minutes"], taskByKey(draft, "p1-evening")["minutes"]);
        // The "hard" feedback is for a routine in a later phase and shortens it, while the
        // struggling one above changes its days and keeps its minutes.
        QVERIFY(taskByKey(plan, "p2-evening")["minutes"].toInt() < taskByKey(draft, "p2-evening")["minutes"].toInt());
    }

    void aPlanWhoseEveryPhaseEndedGetsANewOne()
    {
        PlannerRig rig;
        const QJsonObject draft = rig.generate(fourPhaseBody());
        // On 10 September the last phase has been over since 31 August, so there is no running
        // phase left to stretch.
        QJsonObject body = adjustBody(draft, "extend", "2025-09-10", kTarget, 120);
        body.insert("newTargetDate", "2025-09-30");
        const HttpWishPlanService reply = rig.call(kAdjust, body);
        QCOMPARE(reply.status, 200);
        const QJsonObject plan = reply.json["plan"].toObject();
        const QJsonArray phases = plan["phases"].toArray();
        // The four ended phases stay and a fifth is added with the next index, 4. It starts on
        // today's date and not on the day after the old end, so 1 to 9 September belong to no
        // phase.
        QCOMPARE(phases.size(), 5);
        QCOMPARE(phases.last()["index"].toInt(), 4);
        QCOMPARE(phases.last()["start"].toString(), QStringLiteral("2025-09-10"));
        QCOMPARE(phases.last()["end"].toString(), QStringLiteral("2025-09-30"));
        // The new phase starts below the full budget: at most 120 * 80 / 100 = 96 minutes a week.
        QVERIFY(phaseLoad(plan, 4) > 0 && phaseLoad(plan, 4) <= 120 * 80 / 100);
        QCOMPARE(taskByKey(plan, "p4-milestone")["date"].toString(), QStringLiteral("2025-09-30"));
    }

    // Whatever the plan sent, the answer is a draft the client reads (at least one task) within the budget.
    void adjustedPlansStayUsable_data()
    {
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<int>("budget");
        const QJsonArray phases{
            QJsonObject{{"index", 0}, {"start", "2025-03-03"}, {"end", "2025-04-16"}},
            QJsonObject{{"index", 1}, {"start", "2025-04-17"}, {"end", "2025-08-31"}},
        };
        const auto plan = [&](const QJsonArray& tasks) {
            return QJsonObject{{"summary", "s"}, {"phases", phases}, {"tasks", tasks}};
        };
        // An empty task list is accepted, unlike an empty phase list, which badInputIsRefused_data
        // expects to fail as invalid_plan.
        QTest::addRow("every entry deleted") << adjustBody(plan({}), "replan", kToday, kTarget, 120) << 120;
        const QJsonObject routine{{"key", "r"},
                                  {"kind", "routine"},
                                  {"phase", 1},
                                  {"title", "练习 30 分钟"},
                                  {"minutes", 30},
                                  {"recurrence", "weekly"},
                                  {"weekdays", QJsonArray{2}}};
        // The routine asks for 30 minutes once a week against a budget of 4, so it cannot come
        // back unchanged.
        QTest::addRow("routines beyond a tiny budget")
            << adjustBody(plan({routine}), "replan", kToday, kTarget, 4) << 4;

        // Every phase ended, and a daily routine was sent for the index the new phase takes.
        QJsonObject daily = routine;
        // The phases sent have the indexes 0 and 1, so the added one becomes 2 and this routine
        // falls into it. Daily it asks for 30 * 7 = 210 minutes, more than the 120 allowed, so it
        // has to be counted in the new phase's load.
        daily.insert("phase", 2);
        daily.insert("recurrence", "daily");
        QJsonObject extend = adjustBody(plan({daily}), "extend", "2025-09-10", kTarget, 120);
        extend.insert("newTargetDate", "2025-09-30");
        QTest::addRow("routine sent for the new phase") << extend << 120;
    }
    void adjustedPlansStayUsable()
    {
        QFETCH(QJsonObject, body);
        QFETCH(int, budget);
        PlannerRig rig;
        const HttpWishPlanService reply = rig.call(kAdjust, body);
        QCOMPARE(reply.status, 200);
        const QJsonObject plan = reply.json["plan"].toObject();
        QVERIFY(!plan["tasks"].toArray().isEmpty());
        for (const QJsonValue& phase : plan["phases"].toArray()) {
            // Uses the index field of the phase, because the tasks refer to that and not to the
            // position in the list.
            const int load = phaseLoad(plan, phase["index"].toInt());
            QVERIFY2(load <= budget, qPrintable(QStringLiteral("phase %1: %2").arg(phase["index"].toInt()).arg(load)));
        }
    }
};

// The class is defined in a .cpp file, so its moc output has to be included after the class, as
// below; without it the code that Q_OBJECT declares would be missing at link time.
PLINDO_TEST(TstWishPlanService)
#include "tst_wish_plan_service.moc"
