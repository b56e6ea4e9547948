/*
 * Draws a life as a horizontal bar with goal pins and answers clicks on the pins. refresh copies
 * progress, age, lifespan and goals from AppState after a state or theme change and hides the
 * widget when there is no progress; painting, sizing and hit testing then read these copies.
 * Clusters are not stored but computed again from the goals and the current track width, so they
 * follow a resize and a click finds the pins where they were painted. An empty m_progress means no
 * data: no size, no pins and nothing painted.
 */
#include "life_timeline.h"

#include "state/app_state.h"
#include "theme/theme_controller.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <algorithm>

namespace {

const QColor kGoldLifeTimeline(0xF5, 0xB5, 0x02);
const QColor kCardDark(0x11, 0x15, 0x27);
constexpr double kPinSize = 16;
// Puts the pins on the bar's centre line: 9 + 16 / 2 = 17, and the track's middle is 14 + 6 / 2 =
// 17.
constexpr double kPinTop = 9;
constexpr double kLabelGap = 2;

QColor whiteAtLifeTimeline(double alpha)
{
    QColor c(Qt::white);
    c.setAlphaF(float(alpha));
    return c;
}

QFont sideFont()
{
    return currentTheme().text.labelSmall.font();
}

QFont middleFont()
{
    return currentTheme().text.labelMedium.font();
}

// The taller of the two label fonts. sizeHint and paintEvent both use it, so the height reserved
// matches the row painted.
double labelHeight()
{
    return std::max(QFontMetricsF(sideFont()).height(), QFontMetricsF(middleFont()).height());
}

} // namespace

LifeTimeline::LifeTimeline(AppState& state, QWidget* parent) : QWidget(parent), m_state(&state)
{
    setObjectName(QStringLiteral("lifeTimeline"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(&state, &AppState::changed, this, &LifeTimeline::refresh);
    // A theme change needs the full refresh, not just a repaint: other fonts can change the label
    // height and with it the size hint.
    connect(&ThemeController::instance(), &ThemeController::changed, this, &LifeTimeline::refresh);
    refresh();
}

// For 80 years on 400 px, the ages 20, 22, 24 and 26 lie at 100, 110, 120 and 130. 110 is 10 px
// from 100 and joins, moving the mean to 105; 120 is 15 px from that and joins, moving it to 110;
// 130 is then 20 px away and starts a new pin.
QList<LifeTimeline::PinCluster> LifeTimeline::_clusterPins(const QList<LifeGoal>& goals, int years, double width)
{
    struct Placed {
        const LifeGoal* goal;
        int i;
        double x;
    };
    QList<Placed> placed;
    // At least 1, so the division below cannot be by zero.
    const int span = std::max(years, 1);
    for (const LifeGoal& goal : goals) {
        if (!goal.targetAge)
            continue;
        // A target age beyond the lifespan is pinned at the right end: 90 with a span of 80 counts
        // as 80.
        const int age = std::clamp(*goal.targetAge, 0, span);
        // std::clamp needs its upper bound not below the lower one, hence the max for a negative
        // width.
        const double x = std::clamp(double(age) / double(span) * width, 0.0, std::max(width, 0.0));
        placed.append({&goal, int(placed.size()), x});
    }
    // The merge below relies on ascending positions. The stable sort keeps goals at the same
    // position in their list order, which is also their order in the tooltip.
    std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) { return a.x < b.x; });
    QList<PinCluster> clusters;
    for (const Placed& pin : std::as_const(placed)) {
        // Only the last cluster is compared, and its mean moves right as pins join.
        if (!clusters.isEmpty() && pin.x - clusters.last().meanX() < kMergeDistance) {
            clusters.last().goals.append(*pin.goal);
            clusters.last().sumX += pin.x;
        } else {
            clusters.append({{*pin.goal}, pin.x});
        }
    }
    return clusters;
}

QString LifeTimeline::_clusterMessage(const LifeGoal& goal)
{
    // Clusters hold only goals with a target age, so the fallback 0 does not show for a pin.
    QString line = goal.title + QStringLiteral(" · ") + QString::number(goal.targetAge.value_or(0)) +
                   QStringLiteral(" 岁前");
    if (goal.achievedAt)
        line += QStringLiteral("（已圆梦）");
    return line;
}

QString LifeTimeline::nowText(int age, double progress)
{
    // The share is printed unclamped: 0.385 reads 38.5% and 1.02 would read 102.0%, though
    // paintEvent stops the bar at its full length.
    return QStringLiteral("现在 ") + QString::number(age) + QStringLiteral(" 岁 · 已走过 ") +
           QString::number(progress * 100.0, 'f', 1) + u'%';
}

void LifeTimeline::refresh()
{
    // Cleared first, so the widget also hides when the state is gone or gives only one of progress
    // and age.
    m_progress.reset();
    if (m_state) {
        const std::optional<double> progress = m_state->lifeProgress();
        const std::optional<int> age = m_state->currentAgeYears();
        if (progress && age) {
            m_progress = progress;
            m_age = *age;
        }
        m_years = m_state->lifeExpectancyYears();
        m_goals = m_state->lifeGoals();
    }
    // A widget without a parent would open as a window of its own when shown.
    if (!m_progress)
        hide();
    else if (parentWidget())
        show();
    // The size hint switches between nothing and the full height with m_progress, so the layout
    // has to ask again.
    updateGeometry();
    update();
}

QRectF LifeTimeline::trackRect() const
{
    // A widget 240 px wide gets a track from x = 9 to x = 231. Below 18 px the width stops at 0
    // instead of turning negative.
    return QRectF(kSidePad, 14, std::max(0, width() - 2 * kSidePad), 6);
}

QList<LifeTimeline::PinCluster> LifeTimeline::clusters() const
{
    if (!m_progress)
        return {};
    return _clusterPins(m_goals, m_years, trackRect().width());
}

QPointF LifeTimeline::pinCenter(const PinCluster& cluster) const
{
    // Cluster positions count from the track's left end, so the side pad is added to get widget
    // coordinates.
    return {kSidePad + cluster.meanX(), kPinTop + kPinSize / 2};
}

QString LifeTimeline::middleText() const
{
    return m_progress ? nowText(m_age, *m_progress) : QString();
}

QSize LifeTimeline::sizeHint() const
{
    if (!m_progress)
        return {0, 0};
    // Rounded up so a fractional font height is not cut off: 34 + 2 + 15.4 = 51.4 gives 52.
    return {240, int(std::ceil(kAreaHeight + kLabelGap + labelHeight()))};
}

QSize LifeTimeline::minimumSizeHint() const
{
    // The width may shrink to nothing, but the height stays fixed so the labels keep their row.
    return {0, sizeHint().height()};
}

std::optional<int> LifeTimeline::clusterAt(const QPointF& pos) const
{
    const QList<PinCluster> all = clusters();
    // The topmost (last drawn) pin wins where two overlap.
    for (qsizetype i = all.size() - 1; i >= 0; --i) {
        const QPointF d = pos - pinCenter(all.at(i));
        // Squared distances against a radius of 8 + 2 = 10 px, slightly larger than the pin. An
        // offset of (6, 8) gives 100 and hits, (8, 8) gives 128 and misses.
        if (d.x() * d.x() + d.y() * d.y() <= (kPinSize / 2 + 2) * (kPinSize / 2 + 2))
            return int(i);
    }
    return std::nullopt;
}

QString LifeTimeline::tooltipAt(const QPointF& pos) const
{
    const std::optional<int> index = clusterAt(pos);
    if (!index)
        return {};
    // The index stays valid for this second list because neither the goals nor the width change
    // between the two calls.
    const QList<PinCluster> all = clusters();
    QStringList lines;
    for (const LifeGoal& goal : all.at(*index).goals)
        lines.append(_clusterMessage(goal));
    return lines.join(u'\n');
}

bool LifeTimeline::event(QEvent* event)
{
    // Pins answer taps, not hovering.
    if (event->type() == QEvent::ToolTip)
        return true;
    return QWidget::event(event);
}

void LifeTimeline::mouseReleaseEvent(QMouseEvent* event)
{
    const QString text = tooltipAt(event->position());
    if (!text.isEmpty())
        QToolTip::showText(event->globalPosition().toPoint(), text, this);
    QWidget::mouseReleaseEvent(event);
}

void LifeTimeline::paintPin(QPainter& p, const PinCluster& cluster) const
{
    const QPointF center = pinCenter(cluster);
    const QRectF circle(center.x() - kPinSize / 2, kPinTop, kPinSize, kPinSize);
    // A lone pin takes its goal's colour, a merged one is gold with a count. The fill fades to 45%
    // only when every goal in it is achieved.
    const bool single = cluster.goals.size() == 1;
    const bool allAchieved = std::all_of(cluster.goals.cbegin(), cluster.goals.cend(),
                                         [](const LifeGoal& g) { return g.achievedAt.has_value(); });
    QColor fill = single ? QColor::fromRgba(cluster.goals.first().color()) : kGoldLifeTimeline;
    if (allAchieved)
        fill.setAlphaF(fill.alphaF() * 0.45f);
    p.setPen(QPen(kCardDark, 2));
    p.setBrush(fill);
    // The 2 px pen is centred on the outline, so an inset of 1 px keeps the rim within the pin's
    // 16 px.
    p.drawEllipse(circle.adjusted(1, 1, -1, -1));
    if (single) {
        if (!allAchieved)
            return;
        // A 9 px check mark.
        const QRectF box(center.x() - 4.5, center.y() - 4.5, 9, 9);
        QPainterPath check;
        check.moveTo(box.left() + 1, box.center().y());
        check.lineTo(box.left() + 3.6, box.bottom() - 1.8);
        check.lineTo(box.right() - 0.6, box.top() + 1.8);
        p.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(check);
        return;
    }
    QFont font = currentTheme().text.labelSmall.font();
    font.setPixelSize(9);
    font.setWeight(QFont::ExtraBold);
    const QString count = QString::number(cluster.goals.size());
    // Scaled down to fit inside the rim.
    const double room = kPinSize - 5;
    const double textWidth = QFontMetricsF(font).horizontalAdvance(count);
    // The room is 16 - 5 = 11 px. A count 15 px wide gets int(9 * 11 / 15) = 6 px type, and the
    // size never falls below 5 px.
    if (textWidth > room)
        font.setPixelSize(std::max(5, int(9 * room / textWidth)));
    QColor ink(Qt::black);
    ink.setAlphaF(allAchieved ? 0.55f : 0.85f);
    p.setPen(ink);
    p.setFont(font);
    p.drawText(circle, Qt::AlignCenter, count);
}

void LifeTimeline::paintEvent(QPaintEvent*)
{
    if (!m_progress)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF track = trackRect();
    const double progress = std::clamp(*m_progress, 0.0, 1.0);
    p.setPen(Qt::NoPen);
    p.setBrush(whiteAtLifeTimeline(0.12));
    p.drawRoundedRect(track, 3, 3);
    if (progress > 0) {
        const QRectF lived(track.left(), track.top(), track.width() * progress, track.height());
        // The gradient spans the lived part only, so full gold is reached at the present however
        // long that part is.
        QLinearGradient gradient(lived.topLeft(), lived.topRight());
        QColor start = kGoldLifeTimeline;
        start.setAlphaF(0.55f);
        gradient.setColorAt(0, start);
        gradient.setColorAt(1, kGoldLifeTimeline);
        p.setBrush(gradient);
        p.drawRoundedRect(lived, 3, 3);
    }
    for (const PinCluster& cluster : clusters())
        paintPin(p, cluster);
    // Painted after the pins, so the mark of the present stays visible where one lies under it.
    p.setPen(Qt::NoPen);
    p.setBrush(whiteAtLifeTimeline(0.9));
    // Shifted by 1 px to centre the 2 px mark on the present; from 7 to 27 it stands out 7 px
    // above and below the track.
    p.drawRect(QRectF(track.left() + progress * track.width() - 1, 7, 2, 20));

    // All three labels share this rectangle and are kept apart only by their alignment.
    const QRectF labels(track.left(), kAreaHeight + kLabelGap, track.width(), labelHeight());
    p.setFont(sideFont());
    p.setPen(whiteAtLifeTimeline(0.4));
    p.drawText(labels, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("出生"));
    p.drawText(labels, Qt::AlignRight | Qt::AlignVCenter,
               QStringLiteral("预期 ") + QString::number(m_years) + QStringLiteral(" 岁"));
    p.setFont(middleFont());
    p.setPen(Qt::white);
    p.drawText(labels, Qt::AlignHCenter | Qt::AlignVCenter, middleText());
}
