/*
 * Checks where a link or a notification payload leads, and how long a recorded back press stays in
 * force. Link text goes through AppLink::parse, which splits host and parameters, and then through
 * LinkRoute::of, which picks the destination and fills in fields such as joinCode or day. Payloads
 * skip the parsing step and go straight to NotificationRoute::of. The tables state the routing
 * rules, one row per rule, and the test slots share no state.
 */
#include "test_registry.h"
#include "utils/app_link.h"
#include "utils/back_exit_guard.h"

#include <QTest>

Q_DECLARE_METATYPE(LinkDestination)
Q_DECLARE_METATYPE(NotificationDestination)

class TstAppLink : public QObject {
    Q_OBJECT
private slots:
    void parsesHostAndParameters()
    {
        const AppLink link =
            AppLink::parse(QStringLiteral("tavrel://CheckIn?code=ab%20cd&Code=x&code=second&e=%E4%BB%8A"));
        // The host is lowered while parameter names are not: CheckIn matches checkin, but code and
        // Code stay apart.
        QCOMPARE(link.host, QStringLiteral("checkin"));
        QCOMPARE(link.value(u"code"), QStringLiteral("ab cd")); // the first one, decoded
        QCOMPARE(link.value(u"Code"), QStringLiteral("x"));     // names keep their case
        QCOMPARE(link.value(u"e"), QStringLiteral("今"));
        QCOMPARE(link.value(u"missing"), QString());
    }

    void routes_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<LinkDestination>("destination");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");

        using D = LinkDestination;
        QTest::addRow("checkin code trimmed and upper")
            << "tavrel://checkin?code=%20abcd2345%20" << D::checkin << "joinCode"
            << "ABCD2345";
        // %20%20 trims to nothing, and the code is then absent, not empty. The link still leads to
        // checkin.
        QTest::addRow("checkin blank code") << "tavrel://checkin?code=%20%20" << D::checkin << "joinCode"
                                            << "<none>";
        QTest::addRow("shared code") << "tavrel://shared?code=wxyz2345&list=L1" << D::shared << "joinCode"
                                     << "WXYZ2345";
        QTest::addRow("shared list") << "tavrel://shared?list=L1" << D::shared << "listId"
                                     << "L1";
        QTest::addRow("focus action") << "tavrel://focus?action=start" << D::focus << "action"
                                      << "start";
        QTest::addRow("schedule day time") << "tavrel://schedule?day=2025-03-07T10:00" << D::schedule << "day"
                                           << "2025-03-07";
        QTest::addRow("schedule date only") << "tavrel://schedule?day=2025-03-07" << D::schedule << "day"
                                            << "2025-03-07";
        QTest::addRow("schedule not a date") << "tavrel://schedule?day=tomorrow" << D::schedule << "day"
                                             << "<none>";
        // February 2025 ends on the 28th, so the 30th gives no day, while the destination stays
        // schedule.
        QTest::addRow("schedule impossible date") << "tavrel://schedule?day=2025-02-30" << D::schedule << "day"
                                                  << "<none>";
        QTest::addRow("schedule no day") << "tavrel://schedule" << D::schedule << "day"
                                         << "<none>";
        QTest::addRow("capture") << "tavrel://capture?x=1" << D::capture << "action"
                                 << "";
        QTest::addRow("moments day") << "tavrel://moments?day=sd-1" << D::moments << "specialDayId"
                                     << "sd-1";
        QTest::addRow("inspiration note") << "tavrel://inspiration?note=n1" << D::inspiration << "noteId"
                                          << "n1";
        QTest::addRow("inspiration new") << "tavrel://inspiration?action=new" << D::inspiration << "action"
                                         << "new";
        QTest::addRow("other host item") << "tavrel://today?item=i1&action=done" << D::today << "itemId"
                                         << "i1";
        // A host without a destination of its own falls to today, and its parameters are still
        // read.
        QTest::addRow("unknown host routine") << "tavrel://widget?routine=r1" << D::today << "routineId"
                                              << "r1";
        QTest::addRow("host case") << "tavrel://SCHEDULE?day=2025-03-07" << D::schedule << "day"
                                   << "2025-03-07";
        // Parameters are split before they are decoded. Decoding first would turn %26 into a real
        // & and cut the item id down to a/b.
        QTest::addRow("percent-escaped value") << "tavrel://today?item=a%2Fb%26c" << D::today << "itemId"
                                               << "a/b&c";
        QTest::addRow("broken escape kept") << "tavrel://today?item=%zz" << D::today << "itemId"
                                            << "%zz";
        // Without the two slashes checkin is not a host, so nothing is routed and even a valid
        // code is left out.
        QTest::addRow("no host") << "tavrel:checkin?code=abcd2345" << D::none << "joinCode"
                                 << "<none>";
        QTest::addRow("empty host") << "tavrel://?item=i1" << D::none << "itemId"
                                    << "";
        QTest::addRow("empty text") << "" << D::none << "action"
                                    << "";
        QTest::addRow("garbage") << "%%%:://??&&==" << D::none << "action"
                                 << "";
        // Routing goes by host and does not compare the scheme.
        QTest::addRow("another scheme still routes") << "https://moments?day=x" << D::moments << "specialDayId"
                                                     << "x";
    }
    void routes()
    {
        QFETCH(QString, link);
        QFETCH(LinkDestination, destination);
        QFETCH(QString, field);
        QFETCH(QString, expected);
        const LinkRoute route = LinkRoute::of(AppLink::parse(link));
        QCOMPARE(route.destination, destination);
        QString actual;
        // One column serves members of different types, so each is turned into text here. A new
        // field name in the table needs its own branch: an unmatched name leaves actual empty,
        // which would agree with a row that expects empty text.
        if (field == u"joinCode")
            actual = route.joinCode.value_or(QStringLiteral("<none>"));
        else if (field == u"day")
            actual = route.day ? route.day->toString(Qt::ISODate) : QStringLiteral("<none>");
        else if (field == u"listId")
            actual = route.listId;
        else if (field == u"action")
            actual = route.action;
        else if (field == u"specialDayId")
            actual = route.specialDayId;
        else if (field == u"noteId")
            actual = route.noteId;
        else if (field == u"itemId")
            actual = route.itemId;
        else if (field == u"routineId")
            actual = route.routineId;
        QCOMPARE(actual, expected);
    }

    void longAndOddLinksNeverFail()
    {
        const QString huge = QStringLiteral("tavrel://today?item=") + QString(200000, u'x');
        QCOMPARE(LinkRoute::of(AppLink::parse(huge)).itemId.size(), 200000);
        // The repeated text ends in &, so an empty last parameter has to be tolerated too.
        const QString manyParams = QStringLiteral("tavrel://shared?") + QStringLiteral("a=1&").repeated(20000);
        QCOMPARE(LinkRoute::of(AppLink::parse(manyParams)).destination, LinkDestination::shared);
        // Text that is no link at all leads nowhere.
        const QStringList odd{QStringLiteral("tavrel://a b?item=x"), QStringLiteral("tavrel://\x01\x02?item=x"),
                              QString(QChar(0xD800)) + QStringLiteral("://x?item=x")};
        for (const QString& text : odd)
            QCOMPARE(LinkRoute::of(AppLink::parse(text)).destination, LinkDestination::none);
    }

    // A payload is a bare word or a prefix with an id. Text outside the known forms, such as focus
    // or checkin:x, opens today without an id, while an empty payload gives none.
    void notificationPayloads_data()
    {
        QTest::addColumn<QString>("payload");
        QTest::addColumn<NotificationDestination>("destination");
        QTest::addColumn<QString>("id");
        using D = NotificationDestination;
        QTest::addRow("checkin") << "checkin" << D::checkin << "";
        QTest::addRow("plan") << "plan:p1" << D::plan << "p1";
        QTest::addRow("special day") << "specialday:s1" << D::specialDay << "s1";
        QTest::addRow("item") << "item:i1" << D::today << "i1";
        QTest::addRow("today") << "today" << D::today << "";
        QTest::addRow("focus") << "focus" << D::today << "";
        QTest::addRow("checkin with suffix is not a check-in") << "checkin:x" << D::today << "";
        QTest::addRow("empty item id") << "item:" << D::today << "";
        QTest::addRow("empty") << "" << D::none << "";
    }
    void notificationPayloads()
    {
        QFETCH(QString, payload);
        QFETCH(NotificationDestination, destination);
        QFETCH(QString, id);
        const NotificationRoute route = NotificationRoute::of(payload);
        QCOMPARE(route.destination, destination);
        QCOMPARE(route.id, id);
        // A missing payload is treated like an empty one; this check does not depend on the row.
        QCOMPARE(NotificationRoute::of(std::nullopt).destination, NotificationDestination::none);
    }

    void backExitGuardWindow()
    {
        qint64 now = 1000;
        // The guard reads now by reference, so changing the variable moves time without waiting.
        // It is declared before the guard so that it outlives it.
        BackExitGuard guard([&now] { return now; });
        QVERIFY(!guard.armed());
        guard.recordPress();
        // The end of the window still counts: pressed at 1000, the guard is armed at 1000 +
        // kWindowMs and no longer at 1001 + kWindowMs.
        now += BackExitGuard::kWindowMs;
        QVERIFY(guard.armed());
        now += 1;
        QVERIFY(!guard.armed());
        guard.recordPress();
        // The clock has not moved since the press, so only disarm() can have ended this window.
        guard.disarm();
        QVERIFY(!guard.armed());
    }
};

// The Q_OBJECT class is declared in a .cpp file, so the moc output has to be included after it;
// its meta-object code needs the class definition in view.
PLINDO_TEST(TstAppLink)
#include "tst_app_link.moc"
