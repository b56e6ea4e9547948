/*
 * Checks how sync records are read from JSON, written back as wire text and keyed. QTest runs the
 * private slots of the class; a slot with a matching _data slot runs once for each row that the
 * _data slot adds, and fetches the columns by name. Most cases go through SyncRecord::fromJson or
 * toJson and compare the result with literal text, so a change to the wire format shows up here.
 * The slots share no state, so they do not depend on each other's order.
 */
#include "fake_clock.h"
#include "models/item.h"
#include "sync/sync_record.h"
#include "test_registry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

namespace {

// Malformed text or a top-level value that is not an object yields an empty object here, not a
// failure. A typo in a test's JSON therefore surfaces later, as a missing member.
QJsonObject parse(const QByteArray& json)
{
    return QJsonDocument::fromJson(json).object();
}

} // namespace

class TstSyncRecord : public QObject {
    Q_OBJECT
private slots:
    void entityNamesRoundTrip()
    {
        // The order matters: the loop casts each index to SyncEntity, so "item" must be value 0
        // and "routineCheckin" value 7. Reordering the enumerators or inserting one in the middle
        // breaks this test.
        const QStringList names = {"item",        "routine",      "specialDay", "lifeGoal",
                                   "inspiration", "focusSession", "wishPlan",   "routineCheckin"};
        for (int i = 0; i < names.size(); ++i) {
            QCOMPARE(syncEntityName(static_cast<SyncEntity>(i)), names[i]);
            QCOMPARE(syncEntityFromName(names[i]), static_cast<SyncEntity>(i));
        }
        QCOMPARE(syncEntityName(SyncEntity::Unknown), QStringLiteral("unknown"));
        QCOMPARE(syncEntityFromName(u"Item"), SyncEntity::Unknown); // exact match only
        QCOMPARE(syncEntityFromName(u"futureKind"), SyncEntity::Unknown);
    }

    // Rows expected to be unreadable leave out the last arguments, since reading() returns before
    // it looks at those columns.
    void reading_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<int>("entity");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<bool>("purged");
        const auto row = [](const char* name, const char* json, bool readable, SyncEntity entity = SyncEntity::Unknown,
                            const char* key = "", bool deleted = false, bool purged = false) {
            // addRow takes a printf-style format, so the row name is passed as an argument to "%s"
            // and not as the format itself. The entity travels as an int, a type QTest can already
            // store and print.
            QTest::addRow("%s", name) << QByteArray(json) << readable << static_cast<int>(entity)
                                      << QString::fromUtf8(key) << deleted << purged;
        };
        row("known kind", R"({"id":"a","entity":"item","data":{},"updatedAt":"2024-05-01T10:00:00Z","deleted":true})",
            true, SyncEntity::Item, "item:a", true);
        // The entity reads as Unknown, yet the key is built from the name on the wire. Two
        // unrecognised kinds with the same id thus keep different keys, while a record with a
        // missing or null entity falls back to "unknown:a".
        row("unknown kind keeps its name",
            R"({"id":"a","entity":"futureKind","data":{},"updatedAt":"2024-05-01T10:00:00Z"})", true,
            SyncEntity::Unknown, "futureKind:a");
        row("no entity", R"({"id":"a","data":{},"updatedAt":"2024-05-01T10:00:00Z"})", true, SyncEntity::Unknown,
            "unknown:a");
        row("null entity", R"({"id":"a","entity":null,"data":{},"updatedAt":"2024-05-01T10:00:00Z"})", true,
            SyncEntity::Unknown, "unknown:a");
        row("check-in key",
            R"({"id":"2024-05-01|r1","entity":"routineCheckin","data":{},"updatedAt":"2024-05-01T10:00:00Z"})", true,
            SyncEntity::RoutineCheckin, "routineCheckin:2024-05-01|r1");
        // A null deleted counts as false, but a deleted of the wrong type makes the whole record
        // unreadable, as the "deleted as text" row shows.
        row("deleted null", R"({"id":"a","entity":"item","data":{},"updatedAt":"2024-05-01T10:00:00Z","deleted":null})",
            true, SyncEntity::Item, "item:a", false);
        row("purged true", R"({"id":"a","entity":"item","data":{},"updatedAt":"2024-05-01T10:00:00Z","purged":true})",
            true, SyncEntity::Item, "item:a", false, true);
        // Unlike deleted, a purged of the wrong type does not reject the record; it just reads as
        // false.
        row("purged as text",
            R"({"id":"a","entity":"item","data":{},"updatedAt":"2024-05-01T10:00:00Z","purged":"true"})", true,
            SyncEntity::Item, "item:a", false, false);
        row("deleted as text",
            R"({"id":"a","entity":"item","data":{},"updatedAt":"2024-05-01T10:00:00Z","deleted":"true"})", false);
        row("numeric id", R"({"id":7,"entity":"item","data":{},"updatedAt":"2024-05-01T10:00:00Z"})", false);
        row("no id", R"({"entity":"item","data":{},"updatedAt":"2024-05-01T10:00:00Z"})", false);
        row("data a list", R"({"id":"a","entity":"item","data":[],"updatedAt":"2024-05-01T10:00:00Z"})", false);
        row("no data", R"({"id":"a","entity":"item","updatedAt":"2024-05-01T10:00:00Z"})", false);
        row("updatedAt not a date", R"({"id":"a","entity":"item","data":{},"updatedAt":"yesterday"})", false);
        row("updatedAt a number", R"({"id":"a","entity":"item","data":{},"updatedAt":1714557600000})", false);
    }
    void reading()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, readable);
        QFETCH(int, entity);
        QFETCH(QString, key);
        QFETCH(bool, deleted);
        QFETCH(bool, purged);
        QString error;
        const auto record = SyncRecord::fromJson(parse(json), &error);
        QCOMPARE(record.has_value(), readable);
        // A rejected record must come with an error text. The return also keeps the checks below
        // from dereferencing an empty optional.
        if (!record) {
            QVERIFY(!error.isEmpty());
            return;
        }
        QCOMPARE(static_cast<int>(record->entity()), entity);
        QCOMPARE(record->key(), key);
        QCOMPARE(record->deleted(), deleted);
        QCOMPARE(record->purged(), purged);
    }

    // Compares raw bytes because parsing the output into a QJsonObject would lose the member
    // order: it keeps its keys sorted. The input has purged but no deleted; the output drops the
    // first and writes the second as false. The time gains its milliseconds.
    void wireFormHasFiveMembersInOrder()
    {
        const auto pulled = SyncRecord::fromJson(parse(
            R"({"id":"a","entity":"futureKind","data":{"n":1},"updatedAt":"2024-05-01T10:00:00Z","purged":true})"));
        QVERIFY(pulled);
        QCOMPARE(pulled->toJson(),
                 QByteArray(R"({"id":"a","entity":"futureKind","data":{"n":1},"updatedAt":"2024-05-01T10:00:00.000Z",)"
                            R"("deleted":false})"));
    }

    void localTimesTravelAsUtc_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("wire");
        // The tests run in Asia/Shanghai (UTC+8).
        QTest::addRow("18:00 local") << "2024-05-01T18:00:00"
                                     << "2024-05-01T10:00:00.000Z";
        // Six fractional digits survive when the microseconds are not zero; the next row shows
        // that a shorter fraction, .5, is padded to three digits, .500.
        QTest::addRow("microseconds kept") << "2024-05-01T18:00:00.000123"
                                           << "2024-05-01T10:00:00.000123Z";
        QTest::addRow("utc stays") << "2024-05-01T10:00:00.5Z"
                                   << "2024-05-01T10:00:00.500Z";
    }
    void localTimesTravelAsUtc()
    {
        QFETCH(QString, stored);
        QFETCH(QString, wire);
        // Dereferenced unchecked, so each stored value in the rows must be one that
        // DateTime::parse accepts.
        const DateTime updatedAt = *DateTime::parse(stored);
        const SyncRecord record(QStringLiteral("a"), SyncEntity::Item, {}, updatedAt, false);
        QCOMPARE(parse(record.toJson()).value(QStringLiteral("updatedAt")).toString(), wire);
        // And back: the instant survives the trip.
        QCOMPARE(SyncRecord::fromJson(parse(record.toJson()))->updatedAt(), updatedAt);
    }

    void softDeletedItemCarriesItsDeletedAt()
    {
        // This time equals the item's updatedAt and is what the deletedAt check below expects as
        // 18:00:00.000.
        const FakeClock clock(FakeClock::at(2024, 5, 1, 18));
        auto item =
            *Item::fromJson(QJsonObject{{QStringLiteral("id"), QStringLiteral("i1")},
                                        {QStringLiteral("title"), QStringLiteral("买菜 \"两斤\"")},
                                        {QStringLiteral("futureField"), QJsonArray{1, 2}},
                                        {QStringLiteral("createdAt"), QStringLiteral("2024-05-01T09:00:00.000")},
                                        {QStringLiteral("updatedAt"), QStringLiteral("2024-05-01T18:00:00.000")}});
        item.deletedAt = clockNow();

        const SyncRecord record = syncRecordOf(SyncEntity::Item, item);
        const QJsonObject wire = parse(record.toJson());
        QCOMPARE(wire.value(QStringLiteral("id")).toString(), QStringLiteral("i1"));
        QCOMPARE(wire.value(QStringLiteral("entity")).toString(), QStringLiteral("item"));
        QCOMPARE(wire.value(QStringLiteral("deleted")), QJsonValue(true));
        // The record's updatedAt is converted to UTC, 18:00 becoming 10:00Z, while the times
        // inside data stay local, as the deletedAt check below shows.
        QCOMPARE(wire.value(QStringLiteral("updatedAt")).toString(), QStringLiteral("2024-05-01T10:00:00.000Z"));
        // The record's own JSON form travels unchanged, unknown members included.
        QCOMPARE(wire.value(QStringLiteral("data")).toObject(), item.toJson());
        QCOMPARE(wire.value(QStringLiteral("data")).toObject().value(QStringLiteral("deletedAt")).toString(),
                 QStringLiteral("2024-05-01T18:00:00.000"));
        QCOMPARE(wire.value(QStringLiteral("data")).toObject().value(QStringLiteral("futureField")),
                 QJsonArray({1, 2}));
        QVERIFY(!wire.contains(QStringLiteral("purged")));

        // The deleted flag follows from deletedAt alone: with it cleared, the same item gives a
        // record that is not deleted.
        item.deletedAt.reset();
        QVERIFY(!syncRecordOf(SyncEntity::Item, item).deleted());
    }

    void keysSplitAtTheFirstColon_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("entity");
        QTest::addColumn<QString>("id");
        QTest::addRow("item") << "item:3f0c"
                              << "item"
                              << "3f0c";
        QTest::addRow("check-in") << "routineCheckin:2024-05-01|r1"
                                  << "routineCheckin"
                                  << "2024-05-01|r1";
        // Only the first colon separates, so "a:b:c" gives "a" and "b:c". An id may contain
        // colons, an entity name may not.
        QTest::addRow("colon in id") << "a:b:c"
                                     << "a"
                                     << "b:c";
        QTest::addRow("no colon") << "bad"
                                  << ""
                                  << "";
    }
    void keysSplitAtTheFirstColon()
    {
        QFETCH(QString, key);
        QFETCH(QString, entity);
        QFETCH(QString, id);
        const auto parts = splitRecordKey(key);
        // An empty entity column marks a key that must not split, such as "bad", so no separate
        // flag column is needed.
        QCOMPARE(parts.has_value(), !entity.isEmpty());
        if (parts) {
            QCOMPARE(parts->first, entity);
            QCOMPARE(parts->second, id);
        }
    }
};

PLINDO_TEST(TstSyncRecord)
#include "tst_sync_record.moc"
