#pragma once

#include "models/life_goal.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <optional>

class AppState;

// A life as one bar on the dark life card: the lived part in gold, a white mark at the present, a pin per
// life goal at its target age (close pins merged into one numbered pin), and under it the start, the present
// age with the share lived, and the expected lifespan. Takes no space without a birth date. A tap on a pin
// shows its goals.
class LifeTimeline final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LifeTimeline)
public:
    static constexpr int kAreaHeight = 34;
    static constexpr double kMergeDistance = 16;
    // Room either side of the bar so pins at both ends are drawn whole.
    static constexpr int kSidePad = 9;

    // One pin: its goals in the order they joined and the sum of their positions.
    struct PinCluster {
        QList<LifeGoal> goals;
        double sumX = 0;
        double meanX() const { return goals.isEmpty() ? 0 : sumX / double(goals.size()); }
    };

    explicit LifeTimeline(AppState& state, QWidget* parent = nullptr);

    // Goals with a target age placed on a bar of `width` px for `years` of life and merged left to right: a
    // pin joins the last cluster while it lies less than 16 px right of that cluster's mean.
    static QList<PinCluster> _clusterPins(const QList<LifeGoal>& goals, int years, double width);
    // One line of a pin's tooltip.
    static QString _clusterMessage(const LifeGoal& goal);
    // "现在 30 岁 · 已走过 38.5%".
    static QString nowText(int age, double progress);

    // What is shown (tests).
    QList<PinCluster> clusters() const;
    QRectF trackRect() const;
    QPointF pinCenter(const PinCluster& cluster) const;
    QString middleText() const;
    QString tooltipAt(const QPointF& pos) const;
    bool hasData() const { return m_progress.has_value(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void refresh();
    void paintPin(QPainter& p, const PinCluster& cluster) const;
    std::optional<int> clusterAt(const QPointF& pos) const;

    QPointer<AppState> m_state;
    std::optional<double> m_progress;
    int m_age = 0;
    int m_years = 0;
    QList<LifeGoal> m_goals;
};
