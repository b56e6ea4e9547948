#include "test_registry.h"
#include "utils/shared_optional.h"

#include <QString>
#include <QTest>
#include <QtConcurrent>

class TstSharedOptional : public QObject {
    Q_OBJECT
private slots:
    // Copies share one box, yet each stays its own value: a new value or a reset on one leaves the
    // others as they were.
    void copiesStayIndependentValues()
    {
        SharedOptional<QString> a = QStringLiteral("带上发票");
        SharedOptional<QString> b = a;
        const SharedOptional<QString> c = b;
        b = QStringLiteral("改了");
        a.reset();
        QVERIFY(!a);
        QCOMPARE(*b, QStringLiteral("改了"));
        QCOMPARE(*c, QStringLiteral("带上发票"));

        SharedOptional<QString> moved = std::move(b);
        QCOMPARE(*moved, QStringLiteral("改了"));
        moved = c;
        moved = moved; // self-assignment keeps the value
        QCOMPARE(moved.value_or(QString()), QStringLiteral("带上发票"));
    }

    // Equality agrees with std::optional's for every pairing of none, empty text and text.
    void equalsAsAPlainOptional()
    {
        const QList<std::optional<QString>> values{std::nullopt, QString(), QStringLiteral("a"), QStringLiteral("b")};
        for (const auto& x : values) {
            const SharedOptional<QString> boxed = x;
            QCOMPARE(boxed.has_value(), x.has_value());
            QCOMPARE(boxed.toOptional(), x);
            for (const auto& y : values) {
                const SharedOptional<QString> other = y;
                QCOMPARE(boxed == other, x == y);
                QCOMPARE(boxed == y, x == y);
                QCOMPARE(boxed != y, x != y);
                if (y)
                    QCOMPARE(boxed == *y, x == *y);
            }
            QCOMPARE(boxed == std::nullopt, !x);
        }
    }

    // Copies made and dropped on several threads at once release the shared box exactly once (the
    // sanitizer build reports a double free or a leak otherwise).
    void copiesAcrossThreads()
    {
        const SharedOptional<QString> shared = QStringLiteral("共享");
        QList<int> rounds(8);
        QtConcurrent::blockingMap(rounds, [&shared](int& seen) {
            for (int i = 0; i < 20'000; ++i) {
                SharedOptional<QString> copy = shared;
                SharedOptional<QString> again = copy;
                copy.reset();
                seen += again ? 1 : 0;
            }
        });
        for (int seen : std::as_const(rounds))
            QCOMPARE(seen, 20'000);
        QCOMPARE(*shared, QStringLiteral("共享"));
    }
};

PLINDO_TEST(TstSharedOptional)
#include "tst_shared_optional.moc"
