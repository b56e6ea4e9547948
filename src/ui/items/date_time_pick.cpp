/*
 * Joins two awaited dialogs into one local date and time, converting the start to local time first
 * so that the day and hour offered are the ones on the user's clock.
 */
#include "date_time_pick.h"

#include "kit/controls/wheel_time_picker.h"
#include "kit/sheets/date_picker_dialog.h"
#include "utils/clock.h"

#include <QPointer>
#include <QWidget>

QCoro::Task<OptDateTime> pickItemDateTime(QWidget* context, OptDateTime start)
{
    QPointer<QWidget> form(context);
    const DateTime now = clockNow().toLocal();
    const DateTime from = start ? start->toLocal() : now;
    // In 2030 the bounds are 1 January 2029 and 1 January 2035.
    const QDate first(now.year() - 1, 1, 1);
    const QDate last(now.year() + 5, 1, 1);
    const QDate initial = from.date();
    const QString help = QStringLiteral("选择日期");
    const std::optional<QDate> date = co_await showAppDatePicker(context, initial, first, last, help);
    if (!date || !form)
        co_return std::nullopt;
    const QTime initialTime(from.hour(), from.minute());
    const QString title = QStringLiteral("选择时间");
    const std::optional<QTime> time = co_await showWheelTimePicker(form, initialTime, title);
    co_return DateTime::local(*date, time.value_or(QTime(9, 0)));
}
