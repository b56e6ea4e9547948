#pragma once

#include "checkins/habit_strip_states.h"

#include <QColor>
#include <QList>
#include <QWidget>

// A habit's last four weeks as one row of equal cells, oldest left, today right: a check-in filled with the
// habit's colour (a late one lighter), a missed day grey, a rest day a thin grey bar, today still open
// outlined, and nothing before the habit began.
class HabitStrip final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HabitStrip)
public:
    static constexpr int kDefaultHeight = 8;

    HabitStrip(QList<HabitDayState> states, const QColor& color, int height = kDefaultHeight,
               QWidget* parent = nullptr);

    const QList<HabitDayState>& states() const { return m_states; }
    QColor color() const { return m_color; }
    // The rectangle a cell is drawn in (before the shape of its state), for the cell at `index`.
    QRectF cellRect(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<HabitDayState> m_states;
    QColor m_color;
};
