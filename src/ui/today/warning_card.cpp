/*
 * Draws a tinted warning card with an icon, a title, wrapped text, an action row and a close
 * button. The constructor builds the fixed layout; callers then fill it through setTexts and
 * actionRow and decide for themselves when it shows or hides. Colours come from the current theme:
 * restyle writes them into the labels whenever ThemeController reports a change, while the icon
 * and the background read them at each paint.
 */
#include "warning_card.h"

#include "theme/app_tokens.h"
#include "theme/theme_controller.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr int kIconSizeWarningCard = 22;

QColor warningColor()
{
    return AppSemanticColors::of(currentTheme()).warning;
}

// Every coordinate is a fraction of the box's width, the vertical ones included, so the box must
// be square for the bell to fit it.
void paintBellOff(QPainter& p, const QRectF& box, const QColor& color)
{
    p.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    const double x = box.left();
    const double y = box.top();
    const double w = box.width();
    QPainterPath bell;
    bell.moveTo(x + w * 0.2, y + w * 0.72);
    bell.lineTo(x + w * 0.2, y + w * 0.42);
    bell.cubicTo(x + w * 0.2, y + w * 0.12, x + w * 0.8, y + w * 0.12, x + w * 0.8, y + w * 0.42);
    bell.lineTo(x + w * 0.8, y + w * 0.72);
    bell.lineTo(x + w * 0.1, y + w * 0.72);
    bell.lineTo(x + w * 0.9, y + w * 0.72);
    p.drawPath(bell);
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock.
    // Starting at 180 and sweeping 180 more draws the lower half of the ellipse, which hangs below
    // the bell's rim.
    p.drawArc(QRectF(x + w * 0.4, y + w * 0.72, w * 0.2, w * 0.16), 180 * 16, 180 * 16);
    p.drawLine(QPointF(x + w * 0.08, y + w * 0.08), QPointF(x + w * 0.92, y + w * 0.92));
}

void paintWidgets(QPainter& p, const QRectF& box, const QColor& color)
{
    p.setPen(QPen(color, 1.8));
    p.setBrush(Qt::NoBrush);
    const double s = box.width() * 0.42;
    for (int i = 0; i < 4; ++i) {
        // The remainder picks the column and the quotient the row. In CardIcon's 20 px box a
        // square is 8.4 px, so the second one starts at 11.4 and ends at 19.8, just inside.
        const QPointF at(box.left() + (i % 2) * (s + 3), box.top() + (i / 2) * (s + 3));
        p.drawRoundedRect(QRectF(at, QSizeF(s, s)), 3, 3);
    }
}

class CardIcon final : public QWidget {
public:
    CardIcon(WarningCard::Icon icon, QWidget* parent) : QWidget(parent), m_icon(icon)
    {
        setFixedSize(kIconSizeWarningCard, kIconSizeWarningCard);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // One pixel is kept free on each side, so that the 1.8 px strokes are not cut at the
        // widget's edge.
        const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
        if (m_icon == WarningCard::Icon::bellOff)
            paintBellOff(p, box, warningColor());
        else
            paintWidgets(p, box, warningColor());
    }

private:
    WarningCard::Icon m_icon;
};

} // namespace

WarningCard::WarningCard(Icon icon, const QString& closeTooltip, QWidget* parent) : QFrame(parent), m_icon(icon)
{
    // The height may shrink but not grow past the size hint, so spare room in a column does not
    // stretch the card.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 8, 12);
    row->setSpacing(12);
    row->addWidget(new CardIcon(m_icon, this), 0, Qt::AlignTop);

    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    m_title = new QLabel(this);
    m_text = new QLabel(this);
    for (QLabel* label : {m_title, m_text}) {
        label->setWordWrap(true);
        label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }
    column->addWidget(m_title);
    column->addWidget(m_text);
    m_actions = new QHBoxLayout;
    m_actions->setContentsMargins(0, 4, 0, 0);
    column->addLayout(m_actions);
    row->addLayout(column, 1);

    m_close = new QToolButton(this);
    m_close->setText(QStringLiteral("✕"));
    m_close->setAutoRaise(true);
    m_close->setToolTip(closeTooltip);
    m_close->setAccessibleName(closeTooltip);
    row->addWidget(m_close, 0, Qt::AlignTop);
    // Closing is just reported; the card stays visible until the receiver hides it.
    connect(m_close, &QToolButton::clicked, this, &WarningCard::closeClicked);

    connect(&ThemeController::instance(), &ThemeController::changed, this, &WarningCard::restyle);
    // Needs both labels to exist, so it comes after they are built.
    restyle();
}

void WarningCard::setTexts(const QString& title, const QString& text)
{
    m_title->setText(title);
    m_text->setText(text);
}

QString WarningCard::title() const
{
    return m_title->text();
}

QString WarningCard::text() const
{
    return m_text->text();
}

// The label style sheets hold the colour as fixed text, so they must be written again for a new
// theme; update() then repaints the tinted background.
void WarningCard::restyle()
{
    const AppThemeData& theme = currentTheme();
    const QColor warning = warningColor();
    m_title->setFont(theme.text.titleSmall.font());
    m_title->setStyleSheet(QStringLiteral("color: %1;").arg(warning.name()));
    m_text->setFont(theme.text.bodySmall.font());
    m_text->setStyleSheet(QStringLiteral("color: %1;").arg(theme.scheme.onSurfaceVariant.name()));
    update();
}

void WarningCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor tint = warningColor();
    QColor border = tint;
    tint.setAlphaF(0.12);
    border.setAlphaF(0.35);
    p.setPen(QPen(border, 1));
    p.setBrush(tint);
    // A 1 px pen is centred on its path, so half a pixel of inset keeps the whole border inside
    // the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
}
