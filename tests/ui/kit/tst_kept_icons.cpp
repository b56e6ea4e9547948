#include "kit/icons/calendar_icons.h"
#include "kit/icons/item_icons.h"
#include "test_registry.h"

#include <QImage>
#include <QPainter>
#include <QTest>

// Row icons are drawn from pictures kept by icon, colour, size and position within a pixel. A picture must
// give exactly the pixels the icon's strokes give wherever it stands, and a new colour never shows an old one.
class TstKeptIcons : public QObject {
    Q_OBJECT
private:
    static QImage page(qreal ratio)
    {
        QImage image(QSize(80, 60) * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        return image;
    }

    using Paint = void (*)(QPainter&, const QRectF&, const QColor&);

private slots:
    // The picture path (whole pixel ratio, a plain painter) against the strokes drawn in place (the same
    // device pixels through a scaling painter, which pictures never serve).
    void pictureMatchesStrokes_data()
    {
        QTest::addColumn<QPointF>("at");
        QTest::addColumn<qreal>("size");
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<bool>("calendar");
        QTest::addRow("whole pixels") << QPointF(10, 8) << 20.0 << 1.0 << false;
        QTest::addRow("fractions") << QPointF(10.5, 8.25) << 20.0 << 1.0 << false;
        QTest::addRow("calendar stroke") << QPointF(12.75, 9.5) << 22.0 << 1.0 << true;
        QTest::addRow("double ratio") << QPointF(10.25, 8.5) << 22.0 << 2.0 << true;
    }
    void pictureMatchesStrokes()
    {
        QFETCH(QPointF, at);
        QFETCH(qreal, size);
        QFETCH(qreal, ratio);
        QFETCH(bool, calendar);
        const QColor color(200, 40, 90, 230);
        const QRectF box(at, QSizeF(size, size));
        const auto paint = [&](QPainter& p) {
            if (calendar)
                CalendarIcons::paint(p, CalendarIcon::eventBusy, box, color);
            else
                ItemIcons::paint(p, ItemIcon::moreVert, box, color);
        };
        // Twice: the first paint makes the picture, the second only copies it.
        for (int pass = 0; pass < 2; ++pass) {
            QImage pictured = page(ratio);
            {
                QPainter p(&pictured);
                paint(p);
            }
            QImage drawn(pictured.size(), QImage::Format_ARGB32_Premultiplied);
            drawn.fill(Qt::transparent);
            {
                QPainter p(&drawn);
                p.scale(ratio, ratio);
                p.scale(1.0 + 1e-9, 1.0); // never whole-pixel moves: the strokes are drawn in place
                paint(p);
            }
            drawn.setDevicePixelRatio(ratio);
            QVERIFY(pictured.pixelColor(0, 0).alpha() == 0);
            QCOMPARE(pictured, drawn);
        }
    }

    void newColourShowsAtOnce()
    {
        const QRectF box(10, 10, 24, 24);
        for (const QColor& color : {QColor(Qt::black), QColor(200, 40, 40), QColor(40, 200, 40)}) {
            QImage image = page(1);
            {
                QPainter p(&image);
                ItemIcons::paint(p, ItemIcon::moreVert, box, color);
            }
            // The middle dot of the three.
            QCOMPARE(image.pixelColor(box.center().toPoint()), color);
        }
    }
};

PLINDO_TEST(TstKeptIcons)
#include "tst_kept_icons.moc"
