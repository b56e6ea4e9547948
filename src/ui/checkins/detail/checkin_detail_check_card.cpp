/*
 * Shows one goal's check-in state for today on a large button and, once it is done, a smaller note
 * button, with a separate focus button class at the end. setGoal drives the card: it works out the
 * state, starts the fade while the old face is still on screen, then rewrites text, icon, enabled
 * flag and style. Neither class acts on a click itself; both pass it on as a signal. Icon colours
 * are read from the theme during each setter call, so a theme change shows after the next call.
 */
#include "checkin_detail_check_card.h"

#include "checkin_detail_parts.h"
#include "checkins/checkin_dialogs.h"
#include "kit/controls/busy_spinner.h"
#include "kit/controls/shown_text.h"
#include "kit/icons/calendar_icons.h"
#include "kit/icons/focus_icons.h"
#include "kit/icons/life_icons.h"
#include "kit/icons/today_icons.h"
#include "models/checkin.h"
#include "theme/app_tokens.h"
#include "theme/motion.h"
#include "theme/theme_controller.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

constexpr int kButtonHeight = 52;

// The checking state gets a null icon, because the spinner laid over the button takes its place.
QIcon buttonIcon(CheckinDetailButtonState state)
{
    const AppThemeData& theme = currentTheme();
    switch (state) {
    case CheckinDetailButtonState::done:
        return CalendarIcons::icon(CalendarIcon::checkCircle, AppSemanticColors::of(theme).success);
    case CheckinDetailButtonState::passed:
        return TodayIcons::icon(TodayIcon::review, theme.scheme.onSecondaryContainer);
    case CheckinDetailButtonState::notYet:
        return TodayIcons::icon(TodayIcon::clock, theme.scheme.onSurfaceVariant);
    case CheckinDetailButtonState::open:
        return FocusIcons::icon(FocusIcon::task, theme.scheme.onPrimary);
    case CheckinDetailButtonState::checking:
        break;
    }
    return {};
}

} // namespace

CheckinDetailCheckCard::CheckinDetailCheckCard(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("checkinDetailCheck"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    m_button = new QPushButton(this);
    m_button->setObjectName(QStringLiteral("checkButton"));
    m_button->setMinimumHeight(kButtonHeight);
    m_button->setIconSize(QSize(22, 22));
    m_button->setCursor(Qt::PointingHandCursor);
    // The checking face: a spinner beside its words, laid over the empty button.
    auto* inner = new QHBoxLayout(m_button);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(8);
    inner->addStretch(1);
    inner->addWidget(new BusySpinner(18, m_button));
    m_buttonLabel = new QLabel(m_button);
    inner->addWidget(m_buttonLabel);
    inner->addStretch(1);
    column->addWidget(m_button);
    m_note = new QPushButton(this);
    m_note->setObjectName(QStringLiteral("noteButton"));
    m_note->setProperty("variant", QStringLiteral("text"));
    m_note->setCursor(Qt::PointingHandCursor);
    m_note->setIconSize(QSize(16, 16));
    column->addWidget(m_note, 0, Qt::AlignHCenter);
    // The note stays hidden until setGoal meets the done state.
    m_note->hide();
    connect(m_button, &QPushButton::clicked, this, &CheckinDetailCheckCard::checkRequested);
    connect(m_note, &QPushButton::clicked, this, &CheckinDetailCheckCard::noteRequested);
}

// The words live in one of two places: while checking, the button's own text is empty and the
// overlaid label holds them. Reading the button alone would then return an empty string.
QString CheckinDetailCheckCard::buttonText() const
{
    return m_state == CheckinDetailButtonState::checking ? m_buttonLabel->text() : m_button->text();
}

// m_fade is a QPointer and the animation deletes itself when it stops, so the pointer has to be
// tested before its state is read.
bool CheckinDetailCheckCard::isFading() const
{
    return m_fade && m_fade->state() == QAbstractAnimation::Running;
}

// Can be called again at will: everything is set afresh from the goal, and a fade starts just when
// the state differs from the last one. Going from open to checking to done therefore fades twice,
// while a new note in the done state changes the text without a fade.
void CheckinDetailCheckCard::setGoal(const CheckinGoal& goal, bool checking)
{
    const AppThemeData& theme = currentTheme();
    const CheckinDetailButtonState state = checkinDetailButtonState(goal, checking);
    // An empty m_state means the first call, which has no old face to fade from. The fade must
    // start before any line below touches the button, since it grabs the button as it looks now.
    if (m_state && *m_state != state)
        startFade();
    m_state = state;
    const QString text = checkinDetailButtonText(goal, state);
    const bool busy = state == CheckinDetailButtonState::checking;
    // Toggles the spinner and its label. The fading overlay is a child of the card, so this loop
    // doesn't reach it.
    for (QWidget* child : m_button->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        child->setVisible(busy);
    m_button->setText(busy ? QString() : text);
    m_buttonLabel->setText(busy ? text : QString());
    m_button->setIcon(buttonIcon(state));
    // The done and passed states stay clickable and also emit checkRequested, so the receiver has
    // to tell the states apart.
    m_button->setEnabled(state != CheckinDetailButtonState::checking && state != CheckinDetailButtonState::notYet);
    const bool tonal = state == CheckinDetailButtonState::done || state == CheckinDetailButtonState::passed;
    m_button->setProperty("variant", tonal ? QStringLiteral("tonal") : QString());
    // Qt doesn't re-evaluate style sheet rules when a dynamic property changes, so the button must
    // be unpolished and polished again for the new variant to show.
    m_button->style()->unpolish(m_button);
    m_button->style()->polish(m_button);
    if (state == CheckinDetailButtonState::done) {
        // A missing note and an empty one are treated alike, and both give the prompt to write
        // one.
        const QString note = goal.todayNote.value_or(QString());
        m_note->setText(note.isEmpty() ? QStringLiteral("写今日备注")
                                       : QStringLiteral("备注：") + cutText(note, TodayNoteDialog::kMaxLength));
        m_note->setIcon(LifeIcons::icon(LifeIcon::edit, theme.scheme.primary));
        m_note->show();
    } else {
        m_note->hide();
    }
}

// Lays a picture of the button over the real one and fades it from 1.0 to 0.0 while the button
// below already has its new face. Returns without effect when motion is reduced or there is
// nothing on screen to picture.
void CheckinDetailCheckCard::startFade()
{
    if (motion::reduceMotion() || !isVisible() || m_button->size().isEmpty())
        return;
    // The overlay is made once and reused by later fades. It ignores the mouse, so clicks reach
    // the button during a fade.
    if (!m_fadeOut) {
        m_fadeOut = new QLabel(this);
        m_fadeOut->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_fadeOut->setGraphicsEffect(new QGraphicsOpacityEffect(m_fadeOut));
    }
    // The old face, as it was drawn, fades out over the new one.
    m_fadeOut->setPixmap(m_button->grab());
    m_fadeOut->setGeometry(m_button->geometry());
    m_fadeOut->show();
    m_fadeOut->raise();
    // Stopping a fade midway doesn't emit finished, so its handler can't hide the overlay that was
    // just shown for the new fade.
    if (m_fade)
        m_fade->stop();
    auto* fade = new QVariantAnimation(this);
    fade->setDuration(kFadeMs);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    QPointer<QLabel> overlay = m_fadeOut;
    connect(fade, &QVariantAnimation::valueChanged, this, [overlay](const QVariant& value) {
        if (overlay)
            static_cast<QGraphicsOpacityEffect*>(overlay->graphicsEffect())->setOpacity(value.toDouble());
    });
    connect(fade, &QVariantAnimation::finished, this, [overlay] {
        if (overlay)
            overlay->hide();
    });
    m_fade = fade;
    // DeleteWhenStopped frees each animation after its run or when the next fade stops it, and
    // m_fade then turns null by itself.
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

CheckinDetailFocusButton::CheckinDetailFocusButton(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("checkinDetailFocus"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_button = new QPushButton(this);
    m_button->setObjectName(QStringLiteral("focusButton"));
    m_button->setMinimumHeight(44);
    m_button->setIconSize(QSize(20, 20));
    m_button->setCursor(Qt::PointingHandCursor);
    column->addWidget(m_button);
    connect(m_button, &QPushButton::clicked, this, &CheckinDetailFocusButton::clicked);
    // Gives the button its first text, icon and variant, which the lines above leave unset.
    setTimed(false);
}

void CheckinDetailFocusButton::setTimed(bool timed)
{
    m_timed = timed;
    const AppThemeData& theme = currentTheme();
    m_button->setText(timed ? QStringLiteral("正在为它计时 · 去今日页看看") : QStringLiteral("开始计时"));
    m_button->setIcon(TodayIcons::icon(TodayIcon::timer, timed ? theme.scheme.onSecondaryContainer
                                                                : theme.scheme.primary));
    m_button->setProperty("variant", timed ? QStringLiteral("tonal") : QStringLiteral("outlined"));
    m_button->style()->unpolish(m_button);
    m_button->style()->polish(m_button);
}
