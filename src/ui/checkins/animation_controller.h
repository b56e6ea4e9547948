#pragma once

#include <QObject>
#include <QPointer>

class QVariantAnimation;

// A value between 0 and 1 that runs to a target over a time, the way the check-in controls animate: it
// reports every tick, can be set at once (which stops a run) and says when a run reached its target.
class AnimationController final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AnimationController)
public:
    AnimationController(int durationMs, double initial, QObject* parent);

    double value() const { return m_value; }
    int durationMs() const { return m_durationMs; }
    bool isAnimating() const;
    // The run in progress (tests move its time), or null.
    QVariantAnimation* animation() const;

    // Stops any run and jumps to the value.
    void setValue(double value);
    // Runs linearly from `from` to 1 over the whole duration.
    void forward(double from);
    // Runs linearly from the current value to the target over `durationMs`.
    void animateTo(double target, int durationMs);
    void stop();

signals:
    void ticked(double value);
    // A run reached its target (not emitted when it was stopped).
    void completed();

private:
    void run(double from, double to, int durationMs);

    int m_durationMs;
    double m_value;
    QPointer<QVariantAnimation> m_run;
};
