#pragma once

#include <QColor>
#include <QPainterPath>
#include <QWidget>

class QPainter;

// A goal's colour: its ARGB value, or the theme's primary colour for 0.
QColor checkinGoalColor(qint64 colorValue);

// Relative luminance of a colour as WCAG defines it (0 black .. 1 white); alpha is ignored.
double checkinRelativeLuminance(const QColor& color);

// The goal colour darkened until a white tick and large numbers read well on it: its HSL lightness is
// lowered in steps of 0.04 (at most 12) while its luminance is above 0.3; a dark enough colour is kept.
QColor checkinSolidColor(const QColor& color);

// Draws the check mark at a progress from 0 to 1: the ring fades as the disc grows during the first 55 %,
// and the white tick draws itself along its path during the last 60 %.
struct CheckMarkPainter {
    double progress = 0;
    QColor fill;
    QColor ring;

    void paint(QPainter& p, const QSizeF& size) const;
    bool shouldRepaint(const CheckMarkPainter& old) const;

    // The whole tick for a mark of radius r around c, and the part drawn at fraction k of its length.
    static QPainterPath tickPath(QPointF c, double r);
    static QPainterPath partialTick(QPointF c, double r, double k);
    // Disc radius fraction and tick fraction at a progress.
    static double discFraction(double progress);
    static double tickFraction(double progress);

    bool operator==(const CheckMarkPainter&) const = default;
};

// The drawn check mark as a widget of `size` × `size` pixels; its ring takes the theme's outline colour.
class CheckinCheckMark final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CheckinCheckMark)
public:
    CheckinCheckMark(double progress, const QColor& color, double size, QWidget* parent = nullptr);

    double progress() const { return m_progress; }
    const QColor& color() const { return m_color; }
    void setProgress(double progress);
    void setColor(const QColor& color);
    // What the mark paints with now.
    CheckMarkPainter painter() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_progress;
    QColor m_color;
};

// The ring colour of the mark in the current theme: its outline colour, else its on-surface colour.
QColor checkMarkRingColor();
