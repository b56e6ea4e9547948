/*
 * Maps whole thumb positions to stepped values and keeps a value being dragged apart from the
 * stored one. Thumb signals fill m_dragged while the thumb is held; the release clears it and
 * hands the last value to the handler. After construction m_value changes only through setValue,
 * so the header goes back to the old value until the owner passes in the new one.
 */
#include "minute_slider.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>
#include <cmath>

MinuteSlider::MinuteSlider(const Scale& scale, int value, std::function<void(int)> onChanged, QWidget* parent)
    : QWidget(parent), m_scale(scale), m_value(value), m_onChanged(std::move(onChanged))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(2);
    auto* header = new QHBoxLayout();
    auto* label = new QLabel(scale.label, this);
    label->setProperty("textRole", QStringLiteral("bodyLarge"));
    m_valueLabel = new QLabel(this);
    m_valueLabel->setProperty("textRole", QStringLiteral("titleSmall"));
    m_valueLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    header->addWidget(label, 1);
    header->addWidget(m_valueLabel);
    column->addLayout(header);
    if (!scale.hint.isEmpty()) {
        m_hint = new QLabel(scale.hint, this);
        m_hint->setProperty("textRole", QStringLiteral("secondary"));
        m_hint->setWordWrap(true);
        QFont small = m_hint->font();
        small.setPixelSize(12);
        m_hint->setFont(small);
        column->addWidget(m_hint);
    }
    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setRange(0, divisions());
    m_slider->setSingleStep(1);
    m_slider->setPageStep(1);
    m_slider->setCursor(Qt::PointingHandCursor);
    column->addWidget(m_slider);
    placeThumb();
    refreshHeader();

    connect(m_slider, &QSlider::sliderMoved, this, &MinuteSlider::onMoved);
    connect(m_slider, &QSlider::sliderReleased, this, &MinuteSlider::onReleased);
    connect(m_slider, &QSlider::valueChanged, this, &MinuteSlider::onValueChanged);
}

int MinuteSlider::divisions() const
{
    if (m_scale.step <= 0)
        return 0;
    // Rounds to the nearest whole count: 5 to 60 in steps of 10 gives 5.5, so 6 divisions and 7
    // thumb positions.
    return int(std::lround(double(m_scale.maximum - m_scale.minimum) / m_scale.step));
}

int MinuteSlider::valueAt(int position) const
{
    // The last step may overshoot: on that 5 to 60 scale position 6 gives 65, cut to 60.
    return std::min(m_scale.maximum, m_scale.minimum + position * m_scale.step);
}

void MinuteSlider::setValue(int value)
{
    m_value = value;
    if (!m_dragged)
        placeThumb();
    refreshHeader();
}

void MinuteSlider::onMoved(int position)
{
    m_dragged = valueAt(position);
    refreshHeader();
}

void MinuteSlider::onReleased()
{
    // Pressing and letting go without a move leaves no dragged value, so nothing is saved.
    if (!m_dragged)
        return;
    const int end = *m_dragged;
    // Cleared before the handler runs, so that a setValue call from inside it can place the thumb
    // again.
    m_dragged.reset();
    refreshHeader();
    if (m_onChanged)
        m_onChanged(end);
}

// Keys and clicks on the track move the thumb without a drag: each such step is saved at once.
void MinuteSlider::onValueChanged(int position)
{
    // With its default tracking QSlider emits this signal during a drag too; saving here would
    // call the handler at each step.
    if (m_slider->isSliderDown()) {
        m_dragged = valueAt(position);
        refreshHeader();
        return;
    }
    if (m_onChanged)
        m_onChanged(valueAt(position));
}

void MinuteSlider::placeThumb()
{
    // Takes the nearest step: 27 from a minimum of 5 in steps of 10 gives 2.2, so position 2,
    // which stands for 25 while the header still says 27.
    const int position =
        m_scale.step > 0 ? int(std::lround(double(m_value - m_scale.minimum) / m_scale.step)) : 0;
    // Without the block, placing the thumb would reach onValueChanged and save the rounded value
    // over the stored one.
    const QSignalBlocker block(m_slider);
    m_slider->setValue(std::clamp(position, 0, divisions()));
}

void MinuteSlider::refreshHeader()
{
    const QString shown = QString::number(shownValue()) + u' ' + m_scale.unit;
    m_valueLabel->setText(shown);
    m_slider->setToolTip(shown);
    m_slider->setAccessibleName(m_scale.label + u' ' + shown);
}
