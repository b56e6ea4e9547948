#pragma once

#include <QDate>
#include <QWidget>

struct CheckinGoalStats;
struct CheckinStats;
class HabitStrip;
class QLabel;

// The statistics page's totals: checks, days with a check-in and active goals, with the journey line when the
// first day is known.
class CheckinTotalsCard final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CheckinTotalsCard)
public:
    CheckinTotalsCard(const CheckinStats& stats, QDate today, QWidget* parent = nullptr);

    QStringList figures() const;
    // Empty when there is no journey line.
    QString journeyLine() const;

private:
    QList<QLabel*> m_figures;
    QLabel* m_journey = nullptr;
};

// One goal's results: its badge and title, four figures, and the last four weeks as a strip when the
// service sent its recent days.
class CheckinGoalStatsCard final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CheckinGoalStatsCard)
public:
    CheckinGoalStatsCard(const CheckinGoalStats& goal, QDate today, QWidget* parent = nullptr);

    QString title() const;
    QStringList figures() const;
    QColor goalColor() const { return m_color; }
    QColor totalColor() const { return m_totalColor; }
    bool showsGroupIcon() const { return m_group != nullptr; }
    // Null without recent days.
    HabitStrip* strip() const { return m_strip; }
    // "该打 3 天 · 打了 2 天", empty when nothing was due.
    QString tallyLine() const;

private:
    QColor m_color;
    QColor m_totalColor;
    QString m_title;
    QList<QLabel*> m_figures;
    QWidget* m_group = nullptr;
    HabitStrip* m_strip = nullptr;
    QLabel* m_tally = nullptr;
};

// A column of a big figure over its small label, in the theme's primary colour unless told.
QWidget* checkinFigureColumn(const QString& figure, const QString& label, int figureSize, QLabel** figureLabel,
                             QWidget* parent);
