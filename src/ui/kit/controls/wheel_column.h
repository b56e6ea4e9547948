#pragma once

#include <QPointer>
#include <QWidget>

class QVariantAnimation;

// One spinning wheel of numbers 0..count-1 that loops round and always comes to rest on a whole value.
// Dragging or the mouse wheel turns it; on release it snaps to the nearest value.
class WheelColumn final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WheelColumn)
public:
    static constexpr int kItemHeight = 36;

    WheelColumn(int count, QWidget* parent = nullptr);

    int value() const { return m_value; }
    void setValue(int value); // jumps there without animation
    // The wheel's position in items (fractional while it moves).
    double position() const { return m_position; }
    bool isSettling() const;

signals:
    void valueChanged(int value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void setPosition(double position);
    void snapTo(double target);
    int wrap(long long index) const;

    int m_count;
    int m_value = 0;
    double m_position = 0;
    bool m_dragging = false;
    double m_dragStartY = 0;
    double m_dragStartPosition = 0;
    double m_wheelRemainder = 0;
    QPointer<QVariantAnimation> m_snap;
};
