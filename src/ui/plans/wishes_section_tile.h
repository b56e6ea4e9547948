#pragma once

#include "models/life_goal.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class AppState;
class QLabel;
class QTimer;
class QToolButton;

// The status line under a wish and how it is coloured.
struct WishStatusLine {
    enum class Tone { secondary, error, primary };
    QString text;
    Tone tone = Tone::secondary;
};

// One wish on the Moments tab: its category badge, title and status line (age, deadline, achievement or
// the progress of its running plan), the plan button while planning is offered and the achieve button.
// A tap edits the wish; a long press (or a right click) opens its actions sheet.
class WishTile final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WishTile)
public:
    static constexpr int kLongPressMs = 500;

    WishTile(AppState& state, LifeGoal goal, QWidget* parent = nullptr);

    // For the current moment.
    static WishStatusLine statusLine(const AppState& state, const LifeGoal& goal);

    const LifeGoal& goal() const { return m_goal; }
    QLabel* titleLabel() const { return m_title; }
    QLabel* statusLabel() const { return m_status; }
    WishStatusLine status() const { return m_line; }
    // Null while planning is not offered for the wish.
    QToolButton* planButton() const { return m_plan; }
    QToolButton* achieveButton() const { return m_achieve; }

    QCoro::Task<void> _showActions();
    QCoro::Task<void> pressAchieve();
    void pressPlan();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The tile is rebuilt with every change of the state: flows that outlive a tap continue on its parent.
    QWidget* host();

    QPointer<AppState> m_state;
    LifeGoal m_goal;
    WishStatusLine m_line;
    QLabel* m_title = nullptr;
    QLabel* m_status = nullptr;
    QToolButton* m_plan = nullptr;
    QToolButton* m_achieve = nullptr;
    QTimer* m_hold = nullptr;
    bool m_longPressed = false;
};
