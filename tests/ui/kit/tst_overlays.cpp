/*
 * Drives modal overlays and snapping wheels with synthetic input and checks the size, focus and
 * result each one ends with. Tests of awaited overlays share one shape: start the task, find the
 * overlay among the window's descendants, act on it, then wait for the task and compare its
 * result. Starting the task must already have built the overlay, since it is looked up before any
 * waiting. The window is made afresh for each test and owns the overlays, so destroying it is also
 * one of the ways a dialog can end.
 */
#include "kit/controls/wheel_column.h"
#include "kit/controls/wheel_time_picker.h"
#include "kit/sheets/app_sheet.h"
#include "kit/sheets/confirm_dialog.h"
#include "test_registry.h"
#include "theme/motion.h"

#include <QApplication>
#include <QCoroTask>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

namespace {
// Content of a fixed height, as an editor would be.
QWidget* block(int height)
{
    // No parent here: the sheet that asked for the content takes it over. The minimum height is
    // what makes the sheet want to grow, up to its own limit.
    auto* w = new QWidget();
    w->setMinimumHeight(height);
    return w;
}

// Presses at the widget's centre, moves once by `dy` and releases at that same end point. Negative
// `dy` goes up, which raises a wheel's value. The events are sent, not posted, so the widget has
// handled all three when this returns.
void drag(QWidget* w, double dy)
{
    const QPointF start(w->width() / 2.0, w->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, start, w->mapToGlobal(start), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
    const QPointF end = start + QPointF(0, dy);
    // A move changes no button, hence NoButton, while the held left button stays in the pressed
    // set. The release below is the reverse: left is the button that changed and the set is
    // already empty.
    QMouseEvent move(QEvent::MouseMove, end, w->mapToGlobal(end), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, end, w->mapToGlobal(end), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(w, &release);
}

// Positive notches turn towards higher values: Qt counts 120 units a notch and gives a turn
// towards the user a negative y, so 2 notches send -240. Zero notches send an event with no
// movement.
void wheel(QWidget* w, int notches)
{
    const QPointF pos(w->width() / 2.0, w->height() / 2.0);
    QWheelEvent e(pos, w->mapToGlobal(pos), QPoint(), QPoint(0, -120 * notches), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(w, &e);
}
} // namespace

class TstOverlays : public QObject {
    Q_OBJECT
private:
    // Parent of every overlay opened here; resetting it deletes whatever is still open.
    std::unique_ptr<QWidget> m_window;

    // Searches all descendants and returns the first match, or null if there is none. It needs a
    // live `m_window`, and only one overlay of the type at a time if the answer is to be certain.
    template <class T> T* overlay() const { return m_window->findChild<T*>(); }

private slots:
    void init()
    {
        // Set before each test, so the switch to full motion in wheelSnapsWithAnimation does not
        // reach the tests after it.
        motion::setReduceMotion(true);
        m_window = std::make_unique<QWidget>();
        m_window->resize(1000, 900);
        m_window->show();
    }
    void cleanup() { m_window.reset(); }

    void confirmDialog_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("expected");
        QTest::addRow("confirm") << "confirm" << true;
        QTest::addRow("cancel") << "cancel" << false;
        QTest::addRow("tap outside") << "barrier" << false;
        QTest::addRow("escape") << "escape" << false;
        // The window goes while the dialog is still awaited; the task must still finish, with
        // false, rather than hang.
        QTest::addRow("window closes") << "window" << false;
    }
    // The way of closing is applied before waiting, so the wait only collects an answer already
    // given. In the "window" case `dialog` dangles after the reset and must not be touched again.
    void confirmDialog()
    {
        QFETCH(QString, how);
        QFETCH(bool, expected);
        auto task = showDangerConfirmDialog(m_window.get(), QStringLiteral("删除后可在回收站找回"),
                                            QStringLiteral("删除这条待办？"));
        auto* dialog = overlay<DangerConfirmDialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->confirmButton()->text(), QStringLiteral("删除"));
        QCOMPARE(dialog->cancelButton()->text(), QStringLiteral("取消"));
        // The dialog covers the whole window, which is why a click at (5, 5) lands on the barrier
        // and not on the centred panel.
        QVERIFY(dialog->geometry().contains(m_window->rect()));
        if (how == "confirm")
            dialog->confirmButton()->click();
        else if (how == "cancel")
            dialog->cancelButton()->click();
        else if (how == "barrier")
            QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5));
        else if (how == "escape")
            QTest::keyClick(dialog, Qt::Key_Escape);
        else
            m_window.reset();
        QCOMPARE(QCoro::waitFor(std::move(task)), expected);
    }

    void confirmLabelAndPanelClicks()
    {
        auto task = showDangerConfirmDialog(m_window.get(), QStringLiteral("不可恢复"), QStringLiteral("清空回收站？"),
                                            QStringLiteral("清空"));
        auto* dialog = overlay<DangerConfirmDialog>();
        QCOMPARE(dialog->confirmButton()->text(), QStringLiteral("清空"));
        // A press on the panel itself is not a tap on the barrier.
        QTest::mouseClick(dialog->panel(), Qt::LeftButton, {}, QPoint(10, 10));
        QVERIFY(!dialog->isFinished());
        dialog->confirmButton()->click();
        QVERIFY(QCoro::waitFor(std::move(task)));
    }

    // Expected width is the window's, at most 640; expected height is the content's, at most the
    // fraction of the window's height. So 900 * 0.8 cuts 2000 to 720, 1000 * 0.88 cuts it to 880,
    // and a content of 300 stays 300.
    void sheetSizeLimits_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<int>("contentHeight");
        QTest::addColumn<double>("fraction");
        QTest::addColumn<QSize>("sheet");
        QTest::addRow("tall content, default fraction") << QSize(1000, 900) << 2000 << 0.8 << QSize(640, 720);
        QTest::addRow("wide window") << QSize(2000, 900) << 300 << 0.8 << QSize(640, 300);
        QTest::addRow("narrow window") << QSize(500, 800) << 300 << 0.8 << QSize(500, 300);
        QTest::addRow("tall sheet") << QSize(1000, 1000) << 2000 << 0.88 << QSize(640, 880);
    }
    void sheetSizeLimits()
    {
        QFETCH(QSize, window);
        QFETCH(int, contentHeight);
        QFETCH(double, fraction);
        QFETCH(QSize, sheet);
        m_window->resize(window);
        auto task = showAppEditorSheet(
            m_window.get(), [contentHeight](AppSheet&) { return block(contentHeight); }, fraction);
        auto* s = overlay<AppSheet>();
        QVERIFY(s);
        QCOMPARE(s->panel()->size(), sheet);
        // QRect::bottom() is the last row inside the rectangle, so a panel flush with the window's
        // lower edge ends at height - 1.
        QCOMPARE(s->panel()->geometry().bottom(), window.height() - 1);
        // QRect::center() rounds down: in a window of 1000 a 640 panel spans 180 to 819, whose
        // centre is 499, one less than half the width.
        QCOMPARE(s->panel()->geometry().center().x(), window.width() / 2 - (window.width() % 2 == 0 ? 1 : 0));
        s->dismiss();
        QVERIFY(!QCoro::waitFor(std::move(task)).has_value());
    }

    void sheetFollowsWindowAndReturnsResult()
    {
        // Filled in by the content builder, which has to run before showAppEditorSheet returns for
        // the click below to work.
        QPushButton* save = nullptr;
        auto task = showAppEditorSheet(m_window.get(), [&save](AppSheet& sheet) {
            auto* w = block(2000);
            save = new QPushButton(QStringLiteral("保存"), w);
            // The sheet is the connection's context object, so the slot, which holds a reference
            // to the sheet, cannot run after the sheet is gone.
            QObject::connect(save, &QPushButton::clicked, &sheet,
                             [&sheet] { sheet.closeWith(QStringLiteral("已保存")); });
            return w;
        });
        auto* s = overlay<AppSheet>();
        m_window->resize(1000, 500);
        // The limit follows the new window height: 500 * 0.8 = 400, though the content asks for
        // 2000.
        QCOMPARE(s->panel()->height(), 400);
        save->click();
        const auto result = QCoro::waitFor(std::move(task));
        QVERIFY(result.has_value());
        QCOMPARE(result->toString(), QStringLiteral("已保存"));
    }

    // Closing a sheet gives the focus back to what had it, or to nothing, never to the next widget in the
    // chain (the window's pin handle stands last in it).
    void closingReturnsTheFocus_data()
    {
        QTest::addColumn<bool>("focusedBefore");
        QTest::addRow("opener had the focus") << true;
        QTest::addRow("nothing had the focus") << false;
    }
    void closingReturnsTheFocus()
    {
        QFETCH(bool, focusedBefore);
        auto* opener = new QPushButton(QStringLiteral("记录日子"), m_window.get());
        // Created after `opener`, so it comes later in the tab chain, where focus would land if it
        // simply moved on when the sheet's widgets go.
        auto* last = new QPushButton(QStringLiteral("窗口置顶"), m_window.get());
        opener->show();
        last->show();
        // Focus checks mean something only in an active window: hasFocus() is false for every
        // widget of an inactive one.
        QApplication::setActiveWindow(m_window.get());
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        // Activation may itself have focused a widget, so the second case clears it explicitly.
        if (focusedBefore)
            opener->setFocus();
        else if (QWidget* focused = QApplication::focusWidget())
            focused->clearFocus();
        auto task = showAppEditorSheet(m_window.get(), [](AppSheet&) {
            auto* w = block(300);
            auto* field = new QPushButton(QStringLiteral("保存"), w);
            field->setFocus();
            return w;
        });
        auto* s = overlay<AppSheet>();
        // Focus has to enter the sheet first, or the checks after closing would pass without
        // anything having been given back.
        QTRY_VERIFY(s->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == s);
        s->dismiss();
        (void)QCoro::waitFor(std::move(task));
        QVERIFY(!last->hasFocus());
        QCOMPARE(opener->hasFocus(), focusedBefore);
    }

    // A drag moves the wheel by rows and the release rounds to the nearest one: 5 + 2.4 = 7.4
    // gives 7, then 7 - 0.6 = 6.4 gives 6. Values wrap at 24: 0 - 1.2 rounds to -1, shown as 23,
    // and two notches on from 23 give 1.
    void wheelSnaps()
    {
        WheelColumn w(24);
        w.resize(80, 180);
        w.show();
        w.setValue(5);
        drag(&w, -2.4 * WheelColumn::kItemHeight); // up by 2.4 rows
        QCOMPARE(w.value(), 7);
        // With reduced motion the wheel rests exactly on the row at once, with no fraction left
        // over.
        QCOMPARE(w.position(), 7.0);
        drag(&w, 0.6 * WheelColumn::kItemHeight);
        QCOMPARE(w.value(), 6);
        w.setValue(0);
        drag(&w, 1.2 * WheelColumn::kItemHeight); // below 0 comes 23
        QCOMPARE(w.value(), 23);
        wheel(&w, 2);
        QCOMPARE(w.value(), 1);
        wheel(&w, -1);
        QCOMPARE(w.value(), 0);
    }

    void wheelSnapsWithAnimation()
    {
        motion::setReduceMotion(false);
        WheelColumn w(60);
        w.resize(80, 180);
        w.show();
        drag(&w, -3.3 * WheelColumn::kItemHeight);
        // Checked before any event loop runs, so the snap must start on release; QTRY_VERIFY then
        // lets it play out.
        QVERIFY(w.isSettling());
        QTRY_VERIFY(!w.isSettling());
        QCOMPARE(w.value(), 3);
        QCOMPARE(w.position(), 3.0);
    }

    void timePicker_data()
    {
        QTest::addColumn<int>("hourSteps");
        QTest::addColumn<int>("minuteSteps");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<QTime>("expected");
        QTest::addRow("confirm at once") << 0 << 0 << true << QTime(7, 5);
        QTest::addRow("to 23:59") << 16 << 54 << true << QTime(23, 59);
        // Each wheel wraps on its own: 7 - 8 = -1 becomes 23 and 5 - 6 = -1 becomes 59, with no
        // hour borrowed for the minutes.
        QTest::addRow("backwards round the wheel") << -8 << -6 << true << QTime(23, 59);
        // The invalid QTime only fills the column; a cancelled picker returns no value and the
        // time is not compared.
        QTest::addRow("turned then cancelled") << 3 << 3 << false << QTime();
    }
    void timePicker()
    {
        QFETCH(int, hourSteps);
        QFETCH(int, minuteSteps);
        QFETCH(bool, confirm);
        QFETCH(QTime, expected);
        auto task = showWheelTimePicker(m_window.get(), QTime(7, 5), QStringLiteral("提醒时间"));
        auto* picker = m_window->findChild<WheelTimePicker*>();
        QVERIFY(picker);
        QCOMPARE(picker->selection(), QTime(7, 5));
        wheel(picker->hourWheel(), hourSteps);
        wheel(picker->minuteWheel(), minuteSteps);
        (confirm ? picker->confirmButton() : picker->cancelButton())->click();
        const std::optional<QTime> result = QCoro::waitFor(std::move(task));
        QCOMPARE(result.has_value(), confirm);
        if (confirm)
            QCOMPARE(*result, expected);
    }

    // Measures the buttons under a short title, then requires the same sizes under a title that
    // must wrap in a narrower window.
    void longTitleWrapsButtonsKeepSize()
    {
        auto shortTask = showWheelTimePicker(m_window.get(), QTime(8, 0), QStringLiteral("开始"));
        auto* shortPicker = m_window->findChild<WheelTimePicker*>();
        // Lets pending layout work run, so the sizes read next are the final ones.
        QCoreApplication::processEvents();
        const QSize confirmSize = shortPicker->confirmButton()->size();
        const QSize cancelSize = shortPicker->cancelButton()->size();
        shortPicker->cancelButton()->click();
        QVERIFY(!QCoro::waitFor(std::move(shortTask)));
        // Carries out pending deletions, so the findChild below cannot return the first, closed
        // picker.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        m_window->resize(420, 900);
        const QString longTitle = QStringLiteral("打卡时段结束，这是一个特别特别长、长到一行放不下的标题");
        auto task = showWheelTimePicker(m_window.get(), QTime(8, 0), longTitle);
        auto* picker = m_window->findChild<WheelTimePicker*>();
        QCoreApplication::processEvents();
        QLabel* title = nullptr;
        // The title is found by its text, since the picker's content holds other labels too.
        for (QLabel* l : picker->findChildren<QLabel*>())
            if (l->text() == longTitle)
                title = l;
        QVERIFY(title);
        QVERIFY(title->wordWrap());
        QVERIFY(title->alignment() & Qt::AlignHCenter);
        QVERIFY(title->height() >= 2 * title->fontMetrics().height()); // two lines or more
        QCOMPARE(picker->confirmButton()->size(), confirmSize);
        QCOMPARE(picker->cancelButton()->size(), cancelSize);
        // The sheet grew with it: nothing of the content is cut off.
        QVERIFY(picker->height() >= picker->layout()->totalHeightForWidth(picker->width()));
        picker->cancelButton()->click();
        QVERIFY(!QCoro::waitFor(std::move(task)));
    }
};

// The moc file is included below because the Q_OBJECT class is defined in this source file rather
// than in a header.
PLINDO_TEST(TstOverlays)
#include "tst_overlays.moc"
