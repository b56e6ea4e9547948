#pragma once

#include <QColor>
#include <QWidget>

// A timer's clock: every digit sits in a cell of the widest digit's width, so the text does not jiggle as
// the seconds change (Qt 6.4 cannot ask a font for tabular figures). Other characters keep their width.
class ClockText final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ClockText)
public:
    explicit ClockText(QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    int pixelSize() const { return m_pixelSize; }
    void setPixelSize(int pixelSize);
    void setColor(const QColor& color);
    void setWeight(QFont::Weight weight);

    QFont clockFont() const;
    // Where each character's cell starts and how wide it is, from the widget's left edge of the text.
    QList<QRectF> cells() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    int m_pixelSize = 42;
    QFont::Weight m_weight = QFont::Light;
    QColor m_color = Qt::white;
};
