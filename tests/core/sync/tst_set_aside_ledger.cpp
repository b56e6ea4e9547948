#include "sync/set_aside_ledger.h"
#include "test_registry.h"

#include <QTest>

class TstSetAsideLedger : public QObject {
    Q_OBJECT
private slots:
    // The told keys are bounded in count and in bytes, the newest kept, and read back as written.
    void toldKeysAreBounded()
    {
        SetAsideLedger ledger;
        const QString longId(200, u'长');
        for (int i = 0; i < 1500; ++i)
            QVERIFY(ledger.noteSetAside(QStringLiteral("item:%1-").arg(i) + longId, i));
        const QString text = ledger.toText();
        QVERIFY2(text.toUtf8().size() <= SetAsideLedger::kTextBytes + 1024, qPrintable(QString::number(text.size())));
        const SetAsideLedger read = SetAsideLedger::fromText(text);
        QCOMPARE(read.toldKeys(), ledger.toldKeys());
        QVERIFY(read.toldKeys().size() < 1500);
        QCOMPARE(read.toldKeys().constLast(), QStringLiteral("item:1499-") + longId);

        SetAsideLedger small;
        for (int i = 0; i < 1500; ++i)
            small.noteSetAside(QStringLiteral("item:%1").arg(i), i);
        QCOMPARE(small.toldKeys().size(), SetAsideLedger::kToldKeys);
        QCOMPARE(small.toldKeys().constFirst(), QStringLiteral("item:500"));
    }

    // A key is told once; a pull gone back over records pulled before tells none of them, a record past that
    // point is news; a key forgotten (the record was taken) is told again.
    void eachKeyIsToldOnce()
    {
        SetAsideLedger ledger;
        QVERIFY(ledger.noteSetAside(QStringLiteral("item:a"), 10));
        QVERIFY(!ledger.noteSetAside(QStringLiteral("item:a"), 20));
        ledger.pulledAgainUpTo(100);
        QVERIFY(!ledger.noteSetAside(QStringLiteral("item:b"), 100));
        QVERIFY(ledger.noteSetAside(QStringLiteral("item:c"), 101));
        ledger.forget(QStringLiteral("item:a"));
        QVERIFY(ledger.noteSetAside(QStringLiteral("item:a"), 102));
        QCOMPARE(SetAsideLedger::fromText(ledger.toText()).toldKeys(),
                 (QStringList{QStringLiteral("item:b"), QStringLiteral("item:c"), QStringLiteral("item:a")}));
    }

    // Per kind, the earliest cursor and the least room the records waiting for a full list need.
    void waitingKeepsTheEarliestStartAndTheLeastNeed()
    {
        SetAsideLedger ledger;
        ledger.noteWaiting(SyncEntity::Routine, 40, true, 900);
        ledger.noteWaiting(SyncEntity::Routine, 30, true, 700);
        ledger.noteWaiting(SyncEntity::Routine, 50, false, 80);
        ledger.noteWaiting(SyncEntity::Item, std::nullopt, true, 300);
        ledger.noteWaiting(SyncEntity::Item, 5, true, 200);
        const SetAsideLedger read = SetAsideLedger::fromText(ledger.toText());
        const SetAsideLedger::Waiting routines = read.waiting().at(SyncEntity::Routine);
        QCOMPARE(routines.since, std::optional<qint64>(30));
        QCOMPARE(routines.newBytes, qsizetype(700));
        QCOMPARE(routines.growBytes, qsizetype(80));
        const SetAsideLedger::Waiting items = read.waiting().at(SyncEntity::Item);
        QCOMPARE(items.since, std::nullopt); // from the start
        QCOMPARE(items.newBytes, qsizetype(200));
        QCOMPARE(items.growBytes, qsizetype(-1));
        QVERIFY(SetAsideLedger::fromText(QStringLiteral("{not json")).isEmpty());
    }
};

PLINDO_TEST(TstSetAsideLedger)
#include "tst_set_aside_ledger.moc"
