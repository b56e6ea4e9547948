#include "test_registry.h"
#include "utils/shared_string_list.h"

#include <QTest>
#include <QtConcurrent>

class TstSharedStringList : public QObject {
    Q_OBJECT
private slots:
    // An empty list, however it was made, holds no box and reads as an empty QStringList.
    void emptyHoldsNothing()
    {
        const QList<SharedStringList> empties{SharedStringList(), SharedStringList(QStringList()),
                                              SharedStringList(QStringList{}), SharedStringList{}};
        for (const SharedStringList& empty : empties) {
            QVERIFY(empty.isEmpty());
            QCOMPARE(empty.size(), 0);
            QCOMPARE(empty, QStringList());
            QCOMPARE(empty, SharedStringList());
            QVERIFY(empty.begin() == empty.end());
            QVERIFY(!empty.contains(QString()));
        }
        static_assert(sizeof(SharedStringList) == sizeof(void*));
    }

    // Copies share one box, yet each stays its own value: appending to or replacing one leaves the
    // others as they were.
    void copiesStayIndependentValues()
    {
        SharedStringList a{QStringLiteral("工作"), QStringLiteral("健康")};
        SharedStringList b = a;
        const SharedStringList c = b;
        QVERIFY(&b.list() == &c.list());
        b.append(QStringLiteral("家里"));
        a = QStringList();
        QVERIFY(a.isEmpty());
        QCOMPARE(b, (QStringList{QStringLiteral("工作"), QStringLiteral("健康"), QStringLiteral("家里")}));
        QCOMPARE(c, (QStringList{QStringLiteral("工作"), QStringLiteral("健康")}));

        SharedStringList grown;
        grown.append(QString());
        QCOMPARE(grown.size(), 1);
        QVERIFY(grown.at(0).isNull());
        grown = c;
        grown = grown; // self-assignment keeps the value
        QCOMPARE(grown[1], QStringLiteral("健康"));
        QCOMPARE(grown.join(u' '), QStringLiteral("工作 健康"));
        QVERIFY(grown.contains(QStringLiteral("工作")) && !grown.contains(QStringLiteral("工")));
    }

    // Equality agrees with QStringList's for every pairing, whichever side holds the plain list.
    void equalsAsAPlainList()
    {
        const QList<QStringList> values{
            {}, {QString()}, {QStringLiteral("a")}, {QStringLiteral("b")}, {QStringLiteral("a"), QStringLiteral("b")}};
        for (const QStringList& x : values) {
            const SharedStringList boxed = x;
            QCOMPARE(boxed.list(), x);
            for (const QStringList& y : values) {
                const SharedStringList other = y;
                QCOMPARE(boxed == other, x == y);
                QCOMPARE(boxed == y, x == y);
                QCOMPARE(y == boxed, x == y);
                QCOMPARE(boxed != y, x != y);
            }
        }
    }

    // Copies made and dropped on several threads at once release the shared box exactly once (the
    // sanitizer build reports a double free or a leak otherwise).
    void copiesAcrossThreads()
    {
        const SharedStringList shared{QStringLiteral("共享")};
        QList<int> rounds(8);
        QtConcurrent::blockingMap(rounds, [&shared](int& seen) {
            for (int i = 0; i < 20'000; ++i) {
                SharedStringList copy = shared;
                SharedStringList again = copy;
                copy = {};
                seen += again.size();
            }
        });
        for (int seen : std::as_const(rounds))
            QCOMPARE(seen, 20'000);
        QCOMPARE(shared, QStringList{QStringLiteral("共享")});
    }
};

PLINDO_TEST(TstSharedStringList)
#include "tst_shared_string_list.moc"
