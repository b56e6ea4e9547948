/*
 * Builds a centred column of badge, title, optional subtitle and optional button from a content
 * struct. The constructor decides once which parts exist; restyle() then gives them fonts and
 * colours, and runs again on each theme change. Optional parts that were left out stay null, and
 * restyle() tests for them. The badge reads the theme while painting, so it needs a repaint rather
 * than new settings.
 */
#include "empty_state.h"

#include "brand_mark.h"
#include "kit/paint/paint_kit.h"
#include "theme/app_tokens.h"
#include "theme/theme_controller.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

// The tinted circle; it holds the brand mark as a child, or paints the icon itself.
class EmptyStateBadge final : public QWidget {
public:
    EmptyStateBadge(double diameter, const QIcon& icon, double iconSize, QWidget* parent)
        : QWidget(parent), m_icon(icon), m_iconSize(iconSize)
    {
        const int d = int(std::ceil(diameter));
        setFixedSize(d, d);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ColorScheme& s = currentTheme().scheme;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(s.primaryContainer, 0.35));
        p.drawEllipse(QRectF(rect()));
        // The icon is null when the brand mark fills the circle, so just the tinted disc is
        // painted beneath it.
        if (!m_icon.isNull()) {
            const QPointF c = QRectF(rect()).center();
            // The icon's square is centred by taking half its size off the middle: in a circle of
            // 104, a 48 icon starts at 52 - 24 = 28.
            paintTintedIcon(p, m_icon, QRectF(c.x() - m_iconSize / 2, c.y() - m_iconSize / 2, m_iconSize, m_iconSize),
                            withAlpha(s.primary, 0.55));
        }
    }

private:
    QIcon m_icon;
    double m_iconSize;
};

} // namespace

// The argument is moved from here, so the body must read m_content.
EmptyState::EmptyState(EmptyStateContent content, QWidget* parent) : QWidget(parent), m_content(std::move(content))
{
    const bool compact = m_content.compact;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(0);
    // This stretch and the equal one at the end share the spare height, which keeps the column in
    // the vertical middle.
    column->addStretch(1);

    const double diameter = circleDiameter();
    // A brand progress wins over an icon when both are given.
    const bool brand = m_content.brandProgress.has_value();
    m_badge = new EmptyStateBadge(diameter, brand ? QIcon() : m_content.icon, compact ? 32 : 48, this);
    if (brand) {
        // The mark's height follows the circle: 0.56 × 104 is 58.24, and 0.56 × 64 is 35.84 in the
        // compact form.
        m_mark = new BrandMark(0.56 * diameter, m_badge);
        m_mark->setProgress(m_content.brandProgress);
        m_mark->setDoneProgress(1);
        // The badge has no layout, so the mark is placed by hand. Both have fixed places
        // afterwards, as the badge's size does not change.
        m_mark->move((m_badge->width() - m_mark->width()) / 2, (m_badge->height() - m_mark->height()) / 2);
    }
    column->addWidget(m_badge, 0, Qt::AlignHCenter);

    column->addSpacing(compact ? 12 : 16);
    m_title = new QLabel(m_content.title, this);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    column->addWidget(m_title);

    // The spacing is added together with the subtitle, so a missing one leaves no gap; the button
    // below does the same.
    if (!m_content.subtitle.isEmpty()) {
        column->addSpacing(compact ? 4 : 8);
        m_subtitle = new QLabel(m_content.subtitle, this);
        m_subtitle->setAlignment(Qt::AlignCenter);
        m_subtitle->setWordWrap(true);
        column->addWidget(m_subtitle);
    }
    // A label without a callback would give a button that does nothing, so both are required.
    if (!m_content.actionLabel.isEmpty() && m_content.onAction) {
        column->addSpacing(compact ? 8 : 16);
        m_action = new QPushButton(m_content.actionLabel, this);
        m_action->setProperty("variant", QStringLiteral("tonal"));
        m_action->setCursor(Qt::PointingHandCursor);
        connect(m_action, &QPushButton::clicked, this, [this] {
            if (m_content.onAction)
                m_content.onAction();
        });
        column->addWidget(m_action, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);

    connect(&ThemeController::instance(), &ThemeController::changed, this, &EmptyState::restyle);
    // Must come after the title and badge are made, because restyle() uses them without a null
    // test.
    restyle();
}

void EmptyState::restyle()
{
    const AppThemeData& theme = currentTheme();
    const ColorScheme& s = theme.scheme;
    if (m_mark) {
        // Both colours are translucent shades of the primary, set anew here because the mark is
        // given fixed colours rather than its own default.
        m_mark->setColor(withAlpha(s.primary, 0.8));
        m_mark->setFillColor(withAlpha(s.primary, 0.5));
    }
    const TextStyle titleStyle = m_content.compact ? theme.text.labelLarge : AppTextRoles::bodyStrong(theme.text);
    m_title->setFont(titleStyle.font());
    m_title->setStyleSheet(QStringLiteral("color: %1;").arg(styleSheetColor(withAlpha(s.onSurface, 0.85))));
    if (m_subtitle) {
        m_subtitle->setFont((m_content.compact ? theme.text.bodySmall : theme.text.bodyMedium).font());
        m_subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(styleSheetColor(s.onSurfaceVariant)));
    }
    m_badge->update();
}
