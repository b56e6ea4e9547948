/*
 * Supplies the small controls that stand in for a goal's check button. Both labels wrap a text
 * label whose colour is written into a style sheet, so they restyle themselves once on
 * construction and again on each theme change. The make-up button leaves its look to its
 * properties and only switches between idle and busy.
 */
#include "checkin_row_controls.h"

#include "kit/icons/today_icons.h"
#include "theme/theme_controller.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr int kClockSize = 16;

QLabel* smallLabelCheckinRowControls(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setProperty("textRole", QStringLiteral("bodySmall"));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

CheckinNotDueLabel::CheckinNotDueLabel(QWidget* parent)
    : QWidget(parent), m_label(smallLabelCheckinRowControls(QStringLiteral("今日无需"), this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_label);
    // Needs the label, which the initializer list has already created.
    restyle();
    connect(&ThemeController::instance(), &ThemeController::changed, this, &CheckinNotDueLabel::restyle);
}

QString CheckinNotDueLabel::text() const
{
    return m_label->text();
}

void CheckinNotDueLabel::restyle()
{
    m_label->setStyleSheet(QStringLiteral("color: %1;").arg(currentTheme().scheme.outline.name()));
}

CheckinOpensAtLabel::CheckinOpensAtLabel(const QString& startText, QWidget* parent)
    : QWidget(parent), m_label(smallLabelCheckinRowControls(startText + QStringLiteral(" 后可打"), this))
{
    auto* layout = new QVBoxLayout(this);
    // Reserves 18 above the text, 16 for the clock and 2 between them; the clock is painted there
    // and is no item of the layout.
    layout->setContentsMargins(0, kClockSize + 2, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_label);
    restyle();
    connect(&ThemeController::instance(), &ThemeController::changed, this, &CheckinOpensAtLabel::restyle);
}

QString CheckinOpensAtLabel::text() const
{
    return m_label->text();
}

void CheckinOpensAtLabel::restyle()
{
    m_label->setStyleSheet(QStringLiteral("color: %1;").arg(currentTheme().scheme.onSurfaceVariant.name()));
    // The clock takes its colour when painted, which the label's style sheet does not cover, so it
    // needs a repaint of its own.
    update();
}

void CheckinOpensAtLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Centred across and flush with the top: a width of 60 puts the clock at x = 22.
    const QRectF box((width() - kClockSize) / 2.0, 0, kClockSize, kClockSize);
    TodayIcons::paint(p, TodayIcon::clock, box, currentTheme().scheme.onSurfaceVariant);
}

CheckinMakeUpButton::CheckinMakeUpButton(QWidget* parent) : QPushButton(QStringLiteral("补打"), parent)
{
    setProperty("variant", QStringLiteral("tonal"));
    setProperty("size", QStringLiteral("compact"));
    setCursor(Qt::PointingHandCursor);
}

// Text and enabled state change together. A disabled button emits no click, so a user cannot start
// a second make-up while one runs; the caller must pass false afterwards, also when the check-in
// failed, to make it usable again.
void CheckinMakeUpButton::setBusy(bool busy)
{
    m_busy = busy;
    setText(busy ? QStringLiteral("补打中") : QStringLiteral("补打"));
    setEnabled(!busy);
}
