/*
 * Draws the cards, bars and charts of the review page with QPainter and small layouts. Each widget
 * takes finished figures in its constructor, works out its fractions or bar heights there and has
 * no setter, so new data means a new widget. The two cards and the trend chart read the theme at
 * each paint, while the completion bar and the quadrant chart take fonts and bar colours once,
 * when built, and need building again after a theme change. Both of those draw their bars through
 * the private FillBar.
 */
#include "review_parts.h"

#include "kit/controls/shown_text.h"
#include "kit/icons/focus_icons.h"
#include "kit/icons/item_icons.h"
#include "kit/icons/timeline_icons.h"
#include "kit/icons/today_icons.h"
#include "lookback/review_texts.h"
#include "theme/theme_controller.h"
#include "timeline_week_strip.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// QColor::fromRgba reads the number as AARRGGBB, so the leading FF makes the gold opaque; the
// badge behind the star thins it with withAlpha.
const QColor kGoldReviewParts = QColor::fromRgba(0xFFF5B502);

// A rounded bar filled to a fraction on a faint track.
class FillBar final : public QWidget {
public:
    // The fraction is stored as given and has no upper check here, so callers must keep it at 1 or
    // below: ReviewCompletionBar clamps it and ReviewQuadrantChart divides by the largest count.
    FillBar(double fraction, const QColor& color, QWidget* parent) : QWidget(parent), m_fraction(fraction), m_color(color)
    {
        setFixedHeight(10);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(m_color, 0.14));
        p.drawRoundedRect(QRectF(rect()), 5, 5);
        // At 0 only the faint track shows. Anything above 0 is at least 10 px wide, the bar's own
        // height, so the two 5 px round ends still fit: 0.01 of a 300 px bar would be 3 px and is
        // drawn as 10.
        if (m_fraction > 0) {
            p.setBrush(m_color);
            p.drawRoundedRect(QRectF(0, 0, std::max(10.0, width() * m_fraction), height()), 5, 5);
        }
    }

private:
    double m_fraction;
    QColor m_color;
};


// Maps each overview glyph to an icon from one of four icon sets. There is no default case, so a
// new Glyph value without a case here draws no icon, though compilers can warn about the gap.
void paintGlyph(QPainter& p, ReviewOverviewCard::Glyph glyph, const QRectF& box, const QColor& color)
{
    switch (glyph) {
    case ReviewOverviewCard::Glyph::streak:
        TodayIcons::paint(p, TodayIcon::flame, box, color);
        break;
    case ReviewOverviewCard::Glyph::todayDone:
        TimelineIcons::paint(p, TimelineIcon::check, box, color);
        break;
    case ReviewOverviewCard::Glyph::todayFocus:
        TodayIcons::paint(p, TodayIcon::timer, box, color);
        break;
    case ReviewOverviewCard::Glyph::weekFocus:
        FocusIcons::paint(p, FocusIcon::barChart, box, color);
        break;
    case ReviewOverviewCard::Glyph::weekDone:
        ItemIcons::paint(p, ItemIcon::checkCircle, box, color);
        break;
    case ReviewOverviewCard::Glyph::projects:
        ItemIcons::paint(p, ItemIcon::folder, box, color);
        break;
    }
}

} // namespace

// The texts are painted by hand and never passed to setText(), so the accessible name has to be
// set for screen readers to have something to announce. It carries the title only, not the second
// line.
ReviewEntryCard::ReviewEntryCard(Look look, const QString& title, const QString& line, QWidget* parent)
    : QAbstractButton(parent), m_look(look), m_title(title), m_line(line)
{
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(title);
    setFixedHeight(76);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ReviewEntryCard::paintEvent(QPaintEvent*)
{
    const AppThemeData& theme = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the 1 px outline on pixel centres and keeps it inside the widget;
    // without it, half of the stroke would be cut off at the edges.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, 16, 16);
    const bool annual = m_look == Look::annual;
    QColor titleColor = theme.scheme.onSurface;
    QColor lineColor = theme.scheme.onSurfaceVariant;
    QColor chevron = theme.scheme.onSurfaceVariant;
    const QRectF badge(16, (height() - 40) / 2.0, 40, 40);
    // The annual look uses fixed dark and white colours, so it stays the same in light and dark
    // themes. It also replaces the text and chevron colours, which the theme colours set above
    // would otherwise give the dark gradient.
    if (annual) {
        QLinearGradient gradient(box.topLeft(), box.bottomRight());
        gradient.setColorAt(0, QColor::fromRgba(0xFF111527));
        gradient.setColorAt(1, QColor::fromRgba(0xFF232A45));
        p.fillPath(shape, gradient);
        titleColor = Qt::white;
        lineColor = QColor(255, 255, 255, 180);
        chevron = QColor(255, 255, 255, 200);
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(kGoldReviewParts, 0.18));
        p.drawEllipse(badge);
        TimelineIcons::paint(p, TimelineIcon::star, badge.adjusted(9, 9, -9, -9), kGoldReviewParts);
    } else {
        // A theme may leave its card fill unset, which shows as an invalid QColor; the plain card
        // colour then takes its place.
        p.fillPath(shape, theme.card.fill.isValid() ? theme.card.fill : theme.cardColor);
        p.setPen(QPen(theme.scheme.outlineVariant, 1));
        p.drawPath(shape);
        p.setPen(Qt::NoPen);
        p.setBrush(theme.scheme.primaryContainer);
        p.drawEllipse(badge);
        TimelineIcons::paint(p, TimelineIcon::ruler, badge.adjusted(9, 9, -9, -9), theme.scheme.onPrimaryContainer);
    }
    // The badge spans 16 to 56, so the text starts at 70. The 44 px kept free on the right hold
    // the chevron, which begins 36 px from the edge, and an 8 px gap: a 320 px card leaves 206 px
    // for text.
    const double textLeft = badge.right() + 14;
    const QRectF textBox(textLeft, 14, width() - textLeft - 44, height() - 28);
    QFont titleFont = theme.text.titleMedium.font();
    titleFont.setWeight(QFont::DemiBold);
    p.setFont(titleFont);
    p.setPen(titleColor);
    p.drawText(textBox, Qt::AlignLeft | Qt::AlignTop, m_title);
    p.setFont(theme.text.bodySmall.font());
    p.setPen(lineColor);
    // Title and line share one box, one aligned to its top and the other to its bottom. The small
    // font must be set before this call, because p.fontMetrics() measures with the painter's
    // current font and the line is shortened to that measure.
    p.drawText(textBox, Qt::AlignLeft | Qt::AlignBottom, elidedLine(p.fontMetrics(), m_line, int(textBox.width())));
    TimelineIcons::paint(p, TimelineIcon::chevronRight, QRectF(width() - 36, (height() - 20) / 2.0, 20, 20), chevron);
}

// The caller decides on muting, because the value arrives as formatted text and its number can't
// be read back here. The leads flag changes only the cursor and the chevron; the button emits
// clicked() either way, so the caller must connect only the cards that open something.
ReviewOverviewCard::ReviewOverviewCard(const QString& label, const QString& value, bool muted, const QColor& color,
                                       Glyph glyph, bool leads, QWidget* parent)
    : QAbstractButton(parent), m_label(label), m_value(value), m_muted(muted), m_color(color), m_glyph(glyph),
      m_leads(leads)
{
    setAccessibleName(label + u' ' + value);
    setEnabled(true);
    setCursor(leads ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFixedHeight(104);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ReviewOverviewCard::paintEvent(QPaintEvent*)
{
    const AppThemeData& theme = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, 14, 14);
    const QColor accent = m_muted ? theme.scheme.outline : m_color;
    // Muting changes fill, icon colour, value colour and value font together. A live card is
    // tinted with its own colour, twice as strongly on a dark theme (0.2 against 0.1).
    p.fillPath(shape, m_muted ? theme.scheme.surfaceContainerHigh : withAlpha(m_color, theme.isDark() ? 0.2 : 0.1));
    paintGlyph(p, m_glyph, QRectF(14, 14, 22, 22), accent);
    if (m_leads) {
        TimelineIcons::paint(p, TimelineIcon::chevronRight, QRectF(width() - 30, 14, 18, 18),
                             theme.scheme.onSurfaceVariant);
    }
    QFont valueFont = (m_muted ? theme.text.titleLarge : theme.text.headlineSmall).font();
    valueFont.setWeight(QFont::Bold);
    p.setFont(valueFont);
    p.setPen(m_muted ? theme.scheme.outline : m_color);
    p.drawText(QRectF(14, 40, width() - 28, 34), Qt::AlignLeft | Qt::AlignVCenter, m_value);
    p.setFont(theme.text.labelMedium.font());
    p.setPen(theme.scheme.onSurfaceVariant);
    p.drawText(QRectF(14, 76, width() - 28, 18), Qt::AlignLeft | Qt::AlignVCenter, m_label);
}

// Finds the largest count first, because each bar's height is set relative to it, then stores the
// finished bars for painting. The maximum starts at 1, so a week without completions never passes
// 0 as the scale.
ReviewTrendChart::ReviewTrendChart(const QList<std::pair<int, QDate>>& days, QDate today, QWidget* parent)
    : QWidget(parent)
{
    int maxCount = 1;
    for (const auto& day : days)
        maxCount = std::max(maxCount, day.first);
    for (const auto& [count, date] : days) {
        // Today by month and day, as the chart marks it.
        const bool isToday = date.month() == today.month() && date.day() == today.day();
        m_bars << Bar{count, date, reviewTrendBarHeight(count, maxCount), isToday};
    }
    setFixedHeight(140);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ReviewTrendChart::paintEvent(QPaintEvent*)
{
    const AppThemeData& theme = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath panel;
    panel.addRoundedRect(QRectF(rect()), 14, 14);
    p.fillPath(panel, theme.scheme.surfaceContainerLow);
    // The panel is already painted, so a chart without days still shows its background. Leaving
    // here also keeps the slot width below from being divided by zero.
    if (m_bars.isEmpty())
        return;
    // Each day gets an equal slot between 8 px side margins. At 320 px with seven days a slot is
    // 304 / 7, about 43.4 px, the first centre lies near 29.7 and a bar is about 21.7 px wide;
    // wider slots stop at 22.
    const double slot = (width() - 16.0) / m_bars.size();
    // The 28 px under the baseline hold the weekday text: with a height of 140 the baseline is at
    // 112 and the text box runs from 118 to 136.
    const double baseline = height() - 28;
    for (qsizetype i = 0; i < m_bars.size(); ++i) {
        const Bar& bar = m_bars.at(i);
        const double cx = 8 + slot * (i + 0.5);
        const double barWidth = std::min(22.0, slot * 0.5);
        const QRectF column(cx - barWidth / 2, baseline - bar.height, barWidth, bar.height);
        QPainterPath shape;
        // The corner radius is capped at half the bar's width, so narrow bars get round ends
        // rather than an oversized corner.
        shape.addRoundedRect(column, std::min(6.0, barWidth / 2), std::min(6.0, barWidth / 2));
        p.fillPath(shape, bar.today ? theme.scheme.primary : withAlpha(theme.scheme.primary, 0.45));
        p.setFont(theme.text.labelSmall.font());
        p.setPen(theme.scheme.onSurfaceVariant);
        if (bar.count > 0)
            p.drawText(QRectF(cx - slot / 2, column.top() - 18, slot, 16), Qt::AlignCenter, QString::number(bar.count));
        p.drawText(QRectF(cx - slot / 2, baseline + 6, slot, 18), Qt::AlignCenter,
                   QStringLiteral("周") + weekdayCharacter(bar.date.dayOfWeek()));
    }
}

// A total of 0 gives a fraction of 0 instead of a division by zero, and the clamp keeps the bar
// inside its track; 3 of 4 gives 0.75. The text beside it receives the raw done and total, so the
// clamp affects only the bar and fraction().
ReviewCompletionBar::ReviewCompletionBar(const QString& label, int done, int total, QWidget* parent)
    : QWidget(parent), m_fraction(total > 0 ? std::clamp(double(done) / total, 0.0, 1.0) : 0.0)
{
    const AppThemeData& theme = currentTheme();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(6);
    // Created without a parent because addLayout() below hands it to the column, which then owns
    // it.
    auto* row = new QHBoxLayout();
    m_label = new QLabel(label, this);
    m_label->setFont(theme.text.labelLarge.font());
    row->addWidget(m_label);
    row->addStretch(1);
    m_figures = new QLabel(reviewCompletionText(done, total), this);
    m_figures->setProperty("textRole", QStringLiteral("secondary"));
    m_figures->setFont(theme.text.labelMedium.font());
    row->addWidget(m_figures);
    column->addLayout(row);
    column->addWidget(new FillBar(m_fraction, theme.scheme.primary, this));
}

QString ReviewCompletionBar::label() const
{
    return m_label->text();
}

QString ReviewCompletionBar::figures() const
{
    return m_figures->text();
}

namespace {

// Holds the label as a char16_t pointer and the colour as a plain number so the table below can be
// constexpr; QString is built from it when the chart is made.
struct QuadrantRow {
    Quadrant quadrant;
    const char16_t* label;
    quint32 color;
};

// The order here sets both the order of the rows on screen and the order of fractions(), so moving
// an entry changes both. A quadrant absent from this table is neither drawn nor counted towards
// the maximum.
constexpr QuadrantRow kQuadrantRows[] = {
    {Quadrant::importantUrgent, u"重要·紧急", 0xFFE5484D},
    {Quadrant::importantNotUrgent, u"重要·不急", 0xFF3E63DD},
    {Quadrant::notImportantUrgent, u"不重要·紧急", 0xFFF5A623},
    {Quadrant::notImportantNotUrgent, u"不重要·不急", 0xFF8B8D98},
    {Quadrant::unsorted, u"未归类", 0xFF8B8D98},
};

} // namespace

// Scales each bar to the largest quadrant rather than to the sum. Counts of 2, 4, 0, 1 and 1 give
// 0.5, 1, 0, 0.25 and 0.25. A quadrant missing from the map counts as 0, and the maximum starts at
// 1, so an empty map gives five empty bars.
ReviewQuadrantChart::ReviewQuadrantChart(const QMap<Quadrant, int>& counts, QWidget* parent) : QWidget(parent)
{
    const AppThemeData& theme = currentTheme();
    int maxCount = 1;
    for (const QuadrantRow& row : kQuadrantRows)
        maxCount = std::max(maxCount, counts.value(row.quadrant));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(10);
    int line = 0;
    for (const QuadrantRow& row : kQuadrantRows) {
        const int count = counts.value(row.quadrant);
        const double fraction = double(count) / maxCount;
        m_fractions << fraction;
        auto* label = new QLabel(QString::fromUtf16(row.label), this);
        label->setFont(theme.text.labelMedium.font());
        label->setMinimumWidth(84);
        grid->addWidget(label, line, 0);
        grid->addWidget(new FillBar(fraction, QColor::fromRgba(row.color), this), line, 1);
        auto* number = new QLabel(QString::number(count), this);
        number->setFont(theme.text.labelLarge.font());
        number->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        number->setMinimumWidth(28);
        grid->addWidget(number, line, 2);
        ++line;
    }
    // Only the bar column stretches, so the bars take the spare width while labels and numbers
    // keep theirs.
    grid->setColumnStretch(1, 1);
}
