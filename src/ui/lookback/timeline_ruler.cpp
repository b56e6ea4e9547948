/*
 * Draws one day's entries as a vertical ruler: times on the left, a line with dots, and a card for
 * each entry, with ticked gaps between the rows. TimelineRuler builds the whole column in its
 * constructor and takes the tick count of a gap from timelineGapTicks(). Rows and gaps are
 * separate widgets that paint their own piece of the line at the same rulerX(), so it reads as one
 * line as long as no spacing comes between them. timelineKindColor() gives an entry's dot, badge
 * and chip one colour. Line and entry colours are read while the widgets are built and kept from
 * then on.
 */
#include "timeline_ruler.h"

#include "items/quadrant_info.h"
#include "kit/controls/app_card.h"
#include "kit/controls/app_tag.h"
#include "kit/controls/elided_label.h"
#include "kit/icons/life_icons.h"
#include "kit/icons/timeline_icons.h"
#include "kit/icons/today_icons.h"
#include "kit/sheets/item_actions_menu.h"
#include "look_back_style.h"
#include "theme/theme_controller.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

using namespace TimelineGeometry;

QColor rulerLineColor()
{
    return currentTheme().scheme.outlineVariant;
}

// A 34 px circle tinted with the entry's colour, holding the goal's emoji or the kind's glyph.
class TimelineBadge final : public QWidget {
public:
    // The icon is trimmed here so that one made of blanks counts as missing and a check-in falls
    // back to the flag in paintEvent().
    TimelineBadge(const TimelineEntry& entry, const QColor& color, QWidget* parent)
        : QWidget(parent), m_kind(entry.kind), m_color(color), m_text(entry.icon.value_or(QString()).trimmed())
    {
        setFixedSize(34, 34);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fill = m_color;
        // The alpha goes on a copy, so the glyph drawn later still gets m_color at full strength.
        fill.setAlphaF(0.14);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawEllipse(rect());
        // Leaves 34 - 2 × 8 = 18 px a side for the drawn glyphs; the check-in text is centred in
        // the whole badge instead.
        const QRectF glyph = QRectF(rect()).adjusted(8, 8, -8, -8);
        switch (m_kind) {
        case TimelineKind::checkin:
            if (!m_text.isEmpty()) {
                QFont font = this->font();
                font.setPixelSize(17);
                p.setFont(font);
                p.setPen(m_color);
                p.drawText(rect(), Qt::AlignCenter, m_text);
            } else {
                TimelineIcons::paint(p, TimelineIcon::flag, glyph, m_color);
            }
            break;
        case TimelineKind::item:
            TimelineIcons::paint(p, TimelineIcon::check, glyph, m_color);
            break;
        case TimelineKind::routine:
            TodayIcons::paint(p, TodayIcon::repeat, glyph, m_color);
            break;
        case TimelineKind::focus:
            TodayIcons::paint(p, TodayIcon::timer, glyph, m_color);
            break;
        }
    }

private:
    TimelineKind m_kind;
    QColor m_color;
    QString m_text;
};

} // namespace

QColor timelineKindColor(const TimelineEntry& entry)
{
    const AppThemeData& theme = currentTheme();
    switch (entry.kind) {
    case TimelineKind::checkin:
        // 0 means the entry has no colour of its own. Other values are read as 0xAARRGGBB with
        // their alpha, so a value with empty alpha bits would paint transparent.
        return entry.colorValue == 0 ? theme.scheme.primary : QColor::fromRgba(quint32(entry.colorValue));
    case TimelineKind::item:
        // An item without a quadrant is coloured as unsorted, and the brightness picks the shade
        // meant for the current theme.
        return QColor::fromRgba(QuadrantInfo::readableColor(entry.quadrant.value_or(Quadrant::unsorted),
                                                            theme.isDark() ? ThemeBrightness::dark
                                                                           : ThemeBrightness::light));
    case TimelineKind::routine:
        // A theme may leave tertiary unset, and an invalid QColor would paint black.
        return theme.scheme.tertiary.isValid() ? theme.scheme.tertiary : theme.scheme.secondary;
    case TimelineKind::focus:
        // Focus leaves the switch for the fixed colour below, which also gives the function a
        // return value on every path.
        break;
    }
    return QColor::fromRgba(0xFF8B5CF6);
}

void GapPainter::paint(QPainter& p, QSizeF size) const
{
    const double x = rulerX();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(line, 2));
    p.drawLine(QPointF(x, 0), QPointF(x, size.height()));
    p.setPen(QPen(line, 1.4, Qt::SolidLine, Qt::RoundCap));
    for (int i = 1; i <= ticks; ++i) {
        // Dividing by ticks + 1 keeps the ticks clear of both ends. With 3 ticks the widget is 28
        // px high and they fall at 7, 14 and 21.
        const double y = size.height() * i / (ticks + 1);
        p.drawLine(QPointF(x - 4, y), QPointF(x + 4, y));
    }
}

GapTicks::GapTicks(int ticks, const QColor& line, QWidget* parent) : QWidget(parent), m_painter{ticks, line}
{
    // The height grows with the tick count, so a longer gap is also a taller one; 0 ticks still
    // leave 4 px of plain line.
    setFixedHeight(8 * ticks + 4);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void GapTicks::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    m_painter.paint(p, size());
}

// The line is drawn as two halves that meet at kDotY, so that the first row can leave out the
// upper half and the last row the lower one.
void RulerPainter::paint(QPainter& p, QSizeF size) const
{
    const double x = rulerX();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(line, 2));
    if (above)
        p.drawLine(QPointF(x, 0), QPointF(x, kDotY));
    if (below)
        p.drawLine(QPointF(x, kDotY), QPointF(x, size.height()));
    // The outline in the page colour cuts a thin ring between dot and line. The dot has to come
    // after the line, because it covers the point where the halves meet.
    p.setPen(QPen(currentTheme().pageBackground, 2.5));
    p.setBrush(dot);
    p.drawEllipse(QPointF(x, kDotY), 5.5, 5.5);
}

// The row paints the ruler on itself and its children are painted over it, so the strip between
// time and card must stay free of widgets.
TimelineRow::TimelineRow(const TimelineEntry& entry, bool above, bool below, const Actions& actions, QWidget* parent)
    : QWidget(parent), m_entry(entry)
{
    const AppThemeData& theme = currentTheme();
    const QColor color = timelineKindColor(entry);
    m_ruler = RulerPainter{rulerLineColor(), color, above, below};

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_time = new QLabel(timelineHm(entry.time), this);
    m_time->setObjectName(QStringLiteral("timelineTime"));
    m_time->setFixedWidth(kTimeWidth);
    TextStyle timeStyle = theme.text.labelLarge;
    timeStyle.tabularFigures = true;
    m_time->setFont(timeStyle.font());
    m_time->setAlignment(Qt::AlignRight | Qt::AlignTop);
    // Brings the middle of the text level with the dot. For a line height of 20 the margin is 20 -
    // 10 - 1 = 9, which puts the middle at 19, beside the dot at 20.
    m_time->setContentsMargins(0, kDotY - int(timeStyle.lineHeightPx() / 2) - 1, 0, 0);
    setLabelColor(m_time, entry.atPlannedTime ? theme.scheme.outline : theme.scheme.onSurfaceVariant);
    row->addWidget(m_time, 0, Qt::AlignTop);
    // The card starts at 46 + 26 = 72, clear of the dot, which is centred on x = 57 with a radius
    // of 5.5.
    row->addSpacing(kRulerWidth + 4);

    auto* card = new AppCard(this);
    auto* inside = new QHBoxLayout(card);
    inside->setContentsMargins(12, 10, 8, 10);
    inside->setSpacing(10);
    inside->addWidget(new TimelineBadge(entry, color, card), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    m_title = new ElidedLabel(2, card);
    m_title->setObjectName(QStringLiteral("timelineTitle"));
    m_title->setFont(theme.text.bodyLarge.font());
    m_title->setFullText(entry.title);
    texts->addWidget(m_title);
    const QString detail = timelineDetailLine(entry);
    m_detail = new ElidedLabel(2, card);
    m_detail->setObjectName(QStringLiteral("timelineDetail"));
    m_detail->setProperty("textRole", QStringLiteral("secondary"));
    m_detail->setFont(theme.text.bodySmall.font());
    m_detail->setFullText(detail);
    // A hidden label takes no room in the layout, so a card without details closes up under its
    // title.
    m_detail->setVisible(!detail.isEmpty());
    texts->addWidget(m_detail);
    inside->addLayout(texts, 1);
    m_chip = new AppTag(timelineChipLabel(entry), card);
    m_chip->setColor(color);
    inside->addWidget(m_chip, 0, Qt::AlignTop);
    if (entry.session) {
        // The menu handlers keep their own copies of the session and the callbacks. They test the
        // callback first, since calling an empty std::function throws. Rows without a session
        // leave m_menu null.
        const FocusSession session = *entry.session;
        QList<ItemAction> menuActions{
            ItemAction{QStringLiteral("编辑"), LifeIcons::icon(LifeIcon::edit, theme.scheme.onSurface),
                       [edit = actions.edit, session] {
                           if (edit)
                               edit(session);
                       }},
            ItemAction{QStringLiteral("删除"), LifeIcons::icon(LifeIcon::trash, theme.scheme.error),
                       [remove = actions.remove, session] {
                           if (remove)
                               remove(session);
                       },
                       true},
        };
        m_menu = new ItemActionsMenu(std::move(menuActions), true, QStringLiteral("编辑或删除这条专注"), card);
        inside->addWidget(m_menu, 0, Qt::AlignTop);
    }
    row->addWidget(card, 1);
}

void TimelineRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    m_ruler.paint(p, size());
}

TimelineRuler::TimelineRuler(const DayTimeline& timeline, const TimelineRow::Actions& actions, QWidget* parent)
    : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 4);
    // Must stay 0: a space between rows and gaps would show as a break in the line.
    column->setSpacing(0);
    const QList<TimelineEntry>& entries = timeline.entries;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (i > 0) {
            // The gap goes in before its lower row, so n entries give n - 1 gaps and m_gaps[i - 1]
            // lies above m_rows[i]. A single entry has no gap.
            auto* gap = new GapTicks(timelineGapTicks(entries.at(i - 1), entries.at(i)), rulerLineColor(), this);
            m_gaps << gap;
            column->addWidget(gap);
        }
        // The flags end the line at the first and last dots; a lone entry gets a dot without any
        // line.
        auto* row = new TimelineRow(entries.at(i), i > 0, i + 1 < entries.size(), actions, this);
        m_rows << row;
        column->addWidget(row);
    }
}
