/*
 * Presents the focus timer on a full page and turns taps, buttons and keys into calls on it.
 * open() pushes the page and waits for a future that the destructor completes. A timer
 * notification runs refresh(), which sets texts, colours and buttons before layoutColumn() scales
 * and places them. Controls and quote share the bottom strip and fade in opposite directions, with
 * one hide timer restarted by _showControls(). Leaving runs through _exit() and close(), which
 * sets m_closing first so that coroutines still waiting leave the page alone.
 */
#include "focus_immersive_screen.h"

#include "app/app_navigator.h"
#include "app/app_objects.h"
#include "focus/clock_text.h"
#include "focus/focus_dial.h"
#include "focus/focus_finished.h"
#include "focus/focus_format.h"
#include "focus_timer_card.h"
#include "kit/controls/elided_label.h"
#include "kit/icons/focus_icons.h"
#include "kit/sheets/confirm_dialog.h"
#include "services/platform/system_service.h"
#include "state/app_state.h"
#include "state/focus_timer_state.h"
#include "theme/app_tokens.h"
#include "theme/motion.h"
#include "utils/timer_source.h"

#include <QCoroFuture>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

constexpr int kTitleHeight = 26;
constexpr int kTitleGap = 28;
constexpr int kDotsGap = 22;
constexpr int kDotSize = 9;
// Room kept free under the column for the quote and the controls.
constexpr int kBottomRoom = 96;

// Sets the opacity at once when motion is reduced or no time is given, and animates it otherwise.
// The effect owns the animation, so the two go together.
void fade(QGraphicsOpacityEffect* effect, double to, int ms)
{
    if (motion::reduceMotion() || ms <= 0) {
        effect->setOpacity(to);
        return;
    }
    // No start value is given, so the animation begins at the current opacity: a fade reversed at
    // 0.4 goes on from 0.4 instead of jumping.
    auto* anim = new QPropertyAnimation(effect, "opacity", effect);
    anim->setDuration(ms);
    anim->setEndValue(to);
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace

QCoro::Task<void> FocusImmersiveScreen::open(QWidget* context)
{
    Q_UNUSED(context);
    AppNavigator* navigator = appNavigatorKey().navigator();
    // Without a navigator the task completes at once and no screen is created.
    if (!navigator)
        co_return;
    auto* screen = new FocusImmersiveScreen;
    if (!motion::reduceMotion()) {
        auto* effect = new QGraphicsOpacityEffect(screen);
        effect->setOpacity(0);
        screen->setGraphicsEffect(effect);
        auto* anim = new QPropertyAnimation(effect, "opacity", screen);
        anim->setDuration(kFadeInMs);
        anim->setStartValue(0.0);
        anim->setEndValue(1.0);
        QPointer<FocusImmersiveScreen> guard(screen);
        // The effect is only needed for the fade. Left in place, it would send each repaint of the
        // page through an offscreen image.
        connect(anim, &QPropertyAnimation::finished, screen, [guard] {
            if (guard)
                guard->setGraphicsEffect(nullptr);
        });
        anim->start(QAbstractAnimation::DeleteWhenStopped);
    }
    // The future is taken before the push and shares its state with the promise, so it stays valid
    // after the screen is destroyed. Nothing after the wait may use the screen pointer.
    QFuture<void> closed = screen->closed();
    navigator->push(screen);
    co_await closed;
}

// Builds the children once. Title, ring, dots, quote and control row are placed by hand in
// layoutColumn(); Qt layouts only arrange the inside of the ring and the row of controls.
FocusImmersiveScreen::FocusImmersiveScreen(FocusTimerState* timer, TimerSource* timers, QWidget* parent)
    : QWidget(parent), m_timer(timer ? timer : appObjects().focusTimer),
      m_timers(timers ? *timers : TimerSource::qtTimers())
{
    // Started here and finished in the destructor, so the future from closed() stays pending for
    // the whole life of the screen.
    m_closed.start();
    setObjectName(QStringLiteral("focus_immersive"));
    // Nothing but the session: the whole window, the pin handle put away.
    setProperty(kImmersivePageProperty, true);
    // Lets a click or Tab give the page keyboard focus, so that Escape reaches keyPressEvent().
    setFocusPolicy(Qt::StrongFocus);

    m_title = new ElidedLabel(1, this);
    m_title->setAlignment(Qt::AlignCenter);
    m_ring = new FocusRing(this);
    m_ring->setStroke(8);
    auto* inside = new QVBoxLayout(m_ring);
    inside->setSpacing(2);
    inside->addStretch(1);
    m_clock = new ClockText(m_ring);
    m_clock->setColor(Qt::white);
    m_clock->setWeight(QFont::Light);
    inside->addWidget(m_clock, 0, Qt::AlignHCenter);
    m_caption = new QLabel(m_ring);
    m_caption->setAlignment(Qt::AlignCenter);
    m_caption->setStyleSheet(QStringLiteral("color: %1; font-size: 14px;").arg(withAlpha(Qt::white, 0.6).name(QColor::HexArgb)));
    inside->addWidget(m_caption, 0, Qt::AlignHCenter);
    inside->addStretch(1);
    m_dots = new RoundDots(this);
    m_dots->setGeometryOfDots(kDotSize, 8);

    m_quote = new ElidedLabel(1, this);
    m_quote->setAlignment(Qt::AlignCenter);
    m_quote->setStyleSheet(QStringLiteral("color: %1; font-size: 13px;").arg(withAlpha(Qt::white, 0.38).name(QColor::HexArgb)));
    m_quoteOpacity = new QGraphicsOpacityEffect(m_quote);
    m_quoteOpacity->setOpacity(1);
    m_quote->setGraphicsEffect(m_quoteOpacity);

    m_controls = new QWidget(this);
    m_controls->setObjectName(QStringLiteral("immersiveControls"));
    auto* row = new QHBoxLayout(m_controls);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(28);
    m_exit = control(QStringLiteral("退出"), 24, m_controls);
    m_exit->setIcon(FocusIcons::icon(FocusIcon::exitFullscreen, withAlpha(Qt::white, 0.7)));
    m_primary = control(QStringLiteral("开始"), 34, m_controls);
    m_third = control(QStringLiteral("提前完成"), 24, m_controls);
    // Stands in for the hidden third button so that the primary one stays in the middle. Its 72 px
    // match that button's least width: 64 px of content plus 4 px of padding on both sides.
    m_thirdSpace = new QWidget(m_controls);
    m_thirdSpace->setFixedWidth(72);
    row->addWidget(m_exit, 0, Qt::AlignBottom);
    row->addWidget(m_primary, 0, Qt::AlignBottom);
    row->addWidget(m_third, 0, Qt::AlignBottom);
    row->addWidget(m_thirdSpace);
    m_controlsOpacity = new QGraphicsOpacityEffect(m_controls);
    m_controlsOpacity->setOpacity(0);
    m_controls->setGraphicsEffect(m_controlsOpacity);
    // Opacity 0 does not stop a widget from taking clicks. Without this attribute the invisible
    // buttons would swallow the tap that is meant to show them.
    m_controls->setAttribute(Qt::WA_TransparentForMouseEvents, true);

    connect(m_exit, &QToolButton::clicked, this, [this] {
        afterControl();
        (void)_exit();
    });
    connect(m_primary, &QToolButton::clicked, this, &FocusImmersiveScreen::onPrimary);
    connect(m_third, &QToolButton::clicked, this, &FocusImmersiveScreen::onThird);
    if (m_timer)
        connect(m_timer, &FocusTimerState::changed, this, &FocusImmersiveScreen::refresh);
    if (AppState* state = appObjects().appState) {
        m_quoteText = state->lifeCardQuote();
        // The state's notification is not specific to the quote, so the slot compares the text
        // before it refreshes.
        connect(state, &AppState::changed, this, &FocusImmersiveScreen::onQuoteSourceChanged);
    }
    // The desktop has no system bars to hide; the screen relies on neither request.
    SystemService::keepScreenOn(true);
    refresh();
}

// Cancels the pending hide callback and withdraws the wake request before finishing the promise,
// which is what lets open() complete.
FocusImmersiveScreen::~FocusImmersiveScreen()
{
    cancelHideTimer();
    SystemService::keepScreenOn(false);
    m_closed.finish();
}

QToolButton* FocusImmersiveScreen::control(const QString& label, int iconSize, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setText(label);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setIconSize(QSize(iconSize, iconSize));
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoRaise(true);
    // The icon size also marks the rank of the button: the primary one at 34 px is fully white,
    // the two at 24 px are dimmed to 0.7.
    const QColor color = iconSize > 24 ? QColor(Qt::white) : withAlpha(Qt::white, 0.7);
    button->setStyleSheet(QStringLiteral("QToolButton { color: %1; font-size: 12px; border: none; background: transparent;"
                                         " padding: 4px; min-width: 64px; }")
                              .arg(color.name(QColor::HexArgb)));
    return button;
}

// An 800 × 600 area gives 0.66 · 600 = 396. A 200 × 150 area gives 99, which is raised to 180 and
// so no longer fits; layoutColumn() scales it down afterwards.
int FocusImmersiveScreen::dialSide(QSize area)
{
    const double side = 0.66 * std::min(area.width(), area.height());
    return int(std::clamp(side, 180.0, 420.0));
}

// Longer texts get a smaller factor to fit the ring. On a side of 396, "25:00" gets int(106.92) =
// 106 px and "1:05:00" gets int(79.2) = 79 px.
int FocusImmersiveScreen::clockPixelSize(int side, const QString& clock)
{
    return int(side * (clock.size() <= 5 ? 0.27 : 0.2));
}

// A break's name takes precedence over the mode, and the mode is looked at only during a focus. A
// target whose title is blank after trimming adds nothing; a countdown for "读书" reads "倒计时 · 读书".
QString FocusImmersiveScreen::_title(const FocusTimerState& timer)
{
    QString title;
    if (timer.phase() != FocusPhase::focus)
        title = FocusTimerCard::phaseName(timer.phase());
    else if (timer.mode() == FocusMode::countdown)
        title = QStringLiteral("倒计时");
    else if (timer.mode() == FocusMode::stopwatch)
        title = QStringLiteral("正计时");
    else
        title = QStringLiteral("专注");
    const QString target = timer.target() ? timer.target()->title.trimmed() : QString();
    if (!target.isEmpty())
        title += QStringLiteral(" · ") + target;
    return title;
}

QString FocusImmersiveScreen::titleText() const
{
    return m_title->fullText();
}

QString FocusImmersiveScreen::captionText() const
{
    // isHidden() reads the label's own state. isVisible() would also be false while the screen
    // itself is not shown.
    return m_caption->isHidden() ? QString() : m_caption->text();
}

void FocusImmersiveScreen::onQuoteSourceChanged()
{
    AppState* state = appObjects().appState;
    // Skips the full refresh when the state changed for some reason other than the quote.
    if (!state || state->lifeCardQuote() == m_quoteText)
        return;
    m_quoteText = state->lifeCardQuote();
    refresh();
}

// Brings the whole page in line with the timer. The clock text and the visibility of the dots must
// be set before layoutColumn(), which derives the clock's font size from the text and the column's
// height from the dots.
void FocusImmersiveScreen::refresh()
{
    if (!m_timer)
        return;
    const FocusTimerState& timer = *m_timer;
    m_accent = FocusTimerCard::accent(timer);
    const bool focus = timer.phase() == FocusPhase::focus;
    m_title->setFullText(_title(timer));
    m_ring->setColors(withAlpha(Qt::white, 0.12), withAlpha(m_accent, 0.95));
    m_ring->setValue(timer.progress());
    m_clock->setText(FocusTimerCard::_timeText(timer));
    const QString caption = FocusTimerCard::_dialCaption(timer);
    m_caption->setText(caption);
    m_caption->setVisible(!caption.isEmpty());
    const bool dots = timer.mode() == FocusMode::pomodoro && timer.completedInRound() > 0;
    m_dots->setVisible(dots);
    if (dots)
        m_dots->setDots(timer.completedInRound(), timer.config().roundLength, Qt::white, 0.24);
    // Visibility follows the phase while opacity follows the controls. A quote hidden during a
    // break therefore returns with the opacity that setControlsShown() last gave it.
    m_quote->setVisible(focus);
    m_quote->setFullText(QStringLiteral("「") + m_quoteText + QStringLiteral("」"));

    const bool running = timer.running();
    m_primary->setText(running ? QStringLiteral("暂停")
                               : (timer.atStart() ? QStringLiteral("开始") : QStringLiteral("继续")));
    m_primary->setIcon(FocusIcons::icon(running ? FocusIcon::pause : FocusIcon::play, Qt::white));
    const QColor soft = withAlpha(Qt::white, 0.7);
    // Splits on the phase just as onThird() does, so the label names the action that a click
    // performs. The two must be changed together.
    if (!focus) {
        m_third->setText(QStringLiteral("跳过休息"));
        m_third->setIcon(FocusIcons::icon(FocusIcon::skip, soft));
        m_third->show();
        m_thirdSpace->hide();
    } else if (!timer.atStart()) {
        m_third->setText(timer.mode() == FocusMode::stopwatch ? QStringLiteral("结束") : QStringLiteral("提前完成"));
        m_third->setIcon(FocusIcons::icon(FocusIcon::check, soft));
        m_third->show();
        m_thirdSpace->hide();
    } else {
        m_third->hide();
        m_thirdSpace->show();
    }
    layoutColumn();
    update();
}

// Works out the column at full size, then shrinks all of it by one factor if the height above the
// bottom strip or the width less 48 px is too small. It never enlarges.
void FocusImmersiveScreen::layoutColumn()
{
    const int side = dialSide(size());
    const bool dots = !m_dots->isHidden();
    const int natural = kTitleHeight + kTitleGap + side + (dots ? kDotsGap + kDotSize : 0);
    const int room = std::max(1, height() - kBottomRoom);
    // At 400 × 300 without dots the side is 198 and the natural height 26 + 28 + 198 = 252. Only
    // 300 - 96 = 204 px are free, so the scale is about 0.81 and the dial becomes 160 px.
    m_scale = std::min(1.0, std::min(double(room) / natural, double(std::max(1, width() - 48)) / side));
    const int dial = int(side * m_scale);
    // Only half of the bottom room is taken off, which puts the column 24 px above the true
    // centre. A column that fills its room starts 24 px down and ends about 72 px above the lower
    // edge.
    const int top = std::max(0, (height() - kBottomRoom / 2 - int(natural * m_scale)) / 2);

    QFont titleFont = font();
    // The lower bound keeps the size valid in a tiny window, since a font's pixel size must be
    // greater than zero.
    titleFont.setPixelSize(std::max(9, int(18 * m_scale)));
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    m_title->setFont(titleFont);
    m_title->setStyleSheet(QStringLiteral("color: %1;").arg(withAlpha(Qt::white, 0.7).name(QColor::HexArgb)));
    const int titleHeight = int(kTitleHeight * m_scale);
    m_title->setGeometry(24, top, width() - 48, titleHeight);
    const int dialTop = top + titleHeight + int(kTitleGap * m_scale);
    m_ring->setGeometry((width() - dial) / 2, dialTop, dial, dial);
    // Uses the scaled dial rather than the side, so that the clock shrinks with its ring.
    m_clock->setPixelSize(std::max(8, clockPixelSize(dial, m_clock->text())));
    if (dots) {
        const QSize hint = m_dots->sizeHint();
        m_dots->setGeometry((width() - hint.width()) / 2, dialTop + dial + int(kDotsGap * m_scale), hint.width(),
                            hint.height());
    }
    // The quote and the controls overlap in this strip, which is why one fades out as the other
    // fades in.
    m_quote->setGeometry(24, height() - 28 - 20, width() - 48, 20);
    const QSize controls = m_controls->sizeHint();
    m_controls->setGeometry((width() - controls.width()) / 2, height() - 16 - controls.height(), controls.width(),
                            controls.height());
}

void FocusImmersiveScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutColumn();
}

// Both shades come from m_accent, so the update() at the end of refresh() is what makes a new
// phase's colour appear. The lower shade is the darker one.
void FocusImmersiveScreen::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QColor top = lerpColor(m_accent, Qt::black, 0.62);
    const QColor bottom = lerpColor(m_accent, Qt::black, 0.78);
    p.fillRect(rect(), bottom);
    QLinearGradient fill(QPointF(0, 0), QPointF(0, height()));
    fill.setColorAt(0, top);
    fill.setColorAt(1, bottom);
    p.fillRect(rect(), fill);
}

void FocusImmersiveScreen::setControlsShown(bool shown)
{
    m_controlsShown = shown;
    // Switched at once, not when the fade ends: buttons that are fading out already let a tap
    // through to the page, which brings them back.
    m_controls->setAttribute(Qt::WA_TransparentForMouseEvents, !shown);
    fade(m_controlsOpacity, shown ? 1.0 : 0.0, kControlsFadeMs);
    fade(m_quoteOpacity, shown ? 0.0 : 1.0, kControlsFadeMs);
}

// An id of 0 means that no hide is pending, so calling this repeatedly does no harm.
void FocusImmersiveScreen::cancelHideTimer()
{
    if (m_hideTimer)
        m_timers.cancel(m_hideTimer);
    m_hideTimer = 0;
}

void FocusImmersiveScreen::_toggleControls()
{
    if (m_controlsShown) {
        cancelHideTimer();
        setControlsShown(false);
    } else {
        _showControls();
    }
}

// Cancelling first keeps at most one hide pending. A call while the controls are already shown
// starts the 4 s again.
void FocusImmersiveScreen::_showControls()
{
    cancelHideTimer();
    setControlsShown(true);
    // The callback is run by a timer source that the screen does not own, so it checks that the
    // screen still exists.
    QPointer<FocusImmersiveScreen> self(this);
    m_hideTimer = m_timers.start(kHideAfter, [self] {
        if (!self)
            return;
        // The timer has fired, so its id is dropped and cancelHideTimer() will not try to cancel
        // it later.
        self->m_hideTimer = 0;
        self->setControlsShown(false);
    });
}

void FocusImmersiveScreen::afterControl()
{
    _showControls();
}

void FocusImmersiveScreen::onPrimary()
{
    if (m_timer) {
        if (m_timer->running())
            m_timer->pause();
        else
            m_timer->start();
    }
    afterControl();
}

// A break is skipped directly, while a focus is finished through a coroutine whose result is
// announced.
void FocusImmersiveScreen::onThird()
{
    if (m_timer && m_timer->phase() != FocusPhase::focus) {
        m_timer->skipBreak();
        afterControl();
        return;
    }
    afterControl();
    (void)_finishEarly();
}

QCoro::Task<void> FocusImmersiveScreen::_finishEarly()
{
    QPointer<FocusTimerState> timer = m_timer;
    if (!timer)
        co_return;
    QPointer<FocusImmersiveScreen> self(this);
    QPointer<QWidget> host(window());
    const std::optional<FocusFinish> finished = co_await timer->finishEarly();
    // An empty result means there is nothing to announce. m_closing covers the time between
    // close() and destruction, when self is still set but the page is on its way out.
    if (!finished || !self || self->m_closing)
        co_return;
    if (host)
        showFocusFinished(host, *finished);
    // The wait may have outlasted the 4 s, so the controls are shown afresh.
    self->_showControls();
}

// Asks before leaving a session under way and leaves at once otherwise. The timer is not touched
// in either case, so it carries on as the dialog says.
QCoro::Task<void> FocusImmersiveScreen::_exit()
{
    if (m_closing)
        co_return;
    const bool underWay = m_timer && (m_timer->running() || m_timer->inFocusSegment());
    if (underWay) {
        QPointer<FocusImmersiveScreen> self(this);
        const bool confirmed = co_await showDangerConfirmDialog(this, QStringLiteral("计时会继续，只是回到普通界面。"),
                                                                QStringLiteral("退出沉浸模式？"), QStringLiteral("退出"));
        // Tested again because another _exit(), for example from a second Escape, may have closed
        // the page while this dialog was open. That keeps backRequested() from being emitted
        // twice.
        if (!confirmed || !self || self->m_closing)
            co_return;
    }
    close();
}

// Hides QWidget::close() and only asks to be removed; the promise is finished later, by the
// destructor. The signal comes last because a receiver may delete the screen.
void FocusImmersiveScreen::close()
{
    m_closing = true;
    cancelHideTimer();
    emit backRequested();
}

// Visible buttons handle their own clicks, so what arrives here is a tap beside them, or anywhere
// while they are hidden.
void FocusImmersiveScreen::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        _toggleControls();
}

void FocusImmersiveScreen::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back) {
        (void)_exit();
        return;
    }
    QWidget::keyPressEvent(event);
}
