/*
 * Breaks styled spans into lines within a line limit and paints them, cross-fading a number that
 * has changed. Spans are cut into atoms, cached until the spans or the font change; layout()
 * places them for a given width, and both painting and measuring go through it. The line count for
 * the current width is stored separately because the size hint is built from it, so a change of
 * text, font or width has to end in refitLines(). While a roll runs, m_previous holds the old
 * numbers and may widen their atoms, so lines are counted again when it finishes.
 */
#include "checkin_tab_span_label.h"

#include "theme/motion.h"
#include "theme/theme_controller.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QVariantAnimation>
#include <cmath>

namespace {

const QString kEllipsis = QStringLiteral("…");

} // namespace

CheckinSpanLabel::CheckinSpanLabel(int maxLines, QWidget* parent) : QWidget(parent), m_maxLines(std::max(1, maxLines))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setTextFont(currentTheme().text.bodySmall.font());
}

void CheckinSpanLabel::setSpans(const CheckinSpans& spans)
{
    if (spans == m_spans)
        return;
    // Numbers are paired by position, so nothing rolls when the count of spans differs. Going from
    // "坚持 ", 4, " 天" to "坚持 ", 5, " 天" stores 1 → 4: span index 1, old value 4.
    QHash<int, int> rolled;
    if (spans.size() == m_spans.size()) {
        for (int i = 0; i < spans.size(); ++i) {
            if (spans[i].number && m_spans[i].number && *spans[i].number != *m_spans[i].number)
                rolled.insert(i, *m_spans[i].number);
        }
    }
    m_spans = spans;
    m_previous = rolled;
    invalidate();
    // A roll stopped midway does not emit finished, so its handler cannot clear the m_previous
    // that was just stored for the next one.
    if (m_roll)
        m_roll->stop();
    if (!rolled.isEmpty() && !motion::reduceMotion() && isVisible()) {
        auto* roll = new QVariantAnimation(this);
        roll->setStartValue(0.0);
        roll->setEndValue(1.0);
        roll->setDuration(kRollMs);
        roll->setEasingCurve(QEasingCurve::OutCubic);
        connect(roll, &QVariantAnimation::valueChanged, this, [this] { update(); });
        connect(roll, &QVariantAnimation::finished, this, [this] {
            m_previous.clear();
            // A height measured during the roll may include a wider old number, so it must not be
            // reused.
            m_heightWidth = -1;
            refitLines();
            update();
        });
        m_roll = roll;
        roll->start(QAbstractAnimation::DeleteWhenStopped);
    } else {
        // Without a roll the old numbers have to go, or atomWidth() would keep reserving room for
        // them.
        m_previous.clear();
    }
    setAccessibleName(text());
    refitLines();
    update();
}

// Asks the parent layout for a new size only when the line count changes, so a resize that keeps
// the count causes no further layout pass.
void CheckinSpanLabel::refitLines()
{
    int lines = 1;
    layout(std::max(1, width()), &lines);
    if (lines == m_lines)
        return;
    m_lines = lines;
    updateGeometry();
}

void CheckinSpanLabel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    refitLines();
}

void CheckinSpanLabel::setTextFont(const QFont& font)
{
    m_font = font;
    m_bold = font;
    m_bold.setWeight(QFont::Bold);
    invalidate();
    // layout() reports at least one line, so 0 forces updateGeometry() even if the count stays the
    // same; the height still changes with the font's line spacing.
    m_lines = 0;
    refitLines();
    update();
}

void CheckinSpanLabel::setTextColor(const QColor& color)
{
    m_color = color;
    update();
}

bool CheckinSpanLabel::isRolling() const
{
    return m_roll && m_roll->state() == QAbstractAnimation::Running;
}

void CheckinSpanLabel::invalidate()
{
    m_atoms.reset();
    m_heightWidth = -1;
}

// Cuts the spans into pieces that a line break may not split: "坚持 Qt6 天" gives "坚", "持", " ",
// "Qt6", " ", "天". A number span becomes one bold atom carrying its span index, through which the
// old value is found.
const QList<CheckinSpanLabel::Atom>& CheckinSpanLabel::atoms() const
{
    if (m_atoms)
        return *m_atoms;
    QList<Atom> out;
    for (int i = 0; i < m_spans.size(); ++i) {
        const CheckinSpan& span = m_spans[i];
        if (span.number) {
            out.append(Atom{QString::number(*span.number), true, i});
            continue;
        }
        // Latin words stay whole; every other character may start a new line.
        QString word;
        for (const QChar c : span.text) {
            if (c.isLetterOrNumber() && c.unicode() < 0x2E80) {
                word += c;
                continue;
            }
            if (!word.isEmpty())
                out.append(Atom{word, span.bold, -1});
            word.clear();
            // The high half waits in `word`; the low half then flushes it and follows as an atom
            // of its own, which leaves the pair in two neighbouring atoms.
            if (c.isHighSurrogate()) {
                word += c;
                continue;
            }
            out.append(Atom{QString(c), span.bold, -1});
        }
        if (!word.isEmpty())
            out.append(Atom{word, span.bold, -1});
    }
    // A surrogate pair split above is joined again.
    for (int i = out.size() - 1; i > 0; --i) {
        if (out[i - 1].text.size() == 1 && out[i - 1].text.at(0).isHighSurrogate()) {
            out[i - 1].text += out[i].text;
            out.removeAt(i);
        }
    }
    m_atoms = std::move(out);
    return *m_atoms;
}

double CheckinSpanLabel::atomWidth(const Atom& atom) const
{
    const QFontMetricsF metrics(atom.bold ? m_bold : m_font);
    double width = metrics.horizontalAdvance(atom.text);
    // While 10 rolls to 9 the atom keeps the width of "10", so the old digits are not clipped and
    // the text after them is not overlapped.
    if (atom.span >= 0 && m_previous.contains(atom.span))
        width = std::max(width, metrics.horizontalAdvance(QString::number(m_previous.value(atom.span))));
    return width;
}

QList<CheckinSpanLabel::Placed> CheckinSpanLabel::layout(double width, int* lines) const
{
    QList<Placed> placed;
    const QList<Atom>& all = atoms();
    const double ellipsis = QFontMetricsF(m_font).horizontalAdvance(kEllipsis);
    double x = 0;
    int line = 0;
    for (int i = 0; i < all.size(); ++i) {
        const Atom& atom = all[i];
        const double w = atomWidth(atom);
        // An atom wider than the whole line is still placed at its start; without the x > 0 test
        // it would leave an empty line before it.
        if (x > 0 && x + w > width) {
            if (line + 1 >= m_maxLines) {
                // No room left: cut back until the ellipsis fits.
                while (!placed.isEmpty() && placed.last().line == line && x + ellipsis > width) {
                    x = placed.last().x;
                    placed.removeLast();
                }
                placed.append(Placed{Atom{kEllipsis, false, -1}, x, line});
                break;
            }
            ++line;
            x = 0;
            // A space that would open a wrapped line is dropped, so the line starts flush left.
            if (atom.text == u" ")
                continue;
        }
        placed.append(Placed{atom, x, line});
        x += w;
    }
    if (lines)
        *lines = all.isEmpty() ? 1 : line + 1;
    return placed;
}

int CheckinSpanLabel::heightForWidth(int width) const
{
    // Only the last width is remembered, and not trusted during a roll, when atom widths also
    // depend on the old numbers.
    if (width == m_heightWidth && !isRolling())
        return m_height;
    int lines = 1;
    layout(std::max(1, width), &lines);
    m_heightWidth = width;
    m_height = int(std::ceil(QFontMetricsF(m_font).lineSpacing() * lines));
    return m_height;
}

QSize CheckinSpanLabel::sizeHint() const
{
    // As wide as a line would be; the height of the lines at the width it has.
    return {120, int(std::ceil(QFontMetricsF(m_font).lineSpacing() * m_lines))};
}

QSize CheckinSpanLabel::minimumSizeHint() const
{
    return {20, sizeHint().height()};
}

void CheckinSpanLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(m_color.isValid() ? m_color : currentTheme().scheme.onSurfaceVariant);
    const double lineHeight = QFontMetricsF(m_font).lineSpacing();
    const double ascent = QFontMetricsF(m_font).ascent();
    const double progress = isRolling() ? m_roll->currentValue().toDouble() : 1.0;
    for (const Placed& piece : layout(width(), nullptr)) {
        p.setFont(piece.atom.bold ? m_bold : m_font);
        const double baseline = piece.line * lineHeight + ascent;
        if (piece.atom.span >= 0 && m_previous.contains(piece.atom.span) && progress < 1.0) {
            // With a line height of 20 the shift is 12: at progress 0.25 the old number is 3 up at
            // opacity 0.75 and the new one 9 below its baseline at 0.25. The clip keeps both
            // inside their own line.
            const double shift = lineHeight * 0.6;
            p.save();
            p.setClipRect(QRectF(piece.x, piece.line * lineHeight, atomWidth(piece.atom) + 1, lineHeight));
            p.setOpacity(1.0 - progress);
            p.drawText(QPointF(piece.x, baseline - shift * progress), QString::number(m_previous.value(piece.atom.span)));
            p.setOpacity(progress);
            p.drawText(QPointF(piece.x, baseline + shift * (1.0 - progress)), piece.atom.text);
            p.restore();
            continue;
        }
        p.drawText(QPointF(piece.x, baseline), piece.atom.text);
    }
}
