/*
 * Checks that a scrolling list makes its rows in batches, as the reader nears the end or while a
 * shown viewport isn't yet full. ListRig hands growAsRead a callback that appends ten rows, and
 * the tests count the rows after moving, showing or resizing the area. Layout and growth run
 * through posted events, so settle() must come before each count that follows such a change.
 */
#include "kit/pages/grow_as_read.h"
#include "test_registry.h"

#include <QApplication>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

void settle()
{
    // Several passes, because handling one event can post further ones: a new batch changes the
    // layout, which changes the bar's range.
    for (int i = 0; i < 4; ++i)
        QCoreApplication::processEvents();
}

// A list of 100 rows, 40 px each, made 10 at a time.
struct ListRig {
    QScrollArea area;
    QVBoxLayout* column = nullptr;
    QList<QPushButton*> rows;
    static constexpr int kTotal = 100;

    explicit ListRig(int height, bool shown = true, bool filled = true)
    {
        area.setWidgetResizable(true);
        auto* content = new QWidget;
        column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        column->addStretch(1);
        area.setWidget(content);
        area.resize(300, height);
        growAsRead(&area, Qt::Vertical, 100, [this] {
            // Returning false tells growAsRead that nothing was added, here because all 100 rows
            // exist.
            if (rows.size() >= kTotal)
                return false;
            append();
            return true;
        });
        if (filled)
            append();
        if (shown) {
            area.show();
            // A widget gains keyboard focus only in the active window, and the focus case relies
            // on that.
            QApplication::setActiveWindow(&area);
        }
        settle();
    }

    void append()
    {
        for (int i = 0; i < 10; ++i) {
            auto* row = new QPushButton(QString::number(rows.size()));
            row->setFixedHeight(40);
            // Inserted before the trailing stretch, which has to stay last to keep the rows
            // together at the top.
            column->insertWidget(column->count() - 1, row);
            row->show();
            rows.append(row);
        }
    }
    QScrollBar* bar() { return area.verticalScrollBar(); }
};

} // namespace

class TstGrowAsRead : public QObject {
    Q_OBJECT
private slots:
    // Only the reader's own moves near the end grow the list; the value moved from outside (as a rebuild's
    // layout moves it) does not.
    void growsOnTheReadersMovesNearTheEnd_data()
    {
        QTest::addColumn<QString>("move");
        QTest::addColumn<int>("made");
        QTest::addRow("value set at the end") << "set" << 10;
        QTest::addRow("wheel at the end") << "wheel" << 20;
        QTest::addRow("page down at the end") << "pageDown" << 20;
        QTest::addRow("bar dragged to the end") << "drag" << 20;
        QTest::addRow("focus on the last row") << "focus" << 20;
        QTest::addRow("one step from the top") << "step" << 10;
    }
    void growsOnTheReadersMovesNearTheEnd()
    {
        QFETCH(QString, move);
        QFETCH(int, made);
        ListRig rig(200);
        QCOMPARE(rig.rows.size(), 10);
        // Ten rows make 400 px in an area 200 high, so the top lies further from the end than the
        // 100 given to growAsRead, and the single step must add nothing.
        QVERIFY(rig.bar()->maximum() > 100);
        // The wheel and page-down cases start with the bar already at its end, so they must grow
        // the list although the value can't move any further.
        if (move == QStringLiteral("set") || move == QStringLiteral("wheel") || move == QStringLiteral("pageDown"))
            rig.bar()->setValue(rig.bar()->maximum());
        if (move == QStringLiteral("wheel")) {
            QWheelEvent wheel(QPointF(10, 10), rig.area.viewport()->mapToGlobal(QPointF(10, 10)), QPoint(),
                              QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(rig.area.viewport(), &wheel);
        } else if (move == QStringLiteral("pageDown")) {
            QTest::keyClick(&rig.area, Qt::Key_PageDown);
        } else if (move == QStringLiteral("drag")) {
            // Unlike setValue, this triggers a slider action, as a drag by the user does.
            rig.bar()->setSliderPosition(rig.bar()->maximum());
        } else if (move == QStringLiteral("focus")) {
            QPushButton* last = rig.rows.last();
            last->setFocus();
            QVERIFY(last->hasFocus());
        } else if (move == QStringLiteral("step")) {
            rig.bar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        }
        settle();
        QCOMPARE(rig.rows.size(), made);
    }

    // A window taller than the rows gets batches until it overflows, and no more; a hidden list waits, and a
    // list filled as it first shows adds nothing once it overflows (its bar's range lags behind its layout).
    void fillsAShownViewportOnce()
    {
        ListRig tall(1000);
        // Batches add 400 px each: 400 and 800 leave the 1000 px area unfilled, 1200 overflows it,
        // so it stops at 30 rows.
        QCOMPARE(tall.rows.size(), 30);
        QVERIFY(tall.bar()->maximum() > 0);

        ListRig hidden(1000, false);
        QCOMPARE(hidden.rows.size(), 10);
        hidden.area.show();
        settle();
        QCOMPARE(hidden.rows.size(), 30);
        // The 1200 px of rows no longer fill 1500, so one more batch brings them to 1600.
        hidden.area.resize(300, 1500);
        settle();
        QCOMPARE(hidden.rows.size(), 40);

        ListRig late(200, false, false);
        late.area.show();
        // Appended after showing but before any event is handled, so the rows exist while the
        // bar's range is still out of date.
        late.append();
        settle();
        QCOMPARE(late.rows.size(), 10);
    }
};

PLINDO_TEST(TstGrowAsRead)
#include "tst_grow_as_read.moc"
