/*
 * Checks how an Item is read from JSON, written back, copied, and asked for its reminder time and
 * summary. The reading tests feed JSON text to Item::fromJson and compare what toJson gives back,
 * while the others set fields on a constructed Item and look at the results. The table-driven
 * tests pair a _data slot that adds rows with a slot of the same name that Qt Test runs once per
 * row. Around each run a fake clock holds the time at 2025-03-07 09:30, so a time that falls back
 * to now can be compared as a literal.
 */
#include "fake_clock.h"
#include "json_test_util.h"
#include "models/item.h"
#include "models/json_extra.h"
#include "test_registry.h"

#include <QSet>

class TstItem : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init before each test function and again for each data row, but after the
    // _data slot, so rows are built without this clock and must spell their expected times out.
    void init() { m_clock = std::make_unique<FakeClock>(FakeClock::at(2025, 3, 7, 9, 30)); }
    // Without this reset, the assignment in the next init would construct the new clock while the
    // old one was still alive.
    void cleanup() { m_clock.reset(); }

    // The comparison is on the whole object, so the input must already be in the form toJson
    // writes: three fraction digits, or six when there are microseconds, and a Z only on UTC
    // times.
    void fullRoundTripIsLossless()
    {
        const QJsonObject input = jsonObject(uR"({
            "color": "red", "nested": {"a": [1, 2]},
            "id": "i1", "title": "写周报", "note": "第一行\n第二行",
            "deadline": "2025-03-01T09:00:00.000Z", "quadrant": "importantUrgent", "parentId": "p1",
            "status": "doing", "remindAt": "2025-03-01T08:00:00.123456", "remindAnchor": "deadline",
            "remindLeadMinutes": 30, "completedAt": null, "scheduledAt": "2025-02-28T20:15:00.000",
            "order": 3, "tags": ["工作", "周报"],
            "wishPlan": {"planId": "pl", "wishId": "w", "phase": 2, "taskKey": "t1", "edited": true},
            "deletedAt": null, "dirty": true,
            "createdAt": "2025-02-01T10:00:00.000", "updatedAt": "2025-02-02T10:00:00.000001Z"})"_s);
        QString error;
        const auto item = Item::fromJson(input, &error);
        QVERIFY2(item, qPrintable(error));
        QCOMPARE(item->toJson(), input);
        QVERIFY(item->deadline->isUtc());
        QVERIFY(!item->remindAt->isUtc());
        // The fraction .123456 splits into 123 milliseconds and these 456 microseconds.
        QCOMPARE(item->remindAt->microsecond(), 456);
        // QJsonObject keeps its keys sorted, so the order of this list does not depend on the
        // input's order.
        QCOMPARE(item->extra.keys(), QStringList({"color", "nested"}));
        // The 19 known keys, wishPlan among them, plus the two unknown ones kept in extra.
        QCOMPARE(item->toJson().size(), 21);
    }

    // Each row expects the read to succeed: expected is compared key by key with what toJson
    // gives, and absent lists keys that must not be written. A row therefore names just the keys
    // it is about.
    void readsLeniently_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected"); // keys that toJson must hold
        QTest::addColumn<QStringList>("absent");
        // With createdAt and updatedAt missing, both come from the fake clock, hence 09:30. The
        // optional times stay null instead, and a missing link leaves wishPlan out rather than
        // writing it as null.
        QTest::addRow("nulls and absent keys give defaults")
            << R"({"id": "a", "title": null, "note": null, "order": null, "tags": null, "dirty": null})"
            << R"({"title": "", "note": null, "deadline": null, "quadrant": "unsorted", "parentId": null,
                   "status": "todo", "remindAt": null, "remindAnchor": null, "remindLeadMinutes": 0,
                   "completedAt": null, "scheduledAt": null, "order": 0, "tags": [], "deletedAt": null,
                   "dirty": false, "createdAt": "2025-03-07T09:30:00.000", "updatedAt": "2025-03-07T09:30:00.000"})"
            << QStringList{"wishPlan"};
        // Names match exactly, case included: "DONE" is not done, and "Schedule" is not schedule
        // but gives no anchor.
        QTest::addRow("unmatched enum names take defaults")
            << R"({"id": "a", "quadrant": "urgent", "status": "DONE", "remindAnchor": "Schedule"})"
            << R"({"quadrant": "unsorted", "status": "todo", "remindAnchor": null})" << QStringList();
        QTest::addRow("enum holding a number takes the default")
            << R"({"id": "a", "quadrant": 1, "status": 2})"
            << R"({"quadrant": "unsorted", "status": "todo"})" << QStringList();
        // Truncation goes toward zero: 2.9 becomes 2, and -10.7 becomes -10 where rounding or
        // flooring would give -11.
        QTest::addRow("numbers truncate") << R"({"id": "a", "order": 2.9, "remindLeadMinutes": -10.7})"
                                          << R"({"order": 2, "remindLeadMinutes": -10})" << QStringList();
        // Text that is no date-time is not an error. What it turns into depends on the key: null
        // for an optional time, the clock's time for the two that must have a value.
        QTest::addRow("unreadable date-time is none, unreadable createdAt is now")
            << R"({"id": "a", "deadline": "下周一", "createdAt": "soon", "updatedAt": ""})"
            << R"({"deadline": null, "createdAt": "2025-03-07T09:30:00.000", "updatedAt": "2025-03-07T09:30:00.000"})"
            << QStringList();
        QTest::addRow("utc read stays utc") << R"({"id": "a", "deadline": "2025-03-01T09:00:00Z"})"
                                            << R"({"deadline": "2025-03-01T09:00:00.000Z"})" << QStringList();
        // 09:00 at +08:00 is 01:00 UTC. The instant survives the round trip but the offset does
        // not.
        QTest::addRow("offset becomes a utc instant")
            << R"({"id": "a", "scheduledAt": "2025-03-01T09:00:00+08:00"})"
            << R"({"scheduledAt": "2025-03-01T01:00:00.000Z"})" << QStringList();
        // A blank is accepted in place of the T and the seconds may be missing. With no zone given
        // the time stays local, so it is written without a Z.
        QTest::addRow("local read gains milliseconds")
            << R"({"id": "a", "completedAt": "2025-03-01 09:00"})"
            << R"({"completedAt": "2025-03-01T09:00:00.000"})" << QStringList();
        // The null element is kept as the text "null", so the list still has five tags.
        QTest::addRow("tag elements take their text form")
            << R"({"id": "a", "tags": [5, "a", null, true, 2.5]})"
            << R"({"tags": ["5", "a", "null", "true", "2.5"]})" << QStringList();
        // A bad link costs the item just its link: the read still succeeds. The expected object is
        // empty because the absence of wishPlan is what counts.
        QTest::addRow("link without taskKey is dropped")
            << R"({"id": "a", "wishPlan": {"planId": "p", "wishId": "w", "phase": 1}})"
            << "{}" << QStringList{"wishPlan"};
        QTest::addRow("link with a text phase is dropped")
            << R"({"id": "a", "wishPlan": {"planId": "p", "wishId": "w", "phase": "1", "taskKey": "t"}})"
            << "{}" << QStringList{"wishPlan"};
        QTest::addRow("link that is no object is dropped") << R"({"id": "a", "wishPlan": "p"})"
                                                           << "{}" << QStringList{"wishPlan"};
        // The text "true" is not the boolean, so edited reads as false, and a false edited is not
        // written.
        QTest::addRow("link phase null is 0, edited only for true")
            << R"({"id": "a", "wishPlan": {"planId": "p", "wishId": "w", "phase": null, "taskKey": "t", "edited": "true"}})"
            << R"({"wishPlan": {"planId": "p", "wishId": "w", "phase": 0, "taskKey": "t"}})" << QStringList();
    }
    void readsLeniently()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QFETCH(QStringList, absent);
        QString error;
        const auto item = Item::fromJson(jsonObject(input), &error);
        QVERIFY2(item, qPrintable(error));
        QVERIFY(jsonHolds(item->toJson(), jsonObject(expected), absent));
    }

    // A value of the wrong JSON type fails the whole read, unlike the null and unreadable values
    // above. In these rows id is also refused when absent or null, while a null title reads as an
    // empty one.
    void wrongTypesFail_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("key");
        QTest::addRow("id absent") << R"({"title": "a"})"
                                   << "id";
        QTest::addRow("id null") << R"({"id": null})"
                                 << "id";
        QTest::addRow("id number") << R"({"id": 7})"
                                   << "id";
        QTest::addRow("title number") << R"({"id": "a", "title": 1})"
                                      << "title";
        QTest::addRow("note list") << R"({"id": "a", "note": []})"
                                   << "note";
        QTest::addRow("parentId number") << R"({"id": "a", "parentId": 3})"
                                         << "parentId";
        QTest::addRow("deadline number") << R"({"id": "a", "deadline": 5})"
                                         << "deadline";
        QTest::addRow("createdAt bool") << R"({"id": "a", "createdAt": true})"
                                        << "createdAt";
        QTest::addRow("order text") << R"({"id": "a", "order": "2"})"
                                    << "order";
        QTest::addRow("lead minutes text") << R"({"id": "a", "remindLeadMinutes": "5"})"
                                           << "remindLeadMinutes";
        QTest::addRow("tags text") << R"({"id": "a", "tags": "a,b"})"
                                   << "tags";
        QTest::addRow("tags object") << R"({"id": "a", "tags": {"a": 1}})"
                                     << "tags";
        QTest::addRow("dirty text") << R"({"id": "a", "dirty": "true"})"
                                    << "dirty";
    }
    void wrongTypesFail()
    {
        QFETCH(QString, input);
        QFETCH(QString, key);
        QString error;
        QVERIFY(!Item::fromJson(jsonObject(input), &error));
        // The quotes are part of the search, so that a short key such as id cannot be found by
        // chance inside another word of the message.
        QVERIFY2(error.contains(u'"' + key + u'"'), qPrintable(error));
        QVERIFY(!Item::fromJson(jsonObject(input))); // the error out-parameter is optional
    }

    // Keys in extra that clash with known ones must never reach the output, even when the item
    // itself has no value to write for them, as with wishPlan here.
    void knownKeysWinOverExtraAndKeyCounts()
    {
        Item item(u"a"_s, u"标题"_s, clockNow(), clockNow());
        item.extra = jsonObject(uR"({"title": "旧", "wishPlan": {"x": 1}, "color": "red"})"_s);
        QJsonObject out = item.toJson();
        QCOMPARE(out.value(u"title").toString(), u"标题"_s);
        QVERIFY(!out.contains(u"wishPlan")); // left out entirely without a link
        // 18 known keys are written when there is no link, and of the three in extra only color
        // joins them.
        QCOMPARE(out.size(), 18 + 1);
        item.planLink = PlanLink(u"p"_s, u"w"_s, 0, u"_project"_s);
        QCOMPARE(item.toJson().size(), 19 + 1);
    }

    // An unknown key whose value is null still counts as present and is kept, so writing the item
    // back does not lose it.
    void extractExtraFieldsKeepsOnlyUnknownKeys()
    {
        const QJsonObject json = jsonObject(uR"({"id": "a", "zeta": 1, "alpha": null, "title": "t"})"_s);
        QCOMPARE(extractExtraFields(json, Item::knownKeys), jsonObject(uR"({"zeta": 1, "alpha": null})"_s));
        QVERIFY(extractExtraFields(jsonObject(uR"({"id": "a"})"_s), Item::knownKeys).isEmpty());
    }

    // A field not named in the argument keeps its value. Clearing needs flags of its own, since
    // leaving an optional field empty already means no change.
    void copyWith()
    {
        Item item(u"a"_s, u"t"_s, clockNow(), clockNow());
        item.note = u"n"_s;
        item.deadline = FakeClock::at(2025, 3, 8, 18);
        item.remindAt = FakeClock::at(2025, 3, 8, 17);
        item.remindAnchor = Item::anchorDeadline;
        item.remindLeadMinutes = 60;
        item.scheduledAt = FakeClock::at(2025, 3, 8, 9);
        item.tags = {u"x"_s};
        item.extra = jsonObject(uR"({"color": "red"})"_s);
        item.planLink = PlanLink(u"p"_s, u"w"_s, 1, u"t"_s);

        QCOMPARE(item.copyWith().toJson(), item.toJson());

        // The clear flag beats a value given in the same call, so note ends up empty rather than
        // "new". Clearing the reminder drops remindAt but leaves its anchor alone.
        const Item cleared = item.copyWith({.note = u"new"_s, .clearNote = true, .clearRemind = true});
        QVERIFY(!cleared.note);
        QVERIFY(!cleared.remindAt);
        QCOMPARE(cleared.remindAnchor, item.remindAnchor);
        QCOMPARE(cleared.deadline, item.deadline);

        // The lead minutes outlive the anchor they belonged to.
        const Item unanchored = item.copyWith({.clearRemindAnchor = true, .clearScheduled = true});
        QVERIFY(!unanchored.remindAnchor);
        QCOMPARE(unanchored.remindLeadMinutes, 60);
        QVERIFY(!unanchored.scheduledAt);

        // Designated initializers must follow the order in which the fields are declared, so a new
        // one has to be put in its proper place.
        const Item changed = item.copyWith({.title = u"t2"_s,
                                            .deadline = FakeClock::at(2025, 3, 9),
                                            .quadrant = Quadrant::importantUrgent,
                                            .tags = QStringList{u"y"_s},
                                            .planLink = item.planLink->copyWith(2, true),
                                            .dirty = true,
                                            .updatedAt = FakeClock::at(2025, 3, 10)});
        QCOMPARE(changed.title, u"t2"_s);
        QCOMPARE(*changed.deadline, FakeClock::at(2025, 3, 9));
        QCOMPARE(changed.quadrant, Quadrant::importantUrgent);
        QCOMPARE(changed.tags, QStringList{u"y"_s});
        QCOMPARE(changed.planLink->phase, 2);
        QVERIFY(changed.planLink->edited);
        QVERIFY(changed.dirty);
        QCOMPARE(changed.updatedAt, FakeClock::at(2025, 3, 10));
        QCOMPARE(changed.createdAt, item.createdAt);
        QCOMPARE(changed.extra, item.extra);
        QCOMPARE(item.tags, QStringList{u"x"_s}); // the source keeps its own list
    }

    // The runner sets the deadline to 18:00, the schedule to 09:00 and remindAt to 12:00 on
    // 2025-03-08. So 30 minutes before the deadline is 17:30, and 90 minutes before the schedule
    // is 07:30.
    void effectiveRemindAt_data()
    {
        QTest::addColumn<QString>("anchor");
        QTest::addColumn<int>("lead");
        QTest::addColumn<bool>("hasBase");
        QTest::addColumn<QString>("expected"); // empty: none
        QTest::addRow("deadline minus lead") << "deadline" << 30 << true << "2025-03-08T17:30:00.000";
        // Were the lead not held at 0, this would give 18:10, a reminder after the deadline.
        QTest::addRow("negative lead counts as 0") << "deadline" << -10 << true << "2025-03-08T18:00:00.000";
        QTest::addRow("schedule minus lead") << "schedule" << 90 << true << "2025-03-08T07:30:00.000";
        // An anchor without its time gives no reminder at all: remindAt is set in this row too but
        // is not used as a fallback.
        QTest::addRow("schedule without time") << "schedule" << 10 << false << "";
        QTest::addRow("deadline without time") << "deadline" << 10 << false << "";
        QTest::addRow("no anchor uses remindAt") << "" << 30 << true << "2025-03-08T12:00:00.000";
    }
    void effectiveRemindAt()
    {
        QFETCH(QString, anchor);
        QFETCH(int, lead);
        QFETCH(bool, hasBase);
        QFETCH(QString, expected);
        Item item(u"a"_s, u"t"_s, clockNow(), clockNow());
        // An empty anchor in a row means the field stays unset, which is different from holding an
        // empty text.
        if (!anchor.isEmpty())
            item.remindAnchor = anchor;
        item.remindLeadMinutes = lead;
        item.remindAt = FakeClock::at(2025, 3, 8, 12);
        if (hasBase) {
            item.deadline = FakeClock::at(2025, 3, 8, 18);
            item.scheduledAt = FakeClock::at(2025, 3, 8, 9);
        }
        const OptDateTime at = item.effectiveRemindAt();
        // No reminder turns into a null QString, which compares equal to the empty text in the
        // rows.
        QCOMPARE(at ? at->toIsoString() : QString(), expected);
    }

    // Minutes turn into hours only for the deadline and only when they divide evenly: 120 gives 2
    // hours, 90 stays in minutes. A lead of 0 or less reads as the moment itself.
    void remindSummary_data()
    {
        QTest::addColumn<QString>("anchor");
        QTest::addColumn<int>("lead");
        QTest::addColumn<QString>("expected");
        QTest::addRow("deadline whole hours") << "deadline" << 120 << "截止前 2 小时";
        QTest::addRow("deadline minutes") << "deadline" << 90 << "截止前 90 分钟";
        QTest::addRow("deadline at") << "deadline" << 0 << "截止时";
        QTest::addRow("deadline negative") << "deadline" << -5 << "截止时";
        QTest::addRow("schedule always minutes") << "schedule" << 120 << "排期前 120 分钟";
        QTest::addRow("schedule at") << "schedule" << 0 << "排期时";
        QTest::addRow("no anchor") << "" << 30 << "";
    }
    // The item gets no deadline or schedule here, so the summary must come from the anchor and the
    // lead alone.
    void remindSummary()
    {
        QFETCH(QString, anchor);
        QFETCH(int, lead);
        QFETCH(QString, expected);
        Item item(u"a"_s, u"t"_s, clockNow(), clockNow());
        if (!anchor.isEmpty())
            item.remindAnchor = anchor;
        item.remindLeadMinutes = lead;
        QCOMPARE(item.remindSummary(), expected);
    }

    // Equality covers edited as well as the other fields, and equal links must hash alike for QSet
    // to work.
    void planLinkEqualityAndHash()
    {
        const PlanLink a(u"p"_s, u"w"_s, 1, u"t"_s);
        const PlanLink b(u"p"_s, u"w"_s, 1, u"t"_s);
        QVERIFY(a == b);
        QCOMPARE(qHash(a), qHash(b));
        QVERIFY(a != a.copyWith(std::nullopt, true));
        QSet<PlanLink> set{a, b, a.copyWith(2)};
        // a and b fall together as one element, and the copy with phase 2 is the second.
        QCOMPARE(set.size(), 2);
        QVERIFY(!a.toJson().contains(u"edited"));
        QCOMPARE(PlanLink::fromJson(a.copyWith(std::nullopt, true).toJson()), a.copyWith(std::nullopt, true));
    }

private:
    // No test goes through this pointer. They call clockNow, so what matters is that the clock
    // stays alive for the length of a test.
    std::unique_ptr<FakeClock> m_clock;
};

PLINDO_TEST(TstItem)
#include "tst_item.moc"
