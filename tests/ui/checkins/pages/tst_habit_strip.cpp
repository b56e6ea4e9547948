#include "checkins/habit_strip.h"
#include "test_registry.h"
#include "theme/theme_controller.h"

#include <QImage>
#include <QTest>

class TstHabitStrip : public QObject {
    Q_OBJECT
private slots:
    // Each state's look, read back from the drawn row: six cells of 20 px, 8 high.
    void drawsEachStateItsWay()
    {
        using S = HabitDayState;
        const QColor goal(0xE5, 0x39, 0x35);
        HabitStrip strip({S::done, S::late, S::missed, S::rest, S::notStarted, S::todayPending}, goal);
        strip.resize(120, HabitStrip::kDefaultHeight);
        QCOMPARE(strip.height(), 8);
        QImage image(strip.size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        strip.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
        const auto at = [&image](int x, int y) { return QColor::fromRgba(image.pixel(x, y)); };
        const QColor neutral = currentTheme().scheme.surfaceContainerHighest;

        QCOMPARE(at(10, 4).rgb(), goal.rgb());
        QCOMPARE(at(10, 4).alpha(), 255);
        QVERIFY(qAbs(at(30, 4).alpha() - 115) <= 2);
        QCOMPARE(at(50, 4).rgb(), neutral.rgb());
        QVERIFY(qAbs(at(70, 4).alpha() - 153) <= 2); // the rest bar, 60 %
        QCOMPARE(at(70, 0).alpha(), 0);              // which is only 40 % of the height
        QCOMPARE(at(70, 7).alpha(), 0);
        QCOMPARE(at(90, 4).alpha(), 0);
        QCOMPARE(at(110, 4).alpha(), 0); // today still open: outlined only
        QVERIFY(at(110, 0).alpha() > 60 || at(110, 1).alpha() > 60);
        // Cells keep 1 px apart: the column between done and late is empty.
        QCOMPARE(at(20, 4).alpha(), 0);
    }
};

PLINDO_TEST(TstHabitStrip)
#include "tst_habit_strip.moc"
