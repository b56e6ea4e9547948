/*
 * Lays out and paints the poster that the share sheet displays and saves. The constructor stacks
 * the icon and names, the QR code, an invitation and two address lines, all from one site address,
 * and paintEvent puts the white rounded card behind them. The colours are constants of this code,
 * so nothing here listens for theme changes.
 */
#include "share_card.h"

#include "config/app_config.h"
#include "qr_code.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

const QColor kBorder = QColor::fromRgba(0xFFE3E5F2);
const QColor kInk = QColor::fromRgba(0xFF1F2333);
const QColor kMuted = QColor::fromRgba(0xFF7A7F94);
const QColor kAccentShareCard = QColor::fromRgba(0xFF4D5DE3);

QLabel* text(const QString& content, double px, int weight, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(content, parent);
    QFont font = label->font();
    // QFont takes whole pixel sizes, so a requested 11.5 becomes 12.
    font.setPixelSize(int(std::lround(px)));
    font.setWeight(QFont::Weight(weight));
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name()));
    return label;
}

// Renders at three times the logical size so the icon stays sharp in a saved picture: a side of 40
// gives 120 by 120 pixels. With the device pixel ratio set before painting starts, the clip and
// the target rectangle can be given in logical units.
QPixmap roundedIcon(int side, double radius)
{
    const qreal ratio = 3;
    QPixmap out(QSize(side, side) * ratio);
    out.setDevicePixelRatio(ratio);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, side, side), radius, radius);
    p.setClipPath(clip);
    p.drawImage(QRectF(0, 0, side, side), QImage(QStringLiteral(":/assets/icon/app_icon.png")));
    return out;
}

} // namespace

ShareCard::ShareCard(const QString& siteAddress, QWidget* parent)
    : QWidget(parent), m_siteAddress(siteAddress), m_qr(new QrCodeView(siteAddress, 188, 10, this))
{
    setObjectName(QStringLiteral("shareCard"));
    setFixedWidth(kWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(22, 20, 22, 16);
    column->setSpacing(0);

    auto* head = new QHBoxLayout();
    head->setSpacing(10);
    auto* icon = new QLabel(this);
    icon->setPixmap(roundedIcon(40, 10));
    icon->setFixedSize(40, 40);
    head->addWidget(icon);
    auto* names = new QVBoxLayout();
    names->setSpacing(2);
    // Equal stretches above and below keep the two lines centred against the taller icon.
    names->addStretch(1);
    names->addWidget(text(QStringLiteral("Plindo"), 16, 700, kInk, this));
    names->addWidget(text(QStringLiteral("人生只有 Once，每一刻都算数"), 11.5, 400, kMuted, this));
    names->addStretch(1);
    head->addLayout(names, 1);
    column->addLayout(head);

    column->addSpacing(16);
    m_qr->setColors(kAccentShareCard, kInk);
    column->addWidget(m_qr, 0, Qt::AlignHCenter);
    column->addSpacing(8);
    auto* invite = text(QStringLiteral("长按识别二维码，了解「Plindo」并下载"), 12, 600, kAccentShareCard, this);
    invite->setAlignment(Qt::AlignCenter);
    column->addWidget(invite);
    column->addSpacing(8);
    // The QR code gets the address as passed in, while the printed lines are built from it without
    // its closing slash. An address that has none is used unchanged.
    const QString base = siteAddress.endsWith(u'/') ? siteAddress.chopped(1) : siteAddress;
    auto* site = text(QStringLiteral("官网 ") + AppConfig::officialSiteShort(base), 11, 400, kMuted, this);
    site->setAlignment(Qt::AlignCenter);
    site->setObjectName(QStringLiteral("siteLine"));
    column->addWidget(site);
    column->addSpacing(2);
    auto* download = text(QStringLiteral("下载 ") + AppConfig::downloadShortUrl(base), 11, 400, kMuted, this);
    download->setAlignment(Qt::AlignCenter);
    download->setObjectName(QStringLiteral("downloadLine"));
    column->addWidget(download);
}

void ShareCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kBorder, 1));
    p.setBrush(Qt::white);
    // The border is 1 wide and centred on its path, so the half-unit inset keeps it whole: on a
    // card 300 wide the path runs from 0.5 to 299.5 and the stroke covers 0 to 300.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 20, 20);
}
