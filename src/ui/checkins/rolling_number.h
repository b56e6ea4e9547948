#pragma once

#include <QPointer>
#include <QWidget>

class QVariantAnimation;

// A whole number that rolls its new value in from below whenever it changes (the old one leaves upwards,
// whichever way the number moved). At once when motion is reduced.
class RollingNumber final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RollingNumber)
public:
    static constexpr int kDurationMs = 320;

    explicit RollingNumber(int value = 0, QWidget* parent = nullptr);

    int value() const { return m_value; }
    void setValue(int value);
    void setTextFont(const QFont& font);
    void setTextColor(const QColor& color);

    bool isRolling() const;
    QVariantAnimation* animation() const;
    // Vertical offsets (pixels, down is positive) and opacities of both texts at the animation's progress.
    double incomingOffset() const;
    double outgoingOffset() const;
    double incomingOpacity() const;
    double outgoingOpacity() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double progress() const;

    int m_value;
    int m_previous;
    QFont m_font;
    QColor m_color;
    QPointer<QVariantAnimation> m_anim;
};
