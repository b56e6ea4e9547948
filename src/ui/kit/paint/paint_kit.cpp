/*
 * Softens shapes and tints icons on an off-screen premultiplied image. fillBlurred draws a path
 * into such an image in device pixels, has gaussianBlur soften it and draws it back at logical
 * size. gaussianBlur makes three passes over rows and columns, and boxLine keeps a running sum
 * along each line, so the work per pixel does not grow with sigma.
 */
#include "paint_kit.h"

#include <QIcon>
#include <QPainter>
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

// Widths of three boxes whose repeated blur approximates a Gaussian of sigma.
std::array<int, 3> boxesForGauss(double sigma)
{
    const int n = 3;
    // The widths are odd so that a box has a centre pixel. For sigma 2 the ideal is sqrt(17),
    // about 4.1, so wl is 3 and wu is 5; mIdeal is 1.5, m rounds to 2 and the boxes are 3, 3 and
    // 5.
    const double ideal = std::sqrt(12.0 * sigma * sigma / n + 1);
    int wl = int(std::floor(ideal));
    if (wl % 2 == 0)
        --wl;
    const int wu = wl + 2;
    const double mIdeal = (12 * sigma * sigma - n * wl * wl - 4 * n * wl - 3 * n) / (-4.0 * wl - 4);
    const int m = int(std::lround(mIdeal));
    std::array<int, 3> sizes{};
    for (int i = 0; i < n; ++i)
        sizes[size_t(i)] = i < m ? wl : wu;
    return sizes;
}

// One box blur of radius r along a line of `count` pixels `stride` apart (4 channels each).
void boxLine(const quint8* src, quint8* dst, int count, int stride, int r)
{
    if (r <= 0) {
        for (int i = 0; i < count; ++i)
            std::copy_n(src + i * stride, 4, dst + i * stride);
        return;
    }
    // The sum covers pixels i - r to i + r. src and dst must be separate buffers, because src[i -
    // r] is still read after dst at that place was written. Adding window / 2 rounds to nearest:
    // for r = 1 a sum of 11 gives 12 / 3 = 4.
    const int window = 2 * r + 1;
    std::array<int, 4> sum{};
    // Pixels outside the line count as transparent.
    for (int i = 0; i <= std::min(r, count - 1); ++i)
        for (int c = 0; c < 4; ++c)
            sum[size_t(c)] += src[i * stride + c];
    for (int i = 0; i < count; ++i) {
        for (int c = 0; c < 4; ++c)
            dst[i * stride + c] = quint8((sum[size_t(c)] + window / 2) / window);
        const int add = i + r + 1;
        const int sub = i - r;
        if (add < count)
            for (int c = 0; c < 4; ++c)
                sum[size_t(c)] += src[add * stride + c];
        if (sub >= 0)
            for (int c = 0; c < 4; ++c)
                sum[size_t(c)] -= src[sub * stride + c];
    }
}

} // namespace

void gaussianBlur(QImage& image, double sigma)
{
    // At sigma 0.3 all three boxes still come out 1 wide, so a smaller sigma would change nothing.
    if (sigma < 0.3 || image.isNull())
        return;
    // Premultiplied channels can be averaged one by one; with straight alpha the colour of
    // transparent pixels would bleed in.
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = image.width();
    const int h = image.height();
    const int bpl = int(image.bytesPerLine());
    std::vector<quint8> line(size_t(std::max(w, h)) * 4);
    quint8* bits = image.bits();
    for (int box : boxesForGauss(sigma)) {
        const int r = (box - 1) / 2;
        for (int y = 0; y < h; ++y) {
            quint8* row = bits + y * bpl;
            boxLine(row, line.data(), w, 4, r);
            std::copy_n(line.data(), size_t(w) * 4, row);
        }
        std::vector<quint8> column(size_t(h) * 4);
        for (int x = 0; x < w; ++x) {
            for (int y = 0; y < h; ++y)
                std::copy_n(bits + y * bpl + x * 4, 4, column.data() + y * 4);
            boxLine(column.data(), line.data(), h, 4, r);
            for (int y = 0; y < h; ++y)
                std::copy_n(line.data() + y * 4, 4, bits + y * bpl + x * 4);
        }
    }
}

void fillBlurred(QPainter& p, const QPainterPath& path, const QColor& color, double sigma)
{
    if (path.isEmpty() || color.alpha() == 0)
        return;
    if (sigma <= 0) {
        p.fillPath(path, color);
        return;
    }
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    // Three sigma out a Gaussian has all but faded; a narrower margin would cut the soft edge off.
    const double margin = std::ceil(3 * sigma);
    const QRectF box = path.boundingRect().adjusted(-margin, -margin, margin, margin);
    const QSize pixels(int(std::ceil(box.width() * dpr)), int(std::ceil(box.height() * dpr)));
    if (pixels.isEmpty())
        return;
    QImage img(pixels, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        // The block ends this painter before gaussianBlur works on the pixels.
        QPainter ip(&img);
        ip.setRenderHint(QPainter::Antialiasing);
        ip.scale(dpr, dpr);
        ip.translate(-box.topLeft());
        ip.fillPath(path, color);
    }
    // The image is in device pixels, so sigma 4 at ratio 2 becomes 8.
    gaussianBlur(img, sigma * dpr);
    img.setDevicePixelRatio(dpr);
    p.drawImage(box.topLeft(), img);
}

double blurRadiusToSigma(double radius)
{
    // Radius 10 gives about 6.27; zero stays zero, which fillBlurred takes as a plain fill.
    return radius > 0 ? radius * 0.57735 + 0.5 : 0;
}

void paintTintedIcon(QPainter& p, const QIcon& icon, const QRectF& box, const QColor& color)
{
    if (icon.isNull() || box.isEmpty())
        return;
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    const QSize pixels(int(std::ceil(box.width() * dpr)), int(std::ceil(box.height() * dpr)));
    QImage img = icon.pixmap(pixels).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (img.isNull())
        return;
    {
        QPainter ip(&img);
        ip.setCompositionMode(QPainter::CompositionMode_SourceIn);
        ip.fillRect(img.rect(), color);
    }
    // The icon may deliver another size than asked for, so the ratio comes from the real width: 24
    // pixels in a box 12 wide give 2.
    img.setDevicePixelRatio(double(img.width()) / box.width());
    p.drawImage(box.topLeft(), img);
}
