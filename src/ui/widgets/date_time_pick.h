#pragma once

#include "modal_overlay.h"
#include "utils/date_time.h"

#include <QCoroTask>
#include <QDate>
#include <optional>

class QCalendarWidget;
class QPushButton;

// The date dialog of the item forms: a month calendar limited to a range, "取消" and "确定".
class DatePickerDialog final : public ModalOverlay {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DatePickerDialog)
public:
    DatePickerDialog(QWidget* context, QDate initial, QDate first, QDate last);

    QCalendarWidget* calendar() const { return m_calendar; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* confirmButton() const { return m_confirm; }

protected:
    QRect panelGeometry() const override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCalendarWidget* m_calendar = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_confirm = nullptr;
};

// The picked date, none when cancelled or dismissed. An initial date outside the range shows the nearest
// selectable one.
QCoro::Task<std::optional<QDate>> showDatePicker(QWidget* context, QDate initial, QDate first, QDate last);

// The two-step pick of the item forms, starting from `start` (else now): a date from 1 January of last
// year to 1 January five years on, then a time of day (09:00 when that step is cancelled). None when the
// date is cancelled or the calling form is gone before the time step.
QCoro::Task<OptDateTime> pickItemDateTime(QWidget* context, OptDateTime start);
