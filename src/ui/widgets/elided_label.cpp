/*
 * Shows a text in at most a set number of lines, cut to the label's current width. The full text
 * is kept apart from the shown one, so each resize or font change cuts again from the original.
 * The number of lines shown sets the height hint.
 */
#include "elided_label.h"

#include <QEvent>
#include <QFontMetrics>

ElidedLabel::ElidedLabel(int maxLines, QWidget* parent) : QLabel(parent), m_maxLines(std::max(1, maxLines))
{
    // Ignored keeps a long text from widening the layout. Wrapping is off because elide() puts in
    // the line breaks itself.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setWordWrap(false);
}

void ElidedLabel::setFullText(const QString& text)
{
    m_full = text;
    setAccessibleName(text);
    elide();
    updateGeometry();
}

QSize ElidedLabel::sizeHint() const
{
    const QFontMetrics metrics(font());
    const int lines = std::clamp(int(text().count(u'\n')) + 1, 1, m_maxLines);
    return {metrics.horizontalAdvance(m_full.left(12)), lines * metrics.lineSpacing() + 2};
}

QSize ElidedLabel::minimumSizeHint() const
{
    return {0, sizeHint().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        elide();
}

void ElidedLabel::elide()
{
    const QFontMetrics metrics(font());
    const int width = std::max(16, contentsRect().width());
    QString rest = m_full;
    rest.replace(u'\n', u' ');
    QStringList lines;
    // Fills all lines but the last, breaking at any character: with three lines allowed, up to two
    // are cut here and the rest is elided below.
    while (!rest.isEmpty() && int(lines.size()) < m_maxLines - 1 && metrics.horizontalAdvance(rest) > width) {
        qsizetype fit = rest.size();
        // Stops at one character, so each pass shortens the rest even if that character is wider
        // than the label.
        while (fit > 1 && metrics.horizontalAdvance(rest.left(fit)) > width)
            --fit;
        lines.append(rest.left(fit));
        rest = rest.mid(fit);
    }
    if (!rest.isEmpty())
        lines.append(metrics.elidedText(rest, Qt::ElideRight, width));
    const QString shown = lines.join(u'\n');
    if (shown != text()) {
        const int before = int(text().count(u'\n'));
        setText(shown);
        if (int(shown.count(u'\n')) != before)
            updateGeometry();
    }
}
