/*
 * Connects the Today screen to the focus timer: it listens for finished phases, hands items to the
 * timer and offers to end a session when its item is done. The timer is held weakly and may be
 * absent, in which case these methods do nothing.
 */
#include "today_screen.h"

#include "focus/focus_finished.h"
#include "focus/focus_format.h"
#include "kit/sheets/choice_dialog.h"
#include "models/focus_finish.h"
#include "state/app_state.h"
#include "state/focus_timer_state.h"

namespace {

// The Today screen's phase-finished handler; its owner tells a later screen's handler from this one's.
struct TodayPhaseHook {
    // Only compared as an address, never followed; calls go through the weak pointer below.
    const TodayScreen* owner = nullptr;
    QPointer<TodayScreen> screen;
    void operator()(const FocusFinish& finish) const
    {
        if (screen)
            screen->_showPhaseFinished(finish);
    }
};

} // namespace

void TodayScreen::installFocusHooks()
{
    if (m_focusTimer)
        m_focusTimer->onPhaseFinished = TodayPhaseHook{this, QPointer<TodayScreen>(this)};
}

void TodayScreen::removeFocusHooks()
{
    if (!m_focusTimer)
        return;
    // target() gives null for a handler of another type, so only this screen's own hook is
    // removed.
    const TodayPhaseHook* hook = m_focusTimer->onPhaseFinished.target<TodayPhaseHook>();
    if (hook && hook->owner == this)
        m_focusTimer->onPhaseFinished = nullptr;
}

void TodayScreen::_showPhaseFinished(const FocusFinish& finish)
{
    showFocusFinished(this, finish);
}

void TodayScreen::_focusItem(const std::optional<Item>& item, bool start)
{
    if (!m_focusTimer)
        return;
    FocusTimerState& timer = *m_focusTimer;
    if (!item) {
        timer.setFocusItem(std::nullopt);
        return;
    }
    timer.setFocusItem(item->id, item->title);
    if (!start)
        return;
    if (timer.phase() != FocusPhase::focus)
        timer.skipBreak();
    timer.start();
}

// The item is taken by value because the coroutine still needs it after its first suspension, when
// the caller's may be gone.
QCoro::Task<void> TodayScreen::_offerFinishFocus(Item item)
{
    QPointer<FocusTimerState> timer = m_focusTimer;
    if (!timer || timer->itemId() != item.id || !timer->inFocusSegment())
        co_return;
    const auto elapsed = timer->elapsed();
    // Minutes are cut, not rounded: 59 seconds gives the first text, 150 seconds reads as 2
    // minutes.
    const QString message =
        elapsed < std::chrono::minutes(1)
            ? QStringLiteral("结束这次专注？还不到 1 分钟，这次不会记进统计。")
            : QStringLiteral("结束这次专注，按实际时长记下（已专注 ") +
                  formatFocusMinutes(int(std::chrono::duration_cast<std::chrono::minutes>(elapsed).count())) +
                  QStringLiteral("）？");
    const QList<DialogChoice> choices{{QStringLiteral("继续计时"), {}, QStringLiteral("text")},
                                      {QStringLiteral("结束并记下"), QStringLiteral("finish"), QStringLiteral("filled")}};
    QPointer<TodayScreen> self(this);
    const QString title = QStringLiteral("「") + item.title + QStringLiteral("」做完了");
    const std::optional<QString> answer = co_await showChoiceDialog(this, title, message, choices);
    // Screen and timer may both vanish while the dialog is open; a missing answer also differs
    // from "finish" and ends here.
    if (!self || !timer || answer != QStringLiteral("finish"))
        co_return;
    const std::optional<FocusFinish> finished = co_await timer->finishEarly();
    // finishEarly() can suspend too, so the screen is tested again.
    if (finished && self)
        showFocusFinished(self, *finished);
}
