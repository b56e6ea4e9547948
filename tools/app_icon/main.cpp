// Renders the application icon (the brand mark on a rounded tile of the first pack's primary colour) into
// assets/icons/, once per size the window and the desktop entry use. Run by hand after the mark changes:
//   app_icon <source>/assets/icons
#include "kit/controls/brand_mark.h"
#include "theme/theme_controller.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdio>

namespace {

QImage renderIcon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(currentTheme().scheme.primary);
    p.drawRoundedRect(QRectF(0, 0, size, size), size * 0.28, size * 0.28);

    const double markHeight = size * 0.56;
    BrandMarkPainter mark = BrandMarkPainter::forSize(markHeight);
    mark.color = currentTheme().scheme.onPrimary;
    const QSizeF markSize(markHeight * BrandMarkPainter::kAspect, markHeight);
    p.translate((size - markSize.width()) / 2, (size - markSize.height()) / 2);
    mark.paint(p, markSize);
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: app_icon <assets/icons folder>\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(out.path());
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        const QString file = out.filePath(QStringLiteral("norvane-%1.png").arg(size));
        if (!renderIcon(size).save(file)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
