/*
 * Paints a themed pill button by hand and, on a click, pushes the inspiration list onto a
 * navigator looked up at that moment. The size hint and the painter use the same constants and
 * label font, so the text drawn matches the width measured. Hover is tracked here by the enter and
 * leave events, while press and focus are read from the base class at paint time.
 */
#include "inspiration_entry_button.h"

#include "app/app_navigator.h"
#include "app/app_pages.h"
#include "kit/icons/life_icons.h"
#include "theme/theme_controller.h"

#include <QFontMetrics>
#include <QPainter>

namespace {

constexpr int kHeight = 32;
constexpr int kIcon = 16;
constexpr int kPadXInspirationEntryButton = 12;
constexpr int kGapInspirationEntryButton = 4;

} // namespace

InspirationEntryButton::InspirationEntryButton(QWidget* parent) : QAbstractButton(parent)
{
    setText(QStringLiteral("灵感"));
    setToolTip(QStringLiteral("灵感备忘录"));
    setAccessibleName(QStringLiteral("灵感"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QAbstractButton::clicked, this, &InspirationEntryButton::open);
    connect(&ThemeController::instance(), &ThemeController::changed, this, qOverload<>(&QWidget::update));
}

QFont InspirationEntryButton::labelFont() const
{
    return currentTheme().text.labelLarge.font();
}

QSize InspirationEntryButton::sizeHint() const
{
    const int textWidth = QFontMetrics(labelFont()).horizontalAdvance(text());
    // A label 28 pixels wide gives 12 + 16 + 4 + 28 + 12 = 72, so the hint is 72 by 32.
    return {kPadXInspirationEntryButton + kIcon + kGapInspirationEntryButton + textWidth + kPadXInspirationEntryButton, kHeight};
}

void InspirationEntryButton::open()
{
    AppNavigator* navigator = nullptr;
    // Climbs from the parent, so the nearest enclosing navigator wins. The app-wide one is asked
    // only when none is found, and with neither the click does nothing.
    for (QWidget* w = parentWidget(); w && !navigator; w = w->parentWidget())
        navigator = qobject_cast<AppNavigator*>(w);
    if (!navigator)
        navigator = appNavigatorKey().navigator();
    if (navigator)
        navigator->push(AppPages::inspirationList());
}

void InspirationEntryButton::paintEvent(QPaintEvent*)
{
    const ColorScheme& s = currentTheme().scheme;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the antialiased edge inside the widget: at 72 by 32 the pill is
    // 71 by 31 with a corner radius of 15.5.
    const QRectF pill = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = s.secondaryContainer;
    // Press is tested first because a pressed button is usually hovered or focused too, and the
    // stronger 12% tint must win over the 8% one.
    if (isDown())
        fill = compositeOver(withAlpha(s.onSecondaryContainer, 0.12), fill);
    else if (m_hovered || hasFocus())
        fill = compositeOver(withAlpha(s.onSecondaryContainer, 0.08), fill);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    const double iconTop = (height() - kIcon) / 2.0;
    LifeIcons::paint(p, LifeIcon::lightBulb, QRectF(kPadXInspirationEntryButton, iconTop, kIcon, kIcon), s.onSecondaryContainer);
    p.setFont(labelFont());
    p.setPen(s.onSecondaryContainer);
    p.drawText(QRectF(kPadXInspirationEntryButton + kIcon + kGapInspirationEntryButton, 0, width() - kPadXInspirationEntryButton - kIcon - kGapInspirationEntryButton, height()),
               Qt::AlignLeft | Qt::AlignVCenter, text());
}

void InspirationEntryButton::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void InspirationEntryButton::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}
