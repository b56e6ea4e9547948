/*
 * Builds the expanded timer card on an accent-coloured gradient, together with a three-part mode
 * switch whose marker slides between modes. The widget tree is made once in the constructor;
 * showTimer then pushes a timer's state and colours into it and has to be called again after a
 * change. The preset chips and the button row are the exception: they are thrown away and rebuilt,
 * but just when a key string of what they depend on differs. Taps leave as signals, and the timer
 * is taken as const, so the owner of the panel carries out the actions.
 */
#include "focus_timer_panel.h"

#include "focus/clock_text.h"
#include "focus/focus_dial.h"
#include "focus_timer_card.h"
#include "kit/controls/app_tag.h"
#include "kit/controls/elided_label.h"
#include "kit/controls/marquee_text.h"
#include "kit/icons/focus_icons.h"
#include "kit/icons/today_icons.h"
#include "state/focus_timer_state.h"
#include "theme/app_tokens.h"
#include "theme/motion.h"
#include "theme/theme_controller.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

QPixmap iconPixmap(const QIcon& icon, int size)
{
    return icon.pixmap(QSize(size, size));
}

} // namespace

// ---- FocusModeSwitch ----------------------------------------------------------------------------------------

const QList<FocusMode>& FocusModeSwitch::modes()
{
    // The index in this list is the segment's place from left to right and the unit of m_position.
    // segmentRect and paintEvent divide the width by a literal 3, so adding a mode means changing
    // that too.
    static const QList<FocusMode> order{FocusMode::pomodoro, FocusMode::stopwatch, FocusMode::countdown};
    return order;
}

FocusModeSwitch::FocusModeSwitch(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("focusModeSwitch"));
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(34);
}

QRect FocusModeSwitch::segmentRect(FocusMode mode) const
{
    // 3 px are kept free on both sides. At a width of 306 and a height of 34, w is 100 and index 1
    // gives a rectangle 100 by 28 at x 103. A mode missing from modes() has index -1 and would
    // land left of the widget.
    const int index = int(modes().indexOf(mode));
    const double w = (width() - 6) / 3.0;
    return QRectF(3 + index * w, 3, w, height() - 6).toRect();
}

void FocusModeSwitch::setState(FocusMode mode, bool locked, const QColor& onColor, const QColor& accent)
{
    m_locked = locked;
    m_on = onColor;
    m_accent = accent;
    // A mode that isn't in the switch gives -1, which is raised to the first segment.
    const double target = std::max<qsizetype>(0, modes().indexOf(mode));
    // The first state, reduced motion and a hidden switch make the marker jump without sliding. A
    // slide under way has to be stopped here, as its next step would overwrite m_position.
    if (!m_initialised || motion::reduceMotion() || !isVisible()) {
        if (m_slide)
            m_slide->stop();
        m_position = target;
    } else if (mode != m_mode) {
        // Reached only when the mode differs, so repeated calls with the same mode let a running
        // slide finish. The old slide is stopped so that two animations don't both write
        // m_position.
        if (m_slide)
            m_slide->stop();
        auto* slide = new QVariantAnimation(this);
        slide->setDuration(kSlideMs);
        // Starting at m_position rather than at the old mode's index avoids a jump when the mode
        // changes halfway through a slide.
        slide->setStartValue(m_position);
        slide->setEndValue(target);
        slide->setEasingCurve(QEasingCurve::OutCubic);
        connect(slide, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            m_position = value.toDouble();
            update();
        });
        m_slide = slide;
        slide->start(QAbstractAnimation::DeleteWhenStopped);
    }
    m_initialised = true;
    m_mode = mode;
    update();
}

void FocusModeSwitch::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(m_on, 0.16));
    p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    const double w = (width() - 6) / 3.0;
    p.setBrush(withAlpha(m_on, 0.95));
    // m_position is a fraction during a slide: 0.5 draws the marker halfway between the first two
    // segments. The label colours follow m_mode, so they switch at once.
    p.drawRoundedRect(QRectF(3 + m_position * w, 3, w, height() - 6), (height() - 6) / 2.0, (height() - 6) / 2.0);
    QFont font = p.font();
    font.setPixelSize(13);
    p.setFont(font);
    for (FocusMode mode : modes()) {
        const bool current = mode == m_mode;
        // Locking just dims the other labels; taps still go out in mouseReleaseEvent.
        p.setPen(current ? m_accent : withAlpha(m_on, m_locked ? 0.5 : 0.9));
        p.drawText(segmentRect(mode), Qt::AlignCenter, FocusTimerCard::modeName(mode));
    }
}

void FocusModeSwitch::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Sends a tap on the current mode and while locked too. The receiver decides: the card ignores
    // the first and answers the second with a message.
    for (FocusMode mode : modes())
        if (segmentRect(mode).contains(event->position().toPoint()))
            emit modeTapped(mode);
}

// ---- FocusTimerPanel -----------------------------------------------------------------------------------------

FocusTimerPanel::FocusTimerPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("focusPanel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 12, 14);
    column->setSpacing(10);

    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    m_phaseIcon = new QLabel(this);
    header->addWidget(m_phaseIcon);
    m_title = new QLabel(this);
    header->addWidget(m_title, 1);
    // The order is a contract: the connections below pick buttons by index and showTimer pairs
    // them with headerIcons the same way. The text is also what headerButton searches for.
    for (const QString& tip : {QStringLiteral("沉浸专注"), QStringLiteral("小窗计时"), QStringLiteral("专注统计"),
                               QStringLiteral("收起番茄钟")}) {
        QToolButton* button = iconButton(tip, this);
        header->addWidget(button);
        m_headerButtons.append(button);
    }
    connect(m_headerButtons[0], &QToolButton::clicked, this, &FocusTimerPanel::immersiveTapped);
    connect(m_headerButtons[1], &QToolButton::clicked, this, &FocusTimerPanel::miniTapped);
    connect(m_headerButtons[2], &QToolButton::clicked, this, &FocusTimerPanel::statsTapped);
    connect(m_headerButtons[3], &QToolButton::clicked, this, &FocusTimerPanel::collapseTapped);
    column->addLayout(header);

    m_modes = new FocusModeSwitch(this);
    connect(m_modes, &FocusModeSwitch::modeTapped, this, &FocusTimerPanel::modeTapped);
    column->addWidget(m_modes);

    auto* targetLine = new QHBoxLayout;
    targetLine->setSpacing(4);
    m_targetRow = new QWidget(this);
    m_targetRow->setObjectName(QStringLiteral("focusTargetRow"));
    m_targetRow->setCursor(Qt::PointingHandCursor);
    // The row is a plain widget without a clicked signal, so eventFilter turns its mouse releases
    // into targetTapped.
    m_targetRow->installEventFilter(this);
    auto* target = new QHBoxLayout(m_targetRow);
    target->setContentsMargins(0, 2, 0, 2);
    target->setSpacing(6);
    m_flag = new QLabel(m_targetRow);
    target->addWidget(m_flag);
    m_targetLead = new QLabel(QStringLiteral("专注目标："), m_targetRow);
    target->addWidget(m_targetLead);
    m_target = new ElidedLabel(1, m_targetRow);
    target->addWidget(m_target, 1);
    m_checkinTag = new AppTag(QStringLiteral("打卡"), m_targetRow);
    m_checkinTag->setOutlined(true);
    target->addWidget(m_checkinTag);
    m_dropDown = new QLabel(m_targetRow);
    target->addWidget(m_dropDown);
    // Lets clicks on the labels and tag fall through to the row, where the filter waits. It has to
    // run after the last child is added; the clear button stays clickable because it is a child of
    // the panel, not of the row.
    for (QWidget* child : m_targetRow->findChildren<QWidget*>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    targetLine->addWidget(m_targetRow, 1);
    m_clearTarget = iconButton(QStringLiteral("取消专注目标"), this);
    m_clearTarget->setFixedSize(26, 26);
    m_clearTarget->setIconSize(QSize(14, 14));
    connect(m_clearTarget, &QToolButton::clicked, this, &FocusTimerPanel::clearTargetTapped);
    targetLine->addWidget(m_clearTarget);
    column->addLayout(targetLine);

    m_ring = new FocusRing(this);
    m_ring->setFixedSize(kRingSize, kRingSize);
    m_ring->setStroke(6);
    auto* inside = new QVBoxLayout(m_ring);
    inside->setContentsMargins(8, 8, 8, 8);
    inside->setSpacing(0);
    // Equal stretches above and below keep the clock centred in the ring, also when the caption is
    // hidden.
    inside->addStretch(1);
    m_clock = new ClockText(m_ring);
    m_clock->setPixelSize(30);
    m_clock->setWeight(QFont::Normal);
    inside->addWidget(m_clock, 0, Qt::AlignHCenter);
    m_caption = new QLabel(m_ring);
    m_caption->setAlignment(Qt::AlignCenter);
    inside->addWidget(m_caption, 0, Qt::AlignHCenter);
    inside->addStretch(1);
    column->addWidget(m_ring, 0, Qt::AlignHCenter);

    m_presets = new QWidget(this);
    m_presetRow = new QHBoxLayout(m_presets);
    m_presetRow->setContentsMargins(0, 0, 0, 0);
    m_presetRow->setSpacing(6);
    column->addWidget(m_presets, 0, Qt::AlignHCenter);

    auto* rule = new QHBoxLayout;
    rule->setSpacing(8);
    m_dots = new RoundDots(this);
    rule->addWidget(m_dots);
    m_rule = new ElidedLabel(1, this);
    rule->addWidget(m_rule, 1);
    m_settings = new QPushButton(QStringLiteral("设置"), this);
    m_settings->setObjectName(QStringLiteral("focusSettingsLink"));
    m_settings->setCursor(Qt::PointingHandCursor);
    // Right-to-left places the icon after the text, so the chevron follows the word.
    m_settings->setLayoutDirection(Qt::RightToLeft);
    m_settings->setIconSize(QSize(14, 14));
    connect(m_settings, &QPushButton::clicked, this, &FocusTimerPanel::settingsTapped);
    rule->addWidget(m_settings);
    column->addLayout(rule);

    m_buttonRow = new QHBoxLayout;
    m_buttonRow->setSpacing(8);
    column->addLayout(m_buttonRow);

    m_reminder = new QPushButton(this);
    m_reminder->setObjectName(QStringLiteral("focusReminderHint"));
    m_reminder->setCursor(Qt::PointingHandCursor);
    m_reminder->setIconSize(QSize(14, 14));
    connect(m_reminder, &QPushButton::clicked, this, &FocusTimerPanel::reminderTapped);
    column->addWidget(m_reminder, 0, Qt::AlignHCenter);

    m_quoteRow = new QWidget(this);
    auto* quote = new QHBoxLayout(m_quoteRow);
    quote->setContentsMargins(0, 0, 0, 0);
    quote->setSpacing(8);
    m_quoteTag = new AppTag(QStringLiteral("寄语"), m_quoteRow);
    m_quoteTag->setOutlined(true);
    quote->addWidget(m_quoteTag);
    m_quote = new MarqueeText(QString(), m_quoteRow);
    m_quote->setBoxHeight(18);
    m_quote->setSpeed(24);
    m_quote->setGap(48);
    m_quote->setPauseMs(1200);
    m_quote->setAlignment(Qt::AlignCenter);
    quote->addWidget(m_quote, 1);
    column->addWidget(m_quoteRow);
}

QToolButton* FocusTimerPanel::iconButton(const QString& tooltip, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedSize(30, 30);
    button->setIconSize(QSize(18, 18));
    return button;
}

void FocusTimerPanel::showTimer(const FocusTimerState& timer, const std::optional<QString>& reminderProblem,
                                const QString& quote)
{
    const AppThemeData& theme = currentTheme();
    // Both colours are set before anything else because rebuildPresets, rebuildButtons and
    // paintEvent read them from the members.
    m_accent = FocusTimerCard::accent(timer);
    m_on = theme.scheme.onPrimary;
    const bool focus = timer.phase() == FocusPhase::focus;
    const QString on = styleSheetColor(m_on);
    const QString soft = styleSheetColor(withAlpha(m_on, 0.85));

    m_phaseIcon->setPixmap(
        iconPixmap(focus ? TodayIcons::icon(TodayIcon::timer, m_on) : FocusIcons::icon(FocusIcon::cup, m_on), 20));
    m_title->setText(FocusTimerCard::_cardTitle(timer));
    m_title->setStyleSheet(QStringLiteral("color: %1; font-size: 16px; font-weight: 600;").arg(on));
    const QList<QIcon> headerIcons{
        FocusIcons::icon(FocusIcon::fullscreen, m_on), FocusIcons::icon(FocusIcon::pictureInPicture, m_on),
        FocusIcons::icon(FocusIcon::barChart, m_on), TodayIcons::icon(TodayIcon::expandLess, m_on)};
    const QString toolCss = QStringLiteral("QToolButton { border: none; border-radius: 15px; }"
                                           "QToolButton:hover { background: %1; }")
                                .arg(styleSheetColor(withAlpha(m_on, 0.16)));
    for (int i = 0; i < m_headerButtons.size(); ++i) {
        m_headerButtons[i]->setIcon(headerIcons[i]);
        m_headerButtons[i]->setStyleSheet(toolCss);
    }

    // Locked as soon as the timer has left its start, the same condition under which the card
    // refuses a mode change.
    m_modes->setState(timer.mode(), !timer.atStart(), m_on, m_accent);

    m_flag->setPixmap(iconPixmap(FocusIcons::icon(FocusIcon::flag, m_on), 16));
    m_targetLead->setStyleSheet(QStringLiteral("color: %1; font-size: 13px;").arg(soft));
    m_target->setFullText(timer.target() ? timer.target()->title : QStringLiteral("未选择 · 点此选一件事"));
    m_target->setStyleSheet(QStringLiteral("color: %1; font-size: 13px;").arg(on));
    // Shown just for check-in targets; the test for a target must come first, since reading kind
    // needs one.
    m_checkinTag->setVisible(timer.target() && timer.target()->kind == FocusTargetKind::checkin);
    m_checkinTag->setColor(m_on);
    m_dropDown->setPixmap(iconPixmap(TodayIcons::icon(TodayIcon::arrowDropDown, m_on), 18));
    m_clearTarget->setVisible(timer.target().has_value());
    m_clearTarget->setIcon(FocusIcons::icon(FocusIcon::close, m_on));
    m_clearTarget->setStyleSheet(toolCss);

    m_ring->setColors(withAlpha(m_on, 0.25), m_on);
    m_ring->setValue(timer.progress());
    m_clock->setColor(m_on);
    m_clock->setText(FocusTimerCard::_timeText(timer));
    const QString caption = FocusTimerCard::_dialCaption(timer);
    m_caption->setText(caption);
    // Hiding an empty caption gives its space in the ring back to the clock, and makes captionText
    // return an empty string.
    m_caption->setVisible(!caption.isEmpty());
    m_caption->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(soft));

    rebuildPresets(timer);

    const bool pomodoro = timer.mode() == FocusMode::pomodoro;
    m_dots->setVisible(pomodoro);
    if (pomodoro) {
        m_dots->setDots(timer.completedInRound(), timer.config().roundLength, m_on);
        m_rule->setFullText(FocusTimerCard::roundText(timer.config(), timer.completedInRound()));
    } else {
        m_rule->setFullText(FocusTimerCard::modeHint(timer.mode(), timer.config()));
    }
    // The label may be elided on screen; the accessible name carries the whole text.
    m_rule->setAccessibleName(m_rule->fullText());
    m_rule->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(soft));
    m_settings->setIcon(FocusIcons::icon(FocusIcon::chevronRight, m_on));
    m_settings->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %1; border: none;"
                                             " font-size: 12px; padding: 2px 0; }")
                                  .arg(on));

    rebuildButtons(timer);

    m_reminder->setVisible(reminderProblem.has_value());
    if (reminderProblem) {
        m_reminder->setText(*reminderProblem + QStringLiteral(" · 去处理"));
        m_reminder->setIcon(FocusIcons::icon(FocusIcon::bellOff, m_on));
        m_reminder->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %1; border: none;"
                                                 " font-size: 12px; text-decoration: underline; }")
                                      .arg(soft));
    }

    m_quoteRow->setVisible(focus);
    m_quoteTag->setColor(m_on);
    m_quote->setText(QStringLiteral("「") + quote + QStringLiteral("」"));
    m_quote->setTextColor(withAlpha(m_on, 0.9));
    QFont quoteFont = font();
    quoteFont.setPixelSize(12);
    m_quote->setTextFont(quoteFont);
    // The background is painted from m_accent, which may have changed with the phase or the theme.
    update();
}

void FocusTimerPanel::rebuildPresets(const FocusTimerState& timer)
{
    const bool shown = timer.mode() == FocusMode::countdown && timer.atStart();
    const int configured = timer.config().countdownMinutes;
    // The key lists what the chips depend on; while hidden it is empty, which drops the chips. For
    // 25 minutes it is 25 followed by the two colours. A new colour or length rebuilds, other
    // timer changes don't.
    const QString key =
        shown ? QStringLiteral("%1|%2|%3").arg(configured).arg(styleSheetColor(m_on), styleSheetColor(m_accent))
              : QString();
    m_presets->setVisible(shown);
    // Without this exit the chips would be replaced at each showTimer call, and a click whose
    // press and release fall on either side of one would be lost.
    if (key == m_presetKey)
        return;
    m_presetKey = key;
    // takeAt hands over the layout item but not the widget, so both are disposed of. deleteLater
    // is needed because this can run inside a chip's own clicked signal, through presetTapped and
    // the config change that follows.
    while (QLayoutItem* item = m_presetRow->takeAt(0)) {
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    if (!shown)
        return;
    for (int minutes : FocusTimerCard::_presetMinutes(configured)) {
        auto* chip = new QPushButton(QStringLiteral("%1 分钟").arg(minutes), m_presets);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setCheckable(true);
        chip->setChecked(minutes == configured);
        const bool filled = minutes == configured;
        chip->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3;"
                                           " border-radius: 13px; padding: 4px 10px; font-size: 12px; }")
                                .arg(filled ? styleSheetColor(withAlpha(m_on, 0.95)) : QStringLiteral("transparent"),
                                     filled ? styleSheetColor(m_accent) : styleSheetColor(m_on),
                                     styleSheetColor(withAlpha(m_on, filled ? 0.95 : 0.6))));
        connect(chip, &QPushButton::clicked, this, [this, minutes] { emit presetTapped(minutes); });
        m_presetRow->addWidget(chip);
    }
}

void FocusTimerPanel::rebuildButtons(const FocusTimerState& timer)
{
    const bool stopwatch = timer.mode() == FocusMode::stopwatch;
    const bool focus = timer.phase() == FocusPhase::focus;
    const QString mainText =
        timer.running() ? QStringLiteral("暂停") : (timer.atStart() ? QStringLiteral("开始") : QStringLiteral("继续"));
    // atStart is in the key although the main text seems to cover it: while running, that text is
    // the same at the start and later, yet the buttons below differ. A running pomodoro focus past
    // its start gives the pause text, 0, 1, 0 and the colours.
    const QString key = QStringLiteral("%1|%2|%3|%4|%5|%6")
                            .arg(mainText)
                            .arg(int(stopwatch))
                            .arg(int(focus))
                            .arg(int(timer.atStart()))
                            .arg(styleSheetColor(m_on), styleSheetColor(m_accent));
    if (key == m_buttonsKey)
        return;
    m_buttonsKey = key;
    while (QLayoutItem* item = m_buttonRow->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Deletion waits for the event loop, so the old button is hidden now; out of the
            // layout, it would still be drawn at its last place. Deleting at once would be wrong
            // when the rebuild comes from the button's own click.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    m_buttons.clear();
    // Together with the stretch at the end this centres the buttons; both are layout items without
    // a widget, which is why the loop above tests for one.
    m_buttonRow->addStretch(1);

    const QString textCss = QStringLiteral("QPushButton { background: transparent; color: %1; border: none;"
                                           " border-radius: 16px; padding: 6px 12px; font-size: 13px; }"
                                           "QPushButton:hover { background: %2; }")
                                .arg(styleSheetColor(m_on), styleSheetColor(withAlpha(m_on, 0.14)));
    const QString toolCss = QStringLiteral("QToolButton { border: none; border-radius: 17px; }"
                                           "QToolButton:hover { background: %1; }")
                                .arg(styleSheetColor(withAlpha(m_on, 0.16)));
    const auto add = [this](QWidget* widget) {
        m_buttonRow->addWidget(widget);
        m_buttons.append(widget);
    };

    auto* main = new QPushButton(mainText, this);
    main->setObjectName(QStringLiteral("focusMainButton"));
    main->setCursor(Qt::PointingHandCursor);
    main->setIcon(FocusIcons::icon(timer.running() ? FocusIcon::pause : FocusIcon::play, m_accent));
    main->setIconSize(QSize(18, 18));
    main->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 18px;"
                       " padding: 8px 22px; font-size: 14px; font-weight: 600; }"
                       "QPushButton:hover { background: %3; }")
            .arg(styleSheetColor(withAlpha(m_on, 0.95)), styleSheetColor(m_accent), styleSheetColor(m_on)));
    connect(main, &QPushButton::clicked, this, &FocusTimerPanel::mainTapped);
    add(main);

    // A stopwatch at its start has just the main button; there is nothing to end or discard yet.
    if (stopwatch) {
        if (!timer.atStart()) {
            auto* end = new QPushButton(QStringLiteral("结束"), this);
            end->setCursor(Qt::PointingHandCursor);
            end->setIcon(FocusIcons::icon(FocusIcon::check, m_on));
            end->setStyleSheet(textCss);
            connect(end, &QPushButton::clicked, this, &FocusTimerPanel::endTapped);
            add(end);
            QToolButton* discard = iconButton(QStringLiteral("放弃这次"), this);
            discard->setFixedSize(34, 34);
            discard->setIcon(FocusIcons::icon(FocusIcon::close, m_on));
            discard->setStyleSheet(toolCss);
            connect(discard, &QToolButton::clicked, this, &FocusTimerPanel::discardTapped);
            add(discard);
        }
    } else {
        QToolButton* reset = iconButton(QStringLiteral("重置本段"), this);
        reset->setFixedSize(34, 34);
        reset->setIcon(FocusIcons::icon(FocusIcon::refresh, m_on));
        reset->setStyleSheet(toolCss);
        connect(reset, &QToolButton::clicked, this, &FocusTimerPanel::resetTapped);
        add(reset);
        // Left out solely at the start of a focus, so a break can be skipped before it has
        // started. An unstarted break shows start, reset and skip; an unstarted focus shows start
        // and reset.
        if (!focus || !timer.atStart()) {
            // One button serves both roles. focus is part of the key, so a phase change builds a
            // new one with the matching signal.
            auto* extra = new QPushButton(focus ? QStringLiteral("提前完成") : QStringLiteral("跳过休息"), this);
            extra->setCursor(Qt::PointingHandCursor);
            extra->setStyleSheet(textCss);
            connect(extra, &QPushButton::clicked, this,
                    focus ? &FocusTimerPanel::finishTapped : &FocusTimerPanel::skipTapped);
            add(extra);
        }
    }
    m_buttonRow->addStretch(1);
}

QString FocusTimerPanel::titleText() const
{
    return m_title->text();
}

QToolButton* FocusTimerPanel::headerButton(const QString& tooltip) const
{
    // Matches the exact tooltip from the constructor; an unknown text gives null.
    for (QToolButton* button : m_headerButtons)
        if (button->toolTip() == tooltip)
            return button;
    return nullptr;
}

QString FocusTimerPanel::targetText() const
{
    return m_target->fullText();
}

QString FocusTimerPanel::captionText() const
{
    // isVisibleTo asks whether the caption would show if the panel did, so the answer also holds
    // while the panel is collapsed.
    return m_caption->isVisibleTo(const_cast<FocusTimerPanel*>(this)) ? m_caption->text() : QString();
}

QList<QPushButton*> FocusTimerPanel::presetChips() const
{
    if (m_presets->isHidden())
        return {};
    QList<QPushButton*> chips;
    // Going through the layout skips chips that wait for deletion, as they have been taken out of
    // it.
    for (int i = 0; i < m_presetRow->count(); ++i)
        if (auto* chip = qobject_cast<QPushButton*>(m_presetRow->itemAt(i)->widget()))
            chips.append(chip);
    return chips;
}

QString FocusTimerPanel::ruleText() const
{
    return m_rule->fullText();
}

QList<QWidget*> FocusTimerPanel::buttons() const
{
    return m_buttons;
}

bool FocusTimerPanel::eventFilter(QObject* watched, QEvent* event)
{
    // A release outside the row, after dragging off it, sends nothing. The filter consumes the
    // release of any mouse button, so the row itself doesn't get to handle it.
    if (watched == m_targetRow && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && m_targetRow->rect().contains(mouse->position().toPoint()))
            emit targetTapped();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void FocusTimerPanel::paintEvent(QPaintEvent*)
{
    const AppThemeData& theme = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Runs corner to corner, from the full accent at the top left to an alpha of 0.7 at the bottom
    // right, where what lies behind shows through.
    QLinearGradient fill(QPointF(0, 0), QPointF(width(), height()));
    fill.setColorAt(0, m_accent);
    fill.setColorAt(1, withAlpha(m_accent, 0.7));
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    const double radius = AppShapes::of(theme).lg;
    p.drawRoundedRect(QRectF(rect()), radius, radius);
}
