/*
 * Cuts a text to a number of lines at the current width and hands the result to QLabel with
 * explicit line breaks. The full text stays in m_full, so a wider label can show more of it again.
 * A change of text, font, style or width leads to elide(), which skips work when the width it last
 * cut for still holds; callers that change something else must first reset that width to -1.
 */
#include "elided_label.h"

#include "shown_text.h"

#include <QEvent>
#include <QFontMetrics>
#include <QTextLayout>

ElidedLabel::ElidedLabel(int maxLines, QWidget* parent) : QLabel(parent), m_maxLines(std::max(1, maxLines))
{
    // Ignored lets the layout set the width regardless of the hint; the height stays fixed at the
    // hint.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setWordWrap(false);
}

void ElidedLabel::setFullText(const QString& text)
{
    m_full = text;
    setAccessibleName(text);
    m_elidedWidth = -1;
    elide();
    updateGeometry();
}

QSize ElidedLabel::sizeHint() const
{
    const QFontMetrics metrics(font());
    // The height follows the lines shown now, not the maximum: two lines give twice the line
    // spacing plus 2, and an empty text still takes one line.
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
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        m_elidedWidth = -1;
        elide();
    }
}

void ElidedLabel::elide()
{
    // Layout passes resize a row many times over without changing its width.
    const int width = std::max(16, contentsRect().width());
    if (width == m_elidedWidth)
        return;
    m_elidedWidth = width;
    const QFontMetrics metrics(font());
    QString rest = shownPart(m_full, m_maxLines, width);
    m_measured = rest.size();
    // With the text's own breaks gone, the newlines in the shown text are just those inserted
    // below, which sizeHint() counts.
    rest.replace(u'\n', u' ');
    QStringList lines;
    if (m_maxLines > 1 && metrics.horizontalAdvance(rest) > width) {
        // Lines break where text layout allows (between words, else between graphemes), never inside an
        // emoji or a letter with its marks.
        QTextLayout layout(rest, font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        qsizetype start = 0;
        // Lays out whole lines up to the one before last; with a maximum of 3 that is two, and the
        // remainder is elided into the third.
        while (int(lines.size()) < m_maxLines - 1 && start < rest.size()) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(width);
            const qsizetype end = line.textStart() + line.textLength();
            // This line would hold the remainder, so it is left to the eliding step, with start
            // still at its beginning.
            if (end >= rest.size())
                break;
            lines.append(rest.mid(line.textStart(), line.textLength()).trimmed());
            start = end;
        }
        layout.endLayout();
        rest = rest.mid(start);
    }
    if (!rest.isEmpty())
        lines.append(metrics.elidedText(rest, Qt::ElideRight, width));
    const QString shown = lines.join(u'\n');
    if (shown != text()) {
        const int before = int(text().count(u'\n'));
        setText(shown);
        // A new height is requested just when the line count changes; the resize that follows
        // keeps the width and so ends in the early return above.
        if (int(shown.count(u'\n')) != before)
            updateGeometry();
    }
}
