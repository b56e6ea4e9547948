/*
 * Builds the page as a title bar, a scrolling body and an empty strip at the foot, with the record
 * button floating over them outside the layouts. One box layout holds the wishes and the days and
 * only changes direction: a resize of the body comes through the event filter to applyWidth, which
 * picks the form. A theme change runs restyle, which also places the button anew. Without a state
 * the constructor ends after the title bar and leaves the other child pointers null, so the
 * methods that run later test them first.
 */
#include "moments_screen.h"

#include "kit/icons/item_icons.h"
#include "kit/paint/skin_background.h"
#include "moments/special_day_editor.h"
#include "moments_days_column.h"
#include "moments_life_card.h"
#include "plans/wishes_section.h"
#include "shell/tab_title_bar.h"
#include "state/app_state.h"
#include "theme/theme_controller.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

MomentsScreen::MomentsScreen(AppState* state, TimerSource* timers, QWidget* parent) : QWidget(parent), m_state(state)
{
    setObjectName(QStringLiteral("moments"));
    setAccessibleName(QStringLiteral("时光"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget;
    outer->addWidget(new SkinBackground(PageFlavor::moments, content, this));
    auto* page = new QVBoxLayout(content);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    m_bar = new TabTitleBar(QStringLiteral("时光"), content);
    page->addWidget(m_bar);
    if (!state) {
        page->addStretch(1);
        return;
    }

    m_scroll = new QScrollArea(content);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_list = new QWidget;
    m_list->setObjectName(QStringLiteral("momentsBody"));
    auto* column = new QVBoxLayout(m_list);
    // Room at the foot for the floating button.
    column->setContentsMargins(kSidePadding, 4, kSidePadding, 96);
    column->setSpacing(20);
    m_lifeCard = new LifeHeroCard(*state, timers, m_list);
    column->addWidget(m_lifeCard);
    m_columns = new QBoxLayout(QBoxLayout::TopToBottom);
    m_wishes = _wishesSection();
    m_days = new MomentsDaysColumn(*state, m_list);
    // The order of these two calls fixes the layout indexes: applyWidth sets the stretch of the
    // wishes as item 0 and of the days as item 1.
    m_columns->addWidget(m_wishes);
    m_columns->addWidget(m_days);
    column->addLayout(m_columns);
    m_footnote = new QLabel(QStringLiteral("生命值、愿望与日子都仅自己可见"), m_list);
    m_footnote->setObjectName(QStringLiteral("momentsFootnote"));
    m_footnote->setAlignment(Qt::AlignHCenter);
    column->addWidget(m_footnote);
    column->addStretch(1);
    m_scroll->setWidget(m_list);
    // setWidget turned it on: a filled body counts as opaque, so the fade's frames leave the tab it left
    // beneath the page's own background.
    m_list->setAutoFillBackground(false);
    // The body is watched rather than the page, because its width also changes when the vertical
    // scroll bar comes or goes while the page keeps its size.
    m_list->installEventFilter(this);
    page->addWidget(m_scroll, 1);
    // The strip at the foot where the floating button stands: the list ends above it, so nothing of it
    // passes under the button.
    m_fabLane = new QWidget(content);
    page->addWidget(m_fabLane);

    // A child of the page itself and in no layout, so it stays put while the list scrolls;
    // placeFab gives it its geometry.
    m_fab = new QPushButton(QStringLiteral("记录日子"), this);
    m_fab->setObjectName(QStringLiteral("recordDay"));
    m_fab->setCursor(Qt::PointingHandCursor);
    m_fab->setIconSize(QSize(18, 18));
    connect(m_fab, &QPushButton::clicked, this, &MomentsScreen::_recordDay);
    connect(&ThemeController::instance(), &ThemeController::changed, this, &MomentsScreen::restyle);
    restyle();
    // Forced, since m_wide starts as false: a narrow body would look unchanged and never get the
    // spacing of the narrow form.
    applyWidth(true);
}

// The wishes column.
QWidget* MomentsScreen::_wishesSection()
{
    auto* section = new WishesSection(*m_state, m_list);
    section->setObjectName(QStringLiteral("momentsWishes"));
    return section;
}

int MomentsScreen::bodyWidth() const
{
    // The side margins do not count: a body widget of 732 px gives 700 and is just wide, one of
    // 731 px gives 699 and is narrow.
    return m_list ? m_list->width() - 2 * kSidePadding : 0;
}

void MomentsScreen::applyWidth(bool force)
{
    if (!m_columns)
        return;
    const bool wide = bodyWidth() >= kWideFrom;
    // Most resizes stay on one side of the limit, so the layout is touched only when the form
    // changes.
    if (wide == m_wide && !force)
        return;
    m_wide = wide;
    if (wide) {
        // Wishes 2 parts, days 3 parts, 16 px apart, tops aligned.
        m_columns->setDirection(QBoxLayout::LeftToRight);
        m_columns->setSpacing(16);
        // Of 700 px, 684 remain after the gap, which makes about 274 for the wishes and 410 for
        // the days if their minimum widths allow it.
        m_columns->setStretch(0, 2);
        m_columns->setStretch(1, 3);
        m_columns->setAlignment(m_wishes, Qt::AlignTop);
        m_columns->setAlignment(m_days, Qt::AlignTop);
    } else {
        m_columns->setDirection(QBoxLayout::TopToBottom);
        m_columns->setSpacing(20);
        // The stretches must go back to 0: in a vertical layout they would share out height
        // instead of width.
        m_columns->setStretch(0, 0);
        m_columns->setStretch(1, 0);
        // An empty alignment undoes AlignTop, so each section fills its cell again.
        m_columns->setAlignment(m_wishes, {});
        m_columns->setAlignment(m_days, {});
    }
}

void MomentsScreen::_recordDay()
{
    // The state is held by a guarded pointer, so a click after its end does nothing.
    if (m_state)
        (void)showSpecialDayEditor(this, *m_state, std::nullopt, m_days ? m_days->filter() : std::nullopt);
}

bool MomentsScreen::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_list && event->type() == QEvent::Resize)
        applyWidth();
    // The event is only observed, never consumed, so the body still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

void MomentsScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeFab();
}

void MomentsScreen::placeFab()
{
    if (!m_fab)
        return;
    const QSize size = m_fab->sizeHint();
    // With a page of 400 x 800 and a button of 120 x 48 the corner lies at 260, 728. The strip is
    // then 80 high: the button, the 24 below it and 8 of air above.
    m_fab->setGeometry(width() - size.width() - 20, height() - size.height() - 24, size.width(), size.height());
    m_fab->raise();
    if (m_fabLane)
        m_fabLane->setFixedHeight(size.height() + 32);
}

void MomentsScreen::restyle()
{
    const AppThemeData& theme = currentTheme();
    if (m_footnote) {
        m_footnote->setFont(theme.text.bodySmall.font());
        m_footnote->setStyleSheet(QStringLiteral("color: %1;").arg(theme.scheme.outline.name()));
    }
    if (!m_fab)
        return;
    m_fab->setIcon(ItemIcons::icon(ItemIcon::add, theme.scheme.onPrimaryContainer));
    m_fab->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border-radius: %3px; padding: 14px 20px; }")
            .arg(theme.scheme.primaryContainer.name(), theme.scheme.onPrimaryContainer.name())
            .arg(theme.controls.fabStadium ? 24 : int(theme.controls.fabRadius)));
    // The padding in the style sheet and the icon count in the size hint, so the button is placed
    // only after both are set.
    placeFab();
}
