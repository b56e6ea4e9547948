#pragma once

#include <QWidget>

class ClockText;
class ElidedLabel;
class FocusTimerState;
class IconBox;
class QPushButton;
class QToolButton;
class RoundDots;

// The focus card folded to one row: phase icon, label, the "选一件事" chip, round dots, clock, start/pause
// and the expand mark, with a 2 px progress line along the bottom while running. A tap on the row asks
// to expand.
class FocusTimerBar final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FocusTimerBar)
public:
    explicit FocusTimerBar(QWidget* parent = nullptr);

    void showTimer(const FocusTimerState& timer);

    QString labelText() const;
    QPushButton* chip() const { return m_chip; }
    RoundDots* dots() const { return m_dots; }
    ClockText* clock() const { return m_clock; }
    QToolButton* startButton() const { return m_start; }
    bool progressShown() const { return m_progressShown; }
    double progress() const { return m_progress; }

signals:
    void tapped();
    void startPauseTapped();
    void chipTapped();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    IconBox* m_icon;
    ElidedLabel* m_label;
    QPushButton* m_chip;
    RoundDots* m_dots;
    ClockText* m_clock;
    QToolButton* m_start;
    IconBox* m_expand;
    bool m_progressShown = false;
    double m_progress = 0;
    QColor m_accent;
};
