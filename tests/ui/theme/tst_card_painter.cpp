#include "test_registry.h"
#include "theme/card_painter.h"

#include <QImage>
#include <QPainter>
#include <QTest>

// Cards are drawn from pictures kept by look and size. A picture must give exactly the pixels the card's
// shapes give, wherever the card stands, and a new look must never show an old picture.
class TstCardPainter : public QObject {
    Q_OBJECT
private:
    static CardStyle look(const QColor& fill, double elevation, bool hard = false)
    {
        CardStyle card;
        card.radius = 14;
        card.fill = fill;
        card.outline = QColor(90, 90, 120, 110);
        card.outlineWidth = 1.5;
        card.shadowColor = elevation > 0 ? QColor(0, 0, 0, 60) : QColor();
        card.elevation = elevation;
        card.hardShadow = hard;
        return card;
    }

    // On a transparent page a picture laid over equals the shapes drawn in place, bit for bit.
    static QImage page(qreal ratio, QSize size = {220, 120})
    {
        QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        return image;
    }

private slots:
    // The picture path (a page of whole pixel ratio, a plain painter) against the shapes drawn in place (the
    // same device pixels reached through a scaling painter, which the pictures never serve).
    void pictureMatchesShapes_data()
    {
        QTest::addColumn<QPointF>("at");
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<double>("elevation");
        QTest::addColumn<bool>("hard");
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<int>("fillAlpha");
        const QSizeF row(150.5, 70);
        QTest::addRow("whole pixels") << QPointF(20, 12) << 1.0 << 0.0 << false << row << 235;
        QTest::addRow("fractions") << QPointF(20.5, 12.25) << 1.0 << 0.0 << false << row << 235;
        QTest::addRow("soft shadow") << QPointF(16.75, 9.5) << 1.0 << 6.0 << false << row << 235;
        QTest::addRow("sticker shadow") << QPointF(10, 10) << 1.0 << 2.0 << true << row << 235;
        QTest::addRow("double ratio") << QPointF(20.25, 12.5) << 2.0 << 6.0 << false << row << 235;
        // Panels: kept as corners and one column and row, stretched back on drawing.
        QTest::addRow("panel") << QPointF(14, 9) << 1.0 << 0.0 << false << QSizeF(520, 380) << 235;
        QTest::addRow("panel, fractions, shadow")
            << QPointF(16.25, 9.75) << 1.0 << 8.0 << false << QSizeF(519.5, 381.25) << 235;
        QTest::addRow("panel, sticker") << QPointF(12.5, 10) << 1.0 << 2.0 << true << QSizeF(430, 300.5) << 235;
        QTest::addRow("wide, low") << QPointF(12, 8.5) << 1.0 << 4.0 << false << QSizeF(600, 44) << 235;
        QTest::addRow("opaque panel") << QPointF(14.5, 9) << 1.0 << 6.0 << false << QSizeF(520, 380) << 255;
        QTest::addRow("opaque panel, sticker") << QPointF(12, 10.25) << 1.0 << 2.0 << true << QSizeF(430, 300) << 255;
        QTest::addRow("panel, double ratio") << QPointF(20.5, 12) << 2.0 << 6.0 << false << QSizeF(300, 200) << 235;
    }
    void pictureMatchesShapes()
    {
        QFETCH(QPointF, at);
        QFETCH(qreal, ratio);
        QFETCH(double, elevation);
        QFETCH(bool, hard);
        QFETCH(QSizeF, size);
        QFETCH(int, fillAlpha);
        const CardStyle card = look(QColor(255, 250, 240, fillAlpha), elevation, hard);
        const QRectF box(at, size);
        const QSize pageSize = QSize(int(box.right()) + 40, int(box.bottom()) + 40).expandedTo(QSize(220, 120));
        // Twice: the first paint makes the picture, the second only copies it.
        for (int pass = 0; pass < 2; ++pass) {
            QImage pictured = page(ratio, pageSize);
            {
                QPainter p(&pictured);
                paintCard(p, box, card);
            }
            QImage drawn(pictured.size(), QImage::Format_ARGB32_Premultiplied);
            drawn.fill(Qt::transparent);
            {
                QPainter p(&drawn);
                p.scale(ratio, ratio);
                p.scale(1.0 + 1e-9, 1.0); // never whole-pixel moves: the shapes are drawn in place
                paintCard(p, box, card);
            }
            drawn.setDevicePixelRatio(ratio);
            QCOMPARE(pictured, drawn);
        }
    }

    void newLookShowsAtOnce()
    {
        const QRectF box(10, 10, 120, 60);
        for (const QColor& fill : {QColor(Qt::white), QColor(200, 40, 40), QColor(40, 200, 40)}) {
            QImage image = page(1);
            {
                QPainter p(&image);
                paintCard(p, box, look(fill, 0));
            }
            QCOMPARE(image.pixelColor(box.center().toPoint()), fill);
        }
    }

    void wholePixelMoveMovesThePixels()
    {
        const CardStyle card = look(QColor(230, 240, 255), 4);
        QImage first = page(1);
        QImage moved = page(1);
        {
            QPainter p(&first);
            paintCard(p, QRectF(20.5, 15, 100, 50), card);
        }
        {
            QPainter p(&moved);
            p.translate(37, 21);
            paintCard(p, QRectF(20.5 - 37 + 7, 15 - 21 + 3, 100, 50), card);
        }
        QCOMPARE(moved.copy(7, 3, 200, 100), first.copy(0, 0, 200, 100));
    }
};

PLINDO_TEST(TstCardPainter)
#include "tst_card_painter.moc"
