#pragma once

#include "models/checkin.h"
#include "models/checkin_prefs.h"

#include <QCoroTask>
#include <QFrame>
#include <functional>
#include <optional>

class CheckinCircleCard;
class CheckinCompactRow;
class QTimer;

// What the screen lets a goal's card do; every action names the goal by id and the screen reads the goal
// as it stands when the action runs.
struct CheckinCardActions {
    // Checks in or (after asking) undoes today's check-in; true only when a check-in was made.
    std::function<QCoro::Task<bool>(const QString& goalId)> toggle;
    std::function<void(const QString& goalId)> open;
    std::function<void(const QString& goalId)> editNote;
    std::function<void(const QString& goalId, const CheckinMember& member)> react;
    std::function<void(const QString& goalId, const CheckinMember& member)> nudge;
};

// What a card shows besides its goal.
struct CheckinCardContext {
    QString userId;
    CheckinDaysStyle daysStyle = CheckinDaysStyle::kept;
    bool busy = false;      // its check-in request is in flight
    bool lingering = false; // checked a moment ago on this screen

    friend bool operator==(const CheckinCardContext&, const CheckinCardContext&) = default;
};

// The one card of a goal on the tab ("checkin-goal-<id>"): the circle card for a circle with partners, the
// compact row otherwise. The screen keeps it for as long as the goal is listed and moves it between the
// sections, so its controls keep their state and running animations. A tap opens the goal; a long press (or
// the context menu) writes today's note once the goal is checked.
class CheckinGoalCard final : public QFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CheckinGoalCard)
public:
    static constexpr int kLongPressMs = 500;

    CheckinGoalCard(const QString& goalId, CheckinCardActions actions, QWidget* parent = nullptr);

    const QString& goalId() const { return m_goalId; }
    const CheckinGoal& goal() const { return m_goal; }
    const CheckinCardContext& context() const { return m_context; }
    // Shows the goal; does nothing when neither the goal nor the context changed.
    void display(const CheckinGoal& goal, const CheckinCardContext& context);
    // Draws every part again in the current theme.
    void restyle();

    static bool isCircle(const CheckinGoal& goal) { return goal.shared && goal.memberCount > 1; }
    bool showsCircle() const { return m_circle != nullptr; }
    CheckinCompactRow* compactRow() const { return m_compact; }
    CheckinCircleCard* circleCard() const { return m_circle; }
    // The background: the circle's success tint when everybody checked in, else the card colour.
    QColor fillColor() const;
    int updateCount() const { return m_updates; }

    void _onTap();
    void _onLongPress();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void updateMargins();

    QString m_goalId;
    CheckinCardActions m_actions;
    CheckinGoal m_goal;
    CheckinCardContext m_context;
    bool m_shown = false;
    int m_updates = 0;
    CheckinCompactRow* m_compact = nullptr;
    CheckinCircleCard* m_circle = nullptr;
    QTimer* m_press = nullptr;
    bool m_longPressed = false;
};
