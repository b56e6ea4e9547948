/*
 * Draws the brand mark from vector paths and animates it. A painter object holds the inputs; it
 * fits a unit and an origin to the box, works out from the progress which parts show, and then
 * draws them back to front. The mark widget builds a fresh painter from its own settings and the
 * current theme for each paint. The done mark wraps that widget and feeds it progress from a timed
 * run that starts when it is first shown.
 */
#include "brand_mark.h"

#include "theme/motion.h"
#include "theme/theme_controller.h"

#include <QEasingCurve>
#include <QPainter>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

namespace {

double clamp01(double v)
{
    // A clamp would let NaN through, so it is taken as complete here.
    if (std::isnan(v))
        return 1;
    return std::clamp(v, 0.0, 1.0);
}

double length(QPointF v)
{
    return std::hypot(v.x(), v.y());
}

// The usual ease-in-out curve (cubic Bézier 0.42, 0, 0.58, 1).
QEasingCurve easeInOut()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

} // namespace

// Appends a conic (a rational quadratic curve) from the path's current position, so the path must
// already stand at the start point. For a circular arc the weight is the cosine of half its angle.
void conicTo(QPainterPath& path, QPointF control, QPointF end, double weight)
{
    const QPointF start = path.currentPosition();
    // Wide arcs are split in halves first: the cubic form is close only for arcs up to about 90 degrees.
    if (weight < 0.9 && weight > 0) {
        const double w = weight;
        const QPointF q1 = (start + w * control) / (1 + w);
        const QPointF r1 = (w * control + end) / (1 + w);
        const QPointF mid = (start + 2 * w * control + end) / (2 * (1 + w));
        // Each half gets a weight nearer to 1, so the recursion ends: a 90 degree arc has 0.707,
        // its halves 0.924, which is past the limit of 0.9 and drawn directly.
        const double half = std::sqrt((1 + w) / 2);
        conicTo(path, q1, mid, half);
        conicTo(path, r1, end, half);
        return;
    }
    // Control points go this share of the way to the conic's control: 2/3 at weight 1, which is an
    // exact parabola, and 0 at weight 0, a straight line.
    const double k = 4 * weight / (3 * (1 + weight));
    path.cubicTo(start + (control - start) * k, end + (control - end) * k, end);
}

// Builds a closed outline, rounding each corner between two points on its edges. A corner's radius
// is the distance from the corner at which the rounding begins, which equals the circle's radius
// just for right angles.
QPainterPath roundedPolygon(const QList<RoundedCorner>& corners)
{
    QPainterPath path;
    const qsizetype n = corners.size();
    if (n == 0)
        return path;
    for (qsizetype i = 0; i < n; ++i) {
        const QPointF p = corners[i].point;
        const QPointF a = corners[(i + n - 1) % n].point;
        const QPointF b = corners[(i + 1) % n].point;
        const double e = length(a - p);
        const double f = length(b - p);
        double r = std::max(0.0, corners[i].radius);
        // Zero-length edges have no direction to divide by, so such corners stay sharp. Otherwise
        // half the shorter edge is the limit, which keeps neighbouring roundings from overlapping.
        if (e <= 0 || f <= 0)
            r = 0;
        else
            r = std::min(r, std::min(e, f) / 2);
        const QPointF s = r > 0 ? p + (a - p) / e * r : p;
        if (i == 0)
            path.moveTo(s);
        else
            path.lineTo(s);
        if (r > 0) {
            const QPointF t = p + (b - p) / f * r;
            const QPointF u = a - p;
            const QPointF v = b - p;
            // Rounding can push the cosine just past 1, where acos gives NaN. The sine of half the
            // corner angle is the weight that makes the conic circular: 0.707 for a right angle.
            const double cosTheta = std::clamp((u.x() * v.x() + u.y() * v.y()) / (e * f), -1.0, 1.0);
            conicTo(path, p, t, std::sin(std::acos(cosTheta) / 2));
        }
    }
    path.closeSubpath();
    return path;
}

// Returns the first share t of the path by length, counted across its subpaths in order. Curves
// are flattened to line segments unless the whole path is returned.
QPainterPath partialPath(const QPainterPath& path, double t)
{
    // Written as a negation so that NaN also gives an empty path.
    if (!(t > 0))
        return {};
    if (t >= 1)
        return path;
    const QList<QPolygonF> contours = path.toSubpathPolygons();
    const auto contourLength = [](const QPolygonF& poly) {
        double sum = 0;
        for (qsizetype i = 1; i < poly.size(); ++i)
            sum += length(poly[i] - poly[i - 1]);
        return sum;
    };
    double total = 0;
    for (const QPolygonF& poly : contours)
        total += contourLength(poly);
    double remaining = t * total;
    QPainterPath out;
    for (const QPolygonF& poly : contours) {
        if (remaining <= 0 || poly.isEmpty())
            break;
        out.moveTo(poly.first());
        double left = remaining;
        for (qsizetype i = 1; i < poly.size() && left > 0; ++i) {
            const QPointF seg = poly[i] - poly[i - 1];
            const double len = length(seg);
            if (len <= left) {
                out.lineTo(poly[i]);
                left -= len;
            } else {
                // The segment in which the length runs out is cut in proportion. With segments of
                // 10 and 30 and t = 0.5, the first is drawn whole and the second for 10 of its 30.
                out.lineTo(poly[i - 1] + seg / len * left);
                left = 0;
            }
        }
        remaining -= contourLength(poly);
    }
    return out;
}

double BrandMarkPainter::strokeScaleFor(double size)
{
    // Strokes grow relatively thicker below 64 so small marks stay legible: 1.3 times at 32,
    // nearing 1.6 at 0.
    return size >= 64 ? 1.0 : 1.0 + 0.6 * (64 - size) / 64;
}

bool BrandMarkPainter::detailFor(double size)
{
    return size >= 40;
}

BrandMarkPainter BrandMarkPainter::forSize(double size)
{
    BrandMarkPainter p;
    p.strokeScale = strokeScaleFor(size);
    p.detail = detailFor(size);
    return p;
}

BrandMarkPainter::Frame BrandMarkPainter::frame(QSizeF size) const
{
    Frame f;
    // The tighter side sets the unit, so the mark keeps its proportions and is centred in any box.
    // A height of 427 gives a unit of 400 if the width allows it.
    f.unit = std::max(0.0, std::min(size.height() / 1.0675, size.width() / 0.8375));
    f.origin = QPointF(size.width() / 2 - 0.31 * f.unit, size.height() / 2 - 0.5 * f.unit);
    f.lineWidth = std::max(0.0, 0.054 * f.unit * strokeScale);
    return f;
}

// Turns progress into what is visible. Without progress the mark is at rest, with full sand and a
// whole check; with it, sand drains above while the pile grows below, and the check waits for
// progress 1.
BrandMarkPainter::Parts BrandMarkPainter::parts() const
{
    Parts parts;
    const std::optional<double> pc = progress ? std::optional<double>(clamp01(*progress)) : std::nullopt;
    const double l = pc ? 1 - *pc : 1;
    // The sand's height and width both follow the square root, so its area falls in step with
    // progress: at 0.75 a quarter is left, half as high and half as wide.
    const double m = 0.23 * std::sqrt(l);
    parts.sandLevel = l;
    parts.sand = l > 0 && m > 0.03;
    parts.sandSurface = 0.45 - m;
    parts.grains = detail && (!pc || (*pc > 0 && *pc < 1));
    if (pc && *pc > 0) {
        // Once progress is full, the pile fades by the same value that draws the check, so one
        // replaces the other.
        const double o = *pc < 1 ? 1 : 1 - clamp01(doneProgress);
        parts.pileHeight = 0.17 * *pc;
        parts.pileOpacity = o;
        parts.pile = o > 0 && parts.pileHeight >= 0.02;
    }
    if (!pc || *pc >= 1)
        parts.checkShare = pc ? clamp01(doneProgress) : 1;
    return parts;
}

void BrandMarkPainter::paint(QPainter& p, QSizeF size) const
{
    const Frame f = frame(size);
    if (f.unit <= 0)
        return;
    const Parts parts = this->parts();
    const QColor fill = fillColor.value_or(color);
    const auto corners = [&f](std::initializer_list<std::array<double, 3>> list) {
        QList<RoundedCorner> out;
        for (const auto& c : list)
            out.append({f.map(c[0], c[1]), c[2] * f.unit});
        return out;
    };
    const QPen line(color, f.lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);

    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    p.setPen(line);
    p.drawPath(roundedPolygon(
        corners({{0, 0, 0}, {0.62, 0, 0.05}, {0.155, 0.465, 0.05}, {0.155, 0.535, 0.05}, {0.62, 1, 0.05}, {0, 1, 0}})));
    // The thicker bars go over the outline and cover its two unrounded corners at the left.
    p.setPen(QPen(color, 1.15 * f.lineWidth, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(f.map(-0.075, 0), f.map(0.695, 0));
    p.drawLine(f.map(-0.075, 1), f.map(0.695, 1));

    p.setPen(Qt::NoPen);
    if (parts.sand) {
        const double root = std::sqrt(parts.sandLevel);
        p.fillPath(roundedPolygon(corners({{0.065, parts.sandSurface, 0.02},
                                           {0.065 + 0.245 * root, parts.sandSurface, 0.02},
                                           {0.065, 0.45, 0.04}})),
                   fill);
    }
    if (parts.grains) {
        p.setBrush(fill);
        for (double y : {0.565, 0.625, 0.685})
            p.drawEllipse(f.map(0.077, y), 0.018 * f.unit, 0.018 * f.unit);
    }
    if (parts.pile)
        paintPile(p, f, progress ? clamp01(*progress) : 0, parts.pileOpacity);
    if (parts.checkShare > 0) {
        QPainterPath check;
        check.moveTo(f.map(0.1, 0.83));
        check.lineTo(f.map(0.17, 0.9));
        check.lineTo(f.map(0.32, 0.785));
        p.setBrush(Qt::NoBrush);
        p.setPen(line);
        p.drawPath(partialPath(check, parts.checkShare));
    }
    p.restore();
}

void BrandMarkPainter::paintPile(QPainter& p, const Frame& f, double progress, double opacity) const
{
    // Half the stroke in units, so that the pile keeps a gap of 0.035 to the inner edge of the
    // strokes, however thick they are.
    const double half = f.lineWidth / (2 * f.unit);
    const double e = half + 0.035;
    const double c = 0.17 * progress;
    if (c < 0.02)
        return;
    QColor fill = fillColor.value_or(color);
    if (opacity < 1)
        fill.setAlphaF(float(fill.alphaF() * std::max(0.0, opacity)));
    const double b = 1 - 1.15 * half - 0.035;
    const double c2 = b - 0.65 * c;
    // The outline's lower slope runs at 45 degrees along x = y - 0.38. Moving it inwards by e,
    // measured square to the slope, shifts it sideways by e times the root of 2.
    const double e2 = e * std::sqrt(2.0);
    const double r = 0.012 * f.unit;
    p.fillPath(
        roundedPolygon(
            {{f.map(e, b - c), r}, {f.map(c2 - 0.38 - e2, c2), r}, {f.map(b - 0.38 - e2, b), r}, {f.map(e, b), r}}),
        fill);
}

BrandMark::BrandMark(double size, QWidget* parent) : QWidget(parent), m_size(size)
{
    setMarkSize(size);
    connect(&ThemeController::instance(), &ThemeController::changed, this, qOverload<>(&QWidget::update));
}

void BrandMark::setMarkSize(double size)
{
    m_size = std::max(0.0, size);
    setFixedSize(int(std::ceil(m_size * BrandMarkPainter::kAspect)), int(std::ceil(m_size)));
    update();
}

void BrandMark::setColor(const QColor& color)
{
    m_color = color;
    update();
}

void BrandMark::setFillColor(const QColor& color)
{
    m_fillColor = color;
    update();
}

void BrandMark::setProgress(std::optional<double> progress)
{
    if (progress == m_progress)
        return;
    m_progress = progress;
    update();
}

void BrandMark::setDoneProgress(double done)
{
    if (done == m_doneProgress)
        return;
    m_doneProgress = done;
    update();
}

BrandMarkPainter BrandMark::currentPainter() const
{
    // Stroke scale and detail follow from the size; an unset colour falls back to the theme's
    // primary, and an unset fill to the line colour.
    BrandMarkPainter p = BrandMarkPainter::forSize(m_size);
    p.color = m_color.isValid() ? m_color : currentTheme().scheme.primary;
    if (m_fillColor.isValid())
        p.fillColor = m_fillColor;
    p.progress = m_progress;
    p.doneProgress = m_doneProgress;
    return p;
}

void BrandMark::paintEvent(QPaintEvent*)
{
    // The mark's own box, not the rounded-up widget, so the unit stays size × 400/427.
    const QSize box(int(std::ceil(m_size * BrandMarkPainter::kAspect)), int(std::ceil(m_size)));
    QPainter p(this);
    p.drawPixmap(0, 0, m_layer.pixmap(currentPainter(), box, devicePixelRatioF()));
}

BrandDoneMark::BrandDoneMark(double size, QWidget* parent)
    : QWidget(parent), m_mark(new BrandMark(size, this)), m_controller(new QVariantAnimation(this))
{
    setFixedSize(m_mark->size());
    m_controller->setStartValue(0.0);
    m_controller->setEndValue(1.0);
    m_controller->setDuration(kDurationMs);
    connect(m_controller, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { apply(v.toDouble()); });
    // Sets the opening frame, progress 0.6 with no check, before the run starts.
    apply(0);
}

void BrandDoneMark::setColor(const QColor& color)
{
    m_mark->setColor(color);
}

double BrandDoneMark::controllerValue() const
{
    return m_controller->currentValue().toDouble();
}

bool BrandDoneMark::isPlaying() const
{
    return m_controller->state() == QAbstractAnimation::Running;
}

// Splits one eased run in two: the first 0.7 takes progress from 0.6 to 1, the rest draws the
// check. Eased time 0.35 gives (0.8, 0) and 0.85 gives (1, 0.5). The check has to come second, as
// it shows just at full progress.
std::pair<double, double> BrandDoneMark::frameAt(double controllerValue)
{
    const double t = easeInOut().valueForProgress(std::clamp(controllerValue, 0.0, 1.0));
    const double sand = std::clamp(t / 0.7, 0.0, 1.0);
    const double check = std::clamp((t - 0.7) / 0.3, 0.0, 1.0);
    return {0.6 + 0.4 * sand, check};
}

void BrandDoneMark::apply(double value)
{
    const auto [progress, done] = frameAt(value);
    m_mark->setProgress(progress);
    m_mark->setDoneProgress(done);
}

void BrandDoneMark::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // With reduced motion the final frame is set at once. Moving the time to the end also marks
    // the run as done, so a later show with motion allowed does not start it.
    if (motion::reduceMotion()) {
        m_controller->stop();
        m_controller->setCurrentTime(kDurationMs);
        apply(1);
        return;
    }
    // Plays once: a later show does not replay it.
    if (m_controller->state() == QAbstractAnimation::Stopped && m_controller->currentTime() == 0)
        m_controller->start();
}
