#pragma once

#include "models/checkin.h"

#include <QWidget>

// A check-in goal's badge: a 28 px circle in the goal's colour at 16 %, holding the goal's emoji or, without
// one, an outlined flag in the goal's colour. A colour value of 0 is the theme's primary colour.
class GoalBadge final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GoalBadge)
public:
    static constexpr int kSize = 28;

    explicit GoalBadge(const CheckinGoal& goal, QWidget* parent = nullptr);

    static QColor goalColor(qint64 colorValue);
    QColor color() const { return goalColor(m_colorValue); }
    // The emoji shown, empty when the flag stands in.
    QString iconText() const { return m_icon; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qint64 m_colorValue;
    QString m_icon;
};
