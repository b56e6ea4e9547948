/*
 * Builds the header card of a goal once, in its constructor: icon, title and facts on top, a row
 * of equal stat cells below, and an extra line for a shared goal. valueLabel makes the large
 * figures and addCell wraps each value with its caption, while also recording the pair as text.
 * There are no setters, so changed goal data or a new theme needs a new header.
 */
#include "checkin_detail_header.h"

#include "checkin_detail_parts.h"
#include "checkin_detail_texts.h"
#include "checkins/rolling_number.h"
#include "kit/controls/app_card.h"
#include "models/checkin.h"
#include "theme/app_tokens.h"
#include "theme/theme_controller.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

// For a shared goal with 30 total days, a streak of 5 and a circle streak of 3, the cells read 30,
// 5, 3 and today's text. A personal goal has the own month count in third place, and a goal
// without totalDays starts at the streak.
CheckinDetailHeader::CheckinDetailHeader(const CheckinGoal& goal, const QColor& goalColor, int ownMonthDays,
                                         QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("checkinDetailHeader"));
    const AppThemeData& theme = currentTheme();
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // detailCard points this at the card's content layout, so nothing may be added through it
    // before that call.
    QVBoxLayout* column = nullptr;
    outer->addWidget(detailCard(this, &column, 14));

    auto* top = new QHBoxLayout;
    top->setSpacing(14);
    top->addWidget(new CheckinDetailIconBox(goal.icon.value_or(QString()), goalColor, 52), 0, Qt::AlignTop);
    auto* words = new QVBoxLayout;
    words->setSpacing(4);
    QFont titleFont = theme.text.titleLarge.font();
    titleFont.setWeight(QFont::Bold);
    m_title = detailLabel(goal.title, titleFont, theme.scheme.onSurface, this);
    m_title->setWordWrap(true);
    m_facts = detailLabel(checkinDetailFacts(goal), theme.text.bodySmall.font(), theme.scheme.onSurfaceVariant, this);
    m_facts->setObjectName(QStringLiteral("facts"));
    m_facts->setWordWrap(true);
    words->addWidget(m_title);
    words->addWidget(m_facts);
    top->addLayout(words, 1);
    column->addLayout(top);

    auto* cells = new QHBoxLayout;
    cells->setSpacing(8);
    if (goal.totalDays) {
        m_total = new RollingNumber(*goal.totalDays, this);
        QFont font = theme.text.headlineSmall.font();
        font.setWeight(QFont::ExtraBold);
        m_total->setTextFont(font);
        m_total->setTextColor(goalColor);
        addCell(cells, m_total, QString::number(*goal.totalDays), QStringLiteral("坚持天数"));
    }
    const QString streak = QString::number(goal.streak);
    addCell(cells, valueLabel(streak, goalColor), streak, QStringLiteral("连续天数"));
    // The circle streak takes the place of the month count here. For a shared goal that count
    // moves to the line under the cells, so ownMonthDays appears exactly once either way.
    if (goal.shared) {
        const QString circle = QString::number(goal.circleStreak);
        addCell(cells, valueLabel(circle, goalColor), circle, QStringLiteral("全员连续"));
    } else {
        const QString month = QString::number(ownMonthDays);
        addCell(cells, valueLabel(month, goalColor), month, QStringLiteral("本月打卡"));
    }
    const QString today = checkinTodayCellText(goal);
    // The success colour needs both flags: a check-in on a day that isn't scheduled keeps the
    // muted colour.
    const QColor todayColor = goal.scheduledToday && goal.checkedToday ? AppSemanticColors::of(theme).success
                                                                      : theme.scheme.onSurfaceVariant;
    QLabel* todayValue = valueLabel(today, todayColor);
    // Replaces the large font that valueLabel has just set, as this cell holds wording and not a
    // bare count.
    QFont todayFont = theme.text.titleMedium.font();
    todayFont.setWeight(QFont::Bold);
    todayValue->setFont(todayFont);
    addCell(cells, todayValue, today, QStringLiteral("今日"));
    column->addLayout(cells);

    if (goal.shared) {
        m_personal = detailLabel(QStringLiteral("本月个人打卡 ") + QString::number(ownMonthDays) + QStringLiteral(" 天"),
                                 theme.text.bodySmall.font(), theme.scheme.onSurfaceVariant, this);
        m_personal->setObjectName(QStringLiteral("personalMonth"));
        column->addWidget(m_personal);
    }
}

QLabel* CheckinDetailHeader::valueLabel(const QString& text, const QColor& color)
{
    QFont font = currentTheme().text.headlineSmall.font();
    font.setWeight(QFont::ExtraBold);
    auto* label = detailLabel(text, font, color, this);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// The value arrives as a child of the header and is moved into the new cell, which owns it from
// then on. valueText is passed separately because the value may be a RollingNumber or a label, and
// the record in m_cells shouldn't depend on which.
void CheckinDetailHeader::addCell(QHBoxLayout* row, QWidget* value, const QString& valueText, const QString& label)
{
    const AppThemeData& theme = currentTheme();
    auto* cell = new QWidget(this);
    cell->setObjectName(QStringLiteral("statCell"));
    cell->setAttribute(Qt::WA_StyledBackground);
    QColor fill = theme.scheme.surfaceContainerHighest;
    fill.setAlphaF(0.5f);
    // The id selector keeps the fill and rounding on the cell itself, so the value and caption
    // inside don't inherit them. alpha() runs from 0 to 255, so half opacity goes in as about 128.
    cell->setStyleSheet(QStringLiteral("#statCell { background: rgba(%1,%2,%3,%4); border-radius: 12px; }")
                            .arg(fill.red())
                            .arg(fill.green())
                            .arg(fill.blue())
                            .arg(fill.alpha()));
    auto* column = new QVBoxLayout(cell);
    column->setContentsMargins(6, 10, 6, 10);
    column->setSpacing(2);
    value->setParent(cell);
    column->addWidget(value, 0, Qt::AlignHCenter);
    auto* caption = detailLabel(label, theme.text.labelSmall.font(), theme.scheme.onSurfaceVariant, cell);
    caption->setAlignment(Qt::AlignCenter);
    column->addWidget(caption);
    // The same stretch for each cell shares the row's width evenly, whether there are three cells
    // or four.
    row->addWidget(cell, 1);
    // Kept in the order of the calls, which is also left to right on screen; for example a streak
    // of 5 is stored as 连续天数=5.
    m_cells << label + QLatin1Char('=') + valueText;
}
