#pragma once

#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QSlider;

// A labelled slider row of the focus settings: the label and the shown value with its unit, an optional
// hint, and a slider that snaps to the steps counted from the minimum. While the thumb is dragged the header
// shows the dragged value and nothing is saved; the handler gets the value once, when the drag ends. A value
// off the steps (stored earlier) is shown as it is.
class MinuteSlider final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MinuteSlider)
public:
    struct Scale {
        QString label;
        int minimum = 0;
        int maximum = 0;
        int step = 1;
        QString unit;
        QString hint;
    };

    MinuteSlider(const Scale& scale, int value, std::function<void(int)> onChanged, QWidget* parent = nullptr);

    // The value the rebuilt sheet passes in; a drag under way keeps showing its own value.
    void setValue(int value);
    int value() const { return m_value; }
    int shownValue() const { return m_dragged.value_or(m_value); }
    const std::optional<int>& draggedValue() const { return m_dragged; }
    int divisions() const;
    // The slider's value at a thumb position (0 .. divisions).
    int valueAt(int position) const;

    QSlider* slider() const { return m_slider; }
    QLabel* valueLabel() const { return m_valueLabel; }
    QLabel* hintLabel() const { return m_hint; }
    const Scale& scale() const { return m_scale; }

private:
    void onMoved(int position);
    void onReleased();
    void onValueChanged(int position);
    void placeThumb();
    void refreshHeader();

    Scale m_scale;
    int m_value;
    std::optional<int> m_dragged;
    std::function<void(int)> m_onChanged;
    QLabel* m_valueLabel;
    QLabel* m_hint = nullptr;
    QSlider* m_slider;
};
