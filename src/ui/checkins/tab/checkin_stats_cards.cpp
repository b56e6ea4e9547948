/*
 * Builds the statistics page's two kinds of card from values that are already loaded. Each
 * constructor lays out its whole card once, inside a themed frame, and gets its figures from
 * checkinFigureColumn, which hands back the number label so that the card can keep or recolour it.
 * The optional parts, such as the journey line, the strip and the tally, stay null when their data
 * is missing. The accessors read the texts back from the labels, so they report what is on screen.
 * Label fonts and colours come from the theme current at construction, and nothing here updates
 * them afterwards.
 */
#include "checkin_stats_cards.h"

#include "checkins/checkin_check_mark.h"
#include "checkins/checkin_stats_figures.h"
#include "checkins/habit_strip.h"
#include "kit/controls/app_card.h"
#include "kit/controls/elided_label.h"
#include "kit/icons/calendar_icons.h"
#include "kit/icons/checkin_icons.h"
#include "models/checkin_stats.h"
#include "theme/app_tokens.h"
#include "theme/theme_controller.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// Replaces the label's whole style sheet, so the last call wins. The goal card relies on this to
// recolour figures that were first painted in the primary colour.
void paintWith(QLabel* label, const QColor& color)
{
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(styleSheetColor(color)));
}

QLabel* smallLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(currentTheme().text.labelSmall.font());
    paintWith(label, currentTheme().scheme.onSurfaceVariant);
    return label;
}

// Wraps the content in the theme's card, filling the width given.
AppCard* cardInto(QWidget* owner)
{
    // The layout has no margins, so the card covers its owner completely and any inner spacing is
    // left to the card and its contents.
    auto* outer = new QVBoxLayout(owner);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new AppCard(owner);
    outer->addWidget(card);
    return card;
}

// The goal's badge: a rounded square tinted with its colour holding its emoji, else a flag outline.
class GoalBadge final : public QWidget {
public:
    GoalBadge(QString icon, QColor color, QWidget* parent) : QWidget(parent), m_icon(std::move(icon)), m_color(color)
    {
        setFixedSize(34, 34);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Only the copy is made translucent; the flag below is drawn in the full colour.
        QColor tint = m_color;
        tint.setAlphaF(0.16f);
        p.setPen(Qt::NoPen);
        p.setBrush(tint);
        p.drawRoundedRect(rect(), 10, 10);
        if (m_icon.isEmpty()) {
            // The 18 pixel flag is centred in the 34 pixel badge: 8 + 18 + 8 = 34.
            CalendarIcons::paint(p, CalendarIcon::flagOutline, QRectF(8, 8, 18, 18), m_color);
            return;
        }
        QFont font = currentTheme().text.titleMedium.font();
        font.setPixelSize(18);
        p.setFont(font);
        p.setPen(currentTheme().scheme.onSurface);
        p.drawText(rect(), Qt::AlignCenter, m_icon);
    }

private:
    QString m_icon;
    QColor m_color;
};

// The small mark for a goal shared with others. It reads its colour from the theme on every paint,
// unlike the labels, whose colour is fixed when they are made.
class GroupMark final : public QWidget {
public:
    explicit GroupMark(QWidget* parent) : QWidget(parent)
    {
        setFixedSize(16, 16);
        setToolTip(QStringLiteral("结伴打卡"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        CheckinIcons::paint(p, CheckinIcon::people, QRectF(rect()), currentTheme().scheme.onSurfaceVariant);
    }
};

} // namespace

// The column owns both labels. figureLabel may be null; otherwise it receives the number label,
// which stays valid only as long as the column does.
QWidget* checkinFigureColumn(const QString& figure, const QString& label, int figureSize, QLabel** figureLabel,
                             QWidget* parent)
{
    auto* column = new QWidget(parent);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto* number = new QLabel(figure, column);
    QFont font = currentTheme().text.headlineSmall.font();
    font.setPixelSize(figureSize);
    font.setWeight(QFont::ExtraBold);
    number->setFont(font);
    number->setAlignment(Qt::AlignCenter);
    paintWith(number, currentTheme().scheme.primary);
    auto* caption = smallLabel(label, column);
    caption->setAlignment(Qt::AlignCenter);
    layout->addWidget(number);
    layout->addWidget(caption);
    if (figureLabel)
        *figureLabel = number;
    return column;
}

CheckinTotalsCard::CheckinTotalsCard(const CheckinStats& stats, QDate today, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("checkinTotals"));
    AppCard* card = cardInto(this);
    auto* column = new QVBoxLayout(card);
    column->setSpacing(12);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    // The order here is the order on screen and also the order in which figures() lists the
    // numbers.
    const QList<QPair<int, QString>> figures{{stats.checks, QStringLiteral("累计打卡")},
                                             {stats.daysWithCheck, QStringLiteral("打卡天数")},
                                             {stats.activeGoals, QStringLiteral("进行中目标")}};
    for (const auto& [value, label] : figures) {
        QLabel* number = nullptr;
        row->addWidget(checkinFigureColumn(QString::number(value), label, 28, &number, card), 1);
        m_figures.append(number);
    }
    column->addLayout(row);
    const std::optional<int> journey = CheckinStatsFigures::journeyDays(stats.firstDay, today);
    // The line needs both the first day and a day count worked out from it. If either is missing,
    // m_journey stays null and journeyLine() returns an empty string.
    if (stats.firstDay && journey) {
        m_journey =
            new QLabel(QStringLiteral("从 %1 至今 %2 天，每一次打卡都算数").arg(*stats.firstDay).arg(*journey), card);
        m_journey->setObjectName(QStringLiteral("journeyLine"));
        m_journey->setAlignment(Qt::AlignCenter);
        m_journey->setWordWrap(true);
        m_journey->setFont(currentTheme().text.bodySmall.font());
        paintWith(m_journey, currentTheme().scheme.onSurfaceVariant);
        column->addWidget(m_journey);
    }
}

QStringList CheckinTotalsCard::figures() const
{
    QStringList out;
    for (QLabel* label : m_figures)
        out << label->text();
    return out;
}

QString CheckinTotalsCard::journeyLine() const
{
    return m_journey ? m_journey->text() : QString();
}

CheckinGoalStatsCard::CheckinGoalStatsCard(const CheckinGoalStats& goal, QDate today, QWidget* parent)
    : QWidget(parent), m_color(checkinGoalColor(goal.colorValue)), m_title(goal.title)
{
    setObjectName(QStringLiteral("checkinGoalStats"));
    const AppThemeData& theme = currentTheme();
    AppCard* card = cardInto(this);
    auto* column = new QVBoxLayout(card);
    column->setSpacing(12);

    auto* head = new QHBoxLayout;
    head->setSpacing(10);
    // A goal without an icon is passed on as an empty string, which the badge draws as the flag.
    head->addWidget(new GoalBadge(goal.icon.value_or(QString()), m_color, card));
    auto* title = new ElidedLabel(1, card);
    title->setFont(theme.text.titleSmall.font());
    paintWith(title, theme.scheme.onSurface);
    title->setFullText(goal.title);
    head->addWidget(title, 1);
    if (goal.shared) {
        m_group = new GroupMark(card);
        head->addWidget(m_group);
    }
    column->addLayout(head);

    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    // The total has to stay first, because m_figures.first() is given its own colour below.
    const QList<QPair<int, QString>> figures{{goal.totalCount, QStringLiteral("坚持天数")},
                                             {goal.currentStreak, QStringLiteral("当前连续")},
                                             {goal.bestStreak, QStringLiteral("最长连续")},
                                             {goal.monthCount, QStringLiteral("本月")}};
    for (const auto& [value, label] : figures) {
        QLabel* number = nullptr;
        row->addWidget(checkinFigureColumn(QString::number(value), label, 18, &number, card), 1);
        // Overrides the primary colour set by checkinFigureColumn, so that on this card only the
        // total can stand out.
        paintWith(number, theme.scheme.onSurface);
        m_figures.append(number);
    }
    // A total of 0 keeps the plain text colour; from 1 on it takes the theme's success colour. The
    // value is kept so that totalColor() can report it.
    m_totalColor = goal.totalCount >= 1 ? AppSemanticColors::of(theme).success : theme.scheme.onSurface;
    paintWith(m_figures.first(), m_totalColor);
    column->addLayout(row);

    // What counts is whether the list is there, not whether it has entries: an empty list still
    // gets a strip, while a missing one leaves out the strip and the line under it.
    if (goal.recentDays) {
        const QSet<QString> done(goal.recentDays->begin(), goal.recentDays->end());
        const QSet<QString> late(goal.lateDays.begin(), goal.lateDays.end());
        const auto states = habitStripStates(
            done, late, [&goal](QDate day) { return goal.scheduledOn(day); }, goal.sinceDay, today);
        m_strip = new HabitStrip(states, m_color, HabitStrip::kDefaultHeight, card);
        column->addWidget(m_strip);
        auto* foot = new QHBoxLayout;
        foot->addWidget(smallLabel(QStringLiteral("近 4 周"), card));
        foot->addStretch(1);
        const CheckinStatsFigures::StripTally tally = CheckinStatsFigures::tallyOf(states);
        // Without a due day there is nothing to compare, so the tally is left out. With 20 due
        // days and 15 made it reads "该打 20 天 · 打了 15 天".
        if (tally.due > 0) {
            m_tally = smallLabel(QStringLiteral("该打 %1 天 · 打了 %2 天").arg(tally.due).arg(tally.made), card);
            foot->addWidget(m_tally);
        }
        // Spacing belongs to the whole column, so on a card with a strip the title and the figures
        // also move closer together, from 12 to 8 pixels.
        column->setSpacing(8);
        column->addLayout(foot);
    }
}

QString CheckinGoalStatsCard::title() const
{
    return m_title;
}

// Lists the total, the current streak, the best streak and the month's count, in the order the
// constructor added them.
QStringList CheckinGoalStatsCard::figures() const
{
    QStringList out;
    for (QLabel* label : m_figures)
        out << label->text();
    return out;
}

QString CheckinGoalStatsCard::tallyLine() const
{
    return m_tally ? m_tally->text() : QString();
}
