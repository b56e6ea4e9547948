/*
 * Asks for a date and then a time of day in two modal steps and joins them into one local
 * DateTime. pickItemDateTime works out the range and the starting values, then awaits the calendar
 * through showDatePicker and the wheel picker after it. The dialog's constructor builds and shows
 * it, and it closes with a date from the confirm button or from an activated day.
 */
#include "date_time_pick.h"

#include "overlay_result.h"
#include "theme/theme_controller.h"
#include "utils/clock.h"
#include "wheel_time_picker.h"

#include <QCalendarWidget>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

DatePickerDialog::DatePickerDialog(QWidget* context, QDate initial, QDate first, QDate last)
    : ModalOverlay(context, 0.54)
{
    // The panel's background is drawn in eventFilter, so the filter has to be installed on it.
    panel()->installEventFilter(this);
    auto* column = new QVBoxLayout(panel());
    column->setContentsMargins(20, 20, 20, 16);
    column->setSpacing(12);
    auto* title = new QLabel(QStringLiteral("选择日期"), panel());
    title->setProperty("textRole", QStringLiteral("titleMedium"));
    column->addWidget(title);
    m_calendar = new QCalendarWidget(panel());
    m_calendar->setLocale(QLocale(QLocale::Chinese, QLocale::China));
    // Follows setLocale, since a locale brings its own first day of the week.
    m_calendar->setFirstDayOfWeek(Qt::Monday);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    m_calendar->setGridVisible(false);
    m_calendar->setDateRange(first, last);
    // The clamp needs first to be no later than last.
    m_calendar->setSelectedDate(std::clamp(initial, first, last));
    column->addWidget(m_calendar);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("取消"), panel());
    m_cancel->setProperty("variant", QStringLiteral("text"));
    m_confirm = new QPushButton(QStringLiteral("确定"), panel());
    m_confirm->setProperty("variant", QStringLiteral("text"));
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_confirm);
    column->addLayout(buttons);
    connect(m_cancel, &QPushButton::clicked, this, [this] { dismiss(); });
    connect(m_confirm, &QPushButton::clicked, this, [this] { closeWith(m_calendar->selectedDate()); });
    connect(m_calendar, &QCalendarWidget::activated, this, [this](QDate date) { closeWith(date); });
    showOverlay();
}

// Keeps 20 px on each side within a width of 260 to 380, so an overlay of 360 gives 320. The
// height is at least 340.
QRect DatePickerDialog::panelGeometry() const
{
    const int width = std::min(380, std::max(260, this->width() - 40));
    // A layout without width-dependent items reports -1, which is why the size hint serves as the
    // fallback.
    const int height = panel()->layout()->heightForWidth(width) > 0 ? panel()->layout()->heightForWidth(width)
                                                                     : panel()->sizeHint().height();
    return QRect((this->width() - width) / 2, (this->height() - height) / 2, width, std::max(height, 340));
}

bool DatePickerDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == panel() && event->type() == QEvent::Paint) {
        const AppThemeData& t = currentTheme();
        QPainter p(panel());
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(t.controls.dialogBackground);
        p.drawRoundedRect(QRectF(panel()->rect()), t.tokens.dialogRadius, t.tokens.dialogRadius);
        // Stops the panel's own handling of the event from running after the card is drawn.
        return true;
    }
    return ModalOverlay::eventFilter(watched, event);
}

QCoro::Task<std::optional<QDate>> showDatePicker(QWidget* context, QDate initial, QDate first, QDate last)
{
    auto* dialog = new DatePickerDialog(context, initial, first, last);
    const std::optional<QVariant> result = co_await overlayResult(dialog);
    if (!result)
        co_return std::nullopt;
    // Both closeWith calls pass the calendar's QDate, so an accepted result converts back to one.
    co_return result->toDate();
}

QCoro::Task<OptDateTime> pickItemDateTime(QWidget* context, OptDateTime start)
{
    // Becomes null if the calling widget is destroyed while the calendar is open, as the time
    // picker needs a living one.
    QPointer<QWidget> form(context);
    const DateTime now = clockNow().toLocal();
    const DateTime from = start ? start->toLocal() : now;
    // With now in 2025 the range runs from 1 January 2024 to 1 January 2030.
    const QDate first(now.year() - 1, 1, 1);
    const QDate last(now.year() + 5, 1, 1);
    const QDate initial = from.date();
    const std::optional<QDate> date = co_await showDatePicker(context, initial, first, last);
    if (!date || !form)
        co_return std::nullopt;
    // Seconds are dropped, so a start at 14:37:52 opens the wheel at 14:37.
    const QTime initialTime(from.hour(), from.minute());
    const QString title = QStringLiteral("选择时间");
    // The form isn't touched after this wait, so it needs no second check.
    const std::optional<QTime> time = co_await showWheelTimePicker(form, initialTime, title);
    co_return DateTime::local(*date, time.value_or(QTime(9, 0)));
}
