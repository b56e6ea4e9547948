/*
 * Cuts a text to a bounded beginning before any font metrics see it, so the cost of measuring
 * follows the space available and not the length of the text. shownPart turns lines and width into
 * a character budget, and editablePart makes the cut that the others build on.
 */
#include "shown_text.h"

#include <QFontMetrics>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <cmath>

QString editablePart(const QString& text, qsizetype chars)
{
    chars = std::max<qsizetype>(0, chars);
    if (text.size() <= chars)
        return text;
    // The 32 extra characters let the boundary finder see past the cut without scanning the whole
    // text.
    const QString head = text.left(chars + 32);
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, head);
    graphemes.setPosition(chars);
    const qsizetype cut = graphemes.isAtBoundary() ? chars : std::max<qsizetype>(0, graphemes.toPreviousBoundary());
    return head.left(cut);
}

QString cutText(const QString& text, qsizetype chars)
{
    if (text.size() <= std::max<qsizetype>(0, chars))
        return text;
    return editablePart(text, chars) + u'…';
}

QString shownPart(const QString& text, int lines, qreal width)
{
    // Two lines of 100.5 pixels allow 2 × 101 + 64 = 266 characters.
    return cutText(text, qsizetype(std::max(1, lines)) * qsizetype(std::ceil(std::max<qreal>(0, width))) + 64);
}

QString elidedLine(const QFontMetrics& metrics, const QString& text, int width)
{
    return metrics.elidedText(shownPart(text, 1, width), Qt::ElideRight, width);
}

QString elidedLine(const QFontMetricsF& metrics, const QString& text, qreal width)
{
    return metrics.elidedText(shownPart(text, 1, width), Qt::ElideRight, width);
}

int shownWidth(const QFontMetrics& metrics, const QString& text, int most)
{
    return std::min(most, metrics.horizontalAdvance(shownPart(text, 1, most)));
}
