/*
 * Draws the texts, rules, bars and gradient ground that poster cards are built from. PosterText
 * picks its font for the width first, then breaks the text in linesFor, which uses partLinesFor
 * when a separator is set and wrappedLines otherwise. heightForWidth and paintEvent both go
 * through linesFor, so the height asked for fits the lines painted. Emoji runs get their own font
 * family both in measuring and in drawing, which keeps the two widths in step. A card fills the
 * column of its PosterCardSurface and fixes its height last.
 */
#include "poster_parts.h"

#include "kit/controls/shown_text.h"

#include <QDate>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QTextLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

// Reads the code point at i, which must lie inside the text, and reports its UTF-16 length so that
// callers step over a surrogate pair as one: D83D DE00 gives U+1F600 and 2. A surrogate without
// its partner comes back as itself with length 1, so a scan still moves on.
char32_t codePointAt(const QString& text, qsizetype i, qsizetype* length)
{
    if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
        *length = 2;
        return QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
    }
    *length = 1;
    return text.at(i).unicode();
}

// Marks that belong to the emoji before them: variation selector 16, skin tones, the keycap, tags.
bool isEmojiModifier(char32_t c)
{
    return c == 0xFE0F || (c >= 0x1F3FB && c <= 0x1F3FF) || c == 0x20E3 || (c >= 0xE0020 && c <= 0xE007F);
}

// Runs and QTextLayout ranges both count UTF-16 units, so the positions carry over unchanged. Text
// without emoji gives an empty list and keeps the layout's own font.
QList<QTextLayout::FormatRange> emojiFormats(const QString& text)
{
    QTextCharFormat emoji;
    // Installed with the program's fonts; without it the usual fallback applies.
    emoji.setFontFamilies({QStringLiteral("Noto Color Emoji")});
    QList<QTextLayout::FormatRange> formats;
    for (const auto& [start, length] : posterEmojiRuns(text))
        formats.append({int(start), int(length), emoji});
    return formats;
}

// The width of the text on one line, emoji drawn as they will be.
double naturalWidth(const QString& text, const QFont& font)
{
    QTextLayout layout(text, font);
    layout.setFormats(emojiFormats(text));
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    // Read after endLayout, which completes a line that was given no width.
    return line.isValid() ? line.naturalTextWidth() : 0;
}

} // namespace

QList<std::pair<qsizetype, qsizetype>> posterEmojiRuns(const QString& text)
{
    QList<std::pair<qsizetype, qsizetype>> runs;
    qsizetype i = 0;
    while (i < text.size()) {
        qsizetype length = 0;
        const char32_t c = codePointAt(text, i, &length);
        qsizetype next = 0;
        // Looks one code point ahead, so a character below U+1F000 counts only with U+FE0F right
        // behind it: U+2764 U+FE0F is a run of 2, U+2764 alone is passed over.
        const bool selected = i + length < text.size() && codePointAt(text, i + length, &next) == 0xFE0F;
        if (c < 0x1F000 && !selected) {
            i += length;
            continue;
        }
        const qsizetype start = i;
        i += length;
        // Takes in modifiers and, after each joiner, whatever character follows it, even one that
        // would not start a run. U+1F469 U+200D U+1F4BB becomes one run of 2 + 1 + 2 = 5 units. A
        // joiner that ends the text is taken alone.
        while (i < text.size()) {
            const char32_t joined = codePointAt(text, i, &length);
            if (isEmojiModifier(joined)) {
                i += length;
            } else if (joined == 0x200D) {
                i += length;
                if (i < text.size()) {
                    codePointAt(text, i, &length);
                    i += length;
                }
            } else {
                break;
            }
        }
        // Runs that touch become one: two regional letters of 2 units each first give (0, 2), then
        // grow to (0, 4).
        if (!runs.isEmpty() && runs.last().first + runs.last().second == start)
            runs.last().second += i - start; // a flag's two letters, or emoji side by side
        else
            runs.append({start, i - start});
    }
    return runs;
}

// The text is laid out whole for its lines: a longer one than a poster shows is cut first.
PosterText::PosterText(const QString& text, const TextStyle& style, const QColor& color, int maxLines, QWidget* parent)
    : QWidget(parent), m_text(cutText(text, kShownMessageChars)), m_font(style.font()), m_color(color),
      m_maxLines(std::max(1, maxLines)), m_lineHeight(style.lineHeight)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // A wrapping text's height follows its width, so it may not be held at one line's height.
    QSizePolicy policy(QSizePolicy::Preferred, m_maxLines > 1 ? QSizePolicy::Minimum : QSizePolicy::Fixed);
    policy.setHeightForWidth(m_maxLines > 1);
    setSizePolicy(policy);
    // The full text, before cutText shortened it, so assistive tools get what the lines leave out.
    setAccessibleName(text);
}

void PosterText::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

void PosterText::setShrinkToFit(bool shrink)
{
    // Ignored for a text of several lines, which wraps instead. The order matters little to
    // callers, as m_maxLines is fixed by the constructor.
    m_shrink = shrink && m_maxLines == 1;
    update();
}

void PosterText::setBreakOnlyAt(const QString& separator)
{
    m_separator = separator;
    // Other break points can change the number of lines and with it heightForWidth, so the layout
    // has to ask again.
    updateGeometry();
    update();
}

QFont PosterText::fontFor(int width) const
{
    if (!m_shrink || width <= 0)
        return m_font;
    const double natural = naturalWidth(m_text, m_font);
    if (natural <= width)
        return m_font;
    QFont smaller = m_font;
    // Text width goes roughly with pixel size: at 20 pixels, a text 200 wide in a width of 150 is
    // drawn at 15. Rounding down leans towards fitting, and the lower bound of 1 is there because
    // setPixelSize refuses zero.
    smaller.setPixelSize(std::max(1, int(std::floor(m_font.pixelSize() * width / natural))));
    return smaller;
}

QFont PosterText::shownFont() const
{
    return fontFor(width());
}

int PosterText::lineHeight() const
{
    // Taken from the full-size font, not the shrunk one, so shrinking leaves the widget's height
    // alone. 12 pixels at 1.4 give 16.8, rounded up to 17.
    return int(std::ceil(m_font.pixelSize() * m_lineHeight));
}

bool PosterText::isLonelyLastLine(const QString& line)
{
    static const QString closing = QStringLiteral("」』）)】》〉。，、！？!?.,;；：:…\"'”’ ");
    int characters = 0;
    for (const QChar c : line) {
        // Skipping low surrogates counts a pair once. "好的。" counts 2, which is below 3, so it is
        // lonely.
        if (!closing.contains(c) && !c.isLowSurrogate())
            ++characters;
    }
    return characters < kLeastLastLine;
}

// Gives no lines for an empty text or a width of zero or less. A separator takes precedence over
// the balancing of a lonely last line, which happens only for freely wrapped text.
QStringList PosterText::linesFor(int width) const
{
    if (m_text.isEmpty() || width <= 0)
        return {};
    const QFont font = fontFor(width);
    if (!m_separator.isEmpty())
        return partLinesFor(width, font);
    bool cut = false;
    QStringList lines = wrappedLines(width, font, &cut);
    // A cut text already fills its last line, and a single line has none above it to borrow from.
    if (cut || lines.size() < 2 || !isLonelyLastLine(lines.last()))
        return lines;
    // Narrower lines in the same number hand the last one more of the text; half an em at a time, down to
    // two thirds of the width.
    const int step = std::max(1, font.pixelSize() / 2);
    // With width 300 and a 20-pixel font this tries 290, 280 and so on down to 200. The search
    // ends once a width cuts the text or changes the number of lines, and the lines of the full
    // width stand.
    for (int narrower = width - step; narrower >= width * 2 / 3; narrower -= step) {
        bool narrowerCut = false;
        const QStringList balanced = wrappedLines(narrower, font, &narrowerCut);
        if (narrowerCut || balanced.size() != lines.size())
            break;
        if (!isLonelyLastLine(balanced.last()))
            return balanced;
    }
    return lines;
}

// Writes `cut` only on reaching the last allowed line, so the caller must set it to false
// beforehand.
QStringList PosterText::wrappedLines(int width, const QFont& font, bool* cut) const
{
    const QFontMetricsF metrics(font);
    QStringList lines;
    QTextLayout layout(m_text, font);
    layout.setFormats(emojiFormats(m_text));
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The width decides where this line ends, and the next createLine starts from there.
        line.setLineWidth(width);
        // With one allowed line this holds on the first pass, so the text is not wrapped at all,
        // only elided if too wide.
        if (lines.size() == m_maxLines - 1) {
            // The last allowed line takes the rest of the text, cut to fit.
            const QString rest = m_text.mid(line.textStart()).simplified();
            *cut = naturalWidth(rest, font) > width;
            lines << (*cut ? metrics.elidedText(rest, Qt::ElideRight, width) : rest);
            break;
        }
        lines << m_text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

// Packs parts greedily: a part joins the current line while the result fits, otherwise it opens
// the next one and the separator between them is dropped. With room for two parts, "A · B · C"
// gives "A · B" and "C". A part wider than the whole width is elided, not split.
QStringList PosterText::partLinesFor(int width, const QFont& font) const
{
    const QFontMetricsF metrics(font);
    const auto fitted = [&](const QString& line) {
        return naturalWidth(line, font) <= width ? line : metrics.elidedText(line, Qt::ElideRight, width);
    };
    QStringList lines;
    QString line;
    for (const QString& part : m_text.split(m_separator)) {
        const QString joined = line.isEmpty() ? part : QString(line + m_separator + part);
        // The last allowed line takes the rest, cut to fit.
        if (line.isEmpty() || lines.size() == m_maxLines - 1 || naturalWidth(joined, font) <= width) {
            line = joined;
            continue;
        }
        lines << fitted(line);
        line = part;
    }
    if (!line.isEmpty())
        lines << fitted(line);
    return lines;
}

QStringList PosterText::shownLines() const
{
    return linesFor(width());
}

QSize PosterText::sizeHint() const
{
    // Measured on one line in the full-size font, whatever the shrinking or wrapping at the
    // current width.
    const int natural = int(std::ceil(naturalWidth(m_text, m_font)));
    return {natural, lineHeight()};
}

QSize PosterText::minimumSizeHint() const
{
    // Zero width lets a layout squeeze the text below its natural width, which is when wrapping,
    // shrinking or eliding sets in.
    return {0, lineHeight()};
}

int PosterText::heightForWidth(int width) const
{
    // At least one line, so an empty text keeps its place in the column.
    return lineHeight() * int(std::max<qsizetype>(1, linesFor(width).size()));
}

void PosterText::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QFont font = fontFor(width());
    p.setFont(font);
    p.setPen(m_color);
    const QFontMetricsF metrics(font);
    const int box = lineHeight();
    // The glyphs' ascent and descent share the line box in their own proportion, so a line height below
    // the font's own spacing tightens above and below alike.
    const double baseline = box * metrics.ascent() / (metrics.ascent() + metrics.descent());
    const QStringList lines = linesFor(width());
    for (int i = 0; i < lines.size(); ++i) {
        QTextLayout layout(lines[i], font);
        // Worked out again for each line, since the ranges must count from the line's own start
        // and an elided line is no plain slice of the text.
        layout.setFormats(emojiFormats(lines[i]));
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        layout.endLayout();
        if (!line.isValid())
            continue;
        const double advance = line.naturalTextWidth();
        double x = 0;
        if (m_alignment & Qt::AlignRight)
            x = width() - advance;
        else if (m_alignment & Qt::AlignHCenter)
            x = (width() - advance) / 2;
        line.setPosition(QPointF(0, 0));
        // An emoji font can raise the line's ascent. Subtracting that ascent puts the baseline at
        // i * box + baseline with or without emoji.
        layout.draw(&p, QPointF(x, i * box + baseline - line.ascent()));
    }
}

PosterRule::PosterRule(const QColor& color, QWidget* parent) : QWidget(parent), m_color(color)
{
    // Widget heights are whole numbers, so the rule gets 1 and paintEvent fills 0.6 of it.
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void PosterRule::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(QRectF(0, 0, width(), 0.6), m_color);
}

// A fraction that is not finite counts as empty. A share worked out as 0 / 0 is NaN, which
// std::clamp alone would not turn into a usable number.
PosterBar::PosterBar(double fraction, const QColor& fill, const QColor& track, int height, QWidget* parent)
    : QWidget(parent), m_fraction(std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0), m_fill(fill),
      m_track(track)
{
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void PosterBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // Capped at half the height, so a bar 4 high gets radius 2.
    const double radius = std::min(3.0, height() / 2.0);
    p.setBrush(m_track);
    p.drawRoundedRect(QRectF(rect()), radius, radius);
    // At zero the track stands alone.
    if (m_fraction > 0) {
        p.setBrush(m_fill);
        p.drawRoundedRect(QRectF(0, 0, width() * m_fraction, height()), radius, radius);
    }
}

PosterCardSurface::PosterCardSurface(int width, const QMargins& margins, const QColor& from, const QColor& to,
                                     QWidget* parent)
    : QWidget(parent), m_column(new QVBoxLayout(this)), m_from(from), m_to(to)
{
    // The card looks the same whatever background rules the window's style sheets hand down.
    setStyleSheet(QStringLiteral("QWidget { background: transparent; }"));
    // Set before any content is measured, because finishLayout asks for the height at this width.
    setFixedWidth(width);
    m_column->setContentsMargins(margins);
    m_column->setSpacing(0);
}

// Call it after the last child is in the column, since the height is fixed from what is there.
// heightForWidth gives -1 when no item's height depends on its width, and the size hint then
// decides.
void PosterCardSurface::finishLayout()
{
    setFixedHeight(m_column->heightForWidth(width()) > 0 ? m_column->heightForWidth(width())
                                                         : m_column->sizeHint().height());
}

void PosterCardSurface::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(QPointF(0, 0), QPointF(width(), height()));
    gradient.setColorAt(0, m_from);
    gradient.setColorAt(1, m_to);
    p.setPen(Qt::NoPen);
    p.setBrush(gradient);
    p.drawRoundedRect(QRectF(rect()), 24, 24);
}

QColor posterWhite(double opacity)
{
    QColor white(Qt::white);
    white.setAlphaF(float(opacity));
    return white;
}

TextStyle posterStyle(double size, int weight, double lineHeight, double letterSpacing)
{
    TextStyle s;
    s.size = size;
    s.weight = weight;
    s.lineHeight = lineHeight;
    s.letterSpacing = letterSpacing;
    return s;
}

PosterText* posterBrandLine(const QString& name)
{
    // Created without a parent, so it belongs to the caller until a layout or parent takes it.
    return new PosterText(QStringLiteral("Plindo · ") + name, posterStyle(12, 400, 1.4, 0.5), posterWhite(0.7));
}

// The value's line height comes from its unshrunk size, so figures built with the same valueSize
// keep their captions level even when one value is drawn smaller.
QWidget* posterFigure(const QString& value, const QString& caption, double valueSize, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* shown = new PosterText(value, posterStyle(valueSize, 900, 1.2), Qt::white);
    shown->setShrinkToFit(true);
    column->addWidget(shown);
    column->addWidget(new PosterText(caption, posterStyle(10), posterWhite(0.7)));
    return box;
}

// The layout and its texts have no parent yet; the widgets get one when the caller adds the layout
// to a widget's layout.
QHBoxLayout* posterDatedFooter(QDate today)
{
    auto* footer = new QHBoxLayout();
    footer->setSpacing(12);
    footer->addWidget(new PosterText(QStringLiteral("人生只有 Once，每一刻都算数"), posterStyle(11), posterWhite(0.7)),
                      1);
    auto* date = new PosterText(today.toString(QStringLiteral("yyyy-MM-dd")), posterStyle(11), posterWhite(0.7));
    // A fixed policy holds the date at its natural width, so on a narrow card the motto, which has
    // the stretch, is the one cut short.
    date->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    footer->addWidget(date);
    return footer;
}
