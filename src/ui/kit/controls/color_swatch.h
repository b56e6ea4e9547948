#pragma once

#include <QAbstractButton>
#include <QColor>

// A round colour swatch of a form's palette; the chosen one has a ring in the on-surface colour and a white check.
class ColorSwatch final : public QAbstractButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ColorSwatch)
public:
    // The ring of the chosen swatch: around it with the line icons' check, or on its edge with a drawn tick.
    enum class Ring { around, onEdge };

    ColorSwatch(qint64 argb, int size, Ring ring, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
    Ring m_ring;
};

// The colour's everyday Chinese name by its hue ("红色", "橙色" ... "粉色"; grey tones "白色", "灰色", "黑色"):
// what a screen reader says for a swatch.
QString colorNameOf(const QColor& color);
