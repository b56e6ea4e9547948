/*
 * Turns text into a grid of QR modules with libqrencode and paints it in two colours. Encoding
 * copies the library's result into a matrix of its own, and painting scales that matrix to a box.
 * The view encodes once, when constructed, and repaints from the stored matrix; if encoding failed
 * it shows only its white square.
 */
#include "qr_code.h"

#include <QPainter>
#include <QPainterPath>
#include <memory>
#include <qrencode.h>

std::optional<QrMatrix> QrMatrix::encode(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    // Version 0 lets the encoder take the smallest version; it also picks the most compact modes.
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString(utf8.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1), &QRcode_free);
    // The smart pointer's deleter frees the library's code on either way out.
    if (!code)
        return std::nullopt;
    QrMatrix matrix;
    matrix.version = code->version;
    matrix.size = code->width;
    matrix.dark.resize(qsizetype(code->width) * code->width);
    // Only the lowest bit of each byte says dark or light; the others describe the module's role.
    // The order is row by row, as isDark expects.
    for (qsizetype i = 0; i < matrix.dark.size(); ++i)
        matrix.dark[i] = (code->data[i] & 1) != 0;
    return matrix;
}

bool QrMatrix::inFinder(int x, int y) const
{
    // In a code of 21 modules far is 14, so columns or rows 14 to 20 count as the far side. The
    // bottom right corner has no finder and is left out.
    const int far = size - 7;
    return (x < 7 && y < 7) || (x >= far && y < 7) || (x < 7 && y >= far);
}

void paintQrMatrix(QPainter& p, const QRectF& box, const QrMatrix& matrix, const QColor& finder, const QColor& data)
{
    if (matrix.size <= 0)
        return;
    // Only the box's width sets the scale, so the box should be square. The side may be
    // fractional: 200 px over 21 modules gives about 9.52.
    const double module = box.width() / matrix.size;
    // One path per colour, so neighbouring modules join without seams at any scale.
    QPainterPath finderPath;
    QPainterPath dataPath;
    finderPath.setFillRule(Qt::WindingFill);
    dataPath.setFillRule(Qt::WindingFill);
    for (int y = 0; y < matrix.size; ++y) {
        for (int x = 0; x < matrix.size; ++x) {
            if (!matrix.isDark(x, y))
                continue;
            const QRectF cell(box.left() + x * module, box.top() + y * module, module, module);
            (matrix.inFinder(x, y) ? finderPath : dataPath).addRect(cell);
        }
    }
    p.save();
    // Smoothing would blend module edges that fall between pixels into grey.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    p.fillPath(finderPath, finder);
    p.fillPath(dataPath, data);
    p.restore();
}

QrCodeView::QrCodeView(const QString& text, int side, int margin, QWidget* parent)
    : QWidget(parent), m_text(text), m_margin(margin), m_matrix(QrMatrix::encode(text))
{
    setFixedSize(side, side);
    setAccessibleName(text);
}

void QrCodeView::setColors(const QColor& finder, const QColor& data)
{
    m_finder = finder;
    m_data = data;
    update();
}

void QrCodeView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // White in any theme, including the margin: a side of 200 with a margin of 10 leaves 180 px
    // for the modules.
    p.fillRect(rect(), Qt::white);
    if (m_matrix)
        paintQrMatrix(p, QRectF(rect()).adjusted(m_margin, m_margin, -m_margin, -m_margin), *m_matrix, m_finder,
                      m_data);
}
