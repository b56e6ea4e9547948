/*
 * Drives the focus timer card through the timer of a FocusUiRig, whose clock moves only when told,
 * and checks what the folded bar and the open panel show and what their controls do to the timer.
 * A test usually brings the timer to a state, places a card with placeCard and lets queued events
 * run with settle before it looks. The timer holds the state and the card follows it, so the same
 * result must appear whether a change comes from the card or from elsewhere. Questions the card
 * asks open as overlays, which the tests find through the rig and answer by clicking.
 */
#include "app/app_navigator.h"
#include "focus/clock_text.h"
#include "focus/focus_dial.h"
#include "focus/focus_format.h"
#include "focus/focus_timer_bar.h"
#include "focus/focus_timer_card.h"
#include "focus/focus_timer_panel.h"
#include "focus_ui_rig.h"
#include "kit/controls/app_tag.h"
#include "kit/sheets/choice_dialog.h"
#include "kit/sheets/confirm_dialog.h"
#include "test_registry.h"

#include <QToolButton>

namespace {

// A null widget gives an empty list, so a lookup that found nothing ends in a failed check and not
// in a crash.
QStringList labelTexts(QWidget* within)
{
    QStringList out;
    if (within)
        for (QLabel* label : within->findChildren<QLabel*>())
            out.append(label->text());
    return out;
}

// A card in the root's page, as the Today tab holds it.
FocusTimerCard* placeCard(FocusUiRig& r)
{
    // The navigator's first page is the parent and so owns the card; a test need not delete it
    // unless it has to go earlier.
    auto* card = new FocusTimerCard(&r.timer, r.root->navigator()->first());
    card->resize(420, 640);
    // The card has to be shown, because isVisible() on its parts is false while a parent is
    // hidden.
    card->show();
    settle();
    return card;
}

// Brings the timer to the state spelled out by keywords, such as "pomodoro running target". The
// mode has to come first in the string, since it is matched with startsWith, while the other words
// may stand anywhere. "pomodoro" has no branch because it is the mode the timer starts in.
void reachFocusTimerCard(FocusUiRig& r, const QString& state)
{
    const FocusTarget target(FocusTargetKind::item, QStringLiteral("i1"), QStringLiteral("写周报"));
    if (state.contains(u"target"))
        r.timer.setFocusTarget(target);
    if (state.startsWith(u"countdown"))
        r.timer.setMode(FocusMode::countdown);
    if (state.startsWith(u"stopwatch"))
        r.timer.setMode(FocusMode::stopwatch);
    if (state.contains(u"running") || state.contains(u"paused") || state.contains(u"break")) {
        r.timer.start();
        // 61 seconds make the clocks in barPerState: 25:00 becomes 23:59, 30:00 becomes 28:59 and
        // a stopwatch shows 01:01. A break needs the full 25 minutes of focus, after which the
        // short break starts by itself with 05:00 left.
        r.run(state.contains(u"break") ? 25 * 60 : 61);
    }
    if (state.contains(u"paused"))
        r.timer.pause();
    // "idle break" also contains "break", so the break is already running here. Pausing and
    // resetting takes it back to its start without leaving the break phase.
    if (state.contains(u"idle break"))
        r.timer.pause(), r.timer.reset();
    settle();
}

} // namespace

class FocusTimerCardTest final : public QObject {
    Q_OBJECT

private slots:
    void texts()
    {
        // The two numbers are set explicitly, so the expected texts don't depend on the
        // configuration's defaults.
        FocusConfig config;
        config.roundLength = 4;
        config.longBreakMinutes = 15;
        QCOMPARE(FocusTimerCard::roundText(config, 0), QStringLiteral("4 个番茄一轮，做完第 4 个休息 15 分钟"));
        // Three of four are done, so 4 - 3 = 1 is left before the long break.
        QCOMPARE(FocusTimerCard::roundText(config, 3), QStringLiteral("今天第 3 个 · 再做 1 个就到长休息"));
        QCOMPARE(FocusTimerCard::roundText(config, 4), QStringLiteral("今天第 4 个 · 这一轮做完了，休息 15 分钟"));
        QCOMPARE(FocusTimerCard::roundText(config, 6), QStringLiteral("今天第 6 个 · 这一轮做完了，休息 15 分钟"));
        QCOMPARE(FocusTimerCard::modeHint(FocusMode::countdown, config), QStringLiteral("到点提醒，不带休息和轮次"));
        QCOMPARE(FocusTimerCard::modeHint(FocusMode::stopwatch, config),
                 QStringLiteral("不限时长，按实际时长记；满 3 小时会提醒你"));
        QVERIFY(FocusTimerCard::modeHint(FocusMode::pomodoro, config).isEmpty());
        // The configured minutes join the fixed presets in sorted order and without duplicates: 30
        // is already there and adds nothing, 100 goes to the end and 20 lands between 15 and 30.
        QCOMPARE(FocusTimerCard::_presetMinutes(30), (QList<int>{15, 30, 45, 60, 90}));
        QCOMPARE(FocusTimerCard::_presetMinutes(100), (QList<int>{15, 30, 45, 60, 90, 100}));
        QCOMPARE(FocusTimerCard::_presetMinutes(20), (QList<int>{15, 20, 30, 45, 60, 90}));
    }

    void barPerState_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("tooltip");
        // True only in the idle rows that have neither a target nor a break.
        QTest::addColumn<bool>("chip");
        QTest::addColumn<QString>("clock"); // empty: hidden
        QTest::addRow("idle pomodoro") << "pomodoro" << "专注番茄钟 · 25 分钟" << "开始专注" << true << "";
        QTest::addRow("idle pomodoro target") << "pomodoro target" << "专注 · 写周报" << "开始专注" << false << "";
        QTest::addRow("idle countdown") << "countdown" << "倒计时 · 30 分钟" << "开始计时" << true << "";
        QTest::addRow("idle stopwatch") << "stopwatch" << "正计时 · 不限时长" << "开始计时" << true << "";
        QTest::addRow("idle stopwatch target") << "stopwatch target" << "正计时 · 写周报" << "开始计时" << false << "";
        QTest::addRow("running pomodoro") << "pomodoro running" << "专注中" << "暂停" << false << "23:59";
        QTest::addRow("running target") << "pomodoro running target" << "专注中 · 写周报" << "暂停" << false
                                        << "23:59";
        QTest::addRow("running countdown") << "countdown running" << "倒计时中" << "暂停" << false << "28:59";
        QTest::addRow("running stopwatch") << "stopwatch running" << "正计时中" << "暂停" << false << "01:01";
        QTest::addRow("paused pomodoro") << "pomodoro paused" << "已暂停 · 专注" << "继续" << false << "23:59";
        QTest::addRow("paused countdown") << "countdown paused" << "已暂停 · 倒计时" << "继续" << false << "28:59";
        // With a target the paused label names the target and drops the mode, unlike the two
        // paused rows above.
        QTest::addRow("paused target") << "stopwatch paused target" << "已暂停 · 写周报" << "继续" << false
                                       << "01:01";
        QTest::addRow("running break") << "pomodoro break" << "短休息中" << "暂停" << false << "05:00";
        QTest::addRow("idle break") << "pomodoro idle break" << "短休息 · 5 分钟" << "开始短休息" << false << "";
    }
    // The folded bar's label, start tooltip, chip and clock in each mode and state.
    void barPerState()
    {
        QFETCH(QString, state);
        QFETCH(QString, label);
        QFETCH(QString, tooltip);
        QFETCH(bool, chip);
        QFETCH(QString, clock);
        FocusUiRig r;
        // The state is reached before the card exists, so the card has to read everything from the
        // timer when it is built and can't rely on change signals.
        reachFocusTimerCard(r, state);
        FocusTimerCard* card = placeCard(r);
        QVERIFY(!card->expanded()); // created anew: folded, even while running
        FocusTimerBar* bar = card->bar();
        QCOMPARE(bar->labelText(), label);
        QCOMPARE(bar->startButton()->toolTip(), tooltip);
        QCOMPARE(bar->chip()->isVisible(), chip);
        QCOMPARE(bar->clock()->isVisible(), !clock.isEmpty());
        if (!clock.isEmpty())
            QCOMPARE(bar->clock()->text(), clock);
        // The progress is tied to running, while the clock text also stays visible in the paused
        // rows.
        QCOMPARE(bar->progressShown(), r.timer.running());
    }

    // The bar's start opens the card; a timer started elsewhere (the mini window) opens a folded card too;
    // only "收起番茄钟" folds it.
    void expansion()
    {
        FocusUiRig r;
        FocusTimerCard* card = placeCard(r);
        card->bar()->startButton()->click();
        settle();
        QVERIFY(card->expanded());
        QVERIFY(r.timer.running());
        card->panel()->headerButton(QStringLiteral("收起番茄钟"))->click();
        QVERIFY(!card->expanded());
        // Pausing is a timer change too, but it must leave a folded card folded; only the start
        // that follows opens it.
        r.timer.pause();
        settle();
        QVERIFY(!card->expanded());
        r.timer.start(); // as the mini window's button does
        settle();
        QVERIFY(card->expanded());
        QVERIFY(card->panel()->isVisible());
        // A running pomodoro offers three buttons in the open panel.
        QCOMPARE(card->panel()->buttons().size(), 3);
    }

    // Countdown presets at start: the configured minutes join the chips; a chip re-segments the idle timer.
    void countdownPresets()
    {
        FocusUiRig r;
        // 100 is not one of the fixed presets, so it has to appear as an extra chip at the end,
        // and as the checked one.
        r.timer.updateConfig(r.timer.config().copyWith({.countdownMinutes = 100}));
        r.timer.setMode(FocusMode::countdown);
        FocusTimerCard* card = placeCard(r);
        card->setExpanded(true);
        QStringList labels;
        QString filled;
        for (QPushButton* chip : card->panel()->presetChips()) {
            labels.append(chip->text());
            if (chip->isChecked())
                filled = chip->text();
        }
        QCOMPARE(labels, (QStringList{"15 分钟", "30 分钟", "45 分钟", "60 分钟", "90 分钟", "100 分钟"}));
        QCOMPARE(filled, QStringLiteral("100 分钟"));
        QCOMPARE(card->panel()->clock()->text(), QStringLiteral("100:00"));
        // Index 2 is the 45 minute chip. The click changes the stored configuration as well as the
        // clock, which is possible because the countdown has not started.
        card->panel()->presetChips().at(2)->click();
        settle();
        QCOMPARE(r.timer.config().countdownMinutes, 45);
        QCOMPARE(card->panel()->clock()->text(), QStringLiteral("45:00"));
        QCOMPARE(card->panel()->ruleText(), QStringLiteral("到点提醒，不带休息和轮次"));
        r.timer.start();
        settle();
        // Once the segment is under way the length can no longer be picked, so the chips are gone
        // and not merely disabled.
        QVERIFY(card->panel()->presetChips().isEmpty());
        QCOMPARE(card->panel()->captionText(), QStringLiteral("剩余"));
    }

    // A mode tap while a segment is under way is refused with the bar; at the start of an untouched break it
    // switches to the new mode's focus.
    void modeSwitchRefusal()
    {
        FocusUiRig r;
        FocusTimerCard* card = placeCard(r);
        card->setExpanded(true);
        r.timer.start();
        r.run(12 * 60);
        // Paused after 12 of 25 minutes, the timer isn't running but its segment is still open,
        // and that alone must be enough to refuse the switch.
        r.timer.pause();
        settle();
        // The refusal needs no answer from the user, so the task finishes by itself and can be
        // waited for directly.
        QCoro::waitFor(card->_switchMode(FocusMode::countdown));
        QTRY_COMPARE(r.barText(), QStringLiteral("这次计时还没结束，先结束或重置，再切换模式"));
        QCOMPARE(r.timer.mode(), FocusMode::pomodoro);

        r.timer.start();
        // The refused switch left the 12 minutes in place, so 12 + 13 = 25 completes the focus.
        r.run(13 * 60); // the focus runs out, the short break starts by itself
        r.timer.pause();
        // Pausing alone would leave the break under way; the reset puts it at its start, where
        // switching is allowed.
        r.timer.reset();
        settle();
        QCOMPARE(r.timer.phase(), FocusPhase::shortBreak);
        QVERIFY(r.timer.atStart());
        QCOMPARE(card->panel()->titleText(), QStringLiteral("短休息"));
        QCoro::waitFor(card->_switchMode(FocusMode::countdown));
        QCOMPARE(r.timer.mode(), FocusMode::countdown);
        // A countdown has no breaks, so the switch must leave the break phase as well as change
        // the mode.
        QCOMPARE(r.timer.phase(), FocusPhase::focus);
        QCOMPARE(card->panel()->titleText(), QStringLiteral("倒计时"));
    }

    void endStopwatch_data()
    {
        QTest::addColumn<int>("minutes");
        QTest::addColumn<bool>("asks");
        QTest::addColumn<bool>("capNote");
        QTest::addColumn<QString>("answer"); // the button pressed
        QTest::addColumn<int>("recorded");   // minutes; -1: nothing and the stopwatch goes on; 0: reset
        // 179 minutes is the last whole minute below the 3 hour limit, so nothing is asked and the
        // answer stays empty.
        QTest::addRow("2h59 at once") << 179 << false << false << "" << 179;
        QTest::addRow("3h keep") << 180 << true << false << "记下" << 180;
        QTest::addRow("3h discard") << 180 << true << false << "不记了" << 0;
        QTest::addRow("3h go on") << 180 << true << false << "继续计时" << -1;
        // 780 minutes were measured, but one record holds at most 12 hours, so 720 are stored and
        // the dialog adds a note about it.
        QTest::addRow("13h capped") << 13 * 60 << true << true << "记下" << 720;
    }
    // "结束" on a stopwatch: at once under the reminder hours, else the forgotten-stopwatch question.
    void endStopwatch()
    {
        QFETCH(int, minutes);
        QFETCH(bool, asks);
        QFETCH(bool, capNote);
        QFETCH(QString, answer);
        QFETCH(int, recorded);
        FocusUiRig r;
        r.timer.setMode(FocusMode::stopwatch);
        FocusTimerCard* card = placeCard(r);
        r.timer.start();
        // The clock jumps in one go, and the one second run afterwards lets the timer take in the
        // new time. For 179 minutes that makes 179:01, still under the limit and recorded as 179.
        r.clock.advanceSecs(qint64(minutes) * 60);
        r.run(1);
        // The task is held and not waited for, because with a question open it can finish only
        // after the button click further down.
        const QCoro::Task<void> ending = card->_endStopwatch();
        settle();
        auto* dialog = r.overlay<ChoiceDialog>();
        QCOMPARE(dialog != nullptr, asks);
        if (dialog) {
            const QStringList texts = labelTexts(dialog);
            // The title shows the measured time even when it is capped, so the 13 hour case names
            // 780 minutes here and stores 720.
            QVERIFY2(texts.contains(QStringLiteral("这次计时 ") + formatFocusMinutes(minutes)), qPrintable(texts.join('|')));
            const QString lead = QStringLiteral("是不是忘了停？可以照实记下，之后在专注统计里改时长；也可以这次不记。");
            QVERIFY(texts.contains(capNote ? lead + QStringLiteral("单条最多记 12 小时。") : lead));
            QStringList order;
            for (QPushButton* button : dialog->buttons())
                order.append(button->text());
            // The order is checked as well as the texts, so moving a button in the dialog breaks
            // this test.
            QCOMPARE(order, (QStringList{"继续计时", "不记了", "记下"}));
            dialog->button(answer)->click();
        }
        QTRY_VERIFY(!r.overlay<ChoiceDialog>());
        settle();
        if (recorded > 0) {
            // The session is recorded only after the coroutine resumes, so the check retries until
            // it is there.
            QTRY_COMPARE(r.sessions.size(), 1);
            QCOMPARE(r.sessions.first().minutes, recorded);
            QTRY_VERIFY(r.bar());
        } else {
            QVERIFY(r.sessions.isEmpty());
            // Both remaining answers record nothing. "继续计时" leaves the stopwatch running away from
            // its start, "不记了" stops it and puts it back at zero.
            QCOMPARE(r.timer.running(), recorded < 0);
            QCOMPARE(r.timer.atStart(), recorded == 0);
        }
    }

    // "放弃这次" resets at once under a minute; from a minute on it asks with the minutes that would go.
    void discard()
    {
        FocusUiRig r;
        r.timer.setMode(FocusMode::stopwatch);
        FocusTimerCard* card = placeCard(r);
        r.timer.start();
        // 40 seconds is under a minute, so there are no whole minutes to lose and no question is
        // expected.
        r.run(40);
        (void)card->_discard();
        settle();
        QVERIFY(!r.overlay<DangerConfirmDialog>());
        QVERIFY(r.timer.atStart());

        // The reset has cleared the first 40 seconds, so the question below names exactly 5
        // minutes.
        r.timer.start();
        r.run(5 * 60);
        (void)card->_discard();
        settle();
        auto* dialog = r.overlay<DangerConfirmDialog>();
        QVERIFY(dialog);
        QVERIFY(labelTexts(dialog).contains(QStringLiteral("放弃这次计时？")));
        QVERIFY(labelTexts(dialog).contains(QStringLiteral("已计的 5 分钟 不会记进统计。")));
        QCOMPARE(dialog->confirmButton()->text(), QStringLiteral("放弃"));
        dialog->confirmButton()->click();
        // The reset happens once the coroutine resumes with the answer, so it may come some events
        // after the click.
        QTRY_VERIFY(r.timer.atStart());
        QVERIFY(r.sessions.isEmpty());
    }

    // The hint's problem: none before the first check; a failed start wins over a scheduling error.
    void reminderHint()
    {
        // nullopt means that no check has finished yet, and then even an existing error text is
        // not reported.
        QCOMPARE(FocusTimerCard::_reminderProblem(std::nullopt, QStringLiteral("x")), std::nullopt);
        QCOMPARE(FocusTimerCard::_reminderProblem(ReminderHealth{}, std::nullopt), std::nullopt);
        FocusUiRig r;
        // The service has to be installed before the card is built, since the hint is expected as
        // soon as the card is expanded.
        NotificationService::setInstance(&r.notifications);
        r.notifications.ready = false;
        // Both problems are present at once, so the text below shows which one wins.
        r.notifications.setLastErrorText(QStringLiteral("refused"));
        FocusTimerCard* card = placeCard(r);
        card->setExpanded(true);
        QVERIFY(card->panel()->reminderHint()->isVisible());
        QCOMPARE(card->panel()->reminderHint()->text(),
                 QStringLiteral("提醒服务启动失败，本次运行内的提醒不会响 · 去处理"));
        r.notifications.ready = true;
        // ready is set directly on the service, so the card is told to look again by hand.
        // Clearing the error text further down reaches it without this call.
        card->_refreshHealth();
        QCOMPARE(card->panel()->reminderHint()->text(), QStringLiteral("有提醒没能设置成功 · 去处理"));
        r.notifications.setLastErrorText(std::nullopt);
        settle();
        QVERIFY(!card->panel()->reminderHint()->isVisible());
        // The card is deleted while the service is still installed. The global pointer is then
        // cleared before the rig, which owns the service, goes out of scope.
        delete card;
        NotificationService::setInstance(nullptr);
    }

    // The target row: its placeholder, an empty title kept as it is, the check-in tag and the clear button.
    void targetRow()
    {
        FocusUiRig r;
        FocusTimerCard* card = placeCard(r);
        card->setExpanded(true);
        FocusTimerPanel* panel = card->panel();
        QCOMPARE(panel->targetText(), QStringLiteral("未选择 · 点此选一件事"));
        QVERIFY(!panel->clearTargetButton()->isVisible());
        r.timer.setFocusTarget(FocusTarget(FocusTargetKind::checkin, QStringLiteral("g"), QString()));
        settle();
        // An empty title must not fall back to the "未选择" placeholder, or a chosen goal without a
        // title would look like no target at all.
        QCOMPARE(panel->targetText(), QString());
        QVERIFY(panel->checkinTag()->isVisible());
        panel->clearTargetButton()->click();
        QVERIFY(!r.timer.target());
        // The number of dots is the round length, the same 4 that the rule text names.
        QCOMPARE(panel->roundDots()->total(), 4);
        QCOMPARE(panel->ruleText(), QStringLiteral("4 个番茄一轮，做完第 4 个休息 15 分钟"));
    }

    // The header's "专注统计" pushes the statistics page on the navigator.
    void statisticsPage()
    {
        FocusUiRig r;
        FocusTimerCard* card = placeCard(r);
        card->setExpanded(true);
        card->panel()->headerButton(QStringLiteral("专注统计"))->click();
        settle();
        // The navigator counts its first page, so one pushed page makes a depth of 2.
        QCOMPARE(r.root->navigator()->depth(), 2);
        QCOMPARE(r.root->navigator()->top()->objectName(), QStringLiteral("focus_stats"));
    }
};

PLINDO_TEST(FocusTimerCardTest)

#include "tst_focus_timer_card.moc"
