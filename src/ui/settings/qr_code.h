#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>
#include <optional>

class QPainter;

// The modules of a QR code at error-correction level M in the smallest version that holds the text.
struct QrMatrix {
    int version = 0;
    int size = 0; // modules per side
    QList<bool> dark;

    // None for a text too long for any version.
    static std::optional<QrMatrix> encode(const QString& text);
    bool isDark(int x, int y) const { return dark.at(y * size + x); }
    // Whether the module belongs to one of the three 7 × 7 finder patterns in the corners.
    bool inFinder(int x, int y) const;
};

// Draws the code over `box` (the modules only, no quiet zone), finder patterns and data in their colours.
void paintQrMatrix(QPainter& p, const QRectF& box, const QrMatrix& matrix, const QColor& finder, const QColor& data);

// A QR code on white with a margin of its own, square.
class QrCodeView final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QrCodeView)
public:
    QrCodeView(const QString& text, int side, int margin, QWidget* parent = nullptr);

    const std::optional<QrMatrix>& matrix() const { return m_matrix; }
    QString text() const { return m_text; }
    void setColors(const QColor& finder, const QColor& data);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    int m_margin;
    std::optional<QrMatrix> m_matrix;
    QColor m_finder = Qt::black;
    QColor m_data = Qt::black;
};
