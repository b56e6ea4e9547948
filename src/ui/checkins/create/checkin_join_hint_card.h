#pragma once

#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;

// The last item of a goal list without any circle: an invitation to start one or to join a friend's.
class CheckinJoinHintCard final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CheckinJoinHintCard)
public:
    CheckinJoinHintCard(std::function<void()> join, std::function<void()> start, QWidget* parent = nullptr);

    QPushButton* startButton() const { return m_start; }
    QPushButton* joinButton() const { return m_join; }

private:
    QLabel* m_title = nullptr;
    QLabel* m_text = nullptr;
    QPushButton* m_start = nullptr;
    QPushButton* m_join = nullptr;
};
