#pragma once

#include <QAbstractButton>
#include <QCoroTask>
#include <functional>

class AnimationController;

// The round check-in button of a goal row: a tap on an unchecked goal plays the fill at once and runs the
// check-in; a failed check-in runs the fill back and shakes the mark. A tap on a checked goal only hands
// over to the caller's undo. The caller tells the button about its goal's state with setCheckedToday.
class CheckinCheckButton final : public QAbstractButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CheckinCheckButton)
public:
    static constexpr int kFillMs = 420;
    static constexpr int kShakeMs = 360;
    static constexpr int kRollBackMs = 180;
    static constexpr int kTapTarget = 40;

    // Runs the check-in; true when it succeeded (an exception counts as false).
    using CheckAction = std::function<QCoro::Task<bool>()>;

    struct Config {
        bool checked = false;
        QColor color;
        CheckAction onCheck;
        std::function<void()> onUncheck;
        double size = 28;
        // Checked a moment ago in this list: a button created checked replays its fill once.
        bool justChecked = false;
    };

    explicit CheckinCheckButton(Config config, QWidget* parent = nullptr);

    bool isCheckedToday() const { return m_checked; }
    // The caller's new state; a running check-in ignores it.
    void setCheckedToday(bool checked);
    void setColor(const QColor& color);
    const QColor& color() const { return m_color; }
    double markSize() const { return m_size; }
    bool isBusy() const { return m_busy; }

    AnimationController* fill() const { return m_fill; }
    AnimationController* shake() const { return m_shake; }
    // The mark as drawn now: its progress, its scale (the pop) and its sideways shift (the shake).
    double markProgress() const;
    double markScale() const;
    double markOffset() const;

    QSize sizeHint() const override { return {kTapTarget, kTapTarget}; }

    QCoro::Task<void> _onTap();
    void _play();

protected:
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override {}
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void applyAccessibleState();
    static bool reduceMotion();

    bool m_checked;
    QColor m_color;
    CheckAction m_onCheck;
    std::function<void()> m_onUncheck;
    double m_size;
    bool m_busy = false;
    bool m_hovered = false;
    AnimationController* m_fill;
    AnimationController* m_shake;
};
