/*
 * Runs a number to a target with one QVariantAnimation at a time, publishing it through ticked().
 * A new run or a direct set first discards the old animation, so two runs never write the value
 * together.
 */
#include "animation_controller.h"

#include <QVariantAnimation>

AnimationController::AnimationController(int durationMs, double initial, QObject* parent)
    : QObject(parent), m_durationMs(durationMs), m_value(initial)
{
}

QVariantAnimation* AnimationController::animation() const
{
    return m_run.data();
}

bool AnimationController::isAnimating() const
{
    return m_run && m_run->state() == QAbstractAnimation::Running;
}

void AnimationController::setValue(double value)
{
    stop();
    m_value = value;
    emit ticked(m_value);
}

void AnimationController::forward(double from)
{
    run(from, 1.0, m_durationMs);
}

void AnimationController::animateTo(double target, int durationMs)
{
    run(m_value, target, durationMs);
}

void AnimationController::stop()
{
    if (!m_run)
        return;
    QVariantAnimation* old = m_run;
    m_run = nullptr;
    // Disconnected before stop(), so the discarded run can no longer change the value or emit
    // completed().
    old->disconnect(this);
    old->stop();
    old->deleteLater();
}

void AnimationController::run(double from, double to, int durationMs)
{
    stop();
    m_value = from;
    auto* anim = new QVariantAnimation(this);
    anim->setStartValue(from);
    anim->setEndValue(to);
    // Zero or negative durations become 1 ms.
    anim->setDuration(std::max(1, durationMs));
    connect(anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_value = v.toDouble();
        emit ticked(m_value);
    });
    connect(anim, &QAbstractAnimation::finished, this, [this, anim, to] {
        if (m_run != anim)
            return;
        // Cleared before completed() is emitted, so a handler sees no run in progress and may
        // start another.
        m_run = nullptr;
        anim->deleteLater();
        m_value = to;
        emit completed();
    });
    m_run = anim;
    anim->start();
    emit ticked(m_value);
}
