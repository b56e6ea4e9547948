/*
 * Puts a ScheduleScreen into the items fixture's window and turns test steps into the mouse, drag
 * and menu actions a user would make. Taps and drops on a day are aimed through the calendar's
 * cellRect(), so the day must be on the shown page. The tap helpers and a completed drop settle
 * before they return, so the result can be checked on the next line; chooseMenu() leaves settling
 * to the caller.
 */
#pragma once

#include "../items/items_fixture.h"
#include "items/item_detail_controller.h"
#include "schedule/calendar_view.h"
#include "schedule/schedule_pick_banner.h"
#include "schedule/schedule_screen.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QVBoxLayout>

// The schedule tab in a shown window (wide at 1000 px, narrow below 840) over the items fixture's state
// and clock (Monday 10 March 2025, 09:00).
struct ScheduleFixture : ItemsFixture {
    ScheduleScreen* schedule = nullptr;

    explicit ScheduleFixture(QSize size = QSize(1000, 800)) : ItemsFixture(size)
    {
        // The detail controller is reached through static calls, so it is closed here and again in
        // the destructor to keep an open detail from leaking between tests.
        ItemDetailController::close();
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        schedule = new ScheduleScreen(state.get());
        // The layout makes the screen a child of the window, which then owns it.
        layout->addWidget(schedule);
        settle();
    }
    ~ScheduleFixture() { ItemDetailController::close(); }

    CalendarView* calendar() const { return schedule->calendar(); }

    void tapDay(QDate day) const
    {
        QTest::mouseClick(calendar(), Qt::LeftButton, {}, calendar()->cellRect(day).center().toPoint());
        settle();
    }

    // Drags an item over the day's cell and drops it there; true when the calendar took it.
    bool drop(const QString& itemId, QDate day) const
    {
        QMimeData mime;
        mime.setData(CalendarView::itemMimeType(), itemId.toUtf8());
        const QPointF at = calendar()->cellRect(day).center();
        QDragEnterEvent enter(at.toPoint(), Qt::MoveAction, &mime, Qt::LeftButton, {});
        QCoreApplication::sendEvent(calendar(), &enter);
        QDragMoveEvent move(at.toPoint(), Qt::MoveAction, &mime, Qt::LeftButton, {});
        QCoreApplication::sendEvent(calendar(), &move);
        // A refused move ends the drag here, as Qt sends no drop to a widget that refused the
        // position.
        if (!move.isAccepted())
            return false;
        QDropEvent dropEvent(at, Qt::MoveAction, &mime, Qt::LeftButton, {});
        QCoreApplication::sendEvent(calendar(), &dropEvent);
        settle();
        return dropEvent.isAccepted();
    }

    Item scheduled(const QString& title, const DateTime& when, Quadrant quadrant = Quadrant::unsorted)
    {
        NewItemFields fields;
        fields.scheduledAt = when;
        fields.quadrant = quadrant;
        return add(title, fields);
    }

    ScheduleRow* row(ScheduleRow::Kind kind, const QString& id) const { return schedule->row(kind, id); }

    void tapRow(ScheduleRow* row) const
    {
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(60, row->height() / 2));
        settle();
    }

    // Runs the row menu's entry with that label.
    static bool chooseMenu(ScheduleRow* row, const QString& label)
    {
        const QList<ItemAction>& actions = row->menu()->actions();
        for (const ItemAction& action : actions) {
            if (action.label == label) {
                // Copied before the call, because the action may lead to the row being rebuilt,
                // and the menu entry holding the callback would go with it.
                const auto run = action.onTap;
                run();
                return true;
            }
        }
        // No entry carries the label, so nothing ran.
        return false;
    }

    static QStringList menuLabels(ScheduleRow* row)
    {
        QStringList out;
        for (const ItemAction& action : row->menu()->actions())
            out << action.label;
        return out;
    }

    static QStringList rowTitles(const QList<ScheduleRow*>& rows)
    {
        QStringList out;
        for (ScheduleRow* r : rows)
            out << r->title();
        return out;
    }
};
