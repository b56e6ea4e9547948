/*
 * Shows a 40 by 40 gear button while the page area is narrow and otherwise hides it at size 0 by
 * 0. watchWindow finds the page area and filters its events, and a resize or show there leads to
 * updateForWidth, which acts only when the mode changes. A click runs one opener shared by all
 * these buttons.
 */
#include "settings_nav_button.h"

#include "kit/icons/app_icons.h"
#include "kit/pages/page_area.h"
#include "theme/theme_controller.h"

#include <QEvent>
#include <QPainter>

namespace {
std::function<void(QWidget*)>& openSettingsHook()
{
    static std::function<void(QWidget*)> open;
    return open;
}
} // namespace

SettingsNavButton::SettingsNavButton(QWidget* parent) : QToolButton(parent)
{
    setToolTip(QStringLiteral("设置与账号"));
    setAccessibleName(QStringLiteral("设置与账号"));
    setCursor(Qt::PointingHandCursor);
    setAutoRaise(true);
    connect(this, &QToolButton::clicked, this, [this] {
        // The opener is empty until setOpenSettings is called, and calling an empty std::function
        // throws, hence the test.
        if (m_narrow && openSettingsHook())
            openSettingsHook()(this);
    });
    connect(&ThemeController::instance(), &ThemeController::changed, this, qOverload<>(&QWidget::update));
    watchWindow();
}

bool SettingsNavButton::isNarrow(const QWidget* widget)
{
    // The bound is strict: 839 is narrow, 840 is wide. A null widget counts as not narrow.
    return widget && pageArea(widget)->width() < kWideFrom;
}

void SettingsNavButton::setOpenSettings(std::function<void(QWidget*)> open)
{
    openSettingsHook() = std::move(open);
}

QSize SettingsNavButton::sizeHint() const
{
    // Wide windows: an empty box of no size.
    return m_narrow ? QSize(40, 40) : QSize(0, 0);
}

bool SettingsNavButton::event(QEvent* event)
{
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)
        watchWindow();
    return QToolButton::event(event);
}

bool SettingsNavButton::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_watched && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        updateForWidth();
    return QToolButton::eventFilter(watched, event);
}

void SettingsNavButton::watchWindow()
{
    // The room the pages have decides, and it is known once the page area took its new size.
    QWidget* win = pageArea(this);
    if (win != m_watched) {
        // The QPointer is null if the old area has been destroyed. When the area is the button
        // itself no filter was installed, so there is none to remove.
        if (m_watched && m_watched != this)
            m_watched->removeEventFilter(this);
        m_watched = win;
        if (win != this)
            win->installEventFilter(this);
    }
    updateForWidth();
}

void SettingsNavButton::updateForWidth()
{
    const bool narrow = isNarrow(this);
    // m_applied lets the first call through even if the result equals the initial false.
    if (m_applied && narrow == m_narrow)
        return;
    // Both fields are set before setVisible, because showing the button sends a Show event that
    // comes back here through watchWindow and must find nothing left to change. sizeHint also
    // reads m_narrow below.
    m_applied = true;
    m_narrow = narrow;
    setEnabled(narrow);
    // Wide windows open the settings from the rail: out of sight, it is also out of the accessibility tree.
    setVisible(narrow);
    setFixedSize(sizeHint());
    updateGeometry();
    update();
}

void SettingsNavButton::paintEvent(QPaintEvent* event)
{
    if (!m_narrow)
        return;
    QToolButton::paintEvent(event);
    QPainter p(this);
    const QColor ink = currentTheme().scheme.onSurfaceVariant;
    const QRectF box(width() / 2.0 - 12, height() / 2.0 - 12, 24, 24);
    AppIcons::paintSettingsOutlined(p, box, ink);
}
