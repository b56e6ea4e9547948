/*
 * Table-driven Qt checks of the static functions on NotificationService, run without showing a
 * notification. Qt calls each slot ending in _data first, then runs the slot of the same name once
 * for each row, so the column names and types declared in one must match what QFETCH asks for in
 * the other. The id checks build on each other: a key hashes to an id, and that id with an index
 * forms the text that hashes to an occurrence id. The remaining tables cover the times a repeat
 * rule yields and how the raw fields of a click become an action, an id and a payload.
 */
#include "services/platform/notification_service.h"
#include "test_registry.h"

#include <QTest>

// The pure rules of the notification service: ids, occurrences and how clicks are read back.
class TstNotificationRules : public QObject {
    Q_OBJECT
private slots:
    void idFor_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("id");
        // Published 32-bit FNV-1a values with the top bit cleared (ASCII: one code unit per byte).
        QTest::addRow("a") << "a" << int(0xe40c292cu & 0x7fffffffu);
        // The mask matters here: 0xbf9cf968 has bit 31 set and would be negative as an int, while
        // the masked 0x3f9cf968 is 1067252072.
        QTest::addRow("foobar") << "foobar" << int(0xbf9cf968u & 0x7fffffffu);
        QTest::addRow("abc") << "abc" << 440920331;
        // The key is the id of "abc" from the row above, then "#1", so this number is also what
        // occurrenceId(440920331, 1) must return.
        QTest::addRow("occurrence text") << "440920331#1" << 1390492465;
        // Hashed over UTF-16 code units, not UTF-8 bytes; a surrogate pair counts as two units.
        QTest::addRow("chinese") << QStringLiteral("提醒") << 1832965415;
        QTest::addRow("surrogate pair") << QStringLiteral("😀") << 1261552824;
        // The bare start value has bit 31 set; the id must still fit in 31 bits.
        QTest::addRow("empty key") << "" << int(0x811C9DC5u & 0x7fffffffu);
    }
    void idFor()
    {
        QFETCH(QString, key);
        QFETCH(int, id);
        QCOMPARE(NotificationService::idFor(key), id);
        // Looks at the expected column, which by now equals the returned id, so a negative number
        // typed into the table fails too.
        QVERIFY(id >= 0);
    }

    void idsStayBelow2Pow31()
    {
        for (int i = 0; i < 2000; ++i) {
            const QString key = QStringLiteral("sd:%1:%2").arg(i * 7919).arg(i % 31);
            const int id = NotificationService::idFor(key);
            QVERIFY(id >= 0);
            QCOMPARE(NotificationService::idFor(key), id);
        }
        QCOMPARE(NotificationService::occurrenceId(440920331, 1), 1390492465);
        // The id of the text "<id>#<index>", whatever the sign and size of either number.
        for (const int id : {0, 7, 440920331, 0x7FFFFFFF, -1, -2147483647 - 1}) {
            // The smallest int is written as a subtraction because 2147483648 does not fit in an
            // int; negating it would give a wider type and the braced list would no longer have
            // one element type.
            for (const int index : {0, 1, 6, 10, -3, 0x7FFFFFFF, -2147483647 - 1}) {
                const QString key = QString::number(id) + u'#' + QString::number(index);
                QCOMPARE(NotificationService::occurrenceId(id, index), NotificationService::idFor(key));
            }
            const auto all = NotificationService::occurrenceIds(id);
            // Occurrence indexes start at 1 but the returned container starts at 0, so all[0]
            // belongs to index 1.
            for (int index = 1; index <= NotificationService::kOccurrenceIdCount; ++index)
                QCOMPARE(all[index - 1], NotificationService::occurrenceId(id, index));
        }
    }

    void occurrences_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("expected");
        QTest::addRow("daily, seconds dropped")
            << "2025-03-08T08:00:42" << int(RepeatKind::Daily)
            << QStringList{"2025-03-08T08:00", "2025-03-09T08:00", "2025-03-10T08:00", "2025-03-11T08:00",
                           "2025-03-12T08:00", "2025-03-13T08:00", "2025-03-14T08:00"};
        QTest::addRow("daily across month end")
            << "2025-02-26T21:30" << int(RepeatKind::Daily)
            << QStringList{"2025-02-26T21:30", "2025-02-27T21:30", "2025-02-28T21:30", "2025-03-01T21:30",
                           "2025-03-02T21:30", "2025-03-03T21:30", "2025-03-04T21:30"};
        QTest::addRow("weekly") << "2025-12-17T20:00" << int(RepeatKind::Weekly)
                                << QStringList{"2025-12-17T20:00", "2025-12-24T20:00", "2025-12-31T20:00",
                                               "2026-01-07T20:00"};
        QTest::addRow("monthly on the 31st skips short months")
            << "2025-01-31T09:00" << int(RepeatKind::Monthly)
            << QStringList{"2025-01-31T09:00", "2025-03-31T09:00", "2025-05-31T09:00"};
        // February has no 30th and is passed over without using up a place: the list still holds
        // three times, January, March and April.
        QTest::addRow("monthly on the 30th passes February")
            << "2025-01-30T07:15" << int(RepeatKind::Monthly)
            << QStringList{"2025-01-30T07:15", "2025-03-30T07:15", "2025-04-30T07:15"};
        QTest::addRow("once") << "2025-03-08T08:00:59" << int(RepeatKind::Once) << QStringList{"2025-03-08T08:00"};
    }
    void occurrences()
    {
        QFETCH(QString, first);
        QFETCH(int, kind);
        QFETCH(QStringList, expected);
        QStringList got;
        for (const DateTime& dt :
             NotificationService::upcomingOccurrences(*DateTime::parse(first), static_cast<RepeatKind>(kind)))
            got << dt.toQDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm")) + (dt.second() ? "!" : "");
        QCOMPARE(got, expected);
    }

    void normalize_data()
    {
        using OptText = std::optional<QString>;
        using OptId = std::optional<int>;
        QTest::addColumn<OptText>("payload");
        QTest::addColumn<OptText>("actionId");
        QTest::addColumn<OptId>("id");
        QTest::addColumn<bool>("platform");
        QTest::addColumn<OptText>("wantAction");
        QTest::addColumn<OptId>("wantId");
        QTest::addColumn<OptText>("wantPayload");
        const OptText none;
        // The encoded form is "act:", the action, a bar, the id, a bar, then the payload: here
        // "tomorrow", 123 and "item:a1".
        const QString press = "act:tomorrow|123|item:a1";
        QTest::addRow("button press") << OptText(press) << OptText(press) << OptId() << true << OptText("tomorrow")
                                      << OptId(123) << OptText("item:a1");
        // Only the first two bars separate; later ones belong to the payload, so "item:a|b|c" must
        // not be cut to "item:a".
        QTest::addRow("payload holding bars comes back whole")
            << OptText("act:done|7|item:a|b|c") << OptText("act:done|7|item:a|b|c") << OptId() << true
            << OptText("done") << OptId(7) << OptText("item:a|b|c");
        // The encoded text wins over the separate arguments: "seven" leaves the id empty instead
        // of falling back to the 4 passed in, and the payload "x" gives way to "item:a".
        QTest::addRow("unreadable id") << OptText("x") << OptText("act:done|seven|item:a") << OptId(4) << true
                                       << OptText("done") << OptId() << OptText("item:a");
        QTest::addRow("body click repeats the payload as action")
            << OptText("item:a1") << OptText("item:a1") << OptId() << true << none << OptId() << OptText("item:a1");
        QTest::addRow("too few parts") << OptText("act:done|1") << OptText("act:done|1") << OptId() << true << none
                                       << OptId() << OptText("act:done|1");
        // With no action id, the encoded text is still found in the payload and taken apart.
        QTest::addRow("payload only") << OptText("act:done|9|today") << none << OptId() << true << OptText("done")
                                      << OptId(9) << OptText("today");
        QTest::addRow("other platforms unchanged")
            << OptText(press) << OptText(press) << OptId(5) << false << OptText(press) << OptId(5) << OptText(press);
        QTest::addRow("nothing at all") << none << none << OptId() << true << none << OptId() << none;
    }
    void normalize()
    {
        using OptText = std::optional<QString>;
        using OptId = std::optional<int>;
        QFETCH(OptText, payload);
        QFETCH(OptText, actionId);
        QFETCH(OptId, id);
        QFETCH(bool, platform);
        QFETCH(OptText, wantAction);
        QFETCH(OptId, wantId);
        QFETCH(OptText, wantPayload);
        const NotificationResponse r = NotificationService::normalizeResponse(payload, actionId, id, platform);
        // These compare optionals, so a missing value and an empty string count as different
        // results.
        QCOMPARE(r.actionId, wantAction);
        QCOMPARE(r.notificationId, wantId);
        QCOMPARE(r.payload, wantPayload);
    }
};

PLINDO_TEST(TstNotificationRules)
#include "tst_notification_rules.moc"
