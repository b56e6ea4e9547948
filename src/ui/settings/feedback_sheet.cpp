/*
 * Builds the contact sheet as one column: title, hint, purpose chip, a white card holding the
 * contact code, and a caption. The constructor does all the work and reads the theme once, so a
 * sheet that is already open keeps the colours set here. Whether the picture loads decides which
 * of two forms the same label takes: the scaled picture with rounded corners, or a fixed box with
 * the pending text. The coroutine at the end hands a builder to the sheet kit and finishes when
 * the sheet does.
 */
#include "feedback_sheet.h"

#include "kit/icons/account_icons.h"
#include "kit/sheets/app_sheet.h"
#include "theme/app_tokens.h"
#include "theme/theme_controller.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

constexpr int kCodeWidth = 240;

// Starts from the theme's body font, so that only size and weight differ from it. Pixel sizes are
// whole numbers in QFont, so 12.5 is rounded up to 13.
QFont sizedFeedbackSheet(double px, int weight = 400)
{
    QFont font = currentTheme().text.bodyMedium.font();
    font.setPixelSize(int(std::lround(px)));
    font.setWeight(QFont::Weight(weight));
    return font;
}

// The tag saying what the contact is for: an icon and a label on a tint of the primary colour.
QWidget* purposeChip(const QString& label, QWidget* parent)
{
    const ColorScheme& s = currentTheme().scheme;
    auto* chip = new QFrame(parent);
    chip->setObjectName(QStringLiteral("purposeChip"));
    // The rule names the object because QLabel is itself a QFrame: a bare QFrame rule would also
    // draw the border around the icon and the text.
    chip->setStyleSheet(
        QStringLiteral("QFrame#purposeChip { background: %1; border: 1px solid %2; border-radius: 12px; }")
            .arg(styleSheetColor(withAlpha(s.primary, 0.12)), styleSheetColor(s.primary)));
    auto* row = new QHBoxLayout(chip);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(6);
    // Equal stretches at both ends keep the icon and the text together in the middle, however wide
    // the chip becomes.
    row->addStretch(1);
    auto* icon = new QLabel(chip);
    icon->setPixmap(AccountIcons::icon(AccountIcon::chatBubble, s.primary).pixmap(16, 16));
    auto* text = new QLabel(label, chip);
    text->setFont(sizedFeedbackSheet(12.5, 700));
    text->setStyleSheet(
        QStringLiteral("color: %1; background: transparent; border: none;").arg(styleSheetColor(s.primary)));
    row->addWidget(icon);
    row->addWidget(text);
    row->addStretch(1);
    return chip;
}

QPixmap roundedCorners(const QImage& image, double radius)
{
    QPixmap out(image.size());
    // A new pixmap has undefined contents. Without this fill the four corners outside the clip
    // would show whatever was there.
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(out.rect()), radius, radius);
    p.setClipPath(clip);
    p.drawImage(0, 0, image);
    return out;
}

} // namespace

FeedbackSheetBody::FeedbackSheetBody(const QString& contactCodeAsset, QWidget* parent) : QWidget(parent)
{
    const AppThemeData& t = currentTheme();
    setObjectName(QStringLiteral("feedbackSheet"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 4, 24, 24);
    column->setSpacing(12);

    auto* title = new QLabel(QStringLiteral("联系与反馈"), this);
    QFont titleFont = t.text.titleLarge.font();
    titleFont.setBold(true);
    title->setFont(titleFont);
    column->addWidget(title);

    auto* hint = new QLabel(QStringLiteral("反馈时说清：在哪个页面、做了什么、期望是什么；Bug 最好附截图。"), this);
    hint->setWordWrap(true);
    hint->setFont(sizedFeedbackSheet(12.5));
    hint->setStyleSheet(QStringLiteral("color: %1;").arg(styleSheetColor(t.scheme.onSurfaceVariant)));
    column->addWidget(hint);
    column->addWidget(purposeChip(QStringLiteral("建议 / 报 Bug"), this));

    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("contactCard"));
    card->setStyleSheet(
        QStringLiteral("QFrame#contactCard { background: white; border: 1px solid %1; border-radius: 16px; }")
            .arg(styleSheetColor(t.scheme.outlineVariant)));
    auto* cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(12, 12, 12, 12);
    m_code = new QLabel(card);
    m_code->setAlignment(Qt::AlignCenter);
    const QImage picture(contactCodeAsset);
    // The image is null both when the file is missing and when it cannot be decoded, so both cases
    // end in the pending text.
    if (!picture.isNull()) {
        // Only the width is given and the height follows the picture's proportions: 480 × 600
        // becomes 240 × 300, and the label takes exactly that size.
        const QImage scaled = picture.scaledToWidth(kCodeWidth, Qt::SmoothTransformation);
        m_code->setPixmap(roundedCorners(scaled, 8));
        m_code->setFixedSize(scaled.size());
        m_showsCode = true;
    } else {
        m_code->setText(kCodePending);
        // With no picture there is no height to derive, so the box gets a fixed one.
        m_code->setFixedSize(kCodeWidth, 280);
        m_code->setFont(sizedFeedbackSheet(14));
        m_code->setStyleSheet(
            QStringLiteral("color: %1; border: none;").arg(styleSheetColor(t.scheme.onSurfaceVariant)));
    }
    cardColumn->addWidget(m_code);
    column->addWidget(card, 0, Qt::AlignHCenter);

    auto* caption = new QLabel(QStringLiteral("微信扫一扫上方二维码加我为朋友\n反馈请备注「建议」或「Bug」"), this);
    caption->setAlignment(Qt::AlignCenter);
    caption->setFont(sizedFeedbackSheet(13));
    column->addWidget(caption);
}

QCoro::Task<> showFeedbackSheet(QWidget* context)
{
    // Named: g++ 12 destroys a temporary lambda inside a co_await expression twice.
    const AppSheet::Builder build = [](AppSheet&) { return new FeedbackSheetBody(); };
    // The builder is a local of this coroutine, so it stays alive in the coroutine's frame while
    // the sheet is open.
    co_await showAppEditorSheet(context, build, 0.88);
}
