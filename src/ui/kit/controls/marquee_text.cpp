/*
 * Shows one line of text and scrolls it when it is wider than the widget. Changes to text, font or
 * width lead through scheduleMeasure() to measure(), which restarts the animation only when a
 * measured width changed. restartAnim() makes the animation and runPass() repeats pause and pass
 * for it, while paintEvent() turns the animation's value into an offset. m_generation ties each
 * pending timer to its loop: restarting or hiding raises it, so callbacks of an older loop do
 * nothing.
 */
#include "marquee_text.h"

#include "shown_text.h"
#include "theme/motion.h"
#include "theme/theme_controller.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>
#include <cmath>

// The line is measured whole to scroll it by: a longer text (a record's, held from before the limits) is cut first.
MarqueeText::MarqueeText(const QString& text, QWidget* parent)
    : QWidget(parent), m_text(cutText(text, kShownMessageChars)), m_font(font())
{
    setFixedHeight(m_boxHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(&ThemeController::instance(), &ThemeController::changed, this, qOverload<>(&QWidget::update));
    scheduleMeasure();
}

void MarqueeText::setText(const QString& full)
{
    const QString text = cutText(full, kShownMessageChars);
    if (text == m_text)
        return;
    m_text = text;
    update();
    scheduleMeasure();
}

void MarqueeText::setTextFont(const QFont& font)
{
    m_font = font;
    update();
    scheduleMeasure();
}

void MarqueeText::setTextColor(const QColor& color)
{
    m_color = color;
    update();
}

void MarqueeText::setBoxHeight(int height)
{
    m_boxHeight = height;
    setFixedHeight(height);
}

void MarqueeText::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

QSize MarqueeText::sizeHint() const
{
    return {int(std::ceil(QFontMetricsF(m_font).horizontalAdvance(m_text))), m_boxHeight};
}

// A 240 px text with a gap of 48 at 24 px/s takes 288 / 24 = 12 s. A speed of zero or less cannot
// be divided by and gets the longest time.
int MarqueeText::passDurationMs(double textWidth, double gap, double speed)
{
    if (speed <= 0)
        return 60000;
    const double ms = std::round((textWidth + gap) / speed * 1000.0);
    return int(std::clamp(ms, 2000.0, 60000.0));
}

bool MarqueeText::isScrolling() const
{
    return !m_anim.isNull();
}

int MarqueeText::currentPassDurationMs() const
{
    return m_anim ? m_anim->duration() : 0;
}

double MarqueeText::passProgress() const
{
    return m_anim ? m_anim->currentValue().toDouble() : 0.0;
}

// Waits for the event loop, so several setters in a row, or resizes during layout, cost one
// measurement taken after them.
void MarqueeText::scheduleMeasure()
{
    if (m_measureScheduled)
        return;
    m_measureScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_measureScheduled = false;
        measure();
    });
}

void MarqueeText::measure()
{
    const double box = width();
    const double text = QFontMetricsF(m_font).horizontalAdvance(m_text);
    // Under half a pixel of change, a running pass goes on undisturbed. A new text of equal width
    // was already repainted by setText().
    if (std::abs(box - m_boxWidth) < 0.5 && std::abs(text - m_textWidth) < 0.5)
        return;
    m_boxWidth = box;
    m_textWidth = text;
    update();
    restartAnim();
}

void MarqueeText::restartAnim()
{
    ++m_generation;
    if (m_anim) {
        m_anim->stop();
        m_anim->deleteLater();
        m_anim = nullptr;
    }
    update();
    if (m_textWidth <= m_boxWidth + 1 || !isVisible() || motion::reduceMotion())
        return;
    auto* anim = new QVariantAnimation(this);
    anim->setStartValue(0.0);
    anim->setEndValue(1.0);
    anim->setDuration(passDurationMs(m_textWidth, m_gap, m_speed));
    connect(anim, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    m_anim = anim;
    runPass(m_generation);
}

// Pause, one pass, back to the start (which looks the same), again; ends once another loop replaced it.
void MarqueeText::runPass(int generation)
{
    // The single-shot timer is not called off when a loop ends, so on firing it checks that its
    // loop is still the current one.
    QTimer::singleShot(m_pauseMs, this, [this, generation] {
        if (generation != m_generation || !m_anim)
            return;
        QVariantAnimation* anim = m_anim;
        connect(
            anim, &QVariantAnimation::finished, this,
            [this, generation, anim] {
                if (generation != m_generation || m_anim != anim)
                    return;
                // Without this the value would stay at 1 through the pause; passProgress() reads 0
                // there instead.
                anim->setCurrentTime(0);
                runPass(generation);
            },
            Qt::SingleShotConnection);
        anim->start();
    });
}

void MarqueeText::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (std::abs(width() - m_boxWidth) > 0.5)
        scheduleMeasure();
}

void MarqueeText::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // No real width is -1, so measure() sees a change even when text and box are as before hiding,
    // and rebuilds the animation that hideEvent() dropped.
    m_boxWidth = -1; // measure again once laid out
    scheduleMeasure();
}

void MarqueeText::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    ++m_generation;
    if (m_anim) {
        m_anim->stop();
        m_anim->deleteLater();
        m_anim = nullptr;
    }
}

void MarqueeText::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setClipRect(rect());
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(m_font);
    p.setPen(m_color.isValid() ? m_color : currentTheme().scheme.onSurfaceVariant);
    if (m_anim && m_textWidth > m_boxWidth + 1) {
        const double v = m_anim->currentValue().toDouble();
        // Two copies lie one text width plus gap apart. For 200 px and a gap of 48, at v = 1 the
        // first is at -248 and the second at 0, which looks the same as v = 0, so the jump back is
        // not seen.
        const double x = -v * (m_textWidth + m_gap);
        const QRectF line(0, 0, m_textWidth + 1, height());
        p.drawText(line.translated(x, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, m_text);
        p.drawText(line.translated(x + m_textWidth + m_gap, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                   m_text);
        return;
    }
    p.drawText(QRectF(rect()), int(m_alignment) | Qt::TextSingleLine, m_text);
}
