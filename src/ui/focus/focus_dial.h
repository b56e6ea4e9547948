#pragma once

#include <QColor>
#include <QWidget>

// A circular progress ring with round ends, filling its square; children (the clock) sit in its middle.
class FocusRing final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FocusRing)
public:
    explicit FocusRing(QWidget* parent = nullptr);

    double value() const { return m_value; }
    void setValue(double value);
    void setStroke(double stroke);
    void setColors(const QColor& track, const QColor& value);
    QColor trackColor() const { return m_track; }
    QColor valueColor() const { return m_valueColor; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_value = 0;
    double m_stroke = 6;
    QColor m_track;
    QColor m_valueColor;
};

// A row of small circles: the first `completed` in the colour, the others in the colour at `offAlpha`.
class RoundDots final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RoundDots)
public:
    explicit RoundDots(QWidget* parent = nullptr);

    void setDots(int completed, int total, const QColor& color, double offAlpha = 0.3);
    void setGeometryOfDots(int size, int gap);
    // The completed count clamped to 0..total.
    int filled() const { return m_completed; }
    int total() const { return m_total; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_completed = 0;
    int m_total = 0;
    int m_size = 6;
    int m_gap = 4;
    double m_offAlpha = 0.3;
    QColor m_color;
};
