// What the schedule tab does with its items: picking, dropping, scheduling, time changes and their undo.
#include "items/item_commands.h"
#include "items/item_detail_controller.h"
#include "items/quick_add_sheet.h"
#include "kit/controls/wheel_time_picker.h"
#include "kit/icons/calendar_icons.h"
#include "kit/icons/item_icons.h"
#include "kit/pages/app_feedback.h"
#include "schedule_screen.h"
#include "state/app_state.h"
#include "theme/theme_controller.h"
#include "utils/clock.h"

#include <QDrag>
#include <QMimeData>

namespace {

QString monthDayTime(const DateTime& time)
{
    // Converting to local time first matters near midnight, where the stored moment can fall on
    // another calendar date. Month and day carry no leading zero while the clock part has two
    // digits each: 5 March, 14:07 local reads "3/5 14:07".
    const QDateTime local = time.toLocal().toQDateTime();
    return QString::number(local.date().month()) + u'/' + QString::number(local.date().day()) + u' ' +
           local.toString(u"HH:mm");
}

// An absent time gives a null QDate, which equals no valid day, so an unscheduled item never
// counts as already lying on the tapped day in _dropPicked.
QDate localDate(const OptDateTime& time)
{
    return time ? time->toLocal().date() : QDate();
}

} // namespace

// Edit and delete are offered on every kind of row; the middle action depends on the kind, and a
// row that is neither scheduled nor a deadline gets just those two. The callbacks hold their own
// copy of the item, so they do not depend on the row or the list that made them.
QList<ItemAction> ScheduleScreen::actionsFor(ScheduleRow::Kind kind, const Item& item)
{
    const QColor ink = currentTheme().scheme.onSurface;
    QList<ItemAction> actions;
    actions.append({QStringLiteral("编辑"), ItemIcons::icon(ItemIcon::edit, ink), [this, item] {
                        if (m_state)
                            openItemDetails(this, *m_state, item);
                    }});
    if (kind == ScheduleRow::Kind::scheduled) {
        actions.append({QStringLiteral("改时间"), CalendarIcons::icon(CalendarIcon::clock, ink),
                        [this, item] { (void)_changeTime(item); }});
    } else if (kind == ScheduleRow::Kind::deadline) {
        // m_selected is read when the action runs, not when the menu is made, so the item goes to
        // the day selected at that moment.
        actions.append({QStringLiteral("排到这天"), CalendarIcons::icon(CalendarIcon::eventAvailable, ink),
                        [this, item] { (void)_scheduleOnDay(item, m_selected); }});
    }
    actions.append({QStringLiteral("删除"), ItemIcons::icon(ItemIcon::deleteOutline, currentTheme().scheme.error),
                    [this, item] {
                        if (m_state)
                            (void)confirmDeleteItem(this, *m_state, item);
                    },
                    true});
    return actions;
}

void ScheduleScreen::onRowTapped(const Item& item)
{
    if (item.status == ItemStatus::done)
        _tapToDetail(item);
    else
        _togglePick(item);
}

void ScheduleScreen::_tapToDetail(const Item& item)
{
    // A done item cannot be picked; only the wide layout has a panel to show it in.
    if (m_state && useDetailPanel(this))
        openItemDetails(this, *m_state, item);
}

// Stores the pick before remaking the lists, so whatever they read of it is already the new value.
// An unchanged id returns early, which lets callers clear the pick freely without causing a
// rebuild.
void ScheduleScreen::setPick(std::optional<QString> id)
{
    if (id == m_picked)
        return;
    m_picked = std::move(id);
    rebuildDayList();
    rebuildWaitingList();
    refreshPickLook();
}

void ScheduleScreen::_togglePick(const Item& item)
{
    // The id alone is not enough: a pick whose item has since been done or hidden no longer
    // counts, and then a tap on the same id must not be taken as letting go of it.
    if (m_picked == item.id && pickedItem()) {
        // The pick goes first, so that _onDetailSelection finds nothing picked if closing the
        // panel brings it about.
        setPick(std::nullopt);
        if (useDetailPanel(this))
            ItemDetailController::close();
        return;
    }
    setPick(item.id);
    if (m_state && useDetailPanel(this))
        openItemDetails(this, *m_state, item);
}

void ScheduleScreen::_cancelPick()
{
    setPick(std::nullopt);
    if (useDetailPanel(this))
        ItemDetailController::close();
}

// Ends the pick once the details show another item or none at all, which keeps panel and pick from
// pointing at different items. With no pick, or with both on the same id, nothing happens.
void ScheduleScreen::_onDetailSelection()
{
    if (m_picked && ItemDetailController::selectedId().value() != m_picked)
        setPick(std::nullopt);
}

void ScheduleScreen::onDayTapped(QDate day, QDate shownDay)
{
    // While a pick counts, a tap on a day means "put it there"; otherwise it is a plain selection
    // of the day.
    if (const std::optional<Item> picked = pickedItem()) {
        (void)_dropPicked(*picked, day);
        return;
    }
    // Reached when pickedItem() is empty, yet m_picked may still hold the id of an item that no
    // longer counts; this forgets it.
    setPick(std::nullopt);
    showDay(day, shownDay);
}

// The drag carries just an id, so the item is looked up again here; one that is no longer in the
// state makes the drop a no-op.
void ScheduleScreen::onItemDropped(const QString& itemId, QDate day)
{
    if (!m_state)
        return;
    if (const std::optional<Item> item = m_state->itemById(itemId))
        (void)_scheduleOnDay(*item, day);
}

// Ends the pick and moves to the day before anything is stored. An item already scheduled on that
// day is left alone, keeping its time and showing no message or undo. The item is passed by value
// because the coroutine may outlive the caller's copy.
QCoro::Task<void> ScheduleScreen::_dropPicked(Item item, QDate day)
{
    setPick(std::nullopt);
    showDay(day, day);
    if (localDate(item.scheduledAt) == day)
        co_return;
    co_await _scheduleOnDay(item, day);
}

QCoro::Task<void> ScheduleScreen::_scheduleOnDay(Item item, QDate day)
{
    // Screen, state and window can each be destroyed while the call below is awaited, so each is
    // held weakly and tested again before use. The window is fetched now because it can no longer
    // be asked of a screen that is gone.
    QPointer<ScheduleScreen> self(this);
    QPointer<AppState> state = m_state;
    QPointer<QWidget> messenger(window());
    if (!state)
        co_return;
    // The item as stored now: its schedule is what "撤销" puts back.
    const std::optional<Item> stored = state->itemById(item.id);
    if (!stored)
        co_return;
    const OptDateTime previous = stored->scheduledAt;
    const DateTime when = AppState::scheduleTimeOn(day, previous);
    const QString id = stored->id;
    co_await state->scheduleItem(id, when);
    // Just the day change needs the screen; the message and its undo still appear on the window
    // when the screen has been closed meanwhile.
    if (self)
        self->showDay(day, day);
    if (!messenger || !state)
        co_return;
    InfoBarOptions options;
    options.durationMs = 3000;
    options.actionLabel = QStringLiteral("撤销");
    // Captures the state, the id and the old schedule but not the screen, so undo works after the
    // screen is gone.
    options.onAction = [state, id, previous] {
        if (!state)
            return;
        // An item moved from 8 March 09:00 goes back to exactly that; one that came from the
        // waiting list had no schedule, so undo clears it again.
        if (previous)
            (void)state->scheduleItem(id, previous);
        else
            (void)state->clearSchedule(id);
    };
    showInfoBar(messenger,
                QStringLiteral("已把「") + stored->title + QStringLiteral("」排到 ") + monthDayTime(when) +
                    QStringLiteral(" · 时刻可在 ⋮ 里改"),
                options);
}

// Changes the clock time and keeps the date. The passed item serves to preset the picker; what is
// written is based on the item as stored after the picker closes. An item without a schedule has
// no time to change and returns at once.
QCoro::Task<void> ScheduleScreen::_changeTime(Item item)
{
    if (!item.scheduledAt)
        co_return;
    QPointer<ScheduleScreen> self(this);
    QPointer<AppState> state = m_state;
    QPointer<QWidget> messenger(window());
    const QTime current = item.scheduledAt->toLocal().time();
    const QString prompt = QStringLiteral("改到几点");
    const std::optional<QTime> chosen = co_await showWheelTimePicker(this, QTime(current.hour(), current.minute()), prompt);
    if (!chosen || !self || !state)
        co_return;
    // The item may have moved or gone while the picker was open: change what is stored now.
    const std::optional<Item> stored = state->itemById(item.id);
    if (!stored || !stored->scheduledAt)
        co_return;
    const OptDateTime previous = stored->scheduledAt;
    // The date comes from the stored schedule and the time from the picker. If the item moved from
    // 10 to 12 March while the picker was open and 14:30 was chosen, the result is 12 March 14:30.
    const DateTime when = DateTime::local(previous->toLocal().date(), QTime(chosen->hour(), chosen->minute()));
    const QString id = stored->id;
    co_await state->scheduleItem(id, when);
    if (!messenger || !state)
        co_return;
    InfoBarOptions options;
    options.actionLabel = QStringLiteral("撤销");
    options.onAction = [state, id, previous] {
        if (state)
            (void)state->scheduleItem(id, previous);
    };
    showInfoBar(messenger, QStringLiteral("已把「") + stored->title + QStringLiteral("」改到 ") + monthDayTime(when),
                options);
}

QCoro::Task<void> ScheduleScreen::_clearSchedule(Item item)
{
    QPointer<AppState> state = m_state;
    QPointer<QWidget> messenger(window());
    if (!state)
        co_return;
    const std::optional<Item> stored = state->itemById(item.id);
    if (!stored)
        co_return;
    const OptDateTime previous = stored->scheduledAt;
    const QString id = stored->id;
    co_await state->clearSchedule(id);
    // Without an earlier schedule there is nothing to put back, so neither message nor undo is
    // shown.
    if (!previous || !messenger || !state)
        co_return;
    InfoBarOptions options;
    options.actionLabel = QStringLiteral("撤销");
    options.onAction = [state, id, previous] {
        if (state)
            (void)state->scheduleItem(id, previous);
    };
    showInfoBar(messenger, QStringLiteral("已取消「") + stored->title + QStringLiteral("」的排期"), options);
}

void ScheduleScreen::_openQuickAdd()
{
    // Requests come through a static call from anywhere, so a hidden screen ignores them rather
    // than opening a sheet over another page.
    if (!isVisible() || !m_state)
        return;
    (void)showQuickAddSheet(this, *m_state, m_selected, quickAddTitle(m_selected, clockNow().toLocal().date()));
}

// Runs a whole drag from start to end: exec() below returns only when the drag is over, and events
// are handled meanwhile. Screen and row may therefore vanish during it, which is why both are held
// weakly. m_dragging refuses a second drag until then.
void ScheduleScreen::startDrag(ScheduleRow* row, QPoint grabbedAt)
{
    if (m_dragging)
        return;
    QPointer<ScheduleScreen> self(this);
    QPointer<ScheduleRow> source(row);
    auto* mime = new QMimeData;
    // The calendar's own type carries the id as UTF-8, the form a drop needs to find the item; the
    // plain text is the title, for targets that take text.
    mime->setData(CalendarView::itemMimeType(), row->item().id.toUtf8());
    mime->setText(row->item().title);
    // The drag belongs to the screen: a change of the state during the drag must not take its source away.
    auto* drag = new QDrag(this);
    QPoint hotSpot;
    // dragChip also fills in hotSpot, so it has to run before setHotSpot.
    drag->setPixmap(row->dragChip(grabbedAt, &hotSpot));
    drag->setHotSpot(hotSpot);
    drag->setMimeData(mime);
    row->setDragging(true);
    m_dragging = true;
    drag->exec(Qt::MoveAction);
    if (!self)
        return;
    m_dragging = false;
    if (source)
        source->setDragging(false);
    // A rebuild put off during the drag is made up for here, after m_dragging is reset and the row
    // has its normal look back.
    if (m_rebuildPending)
        rebuild();
}
