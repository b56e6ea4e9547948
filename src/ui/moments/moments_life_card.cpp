/*
 * Shows the life card either as an invitation to light it up or as a dark card with clock disc,
 * timeline and quote, depending on whether the state holds a birth date. rebuild remakes the
 * content when that answer or the theme changes; refresh updates the existing widgets for other
 * state changes. arrangeBody lays out the same three widgets as folded, wide or narrow and sets or
 * animates the height of the clip around them. A timer armed at the first show and again on each
 * tick keeps the disc current through renewClock.
 */
#include "moments_life_card.h"

#include "kit/controls/marquee_text.h"
#include "kit/icons/today_icons.h"
#include "moments/life_quotes_editor_sheet.h"
#include "moments/life_settings_sheet.h"
#include "moments/life_timeline.h"
#include "state/app_state.h"
#include "theme/curves.h"
#include "theme/motion.h"
#include "theme/theme_controller.h"
#include "utils/clock.h"
#include "utils/timer_source.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

const QColor kGold(0xF5, 0xB5, 0x02);
const QColor kCardTop(0x1B, 0x23, 0x40);
const QColor kCardBottom(0x11, 0x15, 0x27);

QColor whiteAt(double alpha)
{
    QColor c(Qt::white);
    c.setAlphaF(float(alpha));
    return c;
}

// The theme's style sheet colours labels; a palette would not win over it.
void setTextColorMomentsLifeCard(QLabel* label, const QColor& color)
{
    label->setStyleSheet(QStringLiteral("color: rgba(%1, %2, %3, %4);")
                             .arg(color.red())
                             .arg(color.green())
                             .arg(color.blue())
                             .arg(color.alpha()));
}

QPixmap iconPixmapMomentsLifeCard(TodayIcon icon, const QColor& color, int size)
{
    return TodayIcons::icon(icon, color).pixmap(size, size);
}

// Two chevrons apart (unfold more) or toward each other (unfold less), in the 24-unit grid.
QIcon unfoldIcon(bool more, const QColor& color)
{
    // Drawn at twice the grid size: with the scale of 2 below, the grid point (12, 19) lands on
    // pixel (24, 38).
    QPixmap pixmap(48, 48);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(2, 2);
    p.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath path;
    if (more) {
        path.moveTo(8, 9);
        path.lineTo(12, 5);
        path.lineTo(16, 9);
        path.moveTo(8, 15);
        path.lineTo(12, 19);
        path.lineTo(16, 15);
    } else {
        path.moveTo(8, 5);
        path.lineTo(12, 9);
        path.lineTo(16, 5);
        path.moveTo(8, 19);
        path.lineTo(12, 15);
        path.lineTo(16, 19);
    }
    p.drawPath(path);
    // The painter has to let go of the pixmap before the icon takes a copy of it.
    p.end();
    return QIcon(pixmap);
}

QToolButton* mutedIconButton(const QIcon& icon, const QString& tooltip, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setIcon(icon);
    button->setIconSize(QSize(18, 18));
    button->setFixedSize(30, 30);
    button->setAutoRaise(true);
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

// Shows its content at the content's natural height from the top, cutting off what lies below its own
// height, so that a height animation reveals or hides the content from the bottom edge.
class TopAnchoredClip final : public QWidget {
public:
    explicit TopAnchoredClip(QWidget* parent) : QWidget(parent) {}

    // Makes the content a child of the clip, which from then on owns it.
    void setContent(QWidget* content)
    {
        m_content = content;
        content->setParent(this);
        place();
    }
    int naturalHeight() const { return m_content ? m_content->sizeHint().height() : 0; }
    // Gives the content the clip's width but its own natural height: content 240 high in a clip
    // 100 high shows its top 100 pixels. Apart from a resize, nothing here notices that the
    // content's size hint has changed, so call this after laying the content out anew.
    void place()
    {
        if (m_content)
            m_content->setGeometry(0, 0, width(), naturalHeight());
        updateGeometry();
    }
    QSize sizeHint() const override { return {m_content ? m_content->sizeHint().width() : 0, naturalHeight()}; }
    QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    void resizeEvent(QResizeEvent*) override { place(); }

private:
    QWidget* m_content = nullptr;
};

LifeClockDisc::LifeClockDisc(int diameter, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("lifeClockDisc"));
    setDiameter(diameter);
}

void LifeClockDisc::setDiameter(int diameter)
{
    setFixedSize(diameter, diameter);
}

void LifeClockDisc::setValues(const QString& hoursMinutes, const QString& seconds, qint64 daysLeft)
{
    m_hm = hoursMinutes;
    m_ss = seconds;
    m_days = daysLeft;
    update();
}

// Sizes the fonts and gaps from the width, which setDiameter keeps equal to the height. The three
// lines of text form one block centred on the disc, with y moving down past each line as it is
// drawn.
void LifeClockDisc::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const double d = width();
    const QPointF center(d / 2, d / 2);
    // A soft gold glow, then the black face and its thin rim.
    QRadialGradient glow(center, d / 2);
    QColor glowInner = kGold;
    glowInner.setAlphaF(0.28f);
    QColor glowOuter = kGold;
    glowOuter.setAlphaF(0);
    // Inside the first stop the gradient keeps that stop's colour, so it fades only over the outer
    // 14% of the radius. For a diameter of 150 that is from 64.5 to 75 pixels, and the face with
    // its radius of 69 covers all but the last 6.
    glow.setColorAt(0.86, glowInner);
    glow.setColorAt(1, glowOuter);
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(QRectF(0, 0, d, d));
    const QRectF face(6, 6, d - 12, d - 12);
    p.setBrush(Qt::black);
    QColor rim = kGold;
    rim.setAlphaF(0.8f);
    p.setPen(QPen(rim, 1.2));
    p.drawEllipse(face);

    const TextTheme& text = currentTheme().text;
    QFont big = text.headlineSmall.font();
    big.setPixelSize(int(d * 0.19));
    big.setWeight(QFont::DemiBold);
    QFont small = text.labelSmall.font();
    // Held at 10 pixels or more: a disc of 150 gives 11, one of 138 gives 10, and the floor takes
    // over for diameters below 134.
    small.setPixelSize(std::max(10, int(d * 0.075)));
    QFont seconds = small;
    QFont days = big;
    days.setPixelSize(int(d * 0.17));
    const QFontMetricsF bigM(big);
    const QFontMetricsF smallM(small);
    const QFontMetricsF daysM(days);

    const double gap = d * 0.03;
    // The gap counts once because only the clock line is followed by one.
    const double total = bigM.height() + gap + smallM.height() + daysM.height();
    double y = center.y() - total / 2;

    // "HH:mm" with the seconds beside it, bottoms aligned.
    const double hmWidth = bigM.horizontalAdvance(m_hm);
    const double ssWidth = QFontMetricsF(seconds).horizontalAdvance(m_ss);
    // Time, a space of 3 and seconds are centred as one piece. With widths of 70 and 14 on a disc
    // of 150, x is 75 - 87 / 2 = 31.5 and the seconds start at 104.5.
    double x = center.x() - (hmWidth + 3 + ssWidth) / 2;
    const double baseline = y + bigM.ascent();
    p.setPen(Qt::white);
    p.setFont(big);
    p.drawText(QPointF(x, baseline), m_hm);
    p.setPen(whiteAt(0.55));
    p.setFont(seconds);
    p.drawText(QPointF(x + hmWidth + 3, baseline), m_ss);
    y += bigM.height() + gap;

    // The pen is still the faint white set for the seconds.
    p.setFont(small);
    p.drawText(QRectF(0, y, d, smallM.height()), Qt::AlignHCenter | Qt::AlignVCenter, QStringLiteral("生命值仅余"));
    y += smallM.height();

    const QString count = QString::number(m_days);
    const double countWidth = daysM.horizontalAdvance(count);
    const QString unit = QStringLiteral("天");
    const double unitWidth = smallM.horizontalAdvance(unit);
    x = center.x() - (countWidth + 3 + unitWidth) / 2;
    const double daysBaseline = y + daysM.ascent();
    p.setPen(kGold);
    p.setFont(days);
    p.drawText(QPointF(x, daysBaseline), count);
    p.setPen(whiteAt(0.7));
    p.setFont(small);
    p.drawText(QPointF(x + countWidth + 3, daysBaseline), unit);
}

// Without a timer source the card uses the Qt timers. A source passed in has to outlive the card,
// which arms its ticks on it and cancels the last one in the destructor.
LifeHeroCard::LifeHeroCard(AppState& state, TimerSource* timers, QWidget* parent)
    : QWidget(parent), m_state(&state), m_timers(timers ? timers : &TimerSource::qtTimers())
{
    setObjectName(QStringLiteral("lifeHeroCard"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, 16, kPadding, 16);
    column->setSpacing(0);
    connect(&state, &AppState::changed, this, &LifeHeroCard::refresh);
    connect(&ThemeController::instance(), &ThemeController::changed, this, &LifeHeroCard::rebuild);
    rebuild();
}

LifeHeroCard::~LifeHeroCard()
{
    // The waiting callback captures this, so it must not fire once the card is gone. An id of 0
    // means that none is waiting.
    if (m_timerId)
        m_timers->cancel(m_timerId);
}

LifeClockDisc* LifeHeroCard::disc() const
{
    // Asks isHidden, not isVisible, so that a disc hidden by folding counts as absent while one on
    // a card that is merely off screen still counts as there.
    return m_disc && !m_disc->isHidden() ? m_disc : nullptr;
}

MarqueeText* LifeHeroCard::quoteLine() const
{
    return m_quote && !m_quote->isHidden() ? m_quote : nullptr;
}

bool LifeHeroCard::isResizing() const
{
    return m_resize && m_resize->state() == QAbstractAnimation::Running;
}

void LifeHeroCard::refresh()
{
    if (!m_state)
        return;
    const bool configured = m_state->lifeBirthDate().has_value();
    // Only a switch between the two forms needs new widgets. The rest of this method updates the
    // existing ones, and the invitation has none of them, hence the return below for an
    // unconfigured card.
    if (configured != m_configured) {
        rebuild();
        return;
    }
    if (!m_configured)
        return;
    if (m_state->lifeDiscCollapsed() != m_collapsed) {
        m_collapsed = m_state->lifeDiscCollapsed();
        m_collapse->setIcon(unfoldIcon(m_collapsed, whiteAt(0.6)));
        m_collapse->setToolTip(m_collapsed ? QStringLiteral("展开圆盘") : QStringLiteral("收起圆盘"));
        arrangeBody(true);
    }
    m_quote->setText(m_state->lifeCardQuote());
    renewClock();
}

void LifeHeroCard::rebuild()
{
    if (!m_state)
        return;
    if (m_resize)
        m_resize->stop();
    if (m_content) {
        layout()->removeWidget(m_content);
        // Hidden at once because deleteLater leaves the old content alive until the event loop
        // runs, and it would show along with the new one.
        m_content->hide();
        m_content->deleteLater();
    }
    // All of these lie inside the old content. Each builder sets only the members it creates, so
    // after _setup the disc and body stay null, which is what renewClock, _tick and arrangeBody
    // test for.
    m_light = nullptr;
    m_collapse = nullptr;
    m_settings = nullptr;
    m_clip = nullptr;
    m_body = nullptr;
    m_disc = nullptr;
    m_timeline = nullptr;
    m_quote = nullptr;
    // These have to be current before the builder runs: m_configured picks it, and _configured
    // reads the other two for the toggle and the layout.
    m_configured = m_state->lifeBirthDate().has_value();
    m_collapsed = m_state->lifeDiscCollapsed();
    m_wide = contentWidth() >= kWideFrom;
    m_content = m_configured ? _configured() : _setup();
    layout()->addWidget(m_content);
    // A new disc holds no values yet; fill it now instead of leaving it blank until the next tick.
    if (m_configured)
        renewClock();
    update();
}

QWidget* LifeHeroCard::_setup()
{
    const AppThemeData& theme = currentTheme();
    auto* box = new QWidget(this);
    box->setObjectName(QStringLiteral("lifeSetup"));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    auto* icon = new QLabel(box);
    icon->setPixmap(iconPixmapMomentsLifeCard(TodayIcon::flame, theme.scheme.primary, 30));
    icon->setFixedSize(30, 30);
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto* title = new QLabel(QStringLiteral("我的生命值"), box);
    title->setFont(theme.text.titleMedium.font());
    setTextColorMomentsLifeCard(title, theme.scheme.onSurface);
    auto* lines = new QLabel(QStringLiteral("点亮后实时看到自己还剩多少天\n时不我待，把日子过在刀刃上"), box);
    lines->setFont(theme.text.bodySmall.font());
    setTextColorMomentsLifeCard(lines, theme.scheme.onSurfaceVariant);
    texts->addWidget(title);
    texts->addWidget(lines);
    row->addLayout(texts, 1);
    m_light = new QPushButton(QStringLiteral("点亮"), box);
    m_light->setObjectName(QStringLiteral("lifeLightUp"));
    m_light->setProperty("variant", QStringLiteral("tonal"));
    m_light->setCursor(Qt::PointingHandCursor);
    row->addWidget(m_light, 0, Qt::AlignVCenter);
    connect(m_light, &QPushButton::clicked, this, &LifeHeroCard::openSettings);
    return box;
}

QWidget* LifeHeroCard::_configured()
{
    auto* box = new QWidget(this);
    box->setObjectName(QStringLiteral("lifeConfigured"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    auto* flame = new QLabel(box);
    flame->setPixmap(iconPixmapMomentsLifeCard(TodayIcon::flame, kGold, 20));
    header->addWidget(flame);
    auto* title = new QLabel(QStringLiteral("我的生命值"), box);
    title->setFont(currentTheme().text.titleSmall.font());
    setTextColorMomentsLifeCard(title, Qt::white);
    header->addWidget(title, 1);
    m_collapse = mutedIconButton(unfoldIcon(m_collapsed, whiteAt(0.6)),
                                 m_collapsed ? QStringLiteral("展开圆盘") : QStringLiteral("收起圆盘"), box);
    m_collapse->setObjectName(QStringLiteral("lifeDiscToggle"));
    m_settings = mutedIconButton(TodayIcons::icon(TodayIcon::tune, whiteAt(0.6)), QStringLiteral("生命值设置"), box);
    m_settings->setObjectName(QStringLiteral("lifeSettings"));
    header->addWidget(m_collapse);
    header->addWidget(m_settings);
    column->addLayout(header);
    // Only writes the state. The folding itself happens in refresh, which finds the state
    // differing from m_collapsed.
    connect(m_collapse, &QToolButton::clicked, this, [this] {
        if (m_state)
            m_state->setLifeDiscCollapsed(!m_state->lifeDiscCollapsed());
    });
    connect(m_settings, &QToolButton::clicked, this, &LifeHeroCard::openSettings);

    m_clip = new TopAnchoredClip(box);
    // Created without a parent; setContent below hands it to the clip, once its children are in
    // place.
    m_body = new QWidget;
    m_disc = _clockDisc(m_wide ? 138 : 150);
    m_disc->setParent(m_body);
    m_timeline = new LifeTimeline(*m_state, m_body);
    m_quote = new MarqueeText(m_state->lifeCardQuote(), m_body);
    m_quote->setObjectName(QStringLiteral("lifeQuote"));
    m_quote->setBoxHeight(18);
    m_quote->setSpeed(26);
    m_quote->setGap(48);
    m_quote->setPauseMs(1200);
    m_quote->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_quote->setTextFont(currentTheme().text.bodySmall.font());
    m_quote->setTextColor(whiteAt(0.6));
    m_quote->setCursor(Qt::PointingHandCursor);
    m_quote->setToolTip(QStringLiteral("编辑寄语"));
    // Clicks on the quote are handled in eventFilter, so the filter must be installed on each new
    // quote line.
    m_quote->installEventFilter(this);
    m_clip->setContent(m_body);
    column->addWidget(m_clip);
    arrangeBody(false);
    return box;
}

LifeClockDisc* LifeHeroCard::_clockDisc(int diameter)
{
    return new LifeClockDisc(diameter);
}

// Moves the same disc, timeline and quote into a new layout chosen by m_collapsed and m_wide,
// folded taking precedence, then brings the clip to the new natural height. Does nothing for the
// invitation, which has no body.
void LifeHeroCard::arrangeBody(bool animate)
{
    if (!m_body)
        return;
    // Read before anything moves. If an earlier animation is still under way, this is its halfway
    // height, so folding back continues from there without a jump.
    const int before = m_clip->height();
    // A widget accepts a new layout only once the old one is gone. Deleting it frees the nested
    // layouts too, but not the widgets, which remain children of the body and are used again.
    delete m_body->layout();
    auto* column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (m_collapsed) {
        // Left out of the layout, the disc and quote would keep their old places over the timeline
        // if they were not hidden.
        m_disc->hide();
        m_quote->hide();
        column->addWidget(m_timeline);
    } else if (m_wide) {
        m_disc->setDiameter(138);
        m_disc->show();
        m_quote->show();
        auto* row = new QHBoxLayout;
        row->setSpacing(0);
        row->addWidget(m_disc, 0, Qt::AlignVCenter);
        row->addSpacing(24);
        auto* side = new QVBoxLayout;
        side->setSpacing(0);
        side->addStretch(1);
        side->addWidget(m_timeline);
        side->addSpacing(12);
        side->addWidget(m_quote);
        side->addStretch(1);
        row->addLayout(side, 1);
        column->addLayout(row);
    } else {
        m_disc->setDiameter(150);
        m_disc->show();
        m_quote->show();
        column->addWidget(m_disc, 0, Qt::AlignHCenter);
        column->addSpacing(14);
        column->addWidget(m_timeline);
        column->addSpacing(12);
        column->addWidget(m_quote);
    }
    // Applies the new layout right away, so that the natural height read below is that of the new
    // arrangement.
    column->activate();
    m_clip->place();
    const int target = m_clip->naturalHeight();
    // Stopping early does not emit finished, so the abandoned animation cannot force its old
    // target on the clip.
    if (m_resize)
        m_resize->stop();
    if (!animate || motion::reduceMotion() || !isVisible()) {
        m_clip->setFixedHeight(target);
        return;
    }
    m_clip->setFixedHeight(before);
    auto* animation = new QVariantAnimation(this);
    m_resize = animation;
    animation->setDuration(kResizeMs);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    // The animation belongs to the card, not to the clip, so its handlers check that the clip
    // still exists.
    QPointer<TopAnchoredClip> clip = m_clip;
    connect(animation, &QVariantAnimation::valueChanged, this, [clip, before, target](const QVariant& value) {
        // Going from 260 to 60, an eased progress of 0.25 gives 260 + (-200 * 0.25) = 210; the
        // same formula serves growing and shrinking.
        if (clip)
            clip->setFixedHeight(before + int(std::lround((target - before) * curves::easeInOut(value.toDouble()))));
    });
    connect(animation, &QVariantAnimation::finished, this, [clip, target] {
        if (clip)
            clip->setFixedHeight(target);
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void LifeHeroCard::renewClock()
{
    if (!m_state || !m_disc)
        return;
    // One reading of the clock feeds both strings. With two, a minute ending in between could show
    // "09:59" beside "00".
    const QTime now = clockNow().toLocal().time();
    // A state that gives no number of days is shown as 0.
    m_disc->setValues(now.toString(QStringLiteral("HH:mm")), now.toString(QStringLiteral("ss")),
                      m_state->lifeDaysLeft().value_or(0));
}

void LifeHeroCard::armTimer()
{
    m_timerId = m_timers->start(std::chrono::milliseconds(kTickMs), [this] {
        // Cleared before _tick, which stores the id of the next timer. Clearing it afterwards
        // would wipe that id and leave the destructor nothing to cancel.
        m_timerId = 0;
        _tick();
    });
}

void LifeHeroCard::_tick()
{
    // Armed before the checks, so that an early return does not end the ticking and a card that is
    // unfolded or set up later starts moving by itself.
    armTimer();
    // An unconfigured or folded card costs this one check a second.
    if (!m_state || !m_state->lifeBirthDate() || m_state->lifeDiscCollapsed() || !m_disc)
        return;
    // Counts only the redraws caused by ticks, not those from refresh or rebuild.
    ++m_tickRedraws;
    renewClock();
}

void LifeHeroCard::openSettings()
{
    if (m_state)
        (void)showLifeSettingsSheet(this, *m_state);
}

void LifeHeroCard::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Each tick arms the next, so a second start on a later show would run two chains side by
    // side. Hiding the card does not stop the chain.
    if (!m_timerStarted) {
        m_timerStarted = true;
        armTimer();
    }
}

void LifeHeroCard::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const bool wide = contentWidth() >= kWideFrom;
    // Lays out again only when the width crosses kWideFrom. m_wide is updated first: the new
    // layout can change the card's height and bring another resize event, which then finds nothing
    // to do.
    if (wide != m_wide) {
        m_wide = wide;
        arrangeBody(false);
    }
}

QBrush LifeHeroCard::_decoration() const
{
    // At least 1 high, so that the gradient's two ends do not coincide on a card without height.
    QLinearGradient gradient(0, 0, 0, std::max(1, height()));
    gradient.setColorAt(0, kCardTop);
    gradient.setColorAt(1, kCardBottom);
    return gradient;
}

void LifeHeroCard::paintEvent(QPaintEvent*)
{
    const AppThemeData& theme = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const double radius = theme.card.radius;
    if (m_configured) {
        p.setBrush(_decoration());
    } else {
        p.setBrush(withAlpha(theme.scheme.primary, theme.scheme.dark ? 0.16 : 0.08));
    }
    p.drawRoundedRect(QRectF(rect()), radius, radius);
}

bool LifeHeroCard::eventFilter(QObject* watched, QEvent* event)
{
    // Releases of any button on the quote end here, though only the left one opens the editor. An
    // old quote line awaiting deletion after a rebuild no longer matches m_quote and falls through
    // to the base class.
    if (watched == m_quote && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && m_state)
            (void)showLifeQuotesEditorSheet(this, *m_state);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
