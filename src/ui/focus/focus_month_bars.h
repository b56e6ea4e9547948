#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QWidget>
#include <optional>

// Where the month chart puts its parts on a canvas of a given size.
struct FocusMonthBarsLayout {
    double baseline = 0;
    double barWidth = 0;
    QList<QRectF> bars;     // one per day; empty for a day without focus
    QList<int> labelDays;   // the day numbers written under the axis, left to right
    QList<double> labelXs;  // their centres
};

// The month chart of the focus statistics: one bar per day over a baseline, today's bar solid, the others
// at half strength, with day numbers under day 1 and every fifth day.
class FocusMonthBars final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FocusMonthBars)
public:
    static constexpr int kHeight = 112;

    explicit FocusMonthBars(QWidget* parent = nullptr);

    static FocusMonthBarsLayout layoutFor(const QList<int>& minutesByDay, double width, double height);

    // Repaints only when something differs.
    void setData(const QList<int>& minutesByDay, std::optional<int> todayDay, const QColor& barColor,
                 const QColor& axisColor, const QColor& labelColor);
    const QList<int>& minutesByDay() const { return m_minutes; }
    std::optional<int> todayDay() const { return m_today; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<int> m_minutes;
    std::optional<int> m_today;
    QColor m_bar, m_axis, m_label;
};
