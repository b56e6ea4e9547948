#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class ClockText;
class ElidedLabel;
class FocusTimerState;
class QPushButton;
class QToolButton;
class QVariantAnimation;

// The whole content of the mini window: the target or the mode's name with the way back to the normal
// window, the clock, and the timer's main buttons, on the phase's accent mixed 72 % towards black (a change
// of colour takes 200 ms). It holds no timer logic and follows every notification of the timer.
class FocusMiniView final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FocusMiniView)
public:
    static constexpr int kColorChangeMs = 200;
    static constexpr int kLargeClock = 42;
    static constexpr int kSmallClock = 34;

    // Without a timer, the root's.
    explicit FocusMiniView(FocusTimerState* timer = nullptr, QWidget* parent = nullptr);
    ~FocusMiniView() override;

    // The top row's text: the target's trimmed title, else the mode (focus) or the break's name.
    static QString titleFor(const FocusTimerState& timer);
    static QString clockFor(const FocusTimerState& timer);
    // The background colour the view is heading to.
    QColor targetBackground() const;
    QColor background() const { return m_background; }

    ElidedLabel* titleLabel() const { return m_title; }
    QToolButton* restoreButton() const { return m_restore; }
    ClockText* clock() const { return m_clock; }
    QPushButton* primaryButton() const { return m_primary; }
    // "结束", "提前完成" or "跳过休息"; hidden at the start of a focus.
    QPushButton* secondaryButton() const { return m_secondary; }

    QCoro::Task<void> _finish();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void restyle();
    void onPrimary();
    void onSecondary();

    QPointer<FocusTimerState> m_timer;
    QColor m_background;
    QPointer<QVariantAnimation> m_fade;
    ElidedLabel* m_title;
    QToolButton* m_restore;
    ClockText* m_clock;
    QPushButton* m_primary;
    QPushButton* m_secondary;
};
