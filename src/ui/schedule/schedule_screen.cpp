/*
 * Keeps a calendar, the rows of one selected day and the items without a date in step with the
 * central item state. The calendar card, the pick banner and the two lists exist once and move
 * between a wide and a narrow body, so the code that fills them need not know which body is
 * showing. A change of items or theme ends in rebuild(), which makes a new day index and refills
 * both lists, taking old rows again where they still match. Rows are made in batches: a first
 * screenful, then more as the reader scrolls. Calendar height depends on body, banner and row
 * count, so a change to one of these has to reach fitCalendar().
 */
#include "schedule_screen.h"

#include "items/item_detail_controller.h"
#include "kit/controls/empty_state.h"
#include "kit/icons/calendar_icons.h"
#include "kit/pages/grow_as_read.h"
#include "kit/pages/rebuild_when_shown.h"
#include "kit/paint/skin_background.h"
#include "schedule_pick_banner.h"
#include "shell/inspiration_entry_button.h"
#include "shell/settings_nav_button.h"
#include "state/app_state.h"
#include "state/calendar_day_index.h"
#include "state/capture_list.h"
#include "theme/card_painter.h"
#include "theme/theme_controller.h"
#include "utils/clock.h"
#include "utils/logical_day.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

// The card the calendar sits in; while an item is picked it carries a 2 px border in the primary colour.
class ScheduleCalendarCard final : public QFrame {
public:
    explicit ScheduleCalendarCard(QWidget* parent) : QFrame(parent)
    {
        // The shadow margin is rounded up and 2 px are added for the border, so the calendar never
        // covers either: a margin of 7.2 gives 8, and the content starts 10 px in.
        const int m = int(std::ceil(shadowMargin(currentTheme().card)));
        setContentsMargins(m + 2, m + 2, m + 2, m + 2);
    }

    bool bordered() const { return m_bordered; }
    void setBordered(bool bordered)
    {
        // Callers set the border on each refresh, so an unchanged value must not cost a repaint.
        if (bordered == m_bordered)
            return;
        m_bordered = bordered;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const AppThemeData& theme = currentTheme();
        const CardStyle& card = theme.card;
        const double m = shadowMargin(card);
        QPainter p(this);
        // A hard shadow takes its room at the right and bottom only, so the box starts in the top
        // left corner; a soft one needs the margin on all four sides.
        const QRectF box =
            card.hardShadow ? QRectF(rect()).adjusted(0, 0, -m, -m) : QRectF(rect()).adjusted(m, m, -m, -m);
        paintCard(p, box, card);
        if (m_bordered) {
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(theme.scheme.primary, 2));
            p.setBrush(Qt::NoBrush);
            // A 2 px pen is centred on its path: moved in by 1 px, the stroke's outer edge falls
            // on the box's own edge instead of over the shadow.
            p.drawRoundedRect(box.adjusted(1, 1, -1, -1), card.radius, card.radius);
        }
    }

private:
    bool m_bordered = false;
};

namespace {

const QLocale& chinese()
{
    // Fixed to Chinese, so weekday names do not follow the system's language.
    static const QLocale locale(QLocale::Chinese, QLocale::China);
    return locale;
}

QDate calendarToday()
{
    // The plain local date of the app's clock. The checks for a stale build use
    // LogicalDay::today() instead, so the two should not be swapped for each other.
    return clockNow().toLocal().date();
}

// A heading row of a list: an icon and a text in one colour.
QWidget* headingRow(CalendarIcon icon, QLabel** label, bool error, QWidget* parent)
{
    // The text label goes back through the out parameter because the caller sets the text, and the
    // headings' getters read it later; box owns the label.
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(6);
    auto* glyph = new QLabel(box);
    const AppThemeData& theme = currentTheme();
    const QColor color = error ? theme.scheme.error : theme.scheme.onSurfaceVariant;
    glyph->setPixmap(CalendarIcons::icon(icon, color).pixmap(18, 18));
    row->addWidget(glyph);
    *label = new QLabel(box);
    (*label)->setFont(theme.text.labelLarge.font());
    (*label)->setStyleSheet(QStringLiteral("color: %1;").arg(color.name(QColor::HexArgb)));
    row->addWidget(*label, 1);
    return box;
}

// Shown at once: left to Qt's deferred showing, the next layout pass would skip it and shrink the list.
void addShown(QVBoxLayout* layout, QWidget* widget)
{
    layout->addWidget(widget);
    widget->show();
}

// Each widget is hidden at once, since deleteLater() takes effect only back in the event loop and
// it would stay painted until then. It is not deleted directly because a rebuild can start from a
// signal of one of these very rows, such as doneToggled. Spacers have no widget, and deleting a
// layout item leaves its widget alive.
void clearLayout(QVBoxLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
}

QScrollArea* makeScroll(QWidget* parent, QVBoxLayout** holder)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    // Has no parent yet: setWidget() below gives it to the scroll area, which then owns it.
    auto* inner = new QWidget();
    inner->setAutoFillBackground(false);
    *holder = new QVBoxLayout(inner);
    (*holder)->setContentsMargins(16, 8, 16, 0);
    (*holder)->setSpacing(0);
    scroll->setWidget(inner);
    // setWidget turns the background on; the page's skin shows through.
    inner->setAutoFillBackground(false);
    return scroll;
}

} // namespace

RequestCounter& ScheduleScreen::quickAddRequests()
{
    // Made on first use and never deleted, so a request can be raised before a screen exists and
    // the counter outlives every screen.
    static auto* const counter = new RequestCounter;
    return *counter;
}

QDate ScheduleScreen::requestDay(const DateTime& when)
{
    const QDate day = when.date();
    // A screen that exists takes the day through the changed signal; otherwise the value waits
    // here until a constructor calls applyDayRequest().
    requestedDay().set(day);
    return day;
}

Observable<std::optional<QDate>>& ScheduleScreen::requestedDay()
{
    static auto* const day = new Observable<std::optional<QDate>>;
    return *day;
}

QString ScheduleScreen::dayTitle(QDate day)
{
    // M and d are not padded, so 5 March reads 3月5日 followed by the full weekday name; the Chinese
    // characters are no format letters and stand as they are.
    return chinese().toString(day, QStringLiteral("M月d日 dddd"));
}

QString ScheduleScreen::quickAddTitle(QDate day, QDate today)
{
    if (day == today)
        return QStringLiteral("添加到今天");
    return QStringLiteral("添加到 ") + dayTitle(day);
}

// m_shown is initialised from m_selected, so the class must declare m_selected before it.
ScheduleScreen::ScheduleScreen(AppState* state, QWidget* parent)
    : QWidget(parent), m_state(state), m_selected(calendarToday()), m_shown(m_selected)
{
    setObjectName(QStringLiteral("schedule"));
    m_whenShown = new RebuildWhenShown(this, [this] { rebuild(); });
    setAccessibleName(QStringLiteral("排期"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget;
    outer->addWidget(new SkinBackground(PageFlavor::schedule, content, this));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    buildAppBar(column, content);

    m_card = new ScheduleCalendarCard(content);
    auto* cardColumn = new QVBoxLayout(m_card);
    cardColumn->setSpacing(0);
    m_calendar = new CalendarView(m_card);
    m_calendar->setDropEnabled(true);
    cardColumn->addWidget(m_calendar);
    m_banner = new SchedulePickBanner(content);
    m_banner->hide();

    m_dayList = new QWidget(content);
    m_dayRows = new QVBoxLayout(m_dayList);
    m_dayRows->setContentsMargins(0, 0, 0, 0);
    m_dayRows->setSpacing(8);
    m_waitingList = new QWidget(content);
    m_waitingRows = new QVBoxLayout(m_waitingList);
    m_waitingRows->setContentsMargins(0, 0, 0, 0);
    m_waitingRows->setSpacing(8);

    // Wide: the waiting list in a column on the left, the calendar and the day on the right.
    m_wideBody = new QWidget(content);
    auto* wideRow = new QHBoxLayout(m_wideBody);
    wideRow->setContentsMargins(0, 0, 0, 0);
    wideRow->setSpacing(0);
    m_waitingScroll = makeScroll(m_wideBody, &m_waitingHolder);
    m_waitingScroll->setFixedWidth(kWaitingColumnWidth);
    // The end space and the stretch go in first; applyLayout() later inserts the list at index 0,
    // above them. The stretch keeps a short list at the top.
    m_waitingHolder->addSpacing(kListEndSpace);
    m_waitingHolder->addStretch(1);
    wideRow->addWidget(m_waitingScroll);
    auto* divider = new QFrame(m_wideBody);
    divider->setFrameShape(QFrame::VLine);
    divider->setFixedWidth(1);
    wideRow->addWidget(divider);
    m_wideRight = new QVBoxLayout();
    m_wideRight->setContentsMargins(16, 0, 16, 0);
    m_wideRight->setSpacing(8);
    m_dayScroll = makeScroll(m_wideBody, &m_dayHolder);
    m_dayHolder->setContentsMargins(0, 8, 0, 0);
    m_dayHolder->addSpacing(kListEndSpace);
    m_dayHolder->addStretch(1);
    // The card and the banner are inserted at 0 and 1 by applyLayout(), ahead of this scroll area,
    // which alone stretches.
    m_wideRight->addWidget(m_dayScroll, 1);
    // An empty strip under the list. placeFab() gives it the height the add button needs, so the
    // list ends above the button and never runs beneath it.
    m_wideLane = new QWidget(m_wideBody);
    m_wideRight->addWidget(m_wideLane);
    wideRow->addLayout(m_wideRight, 1);

    // Narrow: the calendar above one scrolling list of the day, then the waiting items (on a low window the
    // calendar heads that list).
    m_narrowBody = new QWidget(content);
    m_narrowColumn = new QVBoxLayout(m_narrowBody);
    m_narrowColumn->setContentsMargins(12, 0, 12, 0);
    m_narrowColumn->setSpacing(8);
    m_narrowFixedTop = new QWidget(m_narrowBody);
    auto* fixedTop = new QVBoxLayout(m_narrowFixedTop);
    fixedTop->setContentsMargins(0, 0, 0, 0);
    fixedTop->setSpacing(8);
    m_narrowColumn->addWidget(m_narrowFixedTop);
    m_narrowScroll = makeScroll(m_narrowBody, &m_narrowHolder);
    m_narrowHolder->setContentsMargins(4, 8, 4, 0);
    m_narrowScrolledTop = new QWidget;
    auto* scrolledTop = new QVBoxLayout(m_narrowScrolledTop);
    scrolledTop->setContentsMargins(0, 0, 0, 8);
    scrolledTop->setSpacing(8);
    m_narrowHolder->addWidget(m_narrowScrolledTop);
    m_narrowScrolledTop->hide();
    // The positions matter to applyLayout(). Here the holder has the scrolled top at 0, this gap
    // at 1, the end space at 2 and the stretch at 3. With the day list inserted at 1, the gap
    // moves to 2, and the waiting list inserted at 3 lands between the gap and the end space.
    m_narrowHolder->addSpacing(20);
    m_narrowHolder->addSpacing(kListEndSpace);
    m_narrowHolder->addStretch(1);
    m_narrowColumn->addWidget(m_narrowScroll, 1);
    m_narrowLane = new QWidget(m_narrowBody);
    m_narrowColumn->addWidget(m_narrowLane);

    column->addWidget(m_wideBody, 1);
    column->addWidget(m_narrowBody, 1);
    m_wideBody->installEventFilter(this);
    m_narrowBody->installEventFilter(this);

    m_fab = new QPushButton(QStringLiteral("添加"), this);
    m_fab->setObjectName(QStringLiteral("scheduleAdd"));
    m_fab->setCursor(Qt::PointingHandCursor);
    m_fab->setIconSize(QSize(18, 18));
    m_fab->setToolTip(QStringLiteral("给选中的日子添加事项"));
    // Queued, because a range changes in the middle of a scroll area's layout, before its bar has
    // its final place and visibility. placeFab() reads both and also changes the lane heights,
    // which would start layout work inside layout work.
    for (QScrollArea* list : {m_dayScroll, m_narrowScroll})
        connect(list->verticalScrollBar(), &QScrollBar::rangeChanged, this, &ScheduleScreen::placeFab,
                Qt::QueuedConnection);

    connect(m_fab, &QPushButton::clicked, this, &ScheduleScreen::_openQuickAdd);
    connect(m_banner, &SchedulePickBanner::cancelRequested, this, &ScheduleScreen::_cancelPick);
    connect(m_calendar, &CalendarView::dayTapped, this, &ScheduleScreen::onDayTapped);
    connect(m_calendar, &CalendarView::pageChanged, this, [this](QDate shown) {
        m_shown = shown;
        fitCalendar(); // a month of five weeks leaves more room than one of six
    });
    connect(m_calendar, &CalendarView::formatChanged, this, [this](CalendarFormat format) {
        m_format = format;
        fitCalendar();
    });
    connect(m_calendar, &CalendarView::itemDropped, this, &ScheduleScreen::onItemDropped);
    // Narrow, one list holds the day and then the waiting items.
    growAsRead(m_dayScroll, Qt::Vertical, 400, [this] { return m_wide && growDayList(); });
    growAsRead(m_waitingScroll, Qt::Vertical, 400, [this] { return m_wide && growWaitingList(); });
    // The order of the || is the order of reading: waiting rows grow only once growDayList()
    // reports that the day has no more to add.
    growAsRead(m_narrowScroll, Qt::Vertical, 400, [this] { return !m_wide && (growDayList() || growWaitingList()); });

    connect(&ItemDetailController::selectedId(), &ObservableBase::changed, this, &ScheduleScreen::_onDetailSelection);
    connect(&quickAddRequests(), &ObservableBase::changed, this, &ScheduleScreen::_openQuickAdd);
    connect(&requestedDay(), &ObservableBase::changed, this, &ScheduleScreen::applyDayRequest);
    if (m_state)
        connect(m_state, &AppState::changed, this, &ScheduleScreen::onStateChanged);
    connect(&ThemeController::instance(), &ThemeController::changed, this, &ScheduleScreen::restyle);

    // A day asked for before the tab existed is shown now.
    applyDayRequest();
    // Starts narrow, which gives the card, the banner and the lists their first layout;
    // resizeEvent() then picks the real one. Until this call fitCalendar() returns without doing
    // anything.
    applyLayout(false);
    restyle();
}

ScheduleScreen::~ScheduleScreen() = default;

// Fonts, colours and the today icon are left to restyle(), which uses the pointers set here, so
// this has to run before it.
void ScheduleScreen::buildAppBar(QVBoxLayout* column, QWidget* content)
{
    auto* bar = new QWidget(content);
    bar->setFixedHeight(64);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(20, 8, 12, 0);
    row->setSpacing(6);
    m_titleLabel = new QLabel(QStringLiteral("排期"), bar);
    m_titleLabel->setObjectName(QStringLiteral("pageTitle"));
    row->addWidget(m_titleLabel, 1);
    row->addWidget(new InspirationEntryButton(bar));
    m_today = new QToolButton(bar);
    m_today->setObjectName(QStringLiteral("backToToday"));
    m_today->setToolTip(QStringLiteral("回到今天"));
    m_today->setAccessibleName(QStringLiteral("回到今天"));
    m_today->setFixedSize(40, 40);
    m_today->setIconSize(QSize(22, 22));
    m_today->setCursor(Qt::PointingHandCursor);
    connect(m_today, &QToolButton::clicked, this, &ScheduleScreen::goToToday);
    row->addWidget(m_today);
    row->addWidget(new SettingsNavButton(bar));
    column->addWidget(bar);
}

QWidget* ScheduleScreen::calendarCard() const
{
    return m_card;
}

bool ScheduleScreen::calendarCardBordered() const
{
    return m_card->bordered();
}

void ScheduleScreen::applyLayout(bool wide)
{
    // m_wide alone cannot tell that nothing has been placed yet, so the first call always goes
    // through, even for the value m_wide already has.
    if (m_layoutApplied && wide == m_wide)
        return;
    m_layoutApplied = true;
    m_wide = wide;
    if (wide) {
        // Inserting a widget into another body's layout also takes it out of the one it was in, so
        // no removal is needed here or in the narrow branch.
        m_wideRight->insertWidget(0, m_card);
        m_wideRight->insertWidget(1, m_banner);
        m_dayHolder->insertWidget(0, m_dayList);
        m_waitingHolder->insertWidget(0, m_waitingList);
        m_narrowScrolledTop->hide();
        m_calendar->setVerticalWheelScrolls(false);
    } else {
        // After the calendar's place, at index 0.
        m_narrowHolder->insertWidget(1, m_dayList);
        // Index 3 counts on the day list having just been inserted at 1; swapped, the two calls
        // would put the lists in the wrong places.
        m_narrowHolder->insertWidget(3, m_waitingList);
        placeNarrowCalendar(m_calendarScrolls);
    }
    m_wideBody->setVisible(wide);
    m_narrowBody->setVisible(!wide);
    // Qt hides a widget that gets a new parent, so what has moved is shown again. The waiting list
    // and the banner are shown only under conditions, so placeWaitingList() and refreshPickLook()
    // decide for them.
    m_dayList->show();
    placeWaitingList();
    m_card->show();
    // Comes last because it ends in fitCalendar(), which measures the body that is now in use.
    refreshPickLook();
}

void ScheduleScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The layout is chosen before the button is placed, since placeFab() looks for the scroll bar
    // of the body that is showing.
    applyLayout(useDetailPanel(this));
    placeFab();
}

bool ScheduleScreen::eventFilter(QObject* watched, QEvent* event)
{
    // The bodies take their height after the screen's own resize: the calendar fits the one it is in.
    if ((watched == m_wideBody || watched == m_narrowBody) && event->type() == QEvent::Resize)
        fitCalendar();
    return QWidget::eventFilter(watched, event);
}

void ScheduleScreen::placeNarrowCalendar(bool scrolls)
{
    m_calendarScrolls = scrolls;
    QWidget* top = scrolls ? m_narrowScrolledTop : m_narrowFixedTop;
    auto* column = static_cast<QVBoxLayout*>(top->layout());
    // Moves the card and the banner together, so the banner stays right under the calendar in
    // either holder. The emptied holder is hidden below so that it takes no spacing.
    column->insertWidget(0, m_card);
    column->insertWidget(1, m_banner);
    m_narrowScrolledTop->setVisible(scrolls);
    m_narrowFixedTop->setVisible(!scrolls);
    // Scrolled with the list, a vertical wheel turn over the calendar moves the list.
    m_calendar->setVerticalWheelScrolls(scrolls);
}

void ScheduleScreen::fitCalendar()
{
    if (!m_layoutApplied)
        return;
    const int spacing = 8;
    const QMargins cardMargins = m_card->contentsMargins();
    const int cardFrame = cardMargins.top() + cardMargins.bottom();
    // isVisibleTo() tells whether the banner would show with the screen, so the sum also holds
    // while the screen itself is hidden.
    const int banner = m_banner->isVisibleTo(this) ? m_banner->sizeHint().height() + spacing : 0;
    // At least 1, as both row heights below are divided by it.
    const int rows = std::max(1, m_calendar->rowCount());
    // The height with rows of zero is what the calendar needs besides its rows; it is taken off
    // before the rest is shared among them.
    const int fixedPart = m_calendar->heightWithRows(0);
    const int column = (m_wide ? m_wideBody : m_narrowBody)->height();
    if (column <= 0)
        return; // not laid out yet
    const int lane = (m_wide ? m_wideLane : m_narrowLane)->height() + spacing;
    // The room the calendar may take beside the day's list.
    const int room = column - lane - banner - spacing - kLeastDayListHeight - cardFrame;
    if (!m_wide) {
        // When even the smallest rows would leave the day's list less than its least height, the
        // calendar moves into the list and scrolls with it. The banner counts in room, so picking
        // an item on a low window can cause the move and cancelling can undo it.
        const bool scrolls = room < m_calendar->heightWithRows(CalendarView::kMinRowHeight);
        if (scrolls != m_calendarScrolls)
            placeNarrowCalendar(scrolls);
        if (scrolls) {
            // The whole calendar in view at the top of the list, with the day's heading under it.
            const int viewport = column - lane - spacing - 8;
            // Here the calendar need not leave room for the list, only 40 px for the heading. With
            // a viewport of 400, no banner, a frame of 20 and a fixed part of 92, 400 - 20 - 8 -
            // 40 - 92 = 240 remains, which is 40 px for each of six rows.
            m_calendar->setRowHeight((viewport - banner - cardFrame - spacing - 40 - fixedPart) / rows);
            return;
        }
    }
    // With a room of 420 and a fixed part of 90, six weeks get 55 px each and five weeks get 66.
    m_calendar->setRowHeight((room - fixedPart) / rows);
}

void ScheduleScreen::placeFab()
{
    const QSize size = m_fab->sizeHint();
    // Left of the day list's scroll bar, which runs down to the screen's foot at its right.
    int right = width() - 20;
    for (QScrollArea* list : {m_dayScroll, m_narrowScroll}) {
        const QScrollBar* bar = list ? list->verticalScrollBar() : nullptr;
        if (bar && bar->isVisibleTo(this))
            right = std::min(right, bar->mapTo(this, QPoint(0, 0)).x() - 8);
    }
    // In a screen 400 wide, right is 380 without a scroll bar; a bar starting at x = 384 pulls it
    // to 376, and a button 100 wide then starts at 276. The bar of the body that is not showing
    // fails isVisibleTo() and has no say.
    m_fab->setGeometry(right - size.width(), height() - size.height() - 24, size.width(), size.height());
    m_fab->raise();
    // The lane reaches from the list's end (a gap above the button) to the screen's foot.
    for (QWidget* lane : {m_wideLane, m_narrowLane})
        lane->setFixedHeight(size.height() + 24);
}

void ScheduleScreen::restyle()
{
    const AppThemeData& theme = currentTheme();
    m_titleLabel->setFont(theme.text.headlineSmall.font());
    m_titleLabel->setStyleSheet(QStringLiteral("color: %1;").arg(theme.scheme.onSurface.name(QColor::HexArgb)));
    m_today->setIcon(CalendarIcons::icon(CalendarIcon::today, theme.scheme.onSurface));
    m_fab->setIcon(CalendarIcons::icon(CalendarIcon::plus, theme.scheme.onPrimaryContainer));
    m_fab->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border-radius: %3px; padding: 14px 20px; }")
            .arg(theme.scheme.primaryContainer.name(), theme.scheme.onPrimaryContainer.name())
            .arg(theme.controls.fabStadium ? 24 : int(theme.controls.fabRadius)));
    // The icon and the style sheet's font colours, radius and padding are set by now, so the size
    // hint that places the button and sizes the lanes is the current one.
    placeFab();
    // Headings and rows take their colours when built: none is kept across a theme.
    ++m_themeGeneration;
    rebuild();
}

void ScheduleScreen::applyDayRequest()
{
    const std::optional<QDate> day = requestedDay().value();
    if (!day)
        return;
    // Cleared before the day is shown, so one request is served once and the same day can be asked
    // for again. Should this raise the signal anew, the nested call finds no day and returns.
    requestedDay().set(std::nullopt);
    if (m_picked)
        _cancelPick();
    showDay(*day, *day);
}

void ScheduleScreen::showDay(QDate selected, QDate shown)
{
    const bool changed = selected != m_selected;
    m_selected = selected;
    m_shown = shown;
    m_calendar->setSelectedDay(selected);
    m_calendar->setShownDay(shown);
    // Read back, because the calendar has the last word on which day it shows.
    m_shown = m_calendar->shownDay();
    // The waiting items do not depend on the day, so only the day's list is built again, and only
    // for a new selection.
    if (changed)
        rebuildDayList();
}

void ScheduleScreen::goToToday()
{
    const QDate today = calendarToday();
    showDay(today, today);
}

std::optional<Item> ScheduleScreen::pickedItem() const
{
    if (!m_picked || !m_state)
        return std::nullopt;
    std::optional<Item> item = m_state->itemById(*m_picked);
    // An item that was deleted or finished counts as not picked even while m_picked still holds
    // its id. The banner, the border and the rows ask here, so they drop the pick without waiting
    // for the id to be cleared.
    if (!item || item->status == ItemStatus::done)
        return std::nullopt;
    return item;
}

void ScheduleScreen::onStateChanged()
{
    // State changes that leave the items alone are skipped. The logical day is part of the pair
    // because rows look different on a new day even when no item has changed.
    if (m_state && m_builtFrom == std::pair(m_state->itemsRevision(), LogicalDay::today()))
        return;
    rebuild();
}

void ScheduleScreen::showEvent(QShowEvent* event)
{
    if (m_released && !takeViewsBack())
        rebuild();
    QWidget::showEvent(event);
}

void ScheduleScreen::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // The day index and the lists are views sharing the central state's item list: held while nobody sees
    // them, they would make its next change copy every item. The rows stay; the views are taken back on the
    // next showing, or built again if the items or the day changed meanwhile. The calendar keeps the index:
    // hidden with the screen, it paints nothing, and its picture of the markers stays good for the return.
    if (m_index)
        m_index->letGo();
    m_dayScheduled.letGo();
    m_dayDeadlines.letGo();
    m_waitingItems.letGo();
    m_released = true;
}

bool ScheduleScreen::takeViewsBack()
{
    // Without an index nothing has been built yet, so there is nothing to take back.
    if (!m_state || !m_index || m_builtFrom != std::pair(m_state->itemsRevision(), LogicalDay::today()))
        return false;
    const QList<Item>& list = m_state->itemSource();
    bool taken = m_index->takeBack(list);
    // takeBack() stands to the left of &&, so each view is asked even after one has failed. A
    // failure leaves m_released set, and showEvent() rebuilds.
    for (ItemView* view : {&m_dayScheduled, &m_dayDeadlines, &m_waitingItems})
        taken = view->takeBack(list) && taken;
    if (!taken)
        return false;
    m_released = false;
    // Read while the lists were let go, the narrow layout may have shown the waiting list too early.
    placeWaitingList();
    return true;
}

void ScheduleScreen::rebuild()
{
    if (m_dragging) {
        // The dragged row was handed to startDrag() as a pointer and a rebuild could delete it, so
        // the wish is only noted here.
        m_rebuildPending = true;
        return;
    }
    m_rebuildPending = false;
    // A tab not shown catches up on its next showing: an edit elsewhere need not index every item for it.
    if (!m_whenShown->now())
        return;
    m_released = false;
    // Recorded only once the rebuild really runs. A call that returned above leaves the old pair
    // in place, so later checks still see that the lists are out of date.
    if (m_state)
        m_builtFrom = std::pair(m_state->itemsRevision(), LogicalDay::today());
    m_index = std::make_unique<CalendarDayIndex>(m_state ? m_state->items() : ItemView());
    // m_index owns the index and the calendar gets a plain pointer, so each new index has to be
    // handed over again.
    m_calendar->setDayIndex(m_index.get());
    rebuildDayList();
    rebuildWaitingList();
    refreshPickLook();
}

void ScheduleScreen::refreshPickLook()
{
    const std::optional<Item> picked = pickedItem();
    if (picked)
        m_banner->setItem(picked->title, picked->scheduledAt.has_value());
    m_banner->setVisible(picked.has_value());
    m_card->setBordered(picked.has_value());
    // Runs after the banner's visibility is set, since the banner takes its height from the
    // calendar's room.
    fitCalendar();
}

namespace {

QString spareKeyScheduleScreen(ScheduleRow::Kind kind, const QString& id)
{
    // The kind is part of the key because one item can have both a scheduled and a deadline row on
    // the same day: id a7 gives 0|a7 and 1|a7.
    return QString::number(int(kind)) + u'|' + id;
}

} // namespace

// Empties a list but first sets aside the rows that would look the same if made again; makeRow()
// takes them from m_spareRows. The caller must end with dropSpareRows(), because rows set aside
// remain visible children of the list widget outside its layout.
void ScheduleScreen::clearRows(QVBoxLayout* rows, RowsLook& look)
{
    const RowsLook now{m_themeGeneration, LogicalDay::today(), clockNow()};
    // Within a day, what the clock makes of a row changes only where a deadline passes (it turns red).
    if (look.theme == now.theme && look.day == now.day) {
        // Backwards, so that taking an item out does not shift the ones still to be visited.
        for (int i = rows->count() - 1; i >= 0; --i) {
            auto* row = qobject_cast<ScheduleRow*>(rows->itemAt(i)->widget());
            if (!row || deadlinePassedBetween(row->item(), look.at, now.at))
                continue;
            // Deletes the layout item only; the row itself lives on in m_spareRows.
            delete rows->takeAt(i);
            m_spareRows.insert(spareKeyScheduleScreen(row->kind(), row->item().id), row);
        }
    }
    // The next check starts from this moment. A row kept over several rebuilds has thus been
    // checked for each stretch of time in turn, with no gap in which its deadline could pass
    // unnoticed.
    look = now;
    clearLayout(rows);
}

void ScheduleScreen::dropSpareRows()
{
    for (ScheduleRow* row : std::as_const(m_spareRows)) {
        row->hide();
        row->deleteLater();
    }
    m_spareRows.clear();
}

ScheduleRow* ScheduleScreen::makeRow(ScheduleRow::Kind kind, const Item& item)
{
    const std::optional<Item> picked = pickedItem();
    const bool isPicked = picked && picked->id == item.id;
    const auto spare = m_spareRows.constFind(spareKeyScheduleScreen(kind, item.id));
    if (spare != m_spareRows.cend()) {
        ScheduleRow* kept = *spare;
        m_spareRows.erase(spare);
        // A row fixes its look and its actions when made, so it is taken again only for the same
        // item in the same pick state; otherwise it is discarded and a new one made.
        if (kept->isPicked() == isPicked && sameItem(kept->item(), item))
            return kept;
        kept->hide();
        kept->deleteLater();
    }
    ++m_rowsMade;
    // Made in its column: a row moved there afterwards is styled a second time.
    QWidget* column = kind == ScheduleRow::Kind::waiting ? m_waitingList : m_dayList;
    auto* row = new ScheduleRow(kind, item, isPicked, actionsFor(kind, item), column);
    // The lambdas hold a copy of the item as it was when the row was made. That stays right for a
    // reused row, because reuse requires an equal item.
    connect(row, &ScheduleRow::tapped, this, [this, item] { onRowTapped(item); });
    if (kind == ScheduleRow::Kind::scheduled) {
        connect(row, &ScheduleRow::doneToggled, this, [this, id = item.id] {
            if (m_state)
                (void)m_state->toggleDone(id);
        });
        connect(row, &ScheduleRow::clearRequested, this, [this, item] { (void)_clearSchedule(item); });
    }
    if (kind == ScheduleRow::Kind::waiting) {
        // The plain row pointer is valid here: the row is the sender, so the connection ends with
        // it.
        connect(row, &ScheduleRow::dragRequested, this, [this, row](QPoint grabbedAt) { startDrag(row, grabbedAt); });
    }
    return row;
}

int ScheduleScreen::firstBatch(int batch) const
{
    // Measures the window, as the screen may not have its own height yet. If kMinRowHeight were
    // 50, an 800 px window would give 16 + 1 = 17 rows, or batch if that is smaller; batch must be
    // at least 1.
    return std::clamp(window()->height() / kMinRowHeight + 1, 1, batch);
}

void ScheduleScreen::rebuildDayList()
{
    // The same day keeps as many rows as were shown, so the reader keeps their place.
    const int first = firstBatch(kDayBatch);
    // With 45 rows shown and a first batch of 12, the same day is refilled with 45 and another day
    // starts with 12.
    const int keep = m_dayListDay == m_selected ? std::max(first, m_dayShown) : first;
    // Rows of another day are never taken again.
    if (m_dayListDay != m_selected)
        m_dayLook = {};
    clearRows(m_dayRows, m_dayLook);
    // clearRows() has marked the old widgets for deletion, so the pointers to them must go too.
    // The deadline heading stays null until appendDayRows() reaches the deadlines.
    m_dayEmpty = nullptr;
    m_deadlineHeading = nullptr;
    m_dayHeading = new QLabel(dayTitle(m_selected) + QStringLiteral(" 的安排"), m_dayList);
    m_dayHeading->setObjectName(QStringLiteral("dayHeading"));
    m_dayHeading->setFont(currentTheme().text.titleMedium.font());
    m_dayHeading->setContentsMargins(4, 4, 4, 0);
    addShown(m_dayRows, m_dayHeading);

    m_dayListDay = m_selected;
    m_dayScheduled = m_state ? m_state->scheduledOn(m_selected) : ItemView();
    m_dayDeadlines = m_state ? m_state->deadlinesOn(m_selected) : ItemView();
    m_dayShown = 0;
    // Looks at the scheduled items only: a day that has nothing but deadlines shows this
    // placeholder with the deadlines below it.
    if (m_dayScheduled.isEmpty()) {
        EmptyStateContent empty;
        empty.brandProgress = 0;
        empty.title = QStringLiteral("这天还空着");
        empty.compact = true;
        empty.actionLabel = QStringLiteral("给这天添加一件事");
        empty.onAction = [this] { _openQuickAdd(); };
        m_dayEmpty = new EmptyState(empty, m_dayList);
        addShown(m_dayRows, m_dayEmpty);
    }
    appendDayRows(keep);
    dropSpareRows();
}

// The scheduled rows, then the deadlines under their heading (which counts them all) once those are reached.
void ScheduleScreen::appendDayRows(int count)
{
    // One running index covers both lists. With 3 scheduled items and 2 deadlines, 0 to 2 are
    // scheduled rows, 3 adds the heading and the first deadline, and 4 is the second. As
    // m_dayShown only moves forward between rebuilds, the heading is added once.
    const int scheduled = int(m_dayScheduled.size());
    const int end = std::min(scheduled + int(m_dayDeadlines.size()), m_dayShown + count);
    for (int i = m_dayShown; i < end; ++i) {
        if (i < scheduled) {
            addShown(m_dayRows, makeRow(ScheduleRow::Kind::scheduled, m_dayScheduled.at(i)));
            continue;
        }
        if (i == scheduled) {
            // The layout puts its own spacing of 8 between the row and the heading, so a spacer of
            // 8 makes the gap 16.
            m_dayRows->addSpacing(16 - m_dayRows->spacing());
            addShown(m_dayRows, headingRow(CalendarIcon::flagOutline, &m_deadlineHeading, true, m_dayList));
            m_deadlineHeading->setText(QStringLiteral("截止 ") + QString::number(m_dayDeadlines.size()));
        }
        addShown(m_dayRows, makeRow(ScheduleRow::Kind::deadline, m_dayDeadlines.at(i - scheduled)));
    }
    m_dayShown = end;
    // Needs the new m_dayShown, which tells whether the whole day has been made.
    placeWaitingList();
}

bool ScheduleScreen::growDayList()
{
    if (m_dayShown >= m_dayScheduled.size() + m_dayDeadlines.size())
        return false;
    appendDayRows(kDayBatch);
    return true;
}

// Narrow, the waiting items follow the day's list once all of it is made.
void ScheduleScreen::placeWaitingList()
{
    // With 30 rows in the day and 20 made, a narrow screen still hides the waiting list; a day
    // without rows shows it at once, as 0 >= 0.
    m_waitingList->setVisible(m_wide || m_dayShown >= m_dayScheduled.size() + m_dayDeadlines.size());
}

void ScheduleScreen::rebuildWaitingList()
{
    // As many rows as were shown, so the reader keeps their place.
    const int keep = std::max(firstBatch(kWaitingBatch), m_waitingShown);
    clearRows(m_waitingRows, m_waitingLook);
    m_waitingEmpty = nullptr;
    m_waitingItems = m_state ? m_state->unscheduledItems() : ItemView();
    m_waitingShown = 0;
    addShown(m_waitingRows, headingRow(CalendarIcon::pendingActions, &m_waitingHeading, false, m_waitingList));
    // Counts all waiting items, not just the rows made so far.
    m_waitingHeading->setText(QStringLiteral("待排期 ") + QString::number(m_waitingItems.size()));
    if (m_waitingItems.isEmpty()) {
        EmptyStateContent empty;
        empty.brandProgress = 1;
        empty.title = QStringLiteral("没有待排期的事项");
        empty.subtitle = QStringLiteral("未完成的事项都安排好啦");
        empty.compact = true;
        m_waitingEmpty = new EmptyState(empty, m_waitingList);
        addShown(m_waitingRows, m_waitingEmpty);
        // Needed on this early way out as well: the row of the last item to leave the list may
        // still be set aside and visible.
        dropSpareRows();
        return;
    }
    appendWaitingRows(keep);
    dropSpareRows();
}

void ScheduleScreen::appendWaitingRows(int count)
{
    const int end = std::min<int>(int(m_waitingItems.size()), m_waitingShown + count);
    for (int i = m_waitingShown; i < end; ++i)
        addShown(m_waitingRows, makeRow(ScheduleRow::Kind::waiting, m_waitingItems.at(i)));
    m_waitingShown = end;
}

bool ScheduleScreen::growWaitingList()
{
    if (m_waitingShown >= m_waitingItems.size())
        return false;
    appendWaitingRows(kWaitingBatch);
    return true;
}

QString ScheduleScreen::dayHeading() const
{
    return m_dayHeading ? m_dayHeading->text() : QString();
}

QString ScheduleScreen::deadlineHeading() const
{
    // Empty both for a day without deadlines and while the rows made so far have not reached them.
    return m_deadlineHeading ? m_deadlineHeading->text() : QString();
}

QString ScheduleScreen::waitingHeading() const
{
    return m_waitingHeading ? m_waitingHeading->text() : QString();
}

QList<ScheduleRow*> ScheduleScreen::rows(ScheduleRow::Kind kind) const
{
    QList<ScheduleRow*> out;
    QVBoxLayout* layout = kind == ScheduleRow::Kind::waiting ? m_waitingRows : m_dayRows;
    for (int i = 0; i < layout->count(); ++i) {
        // Headings, placeholders and spacers give null here and are passed over; the kind is
        // checked too because the day's layout mixes scheduled and deadline rows.
        auto* row = qobject_cast<ScheduleRow*>(layout->itemAt(i)->widget());
        if (row && row->kind() == kind)
            out.append(row);
    }
    return out;
}

ScheduleRow* ScheduleScreen::row(ScheduleRow::Kind kind, const QString& itemId) const
{
    for (ScheduleRow* r : rows(kind)) {
        if (r->item().id == itemId)
            return r;
    }
    // Null does not prove that the item is missing from the list: its row may belong to a batch
    // not made yet.
    return nullptr;
}
