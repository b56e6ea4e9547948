/*
 * Checks the sync service twice over: the rules that judge pushed records and read timestamps are
 * called directly, and the push, pull, purge and trash-settings endpoints are driven through
 * posted requests. An endpoint test builds its own LocalServiceFixture, registers an account,
 * posts with that account's token and compares the JSON reply, so no stored records pass from one
 * test to the next. Inside a test the order of posts matters, because the expected cursors count
 * the changes made so far. The helpers at the top build request bodies and reduce pulled records
 * to short keys. Where a slot has a partner ending in _data, Qt Test runs that first and then the
 * slot once per row.
 */
#include "fakes/local_service_fixture.h"
#include "http/iso_time.h"
#include "sync_rules.h"
#include "test_registry.h"

#include <QJsonArray>
#include <QTest>

namespace {

// Builds one record in the form that push expects. The time is passed on as raw text, so a test
// can also send one that the service must refuse. An empty data argument is replaced by a small
// default object, so a test that needs a record without data has to remove the key afterwards.
QJsonObject wireSyncApi(const QString& id, const QString& updatedAt, bool deleted = false,
                 const QString& entity = QStringLiteral("item"), QJsonObject data = {})
{
    if (data.isEmpty()) {
        data = QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("title"), QStringLiteral("买菜")}};
    }
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("entity"), entity},
                       {QStringLiteral("data"), data},
                       {QStringLiteral("updatedAt"), updatedAt},
                       {QStringLiteral("deleted"), deleted}};
}

// Push and purge take the same outer object, so this wraps full records for the one and bare
// entity and id pairs for the other.
QJsonObject recordsSyncApi(const QJsonArray& list)
{
    return QJsonObject{{QStringLiteral("records"), list}};
}

// Reduces pulled records to "entity:id", the form in which push replies name their keys, and keeps
// their order so that a comparison also checks the sequence of changes.
QStringList keysOf(const QJsonArray& pulled)
{
    QStringList keys;
    for (const QJsonValue& record : pulled) {
        keys.append(record[QStringLiteral("entity")].toString() + u':' + record[QStringLiteral("id")].toString());
    }
    return keys;
}

// The cursor is exclusive: a pull since 2 starts with change 3.
QJsonObject since(qint64 cursor)
{
    return QJsonObject{{QStringLiteral("since"), cursor}};
}

} // namespace

// Lets a PushVerdict travel through the test table, which stores its cells as meta types. The
// macro specialises a Qt template and so has to stand outside any namespace.
Q_DECLARE_METATYPE(PushVerdict)

class TstSyncApi : public QObject {
    Q_OBJECT
private slots:
    // The values of a row must match the columns in order and in type, which is why the times are
    // written as 5ll for the qint64 columns. The times are plain numbers because only their order
    // matters to the verdict.
    void pushVerdicts_data()
    {
        QTest::addColumn<bool>("hasStored");
        QTest::addColumn<qint64>("storedAt");
        QTest::addColumn<bool>("storedDeleted");
        QTest::addColumn<bool>("storedPurged");
        QTest::addColumn<qint64>("pushedAt");
        QTest::addColumn<bool>("pushedDeleted");
        QTest::addColumn<PushVerdict>("verdict");
        // With hasStored false the three stored values are placeholders that never reach
        // judgePush.
        QTest::addRow("nothing stored") << false << 0ll << false << false << 5ll << false << PushVerdict::Store;
        QTest::addRow("newer") << true << 5ll << false << false << 6ll << false << PushVerdict::Store;
        // The pushed copy is a deletion and still loses: deletion counts only when the times are
        // equal.
        QTest::addRow("older") << true << 5ll << false << false << 4ll << true << PushVerdict::Stale;
        QTest::addRow("tie, both live") << true << 5ll << false << false << 5ll << false << PushVerdict::AlreadyHeld;
        QTest::addRow("tie, both deleted") << true << 5ll << true << false << 5ll << true << PushVerdict::AlreadyHeld;
        // On equal times the deletion wins. This row and the next are mirror images, so two
        // devices that push a live and a deleted copy with the same time end up with the deletion
        // whichever arrives first.
        QTest::addRow("tie, deletion pushed") << true << 5ll << false << false << 5ll << true << PushVerdict::Store;
        QTest::addRow("tie, deletion stored") << true << 5ll << true << false << 5ll << false << PushVerdict::Stale;
        // A purge is checked before the times: 9 is newer than 5 and would otherwise be stored.
        QTest::addRow("purged beats newer") << true << 5ll << true << true << 9ll << false << PushVerdict::Purged;
    }
    void pushVerdicts()
    {
        QFETCH(bool, hasStored);
        QFETCH(qint64, storedAt);
        QFETCH(bool, storedDeleted);
        QFETCH(bool, storedPurged);
        QFETCH(qint64, pushedAt);
        QFETCH(bool, pushedDeleted);
        QFETCH(PushVerdict, verdict);
        // A missing record is passed as an empty optional, not as a record with time 0, so time 0
        // stays an ordinary value.
        const auto stored =
            hasStored ? std::optional(StoredRecordState{storedAt, storedDeleted, storedPurged}) : std::nullopt;
        QCOMPARE(judgePush(stored, pushedAt, pushedDeleted), verdict);
    }

    // Each row gives a text to parse and the text expected when the result is written again. An
    // empty second column means that the parser must refuse the input.
    void instantsKeepMicroseconds_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("written");
        QTest::addRow("millis") << "2024-05-01T10:00:00.000Z"
                                << "2024-05-01T10:00:00.000Z";
        // Output has three fraction digits when the instant falls on a whole millisecond and six
        // otherwise, so .000 stays short while .000123 is written in full.
        QTest::addRow("micros") << "2024-05-01T10:00:00.000123Z"
                                << "2024-05-01T10:00:00.000123Z";
        QTest::addRow("offset") << "2024-05-01T18:00:00+08:00"
                                << "2024-05-01T10:00:00.000Z";
        // Counted from 1970 this instant is -1 microsecond. Splitting it with a division that
        // rounds towards zero would give second 0 and a negative fraction instead of
        // 23:59:59.999999.
        QTest::addRow("before 1970") << "1969-12-31T23:59:59.999999Z"
                                     << "1969-12-31T23:59:59.999999Z";
        // Without a zone the text does not name one instant, so it is refused and not taken as UTC
        // or local time.
        QTest::addRow("no zone") << "2024-05-01T10:00:00"
                                 << "";
        QTest::addRow("bad day") << "2024-02-30T10:00:00Z"
                                 << "";
        // The fraction is read as decimal places: 5 means 500000 microseconds, not 5.
        QTest::addRow("space and comma") << "2024-05-01 10:00:00,5Z"
                                         << "2024-05-01T10:00:00.500Z";
        QTest::addRow("no seconds") << "2024-05-01T10:00z"
                                    << "2024-05-01T10:00:00.000Z";
        // Digits past the sixth are cut off, not rounded: .123456789 becomes .123456, where
        // rounding would give .123457.
        QTest::addRow("nine digits") << "2024-05-01T10:00:00.123456789Z"
                                     << "2024-05-01T10:00:00.123456Z";
        // A negative offset is added to reach UTC: 05:30 plus 4:30 is 10:00.
        QTest::addRow("offset without colon") << "2024-05-01T05:30:00-0430"
                                              << "2024-05-01T10:00:00.000Z";
        // Taking 15 hours from 01:00 on 2 May leads back to 10:00 on 1 May, so the offset must be
        // able to change the date as well.
        QTest::addRow("hours-only offset") << "2024-05-02T01:00:00+15"
                                           << "2024-05-01T10:00:00.000Z";
        QTest::addRow("leap day") << "2024-02-29T00:00:00Z"
                                  << "2024-02-29T00:00:00.000Z";
        QTest::addRow("not a leap year") << "2023-02-29T00:00:00Z" << "";
        QTest::addRow("hour 24") << "2024-05-01T24:00:00Z" << "";
        QTest::addRow("minute 60") << "2024-05-01T10:60:00Z" << "";
        // Leap seconds are refused too; seconds end at 59.
        QTest::addRow("second 60") << "2024-05-01T10:00:60Z" << "";
        QTest::addRow("offset 24 hours") << "2024-05-01T10:00:00+24:00" << "";
        QTest::addRow("offset cut short") << "2024-05-01T10:00:00+08:" << "";
        QTest::addRow("empty fraction") << "2024-05-01T10:00:00.Z" << "";
        QTest::addRow("ten digits") << "2024-05-01T10:00:00.1234567890Z" << "";
        // The literal is in two parts because a hex escape takes in every hex digit that follows,
        // so the 024 would otherwise become part of it. The first character counts as a digit in
        // Unicode but is not ASCII, and a check such as QChar::isDigit would let it through.
        QTest::addRow("wide digit") << QString::fromUtf8("\xef\xbc\x92" "024-05-01T10:00:00Z") << "";
        QTest::addRow("trailing text") << "2024-05-01T10:00:00Zx" << "";
        QTest::addRow("year zero") << "0000-01-01T00:00:00Z" << "";
        // Seconds may be left out, as a row above shows, but then no fraction may follow.
        QTest::addRow("fraction without seconds") << "2024-05-01T10:00.5Z" << "";
    }
    void instantsKeepMicroseconds()
    {
        QFETCH(QString, text);
        QFETCH(QString, written);
        const auto micros = parseIsoUtcMicros(text);
        // A failed QCOMPARE leaves the slot, so below this line the optional holds a value exactly
        // when the row expects text.
        QCOMPARE(micros.has_value(), !written.isEmpty());
        if (micros) {
            QCOMPARE(formatIsoUtcMicros(*micros), written);
        }
    }

    // Stores a and b, purges one key, then pushes seven entries with different fates. Each must
    // turn up in exactly one list of the reply: two accepted, one purged and four rejected.
    void pushRepliesNameEveryRecord()
    {
        LocalServiceFixture fixture;
        const auto account = fixture.registerPhoneAccount();
        fixture.post(QStringLiteral("/sync/push"),
                     recordsSyncApi({wireSyncApi(QStringLiteral("a"), QStringLiteral("2024-05-01T10:00:00.000500Z")),
                              wireSyncApi(QStringLiteral("b"), QStringLiteral("2024-05-01T10:00:00Z"))}),
                     account.token);
        // The purged key was never pushed. The purge must be remembered all the same, or the later
        // push of "gone" would be accepted.
        fixture.post(QStringLiteral("/sync/purge"),
                     recordsSyncApi({QJsonObject{{QStringLiteral("entity"), QStringLiteral("item")},
                                          {QStringLiteral("id"), QStringLiteral("gone")}}}),
                     account.token);

        // The key is removed afterwards because the helper would fill in default data for an empty
        // object.
        QJsonObject noData = wireSyncApi(QStringLiteral("d"), QStringLiteral("2024-05-01T10:00:00Z"));
        noData.remove(QStringLiteral("data"));
        const auto reply = fixture.post(
            QStringLiteral("/sync/push"),
            recordsSyncApi({wireSyncApi(QStringLiteral("a"), QStringLiteral("2024-05-01T10:00:00.000100Z")), // older by 400 µs
                     wireSyncApi(QStringLiteral("b"), QStringLiteral("2024-05-01T10:00:00Z")),        // same again
                     wireSyncApi(QStringLiteral("c"), QStringLiteral("2024-05-01T10:00:00Z"), false,
                          QStringLiteral("futureKind")), // unknown kinds are stored too
                     wireSyncApi(QStringLiteral("gone"), QStringLiteral("2030-01-01T00:00:00Z")), noData,
                     wireSyncApi(QStringLiteral("e"), QStringLiteral("2024-05-01T10:00:00")), // no zone
                     QJsonValue(7)}),
            account.token);
        // Bad entries do not fail the request; the verdicts stand in the lists, so the good
        // records in the same push are still stored.
        QCOMPARE(reply.status, 200);
        // b was pushed unchanged and is listed as accepted although there is nothing new to store,
        // so repeating a push whose reply was lost does no harm.
        QCOMPARE(reply.json[QStringLiteral("accepted")].toArray(),
                 QJsonArray({QStringLiteral("item:b"), QStringLiteral("futureKind:c")}));
        QCOMPARE(reply.json[QStringLiteral("purged")].toArray(), QJsonArray({QStringLiteral("item:gone")}));
        const QJsonArray rejected = reply.json[QStringLiteral("rejected")].toArray();
        // The key may be JSON null, which is how an entry that is not an object, such as the
        // number 7, is reported.
        const auto rejection = [](const QJsonValue& key, const char* reason) {
            return QJsonObject{{QStringLiteral("key"), key},
                               {QStringLiteral("permanent"), true},
                               {QStringLiteral("reason"), QLatin1String(reason)}};
        };
        // Record a depends on microseconds: the stored copy ends in .000500 and the pushed one in
        // .000100. Compared by milliseconds the two would tie, and a would be accepted like b.
        QCOMPARE(
            rejected,
            QJsonArray({rejection(QStringLiteral("item:a"), "stale"), rejection(QStringLiteral("item:d"), "invalid"),
                        rejection(QStringLiteral("item:e"), "invalid"), rejection(QJsonValue(), "invalid")}));
        QVERIFY(parseIsoUtcMicros(reply.json[QStringLiteral("serverTime")].toString()).has_value());
    }

    // Seven records take changes 1 to 7, and the second push of record 2 takes change 8. With
    // three to a page the pulls bring 1, 3, 4, then 5, 6, 7, then 2, then nothing. Record 2 shows
    // up once, at its latest change, and leaves a gap at its old place.
    void pullPagesInChangeOrder()
    {
        LocalServiceFixture fixture;
        fixture.service().settings().pullPageSize = 3;
        const auto account = fixture.registerPhoneAccount();
        QJsonArray pushed;
        for (int i = 1; i <= 7; ++i) {
            pushed.append(wireSyncApi(QString::number(i), QStringLiteral("2024-05-01T10:00:00Z")));
        }
        fixture.post(QStringLiteral("/sync/push"), recordsSyncApi(pushed), account.token);
        // Changing record 2 moves it behind the others.
        fixture.post(QStringLiteral("/sync/push"),
                     recordsSyncApi({wireSyncApi(QStringLiteral("2"), QStringLiteral("2024-05-02T10:00:00Z"))}), account.token);

        QStringList seen;
        // Starts as JSON null, so the first request sends "since": null, which must mean from the
        // beginning. Later rounds send back the cursor from the previous reply.
        QJsonValue cursor;
        QList<bool> more;
        // The fixed limit ends the loop even if hasMore never turns false; three pages with
        // records and one past the end are expected.
        for (int page = 0; page < 4; ++page) {
            const auto reply = fixture.post(QStringLiteral("/sync/pull"),
                                            QJsonObject{{QStringLiteral("since"), cursor}}, account.token);
            QCOMPARE(reply.status, 200);
            seen += keysOf(reply.json[QStringLiteral("records")].toArray());
            more.append(reply.json[QStringLiteral("hasMore")].toBool());
            QVERIFY(reply.json[QStringLiteral("serverTime")].isString());
            // True on the fourth round, once the third page has reported no more. The check must
            // come before cursor is overwritten, since it compares the new reply with the value
            // that was sent.
            if (page > 0 && !more[page - 1]) {
                // Past the end: nothing new, the cursor stays.
                QCOMPARE(reply.json[QStringLiteral("cursor")], cursor);
                break;
            }
            cursor = reply.json[QStringLiteral("cursor")];
        }
        QCOMPARE(seen, QStringList({"item:1", "item:3", "item:4", "item:5", "item:6", "item:7", "item:2"}));
        QCOMPARE(more, QList<bool>({true, true, false, false}));
        // The cursor counts changes, not records: seven first pushes and one update make 8.
        QCOMPARE(cursor.toInteger(), 8);

        // A fresh account starts with nothing and a null cursor.
        const auto other = fixture.registerPhoneAccount();
        // The body has no "since" at all, which must work like the null sent above.
        const auto empty = fixture.post(QStringLiteral("/sync/pull"), {}, other.token);
        QCOMPARE(empty.json[QStringLiteral("records")].toArray().size(), 0);
        QVERIFY(empty.json[QStringLiteral("cursor")].isNull());
    }

    // Both users hold the key item:x. If records were kept by key alone, Bob's push would be
    // judged stale against Ann's, and his purge would wipe her copy.
    void eachUserSeesOnlyTheirRecords()
    {
        LocalServiceFixture fixture;
        const auto ann = fixture.registerPhoneAccount();
        const auto bob = fixture.registerPhoneAccount();
        fixture.post(QStringLiteral("/sync/push"),
                     recordsSyncApi({wireSyncApi(QStringLiteral("x"), QStringLiteral("2024-05-02T00:00:00Z"))}), ann.token);
        // Bob's older copy of the same key is his own record, not a stale push against Ann's.
        const auto bobPush =
            fixture.post(QStringLiteral("/sync/push"),
                         recordsSyncApi({wireSyncApi(QStringLiteral("x"), QStringLiteral("2024-05-01T00:00:00Z"))}), bob.token);
        QCOMPARE(bobPush.json[QStringLiteral("accepted")].toArray(), QJsonArray({QStringLiteral("item:x")}));
        fixture.post(QStringLiteral("/sync/purge"),
                     recordsSyncApi({QJsonObject{{QStringLiteral("entity"), QStringLiteral("item")},
                                          {QStringLiteral("id"), QStringLiteral("x")}}}),
                     bob.token);

        const QJsonArray annRecords =
            fixture.post(QStringLiteral("/sync/pull"), {}, ann.token).json[QStringLiteral("records")].toArray();
        QCOMPARE(annRecords.size(), 1);
        QCOMPARE(annRecords[0][QStringLiteral("updatedAt")].toString(), QStringLiteral("2024-05-02T00:00:00.000Z"));
        // A live record leaves the "purged" key out altogether instead of sending it as false.
        QVERIFY(!annRecords[0].toObject().contains(QStringLiteral("purged")));
    }

    // Follows one key from a deleted record to a purged one, then tries to bring it back. A purge
    // leaves a marker that is pulled like any other record, and the marker outlives later pushes.
    void purgedKeysStayPurged()
    {
        LocalServiceFixture fixture;
        QDateTime now = QDateTime(QDate(2024, 6, 1), QTime(8, 0), Qt::UTC);
        // The service reads its time from this function, so the purge time and serverTime can be
        // compared exactly below.
        fixture.service().setClock([&now] { return now; });
        const auto account = fixture.registerPhoneAccount();
        // Pushed as deleted but with the helper's default data, so the pull further down can show
        // that purging empties the data.
        fixture.post(QStringLiteral("/sync/push"),
                     recordsSyncApi({wireSyncApi(QStringLiteral("a"), QStringLiteral("2024-05-01T00:00:00Z"), true)}), account.token);
        const auto purge = [&](const QJsonArray& list) {
            return fixture.post(QStringLiteral("/sync/purge"), recordsSyncApi(list), account.token);
        };
        const QJsonObject itemA{{QStringLiteral("entity"), QStringLiteral("item")},
                                {QStringLiteral("id"), QStringLiteral("a")}};
        // Four entries go in and two count: a stored key and one that was never pushed. The entry
        // without an entity and the bare number are passed over without failing the request. In
        // this reply "purged" is a number, while in a push reply it is a list of keys.
        const auto first = purge({itemA,
                                  QJsonObject{{QStringLiteral("entity"), QStringLiteral("routine")},
                                              {QStringLiteral("id"), QStringLiteral("never-pushed")}},
                                  QJsonObject{{QStringLiteral("id"), QStringLiteral("no-entity")}}, QJsonValue(3)});
        QCOMPARE(first.status, 200);
        QCOMPARE(first.json[QStringLiteral("purged")].toInt(), 2);
        QCOMPARE(purge({itemA}).json[QStringLiteral("purged")].toInt(), 0); // already purged: no new change

        const QJsonObject pulled = fixture.post(QStringLiteral("/sync/pull"), {}, account.token).json;
        const QJsonArray list = pulled[QStringLiteral("records")].toArray();
        // The key that was never pushed is pulled as well, so a device that still holds such a
        // record learns of the purge.
        QCOMPARE(keysOf(list), QStringList({"item:a", "routine:never-pushed"}));
        // The marker carries the time of the purge, 1 June 08:00, and not the pushed time of 1
        // May. It has both deleted and purged set, and its data is an empty object.
        const QJsonObject expected{{QStringLiteral("id"), QStringLiteral("a")},
                                   {QStringLiteral("entity"), QStringLiteral("item")},
                                   {QStringLiteral("data"), QJsonObject()},
                                   {QStringLiteral("updatedAt"), QStringLiteral("2024-06-01T08:00:00.000Z")},
                                   {QStringLiteral("deleted"), true},
                                   {QStringLiteral("purged"), true}};
        QCOMPARE(list[0].toObject(), expected);
        QCOMPARE(pulled[QStringLiteral("serverTime")].toString(), QStringLiteral("2024-06-01T08:00:00.000Z"));

        // Even a newer copy cannot bring a purged record back.
        const auto push =
            fixture.post(QStringLiteral("/sync/push"),
                         recordsSyncApi({wireSyncApi(QStringLiteral("a"), QStringLiteral("2030-01-01T00:00:00Z"))}), account.token);
        QCOMPARE(push.json[QStringLiteral("purged")].toArray(), QJsonArray({QStringLiteral("item:a")}));
        QCOMPARE(push.json[QStringLiteral("accepted")].toArray(), QJsonArray());
        // Pulling from the last cursor finds nothing, so the refused push did not count as a
        // change. Had it taken a number, item:a would be sent again here.
        QCOMPARE(
            fixture
                .post(QStringLiteral("/sync/pull"), since(pulled[QStringLiteral("cursor")].toInteger()), account.token)
                .json[QStringLiteral("records")]
                .toArray()
                .size(),
            0);
    }

    // a and b take changes 1 and 2 before the restart, so c must take 3 after it. If the count
    // began again at 1, c would lie behind the cursor 2 and a client that had already pulled would
    // never receive it. The token from before the restart is used again, so the login has to
    // survive too.
    void recordsAndSequenceSurviveARestart()
    {
        LocalServiceFixture fixture;
        const auto account = fixture.registerPhoneAccount();
        fixture.post(QStringLiteral("/sync/push"),
                     recordsSyncApi({wireSyncApi(QStringLiteral("a"), QStringLiteral("2024-05-01T00:00:00Z")),
                              wireSyncApi(QStringLiteral("b"), QStringLiteral("2024-05-01T00:00:00Z"))}),
                     account.token);
        QVERIFY(fixture.restart());
        fixture.post(QStringLiteral("/sync/push"),
                     recordsSyncApi({wireSyncApi(QStringLiteral("c"), QStringLiteral("2024-05-01T00:00:00Z"))}), account.token);
        const auto after = fixture.post(QStringLiteral("/sync/pull"), since(2), account.token);
        QCOMPARE(keysOf(after.json[QStringLiteral("records")].toArray()), QStringList({"item:c"}));
        QCOMPARE(after.json[QStringLiteral("cursor")].toInteger(), 3);
    }

    // Bodies are raw bytes because several of them are not valid JSON and could not be built as a
    // QJsonObject.
    void malformedRequestsAreRefused_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        QTest::addRow("not json") << "/sync/pull" << QByteArray("{oops") << 400 << "bad_request";
        QTest::addRow("json array") << "/sync/pull" << QByteArray("[]") << 400 << "bad_request";
        QTest::addRow("since as text") << "/sync/pull" << QByteArray(R"({"since":"5"})") << 400 << "bad_request";
        QTest::addRow("negative since") << "/sync/pull" << QByteArray(R"({"since":-1})") << 400 << "bad_request";
        QTest::addRow("push without list") << "/sync/push" << QByteArray(R"({"records":{}})") << 400 << "bad_request";
        QTest::addRow("push not json") << "/sync/push" << QByteArray("{oops") << 400 << "bad_request";
        QTest::addRow("push empty") << "/sync/push" << QByteArray() << 400 << "bad_request";
        // A "records" list inside an outer array must not be found; the top level has to be an
        // object.
        QTest::addRow("push json array") << "/sync/push" << QByteArray(R"([{"records":[]}])") << 400 << "bad_request";
        // The one record is complete, but the list and the outer object are never closed. The
        // whole push must be refused, even though a reader working record by record could already
        // have taken this one.
        QTest::addRow("push cut short")
            << "/sync/push"
            << QByteArray(R"({"records":[{"id":"a","entity":"item","data":{},"updatedAt":"2024-05-01T00:00:00Z"})")
            << 400 << "bad_request";
        QTest::addRow("purge without list") << "/sync/purge" << QByteArray("{}") << 400 << "bad_request";
        // Leaving the key out is a malformed request. The rows below send a value that is not
        // allowed and get invalid_days instead.
        QTest::addRow("days missing") << "/me/trash-settings" << QByteArray("{}") << 400 << "bad_request";
        QTest::addRow("days 45") << "/me/trash-settings" << QByteArray(R"({"autoCleanDays":45})") << 400
                                 << "invalid_days";
        QTest::addRow("days as text") << "/me/trash-settings" << QByteArray(R"({"autoCleanDays":"30"})") << 400
                                      << "invalid_days";
        // A conversion that drops the fraction would see 30, which is an allowed period.
        QTest::addRow("days 30.5") << "/me/trash-settings" << QByteArray(R"({"autoCleanDays":30.5})") << 400
                                   << "invalid_days";
        QTest::addRow("unknown path") << "/sync/nothing" << QByteArray("{}") << 404 << "not_found";
    }
    // Each row runs against a fresh service with a valid token, so the refusal comes from the path
    // or body and not from the login. Error replies share one shape: a code for programs, a text
    // that is not empty, and the server time.
    void malformedRequestsAreRefused()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, code);
        LocalServiceFixture fixture;
        const auto account = fixture.registerPhoneAccount();
        const auto reply = fixture.postRaw(path, body, account.token);
        QCOMPARE(reply.status, status);
        QCOMPARE(reply.json[QStringLiteral("code")].toString(), code);
        QVERIFY(!reply.json[QStringLiteral("error")].toString().isEmpty());
        QVERIFY(reply.json[QStringLiteral("serverTime")].isString());
    }

    void trashSettingsAcceptTheThreePeriodsAndNever()
    {
        LocalServiceFixture fixture;
        const auto account = fixture.registerPhoneAccount();
        // The last value is JSON null, which stands for never. It has to be sent explicitly, since
        // a body without the key is refused. All four go to one account in turn, so the change
        // back from a period to null is covered as well.
        for (const QJsonValue& days : {QJsonValue(30), QJsonValue(90), QJsonValue(365), QJsonValue()}) {
            const auto reply = fixture.post(QStringLiteral("/me/trash-settings"),
                                            QJsonObject{{QStringLiteral("autoCleanDays"), days}}, account.token);
            QCOMPARE(reply.status, 200);
            QCOMPARE(reply.json[QStringLiteral("autoCleanDays")], days);
        }
    }

    // Faults queue up per path, and each request to that path uses up one in the order they were
    // added: two 503 replies, one page that is not JSON, then the drops. When the queue is empty
    // the service answers normally again.
    void injectedFaultsPlayOncePerRequestInOrder()
    {
        LocalServiceFixture fixture;
        const auto account = fixture.registerPhoneAccount();
        fixture.service().injectFaults(QStringLiteral("/sync/pull"), 2, InjectedFault::reply(503));
        fixture.service().injectFaults(QStringLiteral("/sync/pull"), 1, InjectedFault::nonJson(200));
        // The client resends once by itself when a reused connection drops, so two drops are queued and the
        // rest cleared once the request failed.
        fixture.service().injectFaults(QStringLiteral("/sync/pull"), 2, InjectedFault::drop());

        // A push between the faults gets a normal answer and must leave the queue for pull
        // untouched; the next two pulls still meet both 503 replies.
        QCOMPARE(fixture.post(QStringLiteral("/sync/push"), recordsSyncApi({}), account.token).status, 200); // other path
        QCOMPARE(fixture.post(QStringLiteral("/sync/pull"), {}, account.token).status, 503);
        QCOMPARE(fixture.post(QStringLiteral("/sync/pull"), {}, account.token).status, 503);
        const auto nonJson = fixture.post(QStringLiteral("/sync/pull"), {}, account.token);
        QCOMPARE(nonJson.status, 200);
        QCOMPARE(nonJson.body, QByteArray("<html>oops</html>"));
        // Status 0 is how a request that got no HTTP reply shows up here.
        QCOMPARE(fixture.post(QStringLiteral("/sync/pull"), {}, account.token).status, 0);
        fixture.service().clearFaults();
        QCOMPARE(fixture.post(QStringLiteral("/sync/pull"), {}, account.token).status, 200);
        // Faulted requests are recorded too. Two 503 replies, one HTML page, one dropped pull and
        // one good one make five, and a resend by the client after the drop makes six, so the
        // count is a lower bound.
        QVERIFY(fixture.service().requests(QStringLiteral("/sync/pull")).size() >= 5);
        QCOMPARE(fixture.service().requests(QStringLiteral("/sync/pull")).first().authorization,
                 "Bearer " + account.token.toUtf8());
    }
};

// The generated .moc file is included after the class because it holds the meta-object code for a
// Q_OBJECT class defined in a .cpp file and needs the full definition.
PLINDO_TEST(TstSyncApi)
#include "tst_sync_api.moc"
