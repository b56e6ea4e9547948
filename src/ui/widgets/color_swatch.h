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
