#pragma once

#include <QColor>
#include <QStringList>
#include <QWidget>

struct CheckinGoal;
class QLabel;
class RollingNumber;

// The detail page's header card: the goal's icon box, title and facts line, a row of stat cells and, for
// a circle, the user's own count of the shown month.
class CheckinDetailHeader final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CheckinDetailHeader)
public:
    // `ownMonthDays`: the own member's days in the shown month (0 without an own member).
    CheckinDetailHeader(const CheckinGoal& goal, const QColor& goalColor, int ownMonthDays, QWidget* parent = nullptr);

    QLabel* titleLabel() const { return m_title; }
    QLabel* factsLabel() const { return m_facts; }
    // "label=value" of each stat cell, left to right.
    QStringList cells() const { return m_cells; }
    // "本月个人打卡 n 天" of a circle; null for a personal goal.
    QLabel* personalLine() const { return m_personal; }
    RollingNumber* totalNumber() const { return m_total; }

private:
    void addCell(class QHBoxLayout* row, QWidget* value, const QString& valueText, const QString& label);
    QLabel* valueLabel(const QString& text, const QColor& color);

    QLabel* m_title = nullptr;
    QLabel* m_facts = nullptr;
    QLabel* m_personal = nullptr;
    RollingNumber* m_total = nullptr;
    QStringList m_cells;
};
