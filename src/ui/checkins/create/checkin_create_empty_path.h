#pragma once

#include <QWidget>
#include <functional>

class CheckinCreateChoiceTile;
class QLabel;
class QPushButton;
class QScrollArea;

// What the check-in tab shows without any goal: the two ways to start (alone or with a friend) and a
// way in with an invite code, in a centred column at most 420 wide that scrolls on short windows.
class CheckinEmptyDualPath final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CheckinEmptyDualPath)
public:
    struct Actions {
        std::function<void()> personal;
        std::function<void()> circle;
        std::function<void()> join;
    };
    explicit CheckinEmptyDualPath(Actions actions, QWidget* parent = nullptr);

    QLabel* titleLabel() const { return m_title; }
    CheckinCreateChoiceTile* personalTile() const { return m_personal; }
    CheckinCreateChoiceTile* circleTile() const { return m_circle; }
    QPushButton* joinButton() const { return m_join; }

private:
    QScrollArea* m_scroll = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_text = nullptr;
    CheckinCreateChoiceTile* m_personal = nullptr;
    CheckinCreateChoiceTile* m_circle = nullptr;
    QPushButton* m_join = nullptr;
};
