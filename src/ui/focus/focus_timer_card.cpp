/*
 * Shows one timer as either a collapsed bar or an expanded panel and turns taps on them into calls
 * on that timer. Control runs in a loop: a tap starts a handler, the handler changes the timer,
 * and the timer's changed signal comes back through _onTimerChanged to refresh, which feeds the
 * visible view. Handlers that wait for a dialog or for the timer are coroutines; the card or the
 * timer may be destroyed meanwhile, so they hold QPointer copies and test them before going on.
 */
#include "focus_timer_card.h"

#include "app/app_objects.h"
#include "app/app_pages.h"
#include "focus/focus_finished.h"
#include "focus/focus_format.h"
#include "focus/focus_settings_sheet.h"
#include "focus/focus_target_picker.h"
#include "focus/focusable_goals.h"
#include "focus_immersive_screen.h"
#include "focus_timer_bar.h"
#include "focus_timer_panel.h"
#include "kit/pages/app_feedback.h"
#include "kit/sheets/choice_dialog.h"
#include "kit/sheets/confirm_dialog.h"
#include "kit/sheets/reminder_guide_sheet.h"
#include "services/platform/notification_service.h"
#include "services/platform/window_service.h"
#include "state/app_state.h"
#include "state/checkin_state.h"
#include "state/focus_timer_state.h"
#include "theme/theme_controller.h"
#include "today/today_nav.h"

#include <QVBoxLayout>
#include <chrono>

namespace {

int wholeMinutes(std::chrono::milliseconds duration)
{
    return int(std::chrono::duration_cast<std::chrono::minutes>(duration).count());
}

} // namespace

// The pointer becomes a bool: a card that was handed a timer keeps it, while one built without may
// be bound again to the root's timer in showEvent.
FocusTimerCard::FocusTimerCard(FocusTimerState* timer, QWidget* parent) : QWidget(parent), m_explicitTimer(timer)
{
    setObjectName(QStringLiteral("focusTimerCard"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_bar = new FocusTimerBar(this);
    m_panel = new FocusTimerPanel(this);
    column->addWidget(m_bar);
    column->addWidget(m_panel);
    m_panel->hide();

    connect(m_bar, &FocusTimerBar::tapped, this, [this] { setExpanded(true); });
    connect(m_bar, &FocusTimerBar::startPauseTapped, this, &FocusTimerCard::onMain);
    // A QCoro task starts running at the call and goes on after its Task object is dropped, so the
    // cast to void detaches the flow rather than cancelling it.
    connect(m_bar, &FocusTimerBar::chipTapped, this, [this] { (void)_pickTarget(); });
    connect(m_panel, &FocusTimerPanel::immersiveTapped, this, &FocusTimerCard::_openImmersive);
    connect(m_panel, &FocusTimerPanel::miniTapped, this, &FocusTimerCard::_enterMini);
    connect(m_panel, &FocusTimerPanel::statsTapped, this, &FocusTimerCard::_openStats);
    connect(m_panel, &FocusTimerPanel::collapseTapped, this, [this] { setExpanded(false); });
    connect(m_panel, &FocusTimerPanel::modeTapped, this, [this](FocusMode mode) { (void)_switchMode(mode); });
    connect(m_panel, &FocusTimerPanel::targetTapped, this, [this] { (void)_pickTarget(); });
    connect(m_panel, &FocusTimerPanel::clearTargetTapped, this, [this] {
        if (m_timer)
            m_timer->setFocusTarget(std::nullopt);
    });
    connect(m_panel, &FocusTimerPanel::presetTapped, this, [this](int minutes) {
        if (!m_timer)
            return;
        FocusConfigChanges changes;
        changes.countdownMinutes = minutes;
        m_timer->updateConfig(m_timer->config().copyWith(changes));
    });
    connect(m_panel, &FocusTimerPanel::settingsTapped, this, [this] { (void)showFocusSettingsSheet(this); });
    connect(m_panel, &FocusTimerPanel::mainTapped, this, &FocusTimerCard::onMain);
    connect(m_panel, &FocusTimerPanel::resetTapped, this, [this] {
        if (m_timer)
            m_timer->reset();
    });
    connect(m_panel, &FocusTimerPanel::finishTapped, this, [this] { (void)_finish(); });
    connect(m_panel, &FocusTimerPanel::skipTapped, this, [this] {
        if (m_timer)
            m_timer->skipBreak();
    });
    connect(m_panel, &FocusTimerPanel::endTapped, this, [this] { (void)_endStopwatch(); });
    connect(m_panel, &FocusTimerPanel::discardTapped, this, [this] { (void)_discard(); });
    connect(m_panel, &FocusTimerPanel::reminderTapped, this, [this] { (void)showReminderGuideSheet(this); });

    if (AppState* state = appObjects().appState) {
        m_quote = state->lifeCardQuote();
        connect(state, &AppState::changed, this, &FocusTimerCard::onQuoteSourceChanged);
    }
    NotificationService* notifications = NotificationService::instance();
    connect(notifications, &NotificationService::lastErrorChanged, this, &FocusTimerCard::refresh);
    connect(&ThemeController::instance(), &ThemeController::changed, this, &FocusTimerCard::refresh);
    // Must come after the bar and panel exist, because bindTimer ends in refresh, which uses both.
    bindTimer(timer ? timer : appObjects().focusTimer);
    _refreshHealth();
}

FocusTimerCard::~FocusTimerCard() = default;

FocusTimerState* FocusTimerCard::timer() const
{
    return m_timer;
}

void FocusTimerCard::bindTimer(FocusTimerState* timer)
{
    if (timer == m_timer && m_timer)
        return;
    if (m_timer)
        disconnect(m_timer, nullptr, this, nullptr);
    m_timer = timer;
    if (m_timer) {
        // Taking the current value means that a timer already running when it is bound doesn't
        // count as a start, so its next change won't expand the card.
        m_lastRunning = m_timer->running();
        connect(m_timer, &FocusTimerState::changed, this, &FocusTimerCard::_onTimerChanged);
    }
    refresh();
}

void FocusTimerCard::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The root may have been given another timer since (a new start-up in the same process).
    if (!m_explicitTimer && appObjects().focusTimer && appObjects().focusTimer != m_timer)
        bindTimer(appObjects().focusTimer);
}

void FocusTimerCard::_onTimerChanged()
{
    if (!m_timer)
        return;
    const bool running = m_timer->running();
    // Acts on the change from stopped to running, not on running itself. Someone who collapses the
    // card during a session would otherwise have it reopened by the next notification. Health is
    // read first so that the panel opens with a current reminder hint.
    if (running && !m_lastRunning) {
        _refreshHealth();
        if (!m_expanded)
            setExpanded(true);
    }
    m_lastRunning = running;
    refresh();
}

void FocusTimerCard::onQuoteSourceChanged()
{
    AppState* state = appObjects().appState;
    if (!state)
        return;
    const QString quote = state->lifeCardQuote();
    if (quote == m_quote)
        return;
    m_quote = quote;
    refresh();
}

// Combines the health stored by the last _refreshHealth with the error as it stands now, so a new
// error shows without another health check.
std::optional<QString> FocusTimerCard::reminderProblem() const
{
    return _reminderProblem(m_health, NotificationService::instance()->lastError());
}

void FocusTimerCard::refresh()
{
    // Visibility is set before the null check so that expanding and collapsing work without a
    // timer. Just the visible view is fed; the other keeps old content until setExpanded calls
    // refresh again.
    m_bar->setVisible(!m_expanded);
    m_panel->setVisible(m_expanded);
    if (!m_timer)
        return;
    if (m_expanded)
        m_panel->showTimer(*m_timer, reminderProblem(), m_quote);
    else
        m_bar->showTimer(*m_timer);
}

void FocusTimerCard::setExpanded(bool expanded)
{
    if (m_expanded == expanded)
        return;
    m_expanded = expanded;
    refresh();
}

void FocusTimerCard::onMain()
{
    if (!m_timer)
        return;
    if (m_timer->running())
        m_timer->pause();
    else
        (void)_start();
}

QCoro::Task<void> FocusTimerCard::_start()
{
    setExpanded(true);
    if (m_timer)
        m_timer->start();
    co_return;
}

QCoro::Task<void> FocusTimerCard::_switchMode(FocusMode mode)
{
    if (!m_timer || mode == m_timer->mode())
        co_return;
    // The mode switch sends taps even while it is drawn as locked; this is where a change is
    // refused once the timer has left its start.
    if (m_timer->atStart())
        m_timer->setMode(mode);
    else
        showInfoBar(this, QStringLiteral("这次计时还没结束，先结束或重置，再切换模式"));
}

QCoro::Task<void> FocusTimerCard::_finish()
{
    QPointer<FocusTimerState> timer = m_timer;
    if (!timer)
        co_return;
    QPointer<FocusTimerCard> self(this);
    QPointer<QWidget> host(window());
    const std::optional<FocusFinish> finished = co_await timer->finishEarly();
    // An empty result shows nothing, and neither does a card that was hidden while waiting, so the
    // result doesn't pop up over another page.
    if (finished && self && self->isVisible() && host)
        showFocusFinished(host, *finished);
}

QCoro::Task<void> FocusTimerCard::_endStopwatch()
{
    QPointer<FocusTimerState> timer = m_timer;
    if (!timer)
        co_return;
    const auto elapsed = timer->elapsed();
    // Short runs finish without a question. With stopwatchRemindHours at 3, 2 h 59 min goes
    // straight to _finish and exactly 3 h opens the dialog.
    if (elapsed < std::chrono::hours(timer->config().stopwatchRemindHours)) {
        co_await _finish();
        co_return;
    }
    const int minutes = wholeMinutes(elapsed);
    QString content = QStringLiteral("是不是忘了停？可以照实记下，之后在专注统计里改时长；也可以这次不记。");
    // Whole minutes are compared, so 12 h 0 min 59 s is 720 and adds nothing, while 12 h 1 min is
    // 721 and adds the note.
    if (minutes > 720)
        content += QStringLiteral("单条最多记 12 小时。");
    QPointer<FocusTimerCard> self(this);
    // Going on has no value of its own: neither comparison below matches it, so the timer is left
    // as it is, the same as when the dialog gives no answer.
    const QList<DialogChoice> choices{{QStringLiteral("继续计时"), {}, QStringLiteral("text")},
                                      {QStringLiteral("不记了"), QStringLiteral("discard"), QStringLiteral("text")},
                                      {QStringLiteral("记下"), QStringLiteral("keep"), QStringLiteral("filled")}};
    const QString title = QStringLiteral("这次计时 ") + formatFocusMinutes(minutes);
    const std::optional<QString> answer = co_await showChoiceDialog(this, title, content, choices);
    if (!self || !self->isVisible() || !timer || !answer)
        co_return;
    if (*answer == QStringLiteral("discard"))
        timer->reset();
    else if (*answer == QStringLiteral("keep"))
        co_await self->_finish();
}

QCoro::Task<void> FocusTimerCard::_discard()
{
    QPointer<FocusTimerState> timer = m_timer;
    if (!timer)
        co_return;
    const auto elapsed = timer->elapsed();
    // Less than a minute is thrown away without asking. 59 seconds resets at once; 150 seconds
    // asks first and passes 2 to formatFocusMinutes.
    if (elapsed >= std::chrono::seconds(60)) {
        QPointer<FocusTimerCard> self(this);
        const QString message =
            QStringLiteral("已计的 ") + formatFocusMinutes(wholeMinutes(elapsed)) + QStringLiteral(" 不会记进统计。");
        const bool confirmed =
            co_await showDangerConfirmDialog(this, message, QStringLiteral("放弃这次计时？"), QStringLiteral("放弃"));
        // The timer is tested again because it may have been destroyed while the dialog was open;
        // the reset after this block relies on it.
        if (!confirmed || !self || !self->isVisible() || !timer)
            co_return;
    }
    timer->reset();
}

QCoro::Task<void> FocusTimerCard::_pickTarget()
{
    QPointer<FocusTimerState> timer = m_timer;
    if (!timer)
        co_return;
    QList<Item> items;
    if (AppState* state = appObjects().appState)
        for (const Item& item : state->todayItems())
            if (item.status != ItemStatus::done)
                items.append(item);
    QList<CheckinGoal> goals;
    if (CheckinState* checkins = appObjects().checkinState)
        goals = focusableGoals(checkins->goals());
    QPointer<FocusTimerCard> self(this);
    const std::optional<FocusTarget> current = timer->target();
    const std::optional<FocusTargetChoice> choice = co_await showFocusTargetPicker(this, current, goals, items);
    if (choice && self && self->isVisible() && timer)
        timer->setFocusTarget(choice->target);
}

void FocusTimerCard::_refreshHealth()
{
    // The result is kept because refresh runs on every timer change; the check itself runs at
    // construction and when the timer starts.
    m_health = NotificationService::instance()->checkHealth();
    refresh();
}

void FocusTimerCard::_openStats()
{
    pushTodayPage(this, AppPages::focusStats());
}

void FocusTimerCard::_openImmersive()
{
    (void)FocusImmersiveScreen::open(this);
}

void FocusTimerCard::_enterMini()
{
    WindowService::instance()->enterMini();
}
