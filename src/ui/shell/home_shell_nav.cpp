/*
 * Draws the shell's two navigation controls and reports what the user picks from them. The rail is
 * made of real buttons, rebuilt when its groups change; the bottom bar has no child widgets and
 * takes both painting and clicks from one entry geometry. Neither marks a tab by itself: they emit
 * the choice, and the owner hands the selection back through the setters. Tabs are numbers that
 * index one shared table of labels and icons, and the badge appears on tab 5 alone.
 */
#include "home_shell_nav.h"

#include "bottom_nav_accessible.h"
#include "kit/paint/paint_kit.h"
#include "theme/theme_controller.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr QSizeF kPill{56, 32};
constexpr double kRailIcon = 22;
constexpr int kLabelPixels = 12;

QFont labelFont(bool selected)
{
    QFont font = QApplication::font();
    font.setPixelSize(kLabelPixels);
    font.setWeight(selected ? QFont::Bold : QFont::Medium);
    return font;
}

} // namespace

const QList<ShellTab>& shellTabs()
{
    // Callers index this list by tab number, so each row must stay at the position its number
    // names; a new tab goes at the end.
    static const QList<ShellTab> tabs{
        {0, QStringLiteral("待办"), NavIcon::checklist}, {1, QStringLiteral("四象限"), NavIcon::quadrants},
        {2, QStringLiteral("排期"), NavIcon::calendar},  {3, QStringLiteral("今日"), NavIcon::sun},
        {4, QStringLiteral("时光"), NavIcon::hourglass}, {5, QStringLiteral("打卡"), NavIcon::taskDone},
    };
    return tabs;
}

QString navBadgeText(int count)
{
    if (count <= 0)
        return {};
    // 9 shows as "9", 10 and above as "9+"; 0 or less gives an empty text and so no badge.
    return count > 9 ? QStringLiteral("9+") : QString::number(count);
}

void paintNavBadge(QPainter& p, const QRectF& iconBox, int count)
{
    const QString text = navBadgeText(count);
    if (text.isEmpty())
        return;
    const ColorScheme& s = currentTheme().scheme;
    QFont font = QApplication::font();
    font.setPixelSize(10);
    font.setWeight(QFont::Bold);
    const double height = 16;
    // At least as wide as high: a text up to 8 px wide gives a 16 px circle, one of 12 px a pill
    // 20 px wide.
    const double width = std::max(height, QFontMetricsF(font).horizontalAdvance(text) + 8);
    const QRectF badge(iconBox.right() - 6, iconBox.top() - 5, width, height);
    // Saved and restored because the callers go on painting with the same painter.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(s.error);
    p.drawRoundedRect(badge, height / 2, height / 2);
    p.setFont(font);
    p.setPen(s.onError);
    p.drawText(badge, Qt::AlignCenter, text);
    p.restore();
}

RailButton::RailButton(NavIcon icon, const QString& label, QWidget* parent) : QAbstractButton(parent), m_icon(icon)
{
    setText(label);
    setAccessibleName(label);
    setToolTip(label);
    setCursor(Qt::PointingHandCursor);
    // A click on the rail leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void RailButton::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    update();
}

void RailButton::setBadgeCount(int count)
{
    if (count == m_badge)
        return;
    m_badge = count;
    update();
}

QSize RailButton::sizeHint() const
{
    // The bold font is measured whatever the state, so selecting a button does not change its
    // height. The sum is 4 px above the pill, the 32 px pill, a 4 px gap, the label and 4 px
    // below: 44 px plus the label, rounded up so that the text is not cut.
    const double label = QFontMetricsF(labelFont(true)).height();
    return {kWidth, int(std::ceil(4 + kPill.height() + 4 + label + 4))};
}

void RailButton::paintEvent(QPaintEvent*)
{
    const ColorScheme& s = currentTheme().scheme;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);

    // The press and hover wash, the button's ripple.
    if (isDown() || m_hovered) {
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(s.onSurface, isDown() ? 0.12 : 0.06));
        p.drawRoundedRect(QRectF(rect()).adjusted(6, 0, -6, 0), 12, 12);
    }

    const QRectF pill(QPointF((width() - kPill.width()) / 2, 4), kPill);
    if (m_selected) {
        p.setPen(Qt::NoPen);
        p.setBrush(s.secondaryContainer);
        p.drawRoundedRect(pill, 16, 16);
    }
    const QRectF iconBox(pill.center() - QPointF(kRailIcon / 2, kRailIcon / 2), QSizeF(kRailIcon, kRailIcon));
    NavIcons::paint(p, m_icon, m_selected, iconBox, m_selected ? s.onSecondaryContainer : s.onSurfaceVariant);
    paintNavBadge(p, iconBox, m_badge);

    const QFont font = labelFont(m_selected);
    p.setFont(font);
    p.setPen(m_selected ? s.onSurface : s.onSurfaceVariant);
    const QRectF labelBox(0, pill.bottom() + 4, width(), QFontMetricsF(font).height());
    p.drawText(labelBox, Qt::AlignHCenter | Qt::AlignTop,
               QFontMetricsF(font).elidedText(text(), Qt::ElideRight, width() - 8));
}

void RailButton::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void RailButton::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

GroupedRail::GroupedRail(QWidget* parent) : QWidget(parent)
{
    setFixedWidth(RailButton::kWidth);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    m_column = new QWidget;
    m_columnLayout = new QVBoxLayout(m_column);
    m_columnLayout->setContentsMargins(0, 0, 0, 0);
    m_columnLayout->setSpacing(0);
    scroll->setWidget(m_column);
    m_column->setAutoFillBackground(false); // setWidget turned it on
    outer->addWidget(scroll, 1);

    m_settings = new RailButton(NavIcon::settings, QStringLiteral("设置"), this);
    connect(m_settings, &QAbstractButton::clicked, this, &GroupedRail::settingsChosen);
    outer->addWidget(m_settings, 0, Qt::AlignHCenter);
    outer->addSpacing(12);

    connect(&ThemeController::instance(), &ThemeController::changed, this, qOverload<>(&QWidget::update));
}

void GroupedRail::setGroups(const QList<QList<int>>& groups)
{
    // m_inspiration is made by rebuild, so while it is null the column has not been built and even
    // groups equal to the stored ones must go through.
    if (groups == m_groups && m_inspiration)
        return;
    m_groups = groups;
    rebuild();
}

void GroupedRail::rebuild()
{
    // Deleting a layout item leaves its widget alone, so both need removing; spacers and stretches
    // have no widget. deleteLater keeps a button alive if the rebuild was set off from its own
    // signal.
    while (QLayoutItem* item = m_columnLayout->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    // These pointers would dangle once the event loop deletes the buttons.
    m_tabButtons.clear();

    m_columnLayout->addSpacing(12);
    for (qsizetype g = 0; g < m_groups.size(); ++g) {
        if (g > 0) {
            m_columnLayout->addSpacing(10);
            auto* line = new ShellDivider(Qt::Horizontal, m_column);
            line->setFixedSize(32, 1);
            m_columnLayout->addWidget(line, 0, Qt::AlignHCenter);
            m_columnLayout->addSpacing(10);
        }
        for (int tab : m_groups[g]) {
            if (tab < 0 || tab >= shellTabs().size())
                continue;
            const ShellTab& info = shellTabs()[tab];
            auto* button = new RailButton(info.icon, info.label, m_column);
            // New buttons start from the stored tab and badge, so a rebuild keeps what
            // setCurrentTab and setBadgeCount last set.
            button->setSelected(tab == m_current);
            button->setBadgeCount(tab == 5 ? m_badge : 0);
            connect(button, &QAbstractButton::clicked, this, [this, tab] { emit tabChosen(tab); });
            m_columnLayout->addWidget(button, 0, Qt::AlignHCenter);
            m_tabButtons.append({tab, button});
        }
    }
    m_inspiration = new RailButton(NavIcon::lightBulb, QStringLiteral("灵感"), m_column);
    connect(m_inspiration, &QAbstractButton::clicked, this, &GroupedRail::inspirationChosen);
    m_columnLayout->addWidget(m_inspiration, 0, Qt::AlignHCenter);
    m_columnLayout->addSpacing(8);
    m_columnLayout->addStretch(1);
}

void GroupedRail::setCurrentTab(int tab)
{
    m_current = tab;
    for (const auto& [index, button] : m_tabButtons)
        button->setSelected(index == tab);
}

void GroupedRail::setBadgeCount(int count)
{
    m_badge = count;
    // There is no button to update while tab 5 is not in the groups; m_badge keeps the count for
    // the rebuild that brings it back.
    if (RailButton* button = buttonFor(5))
        button->setBadgeCount(count);
}

RailButton* GroupedRail::buttonFor(int tab) const
{
    for (const auto& [index, button] : m_tabButtons) {
        if (index == tab)
            return button;
    }
    return nullptr;
}

void GroupedRail::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), currentTheme().controls.navBarBackground);
}

BottomNavBar::BottomNavBar(QWidget* parent) : QWidget(parent)
{
    installBottomNavAccessibility();
    setAccessibleName(QStringLiteral("底部导航"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    // Reached with Tab like any control; the arrow keys move between the entries, Enter or Space opens one.
    setFocusPolicy(Qt::TabFocus);
    connect(&ThemeController::instance(), &ThemeController::changed, this, [this] {
        // sizeHint reads the bar height from the theme, so a theme change can alter the layout
        // too.
        updateGeometry();
        update();
    });
}

void BottomNavBar::setDestinations(const QList<int>& tabs)
{
    if (tabs == m_tabs)
        return;
    m_tabs = tabs;
    update();
}

void BottomNavBar::setSelectedTab(int tab)
{
    if (tab == m_selected)
        return;
    m_selected = tab;
    update();
}

void BottomNavBar::setBadgeCount(int count)
{
    if (count == m_badge)
        return;
    m_badge = count;
    update();
}

QSize BottomNavBar::sizeHint() const
{
    return {360, int(currentTheme().controls.navBarHeight)};
}

QRect BottomNavBar::entryRect(int tab) const
{
    const qsizetype i = m_tabs.indexOf(tab);
    if (i < 0 || m_tabs.isEmpty())
        return {};
    // The width is split as a fraction and each rectangle grows to whole pixels: at 361 px with 5
    // tabs each is 72.2 wide, so the first covers pixels 0 to 72 and the second starts at 72.
    // entryAt gives the shared pixel to the left one.
    const double w = double(width()) / m_tabs.size();
    return QRectF(i * w, 0, w, height()).toAlignedRect();
}

int BottomNavBar::entryAt(QPoint pos) const
{
    for (int tab : m_tabs) {
        if (entryRect(tab).contains(pos))
            return tab;
    }
    return -1;
}

void BottomNavBar::paintEvent(QPaintEvent*)
{
    const AppThemeData& theme = currentTheme();
    const ColorScheme& s = theme.scheme;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), theme.controls.navBarBackground);
    p.fillRect(QRectF(0, 0, width(), 1), s.outlineVariant);

    // Pill, gap and label are centred as one block, measured with the bold label so that entries
    // of either weight share one top. With a bar 64 px high and a label of 16 px, top is 6.
    const double top = (height() - (32 + 4 + QFontMetricsF(labelFont(true)).height())) / 2;
    for (int tab : m_tabs) {
        const ShellTab& info = shellTabs()[tab];
        const QRectF entry = entryRect(tab);
        const bool selected = tab == m_selected;
        const QRectF pill(QPointF(entry.center().x() - 32, top), QSizeF(64, 32));
        if (selected) {
            p.setPen(Qt::NoPen);
            p.setBrush(theme.controls.navIndicator);
            p.drawRoundedRect(pill, 16, 16);
        } else if (tab == m_pressed) {
            p.setPen(Qt::NoPen);
            p.setBrush(withAlpha(s.onSurface, 0.08));
            p.drawRoundedRect(pill, 16, 16);
        }
        // The focus ring follows the arrow keys; before the first arrow press m_focusTab is -1 and
        // the ring sits on the selected tab.
        if (hasFocus() && tab == (m_focusTab >= 0 ? m_focusTab : m_selected)) {
            p.setPen(QPen(s.primary, 2));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(pill.adjusted(-2, -2, 2, 2), 18, 18);
        }
        const QRectF iconBox(pill.center() - QPointF(12, 12), QSizeF(24, 24));
        NavIcons::paint(p, info.icon, selected, iconBox, selected ? s.onPrimaryContainer : s.onSurfaceVariant);
        if (tab == 5)
            paintNavBadge(p, iconBox, m_badge);
        const QFont font = labelFont(selected);
        p.setFont(font);
        p.setPen(selected ? s.onSurface : s.onSurfaceVariant);
        p.drawText(QRectF(entry.left(), pill.bottom() + 4, entry.width(), QFontMetricsF(font).height()),
                   Qt::AlignHCenter | Qt::AlignTop, info.label);
    }
}

void BottomNavBar::choose(int tab)
{
    // Keys and accessible presses come through here; a tab the bar does not show is dropped
    // without a signal.
    if (m_tabs.contains(tab))
        emit tabChosen(tab);
}

void BottomNavBar::keyPressEvent(QKeyEvent* event)
{
    if (m_tabs.isEmpty())
        return QWidget::keyPressEvent(event);
    qsizetype at = m_tabs.indexOf(m_focusTab >= 0 ? m_focusTab : m_selected);
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
        // Wraps at both ends: with 5 tabs, Left from index 0 gives (0 + 4) % 5 = 4 and Right from
        // 4 gives 0. Adding size - 1 avoids the negative remainder that -1 could give. If the
        // marked tab is not in the bar, at is -1 and the first entry is taken.
        at = at < 0 ? 0 : (at + (event->key() == Qt::Key_Right ? 1 : m_tabs.size() - 1)) % m_tabs.size();
        // Moves only the mark; the tab opens on Enter or Space.
        m_focusTab = m_tabs.at(at);
        update();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (at >= 0)
            choose(m_tabs.at(at));
        return;
    default:
        return QWidget::keyPressEvent(event);
    }
}

void BottomNavBar::focusOutEvent(QFocusEvent* event)
{
    // The next visit by Tab starts from the selected entry again.
    m_focusTab = -1;
    update();
    QWidget::focusOutEvent(event);
}

void BottomNavBar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_pressed = entryAt(event->position().toPoint());
    update();
}

void BottomNavBar::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    // Reads and clears in one step, so the pressed look goes away even if the release lands
    // elsewhere. The tab is emitted only if press and release hit the same entry; the test for >=
    // 0 rules out -1, a press on no entry, which entryAt could return again.
    const int pressed = std::exchange(m_pressed, -1);
    update();
    if (pressed >= 0 && pressed == entryAt(event->position().toPoint()))
        emit tabChosen(pressed);
}

ShellDivider::ShellDivider(Qt::Orientation orientation, QWidget* parent) : QWidget(parent)
{
    // Fixes just the thin side and leaves the length to the layout; GroupedRail fixes both for its
    // short line.
    if (orientation == Qt::Vertical)
        setFixedWidth(1);
    else
        setFixedHeight(1);
    connect(&ThemeController::instance(), &ThemeController::changed, this, qOverload<>(&QWidget::update));
}

void ShellDivider::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), currentTheme().scheme.outlineVariant);
}
