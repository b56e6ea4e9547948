/*
 * Runs DeepLinkService through deliver and listen, with a fresh service in each test, and judges
 * it by what the callbacks have collected. A plain check straight after a call shows that nothing
 * arrived synchronously. The QTRY_ checks then run the event loop until the expected value appears
 * or the wait times out.
 */
#include "services/platform/deep_link_service.h"
#include "test_registry.h"

#include <QTest>

// The link stream: links wait for the subscription, arrive in order from the event loop, and the first
// subscription is the only one.
class TstDeepLinkService : public QObject {
    Q_OBJECT
private slots:
    void theLaunchLinkReachesTheLaterSubscription()
    {
        DeepLinkService links;
        links.deliver(QUrl(QStringLiteral("tavrel://checkin?code=ABCD2345")));
        // QUrl lower-cases the scheme as it parses, so this one is accepted like the first.
        links.deliver(QUrl(QStringLiteral("TAVREL://focus")));
        QList<QUrl> seen;
        links.listen([&](const QUrl& link) { seen << link; });
        QVERIFY(seen.isEmpty()); // not from inside listen
        QTRY_COMPARE(seen.size(), 2);
        QCOMPARE(seen.at(0).host(), QStringLiteral("checkin"));
        QCOMPARE(seen.at(0).query(), QStringLiteral("code=ABCD2345"));
        QCOMPARE(seen.at(1).host(), QStringLiteral("focus"));

        // A link handed over later by a second launch joins the same stream.
        links.deliver(QUrl(QStringLiteral("tavrel://shared?code=XYZW2345")));
        // No event loop turn has run since deliver, so the count is still 2 even with a subscriber
        // in place.
        QVERIFY(seen.size() == 2);
        QTRY_COMPARE(seen.size(), 3);
    }

    void aSecondListenKeepsTheFirstCallback()
    {
        DeepLinkService links;
        int first = 0;
        int second = 0;
        links.listen([&](const QUrl&) { ++first; });
        links.listen([&](const QUrl&) { ++second; });
        links.deliver(QUrl(QStringLiteral("tavrel://today")));
        links.deliver(QUrl(QStringLiteral("tavrel://schedule")));
        QTRY_COMPARE(first, 2);
        QCOMPARE(second, 0);
    }

    void foreignOrBrokenLinksAreDropped()
    {
        DeepLinkService links;
        QList<QUrl> seen;
        links.listen([&](const QUrl& link) { seen << link; });
        links.deliver(QUrl(QStringLiteral("https://example.com/checkin")));
        links.deliver(QUrl());
        // The valid link goes last as a marker: delivery keeps order, so once it is seen, a
        // foreign or empty link let through would already be in the list.
        links.deliver(QUrl(QStringLiteral("tavrel://moments")));
        QTRY_COMPARE(seen.size(), 1);
        QCOMPARE(seen.first().host(), QStringLiteral("moments"));
    }

    void anEmptyCallbackDoesNotSubscribe()
    {
        DeepLinkService links;
        // Were this to take the single subscription, the real callback below would be ignored and
        // count would stay 0.
        links.listen({});
        QVERIFY(!links.isListening());
        int count = 0;
        links.listen([&](const QUrl&) { ++count; });
        links.deliver(QUrl(QStringLiteral("tavrel://capture")));
        QTRY_COMPARE(count, 1);
    }
};

PLINDO_TEST(TstDeepLinkService)
#include "tst_deep_link_service.moc"
