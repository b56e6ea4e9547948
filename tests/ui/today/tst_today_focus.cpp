/*
 * Runs the Today tab together with a focus timer and checks how they act on each other: the
 * timer's card and finish bar, the focus entries in an item's menu, the target, and the question
 * asked when the target is completed mid-focus. The rig gives timer and screen the same manual
 * tick source and moves it in step with the fixture's clock, so minutes pass without real waiting.
 * Tests act through the tiles' own menu actions, call settle() so that pending work reaches the
 * widgets, and then read the timer, the tiles or the list of reported sessions.
 */
#include "../items/items_fixture.h"
#include "fakes/manual_timer_source.h"
#include "focus/focus_timer_bar.h"
#include "focus/focus_timer_card.h"
#include "kit/sheets/choice_dialog.h"
#include "kit/sheets/item_actions_menu.h"
#include "models/focus_finish.h"
#include "state/focus_timer_state.h"
#include "test_registry.h"
#include "today/today_screen.h"
#include "today/today_task_tile.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

// The Today tab with the focus timer, both on hand-moved timers and the fixture's clock.
struct TodayFocusRig : ItemsFixture {
    // Must stand before timer, which takes its address: members are built in this order and
    // destroyed in reverse, so the tick source outlives the timer.
    ManualTimerSource ticks;
    FocusTimerState timer{*storage, &ticks};
    QList<FocusSessionReport> sessions;
    TodayScreen* today = nullptr;

    TodayFocusRig() : ItemsFixture(QSize(600, 900))
    {
        // The fixture brings a screen of its own. Hidden, it leaves the window to the Today tab
        // that is laid out below.
        screen->hide();
        // The report is taken by value, so it lives in the coroutine's frame. The body has no
        // suspension point and a QCoro task starts at once, so the report is in sessions by the
        // time the call returns.
        timer.onSessionFinished = [this](FocusSessionReport report) -> QCoro::Task<void> {
            sessions.append(report);
            co_return;
        };
        (void)QCoro::waitFor(timer.load(QStringLiteral("local")));
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        today = new TodayScreen(state.get(), &timer, &ticks, window.get());
        layout->addWidget(today);
        today->show();
        today->rebuild();
        settle();
    }
    ~TodayFocusRig()
    {
        // The screen is a child of window and holds pointers to timer and ticks. Members of this
        // struct are destroyed before those of its base, so without this reset the screen would
        // outlive both.
        window.reset();
        timer.dispose();
    }

    // An item scheduled for today 18:00.
    Item addToday(const QString& title)
    {
        NewItemFields fields;
        fields.scheduledAt = at(3, 10, 18, 0);
        return add(title, fields);
    }

    // Lets secs seconds pass one at a time. The clock moves before the tick, so whoever handles
    // the tick already reads the new time. Widgets settle once at the end, not after every second.
    void run(int secs)
    {
        for (int i = 0; i < secs; ++i) {
            clock.advanceSecs(1);
            ticks.advance(std::chrono::seconds(1));
        }
        settle();
    }

    // Searches today's list alone, not the overdue or done rows. The first match wins when titles
    // repeat, and the result is null when there is none.
    TodayTaskTile* tile(const QString& title) const
    {
        for (TodayTaskTile* tile : today->todayTiles())
            if (tile->item().title == title)
                return tile;
        return nullptr;
    }

    // Asks the tile for its menu on each call, so the labels follow the timer's present state. A
    // missing tile gives an empty list, so checking that an entry is absent means something only
    // beside a check that finds another entry.
    QStringList menuLabels(const QString& title) const
    {
        QStringList out;
        if (TodayTaskTile* found = tile(title))
            for (const ItemAction& action : found->menu()->actions())
                out.append(action.label);
        return out;
    }

    // Runs an entry's action without opening the menu, and returns false when the tile or the
    // label is missing. It returns right after onTap, so the loop does not read on in a menu whose
    // tile the action may have replaced.
    bool choose(const QString& title, const QString& label) const
    {
        if (TodayTaskTile* found = tile(title))
            for (const ItemAction& action : found->menu()->actions())
                if (action.label == label) {
                    action.onTap();
                    return true;
                }
        return false;
    }

    static QStringList labels(QWidget* within)
    {
        QStringList out;
        for (QLabel* label : within->findChildren<QLabel*>())
            out.append(label->text());
        return out;
    }
};

bool has(const QStringList& list, const QString& entry)
{
    return list.contains(entry);
}

} // namespace

class TodayFocusTest final : public QObject {
    Q_OBJECT

private slots:
    // The card stands under the banners; the screen installs its handler and removes it only while it holds it.
    void cardAndPhaseHandler()
    {
        TodayFocusRig f;
        QVERIFY(f.today->focusCard());
        QVERIFY(f.today->focusCard()->isVisible());
        QVERIFY(f.timer.onPhaseFinished);

        // A countdown that runs out in the foreground shows its bar on the Today tab.
        f.timer.updateConfig(f.timer.config().copyWith({.countdownMinutes = 1}));
        f.timer.setMode(FocusMode::countdown);
        f.timer.start();
        // The countdown is one minute, so 61 ticks carry it one second past its end.
        f.run(61);
        QTRY_VERIFY(f.bar());
        QVERIFY2(f.barText().contains(QStringLiteral("倒计时")), qPrintable(f.barText()));

        bool other = false;
        f.timer.onPhaseFinished = [&other](const FocusFinish&) { other = true; };
        delete f.today;
        f.settle();
        QVERIFY(f.timer.onPhaseFinished); // another's handler stays
        f.today = new TodayScreen(f.state.get(), &f.timer, &f.ticks, f.window.get());
        delete f.today;
        f.today = nullptr;
        QVERIFY(!f.timer.onPhaseFinished);
    }

    // An item target that is done goes at the next rebuild while idle, and stays while its focus runs.
    void targetClearedWhenDoneWhileIdle()
    {
        TodayFocusRig f;
        const Item a = f.addToday(QStringLiteral("写周报"));
        const Item b = f.addToday(QStringLiteral("回邮件"));
        f.settle();
        f.timer.setFocusItem(a.id, a.title);
        await(f.state->setStatus(a.id, ItemStatus::done));
        f.settle();
        QVERIFY(!f.timer.target());

        // The second half starts the timer before completing the item. The same status change that
        // cleared the idle target above must now leave it alone.
        f.timer.setFocusItem(b.id, b.title);
        f.timer.start();
        f.run(5);
        await(f.state->setStatus(b.id, ItemStatus::done));
        f.settle();
        QVERIFY(f.timer.target());
        QCOMPARE(f.timer.itemId(), b.id);
    }

    // The item menu's focus entries follow the timer; each does what its name says.
    void focusEntries()
    {
        TodayFocusRig f;
        f.addToday(QStringLiteral("写周报"));
        f.addToday(QStringLiteral("回邮件"));
        f.settle();
        QVERIFY(has(f.menuLabels(QStringLiteral("写周报")), QStringLiteral("开始专注这件事")));
        QVERIFY(!has(f.menuLabels(QStringLiteral("写周报")), QStringLiteral("取消专注目标")));
        QVERIFY(f.choose(QStringLiteral("写周报"), QStringLiteral("开始专注这件事")));
        f.settle();
        QVERIFY(f.timer.running());
        QCOMPARE(f.timer.target()->title, QStringLiteral("写周报"));
        QVERIFY(f.today->focusCard()->expanded());

        // Filtering on 专注 keeps just the focus entries, so comparing the whole list also proves
        // that the start and switch entries are gone from the item in focus.
        QCOMPARE(f.menuLabels(QStringLiteral("写周报")).filter(QStringLiteral("专注")),
                 QStringList{QStringLiteral("取消专注目标")});
        QVERIFY(has(f.menuLabels(QStringLiteral("回邮件")), QStringLiteral("改为专注这件事")));
        QVERIFY(f.choose(QStringLiteral("回邮件"), QStringLiteral("改为专注这件事")));
        f.settle();
        QCOMPARE(f.timer.target()->title, QStringLiteral("回邮件"));
        QVERIFY(f.timer.running());
        QVERIFY(f.choose(QStringLiteral("回邮件"), QStringLiteral("取消专注目标")));
        QVERIFY(!f.timer.target());

        // In a break "开始专注这件事" skips it and starts the focus.
        f.timer.pause();
        // With the target cancelled, the timer is put back to the start of a focus. 25 * 60 ticks
        // then run that focus out, which lands it in the short break.
        f.timer.reset();
        f.timer.start();
        f.run(25 * 60);
        QCOMPARE(f.timer.phase(), FocusPhase::shortBreak);
        // The break is paused first, so the entry has to do two things to pass: leave the break
        // and set the timer running.
        f.timer.pause();
        f.settle();
        QVERIFY(f.choose(QStringLiteral("写周报"), QStringLiteral("开始专注这件事")));
        QCOMPARE(f.timer.phase(), FocusPhase::focus);
        QVERIFY(f.timer.running());
    }

    void finishOnComplete_data()
    {
        QTest::addColumn<int>("secs");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("recorded"); // -1: the timer goes on
        // Text and answer are plain literals, which QTest stores in the QString columns as UTF-8.
        QTest::addRow("under a minute, go on") << 30 << "结束这次专注？还不到 1 分钟，这次不会记进统计。" << "继续计时" << -1;
        QTest::addRow("12 minutes, finish") << 12 * 60 << "结束这次专注，按实际时长记下（已专注 12 分钟）？"
                                            << "结束并记下" << 12;
    }
    // Completing the target during its focus asks whether to end the focus.
    void finishOnComplete()
    {
        QFETCH(int, secs);
        QFETCH(QString, text);
        QFETCH(QString, answer);
        QFETCH(int, recorded);
        TodayFocusRig f;
        const Item a = f.addToday(QStringLiteral("写周报"));
        f.settle();
        QVERIFY(f.choose(QStringLiteral("写周报"), QStringLiteral("开始专注这件事")));
        f.run(secs);
        (void)f.today->_completeItem(a);
        // The completion is not awaited above, because the dialog it raises is answered further
        // down by this same test. QTRY_VERIFY runs the event loop until the dialog is up.
        QTRY_VERIFY(f.overlay<ChoiceDialog>());
        auto* dialog = f.overlay<ChoiceDialog>();
        const QStringList texts = f.labels(dialog);
        QVERIFY(texts.contains(QStringLiteral("「写周报」做完了")));
        QVERIFY2(texts.contains(text), qPrintable(texts.join('|')));
        QStringList order;
        for (QPushButton* button : dialog->buttons())
            order.append(button->text());
        QCOMPARE(order, (QStringList{"继续计时", "结束并记下"}));
        dialog->button(answer)->click();
        f.settle();
        QTRY_VERIFY(!f.overlay<ChoiceDialog>());
        // The item is done whichever button was pressed: the answer decides about the timer, not
        // about the completion.
        QCOMPARE(f.state->itemById(a.id)->status, ItemStatus::done);
        if (recorded < 0) {
            QVERIFY(f.timer.running());
            QVERIFY(f.sessions.isEmpty());
        } else {
            // 12 * 60 ticks make exactly 12 minutes, and that elapsed time is reported, not the
            // planned length of the focus.
            QTRY_COMPARE(f.sessions.size(), 1);
            QCOMPARE(f.sessions.first().minutes, recorded);
            QVERIFY(!f.timer.running());
            QTRY_VERIFY(f.bar());
        }
    }
};

PLINDO_TEST(TodayFocusTest)

#include "tst_today_focus.moc"
