#include "app/after_first_paint.h"
#include "test_registry.h"

#include <QTest>
#include <memory>

class TstAfterFirstPaint : public QObject {
    Q_OBJECT
private slots:
    void theJobWaitsForThePaintAndRunsOnce()
    {
        QWidget window;
        window.resize(240, 160);
        int runs = 0;
        AfterFirstPaint::run(&window, [&runs] { ++runs; });
        QTest::qWait(100);
        QCOMPARE(runs, 0); // not shown, so not painted

        window.show();
        // Well inside the fall-back delay: it was the paint that let the job go.
        QTRY_COMPARE_WITH_TIMEOUT(runs, 1, AfterFirstPaint::kLatestMs / 2);
        window.update();
        window.resize(300, 200);
        QTest::qWait(100);
        QCOMPARE(runs, 1);
    }

    // A window never painted still gets its job, late; a window gone first takes its job with it.
    void anUnpaintedWindowGetsItLateAndAGoneOneNever()
    {
        QWidget hidden;
        int hiddenRuns = 0;
        AfterFirstPaint::run(&hidden, [&hiddenRuns] { ++hiddenRuns; });
        int goneRuns = 0;
        {
            auto gone = std::make_unique<QWidget>();
            AfterFirstPaint::run(gone.get(), [&goneRuns] { ++goneRuns; });
            gone->show();
        }
        QTest::qWait(AfterFirstPaint::kLatestMs / 2);
        QCOMPARE(hiddenRuns, 0);
        QTRY_COMPARE_WITH_TIMEOUT(hiddenRuns, 1, AfterFirstPaint::kLatestMs);
        QCOMPARE(goneRuns, 0);
    }
};

PLINDO_TEST(TstAfterFirstPaint)
#include "tst_after_first_paint.moc"
