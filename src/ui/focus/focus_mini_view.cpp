/*
 * Draws the focus timer in a small view and hands its buttons on to the timer. Timer and theme
 * notifications both run refresh(), which sets the texts and buttons and, when targetBackground()
 * yields a new colour, takes m_background there in a fade or at once; paintEvent() paints nothing
 * but that colour. onPrimary() starts or pauses, and onSecondary() skips a break or has _finish()
 * end the focus and announce it.
 */
#include "focus_mini_view.h"

#include "app/app_objects.h"
#include "focus/clock_text.h"
#include "focus/focus_finished.h"
#include "focus/focus_format.h"
#include "kit/controls/elided_label.h"
#include "kit/icons/focus_icons.h"
#include "services/platform/window_service.h"
#include "state/focus_timer_state.h"
#include "theme/app_tokens.h"
#include "theme/motion.h"
#include "theme/theme_controller.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

FocusMiniView::FocusMiniView(FocusTimerState* timer, QWidget* parent)
    : QWidget(parent), m_timer(timer ? timer : appObjects().focusTimer)
{
    setObjectName(QStringLiteral("focus_mini"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 8, 8, 12);
    column->setSpacing(2);

    auto* top = new QHBoxLayout();
    top->setSpacing(4);
    m_title = new ElidedLabel(1, this);
    top->addWidget(m_title, 1);
    m_restore = new QToolButton(this);
    m_restore->setToolTip(QStringLiteral("还原窗口"));
    m_restore->setAccessibleName(QStringLiteral("还原窗口"));
    m_restore->setIcon(FocusIcons::icon(FocusIcon::openInFull, Qt::white));
    m_restore->setIconSize(QSize(16, 16));
    m_restore->setAutoRaise(true);
    m_restore->setCursor(Qt::PointingHandCursor);
    m_restore->setFixedSize(28, 28);
    top->addWidget(m_restore);
    column->addLayout(top);

    m_clock = new ClockText(this);
    m_clock->setColor(Qt::white);
    m_clock->setWeight(QFont::Light);
    column->addStretch(1);
    column->addWidget(m_clock, 0, Qt::AlignHCenter);
    column->addStretch(1);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(8);
    buttons->addStretch(1);
    m_primary = new QPushButton(this);
    m_primary->setCursor(Qt::PointingHandCursor);
    m_primary->setIconSize(QSize(16, 16));
    m_secondary = new QPushButton(this);
    m_secondary->setCursor(Qt::PointingHandCursor);
    buttons->addWidget(m_primary);
    buttons->addWidget(m_secondary);
    buttons->addStretch(1);
    column->addLayout(buttons);

    connect(m_restore, &QToolButton::clicked, this, [] { WindowService::instance()->exitMini(); });
    connect(m_primary, &QPushButton::clicked, this, &FocusMiniView::onPrimary);
    connect(m_secondary, &QPushButton::clicked, this, &FocusMiniView::onSecondary);
    // The view also works without a timer; refresh() then shows a zero clock with the primary
    // button disabled.
    if (m_timer)
        connect(m_timer, &FocusTimerState::changed, this, &FocusMiniView::refresh);
    connect(&ThemeController::instance(), &ThemeController::changed, this, &FocusMiniView::refresh);
    // Called once only, as these styles are shades of white and do not depend on the theme or the
    // phase.
    restyle();
    // Set before the first refresh(), which then finds the colour already right and starts no
    // fade.
    m_background = targetBackground();
    refresh();
}

FocusMiniView::~FocusMiniView() = default;

// A target's title wins even during a break, so the break's name appears only for a session
// without a titled target. A focus leaves the first switch and is named by its mode.
QString FocusMiniView::titleFor(const FocusTimerState& timer)
{
    const QString title = timer.target() ? timer.target()->title.trimmed() : QString();
    if (!title.isEmpty())
        return title;
    switch (timer.phase()) {
    case FocusPhase::longBreak:
        return QStringLiteral("长休息");
    case FocusPhase::shortBreak:
        return QStringLiteral("短休息");
    case FocusPhase::focus:
        break;
    }
    switch (timer.mode()) {
    case FocusMode::countdown:
        return QStringLiteral("倒计时");
    case FocusMode::stopwatch:
        return QStringLiteral("正计时");
    case FocusMode::pomodoro:
    case FocusMode::manual:
        break;
    }
    return QStringLiteral("专注");
}

QString FocusMiniView::clockFor(const FocusTimerState& timer)
{
    // A stopwatch counts up, so it shows the time elapsed; the other modes show what remains.
    if (timer.mode() == FocusMode::stopwatch)
        return formatFocusClock(timer.elapsed(), true);
    return formatFocusClock(timer.remaining());
}

// Computed afresh from the current theme and phase on each call, so it can differ from
// background() while a fade runs. A missing timer counts as a focus.
QColor FocusMiniView::targetBackground() const
{
    const AppThemeData& theme = currentTheme();
    const bool focus = !m_timer || m_timer->phase() == FocusPhase::focus;
    const QColor accent = focus ? theme.scheme.primary : AppSemanticColors::of(theme).success;
    return lerpColor(accent, Qt::black, 0.72);
}

void FocusMiniView::restyle()
{
    m_title->setStyleSheet(
        QStringLiteral("color: %1; font-size: 13px;").arg(styleSheetColor(withAlpha(Qt::white, 0.7))));
    // The radius of 14 px is half of the button's fixed 28 px, which makes the hover background a
    // circle.
    m_restore->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: 14px; }"
                                            "QToolButton:hover { background: %1; }")
                                 .arg(styleSheetColor(withAlpha(Qt::white, 0.12))));
    m_primary->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; border: none;"
                       " border-radius: 16px; padding: 6px 14px; font-size: 13px; }"
                       "QPushButton:hover { background: %2; }")
            .arg(styleSheetColor(withAlpha(Qt::white, 0.18)), styleSheetColor(withAlpha(Qt::white, 0.26))));
    m_secondary->setStyleSheet(
        QStringLiteral("QPushButton { background: transparent; color: %1; border: none;"
                       " border-radius: 16px; padding: 6px 10px; font-size: 13px; }"
                       "QPushButton:hover { background: %2; }")
            .arg(styleSheetColor(withAlpha(Qt::white, 0.85)), styleSheetColor(withAlpha(Qt::white, 0.1))));
}

void FocusMiniView::refresh()
{
    const QColor wanted = targetBackground();
    // Notifications can arrive while a fade is running. One that already ends at the wanted colour
    // is left alone, since restarting it each time would keep it from ever finishing.
    if (wanted != m_background && (!m_fade || m_fade->endValue().value<QColor>() != wanted)) {
        // m_background keeps the shade reached so far, and the new fade starts from it without a
        // jump.
        if (m_fade)
            m_fade->stop();
        // A view that is not on screen takes the colour directly, as there is nobody to see the
        // change.
        if (motion::reduceMotion() || !isVisible()) {
            m_background = wanted;
            update();
        } else {
            auto* fade = new QVariantAnimation(this);
            fade->setDuration(kColorChangeMs);
            fade->setStartValue(m_background);
            fade->setEndValue(wanted);
            connect(fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
                m_background = value.value<QColor>();
                update();
            });
            // Held in a QPointer because the animation deletes itself when it stops. The pointer
            // then turns null, which the test above reads as no fade under way.
            m_fade = fade;
            fade->start(QAbstractAnimation::DeleteWhenStopped);
        }
    }
    // The timer is held weakly and may be gone by the time a theme change arrives, so this case is
    // handled here as well as at construction.
    if (!m_timer) {
        m_title->setFullText(QStringLiteral("专注"));
        m_clock->setText(formatFocusClock(std::chrono::milliseconds(0)));
        m_primary->setEnabled(false);
        m_secondary->hide();
        return;
    }
    const FocusTimerState& timer = *m_timer;
    m_title->setFullText(titleFor(timer));
    const QString clock = clockFor(timer);
    m_clock->setText(clock);
    // A five-character text such as "25:00" gets 42 px; with six or more characters, such as
    // "1:05:00", it drops to 34 px to fit the narrow window.
    m_clock->setPixelSize(clock.size() < 6 ? kLargeClock : kSmallClock);

    const bool running = timer.running();
    m_primary->setText(running ? QStringLiteral("暂停")
                               : (timer.atStart() ? QStringLiteral("开始") : QStringLiteral("继续")));
    m_primary->setIcon(FocusIcons::icon(running ? FocusIcon::pause : FocusIcon::play, Qt::white));

    // Uses the same split by phase as onSecondary(), so that the label matches the action. At the
    // start of a focus there is nothing to finish, and the button is hidden.
    if (timer.phase() != FocusPhase::focus) {
        m_secondary->setText(QStringLiteral("跳过休息"));
        m_secondary->show();
    } else if (!timer.atStart()) {
        m_secondary->setText(timer.mode() == FocusMode::stopwatch ? QStringLiteral("结束")
                                                                  : QStringLiteral("提前完成"));
        m_secondary->show();
    } else {
        m_secondary->hide();
    }
}

void FocusMiniView::onPrimary()
{
    if (!m_timer)
        return;
    if (m_timer->running())
        m_timer->pause();
    else
        m_timer->start();
}

// Outside a focus the break is skipped at once. Otherwise _finish() runs on its own and its task
// is not awaited here.
void FocusMiniView::onSecondary()
{
    if (!m_timer)
        return;
    if (m_timer->phase() != FocusPhase::focus)
        m_timer->skipBreak();
    else
        (void)_finish();
}

// Ends the focus early and announces the result, provided there is one and the view is still there
// to show it.
QCoro::Task<void> FocusMiniView::_finish()
{
    if (!m_timer)
        co_return;
    QPointer<FocusMiniView> self(this);
    const std::optional<FocusFinish> finished = co_await m_timer->finishEarly();
    // The wait may outlive the view, so self is tested before anything else is read from it. A
    // view hidden in the meantime, for instance after a return to the normal window, announces
    // nothing.
    if (self && finished && self->isVisible())
        showFocusFinished(self, *finished);
}

// Fills the whole area with the current shade, so each step of the fade only has to store a colour
// and call update().
void FocusMiniView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), m_background);
}
