/*
 * Shows a focus timer as a single compact row and reports taps on it. The bar keeps no reference
 * to the timer: showTimer copies what is needed into the child widgets and into a few fields that
 * paintEvent reads, so it must be called again whenever the timer or the theme changes. Taps leave
 * only as signals, and the bar itself never starts, pauses or expands anything.
 */
#include "focus_timer_bar.h"

#include "focus/clock_text.h"
#include "focus/focus_dial.h"
#include "focus_timer_card.h"
#include "kit/controls/elided_label.h"
#include "kit/icons/focus_icons.h"
#include "kit/icons/today_icons.h"
#include "state/focus_timer_state.h"
#include "theme/app_tokens.h"
#include "theme/theme_controller.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

FocusTimerBar::FocusTimerBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("focusBar"));
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 8, 8, 8);
    row->setSpacing(8);
    m_icon = new IconBox(QIcon(), 20, this);
    row->addWidget(m_icon);
    m_label = new ElidedLabel(1, this);
    row->addWidget(m_label, 1);
    m_chip = new QPushButton(QStringLiteral("选一件事"), this);
    m_chip->setObjectName(QStringLiteral("focusBarChip"));
    m_chip->setCursor(Qt::PointingHandCursor);
    // Right-to-left layout places the drop-down arrow after the text instead of before it.
    m_chip->setLayoutDirection(Qt::RightToLeft);
    m_chip->setIconSize(QSize(16, 16));
    row->addWidget(m_chip);
    m_dots = new RoundDots(this);
    row->addWidget(m_dots);
    m_clock = new ClockText(this);
    m_clock->setPixelSize(17);
    m_clock->setWeight(QFont::Medium);
    row->addWidget(m_clock);
    m_start = new QToolButton(this);
    m_start->setObjectName(QStringLiteral("focusBarStart"));
    m_start->setAutoRaise(true);
    m_start->setIconSize(QSize(22, 22));
    m_start->setFixedSize(36, 36);
    row->addWidget(m_start);
    m_expand = new IconBox(QIcon(), 20, this);
    row->addWidget(m_expand);
    // Room for the 36 px start button plus the 8 px margins above and below, so the row keeps its
    // height when the chip, dots or clock are hidden.
    setMinimumHeight(52);
    connect(m_chip, &QPushButton::clicked, this, &FocusTimerBar::chipTapped);
    connect(m_start, &QToolButton::clicked, this, &FocusTimerBar::startPauseTapped);
}

// Sets every part on each call, so the result doesn't depend on what was shown before.
void FocusTimerBar::showTimer(const FocusTimerState& timer)
{
    const AppThemeData& theme = currentTheme();
    m_accent = FocusTimerCard::accent(timer);
    const bool focus = timer.phase() == FocusPhase::focus;
    m_icon->setIcon(focus ? TodayIcons::icon(TodayIcon::timer, m_accent) : FocusIcons::icon(FocusIcon::cup, m_accent));
    m_label->setFullText(FocusTimerCard::_barLabel(timer));
    m_label->setStyleSheet(QStringLiteral("color: %1; font-size: 14px;").arg(theme.scheme.onSurface.name()));

    // Offered only where a target can still be chosen up front: in a focus phase at its start,
    // with none set. Once the timer has moved on, the chip goes away.
    m_chip->setVisible(!timer.target() && timer.atStart() && focus);
    m_chip->setIcon(TodayIcons::icon(TodayIcon::arrowDropDown, m_accent));
    // HexArgb keeps the alpha in the colour's name; the default format would drop it and give an
    // opaque background.
    m_chip->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 12px;"
                                         " padding: 3px 6px 3px 10px; font-size: 12px; }")
                              .arg(withAlpha(m_accent, 0.14).name(QColor::HexArgb), m_accent.name()));

    // Needs at least one completed focus, so a fresh round shows no row of empty dots.
    const bool dots = timer.mode() == FocusMode::pomodoro && timer.completedInRound() > 0;
    m_dots->setVisible(dots);
    if (dots)
        m_dots->setDots(timer.completedInRound(), timer.config().roundLength, m_accent);

    // Hidden only while the timer waits at its start. Paused midway, running() is false but
    // atStart() is too, so the clock stays.
    const bool clock = timer.running() || !timer.atStart();
    m_clock->setVisible(clock);
    m_clock->setColor(m_accent);
    m_clock->setText(FocusTimerCard::_timeText(timer));

    m_start->setIcon(FocusIcons::icon(timer.running() ? FocusIcon::pause : FocusIcon::play, m_accent));
    m_start->setToolTip(FocusTimerCard::_startTooltip(timer));
    // The button has only an icon, so assistive tools need the tooltip's text as its name.
    m_start->setAccessibleName(m_start->toolTip());
    m_expand->setIcon(TodayIcons::icon(TodayIcon::expandMore, theme.scheme.onSurfaceVariant));

    m_progressShown = timer.running();
    m_progress = timer.progress();
    // The progress line is painted by the bar itself, so changing the fields alone would not
    // redraw it.
    update();
}

QString FocusTimerBar::labelText() const
{
    return m_label->fullText();
}

void FocusTimerBar::paintEvent(QPaintEvent*)
{
    const AppThemeData& theme = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double radius = AppShapes::of(theme).md;
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), radius, radius);
    // The clip also cuts the progress line to the rounded bottom corners.
    p.setClipPath(card);
    p.fillPath(card, theme.scheme.surfaceContainerLow);
    // The clamp keeps the line within the bar: at a width of 300, progress 0.5 gives 150 px and
    // 1.2 gives 300. Before the first showTimer the flag is false, so the unset accent is not
    // used.
    if (m_progressShown)
        p.fillRect(QRectF(0, height() - 2, width() * std::clamp(m_progress, 0.0, 1.0), 2), m_accent);
}

// Releasing outside the bar cancels the tap. The chip and start button handle their own clicks, so
// pressing them doesn't also emit tapped.
void FocusTimerBar::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit tapped();
}
